#pragma once
// What the two halves of the report-card page share: the page constants, the text styles, the
// measurements with the writer's own layout, and the placed cells. Every length in points before
// the page scale, which the fixed page applies to the whole content.
#include "config/arabic_rapor.h"
#include "pdf/blocks.h"
#include "pdf/document.h"
#include "pdf/text.h"

#include <QColor>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

namespace rapor_pdf {

inline const QColor kInk(17, 17, 17);
inline const QColor kHeaderFill(242, 242, 242);
inline constexpr qreal kPageW = 595;
inline constexpr qreal kPageH = 842;
inline constexpr qreal kContentH = 822;
inline constexpr qreal kCellBorder = 0.6;

inline pdf::TextStyle amiri(bool bold, qreal size)
{
    return pdf::TextStyle{QStringLiteral("Amiri"), size, bold ? 700 : 400, false, kInk};
}
// The letterhead's Latin face: Liberation Sans has Arial's metrics.
inline pdf::TextStyle arial(bool bold, qreal size)
{
    return pdf::TextStyle{QStringLiteral("Liberation Sans"), size, bold ? 700 : 400, false, kInk};
}

// A paragraph in logical order, its direction from its first strong character.
inline pdf::Text paragraph(const QString& text, const pdf::TextStyle& style, pdf::Align align, int maxLines = 0,
                           qreal lineSpacing = 1)
{
    return pdf::Text{
        {pdf::Span{ArabicRapor::shapeForPdf(text), style}}, align, pdf::Direction::Auto, lineSpacing, maxLines};
}

// Height of a text wrapped at `width`.
inline qreal textHeight(const QString& text, const pdf::TextStyle& style, qreal width)
{
    if (text.isEmpty())
        return pdf::lineHeight(style);
    return pdf::MeasuredText(paragraph(text, style, pdf::Align::Center), width).size().height();
}

// Width of a text on one line (blanks included: measured between two marks).
inline qreal textWidth(const QString& text, const pdf::TextStyle& style)
{
    const auto widest = [&](const QString& t) {
        const pdf::MeasuredText measured(paragraph(t, style, pdf::Align::Start), 1e5);
        qreal w = 0;
        for (int i = 0; i < measured.lineCount(); ++i)
            w = std::max(w, measured.lineRect(i).width());
        return w;
    };
    return widest(QLatin1Char('|') + text + QLatin1Char('|')) - widest(QStringLiteral("||"));
}

struct CellOptions {
    bool border = false;
    qreal borderWidth = kCellBorder;
    bool fill = false;
    int maxLines = 0;
    pdf::Align align = pdf::Align::Center;
    pdf::VAlign valign = pdf::VAlign::Middle;
    QString id;
    bool clip = true;                 // with a line limit: nothing drawn outside the frame
    std::optional<qreal> layoutWidth; // the text wrapped at this width, centred in the frame
};

// A text cell at (x, y): the frame exactly w × h with border and fill as asked, the text aligned in
// it (a text taller than the frame overflows it evenly); with a line limit the further lines are
// left out and nothing is drawn outside the frame.
inline void cell(QList<pdf::PlacedBlock>& out, const QString& text, const pdf::TextStyle& style, qreal x, qreal y,
                 qreal w, qreal h, const CellOptions& o = {})
{
    const QRectF rect(x, y, w, h);
    if (o.fill || o.border) {
        pdf::Box frame{.width = w, .height = h};
        if (o.fill)
            frame.fill = kHeaderFill;
        if (o.border)
            frame.border = pdf::Borders::all(o.borderWidth, kInk);
        out << pdf::PlacedBlock{rect, frame};
    }
    pdf::Block content = pdf::Fit{.child = paragraph(text, style, o.align, o.maxLines),
                                  .width = w,
                                  .height = h,
                                  .layoutWidth = o.layoutWidth,
                                  .shrink = false,
                                  .align = o.align,
                                  .valign = o.valign};
    if (!o.id.isEmpty())
        content = content.withId(o.id);
    out << pdf::PlacedBlock{rect, content, o.maxLines > 0 && o.clip};
}

inline pdf::PlacedBlock filledRect(qreal x, qreal y, qreal w, qreal h)
{
    return pdf::PlacedBlock{QRectF(x, y, w, h), pdf::Box{.fill = kInk, .width = w, .height = h}};
}

// The figure of a score, rounded half up, in Arabic-Indic digits; "-" without one.
inline QString figure(const std::optional<double>& value)
{
    return value ? ArabicRapor::intArabic(ArabicRapor::roundHalfUp(*value)) : QStringLiteral("-");
}

} // namespace rapor_pdf
