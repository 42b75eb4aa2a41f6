/*
 * Reads counselling programmes, of one class or of all, and draws them as cards under three fixed
 * category headings. Both _load() and _export() fetch through readPrograms() and keep the result
 * in m_programs, from which render() rebuilds the whole page; _load() goes through the load cycle,
 * while _export() reads directly and then hands its list to the PDF dialog. _preview() turns one
 * student's entry into text whose fields depend on the category. render() draws nothing until
 * m_loaded is set, which only a successful load does.
 */
#include "screens/shared/reporting_bk_program_screen.h"

#include "helpers/failure_text.h"
#include "services/pdf_report_service.h"
#include "services/reporting_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {

struct ProgramSection {
    const char* kategori;
    toolkit::Icon icon;
    QColor color;
};
// The array order is the order of the sections on the page. Each key is compared with a
// programme's stored kategori in render() and again in _preview(), so a category added here
// without a branch there would get the career line.
const ProgramSection kProgramSections[] = {
    {"peminatan", toolkit::Icon("insights"), material::kTeal500},
    {"studi", toolkit::Icon("school"), material::kIndigo500},
    {"karier", toolkit::Icon("work_history"), material::kDeepPurple500},
};

QString textOrDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : QStringLiteral("-");
}
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

// Each branch returns, so the order of the tests matters: "studi" with a jenjangSekolah is taken
// first, then any other "studi", and whatever is left gets the career line. Some optional fields
// are dropped when empty, others stand as "-" through textOrDash().
QString ReportingBkProgramScreen::_preview(const BkProgramSiswaModel& e, const QString& kategori)
{
    if (kategori == QStringLiteral("peminatan")) {
        QString text = QStringLiteral("Minat: ") + bkMinatLabel(e.minat);
        if (!e.testDilakukan.isEmpty()) {
            QStringList tests;
            for (const QString& t : e.testDilakukan)
                tests << bkTestLabel(t);
            text += QStringLiteral(" | Tes: ") + tests.join(QStringLiteral(", "));
        }
        if (present(e.hasilTest))
            text += QStringLiteral("\nHasil: ") + *e.hasilTest;
        return text;
    }
    // A set jenjangSekolah marks a plan for a further school, which has its own fields; without it
    // the plan is shown further down with a study programme and campus.
    if (kategori == QStringLiteral("studi") && e.jenjangSekolah) {
        QStringList lines{QStringLiteral("Jenjang: ") + bkJenjangSekolahLabel(e.jenjangSekolah)
                          + QStringLiteral(" | Sekolah: ") + textOrDash(e.sekolahTujuan)};
        if (e.jurusanSekolah)
            lines << QStringLiteral("Jurusan: ") + bkJurusanSekolahLabel(e.jurusanSekolah);
        // kabupaten counts only beside a province: with provinsi null it is not looked at. "Jawa
        // Barat" and "Bogor" give "Lokasi: Jawa Barat, Bogor"; two empty strings give no line.
        if (e.provinsi) {
            QStringList place;
            for (const std::optional<QString>& part : {e.provinsi, e.kabupaten})
                if (present(part))
                    place << *part;
            if (!place.isEmpty())
                lines << QStringLiteral("Lokasi: ") + place.join(QStringLiteral(", "));
        }
        if (present(e.kesimpulan))
            lines << QStringLiteral("Kesimpulan: ") + *e.kesimpulan;
        return lines.join(QLatin1Char('\n'));
    }
    if (kategori == QStringLiteral("studi")) {
        QString text = QStringLiteral("Prodi: ") + textOrDash(e.prodiPilihan) + QStringLiteral(" | Jurusan: ")
                       + textOrDash(e.jurusan) + QStringLiteral(" | Kampus: ") + textOrDash(e.namaKampus)
                       + QStringLiteral(" (") + textOrDash(e.lokasiKampus) + QStringLiteral(") | Jalur: ")
                       + bkJalurLabel(e.jalur);
        // Only counts above zero are named: 1 international, 0 national and 2 kabupaten give " |
        // Sert: Int 1, Kab 2", and three zeros add nothing.
        QStringList certificates;
        if (e.sertifikatInternasional > 0)
            certificates << QStringLiteral("Int %1").arg(e.sertifikatInternasional);
        if (e.sertifikatNasional > 0)
            certificates << QStringLiteral("Nas %1").arg(e.sertifikatNasional);
        if (e.sertifikatKabupaten > 0)
            certificates << QStringLiteral("Kab %1").arg(e.sertifikatKabupaten);
        if (!certificates.isEmpty())
            text += QStringLiteral(" | Sert: ") + certificates.join(QStringLiteral(", "));
        if (present(e.kesimpulan))
            text += QStringLiteral("\nKesimpulan: ") + *e.kesimpulan;
        return text;
    }
    return QStringLiteral("Bidang: ") + bkBidangKarirLabel(e.bidangKarir) + QStringLiteral(" | Pelajaran: ")
           + textOrDash(e.pelajaranSejalan) + QStringLiteral(" | Saran Jurusan: ") + textOrDash(e.saranJurusan);
}

