/*
 * Shows the low-income register and exports it as a PDF. The constructor builds the widgets once;
 * after that _load() replaces the stored lists and setClassFilter() replaces the chosen class, and
 * both end in render(), which rebuilds the count and the table from the members. Both render() and
 * _exportPdf() take their rows from shown(), so the PDF lists the same students as the screen. The
 * load cycle in m_loads and the flag m_read decide whether render() may draw the register at all.
 */
#include "screens/bendahara/kurang_mampu_screen.h"

#include "config/theme.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "screens/bendahara/fee_class_filter.h"
#include "screens/bendahara/fee_printout_frame.h"
#include "screens/bendahara/fee_register_loads.h"
#include "services/bendahara_service.h"
#include "services/pdf_report_service.h"
#include "toolkit/material_colors.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/painted_list.h"
#include "widgets/resizable_table.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The order here is a contract: render() fills the cells of every row, the totals row included, by
// position, and the constructor names the columns 0 to 6 in setWholeTexts(). A column added or
// moved must change in all of these places.
QList<ResizableTable::Column> registerColumns()
{
    using A = ResizableTable::Alignments;
    return {
        {QStringLiteral("No"), 24, A::center},       {QStringLiteral("NISN"), 90, A::left},
        {QStringLiteral("Nama"), 130, A::left},      {QStringLiteral("Kelas"), 80, A::left},
        {QStringLiteral("KM"), 56, A::center},       {QStringLiteral("Beasiswa"), 60, A::center},
        {QStringLiteral("Besaran"), 100, A::center},
    };
}

// A 13-point cell of the register in its own colour and weight, placed as its column is. Its
// rows, hundreds in a school, are painted by one view under the header.
RowCell registerCell(const QString& text, const QColor& ink = {}, int weight = 500, const QString& name = {},
                     Qt::Alignment align = Qt::AlignLeft)
{
    return RowCell{.text = text, .ink = ink, .weight = weight, .pixelSize = 13, .align = align, .name = name};
}

} // namespace

BendaharaKurangMampuScreen::BendaharaKurangMampuScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaKurangMampuScreen"));
    // Set once, so the label, the register and the PDF keep the year in which the screen was
    // opened.
    m_year = BendaharaService::getCurrentAcademicYear(platform::Services::clock().now());
    // The bar's callback is an ordinary function, so it starts the export coroutine without
    // awaiting it. Only the frame member is moved out below; the PDF action, page and column are
    // still read from the local struct.
    FeePrintoutFrame frame = setUpFeePrintout(
        this, {.title = QStringLiteral("Arsip Kurang Mampu"), .refreshName = QStringLiteral("refreshAction")},
        [this] { toolkit::fireAndForget(_exportPdf()); });
    m_frame = std::move(frame.frame);
    m_pdf = frame.pdf;
    QWidget* page = frame.page;
    QVBoxLayout* column = frame.column;
    QWidget* band = addFeeBand(column, QStringLiteral("registerBand"), 60);
    auto* bandColumn = new QVBoxLayout(band);
    bandColumn->setContentsMargins(12, 10, 12, 10);
    bandColumn->setSpacing(2);
    QLabel* year = styledLabel(QStringLiteral("Tahun Ajaran %1/%2").arg(m_year).arg(m_year + 1),
                               toolkit::TextStyle::TitleMedium, QStringLiteral("yearLabel"), AppTheme::primary());
    year->setStyleSheet(year->styleSheet() + QStringLiteral("font-weight: bold;"));
    bandColumn->addWidget(year);
    m_count = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("studentCount"));
    bandColumn->addWidget(m_count);
    auto* note = styledLabel(QStringLiteral("Arsip hanya-baca. Status diatur di menu \"Kurang Mampu & Beasiswa\"."),
                             toolkit::TextStyle::BodySmall, QStringLiteral("registerNote"), AppTheme::secondaryText());
    note->setWordWrap(true);
    bandColumn->addWidget(note);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    m_classFilter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_classFilter->setObjectName(QStringLiteral("classFilter"));
    auto* filterHost = new QWidget;
    auto* filterRow = new QVBoxLayout(filterHost);
    filterRow->setContentsMargins(12, 8, 12, 8);
    filterRow->addWidget(m_classFilter);
    column->addWidget(filterHost);
    // The table comes before its host, which also sets m_tableStates; render() switches that
    // layout between the empty text at index 0 and the table at index 1.
    m_table = new ResizableTable(QStringLiteral("kurang_mampu_col_widths"), registerColumns());
    // Every text of the register reads whole on its one line: its columns widen to the longest.
    m_table->setWholeTexts({0, 1, 2, 3, 4, 5, 6});
    column->addWidget(feeTableHost(m_tableStates, QStringLiteral("Belum ada data."), m_table), 1);
    m_page = new PageStates(page);
    m_frame->setBody(m_page);
    // m_loads comes from the frame and has to be set before anything calls isLoading() or
    // render(), since both read it without a null check.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    followFeeRegisterLoads(m_loads);
    // The PDF action stands only while no load runs.
    connect(m_loads, &LoadCycle::loadingChanged, this, [this] { m_pdf.show(!m_loads->isPending(), m_exporting); });
    // The signal above reports later changes only, so the first state is set by hand: no PDF
    // action before something has been loaded.
    m_pdf.show(false, m_exporting);
    // Connected last, because a choice leads to render(), which needs the load cycle, the page
    // states and the table to exist.
    onFeeClassChosen(m_classFilter, this, [this](std::optional<QString> classId) { setClassFilter(classId); });
}

// Defined here and not in the header, where the types held by the unique_ptr members are only
// forward-declared and could not be deleted.
BendaharaKurangMampuScreen::~BendaharaKurangMampuScreen() = default;

