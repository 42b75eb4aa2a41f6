#include "screens/bendahara/fee_register_loads.h"

#include "services/realtime_service.h"
#include "widgets/load_cycle.h"

#include <QAbstractButton>

LoadCycle* startFeeRegisterLoads(QWidget* screen, LoadView* view, QAbstractButton* refresh,
                                 std::function<QCoro::Task<>()> load, std::function<void()> render)
{
    auto* loads = new LoadCycle(screen, view, std::move(load), std::move(render));
    loads->setLoadingHidesCards(true);
    loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads->setRetryWhenNothingShown(true);
    loads->disableWhileLoading(refresh);
    QObject::connect(refresh, &QAbstractButton::clicked, loads, &LoadCycle::reload);
    RealtimeService::current().addListener(loads, [loads] { loads->reload(); });
    loads->loadAfterFirstFrame();
    return loads;
}
