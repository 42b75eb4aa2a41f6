/*
 * Builds the pieces of a dashboard page (header, stat cards, quick-action tiles, empty and error
 * states) and runs the loading cycle behind it. The builder functions return widgets without a
 * parent, which the caller places in a layout. StatCard chooses its form together with its sibling
 * cards, and RouteFollower keeps a control enabled only while the navigator has its route.
 * DashboardFrame needs setReads() first: runLoad() then awaits the reads, stores their results,
 * calls the draw callback and reports failures, while a ticket and a running flag keep overlapping
 * loads apart.
 */
#include "widgets/dashboard_widgets.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "widgets/app_drawer.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/page_swap.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_style.h"
#include "toolkit/widgets/tile_grid.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Writes the alpha as a whole number from 0 to 255, which Qt style sheets accept, rather than as a
// fraction. White with kHeaderText (0xB3) becomes "rgba(255, 255, 255, 179)".
QString dashboardCssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

namespace {

// Tints of an element's colour.
constexpr int kSquareTint = 0x1F;
// Alphas out of 255: 0x4D is 77, about 30 %, and the 0x1F above is 31, about 12 %.
constexpr int kBorderTint = 0x4D;
// The stat card's padding, its icon square's side, the gap beside (or under) the icon and the gap
// between the title and the value.
constexpr int kStatCardPadding = 12;
// StatCard's constructor lays the card out with these sizes, and fitsBeside(), heightIn() and
// minimumSizeHint() compute with the same ones. A size written directly into the layout would make
// those sums wrong.
constexpr int kStatCardIcon = 34;
constexpr int kStatCardGap = 10;
constexpr int kStatCardLineGap = 2;
// The corner radius of a quick-action tile.
constexpr qreal kQuickActionRadius = 12;
// Translucent white on the header's gradient.
constexpr int kHeaderText = 0xB3;
// 0x40 is about 25 % white, the pill's 0x33 is 20 % and the text's 0xB3 is 70 %.
constexpr int kHeaderFillAlpha = 0x40;
constexpr int kHeaderPill = 0x33;

// An icon on a tinted rounded square, or on a tinted circle.
class IconTile : public QWidget {
public:
    // A radius of half the side gives the circle: the empty state passes side 80 and radius 40.
    IconTile(toolkit::Icon icon, int iconSize, int side, int radius, const QColor& iconColor, const QColor& tint,
             QWidget* parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_iconSize(iconSize)
        , m_radius(radius)
        , m_iconColor(iconColor)
        , m_tint(tint)
    {
        // The fixed size also sets minimumWidth(), which DashboardQuickAction reads to work out
        // its own width.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_tint);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // Centres the icon: 18 pixels in a side of 34 leaves 8 on each side. Dividing by 2.0 keeps
        // the half pixel when the difference is odd.
        const QRectF square((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        toolkit::paintIcon(&p, square, m_icon, m_iconColor);
    }

private:
    toolkit::Icon m_icon;
    int m_iconSize;
    int m_radius;
    QColor m_iconColor;
    QColor m_tint;
};

} // namespace

// IconTile is local to this source file, so code elsewhere gets one through here. The tile has no
// parent until the caller places it.
QWidget* dashboardIconTile(toolkit::Icon icon, int iconSize, int side, int radius, const QColor& iconColor,
                           const QColor& tint)
{
    return new IconTile(icon, iconSize, side, radius, iconColor, tint);
}

// ---------------------------------------------------------------------------------------------

DashboardHeader::DashboardHeader(const QString& greeting, const QString& name, const std::optional<QString>& subtitle,
                                 const std::optional<QString>& badge, QWidget* parent)
    : toolkit::Card(parent)
{
    setObjectName(QStringLiteral("dashboardHeader"));
    const QString translucent = dashboardCssColor(material::withAlpha(Qt::white, kHeaderText));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(14);

    // The avatar shows the first character in upper case, so "siti" gives "S"; an empty name gives
    // "?" and not a blank circle.
    const QString initial = name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
    auto* avatar = styledLabel(initial, toolkit::TextStyle::TitleLarge, QStringLiteral("dashboardHeaderAvatar"));
    // The radius of 24 is half the fixed side of 48 set below, which makes the square label a
    // circle. Change the two together.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px; color: white; font-weight: bold;")
                              .arg(dashboardCssColor(material::withAlpha(Qt::white, kHeaderFillAlpha))));
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* greetingLabel =
        styledLabel(greeting, toolkit::TextStyle::BodySmall, QStringLiteral("dashboardHeaderGreeting"));
    greetingLabel->setStyleSheet(QStringLiteral("color: %1;").arg(translucent));
    column->addWidget(greetingLabel);
    auto* nameLabel = new ElidedLabel(name, 3);
    nameLabel->setObjectName(QStringLiteral("dashboardHeaderName"));
    nameLabel->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
    column->addWidget(nameLabel);
    // Only an absent subtitle leaves the label out; an empty string that is present still adds a
    // line.
    if (subtitle) {
        auto* subtitleLabel =
            styledLabel(*subtitle, toolkit::TextStyle::BodySmall, QStringLiteral("dashboardHeaderSubtitle"));
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(translucent));
        column->addWidget(subtitleLabel);
    }
    // The column alone has a stretch factor, so it takes the spare width and pushes the badge to
    // the right edge.
    row->addLayout(column, 1);

