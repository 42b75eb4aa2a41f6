#include "screens/wali_kelas/pdf_report_screen.h"

#include "config/routes.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "screens/shared/widgets/report_menu.h"
#include "services/musrif_service.h"
#include "widgets/app_drawer.h"
#include "widgets/busy_layer.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// One entry of the menu; without a kind it opens the progress report.
struct ClassReport {
    const char* title;
    const char* subtitle;
    toolkit::Icon icon;
    QColor colour;
    const char* kind;
    const char* label;
    const char* fileName;
};

const ClassReport kClassReports[] = {
    {"Laporan Keseluruhan", "Ringkasan data siswa, verifikasi, izin, prestasi, pelanggaran & link",
     toolkit::Icon("dashboard"), material::kIndigo500, "overall", "Laporan Keseluruhan", "laporan_keseluruhan.pdf"},
    {"Laporan Perizinan", "Rekap semua izin perpulangan siswa", toolkit::Icon("checklist"), material::kBlue500,
     "permission", "Laporan Perizinan", "laporan_perizinan.pdf"},
    {"Laporan Catatan", "Prestasi dan catatan pelanggaran siswa", toolkit::Icon("emoji_events"), material::kAmber500,
     "notes", "Laporan Catatan", "laporan_catatan.pdf"},
    {"Laporan Verifikasi Data", "Status verifikasi data setiap siswa", toolkit::Icon("verified_user"),
     material::kGreen500, "verification", "Laporan Verifikasi", "laporan_verifikasi.pdf"},
    {"Laporan Keuangan", "Rekap pemasukan, pengeluaran & saldo kas kelas", toolkit::Icon("account_balance_wallet"),
     material::kTeal500, "cash", "Laporan Keuangan", "laporan_keuangan.pdf"},
    {"Laporan Aset", "Inventarisasi aset kelas & kondisi barang", toolkit::Icon("inventory_2"), material::kBrown500,
     "asset", "Laporan Aset", "laporan_aset.pdf"},
    {"Laporan Hafalan", "Rekap hafalan Al-Qur'an siswa", toolkit::Icon("menu_book"), material::kPurple500,
     "memorization", "Laporan Hafalan", "laporan_hafalan.pdf"},
    {"Laporan Ngaji", "Rekap catatan ngaji Al-Qur'an / Juz Amma siswa", toolkit::Icon("book"), material::kCyan500,
     "ngaji", "Laporan Ngaji", "laporan_ngaji.pdf"},
    {"Laporan Hafalan Doa", "Rekap hafalan doa-doa siswa", toolkit::Icon("bookmark"), material::kPink500, "doa",
     "Laporan Hafalan Doa", "laporan_hafalan_doa.pdf"},
    {"Laporan Buku", "Distribusi buku, status pengembalian & kondisi", toolkit::Icon("book"), material::kDeepOrange500,
     "book", "Laporan Buku", "laporan_buku.pdf"},
    {"Rekap Perkembangan Siswa", "Per semester, 1 siswa 1 halaman: absensi, prestasi, BK, keterlambatan & diagram",
     toolkit::Icon("timeline"), material::kDeepPurple500, nullptr, nullptr, nullptr},
};

} // namespace

QString PdfReportScreen::fileNameFor(const QString& kind)
{
    for (const ClassReport& r : kClassReports)
        if (r.kind && kind == QLatin1String(r.kind))
            return QString::fromLatin1(r.fileName);
    return QString();
}

// ---- Building -----------------------------------------------------------------------------------

PdfReportScreen::PdfReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("pdfReportScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Cetak Laporan PDF")));
    setDrawer(new AppDrawer);

    auto* body = new QWidget;
    auto* layers = new QStackedLayout(body);
    layers->setStackingMode(QStackedLayout::StackAll);
    auto* content = new QWidget;
    m_states = new QStackedLayout(content);
    m_states->addWidget(new LoadingWidget);
    auto* none = new QWidget;
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->addStretch(1);
    noneColumn->addWidget(new IconView(toolkit::Icon("warning"), 56, material::kOrange500), 0, Qt::AlignHCenter);
    QLabel* noneText = styledLabel(QStringLiteral("Anda belum ditugaskan ke kelas manapun.\nHubungi admin."),
                                   toolkit::TextStyle::BodyLarge, QStringLiteral("noClassText"));
    noneText->setAlignment(Qt::AlignCenter);
    noneColumn->addWidget(noneText);
    noneColumn->addStretch(1);
    m_states->addWidget(none);

    QList<ReportMenuEntry> entries;
    for (const ClassReport& report : kClassReports) {
        const QString kind = report.kind ? QString::fromLatin1(report.kind) : QString();
        const QString label = report.label ? QString::fromLatin1(report.label) : QString();
        const auto open = [this, kind, label] {
            if (m_busy)
                return;
            if (kind.isEmpty()) {
                if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
                    toolkit::fireAndForget([](toolkit::Navigator* n) -> QCoro::Task<> {
                        co_await n->pushNamed(AppRoutes::waliKelasProgressReport);
                    }(navigator));
                return;
            }
            toolkit::fireAndForget(_generate(kind, label));
        };
        entries.append({kind.isEmpty() ? QStringLiteral("progress") : kind, report.icon, report.colour,
                        QString::fromUtf8(report.title), QString::fromUtf8(report.subtitle), open});
    }
    QScrollArea* scroll = reportMenu(entries);
    m_states->addWidget(scroll);
    layers->addWidget(content);
    m_busyLayer = new BusyLayer;
    layers->addWidget(m_busyLayer);
    setBody(body);
    render();
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_loadClassId()); });
}

