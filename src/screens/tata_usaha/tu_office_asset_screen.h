#pragma once
// "/office-assets": the office's own inventory (`office_assets`), read and written only through
// the reporting service. It owns its state object, so leaving the screen forgets the list. It
// loads when opened, on the refresh action and on pull-down, and after every write; a reload keeps
// the old cards until the new ones arrive. No drawer: the back arrow returns to the screen below.
// The add and edit form writes while it is open: a blank name, a negative count or a refused write
// keeps the form over what was typed, with the notice.
#include "models/office_asset_model.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>

class OfficeAssetProvider;

class OfficeAssetScreen : public ListScreen {
    Q_OBJECT
public:
    explicit OfficeAssetScreen(QWidget* parent = nullptr);
    ~OfficeAssetScreen() override;

    OfficeAssetProvider* state() const { return m_state; }
    // The names the form's "Pilih Aset" offers after "— Lainnya (ketik manual) —".
    static const QStringList& fixedNames();

    QCoro::Task<> _showForm(std::optional<OfficeAssetModel> existing = std::nullopt);
    QCoro::Task<> _delete(OfficeAssetModel asset);
    void _refresh();

protected:
    QCoro::Task<> _load() override;
    void render() override;

private:
    QWidget* assetCard(const OfficeAssetModel& asset);
    // Stores `record` (a new one when `id` is none); a refusal is told and keeps the form open.
    QCoro::Task<> writeAsset(std::optional<QString> id, OfficeAssetModel record);

    OfficeAssetProvider* m_state;
};
