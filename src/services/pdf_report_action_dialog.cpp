// The dialogs that ask which file action to run on a finished report, and running the choice: the
// common "Laporan PDF" one, and the one a few report screens show under the report's own title
// ("Laporan Presensi" …). Both are the same dialog with their own texts, buttons and width.
#include "services/pdf_report_service.h"

#include "config/theme.h"
#include "helpers/snackbar_helper.h"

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
    std::array<DialogAction, 4> actions;
    int minimumWidth;
};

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
            const QString key = QString::fromLatin1(action.key);
            connect(button, &QPushButton::clicked, this, [this, key] {
                setProperty("action", key);
                accept();
            });
            buttons->addWidget(button);
        }
        layout->addLayout(buttons);
        setMinimumWidth(dialogLayout.minimumWidth);
    }
};

// The chosen action's key, or an empty text when the dialog closed without a choice.
QCoro::Task<QString> chooseAction(QWidget* context, const ActionDialogLayout& dialogLayout, QString title)
{
    QPointer<QDialog> dialog = new ActionDialog(dialogLayout, title);
    const int result = co_await toolkit::showDialog(context, dialog);
    const QString action = dialog ? dialog->property("action").toString() : QString();
    co_return result == QDialog::Accepted ? action : QString();
}

// Runs `action` on the bytes; after each wait it goes on only while `screen` still exists (and,
// with `whileShown`, is still shown). A save ends with `notify` "Tersimpan di <path>".
QCoro::Task<> runAction(PdfReportService& service, QPointer<QWidget> screen, QString action, QByteArray pdf,
                        QString fileName, bool whileShown, void (*notify)(QWidget*, const QString&))
{
    const auto stillThere = [&] { return screen && (!whileShown || screen->isVisible()); };
    if (action == QLatin1String("preview")) {
        co_await service.previewPdf(std::move(pdf));
    } else if (action == QLatin1String("share")) {
        co_await service.sharePdf(std::move(pdf), std::move(fileName));
    } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
        const QString path = co_await service.savePdf(std::move(pdf), std::move(fileName));
        if (!stillThere())
            co_return;
        if (action == QLatin1String("save_open")) {
            co_await service.openPdf(path);
            if (!stillThere())
                co_return;
        }
        notify(screen, QStringLiteral("Tersimpan di ") + path);
    }
}

} // namespace

QCoro::Task<> PdfReportService::showPdfOptions(QWidget* context, QByteArray pdf, QString fileName, QString title)
{
    QPointer<QWidget> screen(context);
    const QString action = co_await chooseAction(context, kPdfOptionsLayout, std::move(title));
    if (action.isEmpty() || !screen || !screen->isVisible())
        co_return;
    PdfReportService service;
    co_await runAction(service, screen, action, std::move(pdf), std::move(fileName), true, &SnackBarHelper::plain);
}

QCoro::Task<QString> PdfReportService::chooseReportAction(QWidget* context, QString title)
{
    co_return co_await chooseAction(context, kReportActionLayout, std::move(title));
}

QCoro::Task<> PdfReportService::runReportAction(QWidget* context, QString action, QByteArray pdf, QString fileName)
{
    co_await runAction(*this, context, std::move(action), std::move(pdf), std::move(fileName), false,
                       &SnackBarHelper::success);
}
