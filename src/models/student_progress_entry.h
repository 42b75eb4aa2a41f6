#pragma once
// One student's summary of a semester for the progress report to the parents: the seven kinds of
// not being fully present, achievements and misconduct of the period, counselling notes with the
// highest warning, and late returns from leave; graded by a fixed rubric on Kehadiran,
// Kedisiplinan, Prestasi and Perilaku, with a closing message.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AttendanceModel;
class BkLayananModel;
class PermissionRequestModel;
class StudentModel;
class StudentRecordModel;

class StudentProgressEntry {
public:
    QString studentId;
    QString name;
    QString nis;
    QString nisn; // "" when the student has none
    qint64 htCount = 0;
    qint64 sakitCount = 0;
    qint64 izinCount = 0;
    qint64 alphaCount = 0; // "absen" and any status not counted elsewhere
    qint64 pulangSakitCount = 0;
    qint64 pulangIzinCount = 0;
    qint64 skorCount = 0;
    qint64 prestasiCount = 0;
    QStringList recentPrestasi; // at most 3, newest first: "<title> (<dd/MM>)"
    qint64 pelanggaranCount = 0;
    qint64 bkCount = 0;
    QStringList bkNotes; // at most 3, in the order the records were given
    std::optional<QString> topPeringatan;
    qint64 lateCount = 0;
    qint64 lateMinutes = 0;

    // One row of the rubric.
    struct Grade {
        QString category;
        QString capaian;
        QString predikat;
        friend bool operator==(const Grade&, const Grade&) = default;
    };

    // The entries of `students` over the period [firstDay, lastDay] (both included), sorted by
    // name without regard to letter case. Counselling records are taken in the order given (their
    // notes are listed in it). Makes no backend call and accepts any combination of inputs.
    static QList<StudentProgressEntry> aggregate(const QList<StudentModel>& students, const QDate& firstDay,
                                                 const QDate& lastDay, const QList<AttendanceModel>& attendance,
                                                 const QList<StudentRecordModel>& records,
                                                 const QList<PermissionRequestModel>& permissions,
                                                 const QList<BkLayananModel>& counselling);

    // The seven attendance counts added up.
    qint64 absensiTotal() const;

    QString kehadiranPredikat() const;
    QString kehadiranCapaian() const;
    QString kedisiplinanCapaian() const;
    QString prestasiCapaian() const;
    QString perilakuPredikat() const;
    QString perilakuCapaian() const;
    // Kehadiran, Kedisiplinan, Prestasi, Perilaku.
    QList<Grade> grades() const;
    // Every category "Sangat Baik" or "Baik".
    bool isPraised() const;
    // "1 jam 15 mnt", "45 mnt", "2 jam"; without minutes "<n>x", or "-" without late returns.
    QString lateText() const;
    // The closing message to the parents for the semester label (such as "Ganjil 2024/2025").
    QString conclusion(const QString& semesterLabel) const;

    // The level of a warning key: "peringatan" 0, "sp1" 1, "sp2" 2, "sp3" and "skor" 3, "do" 4,
    // any other non-empty text 2; none for an empty or missing key (no warning).
    static std::optional<int> peringatanLevel(const std::optional<QString>& key);
    // The rank of a predicate word: "Sangat Baik" 3, "Baik" 2, "Cukup" 1, "Kurang" 0; -1 otherwise.
    static int predikatRank(const QString& predikat);
    // The text unchanged up to 70 characters; else its first 67 and "...".
    static QString clip(const QString& text);
    // Whether the calendar date of `time` lies within [firstDay, lastDay].
    static bool inRange(const QDateTime& time, const QDate& firstDay, const QDate& lastDay);

    static const QString kSangatBaik;
    static const QString kBaik;
    static const QString kCukup;
    static const QString kKurang;
};
