#include "screens/auth/login_screen.h"

#include "config/roles.h"
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/shared/widgets/app_back_guard.h"
#include "services/admin_service.h"
#include "services/update_service.h"
#include "widgets/notifications_helper.h"
#include "widgets/packaged_logo.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <exception>

namespace {

// The deep end of the backdrop's gradient, darker than the primary colour it starts from.
constexpr QColor kBackdropShade(0x38, 0x00, 0x6B);
constexpr int kLogoSize = 72;
constexpr int kLogoRadius = 18;
constexpr int kColumnWidth = 420;

// The purple backdrop behind the logo block and the form.
class LoginBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width() * 0.35, height());
        gradient.setColorAt(0, AppTheme::primary());
        gradient.setColorAt(1, kBackdropShade);
        p.fillRect(rect(), gradient);
    }
};

// Holds the content column centred and lets it fade in while it slides up from 30 % of its own
// height below its place. The column may come after the page is shown.
class SlideInPage : public LoginBackground {
public:
    void setColumn(QWidget* column)
    {
        m_column = column;
        m_column->setParent(this);
        m_opacity = new QGraphicsOpacityEffect(m_column);
        m_opacity->setOpacity(0);
        m_column->setGraphicsEffect(m_opacity);
        m_column->show();
        updateGeometry();
        place();
    }

    // `fade` and `slide` run from 0 (start) to 1 (in place).
    void setProgress(qreal fade, qreal slide)
    {
        if (!m_column)
            return;
        m_slide = slide;
        if (fade >= 1.0) {
            m_column->setGraphicsEffect(nullptr); // nothing left to blend
            m_opacity = nullptr;
        } else if (m_opacity) {
            m_opacity->setOpacity(fade);
        }
        place();
    }

    QSize sizeHint() const override { return (m_column ? columnSize() : QSize()) + QSize(48, 48); }
    // As narrow as the column can be, not as wide as it is now: a minimum taken from the present
    // width would keep a page once drawn wide from ever fitting a narrower window.
    QSize minimumSizeHint() const override
    {
        if (!m_column)
            return QSize(48, 48);
        return QSize(m_column->minimumSizeHint().width(), columnSize().height()) + QSize(48, 48);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return LoginBackground::event(e);
    }

private:
    QSize columnSize() const
    {
        const int w = qMin(kColumnWidth, qMax(width() - 48, m_column->minimumSizeHint().width()));
        return QSize(w, m_column->heightForWidth(w) > 0 ? m_column->heightForWidth(w) : m_column->sizeHint().height());
    }
    void place()
    {
        if (!m_column)
            return;
        const QSize size = columnSize();
        const int x = (width() - size.width()) / 2;
        const int y = qMax(24, (height() - size.height()) / 2);
        const int offset = qRound((1.0 - m_slide) * 0.3 * size.height());
        m_column->setGeometry(x, y + offset, size.width(), size.height());
    }

    QWidget* m_column = nullptr;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    qreal m_slide = 0;
};

} // namespace

QString LoginScreen::unknownRoleMessage()
{
    return QStringLiteral("Akun Anda belum memiliki peran yang dikenali. Hubungi admin.");
}

QString LoginScreen::passwordNotStoredMessage()
{
    return QStringLiteral("Password tidak dapat disimpan di perangkat ini");
}

LoginScreen::LoginScreen(QWidget* parent, Opening opening) : QWidget(parent), m_auth(toolkit::read<AuthProvider>())
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* scaffold = new toolkit::Scaffold;
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    // The banner shows only once the network state is watched; its row is built with the column.
    m_offlineBanner = new QWidget;
    m_offlineBanner->setObjectName(QStringLiteral("offlineBanner"));
    m_offlineBanner->hide();
    bodyLayout->addWidget(m_offlineBanner);

    m_page = new SlideInPage;

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_page);
    bodyLayout->addWidget(scroll, 1);
    scaffold->setBody(body);
    scaffold->setScrollTarget(scroll);

    m_guard = new AppBackGuard(scaffold, QStringLiteral("Keluar Aplikasi"),
                               QStringLiteral("Apakah Anda ingin keluar dari aplikasi?"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);

    // The column starts transparent, so a window that opens on this screen can show its first
    // frame with the background alone and build the column right after it.
    if (opening == Opening::AfterFirstFrame)
        toolkit::afterFirstFrame(this, [this] { _buildContent(); });
    else
        _buildContent();
}

