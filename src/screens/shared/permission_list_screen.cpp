/*
 * Shows permissions and suspensions as one list of cards and runs the actions started from them.
 * `_buildList` merges both sources into `m_rows`, sorts them and hands them to the card list,
 * whose cards and search filter look rows up by index. Any change to the sources or the order
 * therefore has to go through `_buildList`, while typing in the search only replaces the filter.
 * Opening a screen, deleting and recording a return are coroutines that end in a reload, a local
 * rebuild or nothing, depending on the outcome and the role's hooks.
 */
#include "screens/shared/permission_list_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "screens/shared/widgets/skorsing_return_picker.h"
#include "services/bk_service.h"
#include "widgets/card_list.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

// `kind` is moved into `m_kind` before the body runs, so the body must read `m_kind`. The content
// widget is only built here; it has no parent until the role's screen places it through
// `listContent()`.
PermissionListScreen::PermissionListScreen(Kind kind, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_kind(std::move(kind))
{
    setObjectName(m_kind.objectName);
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = m_kind.title, .refreshName = QString()});

    m_frame->addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Buat Izin"),
                                       QStringLiteral("createPermissionButton"),
                                       [this] { toolkit::fireAndForget(_openRoute(m_kind.createRoute, QVariant())); });

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("permissionContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Typing keeps the rows and changes only which are visible; switching the order moves rows, so
    // it needs the full rebuild.
    const permission_ui::SearchRow bar = permission_ui::searchRow(
        this, m_kind.denseSearch,
        [this](const QString& text) {
            m_search = text;
            _applySearch();
        },
        [this] {
            m_ascending = !m_ascending;
            _buildList();
        });
    m_searchField = bar.field;
    m_sortButton = bar.sort;
    column->addLayout(bar.layout);

    // One page for both an empty list and a search that finds nothing; its text says which.
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    // At 255 the theme colour is left untouched, including any transparency of its own; only a
    // lower value replaces its alpha.
    QColor emptyColour = AppTheme::secondaryText();
    if (m_kind.emptyTextAlpha < 255)
        emptyColour.setAlpha(m_kind.emptyTextAlpha);
    m_emptyText = styledLabel({}, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), emptyColour);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_cards = new CardList(empty, QStringLiteral("permissionList"));
    column->addWidget(m_cards, 1);

    m_cards->showLoading();
    // `_load` and `render` are virtual, so they are wrapped in lambdas and resolve to the role's
    // versions when the cycle calls them, not during this constructor.
    m_loads = m_frame->setLoads(
        m_cards, [this] { return _load(); }, [this] { render(); });
    m_cards->setRefreshKey([this] { m_loads->reload(); });
}

// Defined where `ScreenFrame` is a complete type, which the `unique_ptr` member needs for its
// destruction.
PermissionListScreen::~PermissionListScreen() = default;

// Stays suspended until the opened screen closes, then reloads if this list still exists and the
// role wants it. Route and argument are taken by value because the coroutine outlives the call
// that started it. Without a navigator nothing opens and nothing reloads.
QCoro::Task<> PermissionListScreen::_openRoute(QString route, QVariant argument)
{
    QPointer<PermissionListScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->pushNamed(route, argument);
    if (self && reloadsAfterRoute())
        m_loads->reload();
}

// ---- Changes by the user -----------------------------------------------------------------------

QCoro::Task<> PermissionListScreen::_deletePermission(PermissionRequestModel permission)
{
    // The confirmation can outlast the screen, so `self` is checked together with the answer
    // before anything is removed.
    QPointer<PermissionListScreen> self(this);
    const bool yes = co_await permission_ui::confirmDelete(this, permission);
    if (!yes || !self)
        co_return;
    // Runs only after a successful deletion. A role whose shared state already redraws the list
    // skips the reload through `reloadsAfterDelete()`.
    const auto deleted = [this] {
        if (reloadsAfterDelete())
            m_loads->reload();
    };
    // With the reason: a request removed meanwhile, or not the user's to delete, says which.
    co_await writeFlow(this,
                       {.failurePrefix = QStringLiteral("Gagal menghapus izin: "),
                        .plainFailure = m_kind.plainDeleteFailure,
                        .success = QStringLiteral("Izin berhasil dihapus"),
                        .then = deleted},
                       [&]() -> QCoro::Task<> {
                           const std::optional<QString> refused = co_await removePermission(permission.id);
                           // A refusal the store answers with is an error notice whatever the screen's failures read.
                           if (refused && self)
                               SnackBarHelper::error(this, QStringLiteral("Gagal menghapus izin: ") + *refused);
                           // Thrown even when the screen is gone and no notice was shown:
                           // returning normally would make the flow count the refusal as a
                           // deletion, with its success notice and reload.
                           if (refused)
                               throw ShownRefusal();
                       });
}

