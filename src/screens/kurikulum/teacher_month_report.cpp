#include "screens/kurikulum/teacher_month_report.h"

#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "screens/shared/teacher_attendance/latest_read.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/pdf_report_service.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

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

QCoro::Task<std::optional<QDate>> pickReportMonth(QWidget* context, QDate shown)
{
    const std::optional<QDate> picked = co_await pickSheetDate(context, shown);
    if (!picked)
        co_return std::nullopt;
    co_return QDate(picked->year(), picked->month(), 1);
}

QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName)
{
    QPointer<QWidget> guard(context);
    const QString action = co_await PdfReportService::chooseReportAction(context, std::move(title));
    if (!guard || action.isEmpty())
        co_return;
    PdfReportService reports;
    co_await reports.runReportAction(context, action, std::move(pdf), std::move(fileName));
}

QCoro::Task<> printMonthReport(QWidget* context, QString title, QString fileStem, QDate month,
                               QCoro::Task<QByteArray> pdf)
{
    QPointer<QWidget> guard(context);
    try {
        const QByteArray bytes = co_await std::move(pdf);
        if (!guard)
            co_return;
        co_await offerMonthReport(context, std::move(title), bytes,
                                  fileStem + QLatin1Char('_') + month.toString(QStringLiteral("yyyyMM"))
                                      + QStringLiteral(".pdf"));
    } catch (const std::exception& e) {
        if (guard)
            SnackBarHelper::error(context, QStringLiteral("Gagal membuat PDF: ") + failureText(e));
    }
}

QLabel* monthTitle(const QDate& month)
{
    return styledLabel(formatDate(month, QStringLiteral("MMMM yyyy")), toolkit::TextStyle::TitleMedium,
                       QStringLiteral("monthText"));
}

void addNoMonthData(QVBoxLayout* column, std::optional<int> topGap)
{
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

TeacherMonthScreen::TeacherMonthScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
{
    const QDate today = platform::Services::clock().currentDate();
    m_month = QDate(today.year(), today.month(), 1);
}

TeacherMonthScreen::~TeacherMonthScreen() = default;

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
    const int ticket = m_loads.begin();
    ++m_loadsBegun;
    m_loading = true;
    render();
    std::optional<KurikulumService::TeacherMonth> month = co_await readLatest(
        this, [this, ticket] { return m_loads.isCurrent(ticket); }, readMonth(*m_service, m_month),
        [this] {
            m_loading = false;
            render();
        });
    if (!month)
        co_return;
    m_records = std::move(month->records);
    m_teachers = std::move(month->teachers);
    m_loading = false;
    render();
}

QCoro::Task<> TeacherMonthScreen::_pickMonth()
{
    if (!monthPickable())
        co_return;
    QPointer<TeacherMonthScreen> self(this);
    const std::optional<QDate> month = co_await pickReportMonth(this, m_month);
    if (!self || !month)
        co_return;
    m_month = *month;
    co_await _load();
}

void TeacherMonthScreen::addPrintButton()
{
    m_print = new toolkit::FloatingActionButton(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"), true);
    m_print->setObjectName(QStringLiteral("printButton"));
    connect(m_print, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_printPdf()); });
    setFloatingActionButton(m_print);
    m_print->hide();
}

QCoro::Task<bool> TeacherMonthScreen::rereadForPrint()
{
    QPointer<TeacherMonthScreen> self(this);
    KurikulumService service = *m_service;
    const QDate month = m_month;
    try {
        KurikulumService::TeacherMonth fresh = co_await service.getTeacherMonth(month);
        if (!self)
            co_return false;
        if (month == m_month) {
            m_records = std::move(fresh.records);
            m_teachers = std::move(fresh.teachers);
            render();
        }
    } catch (const std::exception&) {
    }
    co_return bool(self);
}

void TeacherMonthScreen::showLoadingView(QStackedLayout* states)
{
    m_print->hide();
    states->setCurrentIndex(0);
}

void TeacherMonthScreen::showPageView(QStackedLayout* states, QWidget* page)
{
    if (m_page) {
        states->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = page;
    states->addWidget(page);
    states->setCurrentWidget(page);
}
