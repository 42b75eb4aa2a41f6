/*
 * Shows a homeroom teacher the day's figures of the class, a table of students with records or
 * warnings, and tiles that lead to the other screens. The ScreenFrame is given reads(), which
 * finds the class once and then hands over the queries of statsReads(), and drawLoaded(), which
 * collects the failures and calls render(). The queries write their results into the shared
 * Figures, and buildPage() makes a whole new page from it on each draw. The free functions above
 * the class methods each build one section from plain values and keep no state.
 */
#include "screens/wali_kelas/wali_kelas_dashboard.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/bk_layanan_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "providers/auth_provider.h"
#include "providers/student_provider.h"
#include "services/reporting_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/report_table.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tile_grid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

// Filled by the callbacks of statsReads(), which hold a reference to this object, so it must not
// be replaced while reads are running. It starts at zeros and empty lists, which is what the page
// shows for a teacher without a class.
struct WaliKelasDashboard::Figures {
    int students = 0;
    int verified = 0;
    int unverified = 0;
    int waitingPermissions = 0;
    int achievements = 0;
    int misconduct = 0;
    int links = 0;
    qint64 cashBalance = 0;
    qint64 assetItems = 0;
    int todayAttendance = 0;
    QList<PermissionRequestModel> todayPermissions;
    QList<SkorsingModel> todaySkorsing;
    QList<StudentRecordModel> records;
    QList<BkLayananModel> counselling;
};

