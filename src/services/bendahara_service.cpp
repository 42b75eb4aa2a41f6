/*
 * Turns the treasurer's operations into PostgREST requests and the JSON replies into records. A
 * read builds a query on m_client, waits for the rows and passes them through the record's
 * fromMap; payments and students are converted on a worker. The price map, the scholarship map and
 * the balance are computed from other reads of the same class. The fee rule is plain arithmetic
 * without a request: classOf supplies the class that effectiveSpp prices, and scholarshipDiscount
 * works on a fee. Writes wait inside a try block and hand a failure to rethrowGuarded with the
 * operation's message prefix.
 */
#include "services/bendahara_service.h"

#include "helpers/app_exception.h"
#include "helpers/fee_calendar.h"
#include "models/row_reader.h"
#include "services/write_failures.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"
#include "toolkit/async.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <exception>

namespace {

// The prefixes end in a colon and a space because the text of the failure is put behind them.
const QString kSppProcessFailed = QStringLiteral("Gagal memproses: ");
const QString kSppInsertFailed = QStringLiteral("Gagal menambah data: ");

// Converts the rows one by one in the order received. An element that is not an object reaches
// fromMap as an empty object, so what happens to it is decided by the record's reader.
template <typename Record> QList<Record> feeRecords(const QJsonArray& rows)
{
    QList<Record> records;
    records.reserve(rows.size());
    for (const QJsonValue& row : rows)
        records << Record::fromMap(row.toObject());
    return records;
}

// A year of the school's payments, or its whole register, runs to thousands of rows: they are read
// into records on a worker, so the interface keeps turning meanwhile.
template <typename Record> QCoro::Task<QList<Record>> feeRecordsOnWorker(QJsonArray rows)
{
    // The array is moved into the closure, so the worker reads data it owns and shares nothing
    // with this coroutine while it is suspended.
    co_return co_await toolkit::runOnWorker([rows = std::move(rows)] { return feeRecords<Record>(rows); });
}

// The day as the device's user sees it. The conversion to local time must come before date():
// 2026-01-04 18:00 UTC is 2026-01-05 on a device at +07:00.
QString feeIsoDay(const QDateTime& moment)
{
    return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// The device's present moment with its offset, as a point in time travels.
QString feeNowWithOffset()
{
    // Qt writes no offset for a plain local time, so the moment is first turned into one with a
    // fixed offset. The text then reads like 2026-01-05T08:30:00.000+07:00 and means the same
    // instant wherever it is parsed.
    const QDateTime now = platform::Services::clock().now().toLocalTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The acting user's id as the actor columns take it (the database stamps the session's own).
std::optional<QString> feeActor(const QString& userId)
{
    return userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
}

// Builds the row for both upsertPayment and upsertPayments, so single and bulk saves store the
// same columns. An unpaid row carries paid_at as an explicit null instead of leaving it out, which
// clears the time of an earlier payment when the row is overwritten. The amount is stored as
// given, whatever `paid` says.
QJsonObject feePaymentRow(const QString& studentId, int year, int month, double amount, bool paid, bool locked)
{
    return {
        {QStringLiteral("student_id"), studentId},
        {QStringLiteral("year"), year},
        {QStringLiteral("month"), month},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("paid"), paid},
        {QStringLiteral("locked"), locked},
        {QStringLiteral("paid_at"), paid ? QJsonValue(feeNowWithOffset()) : QJsonValue()},
    };
}

} // namespace

// Delegates to the constructor below with the process-wide client; passing a client explicitly
// lets the service run against another one.
BendaharaService::BendaharaService() : BendaharaService(supabase::SupabaseClient::instance()) {}

BendaharaService::BendaharaService(supabase::SupabaseClient& client) : m_client(&client) {}

// ---- Reads --------------------------------------------------------------------------------------

QCoro::Task<QList<SppSettingModel>> BendaharaService::getSppSettings()
{
    // No direction is given to order(), which here means descending; the newest-first reads below
    // rest on the same default.
    auto query = m_client->from(QStringLiteral("spp_settings")).select();
    query.order(QStringLiteral("grade"));
    co_return feeRecords<SppSettingModel>(co_await query.fetchAll());
}

