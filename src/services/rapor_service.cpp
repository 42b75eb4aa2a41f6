/*
 * Reads and writes report-card configurations and their manual parts over PostgREST, and assembles
 * the finished card data from grades, contracts, attendance and those parts. buildRapor and
 * buildRoster both run through _assemble, which walks the configured subject lines and computes a
 * score and a class average for each. A GradeBook passed along holds what has been fetched, so a
 * roster asks for a subject's grades and contract once. Copies of the service share one logo
 * cache, and the building and saving coroutines work on such a copy, because the caller's object
 * may be gone when they resume. Many writes ask for the changed rows back and hand them to
 * requireWritten.
 */
#include "services/rapor_service.h"

#include "helpers/app_exception.h"
#include "services/admin_service.h"
#include "services/guru_mapel_service.h"
#include "services/storage_service.h"
#include "services/write_failures.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/postgrest_filter_builder.h"
#include "supabase/postgrest_query_builder.h"
#include "supabase/supabase_client.h"
#include "supabase/supabase_exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <exception>

namespace {

// Also selected after an insert or update, so that a saved configuration comes back with its class
// and institution embedded, like one from getConfigs. _assemble takes the card's profile from
// there.
const QString kConfigColumns = QStringLiteral("*, classes(name, grade), institution_profiles(*)");

template <typename Model> QList<Model> raporRowsOf(const QJsonArray& rows)
{
    QList<Model> records;
    records.reserve(rows.size());
    for (const QJsonValue& row : rows)
        records << Model::fromMap(row.toObject());
    return records;
}

// Inside a catch block: a backend refusal becomes `prefix` and its message, other exceptions pass,
// anything else thrown becomes "Terjadi kesalahan: ".
[[noreturn]] void rethrowSave(const QString& prefix)
{
    try {
        // Throws the exception being handled once more so that the clauses below can sort it by
        // type. Called outside a catch block there is nothing to rethrow and the program would
        // terminate.
        throw;
    } catch (const supabase::PostgrestException& e) {
        throw AppException(prefix, e.message());
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw AppException(QStringLiteral("Terjadi kesalahan: "), QStringLiteral("kegagalan tak dikenal"));
    }
}

// A refusal that names the "activities" column: a backend whose table predates it.
bool namesActivities(const supabase::PostgrestException& e)
{
    // Message and code are searched together and in lower case, so the column is found however the
    // backend spells it.
    return (e.backendMessage() + QLatin1Char(' ') + e.code()).toLower().contains(QStringLiteral("activities"));
}

// An empty list gives 0 rather than a division by zero. _weightedFinal relies on this: a kind of
// grade without entries counts as 0.
double raporMean(const QList<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / double(values.size());
}

} // namespace

RaporService::RaporService() : RaporService(supabase::SupabaseClient::instance()) {}

// The logo cache is a shared pointer to an optional, so that copies of the service see a logo
// loaded by any one of them.
RaporService::RaporService(supabase::SupabaseClient& client)
    : m_client(&client)
    , m_logo(std::make_shared<std::optional<QByteArray>>())
{
}

// ---- configurations ---------------------------------------------------------------------------------

QCoro::Task<QList<RaporConfig>> RaporService::getConfigs()
{
    auto query = m_client->from(QStringLiteral("rapor_configs")).select(kConfigColumns);
    query.order(QStringLiteral("academic_year")).order(QStringLiteral("semester"));
    co_return raporRowsOf<RaporConfig>(co_await query.fetchAll());
}

