#include "sweep/screen_checks.h"

#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "widgets/elided_label.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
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
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>

namespace sweep {

namespace {

// How far a measure may miss before it counts: rounding of fractional font metrics and of
// layouts that share out odd pixels.
constexpr int kSlack = 2;

bool shown(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

template <typename T> QList<T*> shownUnder(const QWidget* root)
{
    QList<T*> found;
    if (auto* self = qobject_cast<T*>(const_cast<QWidget*>(root)); self && shown(self))
        found << self;
    for (T* w : root->findChildren<T*>())
        if (shown(w))
            found << w;
    return found;
}

QString plainText(const QLabel* label)
{
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Its tooltip holds the whole text: a widget that shortens its text on purpose. A button's "&"
// marks its shortcut key and is not shown; a label's is text like any other.
bool elidesOnPurpose(const QWidget* w, const QString& text)
{
    if (qobject_cast<const ElidedLabel*>(w))
        return true;
    const QString tip = QTextDocumentFragment::fromHtml(w->toolTip()).toPlainText().simplified();
    QString shown = text;
    if (qobject_cast<const QAbstractButton*>(w))
        shown.remove(QLatin1Char('&'));
    return !tip.isEmpty() && tip.contains(shown.simplified());
}

Finding finding(const char* check, const QWidget* w, const QString& detail)
{
    return {QString::fromLatin1(check), widgetName(w), detail};
}

QString quoted(const QString& text)
{
    QString t = text.simplified();
    if (t.size() > 60)
        t = t.left(57) + QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The part of `w` that its text takes (its needed size, placed by its alignment), in w's own
// coordinates.
QRect textArea(const QWidget* w, QSize needed, Qt::Alignment alignment)
{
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
    QRect rect = area;
    const QWidget* child = w;
    for (const QWidget* parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
        rect.translate(child->pos());
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
            && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            return nullptr;
        const QRect inside = rect.intersected(parent->rect());
        if (inside.width() < rect.width() - kSlack || inside.height() < rect.height() - kSlack)
            return parent;
        if (parent == root || parent->isWindow())
            return nullptr;
        child = parent;
    }
    return nullptr;
}

void checkLabel(const QLabel* label, const QWidget* root, QList<Finding>& out)
{
    if (!label->pixmap().isNull() || label->movie())
        return;
    const QString text = plainText(label);
    if (text.trimmed().isEmpty() || elidesOnPurpose(label, text))
        return;
    QSize needed;
    if (label->wordWrap()) {
        const int height = label->heightForWidth(label->width());
        needed = QSize(label->width(), height);
        if (height > label->height() + kSlack) {
            out << finding(
                kTextCut, label,
                QStringLiteral("%1 wraps to %2 px in %3 px").arg(quoted(text)).arg(height).arg(label->height()));
            return;
        }
    } else {
        needed = label->sizeHint();
        if (needed.width() > label->width() + kSlack || needed.height() > label->height() + kSlack + 1) {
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
    if (const QWidget* clip = clippingAncestor(label, textArea(label, needed, label->alignment()), root))
        out << finding(kTextCut, label, QStringLiteral("%1 is cut off by %2").arg(quoted(text), widgetName(clip)));
}

void checkPushButton(const QPushButton* button, QList<Finding>& out)
{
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
    int width = metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
    if (!button->icon().isNull())
        width += button->iconSize().width() + 4;
    // The style's padding may leave a contents rectangle lower than a line, while the label is
    // still drawn whole across the padding: only the button's own height cuts a line off.
    if (width > contents.width() + kSlack || metrics.height() > button->height() + kSlack)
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
    if (text.isEmpty() || elidesOnPurpose(box, text))
        return;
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
    if (width > field.width() + kSlack)
        out << finding(kTextCut, box,
                       QStringLiteral("%1 needs %2 px, has %3").arg(quoted(text)).arg(width).arg(field.width()));
}

// What the user reads on `w`, for the wording check.
QStringList visibleTexts(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return {plainText(label)};
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return {button->text()};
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
    const char* name;
    QRegularExpression pattern;
};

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
    if (qobject_cast<const QStackedLayout*>(layout))
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (QLayout* inner = item->layout())
            managedWidgets(inner, out);
    }
}

} // namespace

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

QList<Finding> textThatDoesNotFit(const QWidget* root)
{
    QList<Finding> out;
    for (const QLabel* label : shownUnder<QLabel>(root))
        checkLabel(label, root, out);
    for (const QPushButton* button : shownUnder<QPushButton>(root))
        if (!button->text().isEmpty() && !elidesOnPurpose(button, button->text()))
            checkPushButton(button, out);
    for (const toolkit::Chip* chip : shownUnder<toolkit::Chip>(root)) {
        const QSize needed = chip->sizeHint();
        if (!chip->text().isEmpty() && !elidesOnPurpose(chip, chip->text())
            && (needed.width() > chip->width() + kSlack || needed.height() > chip->height() + kSlack))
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
        if (!parent->layout())
            continue;
        QList<QWidget*> placed;
        managedWidgets(parent->layout(), placed);
        placed.erase(
            std::remove_if(placed.begin(), placed.end(), [](const QWidget* w) { return !shown(w) || w->isWindow(); }),
            placed.end());
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j) {
                const QRect both = placed[i]->geometry().intersected(placed[j]->geometry());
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
            if (text.trimmed().isEmpty() || fileName.match(text.trimmed()).hasMatch())
                continue;
            for (const Wording& wording : technicalWordings()) {
                const QRegularExpressionMatch match = wording.pattern.match(text);
                if (match.hasMatch()) {
                    out << finding(kTechnicalText, w,
                                   QStringLiteral("%1 \"%2\" in %3")
                                       .arg(QString::fromLatin1(wording.name), match.captured(0), quoted(text)));
                    break;
                }
            }
        }
    }
    return out;
}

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
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        int coloured = 0;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = QColor::fromRgba(line[x]);
                if (c.alpha() < 200)
                    continue;
                ++opaque;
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
        const int content =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(card->width()) : layout->totalSizeHint().height();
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
        if (!area->widget() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            || area->viewport()->width() < window->width() * 0.8)
            continue;
        bool zoomable = false;
        for (const QWidget* up = area; up && !zoomable; up = up->parentWidget())
            zoomable = up->inherits("ZoomableScrollView");
        const QWidget* page = area->widget();
        const int content = page->width();
        const int room = area->viewport()->width();
        if (zoomable || content <= room + kSlack)
            continue;
        // The narrowest widget that reaches past the viewport's right edge names what is too wide.
        const QWidget* widest = nullptr;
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

QList<Finding> checkScreen(const QWidget* page, const QWidget* window)
{
    QList<Finding> all = textThatDoesNotFit(page);
    all << overlappingSiblings(page);
    all << technicalText(window);
    all << disabledInEnabledColours(page);
    all << tallTiles(page);
    all << sidewaysPages(page, window);
    return all;
}

} // namespace sweep
