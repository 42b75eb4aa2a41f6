#pragma once
// "/admin/manual-card": the identity-card records of one class at a time in `student_cards`, made
// by hand or from the class's students, edited with a photo, deleted, and printed one card or the
// whole class (each card with its record's own academic year).
//
// The class grid comes from the shared ClassProvider (loaded after the first frame). Choosing a
// class loads its records (Z to A, as the service gives them) on the load cycle (a load asked for
// during another runs after it; a failure is the notice "Gagal memuat data: "); a load or an
// addition's student load that finishes after another class was chosen is dropped, so one class's
// cards never show or print under another's name.
#include "models/class_model.h"
#include "models/student_card_model.h"
#include "screens/shared/card_record_form.h"
#include "services/admin_service.h"
#include "services/storage_service.h"

#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class ClassProvider;

// A back action (the title bar's arrow, Alt+Left) leaves a chosen class for the class grid first,
// then leaves the screen.
class ManualCardScreen : public toolkit::Scaffold, public toolkit::BackHandler {
    Q_OBJECT
public:
    explicit ManualCardScreen(QWidget* parent = nullptr);
    ~ManualCardScreen() override;

    bool handleBack() override;

    QString academicYear() const { return m_academicYear; }
    const std::optional<ClassModel>& chosenClass() const { return m_class; }
    bool isBusy() const;

private:
    void _selectClass(std::optional<ClassModel> klass);
    QCoro::Task<> _loadRecords();
    QCoro::Task<> _addExistingStudents();
    QCoro::Task<> _showForm(std::optional<StudentCardRecord> record);
    QCoro::Task<> _deleteRecord(StudentCardRecord record);
    QCoro::Task<> _printSingleCard(StudentCardRecord record);
    QCoro::Task<> _printCards();
    QCoro::Task<> print(QList<StudentCardRecord> records, QString message, QString fileName);

    void render();
    QWidget* _buildClassGrid();
    QWidget* _buildRecords();

    ClassProvider& m_classes;
    AdminService m_adminService;
    StorageService m_storageService;
    std::optional<ClassModel> m_class;
    QString m_academicYear;
    QList<StudentCardRecord> m_records;
    bool m_adding = false;
    CardScreenFrame m_frame; // the pages, the add button and the records' load cycle
};
