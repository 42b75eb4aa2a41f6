// The grade book's input tab: the kind selector, the daily columns, one score field per student,
// filling one value into every field, and the save of the active column.
#include "screens/guru_mapel/grades_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/auth_provider.h"
#include "screens/guru_mapel/grade_summary.h"
#include "widgets/initial_avatar.h"
#include "widgets/page_swap.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

constexpr int kLongPressMs = 500;
// The index is shared: it is the segment's button id, the value of m_typeIndex and the position in
// grade_summary::kKinds, so the three must keep one order.
const QStringList kKindTitles{QStringLiteral("Harian"), QStringLiteral("UTS"), QStringLiteral("UAS"),
                              QStringLiteral("Akhir")};

// Runs `onLongPress` when `button` is held down for half a second (the click that would follow
// on release is dropped) or when its context menu is asked for.
void onLongPress(QAbstractButton* button, std::function<void()> onLongPress)
{
    // As the button's child the timer goes away with it, so a chip removed in mid-press leaves no
    // timer behind.
    auto* timer = new QTimer(button);
    timer->setSingleShot(true);
    timer->setInterval(kLongPressMs);
    QObject::connect(button, &QAbstractButton::pressed, timer, qOverload<>(&QTimer::start));
    // A release before the interval is over stops the single shot, and the press remains an
    // ordinary click.
    QObject::connect(button, &QAbstractButton::released, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, button, [button, onLongPress] {
        // The button may have come up without the timer being stopped, for example through a
        // setDown call, which sends no released signal.
        if (!button->isDown())
            return;
        // QAbstractButton sends no click for a release while it is not down. This has to come
        // before the callback, which may open a dialog and so take the release elsewhere.
        button->setDown(false);
        onLongPress();
    });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(button, &QWidget::customContextMenuRequested, button, [onLongPress] { onLongPress(); });
}

