// Quran readings, memorisations, whole-juz tahfidz marks, doa items and progress, the Quran level.
#include "services/musrif_service.h"

#include "data/quran_data.h"
#include "services/musrif_service_support.h"
#include "services/write_failures.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Loads and stores the students' Quran records: readings, memorisations, whole-juz marks, doa
// items with their progress, and the level on the student row. Reads build one query and turn its
// rows into models, sets or hashes; writes send their change and turn a failure into a prefixed
// message. Marking a juz is the one operation of several steps: it stores the mark, reads what the
// student already holds and inserts the rest. Taking it back is split over two calls, one for the
// mark and one for the memorisations it added, and neither calls the other.
const QString kMusrifQuranSelect = QStringLiteral("*, students(full_name, nis, nisn)");
// Written into each memorisation that a juz mark adds and matched again when those rows are
// removed. Both sides have to use the same text, and rows already stored under it would no longer
// be found if it changed.
const QString kMusrifTahfidzSource = QStringLiteral("tahfidz");

} // namespace

// ---- Reads -------------------------------------------------------------------------------------------

QCoro::Task<QSet<QString>> MusrifService::getQuranReadingStudentIds(QStringList studentIds)
{
    QSet<QString> readers;
    if (studentIds.isEmpty())
        co_return readers;
    auto query = m_client->from(QStringLiteral("quran_readings")).select(QStringLiteral("student_id, surah"));
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
        .neq(QStringLiteral("surah"), QString());
    // One student may have many readings, so the reply can far exceed the number of ids; the set
    // keeps each id once.
    const QJsonArray rows = co_await query.fetchAll({QStringLiteral("student_id")});
    for (const QJsonValue& row : rows) {
        const QJsonObject r = row.toObject();
        // Tests the surah again on the received row. A null or missing value reads as empty text
        // here, so such a reading never adds its student.
        if (!r.value(QStringLiteral("surah")).toString().isEmpty())
            readers.insert(r.value(QStringLiteral("student_id")).toString());
    }
    co_return readers;
}

QCoro::Task<QList<QuranReadingModel>> MusrifService::getQuranReadingsByStudent(QString studentId)
{
    auto query = m_client->from(QStringLiteral("quran_readings")).select(kMusrifQuranSelect);
    query.eq(QStringLiteral("student_id"), studentId).order(QStringLiteral("date"));
    co_return musrif_detail::records<QuranReadingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QuranReadingModel>> MusrifService::getQuranReadings(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return QList<QuranReadingModel>();
    auto query = m_client->from(QStringLiteral("quran_readings")).select(kMusrifQuranSelect);
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds)).order(QStringLiteral("date"));
    co_return musrif_detail::records<QuranReadingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<QuranReadingModel>> MusrifService::getQuranReadingsByStudentsOnDate(QStringList studentIds,
                                                                                      QDate date)
{
    if (studentIds.isEmpty())
        co_return QList<QuranReadingModel>();
    auto query = m_client->from(QStringLiteral("quran_readings")).select(kMusrifQuranSelect);
    // The rows all carry the same day, so the order by date does not rank them against each other;
    // a caller that needs a sequence has to sort them itself.
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
        .eq(QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd")))
        .order(QStringLiteral("date"));
    co_return musrif_detail::records<QuranReadingModel>(co_await query.fetchAll());
}

QCoro::Task<QList<MemorizationModel>> MusrifService::getMemorizationsByStudent(QString studentId)
{
    auto query = m_client->from(QStringLiteral("memorizations")).select(kMusrifQuranSelect);
    query.eq(QStringLiteral("student_id"), studentId).order(QStringLiteral("date"));
    co_return musrif_detail::records<MemorizationModel>(co_await query.fetchAll());
}

QCoro::Task<QList<MemorizationModel>> MusrifService::getMemorizations(QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return QList<MemorizationModel>();
    auto query = m_client->from(QStringLiteral("memorizations")).select(kMusrifQuranSelect);
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds)).order(QStringLiteral("date"));
    co_return musrif_detail::records<MemorizationModel>(co_await query.fetchAll());
}