void LoginScreen::_buildContent()
{
    _buildOfflineBanner(m_offlineBanner);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("loginContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildLogo());
    column->addSpacing(24);
    column->addWidget(_buildLoginForm());
    column->addSpacing(16);
    column->addWidget(_buildVersionFooter());
    auto* page = static_cast<SlideInPage*>(m_page);
    page->setColumn(m_content);

    toolkit::watch<AuthProvider>(this, [this] { render(); });

    // Opening: the animation; after the first frame the network state, the configured logo and
    // the remembered fields (the form waits for them), then the session check.
    m_animController = new QVariantAnimation(this);
    m_animController->setDuration(kAnimationMs);
    m_animController->setStartValue(0.0);
    m_animController->setEndValue(1.0);
    connect(m_animController, &QVariantAnimation::valueChanged, this, [page](const QVariant& value) {
        const qreal t = value.toReal();
        page->setProgress(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t),
                          QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    });
    m_animController->start();
    m_loadingSavedCredentials = true;
    toolkit::afterFirstFrame(this, [this] {
        toolkit::watch<ConnectivityProvider>(this, [this] { render(); });
        m_watchingConnectivity = true;
        _loadLogo();
        toolkit::fireAndForget(_loadSavedCredentials());
    });
    QTimer::singleShot(0, this, [this] { _checkSession(); });
    render();
}

LoginScreen::~LoginScreen() = default;

void LoginScreen::_buildOfflineBanner(QWidget* banner)
{
    // Built after the window's first frame: the first text set on a label starts the system's
    // accessibility bridge (a D-Bus connection), which the window need not wait for.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, material::kOrange500);
    palette.setColor(QPalette::WindowText, AppTheme::scheme().onPrimary);
    banner->setPalette(palette);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("wifi_off"), AppTheme::scheme().onPrimary, 18));
    row->addWidget(icon);
    auto* text = styledLabel(QStringLiteral("Tidak ada koneksi internet"), toolkit::TextStyle::BodyMedium,
                             QStringLiteral("offlineText"));
    text->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    row->addWidget(text);
    row->addStretch(1);
}

