/*
 * Measures the widgets of a live screen and returns what a user would see as wrong, as a list of
 * findings. A check gathers the shown widgets under a root, compares their real sizes, texts or
 * pixels with what they need, and describes a misfit through finding(), which names the widget by
 * widgetName(). checkScreen runs the checks for a page in its window and joins their lists, while
 * pastWindow stands apart for dialogs. Nothing is kept between calls but constant tables, so the
 * window must be shown and laid out first: hidden widgets are skipped and yield no findings.
 */
#include "sweep/screen_checks.h"

#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "widgets/elided_label.h"
#include "widgets/painted_list.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>

namespace sweep {

namespace {

// How far two placed widgets may overlap before it counts: layouts that share out odd pixels.
// Text has no such slack: a label, button or chip is as wide as its text or it is cut.
constexpr int kSlack = 2;

// The places where a widget shortens its text on purpose, by the name of the widget (see
// widgetName) and, where the name is a common one, the name of the ancestor it must stand in, each
// with the reason. Anywhere else a "…" is a cut label, whatever its tooltip says.
struct OnPurpose {
    // Compared with the whole result of widgetName(), or with the name of a painted cell, so a
    // widget without an object name under a named ancestor never matches a plain entry here.
    const char* widget;
    // Null accepts the name anywhere. Set it for a name that several screens share, or the
    // exemption would also hide cut text on the others.
    const char* within; // an ancestor's object name, or none
    // For the reader of the table only: the lookups below do not use it.
    const char* reason;
};
const QList<OnPurpose>& elidesOnPurpose()
{
    static const QList<OnPurpose> places = {
        {"appBarTitle", nullptr,
         "a screen's title in a phone-wide app bar gives way to the bar's actions and ends in "
         "\u2026, as Material's app bar ends it"},
        {"description", nullptr, "the bank statement's description: at most three lines, cut with an ellipsis"},
        {"categoryChip", nullptr, "the bank statement's category: one line in its column, cut with an ellipsis"},
        {"studentName", "feeArchiveTable",
         "the fee archives' name column: the full name on one line in its column, cut with an ellipsis"},
        {"recapDetails", nullptr,
         "the homeroom attendance recap's details of a student: at most three lines, cut with an ellipsis"},
        {"templateDescription", nullptr,
         "a shopping template's description in the template list: one line with an ellipsis"},
    };
    return places;
}

// The search starts at the parent, so the widget's own name does not count as its ancestor's.
bool standsIn(const QWidget* w, const char* ancestor)
{
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (up->objectName() == QLatin1String(ancestor))
            return true;
    return false;
}

bool listedAsEliding(const QWidget* w)
{
    const QString name = widgetName(w);
    for (const OnPurpose& place : elidesOnPurpose())
        if (name == QLatin1String(place.widget) && (!place.within || standsIn(w, place.within)))
            return true;
    return false;
}

// A painted cell named `cell` in `list`, listed as shortening its text on purpose.
bool listedAsEliding(const PaintedList* list, const QString& cell)
{
    // Painted cells are not widgets, so the cell's name stands for the widget name, and the
    // required ancestor is sought above the list that draws the cell.
    for (const OnPurpose& place : elidesOnPurpose())
        if (cell == QLatin1String(place.widget) && (!place.within || standsIn(list, place.within)))
            return true;
    return false;
}

// isVisible() is false as soon as one ancestor is hidden, so the pages of a stack that are not in
// front drop out. A widget squeezed to zero width or height drops out too, so it is not reported
// as cut.
bool shown(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

template <typename T> QList<T*> shownUnder(const QWidget* root)
{
    QList<T*> found;
    // findChildren() returns descendants only, so the root is tested on its own; otherwise a check
    // called directly on a label or a list would find nothing.
    if (auto* self = qobject_cast<T*>(const_cast<QWidget*>(root)); self && shown(self))
        found << self;
    for (T* w : root->findChildren<T*>())
        if (shown(w))
            found << w;
    return found;
}

QString plainText(const QLabel* label)
{
    // Markup has to go before the text is quoted or matched, or tag names and attributes would
    // count as words the user reads. Automatic format is resolved with mightBeRichText(), the test
    // Qt offers for that choice.
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

Finding finding(const char* check, const QWidget* w, const QString& detail)
{
    return {QString::fromLatin1(check), widgetName(w), detail};
}

QString quoted(const QString& text)
{
    // Line breaks and runs of spaces collapse so that a finding stays on one line. A text of 61
    // characters or more becomes its first 57 plus three dots, 60 in all.
    QString t = text.simplified();
    if (t.size() > 60)
        t = t.left(57) + QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The part of `w` that its text takes (its needed size, placed by its alignment), in w's own
// coordinates.
QRect textArea(const QWidget* w, QSize needed, Qt::Alignment alignment)
{
    // The size is capped at the widget's own, since text larger than the widget is reported before
    // this is asked. Without a flag the text lies at the left and in the vertical middle: 40 px of
    // text in a 100 px label starts at x = 0, centred at 30, right-aligned at 60.
    const QRect all = w->rect();
    const int width = std::min(needed.width(), all.width());
    const int height = std::min(needed.height(), all.height());
    int x = 0;
    if (alignment & Qt::AlignRight)
        x = all.width() - width;
    else if (alignment & Qt::AlignHCenter)
        x = (all.width() - width) / 2;
    int y = (all.height() - height) / 2;
    if (alignment & Qt::AlignTop)
        y = 0;
    else if (alignment & Qt::AlignBottom)
        y = all.height() - height;
    return QRect(x, y, width, height);
}

// The first ancestor of `w` that cuts `area` (w's coordinates) off without scrolling, up to the
// viewport of a scroll area (which scrolls) or `root`; none when nothing cuts it.
const QWidget* clippingAncestor(const QWidget* w, const QRect& area, const QWidget* root)
{
    // The rectangle is carried upwards one parent at a time, always in the coordinates of the
    // parent under test. An 80 px text in a label at x = 50 spans 50 to 130; in a parent 100 px
    // wide only 50 px remain, so that parent is returned.
    QRect rect = area;
    const QWidget* child = w;
    for (const QWidget* parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
        rect.translate(child->pos());
        // This test must come before the intersection: content outside a viewport can be scrolled
        // to, so it does not count as cut, and ancestors beyond the viewport are not looked at
        // either.
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
            && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            return nullptr;
        const QRect inside = rect.intersected(parent->rect());
        if (inside.width() < rect.width() || inside.height() < rect.height())
            return parent;
        // Tested after the intersection, so the root and the window can themselves be reported as
        // the ones that cut.
        if (parent == root || parent->isWindow())
            return nullptr;
        child = parent;
    }
    return nullptr;
}

void checkLabel(const QLabel* label, const QWidget* root, QList<Finding>& out)
{
    // A label showing a picture or an animation has no text to measure.
    if (!label->pixmap().isNull() || label->movie())
        return;
    const QString text = plainText(label);
    if (text.trimmed().isEmpty() || listedAsEliding(label))
        return;
    // A label that shortens its own text ends it in "…" inside its width: cut unless listed.
    if (auto* elided = qobject_cast<const ElidedLabel*>(label)) {
        // An ElidedLabel shortens its text to whatever width it has, so comparing sizes would say
        // nothing about it; its own answer decides, and the size checks below are skipped.
        if (elided->isElided())
            out << finding(kTextCut, label,
                           QStringLiteral("%1 ends in \u2026 in %2 px").arg(quoted(text)).arg(label->width()));
        return;
    }
    QSize needed;
    if (label->wordWrap()) {
        // Wrapped text adapts to the width it is given, so only the height can fall short. The
        // width is taken as it is and the height asked for that width.
        const int height = label->heightForWidth(label->width());
        needed = QSize(label->width(), height);
        if (height > label->height()) {
            out << finding(
                kTextCut, label,
                QStringLiteral("%1 wraps to %2 px in %3 px").arg(quoted(text)).arg(height).arg(label->height()));
            return;
        }
    } else {
        // The hint includes the label's margins, and no slack is allowed: one pixel short in
        // either direction is a finding.
        needed = label->sizeHint();
        if (needed.width() > label->width() || needed.height() > label->height()) {
            out << finding(kTextCut, label,
                           QStringLiteral("%1 needs %2×%3 px, has %4×%5")
                               .arg(quoted(text))
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(label->width())
                               .arg(label->height()));
            return;
        }
    }
    // A label large enough for its text can still reach past a parent. Only the part the text
    // takes is followed upwards, so a wide label whose empty end is cut off is not reported.
    if (const QWidget* clip = clippingAncestor(label, textArea(label, needed, label->alignment()), root))
        out << finding(kTextCut, label, QStringLiteral("%1 is cut off by %2").arg(quoted(text), widgetName(clip)));
}

void checkPushButton(const QPushButton* button, QList<Finding>& out)
{
    // The style is asked with the same kind of option a button paints from, because padding
    // differs by style, state, flatness and menu arrow. Leaving out a feature here would measure a
    // different contents rectangle from the one on screen.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->menu())
        option.features |= QStyleOptionButton::HasMenu;
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    // The '&' marks a keyboard shortcut and is not drawn as a character, so it must not add to the
    // width.
    int width = metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
    // An icon adds its width and a 4 px gap: 50 px of text with a 16 px icon needs 70 px.
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    // The style's padding may leave a contents rectangle lower than a line, while the label is
    // still drawn whole across the padding: only the button's own height cuts a line off.
    if (width > contents.width() || metrics.height() > button->height())
        out << finding(kTextCut, button,
                       QStringLiteral("%1 needs %2×%3 px, has %4×%5")
                           .arg(quoted(button->text()))
                           .arg(width)
                           .arg(metrics.height())
                           .arg(contents.width())
                           .arg(contents.height()));
}

void checkComboBox(const QComboBox* box, QList<Finding>& out)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    // The edit field rectangle is what the style leaves beside the arrow and frame, so the box's
    // full width would be too generous a measure. Only the current entry is measured, not the
    // longer ones that may wait in the popup.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.currentText = text;
    option.currentIcon = box->itemIcon(box->currentIndex());
    option.iconSize = box->iconSize();
    option.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    int width = box->fontMetrics().horizontalAdvance(text);
    if (!option.currentIcon.isNull())
        width += box->iconSize().width() + 4;
    if (width > field.width())
        out << finding(kTextCut, box,
                       QStringLiteral("%1 needs %2 px, has %3").arg(quoted(text)).arg(width).arg(field.width()));
}

// What the user reads on `w`, for the wording check.
QStringList visibleTexts(const QWidget* w)
{
    // The first matching type decides, and a widget of no listed type gives no text. Containers
    // need no case of their own, since the caller visits their children one by one.
    if (auto* label = qobject_cast<const QLabel*>(w))
        return {plainText(label)};
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return {button->text()};
    // The placeholder is returned even while typed text covers it, so its wording is checked
    // whatever the field holds.
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return {edit->text(), edit->placeholderText()};
    if (auto* box = qobject_cast<const QComboBox*>(w))
        return {box->currentText()};
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return {edit->toPlainText()};
    if (auto* edit = qobject_cast<const QTextEdit*>(w))
        return {edit->toPlainText()};
    if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model()) {
        QStringList texts;
        const QAbstractItemModel* model = view->model();
        // The caps keep a large model from slowing the sweep: wording beyond row 200 or column 40
        // is not seen. Only rows directly under the view's root index are read, not the children
        // of a tree.
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        const int columns = std::min(model->columnCount(view->rootIndex()), 40);
        for (int c = 0; c < columns; ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                texts << model->index(r, c, view->rootIndex()).data().toString();
        return texts;
    }
    return {};
}

// Technical wording, each with the name it is reported under.
struct Wording {
    // Printed at the start of the finding's detail, ahead of the matched words.
    const char* name;
    // Patterns ignore case only where they say (?i); the others match the spelling given.
    QRegularExpression pattern;
};

// Order matters, because technicalText stops at the first pattern that matches: "Failed:
// connection refused" is reported as socket, not as english. Put a more telling pattern before a
// general one. The list is static so that the expressions are built once, not for every text.
const QList<Wording>& technicalWordings()
{
    static const QList<Wording> wordings = {
        {"exception", QRegularExpression(QStringLiteral("\\bException\\b"))},
        {"null", QRegularExpression(QStringLiteral("\\b(null|NULL|undefined|NaN|nullptr)\\b"))},
        {"socket", QRegularExpression(QStringLiteral("(?i)\\b(connection (refused|closed|reset)|host .*not found|"
                                                     "timed out|network|socket|ssl|http)\\b"))},
        {"database", QRegularExpression(QStringLiteral("(?i)\\b(duplicate key|violates|constraint|relation|"
                                                       "syntax error|column|permission denied|row-level|PGRST\\d*|"
                                                       "postgres\\w*|sql)\\b"))},
        {"english", QRegularExpression(QStringLiteral("\\b(Error|error|Failed|failed|Invalid|invalid|not found|"
                                                      "Unknown|unknown|Unauthorized|Forbidden)\\b"))},
        {"identifier", QRegularExpression(QStringLiteral("\\b[a-z]+(_[a-z0-9]+)+\\b"))},
        {"timestamp", QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}"))},
    };
    return wordings;
}

// Limits the colour check to widgets a user operates; a disabled container or label is not judged
// by its pixels.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The widgets that `layout` places, through its nested layouts; none for a stacked layout,
// whose pages or layers lie over each other on purpose.
void managedWidgets(const QLayout* layout, QList<QWidget*>& out)
{
    // The same test applies to nested layouts through the recursion, so a stack inside a row adds
    // none of its pages.
    if (qobject_cast<const QStackedLayout*>(layout))
        return;
    // Widgets in nested layouts are still children of the same parent widget, so their geometries
    // share one coordinate system and can be compared directly. Spacers are neither widget nor
    // layout and fall through.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (QLayout* inner = item->layout())
            managedWidgets(inner, out);
    }
}

} // namespace

// Gives a finding a name that can be searched for: the object name, else the nearest named
// ancestor and the class, as in "feeArchiveTable/QLabel", else the class alone. The exemption
// table relies on the first form, so renaming a widget there also ends its exemption.
QString widgetName(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QString type = QString::fromLatin1(widget->metaObject()->className());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return up->objectName() + QLatin1Char('/') + type;
    return type;
}

// Labels and push buttons listed in elidesOnPurpose are let through; chips and drop-downs are
// measured without that exemption.
QList<Finding> textThatDoesNotFit(const QWidget* root)
{
    QList<Finding> out;
    for (const QLabel* label : shownUnder<QLabel>(root))
        checkLabel(label, root, out);
    for (const QPushButton* button : shownUnder<QPushButton>(root))
        if (!button->text().isEmpty() && !listedAsEliding(button))
            checkPushButton(button, out);
    // A chip is asked whether its label fits and is also held to its size hint, so either a
    // shortened label or a squeezed chip is enough for a finding.
    for (const toolkit::Chip* chip : shownUnder<toolkit::Chip>(root)) {
        const QSize needed = chip->sizeHint();
        if (!chip->text().isEmpty()
            && (!chip->labelFits() || needed.width() > chip->width() || needed.height() > chip->height()))
            out << finding(kTextCut, chip,
                           QStringLiteral("%1 needs %2×%3 px, has %4×%5")
                               .arg(quoted(chip->text()))
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(chip->width())
                               .arg(chip->height()));
    }
    for (const QComboBox* box : shownUnder<QComboBox>(root))
        checkComboBox(box, out);
    return out;
}

QList<Finding> overlappingSiblings(const QWidget* root)
{
    QList<Finding> out;
    for (const QWidget* parent : shownUnder<QWidget>(root)) {
        // Only widgets placed by a layout are compared; those positioned by hand may lie over
        // others by intent.
        if (!parent->layout())
            continue;
        QList<QWidget*> placed;
        managedWidgets(parent->layout(), placed);
        // A hidden widget keeps its last geometry and a window's geometry is in screen
        // coordinates, so both would give overlaps that are not on screen.
        placed.erase(
            std::remove_if(placed.begin(), placed.end(), [](const QWidget* w) { return !shown(w) || w->isWindow(); }),
            placed.end());
        // Starting the inner loop at i + 1 compares a pair once and never a widget with itself.
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j) {
                const QRect both = placed[i]->geometry().intersected(placed[j]->geometry());
                // Both sides must exceed the slack: an overlap of 3×3 px is reported, while one of
                // 2×40 px passes as shared odd pixels.
                if (both.width() > kSlack && both.height() > kSlack)
                    out << finding(kOverlap, placed[i],
                                   QStringLiteral("overlaps %1 by %2×%3 px")
                                       .arg(widgetName(placed[j]))
                                       .arg(both.width())
                                       .arg(both.height()));
            }
    }
    return out;
}

QList<Finding> technicalText(const QWidget* root)
{
    QList<Finding> out;
    for (const QWidget* w : shownUnder<QWidget>(root)) {
        for (const QString& text : visibleTexts(w)) {
            // A file name ("wiramani_20261216.sql.gz") is what the user looks for, not wording.
            static const QRegularExpression fileName(QStringLiteral("^[\\w.-]+\\.[a-z0-9]{2,4}$"));
            // Only a text that is a file name as a whole is let through; the same name inside a
            // sentence is still checked. Without this the example above would be reported as
            // database for its "sql".
            if (text.trimmed().isEmpty() || fileName.match(text.trimmed()).hasMatch())
                continue;
            for (const Wording& wording : technicalWordings()) {
                const QRegularExpressionMatch match = wording.pattern.match(text);
                if (match.hasMatch()) {
                    out << finding(kTechnicalText, w,
                                   QStringLiteral("%1 \"%2\" in %3")
                                       .arg(QString::fromLatin1(wording.name), match.captured(0), quoted(text)));
                    // One finding per text is enough, under the first wording that matches.
                    break;
                }
            }
        }
    }
    return out;
}

// Judges by what is painted, not by the palette: a control whose own styling ignores the disabled
// state keeps strong colours or near-black text, and the share of such pixels gives it away.
QList<Finding> disabledInEnabledColours(const QWidget* root)
{
    QList<Finding> out;
    for (QWidget* w : shownUnder<QWidget>(root)) {
        if (w->isEnabled() || !isControl(w))
            continue;
        // A drop-down's or a field's inner editor is drawn as part of its decorator: the
        // decorator's own drawing is what the user sees, and it is read through its parts.
        if (qobject_cast<QScrollBar*>(w))
            continue;
        // Fixing the format to 32 bits per pixel is what allows the scan lines to be read as QRgb
        // below.
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        int coloured = 0;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(line[x]);
                // Transparent surroundings and faint edges are left out of the count, so the
                // shares refer to what the control really paints.
                if (c.alpha() < 200)
                    continue;
                ++opaque;
                // Greys have no saturation and never count as coloured. A saturated pixel too dim
                // for this test falls to the next one and counts as dark.
                if (c.hsvSaturationF() > 0.35 && c.valueF() > 0.3)
                    ++coloured;
                else if (c.lightnessF() < 0.35)
                    ++dark;
            }
        }
        if (opaque == 0)
            continue;
        const double colouredShare = double(coloured) / opaque;
        const double darkShare = double(dark) / opaque;
        // The limits are shares, so they hold for any size: a control with 4800 opaque pixels is
        // reported above 144 coloured or 48 dark ones. The limit for dark is lower because text
        // covers little of a control.
        if (colouredShare > 0.03 || darkShare > 0.01)
            out << finding(kDisabledColour, w,
                           QStringLiteral("disabled but drawn %1 % coloured, %2 % dark")
                               .arg(colouredShare * 100, 0, 'f', 1)
                               .arg(darkShare * 100, 0, 'f', 1));
    }
    return out;
}

