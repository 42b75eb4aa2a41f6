/*
 * Builds a menu of class reports from one table, kClassReports, which also decides how a chosen
 * kind is opened, which maker builds its PDF and what its file is called. readScope looks up the
 * teacher's class and sets m_classId, without which _generate returns at once. open sends the one
 * entry without a kind to a route and hands the others to _generate, which makes the bytes, asks
 * for an action and then previews, shares or saves them. Both readScope and _generate take a
 * QPointer first, because the screen can be closed while they wait.
 */
#include "screens/wali_kelas/pdf_report_screen.h"

#include "config/routes.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/musrif_service.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

using ClassReportMaker = QCoro::Task<QByteArray> (PdfReportService::*)(QString classId);

// One entry of the menu; without a kind it opens the progress report. The doa report, which is
// made from the class's prayer memorisations, has no maker of its own.
struct ClassReport {
    const char* title;
    const char* subtitle;
    toolkit::Icon icon;
    QColor colour;
    // Null marks the progress entry, which open sends to a route. The other rows need a kind of
    // their own, since the lookups stop at the first match.
    const char* kind;
    // Goes into the busy text: "Laporan Aset" reads "Membuat Laporan Aset...".
    const char* label;
    const char* fileName;
    // Called on a local PdfReportService in generate; a null maker on a row with a kind leads to
    // the doa path there.
    ClassReportMaker make;
};

// The row order is the order in which the cards are handed to the menu. Titles, subtitles and
// labels are decoded as UTF-8, kinds and file names as Latin-1, so those two must stay plain
// ASCII.
const ClassReport kClassReports[] = {
    {"Laporan Keseluruhan", "Ringkasan data siswa, verifikasi, izin, prestasi, pelanggaran & link",
     toolkit::Icon("dashboard"), material::kIndigo500, "overall", "Laporan Keseluruhan", "laporan_keseluruhan.pdf",
     &PdfReportService::generateOverallReport},
    {"Laporan Perizinan", "Rekap semua izin perpulangan siswa", toolkit::Icon("checklist"), material::kBlue500,
     "permission", "Laporan Perizinan", "laporan_perizinan.pdf", &PdfReportService::generatePermissionReport},
    {"Laporan Catatan", "Prestasi dan catatan pelanggaran siswa", toolkit::Icon("emoji_events"), material::kAmber500,
     "notes", "Laporan Catatan", "laporan_catatan.pdf", &PdfReportService::generateNotesReport},
    {"Laporan Verifikasi Data", "Status verifikasi data setiap siswa", toolkit::Icon("verified_user"),
     material::kGreen500, "verification", "Laporan Verifikasi", "laporan_verifikasi.pdf",
     &PdfReportService::generateVerificationReport},
    {"Laporan Keuangan", "Rekap pemasukan, pengeluaran & saldo kas kelas", toolkit::Icon("account_balance_wallet"),
     material::kTeal500, "cash", "Laporan Keuangan", "laporan_keuangan.pdf", &PdfReportService::generateCashReport},
    {"Laporan Aset", "Inventarisasi aset kelas & kondisi barang", toolkit::Icon("inventory_2"), material::kBrown500,
     "asset", "Laporan Aset", "laporan_aset.pdf", &PdfReportService::generateAssetReport},
    {"Laporan Hafalan", "Rekap hafalan Al-Qur'an siswa", toolkit::Icon("menu_book"), material::kPurple500,
     "memorization", "Laporan Hafalan", "laporan_hafalan.pdf", &PdfReportService::generateMemorizationReport},
    {"Laporan Ngaji", "Rekap catatan ngaji Al-Qur'an / Juz Amma siswa", toolkit::Icon("book"), material::kCyan500,
     "ngaji", "Laporan Ngaji", "laporan_ngaji.pdf", &PdfReportService::generateQuranReadingReport},
    {"Laporan Hafalan Doa", "Rekap hafalan doa-doa siswa", toolkit::Icon("bookmark"), material::kPink500, "doa",
     "Laporan Hafalan Doa", "laporan_hafalan_doa.pdf", nullptr},
    {"Laporan Buku", "Distribusi buku, status pengembalian & kondisi", toolkit::Icon("book"), material::kDeepOrange500,
     "book", "Laporan Buku", "laporan_buku.pdf", &PdfReportService::generateBookReport},
    {"Rekap Perkembangan Siswa", "Per semester, 1 siswa 1 halaman: absensi, prestasi, BK, keterlambatan & diagram",
     toolkit::Icon("timeline"), material::kDeepPurple500, nullptr, nullptr, nullptr, nullptr},
};

