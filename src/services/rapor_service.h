#pragma once
// The report-card data service: configurations (`rapor_configs`) and the students' manual parts
// (`rapor_extras`), the classes, letterhead profiles, subjects and rosters the report-card screens
// read, the students still lacking a promotion decision, the logo printed on report cards, and the
// assembly of one student's report card from the configuration, the grade book weighted by the
// grade contract, the semester's attendance rows and the manual part. Each screen creates its own
// instance; it keeps only the logo once found (shared by its copies). Nothing assembled is stored.
//
// Saves turn a backend refusal into "Gagal menyimpan konfigurasi rapor: " or "Gagal menyimpan rapor
// siswa: " and the backend's message; every other operation lets its failure pass unchanged.
#include "models/class_model.h"
#include "models/grade_contract_model.h"
#include "models/grade_model.h"
#include "models/institution_profile.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"
#include "models/subject_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace supabase {
class SupabaseClient;
}

inline const QString kSaveConfigFailed = QStringLiteral("Gagal menyimpan konfigurasi rapor: ");
// A new configuration, or a changed one, on the class, semester and year of another.
inline const QString kConfigExists =
    QStringLiteral("Konfigurasi untuk kelas, semester dan tahun ini sudah ada — gunakan Edit");
inline const QString kSaveExtraFailed = QStringLiteral("Gagal menyimpan rapor siswa: ");

class RaporService {
public:
    // The contracts one assembly has read, by subject id; a subject without a contract row maps to
    // none, so that it is not asked again.
    using ContractCache = QHash<QString, std::optional<GradeContractModel>>;
    // A roster's grade book, read once per graded line for all its students: the class's grades by
    // subject id, and the contract cache that went with them.
    struct GradeBook {
        bool shared = false; // false: every line reads its grades afresh (one lone assembly)
        QHash<QString, QList<GradeModel>> gradesBySubject;
        ContractCache contracts;
    };

    RaporService();
    explicit RaporService(supabase::SupabaseClient& client);

    // ---- configurations ------------------------------------------------------------------------
    // Every configuration with its class and profile, newest academic year first, semester 2 first.
    QCoro::Task<QList<RaporConfig>> getConfigs();
    // Inserts a configuration without id, updates one with an id by that id, and answers the stored
    // row; `createdBy` is the saving user's id ("" when none, and then not sent). Another
    // configuration on the same class, semester and year fails with kConfigExists. A backend without the "activities"
    // column gets one more try without it.
    QCoro::Task<RaporConfig> saveConfig(RaporConfig config, QString createdBy);
    // Locks or unlocks the configuration `id` and writes nothing else, so that what another
    // coordinator changed meanwhile stays.
    QCoro::Task<> setLocked(QString id, bool locked);
    // Deletes the configuration; the backend removes its manual parts with it.
    QCoro::Task<> deleteConfig(QString id);

    // ---- manual parts ----------------------------------------------------------------------------
    QCoro::Task<QMap<QString, RaporExtra>> getExtrasMap(QString configId);
    // Upserts on (rapor_config_id, student_id): a part with an empty id lands on the student's row.
    QCoro::Task<RaporExtra> saveExtra(RaporExtra extra);
    QCoro::Task<> resetExtrasByConfig(QString configId);
    QCoro::Task<> clearKeputusan(QString extraId);
    QCoro::Task<> clearManualAttendance(QString extraId);
    // Semester 2 only: the full names, in roster order, of the students without a decision.
    static QStringList missingKeputusan(const RaporConfig& config, const QMap<QString, RaporExtra>& extrasByStudent,
                                        const QList<StudentModel>& students);

    // ---- reference data --------------------------------------------------------------------------
    QCoro::Task<QList<ClassModel>> getClasses();
    QCoro::Task<QList<InstitutionProfile>> getProfiles();
    QCoro::Task<QList<SubjectModel>> getSubjects();
    QCoro::Task<QList<StudentModel>> getRoster(QString classId);

    // ---- logo ------------------------------------------------------------------------------------
    // The stored logo ("logo_url", else "logo_base64": a data link, else a path in the bucket
    // "logos"), else the application's own image; none when even that fails. Kept once found.
    QCoro::Task<std::optional<QByteArray>> getLogoBytes();

    // ---- assembly --------------------------------------------------------------------------------
    // One student's report card. `extra` is the manual part as the caller has it (an editor passes
    // its unsaved state); `extrasByStudent` every stored part of the configuration.
    QCoro::Task<RaporData> buildRapor(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                      std::optional<RaporExtra> extra, StudentModel student, QString waliKelasName);
    // The cards of a roster in its order, reading each graded line's grades and contract once for
    // all students; every card equals the one buildRapor gives for that student.
    QCoro::Task<QList<RaporData>> buildRoster(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                              QList<StudentModel> students, QString waliKelasName);
    // The first and last day of a semester: 1 July to 31 December of the year before the "/", or
    // 1 January to 30 June of the year after it; the device's year when the text has none.
    static std::pair<QDate, QDate> semesterRange(const QString& academicYear, int semester);
    // The automatic absence counts of the student's attendance rows in the semester, whatever class.
    QCoro::Task<RaporAttendance> _loadAttendance(RaporConfig config, StudentModel student);

    // The steps of the assembly, pure over what was read.
    // (mean harian × wHarian + mean uts × wUts + mean uas × wUas + mean akhir × wAkhir) / 100, an
    // empty kind counting 0; none when the four kinds are all empty. Weights are not normalised.
    static std::optional<double> _weightedFinal(int wHarian, int wUts, int wUas, int wAkhir,
                                                const QList<GradeModel>& grades);

private:
    QCoro::Task<std::optional<GradeContractModel>> _getContract(RaporConfig config, QString subjectId,
                                                                std::shared_ptr<GradeBook> book);
    QCoro::Task<std::pair<std::optional<double>, std::optional<double>>>
    _computeScores(RaporConfig config, std::shared_ptr<GradeBook> book, QList<GradeModel> grades);
    QCoro::Task<std::optional<double>> _classAverageForSubject(RaporConfig config, std::shared_ptr<GradeBook> book,
                                                               QList<GradeModel> grades, QString subjectId);
    QCoro::Task<RaporData> _assemble(QMap<QString, RaporExtra> extrasByStudent, RaporConfig config,
                                     std::optional<RaporExtra> extra, StudentModel student, QString waliKelasName,
                                     std::shared_ptr<GradeBook> book);
    QCoro::Task<RaporConfig> _upsertConfig(RaporConfig config, QString createdBy, bool withActivities);

    supabase::SupabaseClient* m_client;
    std::shared_ptr<std::optional<QByteArray>> m_logo;
};