QCoro::Task<QSet<int>> MusrifService::getTahfidzJuzForStudent(QString studentId)
{
    auto query = m_client->from(QStringLiteral("tahfidz")).select(QStringLiteral("juz"));
    query.eq(QStringLiteral("student_id"), studentId);
    QSet<int> juz;
    // A single request is enough, since the marks are upserted on student and juz and a student
    // therefore has at most one row per juz.
    const QJsonArray rows = (co_await query.execute()).toArray();
    for (const QJsonValue& row : rows)
        juz.insert(row.toObject().value(QStringLiteral("juz")).toInt());
    co_return juz;
}

QCoro::Task<QList<QJsonObject>> MusrifService::getTahfidzByStudents(QStringList studentIds)
{
    QList<QJsonObject> rows;
    if (studentIds.isEmpty())
        co_return rows;
    auto query = m_client->from(QStringLiteral("tahfidz"))
                     .select(QStringLiteral("*, students(full_name, nis, nisn, classes(name, code))"));
    query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds)).order(QStringLiteral("juz"));
    const QJsonArray found = co_await query.fetchAll();
    for (const QJsonValue& row : found)
        rows << row.toObject();
    co_return rows;
}

QCoro::Task<QList<DoaItemModel>> MusrifService::getDoaItems()
{
    try {
        auto query = m_client->from(QStringLiteral("doa_items")).select();
        // The second order only decides between items of the same category; swapping the two calls
        // would scatter the categories.
        query.order(QStringLiteral("category")).order(QStringLiteral("name"));
        co_return musrif_detail::records<DoaItemModel>(co_await query.fetchAll());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal mengambil data doa: "));
    }
}

QCoro::Task<QHash<QString, QString>> MusrifService::getDoaMemorizationsByStudent(QString studentId)
{
    try {
        auto query = m_client->from(QStringLiteral("doa_memorizations")).select(QStringLiteral("doa_item_id, status"));
        query.eq(QStringLiteral("student_id"), studentId);
        QHash<QString, QString> progress;
        const QJsonArray rows = (co_await query.execute()).toArray();
        for (const QJsonValue& row : rows) {
            const QJsonObject r = row.toObject();
            // Inserting under an id already present replaces its status. An item without a
            // progress row is absent from the hash, so callers have to treat a missing key as not
            // started or not recorded, not as an error.
            progress.insert(r.value(QStringLiteral("doa_item_id")).toString(),
                            r.value(QStringLiteral("status")).toString());
        }
        co_return progress;
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal mengambil progres doa: "));
    }
}

QCoro::Task<QList<DoaMemorizationModel>> MusrifService::getDoaMemorizationsByStudents(QStringList studentIds)
{
    // Answered before the try block, as no request is made that could fail.
    if (studentIds.isEmpty())
        co_return QList<DoaMemorizationModel>();
    try {
        auto query = m_client->from(QStringLiteral("doa_memorizations"))
                         .select(QStringLiteral("*, students(full_name), doa_items(name, category)"));
        query.inFilter(QStringLiteral("student_id"), musrif_detail::idValues(studentIds))
            .order(QStringLiteral("created_at"));
        co_return musrif_detail::records<DoaMemorizationModel>(co_await query.fetchAll());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal mengambil progres doa: "));
    }
}

// ---- Writes ------------------------------------------------------------------------------------------

QCoro::Task<QuranReadingModel> MusrifService::saveQuranReading(QuranReadingModel reading)
{
    try {
        // The empty id is what tells a new reading from a stored one. The record is returned as it
        // was passed in, so after an insert its id is still empty, and saving that same record
        // again would take the insert branch a second time.
        if (reading.id.isEmpty()) {
            co_await m_client->from(QStringLiteral("quran_readings")).insert(reading.toMap()).execute();
        } else {
            auto query = m_client->from(QStringLiteral("quran_readings")).update(reading.toMap());
            // The update asks for the ids of the changed rows. An id that matches nothing, or a
            // row the access rules hide, is no error to the backend and just gives an empty list,
            // which requireWritten turns into a failure.
            query.eq(QStringLiteral("id"), reading.id).select(QStringLiteral("id"));
            requireWritten(co_await query.execute());
        }
    } catch (...) {
        musrif_detail::rethrowWrite(kSaveFailed);
    }
    co_return reading;
}