    if (badge) {
        // The radius is half the pill's height (11 pixels of text, 4 above and below).
        auto* pill = styledLabel(*badge, toolkit::TextStyle::LabelSmall, QStringLiteral("dashboardHeaderBadge"));
        pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 4px 10px; color: white; "
                                           "font-weight: 600;")
                                .arg(dashboardCssColor(material::withAlpha(Qt::white, kHeaderPill))));
        row->addWidget(pill, 0, Qt::AlignVCenter);
    }
}

// Draws the background in place of Card's own painting, which is not called. The labels are child
// widgets and are painted after this, so they stay on top of the gradient.
void DashboardHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect surface = surfaceRect();
    // The gradient runs along the diagonal of the card's surface, so its angle changes with the
    // card's proportions.
    QLinearGradient gradient(surface.topLeft(), surface.bottomRight());
    gradient.setColorAt(0, AppTheme::primary());
    gradient.setColorAt(1, material::kPurple400);
    p.fillRect(surface, gradient);
}

// ---------------------------------------------------------------------------------------------

QWidget* dashboardPadded(QWidget* child, const QMargins& margins)
{
    // The layout makes the child a child of the wrapper, so deleting the wrapper deletes both.
    auto* wrap = new QWidget;
    auto* box = new QVBoxLayout(wrap);
    box->setContentsMargins(margins);
    box->addWidget(child);
    return wrap;
}

DashboardHeader* greetingHeader(const QString& name, const QString& badge)
{
    auto* header = new DashboardHeader(QStringLiteral("Assalamu\u2019alaikum,"), name, std::nullopt, badge);
    header->setObjectName(QStringLiteral("dashboardHeader"));
    // Dynamic properties let other code read the two strings without searching the labels. They
    // are copies: setting them later does not change the text shown.
    header->setProperty("name", name);
    header->setProperty("badge", badge);
    return header;
}

// The left and right margins of 16 are the label's own, so the title can go into a column that has
// no side margins.
DashboardSectionTitle* dashboardSectionTitle(const QString& title)
{
    auto* label = new DashboardSectionTitle(title);
    label->setContentsMargins(16, 8, 16, 0);
    return label;
}

