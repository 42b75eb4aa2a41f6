/*
 * Shows two logos that can be replaced or removed, followed by cards of fixed information. Both
 * logos share the same code: a `Logo` record holds the key, texts, current value and widgets of
 * one of them, and a pointer to member tells `pick` and `remove` which record to work on. The
 * constructor fills both records, lets `logoCard` add the widgets to them, draws them once and
 * then asks the load cycle for the first read. After that a read, an upload or a removal changes
 * the record, and `renderLogo` redraws the widgets from it.
 */
#include "screens/admin/app_settings_screen.h"

#include "config/backend_settings.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/update_service.h"
#include "widgets/app_drawer.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A card with its heading (an icon in the primary colour and the title) and a divider; the
// content goes into the returned column.
QVBoxLayout* settingsSection(QVBoxLayout* into, const QString& title, std::optional<toolkit::Icon> icon,
                             const QString& name)
{
    auto* card = new toolkit::Card;
    card->setObjectName(name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    if (icon)
        head->addWidget(new IconView(*icon, 20, AppTheme::primary()));
    auto* heading = styledLabel(title, toolkit::TextStyle::TitleSmall, QStringLiteral("sectionTitle"));
    // Appended to the sheet that `styledLabel` left on the heading, since setting a new one alone
    // would replace it.
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral("font-weight: bold;"));
    head->addWidget(heading, 1);
    column->addLayout(head);
    column->addWidget(new toolkit::Divider);
    into->addWidget(card);
    return column;
}

// The label 140 px wide in medium weight, the value taking the rest.
QWidget* settingsRow(const QString& label, const QString& value, const QString& name)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* caption = styledLabel(label, toolkit::TextStyle::LabelLarge, QStringLiteral("infoLabel"));
    caption->setFixedWidth(140);
    // Aligned to the top so that the caption stays beside the first line of a value that wraps.
    line->addWidget(caption, 0, Qt::AlignTop);
    auto* text = styledLabel(value, toolkit::TextStyle::BodyMedium, QStringLiteral("infoValue"));
    text->setWordWrap(true);
    line->addWidget(text, 1);
    return row;
}

// An empty string counts as no logo, because `remove` clears a logo by storing an empty string
// under its key.
bool logoPresent(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// The application's logo, then the ministry's.
QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> readAppLogos(AdminService service)
{
    // `service` is a copy held by the coroutine, so the reads do not depend on the screen that
    // started them. An exception from either read gives up both, so a load replaces both logos or
    // neither.
    std::optional<QString> logo = co_await service.getLogoUrl();
    std::optional<QString> kemenag = co_await service.getKemenagLogoUrl();
    co_return std::pair{std::move(logo), std::move(kemenag)};
}

} // namespace

