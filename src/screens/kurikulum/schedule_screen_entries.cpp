// The timetable editor's changes: adding an entry (with the teacher clash check), its detail sheet
// and deletion, the save of the working list, and editing the times of a row.
#include "screens/kurikulum/schedule_clash.h"
#include "screens/kurikulum/schedule_screen.h"
#include "screens/kurikulum/schedule_screen_parts.h"

#include "config/theme.h"
#include "models/period_setting_model.h"
#include "widgets/form_dialog.h"
#include "widgets/form_submit.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tone.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// In milliseconds, so the notice after a successful save stays up for four seconds.
constexpr int kSavedNoticeMs = 4000;

// An absent value becomes an explicit JSON null, since a default-made QJsonValue is null. The key
// stays in the row either way, and no empty string is sent in place of a missing id.
QJsonValue orNull(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// The add dialog: "Mapel" (a teacher and a subject) or "Kegiatan" (a preset activity). Each mode
// keeps its choices while the dialog is open; "Tambah" closes it only when the current mode is
// complete.
class AddEntryDialog : public QDialog {
public:
    // The teacher and subject passed in are only the first choice of the two fields; the user can
    // still change them. The full lists are copied into the dialog, because the drop-downs hold
    // nothing but names and ids while teacher() and subject() give back whole models.
    AddEntryDialog(const QString& title, const QList<UserModel>& teachers, const QList<SubjectModel>& subjects,
                   const std::optional<UserModel>& teacher, const std::optional<SubjectModel>& subject)
        : m_teachers(teachers)
        , m_subjects(subjects)
    {
        setObjectName(QStringLiteral("addEntryDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        // Labels are made by hand here: subjects_screen.cpp, built in the same unity unit, still has a
        // file-local styledLabel of the shared one's signature, so including the shared header here
        // would make its calls ambiguous.
        auto* heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        toolkit::setTextStyle(heading, toolkit::TextStyle::TitleLarge);
        layout->addWidget(heading);

        auto* segments = new QHBoxLayout;
        segments->setSpacing(8);
        m_lessonMode = new toolkit::Chip(QStringLiteral("Mapel"));
        m_lessonMode->setObjectName(QStringLiteral("modeMapel"));
        m_activityMode = new toolkit::Chip(QStringLiteral("Kegiatan"));
        m_activityMode->setObjectName(QStringLiteral("modeKegiatan"));
        auto* group = new QButtonGroup(this);
        // Exclusive, so checking one chip unchecks the other. That is why a single handler on the
        // lesson chip is enough to switch pages, and why lessonMode() alone tells the mode.
        group->setExclusive(true);
        group->addButton(m_lessonMode);
        group->addButton(m_activityMode);
        // Checked before the toggled handler is connected further down, so no page switch runs for
        // it. None is needed: a QStackedWidget starts on the first page added, which must
        // therefore stay the lesson page.
        m_lessonMode->setChecked(true);
        segments->addWidget(m_lessonMode);
        segments->addWidget(m_activityMode);
        segments->addStretch(1);
        layout->addLayout(segments);

        m_pages = new QStackedWidget;
        auto* lessonPage = new QWidget;
        auto* lessonColumn = new QVBoxLayout(lessonPage);
        lessonColumn->setContentsMargins(0, 0, 0, 0);
        lessonColumn->setSpacing(12);
        m_teacherField = new toolkit::DropDown(QStringLiteral("Guru"));
        m_teacherField->setObjectName(QStringLiteral("dialogTeacherField"));
        // Entries without an id or a name are left out, as they could be neither matched nor read.
        // The id goes along as item data, so two teachers with the same name remain distinct
        // choices.
        for (const UserModel& t : teachers)
            if (!t.id.isEmpty() && !t.fullName.isEmpty())
                m_teacherField->addItem(t.fullName, t.id);
        // findData gives -1 for an id that is not in the list, for instance a teacher skipped
        // above for an empty name. The field then starts with no choice instead of a wrong one.
        m_teacherField->setCurrentIndex(teacher ? m_teacherField->findData(teacher->id) : -1);
        lessonColumn->addWidget(m_teacherField);
        m_subjectField = new toolkit::DropDown(QStringLiteral("Mapel"));
        m_subjectField->setObjectName(QStringLiteral("dialogSubjectField"));
        for (const SubjectModel& s : subjects)
            if (!s.id.isEmpty() && !s.name.isEmpty())
                m_subjectField->addItem(s.name, s.id);
        m_subjectField->setCurrentIndex(subject ? m_subjectField->findData(subject->id) : -1);
        lessonColumn->addWidget(m_subjectField);
        lessonColumn->addStretch(1);
        m_pages->addWidget(lessonPage);

        auto* activityPage = new QWidget;
        auto* activityColumn = new QVBoxLayout(activityPage);
        activityColumn->setContentsMargins(0, 0, 0, 0);
        m_activityField = new toolkit::DropDown(QStringLiteral("Kegiatan"));
        m_activityField->setObjectName(QStringLiteral("activityField"));
        m_activityField->addItems(KurikulumScheduleScreen::presetActivities());
        // No preset is chosen at first, so activity() is empty and accept() holds the dialog open
        // until the user picks one.
        m_activityField->setCurrentIndex(-1);
        activityColumn->addWidget(m_activityField);
        activityColumn->addStretch(1);
        m_pages->addWidget(activityPage);
        layout->addWidget(m_pages);

        // Page 0 is the lesson and page 1 the activity, in the order they were added. Both pages
        // keep existing while hidden, which is how each mode holds on to its choices.
        connect(m_lessonMode, &QAbstractButton::toggled, this,
                [this](bool on) { m_pages->setCurrentIndex(on ? 0 : 1); });
        toolkit::addDialogAnswers(layout, this, QStringLiteral("Batal"), QStringLiteral("Tambah"));
        setMinimumWidth(340);
    }

    bool lessonMode() const { return m_lessonMode->isChecked(); }
    // The chosen id is looked up in the dialog's own copy of the list. With no choice (index -1)
    // the id is empty, the loop matches nothing and the result is none, even if some model in the
    // list has an empty id.
    std::optional<UserModel> teacher() const
    {
        const QString id = m_teacherField->currentIndex() < 0 ? QString() : m_teacherField->currentData().toString();
        for (const UserModel& t : m_teachers)
            if (!id.isEmpty() && t.id == id)
                return t;
        return std::nullopt;
    }
    std::optional<SubjectModel> subject() const
    {
        const QString id = m_subjectField->currentIndex() < 0 ? QString() : m_subjectField->currentData().toString();
        for (const SubjectModel& s : m_subjects)
            if (!id.isEmpty() && s.id == id)
                return s;
        return std::nullopt;
    }
    // Empty when nothing is chosen; accept() takes that as incomplete.
    QString activity() const
    {
        return m_activityField->currentIndex() < 0 ? QString() : m_activityField->currentText();
    }

    // Only the mode on show is judged: with "Kegiatan" checked, a missing teacher does not matter.
    // _showAddDialog reads teacher() and subject() without testing them, so this check must hold
    // before the dialog may end as accepted.
    void accept() override
    {
        const bool complete = lessonMode() ? teacher() && subject() : !activity().isEmpty();
        if (complete)
            QDialog::accept();
    }

private:
    QList<UserModel> m_teachers;
    QList<SubjectModel> m_subjects;
    toolkit::Chip* m_lessonMode;
    toolkit::Chip* m_activityMode;
    QStackedWidget* m_pages;
    toolkit::DropDown* m_teacherField;
    toolkit::DropDown* m_subjectField;
    toolkit::DropDown* m_activityField;
};

// The bottom sheet of a filled cell: the entry in its colours, its day and times, "Tutup" and,
// for those who may edit, "Hapus" (which accepts the sheet).
class EntrySheet : public QDialog {
public:
    // The entry is used only while the sheet is built; nothing of it is kept. The sheet changes no
    // data itself: its result tells _showDetail whether to delete.
    EntrySheet(const KurikulumScheduleScreen::Cell& entry, bool canDelete)
    {
        setObjectName(QStringLiteral("entryDetailSheet"));
        QColor accent;
        QColor tint;
        QString title;
        QString subtitle;
        // Activities and lessons take their colours from different places: an activity from its
        // name, with the same colour at 18% opacity as the card's fill, a lesson from its subject
        // id. A lesson with no stored subject or teacher name shows "-".
        if (entry.isActivity()) {
            accent = schedule_parts::activityColor(*entry.activity);
            tint = accent;
            tint.setAlphaF(0.18);
            title = *entry.activity;
            subtitle = QStringLiteral("Kegiatan");
        } else {
            accent = schedule_parts::cellText(entry.subjectId);
            tint = schedule_parts::cellFill(entry.subjectId);
            title = entry.subjectName.value_or(QStringLiteral("-"));
            subtitle = entry.teacherName.value_or(QStringLiteral("-"));
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 10, 20, 20);
        layout->setSpacing(14);

        auto* handle = new TintedBox(material::kGrey400, 2);
        handle->setFixedSize(40, 4);
        layout->addWidget(handle, 0, Qt::AlignHCenter);

        auto* card = new TintedBox(tint, 12);
        card->setObjectName(QStringLiteral("entryCard"));
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(0, 0, 14, 0);
        cardRow->setSpacing(12);
        auto* strip = new TintedBox(accent, 2);
        strip->setFixedWidth(5);
        cardRow->addWidget(strip);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 12, 0, 12);
        texts->setSpacing(2);
        auto* titleText = new QLabel(title);
        titleText->setObjectName(QStringLiteral("entryTitle"));
        toolkit::setTextStyle(titleText, toolkit::TextStyle::TitleMedium);
        titleText->setWordWrap(true);
        titleText->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
        QPalette palette = titleText->palette();
        // darker(130) divides the colour's brightness by 1.3, so a value of 200 becomes about 153.
        // The title thus reads as a deeper shade of the strip beside it.
        palette.setColor(QPalette::WindowText, accent.darker(130));
        titleText->setPalette(palette);
        texts->addWidget(titleText);
        auto* subtitleText = new QLabel(subtitle);
        subtitleText->setObjectName(QStringLiteral("entrySubtitle"));
        toolkit::setTextStyle(subtitleText, toolkit::TextStyle::BodyMedium);
        toolkit::setSecondaryText(subtitleText);
        texts->addWidget(subtitleText);
        cardRow->addLayout(texts, 1);
        layout->addWidget(card);

        layout->addWidget(detailRow(toolkit::Icon("calendar_today"), schedule_parts::dayName(entry.day), "entryDay"));
        layout->addWidget(
            detailRow(toolkit::Icon("access_time"),
                      schedule_parts::fmt(entry.startTime) + QStringLiteral(" - ") + schedule_parts::fmt(entry.endTime),
                      "entryTime"));

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto* close = new toolkit::OutlinedButton(QStringLiteral("Tutup"));
        close->setObjectName(QStringLiteral("closeSheetButton"));
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(close, 1);
        // Without this button none of the sheet's own buttons accepts it, so a viewer who may not
        // delete gets just "Tutup".
        if (canDelete) {
            auto* remove = new toolkit::FilledButton(QStringLiteral("Hapus"));
            remove->setObjectName(QStringLiteral("deleteEntryButton"));
            toolkit::setTone(remove, toolkit::Tone::Danger);
            connect(remove, &QPushButton::clicked, this, &QDialog::accept);
            buttons->addWidget(remove, 1);
        }
        layout->addLayout(buttons);
    }

private:
    static QWidget* detailRow(toolkit::Icon icon, const QString& text, const char* name)
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(10);
        line->addWidget(new IconView(icon, 18, material::kGrey600));
        auto* label = new QLabel(text);
        label->setObjectName(QString::fromLatin1(name));
        toolkit::setTextStyle(label, toolkit::TextStyle::BodyMedium);
        line->addWidget(label, 1);
        return row;
    }
};

// The row editor: "Mulai" and "Selesai" as HH:MM. "Simpan" goes on only for two clock times
// (hours 00–23, minutes 00–59) with the start before the end; the screen gives it the write.
class TimeSlotDialog : public FormDialog {
public:
    // Both fields start with the row's present times, in the "HH:MM" form the grid uses. The
    // dialog only collects and checks the times; what is written with them is given by
    // _editTimeSlot through setSubmit.
    explicit TimeSlotDialog(const KurikulumScheduleScreen::TimeSlot& slot)
        : FormDialog(QStringLiteral("Edit Jam Pelajaran"), QStringLiteral("Simpan"), QStringLiteral("editTimeDialog"))
    {
        toolkit::setTextStyle(titleLabel(), toolkit::TextStyle::TitleLarge);
        auto* times = new QWidget;
        auto* row = new QHBoxLayout(times);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        m_start = timeField(QStringLiteral("Mulai"), QStringLiteral("07:00"), slot.start, "startField");
        m_end = timeField(QStringLiteral("Selesai"), QStringLiteral("07:45"), slot.end, "endField");
        row->addWidget(m_start, 1);
        auto* dash = new QLabel(QStringLiteral("-"));
        toolkit::setTextStyle(dash, toolkit::TextStyle::TitleMedium);
        row->addWidget(dash);
        row->addWidget(m_end, 1);
        addField(times, QStringLiteral("timesRow"));
        auto* note = new QLabel(QStringLiteral("Berlaku untuk semua hari (Sen-Sab)"));
        toolkit::setTextStyle(note, toolkit::TextStyle::BodySmall);
        toolkit::setSecondaryText(note);
        addField(note, QStringLiteral("timeNote"));
        // "Simpan" is drawn off while the times are not two clock times in order, and does nothing then.
        setCheck([this] { return schedule_clash::isTimeRange(start(), end()); });
        setReady([this] { return schedule_clash::isTimeRange(start(), end()); });
        setMinimumWidth(320);
    }

    // Trimmed here, so the check and the write both see the same text.
    QString start() const { return m_start->text().trimmed(); }
    QString end() const { return m_end->text().trimmed(); }

private:
    static toolkit::TextField* timeField(const QString& label, const QString& hint, const QString& text,
                                         const char* name)
    {
        auto* field = new toolkit::TextField(label);
        field->setObjectName(QString::fromLatin1(name));
        field->setHint(hint);
        // Five characters are the length of "HH:MM". This and the validator only limit what can be
        // typed: "99:99" still gets into the field and is turned down by the range check.
        field->lineEdit()->setMaxLength(5);
        field->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), field));
        field->setText(text);
        return field;
    }

    toolkit::TextField* m_start;
    toolkit::TextField* m_end;
};

} // namespace