DashboardSectionTitle::DashboardSectionTitle(const QString& title, QWidget* parent) : QLabel(title, parent)
{
    setObjectName(QStringLiteral("dashboardSectionTitle"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolkit::setTextStyle(this, toolkit::TextStyle::TitleMedium);
    setStyleSheet(QStringLiteral("font-weight: bold;"));
}

// ---------------------------------------------------------------------------------------------

DashboardStatCard::DashboardStatCard(toolkit::Icon icon, const QString& value, const QString& label,
                                     const QColor& color, std::function<void()> onTap, QWidget* parent)
    : toolkit::Card(parent)
{
    setObjectName(QStringLiteral("dashboardStatCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // The layout's spacing is zero because the gaps differ: 12 under the icon and 2 between value
    // and label, each added by hand.
    column->setSpacing(0);
    auto* tile = new IconTile(icon, 20, 40, 10, color, material::withAlpha(color, kSquareTint));
    tile->setObjectName(QStringLiteral("dashboardStatIcon"));
    column->addWidget(tile, 0, Qt::AlignLeft);
    column->addSpacing(12);
    auto* valueLabel = new ElidedLabel(value, 1);
    valueLabel->setObjectName(QStringLiteral("dashboardStatValue"));
    toolkit::setTextStyle(valueLabel, toolkit::TextStyle::HeadlineSmall);
    valueLabel->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(dashboardCssColor(color)));
    column->addWidget(valueLabel);
    column->addSpacing(2);
    auto* labelLabel = new ElidedLabel(label, 2);
    labelLabel->setObjectName(QStringLiteral("dashboardStatLabel"));
    toolkit::setTextStyle(labelLabel, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(labelLabel);
    column->addWidget(labelLabel);
    // Takes up extra height at the bottom, so the content stays at the top when the card is made
    // taller than it needs.
    column->addStretch(1);

    // Without a callback the card is not made clickable. The test also matters because calling an
    // empty std::function throws.
    if (onTap) {
        setClickable(true);
        connect(this, &toolkit::Card::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }
}

// ---------------------------------------------------------------------------------------------

DashboardQuickAction::DashboardQuickAction(toolkit::Icon icon, const QString& label, std::function<void()> onTap,
                                           const std::optional<QColor>& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color.value_or(AppTheme::primary()))
{
    setObjectName(QStringLiteral("dashboardQuickAction"));
    // A starting width only; the constructor sets the final one once the label has been measured.
    setFixedWidth(140);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    // The Tab key can focus the tile, a mouse click does not. keyPressEvent() then lets the
    // keyboard trigger it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* tile = new IconTile(icon, 18, 34, 8, m_color, material::withAlpha(m_color, kSquareTint));
    tile->setObjectName(QStringLiteral("quickActionIcon"));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* text = new ElidedLabel(label, 2);
    text->setObjectName(QStringLiteral("quickActionLabel"));
    text->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    // 140 wide, or wider where the label's longest word needs it (a word is never split or cut),
    // or where the label needs more than its two lines at 140 ("Rekap Siswa Bermasalah & Prestasi").
    text->ensurePolished();
    // The font size comes from the label's style sheet, which applies only once the label is
    // polished. Without the call above, the words would be measured in another font.
    const QFontMetrics metrics(text->font());
    int longest = 0;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        longest = std::max(longest, metrics.horizontalAdvance(word));
    const QMargins m = row->contentsMargins();
    // The part of the width that is not text: 12 + 34 + 10 + 12 = 68, which leaves 72 for the
    // label in a tile 140 wide.
    const int decoration = m.left() + tile->minimumWidth() + row->spacing() + m.right();
    // A longest word of 90 pixels gives a text width of 91 and so a tile 159 wide; with words of
    // up to 71 pixels the text width starts at 72.
    int textWidth = std::max(140 - decoration, longest + 1);
    // Widened while the label itself would end in "…" in its two lines.
    while (text->isElidedAt(textWidth) && textWidth < metrics.horizontalAdvance(label) + 1)
        ++textWidth;
    // The loop above is sure to end, as it stops at the width of the whole label on one line even
    // if the label still reports that it is cut.
    setFixedWidth(decoration + textWidth);
    // clicked() is emitted with or without a callback, so other code can connect to it as well.
    if (onTap)
        connect(this, &DashboardQuickAction::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

void DashboardQuickAction::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1-pixel border is centred within the edge pixels; on
    // the widget's edge itself, half of it would be cut off.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(material::withAlpha(m_color, kBorderTint), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(shape, kQuickActionRadius, kQuickActionRadius);
    // Drawn over the white fill as a second translucent layer. When the tile is both hovered and
    // pressed, the stronger pressed tint is used.
    if (m_hovered || m_pressed) {
        // The colour's state layer: 4 % on hover, 10 % while pressed.
        p.setPen(Qt::NoPen);
        p.setBrush(material::withAlpha(m_color, m_pressed ? 0x1A : 0x0A));
        p.drawRoundedRect(shape, kQuickActionRadius, kQuickActionRadius);
    }
}

void DashboardQuickAction::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// A click needs a left press that began on this tile and a release inside it; letting go outside
// cancels it. The pressed state is cleared before clicked() goes out, and no member is touched
// afterwards, as a handler may change the whole page.
void DashboardQuickAction::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
        event->accept();
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The keys trigger on press and skip the pressed look. Other keys go to QWidget, so they can still
// reach the parent.
void DashboardQuickAction::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardQuickAction::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

// Leaving also drops the pressed state, so a release that arrives after it emits no click.
void DashboardQuickAction::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------

DashboardEmptyState::DashboardEmptyState(toolkit::Icon icon, const QString& title,
                                         const std::optional<QString>& message, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardEmptyState"));
    const QColor primary = AppTheme::primary();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    // Together with the equal stretch at the end, this centres the content vertically in whatever
    // height the widget gets.
    column->addStretch(1);
    // Side 80 with radius 40 gives a full circle. The icon has 60 % of the primary colour (0x99)
    // and the circle 8 % (0x14).
    auto* circle =
        new IconTile(icon, 40, 80, 40, material::withAlpha(primary, 0x99), material::withAlpha(primary, 0x14));
    circle->setObjectName(QStringLiteral("emptyStateIcon"));
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    toolkit::setTextStyle(titleLabel, toolkit::TextStyle::TitleSmall);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    column->addWidget(titleLabel);
    // The gap belongs to the message, so without one nothing is left under the title.
    if (message) {
        column->addSpacing(6);
        auto* messageLabel = new QLabel(*message);
        messageLabel->setObjectName(QStringLiteral("emptyStateMessage"));
        messageLabel->setAlignment(Qt::AlignCenter);
        messageLabel->setWordWrap(true);
        toolkit::setTextStyle(messageLabel, toolkit::TextStyle::BodySmall);
        toolkit::setSecondaryText(messageLabel);
        column->addWidget(messageLabel);
    }
    column->addStretch(1);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The stat card's row: a layout's height for a width is what a parent layout asks (never the
// widget's own), so the row answers with the card's height for the form it takes at that width.
class StatCardRow : public QBoxLayout {
public:
    // Passing the card as parent installs the row as the card's layout; the card then owns it, so
    // m_card stays valid for the row's lifetime.
    explicit StatCardRow(StatCard* card) : QBoxLayout(QBoxLayout::LeftToRight, card), m_card(card) {}
    bool hasHeightForWidth() const override { return true; }
    // Qt asks the layout with the card's contents margins already taken off and adds them to the
    // answer, while StatCard::heightForWidth() counts them in. With margins of 4 all round, a
    // width of 100 is asked as 108 and 8 is taken off the resulting height.
    int heightForWidth(int width) const override
    {
        const QMargins m = m_card->contentsMargins();
        return m_card->heightForWidth(width + m.left() + m.right()) - m.top() - m.bottom();
    }

private:
    StatCard* m_card;
};

} // namespace

StatCard::StatCard(const QString& title, const QString& value, toolkit::Icon icon, const std::optional<QColor>& color,
                   QWidget* parent)
    : toolkit::Card(parent)
{
    setObjectName(QStringLiteral("statCard"));
    const QColor tone = color.value_or(AppTheme::primary());
    // Flat, with a border in its colour: a sheet of its own, so that the theme's card settings do
    // not replace these when it polishes the card.
    setStyleSheet(QStringLiteral("StatCard { qproperty-elevation: 0; qproperty-borderColor: %1; }")
                      .arg(dashboardCssColor(material::withAlpha(tone, kBorderTint))));
    m_row = new StatCardRow(this);
    // The card's least size is its own (minimumSizeHint), not the side-by-side row's.
    m_row->setSizeConstraint(QLayout::SetNoConstraint);
    m_row->setContentsMargins(kStatCardPadding, kStatCardPadding, kStatCardPadding, kStatCardPadding);
    m_row->setSpacing(kStatCardGap);
    m_tile = new IconTile(icon, 18, kStatCardIcon, 8, tone, material::withAlpha(tone, kSquareTint));
    m_tile->setObjectName(QStringLiteral("statCardIcon"));
    m_row->addWidget(m_tile, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(kStatCardLineGap);
    // This stretch and the one after the value centre the two lines next to the icon.
    column->addStretch(1);
    m_title = new ElidedLabel(title, 1);
    m_title->setObjectName(QStringLiteral("statCardTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 500;"));
    toolkit::setSecondaryText(m_title);
    column->addWidget(m_title);
    m_value = new ElidedLabel(value, 1);
    m_value->setObjectName(QStringLiteral("statCardValue"));
    m_value->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: bold; color: %1;").arg(dashboardCssColor(tone)));
    column->addWidget(m_value);
    column->addStretch(1);
    m_row->addLayout(column, 1);
}

// Takes the card's full width and tells whether both texts stay whole next to the icon. The fixed
// parts take 24 + 34 + 10 = 68, so a card of 120 without contents margins leaves 52 for the texts.
bool StatCard::fitsBeside(int width) const
{
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * kStatCardPadding - kStatCardIcon - kStatCardGap;
    return !m_title->isElidedAt(room) && !m_value->isElidedAt(room);
}

// One card whose text does not fit makes all its sibling cards stack, so cards side by side share
// one form. Each sibling is tested at this card's width, which relies on the parent giving its
// cards equal widths. A card without a parent decides for itself.
bool StatCard::stackedAt(int width) const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return !fitsBeside(width);
    const QList<StatCard*> cards = parent->findChildren<StatCard*>(Qt::FindDirectChildrenOnly);
    return std::any_of(cards.begin(), cards.end(), [width](const StatCard* card) { return !card->fitsBeside(width); });
}

// Stacked, the icon's height and the gap are added to the texts; side by side, the taller of the
// two counts. With texts 30 high in total, that is 34 + 10 + 30 + 24 = 98 against 34 + 24 = 58,
// plus the contents margins.
int StatCard::heightIn(bool stacked) const
{
    const QMargins m = contentsMargins();
    const int texts = m_title->sizeHint().height() + kStatCardLineGap + m_value->sizeHint().height();
    const int content = stacked ? kStatCardIcon + kStatCardGap + texts : std::max(kStatCardIcon, texts);
    return content + 2 * kStatCardPadding + m.top() + m.bottom();
}

// The result depends on the sibling cards' texts too, not only on this card's.
int StatCard::heightForWidth(int width) const { return heightIn(stackedAt(width)); }

QSize StatCard::minimumSizeHint() const
{
    // As narrow as the stacked form allows with both texts whole, so that a row of cards may narrow
    // them into it and a grid too narrow for that wraps the row instead of cutting a figure.
    const QMargins m = contentsMargins();
    const int texts = std::max(m_title->sizeHint().width(), m_value->sizeHint().width());
    // With the wider text at 60, the least width is 24 + 60 = 84 plus margins. At that width only
    // 16 would be left next to the icon, so the card stacks. The height follows the current form,
    // as a size hint is not given a width.
    return QSize(m.left() + m.right() + 2 * kStatCardPadding + std::max(kStatCardIcon, texts), heightIn(m_stacked));
}

// The form is switched here because this is where the card's real width is known; the height for
// it was already worked out by the same stackedAt().
void StatCard::resizeEvent(QResizeEvent* event)
{
    toolkit::Card::resizeEvent(event);
    arrange(stackedAt(width()));
}

void StatCard::arrange(bool stacked)
{
    // Stopping when nothing changes matters: updateGeometry() below leads to a new layout pass,
    // which may resize the card and come back here.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_row->setAlignment(m_tile, stacked ? Qt::AlignLeft : Qt::AlignVCenter);
    // The minimum height depends on m_stacked, so the parent layout has to ask for it again.
    updateGeometry();
}

// ---------------------------------------------------------------------------------------------

bool routeAvailable(const QWidget* context, const QString& route)
{
    // A widget for which no navigator is found counts as having no route, so its control stays
    // disabled until one is there.
    const toolkit::Navigator* navigator = toolkit::Navigator::of(context);
    return navigator && navigator->hasRoute(route);
}

namespace {

// Laid over a control whose screen is not built yet: white, so that the control shows at the
// opacity of the drawer's dimmed items; clicks pass through to the (disabled) control.
class RouteVeil : public QWidget {
public:
    RouteVeil(QWidget* control, qreal radius) : QWidget(control), m_radius(radius)
    {
        setObjectName(QStringLiteral("routeVeil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The white covers what the opacity leaves over: an opacity of 0.5 would give 127.5,
        // rounded to an alpha of 128.
        p.setBrush(QColor(255, 255, 255, int(std::lround(255 * (1 - kUnavailableOpacity)))));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    qreal m_radius;
};

// Follows the route table for one control; it lives as the control's child.
class RouteFollower : public QObject {
public:
    // Remembers the control's cursor before apply() can replace it with the arrow, so the control
    // must have its own cursor set before it is followed.
    RouteFollower(QWidget* control, const QString& route, std::optional<qreal> veilRadius)
        : QObject(control)
        , m_control(control)
        , m_route(route)
        , m_cursor(control->cursor())
    {
        if (veilRadius)
            m_veil = new RouteVeil(control, *veilRadius);
        control->installEventFilter(this);
        apply();
    }

protected:
    // Only watches: returning false lets the control handle each event as usual. Show triggers a
    // new look-up because a control is often built before it is placed in a screen, when no
    // navigator can be found for it yet.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_control) {
            if (event->type() == QEvent::Show)
                apply();
            else if (event->type() == QEvent::Resize && m_veil)
                m_veil->setGeometry(m_control->rect());
        }
        return false;
    }

private:
    void apply()
    {
        toolkit::Navigator* navigator = toolkit::Navigator::of(m_control);
        // When the control has come under another navigator, the old connection is cut before the
        // new one is made, so that a change in the old route table no longer reaches this control.
        if (navigator != m_navigator) {
            if (m_navigator)
                disconnect(m_navigator, nullptr, this, nullptr);
            m_navigator = navigator;
            if (navigator)
                connect(navigator, &toolkit::Navigator::routesChanged, this, [this] { apply(); });
        }
        const bool available = routeAvailable(m_control, m_route);
        // Disabling stops both mouse and keyboard, so a tile without a route cannot be triggered
        // by Space or Enter either.
        m_control->setEnabled(available);
        m_control->setProperty("available", available);
        m_control->setCursor(available ? m_cursor : QCursor(Qt::ArrowCursor));
        if (m_veil) {
            m_veil->setGeometry(m_control->rect());
            m_veil->setVisible(!available);
            // Child widgets added to the control after the veil would otherwise lie above it and
            // show undimmed.
            m_veil->raise();
        }
    }

    // A plain pointer is enough, as the follower is the control's child and is deleted with it.
    QWidget* m_control;
    QString m_route;
    QCursor m_cursor;
    // The navigator may be destroyed before the control; the pointer then becomes null and the
    // next apply() looks for one again.
    QPointer<toolkit::Navigator> m_navigator;
    RouteVeil* m_veil = nullptr;
};

} // namespace

void followRouteTable(QWidget* control, const QString& route, std::optional<qreal> veilRadius)
{
    // The control owns the follower, so no pointer is kept. From here on the follower writes the
    // control's enabled state at each update and overrides what other code set.
    new RouteFollower(control, route, veilRadius);
}

// ---------------------------------------------------------------------------------------------

QWidget* countCardGrid(std::span<const CountCardEntry> entries, const QMap<QString, int>& counts, int columns)
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("countsGrid"));
    // The cards keep their own margins, so the grid adds no spacing.
    auto* cells =
        new toolkit::TileGrid(grid, {.columns = columns, .maxTileWidth = toolkit::kStatTileMaxWidth, .spacing = 0});
    for (const CountCardEntry& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        // A key that is missing from the counts shows as 0, so the grid has a card for each entry
        // whatever was loaded.
        const QString value = QString::number(counts.value(key, 0));
        // An invalid colour in the table stands for "none given", and the card then takes the
        // theme's primary colour.
        auto* card = new StatCard(QString::fromUtf8(entry.title), value, entry.icon,
                                  entry.color.isValid() ? std::optional<QColor>(entry.color) : std::nullopt);
        card->setProperty("countKey", key);
        card->setProperty("value", value);
        cells->addWidget(card);
    }
    return grid;
}

QWidget* quickActionTiles(QWidget* context, std::span<const QuickActionEntry> actions, int spacing)
{
    auto* wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("quickActions"));
    auto* flow = new toolkit::FlowLayout(wrap, spacing, spacing);
    flow->setContentsMargins(0, 0, 0, 0);
    // The context may be gone by the time a tile is clicked; the callback then does nothing.
    QPointer<QWidget> guard(context);
    for (const QuickActionEntry& action : actions) {
        // The pointer must not be null. The route is copied into the callback, which therefore
        // does not need the table after this function returns.
        const QString route = *action.route;
        const QString label = QString::fromUtf8(action.label);
        auto* tile = new DashboardQuickAction(
            action.icon, label,
            [guard, route] {
                if (toolkit::Navigator* navigator = guard ? toolkit::Navigator::of(guard) : nullptr)
                    navigator->pushNamed(route);
            },
            action.color.isValid() ? std::optional<QColor>(action.color) : std::nullopt);
        tile->setProperty("label", label);
        tile->setProperty("route", route);
        // Must come after the tile is built, as the follower saves the pointing-hand cursor set in
        // its constructor. The veil takes the tile's corner radius so that it does not show past
        // the rounded corners.
        followRouteTable(tile, route, kQuickActionRadius);
        flow->addWidget(tile);
    }
    return wrap;
}

// ---------------------------------------------------------------------------------------------

QWidget* summaryLoadFailure(const QString& text, const QString& name, std::function<void()> retry)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    auto* label = new QLabel(text);
    // The parts' object names derive from the box's: "x" gives "xText" and "xRetry".
    label->setObjectName(name + QStringLiteral("Text"));
    toolkit::setTextStyle(label, toolkit::TextStyle::BodySmall);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    auto* button = new toolkit::TextButton(QStringLiteral("Coba lagi"));
    button->setObjectName(name + QStringLiteral("Retry"));
    // The callback is connected without a check, so it must not be empty. With the box as context,
    // the connection ends when the box is deleted.
    QObject::connect(button, &QAbstractButton::clicked, box, std::move(retry));
    column->addWidget(button, 0, Qt::AlignCenter);
    return box;
}

QWidget* loadErrorCard(const QStringList& failures, std::function<void()> retry)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("loadErrorCard"));
    card->setTintColor(material::kRed50);
    auto* box = new QHBoxLayout(card);
    box->setContentsMargins(16, 12, 12, 12);
    box->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("error_outline"), material::kRed800, 24));
    box->addWidget(icon, 0, Qt::AlignTop);
    // Each failure gets its own line under the heading, so two failures make three lines before
    // any wrapping.
    auto* text = styledLabel(QStringLiteral("Sebagian data gagal dimuat:\n") + failures.join(QLatin1Char('\n')),
                             toolkit::TextStyle::BodySmall, QStringLiteral("loadErrorText"));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(dashboardCssColor(material::kRed900)));
    text->setWordWrap(true);
    box->addWidget(text, 1);
    auto* button =
        new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("refresh"), QStringLiteral("Coba Lagi"));
    button->setObjectName(QStringLiteral("retryButton"));
    // An empty callback is allowed here; the button then does nothing.
    QObject::connect(button, &QPushButton::clicked, card, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    box->addWidget(button, 0, Qt::AlignVCenter);
    return card;
}

