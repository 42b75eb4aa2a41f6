// The action dialog that a few report screens show under the report's own title ("Laporan
// Presensi" …) instead of the common "Laporan PDF" one, and the file action it leads to.
#include "services/pdf_report_service.h"

#include "config/theme.h"
#include "helpers/snackbar_helper.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

class ReportActionDialog : public QDialog {
public:
    explicit ReportActionDialog(const QString& titleText)
    {
        setObjectName(QStringLiteral("reportActionDialog"));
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
        auto* message = new QLabel(QStringLiteral("Pilih tindakan:"));
        message->setObjectName(QStringLiteral("dialogMessage"));
        layout->addWidget(message);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        buttons->addStretch(1);
        auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("action_cancel"));
        // A text button on the highest surface container, as the report dialogs have it.
        cancel->setStyleSheet(
            QStringLiteral("background-color: %1;").arg(AppTheme::light().colorScheme.surfaceContainerHighest.name()));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
        const struct {
            const char* key;
            const char* label;
            toolkit::Icon icon;
            toolkit::Button::Kind kind;
        } actions[] = {
            {"preview", "Preview", toolkit::Icon("preview"), toolkit::Button::Kind::Text},
            {"share", "Share", toolkit::Icon("share"), toolkit::Button::Kind::Text},
            {"save", "Simpan", toolkit::Icon("save"), toolkit::Button::Kind::Filled},
            {"save_open", "Simpan & Buka", toolkit::Icon("open_in_new"), toolkit::Button::Kind::Filled},
        };
        for (const auto& action : actions) {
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
        setMinimumWidth(520);
    }
};

} // namespace

QCoro::Task<QString> PdfReportService::chooseReportAction(QWidget* context, QString title)
{
    QPointer<QDialog> dialog = new ReportActionDialog(title);
    const int result = co_await toolkit::showDialog(context, dialog);
    const QString action = dialog ? dialog->property("action").toString() : QString();
    co_return result == QDialog::Accepted ? action : QString();
}

QCoro::Task<> PdfReportService::runReportAction(QWidget* context, QString action, QByteArray pdf, QString fileName)
{
    QPointer<QWidget> screen(context);
    if (action == QLatin1String("preview")) {
        co_await previewPdf(std::move(pdf));
    } else if (action == QLatin1String("share")) {
        co_await sharePdf(std::move(pdf), std::move(fileName));
    } else if (action == QLatin1String("save") || action == QLatin1String("save_open")) {
        const QString path = co_await savePdf(std::move(pdf), std::move(fileName));
        if (!screen)
            co_return;
        if (action == QLatin1String("save_open")) {
            co_await openPdf(path);
            if (!screen)
                co_return;
        }
        SnackBarHelper::success(screen, QStringLiteral("Tersimpan di ") + path);
    }
}
