#pragma once
// Barcodes as blocks: Code 128 and QR codes encoded by zint and drawn as a picture of zint's grid,
// one pixel a unit, never smoothed, so they stay sharp at any zoom. Neither carries human-readable text.
//
//   pdf::barcode({.symbology = pdf::Barcode::Symbology::Qr, .data = text, .width = 34, .height = 34})
#include "pdf/blocks.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <stdexcept>

namespace pdf {

class BarcodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Barcode {
    enum class Symbology { Code128, Qr };
    Symbology symbology = Symbology::Code128;
    // Encoded as its UTF-8 bytes; a QR code holds them in byte mode without an ECI marker (error
    // correction level L).
    QString data;
    qreal width = 0; // the symbol is stretched over the whole box
    qreal height = 0;
    QColor color = Qt::black;
};

// The symbol's dark modules and bars in the box [0, width] x [0, height]; throws BarcodeError when
// zint refuses the data (empty text, a text too long for the symbology).
QList<QRectF> barcodeRects(const Barcode& barcode);

// A block of the barcode's size drawing it; encodes at once, throws like barcodeRects.
Block barcode(const Barcode& barcode);

} // namespace pdf
