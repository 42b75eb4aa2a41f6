#pragma once
// Indonesia's provinces and, for each, its cities and regencies: what the study plan's school
// location and campus location choose from, stored as the names themselves.
#include <QList>
#include <QString>
#include <QStringList>

struct IndonesiaProvince {
    QString name;
    QStringList regencies; // "Kota …" names, then "Kab. …" names
};

const QList<IndonesiaProvince>& indonesiaProvinces();
// The province names in order.
QStringList indonesiaProvinceNames();
// The cities and regencies of `province`; none for a name outside the list.
QStringList indonesiaRegenciesOf(const QString& province);
