/*
 * Draws one academic year's fee payments as a read-only table under a block of counters. A load
 * reads students, payments and scholarships together, puts the last two into the book and keeps
 * the students. render() then works from that memory alone, so choosing a class redraws without
 * reading again. The counters and the rows both ask the book what is paid, so they follow the same
 * data.
 */
#include "screens/bendahara/spp_archive_screen.h"

#include "config/theme.h"
#include "screens/shared/widgets/fee_archive_grid.h"
#include "screens/shared/widgets/fee_sheet_common.h"

#include "helpers/failure_text.h"
#include "helpers/fee_calendar.h"
#include "screens/bendahara/fee_class_filter.h"
#include "screens/bendahara/fee_register_loads.h"
#include "services/bendahara_service.h"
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
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

BendaharaSppArchiveScreen::BendaharaSppArchiveScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaSppArchiveScreen"));
    // The clock is read once, so the year and the book's due months rest on the same moment. A
    // screen left open keeps that moment: later loads fetch payments for the same m_year.
    m_reference = platform::Services::clock().now();
    m_year = BendaharaService::getCurrentAcademicYear(m_reference);
    m_book = FeeArchiveBook(m_year, m_reference);
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Arsip Rekap SPP"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_refresh = m_frame->refreshAction();

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 0);
    m_summary = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("archiveSummary"));
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);
    m_arrears =
        styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("archiveArrears"), AppTheme::feeArrears());
    column->addWidget(m_arrears);
    auto* note = styledLabel(QStringLiteral("Arsip hanya-baca. Pembayaran dilakukan lewat menu \"Pembayaran SPP\"."),
                             toolkit::TextStyle::BodySmall, QStringLiteral("archiveNote"), AppTheme::secondaryText());
    note->setWordWrap(true);
    column->addWidget(note);
    m_classFilter = new toolkit::DropDown(QStringLiteral("Filter Kelas"));
    m_classFilter->setObjectName(QStringLiteral("classFilter"));
    column->addWidget(m_classFilter);
    m_table = new ResizableTable(QStringLiteral("spp_archive_col_widths"), feeArchiveColumns(20, 100, 44, 36, 20));
    m_table->setObjectName(QStringLiteral("feeArchiveTable"));
    // The running numbers of a school of hundreds read whole.
    m_table->setWholeTexts({0});
    // This call hands back the view in m_view and the switch between the empty text and the table
    // in m_tableStates, so it has to come before fillView() below uses the view.
    QWidget* tableHost = feeTableHost(m_tableStates, QStringLiteral("Belum ada data siswa."), m_table, &m_view);
    // The names take the room the window leaves beside the other columns.
    m_table->fillView(m_view, 1);
    column->addWidget(tableHost, 1);
    m_page = new PageStates(page);
    m_frame->setBody(m_page);
    // m_loads is null up to here, and isLoading(), _load() and render() use it without a check, so
    // none of them may run earlier in the constructor.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    followFeeRegisterLoads(m_loads);
    onFeeClassChosen(m_classFilter, this, [this](std::optional<QString> classId) { setClassFilter(classId); });
}

BendaharaSppArchiveScreen::~BendaharaSppArchiveScreen() = default;

bool BendaharaSppArchiveScreen::isLoading() const { return m_loads->isPending(); }

bool BendaharaSppArchiveScreen::isDue(int month) const { return m_book.isDue(month); }

bool BendaharaSppArchiveScreen::isPaid(const QString& studentId, int month) const
{
    return m_book.isPaid(studentId, month);
}

int BendaharaSppArchiveScreen::tunggakanCount(const QString& studentId) const
{
    return m_book.tunggakanCount(studentId);
}

void BendaharaSppArchiveScreen::setClassFilter(std::optional<QString> classId)
{
    // The choice is kept even when render() returns early because nothing has been read yet; the
    // first good load then draws with it.
    m_filter = std::move(classId);
    // Another filter shows its list from the top.
    m_view->verticalScrollBar()->setValue(0);
    render();
}

