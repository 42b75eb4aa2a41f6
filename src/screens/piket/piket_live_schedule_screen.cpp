/*
 * Shows what the classes are doing in the running lesson period and keeps that current. The timer
 * and the master-data notifier ask one LoadCycle for reloads, and its loads run _load(): it reads
 * the period and the class entries as one LiveBoard, stores them in m_period and m_entries and
 * calls render(), which builds a new page from those two members. isHeld() decides for the figures
 * and the card colours alike whether a lesson counts as running, so both agree. A failed load
 * shows an error view, which LiveBoardStates lets stand while the next try runs.
 */
#include "screens/piket/piket_live_schedule_screen.h"

#include "config/theme.h"
#include "models/teacher_status_table.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/realtime_service.h"
#include "widgets/badge.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/load_error_view.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One row of the badge table: a status that begins with `prefix` is shown as `label`, in `color`
// and with `icon`.
struct ChipLook {
    const char* prefix;
    const char* label;
    QColor color;
    toolkit::Icon icon;
};

// Matched by the status's beginning, first match wins ("hadir_tidak_lengkap" before "hadir"). The
// teacher attendance statuses take their colours from the shared table; the board's labels and
// icons are its own.
const QList<ChipLook>& chipLooks()
{
    const auto status = [](const char* key) { return teacherStatus(QString::fromLatin1(key)).color; };
    // Built on the first call and kept, so the shared colours are looked up once.
    static const QList<ChipLook> looks{
        {"hadir_tidak_lengkap", "HADIR TDK LENGKAP", status("hadir_tidak_lengkap"), toolkit::Icon("hourglass_empty")},
        {"hadir", "HADIR", status("hadir"), toolkit::Icon("check_circle")},
        {"pulang_izin", "PULANG IZIN", material::kLightBlue800, toolkit::Icon("exit_to_app")},
        {"pulang_sakit", "PULANG SAKIT", material::kDeepOrange900, toolkit::Icon("local_hospital")},
        {"skor", "SKORSING", material::kPink900, toolkit::Icon("gavel")},
        {"izin", "IZIN", status("izin"), toolkit::Icon("info")},
        {"sakit", "SAKIT", status("sakit"), toolkit::Icon("sick")},
        {"absen", "TIDAK HADIR", status("absen"), toolkit::Icon("cancel")},
        {"cuti", "CUTI", status("cuti"), toolkit::Icon("flight")},
    };
    return looks;
}

const QColor& kDeepOrange = material::kOrange900;
const QColor& kGrey = material::kGrey500;

// The teacher's status as a badge: its icon and label in its colour on a tint, outlined.
IconBadge teacherStatusLook(const QString& status)
{
    // What a status outside the table gets: its own text in capitals, grey, with the help icon.
    // "dinas" would read "DINAS".
    QString label = status.toUpper();
    QColor color = kGrey;
    toolkit::Icon icon = toolkit::Icon("help_outline");
    // The test is on the beginning of the text, so "skorsing" takes the "skor" row, and
    // "pulang_izin" can't fall into the "izin" row.
    for (const ChipLook& look : chipLooks())
        if (status.startsWith(QLatin1String(look.prefix))) {
            label = QString::fromLatin1(look.label);
            color = look.color;
            icon = look.icon;
            break;
        }
    return {
        .text = label,
        .objectName = QStringLiteral("statusChip"),
        .textName = QStringLiteral("statusChipLabel"),
        .ink = color,
        .icon = icon,
        .look = {
            .groundAlpha = 30, .radius = 8, .padY = 4, .outlined = true, .border = material::withAlpha(color, 120)}};
}

QWidget* iconLine(toolkit::Icon icon, const QColor& color, QLabel* text)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top so the icon stays beside the first line when the text wraps; the text
    // takes the rest of the width.
    row->addWidget(new IconView(icon, 14, color), 0, Qt::AlignTop);
    row->addWidget(text, 1);
    return line;
}

// The board's load states: the error view stays, as the board does, while the next load runs (the
// timer retries every 30 seconds), so neither blinks to the loading view after the first load.
class LiveBoardStates : public FrameStates {
public:
    using FrameStates::FrameStates;
    bool showsContent() const override { return FrameStates::showsContent() || showsError(); }
};

