#pragma once
// The leave-permission list that the homeroom teacher (his class) and the boarding supervisor (the
// students of his rooms) open: the scope's permissions beside its students under an active
// suspension, whose return is recorded here. One list, searched by name ("Cari Siswa") and sorted
// A to Z or Z to A; a card opens the return screen, the floating button "Buat Izin" the form for
// a new permission, and both reload the list when they close. What the list holds and how it loads
// is the role's screen's; the search, the order, the cards, deleting and a suspension's return are
// the same for both.
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class CardList;
class LoadCycle;
class QLabel;
class ScreenFrame;
class SearchField;

namespace toolkit {
class IconButton;
}

class PermissionListScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // What sets the two lists apart besides their loads.
    struct Kind {
        QString objectName;
        QString title;
        QString createRoute;
        QString returnRoute;
        // The search row's dense look.
        bool denseSearch = false;
        // The alpha of the secondary text colour of the empty list's text.
        int emptyTextAlpha = 255;
        // A deletion that throws: a plain notice (otherwise an error notice).
        bool plainDeleteFailure = false;
    };

    ~PermissionListScreen() override;

    LoadCycle* loads() const { return m_loads; }
    CardList* cards() const { return m_cards; }
    bool isAscending() const { return m_ascending; }
    const QList<SkorsingModel>& skorsing() const { return m_skorsing; }

    QCoro::Task<> _deletePermission(PermissionRequestModel permission);
    QCoro::Task<> _kembaliSkorsing(SkorsingModel skorsing);

protected:
    PermissionListScreen(Kind kind, QWidget* parent);

    // The search row above the list, to be placed as the role's body.
    QWidget* listContent() const { return m_content; }
    // The load that the cycle runs (after the first frame, on the pull-down, when a screen opened
    // from here closes), and what it draws when a load ends.
    virtual QCoro::Task<> _load() = 0;
    virtual void render() { _buildList(); }
    // The permissions shown now.
    virtual const QList<PermissionRequestModel>& shownPermissions() const = 0;
    // Deletes one permission: none when done, the refusal's text when it was refused; a failure
    // throws.
    virtual QCoro::Task<std::optional<QString>> removePermission(QString id) = 0;
    // Whether the list reloads after a deletion (not when the shared state redraws it).
    virtual bool reloadsAfterDelete() const = 0;
    // Whether the list reloads when a screen opened from it closes.
    virtual bool reloadsAfterRoute() const { return true; }
    // Whether there is a list to draw yet (the sort button follows its order regardless).
    virtual bool listShown() const { return true; }

    QCoro::Task<> _openRoute(QString route, QVariant argument);
    void _buildList();

    QList<SkorsingModel> m_skorsing;

private:
    // One row of the list: a permission or a suspension, under the student's name.
    struct RowItem {
        QString name;
        std::optional<PermissionRequestModel> permission;
        std::optional<SkorsingModel> skorsing;
    };

    void _applySearch();

    Kind m_kind;
    QList<RowItem> m_rows; // sorted by name as chosen
    QString m_search;
    bool m_ascending = true;
    QWidget* m_content = nullptr;
    SearchField* m_searchField = nullptr;
    toolkit::IconButton* m_sortButton = nullptr;
    QLabel* m_emptyText = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the list's load cycle
    CardList* m_cards = nullptr;
    LoadCycle* m_loads = nullptr;
};
