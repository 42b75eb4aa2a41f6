#pragma once
// The requests a client sends while a Traffic object lives and the rows they bring back (the
// length of a JSON array reply, 1 for any other body), and a benchmark loop that reports them.
#include "supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <benchmark/benchmark.h>
#include <functional>
#include <stdexcept>

namespace bench_db {

class Traffic {
public:
    explicit Traffic(supabase::SupabaseClient& client)
    {
        auto* network = client.findChild<QNetworkAccessManager*>();
        if (!network)
            throw std::runtime_error("the client has no network manager");
        // The manager signals before the reply's own finished reaches the client, so the body is
        // still there to peek at.
        m_connection = QObject::connect(network, &QNetworkAccessManager::finished, [this](QNetworkReply* reply) {
            ++requests;
            const QByteArray bytesRead = reply->peek(reply->bytesAvailable());
            bytes += bytesRead.size();
            const QJsonDocument body = QJsonDocument::fromJson(bytesRead);
            rows += body.isArray() ? body.array().size() : (body.isNull() ? 0 : 1);
        });
    }
    ~Traffic() { QObject::disconnect(m_connection); }
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

    int requests = 0;
    qint64 rows = 0;
    qint64 bytes = 0; // reply bodies

private:
    QMetaObject::Connection m_connection;
};

// Runs `once` a first time with the client's traffic counted (after `between`, when given), then
// times it; `between` runs untimed before each timed round.
inline void measured(benchmark::State& state, supabase::SupabaseClient& client, const std::function<bool()>& once,
                     const std::function<void()>& between = {})
{
    {
        if (between)
            between();
        Traffic traffic(client);
        if (!once()) {
            state.SkipWithError("the work did not come back whole");
            return;
        }
        state.counters["requests"] = traffic.requests;
        state.counters["rows"] = double(traffic.rows);
    }
    for (auto _ : state) {
        if (between) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        if (!once()) {
            state.SkipWithError("the work did not come back whole");
            break;
        }
    }
}

} // namespace bench_db
