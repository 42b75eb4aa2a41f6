#pragma once
// The form of one application version ("Tambah Versi" / "Edit Versi"), and the device's history
// of the installer links typed into it ("version_url_history", newest first, at most ten), which
// both link fields offer as suggestions.
#include "models/app_version_model.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace version_links {

inline constexpr int kHistorySize = 10;
inline const QString kHistoryKey = QStringLiteral("version_url_history");

// `history` after a save: each new non-empty link put at the front, the Android link first and
// then the Windows one (so when both are new the Windows link leads); a link already listed keeps
// its place; the first ten kept.
QStringList added(QStringList history, const QString& apkUrl, const QString& exeUrl);
// What a link field offers: every entry while it is empty, else the entries holding `typed` in
// any mix of cases, in stored order.
QStringList suggestions(const QStringList& history, const QString& typed);
// The stored history; empty when there is none or it cannot be read.
QStringList load();
// Stores `history`; a failure is ignored.
void store(const QStringList& history);

} // namespace version_links

// Opens the form over `context`, filled from `existing` (empty, switch off, for a new version).
// "Simpan" runs `write` with the version built from it while the form stays open: a refusal is
// the error notice "Gagal: " and its text over `context`, the form still open over what was typed.
// True once written; false on "Batal".
QCoro::Task<bool> showVersionForm(QWidget* context, std::optional<AppVersionModel> existing,
                                  std::function<QCoro::Task<>(AppVersionModel)> write);
