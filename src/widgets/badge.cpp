/*
 * Builds the small coloured marks of the widgets: text pills with an icon or initial, round
 * badges, icon tiles, caption-and-value chips, a counting chip and a wrapping row to hold them.
 * The free builder functions take a look structure, derive missing colours from the ink and fix
 * the size from the text or icon. Text is styled before it is measured, because the sizes depend
 * on the final font. The boxes and the row are created without a parent, so the caller has to put
 * them into a layout or give them one.
 */
#include "widgets/badge.h"

#include "widgets/elided_label.h"

#include "toolkit/widgets/flow_layout.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Replaces the alpha rather than scaling it, so a colour that is already translucent does not get
// fainter still. The colour is a copy; the caller's stays as it was.
QColor badgeTint(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

void boldBadgeText(QLabel* label, int weight = 700)
{
    // setStyleSheet replaces the whole sheet, hence the append. What is already there has to be
    // empty or plain declarations ending in a semicolon, or the weight would not parse.
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" font-weight: %1;").arg(weight));
}

// The height of a line of `label`'s text in the font its style gives it.
int badgeLineHeight(QLabel* label)
{
    // A style sheet's font reaches the label only when it is polished; measured earlier, the
    // height could be that of the default font.
    label->ensurePolished();
    return label->fontMetrics().height();
}

} // namespace

QWidget* iconBadge(const IconBadge& b)
{
    const BadgeLook& look = b.look;
    auto* box = new TintedBox(look.ground.isValid() ? look.ground : badgeTint(b.ink, look.groundAlpha), look.radius);
    box->setObjectName(b.objectName);
    const QColor border = look.border.isValid() ? look.border : b.ink;
    if (look.outlined)
        box->setBorder(border, look.borderWidth);
    auto* row = new QHBoxLayout(box);
    // A disc sits close to the rounded end, as an avatar in a chip does.
    row->setContentsMargins(b.initial.isEmpty() ? look.padX : look.padY + 1, look.padY, look.padX, look.padY);
    row->setSpacing(b.initial.isEmpty() ? 4 : 6);

    // Only a badge with a width limit gets an eliding label.
    QLabel* text = b.maxWidth > 0 ? styledElidedLabel(b.text, look.style, b.textName, 1, b.ink)
                                  : styledLabel(b.text, look.style, b.textName, b.ink);
    if (look.bold)
        boldBadgeText(text);
    // An icon wins over an initial when both are set. Its size follows the text's line height, so
    // the weight has to be applied before this.
    if (b.icon)
        row->addWidget(new IconView(*b.icon, badgeLineHeight(text) + 2, b.ink));
    else if (!b.initial.isEmpty())
        row->addWidget(roundBadge(b.initial, QStringLiteral("badgeInitial"), b.ink,
                                  {.style = look.style, .filled = true, .pad = 4}));
    row->addWidget(text, 1);
    if (b.maxWidth > 0) {
        box->setMaximumWidth(b.maxWidth);
        // Maximum lets the layout squeeze the badge below its size hint, which is when the text
        // elides; Fixed below keeps the full text width.
        box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    } else {
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return box;
}

// Makes a circle whose side is the larger of text height and width plus padding on both sides.
// With an invalid ink the label gets neither colours nor rounding. A non-empty sizeFor gives the
// badges of one list a common size, taken from its widest text.
QLabel* roundBadge(const QString& text, const QString& objectName, const QColor& ink, const RoundLook& look)
{
    QLabel* badge = styledLabel(text, look.style, objectName);
    badge->setAlignment(Qt::AlignCenter);
    QString sheet;
    if (ink.isValid()) {
        const QColor ground = look.filled ? ink : badgeTint(ink, look.groundAlpha);
        sheet =
            QStringLiteral("color: %1; background: %2;")
                .arg(look.filled ? QStringLiteral("white") : ink.name(QColor::HexRgb), ground.name(QColor::HexArgb));
    }
    if (look.filled)
        sheet += QStringLiteral(" font-weight: 600;");
    // Set once now so that the weight counts in the measuring, and again at the end, when the side
    // and thus the radius are known.
    badge->setStyleSheet(sheet);
    badge->ensurePolished();
    // A copy taken in the starting style: stepping the text down later does not change the height
    // used for the circle.
    const QFontMetrics metrics = badge->fontMetrics();
    int wide = metrics.horizontalAdvance(text);
    int room = 0;
    for (const QString& other : look.sizeFor)
        room = std::max(room, metrics.horizontalAdvance(other));
    if (!look.sizeFor.isEmpty()) {
        // A text wider than the list's usual ones (a level outside the codes, say) steps down the
        // type scale until it fits the circle the others share (half the padding may go on each
        // side), so that the list stays aligned; one that never fits widens its own circle.
        static const toolkit::TextStyle kScale[] = {toolkit::TextStyle::TitleLarge, toolkit::TextStyle::TitleMedium,
                                                    toolkit::TextStyle::TitleSmall, toolkit::TextStyle::LabelMedium,
                                                    toolkit::TextStyle::LabelSmall};
        const auto* step = std::find(std::begin(kScale), std::end(kScale), look.style);
        // A style missing from the scale leaves step at the end and skips the loop; the checks
        // around the increment keep it from running past the end.
        while (wide > room + look.pad && step != std::end(kScale) && ++step != std::end(kScale)) {
            toolkit::setTextStyle(badge, *step);
            badge->ensurePolished();
            wide = badge->fontMetrics().horizontalAdvance(text);
        }
        // With room 20 and pad 4, a text of 24 still fits and counts as 20. One of 30 counts as
        // 26, giving a side of 34 instead of 28 where the height is smaller.
        wide = wide > room + look.pad ? wide - look.pad : room;
    }
    const int side = std::max(metrics.height(), wide) + 2 * look.pad;
    badge->setFixedSize(side, side);
    if (ink.isValid())
        badge->setStyleSheet(sheet + QStringLiteral(" border-radius: %1px;").arg(side / 2));
    return badge;
}

QWidget* iconTile(toolkit::Icon icon, int iconSize, const QString& objectName, const QColor& ink, const TileLook& look)
{
    const int side = iconSize + 2 * look.pad;
    // A negative radius asks for a circle: an icon of 24 with pad 8 gives a side of 40 and a
    // radius of 20.
    auto* tile = new TintedBox(badgeTint(ink, look.groundAlpha), look.radius < 0 ? side / 2.0 : look.radius);
    tile->setObjectName(objectName);
    tile->setFixedSize(side, side);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconView(icon, iconSize, ink), 0, Qt::AlignCenter);
    return tile;
}