// The page of a teacher who leads no class.
QWidget* noClassView()
{
    // Made with every screen, before the class is known, because the base constructor takes it as
    // part of its setup.
    auto* none = new QWidget;
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->addStretch(1);
    noneColumn->addWidget(new IconView(toolkit::Icon("warning"), 56, material::kOrange500), 0, Qt::AlignHCenter);
    QLabel* noneText = styledLabel(QStringLiteral("Anda belum ditugaskan ke kelas manapun.\nHubungi admin."),
                                   toolkit::TextStyle::BodyLarge, QStringLiteral("noClassText"));
    noneText->setAlignment(Qt::AlignCenter);
    noneColumn->addWidget(noneText);
    noneColumn->addStretch(1);
    return none;
}

QList<PdfReportMenuScreen::Report> classReportCards()
{
    QList<PdfReportMenuScreen::Report> cards;
    // The entry without a kind gets the word "progress" here, and open compares with the same
    // word; the two must change together.
    for (const ClassReport& report : kClassReports)
        cards.append({report.kind ? QString::fromLatin1(report.kind) : QStringLiteral("progress"), report.icon,
                      report.colour, QString::fromUtf8(report.title), QString::fromUtf8(report.subtitle)});
    return cards;
}

// The teacher's class; a failed lookup is a failed load, not a teacher without a class.
QCoro::Task<std::optional<ClassModel>> readTeacherClass(WaliKelasService service)
{
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
    // The cut is by length, not by comparison: "Gagal memuat: timeout" loses its first 14
    // characters and becomes "timeout". It relies on the lookup starting each failure with exactly
    // this prefix.
    if (!found.failure.isEmpty())
        throw std::runtime_error(found.failure.mid(QStringLiteral("Gagal memuat: ").size()).toStdString());
    co_return found.klass;
}

} // namespace

// ---- Building -----------------------------------------------------------------------------------

PdfReportScreen::PdfReportScreen(QWidget* parent)
    : PdfReportMenuScreen(
        {.objectName = QStringLiteral("pdfReportScreen"), .reports = classReportCards(), .none = noClassView()}, parent)
    , m_service(supabase::SupabaseClient::instance())
{
}

PdfReportScreen::~PdfReportScreen() = default;

