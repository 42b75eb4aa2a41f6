#include "screens/shared/inventory_flows.h"

#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"

#include <exception>

toolkit::ConfirmOptions assetDeletionQuestion(const QString& assetName)
{
    return {.title = QStringLiteral("Hapus Aset"),
            .message = QStringLiteral("Yakin ingin menghapus \"") + assetName + QStringLiteral("\"?"),
            .confirmText = QStringLiteral("Hapus"),
            .destructive = true};
}

QCoro::Task<> downloadBookTemplateFor(QPointer<QWidget> screen, ExcelService excel)
{
    try {
        const QString path = co_await excel.downloadBookTemplate();
        if (screen)
            SnackBarHelper::success(screen, QStringLiteral("Template tersimpan: ") + path);
    } catch (const std::exception& e) {
        if (screen)
            SnackBarHelper::error(screen, QStringLiteral("Gagal: ") + failureText(e));
    }
}