namespace {

// `label` in `color` (the text's own when invalid) and `weight` (the style's own when 0).
void toneHomeroomLabel(QLabel* label, const QColor& color, int weight = 0)
{
    QString sheet;
    if (color.isValid())
        sheet += QStringLiteral("color: %1;").arg(dashboardCssColor(color));
    // The space parts this rule from the colour; without a colour it would lead the sheet, and
    // trimmed() removes it. setStyleSheet() replaces whatever sheet the label had, so colour and
    // weight have to be set in one call.
    if (weight > 0)
        sheet += QStringLiteral(" font-weight: %1;").arg(weight);
    label->setStyleSheet(sheet.trimmed());
}

// One figure of the summary: a flat stat card without margins of its own, since the grid spaces
// them; "label" and "value" as properties.
QWidget* homeroomMetricCard(const QString& labelText, const QString& value, toolkit::Icon icon, const QColor& color)
{
    auto* card = new StatCard(labelText, value, icon, color);
    card->setObjectName(QStringLiteral("miniCard"));
    card->setProperty("label", labelText);
    card->setProperty("value", value);
    card->setMarginHorizontal(0);
    card->setMarginVertical(0);
    return card;
}

// A progress bar 8 high with rounded ends, filled to `ratio`.
class RatioBar : public QWidget {
public:
    RatioBar(double ratio, const QColor& color) : m_ratio(ratio), m_color(color) { setFixedHeight(8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(material::kGrey200);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // A ratio of 0 leaves the grey track alone, and anything over 1 is held at the full width.
        // A bar 200 wide at 0.25 is filled for 50. The corner radius of 4 is half the fixed
        // height, which rounds the ends.
        if (m_ratio > 0) {
            p.setBrush(m_color);
            p.drawRoundedRect(QRectF(0, 0, width() * std::min(1.0, m_ratio), height()), 4, 4);
        }
    }

private:
    double m_ratio;
    QColor m_color;
};

QWidget* verificationProgress(int verified, int unverified)
{
    // The share is taken of verified plus unverified, and a total of 0 gives 0 instead of a
    // division by zero. 24 verified and 6 unverified make 24 / 30 = 0.8: green, "24 dari 30" and
    // "80%".
    const int total = verified + unverified;
    const double ratio = total == 0 ? 0.0 : double(verified) / total;
    // The colour goes by the exact ratio, while the text below is rounded. 43 of 54 is about
    // 0.796, so it reads "80%" but is still orange; green begins at 0.8 itself and orange at 0.5.
    const QColor color = ratio >= 0.8 ? material::kGreen500 : ratio >= 0.5 ? material::kOrange500 : material::kRed500;
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("verificationProgress"));
    card->setProperty("ratio", ratio);
    card->setProperty("barColor", color.name());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* shield = new QLabel;
    shield->setPixmap(toolkit::iconPixmap(toolkit::Icon("verified_user"), material::kGreen500, 20));
    head->addWidget(shield);
    auto* title = styledLabel(QStringLiteral("Verifikasi Data"), toolkit::TextStyle::TitleSmall);
    toneHomeroomLabel(title, QColor(), 600);
    head->addWidget(title, 1);
    auto* count = styledLabel(QStringLiteral("%1 dari %2").arg(verified).arg(total), toolkit::TextStyle::BodySmall,
                              QStringLiteral("verificationCount"));
    toolkit::setSecondaryText(count);
    head->addWidget(count);
    column->addLayout(head);
    column->addWidget(new RatioBar(ratio, color));
    auto* percent = styledLabel(QStringLiteral("%1%").arg(std::lround(ratio * 100)), toolkit::TextStyle::LabelSmall,
                                QStringLiteral("verificationPercent"));
    toolkit::setSecondaryText(percent);
    percent->setAlignment(Qt::AlignRight);
    column->addWidget(percent);
    return card;
}

// One line of today's card: a coloured bar, the name over the detail, the badge.
QWidget* todayLine(const QString& name, const QString& detail, const QString& badge, const QColor& color)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("todayLine"));
    line->setProperty("badge", badge);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    auto* bar = new QWidget;
    bar->setFixedWidth(3);
    // A plain QWidget does not paint its palette's window colour by itself when it has a parent,
    // so without this the bar would not show its colour.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, color);
    bar->setPalette(palette);
    row->addWidget(bar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The name and the detail (a suspension's reason can be long) wrap, so the card keeps to a
    // phone's width.
    QLabel* nameLabel = styledLabel(name, toolkit::TextStyle::TitleSmall, QStringLiteral("todayName"));
    nameLabel->setWordWrap(true);
    texts->addWidget(nameLabel);
    auto* detailLabel = styledLabel(detail, toolkit::TextStyle::BodySmall, QStringLiteral("todayDetail"));
    detailLabel->setWordWrap(true);
    toolkit::setSecondaryText(detailLabel);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    auto* badgeLabel = styledLabel(badge, toolkit::TextStyle::LabelSmall, QStringLiteral("todayBadge"));
    badgeLabel->setStyleSheet(QStringLiteral("color: %1; background: %2; font-weight: 600; padding: 2px 6px;")
                                  .arg(dashboardCssColor(color), dashboardCssColor(material::withAlpha(color, 20))));
    row->addWidget(badgeLabel, 0, Qt::AlignVCenter);
    return line;
}

QWidget* todayPermissionsSection(const QList<PermissionRequestModel>& permissions,
                                 const QList<SkorsingModel>& suspensions)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("todayPermissions"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("event"), material::kOrange500, 20));
    head->addWidget(icon);
    // The title counts permissions and suspensions together, so 3 permissions and 1 suspension
    // read "Izin Hari Ini (4)".
    auto* title = styledLabel(QStringLiteral("Izin Hari Ini (%1)").arg(permissions.size() + suspensions.size()),
                              toolkit::TextStyle::TitleSmall, QStringLiteral("todayTitle"));
    toneHomeroomLabel(title, QColor(), 600);
    head->addWidget(title, 1);
    column->addLayout(head);
    for (const PermissionRequestModel& p : permissions) {
        // Both times go through toWib() before they are formatted, and only hours and minutes are
        // shown, so a return on another day cannot be told from this line.
        const QString detail = formatDateTime(toWib(p.departureTime), QStringLiteral("HH:mm")) + QStringLiteral(" → ")
                               + formatDateTime(toWib(p.expectedReturnTime), QStringLiteral("HH:mm"))
                               + QStringLiteral(" · ") + PermissionRequestModel::reasonLabel(p.reason);
        // Two statuses have a badge of their own: "menunggu" gives "Belum" and "terlambat" gives
        // "Telat". Any other status, a new one included, falls to the green "OK", so a status that
        // needs attention must get its own branch here. A missing name leaves the name label
        // empty.
        if (p.status == QStringLiteral("menunggu"))
            column->addWidget(
                todayLine(p.studentName.value_or(QString()), detail, QStringLiteral("Belum"), material::kOrange500));
        else if (p.status == QStringLiteral("terlambat"))
            column->addWidget(
                todayLine(p.studentName.value_or(QString()), detail, QStringLiteral("Telat"), material::kRed500));
        else
            column->addWidget(
                todayLine(p.studentName.value_or(QString()), detail, QStringLiteral("OK"), material::kGreen500));
    }
    for (const SkorsingModel& s : suspensions) {
        QString detail = QStringLiteral("Skorsing ") + s.tanggalMulai.toString(QStringLiteral("dd/MM"))
                         + QStringLiteral(" → ") + s.tanggalSelesai.toString(QStringLiteral("dd/MM"));
        // The separator is added together with the reason, so a suspension with none ends after
        // its dates, as in "Skorsing 03/02 → 05/02".
        if (s.alasan && !s.alasan->isEmpty())
            detail += QStringLiteral(" · ") + *s.alasan;
        column->addWidget(
            todayLine(s.studentName.value_or(QString()), detail, QStringLiteral("Skorsing"), material::kBlueGrey700));
    }
    return card;
}