bool BendaharaKurangMampuScreen::isLoading() const { return m_loads->isPending(); }

// Filters the stored list anew on each call, so m_students stays complete and another class can be
// chosen without a read. The scholarships are passed on whole, whatever the class.
LowIncomeRegister BendaharaKurangMampuScreen::shown() const
{
    return LowIncomeRegister{m_year, lowIncomeRows(m_students, m_filter), m_scholarships};
}

// A class chosen before the first good load draws nothing yet, but it is kept in m_filter and
// applies once the rows arrive.
void BendaharaKurangMampuScreen::setClassFilter(std::optional<QString> classId)
{
    m_filter = std::move(classId);
    render();
}

QCoro::Task<> BendaharaKurangMampuScreen::_load()
{
    // The copy lives in the coroutine's own frame, so the two requests do not lean on m_service
    // while the load is suspended.
    BendaharaService service = *m_service;
    // The low-income students alone: the register shows no other.
    auto read = co_await m_loads->read(
        toolkit::whenAll(service.getStudentsWithClass({.economicStatus = QStringLiteral("kurang_mampu")}),
                         service.getScholarships(true)));
    // Without a result nothing is touched: the lists, the filter's choices and m_read stay as the
    // last good load left them.
    if (!read)
        co_return;
    // These names refer into the result itself, so the move below empties it instead of copying
    // the list. Students and scholarships arrive together and are replaced together.
    auto& [students, scholarships] = *read;
    m_scholarships = std::move(scholarships);
    // Sorted here without a class, so the filter below is filled from every low-income student and
    // not just from those of the chosen class.
    m_students = lowIncomeRows(students, std::nullopt);
    // Must precede render(), which returns early while this is false.
    m_read = true;
    fillFeeClassFilter(m_classFilter, m_students);
    render();
}

QCoro::Task<> BendaharaKurangMampuScreen::_exportPdf()
{
    const QString signer = feePdfSigner();
    co_await exportFeePdf(
        this, m_exporting, [this] { render(); },
        [this, signer]() -> QCoro::Task<FeePdf> {
            // One snapshot serves both the drawing and the file name. A new load or another class
            // during the drawing cannot make the two differ.
            const LowIncomeRegister list = shown();
            co_return FeePdf{co_await kurangMampuPdf(list, signer, wibCurrentDateTime().date(), m_fontFolder),
                             list.fileName(), QStringLiteral("Arsip Kurang Mampu PDF")};
        },
        QStringLiteral("Gagal: "));
}

void BendaharaKurangMampuScreen::render()
{
    // Stands before the early return so that the PDF action follows the load and the export even
    // when no register is drawn.
    m_pdf.show(!m_loads->isPending(), m_exporting);
    // Until a load has ended well the page stays on its loading or error state.
    if (m_loads->isLoading() || !m_read)
        return;
    m_page->showContent();
    const LowIncomeRegister list = shown();
    const int n = int(list.students.size());
    m_count->setText(QStringLiteral("Siswa: %1").arg(n));
    // Every render adds the header again further down, so the previous one has to go first.
    m_table->clearStrips();
    m_tableStates->setCurrentIndex(n == 0 ? 0 : 1);
    if (n == 0) {
        // Drops the rows of the previous render, for instance when the newly chosen class has no
        // low-income student. No totals row is drawn either.
        m_table->setPaintedRows({});
        return;
    }
    m_table->addHeader();
    const QColor green(0x38, 0x8E, 0x3C);
    const QColor blue = material::kBlue700;
    QList<PaintedRow> rows;
    // One more than the students, for the totals row.
    rows.reserve(n + 1);
    for (int i = 0; i < n; ++i) {
        const StudentModel& s = list.students.at(i);
        // Decides the text and colour of the "Beasiswa" cell and the colour of the amount beside
        // it. The "KM" cell needs no such test: lowIncomeRows() has let only low-income students
        // through.
        const bool has = list.beasiswaFor(s.id).has_value();
        rows << PaintedRow{s.id,
                           s.fullName,
                           ResizableTable::bodyBackground(i),
                           {registerCell(QString::number(i + 1), AppTheme::secondaryText(), 400, {}, Qt::AlignCenter),
                            registerCell(s.identifier()),
                            registerCell(s.fullName, {}, 500, QStringLiteral("studentName")),
                            registerCell(s.className.value_or(QStringLiteral("-"))),
                            registerCell(QStringLiteral("Ya"), green, 700, {}, Qt::AlignCenter),
                            registerCell(has ? QStringLiteral("Ya") : QStringLiteral("Tidak"), has ? green : QColor(),
                                         500, QStringLiteral("hasScholarship"), Qt::AlignCenter),
                            registerCell(list.beasiswaText(s.id), has ? blue : QColor(), 500, QStringLiteral("amount"),
                                         Qt::AlignCenter)}};
    }
    // The totals close the rows, on the primary tint; typed letters never stop on them.
    const QColor primary = AppTheme::primary();
    // Blank cells hold the places of columns without a total, keeping the others under their
    // headings. The "KM" total is simply n, as each row above says "Ya" there.
    rows << PaintedRow{
        QStringLiteral("total"),
        QString(),
        AppTheme::primaryContainerTint(110),
        {RowCell{}, RowCell{},
         registerCell(QStringLiteral("Total %1 siswa").arg(n), primary, 700, QStringLiteral("totalText")), RowCell{},
         registerCell(QString::number(n), primary, 700, {}, Qt::AlignCenter),
         registerCell(QString::number(list.withScholarship()), primary, 700, QStringLiteral("totalScholarships"),
                      Qt::AlignCenter),
         RowCell{}}};
    m_table->setPaintedRows(rows);
}
