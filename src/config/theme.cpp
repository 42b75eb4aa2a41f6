/*
 * Turns a set of design constants and a colour scheme grown from one seed into a light look for Qt
 * Widgets: a palette, a font and an application-wide style sheet. AppTheme::light() gathers these
 * in an AppThemeData value without touching the application, and applyTo() later installs that
 * value. The sheet is a template whose @name@ marks are replaced from a map of constants and
 * scheme colours, after which the rules for toned controls are appended. The scheme is built once,
 * on first use, and shared by the palette, the sheet and the colour getters. One list of tone rows
 * feeds both the sheet and the toolkit's own colour table, so the two agree.
 */
#include "config/theme.h"

#include "toolkit/widgets/tone.h"

#include <QApplication>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStyleFactory>

namespace {

// Component constants of the theme.
namespace c {
// Plays two parts: the text and icons on primary and tone fills, and the surface of cards, menus
// and tables. Changing it moves both, so a tinted surface would need a constant of its own.
const QColor white(0xFF, 0xFF, 0xFF);
// Reaches the sheet only through rgba() with an alpha, for shadows and chip labels, never as solid
// black.
const QColor black(0x00, 0x00, 0x00);

// Title bar and its tabs.
constexpr int appBarRadius = 20; // lower corners only
constexpr int appBarElevation = 0;
// Takes over from the resting elevation of 0, so the bar is flat until content lies beneath it.
// Both numbers go to the bar as properties, because a style sheet has no shadow of its own.
constexpr int appBarScrolledUnderElevation = 2;
constexpr int appBarTitleSize = 18;
constexpr int appBarTitleWeight = 600;
// Handed to the bar as a property rather than as a min-height rule, so the widget itself does the
// layout with it.
constexpr int toolbarHeight = 64;
constexpr int tabLabelSize = 13;
constexpr int tabSelectedWeight = 600;
constexpr int tabUnselectedWeight = 500;
// 0xB3 is 179 of 255, about 70 % white. It applies to tabs inside a title bar; tabs on an ordinary
// surface use the scheme's onSurfaceVariant for the unselected label.
constexpr int tabUnselectedAlpha = 0xB3;

// Cards.
constexpr int cardRadius = 16;
constexpr int cardElevation = 2;
// 0x14 is 20 of 255, so the card's shadow is black at about 8 %.
constexpr int cardShadowAlpha = 0x14;
// The horizontal margin is dropped to 0 for a card whose flush property is true; the vertical one
// stays at 6 there, since the flush rule leaves it alone.
constexpr int cardMarginH = 16, cardMarginV = 6;
const QColor cardBorder(0xEE, 0xEE, 0xEE);
constexpr int cardBorderWidth = 1;

// Text input.
const QColor inputFill(0xF7, 0xF8, 0xFA);
constexpr int inputPaddingH = 16, inputPaddingV = 14;
constexpr int inputRadius = 12;
// Shared beyond text fields: the drop-down's frame, the border of plain menus, the lower edge of
// table headers and the palette's Mid role use it too.
const QColor inputBorder(0xE0, 0xE0, 0xE0);
// The four widths are doubles because the error border is 1.5; num() writes that as "1.5" and this
// one as plain "1".
constexpr double inputBorderWidth = 1;
// Reaches the toolkit's own decorator only. Plain Qt inputs have their widths written into the
// sheet, where the padding shrinks as the border grows: 1 + 8 px at rest and 2 + 7 px with focus
// both make 9, so the text doesn't jump. Change such a pair together.
constexpr double inputFocusedBorderWidth = 2;
constexpr double inputErrorBorderWidth = 1.5;
constexpr double inputFocusedErrorBorderWidth = 2;
const QColor inputLabel(0x61, 0x61, 0x61);
constexpr int inputLabelWeight = 500;
// Also the palette's placeholder colour, so plain Qt inputs and the toolkit's fields show the same
// hint grey while enabled.
const QColor inputHint(0xBD, 0xBD, 0xBD);
constexpr int inputHintSize = 14;
// Used for the decorator and for the line edit, text area and combo box placed inside it, which
// keeps the typed text and its frame on one size.
constexpr int inputTextSize = 16;

// Raised and filled buttons; text buttons.
constexpr int buttonPaddingH = 24, buttonPaddingV = 14;
// Covers the filled, elevated, tonal and outlined kinds. The outlined kind writes its own side
// padding of 23 px, which with its 1 px border gives the same 24 px inset as buttonPaddingH.
constexpr int buttonRadius = 12;
constexpr int buttonLabelSize = 15;
constexpr int buttonLabelWeight = 600;
// Applies to the text kind and to every plain QPushButton, since the sheet draws plain buttons,
// such as those in dialog button boxes, as text buttons.
constexpr int textButtonRadius = 12;
constexpr int textButtonWeight = 600;

// Floating action button.
constexpr int fabElevation = 4;
// Goes out twice, as the sheet's border-radius and as the button's cornerRadius property, and the
// two must stay equal. The small variant overrides both with 12 for that reason.
constexpr int fabRadius = 16;
constexpr int fabExtendedWeight = 600;

// Chips.
const QColor chipBackground(0xF5, 0xF5, 0xF5);
const QColor chipDisabled(0xEE, 0xEE, 0xEE);
constexpr int chipPaddingH = 10, chipPaddingV = 6;
const QColor chipBorder(0xE0, 0xE0, 0xE0);
constexpr double chipBorderWidth = 0.5;
constexpr int chipRadius = 10;
// 0xDD is 221 of 255, about 87 % black. A selected chip uses white instead, or the tone's content
// colour if it has a tone.
constexpr int chipLabelAlpha = 0xDD;
constexpr int chipLabelSize = 12;
constexpr int chipLabelWeight = 500;
constexpr int chipSelectedLabelWeight = 600;

// Divider.
const QColor divider(0xEE, 0xEE, 0xEE);
constexpr int dividerThickness = 1, dividerSpace = 1;

// Dialogs and bottom sheets.
constexpr int dialogElevation = 8;
// 0x28 is 40 of 255, about 16 % black, twice the strength of a card's shadow.
constexpr int dialogShadowAlpha = 0x28;
// The barrier behind a dialog paints the dialog's panel, so this radius is set as a property on
// the barrier and not on the dialog.
constexpr int dialogRadius = 24;
constexpr int sheetRadius = 28; // upper corners only

// Progress indicators.
const QColor progressTrack(0xE0, 0xE0, 0xE0);
// For a plain QProgressBar this is both the minimum and the maximum height, which pins the bar at
// 6 px whatever its layout offers.
constexpr int linearProgressMinHeight = 6;

// Switch.
const QColor switchThumbOff(0xBD, 0xBD, 0xBD);
// 0x3C is 60 of 255, so the track of a switch that is on is the primary colour at about 24 %,
// while its thumb is the solid primary.
constexpr int switchTrackOnAlpha = 0x3C;
const QColor switchTrackOff(0xE0, 0xE0, 0xE0);

// Pop-up and drop-down menus.
constexpr int menuRadius = 14;
constexpr int menuElevation = 4;
constexpr int menuShadowAlpha = 0x1E;
// Rounds the closed field; the list that opens from it uses menuRadius, 14, like the other menus.
constexpr int dropDownFieldRadius = 12;

// Navigation bar.
constexpr int navigationBarElevation = 2;
// 0x19 is 25 of 255, roughly 10 % of the primary colour behind the selected destination.
constexpr int navigationIndicatorAlpha = 0x19;

// Scroll bars: always shown, 6 thick; a thumb radius of 8 on a 6-thick thumb rounds its ends fully.
constexpr int scrollbarThickness = 6;
// Never written to the sheet as it stands: buildStyleSheet takes the smaller of this and half the
// thickness, min(8, 6 / 2) = 3. With a bar 20 thick the 8 would take effect.
constexpr int scrollbarThumbRadius = 8;
} // namespace c

// Gives "#rrggbb" and drops the alpha, so it suits opaque colours only; a translucent one has to
// go through rgba() or it would turn solid.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// The alpha is passed apart from the colour, on a scale of 0 to 255, and replaces whatever alpha
// the colour carries. White with 0x33 becomes "rgba(255, 255, 255, 51)".
QString rgba(const QColor& color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// Writes up to six significant digits without trailing zeros: 20 gives "20" and 0.5 gives "0.5".
// The text has no unit, so the template adds px where a rule needs it. From a million up, this
// format would switch to an exponent.
QString num(double value) { return QString::number(value, 'g', 6); }

// `ink` laid over `base` at `opacity`, as Material's state layers are.
QColor overlay(const QColor& base, const QColor& ink, double opacity)
{
    // Each channel moves from base towards ink by the given share: 0 returns the base and 1 the
    // ink. White at 0.08 over (198, 40, 40) gives 198 + 57 * 0.08 = 202.56 and 40 + 215 * 0.08 =
    // 57.2, so about (203, 57, 57). The result is opaque because the alphas of both inputs are
    // ignored. An opacity outside 0 to 1 could push a channel out of the range fromRgbF takes.
    return QColor::fromRgbF(base.redF() + (ink.redF() - base.redF()) * opacity,
                            base.greenF() + (ink.greenF() - base.greenF()) * opacity,
                            base.blueF() + (ink.blueF() - base.blueF()) * opacity);
}

// Starts from the scheme derived from the seed and then puts the application's fixed colours over
// it. The order matters, as the derived scheme fills these roles too.
toolkit::ColorScheme buildScheme()
{
    toolkit::ColorScheme scheme = toolkit::ColorScheme::lightFromSeed(AppTheme::seed());
    // Only the roles assigned from here on are replaced. The rest, among them onSurface, outline
    // and the container colours, keep what the seed gave, so changing primary() alone doesn't move
    // them.
    scheme.primary = AppTheme::primary();
    // The tint follows the primary colour, so the two have to be changed together.
    scheme.surfaceTint = AppTheme::primary();
    scheme.secondary = AppTheme::secondary();
    scheme.tertiary = AppTheme::tertiary();
    scheme.error = AppTheme::error();
    scheme.surface = AppTheme::surface();
    return scheme;
}

const toolkit::ColorScheme& generatedScheme()
{
    // A function-local static is built on the first call, and C++ makes that happen once even if
    // several threads arrive together. Later calls return the same object, so colours that change
    // in AppTheme afterwards have no effect.
    static const toolkit::ColorScheme scheme = buildScheme();
    return scheme;
}

// Covers what the sheet leaves to the palette, such as the text of enabled menu entries. The
// canvas is a parameter because it is both the window colour and the ground on which the disabled
// colours are mixed.
QPalette buildPalette(const toolkit::ColorScheme& s, const QColor& canvas)
{
    QPalette p;
    // Fills all three groups alike, so an inactive window looks the same as the active one. The
    // disabled group gets the normal colours here first, and some of its roles are overwritten
    // below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, canvas);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, c::white);
        p.setColor(group, QPalette::AlternateBase, c::inputFill);
        // The same inverse pair as in the sheet's QToolTip rule, so a tool tip has one look
        // whether the palette or the sheet draws it.
        p.setColor(group, QPalette::ToolTipBase, s.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, s.onInverseSurface);
        p.setColor(group, QPalette::PlaceholderText, c::inputHint);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, c::white);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::BrightText, c::white);
        p.setColor(group, QPalette::Light, c::white);
        p.setColor(group, QPalette::Midlight, c::chipBackground);
        p.setColor(group, QPalette::Mid, c::inputBorder);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, s.shadow);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::LinkVisited, s.onPrimaryContainer);
    }
    // Material's disabled content: the on-surface colour at 38 %, disabled containers at 12 %.
    const QColor disabledText = overlay(canvas, s.onSurface, 0.38);
    // Has to come after the loop over the groups, which would otherwise put the normal text
    // colours back. Highlighted text is included so that a selection in a disabled control fades
    // too.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::PlaceholderText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // The palette gets opaque mixes computed against the canvas, whereas the sheet uses
    // translucent forms of the same shares: 0x61 is 97 of 255, or 38 %, and 0x1F is 31 of 255, or
    // 12 %. On the canvas the two look alike.
    p.setColor(QPalette::Disabled, QPalette::Highlight, overlay(canvas, s.onSurface, 0.12));
    p.setColor(QPalette::Disabled, QPalette::Button, overlay(canvas, s.onSurface, 0.12));
    return p;
}