QList<Finding> tallTiles(const QWidget* root)
{
    QList<Finding> out;
    for (const toolkit::Card* card : shownUnder<toolkit::Card>(root)) {
        const QLayout* layout = card->layout();
        if (!layout)
            continue;
        // Where wrapped text makes the height depend on the width, the plain hint could assume
        // another width, so the height is asked for the width the card has.
        const int content =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(card->width()) : layout->totalSizeHint().height();
        // Both limits must be passed, so neither small cards nor large ones are reported for
        // modest room. With 90 px of content a card must be taller than 170 px (the 80 px rule);
        // with 200 px, taller than 360 px (the factor).
        if (content > 0 && card->height() > content * 1.8 && card->height() - content > 80)
            out << finding(kTallTile, card,
                           QStringLiteral("%1 px tall around %2 px of content").arg(card->height()).arg(content));
    }
    return out;
}

QList<Finding> sidewaysPages(const QWidget* root, const QWidget* window)
{
    QList<Finding> out;
    for (const QScrollArea* area : shownUnder<QScrollArea>(root)) {
        // Only areas that act as the page are meant: a strip without a vertical bar scrolls
        // sideways by design, and so may a panel narrower than 80 % of the window, 320 px in a
        // window of 400.
        if (!area->widget() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            || area->viewport()->width() < window->width() * 0.8)
            continue;
        bool zoomable = false;
        // Matched by class name, starting at the area itself, because a zoomed view is expected to
        // grow wider than its viewport.
        for (const QWidget* up = area; up && !zoomable; up = up->parentWidget())
            zoomable = up->inherits("ZoomableScrollView");
        const QWidget* page = area->widget();
        const int content = page->width();
        const int room = area->viewport()->width();
        if (zoomable || content <= room + kSlack)
            continue;
        // The narrowest widget that reaches past the viewport's right edge names what is too wide.
        const QWidget* widest = nullptr;
        // Containers stretched to the page's width reach past the edge as well, so the narrowest
        // one is nearest the cause: with a 420 px row and a 380 px field in it, both past a 360 px
        // viewport, the field is named.
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (!shown(w) || w->mapTo(page, QPoint(w->width(), 0)).x() <= room + kSlack)
                continue;
            if (!widest || w->width() < widest->width())
                widest = w;
        }
        out << finding(kSideways, area,
                       QStringLiteral("content %1 px wide in a viewport of %2 px%3")
                           .arg(content)
                           .arg(room)
                           .arg(widest ? QStringLiteral(", past its edge: ") + widgetName(widest) : QString()));
    }
    return out;
}

