#pragma once
// A letterhead profile (rows of `institution_profiles`) printed on reports, report cards, cards,
// the teacher sign-in sheet and decrees.
#include <QJsonObject>
#include <QString>
#include <optional>

class InstitutionProfile {
public:
    QString id;
    QString name;
    QString address;
    QString headmasterName;
    QString headmasterNip;
    std::optional<QString> yayasanName;
    std::optional<QString> shortName;
    std::optional<QString> addressArabic;

    static InstitutionProfile fromMap(const QJsonObject& row);
    // The seven writable keys, leaving out those that are none.
    QJsonObject toMap() const;
};
