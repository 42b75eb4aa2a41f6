#pragma once
// What the treasurer's lists share: the chips of the fee tables, the table of a list with its
// empty text, the PDF action of the printouts and the flow that makes one.
#include "widgets/styled_label.h"
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>

class QColor;
class QLabel;
class QStackedLayout;
class QWidget;
class ResizableTable;
class ZoomableScrollView;

namespace toolkit {
class AppBar;
class IconButton;
} // namespace toolkit

// The fee screens' chips: a small semi-bold label in its colour on a light tint of it, with a
// hairline border of it.
inline const BadgeLook kFeeChip{.groundAlpha = 30, .radius = 4, .padX = 2, .padY = 0, .bold = true, .outlined = true};

// The title bar's PDF action for the treasurer's printouts: an icon with the tooltip "Cetak PDF"
// that runs `run`, and beside it the 18 × 18 progress ring ("pdfProgress") that stands in its
// place while a PDF is made.
struct PdfBarAction {
    toolkit::IconButton* button = nullptr;
    QWidget* progress = nullptr;
    // Neither shows while `visible` is false; the ring in place of the icon while `exporting`.
    void show(bool visible, bool exporting) const;
};
PdfBarAction addPdfBarAction(toolkit::AppBar* bar, QObject* context, std::function<void()> run);

// What a printout is made of: its bytes, the name it is saved under and the title of the
// four-action dialog.
struct FeePdf {
    QByteArray bytes;
    QString fileName;
    QString title;
};
// The signed-in user's full name under a printout, else "Bendahara".
QString feePdfSigner();
// Makes a printout while `exporting` is up (nothing while one is made already), `render` drawing
// the change, and shows it in the four-action dialog; a failure reads `failurePrefix` and its
// text, as a plain notice when `plainFailure`. `exporting` belongs to `screen`: touched only while
// the screen is there.
QCoro::Task<> exportFeePdf(QWidget* screen, bool& exporting, std::function<void()> render,
                           std::function<QCoro::Task<FeePdf>()> make, QString failurePrefix, bool plainFailure = false);

// The views of `body` stacked, the loading indicator (`loadingView`) first; the screen adds its
// own after it.
QStackedLayout* feeLoadingStack(QWidget* body, QWidget*& loadingView);
// The table of a list, added to `states`: the centred `emptyText` ("emptyText"), then `table`
// in a zoomable view after it; the table's kept column widths are read.
ZoomableScrollView* addFeeTable(QStackedLayout* states, const QString& emptyText, ResizableTable* table);
// The same in a stack of its own (`states`), on the widget given back.
QWidget* feeTableHost(QStackedLayout*& states, const QString& emptyText, ResizableTable* table,
                      ZoomableScrollView** view = nullptr);
