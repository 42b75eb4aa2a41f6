/*
 * Picks what the counselling lists show and holds the editable state of one service from opening
 * to saving. The free functions filter services and tally student records, and keep nothing
 * between calls. The form keeps its input, and its setters change public fields and then emit
 * changed(). Which students may be picked follows from the form and the chosen classes, so a
 * change to either prunes the selection against pool(). On saving, the fields are turned into a
 * record and sent, with editingId deciding between create and update.
 */
#include "screens/bk/layanan_state.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <utility>

BkLayananRoute BkLayananRoute::siswaBermasalah()
{
    // The values are matched to the struct's members by position, so reordering the members in the
    // header would change their meaning here.
    return {{QStringLiteral("perorangan"), QStringLiteral("kelompok")},
            true,
            QStringLiteral("Siswa Bermasalah"),
            QStringLiteral("Pilih kelas untuk melihat siswa bermasalah.")};
}

BkLayananRoute BkLayananRoute::layanan()
{
    return {{QStringLiteral("konsultasi"), QStringLiteral("rujukan")},
            false,
            QStringLiteral("Layanan BK"),
            QStringLiteral("Pilih kelas untuk melihat layanan BK.")};
}

QStringList BkLayananRoute::chipKeys() const { return QStringList{QStringLiteral("semua")} + kinds; }

// Being in the class and being of one of the route's kinds are both required before the filter
// counts, so a filter outside `kinds` gives an empty list rather than widening it.
QList<BkLayananModel> bkFilteredLayanan(const QList<BkLayananModel>& services, const std::optional<QString>& classId,
                                        const QStringList& kinds, const QString& filter)
{
    QList<BkLayananModel> shown;
    if (!classId)
        return shown;
    for (const BkLayananModel& service : services)
        if (service.classIds.contains(*classId) && kinds.contains(service.jenisLayanan)
            && (filter == QLatin1String("semua") || service.jenisLayanan == filter))
            shown << service;
    return shown;
}

