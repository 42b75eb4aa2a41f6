#pragma once
// The office inventory's read-only summary on the administrative office's home: the total units
// and the damaged or lost units as two stat cards, then a table of every item's counts. It reads
// the office assets once when made and again only on "Coba lagi"; it does not follow changes
// made elsewhere. The title is the host's heading; the block does not draw it.
#include "models/office_asset_model.h"
#include "widgets/summary_block.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class OfficeAssetSummaryWidget : public SummaryBlock {
    Q_OBJECT
public:
    explicit OfficeAssetSummaryWidget(const QString& title, QWidget* parent = nullptr);
    ~OfficeAssetSummaryWidget() override;

    const QString& title() const { return m_title; }
    const QList<OfficeAssetModel>& assets() const { return m_assets; }

    QCoro::Task<> _load();

protected:
    QWidget* buildLoaded() override;
    void reload() override;

private:
    QString m_title;
    QList<OfficeAssetModel> m_assets;
};