// Used both when an entry is added and when a save is refused. The class named is the one the
// teacher is already busy in, with "?" where its name is not known.
void KurikulumScheduleScreen::_refuseClash(const QString& teacherName, const std::optional<QString>& className)
{
    SnackBarHelper::warning(this, teacherName + QStringLiteral(" sudah mengajar di kelas ")
                                      + className.value_or(QStringLiteral("?")));
}

void KurikulumScheduleScreen::_tapSlot(int day, const TimeSlot& slot)
{
    // Taps are ignored during a save because _saveAll has already taken its list of new and
    // deleted entries; one added now would be missing from what it sends.
    if (m_saving || !m_canEdit)
        return;
    // A cell counts as filled when an entry is found for this day and the row's start time. The
    // entry and the slot are handed to the coroutines by value, so they outlive a redraw of the
    // grid.
    if (const std::optional<Cell> entry = _slotAt(day, slot.start))
        toolkit::fireAndForget(_showDetail(*entry));
    else
        toolkit::fireAndForget(_showAddDialog(day, slot));
}

QCoro::Task<> KurikulumScheduleScreen::_showAddDialog(int day, TimeSlot slot)
{
    QPointer<KurikulumScheduleScreen> self(this);
    // The class is fixed before the dialog opens. Read after the wait, it could be that of another
    // tab, and the entry would land in the wrong timetable.
    const QString classId = _classId();
    const int tab = m_tabs->currentIndex();
    // With no tab the current index is -1, so the range is checked before the list is read. The
    // entry then has no class name.
    const std::optional<QString> className =
        tab >= 0 && tab < m_classes.size() ? std::optional<QString>(m_classes.at(tab).name) : std::nullopt;
    auto* dialog = new AddEntryDialog(QStringLiteral("Isi Jadwal (") + schedule_parts::fmt(slot.start)
                                          + QStringLiteral(" - ") + schedule_parts::fmt(slot.end) + QStringLiteral(")"),
                                      m_teachers, m_subjects, m_pickedTeacher, m_pickedSubject);
    const int result = co_await toolkit::showDialog(this, dialog);
    // The screen can be gone when the wait ends, so `self` is tested before any member is touched.
    // Cancelling leaves the working list as it was.
    if (result != QDialog::Accepted || !self)
        co_return;

    Cell entry;
    entry.classId = classId;
    entry.className = className;
    entry.day = day;
    // The grid holds "07:00" while entries hold "07:00:00", so the seconds are added here.
    entry.startTime = slot.start + QStringLiteral(":00");
    entry.endTime = slot.end + QStringLiteral(":00");
    // A new entry has no id yet. The uid is what lets _clashOf pass over the entry itself,
    // _deleteCell find it, and _saveAll put the stored id on the right cell.
    entry.uid = _newUid();
    // Both values are present here because accept() lets a lesson through only with a teacher and
    // a subject. Activities have no teacher and skip the clash check.
    if (dialog->lessonMode()) {
        const UserModel teacher = *dialog->teacher();
        const SubjectModel subject = *dialog->subject();
        entry.subjectId = subject.id;
        entry.subjectName = subject.name;
        entry.teacherId = teacher.id;
        entry.teacherName = teacher.fullName;
        // The teacher's other lessons of the day, in every class, saved or not.
        if (const std::optional<Cell> clash = _clashOf(entry, m_cells)) {
            _refuseClash(teacher.fullName, clash->className);
            // The refused entry is dropped before it reaches the working list, so the grid needs
            // no redraw.
            co_return;
        }
    } else {
        entry.activity = dialog->activity();
    }
    // The entry has no id, which is how _saveAll knows that it must be created. Until then it
    // exists in memory alone.
    m_cells.append(entry);
    _renderGrid();
}

