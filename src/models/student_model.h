#pragma once
// A student (rows of `students`, optionally with the embedded class row `classes`). Names and
// places of birth are shown in title case.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class StudentModel {
public:
    QString id;
    QString nis;
    std::optional<QString> nisn;
    QString fullName;
    std::optional<QString> gender; // "L" or "P"
    QString tempatTanggalLahir;
    std::optional<QString> classId;
    std::optional<QString> parentContact;
    std::optional<QString> address;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> className;
    std::optional<QString> classCode;
    std::optional<int> grade;
    std::optional<double> sppAmount;
    // "mampu" or "kurang_mampu"; fromMap supplies "mampu" when the row has none, a record built
    // directly has none unless given.
    std::optional<QString> economicStatus;
    std::optional<QString> economicNote;
    std::optional<QString> quranLevel; // "iqro", "juz_amma", "juz_1" … "juz_30"

    static StudentModel fromMap(const QJsonObject& row, const std::optional<QString>& className = std::nullopt,
                                const std::optional<int>& grade = std::nullopt);
    // The eleven writable keys, leaving out those that are none.
    QJsonObject toMap() const;

    // The NISN when there is one, otherwise the NIS.
    QString identifier() const { return nisn ? *nisn : nis; }
    bool isKurangMampu() const { return economicStatus == QStringLiteral("kurang_mampu"); }
    bool isQuranLevelSet() const { return quranLevel && !quranLevel->isEmpty(); }
    QString quranLevelLabel() const;
    // The 32 levels in order, each {"value", "label"}; a new list on every call.
    static QList<QVariantMap> quranLevelOptions();

    // Title case as names are shown: each word's first letter upper-cased, words with "." or "-"
    // capitalised piece by piece; everything else unchanged.
    static QString toTitleCase(const QString& text);
};
