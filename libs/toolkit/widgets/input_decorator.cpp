/*
 * Draws the frame of a text field around an editor widget it is given: fill, outline, hint,
 * prefix, suffix, error line and a label that rests in the box or floats on its top edge. Metrics
 * helpers work out the box and the text's limits, and both child placement and painting read them,
 * so the two agree. Most setters store a value and call changedLook, which asks for a new size,
 * places the children and repaints. Focus and content changes go through updateFloating, which
 * moves a progress between 0 (resting) and 1 (floating) that painting interpolates with.
 */
#include "toolkit/widgets/input_decorator.h"

#include "toolkit/widgets/shadow.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {
constexpr qreal kFloatingScale = 0.75; // 16-pixel resting label, 12-pixel floating label
constexpr qreal kGapPadding = 4;       // space around the label where it opens the outline
// The slot is the width kept at either end for an icon or suffix widget; it replaces the
// horizontal padding there rather than adding to it.
constexpr int kIconSlot = 48;
constexpr int kIconSize = 24;
constexpr int kErrorPixelSize = 12;
constexpr int kErrorSpacing = 4;

qreal lerp(qreal a, qreal b, qreal t) { return a + (b - a) * t; }
} // namespace

InputDecorator::InputDecorator(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    m_floatAnimation.setDuration(150);
    m_floatAnimation.setEasingCurve(QEasingCurve::OutCubic);
    // Only painting reads the progress, so a step of the animation needs a repaint but no new
    // layout.
    connect(&m_floatAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_floatProgress = value.toReal();
        update();
    });
}

// The editor must not be null. It becomes a child and the focus proxy, so focusing the decorator
// focuses the editor, and its events pass through eventFilter. The label takes its place without
// animation.
void InputDecorator::setEditor(QWidget* editor)
{
    m_editor = editor;
    editor->setParent(this);
    editor->installEventFilter(this);
    setFocusProxy(editor);
    layoutChildren();
    updateFloating(false);
}

void InputDecorator::setSuffixWidget(QWidget* widget)
{
    // The decorator owns its suffix widget: the previous one is deleted here, and null just
    // empties the slot.
    delete m_suffixWidget;
    m_suffixWidget = widget;
    if (widget) {
        widget->setParent(this);
        widget->show();
    }
    layoutChildren();
    update();
}

void InputDecorator::setLabel(const QString& label)
{
    m_label = label;
    // A label given to a field that already holds text floats above it at once.
    updateFloating(false);
    // Having a label or not changes the room kept above the box, so the height is asked for again.
    changedLook();
}

void InputDecorator::setHint(const QString& hint)
{
    m_hint = hint;
    update();
}

void InputDecorator::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    changedLook();
}

void InputDecorator::setReservesErrorSpace(bool reserve)
{
    if (reserve == m_reserveErrorSpace)
        return;
    m_reserveErrorSpace = reserve;
    changedLook();
}

// The two kinds of prefix icon exclude each other: setting one clears the other, so the slot has a
// single source. The suffix pair works the same way.
void InputDecorator::setPrefixIcon(Icon icon)
{
    m_prefixMaterialIcon = icon;
    m_prefixIcon = QIcon();
    changedLook();
}
void InputDecorator::setPrefixIcon(const QIcon& icon)
{
    m_prefixIcon = icon;
    m_prefixMaterialIcon = Icon();
    changedLook();
}
void InputDecorator::setPrefixText(const QString& text)
{
    m_prefixText = text;
    changedLook();
}
void InputDecorator::setSuffixIcon(Icon icon)
{
    m_suffixMaterialIcon = icon;
    m_suffixIcon = QIcon();
    changedLook();
}
void InputDecorator::setSuffixIcon(const QIcon& icon)
{
    m_suffixIcon = icon;
    m_suffixMaterialIcon = Icon();
    changedLook();
}

// This is the state the label is heading for, so it changes as the animation starts, not when it
// ends.
bool InputDecorator::isLabelFloating() const { return m_floatingTarget; }

bool InputDecorator::isFocused() const
{
    if (!m_editor)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // An editor made of several widgets counts as focused while one of its descendants has the
    // focus.
    return m_editor->hasFocus() || (focus && m_editor->isAncestorOf(focus));
}

