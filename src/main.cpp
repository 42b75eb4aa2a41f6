// Start-up of the application, in order: the toolkit, the backend client, then the root view,
// shown before the session is restored into the authentication state behind it (the realtime
// notifier follows that state). The process keeps the school's time zone from the first line on.
#include "config/backend_settings.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"

#include "supabase/supabase_client.h"
#include "toolkit/first_frame.h"

#include <QApplication>
#include <QImageReader>
#include <QSslSocket>
#include <QThreadPool>
#include <memory>

int main(int argc, char** argv)
{
    useSchoolTimeZone();
    QApplication app(argc, argv);
    prepareToolkit(app, ThemeSetup::WithWindow); // the theme follows the window's map

    const BackendSettings backend = BackendSettings::load();
    if (!backend.isComplete())
        qWarning(
            "[Config] no backend endpoint or anonymous key is set (WIRAMANI_SUPABASE_URL, WIRAMANI_SUPABASE_ANON_KEY)");
    // The kept session is read from the credential store after the first frame (startApplication).
    supabase::SupabaseClientOptions options;
    options.restoreOnCreate = false;
    supabase::SupabaseClient::initialize(backend.url, backend.anonKey, std::move(options));

    AuthProvider auth;
    std::unique_ptr<PurnamaApp> root = startApplication(auth, RealtimeService::instance());
    // Qt loads the JPEG reader (the packaged logo, drawn once the login column is built after the
    // first frame) on first use, on the thread that reads the image. Loading it on a pool thread
    // while the window draws its first frame takes it off the GUI thread, and leaves the cores to
    // the start until the window has mapped; the application object waits for the pool when it ends.
    QThreadPool::globalInstance()->start([] { QImageReader(QStringLiteral(":/image/OIP.jpg")).canRead(); });
    // Qt's TLS backend, which the first request to an https endpoint loads, is loaded the same way
    // once the window has drawn its first frame.
    toolkit::afterFirstFrame(root.get(),
                             [] { QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); }); });
    const int status = app.exec();
    root.reset();
    return status;
}
