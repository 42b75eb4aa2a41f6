#pragma once
// The greys every report shares: body text, secondary and faint text, table grid lines and the
// tint of alternate table rows; full black ink, the paper, and text on a filled band or header. Colours that carry a
// meaning (status, theme) stay with their reports.
#include <QColor>

namespace pdf_palette {

inline const QColor kTextDark{0x21, 0x21, 0x21};
inline const QColor kTextSecondary{0x61, 0x61, 0x61};
inline const QColor kTextFaint{0x9E, 0x9E, 0x9E};
inline const QColor kGrid{0xE0, 0xE0, 0xE0};
inline const QColor kZebra{0xF5, 0xF5, 0xF5};
inline const QColor kInk{0x00, 0x00, 0x00};
inline const QColor kPaper{0xFF, 0xFF, 0xFF};
inline const QColor kOnFill{0xFF, 0xFF, 0xFF};
// A band's note beside its title: white at about two thirds.
inline const QColor kOnFillNote{0xFF, 0xFF, 0xFF, 176};

} // namespace pdf_palette
