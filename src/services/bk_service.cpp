#include "services/bk_service.h"

#include "services/app_exception.h"
#include "supabase/auth_client.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <exception>

namespace {

const QString kSkorsingJoin = QStringLiteral("*, students(full_name, nis, nisn, classes(name))");

QList<SkorsingModel> skorsingRows(const QJsonArray& rows)
{
    QList<SkorsingModel> list;
    list.reserve(rows.size());
    for (const QJsonValue& v : rows)
        list.append(SkorsingModel::fromMap(v.toObject()));
    return list;
}

} // namespace

BkService::BkService() : BkService(supabase::SupabaseClient::instance()) {}

BkService::BkService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<SkorsingModel>> BkService::getSkorsing(bool aktifOnly)
{
    auto query = m_client->from(QStringLiteral("bk_skorsing")).select(kSkorsingJoin);
    if (aktifOnly)
        query.eq(QStringLiteral("status"), QStringLiteral("aktif"));
    query.order(QStringLiteral("tanggal_mulai"));
    co_return skorsingRows(co_await query.fetchAll());
}

QCoro::Task<QList<SkorsingModel>> BkService::getSkorsingAktifForStudents(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return {};
    QList<supabase::FilterValue> ids;
    ids.reserve(studentIds.size());
    for (const QString& id : studentIds)
        ids.append(id);
    auto query = m_client->from(QStringLiteral("bk_skorsing")).select(kSkorsingJoin);
    query.eq(QStringLiteral("status"), QStringLiteral("aktif"))
        .inFilter(QStringLiteral("student_id"), ids)
        .order(QStringLiteral("tanggal_mulai"));
    co_return skorsingRows(co_await query.fetchAll());
}

QCoro::Task<> BkService::selesaiSkorsing(QString id, QDateTime tanggalKembali)
{
    const auto user = m_client->auth().currentUser();
    const QJsonObject values{
        {QStringLiteral("status"), QStringLiteral("selesai")},
        {QStringLiteral("tanggal_kembali"), tanggalKembali.date().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("dikembalikan_oleh"), user ? QJsonValue(user->id) : QJsonValue()},
    };
    try {
        auto query = m_client->from(QStringLiteral("bk_skorsing")).update(values);
        query.eq(QStringLiteral("id"), id);
        co_await query.execute();
    } catch (const supabase::PostgrestException& e) {
        throw AppException(QStringLiteral("Gagal mengubah data: ") + e.message());
    }
}
