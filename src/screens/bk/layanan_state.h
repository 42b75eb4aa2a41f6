#pragma once
// What the counselling service list works out of its loaded data, apart from its view: the two
// routes it serves, the services of the chosen class and kind, the problem-student panel's lines,
// the class label of the counselling class choosers, and the set-up of the service form (its
// initial values, its student pool and the party users it offers).
#include "models/bk_layanan_model.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "screens/shared/bk_class_label.h"
#include "services/bk_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What a route of the list covers.
struct BkLayananRoute {
    QStringList kinds; // at least one, in this order
    bool problemPanel = false;
    QString title;
    QString pickClassText; // the body before a class is chosen

    // "/bk/siswa-bermasalah": individual and group counselling, with the panel.
    static BkLayananRoute siswaBermasalah();
    // "/bk/layanan": consultations and referrals.
    static BkLayananRoute layanan();
    // "semua", then the kinds.
    QStringList chipKeys() const;
};

// The services listed: those of the route's kinds whose students include one of the class (a
// group service over two classes is under both), of the filter's kind unless it is "semua", in
// the loaded order. None without a class.
QList<BkLayananModel> bkFilteredLayanan(const QList<BkLayananModel>& services, const std::optional<QString>& classId,
                                        const QStringList& kinds, const QString& filter);

// One line of the problem-student panel.
struct BkProblemLine {
    QString studentId;
    QString name;
    QString nis;
    int pelanggaran = 0;
    int prestasi = 0;
};
// The class's students with at least one misconduct or achievement record among `records`
// ("pelanggaran" counts as misconduct, any other type as achievement), by lower-cased name.
QList<BkProblemLine> bkProblemStudents(const QList<StudentModel>& students, const QList<StudentRecordModel>& records,
                                       const QString& classId);

// The service form's state as its set-up leaves it, for a new service (with or without initial
// students) or one being edited; the set-up starts loadPihak(), which fills the party pool. The lists it was given
// stay as they were when it opened.
class BkLayananFormState : public QObject {
    Q_OBJECT
public:
    struct Input {
        QList<StudentModel> students; // every loaded student
        QList<ClassModel> classes;
        std::optional<QString> selectedClassId;
        QStringList kinds; // the screen's kinds
        std::optional<BkLayananModel> existing;
        std::optional<QList<StudentModel>> initialStudents;
    };
    explicit BkLayananFormState(Input input, QObject* parent = nullptr);

    QString jenisLayanan;
    QString bentuk = QStringLiteral("kelompok");
    QString jenisPeringatan = QStringLiteral("peringatan");
    int tahap = 1;
    QString editingId;
    QString judul, jenisKasus, catatan, pendahuluan, inti, analisisKesimpulan, evaluasi;
    QList<StudentModel> selectedStudents;
    QStringList pihakTerlibat; // in the order they were added
    QMap<QString, PihakPerson> pihakOrang;
    PihakUsers pihakPool; // empty until loadPihak() has run
    QSet<QString> selectedClassIds;
    std::optional<QDateTime> waktuTahap1, waktuTahap2, waktuTahap3;

    bool isKelompok() const { return bentuk == QLatin1String("kelompok"); }
    // Individual counselling: the warning and the case are asked.
    bool isKasus() const { return jenisLayanan == QLatin1String("perorangan"); }
    // The students that may be chosen: for a group, those of the chosen classes; otherwise those
    // of the screen's class; in the order of the loaded students.
    QList<StudentModel> pool() const;
    // Reads the party users through a fresh service; a failure leaves the pool empty, unshown.
    QCoro::Task<> loadPihak();

    // ---- The user's changes; each emits changed() ----
    // A kind: the form follows it ("kelompok" for group counselling, "individu" otherwise).
    void chooseKind(const QString& kind);
    void chooseForm(const QString& form);
    void toggleClass(const QString& classId);
    void toggleRole(const QString& role, bool involved);
    void choosePerson(const QString& role, const PihakPerson& person);
    void setStudents(QList<StudentModel> students);
    void setWaktu(int stage, const QDateTime& time);
    std::optional<QDateTime> waktu(int stage) const;

    // The stage reached: 3 with an analysis or evaluation, 2 with a core activity, 1 with an
    // orientation, otherwise the stage kept from the edited record (1 for a new one).
    int computeTahap() const;
    // "Pilih Siswa (<k> kelas)" / "Siswa (<n>) • <k> kelas" for a group, the student's name for
    // one, "Pilih Siswa" / "Siswa (<n>)" otherwise.
    QString studentsButtonLabel() const;
    // What stops a save before anything is sent, as the notice says it; none when it may go on.
    // The title is checked by its field.
    std::optional<QString> saveRefusal() const;
    // Sets the time of each filled stage that has none, then the record the save writes.
    BkLayananModel record();
    // Creates the record or updates the edited one with the chosen students; a new record's id
    // becomes editingId. Failures pass unchanged.
    QCoro::Task<> save();

signals:
    void changed();

private:
    // After a change of kind or form: the chosen classes and students as the new form allows.
    void adjust();
    void reduceToPool();

    Input m_input;
};

// The text trimmed, none when nothing remains.
std::optional<QString> _nullIfEmpty(const QString& text);
