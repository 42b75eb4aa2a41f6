#pragma once
// "/role-selection": a user with several roles chooses the role to work in.
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class AuthProvider;
class QVBoxLayout;
class QLabel;
class ScreenFrame;

class RoleSelectionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit RoleSelectionScreen(QWidget* parent = nullptr);
    ~RoleSelectionScreen() override;

    // The dashboard route of one of the thirteen role keys; none for any other text.
    static std::optional<QString> routeForRole(const QString& role);

private:
    void render();
    void chooseRole(const QString& role);
    QCoro::Task<> signOut();

    AuthProvider& m_auth;
    std::unique_ptr<ScreenFrame> m_frame;
    QLabel* m_greeting;
    QVBoxLayout* m_cards;
};