QCoro::Task<> KurikulumScheduleScreen::_showDetail(Cell entry)
{
    QPointer<KurikulumScheduleScreen> self(this);
    if (m_saving)
        co_return;
    const int result = co_await toolkit::showBottomSheet(this, new EntrySheet(entry, m_canEdit));
    // Deletion goes by the copy of the entry taken when the cell was tapped; its uid still finds
    // the entry if the list has been reordered meanwhile.
    if (result == QDialog::Accepted && self && m_canEdit)
        _deleteCell(entry);
}

void KurikulumScheduleScreen::_deleteCell(const Cell& entry)
{
    // Nothing is deleted from the store here. A stored entry remains in m_saved, and _saveAll sees
    // from its absence in m_cells that it must go; an entry that was never stored simply vanishes.
    m_cells.removeIf([&](const Cell& cell) { return cell.uid == entry.uid; });
    _renderGrid();
}

// Static and with its arguments by value, so the coroutine owns all it needs and can finish after
// the screen has closed. It only reads; _saveAll does the writing.
QCoro::Task<KurikulumScheduleScreen::SavePlan>
KurikulumScheduleScreen::_planSave(KurikulumService service, QList<Cell> added, QSet<QString> deleted)
{
    // The timetable as it will stand after this save: the stored rows as they are now, less the
    // ones this save deletes, plus the new entries.
    const QList<ScheduleModel> stored = co_await service.getSchedules();
    SavePlan plan;
    QList<Cell> after;
    // Say the save deletes a and c, and the store now holds a, b and d. Then `deletions` is just
    // a, since c is already gone, while b and d go into `after`. A lesson d stored elsewhere since
    // the last load is thus part of the clash check too.
    for (const ScheduleModel& row : stored) {
        if (deleted.contains(row.id))
            plan.deletions.append(row.id);
        else
            after.append(_cellOf(row));
    }
    // The new entries are checked against each other as well: two of them that put one teacher in
    // two classes at overlapping times are caught here. Each is also in the list it is compared
    // with, which is why _clashOf leaves out the entry with its own uid.
    after.append(added);
    for (const Cell& entry : std::as_const(added))
        if (const std::optional<Cell> clash = _clashOf(entry, after)) {
            // One clash is enough to refuse the whole save, so the search ends at the first, in
            // the order of the working list.
            plan.clash = std::make_pair(entry, *clash);
            break;
        }
    co_return plan;
}

