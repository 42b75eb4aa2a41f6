#pragma once
// "/bendahara/spp-payment-year": the treasurer's grid of one class's students against the twelve
// fee months of the current academic year. Ticks stay on the screen until saved; a save writes
// every changed cell in one request (all or none), locks the paid ones and, on "Simpan & Catat
// Kas", rebuilds the posting of every touched month from the payments stored as paid in it (in the
// database, so other users' payments count too); the changes stay pending until the postings are
// written, so a failed posting is retried by the next save, and a stored save reloads the grid. A
// locked month is undone only through the cancellation dialog (a reason asked), which rebuilds an
// existing posting from the stored payments and never creates one. Due months are judged
// against the clock when the screen was created.
#include "models/spp_models.h"
#include "models/student_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class BendaharaService;
class ClassProvider;
class QGridLayout;
class QLabel;
class QStackedLayout;
class ZoomableScrollView;
struct ScreenFrame;
namespace toolkit {
class Button;
class CheckBox;
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class BendaharaSppPaymentYearScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaSppPaymentYearScreen(QWidget* parent = nullptr);
    ~BendaharaSppPaymentYearScreen() override;

    using Marks = std::array<bool, 13>; // by fee month 1 to 12; [0] unused

    int academicYear() const { return m_year; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const QList<StudentModel>& students() const { return m_students; }
    const QStringList& pending() const { return m_pending; }
    double netFee(const StudentModel& student) const;
    bool isTicked(const QString& studentId, int month) const { return m_ticked.value(studentId)[month]; }
    bool isLocked(const QString& studentId, int month) const { return m_locked.value(studentId)[month]; }
    bool isDue(int month) const;
    int paidCount(const QString& studentId) const;
    int studentsInArrears() const;
    int fullYearPaidCount() const;
    int semesterPaidCount() const;
    double totalReceived() const;

    void toggleMonth(const QString& studentId, int month, bool value);
    void bulkCheck(int months);
    QCoro::Task<> _loadBase();
    QCoro::Task<> _loadClassStudents();
    QCoro::Task<> _save();
    QCoro::Task<> _reverseMonth(QString studentId, int month);

private:
    struct Cell {
        QString studentId;
        int month = 0;
        toolkit::CheckBox* tick = nullptr;
        toolkit::IconButton* lock = nullptr;
    };
    struct Line {
        QString studentId;
        QLabel* badge = nullptr;
        QLabel* total = nullptr;
    };

    void chooseClass(int index);
    QCoro::Task<> persist(QList<QString> keys, bool post);
    // The note items of the students stored as paid in `month`, in grid order.
    // Rebuilds the month's posting from the payments stored in the database.
    QCoro::Task<> syncMonth(int month, bool onlyIfExists);
    const StudentModel* studentOf(const QString& id) const;
    void onMasterDataChanged();

    void render();
    void buildGrid();
    void updateGrid();

    std::unique_ptr<BendaharaService> m_service;
    ClassProvider& m_classes;
    QDateTime m_reference;
    int m_year = 0;
    std::optional<QString> m_classId;
    QList<StudentModel> m_students;
    QHash<QString, Marks> m_ticked;
    QHash<QString, Marks> m_locked;
    QHash<QString, Marks> m_storedPaid;
    QStringList m_pending;
    QMap<int, double> m_prices;
    QHash<QString, SppScholarshipModel> m_scholarships;
    bool m_baseLoaded = false;
    bool m_loading = true;
    bool m_saving = false;
    toolkit::LoadCounter m_loads;

    std::unique_ptr<ScreenFrame> m_frame;
    toolkit::DropDown* m_classPicker = nullptr;
    QWidget* m_summaryBox = nullptr;
    QLabel* m_semesterLabel = nullptr;
    QLabel* m_fullYearLabel = nullptr;
    QLabel* m_arrearsLabel = nullptr;
    QStackedLayout* m_content = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_gridPage = nullptr;
    ZoomableScrollView* m_zoom = nullptr;
    toolkit::CheckBox* m_freshSample = nullptr;
    QList<Cell> m_cells;
    QList<Line> m_lines;
    QLabel* m_countLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
    toolkit::Button* m_cardSave = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
};
