#pragma once
// "/wali-kelas/memorization", "Ngaji & Hafalan Santri": the shared Quran book on the homeroom
// teacher's class, in two tabs: the daily readings ("Ngaji Harian") and the memorisations
// ("Hafalan"). Tables: classes (the teacher's class), students (through the shared student list),
// quran_readings and memorizations, all through WaliKelasService. The class and its students load
// after the first frame; without a class the picker offers nothing and no records are read. It
// does not follow realtime changes.
#include "screens/shared/memorization_book_screen.h"
#include "services/wali_kelas_service.h"

class StudentProvider;

class MemorizationScreen : public MemorizationBookScreen {
    Q_OBJECT
public:
    explicit MemorizationScreen(QWidget* parent = nullptr);
    ~MemorizationScreen() override;

    const std::optional<QString>& classId() const { return m_classId; }

protected:
    // The shared list once the teacher's class is known; before that it belongs to some other
    // screen's load.
    QList<StudentModel> roster() const override;
    QCoro::Task<QList<StudentModel>> readRoster() override;
    QCoro::Task<std::optional<QSet<QString>>> readReadingSet(QList<StudentModel> students) override;
    bool recordsReadable() const override { return m_classId.has_value(); }
    QCoro::Task<Records> readRecords(QString studentId) override;
    QCoro::Task<> removeRecord(QString id, bool reading) override;
    AddReadingDialog::Save readingSave() const override;
    AddMemorizationDialog::Create memorizationCreate() const override;

private:
    WaliKelasService m_service;
    StudentProvider& m_students;
    std::optional<QString> m_classId;
};