QList<BkProblemLine> bkProblemStudents(const QList<StudentModel>& students, const QList<StudentRecordModel>& records,
                                       const QString& classId)
{
    QList<BkProblemLine> lines;
    QHash<QString, qsizetype> index;
    for (const StudentModel& s : students)
        if (s.classId == classId && !index.contains(s.id)) {
            // Keeps the student's position in `lines`, so a record finds its line without a
            // search. A student listed twice gets one line, because the second is skipped before
            // this point.
            index.insert(s.id, lines.size());
            lines << BkProblemLine{s.id, s.fullName, s.nis};
        }
    for (const StudentRecordModel& record : records) {
        const auto at = index.constFind(record.studentId);
        // Records of students outside the class have no position and are passed over.
        if (at == index.constEnd())
            continue;
        if (record.isPelanggaran())
            ++lines[*at].pelanggaran;
        else
            ++lines[*at].prestasi;
    }
    // Must come after the counting: removing lines shifts the later ones, and the positions in
    // `index` would then point at the wrong students.
    lines.removeIf([](const BkProblemLine& l) { return l.pelanggaran == 0 && l.prestasi == 0; });
    // Stable, so students whose lower-cased names are equal keep the order they were loaded in.
    std::stable_sort(lines.begin(), lines.end(), [](const BkProblemLine& a, const BkProblemLine& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return lines;
}

// Fills the fields either with defaults for a new service or from the one being edited. The party
// users are requested at the end of both paths without waiting, so the form is usable before
// pihakPool is filled.
BkLayananFormState::BkLayananFormState(Input input, QObject* parent) : QObject(parent), m_input(std::move(input))
{
    const std::optional<BkLayananModel>& existing = m_input.existing;
    if (!existing) {
        if (m_input.initialStudents && !m_input.initialStudents->isEmpty()) {
            selectedStudents = *m_input.initialStudents;
            // Initial students decide the kind: one gives "perorangan", three give "kelompok".
            // Without them the first of the screen's kinds is taken, or an empty text if there are
            // no kinds.
            jenisLayanan = selectedStudents.size() == 1 ? QStringLiteral("perorangan") : QStringLiteral("kelompok");
        } else {
            jenisLayanan = m_input.kinds.value(0);
        }
        bentuk = jenisLayanan == QLatin1String("kelompok") ? QStringLiteral("kelompok") : QStringLiteral("individu");
        if (m_input.selectedClassId)
            selectedClassIds.insert(*m_input.selectedClassId);
        waktuTahap1 = platform::Services::clock().now();
        toolkit::fireAndForget(loadPihak());
        return;
    }
    editingId = existing->id;
    tahap = existing->tahap;
    judul = existing->judul;
    jenisKasus = existing->jenisKasus.value_or(QString());
    catatan = existing->catatan.value_or(QString());
    pendahuluan = existing->pendahuluan.value_or(QString());
    inti = existing->inti.value_or(QString());
    analisisKesimpulan = existing->analisisKesimpulan.value_or(QString());
    evaluasi = existing->evaluasi.value_or(QString());
    jenisLayanan = existing->jenisLayanan;
    bentuk = existing->bentuk;
    jenisPeringatan = existing->jenisPeringatan.value_or(QStringLiteral("peringatan"));
    // Repeated roles are dropped and the first occurrence keeps its place.
    for (const QString& role : existing->pihakTerlibat)
        if (!pihakTerlibat.contains(role))
            pihakTerlibat << role;
    for (const BkPihakOrang& person : existing->pihakOrang)
        pihakOrang.insert(person.role, PihakPerson{person.userId, person.name});
    // isKelompok() reads `bentuk`, so this has to follow its assignment above. A group brings its
    // own classes, while an individual service uses the screen's class.
    if (isKelompok()) {
        for (const QString& id : existing->classIds)
            selectedClassIds.insert(id);
    } else if (m_input.selectedClassId) {
        selectedClassIds.insert(*m_input.selectedClassId);
    }
    // pool() depends on `bentuk` and selectedClassIds, so both must be set by now. Students of the
    // record who are not in the pool are left out of the selection.
    for (const StudentModel& s : pool())
        if (existing->studentIds.contains(s.id))
            selectedStudents << s;
    waktuTahap1 = existing->waktuTahap1;
    waktuTahap2 = existing->waktuTahap2;
    waktuTahap3 = existing->waktuTahap3;
    toolkit::fireAndForget(loadPihak());
}

QList<StudentModel> BkLayananFormState::pool() const
{
    QList<StudentModel> students;
    for (const StudentModel& s : m_input.students) {
        const QString classId = s.classId.value_or(QString());
        // The form decides here, not the kind of service. Students without a class never enter a
        // group's pool, and without a screen class an individual form has nobody to offer.
        if (isKelompok() ? (!classId.isEmpty() && selectedClassIds.contains(classId))
                         : (m_input.selectedClassId && classId == *m_input.selectedClassId))
            students << s;
    }
    return students;
}

QCoro::Task<> BkLayananFormState::loadPihak()
{
    // The form may be closed while the request is pending. The guarded pointer turns null then,
    // and it is tested before a member is touched.
    QPointer<BkLayananFormState> self(this);
    try {
        BkService service(supabase::SupabaseClient::instance());
        PihakUsers pool = co_await service.getPihakUsers();
        if (!self)
            co_return;
        pihakPool = std::move(pool);
        emit changed();
    } catch (const std::exception&) {
        // Not shown: the dialog offers no persons to choose.
    }
}

// ---- The form's changes ---------------------------------------------------------------------------

std::optional<QString> _nullIfEmpty(const QString& text)
{
    // Blanks alone count as nothing: "  a " gives "a" and "  " gives none. On opening, the form
    // does the reverse and shows a missing text as an empty one.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void BkLayananFormState::chooseKind(const QString& kind)
{
    jenisLayanan = kind;
    bentuk = kind == QLatin1String("kelompok") ? QStringLiteral("kelompok") : QStringLiteral("individu");
    adjust();
}

void BkLayananFormState::chooseForm(const QString& form)
{
    bentuk = form;
    adjust();
}

// Brings classes and students back in line after a change of kind or form. The classes come first
// because the pool is worked out from them. A group keeps its chosen classes and falls back to the
// screen's class only when it has none.
void BkLayananFormState::adjust()
{
    if (isKelompok()) {
        if (selectedClassIds.isEmpty() && m_input.selectedClassId)
            selectedClassIds = {*m_input.selectedClassId};
    } else if (m_input.selectedClassId) {
        selectedClassIds = {*m_input.selectedClassId};
    }
    reduceToPool();
    // Runs after the pruning so that the one kept is still allowed: with A from another class and
    // B and C from the screen's class, A goes first and B stays.
    if (bentuk == QLatin1String("individu") && selectedStudents.size() > 1)
        selectedStudents = selectedStudents.mid(0, 1);
    emit changed();
}

void BkLayananFormState::reduceToPool()
{
    QSet<QString> inPool;
    for (const StudentModel& s : pool())
        inPool.insert(s.id);
    // Compares ids and keeps the order of the students that remain.
    selectedStudents.removeIf([&](const StudentModel& s) { return !inPool.contains(s.id); });
}

void BkLayananFormState::toggleClass(const QString& classId)
{
    // remove() returns false when the class was not in the set, and that is the case where it is
    // added.
    if (!selectedClassIds.remove(classId))
        selectedClassIds.insert(classId);
    reduceToPool();
    emit changed();
}

void BkLayananFormState::toggleRole(const QString& role, bool involved)
{
    if (involved) {
        if (!pihakTerlibat.contains(role))
            pihakTerlibat << role;
    } else {
        pihakTerlibat.removeAll(role);
        // The person goes with the role, so a role taken back in later starts without one.
        pihakOrang.remove(role);
    }
    emit changed();
}

void BkLayananFormState::choosePerson(const QString& role, const PihakPerson& person)
{
    // Does not add the role to pihakTerlibat. record() goes through that list, so a person is
    // written only while the role is involved.
    pihakOrang.insert(role, person);
    emit changed();
}

void BkLayananFormState::setStudents(QList<StudentModel> students)
{
    selectedStudents = std::move(students);
    emit changed();
}

// Any stage other than 1 or 2 means the third, here and in waktu().
void BkLayananFormState::setWaktu(int stage, const QDateTime& time)
{
    (stage == 1 ? waktuTahap1 : stage == 2 ? waktuTahap2 : waktuTahap3) = time;
    emit changed();
}

std::optional<QDateTime> BkLayananFormState::waktu(int stage) const
{
    return stage == 1 ? waktuTahap1 : stage == 2 ? waktuTahap2 : waktuTahap3;
}

// Looks from the last stage back, so the furthest filled text wins even when an earlier one is
// blank: an analysis without a core activity still gives 3.
int BkLayananFormState::computeTahap() const
{
    if (!analisisKesimpulan.trimmed().isEmpty() || !evaluasi.trimmed().isEmpty())
        return 3;
    if (!inti.trimmed().isEmpty())
        return 2;
    if (!pendahuluan.trimmed().isEmpty())
        return 1;
    return tahap;
}

QString BkLayananFormState::studentsButtonLabel() const
{
    const qsizetype n = selectedStudents.size();
    if (isKelompok())
        return n == 0 ? QStringLiteral("Pilih Siswa (%1 kelas)").arg(selectedClassIds.size())
                      : QStringLiteral("Siswa (%1) • %2 kelas").arg(n).arg(selectedClassIds.size());
    if (n == 0)
        return QStringLiteral("Pilih Siswa");
    if (bentuk == QLatin1String("individu"))
        return selectedStudents.first().fullName;
    return QStringLiteral("Siswa (%1)").arg(n);
}

// The missing student is reported first, also when a group lacks its classes too.
std::optional<QString> BkLayananFormState::saveRefusal() const
{
    if (selectedStudents.isEmpty())
        return QStringLiteral("Pilih minimal satu siswa.");
    if (isKelompok() && selectedClassIds.isEmpty())
        return QStringLiteral("Pilih minimal satu kelas untuk bimbingan kelompok.");
    return std::nullopt;
}

// Builds the model from the fields and is not a pure read: it also stores missing stage times in
// the form. With only `inti` filled in a new service, `tahap` becomes 2, waktuTahap2 is set to now
// and the record has no time for stage 1, although the form holds one since opening.
BkLayananModel BkLayananFormState::record()
{
    const bool filled[] = {!pendahuluan.trimmed().isEmpty(), !inti.trimmed().isEmpty(),
                           !analisisKesimpulan.trimmed().isEmpty() || !evaluasi.trimmed().isEmpty()};
    const QDateTime now = platform::Services::clock().now();
    // Pointers to the form's own fields, in stage order like `filled`, so a time set here is kept
    // for the next save. Stages stamped in the same call share one time.
    std::optional<QDateTime>* times[] = {&waktuTahap1, &waktuTahap2, &waktuTahap3};
    for (int i = 0; i < 3; ++i)
        if (filled[i] && !*times[i])
            *times[i] = now;

    BkLayananModel m;
    m.id = editingId;
    m.bkId = QString();
    m.jenisLayanan = jenisLayanan;
    m.bentuk = bentuk;
    m.judul = judul.trimmed();
    // Other kinds leave these two at the model's defaults, even if the form still holds values for
    // them.
    if (isKasus()) {
        m.jenisKasus = _nullIfEmpty(jenisKasus);
        m.jenisPeringatan = jenisPeringatan;
    }
    m.catatan = _nullIfEmpty(catatan);
    m.pendahuluan = _nullIfEmpty(pendahuluan);
    m.inti = _nullIfEmpty(inti);
    m.analisisKesimpulan = _nullIfEmpty(analisisKesimpulan);
    m.evaluasi = _nullIfEmpty(evaluasi);
    m.pihakTerlibat = pihakTerlibat;
    for (const QString& role : pihakTerlibat) {
        const auto person = pihakOrang.constFind(role);
        // Each involved role gets an entry, with empty id and name when no person was chosen, so
        // both lists follow the same order.
        m.pihakOrang << BkPihakOrang{role, person == pihakOrang.constEnd() ? QString() : person->id,
                                     person == pihakOrang.constEnd() ? QString() : person->fullName};
    }
    m.tahap = computeTahap();
    // A time goes out only for a stage that has text; the form keeps its own value either way.
    for (int i = 0; i < 3; ++i)
        (i == 0   ? m.waktuTahap1
         : i == 1 ? m.waktuTahap2
                  : m.waktuTahap3) = filled[i] ? *times[i] : std::optional<QDateTime>();
    emit changed();
    return m;
}

QCoro::Task<> BkLayananFormState::save()
{
    QPointer<BkLayananFormState> self(this);
    // The record and the ids are taken before the first wait, so edits made while the request is
    // pending do not slip into it.
    const BkLayananModel layanan = record();
    QStringList ids;
    for (const StudentModel& s : selectedStudents)
        ids << s.id;
    BkService service(supabase::SupabaseClient::instance());
    if (!editingId.isEmpty()) {
        co_await service.updateLayanan(editingId, layanan, ids);
        co_return;
    }
    const QString id = co_await service.createLayanan(layanan, ids);
    // From here on a further save updates this record instead of creating a second one. If the
    // creation throws, editingId stays empty and a retry creates again.
    if (self)
        editingId = id;
}
