/*
 * Keeps loading and drawing apart. reads() hands the frame requests whose setters store their
 * results in optional members, and render() draws from those members once no load is running. An
 * empty optional stands for a failed read, which the builders turn into a dash or a failure text
 * with a retry. The page is built once, while its upper sections are rebuilt by fillSections()
 * after a load, a change of the signed-in user or a crossing of the width threshold. The last two
 * redraw from the stored results and send no requests.
 */
#include "screens/kepala_madrasah/kepala_madrasah_dashboard.h"
#include "widgets/badge.h"
#include "widgets/page_swap.h"

#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "services/admin_service.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/screen_frame.h"
#include "widgets/student_demographics_widget.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tile_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <functional>

namespace {

// What a counter shows when its read failed.
const QString kKmFailedValue = QStringLiteral("–");

// Ties a counter's look to the place its number comes from. The pointer to member lets one loop in
// buildCounters() pick a different statistics field for each row of the table.
struct KmCounter {
    const char* title;
    toolkit::Icon icon;
    QColor color;
    // The figure from the statistics; none for the links count.
    qint64 KmDashboardStats::*stat;
};

// The order here is the order on screen. A row with a null field pointer takes its number from
// m_links, so a further counter without a statistics field would show the links count too.
const KmCounter kKmCounters[] = {
    {"Total Siswa", toolkit::Icon("school"), material::kIndigo500, &KmDashboardStats::totalStudents},
    {"Tenaga Pendidik", toolkit::Icon("people"), material::kTeal500, &KmDashboardStats::totalUsers},
    {"Hafalan Bulan Ini", toolkit::Icon("menu_book"), material::kDeepPurple500, &KmDashboardStats::memorizationMonth},
    {"Prestasi", toolkit::Icon("emoji_events"), material::kAmber500, &KmDashboardStats::achievementCount},
    {"Jumlah Aset", toolkit::Icon("inventory_2"), material::kBrown500, &KmDashboardStats::assetCount},
    {"Link", toolkit::Icon("link"), material::kBlueGrey500, nullptr},
};

// Each entry holds the address of its route, so the path itself is not copied into this table.
const QuickActionEntry kKmActions[] = {
    {"Siswa Absen", toolkit::Icon("person_off"), material::kRed500, &AppRoutes::kepalaMadrasahStudentAbsent},
    {"Absensi Guru", toolkit::Icon("badge"), material::kTeal500, &AppRoutes::kepalaMadrasahTeacherAttendance},
    {"Perizinan", toolkit::Icon("assignment_late"), material::kOrange500, &AppRoutes::kepalaMadrasahPermission},
    {"Aset Kelas", toolkit::Icon("inventory_2"), material::kBrown500, &AppRoutes::adminAssets},
    {"Rekap Siswa Bermasalah & Prestasi", toolkit::Icon("warning"), material::kDeepOrange500,
     &AppRoutes::kepalaMadrasahSiswaBermasalah},
};

// One entry of a recent list: a flat outlined card with the title over the smaller subtitle.
QWidget* kmRecentTile(const QString& title, const QString& subtitle)
{
    // The card is made without a parent; the layout it is added to in kmRecentSection() takes it
    // into the widget tree, where it is owned.
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("recentTile"));
    card->setProperty("title", title);
    card->setProperty("subtitle", subtitle);
    card->setElevation(0);
    card->setBorderWidth(1);
    card->setBorderColor(material::kGrey300);
    card->setMarginHorizontal(0);
    card->setMarginVertical(3);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto* head = styledLabel(title, toolkit::TextStyle::BodyMedium, QStringLiteral("recentTileTitle"));
    head->setStyleSheet(QStringLiteral("font-weight: 600;"));
    head->setWordWrap(true);
    column->addWidget(head);
    auto* sub = styledLabel(subtitle, toolkit::TextStyle::BodySmall, QStringLiteral("recentTileSubtitle"));
    toolkit::setSecondaryText(sub);
    sub->setWordWrap(true);
    column->addWidget(sub);
    return card;
}

