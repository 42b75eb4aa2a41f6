/*
 * Draws a room's students against the thirty juz and keeps that table in step with the chosen
 * room. A load runs in two steps: _loadRooms settles m_rooms and m_roomId when they are needed,
 * then _loadStudents reads the students and their coverage for that id. Both steps share one load
 * cycle, so each sets its own failure prefix before it reads. The room may change while a read is
 * awaited, so each step compares m_roomId with the value it started from. The grid is rebuilt only
 * when its text form differs, while render picks the page and showChrome the field and the banner.
 */
#include "screens/musrif/musrif_tahfidz_recap_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "providers/auth_provider.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "services/realtime_service.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/painted_list.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The values are the page positions in m_empty. Its pages must be inserted in this order, as
// render selects them by these numbers.
enum EmptyPage { NoRooms, NoStudents };

// One juz cell: a green check on light green for a juz memorised whole, else a light red cross.
RowCell juzCell(bool complete)
{
    RowCell cell{.align = Qt::AlignCenter,
                 .markSize = 26,
                 .name = complete ? QStringLiteral("juzComplete") : QStringLiteral("juzIncomplete")};
    cell.mark = complete
                    ? MarkBox::Look{material::kGreen50, QColor(), 4, toolkit::Icon("check"), 16, material::kGreen700}
                    : MarkBox::Look{QColor(), material::kRed100, 4, toolkit::Icon("close"), 16, material::kRed300};
    return cell;
}

RowCell headerCell(const QString& text, Qt::Alignment align = Qt::AlignCenter)
{
    return RowCell{.text = text, .style = toolkit::TextStyle::LabelSmall, .align = align};
}

// The rooms assigned to the signed-in supervisor; none without one.
QCoro::Task<QList<RoomModel>> tahfidzRoomsOf(MusrifService service, std::optional<QString> userId)
{
    if (!userId)
        co_return {};
    co_return co_await service.getMyRooms(*userId);
}

// Students and coverage travel together, so the screen can replace both at once after checking
// that the room is still the chosen one.
struct TahfidzRoomRead {
    QList<StudentModel> students;
    QHash<QString, MemorizationCoverage> coverage;
};

// A room's students, then all their memorisation rows as coverage. A failure of the rows only goes
// to the log: the grid then shows no juz complete.
QCoro::Task<TahfidzRoomRead> readTahfidzRoom(MusrifService service, QString roomId)
{
    // The service and the room id are taken by value: the coroutine's frame holds its own copies
    // across the waits, whatever the screen does with its members.
    TahfidzRoomRead read;
    read.students = co_await service.getRoomStudents(roomId);
    QStringList ids;
    for (const StudentModel& s : read.students)
        ids << s.id;
    // A room without students needs no second read; its coverage stays empty.
    if (ids.isEmpty())
        co_return read;
    try {
        // The rows arrive for all students together and are sorted into one coverage per student
        // id. A student without rows gets no entry, which isJuzComplete reads as nothing
        // memorised.
        for (const MemorizationModel& m : co_await service.getMemorizations(ids))
            read.coverage[m.studentId].add(m);
    } catch (const std::exception& e) {
        // The exception ends here, so the students already read are still returned. A failure of
        // getRoomStudents above is outside the try and reaches the load cycle as a failed load.
        qCDebug(lcData).noquote() << "Gagal memuat hafalan" << failureText(e);
    }
    co_return read;
}

} // namespace

