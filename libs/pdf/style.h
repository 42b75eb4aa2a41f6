#pragma once
// The plain values that describe how a document looks: text styles, spacing, borders, widths.
// Every length is in PDF points (1/72 inch).
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>

namespace pdf {

// Space on the four sides of something (padding, margins).
struct Edges {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;

    static constexpr Edges all(qreal v) { return {v, v, v, v}; }
    static constexpr Edges symmetric(qreal horizontal, qreal vertical)
    {
        return {horizontal, vertical, horizontal, vertical};
    }
    constexpr qreal horizontal() const { return left + right; }
    constexpr qreal vertical() const { return top + bottom; }
    friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

// Horizontal alignment of text and of content in a cell. Start and End follow the paragraph's
// direction (Start is the right edge of a right-to-left paragraph); Left and Right do not.
enum class Align { Start, End, Left, Right, Center, Justify };

enum class VAlign { Top, Middle, Bottom };

// How the children of a row sit across it, and the children of a column across it.
enum class CrossAlign { Start, Center, End, Stretch };

// The paragraph direction. Auto takes it from the first strong character of the text.
enum class Direction { Auto, LeftToRight, RightToLeft };

// A font and a colour. The family must be one of the application's bundled fonts.
struct TextStyle {
    QString family = QStringLiteral("Roboto");
    qreal size = 10;
    int weight = 400; // the CSS scale: 400 regular, 500 medium, 700 bold
    bool italic = false;
    QColor color = QColor(0x21, 0x21, 0x21);
    bool underline = false;
    qreal letterSpacing = 0; // extra space after every character, in points

    TextStyle bold() const { return withWeight(700); }
    TextStyle withWeight(int w) const
    {
        auto s = *this;
        s.weight = w;
        return s;
    }
    TextStyle withSize(qreal v) const
    {
        auto s = *this;
        s.size = v;
        return s;
    }
    TextStyle withColor(const QColor& c) const
    {
        auto s = *this;
        s.color = c;
        return s;
    }
    TextStyle withItalic(bool on = true) const
    {
        auto s = *this;
        s.italic = on;
        return s;
    }
    TextStyle withFamily(const QString& f) const
    {
        auto s = *this;
        s.family = f;
        return s;
    }
    TextStyle withUnderline(bool on = true) const
    {
        auto s = *this;
        s.underline = on;
        return s;
    }
    TextStyle withLetterSpacing(qreal points) const
    {
        auto s = *this;
        s.letterSpacing = points;
        return s;
    }
};

// A linear gradient across a frame: from and to are fractions of the frame's width and height
// ({0, 0} its top left corner, {1, 1} its bottom right corner); stops at positions 0 to 1.
struct Gradient {
    QList<QPair<qreal, QColor>> stops;
    QPointF from = {0, 0};
    QPointF to = {1, 1};

    // The colours spaced evenly from `from` to `to`.
    static Gradient even(const QList<QColor>& colors, QPointF from = {0, 0}, QPointF to = {1, 1})
    {
        Gradient g{{}, from, to};
        for (qsizetype i = 0; i < colors.size(); ++i)
            g.stops.append({colors.size() > 1 ? qreal(i) / qreal(colors.size() - 1) : 0, colors[i]});
        return g;
    }
};

// A run of text in one style, a piece of rich text.
struct Span {
    QString text;
    TextStyle style;
};

struct Border {
    qreal width = 0;
    QColor color = QColor(0xE0, 0xE0, 0xE0);
    bool isNull() const { return width <= 0 || color.alpha() == 0; }
};

// A border per side. With rounded corners only a border that is the same on every side is drawn.
struct Borders {
    Border left, top, right, bottom;

    static Borders all(qreal width, const QColor& color)
    {
        const Border b{width, color};
        return {b, b, b, b};
    }
    static Borders topOnly(qreal width, const QColor& color) { return {{}, {width, color}, {}, {}}; }
    bool isUniform() const
    {
        return left.width == top.width && top.width == right.width && right.width == bottom.width
               && left.color == top.color && top.color == right.color && right.color == bottom.color;
    }
    bool isNull() const { return left.isNull() && top.isNull() && right.isNull() && bottom.isNull(); }
    Edges widths() const
    {
        return {left.isNull() ? 0 : left.width, top.isNull() ? 0 : top.width, right.isNull() ? 0 : right.width,
                bottom.isNull() ? 0 : bottom.width};
    }
};

struct Shadow {
    QColor color = QColor(0, 0, 0, 0x1A);
    QPointF offset = {0, 1};
    qreal blur = 2;
};

// The width of a row's child or of a table column: a fixed length, a share of the width left by
// the others (its weight), or the width of its content.
struct Width {
    enum class Kind { Fixed, Flex, Content };
    Kind kind = Kind::Flex;
    qreal value = 1;

    static constexpr Width fixed(qreal points) { return {Kind::Fixed, points}; }
    static constexpr Width flex(qreal weight = 1) { return {Kind::Flex, weight}; }
    static constexpr Width content() { return {Kind::Content, 0}; }
};

} // namespace pdf