QCoro::Task<RaporConfig> RaporService::_upsertConfig(RaporConfig config, QString createdBy, bool withActivities)
{
    // `withActivities` is false on saveConfig's second attempt, for a table that lacks this
    // column; the rest of the row is sent unchanged.
    QJsonObject row = config.toMap();
    if (!withActivities)
        row.remove(QStringLiteral("activities"));
    // The database stamps the saving user itself; a missing id is never sent as "" into a uuid.
    if (!createdBy.isEmpty())
        row.insert(QStringLiteral("created_by"), createdBy);
    // A stored configuration is changed by its id, so that a new class, semester or year moves
    // this row and never lands on another's; a new one is inserted, so that it never replaces a
    // configuration (and the manual parts filed under its line keys) of the same class and term.
    QJsonValue stored;
    try {
        if (config.id.isEmpty()) {
            // single() makes the answer one object instead of an array, so it can be read
            // directly; the update below gets an array and takes its first element.
            auto query = m_client->from(QStringLiteral("rapor_configs")).insert(row);
            query.select(kConfigColumns).single();
            stored = co_await query.execute();
        } else {
            auto query = m_client->from(QStringLiteral("rapor_configs")).update(row);
            // An update whose filter matches no row is no error for PostgREST. The select has the
            // changed rows sent back, and requireWritten looks at them before the first is taken.
            query.eq(QStringLiteral("id"), config.id).select(kConfigColumns);
            const QJsonValue changed = co_await query.execute();
            requireWritten(changed);
            stored = changed.toArray().first();
        }
    } catch (const supabase::PostgrestException& e) {
        // 23505 is PostgreSQL's code for a unique violation. Turned into an AppException here, it
        // passes by saveConfig's PostgrestException branch and is neither retried nor given the
        // general prefix.
        if (e.code() == QStringLiteral("23505"))
            throw AppException(kConfigExists);
        throw;
    }
    co_return RaporConfig::fromMap(stored.toObject());
}

QCoro::Task<RaporConfig> RaporService::saveConfig(RaporConfig config, QString createdBy)
{
    RaporService self = *this; // kept in this frame: the caller may drop its service meanwhile
    // The first attempt sends everything. Only a refusal that names the activities column falls
    // out of this block to the second attempt; each other path returns or throws. The retry stands
    // after the handlers because C++ does not allow co_await inside a catch block.
    try {
        co_return co_await self._upsertConfig(config, createdBy, true);
    } catch (const supabase::PostgrestException& e) {
        if (!namesActivities(e))
            throw AppException(kSaveConfigFailed, e.message());
    } catch (const AppException&) {
        throw; // the configuration that already exists
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        throw AppException(QStringLiteral("Terjadi kesalahan: "), QStringLiteral("kegagalan tak dikenal"));
    }
    try {
        // Here the configuration is stored without its activities, and the returned object is read
        // from the stored row, so it shows what the backend kept.
        co_return co_await self._upsertConfig(config, createdBy, false);
    } catch (...) {
        rethrowSave(kSaveConfigFailed);
    }
}

QCoro::Task<> RaporService::setLocked(QString id, bool locked)
{
    try {
        // Sends this one column, so locking cannot overwrite other fields with values the caller
        // read earlier.
        auto query = m_client->from(QStringLiteral("rapor_configs")).update({{QStringLiteral("is_locked"), locked}});
        query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
        requireWritten(co_await query.execute());
    } catch (...) {
        rethrowSave(kSaveConfigFailed);
    }
}

