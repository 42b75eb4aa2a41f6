/*
 * Holds the shared parts of the fee screens: stacks that switch between loading, empty text and
 * table, and the flow that makes a PDF and offers it. A screen adds the PDF action to its bar,
 * starts exportFeePdf from the click, and calls PdfBarAction::show from its render function so
 * icon and ring follow the exporting flag. The stacks rely on the order in which views are added,
 * as the first one added is the one shown at the start.
 */
#include "screens/shared/widgets/fee_sheet_common.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "services/pdf_report_service.h"
#include "toolkit/material_colors.h"
#include "widgets/loading_widget.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/resizable_table.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"
#include "widgets/zoomable_scroll_view.h"

#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run)
{
    PdfBarAction action;
    action.button = bar->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"));
    action.button->setObjectName(QStringLiteral("pdfAction"));
    QObject::connect(action.button, &QAbstractButton::clicked, context, std::move(run));
    // While the PDF is made: a ring the size of the icon it stands in for, on a faint white track,
    // so it reads as a circle on the bar even where its arc is short.
    auto* ring = new toolkit::CircularProgress;
    ring->setObjectName(QStringLiteral("pdfProgress"));
    ring->setDiameter(22);
    ring->setStrokeWidth(3);
    ring->setColor(AppTheme::scheme().onPrimary);
    ring->setTrackColor(material::withAlpha(AppTheme::scheme().onPrimary, 0x59));
    ring->setFixedSize(22, 22);
    action.progress = new QWidget;
    auto* row = new QHBoxLayout(action.progress);
    // The margins bring the 22 pixel ring to 9 + 22 + 9 = 40 pixels across.
    row->setContentsMargins(9, 0, 9, 0);
    row->addWidget(ring);
    action.progress->hide();
    bar->addActionWidget(action.progress);
    return action;
}

void PdfBarAction::show(bool visible, bool exporting) const
{
    // The two conditions exclude each other, so icon and ring are never asked to show together.
    button->setVisible(visible && !exporting);
    button->setEnabled(!exporting);
    progress->setVisible(visible && exporting);
}

QString feePdfSigner()
{
    const auto& user = toolkit::read<AuthProvider>().user();
    return user ? user->fullName : QStringLiteral("Bendahara");
}

QCoro::Task<> exportFeePdf(QWidget* screen, bool& exporting, std::function<void()> render,
                           std::function<QCoro::Task<FeePdf>()> make, QString failurePrefix, bool plainFailure)
{
    // Tested before the first suspension, so a second click during a running export ends here and
    // starts no second PDF.
    if (exporting)
        co_return;
    // Making the PDF suspends this coroutine, and the screen may be destroyed meanwhile. The
    // guarded pointer then turns null and the dialog is skipped. The callables and the prefix are
    // taken by value so that they live in the coroutine's frame across the suspensions.
    QPointer<QWidget> self(screen);
    co_await writeFlow(screen,
                       {.busy = busyFlag(exporting, std::move(render)),
                        .failurePrefix = std::move(failurePrefix),
                        .plainFailure = plainFailure},
                       [&]() -> QCoro::Task<> {
                           const FeePdf pdf = co_await make();
                           if (self)
                               co_await PdfReportActions::showPdfOptions(screen, pdf.bytes, pdf.fileName, pdf.title);
                       });
}

// The empty text always goes in directly before the table. Added after feeLoadingStack, they
// become views 1 and 2 behind the loading view at 0.
ZoomableScrollView* addFeeTable(QStackedLayout* states, const QString& emptyText, ResizableTable* table)
{
    auto* none = styledLabel(emptyText, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
    none->setAlignment(Qt::AlignCenter);
    states->addWidget(none);
    auto* view = new ZoomableScrollView(table);
    states->addWidget(view);
    table->loadWidths();
    return view;
}

QStackedLayout* feeLoadingStack(QWidget* body, QWidget*& loadingView)
{
    auto* states = new QStackedLayout(body);
    loadingView = new LoadingWidget;
    states->addWidget(loadingView);
    return states;
}

QWidget* feeTableHost(QStackedLayout*& states, const QString& emptyText, ResizableTable* table,
                      ZoomableScrollView** view)
{
    auto* host = new QWidget;
    // With no loading view in this stack, the empty text is view 0, shown until the caller
    // switches, and the table is view 1.
    states = new QStackedLayout(host);
    ZoomableScrollView* zoom = addFeeTable(states, emptyText, table);
    if (view)
        *view = zoom;
    return host;
}
