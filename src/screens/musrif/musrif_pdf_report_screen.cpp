/*
 * Makes PDF reports on the students of the signed-in boarding supervisor, from a menu built out of
 * one static table. A tapped card comes back as its kind: permissions go straight to generation,
 * the other kinds first pass through a bottom sheet that yields a period key. Generation reads the
 * student ids, then the records of those ids, cuts dated records to the period in memory, renders
 * them and opens the PDF options. Kinds and period keys are plain strings that tie the tables to
 * the branches, so both ends must change together.
 */
#include "screens/musrif/musrif_pdf_report_screen.h"

#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "services/realtime_service.h"
#include "widgets/load_cycle.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One menu card and the report behind it. `kind` is the key that open() gets back; `label` is the
// name used in the period sheet's title and the busy text, so "Laporan Ngaji" on the card is
// "Ngaji" there.
struct PdfReportKind {
    const char* title;
    const char* subtitle;
    QColor colour;
    toolkit::Icon icon;
    const char* kind;
    const char* label;
};

// A new kind needs its own branch in _generate(): without one the student ids are read, the file
// name stays empty and no PDF is shown.
const PdfReportKind kPdfReportKinds[] = {
    {"Laporan Perizinan", "Rekap semua izin perpulangan santri kamar Anda", material::kOrange500,
     toolkit::Icon("assignment_turned_in"), "permission", "Laporan Perizinan"},
    {"Laporan Hafalan", "Pilih periode: Hari / Minggu / Bulan / Semester", material::kDeepPurple500,
     toolkit::Icon("auto_stories"), "memorization", "Hafalan"},
    {"Laporan Ngaji", "Pilih periode: Hari / Minggu / Bulan / Semester", material::kTeal500, toolkit::Icon("menu_book"),
     "ngaji", "Ngaji"},
    {"Laporan Hafalan Doa", "Pilih periode: Hari / Minggu / Bulan / Semester", material::kGreen500,
     toolkit::Icon("volunteer_activism"), "doa", "Hafalan Doa"},
};

// The period sheet's entries: key, text and icon; "Semua Data" in grey, the others in the report's colour.
const struct {
    // Has to be a key that _resolvePeriod() knows, because any other one becomes all data there.
    const char* key;
    const char* text;
    toolkit::Icon icon;
} kPdfPeriods[] = {
    {"hari", "Hari Ini", toolkit::Icon("today")},
    {"minggu", "Minggu Ini", toolkit::Icon("date_range")},
    {"bulan", "Bulan Ini", toolkit::Icon("calendar_month")},
    {"semester", "Semester Ini", toolkit::Icon("school")},
    {"semua", "Semua Data", toolkit::Icon("all_inclusive")},
};

QList<PdfReportMenuScreen::Report> boardingReportCards()
{
    QList<PdfReportMenuScreen::Report> cards;
    for (const PdfReportKind& report : kPdfReportKinds)
        cards.append({QString::fromLatin1(report.kind), report.icon, report.colour, QString::fromUtf8(report.title),
                      QString::fromUtf8(report.subtitle)});
    return cards;
}

// The page of a supervisor without students in his rooms.
QWidget* noRoomsView()
{
    auto* none = new QLabel(QStringLiteral("Anda belum ditugaskan ke kamar manapun.\nHubungi admin."));
    none->setObjectName(QStringLiteral("noStudentsText"));
    none->setAlignment(Qt::AlignCenter);
    return none;
}

// Keeps, in their order, the records dated from `start` up to but not including `end`. `dateOf`
// turns a record into a QDateTime, as the models hold their dates differently. All data is a range
// too, so callers need no special case for it.
template <typename Record, typename DateOf>
QList<Record> inPeriod(const QList<Record>& records, const MusrifPdfReportScreen::Period& period, DateOf dateOf)
{
    QList<Record> kept;
    for (const Record& r : records) {
        const QDateTime when = dateOf(r);
        if (when >= period.start && when < period.end)
            kept << r;
    }
    return kept;
}

} // namespace