QCoro::Task<> MusrifService::deleteQuranReading(QString readingId)
{
    try {
        auto query = m_client->from(QStringLiteral("quran_readings")).delete_();
        // As with the update, the returned id is the only sign that a row was really deleted;
        // deleting the same reading twice fails the second time.
        query.eq(QStringLiteral("id"), readingId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<> MusrifService::createMemorization(MemorizationModel memorization)
{
    try {
        // No row check is needed for an insert: the database reports a refused insert as an error,
        // whereas an update or delete of a hidden row passes silently.
        co_await m_client->from(QStringLiteral("memorizations")).insert(memorization.toMap()).execute();
    } catch (...) {
        musrif_detail::rethrowWrite(QStringLiteral("Gagal menambah data: "));
    }
}

QCoro::Task<> MusrifService::deleteMemorization(QString memorizationId)
{
    try {
        auto query = m_client->from(QStringLiteral("memorizations")).delete_();
        query.eq(QStringLiteral("id"), memorizationId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

// Works in three steps: store the mark, collect what the student already holds of the juz, insert
// the segments still missing. With segments of ayat 1-7 and 1-141 and a stored memorisation
// covering the first, only one row is added, from 1 to 141.
QCoro::Task<> MusrifService::markTahfidzWithMemorizations(QString studentId, int juz, std::optional<QString> markedBy)
{
    // The method waits several times and needs the client after each wait. The copy lives in the
    // coroutine's frame, so the work can go on even if the service object it was called on is
    // destroyed meanwhile.
    MusrifService self = *this;
    try {
        const QJsonValue marker = markedBy ? QJsonValue(*markedBy) : QJsonValue();
        // The conflict target is the pair of student and juz, so marking a juz again updates its
        // row, including marked_by, instead of adding a second one. The mark comes first: a later
        // failure leaves a mark with too few memorisations, never added memorisations without a
        // mark.
        co_await self.m_client->from(QStringLiteral("tahfidz"))
            .upsert(QJsonObject{{QStringLiteral("student_id"), studentId},
                                {QStringLiteral("juz"), juz},
                                {QStringLiteral("marked_by"), marker}},
                    QStringLiteral("student_id, juz"))
            .execute();
        auto held =
            self.m_client->from(QStringLiteral("memorizations")).select(QStringLiteral("surah, from_ayat, to_ayat"));
        // Rows of every source are read, entered by hand or added by an earlier mark, so neither
        // kind is inserted again.
        held.eq(QStringLiteral("student_id"), studentId).eq(QStringLiteral("juz"), QString::number(juz));
        MemorizationCoverage coverage;
        const QJsonArray rows = co_await held.fetchAll({QStringLiteral("id")});
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            coverage.add(juz, row.value(QStringLiteral("surah")).toString(),
                         row.value(QStringLiteral("from_ayat")).toInt(), row.value(QStringLiteral("to_ayat")).toInt());
        }
        // Taken once before the loop, so that all rows of one mark carry the same day even if the
        // inserts run past midnight.
        const QString today = platform::Services::clock().currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The rows carry their source, so that taking the mark back removes these alone.
        for (const SurahInfo& segment : coverage.missingSegments(juz)) {
            co_await self.m_client->from(QStringLiteral("memorizations"))
                .insert(QJsonObject{{QStringLiteral("student_id"), studentId},
                                    {QStringLiteral("juz"), juz},
                                    {QStringLiteral("surah"), segment.name},
                                    {QStringLiteral("from_ayat"), segment.startAyat},
                                    {QStringLiteral("to_ayat"), segment.endAyat},
                                    {QStringLiteral("date"), today},
                                    {QStringLiteral("source"), kMusrifTahfidzSource},
                                    {QStringLiteral("created_by"), marker}})
                .execute();
        }
    } catch (...) {
        musrif_detail::rethrowWrite(kSaveFailed);
    }
}

// Removes only the mark; the memorisations added with it stay until removeMemorizationsForJuz is
// called. A juz that is not marked gives no deleted row and so fails.
QCoro::Task<> MusrifService::unmarkTahfidz(QString studentId, int juz)
{
    try {
        auto query = m_client->from(QStringLiteral("tahfidz")).delete_();
        query.eq(QStringLiteral("student_id"), studentId)
            .eq(QStringLiteral("juz"), QString::number(juz))
            .select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<> MusrifService::removeMemorizationsForJuz(QString studentId, int juz)
{
    try {
        auto query = m_client->from(QStringLiteral("memorizations")).delete_();
        query.eq(QStringLiteral("student_id"), studentId)
            .eq(QStringLiteral("juz"), QString::number(juz))
            .eq(QStringLiteral("source"), kMusrifTahfidzSource);
        // No row check here, unlike in unmarkTahfidz: when the mark added nothing because
        // everything was already covered, there is nothing to delete and that is a success.
        co_await query.execute();
    } catch (...) {
        musrif_detail::rethrowWrite(kDeleteFailed);
    }
}

QCoro::Task<DoaItemModel> MusrifService::createDoaItem(QString name, QString category,
                                                       std::optional<QString> description,
                                                       std::optional<QString> createdBy)
{
    try {
        auto query = m_client->from(QStringLiteral("doa_items"))
                         .insert(QJsonObject{
                             {QStringLiteral("name"), name},
                             {QStringLiteral("category"), category},
                             {QStringLiteral("description"), description ? QJsonValue(*description) : QJsonValue()},
                             {QStringLiteral("created_by"), createdBy ? QJsonValue(*createdBy) : QJsonValue()}});
        // Asks for the stored row back as one object rather than a list, which toObject below
        // depends on; the answer thus carries the values the database filled in, such as the id.
        query.select().single();
        co_return DoaItemModel::fromMap((co_await query.execute()).toObject());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal menambah doa: "));
    }
}

QCoro::Task<> MusrifService::deleteDoaItem(QString doaItemId)
{
    try {
        auto query = m_client->from(QStringLiteral("doa_items")).delete_();
        query.eq(QStringLiteral("id"), doaItemId).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal menghapus doa: "));
    }
}

QCoro::Task<> MusrifService::setDoaMemorization(QString studentId, QString doaItemId, QString status,
                                                std::optional<QString> createdBy)
{
    try {
        // Keyed on student and item, so a new status replaces the old one instead of adding a row.
        // The null for the notes is sent on purpose: a column left out would keep its earlier text
        // on an update.
        co_await m_client->from(QStringLiteral("doa_memorizations"))
            .upsert(QJsonObject{{QStringLiteral("student_id"), studentId},
                                {QStringLiteral("doa_item_id"), doaItemId},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("notes"), QJsonValue()},
                                {QStringLiteral("created_by"), createdBy ? QJsonValue(*createdBy) : QJsonValue()}},
                    QStringLiteral("student_id, doa_item_id"))
            .execute();
    } catch (...) {
        musrif_detail::rethrowBackend(QStringLiteral("Gagal menyimpan progres doa: "));
    }
}

QCoro::Task<> MusrifService::updateStudentQuranLevel(QString studentId, QString level)
{
    try {
        auto query = m_client->from(QStringLiteral("students")).update({{QStringLiteral("quran_level"), level}});
        query.eq(QStringLiteral("id"), studentId).select(QStringLiteral("id"));
        // An unknown or hidden student changes no row, and this check makes that a failure rather
        // than a silent success.
        requireWritten(co_await query.execute());
    } catch (...) {
        musrif_detail::rethrowWrite(kUpdateFailed);
    }
}
