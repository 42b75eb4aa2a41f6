#pragma once
// The badges of more than one plain text, beside `badgeLabel` (styled_label.h): a badge with a
// leading icon or initial, a round badge (a rank, a number, a level's letter), an icon on a tinted
// tile, and a summary chip of a label and its value. Every text has a style of the type scale and
// the badge is as big as its text and padding says; an icon is as tall as the text's line unless a
// size is given. Colours are the caller's named or role colours.
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QWidget;

// A badge with a mark before its text: `icon` in the ink, or a disc in the ink holding `initial`
// (a name's first letter); the text in the ink, named `textName`. The ground, corner, padding,
// outline and weight are `look`'s. With `maxWidth` the badge grows no wider and its text ends in
// "…" (whole in its tooltip).
struct IconBadge {
    QString text;
    QString objectName;
    QString textName;
    QColor ink;
    std::optional<toolkit::Icon> icon;
    QString initial;
    BadgeLook look;
    int maxWidth = 0;
};
QWidget* iconBadge(const IconBadge& badge);

// A round badge: `text` centred in a circle as wide as the text's line (or the text, when wider;
// or the widest of `sizeFor`, so that the badges of one list match) and `pad` around it. Filled,
// it is white on the ink in semi-bold; otherwise it is the ink on the ink at `groundAlpha`.
// Without an ink it is the plain text in the circle's room.
struct RoundLook {
    toolkit::TextStyle style = toolkit::TextStyle::LabelMedium;
    bool filled = false;
    int groundAlpha = 30;
    int pad = 5;
    QStringList sizeFor;
};
QLabel* roundBadge(const QString& text, const QString& objectName, const QColor& ink, const RoundLook& look = {});

// An icon of `iconSize` in the ink on a tile of the ink at `groundAlpha`, `pad` around the icon;
// round when `radius` is negative.
struct TileLook {
    int groundAlpha = 38;
    int radius = -1;
    int pad = 9;
};
QWidget* iconTile(toolkit::Icon icon, int iconSize, const QString& objectName, const QColor& ink,
                  const TileLook& look = {});

// A summary chip: a caption and its value (in the ink, bold), one above the other, or on one line
// as "caption: value". Tinted, the chip stands on the ink at `groundAlpha` with the caption in the
// ink too; otherwise it has no ground and a secondary caption.
struct SummaryChip {
    enum class Order { CaptionOverValue, ValueOverCaption, OneLine };
    QString caption;
    QString value;
    QString objectName;
    QString valueName;
    QColor ink;
    Order order = Order::CaptionOverValue;
    toolkit::TextStyle captionStyle = toolkit::TextStyle::BodySmall;
    toolkit::TextStyle valueStyle = toolkit::TextStyle::TitleSmall;
    bool tinted = false;
    int groundAlpha = 25;
    int radius = 10;
    int padX = 8;
    int padY = 8;
};
struct SummaryChipParts {
    QWidget* chip;
    QLabel* value; // the value's label (the whole line for a one-line chip)
};
SummaryChipParts summaryChip(const SummaryChip& chip);

// A counter of a summary bar: a count in bold (TitleMedium, in `countInk`) over its caption
// (LabelSmall, in `captionInk`), centred on the ground, outlined in `border` when one is given.
// The count changes in place; the chip is named "summaryChip" with the property "label", its
// labels "summaryCount" and "summaryLabel".
struct CountLook {
    QColor countInk;
    QColor captionInk;
    QColor ground;
    QColor border;
    int radius = 8;
    int padX = 2;
    int padY = 6;
};
class CountChip : public TintedBox {
    Q_OBJECT
public:
    CountChip(const QString& caption, const CountLook& look, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_value; }
    QString label() const;

private:
    QLabel* m_count;
    QLabel* m_caption;
    int m_value = -1;
};

// Badges side by side in rows that wrap at the width they are given, `below` pixels of room under
// the last row.
QWidget* badgeFlow(const QList<QWidget*>& badges, int below = 0, int spacing = 6);