qreal InputDecorator::currentBorderWidth() const
{
    if (hasError())
        return isFocused() ? m_focusedErrorBorderWidth : m_errorBorderWidth;
    return isFocused() ? m_focusedBorderWidth : m_borderWidth;
}

QColor InputDecorator::currentBorderColor() const
{
    if (hasError())
        return m_errorColor;
    return isFocused() ? m_focusedBorderColor : m_borderColor;
}

// Each setter goes through the full changedLook, even for a colour, because others in the list,
// such as the paddings and the label weight, alter the measured sizes.
#define TOOLKIT_SETTER(name, member, type)                                                                             \
    void InputDecorator::name(type value)                                                                              \
    {                                                                                                                  \
        member = value;                                                                                                \
        changedLook();                                                                                                 \
    }
TOOLKIT_SETTER(setFillColor, m_fillColor, const QColor&)
TOOLKIT_SETTER(setBorderColor, m_borderColor, const QColor&)
TOOLKIT_SETTER(setFocusedBorderColor, m_focusedBorderColor, const QColor&)
TOOLKIT_SETTER(setErrorColor, m_errorColor, const QColor&)
TOOLKIT_SETTER(setBorderWidth, m_borderWidth, qreal)
TOOLKIT_SETTER(setFocusedBorderWidth, m_focusedBorderWidth, qreal)
TOOLKIT_SETTER(setErrorBorderWidth, m_errorBorderWidth, qreal)
TOOLKIT_SETTER(setFocusedErrorBorderWidth, m_focusedErrorBorderWidth, qreal)
TOOLKIT_SETTER(setCornerRadius, m_cornerRadius, int)
TOOLKIT_SETTER(setLabelColor, m_labelColor, const QColor&)
TOOLKIT_SETTER(setLabelWeight, m_labelWeight, int)
TOOLKIT_SETTER(setHintColor, m_hintColor, const QColor&)
TOOLKIT_SETTER(setHintPixelSize, m_hintPixelSize, int)
TOOLKIT_SETTER(setIconColor, m_iconColor, const QColor&)
TOOLKIT_SETTER(setContentPaddingHorizontal, m_paddingH, int)
TOOLKIT_SETTER(setContentPaddingVertical, m_paddingV, int)
#undef TOOLKIT_SETTER

void InputDecorator::changedLook()
{
    // The parent layout may resize the field later in answer to this; the children are placed for
    // the present size now, and resizeEvent places them again if it changes.
    updateGeometry();
    layoutChildren();
    update();
}

QFont InputDecorator::inputFont() const { return font(); }

QFont InputDecorator::labelFont() const
{
    QFont f = font();
    f.setWeight(QFont::Weight(m_labelWeight));
    return f;
}

// The floating label is centred on the box's top edge, so half its height sticks out above. A
// label font 20 high gives 20 * 0.75 / 2 = 7.5, rounded up to 8. Without a label the box starts at
// 0.
qreal InputDecorator::labelTopSpace() const
{
    if (m_label.isEmpty())
        return 0;
    return std::ceil(QFontMetricsF(labelFont()).height() * kFloatingScale / 2.0);
}

void InputDecorator::setLines(int lines)
{
    // Zero or a negative count becomes one line, so lineHeight never falls below a single line.
    m_lines = std::max(1, lines);
    changedLook();
}

qreal InputDecorator::lineHeight() const
{
    // Lines after the first are a line spacing apart, as the editor lays them out, in the
    // editor's own font (a field for another script may give its editor a face of its own).
    const QFontMetricsF metrics(m_editor ? m_editor->font() : inputFont());
    return metrics.height() + (m_lines - 1) * metrics.lineSpacing();
}

// With a vertical padding of 12 and a line height of 19.5 this is 24 + 19.5 = 43.5, rounded up to
// 44.
qreal InputDecorator::containerHeight() const { return std::ceil(2 * m_paddingV + lineHeight()); }

// Height taken below the box. With space reserved, a one-line error appears without moving what
// lies beneath; a longer one still grows the field. If the small font is 15 high, 4 + 15 = 19 is
// reserved, while a message wrapped to 30 needs 34.
int InputDecorator::errorHeight(int width) const
{
    QFont f = font();
    f.setPixelSize(kErrorPixelSize);
    const QFontMetrics metrics(f);
    const int reserved = m_reserveErrorSpace ? kErrorSpacing + metrics.height() : 0;
    if (!hasError())
        return reserved;
    // The width must match the one paintEvent wraps the message in, or the text would outgrow its
    // room. The large height leaves wrapping unrestricted.
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * m_paddingH), 10000), Qt::TextWordWrap, m_errorText);
    return std::max(reserved, kErrorSpacing + bounds.height());
}