QWidget* rekapSiswaSection(const QList<WaliKelasDashboard::RekapSiswaRow>& rows)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("rekapSiswa"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("table_chart"), AppTheme::primary(), 20));
    head->addWidget(icon);
    auto* title = styledLabel(QStringLiteral("Rekap Siswa"), toolkit::TextStyle::TitleMedium);
    toneHomeroomLabel(title, QColor(), 700);
    head->addWidget(title, 1);
    column->addLayout(head);
    auto* card = new toolkit::Card;
    card->setMarginHorizontal(0);
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(8, 8, 8, 8);
    // Reached even though buildPage() tests its lists before calling: a class whose counselling
    // carries no warning and which has no records gives a list that is not empty but a recap
    // without rows.
    if (rows.isEmpty()) {
        auto* none = styledLabel(QStringLiteral("Tidak ada data siswa bermasalah atau prestasi"),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("rekapEmpty"));
        toolkit::setSecondaryText(none);
        none->setAlignment(Qt::AlignCenter);
        box->addWidget(none);
    } else {
        QList<ReportTable::Row> cells;
        // Numbers the rows from 1 in the order they come, which is the name order of buildRekap().
        // A warning such as "sp1" is shown as "SP1", and a student without one gets "-".
        int position = 0;
        for (const WaliKelasDashboard::RekapSiswaRow& r : rows)
            cells.append({QString::number(++position), r.name, QString::number(r.pelanggaran),
                          QString::number(r.prestasi),
                          r.peringatan.isEmpty() ? QStringLiteral("-") : r.peringatan.toUpper()});
        auto* table =
            new ReportTable({QStringLiteral("No"), QStringLiteral("Nama"), QStringLiteral("Pelanggaran"),
                             QStringLiteral("Prestasi"), QStringLiteral("Peringatan")},
                            cells,
                            {{0, ReportTable::ColumnWidth::fixed(35)},
                             {1, ReportTable::ColumnWidth::content()},
                             // "Pelanggaran" and "Prestasi" whole at this size: a little wider than 80 and 65.
                             {2, ReportTable::ColumnWidth::fixed(96)},
                             {3, ReportTable::ColumnWidth::fixed(72)},
                             {4, ReportTable::ColumnWidth::fixed(80)}},
                            12);
        table->setObjectName(QStringLiteral("rekapTable"));
        // As tall as its rows: the page scrolls, not the table.
        table->setFixedHeight(table->table()->sizeHint().height() + 8);
        box->addWidget(table);
    }
    column->addWidget(card);
    return section;
}

