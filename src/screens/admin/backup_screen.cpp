/*
 * Lets an administrator ask for a database backup, follow its progress and check or repair the
 * agent that makes it. `_load` and the timer's `tick` both fetch the list of requests, announce a
 * change of the newest one and replace `m_requests`; `render` derives the cards, the indicators
 * and the stuck warning from that list. The timer is kept while a request is busy, and a serial
 * number drops a timer's answer that a newer read has overtaken. The button actions call the
 * service, mark themselves with a flag that `renderButtons` shows, and report by notice or dialog.
 */
#include "screens/admin/backup_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/log_categories.h"
#include "helpers/timezone_helper.h"
#include "models/row_reader.h"
#include "providers/auth_provider.h"
#include "screens/admin/backup_screen_parts.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/even_row.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

// Colours of the check results: green for confirmed, red for a backend that did not answer, orange
// for an agent or drive that could not be confirmed. Red also colours a request's error text.
const QColor kAlive = material::kGreen500;
const QColor kDown = material::kRed500;
const QColor kUnsure = material::kOrange500;

QColor containerOf(QColor toolkit::ColorScheme::*role) { return AppTheme::scheme().*role; }

// A button with a small progress circle at its left end, shown while it is busy.
toolkit::CircularProgress* addBusyCircle(QPushButton* button)
{
    // The layout is set on the button itself, so the circle becomes the button's child and is
    // deleted with it. The stretch behind it keeps it at the left end.
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 0, 16, 0);
    auto* circle = new toolkit::CircularProgress;
    circle->setObjectName(QStringLiteral("buttonProgress"));
    circle->setDiameter(16);
    circle->setStrokeWidth(2);
    circle->hide();
    row->addWidget(circle, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return circle;
}

// The drive's line from the agent's state: good when `drive_ok` is true, else its message or
// `withoutMessage`.
ConnRow driveRow(const std::optional<QJsonObject>& state, const QString& withoutMessage)
{
    const QString drive = QStringLiteral("Google Drive");
    // Compared as a JSON value, so a plain `true` is required: a missing key, the number 1 or the
    // text "true" all fall through to the orange row.
    if (state && state->value(QStringLiteral("drive_ok")) == QJsonValue(true))
        return {toolkit::Icon("check"), kAlive, drive, QStringLiteral("Terhubung")};
    // Without a state this is a JSON null, which is not a string, so the caller's fallback text is
    // shown, just as for a state that has no message.
    const QJsonValue message = state ? state->value(QStringLiteral("drive_message")) : QJsonValue();
    return {toolkit::Icon("error"), kUnsure, drive, message.isString() ? message.toString() : withoutMessage};
}

// Takes the second press of a double click away from a button: the window system delivers it as
// a double click however soon after the first the work of that first press was done, and a
// button reads it as one more press.
class IgnoreDoubleClick : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows the event. The release that follows finds the button not pressed
        // and so causes no click, while two separate single clicks still pass.
        return event->type() == QEvent::MouseButtonDblClick || QObject::eventFilter(watched, event);
    }
};

// Text and enabled state are set together from the flag, so calling this again with the same flag
// changes nothing and `renderButtons` can run at any time.
void labelBusy(QPushButton* button, bool busy, const QString& idle, const QString& working)
{
    button->setText(busy ? working : idle);
    button->setEnabled(!busy);
}

} // namespace

