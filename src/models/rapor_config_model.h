#pragma once
// The report-card configuration of one class, semester and academic year (rows of
// `rapor_configs`, read with the joined `classes(name, grade)` and `institution_profiles(*)`), its
// subject lines and activity kinds, and a student's manual part under it (rows of `rapor_extras`).
// Scores stay reals here; every reader rounds as it prints.
#include "models/institution_profile.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// One subject line of a configuration: {"key", "ref", "name"}.
class RaporSubjectRow {
public:
    QString key;                // stable id of the line; manual scores and class averages are filed under it
    std::optional<QString> ref; // the grade-book subject id; none or "" marks a manual subject
    QString name;               // the Indonesian subject name as the coordinator wrote it

    bool isManual() const { return !ref || ref->isEmpty(); }

    // "key" and "name" default to "", "ref" to none.
    static RaporSubjectRow fromJson(const QJsonObject& object);
    // "key", "ref", "name"; "ref" left out when none.
    QJsonObject toJson() const;
};

// One activity kind graded on the report card; `arab` is the name its grades are stored under.
class RaporActivity {
public:
    QString id;   // the Indonesian name; "" in entries of the older forms
    QString arab; // the Arabic name

    // An object with "arab"; an older object with "name" (or "id") only; or a plain text.
    static RaporActivity fromJson(const QJsonValue& value);
    // Always both "id" and "arab".
    QJsonObject toJson() const;
};

class RaporConfig {
public:
    QString id; // "" for a configuration never saved
    QString classId;
    int semester = 1; // 1 "Ganjil", 2 "Genap"
    QString academicYear;
    QList<RaporSubjectRow> subjects;
    QList<RaporActivity> activities;
    std::optional<QDate> tanggalRapor;
    std::optional<QString> tempatRapor; // trimmed; blank reads as none
    bool isLocked = false;
    std::optional<QString> profileId;
    std::optional<QString> createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> className;
    std::optional<int> grade;
    std::optional<QString> profileName;
    std::optional<InstitutionProfile> profile;

    // Fails (RowFormatException) on a missing or mistyped id, class_id, semester or academic_year,
    // a subject line that is not an object, or a created_at/updated_at that does not parse.
    // Activities whose Arabic name is blank are dropped.
    static RaporConfig fromMap(const QJsonObject& row);
    // class_id, semester, academic_year, subjects, activities, tanggal_rapor, tempat_rapor,
    // is_locked, profile_id, leaving out those that are none (a blank place is none).
    QJsonObject toMap() const;
    RaporConfig copyWith(bool isLocked) const;
};

// One student's manual part under one configuration.
class RaporExtra {
public:
    QString id; // "" for a manual part never saved
    QString raporConfigId;
    QString studentId;
    QMap<QString, double> extraScores; // by subject-line key
    std::optional<QString> sikap1, sikap2, sikap3;
    QList<QMap<QString, QString>> activities; // {"name": Arabic activity name, "nilai": grade letter}
    std::optional<QString> catatan;
    std::optional<QString> keputusan; // "lulus"/"tidak_lulus" (grades 9, 12) or "naik"/"tidak"
    std::optional<QDate> tanggalRapor;
    std::optional<int> sakitManual, izinManual, alpaManual;
    bool applied = false;
    std::optional<QDateTime> updatedAt;

    // A manual score held to the card's band, 0 to 99: what the editor and the workbook import
    // store and what the card prints, so that 99.5 is 99 everywhere and never prints as 100.
    static double heldScore(double score);
    // The manual part of a student who has no stored row yet.
    static RaporExtra empty(const QString& raporConfigId, const QString& studentId);
    // Fails on a missing or mistyped id, rapor_config_id or student_id, or an activity that is not an
    // object of texts; scores that are not numbers are dropped, manual counts cut to whole numbers.
    static RaporExtra fromMap(const QJsonObject& row);
    // The row to write, leaving out every field that is none.
    QJsonObject toMap() const;
    // A copy with the given fields changed; a field not given (or none) keeps its value.
    RaporExtra copyWith(std::optional<QMap<QString, double>> extraScores = {}, std::optional<QString> sikap1 = {},
                        std::optional<QString> sikap2 = {}, std::optional<QString> sikap3 = {},
                        std::optional<QList<QMap<QString, QString>>> activities = {},
                        std::optional<QString> catatan = {}, std::optional<QString> keputusan = {},
                        std::optional<int> sakitManual = {}, std::optional<int> izinManual = {},
                        std::optional<int> alpaManual = {}) const;
};
