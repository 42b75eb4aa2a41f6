/*
 * Reads report-card data and builds the widgets and load cycle around it for two screens. The two
 * reads are coroutines that start a pair of service calls together and go on when both have
 * answered; raporPageLoads() ties a page, its scroll list and the load and render callbacks to a
 * frame. RaporBusyRun holds one flag: run() sets it through begin(), redraws, awaits the action
 * and clears it with end() before it redraws again.
 */
#include "screens/shared/rapor_screen_parts.h"

#include "screens/shared/widgets/rapor_class_outputs.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"

#include "toolkit/async.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/scaffold.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

QCoro::Task<RaporClassRoster> loadRaporRoster(RaporService service, RaporConfig config)
{
    auto [roster, extras] =
        co_await toolkit::whenAll(service.getRoster(config.classId), service.getExtrasMap(config.id));
    // Names that differ only in case compare equal, so "ANI" and "Ani" keep the order in which the
    // service gave them.
    std::stable_sort(roster.begin(), roster.end(), [](const StudentModel& a, const StudentModel& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    co_return RaporClassRoster{std::move(roster), std::move(extras)};
}

void addRaporClassActions(toolkit::FlowLayout* into, const QList<RaporClassAction>& actions, bool enabled)
{
    for (const RaporClassAction& a : actions) {
        auto* button = new toolkit::Button(toolkit::Button::Kind::Outlined, a.icon, QString::fromLatin1(a.text));
        button->setObjectName(QString::fromLatin1(a.name));
        button->setEnabled(enabled);
        // The callback is copied into the connection, so a click does not depend on `actions`
        // outliving this call.
        QObject::connect(button, &QPushButton::clicked, button, [run = a.run] { run(); });
        into->addWidget(button);
    }
}

QCoro::Task<RaporConfigsRead> readRaporConfigs(RaporService service)
{
    auto [classes, configs] = co_await toolkit::whenAll(service.getClasses(), service.getConfigs());
    co_return RaporConfigsRead{std::move(classes), std::move(configs)};
}

LoadCycle* raporPageLoads(ScreenFrame& frame, toolkit::Scaffold* screen, PageStates** page, QWidget* empty,
                          QScrollArea* list, std::function<QCoro::Task<>()> load, std::function<void()> render)
{
    *page = new PageStates(list, empty);
    frame.setBody(*page);
    screen->setScrollTarget(list);
    LoadCycle* loads = frame.setLoads(*page, std::move(load), std::move(render));
    loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads->setRetryWhenNothingShown(true);
    loads->setLoadingHidesCards(true);
    return loads;
}

bool RaporBusyRun::begin()
{
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

QCoro::Task<> RaporBusyRun::run(QPointer<QWidget> screen, QString text, std::function<QCoro::Task<>()> action,
                                std::function<void()> changed)
{
    // A null screen is tested first, so begin() marks nothing for a screen that is already gone.
    if (!screen || !begin())
        co_return;
    changed();
    co_await runUnderBusyDialog(screen, text, std::move(action));
    // The run belongs to the screen: nothing of it is left once the screen has closed.
    if (!screen)
        co_return;
    // Cleared before the redraw, so that changed() finds isBusy() false.
    end();
    changed();
}