DashboardFrame::DashboardFrame(toolkit::Scaffold* screen, toolkit::IconButton* refreshAction,
                               std::function<void()> refresh)
    : m_screen(screen)
    , m_refreshAction(refreshAction)
{
    buildBody(std::move(refresh));
}

void DashboardFrame::buildBody(std::function<void()> refresh)
{
    toolkit::Scaffold* screen = m_screen;
    auto* body = new QWidget;
    // QStackedLayout makes the first widget added the current one, so the frame starts on the
    // loading view.
    m_states = new QStackedLayout(body);
    m_loadingView = new LoadingWidget;
    m_states->addWidget(m_loadingView);
    m_scroll = new RefreshableScrollArea(std::move(refresh));
    m_scroll->setObjectName(QStringLiteral("dashboardList"));
    m_states->addWidget(m_scroll);
    screen->setBody(body);
    screen->setScrollTarget(m_scroll);
}

DashboardFrame::~DashboardFrame() = default;

// Shows the loading view at once but starts the reads only after the first frame. The check on the
// screen comes before any member is used, because the frame goes with it.
void DashboardFrame::setReads(DashboardReads reads)
{
    m_reads = std::move(reads);
    setLoading(true);
    showLoading();
    QPointer<toolkit::Scaffold> screen(m_screen);
    toolkit::afterFirstFrame(m_screen, [this, screen] {
        if (screen)
            toolkit::fireAndForget(runLoad());
    });
}

