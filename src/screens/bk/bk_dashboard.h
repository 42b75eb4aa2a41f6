#pragma once
// "/bk/dashboard": the counsellor's home. The card "Bimbingan Konseling" with the signed-in
// user's name, five counts (services, individual counselling, students served, class
// programmes, links) and the distribution of the services over the four service kinds. The
// services, the programmes and the link count are read side by side when the screen opens and
// on its refresh; a read that fails keeps its counts and is named on the load error card with a
// retry. It does not follow backend changes: the counts change when it is opened or refreshed.
#include "models/bk_layanan_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AdminService;
class BkService;
class ScreenFrame;
struct DashboardRead;
class QWidget;

// What the dashboard counts of a list of services.
struct BkServiceCounts {
    int layanan = 0;    // every service
    int perorangan = 0; // of the kind "perorangan"
    int siswa = 0;      // each service's students, summed (a student of two services counts twice)
    // Services per kind, in the order kinds are first met; kinds outside the label table too.
    QList<std::pair<QString, int>> perKind;

    static BkServiceCounts of(const QList<BkLayananModel>& services);
};

// One row of the distribution card: a kind of the label table, in the table's order.
struct BkDistributionRow {
    QString kind;
    QString label;
    int count = 0;
    double fraction = 0; // count over every service; 0 without services
};
// The four rows (none when no service was counted).
QList<BkDistributionRow> bkDistributionRows(const BkServiceCounts& counts);

class BkDashboard : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkDashboard(QWidget* parent = nullptr);
    ~BkDashboard() override;

    bool isLoading() const;
    const BkServiceCounts& serviceCounts() const { return m_services; }
    int programCount() const { return m_programs; }
    int linkCount() const { return m_links; }
    // The reads that failed in the last load, each as "<what>: <error>".
    const QStringList& loadErrors() const;

private:
    std::optional<std::vector<DashboardRead>> reads();
    void render();
    QWidget* buildPage();

    std::unique_ptr<BkService> m_service;
    std::unique_ptr<AdminService> m_admin;
    BkServiceCounts m_services;
    int m_programs = 0;
    int m_links = 0;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the dashboard with its reads
};