QString PdfReportScreen::fileNameFor(const QString& kind)
{
    // The progress entry is passed over, so "progress" gives an empty name, just like an unknown
    // kind.
    for (const ClassReport& r : kClassReports)
        if (r.kind && kind == QLatin1String(r.kind))
            return QString::fromLatin1(r.fileName);
    return QString();
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<bool> PdfReportScreen::readScope()
{
    QPointer<PdfReportScreen> self(this);
    const std::optional<ClassModel> klass = co_await readTeacherClass(m_service);
    // The screen was closed during the lookup, so m_classId may no longer be written.
    if (!self)
        co_return false;
    // Set anew on each load, so a teacher who has lost the class does not keep the old id. A
    // failed lookup throws before this line and leaves the id as it was.
    m_classId = klass ? std::optional<QString>(klass->id) : std::nullopt;
    co_return m_classId.has_value();
}

void PdfReportScreen::open(const QString& kind)
{
    // A kind that matches no row falls out of the loop and nothing happens.
    for (const ClassReport& report : kClassReports) {
        // The entry without a kind is settled first and never reaches the comparison below, which
        // would read its null kind.
        if (!report.kind) {
            if (kind != QLatin1String("progress"))
                continue;
            // The navigator is passed as a parameter because the lambda itself is gone once this
            // statement ends, while its coroutine may still be waiting; parameters are kept in the
            // coroutine's frame, captures are not.
            if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
                toolkit::fireAndForget([](toolkit::Navigator* n) -> QCoro::Task<> {
                    co_await n->pushNamed(AppRoutes::waliKelasProgressReport);
                }(navigator));
            return;
        }
        if (kind == QLatin1String(report.kind)) {
            toolkit::fireAndForget(_generate(kind, QString::fromUtf8(report.label)));
            return;
        }
    }
}

// ---- Reports ------------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportScreen::generate(const QString& kind, const QString& classId)
{
    PdfReportService pdf;
    // A maker found here ends the method. Whatever finds none goes on to the doa path below, so a
    // new row with a kind but no maker would come out as a doa report.
    for (const ClassReport& report : kClassReports)
        if (report.kind && report.make && kind == QLatin1String(report.kind))
            co_return co_await (pdf.*report.make)(classId);
    // "doa": the class's students, then their prayer memorisations (no request without students).
    WaliKelasService service = m_service;
    QStringList ids;
    for (const StudentModel& s : co_await service.getStudentsByClass(classId))
        ids << s.id;
    // Works through the same client as the class service.
    MusrifService musrif(service.client());
    // The inner wait comes first: the memorisations are fetched, then the PDF is made from them.
    co_return co_await pdf.generateDoaMemorizationReportFromData(co_await musrif.getDoaMemorizationsByStudents(ids));
}

QCoro::Task<> PdfReportScreen::_generate(QString kind, QString label)
{
    // Kind and label are taken by value, since open does not wait for this coroutine and its own
    // strings may be gone before the report is ready.
    QPointer<PdfReportScreen> self(this);
    if (!m_classId)
        co_return;
    const QString fileName = fileNameFor(kind);
    // Switches the busy display for writeFlow; the label is copied into it.
    const auto busy = [this, label](bool on) {
        if (on)
            setBusy(true, QStringLiteral("Membuat ") + label + QStringLiteral("..."));
        else
            setBusy(false);
    };
    // Capturing by reference works because this coroutine waits for writeFlow, so its locals last
    // as long as the inner one runs.
    co_await writeFlow(this, {.busy = busy, .failureDurationMs = 3000}, [&]() -> QCoro::Task<> {
        // The bytes are made once, before the question, and whichever action is chosen uses these
        // same bytes.
        const QByteArray bytes = co_await generate(kind, *m_classId);
        if (!self)
            co_return;
        // Replaces the "Membuat ..." text, as the report is ready by now and only the choice is
        // awaited.
        setBusy(true, QStringLiteral("Membuka preview..."));
        const QString action = co_await PdfReportActions::chooseReportAction(this, QStringLiteral("Cetak Laporan"));
        if (!self)
            co_return;
        PdfReportService pdf;
        // An answer that is none of the four words ends the flow without doing anything.
        if (action == QLatin1String("preview")) {
            co_await pdf.previewPdf(bytes);
        } else if (action == QLatin1String("share")) {
            co_await pdf.sharePdf(bytes, fileName);
        } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
            // Both save actions write the file first and share the notice below; "save_open" also
            // opens it in between. If the screen closes meanwhile the file is still written, and
            // only the notice is left out.
            const QString path = co_await pdf.savePdf(bytes, fileName);
            if (action == QLatin1String("save_open"))
                co_await pdf.openPdf(path);
            if (self)
                SnackBarHelper::lasting(this, QStringLiteral("Tersimpan di ") + path, QStringLiteral("Buka"), [path] {
                    // The button can be pressed long after this flow has ended, so the path is
                    // copied along.
                    toolkit::fireAndForget([](QString file) -> QCoro::Task<> {
                        // This runs outside writeFlow, so a failure has to be caught here.
                        try {
                            // A service of its own, because the one used for saving went away with
                            // the flow.
                            PdfReportService opener;
                            co_await opener.openPdf(file);
                        } catch (const std::exception&) {
                            // A file removed meanwhile: nothing to say.
                        }
                    }(path));
                });
        }
    });
}
