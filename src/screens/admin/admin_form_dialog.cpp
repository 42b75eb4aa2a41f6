/*
 * Builds a dialog as one column of heading, field area and right-aligned buttons; the field area
 * starts empty and is filled afterwards through addField, which ends in addFieldWidget here.
 */
#include "screens/admin/admin_form_dialog.h"

#include "toolkit/widgets/button.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AdminFormDialog::AdminFormDialog(const QString& title, const QString& confirmText, const QString& objectName,
                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(20);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    toolkit::setTextStyle(heading, toolkit::TextStyle::HeadlineSmall);
    layout->addWidget(heading);
    // A nested layout holds the fields, so that later ones land between the heading and the
    // buttons, however many are added.
    m_fields = new QVBoxLayout;
    m_fields->setSpacing(16);
    layout->addLayout(m_fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new toolkit::FilledButton(confirmText);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

// The column is already installed on the dialog, so adding the field also makes the dialog its
// parent and owner.
void AdminFormDialog::addFieldWidget(QWidget* field, const QString& name)
{
    field->setObjectName(name);
    m_fields->addWidget(field);
}
