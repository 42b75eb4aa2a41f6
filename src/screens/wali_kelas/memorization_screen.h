#pragma once
// "/wali-kelas/memorization", "Ngaji & Hafalan Santri": the homeroom teacher's Quran records of
// one student of the class, one day at a time, in two tabs: the daily readings ("Ngaji Harian":
// add, edit, delete) and the memorisations ("Hafalan": add, delete). Memorisation is open only to
// students who have reached the Quran proper (a Juz Amma or juz level, or a reading from a surah).
// Tables: classes (the teacher's class), students (through the shared student list),
// quran_readings and memorizations, all through WaliKelasService. The class and its students load
// after the first frame; a student's records (of every date; the tabs filter by day) load when the
// student is chosen, on a pull-down, and after each save or delete. It does not follow realtime
// changes.
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"
#include "services/wali_kelas_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class CardList;
class QLabel;
class QuranRecordBook;
class QStackedWidget;
class StudentProvider;

namespace toolkit {
class Button;
class DropDown;
class FloatingActionButton;
class TabBar;
} // namespace toolkit

class MemorizationScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MemorizationScreen(QWidget* parent = nullptr);
    ~MemorizationScreen() override;

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& classId() const { return m_classId; }
    const std::optional<StudentModel>& selectedStudent() const { return m_selected; }
    const QSet<QString>& readingSet() const { return m_readingSet; }
    QDateTime selectedDate() const { return m_selectedDate; }
    const QList<QuranReadingModel>& readings() const { return m_readings; }
    const QList<MemorizationModel>& memorizations() const { return m_memorizations; }

    // Memorisation is open to a student at the Juz Amma or a juz level, or with a reading from a
    // surah.
    bool isHafalanEligible(const StudentModel& student) const;
    // The shared list, on "Hafalan" only its eligible students, each student once; nothing until
    // the teacher's class is known.
    QList<StudentModel> studentsForDropdown() const;

    void selectStudent(const QString& studentId);
    void setSelectedDate(const QDateTime& date);

private:
    QCoro::Task<> load();
    QCoro::Task<> refreshReadingSet();
    QCoro::Task<> loadRecords();
    void showAddHafalanDialog();
    QCoro::Task<> showAddNgajiDialog(std::optional<QuranReadingModel> existing);
    QCoro::Task<> deleteRecord(QString id, bool reading);
    void onTabChanged(int index);
    void render();

    WaliKelasService m_service;
    StudentProvider& m_students;
    int m_tab = 0;
    bool m_loading = true;
    std::optional<QString> m_classId;
    std::optional<StudentModel> m_selected;
    QList<MemorizationModel> m_memorizations;
    QList<QuranReadingModel> m_readings;
    QSet<QString> m_readingSet;
    QDateTime m_selectedDate;

    toolkit::TabBar* m_tabs;
    QuranRecordBook* m_book;
    toolkit::FloatingActionButton* m_addHafalan;
    toolkit::FloatingActionButton* m_addNgaji;
};
