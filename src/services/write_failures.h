#pragma once
// The beginnings of the messages a failed write ends with; the backend's reason follows.
#include <QString>

inline const QString kSaveFailed = QStringLiteral("Gagal menyimpan data: ");
inline const QString kUpdateFailed = QStringLiteral("Gagal mengubah data: ");
inline const QString kDeleteFailed = QStringLiteral("Gagal menghapus data: ");