ReportingBkProgramScreen::ReportingBkProgramScreen(std::optional<QString> classId, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classId(std::move(classId))
{
    setObjectName(QStringLiteral("bkProgramScreen"));
    // The frame is made first, since the page states, the load cycle and the export button are all
    // taken from it, and the other methods use those pointers without a null test.
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Pemetaan & Program BK"), .refreshName = QString()});
    m_states = m_frame->setPage(
        {}, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    m_exportButton = m_frame->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Ekspor PDF"),
                                        QStringLiteral("exportButton"), [this] { toolkit::fireAndForget(_export()); });
}

// Defined here, where ScreenFrame is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
ReportingBkProgramScreen::~ReportingBkProgramScreen() = default;

bool ReportingBkProgramScreen::isLoading() const { return m_loads->isPending(); }

QCoro::Task<QList<BkProgramModel>> ReportingBkProgramScreen::readPrograms() const
{
    ReportingService service(supabase::SupabaseClient::instance());
    // Copied into the coroutine's own frame, so the id passed to the service stays valid while the
    // read is awaited, whatever happens to the screen.
    const std::optional<QString> classId = m_classId;
    if (classId)
        co_return co_await service.getBkProgramsByClass(*classId);
    co_return co_await service.getBkPrograms();
}

QCoro::Task<> ReportingBkProgramScreen::_load()
{
    // An empty result leaves m_programs and m_loaded as they were, so programmes read earlier stay
    // available.
    auto programs = co_await m_loads->read(readPrograms());
    if (!programs)
        co_return;
    m_programs = std::move(*programs);
    m_loaded = true;
    render();
}

QCoro::Task<> ReportingBkProgramScreen::_export()
{
    // Becomes null when the screen is destroyed, which can happen while a read is awaited.
    QPointer<ReportingBkProgramScreen> self(this);
    const auto busy = [this](bool on) {
        m_exporting = on;
        m_exportButton->setEnabled(!on);
    };
    co_await writeFlow(this, {.busy = busy}, [&]() -> QCoro::Task<> {
        QList<BkProgramModel> programs = co_await readPrograms();
        // Past this point members are written and drawn, so a screen closed during the read must
        // end here.
        if (!self)
            co_return;
        // Copied rather than moved, since the same list goes on to the PDF dialog below;
        // m_programs and the document then hold the same programmes.
        m_programs = programs;
        render();
        co_await PdfReportActions::offerBkProgramReport(this, std::move(programs));
    });
}

void ReportingBkProgramScreen::render()
{
    // While a load runs, and until one has succeeded, the frame shows the load cycle's state.
    if (!m_loaded || m_loads->isLoading())
        return;
    // A new page is built on each call. Its widgets are made without a parent and get one from the
    // layouts they are added to, so a widget left out of a layout would have no owner.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bkProgramPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(8);
    for (const ProgramSection& section : kProgramSections) {
        const QString kategori = QString::fromLatin1(section.kategori);
        QList<BkProgramModel> programs;
        // Keeps the order of m_programs within a category; a programme whose kategori is none of
        // the three appears in no section, though it stays in the list.
        for (const BkProgramModel& p : m_programs)
            if (p.kategori == kategori)
                programs << p;
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("programSection"));
        box->setProperty("kategori", kategori);
        box->setProperty("count", int(programs.size()));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 10, 0, 10);
        header->setSpacing(8);
        header->addWidget(new IconView(section.icon, 20, section.color));
        auto* title = styledLabel(bkProgramKategoriLabel(kategori), toolkit::TextStyle::TitleSmall,
                                  QStringLiteral("sectionTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        header->addWidget(title, 1);
        QLabel* chip = badgeLabel(QStringLiteral("%1 kelas").arg(programs.size()), QStringLiteral("sectionCount"),
                                  section.color, {.groundAlpha = 26, .radius = 8});
        header->addWidget(chip);
        boxColumn->addLayout(header);
        if (programs.isEmpty())
            boxColumn->addWidget(styledLabel(QStringLiteral("Belum ada program."), toolkit::TextStyle::BodySmall,
                                             QStringLiteral("noProgram"), material::kGrey600));
        for (const BkProgramModel& p : programs) {
            auto* card = new toolkit::Card;
            card->setObjectName(QStringLiteral("programCard"));
            card->setMarginHorizontal(0);
            auto* cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 12, 12, 12);
            cardColumn->setSpacing(4);
            // With a class given, every card would name the same class, so the line is drawn only
            // when the screen covers all classes.
            if (!m_classId) {
                QString line = textOrDash(p.className);
                // A null class name shows "-" without the code; "X-A" with code "XA1" gives "X-A
                // (XA1)".
                if (p.className && present(p.classCode))
                    line += QStringLiteral(" (") + *p.classCode + QStringLiteral(")");
                auto* classLine = styledLabel(line, toolkit::TextStyle::LabelLarge, QStringLiteral("classLine"));
                card->setProperty("classLine", line);
                cardColumn->addWidget(classLine);
                cardColumn->addSpacing(6);
            }
            if (p.siswa.isEmpty())
                cardColumn->addWidget(styledLabel(QStringLiteral("Belum ada siswa."), toolkit::TextStyle::BodySmall,
                                                  QStringLiteral("noStudent"), material::kGrey600));
            for (const BkProgramSiswaModel& entry : p.siswa) {
                cardColumn->addWidget(new toolkit::Divider);
                cardColumn->addWidget(styledLabel(textOrDash(entry.studentName()), toolkit::TextStyle::LabelLarge,
                                                  QStringLiteral("studentName")));
                auto* preview =
                    styledLabel(_preview(entry, kategori), toolkit::TextStyle::BodySmall, QStringLiteral("preview"));
                preview->setProperty("text", preview->text());
                preview->setWordWrap(true);
                toolkit::setSecondaryText(preview);
                cardColumn->addWidget(preview);
            }
            boxColumn->addWidget(card);
        }
        column->addWidget(box);
    }
    column->addStretch(1);
    m_states->showPage(page);
}
