#pragma once
// What the treasurer's screens share: the prices and scholarships the monthly sheet and the yearly
// grid start from, their class chooser, the key of a changed cell, the net fee and the save
// dialog; the chips of the fee tables; the PDF action of the printouts.
#include "models/class_model.h"
#include "models/spp_models.h"
#include "models/student_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class BendaharaService;
class ClassProvider;
class QColor;
class QDialog;
class QLabel;
class QVBoxLayout;

namespace toolkit {
class AppBar;
class DropDown;
class IconButton;
} // namespace toolkit

// The fee of each grade and each student's current scholarship, read side by side.
struct FeeBase {
    QMap<int, double> prices;
    QHash<QString, SppScholarshipModel> scholarships;
};
// The school's classes first when `classes` has none yet, then the two reads side by side. Fails as
// the first read fails. `service` is copied into the task; `classes` is the root's state, which
// outlives any sheet.
QCoro::Task<FeeBase> loadFeeBase(BendaharaService service, ClassProvider& classes);

// Fills the chooser with the classes in the given order under "Pilih kelas", keeping `chosenId`
// chosen (none when empty or gone), without signalling the change.
void fillClassPicker(toolkit::DropDown* picker, const QList<ClassModel>& classes, const QString& chosenId);

// "<student id>|<month>": the key of one changed cell.
QString feeCellKey(const QString& studentId, int month);

// The fee rule for the student's class less the current scholarship, never below 0.
double netMonthlyFee(const StudentModel& student, const QMap<int, double>& prices,
                     const QHash<QString, SppScholarshipModel>& scholarships);

// What "Simpan Pembayaran SPP?" answers.
enum FeeSaveChoice { kFeeSaveCancelled = 0, kFeeSaveOnly = 1, kFeeSaveAndPost = 2 };

// The dialog "Simpan Pembayaran SPP?" with its title; the caller adds its text to `column` and
// then the answers with addFeeSaveAnswers.
QDialog* feeSaveDialogFrame(QVBoxLayout*& column);
// "Batal", "Simpan Saja" and "Simpan & Catat Kas", closing the dialog with their FeeSaveChoice.
void addFeeSaveAnswers(QDialog* dialog, QVBoxLayout* column);

// A small label in `color` on a light tint of it with a hairline border of it.
QLabel* feeChip(const QString& text, const QColor& color, const QString& name);

// The title bar's PDF action for the treasurer's printouts: an icon with the tooltip "Cetak PDF"
// that runs `run`, and beside it the 18 × 18 progress ring ("pdfProgress") that stands in its
// place while a PDF is made.
struct PdfBarAction {
    toolkit::IconButton* button = nullptr;
    QWidget* progress = nullptr;
    // Neither shows while `visible` is false; the ring in place of the icon while `exporting`.
    void show(bool visible, bool exporting) const;
};
PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run);
