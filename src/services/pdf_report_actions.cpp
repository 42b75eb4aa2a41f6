// The four file actions of the PDF report service and the dialog that chooses one.
#include "services/pdf_report_service.h"

#include "helpers/snackbar_helper.h"
#include "services/app_exception.h"

#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/safe_file_name.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// "Laporan PDF": four actions; the chosen one's key is kept in the dialog's "action" property.
class PdfOptionsDialog : public QDialog {
public:
    PdfOptionsDialog()
    {
        setObjectName(QStringLiteral("pdfOptionsDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 20);
        layout->setSpacing(16);
        auto* title = new QLabel(QStringLiteral("Laporan PDF"));
        title->setObjectName(QStringLiteral("dialogTitle"));
        QFont font = title->font();
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        layout->addWidget(title);
        auto* message = new QLabel(QStringLiteral("Pilih tindakan untuk dokumen ini."));
        message->setObjectName(QStringLiteral("dialogMessage"));
        message->setWordWrap(true);
        layout->addWidget(message);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        buttons->addStretch(1);
        const struct {
            const char* key;
            const char* label;
            toolkit::Icon icon;
            toolkit::Button::Kind kind;
        } actions[] = {
            {"preview", "Pratinjau", toolkit::Icon("visibility"), toolkit::Button::Kind::Text},
            {"share", "Bagikan", toolkit::Icon("share"), toolkit::Button::Kind::Text},
            {"save", "Simpan", toolkit::Icon("save"), toolkit::Button::Kind::Text},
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
        setMinimumWidth(420);
    }
};

} // namespace

QCoro::Task<> PdfReportService::showPdfOptions(QWidget* context, QByteArray pdf, QString fileName)
{
    QPointer<QWidget> screen(context);
    QPointer<QDialog> dialog = new PdfOptionsDialog;
    const int result = co_await toolkit::showDialog(context, dialog);
    const QString action = dialog ? dialog->property("action").toString() : QString();
    if (result != QDialog::Accepted || action.isEmpty() || !screen || !screen->isVisible())
        co_return;
    if (action == QLatin1String("preview")) {
        co_await PdfReportService().previewPdf(std::move(pdf));
    } else if (action == QLatin1String("share")) {
        co_await PdfReportService().sharePdf(std::move(pdf), std::move(fileName));
    } else {
        const QString path = co_await PdfReportService().savePdf(std::move(pdf), std::move(fileName));
        if (!screen || !screen->isVisible())
            co_return;
        if (action == QLatin1String("save_open")) {
            co_await PdfReportService().openPdf(path);
            if (!screen || !screen->isVisible())
                co_return;
        }
        SnackBarHelper::plain(screen, QStringLiteral("Tersimpan di ") + path);
    }
}

QCoro::Task<> PdfReportService::previewPdf(QByteArray pdf)
{
    co_await platform::Services::printer().previewPdf(std::move(pdf), QStringLiteral("Document"));
}

QCoro::Task<> PdfReportService::sharePdf(QByteArray pdf, QString fileName)
{
    co_await platform::Services::sharer().shareFile(std::move(pdf), std::move(fileName));
}

QString PdfReportService::storedFileName(const QString& fileName)
{
    // The last part of the name only: nothing written outside the documents folder.
    const QString trimmed = platform::lastPathPart(fileName).trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {};
    return platform::safeFileName(trimmed);
}

QCoro::Task<QString> PdfReportService::savePdf(QByteArray pdf, QString fileName)
{
    const QString name = storedFileName(fileName);
    if (name.isEmpty())
        throw AppException(QStringLiteral("Nama berkas tidak valid: \"%1\"").arg(fileName));
    const QString path = QDir(platform::Services::folders().documents()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size())
        throw AppException(QStringLiteral("Gagal menulis %1: %2").arg(path, file.errorString()));
    file.close();
    co_return path;
}

QCoro::Task<> PdfReportService::openPdf(QString path)
{
    if (!QFileInfo::exists(path))
        throw AppException(QStringLiteral("Berkas PDF tidak ditemukan."));
    // The opener answers yes or no without a message; a "no" without one is not reported.
    platform::Services::opener().openFile(path);
    co_return;
}
