// The homeroom report-card screen's import of a filled workbook into the students' manual parts:
// compare every row with what is stored, confirm, save student by student, and report who failed.
#include "screens/wali_kelas/wali_kelas_rapor_screen.h"

#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/dialogs.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

// 85 → "85", 85.5 → "85.5": whole numbers without a fraction, others in their shortest form.
QString scoreText(double score) { return QString::number(score, 'g', QLocale::FloatingPointShortest); }

// A missing count reads "-" while a stored 0 reads "0", so the change list tells "not filled" from
// "no days".
QString countText(const std::optional<int>& count) { return count ? QString::number(*count) : QStringLiteral("-"); }

// Numbers outside 1 to 3 still get a label, for example 4 gives "Aspek 4", so planImport can list
// whatever number a row carries.
QString aspectName(int number)
{
    switch (number) {
    case 1:
        return QStringLiteral("Akhlak & Perilaku");
    case 2:
        return QStringLiteral("Kedisiplinan");
    case 3:
        return QStringLiteral("Kebersihan & Keterampilan");
    default:
        return QStringLiteral("Aspek ") + QString::number(number);
    }
}

// The workbook names its scores by subject name, the stored part by key; this is the bridge
// between the two. Lines that are not manual are left out, so a score for one of them is treated
// like an unknown subject. planImport and _mergeImportRow must work from the same map, or the
// confirmed list and the saved values would differ.
QHash<QString, QString> keyByNameOf(const RaporConfig& config)
{
    QHash<QString, QString> keys; // of two lines with one name, the later wins
    for (const RaporSubjectRow& r : config.subjects)
        if (r.isManual())
            keys.insert(r.name, r.key);
    return keys;
}

} // namespace

