#pragma once
// "/wali-kelas/permissions": the leave permissions of the homeroom teacher's class from the shared
// permission state, beside the class's students under an active suspension, whose return the
// teacher records here. One list, searched by name and sorted A to Z or Z to A; a card opens the
// return screen, the floating button the form for a new permission, and both reload the list
// when they close. The list loads after the first frame, on the pull-down refresh, after a
// suspension's return and after those screens close, one load at a time (`loads()`); changes the
// permission state hears on its channel redraw it. A refused load of the permissions shows the
// list's error with "Coba Lagi"; a refused read of the suspensions keeps those shown.
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class CardList;
class LoadCycle;
class PermissionProvider;
class QLabel;
class QStackedLayout;
class SearchField;

namespace toolkit {
class IconButton;
}

class PermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PermissionScreen(QWidget* parent = nullptr);
    ~PermissionScreen() override;

    // The pull-down refresh (a wheel turn upwards at the list's top, or F5): the permissions, then
    // the suspensions, waiting for both.
    QCoro::Task<> refresh();

    const std::optional<QString>& classId() const { return m_classId; }
    bool isLoadingClass() const { return m_loading; }
    LoadCycle* loads() const { return m_loads; }
    bool isAscending() const { return m_ascending; }
    const QList<SkorsingModel>& skorsing() const { return m_skorsing; }

    // The companion as the card shows it: type, the parent for "orang_tua", the name, joined with
    // " - "; "" without a type.
    static QString _companionText(const PermissionRequestModel& permission);

private:
    // One row of the list: a permission or a suspension, under the student's name.
    struct RowItem {
        QString name;
        std::optional<PermissionRequestModel> permission;
        std::optional<SkorsingModel> skorsing;
    };

    QCoro::Task<> _load();
    void _buildList();
    void _applySearch();
    QCoro::Task<> _kembaliSkorsing(SkorsingModel skorsing);
    QCoro::Task<> _deletePermission(PermissionRequestModel permission);
    QCoro::Task<> _openRoute(QString route, QVariant argument);

    void render();
    QWidget* permissionCard(const PermissionRequestModel& permission);
    QWidget* skorsingCard(const SkorsingModel& skorsing);

    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    std::optional<QString> m_classId;
    bool m_loading = true;
    bool m_ascending = true;
    QString m_search;
    QList<SkorsingModel> m_skorsing;
    QList<RowItem> m_rows; // sorted by name as chosen

    QStackedLayout* m_pages = nullptr;
    QLabel* m_message = nullptr; // no class, or the class lookup's failure
    SearchField* m_searchField = nullptr;
    toolkit::IconButton* m_sortButton = nullptr;
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_emptyText = nullptr;
};
