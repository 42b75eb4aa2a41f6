#pragma once
// The card screens' pickers of a class: the class tile and grid, the bar over the records (the
// academic year and the addition from a class), and the dialog that ticks the students to add
// (search by name, NIS or NISN; choices survive the search; the students one painted list), which
// gives the chosen students in the order they were offered, with the insert of their card records.
#include "models/class_model.h"
#include "models/student_card_model.h"
#include "models/student_model.h"
#include "services/admin_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class PaintedList;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace toolkit {
class TextField;
}

// A card of one class: its icon (a progress indicator while `busy`, when `withCode`), name and
// code; a tap runs `onTap` unless busy.
QWidget* classTile(const ClassModel& klass, bool busy, bool withCode, std::function<void()> onTap, const QString& name);

// The class grid page ("classGrid"), two tiles to a row, each tap running `onTap` (none while
// `busy`), under `heading` and `hint` when given, in a list pulled down to run `onPull`; without
// classes a class icon over `emptyText`.
struct CardClassGrid {
    QList<ClassModel> classes;
    bool busy = false;
    QString emptyText;
    QString heading;
    QString hint;
    std::function<void(const ClassModel&)> onTap;
    std::function<void()> onPull;
};
QWidget* cardClassGrid(const CardClassGrid& grid);

// The bar over the records: the "Tahun Ajaran" drop-down showing `year` (a choice hands its text
// to `onYear`) beside `action`.
QHBoxLayout* cardRecordsBar(const QString& year, std::function<void(const QString&)> onYear, QWidget* action);

// The students whose NIS is on none of `records`, in their order.
QList<StudentModel> studentsWithoutCard(const QList<StudentModel>& students, const QList<StudentCardRecord>& records);

// Inserts one card record per student, one after another: NIS, NISN, name, gender and place and
// date of birth copied, with `classId` and `year`; no photo. The first failure passes to the
// caller, the records inserted before it stay.
QCoro::Task<> createCardsFromStudents(AdminService admin, QList<StudentModel> students, QString classId, QString year);

struct StudentPickerSetup {
    QString title;
    bool selectAll = true;                                 // the "Pilih Semua (n)" / "Batal Semua" toggle
    QString emptyText = QStringLiteral("Tidak ada siswa"); // nobody offered, nothing typed
    QString confirmPrefix = QStringLiteral("Tambah");      // "<prefix> (<n>)"
};

// Opens the picker over `students`; the chosen ones, none when dismissed or once `context` closed.
QCoro::Task<QList<StudentModel>> pickStudentsForCards(QWidget* context, QList<StudentModel> students,
                                                      StudentPickerSetup setup);

class CardStudentPicker : public QDialog {
public:
    CardStudentPicker(QList<StudentModel> students, StudentPickerSetup setup);
    QList<StudentModel> chosen() const;

private:
    QList<StudentModel> filtered() const;
    void render();

    QList<StudentModel> m_students;
    StudentPickerSetup m_setup;
    QSet<QString> m_chosen;
    toolkit::TextField* m_search;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_add;
    PaintedList* m_list;
    QLabel* m_empty;
};
