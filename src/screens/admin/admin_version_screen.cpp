/*
 * Shows the published app versions as cards and lets an admin add, edit and delete them. _load()
 * fills m_versions and render() builds one card per entry; a card's buttons pass a copy of its
 * version to _showForm() or _delete(). Both write through the UpdateService, which is held by
 * shared pointer so that a write under way can keep it alive without the screen. After each wait
 * the code checks that the screen still exists before it touches it again, and a saved form ends
 * in a reload.
 */
#include "screens/admin/admin_version_screen.h"

#include "screens/admin/version_form_dialog.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A small rounded label in `ink` on a tint of `tint`.
// "APK: Ada" / "EXE: Belum" with its icon, green when the link is set.
QWidget* linkState(toolkit::Icon icon, const QString& label, bool present, const QString& name)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setProperty("present", present);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // One colour serves both icon and text. The label passed in must bring its own colon and
    // space, since only the word is appended: "APK: " with present false gives "APK: Belum".
    const QColor ink = present ? material::kGreen700 : material::kGrey600;
    row->addWidget(new IconView(icon, 16, ink));
    row->addWidget(styledLabel(label + (present ? QStringLiteral("Ada") : QStringLiteral("Belum")),
                               toolkit::TextStyle::BodySmall, QStringLiteral("linkStateText"), ink));
    return box;
}

} // namespace

AdminVersionScreen::AdminVersionScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("adminVersionScreen"),
                  .title = QStringLiteral("Versi Aplikasi"),
                  .listName = QStringLiteral("versionList"),
                  .emptyView = emptyListView(toolkit::Icon("system_update"), QStringLiteral("Belum ada versi"),
                                             QStringLiteral("Klik + untuk menambah versi baru")),
                  .refreshKey = true},
                 parent)
    , m_service(std::make_shared<UpdateService>(supabase::SupabaseClient::instance()))
{
    // The prefix is the lead-in of the notice for a failed load.
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    loads()->setLoadingHidesCards(true);
    // Called without a version, _showForm() takes its create branch and reads nothing from
    // m_versions, so the first version can be added to an empty list.
    frame().addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Versi"),
                                      QStringLiteral("addVersionButton"),
                                      [this] { toolkit::fireAndForget(_showForm()); });
}

AdminVersionScreen::~AdminVersionScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> AdminVersionScreen::_load()
{
    QPointer<AdminVersionScreen> self(this);
    auto versions = co_await loads()->read(m_service->getAllVersions());
    // self comes first because the screen may be gone after the wait. An empty result keeps the
    // versions held so far.
    if (!self || !versions)
        co_return;
    m_versions = std::move(*versions);
    render();
}

void AdminVersionScreen::render()
{
    // Being first is a matter of position alone: entry 0 in the order the service returned gets
    // the highlight, and no version numbers are compared here.
    cards()->setRecords(int(m_versions.size()), [this](int i) { return versionCard(m_versions.at(i), i == 0); });
}

