#include "toolkit/widgets/drop_down.h"

#include "toolkit/widgets/input_decorator.h"
#include "toolkit/widgets/shadow.h"
#include "toolkit/widgets/wheel_focus.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace toolkit {

namespace {

constexpr int kMenuShadowMargin = 8;
constexpr qreal kMenuElevation = 4;
// A few pixels beyond the longest entry, for the rounding of text widths.
constexpr int kContentSlack = 4;

// The list of a drop-down opens in a window of its own; this gives that window rounded corners
// and a soft shadow in place of the square system frame.
class MenuFrame : public QObject {
public:
    MenuFrame(QWidget* container, int radius, const QColor& colour)
        : QObject(container)
        , m_container(container)
        , m_radius(radius)
        , m_colour(colour)
    {
        container->setAttribute(Qt::WA_TranslucentBackground);
        container->setWindowFlag(Qt::FramelessWindowHint);
        container->setWindowFlag(Qt::NoDropShadowWindowHint);
        container->setContentsMargins(kMenuShadowMargin, kMenuShadowMargin / 2, kMenuShadowMargin,
                                      kMenuShadowMargin * 3 / 2);
        container->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_container && event->type() == QEvent::Paint) {
            const QRectF panel = m_container->contentsRect();
            const int radius = m_radius;
            QPainter p(m_container);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(m_container->rect(), Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintShadow(&p, panel, CornerRadii::all(radius), kMenuElevation, QColor(0, 0, 0, 0x1E));
            p.fillPath(roundedPath(panel, CornerRadii::all(radius)), m_colour);
            return true;
        }
        return false;
    }

private:
    QWidget* m_container;
    int m_radius;
    QColor m_colour;
};

class DropDownBox : public QComboBox {
public:
    explicit DropDownBox(QWidget* parent) : QComboBox(parent) {}

    void showPopup() override
    {
        QWidget* container = view()->window();
        if (container != window() && !container->property("toolkit_menu_frame").toBool()) {
            container->setProperty("toolkit_menu_frame", true);
            new MenuFrame(container, parentWidget()->property("menuRadius").toInt(),
                          parentWidget()->property("menuColor").value<QColor>());
        }
        // The list is as wide as its longest entry, so an entry wider than the field reads whole.
        view()->setMinimumWidth(view()->sizeHintForColumn(modelColumn()) + 2 * view()->frameWidth());
        QComboBox::showPopup();
        placeUnderField(container);
    }

private:
    // The open list lines up with the field it belongs to, not with the box inside the field's
    // padding: its panel starts at the field's left edge, is at least as wide as the field and
    // opens just under it, or just over it where the screen has more room there.
    void placeUnderField(QWidget* popup) const
    {
        auto* field = qobject_cast<const InputDecorator*>(parentWidget());
        if (!field || popup == window() || !popup->isVisible())
            return;
        const QMargins frame = popup->contentsMargins();
        const QRect box = field->containerRect().toAlignedRect();
        const QPoint fieldTop = field->mapToGlobal(box.topLeft());
        const QPoint fieldBottom = field->mapToGlobal(box.bottomLeft());
        QRect target(QPoint(fieldTop.x() - frame.left(), fieldBottom.y() + 1 - frame.top()),
                     QSize(std::max(popup->width(), box.width() + frame.left() + frame.right()), popup->height()));
        if (const QScreen* screen = field->screen()) {
            const QRect room = screen->availableGeometry();
            const int below = room.bottom() - fieldBottom.y();
            const int above = fieldTop.y() - room.top();
            if (target.bottom() > room.bottom() && above > below) {
                target.moveBottom(fieldTop.y() - 1 + frame.bottom());
                target.setTop(std::max(target.top(), room.top()));
            }
            if (target.right() > room.right())
                target.moveRight(room.right());
            if (target.left() < room.left())
                target.moveLeft(room.left());
        }
        popup->setGeometry(target);
    }

protected:
    // The shown text ends in "…" when wider than the field, and then shows whole as the tooltip.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const int room = field.width() - (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4);
        const QString whole = option.currentText;
        option.currentText = fontMetrics().elidedText(whole, Qt::ElideRight, std::max(room, 0));
        const QString tip = option.currentText != whole ? whole : QString();
        if (toolTip() != tip)
            setToolTip(tip);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

DropDown::DropDown(const QString& label, QWidget* parent) : InputDecorator(parent)
{
    m_box = new DropDownBox(this);
    m_box->setObjectName(QStringLiteral("dropDownBox"));
    m_box->setFrame(false);
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setMinimumContentsLength(4);
    m_box->setCursor(Qt::PointingHandCursor);
    // The wheel scrolls the page around a closed drop-down, focused or not (wheel_focus.h).
    passWheelToPage(m_box);
    // The styled delegate lets the theme's sheet size and colour the menu's items.
    m_box->setItemDelegate(new QStyledItemDelegate(m_box));
    // A long entry of the open list ends in "…" like the closed field (the list's own default cuts the middle).
    m_box->view()->setTextElideMode(Qt::ElideRight);
    setCursor(Qt::PointingHandCursor);
    setEditor(m_box);
    setLabel(label);
    setSuffixIcon("arrow_drop_down");
    connect(m_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        contentChanged();
        emit currentIndexChanged(index);
    });
    connect(m_box, &QComboBox::activated, this, &DropDown::activated);
}

void DropDown::addItem(const QString& text, const QVariant& data)
{
    m_box->addItem(text, data);
    contentChanged();
}

void DropDown::addItems(const QStringList& texts)
{
    m_box->addItems(texts);
    contentChanged();
}

void DropDown::clear()
{
    m_box->clear();
    contentChanged();
}

int DropDown::count() const { return m_box->count(); }
int DropDown::currentIndex() const { return m_box->currentIndex(); }
void DropDown::setCurrentIndex(int index) { m_box->setCurrentIndex(index); }
QString DropDown::currentText() const { return m_box->currentText(); }
QVariant DropDown::currentData() const { return m_box->currentData(); }
int DropDown::findData(const QVariant& data) const { return m_box->findData(data); }
void DropDown::showPopup() { m_box->showPopup(); }

QSize DropDown::sizeHint() const
{
    QSize size = InputDecorator::sizeHint();
    if (m_box->sizeAdjustPolicy() == QComboBox::AdjustToContents)
        size.setWidth(m_box->sizeHint().width() + sideRoom() + kContentSlack);
    return size;
}

// A placeholder ("Pilih kelas") fills the field, so the label stands above it as over a value.
bool DropDown::isEmpty() const { return m_box->currentIndex() < 0 && m_box->placeholderText().isEmpty(); }

void DropDown::activate()
{
    m_box->setFocus(Qt::MouseFocusReason);
    m_box->showPopup();
}

} // namespace toolkit