QRectF InputDecorator::containerRect() const { return QRectF(0, labelTopSpace(), width(), containerHeight()); }

qreal InputDecorator::textLeft() const
{
    return (!m_prefixMaterialIcon.isNull() || !m_prefixIcon.isNull()) ? kIconSlot : m_paddingH;
}

qreal InputDecorator::prefixTextWidth() const
{
    if (m_prefixText.isEmpty())
        return 0;
    // Measured in the editor's font because the prefix is painted in it; layoutChildren starts the
    // editor after this width.
    return std::ceil(QFontMetricsF(m_editor ? m_editor->font() : inputFont()).horizontalAdvance(m_prefixText));
}

qreal InputDecorator::textRight() const
{
    const bool suffix = m_suffixWidget || !m_suffixMaterialIcon.isNull() || !m_suffixIcon.isNull();
    return width() - (suffix ? kIconSlot : m_paddingH);
}

// The width that is not left for typed text. A prefix icon, no prefix text, no suffix and a
// padding of 12 give 48 + 0 + 12 = 60.
int InputDecorator::sideRoom() const
{
    const bool suffix = m_suffixWidget || !m_suffixMaterialIcon.isNull() || !m_suffixIcon.isNull();
    return int(textLeft() + prefixTextWidth()) + (suffix ? kIconSlot : m_paddingH);
}

int InputDecorator::heightForWidth(int width) const
{
    return int(std::ceil(labelTopSpace() + containerHeight())) + errorHeight(width);
}

// The size policy set in the constructor does not announce height-for-width, so a layout takes the
// height from here. It depends on the width only through the wrapping of the error; 280 stands in
// until the field has a width.
QSize InputDecorator::sizeHint() const
{
    const int w = width() > 0 ? width() : 280;
    return QSize(280, heightForWidth(w));
}

QSize InputDecorator::minimumSizeHint() const
{
    const int w = width() > 0 ? width() : 120;
    return QSize(120, heightForWidth(w));
}

void InputDecorator::layoutChildren()
{
    const QRectF box = containerRect();
    if (m_editor) {
        // Rounded up, with two pixels to spare. A line height of 18.4 gives 19 + 2 = 21; in a box
        // centred at y 32 the editor's top is 32 - 10.5 = 21.5, rounded to 22.
        const int textHeight = int(std::ceil(lineHeight())) + 2;
        // The typed text starts after the prefix text, which keeps its room while hidden so that
        // nothing moves as the label rises.
        const int left = int(textLeft() + prefixTextWidth());
        m_editor->setGeometry(left, int(std::lround(box.center().y() - textHeight / 2.0)),
                              std::max(0, int(textRight()) - left), textHeight);
    }
    if (m_suffixWidget) {
        // Never larger than the slot, and centred in it: a widget 40 wide in a field of 300 starts
        // at 300 - 24 - 20 = 256.
        const QSize size = m_suffixWidget->sizeHint().boundedTo(QSize(kIconSlot, kIconSlot));
        m_suffixWidget->setGeometry(width() - kIconSlot / 2 - size.width() / 2,
                                    int(std::lround(box.center().y() - size.height() / 2.0)), size.width(),
                                    size.height());
    }
}

// The event filter reacts to the editor's focus and font only, so a change of its text has to be
// reported through this call.
void InputDecorator::contentChanged() { updateFloating(true); }

void InputDecorator::updateFloating(bool animate)
{
    // Without a label nothing floats; with one, either focus or content is enough to raise it.
    const bool target = !m_label.isEmpty() && (isFocused() || !isEmpty());
    if (target != m_floatingTarget) {
        m_floatingTarget = target;
        m_floatAnimation.stop();
        if (animate && isVisible()) {
            // Starting from the current progress keeps a reversal smooth: a label caught at 0.6 on
            // its way up sinks from 0.6. A hidden field skips the animation and jumps to the end.
            m_floatAnimation.setStartValue(m_floatProgress);
            m_floatAnimation.setEndValue(target ? 1.0 : 0.0);
            m_floatAnimation.start();
        } else {
            m_floatProgress = target ? 1.0 : 0.0;
        }
    }
    update();
}

