#include "toolkit/widgets/text_style.h"

#include <QStyle>
#include <QWidget>

namespace toolkit {

namespace {
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
} // namespace

QString textStyleName(TextStyle style)
{
    switch (style) {
    case TextStyle::DisplaySmall:
        return QStringLiteral("displaySmall");
    case TextStyle::HeadlineMedium:
        return QStringLiteral("headlineMedium");
    case TextStyle::HeadlineSmall:
        return QStringLiteral("headlineSmall");
    case TextStyle::TitleLarge:
        return QStringLiteral("titleLarge");
    case TextStyle::TitleMedium:
        return QStringLiteral("titleMedium");
    case TextStyle::TitleSmall:
        return QStringLiteral("titleSmall");
    case TextStyle::BodyLarge:
        return QStringLiteral("bodyLarge");
    case TextStyle::BodyMedium:
        return QStringLiteral("bodyMedium");
    case TextStyle::BodySmall:
        return QStringLiteral("bodySmall");
    case TextStyle::LabelLarge:
        return QStringLiteral("labelLarge");
    case TextStyle::LabelMedium:
        return QStringLiteral("labelMedium");
    case TextStyle::LabelSmall:
        return QStringLiteral("labelSmall");
    }
    return {};
}

void setTextStyle(QWidget* widget, TextStyle style)
{
    widget->setProperty("textStyle", textStyleName(style));
    repolish(widget);
}

void setSecondaryText(QWidget* widget, bool secondary)
{
    widget->setProperty("secondaryText", secondary);
    repolish(widget);
}

} // namespace toolkit
