#pragma once
// What the mapping and programme screen ("/bk/potensi") loads, apart from its view: the classes,
// and for the chosen class its students and programmes (`bk_program` with `bk_program_siswa`),
// reloaded on the master-data notifier; and the set-up of the per-student entry dialog (the
// students it offers and the values it starts from). The screen's load cycle runs load(); a read
// that a newer one or another class overtook is dropped, so only the chosen class's data shows.
#include "models/bk_layanan_model.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "services/bk_service.h"
#include "toolkit/async.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

class BkProgramState : public QObject {
    Q_OBJECT
public:
    explicit BkProgramState(QObject* parent = nullptr);

    const QList<ClassModel>& classes() const { return m_classes; }
    const QList<StudentModel>& students() const { return m_students; }
    const QList<BkProgramModel>& programs() const { return m_programs; }
    const std::optional<BkProgramModel>& opened() const { return m_opened; }
    const std::optional<QString>& selectedClassId() const { return m_classId; }
    // The label of the chosen class (bkClassLabel), "" when none is chosen or it is not listed.
    QString selectedClassLabel() const;

    // The classes, then the chosen class's students and programmes; a failure keeps what was
    // there and reaches the caller.
    QCoro::Task<> load();
    // Chooses a class: the opened programme is closed and the old class's programmes go; the
    // screen's next load() reads the new class's.
    void selectClass(const QString& classId);
    void open(const std::optional<BkProgramModel>& program) { m_opened = program; }
    // The chosen class's students and programmes read again, as after a write; a failure is
    // reported through failed() and keeps what was there. The opened programme is left as it was.
    QCoro::Task<> reload();

signals:
    void changed();
    // "Gagal: " and the failure's text, of a reload after a write.
    void failed(const QString& message);
    // The master data changed while no class is chosen: the classes are to be read again.
    void classesChanged();

private:
    // The chosen class's students, then its programmes; false when overtaken.
    QCoro::Task<bool> loadPrograms();
    void onMasterDataChanged();

    BkService m_service;
    QList<ClassModel> m_classes;
    QList<StudentModel> m_students;
    QList<BkProgramModel> m_programs;
    std::optional<BkProgramModel> m_opened;
    std::optional<QString> m_classId;
    toolkit::LoadCounter m_loads;
};

// An entry's plan in a line or two as the programme's list shows it: the interest and tests, the
// university or school plan, or the career (its stored key) and suggested major; "-" for none.
QString _siswaPreview(const QString& kategori, const BkProgramSiswaModel& entry);

// The entry dialog's starting values for a new entry of `program` or for `existing`.
class BkProgramSiswaFormState {
public:
    BkProgramSiswaFormState(BkProgramModel program, QList<StudentModel> classStudents,
                            std::optional<BkProgramSiswaModel> existing);

    // A new entry: the class's students without an entry in the programme, in the class's order;
    // an existing one: its own student while still in the class.
    QList<StudentModel> available() const;

    // A study plan of a student of grade 9 or below is for a school after grade 9; any other
    // (no student, no grade, a higher grade) is for university. The student looked at is the
    // chosen one, or the first of the class when the chosen one is not among them.
    bool usesSchoolForm() const;
    // The tests in the order they were added: a key of the table chosen or not, a free text added
    // once (blanks around it dropped; nothing for blanks alone) or removed.
    void setTest(const QString& test, bool done);
    void addOtherTest();
    // A new province clears the regency or city chosen in the old one.
    void chooseProvinsi(const QString& province);
    // A whole number with blanks around it; anything else is 0.
    static int certificateCount(const QString& text);
    // The entry the save writes: every plan field whatever the category, texts trimmed ("" when
    // empty), unchosen codes none.
    BkProgramSiswaModel entry() const;
    // Adds or rewrites the entry through a fresh service; failures pass unchanged.
    QCoro::Task<> save() const;

    std::optional<QString> studentId;
    std::optional<QString> minat, jalur, jenjangSekolah, jurusanSekolah, provinsi, kabupaten, bidangKarir;
    QStringList tests; // in the order they were added
    QString hasilTest, testLain, prodiPilihan, jurusan, namaKampus, lokasiKampus, kesimpulan, sekolahTujuan,
        pelajaranSejalan, saranJurusan;
    QString sertifikatInternasional, sertifikatNasional, sertifikatKabupaten;
    bool saving = false;

private:
    BkProgramModel m_program;
    QList<StudentModel> m_students;
    std::optional<BkProgramSiswaModel> m_existing;
};
