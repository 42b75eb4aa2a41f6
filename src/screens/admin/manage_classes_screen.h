#pragma once
// "/admin/classes": the school's classes (`classes`, with the homeroom teacher from `users`) with
// their codes, grades and homeroom teachers. The list is the shared class state's: class writes go
// through it, and it reloads after each. The screen loads after its first frame, on the pull-down
// refresh, and when the realtime notifier reports a change of master data; a failed load shows a
// notice over the list as it was. It never writes a row itself.
#include "models/class_model.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class ClassProvider;
class CardList;
class LoadCycle;
class ScreenFrame;

class ManageClassesScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ManageClassesScreen(QWidget* parent = nullptr);
    ~ManageClassesScreen() override;

    CardList* cards() const { return m_cards; }
    LoadCycle* loads() const { return m_loads; }

private:
    // One load of the class state through the load cycle.
    QCoro::Task<> _load();
    QCoro::Task<> _loadWaliKelas();
    void _onMasterDataChanged();
    QCoro::Task<> _showForm(std::optional<ClassModel> classModel = std::nullopt);
    QCoro::Task<> _assignWaliKelas(ClassModel classModel);
    QCoro::Task<> _viewStudents(ClassModel classModel);
    QCoro::Task<> _deleteClass(ClassModel classModel);

    // Redraws the body from the class state.
    void render();
    QWidget* classCard(const ClassModel& classModel);

    AdminService m_service;
    ClassProvider& m_classes;
    QList<UserModel> m_waliKelasCandidates;
    bool m_waliKelasLoaded = false;
    // The classes the cards show (the class state's list when they were drawn).
    QList<ClassModel> m_shown;
    bool m_drawn = false;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the list and its load cycle
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
};