QCoro::Task<> KurikulumScheduleScreen::_saveAll()
{
    QPointer<KurikulumScheduleScreen> self(this);
    if (m_saving || !m_canEdit)
        co_return;

    // What the save sends, taken now: the writes go on when the screen closes meanwhile.
    QSet<QString> kept;
    // An entry with an id is stored already and is not sent again; one without is new. Stored
    // entries are never updated by a save, only kept or deleted.
    QList<Cell> added;
    for (const Cell& cell : std::as_const(m_cells)) {
        if (cell.id)
            kept.insert(*cell.id);
        else
            added.append(cell);
    }
    // Deletions are what the saved copy has and the working list lacks. With a, b and c saved and
    // a, c and a new entry in the list, `deleted` is b and `added` is the new entry.
    QSet<QString> deleted;
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        if (!kept.contains(it.key()))
            deleted.insert(it.key());
    // A copy of its own, because m_service goes away with the screen while the writes may still be
    // running.
    KurikulumService service = m_service;

    // A clash refuses the save before anything is written; the grid stays as it is drawn.
    bool clashed = false;
    const auto saved = [this] {
        // Runs after the new ids have been put on the cells, so the fresh copy includes the rows
        // just created. Otherwise a later save could not tell that one of them had been removed.
        _keepSavedCopy();
        _renderGrid();
        SnackBarHelper::plain(this, QStringLiteral("Jadwal berhasil disimpan"), kSavedNoticeMs);
    };
    co_await writeFlow(
        this,
        {.busy =
             [this](bool on) {
                 // This flag is what turns away taps on the grid, row edits and a second save for
                 // as long as the writes run.
                 m_saving = on;
                 _renderActions();
             },
         .failurePrefix = QStringLiteral("Gagal menyimpan: "),
         .plainFailure = true,
         .then = saved,
         .failed =
             [this, &clashed] {
                 // After a clash nothing was written and nothing has changed to draw. Any other
                 // failure may come halfway, with some rows already deleted or created, so the
                 // grid is drawn again.
                 if (!clashed)
                     _renderGrid();
             }},
        [&]() -> QCoro::Task<> {
            // The store is read anew before the first write, since others may have changed the
            // timetable after this screen loaded it.
            const SavePlan plan = co_await _planSave(service, added, deleted);
            if (plan.clash) {
                // Set before the throw, because the failure handler above reads it to tell a clash
                // from a failed write.
                clashed = true;
                if (self)
                    _refuseClash(plan.clash->first.teacherName.value_or(QStringLiteral("Guru")),
                                 plan.clash->second.className);
                // The clash notice has been given by now; the exception leaves the write before
                // any row is deleted or created.
                throw ShownRefusal();
            }
            // Rows deleted already (by an earlier save that failed later on, or elsewhere) are gone
            // from the saved copy at once, so that no save asks to delete them again.
            if (self)
                for (const QString& id : std::as_const(deleted))
                    if (!plan.deletions.contains(id))
                        m_saved.remove(id);
            // Deletions come before creations, so this save does not leave a replaced lesson
            // stored next to its replacement. Each id leaves the saved copy as soon as its own
            // deletion succeeds: if the second of three fails, the next save asks only for the
            // remaining two.
            for (const QString& id : plan.deletions) {
                co_await service.deleteSchedule(id);
                if (self)
                    m_saved.remove(id);
            }
            // Rows are created one after another, and each sends either an activity with null
            // subject and teacher, or a lesson with a null activity. The names and the uid are for
            // display and bookkeeping and are not sent.
            for (const Cell& entry : std::as_const(added)) {
                QJsonObject row{
                    {QStringLiteral("class_id"), entry.classId},
                    {QStringLiteral("subject_id"), entry.isActivity() ? QJsonValue() : orNull(entry.subjectId)},
                    {QStringLiteral("teacher_id"), entry.isActivity() ? QJsonValue() : orNull(entry.teacherId)},
                    {QStringLiteral("activity"), entry.isActivity() ? QJsonValue(*entry.activity) : QJsonValue()},
                    {QStringLiteral("day"), entry.day},
                    {QStringLiteral("start_time"), entry.startTime},
                    {QStringLiteral("end_time"), entry.endTime},
                };
                // The id is written to the cell at once, not at the end. If the third of three
                // creations fails, the first two count as stored and the next save creates just
                // the third. The cell is found by uid, as the loop runs over copies.
                const QString id = co_await service.createScheduleReturningId(row);
                if (self)
                    for (Cell& cell : m_cells)
                        if (cell.uid == entry.uid)
                            cell.id = id;
            }
        });
}

