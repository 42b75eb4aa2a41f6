#pragma once
// One student's assembled report card: made on demand from the configuration, the grade book, the
// semester's attendance and the manual part, never stored. Nothing here rounds; each reader
// rounds as it prints.
#include "models/institution_profile.h"
#include "models/rapor_config_model.h"
#include "models/student_model.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// One subject line of an assembled report card.
struct RaporRow {
    RaporSubjectRow subject;
    std::optional<double> uasAvg;     // mean of the final-examination grades; none on a manual line
    std::optional<double> finalScore; // the weighted final score, or the manual score; none: nothing to score
};

// The absence counts a report card prints.
struct RaporAttendance {
    int sakit = 0;
    int izin = 0;
    int alpa = 0;
};

class RaporData {
public:
    RaporConfig config;
    StudentModel student;
    QString waliKelasName; // "" when unknown
    std::optional<InstitutionProfile> profile;
    QList<RaporRow> rows; // one per line of config.subjects, in the same order
    RaporAttendance attendance;
    std::optional<RaporExtra> extra;
    QMap<QString, double> classAverages; // by subject-line key; a line without an average has none

    // The lines that have a final score, in order.
    QList<RaporRow> filledRows() const;
    // The sum of their final scores; none without any.
    std::optional<double> totalFinal() const;
    // Their mean; none without any.
    std::optional<double> averageFinal() const;
};
