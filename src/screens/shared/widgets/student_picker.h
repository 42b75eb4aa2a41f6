#pragma once
// Choosing students from a given list in a modal dialog: a name search, a select-all switch for
// the students shown (not in single choice), a running count, and "Pilih (<n>)". The chosen
// students are those of the list whose ids are selected, in the list's order, whatever the search
// was when they were ticked; a preselected id of no listed student counts but is not returned. The
// students shown are one painted list (a school's students may be hundreds) as tall as the window
// lets the dialog be.
#include "models/student_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;
class PaintedList;
class SearchField;
namespace toolkit {
class Button;
} // namespace toolkit

class StudentPickerDialog : public QDialog {
    Q_OBJECT
public:
    StudentPickerDialog(QList<StudentModel> students, QSet<QString> selected, bool single, QWidget* parent = nullptr);

    const QSet<QString>& selection() const { return m_selection; }
    // The students the search shows, in the list's order.
    QList<StudentModel> shown() const;
    // The chosen students, in the list's order.
    QList<StudentModel> chosen() const;

    void setQuery(const QString& query);
    void toggle(const QString& studentId, bool ticked);
    void toggleAll();

private:
    bool allShownSelected() const;
    void render();

    QList<StudentModel> m_students;
    QSet<QString> m_selection;
    bool m_single;
    QString m_query;

    SearchField* m_search = nullptr;
    toolkit::Button* m_all = nullptr;
    QLabel* m_count = nullptr;
    PaintedList* m_list = nullptr;
    QLabel* m_noMatch = nullptr;
    QPushButton* m_choose = nullptr;
};

// None when cancelled; an empty list when "Pilih (0)" was pressed.
QCoro::Task<std::optional<QList<StudentModel>>> showStudentPicker(QWidget* context, QList<StudentModel> students,
                                                                  QSet<QString> selectedIds, bool single);
