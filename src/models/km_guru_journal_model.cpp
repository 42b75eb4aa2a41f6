#include "models/km_guru_journal_model.h"

#include "models/row_reader.h"

KmGuruJournalModel KmGuruJournalModel::fromMap(const QJsonObject& row)
{
    KmGuruJournalModel note;
    note.id = row::requireText(row, QStringLiteral("id"));
    note.teacherId = row::requireText(row, QStringLiteral("teacher_id"));
    row::requireText(row, QStringLiteral("kepala_madrasah_id"));
    row::optDateTimeStrict(row, QStringLiteral("created_at"));
    row::optDateTimeStrict(row, QStringLiteral("updated_at"));
    if (const auto teacher = row::optObject(row, QStringLiteral("teacher"))) {
        note.teacherName = row::optText(*teacher, QStringLiteral("full_name"));
        note.teacherRole = row::optText(*teacher, QStringLiteral("role"));
    }
    note.notes = row::optText(row, QStringLiteral("notes"));
    return note;
}