QCoro::Task<QMap<int, double>> BendaharaService::getSppSettingsMap()
{
    QMap<int, double> prices;
    for (const SppSettingModel& setting : co_await getSppSettings())
        prices.insert(setting.grade, setting.amount);
    co_return prices;
}

QCoro::Task<QList<SppPaymentModel>> BendaharaService::getPayments(int year, std::optional<QString> classId)
{
    // The inner join is what makes the class filter work on payments. With an ordinary embed,
    // PostgREST would apply the filter to the embedded student alone and still return the payments
    // of other classes.
    auto query = m_client->from(QStringLiteral("spp_payments"))
                     .select(classId ? QStringLiteral("*, students!inner(class_id)") : QStringLiteral("*"));
    query.eq(QStringLiteral("year"), year);
    if (classId)
        query.eq(QStringLiteral("students.class_id"), *classId);
    co_return co_await feeRecordsOnWorker<SppPaymentModel>(co_await query.fetchAll());
}

QCoro::Task<QList<SppScholarshipModel>> BendaharaService::getScholarships(std::optional<bool> active)
{
    auto query = m_client->from(QStringLiteral("spp_scholarships")).select();
    if (active)
        query.eq(QStringLiteral("active"), *active);
    query.order(QStringLiteral("created_at"));
    co_return feeRecords<SppScholarshipModel>(co_await query.fetchAll());
}

QCoro::Task<QHash<QString, SppScholarshipModel>> BendaharaService::getScholarshipMapByStudent()
{
    // The nested read runs on this copy, which lives in the coroutine's frame, so it does not
    // depend on the caller's service object while it waits.
    BendaharaService self = *this;
    QHash<QString, SppScholarshipModel> byStudent;
    // Newest first: the first one seen of a student is the current one.
    for (const SppScholarshipModel& s : co_await self.getScholarships(true))
        if (!byStudent.contains(s.studentId))
            byStudent.insert(s.studentId, s);
    co_return byStudent;
}

QCoro::Task<QList<StudentModel>> BendaharaService::getStudentsWithClass(StudentFilter filter)
{
    // The class is embedded with an outer join, so a student without a class is still returned,
    // with a null in place of the class.
    auto query =
        m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code, grade, spp_amount)"));
    if (filter.classId)
        query.eq(QStringLiteral("class_id"), *filter.classId);
    if (filter.economicStatus)
        query.eq(QStringLiteral("economic_status"), *filter.economicStatus);
    query.order(QStringLiteral("full_name"));
    QJsonArray rows = co_await query.fetchAll();
    // The school's register is read into records, and ordered, on a worker (see feeRecordsOnWorker).
    co_return co_await toolkit::runOnWorker([rows = std::move(rows)] {
        QList<StudentModel> students;
        students.reserve(rows.size());
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            // Both stay unset when the row has no class, and the student is still added to the
            // list.
            std::optional<QString> className;
            std::optional<int> grade;
            if (const auto klass = row::optObject(row, QStringLiteral("classes"))) {
                className = row::optText(*klass, QStringLiteral("name"));
                grade = row::optInt(*klass, QStringLiteral("grade"));
            }
            students << StudentModel::fromMap(row, className, grade);
        }
        // This sort decides the final order, not the one requested from the backend. "ani" and
        // "Ani" compare as equal, and the stable sort leaves such pairs in the order they arrived.
        std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
            return a.fullName.toLower() < b.fullName.toLower();
        });
        return students;
    });
}

QCoro::Task<QList<BendaharaTransactionModel>> BendaharaService::getTransactionsSafe(std::optional<QDateTime> from,
                                                                                    std::optional<QDateTime> to,
                                                                                    std::optional<QString> type)
{
    auto query = m_client->from(QStringLiteral("bendahara_transactions")).select();
    // The bounds are whole local days, since feeIsoDay drops the time: a `from` of 15:00 also
    // takes in entries dated that same day. A bound that is not given adds no condition.
    if (from)
        query.gte(QStringLiteral("tx_date"), feeIsoDay(*from));
    if (to)
        query.lte(QStringLiteral("tx_date"), feeIsoDay(*to));
    if (type)
        query.eq(QStringLiteral("type"), *type);
    query.order(QStringLiteral("tx_date"));
    co_return feeRecords<BendaharaTransactionModel>(co_await query.fetchAll());
}

