#include "toolkit/widgets/confirm_dialog.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/tone.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace toolkit {

ConfirmDialog::ConfirmDialog(const ConfirmOptions& options, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    if (!options.icon.isNull()) {
        auto* icon = new QLabel;
        const QColor colour = options.iconColor.isValid() ? options.iconColor : palette().color(QPalette::Highlight);
        icon->setPixmap(iconPixmap(options.icon, colour, 24));
        titleRow->addWidget(icon);
    }
    auto* title = new QLabel(options.title);
    title->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = title->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* message = new QLabel(options.message);
    message->setObjectName(QStringLiteral("dialogMessage"));
    message->setWordWrap(true);
    layout->addWidget(message);

    QPushButton* accept = addDialogAnswers(layout, this, options.cancelText, options.confirmText);
    if (options.destructive)
        toolkit::setTone(accept, toolkit::Tone::Danger);
    setMinimumWidth(360);
}

QPushButton* addDialogAnswers(QBoxLayout* layout, QDialog* dialog, const QString& cancelText,
                              const QString& confirmText)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new TextButton(cancelText);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* accept = new FilledButton(confirmText);
    accept->setObjectName(QStringLiteral("confirmButton"));
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    return accept;
}

QPushButton* addCloseAnswer(QBoxLayout* layout, QDialog* dialog, bool accepts)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new TextButton(QStringLiteral("Tutup"));
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, dialog, accepts ? &QDialog::accept : &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
    return close;
}

QCoro::Task<bool> confirm(QWidget* context, ConfirmOptions options)
{
    const int result = co_await showDialog(context, new ConfirmDialog(options));
    co_return result == QDialog::Accepted;
}

} // namespace toolkit