QList<StudentModel> BendaharaSppArchiveScreen::filteredStudents() const
{
    QList<StudentModel> shown;
    for (const StudentModel& s : m_students) {
        if (m_filter && m_filter->isEmpty() && s.classId)
            continue;
        if (m_filter && !m_filter->isEmpty() && s.classId != *m_filter)
            continue;
        shown << s;
    }
    // The sort ignores case, and names that differ only in case count as equal. Being stable, it
    // leaves those in the order they were loaded, so their running numbers do not swap between two
    // renders.
    std::stable_sort(shown.begin(), shown.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    return shown;
}

QCoro::Task<> BendaharaSppArchiveScreen::_load()
{
    // The copy lives in the coroutine's own frame, so the requests are not tied to m_service,
    // which is destroyed with the screen.
    BendaharaService service = *m_service;
    auto read = co_await m_loads->read(
        toolkit::whenAll(service.getStudentsWithClass(), service.getPayments(m_year), service.getScholarships(true)));
    // Nothing in the screen has been changed yet at this point, so a load without a result leaves
    // the earlier students and book as they were.
    if (!read)
        co_return;
    auto& [students, payments, scholarships] = *read;
    m_book.setPayments(payments);
    m_book.setScholarships(scholarships);
    m_students = std::move(students);
    // Set before render(), which draws nothing while this is false.
    m_read = true;
    fillFeeClassFilter(m_classFilter, m_students, true);
    render();
}

void BendaharaSppArchiveScreen::render()
{
    // Until a load has ended well the page stays on its loading or error state.
    if (m_loads->isLoading() || !m_read)
        return;
    m_page->showContent();
    int fullyPaid = 0;
    int dueCells = 0;
    for (const StudentModel& s : m_students) {
        // All twelve months count here, due or not. A student who paid 8 months, with 10 due so
        // far, adds 2 to dueCells and is not fully paid; one who paid all 10 adds nothing but is
        // still not fully paid.
        bool all = true;
        for (int m = 1; m <= 12; ++m) {
            const bool paid = isPaid(s.id, m);
            all = all && paid;
            if (isDue(m) && !paid)
                ++dueCells;
        }
        if (all)
            ++fullyPaid;
    }
    const QList<StudentModel> shown = filteredStudents();
    int inArrears = 0;
    for (const StudentModel& s : shown)
        if (tunggakanCount(s.id) > 0)
            ++inArrears;
    // total, fullyPaid and dueCells cover every student, while shown.size() and inArrears follow
    // the class filter. With 30 students and a class of 10 chosen, the text gives 30 students but
    // 12 × 10 = 120 cells.
    const int total = int(m_students.size());
    m_summary->setText(QStringLiteral("Tahun Ajaran %1/%2\nTotal siswa terekap: %3 (semua siswa, tanpa batas kelas)\n"
                                      "Siswa lunas (12/12): %4 • Siswa belum lunas (12/12): %5\n"
                                      "Belum lunas (jatuh tempo): %6 • Total sel (12 bulan × %7 siswa): %8")
                           .arg(m_year)
                           .arg(m_year + 1)
                           .arg(total)
                           .arg(fullyPaid)
                           .arg(total - fullyPaid)
                           .arg(dueCells)
                           .arg(shown.size())
                           .arg(12 * shown.size()));
    m_arrears->setText(QStringLiteral("Siswa menunggak: %1").arg(inArrears));

    m_table->clearStrips();
    m_table->addHeader(m_book.notDueColumns());
    // Every row at once, painted by one view: a reload keeps the view's place.
    QList<PaintedRow> rows;
    for (int i = 0; i < shown.size(); ++i)
        rows << m_book.row(shown.at(i), i + 1);
    m_shown = shown;
    m_table->setPaintedRows(rows);
    m_tableStates->setCurrentIndex(shown.isEmpty() ? 0 : 1);
}
