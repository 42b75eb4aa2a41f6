/*
 * Draws a checkable button as a box with a label beside it; the checked state and toggling come
 * from QAbstractButton. Size hints and painting share the same target and gap constants, so a
 * label at its hinted width is shown whole. A narrower row elides the label, and paintEvent
 * reports the cut to tipWhenCut.
 */
#include "toolkit/widgets/check_box.h"

#include "toolkit/widgets/cut_text_tip.h"
#include "toolkit/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {
// Material: an 18-pixel box inside a 40-pixel touch target, 2-pixel outline, 2-pixel corners.
constexpr int kTarget = 40, kBox = 18, kGap = 4;
} // namespace

CheckBox::CheckBox(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Has Qt repaint on entering and leaving, which paintEvent needs because it reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
    // The width may shrink from sizeHint down to minimumSizeHint, the height may not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CheckBox::setActiveColor(const QColor& c)
{
    m_active = c;
    update();
}
void CheckBox::setBorderColor(const QColor& c)
{
    m_border = c;
    update();
}
void CheckBox::setCheckColor(const QColor& c)
{
    m_check = c;
    update();
}

QSize CheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 60 pixels wide asks for 40 + 4 + 60 + 4 = 108.
    return QSize(kTarget + kGap + metrics.horizontalAdvance(text()) + 4, qMax(kTarget, metrics.height()));
}

QSize CheckBox::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(kTarget + kGap + 2 * metrics.horizontalAdvance(QStringLiteral("…")), sizeHint().height());
}

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF target(0, (height() - kTarget) / 2.0, kTarget, kTarget);
    const QColor tone = isChecked() ? m_active : m_border;
    if (isEnabled() && (underMouse() || hasFocus() || isDown())) {
        QColor layer = tone;
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        p.drawEllipse(target);
    }
    QColor boxColor = tone;
    if (!isEnabled())
        boxColor.setAlphaF(0.38);
    const QRectF box(target.center().x() - kBox / 2.0, target.center().y() - kBox / 2.0, kBox, kBox);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(boxColor);
        p.drawRoundedRect(box, 2, 2);
        paintIcon(&p, box.adjusted(1, 1, -1, -1), "check", m_check);
    } else {
        // The pen is centred on its path, so a 16-pixel square with a 2-pixel pen fills the same
        // 18 pixels as the checked box.
        p.setPen(QPen(boxColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    QColor textColor = palette().color(QPalette::WindowText);
    if (!isEnabled())
        textColor.setAlphaF(0.38);
    p.setPen(textColor);
    const QRectF label(kTarget + kGap, 0, width() - kTarget - kGap, height());
    // Elided at paint time, when the real width is known: a row 120 wide leaves 76 pixels for the
    // label.
    const QString shown = p.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width()));
    tipWhenCut(this, text(), shown != text(), m_ownTip);
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace toolkit