MusrifTahfidzRecapScreen::MusrifTahfidzRecapScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("musrifTahfidzRecapScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rekap Tahfidz Santri"), .refreshName = QString()});

    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_roomField = idPicker(QStringLiteral("Kamar"), QStringLiteral("roomField"), toolkit::Icon("meeting_room"), this,
                           [this](const QString& id) { chooseRoom(id); });
    column->addWidget(m_roomField);

    m_errorBanner = new QWidget;
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    m_errorBanner->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and the rounding on the banner itself; a sheet without
    // a selector would pass them on to the icon, text and button inside.
    m_errorBanner->setStyleSheet(
        QStringLiteral("#errorBanner { background: %1; border-radius: 8px; }").arg(material::kRed50.name()));
    auto* bannerRow = new QHBoxLayout(m_errorBanner);
    auto* bannerIcon = new QLabel;
    bannerIcon->setPixmap(toolkit::iconPixmap(toolkit::Icon("error"), AppTheme::error(), 20));
    bannerRow->addWidget(bannerIcon);
    m_errorText = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("errorText"), AppTheme::error());
    m_errorText->setWordWrap(true);
    bannerRow->addWidget(m_errorText, 1);
    auto* retry = new toolkit::IconButton(toolkit::Icon("refresh"), QStringLiteral("Muat ulang"));
    retry->setObjectName(QStringLiteral("errorRetry"));
    bannerRow->addWidget(retry);
    m_errorBanner->hide();
    column->addWidget(m_errorBanner);

    m_empty = new QStackedWidget;
    // This page has to go in first: QStackedWidget appends a widget whose index is out of range,
    // so inserting NoStudents into an empty stack would give it position 0.
    m_empty->insertWidget(NoRooms,
                          quranMessageView(toolkit::Icon("meeting_room"), QStringLiteral("Belum ada kamar ditugaskan."),
                                           QStringLiteral("noRooms")));
    auto* noStudents = new QWidget;
    auto* emptyColumn = new QVBoxLayout(noStudents);
    emptyColumn->addWidget(quranMessageView(toolkit::Icon("group"), QStringLiteral("Tidak ada santri di kamar ini."),
                                            QStringLiteral("noStudents")),
                           1);
    auto* reload =
        new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("refresh"), QStringLiteral("Muat Ulang"));
    reload->setObjectName(QStringLiteral("reloadButton"));
    emptyColumn->addWidget(reload, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_empty->insertWidget(NoStudents, noStudents);
    auto* gridPage = new QWidget;
    m_gridHolder = new QVBoxLayout(gridPage);
    m_gridHolder->setContentsMargins(0, 0, 0, 0);
    m_page = new PageStates(gridPage, m_empty);
    column->addWidget(m_page, 1);
    m_frame->setBody(main);

    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    // Each step words its own failure ("Gagal memuat kamar: ", "Gagal memuat santri: "): into the
    // debug log and the banner, and with "Coba Lagi" in place of the page when it has nothing to show.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat kamar: "));
    m_loads->setRetryWhenNothingShown(true);
    // The handler only keeps the text and fills the label. Whether the banner is seen is decided
    // in showChrome, which also has to know what the page is showing.
    m_loads->setNoticeStyle([this](QWidget*, const QString& text) {
        qCDebug(lcData).noquote() << text;
        m_error = text;
        m_errorText->setText(text);
    });
    // Every load of the students shows the loading indicator in place of the grid.
    m_loads->setLoadingHidesCards(true);
    // The visibility of the field and the banner depends on both the running load and the page's
    // state, so a change of either one works it out again.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { showChrome(); });
    connect(m_page, &PageStates::stateChanged, this, [this] { showChrome(); });
    // Asking for the rooms again matters here because a room is usually chosen already, and the
    // load would otherwise go straight to the students. "Muat Ulang" on the empty room sets no
    // such flag and repeats just the step that is due.
    connect(retry, &QToolButton::clicked, this, [this] {
        m_readRooms = true;
        m_loads->reload();
    });
    connect(reload, &QPushButton::clicked, m_loads, &LoadCycle::reload);

    // Without a chosen room the load reads the rooms; with one, that room's students.
    RealtimeService::current().addListener(this, [this] { m_loads->reload(); });
    render();
}

MusrifTahfidzRecapScreen::~MusrifTahfidzRecapScreen() = default;

bool MusrifTahfidzRecapScreen::isLoading() const { return m_loads->isPending(); }

// ---- the rule -----------------------------------------------------------------------------------------

bool MusrifTahfidzRecapScreen::isJuzComplete(const QString& studentId, int juz) const
{
    // constFind looks without inserting, so asking about a student who has no rows leaves
    // m_coverage as it is and answers false.
    const auto coverage = m_coverage.constFind(studentId);
    return coverage != m_coverage.constEnd() && coverage->isJuzComplete(juz);
}

int MusrifTahfidzRecapScreen::completedJuzCount(const QString& studentId) const
{
    int count = 0;
    for (int juz : JuzSurahData::juzList())
        if (isJuzComplete(studentId, juz))
            ++count;
    return count;
}

// The 100.0 makes the division a floating-point one before rounding: 1 juz is 3.33 and gives 3, 2
// are 6.67 and give 7, 15 give 50.
int MusrifTahfidzRecapScreen::percentOf(int completed) { return int(std::lround(completed * 100.0 / 30.0)); }

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> MusrifTahfidzRecapScreen::_load()
{
    // The last failure is dropped and the chrome redrawn before anything is awaited, so an old
    // banner does not stand over a new attempt.
    m_error.reset();
    showChrome();
    // The rooms must be settled first, because this step picks the m_roomId that the students are
    // read for. When it fails, the load ends here and the students held are left alone.
    if (readsRooms() && !co_await _loadRooms())
        co_return;
    co_await _loadStudents();
}

