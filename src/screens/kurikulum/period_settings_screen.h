#pragma once
// "/kurikulum/period-settings" and "/admin/period-settings": the lesson periods of each school
// level (table `period_settings`), grouped by level, with a level filter. Only a user whose
// effective role is "admin" adds, edits and deletes periods; everybody else sees the list
// read-only. The screen loads after its first frame, after its own writes, on a filter choice and
// on its refresh button; it listens to no change notifier. A failed load is a notice over the
// periods already shown.
#include "models/period_setting_model.h"
#include "services/kurikulum_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QVBoxLayout;

namespace toolkit {
class FloatingActionButton;
} // namespace toolkit

class KurikulumPeriodSettingsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit KurikulumPeriodSettingsScreen(QWidget* parent = nullptr);
    ~KurikulumPeriodSettingsScreen() override;

    // "Jam ke-<k>" or "Istirahat" for the period at `position` (from 0, breaks counted) of its level.
    static QString periodTitle(const PeriodSettingModel& period, int position);

private:
    // One line of the grouped list: a level's heading or one of its periods.
    struct Entry {
        QString level;
        int period = -1;  // index into m_periods; -1 for the heading
        int position = 0; // the period's place in its level, from 0
        int lessons = 0;  // for the heading: the level's periods that are not breaks
    };

    QCoro::Task<> _load() override;
    void render() override;
    QCoro::Task<> _showForm(std::optional<PeriodSettingModel> item = std::nullopt);
    QCoro::Task<> _delete(PeriodSettingModel period);

    // Whether the effective role is "admin" (read afresh on every render).
    static bool isAdministrator();
    void renderHeader(bool isAdmin);
    QWidget* entryCard(const Entry& entry, bool isAdmin);
    QWidget* periodRow(const PeriodSettingModel& period, int position, bool isAdmin);

    KurikulumService m_service;
    QList<PeriodSettingModel> m_periods; // ascending sort order
    QList<Entry> m_entries;
    QStringList m_levels;
    std::optional<QString> m_selectedLevel;

    toolkit::FloatingActionButton* m_addButton = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
};