// The sheet, written with @name@ placeholders that buildStyleSheet fills from the constants.
const char* const kSheet = R"css(
/* Pages */
toolkit--Scaffold { background-color: @canvas@; }
QWidget#scaffoldDrawer { background-color: @white@; }
QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; border: none; }

/* Title bar */
toolkit--AppBar {
    background-color: @primary@;
    qproperty-cornerRadius: @appBarRadius@;
    qproperty-elevation: @appBarElevation@;
    qproperty-scrolledUnderElevation: @appBarScrolledUnderElevation@;
    qproperty-shadowColor: @appBarShadow@;
    qproperty-toolbarHeight: @toolbarHeight@;
}
toolkit--AppBar QLabel#appBarTitle {
    color: @white@; font-size: @appBarTitleSize@px; font-weight: @appBarTitleWeight@; background: transparent;
}
toolkit--AppBar toolkit--IconButton { color: @white@; }
/* A progress circle among the bar's actions is drawn in the bar's foreground, not the primary of the bar itself */
toolkit--AppBar toolkit--CircularProgress { qproperty-color: @white@; }
toolkit--AppBar toolkit--IconButton:hover { background-color: @onPrimaryHover@; }
toolkit--AppBar toolkit--IconButton:pressed { background-color: @onPrimaryPressed@; }