// The fill-all question: the column, its counts and one value for every field.
class FillAllDialog : public QDialog {
public:
    // The counts are fixed when the dialog opens and filled must not exceed count, since the empty
    // ones are the difference: 30 and 12 are shown as 30 students, 12 filled and 18 empty.
    FillAllDialog(const QString& label, int count, int filled)
    {
        setObjectName(QStringLiteral("fillAllDialog"));
        setMinimumWidth(340);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(12);
        auto* title = styledLabel(QStringLiteral("Isi Semua Nilai"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle"));
        layout->addWidget(title);
        auto* labelLine = styledLabel(QStringLiteral("Label: ") + label, toolkit::TextStyle::TitleSmall,
                                      QStringLiteral("fillAllLabel"));
        layout->addWidget(labelLine);
        auto* counts = styledLabel(QString::number(count) + QStringLiteral(" siswa • ") + QString::number(filled)
                                       + QStringLiteral(" sudah terisi • ") + QString::number(count - filled)
                                       + QStringLiteral(" kosong"),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("fillAllCounts"));
        toolkit::setSecondaryText(counts);
        layout->addWidget(counts);
        m_value = new toolkit::TextField(QStringLiteral("Nilai (0-100)"));
        m_value->setObjectName(QStringLiteral("fillAllValue"));
        m_value->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // Fill-all takes whole numbers only, unlike the single score fields, whose filter allows
        // decimals.
        m_value->lineEdit()->setValidator(new ScoreRangeFormatter(false, m_value));
        layout->addWidget(m_value);
        auto* note =
            new QLabel(QStringLiteral("Semua siswa akan diisi nilai ini. Anda bisa edit yang berbeda setelahnya."));
        note->setObjectName(QStringLiteral("fillAllNote"));
        note->setWordWrap(true);
        toolkit::setTextStyle(note, toolkit::TextStyle::BodySmall);
        toolkit::setSecondaryText(note);
        layout->addWidget(note);
        QPushButton* apply =
            toolkit::addDialogAnswers(layout, this, QStringLiteral("Batal"), QStringLiteral("Terapkan"));
        // "Terapkan" closes only over a whole number.
        QObject::disconnect(apply, &QPushButton::clicked, this, &QDialog::accept);
        connect(apply, &QPushButton::clicked, this, [this] {
            if (value())
                accept();
        });
        // Enter goes through the button's click, so it passes the same test as the mouse does.
        connect(m_value, &toolkit::TextField::returnPressed, apply, &QPushButton::click);
        // The focus is set on the next turn of the event loop, after the constructor and the code
        // that follows it have finished. With the line edit as context object the call is dropped
        // if the edit is gone by then.
        QTimer::singleShot(0, m_value->lineEdit(), [edit = m_value->lineEdit()] { edit->setFocus(); });
    }
    // No value for an empty field. The dialog uses this to stay open, and showFillAllDialog uses
    // it to read the answer, so both agree on what counts as a number.
    std::optional<int> value() const
    {
        bool ok = false;
        const int number = m_value->text().toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }

private:
    toolkit::TextField* m_value;
};

} // namespace

// ---- building ------------------------------------------------------------------------------------

QWidget* GuruMapelGradesScreen::buildInputTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("inputTab"));
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    column->addWidget(buildTypeSelector());
    m_harianStrip = buildHarianTabs();
    column->addWidget(m_harianStrip);
    column->addWidget(new toolkit::Divider);

    m_studentListStates = new QStackedWidget;
    m_studentListStates->setObjectName(QStringLiteral("studentListStates"));
    auto* empty = new QLabel(QStringLiteral("Tidak ada siswa"));
    empty->setObjectName(QStringLiteral("noStudentsText"));
    empty->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(empty);
    // The order of adding is the page number: the empty text is page 0 and the list page 1, which
    // renderInputTab relies on.
    m_studentListStates->addWidget(empty);
    auto* list = new QScrollArea;
    list->setObjectName(QStringLiteral("studentScoreList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    auto* content = new QWidget;
    m_studentRows = new QVBoxLayout(content);
    m_studentRows->setContentsMargins(12, 4, 12, 16);
    m_studentRows->setSpacing(2);
    // The stretch stays the last item and keeps a short list at the top; rows are inserted by
    // index in front of it.
    m_studentRows->addStretch(1);
    list->setWidget(content);
    m_studentListStates->addWidget(list);
    column->addWidget(m_studentListStates, 1);
    return tab;
}

QWidget* GuruMapelGradesScreen::buildTypeSelector()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("typeSelector"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->setSpacing(4);
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    // The loop needs kKindTitles and kKinds to be equally long, since it reads both at i.
    for (int i = 0; i < kKindTitles.size(); ++i) {
        auto* segment = new toolkit::Chip(kKindTitles[i]);
        segment->setObjectName(QStringLiteral("typeSegment_") + grade_summary::kKinds[i]);
        segment->setCheckable(true);
        segment->setShowCheckmark(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setMinimumHeight(36);
        segment->setFocusPolicy(Qt::NoFocus);
        m_typeGroup->addButton(segment, i);
        m_typeSegments << segment;
        layout->addWidget(segment, 1);
        // clicked comes from the user and not from setChecked, so renderInputTab can check a
        // segment without starting a load. A click on the kind already chosen also arrives here
        // and loads the sheet again.
        connect(segment, &QAbstractButton::clicked, this, [this, i] { chooseType(i); });
    }
    m_fillAllButton = new toolkit::IconButton(toolkit::Icon("playlist_add_check"), QStringLiteral("Isi Semua Nilai"));
    m_fillAllButton->setObjectName(QStringLiteral("fillAllButton"));
    connect(m_fillAllButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(showFillAllDialog()); });
    layout->addWidget(m_fillAllButton);
    return row;
}

QWidget* GuruMapelGradesScreen::buildHarianTabs()
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("harianStrip"));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(4);
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("harianChipArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(48);
    // The chips get a holder of their own inside the scroll area; renderHarianTabs fills it, so it
    // must be built before the first drawing.
    m_harianChips = new QWidget;
    auto* chips = new QHBoxLayout(m_harianChips);
    chips->setContentsMargins(0, 4, 0, 4);
    chips->setSpacing(6);
    // Chips are inserted in front of this stretch, which keeps them together at the left.
    chips->addStretch(1);
    area->setWidget(m_harianChips);
    layout->addWidget(area, 1);
    auto* add = new toolkit::IconButton(toolkit::Icon("add_circle_outline"), QStringLiteral("Tambah Harian"));
    add->setObjectName(QStringLiteral("addHarianButton"));
    connect(add, &QAbstractButton::clicked, this, [this] { addHarian(); });
    layout->addWidget(add);
    return strip;
}

