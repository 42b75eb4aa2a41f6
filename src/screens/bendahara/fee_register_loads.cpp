#include "screens/bendahara/fee_register_loads.h"

#include "services/realtime_service.h"
#include "widgets/load_cycle.h"

#include <QAbstractButton>

LoadCycle* startFeeRegisterLoads(QWidget* screen, LoadView* view, QAbstractButton* refresh,
                                 std::function<QCoro::Task<>()> load, std::function<void()> render)
{
    auto* loads = new LoadCycle(screen, view, std::move(load), std::move(render));
    followFeeRegisterLoads(loads);
    loads->disableWhileLoading(refresh);
    QObject::connect(refresh, &QAbstractButton::clicked, loads, &LoadCycle::reload);
    loads->loadAfterFirstFrame();
    return loads;
}

void followFeeRegisterLoads(LoadCycle* loads)
{
    loads->setLoadingHidesCards(true);
    loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads->setRetryWhenNothingShown(true);
    RealtimeService::current().addListener(loads, [loads] { loads->reload(); });
}
