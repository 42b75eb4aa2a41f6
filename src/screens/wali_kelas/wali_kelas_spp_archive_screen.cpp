/*
 * Lays a band of payment counts over a grid of students, and fills both from one awaited read. The
 * constructor builds the widgets and hands _load and render to the frame, which gives back the
 * load cycle. _load sends readArchive through that cycle, copies the answer into the fee book, the
 * class members and the student list, and then calls render. render derives the counts, the header
 * and the rows from those members alone, so it can run again without a new read.
 */
#include "screens/wali_kelas/wali_kelas_spp_archive_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/resizable_table.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icon_button.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

WaliKelasSppArchiveScreen::WaliKelasSppArchiveScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_fees(supabase::SupabaseClient::instance())
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("waliKelasSppArchiveScreen"));
    const QDateTime reference = platform::Services::clock().now();
    // The year and the due months come from the same clock reading, so they cannot disagree if the
    // screen opens around a change of month or year.
    m_book = FeeArchiveBook(BendaharaService::getCurrentAcademicYear(reference), reference);
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Arsip Rekap SPP"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_refresh = m_frame->refreshAction();

    QLabel* none = styledLabel(QStringLiteral("Anda belum memiliki kelas."), toolkit::TextStyle::BodyLarge,
                               QStringLiteral("noClassText"));
    none->setAlignment(Qt::AlignCenter);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("archiveBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    QColor tint = material::kDeepPurple500;
    tint.setAlpha(24);
    band->setStyleSheet(QStringLiteral("#archiveBand { background: %1; }").arg(tint.name(QColor::HexArgb)));
    auto* bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(16, 12, 16, 12);
    m_band = styledLabel({}, toolkit::TextStyle::BodySmall, QStringLiteral("archiveSummary"));
    m_band->setWordWrap(true);
    // The summary is HTML, so text from the data has to be escaped before it goes in, as render
    // does with the class name.
    m_band->setTextFormat(Qt::RichText);
    bandColumn->addWidget(m_band);
    m_arrears =
        styledLabel({}, toolkit::TextStyle::BodySmall, QStringLiteral("archiveArrears"), AppTheme::feeArrears());
    bandColumn->addWidget(m_arrears);
    bandColumn->addWidget(styledLabel(QStringLiteral("Arsip hanya-baca."), toolkit::TextStyle::BodySmall,
                                      QStringLiteral("archiveNote"), AppTheme::secondaryText()));
    column->addWidget(band);
    column->addWidget(new toolkit::Divider);
    auto* tableHost = new QWidget;
    m_tableStates = new QStackedLayout(tableHost);
    QLabel* empty = styledLabel(QStringLiteral("Belum ada data siswa di kelas ini."), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    // Added first, so this label has index 0 and the table added below has index 1; render selects
    // between them by these numbers.
    m_tableStates->addWidget(empty);
    // Sixteen columns of fixed widths, with nothing to drag.
    m_table = ResizableTable::fixedColumns(feeArchiveColumns(36, 150, 100, 50, 32));
    m_table->setObjectName(QStringLiteral("feeArchiveTable"));
    // Small headers, so that each column keeps its width ("Tunggak" reads whole in about its 50).
    m_table->setHeaderStyle(toolkit::TextStyle::LabelSmall);
    m_tableStates->addWidget(new ZoomableScrollView(m_table));
    column->addWidget(tableHost, 1);
    m_page = new PageStates(page, none);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
}

// Defaulted here rather than in the header, where ScreenFrame is only declared and the unique_ptr
// could not delete it.
WaliKelasSppArchiveScreen::~WaliKelasSppArchiveScreen() = default;

bool WaliKelasSppArchiveScreen::isLoading() const { return m_loads->isPending(); }

namespace {

// The teacher's class and, when there is one, the year's fees of its students.
struct ArchiveRead {
    std::optional<ClassModel> klass;
    QList<StudentModel> students;
    QList<SppPaymentModel> payments;
    QList<SppScholarshipModel> scholarships;
};

QCoro::Task<ArchiveRead> readArchive(WaliKelasService service, BendaharaService fees, int year)
{
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
    // The load cycle puts "Gagal memuat: " before a failure itself, so the same prefix is cut off
    // here. The cut goes by length alone and counts on the lookup's text beginning with it.
    if (!found.failure.isEmpty())
        throw std::runtime_error(found.failure.mid(QStringLiteral("Gagal memuat: ").size()).toStdString());
    ArchiveRead read;
    read.klass = found.klass;
    if (read.klass) {
        // The class's students and their payments alone, and the scholarships, side by side.
        const QString classId = read.klass->id;
        // The tie takes the results by position, so its order must stay that of the three calls.
        std::tie(read.students, read.payments, read.scholarships) =
            co_await toolkit::whenAll(fees.getStudentsWithClass({.classId = classId}), fees.getPayments(year, classId),
                                      fees.getScholarships(true));
    }
    co_return read;
}

} // namespace

QCoro::Task<> WaliKelasSppArchiveScreen::_load()
{
    auto read = co_await m_loads->read(readArchive(m_service, m_fees, m_book.year()));
    // Without a result nothing is assigned, so the class, the book and the students shown before
    // stay together.
    if (!read)
        co_return;
    // On a first load a teacher without a class leaves m_classId unset, and render then shows the
    // page for no class.
    if (read->klass) {
        m_classId = read->klass->id;
        m_className = read->klass->name;
        m_book.setPayments(read->payments);
        m_book.setScholarships(read->scholarships);
        m_students.clear();
        for (const StudentModel& s : std::as_const(read->students))
            if (s.classId == m_classId)
                m_students << s;
        // Names compare without regard to case; equal names keep the order of the reply.
        std::stable_sort(m_students.begin(), m_students.end(), [](const StudentModel& a, const StudentModel& b) {
            return a.fullName.toLower() < b.fullName.toLower();
        });
    }
    render();
}

void WaliKelasSppArchiveScreen::render()
{
    if (!m_classId) {
        m_page->showEmpty();
        return;
    }
    m_page->showContent();
    // A student who owes three months adds 3 to dueCells but 1 to inArrears, so the band and the
    // arrears line count different things.
    int fullyPaid = 0;
    int dueCells = 0;
    int inArrears = 0;
    for (const StudentModel& s : std::as_const(m_students)) {
        fullyPaid += m_book.isFullyPaid(s.id) ? 1 : 0;
        const int owed = m_book.tunggakanCount(s.id);
        dueCells += owed;
        inArrears += owed > 0 ? 1 : 0;
    }
    const int total = int(m_students.size());
    // Arguments fill the lowest number left, and %5 appears twice, so the total lands in both
    // places. With 30 students of whom 12 are fully paid, the band reads 12 paid, 18 unpaid and
    // 360 cells.
    m_band->setText(
        QStringLiteral(
            "<b style='color:%1'>Tahun Ajaran %2/%3</b><br>Kelas: %4 • Total siswa: %5<br>"
            "Lunas (12/12): %6 • Belum bayar: %7<br>Belum lunas (jatuh tempo): %8 • Total sel (12 bulan × %5 "
            "siswa): %9")
            .arg(material::kDeepPurple500.name())
            .arg(m_book.year())
            .arg(m_book.year() + 1)
            .arg(m_className.toHtmlEscaped())
            .arg(total)
            .arg(fullyPaid)
            .arg(total - fullyPaid)
            .arg(dueCells)
            .arg(12 * total));
    m_arrears->setText(QStringLiteral("Menunggak: %1").arg(inArrears));
    // The strips are cleared first because render runs after every successful load and adds the
    // header anew, with the columns not due taken from the book.
    m_table->clearStrips();
    m_table->addHeader(m_book.notDueColumns());
    QList<PaintedRow> rows;
    for (int i = 0; i < m_students.size(); ++i)
        rows << m_book.row(m_students.at(i), i + 1);
    m_table->setPaintedRows(rows);
    m_tableStates->setCurrentIndex(m_students.isEmpty() ? 0 : 1);
}
