#pragma once
// "/admin/institution": the institution profiles (table `institution_profiles`), the letterheads
// the printed documents carry. Listed by name from Z to A; added and edited in a form that stays
// open while it writes (a refusal keeps the input), deleted after a question. The list loads when
// the screen opens and after each change, showing the loading indicator each time; a refused load
// is a notice over the list as it was.
#include "models/institution_profile.h"
#include "services/admin_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class InstitutionSettingsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit InstitutionSettingsScreen(QWidget* parent = nullptr);
    ~InstitutionSettingsScreen() override;

    const QList<InstitutionProfile>& profiles() const { return m_profiles; }

private:
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* profileCard(const InstitutionProfile& profile);

    QCoro::Task<> _showForm(std::optional<InstitutionProfile> existing = std::nullopt);
    QCoro::Task<> _delete(InstitutionProfile profile);

    AdminService m_service;
    QList<InstitutionProfile> m_profiles;
};
