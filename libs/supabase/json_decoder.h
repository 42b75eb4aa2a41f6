#pragma once
// Decoding of reply bodies. Large bodies are parsed on a worker thread so that the event loop
// stays responsive while a big list arrives; the value is handed back to the awaiting coroutine.
#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>

namespace supabase {

class JsonDecoder {
public:
    // Any JSON text (an object, an array or a bare scalar such as `3` or `"x"`); an empty or
    // all-blank body is null. Throws SupabaseException when the text is not JSON.
    static QJsonValue decode(const QByteArray& body);

    // decode() on a worker of the global thread pool when `body` is larger than
    // `offThreadBytes`, inline otherwise.
    static QCoro::Task<QJsonValue> decodeAsync(QByteArray body, qsizetype offThreadBytes);
};

} // namespace supabase
