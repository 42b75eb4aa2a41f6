/*
 * Builds the report cards once, in the constructor, and lets loading decide just between them and
 * the empty page. _load() awaits readScope() through the load cycle, keeps the answer in
 * m_hasScope and calls render(). A tap reaches open() while m_busy is false; setBusy() changes
 * that flag together with the layer above the menu.
 */
#include "screens/shared/pdf_report_menu_screen.h"

#include "screens/shared/widgets/report_menu.h"
#include "widgets/busy_layer.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>

PdfReportMenuScreen::PdfReportMenuScreen(Scope scope, QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(scope.objectName);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Cetak Laporan PDF"), .refreshName = QString()});

    QList<ReportMenuEntry> entries;
    for (const Report& report : std::as_const(scope.reports))
        entries.append(
            {report.kind, report.icon, report.colour, report.title, report.subtitle, [this, kind = report.kind] {
                 // Checked at the tap, not when the card is built, so one menu serves both states.
                 if (!m_busy)
                     open(kind);
             }});
    auto* body = new QWidget;
    auto* layers = new QStackedLayout(body);
    layers->setStackingMode(QStackedLayout::StackAll);
    m_page = new PageStates(reportMenu(entries), scope.none);
    layers->addWidget(m_page);
    m_busyLayer = new BusyLayer;
    layers->addWidget(m_busyLayer);
    m_frame->setBody(body);

    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
}

PdfReportMenuScreen::~PdfReportMenuScreen() = default;

bool PdfReportMenuScreen::isLoading() const { return m_loads->isPending(); }

QCoro::Task<> PdfReportMenuScreen::_load()
{
    // The screen can be destroyed while the read is awaited, so no member is touched before this
    // pointer is tested.
    QPointer<PdfReportMenuScreen> self(this);
    const std::optional<bool> has = co_await m_loads->read(readScope());
    if (!self || !has)
        co_return;
    m_hasScope = *has;
    render();
}

void PdfReportMenuScreen::render()
{
    // Before a load has ended m_hasScope holds its initial false, which would pass for an empty
    // scope.
    if (m_loads->loadsEnded() > 0)
        m_page->showContentOr(m_hasScope);
}

void PdfReportMenuScreen::setBusy(bool busy, const QString& step)
{
    m_busy = busy;
    m_busyLayer->setBusy(busy, step);
}
