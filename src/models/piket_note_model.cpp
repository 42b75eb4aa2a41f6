/*
 * Builds a duty note from a backend row in one pass: required texts first, then the author's name
 * from the embedded user, and last the columns that are only checked.
 */
#include "models/piket_note_model.h"

#include "models/row_reader.h"

PiketNoteModel PiketNoteModel::fromMap(const QJsonObject& row)
{
    PiketNoteModel n;
    n.id = row::requireText(row, QStringLiteral("id"));
    n.userId = row::requireText(row, QStringLiteral("user_id"));
    n.note = row::requireText(row, QStringLiteral("note"));
    // Shown as the device's wall clock, whatever zone the backend writes.
    if (const std::optional<QDateTime> created = row::optDateTimeStrict(row, QStringLiteral("created_at")))
        n.createdAt = created->toLocalTime();
    if (const std::optional<QJsonObject> user = row::optObject(row, QStringLiteral("users")))
        n.authorName = row::optText(*user, QStringLiteral("full_name"));
    // Neither result is kept: these reads only make a malformed date fail the row.
    row::requireDay(row, QStringLiteral("note_date"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    return n;
}