BackupScreen::BackupScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("backupScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Backup Database"), .refreshName = QString()});
    m_busyIndicator = new toolkit::CircularProgress;
    m_busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    m_busyIndicator->setDiameter(18);
    m_busyIndicator->setStrokeWidth(2);
    m_frame->bar()->addActionWidget(m_busyIndicator);

    // The lambda reads `m_loads` when a refresh is asked for, not here, so it may name a member
    // that is assigned further down.
    auto* scroll = new RefreshableScrollArea([this] { m_loads->reload(); });
    scroll->setObjectName(QStringLiteral("backupList"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    // The cards bring their own margins.
    column->setContentsMargins(0, 10, 0, 16);
    column->setSpacing(6);
    column->addWidget(buildActions());
    column->addWidget(buildStuckCard());
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 16, 0);
    auto* title =
        styledLabel(QStringLiteral("Riwayat Backup"), toolkit::TextStyle::TitleMedium, QStringLiteral("historyTitle"));
    title->setStyleSheet(title->styleSheet() + QStringLiteral("font-weight: 600;"));
    header->addWidget(title, 1);
    m_watching = styledLabel(QStringLiteral("Memantau…"), toolkit::TextStyle::LabelSmall, QStringLiteral("watching"));
    header->addWidget(m_watching);
    column->addLayout(header);
    // Holds the request cards in list order, or the note for an empty list. `renderHistory` is
    // what fills it.
    m_history = new QVBoxLayout;
    m_history->setSpacing(8);
    column->addLayout(m_history);
    column->addStretch(1);
    scroll->setWidget(list);
    m_page = new PageStates(scroll);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    // With no requests yet, this hides the busy indicator, the watching label and the stuck card,
    // which were all built visible, and puts the empty note in place.
    render();
}

BackupScreen::~BackupScreen() { stopAutoRefresh(); }

bool BackupScreen::isLoading() const { return m_loads->isPending(); }

// ---- Building ------------------------------------------------------------------------------------

QWidget* BackupScreen::buildActions()
{
    // Builds the card once and keeps its buttons in members. Their texts and enabled states are
    // set again by `renderButtons`, so a label changed here must be changed there too.
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("manualCard"));
    card->setTintColor(containerOf(&toolkit::ColorScheme::primaryContainer));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* title =
        styledLabel(QStringLiteral("Backup Manual"), toolkit::TextStyle::TitleMedium, QStringLiteral("manualTitle"));
    title->setStyleSheet(title->styleSheet() + QStringLiteral("font-weight: bold;"));
    column->addWidget(title);
    auto* note = styledLabel(QStringLiteral("Backup database akan dikirim ke Google Drive. Komputer ini harus menyala "
                                            "agar backup berjalan."),
                             toolkit::TextStyle::BodyMedium, QStringLiteral("manualNote"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* request = new toolkit::FilledButton(QStringLiteral("Backup Sekarang"));
    request->setObjectName(QStringLiteral("requestBackupButton"));
    request->setMaterialIcon(toolkit::Icon("backup"));
    m_requestProgress = addBusyCircle(request);
    // A double click is one request: its second press sends none, even when the first one's
    // request was already stored and listed by then.
    request->installEventFilter(new IgnoreDoubleClick(request));
    connect(request, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_requestBackup()); });
    m_requestButton = request;
    column->addWidget(request);

    m_checkButton = new toolkit::OutlinedButton(QStringLiteral("Cek Koneksi"));
    m_checkButton->setObjectName(QStringLiteral("checkConnectionButton"));
    connect(m_checkButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_checkConnection()); });
    column->addWidget(m_checkButton);

    // Equal halves while both labels fit them; one above the other, across the card, in a
    // window too narrow for that.
    auto* pair = new toolkit::EvenRow(nullptr, 8);
    m_restartButton = new toolkit::OutlinedButton(QStringLiteral("Restart Listener"));
    m_restartButton->setObjectName(QStringLiteral("restartListenerButton"));
    connect(m_restartButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_restartListener()); });
    pair->addWidget(m_restartButton);
    m_driveButton = new toolkit::OutlinedButton(QStringLiteral("Hubungkan Google Drive"));
    m_driveButton->setObjectName(QStringLiteral("connectDriveButton"));
    connect(m_driveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_connectDrive()); });
    pair->addWidget(m_driveButton);
    column->addLayout(pair);

    column->addWidget(styledLabel(QStringLiteral("Jadwal otomatis: Senin 09:00"), toolkit::TextStyle::BodySmall,
                                  QStringLiteral("scheduleNote"), AppTheme::secondaryText()));
    return card;
}