// The entry's teacher is in: no attendance row (or an activity, which carries no status) or a
// status that begins with "hadir".
bool isHeld(const LiveClassEntry& entry)
{
    // A missing status passes first, which also keeps the dereference away from an empty optional.
    // "hadir_tidak_lengkap" counts as in, "sakit" and "pulang_izin" as away.
    return !entry.teacherStatus || entry.teacherStatus->startsWith(QLatin1String("hadir"));
}

} // namespace

PiketLiveScheduleScreen::PiketLiveScheduleScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<PiketService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("piketLiveScheduleScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Jadwal Aktif"), .refreshOffWhileLoading = false});
    m_states = m_frame->setPage(
        {.reloadKeepsPage = true, .states = [](DashboardFrame* page) { return new LiveBoardStates(page); }},
        [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    // A failure shows on the board itself, never as a notice.
    m_loads->setOnFailure(LoadCycle::OnFailure::ErrorView);
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat jadwal: "));
    // The refresh button is off only until the first load has ended: later loads run behind the
    // board, and a press meanwhile runs one more after them.
    m_frame->refreshAction()->setEnabled(false);
    // Asks how many loads have ended, not whether one is running, so the button stays on through
    // the loads after the first.
    connect(m_loads, &LoadCycle::loadingChanged, this,
            [this] { m_frame->refreshAction()->setEnabled(m_loads->loadsEnded() > 0); });
    // The timer belongs to the screen: it stops when the screen closes.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("refreshTimer"));
    m_timer->setInterval(kRefreshMs);
    // The tick goes to the cycle, not straight to _load(), so timed loads fall in line with those
    // asked for elsewhere.
    connect(m_timer, &QTimer::timeout, m_loads, &LoadCycle::reload);
    m_timer->start();
    // Changes reported before the first load has ended start no load of their own.
    RealtimeService::current().addListener(this, [this] {
        if (m_loads->loadsEnded() > 0)
            m_loads->reload();
    });
}

PiketLiveScheduleScreen::~PiketLiveScheduleScreen() = default;

bool PiketLiveScheduleScreen::isLoading() const { return m_loads->isPending(); }

int PiketLiveScheduleScreen::loadsBegun() const { return m_loads->loadsBegun(); }

std::optional<QString> PiketLiveScheduleScreen::error() const
{
    // The reason is taken from the view on the page, not kept in a member, so it is there just as
    // long as the error shows. The cast gives null for another kind of widget, and the result is
    // then empty.
    const auto* view =
        m_states->showsError() ? qobject_cast<const LoadErrorView*>(m_frame->page()->scroll()->widget()) : nullptr;
    return view ? std::optional<QString>(view->text()) : std::nullopt;
}

namespace {

// The period running now and what every class does in it, one read after the other.
struct LiveBoard {
    std::optional<CurrentPeriod> period;
    QList<LiveClassEntry> entries;
};

QCoro::Task<LiveBoard> readLiveBoard(PiketService service)
{
    LiveBoard board;
    // An exception from either read leaves without a board, so the period and the entries are
    // replaced as a pair or stay as they were.
    board.period = co_await service.getCurrentPeriodInfo();
    board.entries = co_await service.getAllClassesCurrentPeriodInfo();
    co_return board;
}

} // namespace

QCoro::Task<> PiketLiveScheduleScreen::_load()
{
    // readLiveBoard() takes the service by value: its coroutine works on a copy of its own for as
    // long as the reads run.
    auto board = co_await m_loads->read(readLiveBoard(*m_service));
    // An empty result changes nothing: the members keep the last board, and no page is drawn from
    // here.
    if (!board)
        co_return;
    m_period = std::move(board->period);
    m_entries = std::move(board->entries);
    render();
}

// Every call builds the page anew, so nothing may be kept in its widgets between loads; what has
// to last belongs in the members.
void PiketLiveScheduleScreen::render() { m_states->showPage(buildPage()); }

QWidget* PiketLiveScheduleScreen::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("boardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    column->addWidget(buildBanner());
    // With no period running the entries are passed over: the banner and the notice make up the
    // whole page, without figures or grids.
    if (!m_period) {
        column->addWidget(buildNoPeriod());
        column->addStretch(1);
        return page;
    }
    column->addWidget(buildStats());
    QList<LiveClassEntry> junior;
    QList<LiveClassEntry> senior;
    for (const LiveClassEntry& e : m_entries) {
        // Grades 7 to 9 go to the first grid and 10 to 12 to the second, in the order the entries
        // came. An entry of another grade gets no card, though buildStats() counts it.
        if (e.grade >= 7 && e.grade <= 9)
            junior << e;
        else if (e.grade >= 10 && e.grade <= 12)
            senior << e;
    }
    // The rows refer to the two local lists rather than copying them, so both lists must outlive
    // the loop. The order of the rows is the order on the page.
    const struct {
        const char* title;
        const QList<LiveClassEntry>& entries;
    } levels[] = {{"MADRASAH TSANAWIAH", junior}, {"MADRASAH ALIYAH", senior}};
    for (const auto& level : levels) {
        if (level.entries.isEmpty())
            continue;
        QLabel* heading = styledLabel(QString::fromLatin1(level.title), toolkit::TextStyle::LabelLarge,
                                      QStringLiteral("levelHeader"), AppTheme::scheme().primary);
        // Added to the rules the label already has; setting the weight alone would replace them.
        heading->setStyleSheet(heading->styleSheet() + QStringLiteral("font-weight: 700;"));
        column->addWidget(heading);
        column->addWidget(buildGrid(level.entries));
    }
    column->addStretch(1);
    return page;
}

QWidget* PiketLiveScheduleScreen::buildBanner()
{
    const QColor primary = AppTheme::scheme().primary;
    auto* banner = new TintedBox(primary, 14);
    banner->setObjectName(QStringLiteral("periodBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new IconView(toolkit::Icon("schedule"), 32, AppTheme::scheme().onPrimary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(styledLabel(QStringLiteral("JAM AKTIF"), toolkit::TextStyle::LabelSmall,
                                 QStringLiteral("bannerCaption"),
                                 material::withAlpha(AppTheme::scheme().onPrimary, 200)));
    // The banner is built with or without a period, so label() may be asked for only when m_period
    // holds one. The text for no period takes the smaller title style.
    QLabel* period = m_period ? styledLabel(m_period->label(), toolkit::TextStyle::TitleLarge,
                                            QStringLiteral("periodLabel"), AppTheme::scheme().onPrimary)
                              : styledLabel(QStringLiteral("Tidak Ada Jam Aktif"), toolkit::TextStyle::TitleSmall,
                                            QStringLiteral("periodLabel"), AppTheme::scheme().onPrimary);
    // The large label goes on over a second line where a phone-wide window has no room for it,
    // rather than making the board wider than the window.
    period->setWordWrap(true);
    texts->addWidget(period);
    row->addLayout(texts, 1);
    auto* live = new TintedBox(material::kGreen500, 10);
    live->setObjectName(QStringLiteral("liveBadge"));
    // A fixed mark: it doesn't follow the load state or the period.
    auto* liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(8, 3, 10, 3);
    liveRow->setSpacing(4);
    liveRow->addWidget(new IconView(toolkit::Icon("circle"), 8, AppTheme::scheme().onPrimary));
    liveRow->addWidget(
        styledLabel(QStringLiteral("LIVE"), toolkit::TextStyle::LabelSmall, QString(), AppTheme::scheme().onPrimary));
    row->addWidget(live, 0, Qt::AlignVCenter);
    return banner;
}

QWidget* PiketLiveScheduleScreen::buildNoPeriod()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("noPeriod"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 48, 16, 16);
    column->setSpacing(8);
    column->addWidget(new IconView(toolkit::Icon("access_time"), 56, kGrey), 0, Qt::AlignHCenter);
    QLabel* title = styledLabel(QStringLiteral("TIDAK ADA JAM AKTIF"), toolkit::TextStyle::TitleMedium,
                                QStringLiteral("noPeriodTitle"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel* message = styledLabel(QStringLiteral("Saat ini tidak ada jam pelajaran yang sedang berlangsung."),
                                  toolkit::TextStyle::BodyMedium, QStringLiteral("noPeriodMessage"));
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    toolkit::setSecondaryText(message);
    column->addWidget(message);
    return panel;
}

// Splits the classes in two: active ones have a lesson that is held, and all the others are empty,
// whether the teacher is away or nothing is scheduled. With 20 classes, 17 of them with a lesson
// and 3 of those teachers away, the card reads 20, 14 and 6.
QWidget* PiketLiveScheduleScreen::buildStats()
{
    int active = 0;
    // A lesson whose teacher is recorded away leaves its class empty; an activity or a teacher
    // without a row for the day counts as held.
    for (const LiveClassEntry& e : m_entries)
        active += e.hasSchedule && isHeld(e);
    const int all = int(m_entries.size());
    return sheetFiguresCard(
        QStringLiteral("statsBar"),
        {{"statKelas", "Kelas", all}, {"statAktif", "Aktif", active}, {"statKosong", "Kosong", all - active}});
}

QWidget* PiketLiveScheduleScreen::buildGrid(const QList<LiveClassEntry>& entries)
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("classGrid"));
    // Two columns at phone width; a class's card grows no wider than a card of figures.
    auto* cells =
        new toolkit::TileGrid(grid, {.columns = 2, .maxTileWidth = toolkit::kStatTileMaxWidth, .spacing = 10});
    for (const LiveClassEntry& entry : entries)
        cells->addWidget(buildCard(entry));
    return grid;
}

