/*
 * Carries a monthly teacher attendance screen from choosing a month through reading and drawing it
 * to handing over its PDF. A load reads into the shared lists and then calls the subclass's
 * `render`, which can pass its page to `showPageView`; `MonthPageStates` keeps that page, the
 * loading indicator and the error view in one stack. The frame must exist before
 * `startMonthLoads`. The stacked form of that call and `addPrintButton` must both have run before
 * `showLoadingView`, which uses their objects unchecked. Code that resumes after a wait checks
 * that its widget still exists before touching it.
 */
#include "screens/kurikulum/teacher_month_report.h"

#include "helpers/format_helpers.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/load_error_view.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWidget>

QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName)
{
    // The dialog suspends this coroutine, and `context` may be destroyed before it resumes; the
    // guarded pointer then reads null.
    QPointer<QWidget> guard(context);
    const QString action = co_await PdfReportActions::chooseReportAction(context, std::move(title));
    if (!guard || action.isEmpty())
        co_return;
    // The service is a local of this coroutine, so it lives until the awaited action has ended.
    PdfReportService reports;
    co_await PdfReportActions::runReportAction(reports, context, action, std::move(pdf), std::move(fileName));
}

QCoro::Task<> printMonthReport(QWidget* context, QString title, QString fileStem, QDate month,
                               QCoro::Task<QByteArray> pdf)
{
    QPointer<QWidget> guard(context);
    co_await writeFlow(context, {.failurePrefix = QStringLiteral("Gagal membuat PDF: ")}, [&]() -> QCoro::Task<> {
        // The printout is awaited inside the flow, so an exception from building it surfaces here
        // and is reported with the prefix given above.
        const QByteArray bytes = co_await std::move(pdf);
        if (!guard)
            co_return;
        // A stem of "rekap" for May 2024 gives "rekap_202405.pdf".
        co_await offerMonthReport(context, std::move(title), bytes,
                                  fileStem + QLatin1Char('_') + month.toString(QStringLiteral("yyyyMM"))
                                      + QStringLiteral(".pdf"));
    });
}

QLabel* monthTitle(const QDate& month)
{
    return styledLabel(formatDate(month, QStringLiteral("MMMM yyyy")), toolkit::TextStyle::TitleMedium,
                       QStringLiteral("monthText"));
}

void addNoMonthData(QVBoxLayout* column, std::optional<int> topGap)
{
    // With a gap, only the stretch at the end remains, so the block sits near the top instead of
    // in the middle.
    if (topGap)
        column->addSpacing(*topGap);
    else
        column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("event_busy"), 56, material::kGrey400), 0, Qt::AlignHCenter);
    QLabel* empty = styledLabel(QStringLiteral("Tidak ada data absensi"), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("emptyText"));
    toolkit::setSecondaryText(empty);
    column->addWidget(empty, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString attendancePercentText(int percent) { return QStringLiteral("Kehadiran %1%").arg(percent); }

QWidget* monthFooter(const QString& name, int teachers, const QList<QWidget*>& items)
{
    auto* footer = new QWidget;
    footer->setObjectName(name);
    auto* flow = new toolkit::FlowLayout(footer, 6, 4);
    flow->setContentsMargins(0, 4, 0, 4);
    flow->addWidget(styledLabel(QStringLiteral("Total: %1 guru").arg(teachers), toolkit::TextStyle::LabelMedium,
                                QStringLiteral("totalText")));
    for (QWidget* item : items)
        flow->addWidget(item);
    return footer;
}

void MonthPageStates::replacePage(QWidget* page)
{
    // The stack holds the loading indicator and at most one page. `m_page` is a guarded pointer,
    // so a page already destroyed elsewhere is skipped.
    if (m_page) {
        m_states->removeWidget(m_page);
        // Deletion waits for the event loop, because the replacement may be started from a signal
        // of the old page itself, such as the error view's retry.
        m_page->deleteLater();
    }
    m_page = page;
    m_states->addWidget(page);
    m_states->setCurrentWidget(page);
}

void MonthPageStates::showPage(QWidget* page, bool loaded)
{
    // `Empty` counts as showing nothing, so a drawn page for a month not read yet does not pass
    // for content with the load cycle.
    m_state = loaded ? State::Content : State::Empty;
    replacePage(page);
}

void MonthPageStates::showLoading()
{
    m_state = State::Loading;
    // Index 0 is the loading indicator. The page before stays in the stack, hidden, until
    // `replacePage` removes it.
    m_states->setCurrentIndex(0);
}

void MonthPageStates::showError(const QString& text)
{
    m_state = State::Error;
    auto* view = new LoadErrorView;
    view->setText(text);
    // The lambda reads `m_retry` when it is invoked, so a handler set later takes effect on a view
    // already shown. Without a handler the view gets no retry.
    if (m_retry)
        view->setRetry([this] { m_retry(); });
    replacePage(view);
}

TeacherMonthScreen::TeacherMonthScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
{
    const QDate today = platform::Services::clock().currentDate();
    // The first of the month stands for the whole month.
    m_month = QDate(today.year(), today.month(), 1);
}

TeacherMonthScreen::~TeacherMonthScreen() = default;

// Before the load cycle exists the screen already counts as loading, so nobody takes the empty
// lists for a result.
bool TeacherMonthScreen::isLoading() const { return !m_loads || m_loads->isPending(); }

int TeacherMonthScreen::loadsBegun() const { return m_loads ? m_loads->loadsBegun() : 0; }

void TeacherMonthScreen::startMonthLoads(LoadView* view)
{
    m_loads = m_frame->setLoads(
        view, [this] { return _load(); }, [this] { render(); });
    // A failure becomes a notice while a month is shown; the next setting brings up the error view
    // with its retry when nothing is.
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);
    followMonthLoads();
}

