/*
 * A checkable chip with a label, an optional leading icon and an optional trailing one. Setters,
 * toggling, and font or enabled changes end in changedLook, which asks for a new layout as well as
 * a repaint, because the look affects the width. sizeHint adds up the room the parts need and
 * labelRect divides the actual width among them, so the two have to be changed together.
 * resizeEvent and paintEvent both ask labelFits whether the label is cut, so the tooltip and the
 * elided text follow the same test.
 */
#include "toolkit/widgets/chip.h"

#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/shadow.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {
constexpr int kLabelPadding = 8; // Material's space on each side of a chip's label
constexpr int kCheckSize = 18;
constexpr int kMinHeight = 32;
} // namespace

Chip::Chip(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaint the state layer on entering and leaving
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Being selected can bring a check mark and another label weight, so toggling changes the size
    // hint and not just the colours.
    connect(this, &QAbstractButton::toggled, this, &Chip::changedLook);
}

// For values with no theme writer: nothing competes for them, so no bit is recorded.
#define TOOLKIT_SETTER(name, member, type)                                                                             \
    void Chip::name(type value)                                                                                        \
    {                                                                                                                  \
        member = value;                                                                                                \
        changedLook();                                                                                                 \
    }
// A property the style sheets write as well: the public setter makes the value the chip's own, and
// the sheet's writer then leaves it as it is.
#define TOOLKIT_THEMED_SETTER(name, themeName, member, type, bit)                                                      \
    void Chip::name(type value)                                                                                        \
    {                                                                                                                  \
        m_own |= 1u << (bit);                                                                                          \
        member = value;                                                                                                \
        changedLook();                                                                                                 \
    }                                                                                                                  \
    void Chip::themeName(type value)                                                                                   \
    {                                                                                                                  \
        if (m_own & (1u << (bit)))                                                                                     \
            return;                                                                                                    \
        member = value;                                                                                                \
        changedLook();                                                                                                 \
    }
// The last argument is the property's bit in m_own and must be unique, or setting one property
// would lock another against the theme. setCornerRadius, for example, sets bit 6 (value 64), and
// from then on setThemeCornerRadius returns without a change.
TOOLKIT_THEMED_SETTER(setBackgroundColor, setThemeBackgroundColor, m_background, const QColor&, 0)
TOOLKIT_THEMED_SETTER(setDisabledColor, setThemeDisabledColor, m_disabled, const QColor&, 1)
TOOLKIT_THEMED_SETTER(setSelectedColor, setThemeSelectedColor, m_selected, const QColor&, 2)
TOOLKIT_THEMED_SETTER(setBorderColor, setThemeBorderColor, m_borderColor, const QColor&, 3)
TOOLKIT_THEMED_SETTER(setSelectedBorderColor, setThemeSelectedBorderColor, m_selectedBorderColor, const QColor&, 4)
TOOLKIT_SETTER(setCheckIcon, m_checkIcon, Icon)
TOOLKIT_SETTER(setAvatarIcon, m_avatar, Icon)
TOOLKIT_SETTER(setTrailingIcon, m_trailing, Icon)
TOOLKIT_THEMED_SETTER(setBorderWidth, setThemeBorderWidth, m_borderWidth, qreal, 5)
TOOLKIT_THEMED_SETTER(setCornerRadius, setThemeCornerRadius, m_cornerRadius, int, 6)
TOOLKIT_THEMED_SETTER(setLabelColor, setThemeLabelColor, m_labelColor, const QColor&, 7)
TOOLKIT_THEMED_SETTER(setSelectedLabelColor, setThemeSelectedLabelColor, m_selectedLabelColor, const QColor&, 8)
TOOLKIT_THEMED_SETTER(setLabelWeight, setThemeLabelWeight, m_labelWeight, int, 9)
TOOLKIT_THEMED_SETTER(setSelectedLabelWeight, setThemeSelectedLabelWeight, m_selectedLabelWeight, int, 10)
TOOLKIT_THEMED_SETTER(setPaddingHorizontal, setThemePaddingHorizontal, m_paddingH, int, 11)
TOOLKIT_THEMED_SETTER(setPaddingVertical, setThemePaddingVertical, m_paddingV, int, 12)
TOOLKIT_SETTER(setShowCheckmark, m_showCheckmark, bool)
#undef TOOLKIT_THEMED_SETTER
#undef TOOLKIT_SETTER

void Chip::changedLook()
{
    // The size policy is Fixed, so the layout gives the chip a new width only after it hears that
    // the hint has changed.
    updateGeometry();
    update();
}

QFont Chip::labelFont(bool selected) const
{
    QFont f = font();
    f.setWeight(QFont::Weight(selected ? m_selectedLabelWeight : m_labelWeight));
    return f;
}

// A chip that is off is drawn in the disabled colours whether it is selected or not, whatever
// colours it has when on.
QColor Chip::currentBackground() const
{
    if (!isEnabled())
        return m_disabled;
    return isChecked() ? m_selected : m_background;
}

QColor Chip::currentLabelColor() const
{
    if (!isEnabled()) {
        QColor c = m_labelColor;
        // Multiplied, not replaced, so a translucent label colour fades further: an alpha of 0.5
        // becomes 0.19.
        c.setAlphaF(c.alphaF() * 0.38);
        return c;
    }
    return isChecked() ? m_selectedLabelColor : m_labelColor;
}

