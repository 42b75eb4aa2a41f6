/*
 * Words the question asked before an asset is deleted and runs the textbook template download
 * inside writeFlow().
 */
#include "screens/shared/inventory_flows.h"

#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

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
    // Lives in this coroutine's frame, so the write can fill it and `then` read it by reference
    // while writeFlow() is awaited here.
    QString path;
    co_await writeFlow(
        screen,
        {.then = [screen, &path] { SnackBarHelper::success(screen, QStringLiteral("Template tersimpan: ") + path); }},
        [&]() -> QCoro::Task<> { path = co_await excel.downloadBookTemplate(); });
}