QWidget* BackupScreen::buildStuckCard()
{
    // Built once with the page and then shown or hidden by `render`, depending on `_hasStuck`.
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("stuckCard"));
    card->setTintColor(containerOf(&toolkit::ColorScheme::errorContainer));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new IconView(toolkit::Icon("warning"), 24, AppTheme::error()), 0, Qt::AlignVCenter);
    auto* text = styledLabel(QStringLiteral("Ada backup yang macet > 10 menit (listener mungkin mati). Pulihkan untuk "
                                            "menandainya gagal agar backup baru bisa jalan."),
                             toolkit::TextStyle::BodySmall, QStringLiteral("stuckText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    m_recoverButton = new toolkit::FilledButton(QStringLiteral("Pulihkan"));
    m_recoverButton->setObjectName(QStringLiteral("recoverButton"));
    // A tonal button: the secondary container under the text on it.
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    m_recoverButton->setStyleSheet(QStringLiteral("background: %1; color: %2;")
                                       .arg(scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
    connect(m_recoverButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_recoverStuck()); });
    row->addWidget(m_recoverButton, 0, Qt::AlignVCenter);
    m_stuckCard = card;
    return card;
}

QWidget* BackupScreen::requestCard(const BackupLog& log)
{
    // Creates the labels without text and leaves the content to `fillRequestCard`, so that a new
    // card and a kept one are filled by the same code. The object names given here are how that
    // method finds the labels; they must match in both places, since it uses the results without a
    // null test.
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("requestCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    const BackupStatusLook look = backupStatusLook(log.status);
    row->addWidget(new StatusIcon(look.icon, look.color), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("statusLabel")));
    texts->addWidget(styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("requestTime")));
    texts->addWidget(styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("fileName")));
    texts->addWidget(
        styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("fileSize"), AppTheme::secondaryText()));
    auto* error = styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("errorMessage"), kDown);
    error->setWordWrap(true);
    texts->addWidget(error);
    row->addLayout(texts, 1);
    row->addWidget(styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("requestType"),
                               AppTheme::secondaryText()),
                   0, Qt::AlignTop);
    fillRequestCard(card, log);
    return card;
}

void BackupScreen::fillRequestCard(QWidget* card, const BackupLog& log)
{
    // Also runs on cards that showed an earlier state of the same request. Each optional part is
    // therefore both filled and given its visibility, so an error or file name that appears later
    // shows up, and one that is gone disappears.
    const BackupStatusLook look = backupStatusLook(log.status);
    card->findChild<StatusIcon*>()->setIcon(look.icon, look.color);
    auto* status = card->findChild<QLabel*>(QStringLiteral("statusLabel"));
    status->setText(look.label);
    status->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.color.name()));
    // The request time is converted with `toWib` before formatting, so the card does not depend on
    // the time zone set on this device.
    card->findChild<QLabel*>(QStringLiteral("requestTime"))
        ->setText(formatDateTime(toWib(log.requestedAt), QStringLiteral("dddd, dd MMM yyyy HH:mm")));
    auto* file = card->findChild<QLabel*>(QStringLiteral("fileName"));
    file->setText(log.fileName.value_or(QString()));
    file->setVisible(log.fileName.has_value());
    auto* size = card->findChild<QLabel*>(QStringLiteral("fileSize"));
    size->setText(QStringLiteral("Ukuran: ") + _formatSize(log.fileSize));
    size->setVisible(log.fileSize.has_value());
    auto* error = card->findChild<QLabel*>(QStringLiteral("errorMessage"));
    error->setText(log.errorMessage.value_or(QString()));
    error->setVisible(log.errorMessage.has_value());
    // Any type other than "scheduled" reads as a manual backup.
    card->findChild<QLabel*>(QStringLiteral("requestType"))
        ->setText(log.type == QLatin1String("scheduled") ? QStringLiteral("Terjadwal") : QStringLiteral("Manual"));
}

