#pragma once
// The saved form of one date's duty report (rows of `piket_report_drafts`, one per date, with the
// last saver's name joined as `users(full_name)`). Written only from explicit column maps by the
// duty data service, so there is no toMap.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class PiketReportDraftModel {
public:
    QString id;
    std::optional<QString> authorName;
    QString kegiatanStatus = QStringLiteral("Aman"); // section A; "Aman" when the column is null
    std::optional<QString> kegiatanCatatan;          // remark on section A
    std::optional<QString> catatanTambahan;          // section F
    std::optional<QDateTime> updatedAt;              // the last save, in the device's local time

    // Fails when `id` is missing or not text, `report_date` is missing or not a date text,
    // `user_id` is neither text nor null, or `created_at` / `updated_at` is present and not a
    // date-time text.
    static PiketReportDraftModel fromMap(const QJsonObject& row);
};