void TeacherMonthScreen::startMonthLoads(QStackedLayout* states)
{
    // The states are created first because the load cycle works on them through a plain pointer;
    // the screen owns them.
    m_pageStates = std::make_unique<MonthPageStates>(states);
    startMonthLoads(m_pageStates.get());
}

void TeacherMonthScreen::followMonthLoads()
{
    m_loads = m_frame->loads();
    connect(m_loads, &LoadCycle::loadingChanged, this, [this](bool loading) {
        // The button may not have been added yet when a load begins, hence the null check.
        if (loading && m_print)
            m_print->hide();
    });
}

void TeacherMonthScreen::reload()
{
    if (m_loads)
        m_loads->reload();
}

// The service is taken by value, so the coroutine holds its own copy while it is suspended and
// does not depend on the screen's member.
QCoro::Task<KurikulumService::TeacherMonth> TeacherMonthScreen::readMonth(KurikulumService service, QDate month)
{
    co_return co_await service.getTeacherMonth(month);
}

toolkit::IconButton* TeacherMonthScreen::addMonthAction(toolkit::IconButton* refresh)
{
    toolkit::IconButton* calendar =
        appBar()->insertAction(refresh, toolkit::Icon("calendar_month"), QStringLiteral("Pilih Bulan"));
    calendar->setObjectName(QStringLiteral("monthButton"));
    connect(calendar, &QToolButton::clicked, this, [this] { toolkit::fireAndForget(_pickMonth()); });
    return calendar;
}

QCoro::Task<> TeacherMonthScreen::_load()
{
    // Remembers which month was asked for, since `m_month` can change during the read. If May is
    // picked while April loads, April's result is dropped.
    const QDate month = m_month;
    auto read = co_await m_loads->read(readMonth(*m_service, month));
    // A month picked meanwhile has its own load queued.
    if (!read || month != m_month)
        co_return;
    m_records = std::move(read->records);
    m_teachers = std::move(read->teachers);
    // Must be set before `render`, because `showPageView` uses it to tell a month that was read
    // from an empty start.
    m_monthRead = true;
    render();
}

QCoro::Task<> TeacherMonthScreen::_pickMonth()
{
    if (!monthPickable())
        co_return;
    QPointer<TeacherMonthScreen> self(this);
    const std::optional<QDate> month = co_await pickMonth(this, m_month);
    if (!self || !month)
        co_return;
    // Picking the same month again keeps its lists on hand and only reloads them.
    if (*month != m_month) {
        // The lists of the month before are not this month's: nothing of them stays shown.
        m_records.clear();
        m_teachers.clear();
        // With the flag cleared, a page drawn before the new month arrives counts as empty, not as
        // content.
        m_monthRead = false;
    }
    m_month = *month;
    reload();
}

void TeacherMonthScreen::addPrintButton()
{
    m_print = m_frame->addLabelledFloatingAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                                 QStringLiteral("printButton"),
                                                 [this] { toolkit::fireAndForget(_printPdf()); });
    m_print->hide();
}

QCoro::Task<bool> TeacherMonthScreen::rereadForPrint()
{
    QPointer<TeacherMonthScreen> self(this);
    // The copy and the remembered month live in this coroutine, so the read can go on after the
    // screen and its `m_service` are gone.
    KurikulumService service = *m_service;
    const QDate month = m_month;
    try {
        // This read bypasses the load cycle, so no loading state appears and a failure brings no
        // notice.
        KurikulumService::TeacherMonth fresh = co_await service.getTeacherMonth(month);
        if (!self)
            co_return false;
        // If another month was picked meanwhile, the fresh lists are discarded, and the result is
        // still true.
        if (month == m_month) {
            m_records = std::move(fresh.records);
            m_teachers = std::move(fresh.teachers);
            render();
        }
    } catch (const std::exception&) {
    }
    // The result tells only whether the screen still exists. After a failed read the caller gets
    // true as well, with the lists held before.
    co_return bool(self);
}

void TeacherMonthScreen::showLoadingView()
{
    m_print->hide();
    // Drawing must not wipe out a failed load's text; the error state ends when the load cycle
    // itself calls `showLoading`.
    if (!m_pageStates->showsError())
        m_pageStates->showLoading();
}

void TeacherMonthScreen::showPageView(QWidget* page)
{
    if (m_pageStates->showsError()) {
        // The caller hands `page` over in either case, so a page that is not shown has to be
        // disposed of here.
        page->deleteLater();
        return;
    }
    m_pageStates->showPage(page, m_monthRead);
}
