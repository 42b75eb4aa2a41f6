/*
 * Shows one step of a role's workflow as a numbered circle beside a card that opens on a click to
 * reveal a description and a button to the step's screen. Two animations drive it: the entrance
 * one feeds EntranceEffect once, and the opening one runs forward or backward through
 * applyOpenness, which passes one progress value to the arrow, the card surface and the details.
 * The surface and the divider set their colours again after style events, because the theme's
 * polish would otherwise replace them. The details' button leads back to navigateToStep on the
 * card.
 */
#include "screens/shared/widgets/flow_step_card.h"

#include "config/roles.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "widgets/dashboard_widgets.h"

#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/styled_label.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <optional>

namespace {

constexpr int kEntranceMs = 400;
// The delay grows with the card's index: the fourth card (index 3) starts at 3 × 80 = 240 ms and
// is done at 640 ms, so neighbouring entrances overlap.
constexpr int kEntranceStaggerMs = 80;
constexpr int kOpenMs = 250;
constexpr qreal kEntranceOffset = 0.15; // of the card's height, from below

qreal lerp(qreal from, qreal to, qreal t) { return from + (to - from) * t; }

QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    // A spline curve runs from (0, 0), and its last point has to be (1, 1) for the easing to be
    // valid; callers therefore choose only the two control points.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

const QEasingCurve& easeInOut()
{
    static const QEasingCurve curve = cubicBezier(0.42, 0, 0.58, 1);
    return curve;
}

// The line between an open card's row and its details, in the role's colour: the theme's grey
// would vanish on the card's tint.
class RoleDivider : public toolkit::Divider {
public:
    explicit RoleDivider(const QColor& color) : m_color(material::withAlpha(color, 0x40)) {}

protected:
    bool event(QEvent* event) override
    {
        // The base class handles the event first, so the colour set below is the last one applied.
        const bool result = toolkit::Divider::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            setColor(m_color);
        return result;
    }

private:
    QColor m_color;
};

// The numbered circle, and below it (unless the step is the last) the connector to the next step.
class StepCircle : public QWidget {
public:
    StepCircle(int number, const QColor& color, int fillAlpha) : m_number(number), m_color(color)
    {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("stepCircle"));
        m_fill = material::withAlpha(color, fillAlpha);
        // The values are also kept as dynamic properties, readable by name from outside although
        // this class is local to the file.
        setProperty("fillColor", m_fill);
        setProperty("number", number);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(material::withAlpha(m_color, 120), 1.5));
        p.setBrush(m_fill);
        // The outline is 1.5 wide and centred on the ellipse's edge, so an inset of half that,
        // 0.75, keeps it whole inside the 40 pixel widget instead of being cut off at the sides.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        QFont font = this->font();
        font.setPixelSize(15);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    QColor m_color;
    QColor m_fill;
};

class Connector : public QWidget {
public:
    explicit Connector(const QColor& color) : m_color(color)
    {
        setObjectName(QStringLiteral("connector"));
        setFixedSize(2, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The line fades downwards, from an alpha of 100 at the circle to 40 at its lower end.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, material::withAlpha(m_color, 100));
        gradient.setColorAt(1, material::withAlpha(m_color, 40));
        p.fillRect(rect(), gradient);
    }

private:
    QColor m_color;
};

} // namespace

const QEasingCurve& standardEaseOut()
{
    static const QEasingCurve curve = cubicBezier(0, 0, 0.58, 1);
    return curve;
}

// ---- EntranceEffect ----

EntranceEffect::EntranceEffect(QObject* parent) : QGraphicsEffect(parent) {}

void EntranceEffect::setOpacity(qreal opacity)
{
    // An unchanged value returns early and costs no repaint; an animation may deliver the same
    // value more than once.
    if (qFuzzyCompare(m_opacity, opacity))
        return;
    m_opacity = opacity;
    update();
}