QCoro::Task<bool> MusrifTahfidzRecapScreen::_loadRooms()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    // Kept from before the wait, so that a choice made during it can be told from the old one. If
    // A was chosen at the start and m_roomId is B afterwards, B stays when it is among the rooms
    // read; if it is still A, the remembered choice decides.
    const std::optional<QString> chosen = m_roomId;
    // Set again on each pass, since an earlier load that reached the students left their prefix on
    // the shared load cycle.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat kamar: "));
    std::optional<QList<RoomModel>> rooms =
        co_await m_loads->read(tahfidzRoomsOf(m_service, user ? std::optional<QString>(user->id) : std::nullopt));
    if (!rooms)
        co_return false;
    m_rooms = std::move(*rooms);
    // Cleared only after a successful read, so a failed one is tried again by the next load. With
    // no rooms m_roomId stays empty, and readsRooms keeps asking for them even so.
    m_readRooms = false;
    QStringList ids;
    for (const RoomModel& room : m_rooms)
        ids << room.id;
    // A room chosen while the rooms were read stays chosen while it is one of them; otherwise the
    // room this supervisor chose last while it is still one of hers, else her first.
    if (!(m_roomId != chosen && m_roomId && ids.contains(*m_roomId)))
        m_roomId = ids.isEmpty() ? std::nullopt
                                 : toolkit::read<AuthProvider>().pickChoice(RememberedChoices::kTahfidzRecapRoom, ids);
    // Filled after m_roomId is settled, as the picker is given the room to select along with the
    // list.
    fillRoomField();
    co_return true;
}

QCoro::Task<> MusrifTahfidzRecapScreen::_loadStudents()
{
    // No chosen room means there is nothing to read students for; render then finds the page that
    // fits.
    if (!m_roomId) {
        render();
        co_return;
    }
    // A copy, because chooseRoom can change m_roomId while the read below is awaited; comparing
    // the two afterwards shows whether the result still belongs to the chosen room.
    const QString roomId = *m_roomId;
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat santri: "));
    std::optional<TahfidzRoomRead> read = co_await m_loads->read(readTahfidzRoom(m_service, roomId));
    // Students of a room chosen no longer are dropped: the load that the choice asked for follows.
    if (!read || m_roomId != roomId)
        co_return;
    m_students = std::move(read->students);
    m_coverage = std::move(read->coverage);
    // Taken after both members are replaced, since gridLines reads them and not the result of the
    // read.
    QStringList lines = gridLines();
    // An empty room builds nothing and leaves the previous grid and its lines in place behind the
    // empty page. If the same students come back later with the same juz, that grid is used again.
    if (!m_students.isEmpty() && (!m_grid || lines != m_gridLines)) {
        if (m_grid) {
            // deleteLater waits for the event loop, so the old grid is hidden at once and does not
            // share the layout with the new one until then.
            m_grid->hide();
            m_grid->deleteLater();
        }
        m_grid = buildGrid();
        m_gridHolder->addWidget(m_grid);
        m_gridLines = std::move(lines);
    }
    render();
}

void MusrifTahfidzRecapScreen::chooseRoom(const QString& roomId)
{
    if (m_roomId != roomId) {
        // Another room's students never show under this one, also when its read fails.
        m_students.clear();
        m_coverage.clear();
    }
    m_roomId = roomId;
    toolkit::read<AuthProvider>().rememberChoice(RememberedChoices::kTahfidzRecapRoom, roomId);
    // The field shows the choice already when it made it; it is not refilled inside its own signal.
    if (QComboBox* box = m_roomField->comboBox(); box->currentIndex() != box->findData(roomId)) {
        // Without the blocker, setting the index would signal a choice and lead back into this
        // method, asking for a second load. An id the box does not hold gives index -1, which
        // clears the selection.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(roomId));
    }
    m_loads->reload();
}

// ---- drawing ------------------------------------------------------------------------------------------

void MusrifTahfidzRecapScreen::fillRoomField()
{
    // Each pair is the text shown and then the id that chooseRoom gets back.
    QList<std::pair<QString, QString>> rooms;
    for (const RoomModel& room : m_rooms)
        rooms.append({room.name, room.id});
    fillIdPicker(m_roomField, rooms, m_roomId);
}

void MusrifTahfidzRecapScreen::render()
{
    showChrome();
    // While a load runs, and until one has ended, the load cycle shows its state.
    if (m_loads->isLoading() || m_loads->loadsEnded() == 0)
        return;
    // Rooms are looked at first: without rooms there are no students to show either, and the
    // message has to name the missing rooms rather than an empty room.
    if (m_rooms.isEmpty() || m_students.isEmpty()) {
        m_empty->setCurrentIndex(m_rooms.isEmpty() ? NoRooms : NoStudents);
        m_page->showEmpty();
    } else {
        m_page->showContent();
    }
}