QCoro::Task<> RaporService::deleteConfig(QString id)
{
    // Unlike saving and locking, deleting does not translate errors: a backend refusal reaches the
    // caller as it was thrown.
    auto query = m_client->from(QStringLiteral("rapor_configs")).delete_();
    query.eq(QStringLiteral("id"), id).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

// ---- manual parts -----------------------------------------------------------------------------------

QCoro::Task<QMap<QString, RaporExtra>> RaporService::getExtrasMap(QString configId)
{
    auto query = m_client->from(QStringLiteral("rapor_extras")).select(QStringLiteral("*"));
    query.eq(QStringLiteral("rapor_config_id"), configId);
    QMap<QString, RaporExtra> byStudent;
    // Keyed by student for the lookups during assembly. Were a student to appear twice, the later
    // row would replace the earlier one.
    for (RaporExtra& extra : raporRowsOf<RaporExtra>(co_await query.fetchAll()))
        byStudent.insert(extra.studentId, extra);
    co_return byStudent;
}

QCoro::Task<RaporExtra> RaporService::saveExtra(RaporExtra extra)
{
    QJsonObject row = extra.toMap();
    // The id is sent when the parts were loaded from the backend; new ones leave it out.
    if (!extra.id.isEmpty())
        row.insert(QStringLiteral("id"), extra.id);
    QJsonValue stored;
    try {
        // The conflict target is the pair of configuration and student, so parts saved without an
        // id update the row that student already has instead of adding a second.
        auto query =
            m_client->from(QStringLiteral("rapor_extras")).upsert(row, QStringLiteral("rapor_config_id,student_id"));
        query.select(QStringLiteral("*")).single();
        stored = co_await query.execute();
    } catch (...) {
        rethrowSave(kSaveExtraFailed);
    }
    co_return RaporExtra::fromMap(stored.toObject());
}

QCoro::Task<> RaporService::resetExtrasByConfig(QString configId)
{
    // No check for written rows follows: a configuration without manual parts has nothing to
    // delete, and that counts as success.
    auto query = m_client->from(QStringLiteral("rapor_extras")).delete_();
    query.eq(QStringLiteral("rapor_config_id"), configId);
    co_await query.execute();
}

QCoro::Task<> RaporService::clearKeputusan(QString extraId)
{
    // A default QJsonValue is JSON null, which empties the column and leaves the rest of the row
    // alone.
    auto query =
        m_client->from(QStringLiteral("rapor_extras")).update(QJsonObject{{QStringLiteral("keputusan"), QJsonValue()}});
    query.eq(QStringLiteral("id"), extraId).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QCoro::Task<> RaporService::clearManualAttendance(QString extraId)
{
    // The three counts are set to null, not 0: _assemble takes a null as "use the recorded
    // attendance", while a 0 would be shown as a manual count.
    auto query = m_client->from(QStringLiteral("rapor_extras"))
                     .update(QJsonObject{{QStringLiteral("sakit_manual"), QJsonValue()},
                                         {QStringLiteral("izin_manual"), QJsonValue()},
                                         {QStringLiteral("alpa_manual"), QJsonValue()}});
    query.eq(QStringLiteral("id"), extraId).select(QStringLiteral("id"));
    requireWritten(co_await query.execute());
}

QStringList RaporService::missingKeputusan(const RaporConfig& config, const QMap<QString, RaporExtra>& extrasByStudent,
                                           const QList<StudentModel>& students)
{
    QStringList missing;
    // The decision is printed in semester 2 alone, so none can be missing in the other.
    if (config.semester != 2)
        return missing;
    for (const StudentModel& student : students) {
        const auto it = extrasByStudent.constFind(student.id);
        // A student is missing without any manual parts, with an unset decision or with an empty
        // one. Names come in the order of `students`.
        if (it == extrasByStudent.constEnd() || !it->keputusan || it->keputusan->isEmpty())
            missing << student.fullName;
    }
    return missing;
}

// ---- reference data ---------------------------------------------------------------------------------

QCoro::Task<QList<ClassModel>> RaporService::getClasses()
{
    // The part after the exclamation mark names the foreign key to follow, which tells PostgREST
    // which relation between classes and users is meant.
    auto query = m_client->from(QStringLiteral("classes"))
                     .select(QStringLiteral("*, users!classes_wali_kelas_id_fkey(full_name, email)"));
    query.order(QStringLiteral("name"));
    co_return raporRowsOf<ClassModel>(co_await query.fetchAll());
}

QCoro::Task<QList<InstitutionProfile>> RaporService::getProfiles()
{
    // The helper service is a local of this coroutine and so lives in its frame until the awaited
    // call has finished.
    AdminService admin(*m_client);
    co_return co_await admin.getInstitutionProfiles();
}

QCoro::Task<QList<SubjectModel>> RaporService::getSubjects()
{
    GuruMapelService guruMapel(*m_client);
    co_return co_await guruMapel.getSubjects();
}

QCoro::Task<QList<StudentModel>> RaporService::getRoster(QString classId)
{
    auto query = m_client->from(QStringLiteral("students")).select(QStringLiteral("*, classes(name, code, grade)"));
    query.eq(QStringLiteral("class_id"), classId).order(QStringLiteral("full_name"));
    co_return raporRowsOf<StudentModel>(co_await query.fetchAll());
}

// ---- logo -------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> RaporService::getLogoBytes()
{
    // The cache and, further down, the client are taken into locals before the first co_await, so
    // that nothing after a suspension reads a member of a service that may be gone.
    const std::shared_ptr<std::optional<QByteArray>> cache = m_logo;
    if (*cache)
        co_return *cache;
    supabase::SupabaseClient* client = m_client;
    std::optional<QString> value;
    try {
        AdminService admin(*client);
        value = co_await admin.getLogoUrl();
    } catch (...) {
        co_return std::nullopt; // an unreadable setting: no logo this time, nothing cached
    }
    std::optional<QByteArray> bytes;
    if (value && !value->isEmpty()) {
        if (value->startsWith(QStringLiteral("data:")) || value->contains(QStringLiteral("base64"))) {
            // Takes what follows the last comma: "data:image/png;base64,AAAA" gives "AAAA".
            // Without a comma lastIndexOf returns −1, so mid(0) keeps the whole text and bare
            // base64 works too.
            const QString payload = value->mid(value->lastIndexOf(QLatin1Char(',')) + 1);
            // Decoding stops at the first invalid character instead of skipping it. A value that
            // merely contains the word base64 therefore fails here and is tried as a storage path
            // next.
            const auto decoded =
                QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && !decoded.decoded.isEmpty())
                bytes = decoded.decoded;
        }
        if (!bytes) {
            StorageService storage(*client);
            bytes = co_await storage.download(QStringLiteral("logos"), *value);
        }
    }
    // The bundled picture steps in when no logo is set or none was obtained.
    if (!bytes) {
        QFile own(QStringLiteral(":/image/OIP.jpg"));
        if (own.open(QIODevice::ReadOnly))
            bytes = own.readAll();
    }
    // Whatever was found is kept, the bundled picture included, so later calls on this service and
    // its copies ask no more. When nothing could be read the cache stays empty and the next call
    // tries again.
    if (bytes)
        *cache = bytes;
    co_return bytes;
}

// ---- assembly ---------------------------------------------------------------------------------------

std::pair<QDate, QDate> RaporService::semesterRange(const QString& academicYear, int semester)
{
    // The year before the slash opens the school year. "2024/2025" gives 1 July to 31 December
    // 2024 for semester 1, and 1 January to 30 June 2025 for any other value.
    bool ok = false;
    int first = academicYear.trimmed().section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
    // A year that cannot be read as a number is replaced by the clock's current one.
    if (!ok)
        first = platform::Services::clock().currentDate().year();
    if (semester == 1)
        return {QDate(first, 7, 1), QDate(first, 12, 31)};
    return {QDate(first + 1, 1, 1), QDate(first + 1, 6, 30)};
}

std::optional<double> RaporService::_weightedFinal(int wHarian, int wUts, int wUas, int wAkhir,
                                                   const QList<GradeModel>& grades)
{
    // Scores are sorted by kind; a kind not named here is left out.
    QList<double> harian, uts, uas, akhir;
    for (const GradeModel& g : grades) {
        if (g.type == QStringLiteral("harian"))
            harian << g.score;
        else if (g.type == QStringLiteral("uts"))
            uts << g.score;
        else if (g.type == QStringLiteral("uas"))
            uas << g.score;
        else if (g.type == QStringLiteral("akhir"))
            akhir << g.score;
    }
    // No usable score means no final score at all, which is different from a final score of 0.
    if (harian.isEmpty() && uts.isEmpty() && uas.isEmpty() && akhir.isEmpty())
        return std::nullopt;
    // Means are weighted as percentages. With weights 50, 20, 20 and 10, daily scores 80 and 90, a
    // uts of 70, a uas of 60 and no akhir, it is (85 × 50 + 70 × 20 + 60 × 20 + 0) / 100 = 68.5.
    // An absent kind keeps its weight and pulls the result down. Weights are not normalised, so
    // they have to add up to 100 for the result to stay on the scale of the scores.
    return (raporMean(harian) * wHarian + raporMean(uts) * wUts + raporMean(uas) * wUas + raporMean(akhir) * wAkhir)
           / 100.0;
}

QCoro::Task<std::optional<GradeContractModel>> RaporService::_getContract(RaporConfig config, QString subjectId,
                                                                          std::shared_ptr<GradeBook> book)
{
    // The book stores the optional itself, so a subject found to have no contract is remembered
    // too and not asked for again.
    if (const auto it = book->contracts.constFind(subjectId); it != book->contracts.constEnd())
        co_return *it;
    GuruMapelService guruMapel(*m_client);
    std::optional<GradeContractModel> found =
        co_await guruMapel.getGradeContract(config.academicYear, config.classId, config.semester, subjectId);
    book->contracts.insert(subjectId, found);
    co_return found;
}

namespace {

// The weights used for a subject without a contract; they add up to 100, as _weightedFinal
// expects.
struct RaporWeights {
    int harian = 50, uts = 20, uas = 20, akhir = 10;
};

RaporWeights raporWeightsOf(const std::optional<GradeContractModel>& contract)
{
    if (!contract)
        return {};
    return {contract->weightHarian, contract->weightUts, contract->weightUas, contract->weightAkhir};
}

} // namespace

// Returns the mean of the uas scores and the weighted final score, in that order. `grades` must
// belong to one student and one subject, since the contract is looked up by the first entry's
// subject.
QCoro::Task<std::pair<std::optional<double>, std::optional<double>>>
RaporService::_computeScores(RaporConfig config, std::shared_ptr<GradeBook> book, QList<GradeModel> grades)
{
    using Result = std::pair<std::optional<double>, std::optional<double>>;
    if (grades.isEmpty())
        co_return Result{};
    const RaporWeights w = raporWeightsOf(co_await _getContract(config, grades.first().subjectId, book));
    const std::optional<double> score = _weightedFinal(w.harian, w.uts, w.uas, w.akhir, grades);
    if (!score)
        co_return Result{};
    QList<double> uas;
    for (const GradeModel& g : grades)
        if (g.type == QStringLiteral("uas"))
            uas << g.score;
    // Without uas scores the first value stays empty, although the same gap counted as 0 in the
    // final score.
    co_return Result{uas.isEmpty() ? std::nullopt : std::optional<double>(raporMean(uas)), score};
}

QCoro::Task<std::optional<double>> RaporService::_classAverageForSubject(RaporConfig config,
                                                                         std::shared_ptr<GradeBook> book,
                                                                         QList<GradeModel> grades, QString subjectId)
{
    if (grades.isEmpty())
        co_return std::nullopt;
    const RaporWeights w = raporWeightsOf(co_await _getContract(config, subjectId, book));
    // QHash has no fixed order, so the ids are kept as they first appear and the finals are added
    // up in the same order each time.
    QStringList order;
    QHash<QString, QList<GradeModel>> byStudent;
    for (const GradeModel& g : grades) {
        if (!byStudent.contains(g.studentId))
            order << g.studentId;
        byStudent[g.studentId] << g;
    }
    QList<double> finals;
    // One final per student, then the mean of those, so a student with many grades weighs no more
    // than one with few: finals of 80 and 60 give 70. Students without usable scores are left out
    // instead of counting as 0.
    for (const QString& id : order)
        if (const auto score = _weightedFinal(w.harian, w.uts, w.uas, w.akhir, byStudent.value(id)))
            finals << *score;
    if (finals.isEmpty())
        co_return std::nullopt;
    co_return raporMean(finals);
}

QCoro::Task<RaporAttendance> RaporService::_loadAttendance(RaporConfig config, StudentModel student)
{
    const auto [first, last] = semesterRange(config.academicYear, config.semester);
    auto query = m_client->from(QStringLiteral("attendance")).select(QStringLiteral("status"));
    // Both ends of the range are included, so records of the semester's first and last day count.
    query.eq(QStringLiteral("student_id"), student.id)
        .gte(QStringLiteral("date"), first.toString(Qt::ISODate))
        .lte(QStringLiteral("date"), last.toString(Qt::ISODate));
    RaporAttendance counts;
    // Counts rows, not days. Leaving early for sickness counts as sickness, early leave and "cuti"
    // as permission; a status not named here, such as presence, adds nothing.
    for (const QJsonValue& row : co_await query.fetchAll()) {
        const QString status = row.toObject().value(QStringLiteral("status")).toString();
        if (status == QStringLiteral("sakit") || status == QStringLiteral("pulang_sakit"))
            ++counts.sakit;
        else if (status == QStringLiteral("izin") || status == QStringLiteral("pulang_izin")
                 || status == QStringLiteral("cuti"))
            ++counts.izin;
        else if (status == QStringLiteral("absen"))
            ++counts.alpa;
    }
    co_return counts;
}

QCoro::Task<RaporData> RaporService::_assemble(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                               std::optional<RaporExtra> extra, StudentModel student,
                                               QString waliKelasName, std::shared_ptr<GradeBook> book)
{
    RaporData data;
    GuruMapelService guruMapel(*m_client);
    for (const RaporSubjectRow& line : config.subjects) {
        RaporRow row;
        row.subject = line;
        if (!line.isManual()) {
            QList<GradeModel> classGrades;
            // The book's grades are used when it is shared between cards, as buildRoster sets it.
            // They are those of the whole class, so what one student's card fetched serves the
            // next.
            if (book->shared && book->gradesBySubject.contains(*line.ref)) {
                classGrades = book->gradesBySubject.value(*line.ref);
            } else {
                classGrades = co_await guruMapel.getAllGradesForSummary(config.academicYear, config.classId,
                                                                        config.semester, *line.ref);
                if (book->shared)
                    book->gradesBySubject.insert(*line.ref, classGrades);
            }
            // The student's score needs this subset, while the class average below needs the whole
            // list.
            QList<GradeModel> own;
            for (const GradeModel& g : classGrades)
                if (g.studentId == student.id)
                    own << g;
            const auto scores = co_await _computeScores(config, book, own);
            row.uasAvg = scores.first;
            row.finalScore = scores.second;
            // An average is entered only when there is one, so a missing key in classAverages
            // means no average, not 0.
            if (const auto average = co_await _classAverageForSubject(config, book, classGrades, *line.ref))
                data.classAverages.insert(line.key, *average);
        } else {
            // Manual scores within the card's band, also one stored before the band held.
            if (extra && extra->extraScores.contains(line.key))
                row.finalScore = RaporExtra::heldScore(extra->extraScores.value(line.key));
            // This student's stored score is skipped in the map and added from `extra` below. The
            // card thus counts the parts it was given, which may differ from those in the map, and
            // counts them once.
            QList<double> values;
            for (auto it = extrasByStudent.constBegin(); it != extrasByStudent.constEnd(); ++it)
                if (it.key() != student.id && it->extraScores.contains(line.key))
                    values << RaporExtra::heldScore(it->extraScores.value(line.key));
            if (row.finalScore)
                values << *row.finalScore;
            if (!values.isEmpty())
                data.classAverages.insert(line.key, raporMean(values));
        }
        data.rows << row;
    }
    const RaporAttendance automatic = co_await _loadAttendance(config, student);
    // Each count is overridden on its own. What decides is whether a manual value is set, not its
    // size: a manual 0 against 3 recorded absences shows 0.
    data.attendance.sakit = extra && extra->sakitManual ? *extra->sakitManual : automatic.sakit;
    data.attendance.izin = extra && extra->izinManual ? *extra->izinManual : automatic.izin;
    data.attendance.alpa = extra && extra->alpaManual ? *extra->alpaManual : automatic.alpa;
    // The profile is copied before the configuration is moved away on the next line. `extra` goes
    // last for the same reason, since the attendance above still reads it.
    data.profile = config.profile;
    data.config = std::move(config);
    data.student = std::move(student);
    data.waliKelasName = std::move(waliKelasName);
    data.extra = std::move(extra);
    co_return data;
}

QCoro::Task<RaporData> RaporService::buildRapor(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                                std::optional<RaporExtra> extra, StudentModel student,
                                                QString waliKelasName)
{
    // The coroutine works on its own copy, which shares the client and the logo cache, so the
    // caller may drop its service while this one is suspended.
    RaporService self = *this;
    co_return co_await self._assemble(std::move(extrasByStudent), std::move(config), std::move(extra),
                                      std::move(student), std::move(waliKelasName), std::make_shared<GradeBook>());
}

QCoro::Task<QList<RaporData>> RaporService::buildRoster(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                                        QList<StudentModel> students, QString waliKelasName)
{
    RaporService self = *this;
    // One book serves all the cards. For 30 students and 10 graded subjects the grades are fetched
    // 10 times instead of 300; attendance is still one request per student.
    auto book = std::make_shared<GradeBook>();
    book->shared = true;
    QList<RaporData> cards;
    cards.reserve(students.size());
    for (const StudentModel& student : students) {
        std::optional<RaporExtra> extra;
        if (const auto it = extrasByStudent.constFind(student.id); it != extrasByStudent.constEnd())
            extra = *it;
        // Cards are built one after another, so the first fills the book before the next looks
        // into it, and they come out in the order of `students`. The shared arguments are copied,
        // not moved, because the next round needs them again.
        cards << co_await self._assemble(extrasByStudent, config, extra, student, waliKelasName, book);
    }
    co_return cards;
}
