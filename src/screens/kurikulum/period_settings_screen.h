#pragma once
// "/kurikulum/period-settings" and "/admin/period-settings": the lesson periods of each school
// level (table `period_settings`), grouped by level, with a level filter. Only a user whose
// effective role is "admin" adds, edits and deletes periods; everybody else sees the list
// read-only. The screen loads after its first frame, after its own writes, on a filter choice and
// on its refresh button; it listens to no change notifier.
#include "models/period_setting_model.h"
#include "services/kurikulum_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QVBoxLayout;

namespace toolkit {
class AppBar;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class KurikulumPeriodSettingsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit KurikulumPeriodSettingsScreen(QWidget* parent = nullptr);
    ~KurikulumPeriodSettingsScreen() override;

    // "Jam ke-<k>" or "Istirahat" for the period at `position` (from 0, breaks counted) of its level.
    static QString periodTitle(const PeriodSettingModel& period, int position);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _showForm(std::optional<PeriodSettingModel> item = std::nullopt);
    QCoro::Task<> _delete(PeriodSettingModel period);

    // Whether the effective role is "admin" (read afresh on every render).
    static bool isAdministrator();
    void render();
    QWidget* _buildGroupedList(bool isAdmin);
    QWidget* periodRow(const PeriodSettingModel& period, int position, bool isAdmin);

    KurikulumService m_service;
    bool m_loading = true;
    QList<PeriodSettingModel> m_periods; // ascending sort order
    QStringList m_levels;
    std::optional<QString> m_selectedLevel;
    int m_loadGeneration = 0;

    toolkit::AppBar* m_bar = nullptr;
    toolkit::IconButton* m_refreshButton = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};
