#pragma once
// The register of low-income students: who they are, whether an active scholarship lowers their
// fee and by how much, and the register as an A4 portrait PDF with its own header and footer.
#include "models/spp_models.h"
#include "models/student_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

struct LowIncomeRegister {
    int year = 0;                            // the academic year's start
    QList<StudentModel> students;            // the rows, in the order shown
    QList<SppScholarshipModel> scholarships; // the active ones, newest first

    // "2025/2026".
    QString yearLabel() const;
    // The student's current scholarship: the newest active one.
    std::optional<SppScholarshipModel> beasiswaFor(const QString& studentId) const;
    // "—" without one, "12%" for a percentage (its fraction cut off), else "Rp 150.000".
    QString beasiswaText(const QString& studentId) const;
    int withScholarship() const;
    // "arsip_kurang_mampu_2025.pdf".
    QString fileName() const;
};

// The low-income students among `students`, of class `classId` when given, by class name (none
// first) and then by lower-cased name.
QList<StudentModel> lowIncomeRows(const QList<StudentModel>& students, const std::optional<QString>& classId);

// Loads the bundled Roboto faces (a face that cannot be read fails) and draws the register
// printed on `printed`, signed by `signer`.
QCoro::Task<QByteArray> kurangMampuPdf(LowIncomeRegister list, QString signer, QDate printed,
                                       QString fontFolder = QStringLiteral(":/fonts"));