// Returns the chip with the label that shows the value, so the caller can reach it later. In the
// one-line order that label also holds the caption, and a new text has to repeat it.
SummaryChipParts summaryChip(const SummaryChip& c)
{
    auto* chip = new TintedBox(c.tinted ? badgeTint(c.ink, c.groundAlpha) : QColor(Qt::transparent), c.radius);
    chip->setObjectName(c.objectName);
    // Without a tint there is no visible edge to keep away from, so the padding is dropped.
    const int padX = c.tinted ? c.padX : 0;
    const int padY = c.tinted ? c.padY : 0;
    if (c.order == SummaryChip::Order::OneLine) {
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(padX, padY, padX, padY);
        QLabel* line = styledLabel(c.caption + QStringLiteral(": ") + c.value, c.valueStyle, c.valueName, c.ink);
        row->addWidget(line);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return {chip, line};
    }
    chip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(padX, padY, padX, padY);
    column->setSpacing(c.tinted ? 0 : 2);
    QLabel* caption =
        c.tinted ? styledLabel(c.caption, c.captionStyle, QString(), c.ink) : styledLabel(c.caption, c.captionStyle);
    if (!c.tinted)
        toolkit::setSecondaryText(caption);
    QLabel* value = styledLabel(c.value, c.valueStyle, c.valueName, c.ink);
    boldBadgeText(value);
    // The empty alignment lets the labels fill the column's width, while a tinted chip centres
    // them.
    const Qt::Alignment align = c.tinted ? Qt::AlignHCenter : Qt::Alignment();
    if (c.order == SummaryChip::Order::ValueOverCaption) {
        column->addWidget(value, 0, align);
        column->addWidget(caption, 0, align);
    } else {
        column->addWidget(caption, 0, align);
        column->addWidget(value, 0, align);
    }
    return {chip, value};
}

CountChip::CountChip(const QString& caption, const CountLook& look, QWidget* parent)
    : TintedBox(look.ground, look.radius, parent)
{
    setObjectName(QStringLiteral("summaryChip"));
    setProperty("label", caption);
    if (look.border.isValid())
        setBorder(look.border, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(look.padX, look.padY, look.padX, look.padY);
    column->setSpacing(0);
    m_count = styledLabel(QString(), toolkit::TextStyle::TitleMedium, QStringLiteral("summaryCount"), look.countInk);
    boldBadgeText(m_count);
    m_count->setAlignment(Qt::AlignCenter);
    column->addWidget(m_count);
    m_caption = styledLabel(caption, toolkit::TextStyle::LabelSmall, QStringLiteral("summaryLabel"), look.captionInk);
    m_caption->setAlignment(Qt::AlignCenter);
    column->addWidget(m_caption);
    // Fills the label, which was created empty. This relies on m_value starting at something other
    // than 0, as setCount returns early on an unchanged number.
    setCount(0);
}

void CountChip::setCount(int count)
{
    if (count == m_value)
        return;
    m_value = count;
    m_count->setText(QString::number(count));
}

QString CountChip::label() const { return m_caption->text(); }

// Lays the badges out in the given order, with the same spacing between neighbours and between
// lines; below is added as a margin under the last line only.
QWidget* badgeFlow(const QList<QWidget*>& badges, int below, int spacing)
{
    auto* row = new QWidget;
    auto* flow = new toolkit::FlowLayout(row, spacing, spacing);
    flow->setContentsMargins(0, 0, 0, below);
    for (QWidget* badge : badges)
        flow->addWidget(badge);
    return row;
}
