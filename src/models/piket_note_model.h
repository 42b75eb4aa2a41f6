#pragma once
// One duty note (rows of `piket_notes`, with the author's name joined as `users(full_name)`): what
// an officer on duty wrote down on a school day. Written only from explicit column maps by the
// duty data service, so there is no toMap.
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class PiketNoteModel {
public:
    QString id;
    QString userId; // the author
    QString note;
    std::optional<QDateTime> createdAt; // in the device's local time
    std::optional<QString> authorName;  // none without an embedded user or with a null name

    // Fails when `id`, `user_id` or `note` is missing or not text, `note_date` is missing or not a
    // date text, or `created_at` / `updated_at` is present and not a date-time text.
    static PiketNoteModel fromMap(const QJsonObject& row);
};