void DashboardFrame::reload()
{
    // Before setReads() there is nothing to load, so an early refresh is ignored.
    if (!m_reads.reads && !m_reads.readsAfterCheck)
        return;
    // Requests made during a load are merged: three of them still lead to just one more load after
    // it.
    if (m_running) {
        m_again = true;
        return;
    }
    // Otherwise the current page stays visible while the new data is fetched.
    if (m_reads.reloadHidesPage)
        showLoading();
    toolkit::fireAndForget(runLoad());
}

QCoro::Task<> DashboardFrame::runLoad()
{
    QPointer<toolkit::Scaffold> screen(m_screen);
    // Each load takes a new number. If another load starts before this one ends, the numbers
    // differ and this one's results are dropped.
    const int ticket = ++m_ticket;
    m_running = true;
    std::optional<std::vector<DashboardRead>> reads;
    if (m_reads.reads) {
        reads = m_reads.reads();
    } else {
        reads = co_await m_reads.readsAfterCheck();
        // The frame may be gone after any co_await, so the local pointer is tested before a member
        // is touched.
        if (!screen)
            co_return;
    }
    // No list means the check decided against loading: the page and the loading flag stay as they
    // are, and only a reload asked for meanwhile still runs.
    if (!reads) {
        m_running = false;
        reloadIfAsked();
        co_return;
    }
    setLoading(true);
    // Every read is under way; each is waited for in turn. Nothing of the frame is touched until
    // all have ended, as the screen (and the frame with it) may close meanwhile.
    QStringList failures;
    // A read returns a function that stores its result. Running these only at the end keeps the
    // page's data from changing while other reads are still open.
    std::vector<std::function<void()>> keeps;
    for (DashboardRead& read : *reads) {
        // Caught per read, so one failure does not stop the rest. If two of three reads fail, one
        // result is stored and two failures are listed.
        try {
            keeps.push_back(co_await std::move(read.read));
        } catch (const std::exception& e) {
            failures << read.what + QStringLiteral(": ") + failureText(e);
        }
    }
    // The screen is tested first, since m_ticket belongs to the frame. An outdated load leaves
    // m_running alone, as that flag now belongs to the newer load.
    if (!screen || ticket != m_ticket)
        co_return;
    for (std::function<void()>& keep : keeps)
        keep();
    // The failures and both flags are set before drawing: render() shows the loading view while
    // m_loading is true, and pageColumn() reads m_failures for the error card.
    m_failures = failures;
    m_running = false;
    setLoading(false);
    m_reads.draw();
    // Drawing runs the page's own code, so the screen is tested once more before the notice uses
    // it.
    if (!screen)
        co_return;
    if (!m_failures.isEmpty()) {
        // The notice names only the first failure; the error card lists them all.
        const QString text = m_reads.noticePrefix + m_failures.first();
        if (m_reads.notice == DashboardReads::Notice::Error)
            SnackBarHelper::error(m_screen, text);
        else
            SnackBarHelper::plain(m_screen, text);
    }
    reloadIfAsked();
}