/* Tabs: on a surface in the primary colour, inside a title bar in white */
toolkit--TabBar {
    font-size: @tabLabelSize@px;
    qproperty-indicatorColor: @primary@;
    qproperty-labelColor: @primary@;
    qproperty-unselectedLabelColor: @onSurfaceVariant@;
    qproperty-labelWeight: @tabSelectedWeight@;
    qproperty-unselectedLabelWeight: @tabUnselectedWeight@;
    qproperty-tabHeight: 46;
}
toolkit--AppBar toolkit--TabBar {
    qproperty-indicatorColor: @white@;
    qproperty-labelColor: @white@;
    qproperty-unselectedLabelColor: @tabUnselected@;
}

/* Icon buttons */
toolkit--IconButton {
    color: @onSurfaceVariant@; background: transparent; border: none; border-radius: 20px;
    min-width: 40px; min-height: 40px; max-width: 40px; max-height: 40px; padding: 0;
}
toolkit--IconButton:hover { background-color: @onSurfaceVariantHover@; }
toolkit--IconButton:pressed { background-color: @onSurfaceVariantPressed@; }
toolkit--IconButton:disabled { color: @disabledText@; }

/* Cards */
toolkit--Card {
    qproperty-surfaceColor: @white@;
    qproperty-cornerRadius: @cardRadius@;
    qproperty-borderColor: @cardBorder@;
    qproperty-borderWidth: @cardBorderWidth@;
    qproperty-elevation: @cardElevation@;
    qproperty-shadowColor: @cardShadow@;
    qproperty-marginHorizontal: @cardMarginH@;
    qproperty-marginVertical: @cardMarginV@;
}
/* A card that spans its column, as in lists with their own padding */
toolkit--Card[flush="true"] { qproperty-marginHorizontal: 0; }

/* Text input */
toolkit--InputDecorator {
    font-size: @inputTextSize@px;
    qproperty-fillColor: @inputFill@;
    qproperty-borderColor: @inputBorder@;
    qproperty-focusedBorderColor: @primary@;
    qproperty-errorColor: @error@;
    qproperty-borderWidth: @inputBorderWidth@;
    qproperty-focusedBorderWidth: @inputFocusedBorderWidth@;
    qproperty-errorBorderWidth: @inputErrorBorderWidth@;
    qproperty-focusedErrorBorderWidth: @inputFocusedErrorBorderWidth@;
    qproperty-cornerRadius: @inputRadius@;
    qproperty-labelColor: @inputLabel@;
    qproperty-labelWeight: @inputLabelWeight@;
    qproperty-hintColor: @inputHint@;
    qproperty-hintPixelSize: @inputHintSize@;
    qproperty-iconColor: @onSurfaceVariant@;
    qproperty-contentPaddingHorizontal: @inputPaddingH@;
    qproperty-contentPaddingVertical: @inputPaddingV@;
}
QLineEdit#textFieldInput {
    background: transparent; border: none; padding: 0; margin: 0; font-size: @inputTextSize@px;
    color: @onSurface@; selection-background-color: @selection@; selection-color: @onSurface@;
}
QLineEdit#textFieldInput:disabled { color: @disabledText@; }
QPlainTextEdit#textAreaInput {
    background: transparent; border: none; padding: 0; margin: 0; font-size: @inputTextSize@px;
    color: @onSurface@; selection-background-color: @selection@; selection-color: @onSurface@;
}
QPlainTextEdit#textAreaInput:disabled { color: @disabledText@; }
toolkit--DropDown {
    qproperty-fillColor: transparent;
    qproperty-borderColor: @inputBorder@;
    qproperty-cornerRadius: @dropDownFieldRadius@;
    qproperty-menuRadius: @menuRadius@;
    qproperty-menuColor: @white@;
}
QComboBox#dropDownBox {
    background: transparent; border: none; padding: 0; margin: 0; font-size: @inputTextSize@px;
    color: @onSurface@; combobox-popup: 0;
}
QComboBox#dropDownBox:disabled { color: @disabledText@; }
QComboBox#dropDownBox::drop-down { width: 0; border: none; }
QComboBox#dropDownBox::down-arrow { image: none; width: 0; height: 0; }
QComboBox#dropDownBox QAbstractItemView {
    background: transparent; border: none; outline: 0; padding: 8px 0; font-size: 14px;
    color: @onSurface@; selection-background-color: @menuHover@; selection-color: @onSurface@;
}
QComboBox#dropDownBox QAbstractItemView::item {
    min-height: 48px; padding-left: 16px; padding-right: 16px; border: none; color: @onSurface@;
}
QComboBox#dropDownBox QAbstractItemView::item:hover,
QComboBox#dropDownBox QAbstractItemView::item:selected {
    background: @menuHover@; color: @onSurface@; padding-left: 16px; padding-right: 16px;
}
QComboBox#dropDownBox QAbstractItemView::item:disabled { color: @disabledText@; }

/* Plain Qt inputs, where a screen uses one: the same filled, rounded look */
QLineEdit, QPlainTextEdit, QTextEdit {
    background-color: @inputFill@; border: 1px solid @inputBorder@; border-radius: @inputRadius@px;
    padding: 8px 12px; color: @onSurface@; selection-background-color: @selection@; selection-color: @onSurface@;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid @primary@; padding: 7px 11px; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @disabledText@; border-color: @disabledContainer@; }
QLineEdit#qt_spinbox_lineedit, QComboBox QLineEdit { background: transparent; border: none; padding: 0; }
QTextEdit[readOnly="true"], QTextBrowser { background: transparent; border: none; padding: 0; }