void InputDecorator::activate()
{
    if (m_editor)
        m_editor->setFocus(Qt::MouseFocusReason);
}

void InputDecorator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = containerRect();
    const bool enabled = isEnabled();
    // Disabled fields keep their colours at 38% of their own alpha, so an already translucent
    // colour fades further.
    auto faded = [enabled](QColor c) {
        if (!enabled)
            c.setAlphaF(c.alphaF() * 0.38);
        return c;
    };

    if (m_fillColor.alpha() > 0)
        p.fillPath(roundedPath(box, CornerRadii::all(m_cornerRadius)), m_fillColor);

    const QFont lf = labelFont();
    const QFontMetricsF lm(lf);
    const qreal available = std::max<qreal>(0, textRight() - textLeft());
    const QString label = lm.elidedText(m_label, Qt::ElideRight, available / kFloatingScale);

    // The outline, opened where the floating label crosses it.
    const qreal w = currentBorderWidth();
    p.save();
    // The label is drawn in a font of its size rather than scaled: a scaled painter spaces the
    // glyphs of the small label unevenly ("Filt er").
    const auto sizedFont = [&lf](qreal scale) {
        QFont f = lf;
        // A font set in points reports no pixel size, so that case scales the points instead. A
        // 16-pixel label becomes 12 when floating, and 14 halfway, where the scale is 0.875.
        if (lf.pixelSize() > 0)
            f.setPixelSize(std::max(1, int(std::lround(lf.pixelSize() * scale))));
        else
            f.setPointSizeF(lf.pointSizeF() * scale);
        return f;
    };
    const QFont floatingFont = sizedFont(kFloatingScale);
    const QString floatingLabel = QFontMetricsF(floatingFont).elidedText(m_label, Qt::ElideRight, available);
    if (!label.isEmpty() && m_floatProgress > 0) {
        // The gap widens with the progress: a floating label 40 wide opens 40 + 2 * 4 = 48 when
        // fully risen and 24 halfway.
        const qreal gapWidth =
            (QFontMetricsF(floatingFont).horizontalAdvance(floatingLabel) + 2 * kGapPadding) * m_floatProgress;
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath gap;
        // It starts one padding before the risen label and reaches a pixel beyond the stroke on
        // both sides, so no trace of the line is left behind the text.
        gap.addRect(QRectF(m_paddingH - kGapPadding, box.top() - 1, gapWidth, w + 2));
        p.setClipPath(clip.subtracted(gap));
    }
    p.setPen(QPen(faded(currentBorderColor()), w));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path is inset by half the width to keep the line
    // inside the box. The radius shrinks to match: 8 with a width of 2 becomes 7.
    const qreal r = std::max<qreal>(0, m_cornerRadius - w / 2);
    p.drawPath(roundedPath(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), CornerRadii::all(r)));
    p.restore();

    if (!label.isEmpty()) {
        const qreal scale = lerp(1.0, kFloatingScale, m_floatProgress);
        // The risen label lines up with the padding even when a prefix icon pushes the resting one
        // to 48: with a padding of 12, halfway is 30.
        const qreal x = lerp(textLeft(), m_paddingH, m_floatProgress);
        const qreal centreY = lerp(box.center().y(), box.top(), m_floatProgress);
        const QFont drawn = m_floatProgress >= 1.0 ? floatingFont : sizedFont(scale);
        const QFontMetricsF dm(drawn);
        // The label ends in "…" within the text's room at every size, at rest as well as risen: it
        // is never cut off by the field's own edge.
        const qreal room = available;
        p.save();
        p.setFont(drawn);
        p.setPen(faded(m_labelColor));
        p.drawText(QRectF(x, centreY - dm.height() / 2, room, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_floatProgress >= 1.0 ? floatingLabel : dm.elidedText(m_label, Qt::ElideRight, room));
        p.restore();
    }

    // The resting label occupies the place of the prefix text and hint, so these wait until it has
    // fully risen. They vanish as soon as it starts to sink, because the target changes first.
    const bool labelUp = m_label.isEmpty() || (m_floatingTarget && m_floatProgress >= 1.0);
    const qreal prefixWidth = prefixTextWidth();
    if (prefixWidth > 0 && labelUp) {
        const QFont pf = m_editor ? m_editor->font() : inputFont();
        p.save();
        p.setFont(pf);
        p.setPen(faded(m_labelColor));
        // Sharing the editor's font and vertical extent keeps the prefix level with the typed
        // text.
        const QRectF prefixBox =
            m_editor ? QRectF(textLeft(), m_editor->geometry().top(), prefixWidth, m_editor->geometry().height())
                     : QRectF(textLeft(), box.top(), prefixWidth, box.height());
        p.drawText(prefixBox, Qt::AlignLeft | Qt::AlignVCenter, m_prefixText);
        p.restore();
    }

    if (isEmpty() && !m_hint.isEmpty() && labelUp) {
        QFont hf = font();
        hf.setPixelSize(m_hintPixelSize);
        p.setFont(hf);
        p.setPen(faded(m_hintColor));
        // On the first line where the field holds several.
        const qreal hintLeft = textLeft() + prefixWidth;
        const qreal hintRoom = std::max<qreal>(0, available - prefixWidth);
        const QRectF textRect =
            m_lines > 1 ? QRectF(hintLeft, box.top() + m_paddingV, hintRoom, QFontMetricsF(inputFont()).height())
                        : QRectF(hintLeft, box.top(), hintRoom, box.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(hf).elidedText(m_hint, Qt::ElideRight, hintRoom));
    }

    const qreal iconTop = box.center().y() - kIconSize / 2.0;
    // An icon is centred in its slot, 12 from each side, so the prefix icon spans x 12 to 36.
    const QRectF prefixRect((kIconSlot - kIconSize) / 2.0, iconTop, kIconSize, kIconSize);
    const QRectF suffixRect(width() - kIconSlot + (kIconSlot - kIconSize) / 2.0, iconTop, kIconSize, kIconSize);
    // A Material icon is drawn in a given colour, so fading handles the disabled look; a QIcon
    // uses its own disabled mode.
    if (!m_prefixMaterialIcon.isNull())
        paintIcon(&p, prefixRect, m_prefixMaterialIcon, faded(m_iconColor));
    else if (!m_prefixIcon.isNull())
        m_prefixIcon.paint(&p, prefixRect.toRect(), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    // A suffix widget takes the slot over, so a suffix icon set as well is not drawn.
    if (!m_suffixWidget) {
        if (!m_suffixMaterialIcon.isNull())
            paintIcon(&p, suffixRect, m_suffixMaterialIcon, faded(hasError() ? m_errorColor : m_iconColor));
        else if (!m_suffixIcon.isNull())
            m_suffixIcon.paint(&p, suffixRect.toRect(), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }

    if (hasError()) {
        QFont ef = font();
        ef.setPixelSize(kErrorPixelSize);
        p.setFont(ef);
        p.setPen(faded(m_errorColor));
        // The field's full height is more than the space below the box, so the rectangle itself
        // does not limit the wrapped lines.
        p.drawText(QRectF(m_paddingH, box.bottom() + kErrorSpacing, width() - 2 * m_paddingH, height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_errorText);
    }
}

void InputDecorator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    // A new width can wrap the error into more or fewer lines, which changes the height asked for.
    if (hasError())
        updateGeometry();
}

void InputDecorator::mousePressEvent(QMouseEvent* event)
{
    // Presses on the label, icons or padding land here and move the focus to the editor, so the
    // whole field acts as one target.
    if (event->button() == Qt::LeftButton && isEnabled()) {
        activate();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InputDecorator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        changedLook();
    else if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

bool InputDecorator::event(QEvent* event)
{
    // The base class applies the style first, so changedLook measures with the polished font.
    const bool done = QWidget::event(event);
    // The theme's sheet gives the field its font when it is first shown: the height it asks for
    // changes then, and the layout that placed it before must place it again.
    if (event->type() == QEvent::Polish)
        changedLook();
    return done;
}

bool InputDecorator::eventFilter(QObject* watched, QEvent* event)
{
    // Qt has already moved the focus when it sends these events, so isFocused gives the new state.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateFloating(true);
    // The line height and the prefix width are measured in the editor's font, so its change alters
    // the field's size.
    if (watched == m_editor && event->type() == QEvent::FontChange)
        changedLook();
    // The events are only observed here; the base class's answer lets the editor handle them as
    // usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace toolkit
