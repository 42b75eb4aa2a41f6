#include "pdf/barcode.h"

#include "platform/runtime_library.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <zint.h>

namespace pdf {

namespace {

// zint, loaded with the first barcode (platform/runtime_library.h): the application's start does
// not wait for a library that only cards and labels use.
// clang-format off
#define WIRAMANI_ZINT_FUNCTIONS(F) F(ZBarcode_Create) F(ZBarcode_Delete) F(ZBarcode_Encode_and_Buffer_Vector)
// clang-format on
struct Zint {
    WIRAMANI_ZINT_FUNCTIONS(WIRAMANI_RUNTIME_POINTER)
};

const Zint& zint()
{
    return platform::requiredRuntimeLibrary<BarcodeError, Zint>(
        WIRAMANI_ZINT_FILE, [](Zint& t, const auto& resolve) { WIRAMANI_ZINT_FUNCTIONS(WIRAMANI_RUNTIME_RESOLVE) },
        "zint");
}

// The symbol's dark modules and bars in zint's own units, and the symbol's size in them.
struct Symbol {
    QSizeF size;
    QList<QRectF> rects;
};

Symbol encode(const Barcode& barcode)
{
    const QByteArray bytes = barcode.data.toUtf8();
    if (bytes.isEmpty())
        throw BarcodeError("A barcode needs data");
    const Zint& z = zint();
    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(z.ZBarcode_Create(), z.ZBarcode_Delete);
    if (!symbol)
        throw BarcodeError("zint could not allocate a symbol");
    const bool qr = barcode.symbology == Barcode::Symbology::Qr;
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = DATA_MODE; // the bytes as they are: byte mode, no ECI
    symbol->show_hrt = 0;
    if (qr)
        symbol->option_1 = 1; // error correction L
    const int status = z.ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    if (status >= ZINT_ERROR || !symbol->vector)
        throw BarcodeError(std::string("zint: ") + symbol->errtxt);
    Symbol out{QSizeF(symbol->vector->width, symbol->vector->height), {}};
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7) // the foreground, or black
            out.rects << QRectF(r->x, r->y, r->width, r->height);
    return out;
}

} // namespace

QList<QRectF> barcodeRects(const Barcode& barcode)
{
    const Symbol symbol = encode(barcode);
    const qreal sx = symbol.size.width() > 0 ? barcode.width / symbol.size.width() : 0;
    const qreal sy = symbol.size.height() > 0 ? barcode.height / symbol.size.height() : 0;
    QList<QRectF> rects;
    for (const QRectF& r : symbol.rects)
        rects << QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    return rects;
}

Block barcode(const Barcode& barcode)
{
    // One pixel a unit of zint's grid (modules and bars lie on it), drawn without smoothing: as
    // sharp as the rectangles at any zoom, and a few hundred bytes where the rectangles of a QR
    // code of a card's text are tens of kilobytes of path.
    const Symbol symbol = encode(barcode);
    const QSize grid(std::max(1, int(std::ceil(symbol.size.width()))),
                     std::max(1, int(std::ceil(symbol.size.height()))));
    QImage image(grid, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter raster(&image);
        for (const QRectF& r : symbol.rects)
            raster.fillRect(r, barcode.color);
    }
    const auto picture = std::make_shared<const QImage>(std::move(image));
    const QSizeF size(barcode.width, barcode.height);
    return Custom{.measure = [size](qreal) { return size; },
                  .paint =
                      [picture, size](QPainter& painter, const QRectF& rect) {
                          painter.save();
                          painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                          // Kept exact (compressed without loss, not as a photo): a module's edge
                          // stays where the reader of the code looks for it.
                          painter.setRenderHint(QPainter::LosslessImageRendering);
                          painter.drawImage(QRectF(rect.topLeft(), size), *picture);
                          painter.restore();
                      }};
}

} // namespace pdf