/* Buttons: plain push buttons (as in dialog button boxes) are text buttons */
QPushButton {
    background: transparent; color: @primary@; border: none; border-radius: @textButtonRadius@px;
    padding: 10px 12px; font-size: 14px; font-weight: @textButtonWeight@;
}
QPushButton:hover { background-color: @primaryHover@; }
QPushButton:pressed { background-color: @primaryPressed@; }
QPushButton:disabled { color: @disabledText@; }
toolkit--Button[kind="filled"], toolkit--Button[kind="elevated"] {
    background-color: @primary@; color: @white@; border: none; border-radius: @buttonRadius@px;
    padding: @buttonPaddingV@px @buttonPaddingH@px; font-size: @buttonLabelSize@px; font-weight: @buttonLabelWeight@;
}
toolkit--Button[kind="filled"]:hover, toolkit--Button[kind="elevated"]:hover { background-color: @primaryFilledHover@; }
toolkit--Button[kind="filled"]:pressed, toolkit--Button[kind="elevated"]:pressed { background-color: @primaryFilledPressed@; }
toolkit--Button[kind="filled"]:disabled, toolkit--Button[kind="elevated"]:disabled {
    background-color: @disabledContainer@; color: @disabledText@;
}
toolkit--Button[kind="tonal"] {
    background-color: @secondaryContainer@; color: @onSecondaryContainer@; border: none; border-radius: @buttonRadius@px;
    padding: @buttonPaddingV@px @buttonPaddingH@px; font-size: @buttonLabelSize@px; font-weight: @buttonLabelWeight@;
}
toolkit--Button[kind="tonal"]:hover { background-color: @tonalHover@; }
toolkit--Button[kind="tonal"]:pressed { background-color: @tonalPressed@; }
toolkit--Button[kind="tonal"]:disabled { background-color: @disabledContainer@; color: @disabledText@; }
toolkit--Button[kind="outlined"] {
    background: transparent; color: @primary@; border: 1px solid @outline@; border-radius: @buttonRadius@px;
    padding: 10px 23px; font-size: 14px; font-weight: 600;
}
toolkit--Button[kind="outlined"]:hover { background-color: @primaryHover@; }
toolkit--Button[kind="outlined"]:pressed { background-color: @primaryPressed@; }
toolkit--Button[kind="outlined"]:disabled { color: @disabledText@; border-color: @disabledContainer@; }
toolkit--Button[kind="text"] {
    background: transparent; color: @primary@; border: none; border-radius: @textButtonRadius@px;
    padding: 10px 12px; font-size: 14px; font-weight: @textButtonWeight@;
}
/* The kind's rule outweighs the plain push button's states, so the text kind names its own */
toolkit--Button[kind="text"]:hover { background-color: @primaryHover@; }
toolkit--Button[kind="text"]:pressed { background-color: @primaryPressed@; }
toolkit--Button[kind="text"]:disabled { background: transparent; color: @disabledText@; }

/* Floating action button */
toolkit--FloatingActionButton {
    background-color: @primary@; color: @white@; border: none; border-radius: @fabRadius@px;
    min-width: 56px; min-height: 56px; max-height: 56px; padding: 0;
    qproperty-elevation: @fabElevation@;
    qproperty-cornerRadius: @fabRadius@;
    qproperty-shadowColor: @fabShadow@;
}
toolkit--FloatingActionButton[extended="true"] {
    padding: 0 20px 0 16px; font-size: 14px; font-weight: @fabExtendedWeight@;
}
toolkit--FloatingActionButton[small="true"] {
    min-width: 40px; max-width: 40px; min-height: 40px; max-height: 40px;
    border-radius: 12px; qproperty-cornerRadius: 12;
}
toolkit--FloatingActionButton:hover { background-color: @primaryFilledHover@; }
toolkit--FloatingActionButton:pressed { background-color: @primaryFilledPressed@; }
toolkit--FloatingActionButton:disabled { background-color: @disabledContainer@; color: @disabledText@; }

/* Chips */
toolkit--Chip {
    font-size: @chipLabelSize@px;
    qproperty-backgroundColor: @chipBackground@;
    qproperty-disabledColor: @chipDisabled@;
    qproperty-selectedColor: @primary@;
    qproperty-borderColor: @chipBorder@;
    qproperty-borderWidth: @chipBorderWidth@;
    qproperty-cornerRadius: @chipRadius@;
    qproperty-labelColor: @chipLabel@;
    qproperty-selectedLabelColor: @white@;
    qproperty-labelWeight: @chipLabelWeight@;
    qproperty-selectedLabelWeight: @chipSelectedLabelWeight@;
    qproperty-paddingHorizontal: @chipPaddingH@;
    qproperty-paddingVertical: @chipPaddingV@;
}

/* Divider */
toolkit--Divider { qproperty-color: @divider@; qproperty-thickness: @dividerThickness@; qproperty-space: @dividerSpace@; }

/* Dialogs and bottom sheets (drawn by the barrier behind them) */
QWidget#toolkit_dialog_barrier {
    qproperty-dialogColor: @surfaceContainerHigh@;
    qproperty-sheetColor: @surfaceContainerLow@;
    qproperty-dialogRadius: @dialogRadius@;
    qproperty-sheetRadius: @sheetRadius@;
    qproperty-elevation: @dialogElevation@;
    qproperty-shadowColor: @dialogShadow@;
}

/* Progress */
toolkit--LinearProgress {
    qproperty-color: @primary@; qproperty-trackColor: @progressTrack@; qproperty-thickness: @linearProgressMinHeight@;
}
toolkit--CircularProgress { qproperty-color: @primary@; qproperty-strokeWidth: 4; }
QProgressBar {
    background-color: @progressTrack@; border: none; border-radius: 0; min-height: @linearProgressMinHeight@px;
    max-height: @linearProgressMinHeight@px; color: transparent; text-align: center;
}
QProgressBar::chunk { background-color: @primary@; }

/* Switch */
toolkit--Switch {
    qproperty-thumbColor: @primary@;
    qproperty-thumbOffColor: @switchThumbOff@;
    qproperty-trackColor: @switchTrackOn@;
    qproperty-trackOffColor: @switchTrackOff@;
    qproperty-trackOutlineColor: @outline@;
}

/* Check boxes */
toolkit--CheckBox {
    qproperty-activeColor: @primary@; qproperty-borderColor: @onSurfaceVariant@; qproperty-checkColor: @white@;
    color: @onSurface@; font-size: 14px;
}

/* Menus: plain context menus, then the toolkit's rounded pop-up menu */
/* No text colour for an enabled entry: it comes from the palette (the on-surface colour), or from
   the entry's tone, which the pop-up menu sets; a sheet colour here would replace the tone. */