// ---- Drawing -------------------------------------------------------------------------------------

void BackupScreen::render()
{
    // Worked out afresh from `m_requests` on each draw, so the list has to be replaced before
    // `render` is called.
    const bool busy = anyBusy();
    m_busyIndicator->setVisible(busy);
    m_watching->setVisible(busy);
    m_stuckCard->setVisible(_hasStuck());
    renderButtons();
    renderHistory();
}

void BackupScreen::renderButtons()
{
    // Each button follows a flag of its own, so one running action does not lock the others.
    labelBusy(m_requestButton, m_requesting, QStringLiteral("Backup Sekarang"), QStringLiteral("Mengirim…"));
    // The icon is taken away while the circle stands for the running request, and put back
    // afterwards.
    static_cast<toolkit::Button*>(m_requestButton)
        ->setMaterialIcon(m_requesting ? toolkit::Icon() : toolkit::Icon("backup"));
    m_requestProgress->setVisible(m_requesting);
    labelBusy(m_checkButton, m_checking, QStringLiteral("Cek Koneksi"), QStringLiteral("Memeriksa…"));
    labelBusy(m_restartButton, m_restarting, QStringLiteral("Restart Listener"), QStringLiteral("Me-restart…"));
    labelBusy(m_driveButton, m_connectingDrive, QStringLiteral("Hubungkan Google Drive"),
              QStringLiteral("Menyambung…"));
    labelBusy(m_recoverButton, m_recovering, QStringLiteral("Pulihkan"), QStringLiteral("Memulihkan…"));
}

