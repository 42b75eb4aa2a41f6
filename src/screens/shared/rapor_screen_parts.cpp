#include "screens/shared/rapor_screen_parts.h"

#include "screens/shared/widgets/rapor_class_outputs.h"

#include "toolkit/async.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/flow_layout.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

QCoro::Task<RaporClassRoster> loadRaporRoster(RaporService service, RaporConfig config)
{
    auto [roster, extras] =
        co_await toolkit::whenAll(service.getRoster(config.classId), service.getExtrasMap(config.id));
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
        QObject::connect(button, &QPushButton::clicked, button, [run = a.run] { run(); });
        into->addWidget(button);
    }
}

QWidget* raporStatesBody(QStackedLayout** states, QWidget* empty, QScrollArea* list)
{
    auto* body = new QWidget;
    *states = new QStackedLayout(body);
    auto* loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new toolkit::CircularProgress, 0, Qt::AlignCenter);
    (*states)->addWidget(loading);
    (*states)->addWidget(empty);
    (*states)->addWidget(list);
    return body;
}

bool raporShowsList(QStackedLayout* states, bool loading, bool empty)
{
    if (loading || empty) {
        states->setCurrentIndex(loading ? 0 : 1);
        return false;
    }
    return true;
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
    if (!screen || !begin())
        co_return;
    changed();
    co_await runUnderBusyDialog(screen, text, std::move(action));
    // The run belongs to the screen: nothing of it is left once the screen has closed.
    if (!screen)
        co_return;
    end();
    changed();
}
