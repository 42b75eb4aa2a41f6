#pragma once
// Colour schemes generated from one seed colour, the Material 3 way: the seed's hue and chroma in
// the HCT colour space (CAM16 hue and chroma, CIE L* tone) give five tonal palettes, and every
// colour role is one tone of one palette ("tonal spot" variant, standard contrast, light).
#include <QColor>

namespace toolkit {

// A colour given by CAM16 hue (degrees), CAM16 chroma and L* tone (0 black to 100 white).
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromColor(const QColor& color);
    // The sRGB colour with this hue and tone whose chroma is the requested one or, where sRGB
    // cannot reach it, the highest sRGB can show at that hue and tone.
    QColor toColor() const;
};

// All tones of one hue and chroma.
class TonalPalette {
public:
    TonalPalette(double hue = 0, double chroma = 0) : m_hue(hue), m_chroma(chroma) {}
    QColor tone(double tone) const { return Hct{m_hue, m_chroma, tone}.toColor(); }
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant, shadow, scrim;
    QColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

    // The light scheme of `seed` (tonal spot: primary chroma 36, secondary 16, tertiary 24 at the
    // seed's hue + 60 degrees, neutrals 6 and 8, error hue 25 chroma 84).
    static ColorScheme lightFromSeed(const QColor& seed);
};

} // namespace toolkit
