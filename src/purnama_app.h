#pragma once
// The root view: the window "Wiramani Mobile" with the shared state objects every screen looks
// up, the navigator (the login screen at "/", "/login" above it), the toast overlay, and the
// check for a newer application version after the first frame and after sign-in changes.
#include "toolkit/providers.h"

#include <QCoroTask>
#include <QPointer>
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
    explicit PurnamaApp(AuthProvider& auth, QWidget* parent = nullptr);
    ~PurnamaApp() override;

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

// The toolkit as the application wants it: its names, English (United States) as the only locale
// (the toolkit's own texts stay English; the application's texts are Indonesian and format with
// the Indonesian locale themselves), the bundled fonts and the light theme.
void prepareToolkit(QApplication& app);

// Start-up after the backend client exists: shows the root view and gives it, with the stored
// session's restore into `auth` started behind it (auth.isRestoring() until it ends; a backend
// client made with restoreOnCreate off reads the credential store after the first frame). The realtime
// notifier is tied to the sign-in state for the rest of the process, so the restore starts it when
// it finds a user.
std::unique_ptr<PurnamaApp> startApplication(AuthProvider& auth, RealtimeService& realtime);

// Starts `realtime` whenever `auth` notifies with a user signed in and stops it otherwise.
void bindRealtimeToAuth(AuthProvider& auth, RealtimeService& realtime);