QList<Finding> shortLists(const QWidget* root, const QWidget* window)
{
    QList<Finding> out;
    for (const QAbstractScrollArea* view : shownUnder<QAbstractScrollArea>(root)) {
        const QScrollBar* bar = view->verticalScrollBar();
        // A maximum of zero means that everything fits and nothing scrolls. A view that already
        // has a third of the window's height is not called short.
        if (!bar || bar->maximum() <= 0 || view->height() >= window->height() / 3)
            continue;
        // A strip that scrolls sideways only is not a list; a view inside another scrolling page
        // is measured against that page, which scrolls the room below into view.
        if (view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        // The band under the view, down to the page's bottom edge (or the window's, whichever is
        // nearer), as wide as the view: empty when no other widget is drawn there.
        const QPoint topLeft = view->mapTo(window, QPoint(0, 0));
        // The page must lie inside the window, or be it, because mapTo() needs an ancestor as its
        // target. All positions from here on are in window coordinates.
        const int pageBottom = std::min(root->mapTo(window, QPoint(0, root->height())).y(), window->height());
        const QRect band(topLeft.x(), topLeft.y() + view->height(), view->width(),
                         pageBottom - (topLeft.y() + view->height()));
        // Also drops the negative height that results when the view reaches below the page's
        // bottom edge.
        if (band.height() < window->height() / 6)
            continue;
        int filled = band.top();
        for (const QWidget* w : root->findChildren<QWidget*>()) {
            // Ancestors enclose the view and would seem to fill the band, and the view's own
            // children are part of it, so neither counts as content below.
            if (!shown(w) || w == view || w->isWindow() || w->isAncestorOf(view) || view->isAncestorOf(w))
                continue;
            if (!w->isVisibleTo(window))
                continue;
            // Only the lowest filled edge is kept, so gaps above it are not counted. In a 900 px
            // window with a band from 300 to 900, a button ending at 840 leaves 60 px and no
            // finding; one ending at 360 leaves 540, above the limit of 150. QRect::bottom() is
            // the last row inside, hence the + 1.
            const QRect at(w->mapTo(window, QPoint(0, 0)), w->size());
            if (at.intersects(band))
                filled = std::max(filled, std::min(at.bottom() + 1, band.bottom() + 1));
        }
        const int empty = band.bottom() + 1 - filled;
        if (empty >= window->height() / 6)
            out << finding(kShortList, view,
                           QStringLiteral("scrolls in %1 px of a %2 px window with %3 px empty below it")
                               .arg(view->height())
                               .arg(window->height())
                               .arg(empty));
    }
    return out;
}

QList<Finding> cutCells(const QWidget* root)
{
    QList<Finding> out;
    // A painted list draws its own cells: one that ends its text in "…" is cut unless listed.
    for (const PaintedList* list : shownUnder<PaintedList>(root)) {
        // One finding per list is enough, since a narrow column usually cuts many rows; the flag
        // ends both loops.
        bool reported = false;
        for (int r = 0; r < std::min(list->rowCount(), 200) && !reported; ++r)
            for (int c = 0; c < list->rowAt(r).cells.size() && !reported; ++c) {
                const RowCell& cell = list->rowAt(r).cells.at(c);
                if (!list->cellLayout(r, c).elided || listedAsEliding(list, cell.name))
                    continue;
                out << finding(kCutCell, list,
                               QStringLiteral("%1 is cut to %2 px in a painted column of %3")
                                   .arg(quoted(cell.text), QString::number(list->cellLayout(r, c).text.width()),
                                        QString::number(list->drawnColumnWidth(c))));
                reported = true;
            }
    }
    for (const QTableView* view : shownUnder<QTableView>(root)) {
        if (qobject_cast<const PaintedList*>(view))
            continue;
        const QAbstractItemModel* model = view->model();
        const QHeaderView* header = view->horizontalHeader();
        // Cut cells are reported only while the columns leave room unused: columns 450 px wide in
        // a 600 px viewport could have been wider. A table that fills its viewport is not judged
        // here.
        if (!model || header->length() >= view->viewport()->width())
            continue;
        const QFontMetrics metrics = view->fontMetrics();
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        bool reported = false;
        for (int c = 0; c < model->columnCount(view->rootIndex()) && !reported; ++c) {
            if (view->isColumnHidden(c))
                continue;
            // Takes off the margin the style keeps on both sides of a cell's text: with a style
            // margin of 2 px, a 100 px column has 94 px for text.
            const int room = view->columnWidth(c) - 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            for (int r = 0; r < rows && !reported; ++r) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                // A widget set on the cell covers the model's text, so the text's width says
                // nothing about what is seen.
                if (view->indexWidget(index))
                    continue;
                const QString text = index.data().toString();
                if (text.isEmpty() || view->wordWrap())
                    continue;
                // Measured in the view's font, so a font the model sets for a single cell is not
                // taken into account.
                const int needed = metrics.horizontalAdvance(text);
                if (needed > room) {
                    out << finding(kCutCell, view,
                                   QStringLiteral("%1 needs %2 px in a column of %3, %4 px left beside the table")
                                       .arg(quoted(text))
                                       .arg(needed)
                                       .arg(view->columnWidth(c))
                                       .arg(view->viewport()->width() - header->length()));
                    reported = true;
                }
            }
        }
    }
    return out;
}