// ---- drawing the state --------------------------------------------------------------------------

void GuruMapelGradesScreen::renderInputTab()
{
    // The group is exclusive, so checking the current segment unchecks the one before it. The test
    // covers an index without a button.
    if (QAbstractButton* segment = m_typeGroup->button(m_typeIndex))
        segment->setChecked(true);
    m_fillAllButton->setEnabled(!m_students.isEmpty());
    // Daily scores, kind 0, are the ones with several columns to choose from; for the other kinds
    // the strip is hidden.
    m_harianStrip->setVisible(m_typeIndex == 0);
    renderHarianTabs();
    m_studentListStates->setCurrentIndex(m_students.isEmpty() ? 0 : 1);
}

// Brings the chips in line with m_harianLabels and marks the active one. It also runs from a
// chip's own click, which is safe for that chip as long as the click leaves the labels alone.
void GuruMapelGradesScreen::renderHarianTabs()
{
    // The cast holds because buildHarianTabs gives the holder a QHBoxLayout.
    auto* chips = static_cast<QHBoxLayout*>(m_harianChips->layout());
    // The chips follow the labels; they are made again only when the labels change.
    QStringList shown;
    // The trailing stretch has no widget, so the cast yields null and it is left out of the
    // comparison.
    for (int i = 0; i < chips->count(); ++i)
        if (auto* chip = qobject_cast<toolkit::Chip*>(chips->itemAt(i)->widget()))
            shown << chip->text();
    if (shown != m_harianLabels) {
        clearLayoutAtOnce(chips, 1);
        for (int i = 0; i < m_harianLabels.size(); ++i) {
            const QString label = m_harianLabels[i];
            auto* chip = new toolkit::Chip(label);
            chip->setObjectName(QStringLiteral("harianChip_") + label);
            chip->setCheckable(true);
            chip->setFocusPolicy(Qt::NoFocus);
            // The active label has to change first, because showing the scores reads it. The label
            // is unchanged in the list, so the redraw keeps this chip instead of deleting it
            // during its own signal.
            connect(chip, &QAbstractButton::clicked, this, [this, label] {
                m_activeHarian = label;
                showActiveScores();
                renderHarianTabs();
            });
            onLongPress(chip, [this, label] {
                // Counted at the moment of the long press and not when the chip was made, so the
                // last remaining column does not bring up the question.
                if (m_harianLabels.size() >= 2)
                    toolkit::fireAndForget(confirmDeleteHarian(label));
            });
            chips->insertWidget(i, chip);
        }
    }
    // The chips are checkable and in no exclusive group, so a click on the active chip unchecks
    // it. This pass checks it again and unchecks the others.
    for (int i = 0; i < chips->count(); ++i)
        if (auto* chip = qobject_cast<toolkit::Chip*>(chips->itemAt(i)->widget()))
            chip->setChecked(chip->text() == m_activeHarian);
}

