#include "providers/office_asset_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/reporting_service.h"

#include "supabase/supabase_client.h"

#include <QPointer>
#include <exception>

OfficeAssetProvider::OfficeAssetProvider(QObject* parent)
    : toolkit::ChangeNotifier(parent)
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

QCoro::Task<bool> OfficeAssetProvider::runWrite(std::function<QCoro::Task<>(ReportingService&)> call)
{
    QPointer<OfficeAssetProvider> self(this);
    ReportingService service = *m_service;
    std::optional<AppException> failure;
    try {
        co_await call(service);
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    if (!self)
        co_return !failure;
    if (failure) {
        m_failure = failure;
        notifyListeners();
        co_return false;
    }
    co_await loadAssets();
    co_return true;
}

QCoro::Task<bool> OfficeAssetProvider::createAsset(OfficeAssetModel record, QString userId)
{
    co_return co_await runWrite([record, userId](ReportingService& s) { return s.createOfficeAsset(record, userId); });
}

QCoro::Task<bool> OfficeAssetProvider::updateAsset(QString id, OfficeAssetModel record, QString userId)
{
    co_return co_await runWrite(
        [id, record, userId](ReportingService& s) { return s.updateOfficeAsset(id, record, userId); });
}

QCoro::Task<bool> OfficeAssetProvider::deleteAsset(QString id)
{
    co_return co_await runWrite([id](ReportingService& s) { return s.deleteOfficeAsset(id); });
}