QWidget* homeroomQuickActions(QWidget* context)
{
    // A static table, built on the first call and reused on later draws. The entries hold the
    // address of their route and not a copy of it.
    static const QuickActionEntry actions[] = {
        {"Presensi", toolkit::Icon("checklist"), material::kLightBlue500, &AppRoutes::waliKelasAttendance},
        {"Verifikasi", toolkit::Icon("verified"), material::kGreen500, &AppRoutes::waliKelasVerification},
        {"Izin", toolkit::Icon("checklist"), material::kOrange500, &AppRoutes::waliKelasPermissions},
        {"Rekap Izin", toolkit::Icon("bar_chart"), material::kBlue500, &AppRoutes::waliKelasPermissionReport},
        {"Izin Baru", toolkit::Icon("add_circle"), material::kTeal500, &AppRoutes::waliKelasCreatePermission},
        {"Buku", toolkit::Icon("menu_book"), material::kIndigo500, &AppRoutes::waliKelasAssignBooks},
        {"Arsip", toolkit::Icon("inventory_2"), material::kPurple500, &AppRoutes::waliKelasBookArchive},
        {"Prestasi", toolkit::Icon("emoji_events"), material::kAmber500, &AppRoutes::waliKelasAchievements},
        {"Hafalan", toolkit::Icon("menu_book"), material::kDeepPurple500, &AppRoutes::waliKelasMemorization},
        {"Kas", toolkit::Icon("account_balance"), material::kTeal500, &AppRoutes::waliKelasCash},
        {"Aset", toolkit::Icon("inventory"), material::kBrown500, &AppRoutes::waliKelasAssets},
        {"Catatan", toolkit::Icon("warning"), material::kRed500, &AppRoutes::waliKelasMisconduct},
        {"Pemetaan BK", toolkit::Icon("explore"), material::kTeal500, &AppRoutes::waliKelasBkProgram},
        {"Cetak", toolkit::Icon("picture_as_pdf"), material::kDeepOrange500, &AppRoutes::waliKelasPdfReport},
        {"Perkembangan", toolkit::Icon("timeline"), material::kIndigo500, &AppRoutes::waliKelasProgressReport},
        {"Laporan WA", toolkit::Icon("chat"), material::kGreen500, &AppRoutes::waliKelasMonthlyWaReport},
    };
    // Tiles 140 wide that wrap onto as many lines as the width needs, 6 apart both ways.
    return dashboardPadded(quickActionTiles(context, actions, 6));
}

// The position in this list is the rank of a warning, from "peringatan" at 0 to "do" at 4, and
// _highestPeringatan() compares these positions. The order therefore matters, and so does the
// spelling: indexOf() tells capitals apart, so "SP1" would not be found.
const QStringList& ladder()
{
    static const QStringList steps{QStringLiteral("peringatan"), QStringLiteral("sp1"), QStringLiteral("sp2"),
                                   QStringLiteral("sp3"), QStringLiteral("do")};
    return steps;
}

} // namespace

// The limits belong to the later greeting: 11:59 is still "Pagi", 12:00 is "Siang", 16:59 is
// "Siang" and 17:00 is "Malam". The hours after midnight count as morning.
QString WaliKelasDashboard::_greeting(const QTime& time)
{
    if (time.hour() < 12)
        return QStringLiteral("Selamat Pagi");
    if (time.hour() < 17)
        return QStringLiteral("Selamat Siang");
    return QStringLiteral("Selamat Malam");
}

QString WaliKelasDashboard::_highestPeringatan(const QString& current, const QString& candidate)
{
    // A row's warning off the ladder (none included) gives way to any warning; one on the ladder
    // only to a higher one.
    const qsizetype mine = ladder().indexOf(current);
    const qsizetype theirs = ladder().indexOf(candidate);
    // From "sp1" (1) to "sp3" (3) the candidate wins; from "sp2" (2) to "peringatan" (0) the
    // current one stays. An unknown candidate has position -1, so it can replace nothing on the
    // ladder, but it does replace an empty or equally unknown warning. Equal steps keep the
    // current one.
    return mine < 0 || theirs > mine ? candidate : current;
}

