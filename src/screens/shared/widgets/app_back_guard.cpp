/*
 * Turns back presses into a two-step exit. handleBack() measures the time since m_lastPress and
 * either stores the press and shows the hint, or clears it and starts confirmExit(), which waits
 * for the answer and then runs m_exit.
 */
#include "screens/shared/widgets/app_back_guard.h"

#include "config/theme.h"
#include "widgets/snackbar_helper.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/icons.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

AppBackGuard::AppBackGuard(QWidget* child, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_title(title)
    , m_message(message)
    , m_exit([] { QApplication::quit(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

bool AppBackGuard::handleBack()
{
    const QDateTime now = platform::Services::clock().now();
    // Presses at 0 and 1500 ms lead to the question; at 0 and 2000 ms the second counts as a first
    // press again and starts a new window.
    if (!m_lastPress || m_lastPress->msecsTo(now) >= kWindowMs) {
        m_lastPress = now;
        if (isVisible()) {
            toolkit::NoticeHost::hideCurrent(this);
            SnackBarHelper::plain(this, QStringLiteral("Tekan sekali lagi untuk keluar aplikasi"));
        }
    } else {
        // Cleared before asking, so a further press starts over with the hint.
        m_lastPress.reset();
        if (isVisible())
            toolkit::fireAndForget(confirmExit());
    }
    return true; // the guarded screen never pops on a back action
}

QCoro::Task<> AppBackGuard::confirmExit()
{
    QPointer<AppBackGuard> self(this);
    // The exit question: an exit icon and the title, the message, "Batal" and a dark red "Keluar".
    toolkit::ConfirmOptions question;
    question.title = m_title;
    question.message = m_message;
    question.confirmText = QStringLiteral("Keluar");
    question.icon = toolkit::Icon("logout");
    question.iconColor = AppTheme::primary();
    question.destructive = true;
    const bool exit = co_await toolkit::confirm(this, question);
    // The guard may be destroyed or hidden while the question is open; `self` is tested before it
    // is used.
    if (exit && self && self->isVisible())
        self->m_exit();
}