// Compares each row with the stored part and writes nothing: the result holds the change list for
// the dialog, the skipped and warned lines, and in toApply the students with their changing rows.
// The rows themselves are kept rather than merged values, because _importNilai merges them only
// after the user has confirmed.
RaporImportPlan WaliKelasRaporScreen::planImport(const RaporConfig& config, const QList<StudentModel>& roster,
                                                 const QMap<QString, RaporExtra>& extras,
                                                 const QList<RaporImportRow>& rows)
{
    const QHash<QString, QString> keyByName = keyByNameOf(config);
    QHash<QString, StudentModel> finder; // a later roster entry replaces an earlier one
    // Every student is entered under the trimmed NIS and, when there is one, under the trimmed
    // NISN too, because the identifier in a row is looked up against both.
    for (const StudentModel& s : roster) {
        if (s.nisn && !s.nisn->trimmed().isEmpty())
            finder.insert(s.nisn->trimmed(), s);
        finder.insert(s.nis.trimmed(), s);
    }
    RaporImportPlan plan;
    for (const RaporImportRow& row : rows) {
        const QString identifier = row.nisn.trimmed();
        const auto found = finder.constFind(identifier);
        if (found == finder.cend()) {
            plan.skipped << identifier + QStringLiteral(" — siswa tidak dikenal");
            continue;
        }
        const StudentModel& student = found.value();
        const QString& name = student.fullName;
        // A student with nothing stored is compared with an empty part, so the comparisons below
        // need no separate case for it.
        const RaporExtra base =
            extras.contains(student.id) ? extras.value(student.id) : RaporExtra::empty(config.id, student.id);
        // A locked part drops the whole row, before its cell warnings are collected, so the
        // student appears once with the reason instead of with warnings about values that would
        // not be saved.
        if (base.applied) {
            plan.skipped << name + QStringLiteral(" — isian terkunci");
            continue;
        }
        for (const QString& w : row.warnings)
            plan.warnings << name + QStringLiteral(": ") + w;
        // Only the attendance is passed over here; there is no continue, so the row's scores,
        // aspects, activities and note are still compared.
        if (row.attendancePartial)
            plan.skipped << name + QStringLiteral(" — absensi tak lengkap, nilai lama dipertahankan");

        // Remembered so that the end of the loop can tell whether this row added any change.
        const qsizetype before = plan.changes.size();
        const auto change = [&](const QString& section, const QString& detail, const QString& oldValue,
                                const QString& newValue) {
            plan.changes << RaporImportChange{name, section, detail, oldValue, newValue};
        };
        for (auto it = row.scores.cbegin(); it != row.scores.cend(); ++it) {
            if (!keyByName.contains(it.key())) {
                plan.warnings << name + QStringLiteral(": mapel \"") + it.key()
                                     + QStringLiteral("\" tak dikenal, dilewati");
                continue;
            }
            const QString key = keyByName.value(it.key());
            // Presence is asked separately because value() gives 0 for a missing key: a workbook 0
            // for a subject never scored must still count as a change, shown as "-" to "0".
            const bool had = base.extraScores.contains(key);
            if (!had || base.extraScores.value(key) != it.value())
                change(QStringLiteral("Nilai"), it.key(),
                       had ? scoreText(base.extraScores.value(key)) : QStringLiteral("-"), scoreText(it.value()));
        }
        // The three counts are compared as optionals, so a count never stored differs from a given
        // 0 and is listed as "-" to "0".
        if (row.attendanceFull) {
            const struct {
                const char* label;
                std::optional<int> stored, given;
            } counts[] = {{"Sakit", base.sakitManual, row.sakit},
                          {"Izin", base.izinManual, row.izin},
                          {"Alpa", base.alpaManual, row.alpa}};
            for (const auto& c : counts)
                if (c.stored != c.given)
                    change(QStringLiteral("Absensi"), QString::fromLatin1(c.label), countText(c.stored),
                           countText(c.given));
        }
        const std::optional<QString> storedSikap[] = {base.sikap1, base.sikap2, base.sikap3};
        for (auto it = row.sikap.cbegin(); it != row.sikap.cend(); ++it) {
            // Aspect numbers start at 1 and the array at 0, so aspect 3 reads storedSikap[2]; the
            // range test keeps any other number from indexing outside the array.
            const std::optional<QString> stored =
                it.key() >= 1 && it.key() <= 3 ? storedSikap[it.key() - 1] : std::optional<QString>();
            if (stored != it.value())
                change(QStringLiteral("Karakter"), aspectName(it.key()), orDash(stored), it.value());
        }
        // Activities are matched by name, so stored entries without one are left out of the
        // comparison.
        QHash<QString, QString> storedActivities;
        for (const QMap<QString, QString>& a : base.activities)
            if (!a.value(QStringLiteral("name")).isEmpty())
                storedActivities.insert(a.value(QStringLiteral("name")), a.value(QStringLiteral("nilai")));
        for (auto it = row.activities.cbegin(); it != row.activities.cend(); ++it) {
            // An unknown activity gives a null string, which equals an empty one: a new activity
            // with an empty value is therefore no change.
            const QString stored = storedActivities.value(it.key());
            if (stored != it.value())
                change(QStringLiteral("Aktivitas"), it.key(), orDash(stored), it.value());
        }
        // Both notes are trimmed and a missing one counts as empty, so a difference only in
        // surrounding blanks is not reported.
        if (row.hasCatatan) {
            const QString stored = base.catatan.value_or(QString()).trimmed();
            const QString given = row.catatan.value_or(QString()).trimmed();
            if (stored != given)
                change(QStringLiteral("Catatan"), QStringLiteral("Catatan wali kelas"), orDash(stored), given);
        }
        // A row that changes nothing causes no save, though its warnings and skipped lines stay in
        // the plan.
        if (plan.changes.size() == before)
            continue;
        // A student found twice (under NISN and NIS) is saved once, at its first place, with
        // every changing row laid over the stored part in order.
        auto entry = std::find_if(plan.toApply.begin(), plan.toApply.end(),
                                  [&](const RaporImportPlan::Student& s) { return s.student.id == student.id; });
        if (entry == plan.toApply.end())
            plan.toApply << RaporImportPlan::Student{student, {row}};
        else
            entry->rows << row;
    }
    return plan;
}

// Lays one row over a part and returns the result, leaving the base untouched. The result can
// serve as the base of the next row, which is how _importNilai handles a student with several
// rows.
RaporExtra WaliKelasRaporScreen::_mergeImportRow(const RaporExtra& base, const RaporImportRow& row,
                                                 const QHash<QString, QString>& keyByName)
{
    QMap<QString, double> scores = base.extraScores;
    // Unknown subjects are passed over here as in planImport, which has already warned about them;
    // scores the row does not mention stay as stored.
    for (auto it = row.scores.cbegin(); it != row.scores.cend(); ++it)
        if (keyByName.contains(it.key()))
            scores.insert(keyByName.value(it.key()), it.value());
    // Stored activities keep their order: a matching name gets its value replaced in place, a new
    // name goes to the end.
    QList<QMap<QString, QString>> activities;
    for (const QMap<QString, QString>& a : base.activities)
        activities << QMap<QString, QString>{{QStringLiteral("name"), a.value(QStringLiteral("name"))},
                                             {QStringLiteral("nilai"), a.value(QStringLiteral("nilai"))}};
    for (auto it = row.activities.cbegin(); it != row.activities.cend(); ++it) {
        auto same = std::find_if(activities.begin(), activities.end(), [&](const QMap<QString, QString>& a) {
            return a.value(QStringLiteral("name")) == it.key();
        });
        if (same != activities.end())
            same->insert(QStringLiteral("nilai"), it.value());
        else
            activities << QMap<QString, QString>{{QStringLiteral("name"), it.key()},
                                                 {QStringLiteral("nilai"), it.value()}};
    }
    // copyWith keeps every field it is not given: nothing stored is cleared by an import.
    return base.copyWith(scores, row.sikap.value(1).isEmpty() ? base.sikap1 : row.sikap.value(1),
                         row.sikap.value(2).isEmpty() ? base.sikap2 : row.sikap.value(2),
                         row.sikap.value(3).isEmpty() ? base.sikap3 : row.sikap.value(3), activities,
                         row.hasCatatan && row.catatan ? std::optional<QString>(row.catatan->trimmed()) : base.catatan,
                         std::nullopt, row.attendanceFull ? row.sakit : base.sakitManual,
                         row.attendanceFull ? row.izin : base.izinManual,
                         row.attendanceFull ? row.alpa : base.alpaManual);
}