QWidget* PiketLiveScheduleScreen::buildCard(const LiveClassEntry& entry)
{
    const QColor primary = AppTheme::scheme().primary;
    const bool present = isHeld(entry);
    // Grey marks a class without a lesson, whatever its status says; with one, the primary colour
    // means held and orange means the teacher is away. The missing lesson is tested first because
    // isHeld() is also true for an entry without a status.
    const QColor accent = !entry.hasSchedule ? kGrey : present ? primary : kDeepOrange;
    auto* card = new TintedBox(AppTheme::card(), 12);
    card->setObjectName(QStringLiteral("classCard"));
    card->setProperty("classId", entry.classId);
    card->setProperty("accent", accent.name());
    card->setBorder(accent, 1.5);
    card->setMinimumHeight(180); // a little taller than wide on the phone-sized window
    auto* column = new QVBoxLayout(card);
    // No side or top margin, so the strip reaches the card's edges; the body below brings its own
    // 10 at the sides.
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(8);

    auto* strip = new TintedBox(accent, 10);
    auto* head = new QHBoxLayout(strip);
    head->setContentsMargins(10, 6, 10, 6);
    head->addWidget(new IconView(toolkit::Icon("school"), 14, AppTheme::scheme().onPrimary));
    head->addWidget(styledLabel(entry.className.toUpper(), toolkit::TextStyle::LabelLarge, QStringLiteral("cardClass"),
                                AppTheme::scheme().onPrimary),
                    1);
    if (entry.hasSchedule)
        head->addWidget(new IconView(entry.isActivity ? toolkit::Icon("event") : toolkit::Icon("menu_book"), 14,
                                     AppTheme::scheme().onPrimary));
    column->addWidget(strip);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(6);
    if (!entry.hasSchedule) {
        body->addWidget(new IconView(toolkit::Icon("event_busy"), 28, material::kOrange500), 0, Qt::AlignHCenter);
        QLabel* title = styledLabel(QStringLiteral("BELUM DITUGASKAN"), toolkit::TextStyle::LabelMedium,
                                    QStringLiteral("unassigned"));
        title->setAlignment(Qt::AlignHCenter);
        body->addWidget(title);
        QLabel* note = styledLabel(QStringLiteral("Mapel & guru belum diatur oleh kurikulum"),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("unassignedNote"));
        note->setAlignment(Qt::AlignHCenter);
        note->setWordWrap(true);
        toolkit::setSecondaryText(note);
        body->addWidget(note);
    } else {
        QLabel* subject = styledLabel(entry.subjectName, toolkit::TextStyle::BodyMedium, QStringLiteral("cardSubject"));
        subject->setWordWrap(true);
        // Room for two lines and 2 pixels more: at a line spacing of 17 that is 36. A longer name
        // is cut off there, so it can't stretch its card.
        subject->setMaximumHeight(2 * subject->fontMetrics().lineSpacing() + 2);
        body->addWidget(iconLine(toolkit::Icon("menu_book"), accent, subject));
        // An activity carries no teacher status, so it gets neither the name line nor the badge.
        if (!entry.isActivity) {
            QLabel* teacher =
                styledLabel(entry.teacherName, toolkit::TextStyle::BodySmall, QStringLiteral("cardTeacher"));
            body->addWidget(iconLine(toolkit::Icon("person"), accent, teacher));
            // A teacher without a status is shown as "HADIR", in line with isHeld(), which counts
            // that case as in.
            body->addWidget(iconBadge(teacherStatusLook(entry.teacherStatus.value_or(QStringLiteral("hadir")))));
        }
    }
    // Takes up the spare height, so short bodies stay at the top under the strip.
    body->addStretch(1);
    column->addLayout(body, 1);
    return card;
}