QCoro::Task<double> BendaharaService::getBalance()
{
    // Two reads follow one another, and the second starts after a suspension. It runs on this
    // copy, so the caller's object may be gone by then.
    BendaharaService self = *this;
    // Income of 500000 and 250000 with an expense of 100000 gives 650000. Entries of a type other
    // than the two read here do not count, and an empty ledger gives 0.
    double balance = 0;
    for (const BendaharaTransactionModel& t :
         co_await self.getTransactionsSafe(std::nullopt, std::nullopt, QStringLiteral("masuk")))
        balance += t.amount;
    for (const BendaharaTransactionModel& t :
         co_await self.getTransactionsSafe(std::nullopt, std::nullopt, QStringLiteral("keluar")))
        balance -= t.amount;
    co_return balance;
}

// Takes the date in the moment's own time zone, without the conversion to local time that
// feeIsoDay makes.
int BendaharaService::getCurrentAcademicYear(const QDateTime& moment) { return academicStartYear(moment.date()); }

// ---- The fee rule ------------------------------------------------------------------------------

double BendaharaService::effectiveSpp(const ClassModel& klass, const QMap<int, double>& prices)
{
    // Tests whether a fee is set, not whether it is above zero, so a class with a fee of 0 pays
    // nothing and does not fall through to the grade's price.
    if (klass.sppAmount)
        return *klass.sppAmount;
    if (klass.grade && prices.contains(*klass.grade))
        return prices.value(*klass.grade);
    if (prices.isEmpty())
        return 0;
    // Reached when the class has no grade or its grade has no price. With prices of 100000 for
    // grade 7 and 200000 for grade 8, a class of grade 9 is charged 150000. The empty map was
    // handled above, so the division has a divisor of at least 1.
    double sum = 0;
    for (double price : prices)
        sum += price;
    return sum / double(prices.size());
}

// A student without a class gives an empty id and name. With grade and fee unset as well,
// effectiveSpp goes on to the mean of the prices.
ClassModel BendaharaService::classOf(const StudentModel& student)
{
    ClassModel klass;
    klass.id = student.classId.value_or(QString());
    klass.name = student.className.value_or(QString());
    klass.grade = student.grade;
    klass.sppAmount = student.sppAmount;
    return klass;
}

double BendaharaService::scholarshipDiscount(const SppScholarshipModel& scholarship, double fee)
{
    if (!scholarship.active)
        return 0;
    // With a fee of 200000, 25 percent takes off 50000, while a fixed 300000 is cut to 200000 by
    // the clamp below.
    const double discount = scholarship.isPercent() ? fee * (scholarship.value / 100.0) : scholarship.value;
    // A negative value gives no discount instead of raising the fee. The inner max keeps the upper
    // bound from falling below 0, because std::clamp is undefined when its bounds are reversed.
    return std::clamp(discount, 0.0, std::max(fee, 0.0));
}

// ---- Writes -------------------------------------------------------------------------------------

