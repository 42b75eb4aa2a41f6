#pragma once
// "/admin/classes": the school's classes with their codes, grades and homeroom teachers. Class
// writes go through the shared class state, which reloads the list after each; the screen
// reloads when the realtime notifier reports a change of master data.
#include "models/class_model.h"
#include "models/user_model.h"
#include "services/admin_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class ClassProvider;
class CardList;
class QAbstractScrollArea;

class ManageClassesScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ManageClassesScreen(QWidget* parent = nullptr);
    ~ManageClassesScreen() override;

    // The pull-down refresh of the list (a wheel turn upwards at its top, or F5): waits for the
    // class state's reload.
    QCoro::Task<> refresh();

private:
    QCoro::Task<> _loadWaliKelas();
    void _onMasterDataChanged();
    QCoro::Task<> _showForm(std::optional<ClassModel> classModel = std::nullopt);
    QCoro::Task<> _assignWaliKelas(ClassModel classModel);
    QCoro::Task<> _viewStudents(ClassModel classModel);
    QCoro::Task<> _deleteClass(ClassModel classModel);
    QCoro::Task<> openMenu(ClassModel classModel, QWidget* anchor);

    // Redraws the body from the class state.
    void render();
    QWidget* classCard(const ClassModel& classModel);

    AdminService m_service;
    ClassProvider& m_classes;
    QList<UserModel> m_waliKelasCandidates;
    bool m_waliKelasLoaded = false;
    CardList* m_cards = nullptr;
    QAbstractScrollArea* m_list = nullptr; // the cards' scroller
    bool m_refreshing = false;
};
