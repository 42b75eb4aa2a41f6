/*
 * Reads one day of prayer attendance, groups it by room and draws one room's students as a table
 * of status chips. showDay() sets the wanted date and asks for a reload; _load() then fetches the
 * marks and, for a supervisor, her rooms, settles the choice in _buildRoomList() and calls
 * render(). The static functions turn records into plain data without touching the screen's state.
 * Choosing a room filters the records already held. The records and the shown date change only
 * after a successful read, so the previous day stays usable when one fails.
 */
#include "screens/reporting/reporting_prayer_screen.h"

#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "models/attendance_status.h"
#include "models/room_model.h"
#include "models/user_model.h"
#include "providers/auth_provider.h"
#include "services/musrif_service.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/report_table.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QDebug>
#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// The order here is the order of the prayer columns, and columns() shows all five even on a day
// without marks for them. The names have to equal the records' prayerType exactly, or a prayer
// would get a second column among the others.
const QStringList kDailyPrayers{QStringLiteral("Subuh"), QStringLiteral("Dzuhur"), QStringLiteral("Ashar"),
                                QStringLiteral("Maghrib"), QStringLiteral("Isya")};

struct PrayerStatusLook {
    const char* status;
    const char* text;
    QColor color;
};

// A status is looked up here by its stored code in cell(); a code without an entry turns into the
// red "Absen" chip. The last entry takes its colour from the shared attendance status instead of a
// constant.
const PrayerStatusLook kPrayerStatusLooks[] = {
    {"hadir", "Hadir", material::kGreen500},
    {"izin", "Izin", material::kBlue500},
    {"sakit", "Sakit", material::kOrange500},
    {"mm", "Halangan", attendanceStatus(QStringLiteral("mm"))->color},
};

// A missing or empty text reads as `fallback`.
QString orText(const std::optional<QString>& text, const QString& fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

// Whether a supervisor's name already opens with his or her title ("Ustadz Fauzan Lubis",
// "Ustadzah …", "Ust. …"), so that the line does not give it twice.
bool startsWithTitle(const QString& name)
{
    // Built once, on the first call. The word boundary keeps out names that merely begin with the
    // same letters: "Ust. X" and "ustadz X" match, "Ustman" does not, because "ust" is followed by
    // another letter.
    static const QRegularExpression title(QStringLiteral("^(ust|ustadz|ustadzah|ustaz|ustazah|ustdz)\\b\\.?"),
                                          QRegularExpression::CaseInsensitiveOption);
    return title.match(name.trimmed()).hasMatch();
}

void sortByName(QList<ReportingPrayerScreen::RoomInfo>& rooms)
{
    // Names are compared by character code, so "Kamar 10" comes before "Kamar 2". The stable sort
    // leaves rooms of equal name in the order they came in.
    std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
}

// The rooms that `supervisor` looks after, as the room choice shows them; none without one.
QCoro::Task<QList<ReportingPrayerScreen::RoomInfo>> supervisedRooms(std::optional<UserModel> supervisor)
{
    QList<ReportingPrayerScreen::RoomInfo> rooms;
    if (!supervisor)
        co_return rooms;
    MusrifService service(supabase::SupabaseClient::instance());
    for (const RoomModel& room : co_await service.getMyRooms(supervisor->id))
        rooms << ReportingPrayerScreen::RoomInfo{
            room.id, room.name.isEmpty() ? QStringLiteral("Tanpa Kamar") : room.name, supervisor->fullName};
    co_return rooms;
}

QString roomLine(const ReportingPrayerScreen::RoomInfo& room)
{
    if (startsWithTitle(room.musrifName))
        return room.name + QStringLiteral(" — ") + room.musrifName.trimmed();
    return room.name + QStringLiteral(" — Ust/Ustdz ") + room.musrifName;
}

} // namespace

// ---- The status chip ----------------------------------------------------------------------------

ReportStatusChip::ReportStatusChip(const QString& text, const QColor& color, QWidget* parent)
    : QLabel(text, parent)
    , m_color(color)
{
    setObjectName(QStringLiteral("reportStatusChip"));
    setBadgeLook(this, color, {.groundAlpha = 28, .radius = 6, .padX = 8, .padY = 2, .bold = true});
    setAlignment(Qt::AlignCenter);
}

// ---- The table's contents -----------------------------------------------------------------------

