#pragma once
// Keeps a back action from leaving a start screen by accident: a first back shows a hint, a
// second one within 2 seconds asks whether to leave the application, and "Keluar" closes it.
// The guarded screen is never popped by a back action.
#include "toolkit/navigator.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class AppBackGuard : public QWidget, public toolkit::BackHandler {
    Q_OBJECT
public:
    static constexpr qint64 kWindowMs = 2000;

    explicit AppBackGuard(
        QWidget* child, const QString& title = QStringLiteral("Keluar Aplikasi"),
        const QString& message = QStringLiteral("Anda berada di layar utama. Apakah Anda ingin keluar dari aplikasi?"),
        QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    bool handleBack() override;
    bool keepsPageOnBack() const override { return true; }

    // What "Keluar" does; closes the application unless a test replaces it.
    void setExitAction(std::function<void()> exit) { m_exit = std::move(exit); }

private:
    QCoro::Task<> confirmExit();

    QWidget* m_child;
    QString m_title;
    QString m_message;
    std::optional<QDateTime> m_lastPress;
    std::function<void()> m_exit;
};