// Asks for the day of return and records it; no day picked ends it without a write.
QCoro::Task<> PermissionListScreen::_kembaliSkorsing(SkorsingModel skorsing)
{
    QPointer<PermissionListScreen> self(this);
    const std::optional<QDate> day = co_await pickSkorsingReturnDay(this, skorsing);
    if (!day || !self)
        co_return;
    // Set by the store step and read by `returned` afterwards, to choose the notice. Both hold it
    // by reference, which works because this coroutine's frame stays alive while it awaits the
    // flow.
    bool recorded = false;
    const auto returned = [this, &recorded] {
        showSkorsingReturnNotice(this, recorded);
        m_loads->reload();
    };
    // A suspension another user deleted leaves the list at once.
    const auto gone = [this, &skorsing] {
        // Removed from the source list first, then rebuilt, since `m_rows` keeps its own copies
        // and would go on showing the suspension.
        m_skorsing.removeIf([&](const SkorsingModel& s) { return s.id == skorsing.id; });
        _buildList();
    };
    co_await writeFlow(this,
                       {.failurePrefix = QStringLiteral("Gagal mencatat kembali: "), .then = returned, .rowGone = gone},
                       [&]() -> QCoro::Task<> {
                           BkService bk(supabase::SupabaseClient::instance());
                           // The picker yields only a day, so the return is stored as its midnight
                           // in local time: 14 March becomes 14 March 00:00.
                           recorded = co_await bk.selesaiSkorsing(skorsing.id, QDateTime(*day, QTime(0, 0)));
                       });
}

// ---- Drawing -----------------------------------------------------------------------------------

void PermissionListScreen::_buildList()
{
    permission_ui::showSortOrder(m_sortButton, m_ascending);
    if (!listShown())
        return;
    // Rebuilt from nothing, so a repeated call adds no duplicates. Each row fills exactly one of
    // the two optionals, which the card builder below relies on. A missing name becomes empty text
    // and sorts first from A to Z.
    m_rows.clear();
    for (const PermissionRequestModel& p : shownPermissions())
        m_rows.append({p.studentName.value_or(QString()), p, std::nullopt});
    for (const SkorsingModel& s : m_skorsing)
        m_rows.append({s.studentName.value_or(QString()), std::nullopt, s});
    // Case is ignored, and equal names keep the order they were appended in. A permission for
    // "Budi" thus stays ahead of a suspension for "budi" in both directions. Both comparisons are
    // strict, as the sort requires; negating the ascending result instead would break that for
    // equal names.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const RowItem& a, const RowItem& b) {
        const int order = QString::compare(a.name.toLower(), b.name.toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    m_cards->setRecords(int(m_rows.size()), [this](int i) {
        const RowItem& row = m_rows.at(i);
        if (row.permission) {
            // Copied so that the card's callbacks do not depend on `m_rows`, which may have been
            // rebuilt by the time they are pressed.
            const PermissionRequestModel permission = *row.permission;
            return permission_ui::permissionCard(
                permission, [this, id = permission.id] { toolkit::fireAndForget(_openRoute(m_kind.returnRoute, id)); },
                [this, permission] { toolkit::fireAndForget(_deletePermission(permission)); });
        }
        const SkorsingModel skorsing = *row.skorsing;
        return permission_ui::skorsingCard(skorsing,
                                           [this, skorsing] { toolkit::fireAndForget(_kembaliSkorsing(skorsing)); });
    });
    // Applied again after every rebuild, so that a search already typed holds for the new rows
    // too.
    _applySearch();
}

// Sets the empty page's text, then the filter. The text quotes the search as typed, while matching
// lowers both sides: "AN" finds "Andi" and "Hasan". An empty search removes the filter.
void PermissionListScreen::_applySearch()
{
    m_emptyText->setText(m_search.isEmpty() ? QStringLiteral("Belum ada izin")
                                            : QStringLiteral("Tidak ada data untuk \"") + m_search + QLatin1Char('"'));
    const QString q = m_search.toLower();
    if (q.isEmpty())
        m_cards->setFilter(nullptr);
    else
        m_cards->setFilter([this, q](int i) { return m_rows.at(i).name.toLower().contains(q); });
}
