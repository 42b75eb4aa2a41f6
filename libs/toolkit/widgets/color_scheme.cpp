#include "toolkit/widgets/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

// CAM16 under the default viewing conditions of Material colour (D65 white, adapting luminance of
// an L* 50 grey at 200/pi lux, average surround), as in Google's material-color-utilities. The
// forward solver differs in method only: instead of walking the sRGB cube's critical planes it
// solves J for each candidate chroma with Newton steps and bisects the chroma down to the gamut
// edge, which lands on the same colour to within one 8-bit step.

namespace toolkit {

namespace {

using Vec3 = std::array<double, 3>;
constexpr double kPi = std::numbers::pi;

double linearized(int component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0 : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(value * 255.0)), 0, 255);
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return 116.0 * labF(y / 100.0) - 16.0; }

double signum(double v) { return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0); }

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    static const ViewingConditions& standard()
    {
        static const ViewingConditions vc = make();
        return vc;
    }

private:
    static ViewingConditions make()
    {
        const Vec3 white{95.047, 100.0, 108.883};
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
        const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
        const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
        const double f = 0.8 + surround / 10.0;
        const double c =
            f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        const double n = yFromLstar(backgroundLstar) / white[1];
        const double z = 1.48 + std::sqrt(n);
        const double nbb = 0.725 / std::pow(n, 0.2);
        const Vec3 factors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                           std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i)
            rgbA[i] = 400.0 * factors[i] / (factors[i] + 27.13);
        const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
    }
};

// Hue (degrees) and chroma of a colour in CAM16.
void cam16FromColor(const QColor& color, double* hue, double* chroma)
{
    const auto& vc = ViewingConditions::standard();
    const double r = linearized(color.red()), g = linearized(color.green()), b = linearized(color.blue());
    const double x = 0.41233895 * r + 0.35762064 * g + 0.18051042 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.01932141 * r + 0.11916382 * g + 0.95034478 * b;
    const Vec3 cone{0.401288 * x + 0.650173 * y - 0.051461 * z, -0.250268 * x + 1.204414 * y + 0.045854 * z,
                    -0.002079 * x + 0.048952 * y + 0.953127 * z};
    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
    const double bb = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
    const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
    const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;
    const double h = sanitizeDegrees(std::atan2(bb, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = h < 20.14 ? h + 360.0 : h;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, bb) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    *hue = h;
    *chroma = alpha * std::sqrt(j / 100.0);
}

// Linear sRGB (0..100) of the CAM16 colour with lightness J, chroma and hue (radians).
Vec3 linearRgbFromJch(double j, double chroma, double hueRadians)
{
    const auto& vc = ViewingConditions::standard();
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (int i = 0; i < 3; ++i) {
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    const double x = 1.86206786 * cone[0] - 1.01125463 * cone[1] + 0.14918677 * cone[2];
    const double y = 0.38752654 * cone[0] + 0.62144744 * cone[1] - 0.00897398 * cone[2];
    const double z = -0.01584150 * cone[0] - 0.03412294 * cone[1] + 1.04996444 * cone[2];
    return {3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z,
            -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z,
            0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111220335 * z};
}

// The colour of hue and chroma whose luminance is `y`, if sRGB holds it.
std::optional<Vec3> solveAtChroma(double hueRadians, double chroma, double y)
{
    // Luminance grows roughly with J squared: start there and take Newton steps on J.
    double j = std::sqrt(y) * 11.0;
    Vec3 rgb{};
    for (int iteration = 0; iteration < 12; ++iteration) {
        rgb = linearRgbFromJch(j, chroma, hueRadians);
        const double fnj = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
        if (fnj <= 0)
            return std::nullopt;
        if (std::abs(fnj - y) < 0.0005)
            break;
        j -= (fnj - y) * j / (2.0 * fnj);
        if (j <= 0)
            return std::nullopt;
    }
    for (double c : rgb)
        if (c < -0.01 || c > 100.01)
            return std::nullopt;
    return rgb;
}

QColor fromLinear(const Vec3& rgb) { return QColor(delinearized(rgb[0]), delinearized(rgb[1]), delinearized(rgb[2])); }

} // namespace

Hct Hct::fromColor(const QColor& color)
{
    Hct hct;
    cam16FromColor(color, &hct.hue, &hct.chroma);
    const double y =
        0.2126 * linearized(color.red()) + 0.7152 * linearized(color.green()) + 0.0722 * linearized(color.blue());
    hct.tone = lstarFromY(y);
    return hct;
}

QColor Hct::toColor() const
{
    const double y = yFromLstar(std::clamp(tone, 0.0, 100.0));
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        const int grey = delinearized(y);
        return QColor(grey, grey, grey);
    }
    const double hueRadians = sanitizeDegrees(hue) * kPi / 180.0;
    if (auto rgb = solveAtChroma(hueRadians, chroma, y))
        return fromLinear(*rgb);
    // Out of gamut: the largest chroma at this hue and tone that sRGB still holds.
    double low = 0.0, high = chroma;
    Vec3 best{y, y, y};
    for (int i = 0; i < 40 && high - low > 0.01; ++i) {
        const double mid = (low + high) / 2.0;
        if (auto rgb = solveAtChroma(hueRadians, mid, y)) {
            best = *rgb;
            low = mid;
        } else {
            high = mid;
        }
    }
    return fromLinear(best);
}

ColorScheme ColorScheme::lightFromSeed(const QColor& seed)
{
    const double hue = Hct::fromColor(seed).hue;
    const TonalPalette p(hue, 36.0), s(hue, 16.0), t(sanitizeDegrees(hue + 60.0), 24.0);
    const TonalPalette n(hue, 6.0), nv(hue, 8.0), e(25.0, 84.0);
    ColorScheme c;
    c.primary = p.tone(40);
    c.onPrimary = p.tone(100);
    c.primaryContainer = p.tone(90);
    c.onPrimaryContainer = p.tone(10);
    c.secondary = s.tone(40);
    c.onSecondary = s.tone(100);
    c.secondaryContainer = s.tone(90);
    c.onSecondaryContainer = s.tone(10);
    c.tertiary = t.tone(40);
    c.onTertiary = t.tone(100);
    c.tertiaryContainer = t.tone(90);
    c.onTertiaryContainer = t.tone(10);
    c.error = e.tone(40);
    c.onError = e.tone(100);
    c.errorContainer = e.tone(90);
    c.onErrorContainer = e.tone(10);
    c.surface = n.tone(98);
    c.onSurface = n.tone(10);
    c.surfaceVariant = nv.tone(90);
    c.onSurfaceVariant = nv.tone(30);
    c.surfaceDim = n.tone(87);
    c.surfaceBright = n.tone(98);
    c.surfaceContainerLowest = n.tone(100);
    c.surfaceContainerLow = n.tone(96);
    c.surfaceContainer = n.tone(94);
    c.surfaceContainerHigh = n.tone(92);
    c.surfaceContainerHighest = n.tone(90);
    c.outline = nv.tone(50);
    c.outlineVariant = nv.tone(80);
    c.shadow = n.tone(0);
    c.scrim = n.tone(0);
    c.inverseSurface = n.tone(20);
    c.onInverseSurface = n.tone(95);
    c.inversePrimary = p.tone(80);
    c.surfaceTint = c.primary;
    return c;
}

} // namespace toolkit
