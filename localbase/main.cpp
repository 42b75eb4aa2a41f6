// localbase: serves the hosted backend's REST, auth, realtime and storage interfaces on one
// local port, on a PostgreSQL database prepared with localbase/sql and the migrations.
//   localbase --db CONNINFO --jwt-secret-file FILE --storage-dir DIR [--listen HOST:PORT] …
//   localbase keys --jwt-secret-file FILE     prints the anonymous and service keys
#include "jwt.h"
#include "server.h"
#include "server_config.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic_bool stopRequested = false;

void requestStop(int) { stopRequested = true; }

int printKeys(const QStringList& arguments)
{
    if (arguments.size() != 2 || arguments[0] != QLatin1String("--jwt-secret-file")) {
        std::fputs(qPrintable(localbase::ServerConfig::usage()), stderr);
        return 2;
    }
    const QByteArray secret = localbase::ServerConfig::readSecretFile(arguments[1]);
    std::printf("LOCALBASE_ANON_KEY=%s\n", localbase::Jwt::apiKey(secret, QStringLiteral("anon")).constData());
    std::printf("LOCALBASE_SERVICE_KEY=%s\n",
                localbase::Jwt::apiKey(secret, QStringLiteral("service_role")).constData());
    return 0;
}

QCoro::Task<> startServer(localbase::Server& server)
{
    try {
        co_await server.start();
        std::printf("localbase: listening on %s\n", qPrintable(server.url().toString()));
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "localbase: %s\n", e.what());
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help")) {
        std::fputs(qPrintable(localbase::ServerConfig::usage()), arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    localbase::ServerConfig config;
    try {
        if (arguments.first() == QLatin1String("keys"))
            return printKeys(arguments.mid(1));
        config = localbase::ServerConfig::fromArguments(arguments);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "localbase: %s\n%s", e.what(), qPrintable(localbase::ServerConfig::usage()));
        return 2;
    }

    localbase::Server server(config);
    QTimer::singleShot(0, &server, [&server] { startServer(server); });

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopPoll.start(200);
    return app.exec();
}
