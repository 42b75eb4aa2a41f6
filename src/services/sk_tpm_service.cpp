/*
 * Keeps decree records in one backend table: lists them, inserts, updates and deletes them, and
 * prepares an unsaved copy for the next period. Records cross the boundary through SkTpmDoc's
 * toMap and fromMap, so the column set is decided there and not here. Update and delete ask for
 * the touched ids back and pass the reply to requireWritten. The client reference is the one
 * state, and copyAsNew needs only the clock.
 */
#include "services/sk_tpm_service.h"

#include "models/row_reader.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "services/write_failures.h"
#include "supabase/auth_client.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString kDecreeTable = QStringLiteral("sk_tpm_docs");

} // namespace

SkTpmService::SkTpmService() : SkTpmService(supabase::SupabaseClient::instance()) {}

SkTpmService::SkTpmService(supabase::SupabaseClient& client) : m_client(&client) {}

QCoro::Task<QList<SkTpmDoc>> SkTpmService::getDocs()
{
    auto query = m_client->from(kDecreeTable).select(QStringLiteral("*"));
    query.order(QStringLiteral("tahun")).order(QStringLiteral("created_at"));
    const QJsonArray rows = co_await query.fetchAll();
    QList<SkTpmDoc> docs;
    docs.reserve(rows.size());
    for (const QJsonValue& row : rows)
        docs << SkTpmDoc::fromMap(row.toObject());
    co_return docs;
}

QCoro::Task<QString> SkTpmService::createDoc(SkTpmDoc doc)
{
    QJsonObject row = doc.toMap();
    // The column is left out of the row altogether when nobody is signed in, rather than sent
    // empty.
    if (const auto user = m_client->auth().currentUser())
        row.insert(QStringLiteral("created_by"), user->id);
    auto query = m_client->from(kDecreeTable).insert(row);
    query.select(QStringLiteral("id")).single();
    const QJsonValue inserted = co_await query.execute();
    co_return row::requireText(inserted.toObject(), QStringLiteral("id"));
}

QCoro::Task<> SkTpmService::updateDoc(QString id, SkTpmDoc doc)
{
    auto query = m_client->from(kDecreeTable).update(doc.toMap());
    // Selecting the id makes the backend return the rows it changed, which gives requireWritten
    // something to judge the write by.
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> SkTpmService::deleteDoc(QString id)
{
    auto query = m_client->from(kDecreeTable).delete_();
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

SkTpmDoc SkTpmService::copyAsNew(const SkTpmDoc& doc)
{
    SkTpmDoc copy = doc; // QList copies share nothing a later change could reach
    copy.id.clear();
    copy.nomor.clear();
    copy.periode.clear();
    copy.tahun = platform::Services::clock().currentDate().year();
    copy.tanggalDitetapkan.reset();
    copy.tanggalMusyawarah.reset();
    return copy;
}