// Memorisations and achievements are both reduced to these two texts, so one section builder
// serves both lists.
struct KmRecentEntry {
    QString title;
    QString subtitle;
};

// A recent list: its heading, then the entries, the empty text, or the failure with a retry.
QWidget* kmRecentSection(const QString& name, const QString& title, toolkit::Icon icon,
                         const std::optional<QList<KmRecentEntry>>& entries, const QString& emptyText,
                         const QString& failureText, std::function<void()> retry)
{
    // The name does triple duty: it identifies the section and, with "Failure" or "Empty" added,
    // the widget shown in place of the entries, as in "recentAchievementsEmpty".
    auto* section = new QWidget;
    section->setObjectName(name);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(icon, 20, AppTheme::primary()));
    auto* label = styledLabel(title, toolkit::TextStyle::TitleSmall);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    heading->addWidget(label, 1);
    column->addLayout(heading);
    // The missing list has to be tested first, because the later branches dereference the
    // optional. A list that is present but has no rows means the read succeeded, so it gets the
    // empty text and no retry.
    if (!entries)
        column->addWidget(summaryLoadFailure(failureText, name + QStringLiteral("Failure"), std::move(retry)));
    else if (entries->isEmpty())
        column->addWidget(styledLabel(emptyText, toolkit::TextStyle::BodySmall, name + QStringLiteral("Empty")));
    else
        for (const KmRecentEntry& e : *entries)
            column->addWidget(kmRecentTile(e.title, e.subtitle));
    // The stretch takes up spare height, so a short list keeps its entries directly under the
    // heading.
    column->addStretch(1);
    return section;
}

} // namespace

// The frame is made before the provider is watched, because the callback dereferences m_frame.
KepalaMadrasahDashboard::KepalaMadrasahDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KepalaMadrasahService>(supabase::SupabaseClient::instance()))
    , m_admin(std::make_unique<AdminService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("kepalaMadrasahDashboard"));
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Kepala Madrasah")});
    // The greeting follows the signed-in user.
    toolkit::watch<AuthProvider>(this, [this] {
        // A redraw during a load would be wasted: render() refills the sections when the load is
        // over, and fillSections() reads the user afresh each time.
        if (!m_frame->isLoading())
            fillSections();
    });
    // Both callbacks capture this, which holds because the frame is a member and is destroyed
    // along with the dashboard.
    m_frame->setReads({.reads = [this] { return reads(); }, .draw = [this] { render(); }});
}

bool KepalaMadrasahDashboard::isLoading() const { return m_frame->isLoading(); }

// Defined here and not in the header, since AdminService and ScreenFrame are only forward declared
// there and unique_ptr needs the complete types to delete them.
KepalaMadrasahDashboard::~KepalaMadrasahDashboard() = default;

