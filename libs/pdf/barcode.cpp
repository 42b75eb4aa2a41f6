#include "pdf/barcode.h"

#include <QByteArray>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <zint.h>

namespace pdf {

QList<QRectF> barcodeRects(const Barcode& barcode)
{
    const QByteArray bytes = barcode.data.toUtf8();
    if (bytes.isEmpty())
        throw BarcodeError("A barcode needs data");
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        throw BarcodeError("zint could not allocate a symbol");
    const bool qr = barcode.symbology == Barcode::Symbology::Qr;
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = DATA_MODE; // the bytes as they are: byte mode, no ECI
    symbol->show_hrt = 0;
    if (qr)
        symbol->option_1 = 1; // error correction L
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (status >= ZINT_ERROR || !symbol->vector)
        throw BarcodeError(std::string("zint: ") + symbol->errtxt);
    const qreal sx = symbol->vector->width > 0 ? barcode.width / symbol->vector->width : 0;
    const qreal sy = symbol->vector->height > 0 ? barcode.height / symbol->vector->height : 0;
    QList<QRectF> rects;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7) // the foreground, or black
            rects << QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy);
    return rects;
}

Block barcode(const Barcode& barcode)
{
    const auto rects = std::make_shared<const QList<QRectF>>(barcodeRects(barcode));
    const QSizeF size(barcode.width, barcode.height);
    const QColor color = barcode.color;
    return Custom{.measure = [size](qreal) { return size; },
                  .paint =
                      [rects, color](QPainter& painter, const QRectF& rect) {
                          QPainterPath path;
                          path.setFillRule(Qt::WindingFill);
                          for (const QRectF& r : *rects)
                              path.addRect(r.translated(rect.topLeft()));
                          painter.fillPath(path, color);
                      }};
}

} // namespace pdf