QCoro::Task<> BendaharaService::upsertSppSetting(int grade, QString userId, double amount)
{
    try {
        const QJsonObject row{{QStringLiteral("grade"), grade},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("updated_by"), row::toJson(feeActor(userId))}};
        // The grade is the conflict key: saving a price for a grade that has one overwrites that
        // row. PostgreSQL accepts such a key only when a unique constraint covers it.
        co_await m_client->from(QStringLiteral("spp_settings")).upsert(row, QStringLiteral("grade")).execute();
    } catch (...) {
        // Receives no exception as an argument and works on the one being handled, so it has to be
        // called from inside the catch block.
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BendaharaService::upsertPayment(QString studentId, int year, int month, double amount, bool paid,
                                              bool locked)
{
    try {
        co_await m_client->from(QStringLiteral("spp_payments"))
            .upsert(feePaymentRow(studentId, year, month, amount, paid, locked),
                    QStringLiteral("student_id,year,month"))
            .execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BendaharaService::upsertPayments(int year, QList<SppPaymentWrite> payments)
{
    // Nothing to store, so no request is sent.
    if (payments.isEmpty())
        co_return;
    try {
        // A student and month may occur only once in the list: PostgreSQL refuses an upsert that
        // would touch the same row twice, and the whole request fails with it.
        QJsonArray rows;
        for (const SppPaymentWrite& p : payments)
            rows.append(feePaymentRow(p.studentId, year, p.month, p.amount, p.paid, p.locked));
        co_await m_client->from(QStringLiteral("spp_payments"))
            .upsert(rows, QStringLiteral("student_id,year,month"))
            .execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BendaharaService::upsertScholarship(SppScholarshipModel scholarship, QString userId)
{
    try {
        // Set on updates too, so the acting user replaces the creator held in the record. The
        // parameter is a copy, and the caller's record stays as it was.
        scholarship.createdBy = feeActor(userId);
        QJsonObject row = scholarship.toMap();
        // A new scholarship is sent without an id key, so there is no existing row for it to
        // conflict with and it is inserted.
        if (!scholarship.id.isEmpty())
            row.insert(QStringLiteral("id"), scholarship.id);
        co_await m_client->from(QStringLiteral("spp_scholarships")).upsert(row, QStringLiteral("id")).execute();
    } catch (...) {
        rethrowGuarded(kSaveFailed);
    }
}

QCoro::Task<> BendaharaService::deleteScholarship(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("spp_scholarships")).delete_();
        // Asking for the id makes the delete return the rows it removed. Without that the reply
        // would be empty even after a successful delete, and requireWritten could not tell the two
        // apart.
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<> BendaharaService::createTransaction(BendaharaTransactionModel entry, QString userId)
{
    try {
        entry.createdBy = feeActor(userId);
        // A plain insert without a conflict key, so an entry is not merged into an existing one as
        // payments are.
        co_await m_client->from(QStringLiteral("bendahara_transactions")).insert(entry.toMap()).execute();
    } catch (...) {
        rethrowGuarded(kSppInsertFailed);
    }
}

QCoro::Task<> BendaharaService::deleteTransaction(QString id)
{
    try {
        auto query = m_client->from(QStringLiteral("bendahara_transactions")).delete_();
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<> BendaharaService::resetTransactions()
{
    try {
        auto query = m_client->from(QStringLiteral("bendahara_transactions")).delete_();
        // The date condition covers the ledger from 2000 on and leaves earlier entries in place.
        // The reply is not checked for rows, because clearing an empty ledger is no failure.
        query.gte(QStringLiteral("tx_date"), QStringLiteral("2000-01-01"));
        co_await query.execute();
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<> BendaharaService::resetSppPayments()
{
    try {
        auto query = m_client->from(QStringLiteral("spp_payments")).delete_();
        // Matches payments of any year from 0 up. As above, finding none is accepted.
        query.gte(QStringLiteral("year"), 0);
        co_await query.execute();
    } catch (...) {
        rethrowGuarded(kDeleteFailed);
    }
}

QCoro::Task<> BendaharaService::syncSppTransaction(int year, QString classId, int month, bool onlyIfExists)
{
    try {
        // The keys are the argument names of the database function and must match them exactly.
        // Since the function works from stored payments, save those first and call this
        // afterwards.
        const QJsonObject params{
            {QStringLiteral("p_class_id"), classId},
            {QStringLiteral("p_year"), year},
            {QStringLiteral("p_month"), month},
            {QStringLiteral("p_only_if_exists"), onlyIfExists},
        };
        co_await m_client->rpc(QStringLiteral("sync_spp_posting"), params).execute();
    } catch (...) {
        rethrowGuarded(kSppProcessFailed);
    }
}
