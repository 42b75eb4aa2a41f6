#pragma once
// The toolkit's icons, drawn with QPainter on a 24-unit grid in the style of Material's rounded
// icons, so they stay sharp at any size and take any colour.
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace toolkit {

enum class Glyph {
    None,
    Back,
    Menu,
    Close,
    Check,
    Add,
    Search,
    Refresh,
    Edit,
    Delete,
    MoreVert,
    ArrowDropDown,
    Visibility,
    VisibilityOff,
    Logout,
    Badge,
    ChevronRight,
    Login,
    Email,
    Lock,
    WifiOff,
    SystemUpdate,
    // Filled shapes with their mark cut out (the background shows through).
    CheckCircle,
    ErrorCircle,
    WarningTriangle,
    InfoCircle,
};

// Draws `glyph` scaled into `rect` (a square gives the designed proportions).
void paintGlyph(QPainter* painter, const QRectF& rect, Glyph glyph, const QColor& color);
// The glyph as a pixmap of `size` × `size` logical pixels at the screen's pixel ratio.
QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size = 24, qreal devicePixelRatio = 0);
// An icon whose normal and disabled modes are drawn in the given colours.
QIcon glyphIcon(Glyph glyph, const QColor& color, const QColor& disabledColor = QColor(), int size = 24);

} // namespace toolkit
