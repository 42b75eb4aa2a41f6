#pragma once
// The inventory of the class shown by the class asset screen, with its two totals. Registered at
// the root for the life of the window and created on the first lookup; it does not record which
// class its list belongs to (the screen that loads it knows) and keeps the last class's rows
// after the screen closes. Loads are numbered: a load that a newer one overtook changes nothing.
#include "helpers/app_exception.h"
#include "providers/failure_keeping_notifier.h"

#include "models/class_asset_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class WaliKelasService;

class AssetProvider : public FailureKeepingNotifier {
    Q_OBJECT
public:
    explicit AssetProvider(QObject* parent = nullptr);
    ~AssetProvider() override;

    // Z to A by asset name.
    const QList<ClassAssetModel>& assets() const { return m_assets; }
    bool isLoading() const { return m_isLoading; }
    // error() and failure() are cleared when a load starts.
    // The four counts, and the three damaged counts, over every row of the class (from the two
    // sum reads, not from the list).
    qint64 totalItems() const { return m_totalItems; }
    qint64 damagedCount() const { return m_damagedCount; }

    // The class's rows and both totals, read at once; never fails (a failure keeps the old values
    // and sets error()).
    QCoro::Task<> loadAssets(QString classId);
    // Inserts the row, then reloads its class. False after a failed insert, with error() set.
    QCoro::Task<bool> createAsset(ClassAssetModel record);
    // Writes the given columns; does not reload.
    QCoro::Task<bool> updateAsset(QString id, QJsonObject changes);
    // Reports n units of a condition column in one database statement (see
    // WaliKelasService::reportAssetUnits); does not reload.
    QCoro::Task<bool> reportUnits(QString id, QString column, int n, bool fromGood);
    // Does not reload.
    QCoro::Task<bool> deleteAsset(QString id);

private:
    std::unique_ptr<WaliKelasService> m_service;
    QList<ClassAssetModel> m_assets;
    bool m_isLoading = false;
    qint64 m_totalItems = 0;
    qint64 m_damagedCount = 0;
    quint64 m_loadSerial = 0;
};
