/*
 * Shows the archive of book copies handed out to the homeroom teacher's class and lets the teacher
 * tick returns, edit a copy's record and delete it. Data comes in two steps: the first load finds
 * the class and its students and fills the filter, then starts the second, which reads the class's
 * archive. render() chooses between the loading state, the message and the filtered list, so state
 * changes are followed by a call to it. The tick, edit and delete actions work on their own copy
 * of a row and, once done, read the archive again instead of patching it in memory.
 */
#include "screens/wali_kelas/book_archive_screen.h"

#include "config/constants.h"
#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/tone.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

namespace {

// An embedded name, or "-" when the row has none.
QString shownOr(const std::optional<QString>& text) { return text && !text->isEmpty() ? *text : QStringLiteral("-"); }

} // namespace

BookArchiveScreen::BookArchiveScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("bookArchiveScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Arsip Buku"), .refreshName = QString()});
    m_message = styledLabel(QString(), toolkit::TextStyle::BodyLarge, QStringLiteral("messageText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    toolkit::setSecondaryText(m_message);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    m_filter = new toolkit::DropDown(QStringLiteral("Filter Siswa"));
    m_filter->setObjectName(QStringLiteral("studentFilter"));
    // The "Semua Siswa" entry is added without an id, so choosing it reads back as empty and
    // clears the filter. The filter works on the rows already loaded; no new read is needed.
    connect(m_filter, &toolkit::DropDown::activated, this, [this](int) {
        const QString id = m_filter->currentData().toString();
        m_studentFilter = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        render();
    });
    auto* filterBox = new QWidget;
    auto* filterLayout = new QVBoxLayout(filterBox);
    filterLayout->setContentsMargins(16, 0, 16, 0);
    filterLayout->addWidget(m_filter);
    column->addWidget(filterBox);
    auto* empty = styledLabel(QStringLiteral("Belum ada arsip distribusi buku"), toolkit::TextStyle::BodyMedium,
                              QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(empty);
    m_list = new CardList(empty, QStringLiteral("archiveList"));
    column->addWidget(m_list, 1);
    m_page = new PageStates(content, m_message);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat data: "));
    m_archiveLoads = new LoadCycle(
        this, m_list, [this] { return _loadArchive(); }, [this] { render(); });
    m_archiveLoads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat arsip: "));
    m_archiveLoads->setRetryWhenNothingShown(true);
    // While the archive loads the whole page shows the loading state.
    connect(m_archiveLoads, &LoadCycle::loadingChanged, this, [this](bool loading) {
        // Only the start of a load is handled here. Leaving the loading state is up to render(),
        // which knows whether the list or the message comes next.
        if (loading)
            m_page->showLoading();
    });
    // Refreshing from the list repeats only the archive read; the class and the filter's students
    // stay as the first load left them.
    m_list->setRefreshKey([this] { m_archiveLoads->reload(); });
}

BookArchiveScreen::~BookArchiveScreen() = default;

// Both steps count, because the archive read begins only after the class is known.
bool BookArchiveScreen::isLoading() const { return m_loads->isPending() || m_archiveLoads->isLoading(); }

// An unknown condition comes back unchanged, so a row still shows the value as stored.
QString BookArchiveScreen::conditionLabel(const QString& condition)
{
    if (condition == QLatin1String("baik"))
        return QStringLiteral("Baik");
    if (condition == QLatin1String("rusak"))
        return QStringLiteral("Rusak");
    if (condition == QLatin1String("hilang"))
        return QStringLiteral("Hilang");
    return condition;
}

// Builds the line under the book name, which the delete confirmation quotes too. A copy with no
// student name, number 12, not returned and with condition "rusak" gives "- — No. 12 — Rusak".
QString BookArchiveScreen::rowLine(const BookAssignmentModel& row)
{
    QString line = shownOr(row.studentName) + QStringLiteral(" — No. ") + shownOr(row.bookNumber);
    // A returned copy may lack a date, so both are checked. The time is turned into WIB (UTC+7)
    // before the day is taken: a return at 20:00 UTC belongs to the next day, 03:00 WIB.
    if (row.isReturned && row.returnedAt)
        line += QStringLiteral(" (") + formatDateTime(toWib(*row.returnedAt), QStringLiteral("dd/MM/yy"))
                + QStringLiteral(")");
    // Good condition is the normal case and is left out, so that damaged and lost copies stand
    // out.
    if (row.condition && !row.condition->isEmpty() && *row.condition != QLatin1String("baik"))
        line += QStringLiteral(" — ") + conditionLabel(*row.condition);
    return line;
}

// ---- Loading -------------------------------------------------------------------------------------

namespace {

// The homeroom teacher's class with its students; no class when the user homerooms none.
struct ClassStudents {
    std::optional<ClassModel> klass;
    // Stays empty when there is no class, since the students are then not asked for.
    QList<StudentModel> students;
};

// A free function with by-value parameters: the coroutine keeps its own service and user id across
// the waits and does not reach into the screen. An exception from either call fails the whole
// read, so a class never arrives without its students' read having succeeded.
QCoro::Task<ClassStudents> readClassStudents(WaliKelasService service, QString userId)
{
    ClassStudents read;
    read.klass = co_await service.getMyClass(userId);
    if (read.klass)
        read.students = co_await service.getStudentsByClass(read.klass->id);
    co_return read;
}

} // namespace

QCoro::Task<> BookArchiveScreen::_load()
{
    const auto user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // An empty result ends the load here, before the class, the students or the filter are
    // touched.
    auto read = co_await m_loads->read(readClassStudents(m_service, user->id));
    if (!read)
        co_return;
    if (read->klass) {
        m_classId = read->klass->id;
        m_students = std::move(read->students);
    }
    m_filter->clear();
    m_filter->addItem(QStringLiteral("Semua Siswa"));
    for (const StudentModel& s : m_students)
        m_filter->addItem(s.fullName, s.id);
    m_filter->setCurrentIndex(0);
    render();
    // The archive is asked for by class id, so its load can only start from here. With no class no
    // archive read begins.
    if (m_classId)
        m_archiveLoads->reload();
}

namespace {

// The class's copies read into records: a row of another shape fails the read.
QCoro::Task<QList<BookAssignmentModel>> readCopyArchive(WaliKelasService service, QString classId)
{
    const QList<QJsonObject> rows = co_await service.getAssignmentArchive(classId);
    QList<BookAssignmentModel> copies;
    for (const QJsonObject& row : rows)
        copies << BookAssignmentModel::fromMap(row);
    co_return copies;
}

} // namespace

QCoro::Task<> BookArchiveScreen::_loadArchive()
{
    if (!m_classId)
        co_return;
    WaliKelasService service = m_service;
    // The new list replaces the old one only once every row has been read; a read without a result
    // leaves m_archive as it was.
    if (auto rows = co_await m_archiveLoads->read(readCopyArchive(service, *m_classId))) {
        m_archive = std::move(*rows);
        render();
    }
}

// ---- Drawing -------------------------------------------------------------------------------------

void BookArchiveScreen::render()
{
    // Until the class is read the page shows the load's state; while the archive loads, loading.
    if (m_loads->isPending() || m_page->state() == PageStates::State::Error)
        return;
    // Writes and the filter also call render(), so a call can come in the middle of an archive
    // load; the list is then not redrawn from rows about to be replaced.
    if (m_archiveLoads->isLoading()) {
        m_page->showLoading();
        return;
    }
    // The class load is over at this point, so a missing id does not just mean that it has yet to
    // arrive.
    if (!m_classId) {
        m_message->setText(QStringLiteral("Anda belum ditugaskan ke kelas"));
        m_page->showEmpty();
        return;
    }
    m_page->showContent();
    // The row builder below looks rows up in m_shown by index and may run after this method has
    // returned, so the filtered rows are kept in a member, in step with the count given to the
    // list. With 30 copies of which 2 belong to the chosen student, the count is 2 and the valid
    // indexes are 0 and 1.
    m_shown.clear();
    for (const BookAssignmentModel& row : m_archive)
        if (!m_studentFilter || row.studentId == *m_studentFilter)
            m_shown << row;
    m_list->setRecords(int(m_shown.size()), [this](int i) { return archiveRow(m_shown.at(i)); });
}

QWidget* BookArchiveScreen::archiveRow(const BookAssignmentModel& row)
{
    const bool returned = row.isReturned;
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("archiveRow"));
    card->setProperty("copyId", row.id);
    card->setClickable(true);
    // The slots capture the row by value: m_shown is refilled on each drawing of the list, so a
    // reference into it would dangle.
    connect(card, &toolkit::Card::clicked, this, [this, row] { toolkit::fireAndForget(_edit(row)); });
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(8, 6, 8, 6);
    auto* tick = new toolkit::CheckBox;
    tick->setObjectName(QStringLiteral("returnedBox"));
    tick->setChecked(returned);
    // The theme's sheet sets the colour on polish; the widget's own sheet wins over it.
    tick->setStyleSheet(
        QStringLiteral("toolkit--CheckBox { qproperty-activeColor: %1; }").arg(material::kGreen500.name()));
    // One flag serves the whole screen, so while one return is being written the boxes of all rows
    // drawn meanwhile are disabled.
    tick->setEnabled(!m_returning);
    connect(tick, &QAbstractButton::clicked, this, [this, row] { toolkit::fireAndForget(_toggleReturned(row)); });
    line->addWidget(tick);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = styledLabel(shownOr(row.bookName), toolkit::TextStyle::TitleSmall, QStringLiteral("bookName"),
                              returned ? material::kGrey500 : QColor());
    // Appended to the present sheet, because setStyleSheet replaces the whole text and would drop
    // any styling the label already has.
    if (returned)
        title->setStyleSheet(title->styleSheet() + QStringLiteral("text-decoration: line-through;"));
    texts->addWidget(title);
    auto* second = styledLabel(rowLine(row), toolkit::TextStyle::BodySmall, QStringLiteral("copyLine"));
    toolkit::setSecondaryText(second);
    second->setWordWrap(true);
    texts->addWidget(second);
    line->addLayout(texts, 1);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("deleteCopyButton"));
    toolkit::setTone(remove, toolkit::Tone::Danger);
    // Deleting has its own flag, apart from the one for returns, so neither action blocks the
    // other.
    remove->setEnabled(!m_deleting);
    connect(remove, &QAbstractButton::clicked, this, [this, row] { toolkit::fireAndForget(_delete(row)); });
    line->addWidget(remove);
    return card;
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> BookArchiveScreen::_toggleReturned(BookAssignmentModel row)
{
    // Drops a click that arrives while an earlier return is still being written.
    if (m_returning)
        co_return;
    const bool returned = !row.isReturned;
    const std::optional<QDateTime> when = returned ? std::optional<QDateTime>(wibCurrentDateTime()) : std::nullopt;
    WaliKelasService service = m_service;
    // Set by the write and read by the step after it. Both lambdas refer to this local, which
    // stays alive because writeFlow is awaited within this coroutine.
    bool changed = true;
    const auto reread = [this, &changed, returned] {
        // Another user ticked it first: the archive read again shows the copy as it stands.
        if (!changed)
            SnackBarHelper::info(this, returned ? QStringLiteral("Buku ini sudah dicatat dikembalikan sebelumnya.")
                                                : QStringLiteral("Buku ini sudah dicatat belum dikembalikan."));
        m_archiveLoads->reload();
    };
    co_await writeFlow(this,
                       {.busy = busyFlag(m_returning, [this] { render(); }),
                        .then = reread,
                        .rowGone = [this] { m_archiveLoads->reload(); }},
                       [&]() -> QCoro::Task<> { changed = co_await service.tickBookReturn(row.id, returned, when); });
}

QCoro::Task<> BookArchiveScreen::_delete(BookAssignmentModel row)
{
    // A click during a running delete does nothing, not even ask for confirmation.
    if (m_deleting)
        co_return;
    WaliKelasService service = m_service;
    // The copy's number, condition, notes and return go with the record: a mis-click must not.
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Arsip"),
                                            .message = QStringLiteral("Hapus arsip \"") + shownOr(row.bookName)
                                                       + QStringLiteral("\" (") + rowLine(row) + QStringLiteral(")?"),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .busy = busyFlag(m_deleting, [this] { render(); }),
         .success = QStringLiteral("Arsip berhasil dihapus"),
         .then = [this] { m_archiveLoads->reload(); }},
        [&]() -> QCoro::Task<> { co_await service.deleteAssignment(row.id); });
}