// The label's exact advance in the font it is drawn in, rounded up: a width rounded down would
// leave the drawn label a fraction of a pixel short of its room.
QSize Chip::sizeHint() const
{
    const QFontMetricsF metrics(labelFont(isChecked()), this);
    // The check mark and the avatar share one slot, so its width is added once even when both
    // apply.
    const bool check = (isChecked() && m_showCheckmark) || m_avatar;
    const int label = int(std::ceil(metrics.horizontalAdvance(text())));
    // With a horizontal padding of 4 and a label 50 wide, a plain chip asks for 8 + 16 + 50 = 74.
    // A check mark or avatar adds 18 + 4, making 96, and a trailing icon adds another 18.
    const int width = 2 * m_paddingH + 2 * kLabelPadding + label + (check ? kCheckSize + kLabelPadding / 2 : 0)
                      + (m_trailing ? kCheckSize : 0);
    // The icon size counts even without an icon, so gaining a check mark leaves the height alone.
    // A vertical padding of 8 with text 17 high gives 16 + 18 = 34, above the minimum of 32.
    const int height = std::max(kMinHeight, 2 * m_paddingV + std::max(int(std::ceil(metrics.height())), kCheckSize));
    return QSize(width, height);
}

bool Chip::labelFits() const
{
    // Compares with the unrounded advance, while sizeHint rounds up, so a chip at its hinted width
    // passes.
    return labelRect().width() >= QFontMetricsF(labelFont(isChecked()), this).horizontalAdvance(text());
}

void Chip::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // Only the tooltip the chip set itself is taken back; one a screen gave stays.
    const bool cut = !labelFits();
    const bool tipIsOwn = property("toolkit_cut_tip").toBool();
    // A cut label under a tooltip from elsewhere matches neither branch and is left alone. The
    // chip's own tooltip is written again on each resize while the label is cut, so it picks up
    // the current text.
    if (cut && (toolTip().isEmpty() || tipIsOwn)) {
        setToolTip(text());
        setProperty("toolkit_cut_tip", true);
    } else if (!cut && tipIsOwn) {
        setToolTip(QString());
        setProperty("toolkit_cut_tip", false);
    }
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline's pen is centred on the path; moving the path in by half the border width keeps
    // the whole stroke inside the widget. A 1-pixel border is moved in by 0.5.
    const QRectF shape =
        QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    const QPainterPath path = roundedPath(shape, CornerRadii::all(m_cornerRadius));
    p.fillPath(path, currentBackground());
    if (isEnabled() && (underMouse() || isDown())) {
        QColor ink = currentLabelColor();
        ink.setAlphaF(isDown() ? 0.10 : 0.08);
        p.fillPath(path, ink);
    }
    // A selected chip that is disabled falls back to the plain border, in line with its disabled
    // background.
    const QColor outline = isChecked() && isEnabled() ? m_selectedBorderColor : m_borderColor;
    if (m_borderWidth > 0 && outline.alpha() > 0) {
        p.setPen(QPen(outline, m_borderWidth));
        p.drawPath(path);
    }
    const bool check = isChecked() && m_showCheckmark;
    // The check mark takes the avatar's place while the chip is selected. An avatar is drawn in
    // the selected colour only on an enabled, unselected chip, and otherwise in the label's
    // colour.
    if (check || m_avatar)
        paintIcon(&p, QRectF(m_paddingH + kLabelPadding / 2.0, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize),
                  check ? m_checkIcon : *m_avatar,
                  check || isChecked() || !isEnabled() ? currentLabelColor() : m_selected);
    const QRectF label = labelRect();
    // labelRect has already given up 18 pixels for this icon, which starts 4 pixels after the
    // label's room and so ends 4 pixels before the right padding.
    if (m_trailing)
        paintIcon(&p,
                  QRectF(label.right() + kLabelPadding / 2.0, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize),
                  *m_trailing, currentLabelColor());
    p.setFont(labelFont(isChecked()));
    p.setPen(currentLabelColor());
    // A label that fits is drawn unclipped, so glyphs reaching slightly past their advance are not
    // shaved off; one that does not fit is elided to the room there is.
    if (labelFits())
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text());
    else
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font(), this).elidedText(text(), Qt::ElideRight, label.width()));
    // m_keyboardFocus is not reset when focus leaves, so hasFocus() has to be tested with it. The
    // 2-pixel ring runs 1 pixel inside the edge, which keeps it within the widget.
    if (hasFocus() && m_keyboardFocus) {
        QColor ring = m_selected;
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), CornerRadii::all(m_cornerRadius)));
    }
}

void Chip::focusInEvent(QFocusEvent* event)
{
    // Focus by mouse click, or by the window becoming active again, counts as not from the
    // keyboard and shows no ring.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void Chip::changeEvent(QEvent* event)
{
    // A new font changes the measured label and so the size hint; the enabled state changes the
    // colours.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange)
        changedLook();
    QAbstractButton::changeEvent(event);
}

QRectF Chip::labelRect() const
{
    const bool check = isChecked() && m_showCheckmark;
    // With a padding of 4 the label starts at 12, or at 4 + 4 + 18 + 4 = 30 after a check mark or
    // avatar. A chip 96 wide then leaves it 30 to 84, which is 54 pixels.
    const qreal x = check || m_avatar ? m_paddingH + kLabelPadding / 2.0 + kCheckSize + kLabelPadding / 2.0
                                      : m_paddingH + kLabelPadding;
    qreal right = width() - m_paddingH - kLabelPadding;
    if (m_trailing)
        right -= kCheckSize;
    // A chip narrower than its paddings and icons gets an empty label room instead of a negative
    // width, and labelFits then reports any label with a positive advance as cut.
    return QRectF(x, 0, std::max(right - x, 0.0), height());
}

} // namespace toolkit
