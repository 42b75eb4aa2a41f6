/*
 * Draws and drives the worship attendance page over a PrayerAttendanceProvider that the screen
 * refers to but does not own. Loads meet in _load(): the first frame, the pull-down, the retry, a
 * new type and database changes reach it through the reload channel, while a picked date calls it
 * directly. What the page shows is decided in render(), which runs on provider changes and after
 * the screen's own fields change, and compares the chosen type with the one the provider holds.
 * Taps on a student, the save and the reset go through writeFlow() to the provider.
 */
#include "screens/musrif/musrif_prayer_attendance_screen.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "models/attendance_status.h"
#include "providers/auth_provider.h"
#include "screens/musrif/prayer_attendance_parts.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_error_view.h"
#include "widgets/loading_widget.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// One counter of the summary row: its caption, the provider getter that supplies the number, and
// its colour. The getter is a member pointer, so render() can fill the counters in a loop.
struct PrayerTotal {
    const char* label;
    int (PrayerAttendanceProvider::*count)() const;
    QColor color;
};

// The order here is the order of the chips: buildPage() appends one chip per entry to m_totals,
// and render() pairs them by index, so chip 2 is "Sakit" and reads totalSakit(). A new counter
// needs a new entry here and nothing else.
const PrayerTotal kPrayerTotals[] = {
    {"Hadir", &PrayerAttendanceProvider::totalHadir, material::kGreen800},
    {"Absen", &PrayerAttendanceProvider::totalAbsen, material::kRed800},
    {"Sakit", &PrayerAttendanceProvider::totalSakit, material::kOrange900},
    {"Izin", &PrayerAttendanceProvider::totalIzin, material::kBlue800},
    {"MM", &PrayerAttendanceProvider::totalMm, attendanceStatus(QStringLiteral("mm"))->color},
};

// In a Qt style sheet the "::" of a namespaced class is written "--", hence the selector's
// spelling.
void prayerFabColor(toolkit::FloatingActionButton* button, const QColor& color)
{
    button->setStyleSheet(
        QStringLiteral("toolkit--FloatingActionButton { background-color: %1; color: white; }").arg(color.name()));
}

} // namespace

// These entries must stay at the front of m_types, because _addCustomType() takes whatever follows
// the first fixedTypes().size() entries as the device's own types.
const QStringList& MusrifPrayerAttendanceScreen::fixedTypes()
{
    static const QStringList types{"Subuh", "Dzuhur",  "Ashar", "Maghrib", "Isya",
                                   "Duha",  "Tahajud", "Witir", "Rawatib"};
    return types;
}

MusrifPrayerAttendanceScreen::MusrifPrayerAttendanceScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_sheet(toolkit::read<PrayerAttendanceProvider>())
    , m_service(supabase::SupabaseClient::instance())
    , m_types(fixedTypes())
{
    setObjectName(QStringLiteral("musrifPrayerAttendanceScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Absensi Ibadah"), .refreshName = QString()});
    // The device's own types, after the fixed ones.
    try {
        // A stored type that is already in the list is skipped, so the stored list "Witir",
        // "Sholawat" adds just "Sholawat" as the tenth type.
        const std::optional<QStringList> custom = platform::Services::settings().getStringList(customTypesKey);
        for (const QString& type : custom.value_or(QStringList()))
            if (!m_types.contains(type))
                m_types << type;
    } catch (const std::exception&) {
        // The fixed types stay.
    }
    // The page has to be built before the provider is watched, since render() uses the labels,
    // layouts and buttons created there without checking them for null.
    buildPage();
    toolkit::watch<PrayerAttendanceProvider>(this, [this] { render(); });
    render();

    // The channel's callbacks and the first-frame callback hold this guarded pointer instead of a
    // bare one, so a call that comes after the screen is gone does nothing.
    QPointer<MusrifPrayerAttendanceScreen> self(this);
    m_channel = new ReloadChannel(
        this, supabase::SupabaseClient::instance(), QStringLiteral("musrif_prayer_student_rooms"),
        {QStringLiteral("prayer_attendance"), QStringLiteral("students")},
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->_load();
        },
        [self](const supabase::PostgresChangePayload& change) { return self && self->concernsSheet(change); });
    // The first load is a channel request like a change from the database, so the two cannot run
    // side by side. Until it has run, m_reading is still true from its initial value and the page
    // shows the loading view unless the provider already holds the "Subuh" sheet.
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            self->m_channel->request();
    });
}