MusrifPdfReportScreen::Period MusrifPdfReportScreen::_resolvePeriod(const QString& key)
{
    const QDateTime now = platform::Services::clock().now();
    // The clock is read once, so that the start, end and label of a period cannot come from two
    // sides of a midnight.
    const QDate today = now.date();
    const auto at = [](const QDate& day) { return QDateTime(day, QTime(0, 0)); };
    if (key == QStringLiteral("hari"))
        return {key, at(today), at(today.addDays(1)),
                QStringLiteral("Hari Ini (") + formatDate(today, QStringLiteral("dd MMM yyyy")) + QLatin1Char(')')};
    if (key == QStringLiteral("minggu")) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 1 - 3 = -2
        // days, a Sunday 1 - 7 = -6, a Monday stays. The range ends at the next Monday, excluded,
        // while the label names the Sunday, monday + 6.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {key, at(monday), at(monday.addDays(7)),
                QStringLiteral("Minggu ") + formatDate(monday, QStringLiteral("dd MMM")) + QStringLiteral(" – ")
                    + formatDate(monday.addDays(6), QStringLiteral("dd MMM yyyy"))};
    }
    if (key == QStringLiteral("bulan")) {
        // Starting from the first keeps addMonths() clear of short months, and it carries the
        // year: December 2025 gives 1 December 2025 up to 1 January 2026.
        const QDate first(today.year(), today.month(), 1);
        return {key, at(first), at(first.addMonths(1)),
                QStringLiteral("Bulan ") + formatDate(today, QStringLiteral("MMMM yyyy"))};
    }
    if (key == QStringLiteral("semester")) {
        const int y = today.year();
        // July to December is semester 1, labelled with both years: October 2025 gives 1 July 2025
        // up to 1 January 2026, "Semester 1 (2025/2026)". March 2026 falls through to 1 January up
        // to 1 July 2026, "Semester 2 (2026)".
        if (today.month() >= 7)
            return {key, at(QDate(y, 7, 1)), at(QDate(y + 1, 1, 1)),
                    QStringLiteral("Semester 1 (%1/%2)").arg(y).arg(y + 1)};
        return {key, at(QDate(y, 1, 1)), at(QDate(y, 7, 1)), QStringLiteral("Semester 2 (%1)").arg(y)};
    }
    // The key returned is "semua" whatever was asked for, so that fileNameFor() and the label test
    // in _generate() treat an unknown key as all data.
    return {QStringLiteral("semua"), at(QDate(2020, 1, 1)), at(QDate(2100, 1, 1)), QStringLiteral("Semua Data")};
}

QString MusrifPdfReportScreen::fileNameFor(const QString& base, const QString& key)
{
    return base + (key == QStringLiteral("semua") ? QString() : QStringLiteral("_") + key) + QStringLiteral(".pdf");
}

MusrifPdfReportScreen::MusrifPdfReportScreen(QWidget* parent)
    : PdfReportMenuScreen({.objectName = QStringLiteral("musrifPdfReportScreen"),
                           .reports = boardingReportCards(),
                           .none = noRoomsView()},
                          parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_pdf(std::make_unique<PdfReportService>())
{
    // A change that arrives while a report is being made is ignored here, not kept for later.
    RealtimeService::current().addListener(this, [this] {
        if (!isBusy())
            loads()->reload();
    });
}

MusrifPdfReportScreen::~MusrifPdfReportScreen() = default;

QCoro::Task<bool> MusrifPdfReportScreen::readScope()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Without a session there are no students to report on.
    if (!user)
        co_return false;
    // The service is copied into the coroutine, and after the await only locals are used, so
    // resuming does not depend on the screen.
    MusrifService service = m_service;
    const QList<StudentModel> students = co_await service.getMyStudents(user->id);
    co_return !students.isEmpty();
}

void MusrifPdfReportScreen::open(const QString& kind)
{
    for (const PdfReportKind& report : kPdfReportKinds) {
        if (kind != QLatin1String(report.kind))
            continue;
        const QString label = QString::fromUtf8(report.label);
        // Permissions skip the sheet and take the default period "semua". An unknown kind matches
        // no row and does nothing.
        if (kind == QStringLiteral("permission"))
            toolkit::fireAndForget(_generate(kind, label));
        else
            toolkit::fireAndForget(_showPeriodPicker(report.colour, kind, label));
    }
}

// Shows the periods as a bottom sheet, waits until it closes and passes the tapped key to
// _generate(). The arguments are taken by value because open() starts this without waiting for it.
QCoro::Task<> MusrifPdfReportScreen::_showPeriodPicker(QColor colour, QString kind, QString label)
{
    QPointer<MusrifPdfReportScreen> self(this);
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("periodSheet"));
    auto* column = new QVBoxLayout(sheet);
    QLabel* title = styledLabel(QStringLiteral("Pilih Periode ") + label, toolkit::TextStyle::TitleMedium,
                                QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(title);
    column->addWidget(new toolkit::Divider);
    QString chosen;
    for (const auto& period : kPdfPeriods) {
        const bool all = qstrcmp(period.key, "semua") == 0;
        const QColor tint = all ? QColor(material::kGrey600) : colour;
        auto* entry = new toolkit::Button(toolkit::Button::Kind::Text, period.icon, QString::fromUtf8(period.text));
        entry->setObjectName(QStringLiteral("period_") + QString::fromLatin1(period.key));
        // In a Qt style sheet the "::" of a namespaced class is written "--".
        entry->setStyleSheet(
            QStringLiteral("toolkit--Button { text-align: left; padding: 10px; color: %1; }").arg(tint.name()));
        // `chosen` is captured by reference and lives in this coroutine's frame, which stays alive
        // while the sheet is awaited; each entry holds its own copy of its key.
        connect(entry, &QPushButton::clicked, sheet, [sheet, &chosen, k = QString::fromLatin1(period.key)] {
            chosen = k;
            sheet->accept();
        });
        column->addWidget(entry);
    }
    co_await toolkit::showBottomSheet(this, sheet);
    const QString key = chosen;
    sheet->deleteLater();
    // A sheet closed without a tap leaves the key empty, and no report is made.
    if (!self || key.isEmpty())
        co_return;
    co_await _generate(kind, label, key);
}

