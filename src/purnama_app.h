#pragma once
// The root view: the window "Wiramani Mobile" with the shared state objects every screen looks
// up, the navigator (the login screen at "/", "/login" above it), the toast overlay, and the
// check for a newer application version after the first frame and after sign-in changes.
#include "toolkit/providers.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

class AuthProvider;
class QApplication;
class RealtimeService;

namespace toolkit {
class Navigator;
}

class PurnamaApp : public QWidget {
    Q_OBJECT
public:
    // The window's size where the screen has room for it, and the least its screens need (the
    // login column, a drawer beside a list); a smaller screen gets the window maximised.
    static constexpr QSize kPreferredSize{1280, 800};
    static constexpr QSize kMinimumSize{960, 600};

    // With Content::AfterShow the window starts empty and its screens join in buildContent(): what
    // startApplication does, so that the window maps before anything inside it is laid out.
    enum class Content { Now, AfterShow };

    explicit PurnamaApp(AuthProvider& auth, QWidget* parent = nullptr, Content content = Content::Now);
    ~PurnamaApp() override;

    // The toast overlay, the navigator and the login screens; once (the constructor calls it unless
    // told otherwise). The navigator is null until then.
    void buildContent();

    toolkit::Navigator* navigator() const { return m_navigator; }
    toolkit::Providers& providers() { return m_providers; }

    // Registers a shared state object that holds school data: created on first lookup, and
    // discarded at every sign-out so the next user starts from fresh objects.
    template <typename T> void registerSchoolData(std::function<std::unique_ptr<T>()> factory = {})
    {
        m_providers.registerLazy<T>(std::move(factory));
        m_schoolData.push_back([this] { m_providers.discard<T>(); });
    }

    // Whether an update dialog is on screen now.
    bool isUpdateDialogShowing() const { return m_updateDialogShowing; }

signals:
    // An update check ran to its end (whether or not it found a version or showed a dialog).
    void updateCheckFinished();

private:
    void _onAuthChanged();
    QCoro::Task<> _checkForUpdate();
    void discardSchoolData();
    // Destroys the discarded objects once no page of the previous session that may hold them is left.
    void releaseWhenUnused();

    AuthProvider& m_auth;
    toolkit::Providers m_providers;
    std::vector<std::function<void()>> m_schoolData;
    QList<QPointer<QWidget>> m_previousSessionPages;
    toolkit::Navigator* m_navigator = nullptr;
    bool m_checkDone = false;
    bool m_updateDialogShowing = false;
};

// Where a window opens on a screen whose available area (without task bars) is `available`, for
// a window frame of `frame`: `geometry` is the window's own area, without the frame.
struct WindowPlacement {
    QRect geometry;
    bool maximized = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The preferred size where it fits with its frame, else as large as fits, centred; maximised
// (its normal geometry filling the area) when not even `minimum` fits. The frame never leaves
// the area.
WindowPlacement initialWindowPlacement(const QRect& available, QSize minimum, const QMargins& frame = {},
                                       QSize preferred = PurnamaApp::kPreferredSize);

// Shows `window` on its screen as initialWindowPlacement places it, with `minimum` as its least
// size where the screen has room for that (a maximised window is never larger than the area).
void showFitted(QWidget* window, QSize minimum = PurnamaApp::kMinimumSize);

// The toolkit as the application wants it: its names, English (United States) as the only locale
// (the toolkit's own texts stay English; the application's texts are Indonesian and format with
// the Indonesian locale themselves), the bundled fonts and the light theme. With
// ThemeSetup::WithWindow the theme (its fonts, style, palette and style sheet) is left to
// startApplication, which sets it once the window has mapped and before its first frame is drawn.
enum class ThemeSetup { Now, WithWindow };
void prepareToolkit(QApplication& app, ThemeSetup setup = ThemeSetup::Now);

// Start-up after the backend client exists: shows the root view and gives it, with the stored
// session's restore into `auth` started behind it (auth.isRestoring() until it ends; a backend
// client made with restoreOnCreate off reads the credential store after the first frame). The realtime
// notifier is tied to the sign-in state for the rest of the process, so the restore starts it when
// it finds a user.
std::unique_ptr<PurnamaApp> startApplication(AuthProvider& auth, RealtimeService& realtime);

// Starts `realtime` whenever `auth` notifies with a user signed in and stops it otherwise.
void bindRealtimeToAuth(AuthProvider& auth, RealtimeService& realtime);
