#pragma once
// "/musrif/memorization", "Ngaji & Hafalan Santri": the boarding supervisor's Quran book of one
// boarder of the supervisor's rooms: the day's readings ("Ngaji": add, edit, delete) and
// memorisations ("Hafalan": add, delete), the progress on every doa item ("Doa": add and delete
// items, a tap steps a student's status belum → sedang → lengkap → belum) and whole-juz tahfidz
// marks ("Tandai Tahfidz"). Tables: student_rooms and students (the supervisor's boarders),
// quran_readings, memorizations, tahfidz, doa_items and doa_memorizations, all through
// MusrifService. The boarders load after the first frame and again on every master-data change
// (RealtimeService), the picker keeping its student by id; the chosen student's five record lists
// load together and replace what is shown only when all five arrive.
#include "models/doa_model.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"
#include "services/musrif_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class CardList;
class QuranRecordBook;
class QStackedWidget;

namespace toolkit {
class Chip;
class DropDown;
class FloatingActionButton;
class IconButton;
class TabBar;
} // namespace toolkit

class MusrifMemorizationScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifMemorizationScreen(QWidget* parent = nullptr);
    ~MusrifMemorizationScreen() override;

    bool isLoading() const { return m_loading; }
    const QList<StudentModel>& students() const { return m_students; }
    const std::optional<StudentModel>& selectedStudent() const { return m_selected; }
    const QList<QuranReadingModel>& readings() const { return m_readings; }
    const QList<MemorizationModel>& memorizations() const { return m_memorizations; }
    const QList<int>& tahfidzJuz() const { return m_tahfidz; }
    const QList<DoaItemModel>& doaItems() const { return m_doaItems; }
    const QHash<QString, QString>& doaStatus() const { return m_doaStatus; }
    QString doaFilter() const { return m_doaFilter; }

    QList<StudentModel> studentsForDropdown() const;
    void selectStudent(const QString& studentId);
    void setSelectedDate(const QDateTime& date);
    void setDoaFilter(const QString& category);

private:
    QCoro::Task<> load();
    QCoro::Task<> refreshReadingSet();
    QCoro::Task<> loadRecords();
    QCoro::Task<> toggleDoaStatus(DoaItemModel item);
    QCoro::Task<> deleteRow(QString id, int kind);
    QCoro::Task<> addReading(std::optional<QuranReadingModel> existing);
    void addMemorization();
    void addDoa();
    void markTahfidz();
    void onTabChanged(int index);
    void render();
    void renderDoa();

    MusrifService m_service;
    int m_tab = 0;
    bool m_loading = true;
    QList<StudentModel> m_students;
    std::optional<StudentModel> m_selected;
    QList<MemorizationModel> m_memorizations;
    QList<QuranReadingModel> m_readings;
    QList<int> m_tahfidz;
    QList<DoaItemModel> m_doaItems;
    QHash<QString, QString> m_doaStatus;
    QSet<QString> m_readingSet;
    QString m_doaFilter = QStringLiteral("semua");
    QDateTime m_selectedDate;
    QList<DoaItemModel> m_shownDoa;

    toolkit::TabBar* m_tabs;
    toolkit::IconButton* m_tahfidzAction;
    QuranRecordBook* m_book;
    QStackedWidget* m_doaStates;
    QList<toolkit::Chip*> m_doaChips;
    CardList* m_doaList;
    toolkit::FloatingActionButton* m_addButton;
};
