#pragma once
// The one way a screen gives a control a state colour: it names the control's tone (done, needs
// care, destructive, …) and the theme draws it. The theme's sheet has a rule for each control and
// tone, and its disabled rules come after them, so a toned control that is off is drawn in the
// disabled colours like any other; a colour set in code or in a control's own style sheet would
// either be replaced by the sheet on polish or keep its colour when the control is off.
//
//     toolkit::setTone(progressBar, done ? toolkit::Tone::Success : toolkit::Tone::Danger);
//     toolkit::setTone(deleteButton, toolkit::Tone::Danger);
//
// Controls that draw themselves take the tone's colours from the theme's table (toneColors);
// a pop-up menu's entry carries its tone as the action's "tone" property.
#include <QColor>
#include <QString>
#include <QStringView>
#include <optional>

class QObject;
class QWidget;

namespace toolkit {

enum class Tone {
    None,    // the control's own colours
    Primary, // the theme's primary colour (a choice that clears a filter, say)
    Success, // done, complete, in order
    Warning, // needs care, partly done
    Danger,  // destructive or failed (delete, reset, below the mark)
    Info,    // for information
    Accent,  // a highlight in amber (a memorised part marked)
};

// What the theme gives each tone: the content colour (text, icons, a bar), the filled container
// of a filled button, and the light container of a selected chip or a tinted box.
struct ToneColors {
    QColor content;
    QColor fill;
    QColor container;
};

// The property value of a tone ("success", …); empty for None.
QString toneName(Tone tone);
std::optional<Tone> toneFromName(QStringView name);

// Names the tone of `widget` (the "tone" property the theme's sheet selects on) and polishes the
// widget again so that the sheet's rule for it applies at once.
void setTone(QWidget* widget, Tone tone);
// The tone of a widget or an action, None when it has none.
Tone toneOf(const QObject* object);

// The theme's colours of a tone; the theme sets them when it is applied.
ToneColors toneColors(Tone tone);
void setToneColors(Tone tone, const ToneColors& colors);

} // namespace toolkit
