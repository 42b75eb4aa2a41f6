#pragma once
// "/wali-kelas/assets" (own-class mode) and "/admin/assets": the inventory of one class
// (`class_assets`) held by the shared AssetProvider. In own-class mode (the flag, or a homeroom
// teacher who is neither administrator nor headmaster) it opens on the user's own class;
// otherwise it first offers a grid of every class. The administrator and the headmaster on
// "/admin/assets" only read. Condition reports go through the database in one statement
// (move_asset_units), so two reports at once both count; "Auto-hitung" moves the reported units
// out of the good count, and without it they are added to their condition alone. Every write
// reloads the class. The screen redraws when the signed-in user, the class list or the asset
// state changes; it never goes back to the grid once a class is chosen. A failed lookup of the own
// class shows its reason with "Coba Lagi", which looks again.
#include "models/class_asset_model.h"
#include "models/class_model.h"
#include "services/wali_kelas_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AssetProvider;
class CardList;
class ClassProvider;
class LoadCycle;
class PageStates;
class QDialog;
class QLabel;
class QStackedLayout;
class ScreenFrame;
class QVBoxLayout;

namespace toolkit {
class FloatingActionButton;
class IconButton;
class Switch;
} // namespace toolkit

class AssetScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AssetScreen(bool ownClassMode, QWidget* parent = nullptr);
    ~AssetScreen() override;

    bool isInitializing() const { return m_initializing; }
    bool isOwnClass() const;
    bool isReadOnly() const;
    bool mayChooseClass() const;
    bool autoCount() const { return m_autoCount; }
    const std::optional<ClassModel>& selectedClass() const { return m_selectedClass; }
    const QString& periodLabel() const { return m_periodLabel; }

    // The add dialog's fixed names after "— Lainnya (ketik manual) —".
    static const QStringList& fixedNames();
    // The report dialog's title for a kind ("rusak_ringan", "rusak_berat", "hilang").
    static QString reportTitle(const QString& kind);

    QCoro::Task<> _initLoad();
    void _selectClass(const ClassModel& klass);
    QCoro::Task<> _createAsset();
    QCoro::Task<> _resetAsset(ClassAssetModel asset);
    QCoro::Task<> _reportDamage(ClassAssetModel asset, QString kind);
    QCoro::Task<> _deleteAsset(ClassAssetModel asset);

private:
    void render();
    void reload();
    QWidget* _buildToolbar();
    QWidget* _buildSummaryRow();
    QWidget* _buildAssetContent();
    QWidget* _buildClassSelection();
    QWidget* assetCard(const ClassAssetModel& asset);
    QWidget* emptyAssetsView();

    bool m_ownClassMode;
    bool m_initializing = true;
    bool m_autoCount = true;
    std::optional<ClassModel> m_selectedClass;
    QString m_periodLabel;
    WaliKelasService m_service;
    AssetProvider& m_assets;
    ClassProvider& m_classes;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the opening's load cycle
    toolkit::IconButton* m_refresh = nullptr;
    toolkit::FloatingActionButton* m_add = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_opening = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_current = nullptr;
    CardList* m_list = nullptr;
    QLabel* m_totalValue = nullptr;
    QLabel* m_damagedValue = nullptr;
    QWidget* m_damagedBox = nullptr;
};