QString KepalaMadrasahDashboard::_capitalizeName(const QString& text)
{
    // Splitting on single blanks yields an empty part between two neighbouring blanks, and joining
    // puts both back: "SITI  aminah" becomes "SITI", "", "aminah" and then "Siti  Aminah". A
    // hyphen does not start a new word, so "al-FATIH" becomes "Al-fatih".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// Runs the whole load again, not just the read whose failure text was clicked, so parts that had
// succeeded are fetched anew as well.
void KepalaMadrasahDashboard::retry() { m_frame->reload(); }

// Calling a service method already starts its request, as QCoro tasks run eagerly, so all five are
// under way before the vector is returned. Each entry joins a label, a guarded request and the
// setter for one member. Since _safeCall() turns an exception into an empty optional, one failing
// request leaves the others untouched. The returned optional always holds a vector.
std::optional<std::vector<DashboardRead>> KepalaMadrasahDashboard::reads()
{
    // Each part is what this load gives: none after its read failed (shown in its place).
    std::vector<DashboardRead> reads;
    // The setter assigns even when the result is empty, so a failed reload replaces earlier
    // figures with none and the counters fall back to the dash.
    reads.push_back(dashboardRead(QStringLiteral("Statistik"), _safeCall(m_service->getDashboardStats()),
                                  [this](std::optional<KmDashboardStats> stats) { m_stats = std::move(stats); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Hafalan"), _safeCall(m_service->getRecentMemorizations()),
                      [this](std::optional<QList<MemorizationModel>> rows) { m_memorizations = std::move(rows); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Prestasi"), _safeCall(m_service->getRecentAchievements()),
                      [this](std::optional<QList<StudentRecordModel>> rows) { m_achievements = std::move(rows); }));
    reads.push_back(dashboardRead(QStringLiteral("Tenaga Pendidik"), _safeCall(m_service->getTeachers()),
                                  [this](std::optional<QList<KmTeacher>> rows) { m_teachers = std::move(rows); }));
    // The links count comes from the admin service and not from the statistics, so its counter can
    // fail or succeed independently of the other five.
    reads.push_back(dashboardRead(QStringLiteral("Link"), _safeCall(m_admin->getLinksCount()),
                                  [this](std::optional<int> links) { m_links = links; }));
    return reads;
}

// The frame calls this to draw, and it has to cope with both states: a load still running, and
// stored results ready to show.
void KepalaMadrasahDashboard::render()
{
    if (m_frame->isLoading()) {
        m_frame->showLoading();
        return;
    }
    // m_sections doubles as the mark that the page exists, because buildPage() sets it. Later
    // loads skip this step and only refill the sections, which keeps the demographics block and
    // its figures alive.
    if (!m_sections)
        m_frame->showPage(buildPage());
    fillSections();
    m_frame->showPage();
}

void KepalaMadrasahDashboard::resizeEvent(QResizeEvent* event)
{
    toolkit::Scaffold::resizeEvent(event);
    // The comparison is strict: 600 pixels still counts as narrow, 601 as wide.
    const bool wide = width() > 600;
    // Dragging a window edge sends many resize events, and rebuilding the sections is only
    // worthwhile when the layout changes. Going from 580 to 590 stops here, while 590 to 610 goes
    // on.
    if (wide == m_wide)
        return;
    // The flag is stored even when no page exists yet, so the first fill already uses the right
    // layout.
    m_wide = wide;
    if (m_sections)
        fillSections();
}

// Splits the page into a part that is redrawn and a part that stays. The demographics block sits
// beside the sections widget and not inside m_sections, otherwise fillSections() would clear it on
// every redraw.
QWidget* KepalaMadrasahDashboard::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 6, 0, 24);
    column->setSpacing(8);
    auto* sections = new QWidget;
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(8);
    column->addWidget(sections);

    // Made once: it loads by itself when first shown and keeps its figures through reloads.
    column->addWidget(dashboardSectionTitle(QStringLiteral("Demografi Siswa")));
    m_demographics = new StudentDemographicsWidget(
        []() -> QCoro::Task<QList<StudentModel>> {
            // The service is a local of the coroutine, and awaiting here keeps it alive until the
            // students have arrived. Returning the inner task directly would destroy the service
            // while its request was still running. The lambda captures nothing, so the coroutine
            // does not depend on the lambda object or the dashboard.
            ReportingService service(supabase::SupabaseClient::instance());
            co_return co_await service.getStudents();
        },
        QStringLiteral("Demografi Siswa"));
    column->addWidget(dashboardPadded(m_demographics));
    column->addStretch(1);
    return page;
}

void KepalaMadrasahDashboard::fillSections()
{
    // Before the first page is built there is nothing to fill; a change of user can reach this
    // point that early.
    if (!m_sections)
        return;
    // The old parts must go first, as each call would otherwise append another full set below
    // them.
    clearLayoutLater(m_sections);
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    // With nobody signed in the name is empty, and the header is still built.
    const QString name = user ? _capitalizeName(user->fullName) : QString();
    auto* header = new DashboardHeader(QStringLiteral("Assalamu’alaikum,"), name,
                                       QStringLiteral("Pantauan seluruh aktivitas madrasah"));
    header->setObjectName(QStringLiteral("dashboardHeader"));
    header->setProperty("name", name);
    m_sections->addWidget(header);

    m_sections->addWidget(dashboardSectionTitle(QStringLiteral("Ringkasan Madrasah")));
    m_sections->addWidget(buildCounters());
    m_sections->addWidget(dashboardSectionTitle(QStringLiteral("Monitoring")));
    m_sections->addWidget(dashboardPadded(quickActionTiles(this, kKmActions, 12)));
    m_sections->addWidget(buildRecent());
    m_sections->addWidget(dashboardSectionTitle(QStringLiteral("Tenaga Pendidik")));
    m_sections->addWidget(buildTeachers());
}

QWidget* KepalaMadrasahDashboard::buildCounters() const
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("countsGrid"));
    grid->setProperty("columns", m_wide ? 4 : 2);
    const int columns = m_wide ? 4 : 2;
    // Its columns and the counters' proportion; a still wider window adds columns.
    auto* cells = new toolkit::TileGrid(grid, {.columns = columns,
                                               .maxTileWidth = toolkit::kStatTileMaxWidth,
                                               .aspectRatio = m_wide ? 2.2 : 2.0,
                                               .spacing = 0});
    cells->setContentsMargins(12, 0, 12, 0);
    for (const KmCounter& counter : kKmCounters) {
        // Starts as the dash and is replaced only when the counter's own source is present. With
        // m_stats empty and m_links at 12, five counters show the dash and the last shows "12". A
        // count of zero is a real result and shows "0".
        QString value = kKmFailedValue;
        if (counter.stat && m_stats)
            value = QString::number((*m_stats).*counter.stat);
        else if (!counter.stat && m_links)
            value = QString::number(*m_links);
        auto* card = new StatCard(QString::fromUtf8(counter.title), value, counter.icon, counter.color);
        card->setObjectName(QStringLiteral("counter"));
        card->setProperty("title", QString::fromUtf8(counter.title));
        card->setProperty("value", value);
        cells->addWidget(card);
    }
    return grid;
}

