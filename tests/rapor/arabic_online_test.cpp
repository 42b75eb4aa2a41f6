// The online translation client against a stand-in HTTP server on the loopback: the answer's
// checks, a refused or odd answer, a silent server, an over-long text that is never sent, and the
// text's "&" and "|" arriving as typed.
#include "services/arabic_online_service.h"

#include "support/async.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers each GET with the status and body `reply` gives for its target; a null body never answers.
class StandIn {
public:
    StandIn()
    {
        // No port is given, so the system picks a free one, and listening must come before
        // serverPort() is read for the URL below.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop runs
            // until nextPendingConnection() gives null.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. Nothing is answered until the blank line
                    // that ends the headers is in. The buffer is shared by all sockets, so
                    // requests have to come one at a time.
                    m_buffer += socket->readAll();
                    if (!m_buffer.contains("\r\n\r\n"))
                        return;
                    // The request line reads "GET /get?... HTTP/1.1", so the part at index 1 is
                    // the target, still percent-encoded.
                    const QByteArray target = m_buffer.split(' ').value(1);
                    m_buffer.clear();
                    // The target is noted before the reply is chosen, so a request left without an
                    // answer is counted too.
                    targets << QString::fromLatin1(target);
                    const auto [status, body] = reply(targets.last());
                    // Only a null QByteArray keeps the server silent; an empty but non-null body
                    // would still be answered, with Content-Length 0.
                    if (body.isNull())
                        return;
                    socket->write("HTTP/1.1 " + QByteArray::number(status)
                                  + " X\r\nContent-Type: application/json\r\n"
                                    "Content-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the answer just queued
                    // is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        qputenv("WIRAMANI_TRANSLATE_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()).toLatin1());
    }
    // The variable belongs to the whole process; left set, it would point later tests at a closed
    // port.
    ~StandIn() { qunsetenv("WIRAMANI_TRANSLATE_URL"); }

    QTcpServer server;
    QStringList targets;
    // Must be set before the first request: calling an empty std::function throws.
    std::function<std::pair<int, QByteArray>(const QString&)> reply;

private:
    QByteArray m_buffer;
};

std::optional<QString> translate(const QString& text)
{
    return testing_support::waitFor(ArabicOnlineService::translateIdAr(text), 20000);
}

} // namespace

TEST(ArabicOnline, AnswersAreCheckedAndEveryFailureGivesNone)
{
    StandIn standIn;
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        std::optional<QString> expected;
    };
    // Only the first row passes, and its text comes back trimmed. The HTTP status and the
    // responseStatus inside the body are tested apart, and the latter must be a number: "200" as
    // text is refused.
    const Case cases[] = {
        {"an answer", 200, R"({"responseStatus":200,"responseData":{"translatedText":"  مرحبا  "}})",
         QStringLiteral("مرحبا")},
        {"status 403", 403, R"({"responseStatus":403,"responseData":{"translatedText":"x"}})", std::nullopt},
        {"answer status 403", 200, R"({"responseStatus":403,"responseData":{"translatedText":"x"}})", std::nullopt},
        {"status as text", 200, R"({"responseStatus":"200","responseData":{"translatedText":"x"}})", std::nullopt},
        {"empty translation", 200, R"({"responseStatus":200,"responseData":{"translatedText":"  "}})", std::nullopt},
        {"no data object", 200, R"({"responseStatus":200,"responseData":"x"})", std::nullopt},
        {"not JSON", 200, "<html>", std::nullopt},
    };
    for (const Case& c : cases) {
        standIn.reply = [&](const QString&) { return std::make_pair(c.status, c.body); };
        EXPECT_EQ(translate(QStringLiteral("selamat pagi")), c.expected) << c.what;
    }
    const QUrlQuery query(QUrl(standIn.targets.last()));
    EXPECT_EQ(QUrl(standIn.targets.last()).path(), QStringLiteral("/get"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("langpair"), QUrl::FullyDecoded), QStringLiteral("id|ar"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("selamat pagi"));

    // The text's own delimiters arrive as typed; blank and over-long texts are never sent.
    standIn.targets.clear();
    standIn.reply = [](const QString&) {
        return std::make_pair(200, QByteArray(R"({"responseStatus":200,"responseData":{"translatedText":"ok"}})"));
    };
    EXPECT_EQ(translate(QStringLiteral(" a & b | c+d=e ")), QStringLiteral("ok"));
    // Stops the test here if nothing was sent, since first() below needs a filled list.
    ASSERT_EQ(standIn.targets.size(), 1);
    const QUrlQuery sent(QUrl(standIn.targets.first()));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a & b | c+d=e"));
    EXPECT_FALSE(standIn.targets.first().contains(QLatin1Char('&') + QStringLiteral(" b")));
    // The limit is 400 characters, inclusive: 401 gives none without a request, while 400 further
    // down is sent and answered. The unchanged count of 1 shows that neither this text nor the
    // blank one reached the server.
    EXPECT_EQ(translate(QString(401, QLatin1Char('a'))), std::nullopt);
    EXPECT_EQ(translate(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(standIn.targets.size(), 1);
    EXPECT_EQ(translate(QString(400, QLatin1Char('a'))), QStringLiteral("ok"));

    // A server that never answers gives none once the receive limit has passed.
    standIn.reply = [](const QString&) { return std::make_pair(200, QByteArray()); };
    EXPECT_EQ(translate(QStringLiteral("halo")), std::nullopt);
}

TEST(ArabicOnline, NoEndpointMeansNoSuggestion)
{
    // Clears a value the surrounding environment may have set, so the result does not depend on
    // where the test runs.
    qunsetenv("WIRAMANI_TRANSLATE_URL");
    EXPECT_EQ(translate(QStringLiteral("halo")), std::nullopt);
}
