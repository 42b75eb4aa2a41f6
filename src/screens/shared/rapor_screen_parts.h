#pragma once
// What the two report-card screens (the coordinator's and the homeroom teacher's) share besides
// the class outputs themselves: the first read (classes and configurations) with its load cycle,
// the read of a class's roster with its manual parts, the row of class action buttons, and the
// busy run that lets one long action go at a time.
#include "models/class_model.h"
#include "models/rapor_config_model.h"
#include "models/student_model.h"
#include "services/rapor_service.h"

#include "toolkit/widgets/icons.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>

class LoadCycle;
class PageStates;
class QScrollArea;
class QWidget;
class ScreenFrame;

namespace toolkit {
class FlowLayout;
class Scaffold;
} // namespace toolkit

// A configuration's class roster and its students' manual parts by student id, read side by side.
// The roster comes A to Z by lower-cased full name, the order in which both report-card screens
// list a class, so that one class's documents come in one order from either screen (the service
// reads it Z to A). Failures pass to the caller.
struct RaporClassRoster {
    QList<StudentModel> roster;
    QMap<QString, RaporExtra> extras;
};
QCoro::Task<RaporClassRoster> loadRaporRoster(RaporService service, RaporConfig config);

// One outlined button of a class's actions, in the order given; off while `enabled` is false.
struct RaporClassAction {
    const char* text;
    toolkit::Icon icon;
    const char* name;
    std::function<void()> run;
};
void addRaporClassActions(toolkit::FlowLayout* into, const QList<RaporClassAction>& actions, bool enabled);

// The classes and the report-card configurations, read side by side: what both screens load first.
struct RaporConfigsRead {
    QList<ClassModel> classes;
    QList<RaporConfig> configs;
};
QCoro::Task<RaporConfigsRead> readRaporConfigs(RaporService service);

// Sets the body `*page` of the screen's frame (`list`, which the title bar scrolls, or `empty`
// without configurations) and gives the frame's load cycle, which runs `load`: a centred progress
// circle while a load runs; a failed load is the notice "Gagal memuat: " and its text over what the
// screen kept, and with nothing shown yet that text with "Coba Lagi". The first load runs once the
// first frame is drawn.
LoadCycle* raporPageLoads(ScreenFrame& frame, toolkit::Scaffold* screen, PageStates** page, QWidget* empty,
                          QScrollArea* list, std::function<QCoro::Task<>()> load, std::function<void()> render);

// One long action at a time: run() puts `action` under the busy dialog, and does nothing while
// another action runs; `changed` redraws the screen when the run begins and when it ends. An
// action without the dialog holds the same mark through begin() and end().
class RaporBusyRun {
public:
    bool isBusy() const { return m_busy; }
    // False, and nothing marked, while another action runs.
    bool begin();
    void end() { m_busy = false; }
    QCoro::Task<> run(QPointer<QWidget> screen, QString text, std::function<QCoro::Task<>()> action,
                      std::function<void()> changed);

private:
    bool m_busy = false;
};
