#pragma once
// "/collective-card/mts" and "/collective-card/ma": the identity-card records of one level (grades
// 7–9 or 10–12) in `student_cards`, filled from a class's students, edited with a photo in bucket
// "cards", deleted, ticked and printed four to a page after an institution profile is chosen.
//
// Loads classes, then every card row, after the first frame, on a pull at the list's top and after
// each change; keeps the rows whose class is of the level. Without such a row it shows the class
// grid (with the drawer); with them the records (no drawer, "+" for a new card of a chosen class).
// Record loads run on the load cycle: one asked for during another runs after it, and a failure is
// the notice "Gagal memuat data: " over the records kept. A photo is uploaded before the row that names it is written
// and the replaced object is removed only after; a row is deleted before its photo, so no row names a removed object.
#include "models/class_model.h"
#include "models/student_card_model.h"
#include "models/student_model.h"
#include "screens/shared/card_record_form.h"
#include "services/admin_service.h"
#include "services/storage_service.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

class QVBoxLayout;
class QLabel;
class QPushButton;

namespace toolkit {
class DropDown;
} // namespace toolkit

class CollectiveCardScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit CollectiveCardScreen(QString level, QWidget* parent = nullptr);
    ~CollectiveCardScreen() override;

    bool isMts() const { return m_level == QLatin1String("mts"); }
    QString jenjangLabel() const { return isMts() ? QStringLiteral("MTs") : QStringLiteral("MA"); }
    QString academicYear() const { return m_academicYear; }
    // True until the first loads ended, and while a load or an addition runs.
    // Loading, adding, or writing a card form or a delete and reading the records after it.
    bool isBusy() const;

private:
    // ---- loading
    QCoro::Task<> _loadClasses();
    QCoro::Task<> _loadRecords();
    QList<ClassModel> _filteredClasses() const;
    bool inLevel(const std::optional<QString>& classId) const;

    // ---- changes by the user
    QCoro::Task<> _pickStudentsFromClass(ClassModel klass);
    QCoro::Task<> _showAddFromClassDialog();
    QCoro::Task<> _showForm(std::optional<StudentCardRecord> record);
    QCoro::Task<> _deleteRecord(StudentCardRecord record);
    void _toggleSelectAll();
    QList<StudentCardRecord> _selectedRecords() const;
    bool _isAllSelected() const;
    QCoro::Task<> _printCards();

    // ---- drawing
    void render();
    QWidget* _buildClassGrid();
    QWidget* _buildRecordsView();
    QWidget* _buildRecordCard(const StudentCardRecord& record);

    QString m_level;
    AdminService m_adminService;
    StorageService m_storageService;
    QList<ClassModel> m_classes;
    QList<StudentCardRecord> m_records;
    QSet<QString> m_selected;
    QString m_academicYear;
    bool m_loadingClasses = false;
    bool m_adding = false;
    bool m_writing = false;
    bool m_loaded = false;
    CardScreenFrame m_frame; // the pages, the add button and the records' load cycle
};
