#include "toolkit/widgets/tone.h"

#include <QStyle>
#include <QWidget>
#include <array>

namespace toolkit {

namespace {

constexpr std::array<std::pair<Tone, const char*>, 6> kNames{{{Tone::Primary, "primary"},
                                                              {Tone::Success, "success"},
                                                              {Tone::Warning, "warning"},
                                                              {Tone::Danger, "danger"},
                                                              {Tone::Info, "info"},
                                                              {Tone::Accent, "accent"}}};

std::array<ToneColors, 7>& table()
{
    static std::array<ToneColors, 7> colors;
    return colors;
}

} // namespace

QString toneName(Tone tone)
{
    for (const auto& [t, name] : kNames)
        if (t == tone)
            return QString::fromLatin1(name);
    return {};
}

std::optional<Tone> toneFromName(QStringView name)
{
    if (name.isEmpty())
        return Tone::None;
    for (const auto& [t, text] : kNames)
        if (name == QLatin1StringView(text))
            return t;
    return std::nullopt;
}

void setTone(QWidget* widget, Tone tone)
{
    const QString name = toneName(tone);
    if (widget->property("tone").toString() == name)
        return;
    widget->setProperty("tone", name.isEmpty() ? QVariant() : QVariant(name));
    // The sheet selects on the property: polish again so that the tone's rule applies now.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

Tone toneOf(const QObject* object)
{
    return object ? toneFromName(object->property("tone").toString()).value_or(Tone::None) : Tone::None;
}

ToneColors toneColors(Tone tone) { return table()[size_t(tone)]; }

void setToneColors(Tone tone, const ToneColors& colors) { table()[size_t(tone)] = colors; }

} // namespace toolkit