// The lists are taken by value because the coroutine is suspended while the dialog is open and
// needs its own copies until then. The dialog is shown even without changes, so that skipped rows
// and warnings are seen, but the answer is then false.
QCoro::Task<bool> WaliKelasRaporScreen::_confirmImport(QList<RaporImportChange> changes, QStringList skipped,
                                                       QStringList warnings)
{
    const int answer = co_await toolkit::showDialog(this, new RaporImportConfirmDialog(changes, skipped, warnings));
    co_return !changes.isEmpty() && answer == QDialog::Accepted;
}

QCoro::Task<> WaliKelasRaporScreen::_importNilai()
{
    // The screen may be destroyed during any co_await below. The pointer then turns null, so it
    // has to be tested after each wait before a member is touched.
    QPointer<WaliKelasRaporScreen> self(this);
    const std::optional<RaporConfig> config = _config();
    if (m_busy.isBusy() || !config)
        co_return;
    // This lock covers the whole configuration and is tested before a file is asked for; the lock
    // of a single student is handled in planImport.
    if (config->isLocked) {
        SnackBarHelper::warning(this, QStringLiteral("Rapor dikunci Kurikulum"));
        co_return;
    }
    // No overlay: the disabled buttons and the file dialog are the only signs.
    const auto busy = [this](bool on) {
        if (on)
            m_busy.begin();
        else
            m_busy.end();
        render();
    };
    // Held as locals of the coroutine, so that the awaited service calls do not go through the
    // screen's members.
    ExcelService excel = m_excelService;
    RaporService service = m_service;
    co_await writeFlow(this, {.busy = busy, .failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        // An empty list stands for both a cancelled dialog and a workbook without usable rows,
        // which is why the message names both.
        const QList<RaporImportRow> rows = co_await excel.importRaporWorkbookFromFile(*config);
        if (!self)
            co_return;
        if (rows.isEmpty()) {
            SnackBarHelper::warning(this, QStringLiteral("Tidak ada data (dibatalkan/kosong)"));
        } else {
            const RaporImportPlan plan = planImport(*config, m_roster, m_extras, rows);
            const bool apply = co_await _confirmImport(plan.changes, plan.skipped, plan.warnings);
            if (self && apply) {
                const QHash<QString, QString> keyByName = keyByNameOf(*config);
                int saved = 0;
                QStringList failed;
                QString firstReason;
                for (const RaporImportPlan::Student& s : plan.toApply) {
                    if (!self)
                        co_return;
                    // The try is inside the loop so that one refused save does not stop the rest:
                    // with three students and the second refused, saved ends at 2 and failed holds
                    // one name.
                    try {
                        // All rows of one student are folded into a single part first, so the
                        // student is saved once and a later row wins where two rows set the same
                        // value.
                        RaporExtra merged = _baseExtra(s.student);
                        for (const RaporImportRow& row : s.rows)
                            merged = _mergeImportRow(merged, row, keyByName);
                        co_await service.saveExtra(merged);
                        ++saved;
                    } catch (const std::exception& e) {
                        failed << s.student.fullName;
                        if (firstReason.isEmpty())
                            firstReason = failureText(e);
                    }
                }
                if (!self)
                    co_return;
                // Runs after failures too, because the other students may already have been saved.
                co_await _loadRoster();
                if (!self)
                    co_return;
                const QString done = QStringLiteral("Import selesai: %1 siswa diperbarui").arg(saved);
                // A student whose save was refused is named, with the first refusal's reason.
                if (failed.isEmpty())
                    SnackBarHelper::success(this, done);
                else
                    SnackBarHelper::warning(this, done
                                                      + QStringLiteral(", %1 gagal (%2) — %3")
                                                            .arg(failed.size())
                                                            .arg(failed.join(QStringLiteral(", ")), firstReason));
            }
        }
    });
}
