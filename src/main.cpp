// Start-up of the application, in order: the toolkit, the backend client, then the root view,
// shown before the session is restored into the authentication state behind it (the realtime
// notifier follows that state).
#include "config/backend_settings.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"

#include "supabase/supabase_client.h"

#include <QApplication>
#include <QImageReader>
#include <QSslSocket>
#include <QThreadPool>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt loads its TLS backend (the backend client's realtime socket asks for the TLS defaults when
    // it is made) and the JPEG reader (the packaged logo) on first use, on this thread. Loading both
    // on a pool thread meanwhile takes them off the first frame's path; the application object waits
    // for the pool when it ends.
    QThreadPool::globalInstance()->start([] {
        QSslSocket::supportsSsl();
        QImageReader(QStringLiteral(":/image/OIP.jpg")).canRead();
    });
    prepareToolkit(app);

    const BackendSettings backend = BackendSettings::load();
    if (!backend.isComplete())
        qWarning("[Config] no backend endpoint or anonymous key is set (WIRAMANI_SUPABASE_URL, WIRAMANI_SUPABASE_ANON_KEY)");
    supabase::SupabaseClient::initialize(backend.url, backend.anonKey);

    AuthProvider auth;
    std::unique_ptr<PurnamaApp> root = startApplication(auth, RealtimeService::instance());
    const int status = app.exec();
    root.reset();
    return status;
}
