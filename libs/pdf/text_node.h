#pragma once
// Paragraphs: shaped and wrapped by QTextLayout at the PDF writer's resolution, split between
// pages at line boundaries.
#include "pdf/blocks.h"
#include "pdf/node.h"

#include <QTextLayout>
#include <memory>
#include <vector>

namespace pdf::detail {

struct LineBox {
    qreal top;    // points from the top of the paragraph
    qreal height; // with the line spacing
    qreal ascent;
};

// A laid-out paragraph, shared by the frags of its parts on different pages.
struct LaidText {
    std::unique_ptr<QTextLayout> layout;
    std::vector<LineBox> lines;
    qreal width = 0;
    qreal lineOffset = 0; // where the line's glyphs start inside its box (line spacing)
    qreal bottom(size_t line) const { return lines[line].top + lines[line].height; }
};

// Paints one line of a layout, in device pixels (text_paint.cpp).
void paintLine(QPainter& painter, const QTextLayout& layout, int line);

std::shared_ptr<LaidText> layoutText(Context& ctx, const Text& text, qreal width);

class TextNode : public Node {
public:
    explicit TextNode(Text text) : m_text(std::move(text)) {}
    qreal naturalWidth(Context& ctx) const override;
    FragPtr layout(Context& ctx, qreal width) const override;
    Flow flow(Context& ctx, qreal width, qreal available, bool pageTop) const override;

private:
    Text m_text;
};

} // namespace pdf::detail