// Reads, filters, renders and previews one report inside writeFlow(), which gets the busy switch
// and the failure options. `self` is checked after the service reads, because the screen can be
// destroyed while they are pending.
QCoro::Task<> MusrifPdfReportScreen::_generate(QString kind, QString label, QString period)
{
    QPointer<MusrifPdfReportScreen> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    MusrifService service = m_service;
    PdfReportService* pdf = m_pdf.get();
    const auto busy = [this, label](bool on) {
        if (on)
            setBusy(true, QStringLiteral("Membuat ") + label + QStringLiteral("..."));
        else
            setBusy(false);
    };
    // The body captures the locals by reference; that holds because this coroutine awaits the
    // flow, keeping them alive until it ends. Without a signed-in user the body does nothing.
    co_await writeFlow(this, {.busy = busy, .failureDurationMs = 5000, .plainFailure = true}, [&]() -> QCoro::Task<> {
        if (user) {
            const QStringList ids = co_await service.getMyStudentIds(user->id);
            if (!self)
                co_return;
            // Resolved after the ids are read, so "today" is the day at this point, not at the
            // tap.
            const Period p = _resolvePeriod(period);
            // All data carries no label, so the renderer gets nullopt in place of "Semua Data".
            const std::optional<QString> periodLabel =
                p.key == QStringLiteral("semua") ? std::nullopt : std::optional<QString>(p.label);
            QByteArray bytes;
            QString fileName;
            if (kind == QStringLiteral("permission")) {
                const QList<PermissionRequestModel> permissions = co_await service.getPermissions(ids);
                if (!self)
                    co_return;
                bytes = co_await pdf->generatePermissionReportFromData(permissions);
                fileName = PdfReportService::musrifPermissionReportFileName();
            } else if (kind == QStringLiteral("memorization")) {
                const QList<MemorizationModel> all = co_await service.getMemorizations(ids);
                if (!self)
                    co_return;
                // The model has a bare date, so it is set to local midnight, the same form as the
                // period's bounds. In the week from Monday 9 June 2025, a record of Sunday the
                // 15th is kept and one of the 16th, equal to `end`, is dropped.
                bytes = co_await pdf->generateMemorizationReportFromData(
                    inPeriod(all, p, [](const MemorizationModel& m) { return QDateTime(m.date, QTime(0, 0)); }),
                    periodLabel);
                fileName = fileNameFor(QStringLiteral("laporan_hafalan_musrif"), p.key);
            } else if (kind == QStringLiteral("ngaji")) {
                const QList<QuranReadingModel> all = co_await service.getQuranReadings(ids);
                if (!self)
                    co_return;
                bytes = co_await pdf->generateQuranReadingReportFromData(
                    inPeriod(all, p, [](const QuranReadingModel& r) { return QDateTime(r.date, QTime(0, 0)); }),
                    periodLabel);
                fileName = fileNameFor(QStringLiteral("laporan_ngaji_musrif"), p.key);
            } else if (kind == QStringLiteral("doa")) {
                const QList<DoaMemorizationModel> all = co_await service.getDoaMemorizationsByStudents(ids);
                if (!self)
                    co_return;
                // A doa record's date has a time of day: 23:30 on the last day still counts,
                // because `end` is the midnight after it.
                bytes = co_await pdf->generateDoaMemorizationReportFromData(
                    inPeriod(all, p, [](const DoaMemorizationModel& d) { return d.date.toLocalTime(); }), periodLabel);
                fileName = fileNameFor(QStringLiteral("laporan_hafalan_doa_musrif"), p.key);
            }
            if (!self)
                co_return;
            // The file name doubles as the sign that a branch above matched `kind`.
            if (!fileName.isEmpty()) {
                // Changes the busy text directly, within the same flow; the screen is busy
                // already.
                setBusy(true, QStringLiteral("Membuka preview..."));
                co_await PdfReportActions::showPdfOptions(this, bytes, fileName);
            }
        }
    });
}