QWidget* AdminVersionScreen::versionCard(const AppVersionModel& version, bool first)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("versionCard"));
    card->setProperty("versionId", version.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 8, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // Green marks the first entry and grey the rest, with text and ground chosen by the same flag
    // so that they always match.
    head->addWidget(badgeLabel(QStringLiteral("v") + version.versionName, QStringLiteral("versionBadge"),
                               first ? material::kGreen800 : material::kGrey600,
                               {.ground = material::withAlpha(first ? material::kGreen500 : material::kGrey500, 40),
                                .radius = 8,
                                .style = toolkit::TextStyle::LabelMedium,
                                .bold = true}));
    // The match is on the exact text of the version name; the version code plays no part. Entries
    // that share the running app's name would each get the badge. It is independent of the other
    // badges, so one card can carry all three.
    if (version.versionName == UpdateService::currentVersionName())
        head->addWidget(badgeLabel(QStringLiteral("Terpasang"), QStringLiteral("installedBadge"), material::kBlue700,
                                   {.ground = material::withAlpha(material::kBlue500, 40),
                                    .radius = 8,
                                    .style = toolkit::TextStyle::LabelMedium,
                                    .bold = false}));
    if (version.isCritical)
        head->addWidget(badgeLabel(QStringLiteral("Critical"), QStringLiteral("criticalBadge"), material::kOrange800,
                                   {.ground = material::withAlpha(material::kOrange500, 40),
                                    .radius = 8,
                                    .style = toolkit::TextStyle::LabelMedium,
                                    .bold = false}));
    head->addStretch(1);
    // Both buttons capture the version by value, because the reference passed in points into
    // m_versions, which the next load replaces.
    head->addWidget(recordActionButton(RecordAction::edit(
        QStringLiteral("editVersionButton"), [this, version] { toolkit::fireAndForget(_showForm(version)); })));
    head->addWidget(recordActionButton(RecordAction::remove(
        QStringLiteral("deleteVersionButton"), [this, version] { toolkit::fireAndForget(_delete(version)); })));
    column->addLayout(head);

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    // The state follows whether the optional holds a value; the text of the link is not looked at.
    links->addWidget(linkState(toolkit::Icon("phone_android"), QStringLiteral("APK: "), version.apkUrl.has_value(),
                               QStringLiteral("apkState")));
    links->addWidget(linkState(toolkit::Icon("computer"), QStringLiteral("EXE: "), version.exeUrl.has_value(),
                               QStringLiteral("exeState")));
    links->addStretch(1);
    column->addLayout(links);
    // The optional is tested before it is dereferenced, and an empty text is treated like a
    // missing one, so that no blank row appears on the card.
    if (version.changelog && !version.changelog->isEmpty()) {
        auto* changes = styledLabel(*version.changelog, toolkit::TextStyle::BodyMedium, QStringLiteral("changelog"));
        changes->setWordWrap(true);
        column->addWidget(changes);
    }
    // The date is converted to the viewer's time zone first, which can shift the day: a release at
    // 20:00 UTC on 1 May 2024 reads 02/05/2024 at UTC+7.
    column->addWidget(styledLabel(QStringLiteral("Released: ") + version.releasedAt.toLocalTime().toString("dd/MM/yyyy")
                                      + QStringLiteral("  •  Code: ") + QString::number(version.versionCode),
                                  toolkit::TextStyle::BodySmall, QStringLiteral("releaseLine"), material::kGrey600));
    return card;
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AdminVersionScreen::_showForm(std::optional<AppVersionModel> existing)
{
    QPointer<AdminVersionScreen> self(this);
    const std::shared_ptr<UpdateService> service = m_service;
    // The callback owns its copies of the service pointer and of the edited version, so it needs
    // nothing from the screen while the write runs.
    const bool written =
        co_await showVersionForm(this, existing, [service, existing](AppVersionModel version) -> QCoro::Task<> {
            // An edit sends the form's values as a map, while a new version is handed over whole.
            if (existing) {
                QJsonObject values = version.toMap();
                // The row is picked by existing->id, so the id is taken out of the values, and the
                // creation time with it: an edit must change neither. Removing a key that is
                // absent does nothing.
                values.remove(QStringLiteral("id"));
                values.remove(QStringLiteral("created_at"));
                co_await service->updateVersion(existing->id, values);
            } else {
                co_await service->createVersion(version);
            }
        });
    // A form that wrote nothing ends silently here, with no notice and no reload.
    if (!written || !self)
        co_return;
    // existing still tells an edit from an addition at this point, since the callback worked on
    // its own copy.
    SnackBarHelper::success(this, existing ? QStringLiteral("Versi diperbarui") : QStringLiteral("Versi ditambahkan"));
    loads()->reload();
}

QCoro::Task<> AdminVersionScreen::_delete(AppVersionModel version)
{
    QPointer<AdminVersionScreen> self(this);
    // The callback holds the service and the id by value and simply returns the service's task, so
    // the deletion does not go through the screen. The last argument is the lead-in for a
    // failure's text.
    const bool deleted = co_await confirmThenWrite(
        {.title = QStringLiteral("Hapus Versi?"),
         .message = QStringLiteral("Hapus versi ") + version.versionName + QStringLiteral("?"),
         .confirmText = QStringLiteral("Hapus"),
         .destructive = true},
        [service = m_service, id = version.id]() { return service->deleteVersion(id); }, QStringLiteral("Gagal: "));
    // version is a by-value parameter, so its name is still there for the notice after the wait,
    // whatever became of the card that started the deletion.
    if (deleted && self)
        SnackBarHelper::success(this, QStringLiteral("Versi ") + version.versionName + QStringLiteral(" dihapus"));
}