QList<Finding> pastWindow(const QWidget* dialog, const QWidget* window)
{
    // isAncestorOf() holds only within one window, so a dialog that is a window of its own gives
    // no finding; the test also meets what mapTo() requires.
    if (!shown(dialog) || !window->isAncestorOf(dialog))
        return {};
    const QRect placed(dialog->mapTo(window, QPoint()), dialog->size());
    // A dialog exactly as large as the window passes; one pixel beyond any edge is reported.
    if (window->rect().contains(placed))
        return {};
    return {finding(kPastWindow, dialog,
                    QStringLiteral("%1×%2 px at %3,%4 in a window of %5×%6")
                        .arg(placed.width())
                        .arg(placed.height())
                        .arg(placed.x())
                        .arg(placed.y())
                        .arg(window->width())
                        .arg(window->height()))};
}

QList<Finding> checkScreen(const QWidget* page, const QWidget* window)
{
    QList<Finding> all = textThatDoesNotFit(page);
    all << overlappingSiblings(page);
    // Wording is read over the whole window, so text in bars or dialogs around the page is covered
    // too; the other checks keep to the page.
    all << technicalText(window);
    all << disabledInEnabledColours(page);
    all << tallTiles(page);
    all << sidewaysPages(page, window);
    all << shortLists(page, window);
    all << cutCells(page);
    return all;
}

} // namespace sweep
