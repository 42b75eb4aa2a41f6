/*
 * Draws a disc with a short text centred on it from the widget's own state: the constructor
 * derives the text from a name, and the setters replace the text or colours and ask for a repaint.
 */
#include "widgets/initial_avatar.h"

#include "config/theme.h"

#include <QFont>
#include <QPainter>

InitialAvatar::InitialAvatar(const QString& name, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_text(initialOf(name))
    , m_diameter(diameter)
    , m_color(AppTheme::primary())
{
    setObjectName(QStringLiteral("initialAvatar"));
    setFixedSize(diameter, diameter);
}

QString InitialAvatar::initialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Also keeps at(0) below from reading an empty string.
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A surrogate pair is one character to the reader.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

// Drawn exactly as given, without the trimming and upper-casing of initialOf(); an empty text
// leaves the bare disc.
void InitialAvatar::setText(const QString& text)
{
    m_text = text;
    update();
}

void InitialAvatar::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void InitialAvatar::setTinted(bool tinted)
{
    m_tinted = tinted;
    update();
}

QColor InitialAvatar::discColor() const
{
    if (!m_tinted)
        return m_color;
    QColor tint = m_color;
    tint.setAlpha(0x26); // 15 %
    return tint;
}

QColor InitialAvatar::letterColor() const { return m_tinted ? m_color : QColor(Qt::white); }

void InitialAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor());
    painter.drawEllipse(rect());
    QFont font = this->font();
    // Two fifths of the diameter, multiplied before dividing so that integer division loses
    // little: 40 gives 16 pixels.
    font.setPixelSize(m_diameter * 2 / 5);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(letterColor());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
