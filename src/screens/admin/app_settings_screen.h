#pragma once
// "/admin/settings": the system's two logos, the application's (configuration `logo_url`) and the
// ministry's for the decree letterhead (`kemenag_logo_url`), both pictures in the bucket "logos";
// and fixed information about the application. A new picture is stored under a name of its own,
// then named in the configuration, then the old one is deleted; a removal clears the name before
// it deletes the picture, so the configuration never names a deleted logo. The logos are read
// after the first frame; a refused read shows its reason with "Coba Lagi", which reads them again.
#include "services/admin_service.h"
#include "services/storage_service.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QVBoxLayout;
class ScreenFrame;

class AppSettingsScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // Pictures above this many bytes are refused.
    static constexpr qint64 kMaxLogoBytes = 2 * 1024 * 1024;

    explicit AppSettingsScreen(QWidget* parent = nullptr);
    ~AppSettingsScreen() override;

    bool isLoading() const;
    const std::optional<QString>& logo() const { return m_logo.value; }
    const std::optional<QString>& kemenagLogo() const { return m_kemenag.value; }

    QCoro::Task<> _loadLogo();
    QCoro::Task<> _pickLogo();
    QCoro::Task<> _pickKemenagLogo();
    QCoro::Task<> _removeLogo();
    QCoro::Task<> _removeKemenagLogo();

private:
    // One of the two logos: its configuration key, its stored name's prefix, its notices and
    // what the screen shows of it.
    struct Logo {
        QString key;
        QString prefix;
        QString savedText;
        QString removedText;
        std::optional<QString> value;
        bool uploading = false;
        QVBoxLayout* box = nullptr;
        QWidget* buttons = nullptr;
        QWidget* progress = nullptr;
    };
    QCoro::Task<> pick(Logo AppSettingsScreen::*logo);
    QCoro::Task<> remove(Logo AppSettingsScreen::*logo);
    QWidget* logoCard(Logo& logo, const QString& title, toolkit::Icon icon, const QString& note, const char* name);
    void renderLogo(Logo& logo);
    void render();

    AdminService m_service;
    StorageService m_storage;
    Logo m_logo;
    Logo m_kemenag;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the logos' load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
};
