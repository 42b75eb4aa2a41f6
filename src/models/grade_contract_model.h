#pragma once
// The weights and approval state with which the scores of one class and subject combine in one
// semester of one academic year (rows of `grade_contracts`, one per class, subject, semester and
// year). Without a stored row the grade book and the report cards use defaultWeights().
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

class GradeContractModel {
public:
    std::optional<QString> id; // none for a contract built on the client
    QString classId;
    QString subjectId;
    int semester = 1;
    QString academicYear;
    int weightHarian = 0;
    int weightUts = 0;
    int weightUas = 0;
    int weightAkhir = 0;
    QString status = QStringLiteral("draft"); // "draft" or "disetujui"
    std::optional<QString> approvedBy;
    std::optional<QDateTime> approvedAt;

    // Fails when a required column is missing, null or of another type, or `approved_at` is not an
    // ISO 8601 date-time; a missing weight reads 0 (not the default), a missing status "draft".
    static GradeContractModel fromMap(const QJsonObject& row);
    // class_id, subject_id, semester, academic_year, the four weights and status; approved_by and
    // approved_at only when set (so a draft save keeps a stored approval). Never the id.
    QJsonObject toMap() const;

    bool isApproved() const { return status == QStringLiteral("disetujui"); }
    // The weights by kind: "harian", "uts", "uas", "akhir".
    QMap<QString, int> weights() const;
    // The weights without a stored contract: harian 50, uts 20, uas 20, akhir 10.
    static const QMap<QString, int>& defaultWeights();
};
