#pragma once
// "/admin/versions": the application releases (table `app_versions`), highest code first; the
// first row is what every client's update check offers. The administrator adds, edits and deletes
// them; the list loads after the first frame, on its refresh button, on a pull-down and after
// each change, and a refused load is a notice, not an empty list.
#include "models/app_version_model.h"
#include "services/update_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

class AdminVersionScreen : public ListScreen {
    Q_OBJECT
public:
    explicit AdminVersionScreen(QWidget* parent = nullptr);
    ~AdminVersionScreen() override;

    const QList<AppVersionModel>& versions() const { return m_versions; }

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* versionCard(const AppVersionModel& version, bool first);

    QCoro::Task<> _showForm(std::optional<AppVersionModel> existing = std::nullopt);
    QCoro::Task<> _delete(AppVersionModel version);

    // Shared with the writes under way, which outlive a screen closed meanwhile.
    std::shared_ptr<UpdateService> m_service;
    QList<AppVersionModel> m_versions;
};
