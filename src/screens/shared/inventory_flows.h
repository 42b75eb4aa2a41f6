#pragma once
// What the inventory and textbook screens of several roles share: the question before an asset
// is deleted, and the textbook template's download with its notices.
#include "services/excel_service.h"

#include "toolkit/widgets/confirm_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

// "Hapus Aset", "Yakin ingin menghapus "<name>"?", "Batal" and a destructive "Hapus".
toolkit::ConfirmOptions assetDeletionQuestion(const QString& assetName);

// Writes the textbook template; "Template tersimpan: " and the file's path, or "Gagal: " and the
// failure, while `screen` is still open.
QCoro::Task<> downloadBookTemplateFor(QPointer<QWidget> screen, ExcelService excel);