QWidget* KepalaMadrasahDashboard::buildRecent()
{
    // Copied into both sections, so either retry button reloads the dashboard.
    auto again = [this] { retry(); };
    std::optional<QList<KmRecentEntry>> memorizations;
    if (m_memorizations) {
        // Creating the list before the loop keeps the two cases apart: no rows gives a present,
        // empty list and the empty text, while a failed read leaves the optional unset and gives
        // the failure text.
        memorizations.emplace();
        // Surah "Al-Mulk", juz 29, verses 1 to 5 and student "AHMAD fauzi" give the title "Al-Mulk
        // (29)" and the subtitle "Ahmad Fauzi • ayat 1-5". A missing student name becomes "-".
        for (const MemorizationModel& m : *m_memorizations)
            memorizations->append({m.surah + QStringLiteral(" (") + QString::number(m.juz) + QStringLiteral(")"),
                                   (m.studentName ? _capitalizeName(*m.studentName) : QStringLiteral("-"))
                                       + QStringLiteral(" • ayat ") + QString::number(m.fromAyat) + QStringLiteral("-")
                                       + QString::number(m.toAyat)});
    }
    std::optional<QList<KmRecentEntry>> achievements;
    if (m_achievements) {
        achievements.emplace();
        // An empty title is replaced by "-", but a student name that is present and empty stays
        // empty, because only a missing one gets the dash.
        for (const StudentRecordModel& r : *m_achievements)
            achievements->append({r.title.isEmpty() ? QStringLiteral("-") : r.title,
                                  r.studentName ? _capitalizeName(*r.studentName) : QStringLiteral("-")});
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("recentSections"));
    box->setProperty("sideBySide", m_wide);
    // The cast gives both branches a common type; pointers to the two layout classes do not
    // convert to each other.
    QBoxLayout* layout = m_wide ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    // Both sections get stretch 1 and so equal shares of the row, and the top alignment keeps a
    // shorter list level with its neighbour's heading.
    layout->addWidget(kmRecentSection(QStringLiteral("recentMemorizations"), QStringLiteral("Hafalan Terbaru"),
                                      toolkit::Icon("menu_book"), memorizations,
                                      QStringLiteral("Tidak ada data hafalan"), QStringLiteral("Gagal memuat hafalan"),
                                      again),
                      1, Qt::AlignTop);
    layout->addWidget(kmRecentSection(QStringLiteral("recentAchievements"), QStringLiteral("Prestasi Terbaru"),
                                      toolkit::Icon("emoji_events"), achievements,
                                      QStringLiteral("Tidak ada data prestasi"),
                                      QStringLiteral("Gagal memuat prestasi"), again),
                      1, Qt::AlignTop);
    return box;
}

