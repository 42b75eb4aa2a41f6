#include "models/doa_model.h"

#include "models/row_reader.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QStringList>
#include <utility>

DoaItemModel DoaItemModel::fromMap(const QJsonObject& row)
{
    DoaItemModel d;
    d.id = row::requireText(row, QStringLiteral("id"));
    d.name = row::requireText(row, QStringLiteral("name"));
    d.category = row::textOr(row, QStringLiteral("category"), QStringLiteral("lainnya"));
    d.description = row::optText(row, QStringLiteral("description"));
    return d;
}

namespace {

// The doa categories in the order the choosers list them, with their labels.
const std::pair<const char*, const char*> kDoaCategories[] = {{"doa_selesai_sholat", "Doa Selesai Sholat"},
                                                              {"dzikir", "Dzikir"},
                                                              {"yasin", "Yasin"},
                                                              {"hafalan_lain", "Hafalan Lain"},
                                                              {"lainnya", "Lainnya"}};

} // namespace

QString DoaItemModel::categoryLabel() const
{
    for (const auto& [key, label] : kDoaCategories)
        if (category == QLatin1String(key))
            return QString::fromUtf8(label);
    return QStringLiteral("Lainnya");
}

QStringList DoaItemModel::categories()
{
    QStringList keys;
    for (const auto& entry : kDoaCategories)
        keys << QString::fromUtf8(entry.first);
    return keys;
}

DoaMemorizationModel DoaMemorizationModel::fromMap(const QJsonObject& row)
{
    DoaMemorizationModel m;
    m.id = row::requireText(row, QStringLiteral("id"));
    m.studentId = row::requireText(row, QStringLiteral("student_id"));
    m.doaItemId = row::requireText(row, QStringLiteral("doa_item_id"));
    m.status = row::textOr(row, QStringLiteral("status"), QStringLiteral("belum"));
    const auto dateText = row::optText(row, QStringLiteral("date"));
    const QDateTime date = dateText ? row::parseDateTime(*dateText) : QDateTime();
    m.date = date.isValid() ? date.toLocalTime() : platform::Services::clock().now();
    if (const auto student = row::optObject(row, QStringLiteral("students")))
        m.studentName = row::optText(*student, QStringLiteral("full_name"));
    if (const auto item = row::optObject(row, QStringLiteral("doa_items"))) {
        m.doaName = row::optText(*item, QStringLiteral("name"));
        m.doaCategory = row::optText(*item, QStringLiteral("category"));
    }
    return m;
}
