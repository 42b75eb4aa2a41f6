#include "providers/asset_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/wali_kelas_service.h"

#include "toolkit/async.h"

#include <QPointer>
#include <exception>
#include <tuple>

AssetProvider::AssetProvider(QObject* parent)
    : FailureKeepingNotifier(parent)
    , m_service(std::make_unique<WaliKelasService>())
{
}

AssetProvider::~AssetProvider() = default;

QCoro::Task<> AssetProvider::loadAssets(QString classId)
{
    QPointer<AssetProvider> self(this);
    const quint64 serial = ++m_loadSerial;
    m_isLoading = true;
    m_failure.reset();
    notifyListeners();
    WaliKelasService service = *m_service; // the request outlives nothing it needs
    std::optional<std::tuple<QList<ClassAssetModel>, qint64, qint64>> loaded;
    std::optional<AppException> failure;
    try {
        loaded = co_await toolkit::whenAll(service.getAssets(classId), service.getTotalAssetItems(classId),
                                           service.getDamagedAssetCount(classId));
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    if (!self || serial != m_loadSerial)
        co_return;
    if (loaded) {
        m_assets = std::get<0>(*loaded);
        m_totalItems = std::get<1>(*loaded);
        m_damagedCount = std::get<2>(*loaded);
    } else {
        m_failure = failure;
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<bool> AssetProvider::createAsset(ClassAssetModel record)
{
    co_return co_await runWrite<WaliKelasService>(
        *m_service, [record](WaliKelasService& s) { return s.createAsset(record); },
        [this, record] { return loadAssets(record.classId); });
}

QCoro::Task<bool> AssetProvider::updateAsset(QString id, QJsonObject changes)
{
    co_return co_await runWrite<WaliKelasService>(
        *m_service, [id, changes](WaliKelasService& s) { return s.updateAsset(id, changes); });
}

QCoro::Task<bool> AssetProvider::reportUnits(QString id, QString column, int n, bool fromGood)
{
    co_return co_await runWrite<WaliKelasService>(*m_service, [id, column, n, fromGood](WaliKelasService& s) {
        return s.reportAssetUnits(id, column, n, fromGood);
    });
}

QCoro::Task<bool> AssetProvider::deleteAsset(QString id)
{
    co_return co_await runWrite<WaliKelasService>(*m_service, [id](WaliKelasService& s) { return s.deleteAsset(id); });
}
