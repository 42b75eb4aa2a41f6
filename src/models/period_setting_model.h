#pragma once
// One lesson period of a school level (rows of `period_settings`): its start and end as stored
// ("07:30:00"), its place in the level's day and whether it is a break.
#include <QJsonObject>
#include <QString>

class PeriodSettingModel {
public:
    QString id; // "" for a period not stored yet
    QString levelName;
    QString startTime;
    QString endTime;
    int sortOrder = 0;
    bool isBreak = false;

    // Fails when `id`, `level_name`, `start_time` or `end_time` is missing or not text, or a
    // present `created_at` is not a date-time text; a missing sort order reads 0, a missing break
    // flag false.
    static PeriodSettingModel fromMap(const QJsonObject& row);
    // level_name, start_time, end_time, sort_order and is_break; the id is never written.
    QJsonObject toMap() const;

    // Hours and minutes ("07:30") of a stored time of five characters or more; a shorter text as
    // it is.
    QString startTimeShort() const { return shortTime(startTime); }
    QString endTimeShort() const { return shortTime(endTime); }
    static QString shortTime(const QString& time) { return time.size() >= 5 ? time.left(5) : time; }
};
