/*
 * Loads classes, students and programmes for the programme screen, and turns one student's entry
 * between its stored form and the dialog's fields. Reads go through loadPrograms(), which stores
 * an answer only while its load is still the current one and tells the caller whether it finished.
 * What follows depends on who asked: load() lets failures through, reload() reports them by
 * signal, and a master-data change swallows them. The dialog's state works on copies of the
 * programme, the students and the entry, and entry() assembles what its save() sends.
 */
#include "screens/bk/program_state.h"

#include "supabase/supabase_client.h"

#include "helpers/failure_text.h"
#include "screens/bk/layanan_state.h"
#include "services/realtime_service.h"

#include <QPointer>
#include <exception>
#include <utility>

BkProgramState::BkProgramState(QObject* parent) : QObject(parent)
{
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
}

QString BkProgramState::selectedClassLabel() const
{
    if (m_classId)
        for (const ClassModel& c : m_classes)
            if (c.id == *m_classId)
                return bkClassLabel(c);
    return {};
}

QCoro::Task<> BkProgramState::load()
{
    QPointer<BkProgramState> self(this);
    // The copy lives in the coroutine, so the pending call does not rest on a member of an object
    // that may be destroyed meanwhile.
    BkService service = m_service;
    QList<ClassModel> classes = co_await service.getClasses();
    if (!self)
        co_return;
    m_classes = std::move(classes);
    // Read after the wait, so a class chosen while the classes were loading is the one whose data
    // is fetched.
    if (m_classId)
        co_await loadPrograms();
}

// Only changes the state: no signal is emitted and no read is started, which is left to the
// caller.
void BkProgramState::selectClass(const QString& classId)
{
    m_classId = classId;
    m_opened.reset();
    m_programs.clear();
}

QCoro::Task<bool> BkProgramState::loadPrograms()
{
    QPointer<BkProgramState> self(this);
    if (!m_classId)
        co_return false;
    // Starting a load makes earlier ones outdated: if a second load begins while the first is
    // waiting, the first finds its ticket no longer current and returns false without storing its
    // answer.
    const int ticket = m_loads.begin();
    // Copied because m_classId can change during a wait; both requests must ask for the same
    // class.
    const QString classId = *m_classId;
    BkService service = m_service;
    QList<StudentModel> students = co_await service.getStudentsByClass(classId);
    // The object is tested first, as m_loads belongs to it. The same test follows the second
    // request, since either wait can outlast the object or the load.
    if (!self || !m_loads.isCurrent(ticket))
        co_return false;
    m_students = std::move(students);
    QList<BkProgramModel> programs = co_await service.getProgramsByClass(classId);
    if (!self || !m_loads.isCurrent(ticket))
        co_return false;
    m_programs = std::move(programs);
    co_return true;
}

QCoro::Task<> BkProgramState::reload()
{
    QPointer<BkProgramState> self(this);
    try {
        // An overtaken load gives false and stays silent; the newer one announces its own result.
        if (co_await loadPrograms() && self)
            emit changed();
    } catch (const std::exception& e) {
        if (self)
            emit failed(QStringLiteral("Gagal: ") + failureText(e));
    }
}

// Without a chosen class there are no programmes to refresh, so the listener is asked to read the
// classes again. Otherwise the class's data is read again in the background and changed() follows
// on success.
void BkProgramState::onMasterDataChanged()
{
    if (!m_classId) {
        emit classesChanged();
        return;
    }
    // Not reported when it fails: what was shown stays.
    QPointer<BkProgramState> self(this);
    // The pointer is passed as a parameter, not captured: a coroutine keeps its parameters, while
    // captures would vanish with the temporary lambda at the first wait.
    toolkit::fireAndForget([](QPointer<BkProgramState> state) -> QCoro::Task<> {
        try {
            if (co_await state->loadPrograms() && state)
                emit state->changed();
        } catch (const std::exception&) {
        }
    }(self));
}

// The copies are in place before the body runs, which available() needs. A new entry starts with
// the first student offered, or with none when the whole class already has entries.
BkProgramSiswaFormState::BkProgramSiswaFormState(BkProgramModel program, QList<StudentModel> classStudents,
                                                 std::optional<BkProgramSiswaModel> existing)
    : m_program(std::move(program))
    , m_students(std::move(classStudents))
    , m_existing(std::move(existing))
{
    // The certificate counts are edited as text, so numbers are turned into text here and parsed
    // back by entry().
    const auto count = [](int n) { return QString::number(n); };
    if (!m_existing) {
        const QList<StudentModel> offered = available();
        if (!offered.isEmpty())
            studentId = offered.first().id;
        sertifikatInternasional = sertifikatNasional = sertifikatKabupaten = count(0);
        return;
    }
    const BkProgramSiswaModel& e = *m_existing;
    studentId = e.studentId;
    minat = e.minat;
    jalur = e.jalur;
    jenjangSekolah = e.jenjangSekolah;
    jurusanSekolah = e.jurusanSekolah;
    provinsi = e.provinsi;
    kabupaten = e.kabupaten;
    bidangKarir = e.bidangKarir;
    for (const QString& test : e.testDilakukan)
        if (!tests.contains(test))
            tests << test;
    hasilTest = e.hasilTest.value_or(QString());
    prodiPilihan = e.prodiPilihan.value_or(QString());
    jurusan = e.jurusan.value_or(QString());
    namaKampus = e.namaKampus.value_or(QString());
    lokasiKampus = e.lokasiKampus.value_or(QString());
    kesimpulan = e.kesimpulan.value_or(QString());
    sekolahTujuan = e.sekolahTujuan.value_or(QString());
    pelajaranSejalan = e.pelajaranSejalan.value_or(QString());
    saranJurusan = e.saranJurusan.value_or(QString());
    sertifikatInternasional = count(e.sertifikatInternasional);
    sertifikatNasional = count(e.sertifikatNasional);
    sertifikatKabupaten = count(e.sertifikatKabupaten);
}

