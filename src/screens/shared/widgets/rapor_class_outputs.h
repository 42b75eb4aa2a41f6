#pragma once
// What both report-card screens (the coordinator's and the homeroom teacher's) share for the
// outputs of a whole class: the ranking order of assembled cards, the names of the files they
// hand on, the ranking table with its result dialog, and the busy dialog under which a long
// output runs. The busy dialog is held by its handle, so that it is this dialog that closes
// afterwards, whatever the action opened above it.
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ExcelService;
class QDialog;
class QWidget;

// Average descending (a card without one counting -1), equal averages by full name in character
// order; ranks are positions, so equal averages never share one.
QList<RaporData> raporRankingOrder(QList<RaporData> cards);

// "<prefix><class, or "kelas">_S<semester>_<year with - for />.pdf", made safe for any folder.
QString raporClassFileName(const QString& prefix, const RaporConfig& config);
// "Rapor_<full name>_S<semester>_<year with - for />.pdf", made safe for any folder.
QString raporStudentFileName(const StudentModel& student, const RaporConfig& config);

// "Rank", "Nama", "Rata-rata" (two decimals or "-"), "Total" (whole, or "-") of ranked cards;
// `none` as a line when there are none. A positive `nameWidth` cuts names with an ellipsis there.
QWidget* raporRankingTable(const QList<RaporData>& cards, const QString& none, int nameWidth = 0);
// A dialog of `title` over `content` (scrolling), closed by "Tutup"; `width` wide.
QDialog* raporResultDialog(const QString& title, QWidget* content, const QString& name, int width = 420);

// Runs `action` under a modal busy dialog showing `text` that neither the barrier nor a back action
// closes; a failure shows "Gagal: " and its text while `context` is still shown. The dialog closes
// when the action ends.
QCoro::Task<> runUnderBusyDialog(QPointer<QWidget> context, QString text, std::function<QCoro::Task<>()> action);

// The class outputs from the assembled cards: the recap workbook written and opened ("Excel tersimpan
// & dibuka"), the grade ledger and the class's report cards handed to the PDF choice. Each stops
// once `context` is gone.
QCoro::Task<> raporExcelOutput(QPointer<QWidget> context, const ExcelService& excel, QList<RaporData> cards,
                               RaporConfig config);
QCoro::Task<> raporLeggerOutput(QPointer<QWidget> context, QList<RaporData> cards, RaporConfig config);
QCoro::Task<> raporClassPdfOutput(QPointer<QWidget> context, std::optional<QByteArray> logo, QList<RaporData> cards,
                                  RaporConfig config);
