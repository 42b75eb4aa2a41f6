/*
 * Shows a list of students with ticks and hands back the ticked ones. The selection is a set of
 * ids kept apart from the painted rows, so a search that hides a student does not untick them.
 * Each change, whether from the search field, a row or the select-all button, updates the query or
 * the selection and then calls render(), which rebuilds the rows and counts from those two.
 * showStudentPicker() wraps the dialog in a task that waits for its answer.
 */
#include "screens/shared/widgets/student_picker.h"

#include "widgets/painted_list.h"
#include "widgets/search_field.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// The second line of a row: class and number. A missing or empty `nisn` falls back to `nis`, and a
// student without a class gets "-", as in "- • 1234".
QString studentLine(const StudentModel& s)
{
    const QString number = s.nisn && !s.nisn->isEmpty() ? *s.nisn : s.nis;
    return s.className.value_or(QStringLiteral("-")) + QStringLiteral(" • ") + number;
}

} // namespace

StudentPickerDialog::StudentPickerDialog(QList<StudentModel> students, QSet<QString> selected, bool single,
                                         QWidget* parent)
    : QDialog(parent)
    , m_students(std::move(students))
    , m_selection(std::move(selected))
    , m_single(single)
{
    setObjectName(QStringLiteral("studentPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(8);
    column->addWidget(
        styledLabel(QStringLiteral("Pilih Siswa"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));

    m_search = new SearchField(QStringLiteral("Cari nama siswa"));
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) { setQuery(text); });
    column->addWidget(m_search);

    auto* tools = new QHBoxLayout;
    // In single choice there is no select-all button and m_all stays null, which render() has to
    // test; the stretch then keeps the count at the right.
    if (!m_single) {
        m_all = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("select_all"),
                                    QStringLiteral("Pilih Semua"));
        m_all->setObjectName(QStringLiteral("selectAllButton"));
        connect(m_all, &QPushButton::clicked, this, [this] { toggleAll(); });
        tools->addWidget(m_all, 1);
    } else {
        tools->addStretch(1);
    }
    m_count = styledLabel(QString(), toolkit::TextStyle::LabelLarge, QStringLiteral("selectedCount"));
    tools->addWidget(m_count);
    column->addLayout(tools);
    column->addWidget(new toolkit::Divider);

    // The students as one painted list that takes the height the window leaves the dialog: a click
    // on a row (or Enter or Space on it) ticks it or takes the tick off.
    m_list = new PaintedList(QStringLiteral("pickerList"));
    m_list->setColumns(tickColumns());
    m_list->setPadding(4, 4);
    // The row's key is the student's id, set by render(). The new tick is the opposite of what the
    // selection holds now, so the row itself carries no state to keep in step.
    connect(m_list, &PaintedList::rowActivated, this, [this](int row) {
        const QString id = m_list->rowAt(row).key;
        toggle(id, !m_selection.contains(id));
    });
    column->addWidget(m_list, 1);
    m_noMatch = styledLabel(QStringLiteral("Tidak ada nama yang cocok."), toolkit::TextStyle::BodyMedium,
                            QStringLiteral("noMatchText"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(m_noMatch);
    column->addWidget(m_noMatch, 1);

    // The accepting button starts without a text; render() writes it with the count, so it must
    // run after this line and after all the widgets it fills exist.
    m_choose = toolkit::addDialogAnswers(column, this, QStringLiteral("Batal"), QString());
    render();
}

// Compares in lower case and finds the query anywhere in the full name, so "ANI" finds "Rani". The
// query is used as given, spaces included.
QList<StudentModel> StudentPickerDialog::shown() const
{
    if (m_query.isEmpty())
        return m_students;
    const QString query = m_query.toLower();
    QList<StudentModel> shown;
    for (const StudentModel& s : m_students)
        if (s.fullName.toLower().contains(query))
            shown << s;
    return shown;
}

// Goes through the whole list and not only the rows shown, so students ticked under an earlier
// search are returned too.
QList<StudentModel> StudentPickerDialog::chosen() const
{
    QList<StudentModel> chosen;
    for (const StudentModel& s : m_students)
        if (m_selection.contains(s.id))
            chosen << s;
    return chosen;
}

void StudentPickerDialog::setQuery(const QString& query)
{
    m_query = query;
    render();
}

void StudentPickerDialog::toggle(const QString& studentId, bool ticked)
{
    // Clearing first makes a new tick replace the old one. Taking the tick off the chosen student
    // leaves nothing selected, so single choice may also end empty.
    if (m_single)
        m_selection.clear();
    if (ticked)
        m_selection.insert(studentId);
    else
        m_selection.remove(studentId);
    render();
}

void StudentPickerDialog::toggleAll()
{
    // Decided once before the loop, because the loop changes the selection it is read from. Only
    // shown students are touched: with five ticked and a search showing two of them, this unticks
    // those two and leaves three.
    const bool all = allShownSelected();
    for (const StudentModel& s : shown()) {
        if (all)
            m_selection.remove(s.id);
        else
            m_selection.insert(s.id);
    }
    render();
}

bool StudentPickerDialog::allShownSelected() const
{
    const QList<StudentModel> students = shown();
    // An empty result does not count as fully selected; otherwise the button would offer to
    // deselect while nothing is listed.
    if (students.isEmpty())
        return false;
    for (const StudentModel& s : students)
        if (!m_selection.contains(s.id))
            return false;
    return true;
}

void StudentPickerDialog::render()
{
    QList<PaintedRow> rows;
    for (const StudentModel& s : shown())
        rows << tickRow(s.id, s.fullName, studentLine(s), m_selection.contains(s.id));
    const bool any = !rows.isEmpty();
    m_list->setRows(rows);
    // The list and the "no match" text have the same stretch and are never visible together, so
    // one takes the other's place.
    m_list->setVisible(any);
    m_noMatch->setVisible(!any);
    if (m_all) {
        const bool all = allShownSelected();
        m_all->setText(all ? QStringLiteral("Batal Pilih Semua") : QStringLiteral("Pilih Semua"));
        m_all->setMaterialIcon(all ? toolkit::Icon("deselect") : toolkit::Icon("select_all"));
        m_all->setEnabled(any);
    }
    // Both counts are of the whole selection, hidden students included, so they can be higher than
    // the number of ticked rows in view.
    m_count->setText(QStringLiteral("%1 dipilih").arg(m_selection.size()));
    m_choose->setText(QStringLiteral("Pilih (%1)").arg(m_selection.size()));
}

QCoro::Task<std::optional<QList<StudentModel>>> showStudentPicker(QWidget* context, QList<StudentModel> students,
                                                                  QSet<QString> selectedIds, bool single)
{
    // The dialog is a child of `context` and goes with it if that is destroyed during the wait;
    // the guarded pointer then turns null and the answer is treated as a cancel.
    QPointer<StudentPickerDialog> dialog(
        new StudentPickerDialog(std::move(students), std::move(selectedIds), single, context));
    const int result = co_await toolkit::showDialog(context, dialog);
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->chosen();
}
