#pragma once
// The bundled fonts as the layout uses them: a QFont for a text style (only a bundled family,
// else FontError), the font that draws a character the style's font has not, and the device
// that text is measured on. One catalogue per layout, used by one thread.
#include "pdf/style.h"

#include <QFont>
#include <QHash>
#include <QPaintDevice>
#include <QPair>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

namespace pdf {

// Text is shaped at the resolution of the PDF writer, so that the font engine's rounding to
// whole pixels stays far below a point; 1 point is kScale device pixels.
inline constexpr int kDpi = 1200;
inline constexpr qreal kScale = kDpi / 72.0;

// Arabic letters and marks (shaped into contextual forms).
bool isArabicScript(char32_t c);

// A paint device that only has a resolution: what QTextLayout measures on, off any writer.
class MetricsDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;
};

class FontCatalog {
public:
    FontCatalog();

    QPaintDevice* device() { return &m_device; }
    // The font of a style at the device's resolution; throws FontError for a family not bundled.
    QFont font(const TextStyle& style);
    // Appends the text in a style to a layout's text: characters no bundled font has are left
    // out, '\n' becomes a line separator, and each piece gets the bundled font that has it.
    void append(const QString& text, const TextStyle& style, QString& out, QList<QTextLayout::FormatRange>& formats);
    // The ascent and descent of a font on the device, in device pixels: the font's own metrics,
    // which make a line's height.
    QPair<qreal, qreal> verticalMetrics(const QFont& font);
    // The family that draws a character in a style, or empty when no bundled font has it.
    QString familyFor(const TextStyle& style, char32_t c);

private:
    struct FaceKey {
        QString family;
        int weight;
        bool italic;
        friend bool operator==(const FaceKey&, const FaceKey&) = default;
        friend size_t qHash(const FaceKey& k, size_t seed = 0)
        {
            return qHashMulti(seed, k.family, k.weight, k.italic);
        }
    };
    const QRawFont& raw(const FaceKey& key);

    MetricsDevice m_device;
    QStringList m_bundled;
    QHash<FaceKey, QRawFont> m_raw;
    QHash<FaceKey, bool> m_checked;
    QHash<QString, QPair<qreal, qreal>> m_vertical;
};

} // namespace pdf