QWidget* KepalaMadrasahDashboard::buildTeachers()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("teacherGroups"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(6);
    // This check must precede the next one, which dereferences the optional.
    if (!m_teachers) {
        column->addWidget(summaryLoadFailure(QStringLiteral("Gagal memuat tenaga pendidik"),
                                             QStringLiteral("teachersFailure"), [this] { retry(); }));
        return box;
    }
    if (m_teachers->isEmpty()) {
        column->addWidget(styledLabel(QStringLiteral("Belum ada data tenaga pendidik"), toolkit::TextStyle::BodySmall,
                                      QStringLiteral("teachersEmpty")));
        return box;
    }
    // The service sorts by role key, so each group follows the one before.
    QString role;
    toolkit::FlowLayout* flow = nullptr;
    for (const KmTeacher& teacher : *m_teachers) {
        // A null flow forces a heading for the first teacher even if that role is empty and so
        // equals the initial value of role. After that only a change of role opens a group: roles
        // a, a, b give two headings with two chips and one. The comparison looks at the previous
        // teacher alone, so an unsorted list would repeat headings.
        if (!flow || teacher.role != role) {
            role = teacher.role;
            auto* heading =
                styledLabel(Roles::label(role), toolkit::TextStyle::LabelLarge, QStringLiteral("roleGroup"));
            heading->setProperty("role", role);
            column->addWidget(heading);
            auto* chips = new QWidget;
            chips->setObjectName(QStringLiteral("roleChips"));
            chips->setProperty("role", role);
            flow = new toolkit::FlowLayout(chips, 6, 6);
            flow->setContentsMargins(0, 0, 0, 4);
            column->addWidget(chips);
        }
        // The class is appended after the name has been capitalised, so its own spelling survives:
        // "siti aminah" with class "7A" becomes "Siti Aminah (7A)", where capitalising the whole
        // text would give "(7a)". Other roles show no class even if one is set.
        QString text = _capitalizeName(teacher.fullName.value_or(QStringLiteral("-")));
        if (teacher.role == QStringLiteral("wali_kelas") && teacher.className && !teacher.className->isEmpty())
            text += QStringLiteral(" (") + *teacher.className + QStringLiteral(")");
        // The member's chip in the role's colour on a faint tint of it, after the initial's disc.
        QWidget* chip = iconBadge({.text = text,
                                   .objectName = QStringLiteral("staffChip"),
                                   .textName = QStringLiteral("staffChipText"),
                                   .ink = Roles::color(teacher.role),
                                   .initial = InitialAvatar::initialOf(text),
                                   .look = {.groundAlpha = 26,
                                            .radius = 14,
                                            .padX = 10,
                                            .padY = 3,
                                            .style = toolkit::TextStyle::LabelMedium,
                                            .outlined = true}});
        chip->setProperty("text", text);
        flow->addWidget(chip);
    }
    return box;
}