QList<ReportingPrayerScreen::RoomInfo> ReportingPrayerScreen::roomsOf(const QList<PrayerAttendanceModel>& records)
{
    // Takes a room's names from its first record and ignores later ones with the same id. Records
    // with a missing or empty room id yield no room, so they cannot be picked from the list.
    QList<RoomInfo> rooms;
    QSet<QString> seen;
    for (const PrayerAttendanceModel& r : records) {
        if (!r.roomId || r.roomId->isEmpty() || seen.contains(*r.roomId))
            continue;
        seen.insert(*r.roomId);
        rooms << RoomInfo{*r.roomId, orText(r.roomName, QStringLiteral("Tanpa Kamar")),
                          orText(r.musrifName, QStringLiteral("-"))};
    }
    sortByName(rooms);
    return rooms;
}

QList<PrayerAttendanceModel> ReportingPrayerScreen::ofRoom(const QList<PrayerAttendanceModel>& records,
                                                           const QString& roomId)
{
    QList<PrayerAttendanceModel> kept;
    for (const PrayerAttendanceModel& r : records)
        if (r.roomId.value_or(QString()) == roomId)
            kept << r;
    return kept;
}

QStringList ReportingPrayerScreen::columns(const QList<PrayerAttendanceModel>& records)
{
    // rows() relies on this layout: two leading columns that are no prayers, then prayer names
    // only. With marks for "Subuh" and "Tahajud" the result has eight entries, 2 + 5 + 1, and
    // "Tahajud" comes last.
    QStringList others;
    for (const PrayerAttendanceModel& r : records)
        if (!kDailyPrayers.contains(r.prayerType) && !others.contains(r.prayerType))
            others << r.prayerType;
    std::sort(others.begin(), others.end());
    return QStringList{QStringLiteral("No"), QStringLiteral("Nama")} + kDailyPrayers + others;
}

ReportingPrayerScreen::Cell ReportingPrayerScreen::cell(const QString& status)
{
    // The comparison is exact, including case. An unknown or empty status falls through the table
    // to "Absen", which differs from the plain "-" that rows() writes when there is no mark at
    // all.
    for (const PrayerStatusLook& look : kPrayerStatusLooks)
        if (status == QLatin1String(look.status))
            return {QString::fromLatin1(look.text), look.color};
    return {QStringLiteral("Absen"), material::kRed500};
}

QList<QList<ReportingPrayerScreen::Cell>> ReportingPrayerScreen::rows(const QList<PrayerAttendanceModel>& records,
                                                                      const QStringList& columns)
{
    struct Student {
        QString name;
        QHash<QString, QString> statusOf;
    };
    QList<Student> students;
    // Maps a student's key to the position in `students`. The positions hold only while the list
    // is in the order of arrival, so the sort has to wait until every record is placed.
    QHash<QString, qsizetype> indexOf;
    for (const PrayerAttendanceModel& r : records) {
        const QString name = orText(r.studentName, QStringLiteral("-"));
        // Students are told apart by id, so two of the same name get two rows. Only a record
        // without an id falls back on the name, and those sharing one then share a row.
        const QString key = r.studentId.isEmpty() ? name : r.studentId;
        if (!indexOf.contains(key)) {
            indexOf.insert(key, students.size());
            students << Student{name, {}};
        }
        // A second mark of the same student for the same prayer replaces the first, so the last
        // record in the list decides.
        students[indexOf.value(key)].statusOf.insert(r.prayerType, r.status);
    }
    std::stable_sort(students.begin(), students.end(),
                     [](const Student& a, const Student& b) { return a.name.toLower() < b.name.toLower(); });
    QList<QList<Cell>> lines;
    int position = 0;
    for (const Student& s : students) {
        QList<Cell> line{Cell{QString::number(++position), std::nullopt}, Cell{s.name, std::nullopt}};
        // Starts behind "No" and "Nama" and follows the headers, so each cell stands under its
        // prayer whatever order the marks came in.
        for (qsizetype c = 2; c < columns.size(); ++c) {
            const auto status = s.statusOf.constFind(columns.at(c));
            line << (status == s.statusOf.constEnd() ? Cell{QStringLiteral("-"), std::nullopt} : cell(*status));
        }
        lines << line;
    }
    return lines;
}

// ---- Building -----------------------------------------------------------------------------------

