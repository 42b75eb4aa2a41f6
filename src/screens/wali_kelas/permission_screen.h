#pragma once
// "/wali-kelas/permissions": the leave permissions of the homeroom teacher's class from the shared
// permission state, beside the class's students under an active suspension (the shared permission
// list). The list loads after the first frame, on the pull-down refresh, after a suspension's
// return and after the screens it opens close, one load at a time (`loads()`); changes the
// permission state hears on its channel redraw it. Without a class it shows "Anda belum
// ditugaskan ke kelas" and no "Buat Izin". A refused load of the permissions shows the list's
// error with "Coba Lagi"; a refused read of the suspensions keeps those shown.
#include "screens/shared/permission_list_screen.h"
#include "services/wali_kelas_service.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class PermissionProvider;
class QLabel;
class QStackedLayout;

class PermissionScreen : public PermissionListScreen {
    Q_OBJECT
public:
    explicit PermissionScreen(QWidget* parent = nullptr);
    ~PermissionScreen() override;

    // The pull-down refresh (a wheel turn upwards at the list's top, or F5): the permissions, then
    // the suspensions, waiting for both.
    QCoro::Task<> refresh();

    const std::optional<QString>& classId() const { return m_classId; }
    bool isLoadingClass() const { return !m_classLookedUp; }

    // The companion as the card shows it: type, the parent for "orang_tua", the name, joined with
    // " - "; "" without a type.
    static QString _companionText(const PermissionRequestModel& permission);

private:
    QCoro::Task<> _load() override;
    void render() override;
    const QList<PermissionRequestModel>& shownPermissions() const override;
    QCoro::Task<std::optional<QString>> removePermission(QString id) override;
    bool reloadsAfterDelete() const override { return false; }
    bool reloadsAfterRoute() const override { return m_classId.has_value(); }
    bool listShown() const override { return m_classLookedUp && m_classId; }

    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    std::optional<QString> m_classId;
    // Whether a load has ended with the teacher's class (or none) known; until then the list's
    // loading state or its failure stays.
    bool m_classLookedUp = false;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_message = nullptr; // no class, or the class lookup's failure
};
