// Start-up of the application, in order: the toolkit, the backend client, the session restored
// into the authentication state, the realtime notifier tied to it, then the root view.
#include "config/backend_settings.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QApplication>

namespace {

QCoro::Task<> showRoot(AuthProvider& auth, std::unique_ptr<PurnamaApp>& root)
{
    root = co_await startApplication(auth, RealtimeService::instance());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    prepareToolkit(app);

    const BackendSettings backend = BackendSettings::load();
    if (!backend.isComplete())
        qWarning("[Config] no backend endpoint or anonymous key is set (WIRAMANI_SUPABASE_URL, WIRAMANI_SUPABASE_ANON_KEY)");
    supabase::SupabaseClient::initialize(backend.url, backend.anonKey);

    AuthProvider auth;
    std::unique_ptr<PurnamaApp> root;
    toolkit::fireAndForget(showRoot(auth, root));
    const int status = app.exec();
    root.reset();
    return status;
}
