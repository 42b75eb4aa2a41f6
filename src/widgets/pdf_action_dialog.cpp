/*
 * Builds a dialog from one of two constant tables and turns the button the user clicks into a
 * short text key. Each action button stores its key in the dialog's "action" property and then
 * accepts the dialog, while choosePdfAction waits for the dialog to end and reads the property
 * back. Closing it any other way yields an empty text. The keys are matched literally by the code
 * that runs the action, so a key changed in a table has to change there too.
 */
#include "widgets/pdf_action_dialog.h"

#include "config/theme.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/overflow_bar.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <array>

namespace {

// Holds plain pointers to literals so that the tables can be constexpr. The key becomes both part
// of the button's object name and the dialog's result; the label is UTF-8 and carries a single
// "&", which the constructor doubles.
struct DialogAction {
    const char* key;
    const char* label;
    toolkit::Icon icon;
    toolkit::Button::Kind kind;
};

// What tells one action dialog from the other, besides its title.
struct ActionDialogLayout {
    const char* objectName;
    const char* message;
    bool wrapMessage;
    bool cancelButton; // "Batal" before the actions
    // The constructor makes one button per slot, in this order, so another number of actions means
    // changing this size together with both tables.
    std::array<DialogAction, 4> actions;
    int minimumWidth;
};

// The values are positional and must follow the member order of ActionDialogLayout.
constexpr ActionDialogLayout kPdfOptionsLayout{
    "pdfOptionsDialog",
    "Pilih tindakan untuk dokumen ini.",
    true,
    false,
    {{
        {"preview", "Pratinjau", toolkit::Icon("visibility"), toolkit::Button::Kind::Text},
        {"share", "Bagikan", toolkit::Icon("share"), toolkit::Button::Kind::Text},
        {"save", "Simpan", toolkit::Icon("save"), toolkit::Button::Kind::Text},
        {"save_open", "Simpan & Buka", toolkit::Icon("open_in_new"), toolkit::Button::Kind::Filled},
    }},
    420,
};

// The labels differ from the other table but the keys are the same, so one routine can run the
// result of either dialog.
constexpr ActionDialogLayout kReportActionLayout{
    "reportActionDialog",
    "Pilih tindakan:",
    false,
    true,
    {{
        {"preview", "Preview", toolkit::Icon("preview"), toolkit::Button::Kind::Text},
        {"share", "Share", toolkit::Icon("share"), toolkit::Button::Kind::Text},
        {"save", "Simpan", toolkit::Icon("save"), toolkit::Button::Kind::Filled},
        {"save_open", "Simpan & Buka", toolkit::Icon("open_in_new"), toolkit::Button::Kind::Filled},
    }},
    520,
};

// The title, the message and a row of buttons; the chosen action's key is kept in the dialog's
// "action" property.
class ActionDialog : public QDialog {
public:
    ActionDialog(const ActionDialogLayout& dialogLayout, const QString& titleText)
    {
        setObjectName(QString::fromLatin1(dialogLayout.objectName));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        auto* title = new QLabel(titleText);
        title->setObjectName(QStringLiteral("dialogTitle"));
        QFont font = title->font();
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        layout->addWidget(title);
        auto* message = new QLabel(QString::fromUtf8(dialogLayout.message));
        message->setObjectName(QStringLiteral("dialogMessage"));
        if (dialogLayout.wrapMessage)
            message->setWordWrap(true);
        layout->addWidget(message);

        // Side by side at the end while they fit, stacked in a narrow window.
        auto* buttons = new toolkit::OverflowBar;
        // Cancelling goes through reject and never writes "action", so "cancel" is not a key a
        // caller can receive, despite the object name's shared prefix.
        if (dialogLayout.cancelButton) {
            auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Batal"));
            cancel->setObjectName(QStringLiteral("action_cancel"));
            // A text button on the highest surface container, as the report dialogs have it.
            cancel->setStyleSheet(QStringLiteral("background-color: %1;")
                                      .arg(AppTheme::light().colorScheme.surfaceContainerHighest.name()));
            connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
            buttons->addWidget(cancel);
        }
        for (const auto& action : dialogLayout.actions) {
            // "&&" shows as "&": a single one would mark the next letter as the button's shortcut.
            auto* button = new toolkit::Button(action.kind, action.icon,
                                               QString::fromUtf8(action.label).replace(u'&', QStringLiteral("&&")));
            button->setIconSize(QSize(18, 18));
            button->setObjectName(QStringLiteral("action_") + QString::fromLatin1(action.key));
            // The key is captured by value because the click comes long after this loop has ended.
            const QString key = QString::fromLatin1(action.key);
            connect(button, &QPushButton::clicked, this, [this, key] {
                // Stored before accept(), since accepting ends the wait in choosePdfAction, which
                // then reads the property.
                setProperty("action", key);
                accept();
            });
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
        setMinimumWidth(dialogLayout.minimumWidth);
    }
};

} // namespace

QCoro::Task<QString> choosePdfAction(QWidget* context, PdfActionDialogKind kind, QString title)
{
    const ActionDialogLayout& dialogLayout =
        kind == PdfActionDialogKind::PdfOptions ? kPdfOptionsLayout : kReportActionLayout;
    // The guarded pointer turns null if the dialog is destroyed during the wait, which is why it
    // is tested before the property is read.
    QPointer<QDialog> dialog = new ActionDialog(dialogLayout, title);
    const int result = co_await toolkit::showDialog(context, dialog);
    const QString action = dialog ? dialog->property("action").toString() : QString();
    // Clicking "Simpan & Buka" gives Accepted and "save_open"; "Batal" gives Rejected and so an
    // empty text.
    co_return result == QDialog::Accepted ? action : QString();
}