QList<WaliKelasDashboard::RekapSiswaRow> WaliKelasDashboard::buildRekap(const QList<StudentRecordModel>& records,
                                                                        const QList<BkLayananModel>& services)
{
    // Merges both sources into one row per student id. A student with two "pelanggaran" records,
    // one other record and services warning "sp1" and then "peringatan" ends as 2, 1 and "sp1".
    // `rows` keeps the order in which students first appear and `index` finds their row.
    QList<RekapSiswaRow> rows;
    QHash<QString, qsizetype> index;
    // Returns the student's row, adding it at the first mention. The name comes from that first
    // mention, or is "-" when it was missing or empty. The hash keeps positions because append()
    // may move the rows in memory; for the same reason a returned reference holds only until the
    // next call.
    const auto rowOf = [&](const QString& id, const std::optional<QString>& name) -> RekapSiswaRow& {
        auto it = index.constFind(id);
        if (it == index.constEnd()) {
            rows.append({id, name && !name->isEmpty() ? *name : QStringLiteral("-")});
            it = index.insert(id, rows.size() - 1);
        }
        return rows[*it];
    };
    for (const StudentRecordModel& record : records) {
        if (record.studentId.isEmpty())
            continue;
        RekapSiswaRow& row = rowOf(record.studentId, record.studentName);
        // Just "pelanggaran" is told apart; a record of any other type is counted as `prestasi`.
        if (record.type == QStringLiteral("pelanggaran"))
            ++row.pelanggaran;
        else
            ++row.prestasi;
    }
    for (const BkLayananModel& service : services) {
        // studentIds and studentNames are read side by side by position. With three ids and two
        // names the third student gets an empty name, which rowOf() turns into "-" if the student
        // is new. An empty id is skipped, yet still takes up its position, so the names after it
        // stay in step.
        for (qsizetype i = 0; i < service.studentIds.size(); ++i) {
            const QString& id = service.studentIds[i];
            if (id.isEmpty())
                continue;
            const QString name = i < service.studentNames.size() ? service.studentNames[i] : QString();
            RekapSiswaRow& row = rowOf(id, name);
            // The row exists by now even when the service carries no warning. Such a row may have
            // nothing to report, which is why the rows are sifted below.
            const QString warning = service.jenisPeringatan.value_or(QString());
            if (!warning.isEmpty())
                row.peringatan = _highestPeringatan(row.peringatan, warning);
        }
    }
    QList<RekapSiswaRow> kept;
    for (const RekapSiswaRow& row : rows) {
        if (row.pelanggaran > 0 || row.prestasi > 0 || !row.peringatan.isEmpty())
            kept.append(row);
    }
    // Names are compared without regard to case. Students with the same name, such as several
    // shown as "-", keep the order in which they were first seen.
    std::stable_sort(kept.begin(), kept.end(), [](const RekapSiswaRow& a, const RekapSiswaRow& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return kept;
}

WaliKelasDashboard::WaliKelasDashboard(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<WaliKelasService>())
    , m_reporting(std::make_unique<ReportingService>())
    , m_figures(std::make_unique<Figures>())
{
    setObjectName(QStringLiteral("waliKelasDashboard"));
    // Made before the watch and before the first render(), because both ask m_frame whether it is
    // loading.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Dashboard Wali Kelas"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    // A change of the signed-in user redraws the header's name. During a load it is passed over,
    // as drawLoaded() renders with the current user once the reads are done.
    toolkit::watch<AuthProvider>(this, [this] {
        if (!m_frame->isLoading())
            render();
    });
    m_frame->setReads({.readsAfterCheck = [this] { return reads(); },
                       .draw = [this] { drawLoaded(); },
                       .noticePrefix = QStringLiteral("Gagal memuat data: ")});
    render();
}

bool WaliKelasDashboard::isLoading() const { return m_frame->isLoading(); }

WaliKelasDashboard::~WaliKelasDashboard() = default;

// The class first (once: a refresh reads only its figures), then the figures of the class.
QCoro::Task<std::optional<std::vector<DashboardRead>>> WaliKelasDashboard::reads()
{
    QPointer<WaliKelasDashboard> self(this);
    // A copy, so the id stays valid through the class lookup even if the user signs out meanwhile.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return std::nullopt;
    // m_class stays empty in three cases: not looked up yet, looked up and none assigned, or the
    // lookup failed. The first and the last go on to a lookup; the second ends here, so a teacher
    // without a class causes no further query.
    if (!m_class) {
        // Without a class a refresh has nothing to read, unless the lookup itself failed.
        if (m_classLookedUp && !m_classFailure)
            co_return std::nullopt;
        m_classFailure.reset();
        try {
            std::optional<ClassModel> found = co_await m_service->getMyClass(user->id);
            // The dashboard may have been closed during the wait, so `self` is tested before any
            // member is touched, on this path and in the handler below.
            if (!self)
                co_return std::nullopt;
            m_class = std::move(found);
        } catch (const std::exception& e) {
            if (!self)
                co_return std::nullopt;
            // The page still shows (without a class) with the failure and a retry.
            m_class.reset();
            m_classFailure = QStringLiteral("Kelas: ") + failureText(e);
        }
        m_classLookedUp = true;
        // An empty list and not nullopt: the lookup has just ended, and drawLoaded() still has to
        // put its outcome on the page, be it "no class" or a failure.
        if (!m_class)
            co_return std::vector<DashboardRead>{};
        // Started when the class is first found and not waited for, so the figures do not depend
        // on it. A later refresh already has m_class and does not come through here.
        toolkit::fireAndForget(toolkit::read<StudentProvider>().loadStudents(m_class->id));
    }
    co_return statsReads(m_class->id);
}

void WaliKelasDashboard::drawLoaded()
{
    // The failures of the figures come from the frame. The class lookup is not among the reads
    // handed to it, so its failure is added here, at the top of the list, with its own notice
    // under the same prefix.
    m_loadErrors = m_frame->failures();
    if (m_classFailure) {
        m_loadErrors.prepend(*m_classFailure);
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat data: ") + *m_classFailure);
    }
    render();
}

std::vector<DashboardRead> WaliKelasDashboard::statsReads(const QString& classId)
{
    // The callbacks write straight into *m_figures through this reference and do not draw. The
    // page changes when drawLoaded() runs, so a figure that arrives early is not seen on its own.
    WaliKelasService& s = *m_service;
    Figures& f = *m_figures;
    // All thirteen are in flight together; every figure that arrived replaces its old value, a
    // failed one keeps it.
    std::vector<DashboardRead> reads;
    reads.push_back(dashboardRead(QStringLiteral("Siswa"), s.getStudentsByClass(classId),
                                  [&f](const auto& rows) { f.students = int(rows.size()); }));
    reads.push_back(
        dashboardRead(QStringLiteral("Verifikasi"), s.getVerificationSummary(classId), [&f](const auto& summary) {
            f.verified = summary.value(QStringLiteral("verified"));
            f.unverified = summary.value(QStringLiteral("unverified"));
        }));
    // Of the permission summary just the waiting ones are kept, and these are what the "Izin" tile
    // shows.
    reads.push_back(dashboardRead(QStringLiteral("Izin"), s.getPermissionSummary(classId), [&f](const auto& summary) {
        f.waitingPermissions = summary.value(QStringLiteral("menunggu"));
    }));
    reads.push_back(dashboardRead(QStringLiteral("Prestasi"), s.getAchievementCount(classId),
                                  [&f](int count) { f.achievements = count; }));
    reads.push_back(dashboardRead(QStringLiteral("Catatan"), s.getMisconductCount(classId),
                                  [&f](int count) { f.misconduct = count; }));
    // The one query that takes no class: its count is not limited to the teacher's students.
    reads.push_back(dashboardRead(QStringLiteral("Link"), s.getLinksCount(), [&f](int count) { f.links = count; }));
    reads.push_back(dashboardRead(QStringLiteral("Kas"), s.getCashBalance(classId),
                                  [&f](auto balance) { f.cashBalance = balance; }));
    reads.push_back(dashboardRead(QStringLiteral("Aset"), s.getTotalAssetItems(classId),
                                  [&f](int count) { f.assetItems = count; }));
    reads.push_back(dashboardRead(QStringLiteral("Izin hari ini"), s.getTodayPermissions(classId),
                                  [&f](auto rows) { f.todayPermissions = std::move(rows); }));
    reads.push_back(dashboardRead(QStringLiteral("Skorsing hari ini"), s.getTodaySkorsing(classId),
                                  [&f](auto rows) { f.todaySkorsing = std::move(rows); }));
    reads.push_back(dashboardRead(QStringLiteral("Presensi"), s.getTodayAttendanceCount(classId),
                                  [&f](auto count) { f.todayAttendance = count; }));
    // These records and the counselling services read after them feed buildRekap() together. If
    // one of the two fails, the table is drawn from the new half and the last good copy of the
    // other.
    reads.push_back(dashboardRead(QStringLiteral("Catatan siswa"), s.getStudentRecords(classId),
                                  [&f](auto rows) { f.records = std::move(rows); }));
    reads.push_back(dashboardRead(QStringLiteral("Layanan BK"), m_reporting->getBkKonseling(classId, 500),
                                  [&f](auto rows) { f.counselling = std::move(rows); }));
    return reads;
}

// Rebuilds the page from the present state, whichever event called for it. The refresh button
// needs a class as well as a finished load; after a failed class lookup the way to try again is
// the retry on the error card.
void WaliKelasDashboard::render()
{
    m_frame->refreshAction()->setVisible(!m_frame->isLoading() && m_class.has_value());
    if (m_frame->isLoading()) {
        m_frame->showLoading();
        return;
    }
    m_frame->showPage(buildPage());
}

QWidget* WaliKelasDashboard::buildPage()
{
    const Figures& f = *m_figures;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(8);

    if (!m_loadErrors.isEmpty()) {
        // What failed, and a retry; the figures that arrived show below.
        column->addWidget(loadErrorCard(m_loadErrors, [this] { m_frame->reload(); }));
    }

    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    const QString subtitle =
        m_class ? QStringLiteral("%1 (%2)").arg(m_class->name, m_class->code) : QStringLiteral("Belum ada kelas");
    // The greeting is worked out when the page is drawn, so a page left open past noon keeps
    // "Selamat Pagi" until the next render().
    auto* header = new DashboardHeader(_greeting(wibNow().time()), user ? user->fullName : QString(), subtitle,
                                       QStringLiteral("Wali Kelas"));
    header->setObjectName(QStringLiteral("dashboardHeader"));
    header->setProperty("subtitle", subtitle);
    column->addWidget(header);

    auto* ringkasan = new DashboardSectionTitle(QStringLiteral("Ringkasan"));
    ringkasan->setContentsMargins(16, 8, 16, 0);
    column->addWidget(ringkasan);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("metricsGrid"));
    auto* cells = new toolkit::TileGrid(grid, {.columns = 3, .maxTileWidth = 220, .spacing = 8});
    cells->setContentsMargins(16, 0, 16, 0);
    // The tiles are drawn with or without a class. "Verif" and "Presensi" are set against the
    // count from the student read, while the progress card further down adds up the verification
    // summary. These are separate reads, so after a failure in one of them the two totals can
    // differ.
    const struct {
        const char* label;
        QString value;
        toolkit::Icon icon;
        QColor color;
    } metrics[] = {
        {"Siswa", QString::number(f.students), toolkit::Icon("people"), material::kBlue500},
        {"Izin", QString::number(f.waitingPermissions), toolkit::Icon("checklist"), material::kOrange500},
        {"Prestasi", QString::number(f.achievements), toolkit::Icon("emoji_events"), material::kGreen500},
        {"Aset", QString::number(f.assetItems), toolkit::Icon("inventory"), material::kIndigo400},
        {"Kas", formatMoney(f.cashBalance, MoneyForm::Dotted), toolkit::Icon("account_balance_wallet"),
         material::kTeal600},
        {"Verif", QStringLiteral("%1/%2").arg(f.verified).arg(f.students), toolkit::Icon("verified_user"),
         material::kCyan500},
        {"Presensi", QStringLiteral("%1/%2").arg(f.todayAttendance).arg(f.students), toolkit::Icon("checklist"),
         material::kLightBlue500},
        {"Catatan", QString::number(f.misconduct), toolkit::Icon("warning"), material::kRed500},
        {"Link", QString::number(f.links), toolkit::Icon("link"), material::kBlueGrey500},
    };
    for (const auto& metric : metrics)
        cells->addWidget(homeroomMetricCard(QString::fromUtf8(metric.label), metric.value, metric.icon, metric.color));
    column->addWidget(grid);

    // These sections make sense only for a class, so a teacher without one goes from the figures
    // straight to the menu. Today's card is left out when there is neither a permission nor a
    // suspension.
    if (m_class) {
        column->addWidget(verificationProgress(f.verified, f.unverified));
        if (!f.todayPermissions.isEmpty() || !f.todaySkorsing.isEmpty())
            column->addWidget(todayPermissionsSection(f.todayPermissions, f.todaySkorsing));
        // Tests the raw lists and not the finished recap, so a class with counselling but no
        // warnings still gets the section, with its line for an empty table.
        if (!f.records.isEmpty() || !f.counselling.isEmpty())
            column->addWidget(rekapSiswaSection(buildRekap(f.records, f.counselling)));
    }

    auto* menu = new DashboardSectionTitle(QStringLiteral("Menu Cepat"));
    menu->setContentsMargins(16, 8, 16, 0);
    column->addWidget(menu);
    column->addWidget(homeroomQuickActions(this));
    // Takes up the spare height, so that a short page keeps its sections together at the top
    // instead of spreading them.
    column->addStretch(1);
    return page;
}