void EntranceEffect::setOffset(qreal shareOfHeight)
{
    if (qFuzzyCompare(m_offset, shareOfHeight))
        return;
    m_offset = shareOfHeight;
    // The area the effect covers depends on the offset, so it has to be announced before the
    // repaint; otherwise parts of the card drawn outside the old area could be cut off or left
    // behind.
    updateBoundingRect();
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const
{
    // Covers both the widget's own place and the shifted one. For a card 100 high and an offset of
    // 0.15, the area reaches from 0 to 115.
    return rect.united(rect.translated(0, m_offset * rect.height()));
}

void EntranceEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0)
        return;
    QPoint origin;
    // The card is taken as one picture without padding, so overlapping children fade together
    // instead of showing through each other.
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    painter->save();
    // Multiplied with the painter's present opacity, so that a fade already set on the painter
    // still counts.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(QPointF(origin) + QPointF(0, m_offset * sourceBoundingRect().height()), pixmap);
    painter->restore();
}

void setRoleButtonColor(QPushButton* button, const QColor& color)
{
    // The role's colour is data, not a theme colour, so it goes on the button itself; the
    // theme's shape, padding and label size stay.
    // Disabled, it is dimmed as the drawer dims an item whose screen is not built yet.
    const auto dimmed = [](const QColor& c) {
        const auto blend = [](int part) {
            // Mixes each colour part with white on an opaque colour: a part of 255 stays 255 and
            // darker parts move towards it. The weights add up to 1, so the result stays between 0
            // and 255.
            return int(std::lround(part * kUnavailableOpacity + 255 * (1 - kUnavailableOpacity)));
        };
        return QColor(blend(c.red()), blend(c.green()), blend(c.blue()));
    };
    // In a style sheet the class toolkit::Button is written with "--" for "::". This call replaces
    // the button's own sheet entirely, so further rules have to be appended afterwards.
    button->setStyleSheet(QStringLiteral("toolkit--Button { background-color: %1; color: %4; }"
                                         "toolkit--Button:hover { background-color: %2; }"
                                         "toolkit--Button:pressed { background-color: %3; }"
                                         "toolkit--Button:disabled { background-color: %5; color: %4; }")
                              .arg(color.name(), color.darker(110).name(), color.darker(125).name(),
                                   AppTheme::scheme().onPrimary.name(), dimmed(color).name()));
}

// ---- FlowStepCard ----

// The card beside the circle: neutral and flat when closed, tinted, outlined more strongly and
// raised when open; the theme's card look is the base it changes.
class FlowStepCard::Surface : public toolkit::Card {
public:
    explicit Surface(const QColor& color) : m_color(color)
    {
        setObjectName(QStringLiteral("stepCard"));
        setClickable(true);
    }

    void setOpenness(qreal t)
    {
        // The value is kept, not just applied, so that a later style event can restore the look at
        // the same stage of opening.
        m_openness = t;
        applyLook();
    }

protected:
    bool event(QEvent* event) override
    {
        const bool result = toolkit::Card::event(event);
        // The theme's sheet sets the card's look when it polishes the card; the step's look goes
        // on top of it.
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
            applyLook();
        return result;
    }

private:
    void applyLook()
    {
        setSurfaceColor(material::withAlpha(AppTheme::card(), 0xD9));
        // Each look value is mixed between its closed and open end. Halfway, the tint's alpha is
        // 23 × 0.5 = 11.5, rounded to 12, the border's is 38 + 90 × 0.5 = 83, and the elevation is
        // 2.
        setTintColor(material::withAlpha(m_color, int(std::lround(lerp(0, 0x17, m_openness)))));
        setBorderColor(material::withAlpha(m_color, int(std::lround(lerp(0x26, 0x80, m_openness)))));
        setBorderWidth(lerp(1.0, 1.5, m_openness));
        setShadowColor(material::withAlpha(m_color, 0x40));
        setElevation(lerp(0, 4, m_openness));
    }

    QColor m_color;
    qreal m_openness = 0;
};

