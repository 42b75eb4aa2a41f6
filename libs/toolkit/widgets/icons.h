#pragma once
// Icons by their Material name, drawn from the bundled Material icon font. The names come from the
// font's own stylesheet through a table generated at build time, so `Icon("visibility")` is checked
// by the compiler: a name the font does not have does not build.
#include "toolkit/material_icon_table.h"

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

class QFont;
class QPainter;
class QPixmap;

namespace toolkit {

namespace material_icons {

// The table index of `name`, or -1.
constexpr int indexOf(std::string_view name)
{
    int low = 0;
    int high = kCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const std::string_view key = kTable[middle].name;
        if (key == name)
            return middle;
        if (key < name)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// Makes a compile-time lookup of an unknown name fail: it is not a constant expression.
inline void unknownIconName() {}

} // namespace material_icons

class Icon {
public:
    constexpr Icon() = default;
    consteval Icon(const char* name) : m_index(material_icons::indexOf(name))
    {
        if (m_index < 0)
            material_icons::unknownIconName();
    }

    // For names only known at run time (stored settings, data tables read from elsewhere).
    static std::optional<Icon> fromName(QStringView name);

    constexpr bool isNull() const { return m_index < 0; }
    constexpr char16_t codePoint() const { return isNull() ? u'\0' : material_icons::kTable[m_index].codePoint; }
    QString name() const;

    friend constexpr bool operator==(Icon, Icon) = default;

private:
    constexpr explicit Icon(int index, int) : m_index(index) {}
    int m_index = -1;
};

// Draws `icon` filling the square centred in `rect`.
void paintIcon(QPainter* painter, const QRectF& rect, Icon icon, const QColor& color);
// The icon as a pixmap of `size` × `size` logical pixels at the given (or the screen's) pixel ratio.
// The same icon, colour, size and ratio give the same shared pixmap; the pixmaps kept take at most
// kIconPixmapCacheKilobytes.
inline constexpr int kIconPixmapCacheKilobytes = 1024;
QPixmap iconPixmap(Icon icon, const QColor& color, int size = 24, qreal devicePixelRatio = 0);
// An icon whose normal and disabled modes are drawn in the given colours.
QIcon iconIcon(Icon icon, const QColor& color, const QColor& disabledColor = QColor(), int size = 24);
// The icon font at a pixel size.
QFont iconFont(int pixelSize);

} // namespace toolkit