QMenu { background-color: @white@; border: 1px solid @inputBorder@; padding: 6px 0; font-size: 14px; }
QMenu::item { padding: 10px 24px 10px 16px; background: transparent; }
QMenu::item:selected { background-color: @menuHover@; }
QMenu::item:disabled { color: @disabledText@; }
QMenu::separator { height: 1px; background: @divider@; margin: 6px 0; }
toolkit--PopupMenu {
    background: transparent; border: none; margin: 0; padding: 12px 8px 20px 8px;
    qproperty-surfaceColor: @white@;
    qproperty-cornerRadius: @menuRadius@;
    qproperty-elevation: @menuElevation@;
    qproperty-shadowColor: @menuShadow@;
    qproperty-iconColor: @onSurfaceVariant@;
}
toolkit--PopupMenu::item { padding: 12px 24px 12px 16px; }
toolkit--PopupMenu::icon { padding-left: 12px; }

/* Navigation bar */
toolkit--NavigationBar {
    qproperty-surfaceColor: @white@;
    qproperty-elevation: @navigationBarElevation@;
    qproperty-shadowColor: @appBarShadow@;
    qproperty-indicatorColor: @navigationIndicator@;
    qproperty-iconColor: @onSurfaceVariant@;
    qproperty-selectedIconColor: @onSecondaryContainer@;
    qproperty-labelColor: @onSurfaceVariant@;
    qproperty-selectedLabelColor: @onSurface@;
}

/* Scroll bars: track and thumb always shown */
QScrollBar:vertical {
    background: @scrollTrack@; width: @scrollbarThickness@px; margin: 0; border: none; border-radius: @scrollRadius@px;
}
QScrollBar:horizontal {
    background: @scrollTrack@; height: @scrollbarThickness@px; margin: 0; border: none; border-radius: @scrollRadius@px;
}
QScrollBar::handle:vertical { background: @scrollThumb@; min-height: 32px; border-radius: @scrollRadius@px; }
QScrollBar::handle:horizontal { background: @scrollThumb@; min-width: 32px; border-radius: @scrollRadius@px; }
QScrollBar::handle:hover { background: @scrollThumbHover@; }
QScrollBar::handle:pressed { background: @scrollThumbPressed@; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: transparent; border: none; }

/* Tables and lists */
QTableView, QTreeView, QListView {
    background-color: @white@; alternate-background-color: @inputFill@; border: none; gridline-color: @divider@;
    selection-background-color: @selection@; selection-color: @onSurface@; outline: 0;
}
QHeaderView { background-color: transparent; border: none; }
QHeaderView::section {
    background-color: @chipBackground@; color: @onSurface@; font-weight: 600; padding: 8px 12px; border: none;
    border-right: 1px solid @divider@; border-bottom: 1px solid @inputBorder@;
}
QTableCornerButton::section { background-color: @chipBackground@; border: none; }

/* Tool tips */
QToolTip {
    background-color: @inverseSurface@; color: @onInverseSurface@; border: none; padding: 4px 8px; font-size: 12px;
}

/* Material's type scale for labels */
*[textStyle="displaySmall"] { font-size: 36px; font-weight: 400; }
*[textStyle="headlineMedium"] { font-size: 28px; font-weight: 400; }
*[textStyle="headlineSmall"] { font-size: 24px; font-weight: 400; }
*[textStyle="titleLarge"] { font-size: 22px; font-weight: 400; }
*[textStyle="titleMedium"] { font-size: 16px; font-weight: 500; }
*[textStyle="titleSmall"] { font-size: 14px; font-weight: 500; }
*[textStyle="bodyLarge"] { font-size: 16px; font-weight: 400; }
*[textStyle="bodyMedium"] { font-size: 14px; font-weight: 400; }
*[textStyle="bodySmall"] { font-size: 12px; font-weight: 400; }
*[textStyle="labelLarge"] { font-size: 14px; font-weight: 500; }
*[textStyle="labelMedium"] { font-size: 12px; font-weight: 500; }
*[textStyle="labelSmall"] { font-size: 11px; font-weight: 500; }
*[secondaryText="true"] { color: @onSurfaceVariant@; }
)css";

// The colours of each tone (toolkit/widgets/tone.h): content, filled container, light container.
struct ToneRow {
    // Selects the entry of the toolkit's colour table in applyTo() and, through toneName(), the
    // value matched by the [tone="..."] selectors.
    toolkit::Tone tone;
    // The content colour is for text, icons, outlines and progress. The fill lies under white
    // text, so it must be dark enough for that. The container is the pale ground of a selected
    // chip, with the content colour on it.
    QColor content, fill, container;
};

// Read twice, by toneRules() for the sheet and by applyTo() for controls that paint themselves. A
// tone added here reaches both; one left out gets neither rules nor colours from this theme.
QList<ToneRow> toneRows()
{
    // The primary container is mixed, 12 % primary over white, so it follows a change of the
    // primary colour. The other containers are fixed and need changing by hand along with their
    // tone.
    return {
        {toolkit::Tone::Primary, AppTheme::primary(), AppTheme::primary(),
         overlay(c::white, AppTheme::primary(), 0.12)},
        {toolkit::Tone::Success, AppTheme::success(), AppTheme::success(), QColor(0xE8, 0xF5, 0xE9)},
        {toolkit::Tone::Warning, AppTheme::warning(), AppTheme::warning(), QColor(0xFF, 0xF3, 0xE0)},
        // A destructive confirmation ("Keluar", "Hapus") is filled in a darker red with white text.
        {toolkit::Tone::Danger, AppTheme::destructive(), QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE)},
        {toolkit::Tone::Info, AppTheme::info(), AppTheme::info(), QColor(0xE3, 0xF2, 0xFD)},
        {toolkit::Tone::Accent, QColor(0xFF, 0x8F, 0x00), QColor(0xFF, 0x8F, 0x00), QColor(0xFF, 0xEC, 0xB3)},
    };
}