PdfReportScreen::~PdfReportScreen() = default;

void PdfReportScreen::render()
{
    m_states->setCurrentIndex(m_loading ? 0 : m_classId ? 2 : 1);
    m_busyLayer->setBusy(m_busy, m_busyLayer->stepText());
}

void PdfReportScreen::setBusy(bool busy, const QString& message)
{
    m_busy = busy;
    m_busyLayer->setBusy(busy, message);
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> PdfReportScreen::_loadClassId()
{
    QPointer<PdfReportScreen> self(this);
    // A failed lookup is not shown: the screen says the teacher has no class.
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(m_service);
    if (self && found.klass)
        m_classId = found.klass->id;
    if (!self)
        co_return;
    m_loading = false;
    render();
}

// ---- Reports ------------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportScreen::generate(const QString& kind, const QString& classId)
{
    PdfReportService pdf;
    if (kind == QLatin1String("overall"))
        co_return co_await pdf.generateOverallReport(classId);
    if (kind == QLatin1String("permission"))
        co_return co_await pdf.generatePermissionReport(classId);
    if (kind == QLatin1String("notes"))
        co_return co_await pdf.generateNotesReport(classId);
    if (kind == QLatin1String("verification"))
        co_return co_await pdf.generateVerificationReport(classId);
    if (kind == QLatin1String("cash"))
        co_return co_await pdf.generateCashReport(classId);
    if (kind == QLatin1String("asset"))
        co_return co_await pdf.generateAssetReport(classId);
    if (kind == QLatin1String("memorization"))
        co_return co_await pdf.generateMemorizationReport(classId);
    if (kind == QLatin1String("ngaji"))
        co_return co_await pdf.generateQuranReadingReport(classId);
    if (kind == QLatin1String("book"))
        co_return co_await pdf.generateBookReport(classId);
    // "doa": the class's students, then their prayer memorisations (no request without students).
    WaliKelasService service = m_service;
    QStringList ids;
    for (const StudentModel& s : co_await service.getStudentsByClass(classId))
        ids << s.id;
    MusrifService musrif(service.client());
    co_return co_await pdf.generateDoaMemorizationReportFromData(co_await musrif.getDoaMemorizationsByStudents(ids));
}

QCoro::Task<> PdfReportScreen::_generate(QString kind, QString label)
{
    QPointer<PdfReportScreen> self(this);
    if (!m_classId)
        co_return;
    setBusy(true, QStringLiteral("Membuat ") + label + QStringLiteral("..."));
    const QString fileName = fileNameFor(kind);
    try {
        const QByteArray bytes = co_await generate(kind, *m_classId);
        if (!self)
            co_return;
        setBusy(true, QStringLiteral("Membuka preview..."));
        const QString action = co_await PdfReportService::chooseReportAction(this, QStringLiteral("Cetak Laporan"));
        if (!self)
            co_return;
        PdfReportService pdf;
        if (action == QLatin1String("preview")) {
            co_await pdf.previewPdf(bytes);
        } else if (action == QLatin1String("share")) {
            co_await pdf.sharePdf(bytes, fileName);
        } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
            const QString path = co_await pdf.savePdf(bytes, fileName);
            if (action == QLatin1String("save_open"))
                co_await pdf.openPdf(path);
            if (self)
                SnackBarHelper::lasting(this, QStringLiteral("Tersimpan di ") + path, QStringLiteral("Buka"), [path] {
                    toolkit::fireAndForget([](QString file) -> QCoro::Task<> {
                        try {
                            PdfReportService opener;
                            co_await opener.openPdf(file);
                        } catch (const std::exception&) {
                            // A file removed meanwhile: nothing to say.
                        }
                    }(path));
                });
        }
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e), 3000);
    }
    if (self)
        setBusy(false);
}