QList<StudentModel> BkProgramSiswaFormState::available() const
{
    QList<StudentModel> offered;
    // An existing entry cannot be moved to another student. If its student has left the class, the
    // list is empty.
    if (m_existing) {
        for (const StudentModel& s : m_students)
            if (s.id == m_existing->studentId)
                offered << s;
        return offered;
    }
    QSet<QString> entered;
    for (const BkProgramSiswaModel& entry : m_program.siswa)
        entered.insert(entry.studentId);
    for (const StudentModel& s : m_students)
        if (!entered.contains(s.id))
            offered << s;
    return offered;
}

bool BkProgramSiswaFormState::usesSchoolForm() const
{
    if (m_students.isEmpty())
        return false;
    // Starts at the first student and moves only if the chosen one is found. Grade 9 gives true,
    // grade 10 false, and a missing grade false as well.
    const StudentModel* student = &m_students.first();
    for (const StudentModel& s : m_students)
        if (studentId && s.id == *studentId) {
            student = &s;
            break;
        }
    return student->grade && *student->grade <= 9;
}

void BkProgramSiswaFormState::setTest(const QString& test, bool done)
{
    if (!done)
        tests.removeAll(test);
    else if (!tests.contains(test))
        tests << test;
}

// Goes through setTest(), so a text equal to a test already listed is not added twice. The input
// is cleared only when it held more than blanks.
void BkProgramSiswaFormState::addOtherTest()
{
    const QString test = testLain.trimmed();
    if (test.isEmpty())
        return;
    setTest(test, true);
    testLain.clear();
}

void BkProgramSiswaFormState::chooseProvinsi(const QString& province)
{
    // Compared before the new value is stored. Choosing the same province again keeps the regency
    // or city.
    if (provinsi != province)
        kabupaten.reset();
    provinsi = province;
}

int BkProgramSiswaFormState::certificateCount(const QString& text)
{
    bool ok = false;
    // toInt() also fails on numbers beyond the int range: " 3 " gives 3, while "", "2,5" and
    // "3000000000" give 0.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A new entry carries an empty id, and an unchosen student becomes an empty studentId. Text still
// in testLain is not included until addOtherTest() has moved it into the tests.
BkProgramSiswaModel BkProgramSiswaFormState::entry() const
{
    BkProgramSiswaModel e;
    e.id = m_existing ? m_existing->id : QString();
    e.programId = m_program.id;
    e.studentId = studentId.value_or(QString());
    e.minat = minat;
    e.jenjangSekolah = jenjangSekolah;
    e.jurusanSekolah = jurusanSekolah;
    e.provinsi = provinsi;
    e.kabupaten = kabupaten;
    e.jalur = jalur;
    e.bidangKarir = bidangKarir;
    e.testDilakukan = tests;
    e.hasilTest = hasilTest.trimmed();
    e.sekolahTujuan = sekolahTujuan.trimmed();
    e.prodiPilihan = prodiPilihan.trimmed();
    e.jurusan = jurusan.trimmed();
    e.lokasiKampus = lokasiKampus.trimmed();
    e.namaKampus = namaKampus.trimmed();
    e.kesimpulan = kesimpulan.trimmed();
    e.pelajaranSejalan = pelajaranSejalan.trimmed();
    e.saranJurusan = saranJurusan.trimmed();
    e.sertifikatInternasional = certificateCount(sertifikatInternasional);
    e.sertifikatNasional = certificateCount(sertifikatNasional);
    e.sertifikatKabupaten = certificateCount(sertifikatKabupaten);
    return e;
}

QCoro::Task<> BkProgramSiswaFormState::save() const
{
    // Built before the wait, and nothing of this object is read after it, so later edits do not
    // reach the request. Whether to add or update follows from m_existing, not from the id.
    const BkProgramSiswaModel written = entry();
    BkService service(supabase::SupabaseClient::instance());
    if (m_existing)
        co_await service.updateProgramSiswa(written);
    else
        co_await service.addProgramSiswa(written);
}

// Any category other than "peminatan" and "studi" is shown as a career plan.
QString _siswaPreview(const QString& kategori, const BkProgramSiswaModel& e)
{
    const auto text = [](const std::optional<QString>& value) { return value.value_or(QStringLiteral("-")); };
    if (kategori == QLatin1String("peminatan")) {
        QString preview = QStringLiteral("Minat: ") + bkMinatLabel(e.minat);
        if (!e.testDilakukan.isEmpty()) {
            QStringList labels;
            for (const QString& test : e.testDilakukan)
                labels << bkTestLabel(test);
            // Gives a second line such as "Tes: a, b"; without tests the preview stays on one
            // line.
            preview += QStringLiteral("\nTes: ") + labels.join(QStringLiteral(", "));
        }
        return preview;
    }
    if (kategori == QLatin1String("studi")) {
        // The school level tells the two study plans apart: an entry without one is shown as a
        // university plan, with one as a school plan.
        if (!e.jenjangSekolah)
            return QStringLiteral("Prodi: ") + text(e.prodiPilihan) + QStringLiteral(" | Jurusan: ") + text(e.jurusan)
                   + QStringLiteral(" | Jalur: ") + bkJalurLabel(e.jalur);
        return QStringLiteral("Jenjang: ") + bkJenjangSekolahLabel(e.jenjangSekolah) + QStringLiteral(" | Sekolah: ")
               + text(e.sekolahTujuan);
    }
    return QStringLiteral("Bidang: ") + text(e.bidangKarir) + QStringLiteral(" | Saran Jurusan: ")
           + text(e.saranJurusan);
}
