#pragma once
// "/bendahara/spp-settings": the monthly fee price of each grade that a class has (grades 1 to 6
// when no class has one). Each edited grade is written on save, in the order first edited; an
// emptied field stores 0. A failed save keeps the edited grades, names the failure in a notice and
// in the "Error Simpan SPP" dialog. Loads once when it opens; listens for no changes.
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <memory>

class BendaharaService;
class ClassProvider;
class QStackedLayout;
class QVBoxLayout;
class QWidget;
class ScreenFrame;
namespace toolkit {
class Button;
class IconButton;
class TextField;
} // namespace toolkit

class BendaharaSppSettingsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaSppSettingsScreen(QWidget* parent = nullptr);
    ~BendaharaSppSettingsScreen() override;

    bool isBusy() const { return m_busy; }
    const QList<int>& grades() const { return m_grades; }
    const QList<int>& edited() const { return m_edited; }

    QCoro::Task<> _load();
    QCoro::Task<> _save();

private:
    void render();

    std::unique_ptr<BendaharaService> m_service;
    std::unique_ptr<ScreenFrame> m_frame;
    ClassProvider& m_classes;
    QList<int> m_grades;
    QMap<int, toolkit::TextField*> m_fields;
    QList<int> m_edited;
    bool m_busy = true;

    toolkit::IconButton* m_saveAction = nullptr;
    toolkit::Button* m_saveButton = nullptr;
    QStackedLayout* m_states = nullptr;
    QVBoxLayout* m_rows = nullptr;
};
