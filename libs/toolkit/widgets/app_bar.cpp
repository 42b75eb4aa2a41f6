#include "toolkit/widgets/app_bar.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/cut_text_tip.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/shadow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace toolkit {

namespace {
// Material's toolbar: a 56-wide slot for the leading button, 16 between it and the title.
constexpr int kLeadingSlot = 56;
constexpr int kTitleSpacing = 16;

// The title: one line that ends in "…" where the bar leaves it too little room (a phone-wide
// window, many actions), the whole title then in its tooltip. text() stays the whole title.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The tooltip follows the text and the width also while nothing is drawn (a bar laid out
    // before it shows).
    void refreshTip()
    {
        const QString shown = shownText();
        tipWhenCut(this, text(), shown != text(), m_ownTip);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        refreshTip();
        style()->drawItemText(&p, room(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), shownText(), foregroundRole());
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refreshTip();
    }
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            refreshTip();
    }

private:
    // The text's room: the bar indents its title beside the leading buttons.
    QRect room() const { return contentsRect().adjusted(std::max(0, indent()), 0, 0, 0); }
    QString shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, room().width()); }

    bool m_ownTip = false;
};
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

    // Material's own (English) texts for the two buttons, as the toolkit's built-in texts are.
    m_backButton = new IconButton("arrow_back", QStringLiteral("Back"), m_toolbar);
    m_backButton->setObjectName(QStringLiteral("appBarBack"));
    m_backButton->hide();
    connect(m_backButton, &QToolButton::clicked, this, &AppBar::backPressed);
    m_menuButton = new IconButton("menu", QStringLiteral("Open navigation menu"), m_toolbar);
    m_menuButton->setObjectName(QStringLiteral("appBarMenu"));
    m_menuButton->hide();
    connect(m_menuButton, &QToolButton::clicked, this, &AppBar::menuPressed);
    m_row->addSpacing(kTitleSpacing);
    m_row->addWidget(m_backButton);
    m_row->addWidget(m_menuButton);

    m_title = new TitleLabel(title, m_toolbar);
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

void AppBar::setTitle(const QString& title)
{
    m_title->setText(title);
    static_cast<TitleLabel*>(m_title)->refreshTip();
}
QString AppBar::title() const { return m_title->text(); }

void AppBar::setLeading(Leading leading)
{
    m_leading = leading;
    resolveLeading();
}

IconButton* AppBar::leadingButton() const { return m_showsBack ? m_backButton : menuButton(); }
IconButton* AppBar::backButton() const { return m_showsBack ? m_backButton : nullptr; }
IconButton* AppBar::menuButton() const { return m_showsMenu ? m_menuButton : nullptr; }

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

IconButton* AppBar::insertAction(QWidget* before, Icon icon, const QString& toolTip)
{
    auto* button = new IconButton(icon, toolTip, m_toolbar);
    const int index = before ? m_actions->indexOf(before) : -1;
    if (index < 0)
        m_actions->addWidget(button, 0, Qt::AlignVCenter);
    else
        m_actions->insertWidget(index, button, 0, Qt::AlignVCenter);
    return button;
}

QList<QWidget*> AppBar::actionWidgets() const
{
    QList<QWidget*> widgets;
    for (int i = 0; i < m_actions->count(); ++i)
        if (QWidget* w = m_actions->itemAt(i)->widget())
            widgets << w;
    return widgets;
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
    // Pages opened or removed elsewhere on the stack change whether this page can go back.
    if (Navigator* navigator = Navigator::of(this); navigator != m_navigator) {
        if (m_navigator)
            disconnect(m_navigator, nullptr, this, nullptr);
        m_navigator = navigator;
        if (navigator)
            connect(navigator, &Navigator::stackChanged, this, [this] {
                if (isVisible())
                    resolveLeading();
            });
    }
    resolveLeading();
}

void AppBar::resolveLeading()
{
    const Scaffold* scaffold = Scaffold::of(this);
    const bool drawer = scaffold && scaffold->drawer();
    switch (m_leading) {
    case Leading::Automatic: {
        const Navigator* navigator = Navigator::of(this);
        const QWidget* page = navigator ? navigator->currentPage() : nullptr;
        m_showsBack = page && (page == this || page->isAncestorOf(this)) && navigator->canGoBack();
        m_showsMenu = drawer;
        break;
    }
    case Leading::Back:
        m_showsBack = true;
        m_showsMenu = false;
        break;
    case Leading::Menu:
        m_showsBack = false;
        m_showsMenu = true;
        break;
    case Leading::None:
        m_showsBack = m_showsMenu = false;
        break;
    }
    m_backButton->setVisible(m_showsBack);
    m_menuButton->setVisible(m_showsMenu);
    // With leading buttons the title starts 16 after the end of their 56-wide slot.
    const bool leading = m_showsBack || m_showsMenu;
    auto* spacer = m_row->itemAt(0)->spacerItem();
    spacer->changeSize(leading ? (kLeadingSlot - 40) / 2 : kTitleSpacing, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_title->setIndent(leading ? (kLeadingSlot - 40) / 2 + kTitleSpacing : 0);
    m_row->invalidate();
}

void AppBar::menuPressed()
{
    emit menuRequested();
    if (Scaffold* scaffold = Scaffold::of(this); scaffold && scaffold->drawer())
        scaffold->openDrawer();
}

void AppBar::backPressed()
{
    if (isSignalConnected(QMetaMethod::fromSignal(&AppBar::backRequested))) {
        emit backRequested();
        return;
    }
    // A user's back action: the page's back handler decides first.
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop();
}

} // namespace toolkit
