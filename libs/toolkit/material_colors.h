#pragma once
// The Material Design colour swatches the screens and documents draw with, by their palette names
// (kRed500 is red at shade 500), and small helpers for colour values.
#include "toolkit/material_colors.h"
#include <QColor>

namespace material {

inline const QColor kRed50(0xFF, 0xEB, 0xEE);
inline const QColor kRed300(0xE5, 0x73, 0x73);
inline const QColor kRed500(0xF4, 0x43, 0x36);
inline const QColor kRed700(0xD3, 0x2F, 0x2F);
inline const QColor kRed800(0xC6, 0x28, 0x28);
inline const QColor kGreen50(0xE8, 0xF5, 0xE9);
inline const QColor kGreen500(0x4C, 0xAF, 0x50);
inline const QColor kGreen800(0x2E, 0x7D, 0x32);
inline const QColor kGrey500(0x9E, 0x9E, 0x9E);
inline const QColor kGrey600(0x75, 0x75, 0x75);
inline const QColor kOrange50(0xFF, 0xF3, 0xE0);
inline const QColor kOrange500(0xFF, 0x98, 0x00);
inline const QColor kOrange600(0xFB, 0x8C, 0x00);
inline const QColor kOrange900(0xE6, 0x51, 0x00);
inline const QColor kYellow800(0xF9, 0xA8, 0x25);
inline const QColor kTeal500(0x00, 0x96, 0x88);
inline const QColor kBlue50(0xE3, 0xF2, 0xFD);
inline const QColor kBlue500(0x21, 0x96, 0xF3);
inline const QColor kBlue800(0x15, 0x65, 0xC0);
inline const QColor kBlue900(0x0D, 0x47, 0xA1);
inline const QColor kIndigo500(0x3F, 0x51, 0xB5);
inline const QColor kDeepPurple500(0x67, 0x3A, 0xB7);

// An opaque colour from a 0xRRGGBB value.
inline QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// `color` with its alpha set to `alpha` (0 transparent to 255 opaque).
inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace material