// Keeps one row per student in the order of m_students, then puts the active column's texts into
// the fields. The rows are shared by the columns: switching a column changes texts, not widgets.
void GuruMapelGradesScreen::renderStudentScoreList()
{
    QStringList order;
    for (const StudentModel& student : m_students)
        order << student.id;
    // With the same ids in the same order the rows are kept, and with them the focus and the
    // scroll position.
    if (order != m_scoreFieldOrder) {
        clearLayoutAtOnce(m_studentRows, 1);
        // These pointers belong to the rows just cleared. They must go before showActiveScores
        // walks the map.
        m_scoreFields.clear();
        for (int i = 0; i < m_students.size(); ++i) {
            const StudentModel& student = m_students[i];
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("studentScoreRow"));
            row->setProperty("studentId", student.id);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            auto* number = new InitialAvatar(QString(), 28);
            number->setObjectName(QStringLiteral("rowNumber"));
            number->setText(QString::number(i + 1));
            number->setColor(AppTheme::primary());
            line->addWidget(number);
            auto* names = new QVBoxLayout;
            names->setSpacing(0);
            auto* name = styledLabel(student.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("studentName"));
            names->addWidget(name);
            auto* id =
                styledLabel(student.identifier(), toolkit::TextStyle::BodySmall, QStringLiteral("studentIdentifier"));
            toolkit::setSecondaryText(id);
            names->addWidget(id);
            line->addLayout(names, 1);
            auto* field = new toolkit::TextField;
            field->setObjectName(QStringLiteral("scoreField"));
            // The id is put on the field as well as on the row, so either can be matched to its
            // student without relying on its position.
            field->setProperty("studentId", student.id);
            field->setFixedWidth(84);
            field->lineEdit()->setAlignment(Qt::AlignCenter);
            field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            field->lineEdit()->setValidator(new ScoreRangeFormatter(true, field));
            // The column is looked up at the time of typing, not when the row was made, because
            // one field serves whichever column is active. Typing changes m_scoreCtl alone;
            // m_loadedScores keeps the old text, and the difference between the two is what save
            // sends.
            connect(
                field->lineEdit(), &QLineEdit::textEdited, this,
                [this, studentId = student.id](const QString& text) { m_scoreCtl[activeLabel()][studentId] = text; });
            line->addWidget(field);
            m_studentRows->insertWidget(i, row);
            m_scoreFields.insert(student.id, field);
        }
        m_scoreFieldOrder = order;
    }
    // Runs for kept rows too, since the texts or the active column may have changed while the
    // students did not.
    showActiveScores();
}

// Copies the active column's texts from the state into the fields. It must follow a change of the
// active label or of m_scoreCtl, or the fields would show one column while typing goes into
// another.
void GuruMapelGradesScreen::showActiveScores()
{
    const QString label = activeLabel();
    const QHash<QString, QString> texts = activeCtlMap();
    for (auto it = m_scoreFields.constBegin(); it != m_scoreFields.constEnd(); ++it) {
        toolkit::TextField* field = it.value();
        // A student without an entry gets an empty text, which also clears what the previous
        // column left in the field.
        const QString text = texts.value(it.key());
        // An equal text is not set again, since setting it would move the cursor of a field being
        // edited.
        if (field->text() != text) {
            // The line edit sends no signals while the text is put in, so a redraw is not taken
            // for typing.
            const QSignalBlocker block(field->lineEdit());
            field->setText(text);
        }
        field->setHint(label);
    }
}

// ---- choices -------------------------------------------------------------------------------------

void GuruMapelGradesScreen::chooseType(int index)
{
    // The new kind is set before the load starts, so the load reads that kind, and the segment and
    // the strip follow at once without waiting for it.
    m_typeIndex = index;
    renderInputTab();
    toolkit::fireAndForget(loadStudentsAndGrades());
}

