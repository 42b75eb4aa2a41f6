/*
 * Builds a dialog around the error text and awaits it. The message sits in a scroll area that
 * takes the spare height, so a long text scrolls while the title and the button stay in view.
 */
#include "screens/bendahara/fee_error_dialog.h"

#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QCoro::Task<> showFeeSaveError(QWidget* context, QString text)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("feeSaveErrorDialog"));
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(
        styledLabel(QStringLiteral("Error Simpan SPP"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* message = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText"));
    message->setWordWrap(true);
    // Selectable, so the user can copy the error.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(message);
    // Both backgrounds are turned off so that the dialog's own colour shows behind the text.
    // QScrollArea::setWidget() switches the label's autofill on, so this has to come after it.
    scroll->viewport()->setAutoFillBackground(false);
    message->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    auto* close = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Tutup"));
    close->setObjectName(QStringLiteral("closeButton"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    answers->addWidget(close);
    column->addLayout(answers);
    co_await toolkit::showDialog(context, dialog);
}