void BackupScreen::renderHistory()
{
    // The note for an empty list goes first in any case; it is built again below if the list is
    // still empty.
    if (m_historyNote) {
        m_historyNote->deleteLater();
        m_historyNote = nullptr;
    }
    // Cards of requests still listed are kept, so a changed status fades into the new one.
    QHash<QString, QWidget*> kept;
    for (const BackupLog& log : m_requests) {
        // `take` also removes the entry, so after this loop `m_cards` holds just the cards whose
        // request is no longer listed. With cards for a and b and a new list of c and a, the card
        // of a is refilled, one for c is built, and b is left over to be deleted. This counts on
        // ids being unique within the list.
        QWidget* card = m_cards.take(log.id);
        if (card)
            fillRequestCard(card, log);
        else
            card = requestCard(log);
        kept.insert(log.id, card);
    }
    // Deleted through the event loop, so a card is not destroyed while one of its own events may
    // still be handled.
    for (QWidget* gone : std::as_const(m_cards))
        gone->deleteLater();
    m_cards = kept;
    for (const BackupLog& log : m_requests) {
        // `removeWidget` takes the card out of the layout without deleting it, and adding it again
        // puts it at the end. Doing this for the whole list leaves the cards in the order of
        // `m_requests`, wherever a new one came in.
        m_history->removeWidget(m_cards.value(log.id));
        m_history->addWidget(m_cards.value(log.id));
    }
    if (!m_requests.isEmpty())
        return;
    auto* note = new toolkit::Card;
    note->setObjectName(QStringLiteral("emptyHistory"));
    auto* column = new QVBoxLayout(note);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    auto* text = styledLabel(QStringLiteral("Belum ada riwayat backup"), toolkit::TextStyle::BodyMedium,
                             QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    m_history->addWidget(note);
    m_historyNote = note;
}

bool BackupScreen::anyBusy() const
{
    // One busy request is enough. This answer decides both the indicators in `render` and whether
    // the refresh timer runs.
    for (const BackupLog& log : m_requests)
        if (log.isBusy())
            return true;
    return false;
}

bool BackupScreen::_hasStuck() const
{
    // Worked out when the page is drawn, so the warning appears or goes with the next `render` and
    // not at the moment the time is up.
    const QDateTime now = platform::Services::clock().now();
    // Only a request that is "running" and has a start time can count as stuck, and it must have
    // run for longer than the limit, not exactly as long. One still waiting to start is left out
    // however old it is.
    for (const BackupLog& log : m_requests)
        if (log.status == QLatin1String("running") && log.startedAt && log.startedAt->msecsTo(now) > kStuckAfterMs)
            return true;
    return false;
}

QString BackupScreen::_formatSize(std::optional<qint64> bytes)
{
    // A missing, zero or negative size gives an empty text.
    if (!bytes || *bytes <= 0)
        return {};
    // The C locale fixes the decimal point whatever the system language. 1536 bytes give "1.5 KB"
    // and 2621440 give "2.5 MB", while 512 stay "512 B" without a decimal.
    const QLocale c = QLocale::c();
    if (*bytes < 1024)
        return QString::number(*bytes) + QStringLiteral(" B");
    if (*bytes < 1024 * 1024)
        return c.toString(double(*bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return c.toString(double(*bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

std::optional<QDateTime> BackupScreen::heartbeatOf(const std::optional<QJsonObject>& state)
{
    // No state, no `last_seen` text and an unreadable time all give an empty result, so callers
    // have one case to test instead of three.
    if (!state)
        return std::nullopt;
    const QJsonValue seen = state->value(QStringLiteral("last_seen"));
    if (!seen.isString())
        return std::nullopt;
    const QDateTime parsed = row::parseDateTime(seen.toString());
    if (!parsed.isValid())
        return std::nullopt;
    // The same instant expressed in local time; comparisons with the clock are not affected.
    return parsed.toLocalTime();
}

bool BackupScreen::agentAlive(const std::optional<QJsonObject>& state, const QDateTime& now)
{
    // The agent must both call itself "online" and have been heard from recently, since a PC that
    // was switched off may leave "online" behind. `state` is read only after a heartbeat was
    // found, which implies that there is a state.
    const std::optional<QDateTime> heartbeat = heartbeatOf(state);
    // The distance counts in both directions, because the clocks of the PC and this device can
    // differ. A heartbeat 20 seconds ahead of `now` gives -20000 ms and is judged as 20000.
    return heartbeat && state->value(QStringLiteral("status")) == QJsonValue(QStringLiteral("online"))
           && std::llabs(heartbeat->msecsTo(now)) < kHeartbeatWindowMs;
}

// ---- Loading and watching ------------------------------------------------------------------------

QCoro::Task<bool> BackupScreen::readList()
{
    QPointer<BackupScreen> self(this);
    BackupService service = m_service;
    // Each read takes the next number and its answer counts only while that number is still the
    // latest. If this read takes 5 and `_load` then raises the serial to 6, the answer to 5 is
    // dropped and cannot put an older list over a newer one.
    const quint64 serial = ++m_readSerial;
    QList<BackupLog> requests = co_await service.getLogs();
    // `self` is tested first because the serial is itself a member. False tells `tick` to touch
    // nothing more.
    if (!self || serial != m_readSerial)
        co_return false;
    // Must come before the move, after which `requests` can no longer be relied on to hold the
    // list.
    _checkStatusChange(requests);
    m_requests = std::move(requests);
    co_return true;
}

QCoro::Task<> BackupScreen::_load()
{
    BackupService service = m_service;
    ++m_readSerial; // a watch's read begun before this one answers into nothing
    std::optional<QList<BackupLog>> requests = co_await m_loads->read(service.getLogs());
    // Without a list the old one stays on show, and a running timer is left as it is.
    if (!requests)
        co_return;
    _checkStatusChange(*requests);
    m_requests = std::move(*requests);
    // Comes after the new list is in place, because it asks `anyBusy` whether there is anything to
    // watch.
    _startAutoRefresh();
    render();
    m_page->showContent();
}

void BackupScreen::_startAutoRefresh()
{
    // Any earlier timer is dropped first, so repeated loads leave at most one running, and none
    // when no request is busy.
    stopAutoRefresh();
    if (!anyBusy())
        return;
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    m_refreshTimer->setInterval(m_timing.refresh);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { toolkit::fireAndForget(tick()); });
    m_refreshTimer->start();
}

void BackupScreen::stopAutoRefresh()
{
    // Can be called with no timer running. The timer is deleted later and not at once because the
    // call can come from `tick`, which the timer's own signal starts.
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        m_refreshTimer->deleteLater();
        m_refreshTimer = nullptr;
    }
}

QCoro::Task<> BackupScreen::tick()
{
    // One watch read at a time: a tick that comes while the last one's read runs passes.
    if (m_ticking)
        co_return;
    m_ticking = true;
    QPointer<BackupScreen> self(this);
    // Clears the flag on each way out: a dropped answer, a failure or a normal end. Left set, it
    // would make all later ticks pass without reading. It goes through `self` because the screen
    // may have closed during the read.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_ticking = false;
    });
    try {
        if (!co_await readList())
            co_return;
        // The watch ends with the read that finds nothing busy any more. The page is still drawn
        // after that, so the final status reaches the cards and the indicators go away.
        if (!anyBusy())
            stopAutoRefresh();
        render();
    } catch (const std::exception& e) {
        // The next tick reads again.
        qCDebug(lcBackup) << "[Backup] refresh failed:" << e.what();
    }
}

void BackupScreen::_checkStatusChange(const QList<BackupLog>& requests)
{
    if (requests.isEmpty())
        return;
    // The first entry is taken as the newest, so the list has to arrive in that order. Changes of
    // older requests are not announced.
    const BackupLog& newest = requests.first();
    // The first list seen is only remembered, so opening the screen on a backup that ended long
    // ago gives no notice.
    if (!m_lastNewestStatus) {
        m_lastNewestStatus = newest.status;
        return;
    }
    // A reference into the member and not a copy, so the new status may be stored only after the
    // last comparison.
    const QString& last = *m_lastNewestStatus;
    // With "running" remembered and "success" arriving, the notice is shown once and `m_notified`
    // is set; the next read finds "success" on both sides and stays silent.
    if (newest.status == QLatin1String("success") && last != QLatin1String("success")) {
        if (!m_notified) {
            m_notified = true;
            SnackBarHelper::success(this, QStringLiteral("✅ Backup berhasil!"));
        }
    } else if (newest.status == QLatin1String("failed") && last != QLatin1String("failed")) {
        // A failure is told on each change to "failed", whatever `m_notified` says. Setting the
        // flag keeps a success that follows directly from being announced unless a busy request or
        // a new one has cleared it in between.
        m_notified = true;
        SnackBarHelper::error(this, QStringLiteral("❌ Backup gagal: ") + newest.errorMessage.value_or(QString()));
    }
    // A busy newest request arms the success notice again for the time it finishes.
    if (newest.isBusy())
        m_notified = false;
    m_lastNewestStatus = newest.status;
}

// ---- Actions -------------------------------------------------------------------------------------

template <typename T>
QCoro::Task<std::optional<T>> BackupScreen::whileBusy(bool BackupScreen::*flag, QCoro::Task<T> work)
{
    // Runs `work` with the flag set and the buttons redrawn before and after. An empty result
    // means that the screen closed meanwhile, so callers must return at once without using a
    // member; a result from the service, even a bad one, always arrives as a value.
    QPointer<BackupScreen> self(this);
    this->*flag = true;
    renderButtons();
    T result = co_await std::move(work);
    if (!self)
        co_return std::nullopt;
    this->*flag = false;
    renderButtons();
    co_return result;
}

QCoro::Task<> BackupScreen::_requestBackup()
{
    // One request at a time: a second press (a double click) while one is on its way sends none.
    if (m_requesting)
        co_return;
    // With nobody signed in there is no one to record the request for, and the press does nothing.
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // Copied because `user` refers into the provider, whose user can change while the request is
    // being sent.
    const QString userId = user->id;
    QPointer<BackupScreen> self(this);
    BackupService service = m_service;
    co_await writeFlow(this, {.busy = busyFlag(m_requesting, [this] { renderButtons(); })}, [&]() -> QCoro::Task<> {
        co_await service.requestBackup(userId);
        if (!self)
            co_return;
        // Arms the success notice for the new request, even if an earlier backup was already
        // announced.
        m_notified = false;
        // Told before the list is read again, whose failure reads after it.
        SnackBarHelper::success(this, QStringLiteral("Permintaan backup dikirim"));
        // The reload lists the new request and, if it is busy, starts the timer that follows it.
        co_await _load();
    });
}

QCoro::Task<> BackupScreen::_checkConnection()
{
    QPointer<BackupScreen> self(this);
    m_checking = true;
    renderButtons();
    BackupService service = m_service;
    // Both questions are asked even when the first gets no answer, since each has its own row in
    // the dialog. The service is a local copy, so the second call does not need the screen.
    const bool reachable = co_await service.ping();
    const std::optional<QJsonObject> state = co_await service.getAgentStatus();
    if (!self)
        co_return;
    m_checking = false;
    renderButtons();

    // Taken after both answers have come, so the age of the heartbeat does not leave out the time
    // spent waiting.
    const QDateTime now = platform::Services::clock().now();
    QList<ConnRow> rows;
    rows << (reachable
                 ? ConnRow{toolkit::Icon("check"), kAlive, QStringLiteral("Supabase"), QStringLiteral("Terhubung")}
                 : ConnRow{toolkit::Icon("cancel"), kDown, QStringLiteral("Supabase"),
                           QStringLiteral("Tidak terhubung — cek internet")});
    const QString agent = QStringLiteral("Agen Backup (PC)");
    // No state at all differs from a silent agent: nothing is known about the drive either, so
    // both rows are filled here. In both cases the dialog ends up with three rows.
    if (!state) {
        rows << ConnRow{toolkit::Icon("error"), kUnsure, agent,
                        QStringLiteral("RPC belum ada — apply migration 0096 dulu")};
        rows << ConnRow{toolkit::Icon("error"), kUnsure, QStringLiteral("Google Drive"),
                        QStringLiteral("Tidak diketahui")};
    } else {
        // `agentAlive` is true only when there is a heartbeat, which is why the row may use
        // `heartbeatOf` without testing it.
        if (agentAlive(state, now))
            rows << ConnRow{toolkit::Icon("check"), kAlive, agent,
                            QStringLiteral("Aktif · terakhir ")
                                + formatDateTime(toWib(*heartbeatOf(state)), QStringLiteral("HH:mm:ss"))};
        else
            rows << ConnRow{toolkit::Icon("error"), kUnsure, agent,
                            QStringLiteral("Tidak terdeteksi — pastikan listener berjalan (setup_scheduler.bat)")};
        // The drive's row comes from the last state the agent stored, even when the agent itself
        // is not detected now.
        rows << driveRow(state, QStringLiteral("Tidak terhubung — cek rclone config"));
    }
    co_await showConnDialog(this, QStringLiteral("Cek Koneksi Backup"), QStringLiteral("connectionDialog"), rows);
}

QCoro::Task<> BackupScreen::_restartListener()
{
    QPointer<BackupScreen> self(this);
    BackupService service = m_service;
    // Copied because the poll below goes on after the screen has closed, when `m_timing` can no
    // longer be read.
    const Timing timing = m_timing;
    const std::optional<bool> started = co_await whileBusy(&BackupScreen::m_restarting, service.restartListener());
    // Two levels of answer: no value means the screen has closed and nothing may be shown, while
    // false means the restart was refused.
    if (!started)
        co_return;
    if (!*started) {
        SnackBarHelper::error(this, QStringLiteral("Gagal me-restart listener — cek izin Task Scheduler"));
        co_return;
    }
    SnackBarHelper::info(this, QStringLiteral("Listener dimulai ulang — menunggu heartbeat…"));

    // The poll runs to its end even when the screen closes meanwhile; it then shows nothing.
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Declared outside the loop so that the last answer is still there for the drive's row when
    // the time runs out.
    std::optional<QJsonObject> state;
    bool alive = false;
    // Each round waits first and then asks, to give the listener time to report. The limit is
    // checked before the wait, so the last question can fall after it: with a limit of 10 s and a
    // step of 3 s, rounds start at 0, 3, 6 and 9 s and the last asks at about 12 s.
    while (stopwatch.elapsed() < timing.pollLimit.count()) {
        co_await QCoro::sleepFor(timing.pollStep);
        state = co_await service.getAgentStatus();
        // The clock is read again each round, since a heartbeat has to be recent at the time of
        // asking.
        if (agentAlive(state, platform::Services::clock().now())) {
            alive = true;
            break;
        }
    }
    if (!self)
        co_return;
    QList<ConnRow> rows;
    // Running out of time is no proof that the restart failed, so the row is orange and not red.
    rows << (alive ? ConnRow{toolkit::Icon("check"), kAlive, QStringLiteral("Agen Backup (PC)"),
                             QStringLiteral("Aktif — listener berjalan")}
                   : ConnRow{toolkit::Icon("error"), kUnsure, QStringLiteral("Agen Backup (PC)"),
                             QStringLiteral("Belum terdeteksi — cek Task Scheduler / jalankan setup_scheduler.bat")});
    rows << driveRow(state, QStringLiteral("Belum dicek — cek ulang beberapa saat lagi"));
    co_await showConnDialog(this, QStringLiteral("Restart Listener"), QStringLiteral("restartDialog"), rows);
}

QCoro::Task<> BackupScreen::_connectDrive()
{
    BackupService service = m_service;
    const std::optional<std::pair<bool, QString>> result =
        co_await whileBusy(&BackupScreen::m_connectingDrive, service.connectGoogleDrive());
    // The screen has closed, so there is nothing to show the answer on.
    if (!result)
        co_return;
    // The flag picks the row, while the message goes to the dialog in both cases, so the service's
    // own words are shown for a success as well.
    const auto& [reachable, message] = *result;
    const ConnRow row = reachable ? ConnRow{toolkit::Icon("check"), kAlive, QStringLiteral("Google Drive"),
                                            QStringLiteral("Terhubung ke Google Drive")}
                                  : ConnRow{toolkit::Icon("error"), kUnsure, QStringLiteral("Google Drive"),
                                            QStringLiteral("Belum terhubung — cek rclone config")};
    co_await showConnDialog(this, QStringLiteral("Hubungkan Google Drive"), QStringLiteral("driveDialog"), {row},
                            message);
}

QCoro::Task<> BackupScreen::_recoverStuck()
{
    BackupService service = m_service;
    const std::optional<int> result = co_await whileBusy(&BackupScreen::m_recovering, service.recoverStale());
    if (!result)
        co_return;
    // The count also carries the outcome: 1 or more were marked as failed, 0 means none was stuck,
    // and a negative number is treated as a failed call.
    const int released = *result;
    if (released >= 1) {
        SnackBarHelper::success(this, QStringLiteral("✅ ") + QString::number(released)
                                          + QStringLiteral(" backup macet ditandai gagal"));
        // Only this case changed any request, so only here is the list read again; the redraw then
        // decides anew whether the stuck card is shown.
        co_await _load();
    } else if (released == 0) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada backup yang macet"));
    } else {
        SnackBarHelper::error(this, QStringLiteral("Gagal memulihkan — cek koneksi"));
    }
}
