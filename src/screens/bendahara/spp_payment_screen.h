#pragma once
// "/bendahara/spp-payment": the treasurer's checklist of one class and one fee month of the
// current academic year. One row per student with the net monthly fee and a tick; ticks are kept
// on the screen until saved, and a save writes them in one request (all or none), locks the paid
// ones and, on "Simpan & Catat Kas", rebuilds the class's fee posting of the month from the
// payments stored as paid (in the database, so payments other users stored count too); the
// changes stay pending until the posting is written, so a failed posting is retried by the next
// save, and a stored save reloads the sheet. A locked row is undone only through the cancellation dialog, which
// rebuilds an existing posting without the student and never creates one. Changing the month
// saves pending ticks silently (no posting). Prices and scholarships are read once when the sheet
// opens; students and payments on every class load (choice, refresh, month change, and the
// master-data notifier while nothing is pending or saving). Overtaken class loads are dropped.
#include "models/spp_models.h"
#include "models/student_model.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BendaharaService;
class ClassProvider;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
struct ScreenFrame;
namespace toolkit {
class CheckBox;
class DropDown;
class FloatingActionButton;
class IconButton;
class Button;
} // namespace toolkit

class BendaharaSppPaymentScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaSppPaymentScreen(QWidget* parent = nullptr);
    ~BendaharaSppPaymentScreen() override;

    int academicYear() const { return m_year; }
    int month() const { return m_month; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const QList<StudentModel>& students() const { return m_students; }
    // The pending changes as "<student id>|<month>", in the order they were made.
    const QStringList& pending() const { return m_pending; }
    // The net monthly fee of a student: the fee rule less the current scholarship, never below 0.
    double priceFor(const StudentModel& student) const;

    QCoro::Task<> _baseLoad();
    QCoro::Task<> _loadClass();
    QCoro::Task<> _goToMonth(int month);
    QCoro::Task<> _save(bool silent = false);
    QCoro::Task<> _cancelPayment(QString studentId);

private:
    struct Row {
        QString studentId;
        QLabel* name = nullptr;
        QLabel* lock = nullptr;
        toolkit::CheckBox* tick = nullptr;
    };

    void chooseClass(int index);
    void toggle(const QString& studentId);
    void toggleAll();
    void markPending(const QString& studentId);
    QCoro::Task<> persist(bool post);
    // Rebuilds the shown month's posting from the payments stored in the database.
    QCoro::Task<> syncPosting(bool onlyIfExists);
    void onMasterDataChanged();

    void render();
    void buildRows();
    void updateRows();
    void updateSummary();

    std::unique_ptr<BendaharaService> m_service;
    ClassProvider& m_classes;
    int m_year = 0;
    int m_month = 1;
    std::optional<QString> m_classId;
    QList<StudentModel> m_students;
    QHash<QString, bool> m_ticked;
    QHash<QString, bool> m_locked;
    QStringList m_pending;
    QMap<int, double> m_prices;
    QHash<QString, SppScholarshipModel> m_scholarships;
    bool m_baseLoaded = false;
    bool m_loading = true;
    bool m_saving = false;
    toolkit::LoadCounter m_loads;

    std::unique_ptr<ScreenFrame> m_frame;
    toolkit::DropDown* m_classPicker = nullptr;
    toolkit::IconButton* m_previous = nullptr;
    toolkit::IconButton* m_next = nullptr;
    QLabel* m_monthLabel = nullptr;
    QStackedLayout* m_content = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_sheet = nullptr;
    QLabel* m_heading = nullptr;
    toolkit::Button* m_allButton = nullptr;
    QVBoxLayout* m_rowsBox = nullptr;
    QList<Row> m_rows;
    QLabel* m_countLabel = nullptr;
    QLabel* m_totalLabel = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
};
