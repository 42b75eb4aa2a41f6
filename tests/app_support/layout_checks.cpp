/*
 * Checks the current geometry of Qt widgets and reports layout problems as gtest results whose
 * messages name the widget and its size. The text check compares the room a label's text needs
 * with the room inside its margins, and labelsFitOrElide() runs it over a widget tree and gathers
 * the failures. The other checks look at height, overlap and sideways scrolling. They measure
 * widgets as they stand, so the layout must have settled before they are called.
 */
#include "app_support/layout_checks.h"

#include "widgets/elided_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

namespace testing_support {

namespace {

// Falls back to the class name when the widget has no object name, and cuts label text to 60
// characters, giving for example: QLabel "Total" (80×20).
QString describe(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return QStringLiteral("%1 \"%2\" (%3×%4)")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
             label ? label->text().left(60) : QString())
        .arg(w->width())
        .arg(w->height());
}

// The room the text of `label` needs at the width it has: {width, height}.
QSize neededFor(const QLabel* label, const QRect& area)
{
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    // Follows QLabel's own choice: under AutoText the text counts as rich only if it looks like
    // markup. Measuring markup as plain text would count its tags.
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A text document has a margin of its own by default, which would be added to the needed
        // size.
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(area.width());
        // idealWidth() can exceed the text width set above when a word cannot be broken, so such a
        // word still shows up as too wide.
        return QSize(int(std::ceil(document.idealWidth())), int(std::ceil(document.size().height())));
    }
    if (!label->wordWrap()) {
        // Without wrapping, only explicit line breaks make lines: "A\nBBBB" needs the width of
        // "BBBB" and two line heights.
        const QStringList lines = text.split(QLatin1Char('\n'));
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return QSize(width, int(lines.size()) * metrics.height());
    }
    // Word wrapping never breaks a word: one wider than the label sticks out.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, area.width(), 100000), Qt::TextWordWrap, text);
    return bounds.size();
}

} // namespace

::testing::AssertionResult textFitsOrElides(const QLabel* label)
{
    if (!label)
        return ::testing::AssertionFailure() << "no label";
    // A label that is empty or shows a pixmap has no text that could be cut, so it passes.
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return ::testing::AssertionSuccess();
    // contentsRect() leaves the label's margin() inside, so that is taken off each side: 100 px
    // with a margin of 4 leaves 92.
    const QRect area =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Handled before the plain measurement, which would take the full text and reject a label that
    // shortens it properly. Here the lines must fit in height, and shortened text must be whole in
    // the tooltip.
    if (const auto* elided = qobject_cast<const ElidedLabel*>(label)) {
        const QStringList lines = elided->linesFor(area.width());
        const int height = int(lines.size()) * QFontMetrics(label->font()).height();
        if (height > area.height() + 1)
            return ::testing::AssertionFailure() << describe(label).toStdString() << ": " << lines.size()
                                                 << " lines need " << height << " px of height";
        if (elided->isElidedAt(area.width()) && elided->toolTip() != label->text())
            return ::testing::AssertionFailure()
                   << describe(label).toStdString() << ": cut without the whole text in its tooltip";
        return ::testing::AssertionSuccess();
    }
    const QSize needed = neededFor(label, area);
    // One pixel of rounding either way.
    if (needed.width() > area.width() + 1 || needed.height() > area.height() + 1)
        return ::testing::AssertionFailure() << describe(label).toStdString() << ": needs " << needed.width() << "×"
                                             << needed.height() << ", has " << area.width() << "×" << area.height();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult labelsFitOrElide(const QWidget* root)
{
    QStringList failures;
    QList<const QLabel*> labels;
    // findChildren() returns descendants only, so a root that is itself a label is added by hand.
    if (const auto* self = qobject_cast<const QLabel*>(root))
        labels << self;
    for (const QLabel* label : root->findChildren<QLabel*>())
        labels << label;
    for (const QLabel* label : labels) {
        // Labels on hidden pages are skipped, as their geometry may never have been laid out.
        if (!label->isVisibleTo(root->window()) || !label->isVisible())
            continue;
        const ::testing::AssertionResult fits = textFitsOrElides(label);
        // Failures are collected rather than returned at once, so one run names every label that
        // does not fit.
        if (!fits)
            failures << QString::fromUtf8(fits.message());
    }
    if (failures.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.join(QStringLiteral("\n")).toStdString();
}

::testing::AssertionResult notSqueezed(const QWidget* widget)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no widget";
    // A widget whose height depends on its width, such as a wrapping label, is asked about its
    // present width; others are held to their minimum size hint.
    const int needed =
        widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->minimumSizeHint().height();
    // One pixel short is tolerated: with 40 needed, 39 passes and 38 fails.
    if (widget->height() + 1 < needed)
        return ::testing::AssertionFailure()
               << describe(widget).toStdString() << ": needs " << needed << " px of height";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult siblingsApart(const QWidget* parent, int tolerance)
{
    QList<const QWidget*> shown;
    for (const QObject* child : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // Child windows such as dialogs are left out because their geometry is not in the parent's
        // coordinates, which the comparison relies on.
        if (w && w->isVisible() && !w->isWindow() && !w->size().isEmpty())
            shown << w;
    }
    QStringList failures;
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QRect both = shown[i]->geometry().intersected(shown[j]->geometry());
            // The overlap must exceed the tolerance in both directions: with a tolerance of 1, a
            // shared strip of 200×1 passes and one of 200×2 fails. Widgets that do not touch
            // intersect in an empty rectangle and pass.
            if (both.width() > tolerance && both.height() > tolerance)
                failures << describe(shown[i]) + QStringLiteral(" overlaps ") + describe(shown[j]);
        }
    if (failures.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures.join(QStringLiteral("\n")).toStdString();
}

::testing::AssertionResult noSidewaysScroll(const QScrollArea* area)
{
    if (!area)
        return ::testing::AssertionFailure() << "no scroll area";
    const QScrollBar* bar = area->horizontalScrollBar();
    // Either sign is enough: a bar with room to move, or content wider than the viewport even
    // while the bar reports no range.
    if (bar->maximum() > 0 || (area->widget() && area->widget()->width() > area->viewport()->width() + 1))
        return ::testing::AssertionFailure()
               << describe(area).toStdString() << ": content " << (area->widget() ? area->widget()->width() : 0)
               << " wide in a viewport of " << area->viewport()->width();
    return ::testing::AssertionSuccess();
}

} // namespace testing_support