// The rules of every tone for every control that takes one, then the disabled rules of the same
// selectors: as specific as the tone's rules and later, so that a toned control that is off is
// drawn in the disabled colours.
QString toneRules(const QString& disabledText, const QString& disabledContainer)
{
    // Rules for enabled controls collect here and the disabled ones in the second string, so that
    // one pass over the rows can still put all of the disabled rules last.
    QString on;
    QString off;
    for (const ToneRow& row : toneRows()) {
        // Makes an attribute selector that is spliced in after each control's name. The controls'
        // tone property has to hold exactly the text toneName() returns, or no rule matches.
        const QString t = QStringLiteral("[tone=\"%1\"]").arg(toolkit::toneName(row.tone));
        const QString content = hex(row.content);
        // The mark %1 stands twice in the pattern, and arg() fills both places with the same
        // selector. The ", " between the selectors is also what the lambda below splits on, so
        // keep it exactly so.
        const QString text = QStringLiteral("QPushButton%1, toolkit--Button[kind=\"text\"]%1").arg(t);
        const QString outlined = QStringLiteral("toolkit--Button[kind=\"outlined\"]%1").arg(t);
        const QString filled =
            QStringLiteral("toolkit--Button[kind=\"filled\"]%1, toolkit--Button[kind=\"elevated\"]%1").arg(t);
        // A state has to be attached to each selector of a list. "A, B" with ":hover" becomes
        // "A:hover, B:hover"; appending to the whole string would give "A, B:hover", and A would
        // then wear the hover colour all the time.
        const auto states = [](const QString& selectors, const char* state) {
            QStringList list = selectors.split(QStringLiteral(", "));
            for (QString& one : list)
                one += QLatin1String(state);
            return list.join(QStringLiteral(", "));
        };
        // A tone attribute weighs as much as a state, so this rule ties with the general
        // QPushButton:hover and wins by coming later. The tone therefore needs hover and pressed
        // rules of its own below.
        on += QStringLiteral("%1 { color: %2; }\n").arg(text, content);
        // Text buttons have no fill, so the state is a translucent wash of the content colour, 20
        // of 255 or about 8 %, that lets the surface beneath show through.
        on += QStringLiteral("%1 { background-color: %2; }\n").arg(states(text, ":hover"), rgba(row.content, 0x14));
        on += QStringLiteral("%1 { background-color: %2; }\n").arg(states(text, ":pressed"), rgba(row.content, 0x1F));
        on += QStringLiteral("%1 { color: %2; border-color: %2; }\n").arg(outlined, content);
        on += QStringLiteral("%1 { background-color: %2; }\n").arg(states(outlined, ":hover"), rgba(row.content, 0x14));
        // Uses the row's fill, not its content colour. The two differ for Danger, whose filled
        // button is darker than its text.
        on += QStringLiteral("%1 { background-color: %2; color: %3; }\n").arg(filled, hex(row.fill), hex(c::white));
        // A filled button is lightened with white into a new opaque colour. For Danger, #c62828
        // becomes about #cb3939 on hover.
        on += QStringLiteral("%1 { background-color: %2; }\n")
                  .arg(states(filled, ":hover"), hex(overlay(row.fill, c::white, 0.08)));
        on += QStringLiteral("%1 { background-color: %2; }\n")
                  .arg(states(filled, ":pressed"), hex(overlay(row.fill, c::white, 0.12)));
        // Icon buttons and labels take just the text colour; a label has no fill here, so its
        // background stays as it is elsewhere.
        on += QStringLiteral("toolkit--IconButton%1, QLabel%1 { color: %2; }\n").arg(t, content);
        on += QStringLiteral("toolkit--FloatingActionButton%1 { background-color: %2; color: %3; }\n")
                  .arg(t, hex(row.fill), hex(c::white));
        // A chip paints itself, so the tone arrives through its properties. Unlike the plain
        // selected chip, which is white on primary, a toned one puts the content colour on the
        // pale container, with a border to match. Qt applies qproperty values when a widget is
        // polished, so a tone changed later shows here only after the widget is polished again.
        on += QStringLiteral("toolkit--Chip%1 { qproperty-selectedColor: %2; qproperty-selectedLabelColor: %3;"
                             " qproperty-selectedBorderColor: %3; }\n")
                  .arg(t, hex(row.container), content);
        on += QStringLiteral("toolkit--LinearProgress%1, toolkit--CircularProgress%1 { qproperty-color: %2; }\n")
                  .arg(t, content);

        // The background is cleared as well as the text dimmed, because the tone's hover and
        // pressed washes are as specific as this rule and could otherwise stay on a button that
        // has just been disabled.
        off +=
            QStringLiteral("%1 { background: transparent; color: %2; }\n").arg(states(text, ":disabled"), disabledText);
        off += QStringLiteral("%1 { color: %2; border-color: %3; }\n")
                   .arg(states(outlined, ":disabled"), disabledText, disabledContainer);
        // Restores the grey container, since the tone's fill would otherwise outlast the general
        // disabled rule, which ties with it and comes earlier.
        off += QStringLiteral("%1 { background-color: %2; color: %3; }\n")
                   .arg(states(filled, ":disabled"), disabledContainer, disabledText);
        off +=
            QStringLiteral("toolkit--IconButton%1:disabled, QLabel%1:disabled { color: %2; }\n").arg(t, disabledText);
        off += QStringLiteral("toolkit--FloatingActionButton%1:disabled { background-color: %2; color: %3; }\n")
                   .arg(t, disabledContainer, disabledText);
    }
    // The order of the two halves carries the meaning: within one tone the selectors tie in
    // weight, and the later rule wins. The order of the tones among themselves doesn't matter, as
    // a control has one tone value at a time.
    return QStringLiteral("\n/* Tones */\n") + on + QStringLiteral("/* Toned controls that are off */\n") + off;
}

