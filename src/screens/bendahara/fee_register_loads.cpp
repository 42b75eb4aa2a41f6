/*
 * Makes a load cycle hide its cards while loading, show failures as a notice, and reload when
 * RealtimeService notifies.
 */
#include "screens/bendahara/fee_register_loads.h"

#include "services/realtime_service.h"
#include "widgets/load_cycle.h"

void followFeeRegisterLoads(LoadCycle* loads)
{
    loads->setLoadingHidesCards(true);
    loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads->setRetryWhenNothingShown(true);
    RealtimeService::current().addListener(loads, [loads] { loads->reload(); });
}
