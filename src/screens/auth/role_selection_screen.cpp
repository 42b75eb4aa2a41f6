/*
 * Draws a card for each known role of the signed-in user and turns a click into an active role and
 * a route. The constructor builds the fixed parts once; render() refills the greeting and the card
 * column from AuthProvider, first from the constructor and then on each notification. A click runs
 * chooseRole(), which sets the role in AuthProvider before it navigates, and the sign-out action
 * runs signOut(), which navigates once the logout is done. Both replace this route rather than
 * push over it.
 */
#include "screens/auth/role_selection_screen.h"

#include "config/roles.h"
#include "config/routes.h"
#include "providers/auth_provider.h"

#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The round badge with the identity-card icon in the role's colour.
class RoleBadge : public QWidget {
public:
    explicit RoleBadge(const QColor& color) : m_color(color) { setFixedSize(48, 48); }

protected:
    // The disc is the role's colour at alpha 0x33 (51 of 255, a fifth), under the icon in the full
    // colour. The 24-pixel icon is centred in the 48-pixel badge: (48 - 24) / 2 = 12 on each side.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        fill.setAlpha(0x33);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        toolkit::paintIcon(&p, QRectF(12, 12, 24, 24), toolkit::Icon("badge"), m_color);
    }

private:
    QColor m_color;
};

} // namespace

std::optional<QString> RoleSelectionScreen::routeForRole(const QString& role) { return Roles::routeForRole(role); }

RoleSelectionScreen::RoleSelectionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_auth(toolkit::read<AuthProvider>())
{
    setObjectName(AppRoutes::roleSelection);
    // Nothing lies behind the choice: no way back and no drawer, only the sign-out.
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Pilih Peran"), .refreshName = QString(), .drawer = false});
    m_frame->bar()->setLeading(toolkit::AppBar::Leading::None);
    m_frame->addAction(toolkit::Icon("logout"), QStringLiteral("Keluar"), QStringLiteral("logoutButton"),
                       [this] { toolkit::fireAndForget(signOut()); });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    m_greeting = styledLabel({}, toolkit::TextStyle::HeadlineSmall, QStringLiteral("greeting"));
    m_greeting->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
    column->addWidget(m_greeting);
    auto* line = new QLabel(QStringLiteral("Akun Anda memiliki beberapa peran. Pilih peran yang ingin digunakan:"));
    line->setWordWrap(true);
    toolkit::setSecondaryText(line);
    column->addWidget(line);
    column->addSpacing(16);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    column->addLayout(m_cards);
    column->addStretch(1);
    scroll->setWidget(content);
    m_frame->setBody(scroll);
    setScrollTarget(scroll);

    // m_greeting and m_cards have to exist by here, because render() writes to both. The direct
    // call draws the roles already held without waiting for a change.
    m_auth.addListener(this, [this] { render(); });
    render();
}

// Defaulted here, where ScreenFrame is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
RoleSelectionScreen::~RoleSelectionScreen() = default;

void RoleSelectionScreen::render()
{
    // With no user the name is empty and the text is just "Halo, ".
    m_greeting->setText(QStringLiteral("Halo, ") + (m_auth.user() ? m_auth.user()->fullName : QString()));
    // The old cards go first, so repeated calls do not pile up copies.
    clearLayoutLater(m_cards);
    // Only roles this application knows are offered: any other key leads nowhere.
    for (const QString& role : m_auth.roles()) {
        if (!Roles::isKnown(role))
            continue;
        const QColor color = Roles::color(role);
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("role_") + role);
        card->setProperty("flush", true);
        card->setClickable(true);
        QColor tint = color;
        tint.setAlpha(0x1A);
        card->setTintColor(tint);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(16);
        row->addWidget(new RoleBadge(color));
        auto* label = styledLabel(Roles::label(role), toolkit::TextStyle::TitleMedium, QStringLiteral("roleLabel"));
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(color.name()));
        row->addWidget(label, 1);
        auto* arrow = new QLabel;
        arrow->setPixmap(toolkit::iconPixmap(toolkit::Icon("chevron_right"), color, 24));
        row->addWidget(arrow);
        // role is copied into the handler, since the loop's reference ends with its iteration and
        // the click comes later.
        connect(card, &toolkit::Card::clicked, this, [this, role] { chooseRole(role); });
        m_cards->addWidget(card);
    }
}

void RoleSelectionScreen::chooseRole(const QString& role)
{
    // Only known roles have a card, so there is always a dashboard to go to.
    const std::optional<QString> route = routeForRole(role);
    // The lookup comes before setActiveRole(), so a role without a route leaves the active role as
    // it was.
    if (!route)
        return;
    m_auth.setActiveRole(role);
    if (auto* navigator = toolkit::Navigator::of(this))
        navigator->pushReplacementNamed(*route);
}

QCoro::Task<> RoleSelectionScreen::signOut()
{
    // The screen can be destroyed while logout() is awaited; the pointer is then null and the
    // navigation is skipped. After the await, nothing may use this except through self.
    QPointer<RoleSelectionScreen> self(this);
    co_await m_auth.logout();
    if (self)
        if (auto* navigator = toolkit::Navigator::of(self))
            navigator->pushReplacementNamed(AppRoutes::login);
}
