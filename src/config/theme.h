#pragma once
// The application's one visual theme: a light theme around deep purple (#6A1B9A) with a golden
// secondary colour, flat purple title bars with rounded lower corners, white rounded cards,
// filled rounded input fields and flat rounded buttons. It is applied to the whole application
// as the Fusion style with a palette and one style sheet, whatever the operating system's light
// or dark setting; the toolkit widgets take their whole look from that sheet.
#include "toolkit/widgets/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

struct AppThemeData {
    // Every colour role: generated from the seed, with the fixed roles of the theme.
    toolkit::ColorScheme colorScheme;
    // The page background under cards.
    QColor canvasColor;
    QPalette palette;
    // Roboto, 14 pixels: sizes are in pixels, so the operating system's text scaling has no effect.
    QFont font;
    QString styleSheet;

    // Sets the Fusion style, the palette, the font and the sheet on the application.
    void applyTo(QApplication* app) const;
};

class AppTheme {
public:
    AppTheme() = delete;

    // Builds the theme (each call builds it afresh).
    static AppThemeData light();

    // The theme's colours that screens use for their own accents.
    static QColor seed() { return QColor(0x6A, 0x1B, 0x9A); }
    static QColor primary() { return QColor(0x6A, 0x1B, 0x9A); }
    static QColor secondary() { return QColor(0xD4, 0xA0, 0x17); }
    static QColor tertiary() { return QColor(0x00, 0x89, 0x7B); }
    static QColor error() { return QColor(0xD3, 0x2F, 0x2F); }
    // The colours of outcomes, as the notices show them: done, needs care, for information.
    static QColor success() { return QColor(0x2E, 0x7D, 0x32); }
    static QColor warning() { return QColor(0xE6, 0x51, 0x00); }
    static QColor info() { return QColor(0x15, 0x65, 0xC0); }
    // A destructive action's icon or text (delete buttons, "Hapus" in menus).
    static QColor destructive() { return QColor(0xD3, 0x2F, 0x2F); }
    static QColor surface() { return QColor(0xF0, 0xF2, 0xF5); }
    // Money on the treasurer's, the cash and the budget screens: an amount in and out (a ledger's
    // rows and totals, income and spending), the lighter tones of summary tiles, bars and a
    // negative balance, and the darker ones of a budget table's remainder.
    static QColor moneyIn() { return QColor(0x38, 0x8E, 0x3C); }
    static QColor moneyOut() { return QColor(0xD3, 0x2F, 0x2F); }
    static QColor moneyInLight() { return QColor(0x4C, 0xAF, 0x50); }
    static QColor moneyOutLight() { return QColor(0xF4, 0x43, 0x36); }
    static QColor moneyInDark() { return QColor(0x2E, 0x7D, 0x32); }
    static QColor moneyOutDark() { return QColor(0xC6, 0x28, 0x28); }
    // Fees: the count of due months not paid (arrears).
    static QColor feeArrears() { return QColor(0xD3, 0x2F, 0x2F); }
    // Money left of a budget or a balance: the lighter money tone of its sign.
    static QColor moneyLeft(double amount) { return amount < 0 ? moneyOutLight() : moneyInLight(); }
    // Secondary text: the generated scheme's on-surface-variant colour.
    static QColor secondaryText();
    // The generated colour roles, built once (light() builds the whole theme, sheet and all, at
    // every call): text and icons on a filled colour are `scheme().onPrimary`.
    static const toolkit::ColorScheme& scheme();
    // The ground of a card, a table's row or a field on the page.
    static QColor card() { return QColor(0xFF, 0xFF, 0xFF); }
    // The hairlines of a table's grid and between a list's rows.
    static QColor divider() { return QColor(0xE0, 0xE0, 0xE0); }
    // What stands for nothing to show: the large icon of an empty list or of a missing photo.
    static QColor disabled() { return QColor(0xBD, 0xBD, 0xBD); }
    // The scheme's primary container colour at `alpha` (of 255): the bands and total rows of the
    // treasurer's printout screens.
    static QColor primaryContainerTint(int alpha);
};
