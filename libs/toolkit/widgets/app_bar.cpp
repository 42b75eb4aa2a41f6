#include "toolkit/widgets/app_bar.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QVBoxLayout>

namespace toolkit {

namespace {
// Material's toolbar: a 56-wide slot for the leading button, 16 between it and the title.
constexpr int kLeadingSlot = 56;
constexpr int kTitleSpacing = 16;
} // namespace

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("appBarToolbar"));
    m_toolbar->setFixedHeight(m_toolbarHeight);
    m_row = new QHBoxLayout(m_toolbar);
    m_row->setContentsMargins(0, 0, 8, 0);
    m_row->setSpacing(0);

    m_leadingButton = new IconButton("arrow_back", QString(), m_toolbar);
    m_leadingButton->setObjectName(QStringLiteral("appBarLeading"));
    m_leadingButton->hide();
    connect(m_leadingButton, &QToolButton::clicked, this, &AppBar::leadingPressed);
    m_row->addSpacing(kTitleSpacing);
    m_row->addWidget(m_leadingButton);

    m_title = new QLabel(title, m_toolbar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_row->addWidget(m_title, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(0);
    m_row->addLayout(m_actions);
    m_column->addWidget(m_toolbar);

    m_shape = new ShapeEffect(this);
    setGraphicsEffect(m_shape);
    updateShape();
}

void AppBar::setTitle(const QString& title) { m_title->setText(title); }
QString AppBar::title() const { return m_title->text(); }

void AppBar::setLeading(Leading leading)
{
    m_leading = leading;
    resolveLeading();
}

IconButton* AppBar::leadingButton() const { return m_resolved == Leading::None ? nullptr : m_leadingButton; }

IconButton* AppBar::addAction(Icon icon, const QString& toolTip)
{
    auto* button = new IconButton(icon, toolTip, m_toolbar);
    addActionWidget(button);
    return button;
}

void AppBar::addActionWidget(QWidget* widget)
{
    widget->setParent(m_toolbar);
    m_actions->addWidget(widget, 0, Qt::AlignVCenter);
}

void AppBar::setBottom(QWidget* bottom)
{
    if (m_bottom)
        m_bottom->deleteLater();
    m_bottom = bottom;
    if (bottom)
        m_column->addWidget(bottom);
}

void AppBar::setScrolledUnder(bool scrolledUnder)
{
    if (scrolledUnder == m_scrolledUnder)
        return;
    m_scrolledUnder = scrolledUnder;
    updateShape();
}

qreal AppBar::currentElevation() const { return m_scrolledUnder ? m_scrolledUnderElevation : m_elevation; }

void AppBar::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    updateShape();
}
void AppBar::setElevation(qreal elevation)
{
    m_elevation = elevation;
    updateShape();
}
void AppBar::setScrolledUnderElevation(qreal elevation)
{
    m_scrolledUnderElevation = elevation;
    updateShape();
}
void AppBar::setShadowColor(const QColor& color)
{
    m_shadowColor = color;
    updateShape();
}
void AppBar::setToolbarHeight(int height)
{
    m_toolbarHeight = height;
    m_toolbar->setFixedHeight(height);
}

void AppBar::updateShape()
{
    m_shape->setRadii(CornerRadii::bottom(m_cornerRadius));
    m_shape->setElevation(currentElevation());
    m_shape->setShadowColor(m_shadowColor);
}

void AppBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resolveLeading();
}

void AppBar::resolveLeading()
{
    Leading resolved = m_leading;
    if (resolved == Leading::Automatic) {
        const Scaffold* scaffold = Scaffold::of(this);
        const Navigator* navigator = Navigator::of(this);
        if (scaffold && scaffold->drawer())
            resolved = Leading::Menu;
        else if (navigator && navigator->canPop() && navigator->currentPage()
                 && (navigator->currentPage() == this || navigator->currentPage()->isAncestorOf(this)))
            resolved = Leading::Back;
        else
            resolved = Leading::None;
    }
    m_resolved = resolved;
    m_leadingButton->setVisible(resolved != Leading::None);
    if (resolved == Leading::Back) {
        m_leadingButton->setMaterialIcon("arrow_back");
        m_leadingButton->setToolTip(QStringLiteral("Back"));
    } else if (resolved == Leading::Menu) {
        m_leadingButton->setMaterialIcon("menu");
        m_leadingButton->setToolTip(QStringLiteral("Open navigation menu"));
    }
    // With a leading button the title starts at the end of the button's 56-wide slot plus 16.
    auto* spacer = m_row->itemAt(0)->spacerItem();
    const int lead = resolved == Leading::None ? kTitleSpacing : (kLeadingSlot - 40) / 2;
    spacer->changeSize(lead, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_title->setIndent(resolved == Leading::None ? 0 : (kLeadingSlot - 40) / 2 + kTitleSpacing);
    m_row->invalidate();
}

void AppBar::leadingPressed()
{
    if (m_resolved == Leading::Menu) {
        emit menuRequested();
        if (Scaffold* scaffold = Scaffold::of(this); scaffold && scaffold->drawer())
            scaffold->openDrawer();
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&AppBar::backRequested))) {
        emit backRequested();
        return;
    }
    // A user's back action: the page's back handler decides first.
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop();
}

} // namespace toolkit
