#pragma once
// The treasurer's data service: fee prices, payments, scholarships, the students with their
// classes and the treasurer's ledger, the fee rule (which price a class pays and what a
// scholarship takes off it) and the automatic fee posting that keeps one ledger entry per class
// and fee month. Created over the process's backend client by each screen that needs it; it holds
// nothing else, so copies are cheap and an operation that waits twice works on its own copy.
//
// Reads give records (empty when there are none), read past the backend's reply cap, and let
// every failure pass unchanged. Writes turn a backend error into an AppException of the
// operation's prefix and the backend's message; other failures pass unchanged, a program error
// becomes "Terjadi kesalahan: ". A delete that reaches no row (the access rules answer a refusal
// with no rows) is a failure too.
#include "models/class_model.h"
#include "models/spp_models.h"
#include "models/student_model.h"
#include "supabase/client_ref.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

// One student's payment of one fee month as a save writes it.
struct SppPaymentWrite {
    QString studentId;
    int month = 0;
    double amount = 0; // 0 when not paid
    bool paid = false;
    bool locked = false;
};

class BendaharaService {
public:
    BendaharaService();
    explicit BendaharaService(supabase::SupabaseClient& client);

    // ---- Reads ---------------------------------------------------------------------------------

    // Every grade's price, by grade descending.
    QCoro::Task<QList<SppSettingModel>> getSppSettings();
    // Grade → monthly price; a later row of a grade replaces an earlier one.
    QCoro::Task<QMap<int, double>> getSppSettingsMap();
    // Every payment row of the academic year starting in `year`; only those of the students of
    // `classId` when one is given.
    QCoro::Task<QList<SppPaymentModel>> getPayments(int year, std::optional<QString> classId = std::nullopt);
    // Scholarships, newest first; only those whose `active` equals `active` when given.
    QCoro::Task<QList<SppScholarshipModel>> getScholarships(std::optional<bool> active = std::nullopt);
    // Student id → the student's current scholarship: the newest active one.
    QCoro::Task<QHash<QString, SppScholarshipModel>> getScholarshipMapByStudent();
    // Which students getStudentsWithClass reads: every one, or only those of a class, of an
    // economic status, or both.
    struct StudentFilter {
        std::optional<QString> classId;
        std::optional<QString> economicStatus;
    };
    // The students of `filter` with the class's name, code, grade and own fee, sorted by
    // lower-cased name.
    QCoro::Task<QList<StudentModel>> getStudentsWithClass(StudentFilter filter = {});
    // Ledger entries newest first: dated from the local date of `from` to that of `to` (both
    // included) and of `type`, each only when given.
    QCoro::Task<QList<BendaharaTransactionModel>> getTransactionsSafe(std::optional<QDateTime> from = std::nullopt,
                                                                      std::optional<QDateTime> to = std::nullopt,
                                                                      std::optional<QString> type = std::nullopt);
    // The sum of every "masuk" amount minus every "keluar" amount.
    QCoro::Task<double> getBalance();
    static int getCurrentAcademicYear(const QDateTime& moment);

    // ---- The fee rule (no backend) ---------------------------------------------------------------

    // The class's own fee when set (0 included); else its grade's price; else the mean of all
    // prices; else 0.
    static double effectiveSpp(const ClassModel& klass, const QMap<int, double>& prices);
    // The class record the fee rule takes for a student, from the student's embedded class.
    static ClassModel classOf(const StudentModel& student);
    // What the scholarship takes off `fee`: 0 when inactive, `value` percent of the fee for
    // "persen", `value` rupiah otherwise; never more than the fee, so a net fee is never below 0.
    static double scholarshipDiscount(const SppScholarshipModel& scholarship, double fee);

    // ---- Writes --------------------------------------------------------------------------------

    // "Gagal menyimpan data: ".
    QCoro::Task<> upsertSppSetting(int grade, QString userId, double amount);
    // One payment of (student, year, month); paid_at is now with its offset when paid, else
    // null. "Gagal menyimpan data: ".
    QCoro::Task<> upsertPayment(QString studentId, int year, int month, double amount, bool paid, bool locked);
    // Several payments of one year in one request: all are stored or none. "Gagal menyimpan data: ".
    QCoro::Task<> upsertPayments(int year, QList<SppPaymentWrite> payments);
    // Updates the scholarship in place when it has an id, else inserts it. "Gagal menyimpan data: ".
    QCoro::Task<> upsertScholarship(SppScholarshipModel scholarship, QString userId);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteScholarship(QString id);
    // "Gagal menambah data: ".
    QCoro::Task<> createTransaction(BendaharaTransactionModel entry, QString userId);
    // "Gagal menghapus data: ".
    QCoro::Task<> deleteTransaction(QString id);
    // Every ledger entry dated from 1 January 2000 on; every payment of every year.
    // "Gagal menghapus data: ".
    QCoro::Task<> resetTransactions();
    QCoro::Task<> resetSppPayments();
    // Replaces the fee posting of the class and fee month in one transaction (sync_spp_posting),
    // built in the database from the class's payments stored as paid for that month: their sum,
    // "SPP Jan 2026 - 7A" as its key and the note that lists the paid students (or "Seluruh siswa
    // 7A membayar SPP"). The posting is found by class, year and month; with nothing paid the
    // month has none afterwards. With `onlyIfExists` (a cancellation) a month without a posting
    // gets none. A class that does not exist is refused. "Gagal memproses: ".
    QCoro::Task<> syncSppTransaction(int year, QString classId, int month, bool onlyIfExists = false);

private:
    supabase::ClientRef m_client;
};
