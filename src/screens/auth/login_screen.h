#pragma once
// "/" and "/login": signs a member of staff in with e-mail and password, offers to remember both
// on this device, and sends a signed-in user on to the dashboard of the user's role or to the
// role chooser. A session restored at start-up moves on by itself.
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class AuthProvider;
class AppBackGuard;
class QLabel;
class QVariantAnimation;
class StorageImage;

namespace toolkit {
class Button;
class CheckBox;
class CircularProgress;
class TextField;
} // namespace toolkit

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 800;

    // Now: the screen is whole when made. AfterFirstFrame: the content column (logo, form, footer)
    // is built once the window has drawn its first frame, for the screen a window opens on.
    enum class Opening { Now, AfterFirstFrame };
    explicit LoginScreen(QWidget* parent = nullptr, Opening opening = Opening::Now);
    ~LoginScreen() override;

    // The message shown when a signed-in account has no role this application knows.
    static QString unknownRoleMessage();
    // The notice when "Ingat password di perangkat ini" was ticked but the device's credential
    // store refused the fields.
    static QString passwordNotStoredMessage();

    AppBackGuard* backGuard() const { return m_guard; }

private:
    void _loadLogo();
    QCoro::Task<> loadLogo();
    QCoro::Task<> _loadSavedCredentials();
    void _checkSession();
    QCoro::Task<> _login();
    QCoro::Task<> _proceed();
    // Where the signed-in user goes: a dashboard or the role chooser; none for an account without
    // a role this application knows.
    std::optional<QString> targetRoute() const;
    void _buildContent();
    QWidget* _buildLogo();
    QWidget* _buildLoginForm();
    void _buildOfflineBanner(QWidget* banner);
    QWidget* _buildVersionFooter();
    void render();

    AuthProvider& m_auth;
    AppBackGuard* m_guard = nullptr;
    QWidget* m_offlineBanner = nullptr;
    QWidget* m_page = nullptr; // the background that holds the content column
    QWidget* m_content = nullptr;
    toolkit::TextField* m_email = nullptr;
    toolkit::TextField* m_password = nullptr;
    toolkit::CheckBox* m_remember = nullptr;
    toolkit::Button* m_loginButton = nullptr;
    toolkit::CircularProgress* m_loginProgress = nullptr;
    StorageImage* m_logoImage = nullptr;
    QWidget* m_assetLogo = nullptr;
    QVariantAnimation* m_animController = nullptr;
    bool m_loadingSavedCredentials = false;
    // The offline band follows the connectivity state from the first frame on.
    bool m_watchingConnectivity = false;
    bool m_loginRunning = false;
    std::optional<QString> m_logo;
};
