#include "screens/shared/widgets/app_back_guard.h"

#include "config/theme.h"
#include "helpers/snackbar_helper.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The exit question: an exit icon and the title, the message, "Batal" and a dark red "Keluar".
class ExitDialog : public QDialog {
public:
    ExitDialog(const QString& title, const QString& message)
    {
        setObjectName(QStringLiteral("exitDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);

        auto* titleRow = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("logout"), AppTheme::primary(), 24));
        titleRow->addWidget(icon);
        auto* titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("dialogTitle"));
        QFont font = titleLabel->font();
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        titleLabel->setFont(font);
        titleRow->addWidget(titleLabel, 1);
        layout->addLayout(titleRow);

        auto* text = new QLabel(message);
        text->setObjectName(QStringLiteral("dialogMessage"));
        text->setWordWrap(true);
        layout->addWidget(text);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
        auto* exit = new toolkit::FilledButton(QStringLiteral("Keluar"));
        exit->setObjectName(QStringLiteral("exitButton"));
        exit->setProperty("tone", QStringLiteral("danger"));
        connect(exit, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(exit);
        layout->addLayout(buttons);
        setMinimumWidth(360);
    }
};

} // namespace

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
    if (!m_lastPress || m_lastPress->msecsTo(now) >= kWindowMs) {
        m_lastPress = now;
        if (isVisible()) {
            toolkit::NoticeHost::hideCurrent(this);
            SnackBarHelper::plain(this, QStringLiteral("Tekan sekali lagi untuk keluar aplikasi"));
        }
    } else {
        m_lastPress.reset();
        if (isVisible())
            toolkit::fireAndForget(confirmExit());
    }
    return true; // the guarded screen never pops on a back action
}

QCoro::Task<> AppBackGuard::confirmExit()
{
    QPointer<AppBackGuard> self(this);
    auto* dialog = new ExitDialog(m_title, m_message);
    auto answer = toolkit::showDialog(this, dialog);
    const int result = co_await answer;
    if (result == QDialog::Accepted && self && self->isVisible())
        self->m_exit();
}