// Defined here because the header only forward-declares ScreenFrame, and the unique_ptr needs the
// complete type to delete it.
MusrifPrayerAttendanceScreen::~MusrifPrayerAttendanceScreen() = default;

// ---- Building ------------------------------------------------------------------------------------------

void MusrifPrayerAttendanceScreen::buildPage()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    auto* typeScroll = new QScrollArea;
    typeScroll->setObjectName(QStringLiteral("prayerTypeSelector"));
    typeScroll->setFrameShape(QFrame::NoFrame);
    typeScroll->setWidgetResizable(true);
    typeScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    typeScroll->setFixedHeight(48);
    m_typeRow = new QWidget;
    new QHBoxLayout(m_typeRow);
    m_typeRow->layout()->setContentsMargins(16, 4, 16, 4);
    m_typeRow->layout()->setSpacing(8);
    typeScroll->setWidget(m_typeRow);
    column->addWidget(typeScroll);
    // The row's widget and layout must exist by now, as renderTypes() fills that layout.
    renderTypes();

    m_date = new attendance_sheet::DateSelector;
    m_date->setObjectName(QStringLiteral("dateSelector"));
    connect(m_date, &attendance_sheet::DateSelector::clicked, this, [this] { toolkit::fireAndForget(_pickDate()); });
    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(16, 0, 16, 0);
    dateRow->addWidget(m_date);
    column->addLayout(dateRow);

    // The counters and the info line belong to the sheet shown: they go with it while another
    // sheet loads or fails.
    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("sheetSummary"));
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(8);
    auto* totals = new QHBoxLayout;
    totals->setContentsMargins(16, 0, 16, 0);
    totals->setSpacing(6);
    for (const PrayerTotal& total : kPrayerTotals) {
        auto* chip = new CountChip(QString::fromLatin1(total.label), attendance_sheet::counterLook(total.color));
        chip->setObjectName(QStringLiteral("total_") + QString::fromLatin1(total.label));
        totals->addWidget(chip, 1);
        m_totals << chip;
    }
    summary->addLayout(totals);

    auto* info = new QHBoxLayout;
    info->setContentsMargins(16, 0, 16, 0);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("studentCount"));
    info->addWidget(m_count);
    m_lockHint = new attendance_sheet::TooltipMessage;
    info->addWidget(m_lockHint);
    info->addStretch(1);
    m_filled = new QLabel;
    m_filled->setObjectName(QStringLiteral("filledCount"));
    info->addWidget(m_filled);
    summary->addLayout(info);
    column->addWidget(m_summary);

    // The lock queries failed: the sheet stays read-only until they are in.
    m_lockError = new QWidget;
    m_lockError->setObjectName(QStringLiteral("lockErrorCard"));
    auto* errorRow = new QHBoxLayout(m_lockError);
    errorRow->setContentsMargins(16, 4, 16, 4);
    m_lockErrorText = new QLabel;
    m_lockErrorText->setObjectName(QStringLiteral("lockErrorText"));
    m_lockErrorText->setWordWrap(true);
    m_lockErrorText->setStyleSheet(QStringLiteral("color: %1;").arg(material::kRed800.name()));
    errorRow->addWidget(m_lockErrorText, 1);
    auto* retry = new QPushButton(QStringLiteral("Coba Lagi"));
    retry->setObjectName(QStringLiteral("retryLocksButton"));
    connect(retry, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(m_sheet.retryLocks()); });
    errorRow->addWidget(retry);
    column->addWidget(m_lockError);

    auto* stack = new QWidget;
    // The pages are added in the order loading, empty, list, error. The list is later chosen by
    // its index 2, so a page added before it would change what render() shows.
    m_states = new QStackedLayout(stack);
    m_loadingView = new LoadingWidget;
    m_states->addWidget(m_loadingView);
    m_emptyView = new QWidget;
    m_emptyView->setObjectName(QStringLiteral("emptyView"));
    auto* emptyColumn = new QVBoxLayout(m_emptyView);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconView(toolkit::Icon("people"), 64, AppTheme::disabled()), 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("Belum ada santri di kamar Anda"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    m_states->addWidget(m_emptyView);
    // The pull-down is ignored while the provider is loading, otherwise it asks for a load as a
    // change would, leaving the rows in place.
    auto* scroll = new RefreshableScrollArea([this] {
        if (!m_sheet.isLoading())
            m_channel->request();
    });
    scroll->setObjectName(QStringLiteral("prayerList"));
    m_listView = new QWidget;
    m_rows = new QVBoxLayout(m_listView);
    m_rows->setContentsMargins(8, 0, 8, 180); // room under the last row for the buttons
    m_rows->setSpacing(8);
    // The stretch stays the last item: render() inserts the tiles from index 0 on, in front of it,
    // and it keeps a short list at the top.
    m_rows->addStretch(1);
    scroll->setWidget(m_listView);
    m_states->addWidget(scroll);
    // The sheet of the date and prayer named could not be read: its reason and "Coba Lagi".
    m_errorView = new LoadErrorView;
    // The retry goes through askLoad() rather than straight to the channel, so the failure gives
    // way to the loading view at once.
    m_errorView->setRetry([this] { askLoad(); });
    m_states->addWidget(m_errorView);
    column->addWidget(stack, 1);
    m_frame->setBody(body);

    m_floating = new QWidget;
    m_floating->setObjectName(QStringLiteral("floatingActions"));
    auto* buttons = new QVBoxLayout(m_floating);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_markAll = new toolkit::FloatingActionButton(toolkit::Icon("select_all"), QStringLiteral("Absensi Semua (Hadir)"));
    m_markAll->setObjectName(QStringLiteral("markAllButton"));
    m_markAll->setSmall(true);
    connect(m_markAll, &QPushButton::clicked, this, [this] { m_sheet.markAllHadir(); });
    buttons->addWidget(m_markAll, 0, Qt::AlignRight);
    m_reset = new toolkit::FloatingActionButton(toolkit::Icon("refresh"), QStringLiteral("Reset Absensi"));
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setSmall(true);
    prayerFabColor(m_reset, material::kOrange500);
    connect(m_reset, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_confirmReset()); });
    buttons->addWidget(m_reset, 0, Qt::AlignRight);
    m_saveButton = new toolkit::FloatingActionButton(toolkit::Icon("save"), QStringLiteral("Simpan Absensi"), true);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    buttons->addWidget(m_saveButton, 0, Qt::AlignRight);
    setFloatingActions(m_floating);
}