void DashboardFrame::reloadIfAsked()
{
    // A reload asked for during the load that ended runs after its result has been drawn.
    if (!m_again)
        return;
    // Cleared before the reload is queued, so that a request during the next load is counted
    // afresh.
    m_again = false;
    // Runs from the event loop, after the finished load has returned. With the screen as context,
    // the timer does not fire once the screen is gone.
    QTimer::singleShot(0, m_screen, [this] { reload(); });
}

void DashboardFrame::setLoading(bool loading)
{
    m_loading = loading;
    // The refresh button is optional. Where there is one, it stays disabled until the load ends.
    if (m_refreshAction)
        m_refreshAction->setEnabled(!loading);
}

// Makes a new card at each call, without a parent, so the caller has to place it. Its retry goes
// through reload() and follows the same rules as a refresh.
QWidget* DashboardFrame::loadErrorCardOrNull()
{
    if (m_failures.isEmpty())
        return nullptr;
    return loadErrorCard(m_failures, [this] { reload(); });
}

// Tells which view is in front, not whether a load is running: during a reload that keeps the
// page, this is true while m_loading is set.
bool DashboardFrame::isPageShown() const { return m_states->currentWidget() == m_scroll; }

void DashboardFrame::showLoading() { m_states->setCurrentWidget(m_loadingView); }

void DashboardFrame::showPage(QWidget* page)
{
    // A page is often drawn anew from a handler of one of its own controls (a row's drop-down):
    // the page before goes only after that handler has returned.
    swapScrollPage(m_scroll, page);
    showPage();
}

void DashboardFrame::showPage() { m_states->setCurrentWidget(m_scroll); }

// The page is built only when no load is running, so the builder can count on the reads having
// ended, though some may have failed.
void DashboardFrame::render(const std::function<QWidget*()>& build)
{
    if (m_loading)
        showLoading();
    else
        showPage(build());
}

// Hands back two things: the new page through the reference and its column as the result. The page
// has no parent until it is passed on, for example to showPage().
QVBoxLayout* DashboardFrame::pageColumn(QWidget*& page, const QMargins& margins, int spacing)
{
    page = new QWidget;
    page->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    // Added first, so the error card is at the top, above whatever the caller adds to the column.
    if (QWidget* failures = loadErrorCardOrNull())
        column->addWidget(failures);
    return column;
}
