#pragma once
// "/musrif/permission": the leave permissions of the students of the supervisor's rooms, in every
// state, beside their active suspensions, whose return he records here (ending the suspension).
// One list, searched by name and sorted A to Z or Z to A; a card opens the return screen, the
// floating button "Buat Izin" the request form, and both reload the list when they close. It
// loads after the first frame, on the pull-down, after a deletion or a return, and on changes
// through its own channel "musrif_permission_student_rooms": every change of `student_rooms`, and
// of `permission_requests` unless the row names a student outside his rooms; one load at a time,
// one more after it for changes meanwhile. A failed load is "Gagal memuat: …" over what was shown.
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"
#include "services/musrif_service.h"
#include "widgets/reload_channel.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

class CardList;
class LoadCycle;
class QLabel;
class SearchField;

namespace toolkit {
class IconButton;
}

class MusrifPermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifPermissionScreen(QWidget* parent = nullptr);
    ~MusrifPermissionScreen() override;

    LoadCycle* loads() const { return m_loads; }
    CardList* cards() const { return m_cards; }
    const QList<PermissionRequestModel>& permissions() const { return m_permissions; }
    const QList<SkorsingModel>& skorsing() const { return m_skorsing; }
    const QStringList& studentIds() const { return m_studentIds; }
    bool isAscending() const { return m_ascending; }
    ReloadChannel* reloadChannel() const { return m_channel; }

    QCoro::Task<> _deletePermission(PermissionRequestModel permission);
    QCoro::Task<> _kembaliSkorsing(SkorsingModel skorsing);

private:
    struct RowItem {
        QString name;
        std::optional<PermissionRequestModel> permission;
        std::optional<SkorsingModel> skorsing;
    };
    struct Page {
        QStringList ids;
        QList<PermissionRequestModel> permissions;
        QList<SkorsingModel> skorsing;
    };

    QCoro::Task<> _load();
    QCoro::Task<> _openRoute(QString route, QVariant argument);
    void _buildList();
    void _applySearch();

    MusrifService m_service;
    QList<PermissionRequestModel> m_permissions;
    QList<SkorsingModel> m_skorsing;
    QStringList m_studentIds;
    QList<RowItem> m_rows;
    QString m_search;
    bool m_ascending = true;
    SearchField* m_searchField = nullptr;
    toolkit::IconButton* m_sortButton = nullptr;
    QLabel* m_emptyText = nullptr;
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
    QPointer<ReloadChannel> m_channel;
};