// Builds the row anew from m_types, with the chip of m_type selected. It is for a change of the
// list itself; a mere choice of another type updates the existing chips.
void MusrifPrayerAttendanceScreen::renderTypes()
{
    // The type chips are deleted on the spot, so this must not run from the click of one of them.
    // The add chip is not in m_typeChips, and what else the row holds is left to
    // clearLayoutLater().
    qDeleteAll(m_typeChips);
    m_typeChips.clear();
    auto* row = static_cast<QHBoxLayout*>(m_typeRow->layout());
    clearLayoutLater(row);
    for (const QString& type : m_types) {
        auto* chip = new toolkit::Chip(type);
        chip->setObjectName(QStringLiteral("typeChip"));
        // The click handler reads this property back to find the chip that belongs to m_type.
        chip->setProperty("type", type);
        chip->setCheckable(true);
        chip->setSelected(type == m_type);
        // The chips stay in place and only their selection follows the chosen type, so the focus
        // stays with the tapped chip instead of passing to another one.
        connect(chip, &QAbstractButton::clicked, this, [this, type] {
            // The click has already toggled the checkable chip, even when it was the chosen one
            // and _onPrayerTypeChanged() returns early. The loop therefore runs in both cases and
            // selects that chip again.
            _onPrayerTypeChanged(type);
            for (toolkit::Chip* c : std::as_const(m_typeChips))
                c->setSelected(c->property("type").toString() == m_type);
        });
        row->addWidget(chip);
        m_typeChips << chip;
    }
    auto* add = new toolkit::Chip(QStringLiteral("+ Tambah"));
    add->setObjectName(QStringLiteral("addTypeChip"));
    connect(add, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_showAddCustomIbadahDialog()); });
    row->addWidget(add);
    row->addStretch(1);
}