QWidget* LoginScreen::_buildLogo()
{
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("logoFrame"));
    frame->setFixedSize(kLogoSize, kLogoSize);
    m_assetLogo = new PackagedLogo(kLogoSize, kLogoRadius, frame);
    m_assetLogo->setObjectName(QStringLiteral("assetLogo"));
    m_logoImage = new StorageImage(frame);
    m_logoImage->setObjectName(QStringLiteral("logoImage"));
    m_logoImage->setImageSize(kLogoSize, kLogoSize);
    m_logoImage->setFixedSize(kLogoSize, kLogoSize);
    m_logoImage->setFit(StorageImage::Fit::Contain);
    m_logoImage->setCornerRadius(kLogoRadius);
    m_logoImage->hide();
    layout->addWidget(frame, 0, Qt::AlignHCenter);

    auto* title =
        styledLabel(QStringLiteral("Wiramani Mobile"), toolkit::TextStyle::HeadlineSmall, QStringLiteral("appTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    auto* chip = new toolkit::Chip(QStringLiteral("v") + UpdateService::currentVersionName());
    chip->setObjectName(QStringLiteral("versionChip"));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(chip, 0, Qt::AlignHCenter);
    return block;
}

QWidget* LoginScreen::_buildLoginForm()
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setProperty("flush", true); // the column sets the width
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 28, 24, 24);
    layout->setSpacing(12);

    auto* heading =
        styledLabel(QStringLiteral("Masuk"), toolkit::TextStyle::HeadlineSmall, QStringLiteral("formHeading"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(heading);
    auto* line = styledLabel(QStringLiteral("Silakan masuk menggunakan akun Anda"), toolkit::TextStyle::BodyMedium,
                             QStringLiteral("formLine"));
    toolkit::setSecondaryText(line);
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addSpacing(8);

    m_email = new toolkit::TextField(QStringLiteral("Email"));
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPrefixIcon(toolkit::Icon("email"));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setValidateOnEdit(false);
    // The messages under the fields take room kept for them, so the column never moves.
    m_email->setReservesErrorSpace(true);
    m_email->setValidator(
        [](const QString& text) { return text.contains(u'@') ? QString() : QStringLiteral("Email tidak valid"); });
    layout->addWidget(m_email);

    m_password = new toolkit::TextField(QStringLiteral("Password"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPrefixIcon(toolkit::Icon("lock"));
    m_password->setPasswordMode(true);
    m_password->setValidateOnEdit(false);
    m_password->setReservesErrorSpace(true);
    m_password->setValidator(
        [](const QString& text) { return text.size() >= 6 ? QString() : QStringLiteral("Minimal 6 karakter"); });
    layout->addWidget(m_password);
    connect(m_email, &toolkit::TextField::returnPressed, this, [this] { m_password->lineEdit()->setFocus(); });
    connect(m_password, &toolkit::TextField::returnPressed, this, [this] { toolkit::fireAndForget(_login()); });

    m_remember = new toolkit::CheckBox(QStringLiteral("Ingat password di perangkat ini"));
    m_remember->setObjectName(QStringLiteral("rememberCheck"));
    layout->addWidget(m_remember);
    layout->addSpacing(4);

    m_loginButton =
        new toolkit::Button(toolkit::Button::Kind::Elevated, toolkit::Icon("login"), QStringLiteral("Masuk"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(48);
    m_loginButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* progressLayout = new QHBoxLayout(m_loginButton);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_loginProgress = new toolkit::CircularProgress;
    m_loginProgress->setObjectName(QStringLiteral("loginProgress"));
    m_loginProgress->setDiameter(20);
    m_loginProgress->setStrokeWidth(2);
    m_loginProgress->hide();
    progressLayout->addWidget(m_loginProgress, 0, Qt::AlignCenter);
    connect(m_loginButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_login()); });
    layout->addWidget(m_loginButton);
    return card;
}

QWidget* LoginScreen::_buildVersionFooter()
{
    auto* footer = styledLabel(QStringLiteral("Wiramani Mobile v") + UpdateService::currentVersionName(),
                               toolkit::TextStyle::BodySmall, QStringLiteral("versionFooter"));
    footer->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.75);"));
    footer->setAlignment(Qt::AlignHCenter);
    return footer;
}

void LoginScreen::render()
{
    m_offlineBanner->setVisible(m_watchingConnectivity && !toolkit::read<ConnectivityProvider>().isOnline());
    const bool loading = m_auth.isLoading();
    m_loginButton->setEnabled(!loading && !m_loadingSavedCredentials);
    // While a sign-in runs the button shows a small progress circle in place of its label.
    m_loginProgress->setVisible(loading);
    m_loginButton->setText(loading ? QString() : QStringLiteral("Masuk"));
    m_loginButton->setMaterialIcon(loading ? toolkit::Icon() : toolkit::Icon("login"));
}

void LoginScreen::_loadLogo() { toolkit::fireAndForget(loadLogo()); }

QCoro::Task<> LoginScreen::loadLogo()
{
    QPointer<LoginScreen> self(this);
    std::optional<QString> logo;
    try {
        AdminService admin;
        logo = co_await admin.getLogoUrl();
    } catch (const std::exception&) {
        co_return; // the packaged image stays
    }
    if (!self || !logo || logo->isEmpty())
        co_return;
    m_logo = logo;
    m_logoImage->setReference(m_logo, QStringLiteral("logos"), m_logo, 3600);
    m_logoImage->show();
    m_assetLogo->hide();
}

QCoro::Task<> LoginScreen::_loadSavedCredentials()
{
    QPointer<LoginScreen> self(this);
    m_loadingSavedCredentials = true;
    render();
    const std::optional<std::pair<QString, QString>> saved = co_await m_auth.loadSavedCredentials();
    if (!self)
        co_return;
    if (saved) {
        m_email->setText(saved->first);
        m_password->setText(saved->second);
        m_remember->setChecked(true);
    }
    m_loadingSavedCredentials = false;
    render();
}

void LoginScreen::_checkSession()
{
    // The window shows while the stored session is still being restored; the check waits for it.
    if (m_auth.isRestoring()) {
        connect(&m_auth, &AuthProvider::restored, this, &LoginScreen::_checkSession, Qt::SingleShotConnection);
        return;
    }
    // The window starts with two login screens ("/" and "/login"); only the one on top moves on.
    auto* navigator = toolkit::Navigator::of(this);
    if (navigator && navigator->currentPage() != this)
        return;
    if (m_auth.user())
        toolkit::fireAndForget(_proceed());
}

QCoro::Task<> LoginScreen::_login()
{
    // Both fields show their message at once; nothing is sent while one is invalid.
    const bool emailValid = m_email->validate();
    const bool passwordValid = m_password->validate();
    if (!emailValid || !passwordValid || m_loginRunning || m_auth.isLoading() || m_loadingSavedCredentials)
        co_return;
    QPointer<LoginScreen> self(this);
    m_loginRunning = true;
    const QString email = m_email->text().trimmed();
    const QString password = m_password->text();
    const bool signedIn = co_await m_auth.login(email, password);
    if (!self)
        co_return;
    m_loginRunning = false;
    if (signedIn) {
        if (m_remember->isChecked()) {
            const bool stored = co_await m_auth.saveSavedCredentials(email, password);
            if (!self)
                co_return;
            // Without a working credential store nothing is remembered: the box is unticked and
            // a notice says why (it stays over the next screen for its two seconds).
            if (!stored) {
                m_remember->setChecked(false);
                SnackBarHelper::warning(this, passwordNotStoredMessage());
            }
        } else {
            co_await m_auth.clearSavedCredentials();
            if (!self)
                co_return;
        }
        if (m_auth.user()) {
            if (targetRoute())
                AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
            co_await _proceed();
        }
    } else if (m_auth.error()) {
        SnackBarHelper::error(this, *m_auth.error());
    }
}

std::optional<QString> LoginScreen::targetRoute() const
{
    const QStringList roles = m_auth.roles();
    if (roles.size() == 1)
        return RoleSelectionScreen::routeForRole(roles.first());
    if (m_auth.activeRole() && roles.contains(*m_auth.activeRole()))
        return RoleSelectionScreen::routeForRole(*m_auth.activeRole());
    // The chooser offers only known roles; with none of them it would offer nothing.
    if (std::any_of(roles.begin(), roles.end(), &Roles::isKnown))
        return AppRoutes::roleSelection;
    return std::nullopt;
}

QCoro::Task<> LoginScreen::_proceed()
{
    const std::optional<QString> target = targetRoute();
    if (!target) {
        // An account without a role this application knows cannot go anywhere: end its session
        // here instead of sending it back to this same screen.
        // The sign-out clears the session at once; only its call to the backend is waited for.
        QCoro::Task<> signingOut = m_auth.logout();
        SnackBarHelper::error(this, unknownRoleMessage());
        co_await std::move(signingOut);
        co_return;
    }
    if (auto* navigator = toolkit::Navigator::of(this))
        navigator->pushReplacementNamed(*target);
}