void MusrifTahfidzRecapScreen::showChrome()
{
    const bool roomsPending = m_loads->isPending() && readsRooms();
    const bool failed = m_page->state() == PageStates::State::Error;
    // When the students fail but rooms are held, the field stays, so another room can be chosen
    // from the failure page. It goes when the failure left no rooms to offer.
    m_roomField->setVisible(!roomsPending && !(failed && m_rooms.isEmpty()));
    m_errorBanner->setVisible(!roomsPending && !failed && m_error.has_value());
}

QStringList MusrifTahfidzRecapScreen::gridLines() const
{
    QStringList lines;
    for (const StudentModel& s : m_students) {
        // Whatever a row draws from the student has to be part of this line, or a change of it
        // would leave the old grid standing. A student with juz 30 alone ends in twenty-nine zeros
        // and a one. The row's count and percentage follow from these digits and need no place of
        // their own.
        QString line = s.id + QLatin1Char('\t') + s.fullName + QLatin1Char('\t') + s.className.value_or(QString())
                       + QLatin1Char('\t');
        for (int juz = 1; juz <= 30; ++juz)
            line += isJuzComplete(s.id, juz) ? QLatin1Char('1') : QLatin1Char('0');
        lines << line;
    }
    return lines;
}

QWidget* MusrifTahfidzRecapScreen::buildGrid()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("recapGrid"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // Counts the students with at least one whole juz; one who has memorised only parts of a juz
    // is not in the "menghafal" number.
    int memorizing = 0;
    for (const StudentModel& s : m_students)
        if (completedJuzCount(s.id) >= 1)
            ++memorizing;
    auto* summaryRow = new QHBoxLayout;
    summaryRow->addWidget(
        styledLabel(QStringLiteral("%1 santri \u2022 %2 menghafal").arg(m_students.size()).arg(memorizing),
                    toolkit::TextStyle::TitleSmall, QStringLiteral("recapSummary")),
        1);
    QLabel* legend = styledLabel(QStringLiteral("\u2713 = lengkap"), toolkit::TextStyle::LabelSmall,
                                 QStringLiteral("recapLegend"), material::kGreen700);
    useSymbolFallback(legend);
    summaryRow->addWidget(legend);
    column->addLayout(summaryRow);

    // One painted table of every student's thirty juz: the number, the name with the class under
    // it, the juz and the count, each column as wide as its widest text.
    auto* table = new PaintedList(QStringLiteral("recapTable"));
    table->setFitsRows(true);
    table->setPadding(3, 2);
    QList<PaintedColumn> columns{{.width = 20, .fitsText = true}, {.width = 100, .fitsText = true}};
    QList<RowCell> header{headerCell(QStringLiteral("#")), headerCell(QStringLiteral("Santri"), Qt::AlignLeft)};
    // Columns, header and row cells are built separately and must keep one order: number at index
    // 0, name at 1, juz n at n + 1, so juz 30 is at 31 and the total at 32.
    for (int juz = 1; juz <= 30; ++juz) {
        columns << PaintedColumn{.width = 32};
        header << headerCell(QString::number(juz));
    }
    columns << PaintedColumn{.width = 40, .fitsText = true};
    header << headerCell(QStringLiteral("Juz"));
    table->setColumns(columns);
    table->setHeader(header);
    QList<PaintedRow> rows;
    for (int i = 0; i < m_students.size(); ++i) {
        const StudentModel& s = m_students.at(i);
        PaintedRow row{s.id, s.fullName, QColor(), {headerCell(QString::number(i + 1))}};
        row.cells << RowCell{.text = s.fullName,
                             .detail = s.className.value_or(QString()),
                             .style = toolkit::TextStyle::BodySmall,
                             .detailInk = material::kGrey600,
                             .name = QStringLiteral("studentName")};
        for (int juz = 1; juz <= 30; ++juz)
            row.cells << juzCell(isJuzComplete(s.id, juz));
        const int completed = completedJuzCount(s.id);
        // Seven whole juz read "7/30" over "23%". The second percent sign is not followed by a
        // digit, so arg leaves it as text.
        row.cells << RowCell{.text = QStringLiteral("%1/30").arg(completed),
                             .detail = QStringLiteral("%1%").arg(percentOf(completed)),
                             .style = toolkit::TextStyle::LabelMedium,
                             .ink = completed >= 1 ? material::kGreen700 : material::kGrey600,
                             .detailInk = completed >= 1 ? material::kGreen900 : material::kGrey600,
                             .name = QStringLiteral("totalCell")};
        rows << row;
    }
    table->setRows(rows);
    column->addWidget(new ZoomableScrollView(table), 1);
    return page;
}
