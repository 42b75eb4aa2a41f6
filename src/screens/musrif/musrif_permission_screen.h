#pragma once
// "/musrif/permission": the leave permissions of the students of the supervisor's rooms, in every
// state, beside their active suspensions (the shared permission list). It loads after the first
// frame, on the pull-down, after a deletion or a return, and on changes through its own channel
// "musrif_permission_student_rooms": every change of `student_rooms`, and of
// `permission_requests` unless the row names a student outside his rooms; one load at a time,
// one more after it for changes meanwhile. A failed load is "Gagal memuat: …" over what was shown.
#include "screens/shared/permission_list_screen.h"
#include "services/musrif_service.h"
#include "widgets/reload_channel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class MusrifPermissionScreen : public PermissionListScreen {
    Q_OBJECT
public:
    explicit MusrifPermissionScreen(QWidget* parent = nullptr);
    ~MusrifPermissionScreen() override;

    const QList<PermissionRequestModel>& permissions() const { return m_permissions; }
    const QStringList& studentIds() const { return m_studentIds; }
    ReloadChannel* reloadChannel() const { return m_channel; }

private:
    struct Page {
        QStringList ids;
        QList<PermissionRequestModel> permissions;
        QList<SkorsingModel> skorsing;
    };

    QCoro::Task<> _load() override;
    const QList<PermissionRequestModel>& shownPermissions() const override { return m_permissions; }
    QCoro::Task<std::optional<QString>> removePermission(QString id) override;
    bool reloadsAfterDelete() const override { return true; }

    MusrifService m_service;
    QList<PermissionRequestModel> m_permissions;
    QStringList m_studentIds;
    QPointer<ReloadChannel> m_channel;
};
