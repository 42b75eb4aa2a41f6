#pragma once
// A note of the headmaster's office on one teacher (table `km_guru_journals`, with the teacher
// embedded as `teacher:users!km_guru_journals_teacher_id_fkey(full_name, role)`). The author and
// the two times are checked when read but not kept: the notes screen shows the teacher and the text.
#include <QJsonObject>
#include <QString>
#include <optional>

class KmGuruJournalModel {
public:
    QString id;
    QString teacherId;
    std::optional<QString> teacherName; // none when the teacher is not embedded
    std::optional<QString> teacherRole; // the teacher's main role key
    std::optional<QString> notes;

    // id, teacher_id and kepala_madrasah_id are required texts; created_at and updated_at, when
    // present, must be date-time texts.
    static KmGuruJournalModel fromMap(const QJsonObject& row);
};
