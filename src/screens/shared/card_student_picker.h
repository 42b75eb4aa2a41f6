#pragma once
// The card screens' pickers of a class: the class tile of their grids, and the dialog that ticks
// the students to add (search by name, NIS or NISN; choices survive the search), which gives the
// chosen students in the order they were offered.
#include "models/class_model.h"
#include "models/student_model.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace toolkit {
class TextField;
}

// A card of one class: its icon (a progress indicator while `busy`, when `withCode`), name and
// code; a tap runs `onTap` unless busy.
QWidget* classTile(const ClassModel& klass, bool busy, bool withCode, std::function<void()> onTap, const QString& name);

struct StudentPickerSetup {
    QString title;
    bool selectAll = true;                                 // the "Pilih Semua (n)" / "Batal Semua" toggle
    QString emptyText = QStringLiteral("Tidak ada siswa"); // nobody offered, nothing typed
    QString confirmPrefix = QStringLiteral("Tambah");      // "<prefix> (<n>)"
};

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
    QVBoxLayout* m_list;
};