// What an open card shows below its row. Its height is a share of its content's, so the card
// grows and shrinks smoothly.
class FlowStepCard::Details : public QWidget {
public:
    // Runs inside the card's constructor, and reads the route through card->step(), so the card's
    // step must be set by then; its initializer list sees to that.
    Details(const QString& description, const QColor& color, FlowStepCard* card)
    {
        setObjectName(QStringLiteral("stepDetails"));
        // The width is ignored so the details never ask the card to be wider, and the height is
        // fixed because refit alone decides it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_content = new QWidget(this);
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(12);
        column->addWidget(new RoleDivider(color));
        auto* text = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("detailDescription"));
        text->setTextFormat(Qt::RichText);
        // The line height needs rich text, so the description is escaped first; otherwise a "<" or
        // "&" in it would be read as markup.
        text->setText(QStringLiteral("<div style=\"line-height: 150%;\">%1</div>").arg(description.toHtmlEscaped()));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* open =
            new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("open_in_new"), QStringLiteral("Buka"));
        open->setObjectName(QStringLiteral("openButton"));
        open->setFixedHeight(36);
        setRoleButtonColor(open, color);
        // Appended after setRoleButtonColor, which would otherwise overwrite the padding along
        // with the rest of the sheet.
        open->setStyleSheet(open->styleSheet() + QStringLiteral("toolkit--Button { padding: 0 16px; }"));
        connect(open, &QPushButton::clicked, card, [card] { card->navigateToStep(); });
        // A step whose screen is not built yet keeps its explanation, with the button disabled.
        followRouteTable(open, card->step().route);
        column->addWidget(open);
        // Comes last, as refit measures the content, which has to be filled by then.
        setFraction(0);
    }

    void setFraction(qreal fraction)
    {
        m_fraction = fraction;
        refit();
    }

    // The hints repeat the present height, so the layout follows each animation step, while the
    // width of 0 makes no demand.
    QSize sizeHint() const override { return QSize(0, height()); }
    QSize minimumSizeHint() const override { return QSize(0, height()); }

protected:
    // A new width wraps the description differently, so the full height has to be measured again
    // even while the card stands fully open.
    void resizeEvent(QResizeEvent*) override { refit(); }

private:
    void refit()
    {
        const int w = width();
        const int full = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
        // The content always gets its full height and this widget clips it, so the text is
        // uncovered rather than squeezed. With a full height of 120 and a fraction of 0.5, the
        // upper 60 pixels show.
        m_content->setGeometry(0, 0, w, full);
        const int shown = int(std::lround(m_fraction * full));
        // Setting the height causes another resize and so another refit; the comparison ends that
        // loop once the height fits. The minimum is compared too, since a height that happens to
        // match may not be fixed yet.
        if (shown != height() || minimumHeight() != shown)
            setFixedHeight(shown);
    }

    QWidget* m_content;
    qreal m_fraction = 0;
};

FlowStepCard::FlowStepCard(const PortalFlowStep& step, int index, int total, const QColor& color, bool isLast,
                           QWidget* parent)
    : QWidget(parent)
    , m_step(step)
    , m_index(index)
    , m_total(total)
    , m_color(color)
    , m_isLast(isLast)
{
    // The name counts from 1, like the number in the circle: index 0 gives "flowStep_1".
    setObjectName(QStringLiteral("flowStep_%1").arg(index + 1));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* marker = new QWidget;
    marker->setFixedWidth(48);
    auto* markerColumn = new QVBoxLayout(marker);
    markerColumn->setContentsMargins(0, 18, 0, 0);
    markerColumn->setSpacing(0);
    markerColumn->addWidget(new StepCircle(index + 1, color, circleAlpha(index, total)), 0, Qt::AlignHCenter);
    if (!isLast)
        markerColumn->addWidget(new Connector(color), 0, Qt::AlignHCenter);
    markerColumn->addStretch(1);
    row->addWidget(marker);

    m_surface = new Surface(color);
    auto* cardColumn = new QVBoxLayout(m_surface);
    cardColumn->setContentsMargins(14, 12, 14, 12);
    cardColumn->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    auto* iconBox = new TintedBox(material::withAlpha(color, 0x1F), 10);
    iconBox->setFixedSize(40, 40);
    auto* iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new IconView(step.icon, 22, color);
    icon->setObjectName(QStringLiteral("stepIcon"));
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    head->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = styledLabel(step.title, toolkit::TextStyle::TitleSmall, QStringLiteral("stepTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto* description = styledLabel(step.description, toolkit::TextStyle::BodySmall, QStringLiteral("stepDescription"));
    description->setWordWrap(true);
    toolkit::setSecondaryText(description);
    texts->addWidget(description);
    head->addLayout(texts, 1);
    m_arrow = new IconView(toolkit::Icon("keyboard_arrow_down"), 24, color);
    m_arrow->setObjectName(QStringLiteral("stepArrow"));
    head->addWidget(m_arrow, 0, Qt::AlignVCenter);
    cardColumn->addLayout(head);
    m_details = new Details(step.description, color, this);
    // Hidden while closed, so the details take no room in the column and their button cannot be
    // reached by keyboard.
    m_details->hide();
    cardColumn->addWidget(m_details);
    connect(m_surface, &toolkit::Card::clicked, this, &FlowStepCard::toggle);
    row->addWidget(m_surface, 1);

    m_openAnimation = new QVariantAnimation(this);
    m_openAnimation->setDuration(kOpenMs);
    m_openAnimation->setStartValue(0.0);
    m_openAnimation->setEndValue(1.0);
    connect(m_openAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyOpenness(value.toReal()); });
    // Settles the look at the exact end for the state the card is in, whichever way the animation
    // ran.
    connect(m_openAnimation, &QVariantAnimation::finished, this, [this] { applyOpenness(m_isOpen ? 1.0 : 0.0); });

    // Entrance: invisible and a little low until its turn comes, then fading and rising in.
    m_entrance = new EntranceEffect(this);
    m_entrance->setOpacity(0);
    m_entrance->setOffset(kEntranceOffset);
    // The widget takes ownership of the effect, so the destructor need not delete it.
    setGraphicsEffect(m_entrance);
    m_animController = new QVariantAnimation(this);
    m_animController->setDuration(kEntranceMs);
    m_animController->setStartValue(0.0);
    m_animController->setEndValue(1.0);
    connect(m_animController, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        m_entrance->setOpacity(standardEaseOut().valueForProgress(t));
        // The rise uses a steeper curve than the fade: at t = 0.5 OutCubic gives 0.875, leaving
        // 0.15 × 0.125, just under 2% of the card's height, still to go.
        m_entrance->setOffset(kEntranceOffset * (1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)));
    });
    connect(m_animController, &QVariantAnimation::finished, this, [this] {
        m_entrance->setOpacity(1);
        m_entrance->setOffset(0);
        m_entrance->setEnabled(false); // nothing left to draw differently
    });
    // The timer belongs to the card, so a card that is gone by then starts nothing.
    QTimer::singleShot(index * kEntranceStaggerMs, this, [this] { m_animController->start(); });
}

