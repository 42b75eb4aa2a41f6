#pragma once
// The counsellor's counselling services of one class, on two routes: "/bk/siswa-bermasalah"
// (individual and group counselling, with the class's problem-student panel) and "/bk/layanan"
// (consultations and referrals). Reads every service, student and class together (tables
// `bk_layanan` with `bk_layanan_siswa`, `students`, `classes`), then on the panel's route every
// misconduct and achievement record of the chosen class's students (`student_records`); the
// class and kind chosen filter on the client. Reloads on the master-data notifier and the
// refresh; a failed read is a notice over what was shown. A newer load or another class drops
// what an older read brings back. It writes nothing.
#include "models/bk_layanan_model.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "models/student_record_model.h"
#include "screens/bk/layanan_state.h"
#include "services/bk_service.h"
#include "toolkit/async.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class FloatingActionButton;
} // namespace toolkit

class BkLayananScreen : public ListScreen {
    Q_OBJECT
public:
    explicit BkLayananScreen(BkLayananRoute route, QWidget* parent = nullptr);
    ~BkLayananScreen() override;

    const BkLayananRoute& route() const { return m_route; }
    const std::optional<QString>& selectedClassId() const { return m_selectedClassId; }
    const QString& kindFilter() const { return m_filter; }
    // The services the list shows.
    QList<BkLayananModel> _filtered() const;
    // The panel's lines: on the panel's route, for the chosen class once its records arrived.
    QList<BkProblemLine> _problemStudents() const;

    // Chooses a class (as the class chooser does) and a kind (as its chip does).
    void selectClass(const QString& classId);
    void selectKind(const QString& kind);

    // The service form over the screen's data: a new service, one starting with the students, or
    // `existing` edited; reloads after a save. Nothing without a chosen class.
    QCoro::Task<> _openForm(std::optional<BkLayananModel> existing = std::nullopt,
                            std::optional<QList<StudentModel>> initialStudents = std::nullopt);
    // Deletes at once (the menu's "Hapus"); a second delete while one runs is dropped.
    QCoro::Task<> _delete(QString id);
    // The archive sheet of a finished service through the four-action dialog.
    QCoro::Task<> _cetakArsip(BkLayananModel service);
    bool isDeleting() const { return m_deleting; }

protected:
    QCoro::Task<> _load() override;
    void render() override;

private:
    QCoro::Task<> loadRecords();
    void renderHeader();
    QWidget* layananCard(const BkLayananModel& service);

    BkLayananRoute m_route;
    BkService m_service;
    QList<BkLayananModel> m_layanan;
    QList<StudentModel> m_students;
    QList<ClassModel> m_classes;
    QList<StudentRecordModel> m_records;
    std::optional<QString> m_recordsClassId; // the class m_records belong to
    toolkit::LoadCounter m_recordLoads;
    std::optional<QString> m_selectedClassId;
    QString m_filter = QStringLiteral("semua");
    bool m_deleting = false;
    bool m_printing = false;
    toolkit::FloatingActionButton* m_add = nullptr;
    QWidget* m_printingView = nullptr;

    toolkit::DropDown* m_classPicker = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_classPart = nullptr;
    QVBoxLayout* m_panelSlot = nullptr;
    QVBoxLayout* m_chipSlot = nullptr;
};