// `index` is the row's place in m_timeSlots, and the edit applies to that row for the whole level,
// on all days.
QCoro::Task<> KurikulumScheduleScreen::_editTimeSlot(int index, TimeSlot slot)
{
    QPointer<KurikulumScheduleScreen> self(this);
    if (m_saving || !m_canEdit)
        co_return;
    auto* dialog = new TimeSlotDialog(slot);
    // The level's times are written with the dialog open: a refusal is the plain notice over the
    // times as typed.
    const QString level = _levelName();
    // Rows and break marks are copied together, before the dialog opens, because the marks refer
    // to rows by position. A reload in between could otherwise pair them with other rows.
    const QList<TimeSlot> stored = m_timeSlots;
    const QSet<int> breaks = m_breakIndexes;
    KurikulumService service = m_service;
    dialog->setFailureNotice(this, [](QWidget* host, const QString& text) { SnackBarHelper::plain(host, text); });
    // The write captures copies and does not use the screen. The typed times are read before its
    // only wait, so it does not need the dialog's fields after that.
    dialog->setSubmit(
        [=]() mutable -> QCoro::Task<> {
            const QString start = dialog->start();
            const QString end = dialog->end();
            QList<PeriodSettingModel> rows;
            // The level's periods are sent as a full list, not just the edited row. Editing row 1
            // of 07:00-07:45 and 07:45-08:30 to 07:50-08:35 sends row 0 unchanged and row 1 as
            // "07:50:00" to "08:35:00". For a level without periods, the built-in rows are stored
            // this way along with the edit.
            for (int i = 0; i < stored.size(); ++i) {
                PeriodSettingModel row;
                row.levelName = level;
                row.startTime = (i == index ? start : stored.at(i).start) + QStringLiteral(":00");
                row.endTime = (i == index ? end : stored.at(i).end) + QStringLiteral(":00");
                // Counted from 0 in grid order, the same numbering m_breakIndexes uses, so each
                // break mark stays with its row.
                row.sortOrder = i;
                row.isBreak = breaks.contains(i);
                rows.append(row);
            }
            co_await service.savePeriodSettingsForLevel(level, rows);
        },
        QStringLiteral("Gagal menyimpan jam: "));
    const int result = co_await toolkit::showDialog(this, dialog);
    if (result != QDialog::Accepted || !self)
        co_return;
    // The grid's rows are not patched by hand; the reload reads the stored periods back.
    m_loads->reload();
}