FlowStepCard::~FlowStepCard()
{
    // Stopped while the card's members and child widgets still exist, because the animations'
    // handlers write to them. Stopping does not emit finished, so no last step runs here.
    m_animController->stop();
    m_openAnimation->stop();
}

int FlowStepCard::circleAlpha(int index, int total)
{
    // The fill grows stronger along the flow. Of four steps the first gets 0.15 × 255, rounded to
    // 38, and the last (index 3) 0.4125 × 255, rounded to 105. A total of 0 counts as a share of 0
    // instead of dividing by it.
    const double share = total > 0 ? double(index) / double(total) : 0.0;
    return int(std::lround((share * 0.35 + 0.15) * 255));
}

void FlowStepCard::toggle()
{
    m_isOpen = !m_isOpen;
    // Shown before the animation starts so the growth is visible; when closing, hiding waits for
    // applyOpenness to reach 0.
    if (m_isOpen)
        m_details->show();
    // A click during a running animation only turns its direction, so the card goes back from
    // where it stands. If it is stopped, start begins at the end that suits the direction: 0 when
    // opening, 1 when closing.
    m_openAnimation->setDirection(m_isOpen ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (m_openAnimation->state() != QAbstractAnimation::Running)
        m_openAnimation->start();
}

void FlowStepCard::applyOpenness(qreal progress)
{
    // The arrow follows the plain progress, up to half a turn when open, while the surface and the
    // details share the eased value and so stay in step with each other.
    m_arrow->setTurns(0.5 * progress);
    const qreal eased = easeInOut().valueForProgress(progress);
    m_surface->setOpenness(eased);
    m_details->setFraction(eased);
    // Opening also begins at progress 0, so the state is checked as well; without it the first
    // frame would hide the details just shown by toggle.
    if (progress <= 0 && !m_isOpen)
        m_details->hide();
}

void FlowStepCard::navigateToStep()
{
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        return;
    // The same navigation as a drawer item: the step's screen directly above the role's dashboard,
    // or alone when the dashboard is not on the stack (or the role has none).
    const std::optional<QString> dashboard = Roles::routeForRole(toolkit::read<AuthProvider>().effectiveRole());
    navigator->pushNamedAndRemoveUntil(m_step.route, dashboard ? toolkit::Navigator::withName(*dashboard)
                                                               : toolkit::Navigator::none());
}
