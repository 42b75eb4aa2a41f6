#pragma once
// The daily duty report as one text with light markup ("*bold*" as messaging applications show
// it): built from what the duty report screen holds, copied to the clipboard as it is and handed
// unchanged to PdfReportService::generatePiketReportPdf, which lays it out line by line. Every line
// ends with a line feed, the last one too. Building it reads its input and changes nothing.
#include "models/class_attendance_report.h"
#include "models/teacher_attendance_model.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct PiketReportInput {
    QDate date;
    QString kegiatanStatus = QStringLiteral("Aman"); // "Aman", "Gangguan" or a draft's stored text
    QString kegiatanCatatan;                         // printed only when the status is not "Aman"
    QList<TeacherAttendanceModel> teachers;          // the day's rows in load order
    // Classes under "Madrasah Tsanawiyah", "Madrasah Aliyah" and "Lainnya", each by grade and name.
    QMap<QString, QList<ClassAttendanceReport>> classesByLevel;
    QMap<QString, QList<int>> missingTimes; // student id → missed lesson periods, ascending
    QHash<QString, QString> prayerAbsences; // class id → what the officer typed for the midday prayer
    QStringList officers;                   // the day's officers in roster order
    QString catatanTambahan;                // section F, left out when blank
};

class PiketReportText {
public:
    static QString build(const PiketReportInput& input);
    // What follows a teacher's name in section B: " — Cuti", " — (HT) " and the missed classes, or
    // the notes when there are any and then the status in capitals (" — Keperluan keluarga — IZIN");
    // with `markup` the status is set in bold ("*IZIN*"). The report and the screen's card both
    // show it, so the card never gives a note in place of the status.
    static QString teacherState(const TeacherAttendanceModel& row, bool markup);
    // Every word capitalised, the rest lower case; runs of spaces stay.
    static QString titleCase(const QString& text);
    // The report's classes grouped under their levels, in the given order within each.
    static QMap<QString, QList<ClassAttendanceReport>> byLevel(const QList<ClassAttendanceReport>& classes);
};
