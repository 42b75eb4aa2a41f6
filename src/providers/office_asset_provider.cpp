#include "providers/office_asset_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/reporting_service.h"

#include "supabase/supabase_client.h"

#include <QPointer>
#include <exception>

OfficeAssetProvider::OfficeAssetProvider(QObject* parent)
    : FailureKeepingNotifier(parent)
    , m_service(std::make_unique<ReportingService>(supabase::SupabaseClient::instance()))
{
}

OfficeAssetProvider::~OfficeAssetProvider() = default;

QCoro::Task<> OfficeAssetProvider::loadAssets()
{
    QPointer<OfficeAssetProvider> self(this);
    const quint64 serial = ++m_loadSerial;
    m_isLoading = true;
    m_failure.reset();
    notifyListeners();
    ReportingService service = *m_service;
    std::optional<QList<OfficeAssetModel>> loaded;
    std::optional<AppException> failure;
    try {
        loaded = co_await service.getOfficeAssets();
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    if (!self || serial != m_loadSerial)
        co_return;
    if (loaded)
        m_assets = std::move(*loaded);
    else
        m_failure = failure;
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<bool> OfficeAssetProvider::createAsset(OfficeAssetModel record, QString userId)
{
    co_return co_await runWrite<ReportingService>(
        *m_service, [record, userId](ReportingService& s) { return s.createOfficeAsset(record, userId); },
        [this] { return loadAssets(); });
}

QCoro::Task<bool> OfficeAssetProvider::updateAsset(QString id, OfficeAssetModel record, QString userId)
{
    co_return co_await runWrite<ReportingService>(
        *m_service, [id, record, userId](ReportingService& s) { return s.updateOfficeAsset(id, record, userId); },
        [this] { return loadAssets(); });
}

QCoro::Task<bool> OfficeAssetProvider::deleteAsset(QString id)
{
    co_return co_await runWrite<ReportingService>(
        *m_service, [id](ReportingService& s) { return s.deleteOfficeAsset(id); }, [this] { return loadAssets(); });
}