// Adds an empty daily column on the screen alone and makes it active. Nothing reaches the service
// until a score in it is saved.
void GuruMapelGradesScreen::addHarian()
{
    // The next number after the highest column there is, so that no stored column is taken over
    // (with H1 and H3 it is H4).
    int highest = 0;
    // Without any column highest stays 0 and the first one becomes H1.
    for (const QString& label : m_harianLabels)
        highest = std::max(highest, grade_summary::labelIndex(label));
    int number = highest + 1;
    // The list itself has the last word: should the name be taken in spite of the computed number,
    // the next free one is used.
    while (m_harianLabels.contains(QStringLiteral("H") + QString::number(number)))
        ++number;
    const QString label = QStringLiteral("H") + QString::number(number);
    m_harianLabels << label;
    m_activeHarian = label;
    // The new column gets an entry for each student, though empty, because fillAllScores writes to
    // existing entries and the dialog counts them. m_loadedScores gets none, so save sees any
    // typed score as changed.
    QHash<QString, QString>& texts = m_scoreCtl[label];
    for (const StudentModel& student : m_students)
        texts.insert(student.id, QString());
    showActiveScores();
    renderInputTab();
}

QCoro::Task<> GuruMapelGradesScreen::confirmDeleteHarian(QString label)
{
    // The screen can be closed while the question is open. The pointer then reads null, and no
    // member may be touched after the wait.
    QPointer<GuruMapelGradesScreen> self(this);
    toolkit::ConfirmOptions options;
    options.title = QStringLiteral("Hapus Harian");
    options.message = QStringLiteral("Hapus ") + label + QStringLiteral(" dan semua nilainya?");
    options.cancelText = QStringLiteral("Batal");
    options.confirmText = QStringLiteral("Hapus");
    options.destructive = true;
    const bool confirmed = co_await toolkit::confirm(this, options);
    if (!self || !confirmed)
        co_return;
    co_await deleteHarian(label);
}

// Removes a column, first from the database if it has stored scores and then from the screen. A
// column that was added and never saved needs no service call.
QCoro::Task<> GuruMapelGradesScreen::deleteHarian(QString label)
{
    // Tested again after the question, as the labels may have changed while it was open. At least
    // one column must remain, and a second delete does not start during the first.
    if (m_harianLabels.size() < 2 || !m_harianLabels.contains(label) || m_deleting)
        co_return;
    QPointer<GuruMapelGradesScreen> self(this);
    // The column's stored scores go with it: those of the class, subject, semester and year it was
    // loaded for (not of a semester or year typed since and not yet loaded).
    const QHash<QString, QString> loaded = m_loadedScores.value(label);
    // Decided by the loaded texts, not the typed ones: typing alone stores nothing, while save
    // enters each stored score in m_loadedScores, so a column saved since the load counts too.
    const bool stored =
        std::any_of(loaded.cbegin(), loaded.cend(), [](const QString& text) { return !text.isEmpty(); });
    if (stored && m_loadedContext) {
        // A copy, because a sheet load may replace m_loadedContext while the delete is under way.
        const LoadContext context = *m_loadedContext;
        const bool deleted = co_await writeFlow(
            this, {.busy = busyFlag(m_deleting), .failurePrefix = QStringLiteral("Gagal menghapus: ")},
            [&]() -> QCoro::Task<> {
                const int deleted = co_await m_service.deleteGradesByLabel(context.academicYear, context.classId,
                                                                           context.semester, context.subjectId, label);
                // The database deleted nothing: the teacher may not change these scores.
                if (deleted == 0)
                    throw AppException(QStringLiteral("nilai ") + label + QStringLiteral(" tidak dapat dihapus"));
            });
        if (!deleted)
            co_return;
    }
    // A sheet load may have rebuilt the labels during the wait, so the conditions from the start
    // are tested once more before anything is removed.
    if (!m_harianLabels.contains(label) || m_harianLabels.size() < 2)
        co_return;
    m_harianLabels.removeAll(label);
    m_scoreCtl.remove(label);
    m_loadedScores.remove(label);
    // Deleting another column keeps the active one. With H1, H2 and H3 and H2 active, deleting H2
    // makes H1 active. This comes before the redraw, which reads the active label.
    if (m_activeHarian == label)
        m_activeHarian = m_harianLabels.first();
    showActiveScores();
    renderInputTab();
}

// ---- filling and saving --------------------------------------------------------------------------

