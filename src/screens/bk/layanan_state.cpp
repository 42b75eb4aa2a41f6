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

void bkClearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QString bkClassLabel(const ClassModel& klass)
{
    return klass.code.isEmpty() ? klass.name : klass.name + QStringLiteral(" (") + klass.code + QStringLiteral(")");
}

BkLayananRoute BkLayananRoute::siswaBermasalah()
{
    return {{QStringLiteral("perorangan"), QStringLiteral("kelompok")}, true, QStringLiteral("Siswa Bermasalah")};
}

BkLayananRoute BkLayananRoute::layanan()
{
    return {{QStringLiteral("konsultasi"), QStringLiteral("rujukan")}, false, QStringLiteral("Layanan BK")};
}

QStringList BkLayananRoute::chipKeys() const { return QStringList{QStringLiteral("semua")} + kinds; }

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
            index.insert(s.id, lines.size());
            lines << BkProblemLine{s.id, s.fullName, s.nis};
        }
    for (const StudentRecordModel& record : records) {
        const auto at = index.constFind(record.studentId);
        if (at == index.constEnd())
            continue;
        if (record.isPelanggaran())
            ++lines[*at].pelanggaran;
        else
            ++lines[*at].prestasi;
    }
    lines.removeIf([](const BkProblemLine& l) { return l.pelanggaran == 0 && l.prestasi == 0; });
    std::stable_sort(lines.begin(), lines.end(), [](const BkProblemLine& a, const BkProblemLine& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return lines;
}

BkLayananFormState::BkLayananFormState(Input input, QObject* parent) : QObject(parent), m_input(std::move(input))
{
    const std::optional<BkLayananModel>& existing = m_input.existing;
    if (!existing) {
        if (m_input.initialStudents && !m_input.initialStudents->isEmpty()) {
            selectedStudents = *m_input.initialStudents;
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
    for (const QString& role : existing->pihakTerlibat)
        pihakTerlibat.insert(role);
    for (const BkPihakOrang& person : existing->pihakOrang)
        pihakOrang.insert(person.role, PihakPerson{person.userId, person.name});
    if (isKelompok()) {
        for (const QString& id : existing->classIds)
            selectedClassIds.insert(id);
    } else if (m_input.selectedClassId) {
        selectedClassIds.insert(*m_input.selectedClassId);
    }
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
        if (isKelompok() ? (!classId.isEmpty() && selectedClassIds.contains(classId))
                         : (m_input.selectedClassId && classId == *m_input.selectedClassId))
            students << s;
    }
    return students;
}

QCoro::Task<> BkLayananFormState::loadPihak()
{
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
