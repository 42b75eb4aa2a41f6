#pragma once
// One entry of the weekly duty roster (rows of `piket_schedule`, with the officer's name joined as
// `users(full_name)`): who is on duty on which weekday.
#include <QJsonObject>
#include <QString>
#include <optional>

class PiketScheduleModel {
public:
    QString id;
    QString userId;
    int day = 1;                     // 1 = Monday to 7 = Sunday
    std::optional<QString> fullName; // none without an embedded user or with a null name

    // Fails when `id` or `user_id` is missing or not text, `day` is not a whole number, the
    // embedded `users` is not an object, or `created_at` is present and not a date-time text.
    static PiketScheduleModel fromMap(const QJsonObject& row);
};