// Works in three steps: turn constants and scheme colours into text, put that text in place of the
// marks in kSheet, and append the tone rules. Nothing is kept between calls except the compiled
// pattern.
QString buildStyleSheet(const toolkit::ColorScheme& s, const QColor& canvas)
{
    const QColor primary = s.primary;
    // A key has to match its mark in kSheet letter for letter, without the @ signs. Opaque values
    // go through hex(), translucent ones through rgba() and measures through num(). To add a mark,
    // write it in the sheet and give it an entry here; an entry no mark uses does no harm.
    // Translucent states such as primaryHover suit controls without a fill, and mixed ones such as
    // primaryFilledHover suit filled controls.
    const QHash<QString, QString> values = {
        {QStringLiteral("canvas"), hex(canvas)},
        {QStringLiteral("white"), hex(c::white)},
        {QStringLiteral("primary"), hex(primary)},
        {QStringLiteral("error"), hex(s.error)},
        {QStringLiteral("onSurface"), hex(s.onSurface)},
        {QStringLiteral("onSurfaceVariant"), hex(s.onSurfaceVariant)},
        {QStringLiteral("onSecondaryContainer"), hex(s.onSecondaryContainer)},
        {QStringLiteral("secondaryContainer"), hex(s.secondaryContainer)},
        {QStringLiteral("tonalHover"), hex(overlay(s.secondaryContainer, s.onSecondaryContainer, 0.08))},
        {QStringLiteral("tonalPressed"), hex(overlay(s.secondaryContainer, s.onSecondaryContainer, 0.12))},
        {QStringLiteral("outline"), hex(s.outline)},
        {QStringLiteral("inverseSurface"), hex(s.inverseSurface)},
        {QStringLiteral("onInverseSurface"), hex(s.onInverseSurface)},
        {QStringLiteral("surfaceContainerHigh"), hex(s.surfaceContainerHigh)},
        {QStringLiteral("surfaceContainerLow"), hex(s.surfaceContainerLow)},
        // Material's state layers: 8 % of the content colour on hover, 12 % while pressed.
        {QStringLiteral("onPrimaryHover"), rgba(c::white, 0x1F)},
        {QStringLiteral("onPrimaryPressed"), rgba(c::white, 0x29)},
        {QStringLiteral("onSurfaceVariantHover"), rgba(s.onSurfaceVariant, 0x14)},
        {QStringLiteral("onSurfaceVariantPressed"), rgba(s.onSurfaceVariant, 0x1F)},
        {QStringLiteral("primaryHover"), rgba(primary, 0x14)},
        {QStringLiteral("primaryPressed"), rgba(primary, 0x1F)},
        {QStringLiteral("primaryFilledHover"), hex(overlay(primary, c::white, 0.08))},
        {QStringLiteral("primaryFilledPressed"), hex(overlay(primary, c::white, 0.12))},
        {QStringLiteral("menuHover"), rgba(s.onSurface, 0x14)},
        {QStringLiteral("selection"), rgba(primary, 0x33)},
        {QStringLiteral("disabledText"), rgba(s.onSurface, 0x61)},
        {QStringLiteral("disabledContainer"), rgba(s.onSurface, 0x1F)},
        {QStringLiteral("appBarRadius"), num(c::appBarRadius)},
        {QStringLiteral("appBarElevation"), num(c::appBarElevation)},
        {QStringLiteral("appBarScrolledUnderElevation"), num(c::appBarScrolledUnderElevation)},
        {QStringLiteral("appBarShadow"), rgba(c::black, 0x33)},
        {QStringLiteral("appBarTitleSize"), num(c::appBarTitleSize)},
        {QStringLiteral("appBarTitleWeight"), num(c::appBarTitleWeight)},
        {QStringLiteral("toolbarHeight"), num(c::toolbarHeight)},
        {QStringLiteral("tabLabelSize"), num(c::tabLabelSize)},
        {QStringLiteral("tabSelectedWeight"), num(c::tabSelectedWeight)},
        {QStringLiteral("tabUnselectedWeight"), num(c::tabUnselectedWeight)},
        {QStringLiteral("tabUnselected"), rgba(c::white, c::tabUnselectedAlpha)},
        {QStringLiteral("cardRadius"), num(c::cardRadius)},
        {QStringLiteral("cardBorder"), hex(c::cardBorder)},
        {QStringLiteral("cardBorderWidth"), num(c::cardBorderWidth)},
        {QStringLiteral("cardElevation"), num(c::cardElevation)},
        {QStringLiteral("cardShadow"), rgba(c::black, c::cardShadowAlpha)},
        {QStringLiteral("cardMarginH"), num(c::cardMarginH)},
        {QStringLiteral("cardMarginV"), num(c::cardMarginV)},
        {QStringLiteral("inputTextSize"), num(c::inputTextSize)},
        {QStringLiteral("inputFill"), hex(c::inputFill)},
        {QStringLiteral("inputBorder"), hex(c::inputBorder)},
        {QStringLiteral("inputBorderWidth"), num(c::inputBorderWidth)},
        {QStringLiteral("inputFocusedBorderWidth"), num(c::inputFocusedBorderWidth)},
        {QStringLiteral("inputErrorBorderWidth"), num(c::inputErrorBorderWidth)},
        {QStringLiteral("inputFocusedErrorBorderWidth"), num(c::inputFocusedErrorBorderWidth)},
        {QStringLiteral("inputRadius"), num(c::inputRadius)},
        {QStringLiteral("inputLabel"), hex(c::inputLabel)},
        {QStringLiteral("inputLabelWeight"), num(c::inputLabelWeight)},
        {QStringLiteral("inputHint"), hex(c::inputHint)},
        {QStringLiteral("inputHintSize"), num(c::inputHintSize)},
        {QStringLiteral("inputPaddingH"), num(c::inputPaddingH)},
        {QStringLiteral("inputPaddingV"), num(c::inputPaddingV)},
        {QStringLiteral("dropDownFieldRadius"), num(c::dropDownFieldRadius)},
        {QStringLiteral("buttonRadius"), num(c::buttonRadius)},
        {QStringLiteral("buttonPaddingH"), num(c::buttonPaddingH)},
        {QStringLiteral("buttonPaddingV"), num(c::buttonPaddingV)},
        {QStringLiteral("buttonLabelSize"), num(c::buttonLabelSize)},
        {QStringLiteral("buttonLabelWeight"), num(c::buttonLabelWeight)},
        {QStringLiteral("textButtonRadius"), num(c::textButtonRadius)},
        {QStringLiteral("textButtonWeight"), num(c::textButtonWeight)},
        {QStringLiteral("fabElevation"), num(c::fabElevation)},
        {QStringLiteral("fabRadius"), num(c::fabRadius)},
        {QStringLiteral("fabShadow"), rgba(c::black, 0x40)},
        {QStringLiteral("fabExtendedWeight"), num(c::fabExtendedWeight)},
        {QStringLiteral("chipLabelSize"), num(c::chipLabelSize)},
        {QStringLiteral("chipBackground"), hex(c::chipBackground)},
        {QStringLiteral("chipDisabled"), hex(c::chipDisabled)},
        {QStringLiteral("chipBorder"), hex(c::chipBorder)},
        {QStringLiteral("chipBorderWidth"), num(c::chipBorderWidth)},
        {QStringLiteral("chipRadius"), num(c::chipRadius)},
        {QStringLiteral("chipLabel"), rgba(c::black, c::chipLabelAlpha)},
        {QStringLiteral("chipLabelWeight"), num(c::chipLabelWeight)},
        {QStringLiteral("chipSelectedLabelWeight"), num(c::chipSelectedLabelWeight)},
        {QStringLiteral("chipPaddingH"), num(c::chipPaddingH)},
        {QStringLiteral("chipPaddingV"), num(c::chipPaddingV)},
        {QStringLiteral("divider"), hex(c::divider)},
        {QStringLiteral("dividerThickness"), num(c::dividerThickness)},
        {QStringLiteral("dividerSpace"), num(c::dividerSpace)},
        {QStringLiteral("dialogRadius"), num(c::dialogRadius)},
        {QStringLiteral("sheetRadius"), num(c::sheetRadius)},
        {QStringLiteral("dialogElevation"), num(c::dialogElevation)},
        {QStringLiteral("dialogShadow"), rgba(c::black, c::dialogShadowAlpha)},
        {QStringLiteral("progressTrack"), hex(c::progressTrack)},
        {QStringLiteral("linearProgressMinHeight"), num(c::linearProgressMinHeight)},
        {QStringLiteral("switchThumbOff"), hex(c::switchThumbOff)},
        {QStringLiteral("switchTrackOn"), rgba(primary, c::switchTrackOnAlpha)},
        {QStringLiteral("switchTrackOff"), hex(c::switchTrackOff)},
        {QStringLiteral("menuRadius"), num(c::menuRadius)},
        {QStringLiteral("menuElevation"), num(c::menuElevation)},
        {QStringLiteral("menuShadow"), rgba(c::black, c::menuShadowAlpha)},
        {QStringLiteral("navigationBarElevation"), num(c::navigationBarElevation)},
        {QStringLiteral("navigationIndicator"), rgba(primary, c::navigationIndicatorAlpha)},
        {QStringLiteral("scrollbarThickness"), num(c::scrollbarThickness)},
        {QStringLiteral("scrollRadius"), num(std::min(c::scrollbarThumbRadius, c::scrollbarThickness / 2))},
        {QStringLiteral("scrollTrack"), rgba(s.onSurface, 0x0F)},
        {QStringLiteral("scrollThumb"), rgba(s.onSurface, 0x66)},
        {QStringLiteral("scrollThumbHover"), rgba(s.onSurface, 0x80)},
        {QStringLiteral("scrollThumbPressed"), rgba(s.onSurface, 0x99)},
    };
    QString sheet = QString::fromUtf8(kSheet);
    // Static, so the pattern is compiled once. It takes letters only: a mark with a digit or an
    // underscore in its name wouldn't match and would stay in the sheet, @ signs included.
    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z]+)@"));
    QString result;
    // Index in the template just past the last mark handled. Text before it has already been
    // copied to the result.
    qsizetype last = 0;
    // Walks the template and writes to a separate string, so the match positions stay true while
    // values of other lengths go in, and a value is never searched for marks itself.
    for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        // Copies the plain text between the previous mark and this one. For "color: @white@;" the
        // match runs from 7 to 14, so "color: " is copied, then "#ffffff", and the ";" follows
        // after the loop.
        result += QStringView(sheet).mid(last, match.capturedStart() - last);
        const auto value = values.constFind(match.captured(1));
        // Stops a debug build at a misspelt or forgotten name. In a release build the assertion is
        // gone, and the next line puts nothing in place of the mark instead of reading past the
        // end of the map.
        Q_ASSERT_X(value != values.constEnd(), "AppTheme", "a placeholder of the sheet has no value");
        result += value != values.constEnd() ? *value : QString();
        last = match.capturedEnd();
    }
    // Copies what follows the last mark; without it the sheet would be cut off there.
    result += QStringView(sheet).mid(last);
    // The tone rules come after the general sheet because many of them only tie with its state
    // rules and win by position. They take the two disabled colours from the same map, so toned
    // and plain controls fade alike.
    return result
           + toneRules(values.value(QStringLiteral("disabledText")), values.value(QStringLiteral("disabledContainer")));
}

} // namespace