ReportingPrayerScreen::ReportingPrayerScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_shownDate(platform::Services::clock().currentDate())
    , m_wantedDate(m_shownDate)
{
    // m_wantedDate is initialised from m_shownDate, which works because the header declares
    // m_shownDate first. Until a day is chosen both are today by the platform's clock.
    setObjectName(QStringLiteral("reportingPrayerScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Absen Ibadah"), .refreshName = QString()});
    // The frame is handed two callbacks, one that reads and one that draws, and decides when to
    // run them. m_states and m_loads point into the frame, which m_frame owns, so they must not be
    // used after it is gone.
    m_states = m_frame->setPage(
        {}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
}

ReportingPrayerScreen::~ReportingPrayerScreen() = default;

bool ReportingPrayerScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ------------------------------------------------------------------------------------

namespace {

struct DayRead {
    QList<PrayerAttendanceModel> records;
    QList<ReportingPrayerScreen::RoomInfo> own;
};

QCoro::Task<DayRead> readDay(QDate day, std::optional<UserModel> supervisor)
{
    ReportingService service(supabase::SupabaseClient::instance());
    try {
        // Both requests are awaited together. Noon stands in the middle of the day, so a shift of
        // less than twelve hours either way still falls on the same date.
        auto [records, own] = co_await toolkit::whenAll(service.getPrayerAttendance(QDateTime(day, QTime(12, 0))),
                                                        supervisedRooms(std::move(supervisor)));
        co_return DayRead{std::move(records), std::move(own)};
    } catch (const std::exception& e) {
        // Logged and passed on: the load cycle awaiting this task has to see the failure, or it
        // would look like a day without marks.
        qCDebug(lcData).noquote() << QStringLiteral("Error loading prayer attendance: ") + failureText(e);
        throw;
    }
}

} // namespace

QCoro::Task<> ReportingPrayerScreen::_load()
{
    // Kept in a local because showDay() may change m_wantedDate while the read is suspended; the
    // records must be labelled with the day they were asked for.
    const QDate day = m_wantedDate;
    // A boarding supervisor's own rooms are read with every day: the choice opens on one of them.
    const AuthProvider& auth = toolkit::read<AuthProvider>();
    std::optional<UserModel> supervisor;
    if (auth.effectiveRole() == QStringLiteral("musrif"))
        supervisor = auth.user();
    auto read = co_await m_loads->read(readDay(day, std::move(supervisor)));
    if (!read)
        co_return;
    m_records = std::move(read->records);
    m_ownRooms = std::move(read->own);
    m_shownDate = day;
    m_loaded = true;
    _buildRoomList();
    render();
}

void ReportingPrayerScreen::showDay(QDate day)
{
    // Set before the reload, because _load() takes its day from here. m_shownDate follows only
    // when the read has succeeded.
    m_wantedDate = day;
    m_loads->reload();
}

