#include "services/reporting_service.h"

#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>

namespace {

// The hosted service's reply cap: a larger limit is read in pages of this size.
constexpr int kPage = 1000;

} // namespace

ReportingService::ReportingService() : ReportingService(supabase::SupabaseClient::instance()) {}

ReportingService::ReportingService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<BkLayananModel>> ReportingService::getBkKonseling(std::optional<QString> classId, int limit)
{
    QList<BkLayananModel> list;
    // Pages ordered by creation time and then the key, so that no row comes twice past the cap.
    for (int offset = 0; offset < limit;) {
        const int count = std::min(kPage, limit - offset);
        auto query = m_client->from(QStringLiteral("bk_layanan"))
                         .select(QStringLiteral(
                             "*, bk_layanan_siswa!inner(student_id, students!inner(full_name, nis, class_id))"));
        query.inFilter(QStringLiteral("jenis_layanan"), {QStringLiteral("perorangan"), QStringLiteral("kelompok")});
        if (classId)
            query.eq(QStringLiteral("bk_layanan_siswa.students.class_id"), *classId);
        query.order(QStringLiteral("created_at")).order(QStringLiteral("id")).range(offset, offset + count - 1);
        const QJsonArray rows = (co_await query.execute()).toArray();
        for (const QJsonValue& row : rows)
            list.append(BkLayananModel::fromMap(row.toObject()));
        if (rows.size() < count)
            break;
        offset += count;
    }
    co_return list;
}
