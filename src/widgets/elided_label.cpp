/*
 * Wraps and cuts the label's text itself instead of leaving that to QLabel. linesFor() breaks the
 * text into lines for a given width, and the rest builds on its result: heightForWidth() counts
 * the lines, paintEvent() draws them, and cutIn() compares them with the whole text to tell
 * whether the tooltip is needed. The lines are worked out afresh at each call and stored nowhere,
 * so size, drawing and tooltip agree as long as they ask with the same content width.
 */
#include "widgets/elided_label.h"

#include "toolkit/widgets/cut_text_tip.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(text, parent)
    , m_maxLines(std::max(1, maxLines))
{
    setWordWrap(m_maxLines > 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setBreakWithinWords(bool on)
{
    // How a long word breaks can change the number of lines, so the layout has to ask for the
    // height again as well as repaint.
    m_breakWords = on;
    updateGeometry();
    update();
}

QString ElidedLabel::flatText() const
{
    QString flat = text();
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}

// The wish is for unwrapped text: as wide as the widest paragraph, one line per paragraph up to
// the limit. "a\nb\nc" with two lines allowed asks for two lines' height. When the label gets less
// width, heightForWidth() gives the real height.
QSize ElidedLabel::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    int widest = 0;
    int lines = 0;
    for (const QString& paragraph : m_maxLines == 1 ? QStringList{flatText()} : text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
        ++lines;
    }
    lines = std::min(lines, m_maxLines);
    return QSize(widest + m.left() + m.right() + 1, lines * metrics.height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // Room for two ellipses and one line is enough, so a layout may squeeze the label far below
    // its text's width and the text is cut.
    return QSize(metrics.horizontalAdvance(QStringLiteral("…")) * 2 + m.left() + m.right(),
                 metrics.height() + m.top() + m.bottom());
}

int ElidedLabel::heightForWidth(int width) const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    const int lines = int(linesFor(width - m.left() - m.right()).size());
    return std::max(1, lines) * QFontMetrics(font()).height() + m.top() + m.bottom();
}

QStringList ElidedLabel::linesFor(int width) const
{
    const QFontMetrics metrics(font());
    // A line break of the text starts a new line, except in a one-line label.
    const QStringList paragraphs = m_maxLines == 1 ? QStringList{flatText()} : text().split(QLatin1Char('\n'));
    // Without any width nothing can be measured against it, so the paragraphs come back unwrapped
    // and unelided, still within the line limit.
    if (width <= 0)
        return paragraphs.mid(0, m_maxLines);
    const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= width; };
    if (int(paragraphs.size()) <= m_maxLines && std::all_of(paragraphs.begin(), paragraphs.end(), fits))
        return paragraphs;
    // The words of every paragraph; a paragraph ends with an empty word.
    QStringList words;
    // With "ab cd\nef" the list becomes "ab", "cd", "", "ef", "". The last marker is dropped after
    // the loop, as it would otherwise add a blank line at the end.
    for (const QString& paragraph : paragraphs) {
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!m_breakWords || fits(word)) {
                words << word;
                continue;
            }
            // The word in pieces that each fill a line.
            QString piece;
            for (const QChar c : word) {
                // A piece takes at least one character even when that alone is too wide, so no
                // empty piece is made in a very narrow label.
                if (!piece.isEmpty() && !fits(piece + c)) {
                    words << piece;
                    piece.clear();
                }
                piece += c;
            }
            words << piece;
        }
        words << QString();
    }
    words.removeLast();
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const bool lastLine = int(lines.size()) + 1 == m_maxLines;
        // On the last line allowed, a paragraph's end or a word that does not fit means the text
        // is too long. With two lines of five equal characters, "aa bb cc dd ee" gives "aa bb",
        // then "cc dd"; "ee" no longer fits and is appended all the same, so that the line is too
        // wide and gets its ellipsis below.
        if (lastLine && (word.isEmpty() || (!line.isEmpty() && !fits(line + QLatin1Char(' ') + word)))) {
            // The last line takes all that is left.
            QStringList rest = words.mid(i);
            rest.removeAll(QString());
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + rest.join(QLatin1Char(' '));
            break;
        }
        if (word.isEmpty()) {
            lines << line;
            line.clear();
            continue;
        }
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The first word of a line is taken whatever its width; moving it on would only leave an
        // empty line before it.
        if (line.isEmpty() || fits(longer)) {
            line = longer;
            continue;
        }
        lines << line;
        line = word;
    }
    lines << line;
    // A line still too wide (the rest of the text, or one long word) ends in an ellipsis.
    for (QString& l : lines)
        l = metrics.elidedText(l, Qt::ElideRight, width);
    return lines;
}

namespace {

// Whether `lines` leave out part of `flat`.
bool cutIn(const QStringList& lines, const QString& flat)
{
    if (lines.join(QLatin1Char('\n')) == flat)
        return false;
    // Lines break at blanks (or, when told, within words): whatever the breaks, all of the text
    // but its blanks is there unless it was cut.
    QString shown = lines.join(QString());
    QString whole = flat;
    // Wrapping drops blanks at the breaks and folds runs of them, so "ab  cd" shown as "ab" and
    // "cd" compares as "abcd" on both sides and counts as whole. An ellipsis makes the two differ.
    for (const QChar blank : {QLatin1Char(' '), QLatin1Char('\n')}) {
        shown.remove(blank);
        whole.remove(blank);
    }
    return shown != whole;
}

} // namespace

// `width` is the content's width: margins are not taken off here, unlike in heightForWidth().
bool ElidedLabel::isElidedAt(int width) const { return cutIn(linesFor(width), text()); }

void ElidedLabel::updateTip(bool cut) { toolkit::tipWhenCut(this, text(), cut, m_ownTip); }

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateTip(isElided());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // QLabel's own painting is not called, as it would draw the full text with its own breaks; the
    // frame therefore has to be drawn here.
    drawFrame(&p);
    const QRect area = contentsRect();
    const QFontMetrics metrics(font());
    const QStringList lines = linesFor(area.width());
    // The text may have changed since the last resize.
    updateTip(cutIn(lines, text()));
    // The lines are placed as one block: two lines of 20 in an area 60 high start 10 down when
    // centred and 20 down when aligned to the bottom.
    const int height = int(lines.size()) * metrics.height();
    int y = area.top();
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += area.height() - height;
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        p.drawText(QRect(area.left(), y, area.width(), metrics.height()), int(horizontal | Qt::AlignVCenter), line);
        y += metrics.height();
    }
}