QCoro::Task<> GuruMapelGradesScreen::showFillAllDialog()
{
    QPointer<GuruMapelGradesScreen> self(this);
    const QHash<QString, QString> texts = activeCtlMap();
    // Counts what the fields hold now, so typed scores that are not saved yet are among the filled
    // ones.
    const int filled = int(std::count_if(texts.cbegin(), texts.cend(), [](const QString& t) { return !t.isEmpty(); }));
    auto* dialog = new FillAllDialog(activeLabel(), int(texts.size()), filled);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    if (const std::optional<int> value = dialog->value())
        fillAllScores(*value);
}

// Overwrites each entry of the active column, filled ones included. This changes only the texts on
// the screen; storing them is left to save.
void GuruMapelGradesScreen::fillAllScores(int value)
{
    const int clamped = std::clamp(value, 0, 100);
    const QString label = activeLabel();
    // find does not create a missing column, as the index operator would; without one the count is
    // 0 and nothing is written.
    auto fields = m_scoreCtl.find(label);
    const int count = fields == m_scoreCtl.end() ? 0 : int(fields->size());
    if (fields != m_scoreCtl.end())
        for (auto it = fields->begin(); it != fields->end(); ++it)
            it.value() = QString::number(clamped);
    showActiveScores();
    SnackBarHelper::success(this, QStringLiteral("Nilai ") + QString::number(clamped)
                                      + QStringLiteral(" diterapkan ke ") + QString::number(count)
                                      + QStringLiteral(" siswa"));
}

// Sends the active column's changed scores one by one. Label, kind, students and context are fixed
// before the first wait, so choosing another column or kind during the save does not mix two
// columns.
QCoro::Task<> GuruMapelGradesScreen::save()
{
    if (!m_selectedAssignment || !m_loadedContext || m_saving)
        co_return;
    QPointer<GuruMapelGradesScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // The scores belong to the term they were loaded for, whatever the term fields hold now.
    const LoadContext context = *m_loadedContext;
    // One time is taken for the whole save, so its scores carry the same date.
    const QDateTime now = platform::Services::clock().now();
    const QString type = grade_summary::kKinds[m_typeIndex];
    const QString label = activeLabel();
    const QList<StudentModel> students = m_students;
    // The lambda reads this coroutine's locals by reference; they stay alive because the coroutine
    // is suspended here until the flow has ended.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_saving, [this] { render(); }),
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .success = QStringLiteral("Nilai tersimpan")},
                       [&]() -> QCoro::Task<> {
                           for (const StudentModel& student : students) {
                               // The text is read when the student's turn comes, and value() gives
                               // an empty text for a missing column or student without adding an
                               // entry.
                               const QString text = m_scoreCtl.value(label).value(student.id).trimmed();
                               // Untouched scores are not sent again, so they keep their date and teacher.
                               if (text == m_loadedScores.value(label).value(student.id).trimmed())
                                   continue;
                               bool ok = false;
                               const double number = text.toDouble(&ok);
                               if (text.isEmpty() || !ok)
                                   continue;
                               GradeModel grade;
                               grade.studentId = student.id;
                               grade.subjectId = context.subjectId;
                               grade.classId = context.classId;
                               if (user)
                                   grade.teacherId = user->id;
                               grade.type = type;
                               grade.label = label;
                               // A last bound behind the field's filter: 87.5 passes unchanged,
                               // while 120 would become 100.
                               grade.score = std::clamp(number, 0.0, 100.0);
                               grade.semester = context.semester;
                               grade.academicYear = context.academicYear;
                               grade.date = now;
                               // Each score is awaited before the next is sent. A failure throws
                               // and ends the loop, leaving the remaining students unsent.
                               co_await m_service.upsertGrade(grade);
                               // The screen may have closed during the write; the members used
                               // below would be gone.
                               if (!self)
                                   co_return;
                               // Noted after each success and not at the end, so a save that
                               // breaks off can be repeated. If the second of three changed scores
                               // fails, the first already equals its loaded text and the next save
                               // sends just the other two.
                               m_loadedScores[label][student.id] = text;
                           }
                       });
}
