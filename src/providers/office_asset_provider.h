#pragma once
// The office's own inventory for one office asset screen, which creates it, owns it and shows no
// one else: leaving the screen forgets the list. Loads are numbered, so a load that a newer one
// overtook changes nothing; every write reloads after it succeeds.
#include "helpers/app_exception.h"
#include "providers/failure_keeping_notifier.h"

#include "models/office_asset_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ReportingService;

class OfficeAssetProvider : public FailureKeepingNotifier {
    Q_OBJECT
public:
    explicit OfficeAssetProvider(QObject* parent = nullptr);
    ~OfficeAssetProvider() override;

    // Z to A by asset name.
    const QList<OfficeAssetModel>& assets() const { return m_assets; }
    bool isLoading() const { return m_isLoading; }

    // Never fails: a failure keeps the old list and sets error().
    QCoro::Task<> loadAssets();
    // Each answers true after the write and the reload, false after a failed write (error() set).
    QCoro::Task<bool> createAsset(OfficeAssetModel record, QString userId);
    QCoro::Task<bool> updateAsset(QString id, OfficeAssetModel record, QString userId);
    QCoro::Task<bool> deleteAsset(QString id);

private:
    std::unique_ptr<ReportingService> m_service;
    QList<OfficeAssetModel> m_assets;
    bool m_isLoading = false;
    quint64 m_loadSerial = 0;
};
