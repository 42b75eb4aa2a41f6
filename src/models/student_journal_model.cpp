#include "models/student_journal_model.h"

#include "models/row_reader.h"

StudentJournalModel StudentJournalModel::fromMap(const QJsonObject& row)
{
    StudentJournalModel j;
    j.id = row::requireText(row, QStringLiteral("id"));
    j.studentId = row::requireText(row, QStringLiteral("student_id"));
    j.classId = row::requireText(row, QStringLiteral("class_id"));
    j.subjectId = row::requireText(row, QStringLiteral("subject_id"));
    j.teacherId = row::requireText(row, QStringLiteral("teacher_id"));
    j.date = row::requireDay(row, QStringLiteral("date")).date();
    j.category = row::optText(row, QStringLiteral("category")).value_or(QStringLiteral("catatan"));
    j.title = row::optText(row, QStringLiteral("title"));
    j.note = row::requireText(row, QStringLiteral("note"));
    if (const auto student = row::optObject(row, QStringLiteral("students")))
        j.studentName = row::optText(*student, QStringLiteral("full_name"));
    return j;
}

QJsonObject StudentJournalModel::toMap() const
{
    return {{QStringLiteral("student_id"), studentId},
            {QStringLiteral("class_id"), classId},
            {QStringLiteral("subject_id"), subjectId},
            {QStringLiteral("teacher_id"), teacherId},
            {QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("category"), category},
            {QStringLiteral("title"), row::toJson(title)},
            {QStringLiteral("note"), note}};
}

QString StudentJournalModel::labelOf(const QString& category)
{
    for (const auto& [key, label] : categories()) {
        if (key == category)
            return label;
    }
    return QStringLiteral("Catatan");
}

const QList<QPair<QString, QString>>& StudentJournalModel::categories()
{
    static const QList<QPair<QString, QString>> list{{QStringLiteral("akademik"), QStringLiteral("Akademik")},
                                                     {QStringLiteral("perilaku"), QStringLiteral("Perilaku")},
                                                     {QStringLiteral("pengembangan"), QStringLiteral("Pengembangan")},
                                                     {QStringLiteral("catatan"), QStringLiteral("Catatan")}};
    return list;
}
