#pragma once
// "/bos-rekap-total": the whole history of the school operational fund at a glance, for the
// administrator and the headmaster: per level the sum of its budgets, of everything planned
// against them and the remainder, the realisation per level, and the purchased items of every level
// summed by name. Reads the two recaps side by side (every budget and every plan line) after the
// first frame and on pull-to-refresh (F5), one load at a time (one asked for during a load runs
// after it); the levels opened stay open. A failed load is a red notice over what was shown; with
// nothing shown, its reason with "Coba Lagi". Makes "rekap_total_bos.pdf" and
// "rekap_total_bos.xlsx" from what it shows. It changes nothing.
#include "services/bos_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class LoadCycle;
class PageStates;
class ScreenFrame;
class QScrollArea;
class QLabel;
namespace toolkit {
class IconButton;
}

class BosRekapTotalScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BosRekapTotalScreen(QWidget* parent = nullptr);
    ~BosRekapTotalScreen() override;

    bool isLoading() const;
    const QList<BosRekapTotal>& totals() const { return m_totals; }
    const QList<BosRekapTingkat>& items() const { return m_items; }

    QCoro::Task<> _load();
    QCoro::Task<> _exportPdf();
    QCoro::Task<> _exportExcel();
    // Opens or closes the item section of a level.
    void toggleLevel(const QString& tingkat);

private:
    void render();
    QWidget* buildContent();
    QWidget* levelTable();
    QWidget* realisationTile(const BosRekapTotal& total);
    QWidget* itemSection(const BosRekapTingkat& level);

    BosService m_service;
    QList<BosRekapTotal> m_totals;
    QList<BosRekapTingkat> m_items;
    QSet<QString> m_open;
    PageStates* m_page = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the body's load cycle
    LoadCycle* m_loads = nullptr;
    toolkit::IconButton* m_pdfAction = nullptr;
    toolkit::IconButton* m_excelAction = nullptr;
    QWidget* m_emptyView = nullptr;
    QScrollArea* m_scroll = nullptr;
};