// ---- Loading -------------------------------------------------------------------------------------------

QCoro::Task<> MusrifPrayerAttendanceScreen::_load()
{
    // Reads the students first and then their sheet. The screen can be destroyed during either
    // wait, so after each one the guarded pointer is tested before a member is touched.
    QPointer<MusrifPrayerAttendanceScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user) {
        // Nothing loads: a sheet held of the chosen prayer stays, another is not shown.
        m_reading = false;
        m_failure = QStringLiteral("Sesi tidak valid");
        render();
        co_return;
    }
    // Starting a load makes earlier ones stale. If a date is picked while a channel load still
    // waits for the students, the older load finds its ticket no longer current and leaves without
    // changing the sheet, the flags or the page.
    const int ticket = m_loads.begin();
    // Copied because m_type may change during the waits; the comparison after them shows whether
    // the choice is still the same.
    const QString type = m_type;
    m_reading = true;
    m_failure.clear();
    render();
    // The coroutine keeps its own copy of the service, so the call under way does not lean on a
    // member of a screen that may be gone.
    MusrifService service = m_service;
    // The provider is guarded separately, since it does not belong to the screen and may end at
    // another time.
    QPointer<PrayerAttendanceProvider> sheet(&m_sheet);
    QString failure;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(user->id);
        if (!self || !m_loads.isCurrent(ticket) || !sheet)
            co_return;
        co_await sheet->loadPrayerAttendance(students, sheet->date(), type);
        // A failure can arrive in two ways: as the provider's loadError() after its load, or as an
        // exception, which the handler below turns into text. Both end in the same variable.
        if (sheet)
            failure = sheet->loadError();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    // Another prayer chosen meanwhile has its own load asked for, which follows this one.
    m_reading = m_type != type;
    // A sheet still shown (a reload of the same date and prayer) stays under the notice; without
    // it the error page says why and offers the retry.
    if (!failure.isEmpty() && sheetShown())
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failure);
    else if (!m_reading)
        m_failure = failure;
    // If "Subuh" was loaded and "Ashar" chosen meanwhile, m_reading is still true here, so this
    // draws the loading view and a failure of the "Subuh" load is not kept for the error page.
    render();
}

// The provider may still hold another prayer's sheet, for example when the screen opens on "Subuh"
// again. The date needs no comparison, because the screen has no date of its own and reads the
// provider's.
bool MusrifPrayerAttendanceScreen::sheetShown() const { return m_sheet.prayerType() == m_type && m_sheet.rowsLoaded(); }

