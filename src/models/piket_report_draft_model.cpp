/*
 * Builds a saved duty report form from a backend row. Columns the model keeps are read first, then
 * the ones it doesn't keep are read just for their form.
 */
#include "models/piket_report_draft_model.h"

#include "models/row_reader.h"

PiketReportDraftModel PiketReportDraftModel::fromMap(const QJsonObject& row)
{
    PiketReportDraftModel d;
    d.id = row::requireText(row, QStringLiteral("id"));
    if (const std::optional<QJsonObject> user = row::optObject(row, QStringLiteral("users")))
        d.authorName = row::optText(*user, QStringLiteral("full_name"));
    // The fallback matches the member's own default, so a fresh draft and one read from a null
    // column agree.
    d.kegiatanStatus = row::textOr(row, QStringLiteral("kegiatan_status"), QStringLiteral("Aman"));
    d.kegiatanCatatan = row::optText(row, QStringLiteral("kegiatan_catatan"));
    d.catatanTambahan = row::optText(row, QStringLiteral("catatan_tambahan"));
    if (const std::optional<QDateTime> saved = row::optDateTimeStrict(row, QStringLiteral("updated_at")))
        d.updatedAt = saved->toLocalTime();
    // These three results are dropped; a badly formed value still fails the row.
    row::requireDay(row, QStringLiteral("report_date"));
    row::optText(row, QStringLiteral("user_id"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    return d;
}