void ReportingPrayerScreen::_buildRoomList()
{
    m_rooms = roomsOf(m_records);
    // A supervisor's own rooms are offered on a day without their marks too.
    for (const RoomInfo& own : m_ownRooms)
        if (std::none_of(m_rooms.cbegin(), m_rooms.cend(), [&](const RoomInfo& room) { return room.id == own.id; }))
            m_rooms << own;
    sortByName(m_rooms);
    // A day without rooms leaves m_room alone, so the earlier choice is still there when a later
    // day lists that room again.
    if (m_rooms.isEmpty())
        return;
    for (const RoomInfo& room : m_rooms)
        if (room.id == m_room.id)
            return;
    // A new choice: the room this user chose last, while it is one a supervisor looks after (for
    // anyone else one of the day's), else the first of those.
    QStringList own;
    QStringList all;
    for (const RoomInfo& room : m_rooms) {
        all << room.id;
        if (std::any_of(m_ownRooms.cbegin(), m_ownRooms.cend(), [&](const RoomInfo& o) { return o.id == room.id; }))
            own << room.id;
    }
    const QString id = toolkit::read<AuthProvider>()
                           .pickChoice(RememberedChoices::kPrayerRecapRoom, own.isEmpty() ? all : own)
                           .value_or(QString());
    // indexOf() gives -1 for an id that is not listed, also when nothing was picked; the maximum
    // turns that into 0, the first room. With ids a, b, c and the pick c, the index is 2.
    m_room = m_rooms.at(std::max<qsizetype>(0, all.indexOf(id)));
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> ReportingPrayerScreen::_pick()
{
    // The picker can outlast the screen, so the pointer is tested before any member is touched. A
    // cancelled picker returns no date and changes nothing. Today is the last day offered, so a
    // future day cannot be picked.
    QPointer<ReportingPrayerScreen> self(this);
    const std::optional<QDate> picked =
        co_await toolkit::showDatePicker(this, {.initialDate = m_shownDate,
                                                .firstDate = QDate(2020, 1, 1),
                                                .lastDate = platform::Services::clock().currentDate()});
    if (!self || !picked)
        co_return;
    showDay(*picked);
}

void ReportingPrayerScreen::chooseRoom(const QString& roomId)
{
    for (const RoomInfo& room : m_rooms)
        if (room.id == roomId) {
            m_room = room;
            toolkit::read<AuthProvider>().rememberChoice(RememberedChoices::kPrayerRecapRoom, roomId);
        }
    render();
}

// ---- Drawing ------------------------------------------------------------------------------------

void ReportingPrayerScreen::render()
{
    // While a read runs, and until one has succeeded, the frame shows the load cycle's state.
    if (!m_loaded || m_loads->isLoading())
        return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("prayerPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(8);

    auto* date = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("calendar_today"),
                                     m_shownDate.toString(QStringLiteral("dd/MM/yyyy")));
    date->setObjectName(QStringLiteral("prayerDate"));
    connect(date, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_pick()); });
    column->addWidget(date, 0, Qt::AlignLeft);

    if (!m_rooms.isEmpty()) {
        auto* choice = new toolkit::DropDown(QStringLiteral("Pilih Kamar"));
        choice->setObjectName(QStringLiteral("prayerRoomChoice"));
        for (const RoomInfo& room : m_rooms)
            choice->addItem(roomLine(room), room.id);
        // Selected before the connection below is made, so setting the initial entry cannot reach
        // the handler.
        choice->setCurrentIndex(choice->findData(m_room.id));
        connect(choice, &toolkit::DropDown::activated, this, [this, choice](int index) {
            const QString id = choice->comboBox()->itemData(index).toString();
            // Redrawing replaces the drop-down, so it happens after its signal returns.
            QMetaObject::invokeMethod(
                this, [this, id] { chooseRoom(id); }, Qt::QueuedConnection);
        });
        column->addWidget(choice);
    }
    if (!m_room.id.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new IconView(toolkit::Icon("home"), 16, material::kGrey600));
        line->addWidget(styledLabel(roomLine(m_room), toolkit::TextStyle::BodySmall, QStringLiteral("prayerRoomLine"),
                                    material::kGrey600),
                        1);
        column->addLayout(line);
    }

    // A day without marks, or without marks of the chosen room, says so instead of showing a bare
    // header row.
    const QList<PrayerAttendanceModel> shown = ofRoom(m_records, m_room.id);
    if (shown.isEmpty()) {
        column->addStretch(1);
        column->addWidget(
            styledLabel(QStringLiteral("Tidak ada data absen ibadah"), toolkit::TextStyle::BodyMedium, "emptyText"), 0,
            Qt::AlignCenter);
    } else {
        // The headers come from the chosen room's records alone, and the same list goes to rows(),
        // which keeps headers and cells in step.
        const QStringList headers = columns(shown);
        QList<ReportTable::Row> tableRows;
        for (const QList<Cell>& line : rows(shown, headers)) {
            ReportTable::Row row;
            for (const Cell& c : line)
                row << (c.chip ? ReportTable::Cell(new ReportStatusChip(c.text, *c.chip)) : ReportTable::Cell(c.text));
            tableRows << row;
        }
        QHash<int, Qt::Alignment> alignments;
        for (int c = 2; c < headers.size(); ++c)
            alignments.insert(c, Qt::AlignHCenter);
        auto* table = new ReportTable(headers, tableRows, {}, 12, alignments);
        table->setObjectName(QStringLiteral("prayerTable"));
        // 60 pixels plus 36 for each row and one more, capped at 640: ten students give 60 + 36 *
        // 11 = 456, and sixteen would give 672 and are held at 640.
        table->setMinimumHeight(std::min(640, 60 + 36 * int(tableRows.size() + 1)));
        column->addWidget(table);
    }
    column->addStretch(1);
    m_states->showPage(page);
}