// The channel's filter: true lets a change lead to a reload. It tests the student first, then the
// prayer and date, and last who wrote the row.
bool MusrifPrayerAttendanceScreen::concernsSheet(const supabase::PostgresChangePayload& change) const
{
    // Changes that arrive during a save are dropped; _save() asks for its own load once rows have
    // been sent.
    if (m_saving)
        return false;
    // Without a new record, as after a deletion, the row is identified by its old one.
    const QJsonObject row = change.newRecord.isEmpty() ? change.oldRecord : change.newRecord;
    if (change.table == QStringLiteral("students")) {
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!m_sheet.holds(id))
            return false;
        // The flag the sheet shows already (this screen's own write) asks for nothing.
        const QJsonValue flag = row.value(QStringLiteral("mm_active"));
        // With a student shown as MM, an update carrying mm_active true is dropped and one
        // carrying false reloads. An insert, a deletion or a row without a boolean flag reloads
        // too.
        return !flag.isBool() || flag.toBool() != m_sheet.isMm(id)
               || change.eventType != supabase::PostgresChangeEvent::Update;
    }
    if (!m_sheet.holds(row.value(QStringLiteral("student_id")).toString()))
        return false;
    // The date is compared as ISO text, yyyy-MM-dd, so the time of day kept in the provider's date
    // plays no part.
    if (row.value(QStringLiteral("prayer_type")).toString() != m_sheet.prayerType()
        || row.value(QStringLiteral("date")).toString() != m_sheet.date().date().toString(Qt::ISODate))
        return false;
    // The author test leaves deletions out: updated_by in a deleted row names its last writer, not
    // the one who removed it, so a deletion on this sheet reloads it in any case.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // A mark this user wrote is what the sheet holds already.
    return !(user && row.value(QStringLiteral("updated_by")).toString() == user->id
             && change.eventType != supabase::PostgresChangeEvent::Delete);
}

// ---- Changes by the user -------------------------------------------------------------------------------

void MusrifPrayerAttendanceScreen::_onPrayerTypeChanged(const QString& type)
{
    if (type == m_type)
        return;
    // Set before askLoad(), whose render() must already compare the provider's sheet with the new
    // type.
    m_type = type;
    askLoad();
}

// The common way to a load that the user is waiting for. It differs from a bare channel request in
// that an old failure is cleared and the page redrawn before the load starts.
void MusrifPrayerAttendanceScreen::askLoad()
{
    // Until that load has run, the page shows it loading, not the failure of an earlier one.
    m_reading = true;
    m_failure.clear();
    render();
    m_channel->request();
}

QCoro::Task<> MusrifPrayerAttendanceScreen::_pickDate()
{
    QPointer<MusrifPrayerAttendanceScreen> self(this);
    const QDateTime now = platform::Services::clock().now();
    // Days from the start of 2020 up to and including tomorrow can be picked.
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        this,
        {.initialDate = m_sheet.date().date(), .firstDate = QDate(2020, 1, 1), .lastDate = now.addDays(1).date()});
    if (!self || !picked)
        co_return;
    m_reading = true; // the picked day's load follows at once
    // The picked day gets the time of day read before the picker opened. m_reading is set first,
    // so a redraw caused by the new date finds the load announced and not a missing sheet to
    // report.
    m_sheet.setDate(QDateTime(*picked, now.time()));
    // Called directly and not through the channel, so it does not queue behind a load in flight
    // but makes that one stale by its ticket.
    co_await _load();
}

QCoro::Task<> MusrifPrayerAttendanceScreen::_showAddCustomIbadahDialog()
{
    QPointer<MusrifPrayerAttendanceScreen> self(this);
    auto* dialog = new FormDialog(QStringLiteral("Tambah Ibadah Sunnah"), QStringLiteral("Tambah"),
                                  QStringLiteral("addIbadahDialog"), this);
    auto* field =
        dialog->addField(new toolkit::TextField(QStringLiteral("Nama ibadah")), QStringLiteral("ibadahField"));
    field->lineEdit()->setPlaceholderText(QStringLiteral("Contoh: Dhuha, Tahajud, Witir, Sholawat"));
    const int result = co_await toolkit::showDialog(this, dialog);
    // A cancelled dialog and a blank name both end as an empty string and change nothing. Spaces
    // around the name are cut, so " Sholawat " becomes "Sholawat".
    const QString name = result == QDialog::Accepted ? field->text().trimmed() : QString();
    dialog->deleteLater();
    if (!self || name.isEmpty())
        co_return;
    co_await _addCustomType(name);
}