AppSettingsScreen::AppSettingsScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("appSettingsScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Pengaturan Aplikasi")));
    setDrawer(new AppDrawer);
    // These assignments replace the whole record, widget pointers included, so they must come
    // before `logoCard` stores `box`, `buttons` and `progress` in it.
    m_logo = {.key = QStringLiteral("logo_url"),
              .prefix = QStringLiteral("logos/logo_"),
              .savedText = QStringLiteral("Logo berhasil disimpan"),
              .removedText = QStringLiteral("Logo dihapus")};
    m_kemenag = {.key = QStringLiteral("kemenag_logo_url"),
                 .prefix = QStringLiteral("logos/kemenag_"),
                 .savedText = QStringLiteral("Logo Kemenag berhasil disimpan"),
                 .removedText = QStringLiteral("Logo Kemenag dihapus")};

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(12);
    column->addWidget(logoCard(m_logo, QStringLiteral("Logo Aplikasi"), toolkit::Icon("image"), QString(), "logoCard"));
    column->addWidget(logoCard(m_kemenag, QStringLiteral("Logo Kemenag (kop SK TPM)"), toolkit::Icon("military_tech"),
                               QStringLiteral("Di-upload sekali di sini, lalu dipakai otomatis di semua SK TPM."),
                               "kemenagCard"));
    // The rows from here down are written once. `render` redraws the logos alone, so a value that
    // can change while the screen is open would need a redraw of its own.
    QVBoxLayout* info =
        settingsSection(column, QStringLiteral("Informasi Aplikasi"), std::nullopt, QStringLiteral("infoCard"));
    info->addWidget(
        settingsRow(QStringLiteral("Nama Aplikasi"), QStringLiteral("Wiramani Mobile"), QStringLiteral("appName")));
    info->addWidget(
        settingsRow(QStringLiteral("Versi"), UpdateService::currentVersionName(), QStringLiteral("appVersion")));
    QVBoxLayout* database =
        settingsSection(column, QStringLiteral("Koneksi Database"), std::nullopt, QStringLiteral("databaseCard"));
    database->addWidget(
        settingsRow(QStringLiteral("Supabase URL"), BackendSettings::load().url, QStringLiteral("backendUrl")));
    database->addWidget(
        settingsRow(QStringLiteral("Status"), QStringLiteral("Terhubung"), QStringLiteral("connectionStatus")));
    QVBoxLayout* roles =
        settingsSection(column, QStringLiteral("Role & Akses"), std::nullopt, QStringLiteral("rolesCard"));
    roles->addWidget(settingsRow(QStringLiteral("Admin"), QStringLiteral("Akses penuh ke semua fitur"),
                                 QStringLiteral("roleAdmin")));
    roles->addWidget(settingsRow(QStringLiteral("Wali Kelas"),
                                 QStringLiteral("Verifikasi data, perizinan & rekap izin siswa"),
                                 QStringLiteral("roleWaliKelas")));
    column->addStretch(1);
    scroll->setWidget(list);
    m_page = new PageStates(scroll);
    setBody(m_page);
    // `_loadLogo` itself reads through `m_loads`, so no load may start before this assignment.
    m_loads = new LoadCycle(
        this, m_page, [this] { return _loadLogo(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // Draws both records while they are still empty: the boxes get their placeholder, and the
    // remove buttons and progress bars are hidden before the first read answers.
    render();
    m_loads->loadAfterFirstFrame();
}

AppSettingsScreen::~AppSettingsScreen() = default;

bool AppSettingsScreen::isLoading() const { return m_loads->isPending(); }

// ---- Building and drawing ------------------------------------------------------------------------

QWidget* AppSettingsScreen::logoCard(Logo& logo, const QString& title, toolkit::Icon icon, const QString& note,
                                     const char* name)
{
    // A bare wrapper that gives `settingsSection` a layout to put its card in. The widgets that
    // change later are kept in `logo` for `renderLogo`.
    auto* host = new QWidget;
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = settingsSection(outer, title, icon, QString::fromLatin1(name));
    if (!note.isEmpty()) {
        auto* text = styledLabel(note, toolkit::TextStyle::BodySmall, QStringLiteral("logoNote"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("logoBox"));
    frame->setFixedSize(150, 150);
    frame->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the name `logoBox` so that the picture and labels placed inside do not
    // take over the border.
    frame->setStyleSheet(
        QStringLiteral("QWidget#logoBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(material::kGrey100.name(), material::kGrey300.name()));
    logo.box = new QVBoxLayout(frame);
    logo.box->setContentsMargins(0, 0, 0, 0);
    column->addWidget(frame, 0, Qt::AlignHCenter);

    // The record is recognised by its address, so the caller must pass the member itself and not a
    // copy. Anything but `m_logo` is wired to the second logo's handlers.
    const bool application = &logo == &m_logo;
    logo.buttons = new QWidget;
    auto* row = new QHBoxLayout(logo.buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* change = new toolkit::OutlinedButton(QStringLiteral("Ubah Logo"));
    change->setObjectName(QStringLiteral("changeLogoButton"));
    change->setMaterialIcon(toolkit::Icon("upload"));
    connect(change, &QAbstractButton::clicked, this,
            [this, application] { toolkit::fireAndForget(application ? _pickLogo() : _pickKemenagLogo()); });
    row->addWidget(change);
    auto* remove = new toolkit::TextButton(QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("removeLogoButton"));
    remove->setMaterialIcon(toolkit::Icon("delete"));
    toolkit::setTone(remove, toolkit::Tone::Danger);
    connect(remove, &QAbstractButton::clicked, this,
            [this, application] { toolkit::fireAndForget(application ? _removeLogo() : _removeKemenagLogo()); });
    row->addWidget(remove);
    row->addStretch(1);
    column->addWidget(logo.buttons);
    auto* bar = new toolkit::LinearProgress;
    bar->setObjectName(QStringLiteral("uploadProgress"));
    logo.progress = bar;
    column->addWidget(bar);
    return host;
}

void AppSettingsScreen::renderLogo(Logo& logo)
{
    // The box is filled anew on each draw, so the content of the last draw goes first; otherwise
    // picture and placeholder would pile up.
    clearLayoutLater(logo.box);
    if (logoPresent(logo.value)) {
        auto* image = new StorageImage;
        image->setObjectName(QStringLiteral("logoImage"));
        image->setReference(logo.value, QStringLiteral("logos"), logo.value, 3600);
        image->setImageSize(150, 150);
        image->setFit(StorageImage::Fit::Contain);
        image->setCornerRadius(12);
        logo.box->addWidget(image, 0, Qt::AlignCenter);
    } else {
        logo.box->addStretch(1);
        logo.box->addWidget(new IconView(toolkit::Icon("add_photo_alternate"), 48, material::kGrey500), 0,
                            Qt::AlignHCenter);
        logo.box->addWidget(styledLabel(QStringLiteral("Belum ada logo"), toolkit::TextStyle::BodySmall,
                                        QStringLiteral("noLogoText"), material::kGrey500),
                            0, Qt::AlignHCenter);
        logo.box->addStretch(1);
    }
    // Locks both buttons of this logo during its upload. The other logo has its own flag, so its
    // card stays usable.
    for (QAbstractButton* button : logo.buttons->findChildren<QAbstractButton*>())
        button->setEnabled(!logo.uploading);
    // Searched from this logo's own row, because both cards use the same object names. The name
    // must match the one set in `logoCard`, as the result is used without a null test.
    logo.buttons->findChild<QWidget*>(QStringLiteral("removeLogoButton"))->setVisible(logoPresent(logo.value));
    logo.progress->setVisible(logo.uploading);
}

void AppSettingsScreen::render()
{
    renderLogo(m_logo);
    renderLogo(m_kemenag);
}

// ---- Loading -------------------------------------------------------------------------------------

QCoro::Task<> AppSettingsScreen::_loadLogo()
{
    // An empty result ends the load with the values already drawn left as they are.
    auto logos = co_await m_loads->read(readAppLogos(m_service));
    if (!logos)
        co_return;
    m_logo.value = std::move(logos->first);
    m_kemenag.value = std::move(logos->second);
    render();
    m_page->showContent();
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AppSettingsScreen::_pickLogo() { co_await pick(&AppSettingsScreen::m_logo); }
QCoro::Task<> AppSettingsScreen::_pickKemenagLogo() { co_await pick(&AppSettingsScreen::m_kemenag); }
QCoro::Task<> AppSettingsScreen::_removeLogo() { co_await remove(&AppSettingsScreen::m_logo); }
QCoro::Task<> AppSettingsScreen::_removeKemenagLogo() { co_await remove(&AppSettingsScreen::m_kemenag); }

QCoro::Task<> AppSettingsScreen::pick(Logo AppSettingsScreen::*which)
{
    // The screen may be closed while the user is choosing a file. `self` is null then, so it is
    // tested after the wait before any member is used.
    QPointer<AppSettingsScreen> self(this);
    std::optional<platform::PickedFile> picked;
    try {
        picked = co_await platform::Services::filePicker().pickImage();
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal menyimpan logo: ") + failureText(e));
        co_return;
    }
    // No picture chosen and an empty file both end here without a notice.
    if (!self || !picked || picked->bytes.isEmpty())
        co_return;
    // The limit itself is allowed: 2 * 1024 * 1024 = 2097152 bytes pass, 2097153 are refused
    // before anything is uploaded.
    if (picked->bytes.size() > kMaxLogoBytes) {
        SnackBarHelper::error(this, QStringLiteral("Ukuran maksimal logo 2MB"));
        co_return;
    }
    Logo& logo = this->*which;
    // Copied now because the write needs the old reference and the key after its first wait, when
    // the record may be gone with the screen.
    const std::optional<QString> old = logo.value;
    const QString key = logo.key;
    // The redraw turns the flag into locked buttons and a visible progress bar. It also redraws
    // the box, so the call with `false` is what brings up a newly stored picture.
    const auto uploading = [this, which](bool on) {
        (this->*which).uploading = on;
        renderLogo(this->*which);
    };
    co_await writeFlow(
        this, {.busy = uploading, .failurePrefix = QStringLiteral("Gagal menyimpan logo: ")}, [&]() -> QCoro::Task<> {
            // Stored as picked, under a name that always ends in ".png".
            const QString path = logo.prefix
                                 + QString::number(platform::Services::clock().now().toMSecsSinceEpoch() * 1000)
                                 + QStringLiteral(".png");
            // With the clock at 1700000000000 ms the application's logo gets the path
            // "logos/logo_1700000000000000.png". A later pick gets another name, so the upload
            // does not overwrite the picture that the configuration still names.
            StorageService storage = m_storage;
            AdminService service = m_service;
            const QString stored = co_await storage.uploadImage(QStringLiteral("logos"), path, picked->bytes);
            // If the upload or this write throws, the lines below are not reached and the old
            // picture stays in the bucket.
            co_await service.setConfig(key, stored);
            if (logoPresent(old))
                co_await storage.deleteByUrl(QStringLiteral("logos"), old);
            // The stored change stands even when the screen has closed meanwhile; just the record
            // and the notice need the screen.
            if (self) {
                (this->*which).value = stored;
                SnackBarHelper::success(this, (this->*which).savedText);
            }
        });
}

QCoro::Task<> AppSettingsScreen::remove(Logo AppSettingsScreen::*which)
{
    // The old reference is kept apart from the record because the picture is deleted after the
    // configuration write, by which time the record may have changed.
    const std::optional<QString> old = (this->*which).value;
    const QString key = (this->*which).key;
    AdminService service = m_service;
    StorageService storage = m_storage;
    // The record is cleared in this callback and not in the write below. The redraw then brings
    // back the placeholder and hides the remove button.
    const auto removed = [this, which] {
        (this->*which).value.reset();
        SnackBarHelper::success(this, (this->*which).removedText);
        renderLogo(this->*which);
    };
    co_await writeFlow(this, {.then = removed}, [&]() -> QCoro::Task<> {
        // The configuration first: a refused write leaves the logo and its picture as they were.
        co_await service.setConfig(key, QString());
        if (logoPresent(old))
            co_await storage.deleteByUrl(QStringLiteral("logos"), old);
    });
}