// Needs a living, non-null application. The style goes in before the palette, because switching
// styles may reset the palette. The style, palette and font calls are static and act on the one
// application object; app itself is used for the sheet.
void AppThemeData::applyTo(QApplication* app) const
{
    // Fusion draws the same on every system and follows the palette; the system's own style would
    // follow the system's colours instead.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Set before the sheet, which leaves some colours, such as the text of enabled menu entries,
    // to the palette.
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    // Controls that draw themselves (menu entries, icons, tinted boxes) take a tone's colours from
    // the toolkit's table; the sheet above draws the others from the same rows.
    for (const ToneRow& row : toneRows())
        toolkit::setToneColors(row.tone, {row.content, row.fill, row.container});
    // Comes last because setting the sheet makes Qt polish the existing widgets again, and by then
    // the palette, the font and the tone table are all in place.
    app->setStyleSheet(styleSheet);
}

// Builds a complete value on each call and changes nothing in the application, so the result can
// be inspected or altered before applyTo() is called on it.
AppThemeData AppTheme::light()
{
    AppThemeData theme;
    // A copy of the shared scheme, so a caller may change this one without affecting the getters
    // below.
    theme.colorScheme = generatedScheme();
    theme.canvasColor = surface();
    // Both arguments were filled in just above, and the order has to stay: an earlier call would
    // build the palette from colours not yet set.
    theme.palette = buildPalette(theme.colorScheme, theme.canvasColor);
    // The toolkit's default font, Roboto, in pixels (never scaled by the system's text setting).
    theme.font = QFont(QStringLiteral("Roboto"));
    // The size for text that no rule of the sheet sizes; it equals the sheet's bodyMedium style.
    // Controls with a font-size rule of their own, such as tabs at 13 px or chips at 12 px, don't
    // follow it.
    theme.font.setPixelSize(14);
    theme.font.setStyleStrategy(QFont::PreferAntialias);
    // Takes the same scheme and canvas as the palette, so that what the sheet draws and what Qt
    // draws from the palette match.
    theme.styleSheet = buildStyleSheet(theme.colorScheme, theme.canvasColor);
    return theme;
}

// The colour the sheet gives to widgets whose secondaryText property is true, for code that sets
// or paints it directly.
QColor AppTheme::secondaryText() { return generatedScheme().onSurfaceVariant; }

// The reference stays valid until the program exits, as it points to the shared static object. It
// shows the scheme with the application's own colours already put in.
const toolkit::ColorScheme& AppTheme::scheme() { return generatedScheme(); }

// The alpha runs from 0, invisible, to 255, solid. The tint comes from the container colour
// derived from the seed, which buildScheme() doesn't override, so it doesn't follow primary().
QColor AppTheme::primaryContainerTint(int alpha)
{
    // Has to be a copy: the scheme is shared and const, and the alpha asked for by one caller must
    // not show up for the others.
    QColor tint = generatedScheme().primaryContainer;
    tint.setAlpha(alpha);
    return tint;
}