// A name already in the list is just chosen, and nothing is stored. The comparison is exact, so
// "witir" counts as a new type beside "Witir".
QCoro::Task<> MusrifPrayerAttendanceScreen::_addCustomType(QString name)
{
    if (!m_types.contains(name)) {
        m_types << name;
        // Drops the nine fixed types: with "Sholawat" as the tenth entry, the stored list is
        // "Sholawat" alone.
        QStringList custom = m_types.mid(fixedTypes().size());
        try {
            platform::Services::settings().setStringList(customTypesKey, custom);
        } catch (const std::exception&) {
            // The type stays offered on this screen.
        }
    }
    // The choice comes before renderTypes(), which marks the chip of m_type as selected, and
    // before askLoad(), which loads it.
    m_type = name;
    renderTypes();
    askLoad();
    // Nothing is awaited in this body, so this statement is what makes it a coroutine and gives
    // the caller its task.
    co_return;
}

// The arguments are taken by value because the tile's signal passes references, which need not
// outlive the signal, while the write may go on after it.
QCoro::Task<> MusrifPrayerAttendanceScreen::_setStatus(QString studentId, QString status)
{
    // The lambda may capture by reference: the arguments live in this coroutine's frame, which
    // waits here until the flow is over.
    co_await writeFlow(this, {.failurePrefix = {}},
                       [&]() -> QCoro::Task<> { co_await m_sheet.setStatus(studentId, status); });
}

QCoro::Task<> MusrifPrayerAttendanceScreen::_save()
{
    QPointer<MusrifPrayerAttendanceScreen> self(this);
    // Only the sheet of the prayer chosen is saved, never one still held from another.
    if (m_saving || !sheetShown())
        co_return;
    // Written by the work at the end of the call and read by the success step; both refer to this
    // one variable in the waiting coroutine.
    int sent = 0;
    // The flag given to busyFlag() is m_saving, which the guard above reads to refuse a second
    // save, concernsSheet() to drop changes, and render() to disable and relabel the save button.
    co_await writeFlow(this,
                       {.busy = busyFlag(m_saving, [this] { render(); }),
                        .failurePrefix = QStringLiteral("Gagal menyimpan: "),
                        .then =
                            [this, &sent] {
                                SnackBarHelper::success(this,
                                                        QStringLiteral("Absensi ibadah %1 siswa tersimpan").arg(sent));
                                // The sheet is read again, as its own rows' changes would have it: the
                                // stored rows come back with their ids, so "Absensi Semua (Hadir)", which
                                // is only for a sheet of which nothing is stored yet, goes. Nothing
                                // unsaved is lost: the save sent it all.
                                if (sent > 0)
                                    m_channel->request();
                            }},
                       [&]() -> QCoro::Task<> { sent = co_await m_sheet.saveAll(); });
}

// Asks first, as the reset covers the whole sheet. Unlike _save() it requests no load itself; a
// deletion of a row on this sheet passes concernsSheet() whoever wrote it.
QCoro::Task<> MusrifPrayerAttendanceScreen::_confirmReset()
{
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Reset Absensi Ibadah"),
                                            .message = QStringLiteral(
                                                "Semua data absensi ibadah untuk tanggal ini akan dihapus. Lanjutkan?"),
                                            .confirmText = QStringLiteral("Reset"),
                                            .destructive = true},
         .failurePrefix = QStringLiteral("Gagal reset: "),
         .success = QStringLiteral("Absensi ibadah telah direset")},
        [this]() -> QCoro::Task<> { co_await m_sheet.resetAttendance(); });
}

// ---- Drawing -------------------------------------------------------------------------------------------

