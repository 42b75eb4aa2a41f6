#pragma once
// The boarding house's prayer attendance sheet: the supervisor's students for one date and one
// prayer type, the stored marks, and the automatic statuses that come from active suspensions
// ("skor"), open leave permissions ("pulang_izin", "pulang_sakit", after the expected return day
// "absen") and the girls' standing "mm" flag. Suspensions and permissions lock their rows; the
// flag never does. Registered at the root as school data (dropped on sign-out); the prayer
// attendance screen drives it.
//
// The automatic statuses are worked out whenever the sheet changes (a load, an edit, a reset),
// never while rows are drawn, and each change notifies once. Marks the user has not saved yet
// survive a reload of the same date and prayer type; another date or type drops them, and the
// stored rows with them, at once: the sheet never holds rows of a date or prayer it does not name,
// and a failed read of its own rows leaves it without rows (loadError) and read-only. When the
// lock queries fail the sheet shows the failure (lockError) and stays read-only, and saveAll
// refuses, until retryLocks brings them in.
#include "models/permission_request_model.h"
#include "models/prayer_attendance_model.h"
#include "models/skorsing_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/change_notifier.h"
#include "toolkit/future.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace supabase {
class SupabaseClient;
}

class PrayerAttendanceProvider : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit PrayerAttendanceProvider(QObject* parent = nullptr);
    explicit PrayerAttendanceProvider(supabase::SupabaseClient& client, QObject* parent = nullptr);

    // Loads one sheet; completes when it has finished or been overtaken by a newer load; never
    // fails (a failed read of the rows shows through loadError(), of the lock queries through
    // lockError()).
    QCoro::Task<> loadPrayerAttendance(QList<StudentModel> students, QDateTime date, QString prayerType);
    // Stores the date without loading; another day drops the sheet's marks and stored rows.
    void setDate(QDateTime date);
    // Reads the lock queries again for the sheet held.
    QCoro::Task<> retryLocks();

    // The status the row shows ("" when not filled).
    QString getStatusForStudent(const QString& studentId) const;
    // The status a suspension or permission gives the student on the sheet's date, "" for none.
    QString autoStatusFor(const QString& studentId) const;
    bool isLocked(const QString& studentId) const;
    // "BO" for a locked student with a suspension on the sheet, "Izin" for another locked one.
    std::optional<QString> lockReasonFor(const QString& studentId) const;
    bool isMm(const QString& studentId) const { return m_mmIds.contains(studentId); }

    // Sets the status of an unlocked row; a call during a load waits for it and sets the status on
    // the reloaded rows (unless the sheet moved to another date or prayer meanwhile). Choosing "mm" for a girl not
    // flagged sets her flag, and another status for a flagged girl clears it: the flag is written first and the edit
    // made once it is stored; a refused write leaves the row as it was and fails with "Gagal update status MM: …".
    QCoro::Task<> setStatus(QString studentId, QString status);
    // "hadir" for every row without an automatic status; flagged girls keep "mm".
    void markAllHadir();
    // Sends every filled row in one call; the number of rows sent (0 sends nothing). Fails with
    // "Gagal menyimpan: " and the reason, once.
    QCoro::Task<int> saveAll();
    // Deletes the stored marks of the sheet's date and type for its students and rebuilds the
    // sheet with the automatic statuses alone.
    QCoro::Task<> resetAttendance();

    const QList<StudentModel>& students() const { return m_students; }
    const QList<PrayerAttendanceModel>& records() const { return m_records; }
    bool isLoading() const { return m_loading; }
    const QDateTime& date() const { return m_date; }
    const QString& prayerType() const { return m_prayerType; }
    // Whether the student is on the sheet.
    bool holds(const QString& studentId) const;
    // Marks changed on the sheet and not saved yet, by student.
    const QHash<QString, QString>& unsavedMarks() const { return m_edits; }

    // Whether the records are the stored rows of the sheet's date and prayer type (with the edits
    // made since): false from the moment another date or type is asked for until its rows arrive,
    // and after a read of them failed. saveAll sends nothing then.
    bool rowsLoaded() const { return m_rowsLoaded; }
    // Why the last load's read failed; empty when it did not.
    const QString& loadError() const { return m_loadError; }
    bool locksLoaded() const { return m_locksLoaded; }
    const QString& lockError() const { return m_lockError; }
    // The sheet takes no edits while its rows or its locks are not known.
    bool isReadOnly() const { return !m_students.isEmpty() && (!m_rowsLoaded || !m_locksLoaded); }

    bool hasSavedRecords() const;
    int filledCount() const;
    bool hasActiveLocks() const { return !m_permissions.isEmpty() || !m_suspensions.isEmpty(); }
    int totalHadir() const { return countOf(QStringLiteral("hadir")); }
    int totalAbsen() const { return countOf(QStringLiteral("absen")); }
    int totalSakit() const { return countOf(QStringLiteral("sakit")); }
    int totalIzin() const { return countOf(QStringLiteral("izin")); }
    int totalMm() const { return countOf(QStringLiteral("mm")); }

private:
    QCoro::Task<> loadLocks(int generation);
    // Lets the taps that came during a load go on (see setStatus).
    void releaseWaitingTaps();
    // Puts the automatic statuses, then the unsaved marks, over the records.
    void applySheet();
    void putStatus(const QString& studentId, const QString& status);
    int indexOf(const QString& studentId) const;
    int countOf(const QString& status) const;
    QStringList studentIds() const;

    MusrifService m_service;
    supabase::SupabaseClient* m_client;
    QList<StudentModel> m_students;
    QList<PrayerAttendanceModel> m_records;
    bool m_loading = false;
    QDateTime m_date;
    QString m_prayerType = QStringLiteral("Subuh");
    int m_generation = 0;
    QHash<QString, PermissionRequestModel> m_permissions;
    QHash<QString, SkorsingModel> m_suspensions;
    QSet<QString> m_mmIds;
    QHash<QString, QString> m_edits;
    bool m_rowsLoaded = false;
    QString m_loadError;
    bool m_locksLoaded = true;
    QString m_lockError;
    std::optional<toolkit::Promise<bool>> m_reloaded; // the end of the running load, for taps during it
};