// Edits one copy in a dialog. The controls hold the values being edited, except the return date,
// which is kept in returnedAt; the row itself is not changed. The dialog's submit does the
// writing, and this coroutine only waits for the result and refreshes the list.
QCoro::Task<> BookArchiveScreen::_edit(BookAssignmentModel row)
{
    // The screen can be destroyed while the dialog is open, so its members may be used after the
    // wait only if this pointer is still set.
    QPointer<BookArchiveScreen> self(this);
    const QString id = row.id;
    // The switch, the date picker and the submit each capture by value, so they share the date
    // through this pointer; otherwise each would change its own copy. An empty optional means that
    // no date is set.
    auto returnedAt = std::make_shared<std::optional<QDateTime>>(row.returnedAt);
    auto* dialog = new FormDialog(shownOr(row.bookName), QStringLiteral("Simpan"), QStringLiteral("copyEditDialog"));
    auto* student = styledLabel(QStringLiteral("Siswa: ") + shownOr(row.studentName), toolkit::TextStyle::BodySmall,
                                QStringLiteral("studentLine"));
    dialog->addField(student, QStringLiteral("studentRow"));
    auto* switchRow = new QWidget;
    auto* switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->addWidget(styledLabel(QStringLiteral("Sudah Dikembalikan"), toolkit::TextStyle::BodyMedium), 1);
    auto* returned = new toolkit::Switch;
    returned->setObjectName(QStringLiteral("returnedSwitch"));
    returned->setChecked(row.isReturned);
    switchLayout->addWidget(returned);
    dialog->addField(switchRow, QStringLiteral("returnedRow"));
    auto* dateButton = new QPushButton;
    dateButton->setObjectName(QStringLiteral("returnDateButton"));
    dateButton->setFlat(true);
    dateButton->setIcon(toolkit::iconIcon(toolkit::Icon("calendar_today"), material::kBlue500));
    // Shows the date in WIB, or "-" when there is none, and hides the button while the switch is
    // off. Hiding does not clear the date.
    auto showDate = [=] {
        dateButton->setText(
            QStringLiteral("Tanggal Kembali: ")
            + (*returnedAt ? formatDateTime(toWib(**returnedAt), QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-")));
        dateButton->setVisible(returned->isChecked());
    };
    connect(returned, &QAbstractButton::toggled, dialog, [=](bool on) {
        // Only a missing date is filled with the present time. A stored date therefore survives
        // switching off and on again.
        if (on && !*returnedAt)
            *returnedAt = wibCurrentDateTime();
        showDate();
    });
    // The button goes away with the dialog, possibly while the date picker is still being awaited.
    QPointer<QPushButton> dateGuard(dateButton);
    connect(dateButton, &QPushButton::clicked, dialog, [=] {
        // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in
        // the coroutine's frame, whereas captures would die with the temporary lambda at the end
        // of this statement, while the coroutine still waits for the picker.
        toolkit::fireAndForget([](QPointer<QPushButton> anchor, std::shared_ptr<std::optional<QDateTime>> at,
                                  std::function<void()> redraw) -> QCoro::Task<> {
            // Today in WIB is both the latest day on offer and the starting day when no date is
            // set, so a return cannot be dated in the future.
            const QDate today = wibCurrentDateTime().date();
            const std::optional<QDate> picked = co_await toolkit::showDatePicker(
                anchor,
                {.initialDate = *at ? toWib(**at).date() : today, .firstDate = QDate(2020, 1, 1), .lastDate = today});
            // Cancelling keeps the date as it was. A picked day is stored as midnight WIB,
            // replacing the earlier time of day as well.
            if (!anchor || !picked)
                co_return;
            *at = wibDateTime(*picked, QTime(0, 0));
            redraw();
        }(dateGuard, returnedAt, showDate));
    });
    dialog->addField(dateButton, QStringLiteral("returnDateRow"));
    // The switch was set before its signal was connected, so the button's first text and
    // visibility must be drawn by hand.
    showDate();
    dialog->addField(new toolkit::Divider, QStringLiteral("conditionDivider"));
    auto* heading = styledLabel(QStringLiteral("Kondisi Buku"), toolkit::TextStyle::TitleSmall);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    dialog->addField(heading, QStringLiteral("conditionHeading"));
    // Radio buttons exclude one another by themselves only under the same parent; the group
    // ensures it however the dialog nests its fields, and gives the submit one place to ask for
    // the choice.
    auto* group = new QButtonGroup(dialog);
    const QHash<QString, QColor> colors = AppConstants::bookConditionColors();
    // The keys are the stored values and must match those in conditionLabel() and in the colour
    // table.
    const struct {
        const char* key;
        const char* label;
        toolkit::Icon icon;
    } conditions[] = {{"baik", "Baik", toolkit::Icon("check_circle")},
                      {"rusak", "Rusak", toolkit::Icon("warning")},
                      {"hilang", "Hilang", toolkit::Icon("cancel")}};
    // A copy with no condition, or with one outside the three keys, leaves all options unticked.
    // Unless the teacher picks one, saving then sends no condition.
    const QString stored = row.condition.value_or(QString());
    for (const auto& c : conditions) {
        auto* option = new QRadioButton(QString::fromLatin1(c.label));
        option->setObjectName(QStringLiteral("condition_") + QString::fromLatin1(c.key));
        option->setProperty("condition", QString::fromLatin1(c.key));
        option->setIcon(toolkit::iconIcon(c.icon, colors.value(QString::fromLatin1(c.key))));
        option->setChecked(stored == QLatin1String(c.key));
        group->addButton(option);
        dialog->addField(option, option->objectName());
    }
    group->setExclusive(true);
    auto* notes = dialog->addField(new toolkit::TextArea(QStringLiteral("Catatan"), 2), QStringLiteral("notesField"));
    notes->setText(row.conditionNotes.value_or(QString()));

    // Both writes run while the dialog is open; a failure keeps it open with what was typed.
    WaliKelasService service = m_service;
    // The submit captures the controls, the shared date, the id and the service by value and does
    // not use the screen, so it does not depend on the screen's members.
    dialog->setSubmit([=]() -> QCoro::Task<> {
        // A by-value capture is const inside this lambda; the local copy can be called without
        // that limit.
        WaliKelasService writer = service;
        const bool isReturned = returned->isChecked();
        // With the switch off no date is sent, even if returnedAt still holds one. If this write
        // throws, the condition and notes are not sent; saving again sends both writes.
        co_await writer.updateBookReturnStatus(id, isReturned, isReturned ? *returnedAt : std::nullopt);
        std::optional<QString> condition;
        if (QAbstractButton* checked = group->checkedButton())
            condition = checked->property("condition").toString();
        // Notes made of blanks alone count as none.
        const QString noteText = notes->text().trimmed();
        co_await writer.updateBookCondition(id, condition,
                                            noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText));
    });
    const int result = co_await toolkit::showDialog(this, dialog);
    // The screen is checked first, as everything below uses it. A dialog closed without saving
    // needs no new read.
    if (!self || result != QDialog::Accepted)
        co_return;
    m_archiveLoads->reload();
    SnackBarHelper::success(this, QStringLiteral("Berhasil disimpan"));
}