void MusrifPrayerAttendanceScreen::render()
{
    // Draws the whole page from the provider and from m_type, m_reading, m_failure and m_saving.
    // It can run at any time and as often as needed, so code that changes one of those fields has
    // to see that a render follows.
    const QDate day = m_sheet.date().date();
    m_date->setDate(day, formatDate(day, QStringLiteral("dddd, d MMMM yyyy")),
                    day == platform::Services::clock().currentDate());
    // Calls the getter of the table entry with the same index as the chip.
    for (int i = 0; i < m_totals.size(); ++i)
        m_totals[i]->setCount((m_sheet.*kPrayerTotals[i].count)());
    m_count->setText(QString::number(m_sheet.students().size()) + QStringLiteral(" siswa"));
    m_lockHint->setVisible(m_sheet.hasActiveLocks());
    m_filled->setText(QString::number(m_sheet.filledCount()) + QStringLiteral(" sudah diisi"));
    // The sheet shown is the one of the date and prayer the screen names; while another is held
    // (its load not through, or failed), neither its rows nor its counters show.
    const bool shown = sheetShown();
    m_summary->setVisible(shown);
    // The lock notice waits for the sheet itself: it stays hidden during a load and while the
    // chosen prayer's sheet is not held.
    m_lockError->setVisible(shown && !m_sheet.isLoading() && !m_sheet.lockError().isEmpty());
    m_lockErrorText->setText(QStringLiteral("Status izin dan skorsing gagal dimuat: ") + m_sheet.lockError());

    const bool hasStudents = !m_sheet.students().isEmpty();
    // With "Subuh" held and "Ashar" chosen, the loading view shows while m_reading is true and the
    // error page once the load has failed. With the right sheet held, m_reading alone does not
    // hide the rows; the provider's own loading does.
    if (m_sheet.isLoading() || (!shown && m_reading))
        m_states->setCurrentWidget(m_loadingView);
    else if (!shown) {
        // The screen's own reason comes first; without one, the provider's last load error is
        // shown.
        const QString failure = m_failure.isEmpty() ? m_sheet.loadError() : m_failure;
        m_errorView->setText(QStringLiteral("Gagal memuat: ") + failure);
        m_states->setCurrentWidget(m_errorView);
    } else if (!hasStudents)
        m_states->setCurrentWidget(m_emptyView);
    else
        m_states->setCurrentIndex(2);

    // The rows: rebuilt when the students change, otherwise repainted one by one.
    QStringList order;
    for (const StudentModel& student : m_sheet.students())
        order << student.id;
    // Both the ids and their sequence count, so a reordered list is rebuilt as well. A change of
    // status alone leaves them equal, which matters because a redraw may come from a tap on a tile
    // that must not be deleted under its own signal.
    if (order != m_tileOrder) {
        for (prayer_sheet::PrayerStudentTile* tile : std::as_const(m_tiles))
            delete tile;
        m_tiles.clear();
        int at = 0;
        for (const StudentModel& student : m_sheet.students()) {
            auto* tile = new prayer_sheet::PrayerStudentTile(student);
            connect(
                tile, &prayer_sheet::PrayerStudentTile::statusTapped, this,
                [this](const QString& id, const QString& status) { toolkit::fireAndForget(_setStatus(id, status)); });
            m_rows->insertWidget(at++, tile);
            m_tiles.insert(student.id, tile);
        }
        // Remembered so that the next render with the same students keeps these tiles.
        m_tileOrder = order;
    }
    const bool readOnly = m_sheet.isReadOnly();
    for (const StudentModel& student : m_sheet.students()) {
        prayer_sheet::PrayerStudentTile::State state;
        state.status = m_sheet.getStatusForStudent(student.id);
        // A row is locked either with the whole sheet or on its own, through the student's lock.
        state.locked = readOnly || m_sheet.isLocked(student.id);
        state.lockReason = m_sheet.lockReasonFor(student.id);
        state.mm = m_sheet.isMm(student.id);
        // By now m_tiles has an entry for every student in the list, either from the rebuild above
        // or from an earlier one with the same order, so the lookup finds a tile.
        m_tiles.value(student.id)->setState(state);
    }

    // The three buttons act on the provider's sheet, so they disappear together while that is not
    // the sheet named on the page or has no students.
    m_floating->setVisible(hasStudents && shown);
    m_markAll->setVisible(!m_sheet.hasSavedRecords());
    m_markAll->setEnabled(!m_sheet.isLoading() && !readOnly);
    m_reset->setEnabled(!m_sheet.isLoading());
    // Saving and marking all need a sheet that is not read-only; the reset depends on the loading
    // state alone.
    m_saveButton->setEnabled(!m_saving && !readOnly);
    m_saveButton->setText(m_saving ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Absensi"));
}
