// The storage service: uploads (with and without upsert), downloads as the caller, public and
// signed links, removal, the policies of storage.objects, and object names that try to leave
// the storage folder.
#include "localbase/jwt.h"
#include "localbase/testing/localbase_test.h"
#include "raw_http.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <utility>

using namespace localbase::testing;
using localbase::Jwt;

namespace {

// Buckets and policies in the way the application's migrations give them: signed-in users manage
// "lb_cards", anyone may read "lb_logos" (as the login screen signs its link), "lb_brosur" is public, "lb_kecil"
// takes small PNGs only.
const char* kSetup = R"sql(
INSERT INTO storage.buckets (id, name, public) VALUES ('lb_cards', 'lb_cards', false), ('lb_logos', 'lb_logos', false),
  ('lb_brosur', 'lb_brosur', true);
INSERT INTO storage.buckets (id, name, public, file_size_limit, allowed_mime_types)
  VALUES ('lb_kecil', 'lb_kecil', false, 16, ARRAY['image/png']);
CREATE POLICY cards_staff ON storage.objects FOR ALL TO authenticated
  USING (bucket_id IN ('lb_cards', 'lb_kecil', 'lb_logos')) WITH CHECK (bucket_id IN ('lb_cards', 'lb_kecil', 'lb_logos'));
CREATE POLICY logos_read ON storage.objects FOR SELECT TO anon USING (bucket_id = 'lb_logos');
)sql";

// Gives each test a server with the buckets and policies of kSetup and one signed-in user. Tests
// send requests through upload or localbase().request and choose the caller by the headers they
// pass: asUser for the user, or the anon or service key. Many then compare the replies with
// storedFiles and with the rows of storage.objects, because bytes and rows are kept apart and have
// to agree.
class StorageTest : public LocalbaseTest {
protected:
    TestServerOptions options() const override
    {
        TestServerOptions o;
        o.setupSql = QString::fromUtf8(kSetup);
        return o;
    }
    // The base set-up comes first because the user is created through localbase(). Only the token
    // is kept, and asUser puts it into later requests.
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        m_userToken =
            localbase().accessToken(localbase().createUser(QStringLiteral("tu@example.com"), QStringLiteral("x")));
    }
    // Adds the user's token to a copy of the given headers, so a call can bring its own
    // Content-Type and the caller's list stays as it was.
    QList<QPair<QByteArray, QByteArray>> asUser(QList<QPair<QByteArray, QByteArray>> more = {}) const
    {
        more.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_userToken));
        return more;
    }
    // Posts the bytes to a path that starts with the bucket name. It adds no Authorization, so the
    // caller's headers decide who uploads. The x-upsert header is sent only when wanted; without
    // it an existing name is a conflict. The fixed max-age=3600 is what the download test expects
    // back.
    TestReply upload(const QString& path, const QByteArray& bytes, const QByteArray& type, bool upsert,
                     QList<QPair<QByteArray, QByteArray>> headers)
    {
        headers.append(qMakePair(QByteArray("Content-Type"), type));
        headers.append(qMakePair(QByteArray("cache-control"), QByteArray("max-age=3600")));
        if (upsert)
            headers.append(qMakePair(QByteArray("x-upsert"), QByteArray("true")));
        return localbase().request("POST", QStringLiteral("/storage/v1/object/") + path, bytes, headers);
    }
    // Walks the storage folder with its subfolders and lists the files found on disk, without
    // asking the server. This is how the tests notice bytes left behind by a replaced, removed or
    // refused object.
    QStringList storedFiles()
    {
        QStringList files;
        QDirIterator it(localbase().storageDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    QByteArray m_userToken;
};

} // namespace

TEST_F(StorageTest, UploadDownloadAndOverwrite)
{
    // The 8 signature bytes hold a non-ASCII byte and line breaks, followed by 300 letters. A
    // download that treated the 308 bytes as text could not match them.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p');
    const TestReply created = upload(QStringLiteral("lb_cards/cards/siswa_1.png"), png, "image/png", true, asUser());
    ASSERT_EQ(created.status, 200) << created.body.constData();
    EXPECT_EQ(created.object().value("Key").toString(), "lb_cards/cards/siswa_1.png");
    EXPECT_FALSE(created.object().value("Id").toString().isEmpty());

    // The plain path and the one with "authenticated" must give the same object to a signed-in
    // caller, with the type and cache control from its upload.
    for (const char* prefix : {"/storage/v1/object/lb_cards/", "/storage/v1/object/authenticated/lb_cards/"}) {
        const TestReply got =
            localbase().request("GET", QLatin1String(prefix) + QStringLiteral("cards/siswa_1.png"), {}, asUser());
        ASSERT_EQ(got.status, 200) << prefix;
        EXPECT_EQ(got.body, png);
        EXPECT_EQ(got.header("content-type"), "image/png");
        EXPECT_EQ(got.header("cache-control"), "max-age=3600");
    }

    // With upsert off the existing name is a conflict. The code is checked twice, as the HTTP
    // status and as a string in the JSON body.
    const TestReply duplicate =
        upload(QStringLiteral("lb_cards/cards/siswa_1.png"), "other", "image/png", false, asUser());
    EXPECT_EQ(duplicate.status, 409);
    EXPECT_EQ(duplicate.object().value("error").toString(), "Duplicate");
    EXPECT_EQ(duplicate.object().value("statusCode").toString(), "409");

    // Four non-text bytes and 11 characters of text make the length 15. The type changes along
    // with the bytes, so the next download shows whether both were replaced.
    const QByteArray jpeg("\xff\xd8\xff\xe0 jpeg bytes", 15);
    ASSERT_EQ(upload(QStringLiteral("lb_cards/cards/siswa_1.png"), jpeg, "image/jpeg", true, asUser()).status, 200);
    const TestReply replaced =
        localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/cards/siswa_1.png"), {}, asUser());
    EXPECT_EQ(replaced.body, jpeg);
    EXPECT_EQ(replaced.header("content-type"), "image/jpeg");
    // Two uploads were accepted and one was refused for the same name, so a single file means that
    // neither the old PNG bytes nor the refused ones stayed on disk.
    EXPECT_EQ(storedFiles().size(), 1) << "the replaced bytes are removed";

    // PUT overwrites without an x-upsert header, but only an object that exists: the same request
    // for nobody.png below gives 404 and does not create it.
    const TestReply update = localbase().request("PUT", QStringLiteral("/storage/v1/object/lb_cards/cards/siswa_1.png"),
                                                 "third", asUser({{"Content-Type", "text/plain"}}));
    EXPECT_EQ(update.status, 200);
    EXPECT_EQ(
        localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/cards/siswa_1.png"), {}, asUser()).body,
        "third");
    EXPECT_EQ(localbase()
                  .request("PUT", QStringLiteral("/storage/v1/object/lb_cards/cards/nobody.png"), "x", asUser())
                  .status,
              404);
}

TEST_F(StorageTest, PoliciesDecideWhoReadsAndWrites)
{
    ASSERT_EQ(upload(QStringLiteral("lb_cards/a.png"), "card", "image/png", false, asUser()).status, 200);
    // The service key is needed here because cards_staff does not list lb_brosur, so the signed-in
    // user could not write to that bucket.
    ASSERT_EQ(upload(QStringLiteral("lb_brosur/info.pdf"), "pdf", "application/pdf", false,
                     {{"Authorization", "Bearer " + localbase().serviceKey()}})
                  .status,
              200);
    const QList<QPair<QByteArray, QByteArray>> anonymous{{"Authorization", "Bearer " + localbase().anonKey()}};

    // The anon role has only a SELECT policy, and only for lb_logos, so PostgreSQL refuses the new
    // row and its own message reaches the caller.
    const TestReply refused = upload(QStringLiteral("lb_cards/b.png"), "anon", "image/png", false, anonymous);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.object().value("message").toString(),
              "new row violates row-level security policy for table \"objects\"");
    // A row that the policies hide looks like one that does not exist, so a forbidden read is
    // answered with 404, whereas the forbidden write above gives 403.
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/a.png"), {}, anonymous).status,
              404);
    // The two files are a.png and info.pdf from the start of the test.
    EXPECT_EQ(storedFiles().size(), 2) << "a refused upload leaves no file";

    // Public buckets are read without any token; private ones never through the public path.
    const TestReply open = localbase().request("GET", QStringLiteral("/storage/v1/object/public/lb_brosur/info.pdf"),
                                               {}, {{"apikey", ""}});
    EXPECT_EQ(open.status, 200);
    EXPECT_EQ(open.body, "pdf");
    // The object exists, but its bucket is not marked public, and the public path answers as if
    // there were none.
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/storage/v1/object/public/lb_cards/a.png")).status, 404);

    const TestReply noBucket = upload(QStringLiteral("arsip/x.png"), "x", "image/png", false, asUser());
    EXPECT_EQ(noBucket.status, 404);
    EXPECT_EQ(noBucket.object().value("code").toString(), "NoSuchBucket");

    // The bucket's limit is 16 bytes, so 17 is the smallest size that is too large. The type is an
    // allowed one, which leaves the size as the only reason for 413.
    const TestReply tooLarge =
        upload(QStringLiteral("lb_kecil/besar.png"), QByteArray(17, 'x'), "image/png", false, asUser());
    EXPECT_EQ(tooLarge.status, 413);
    // One byte is within the limit, so this refusal comes from the type alone. The upload after it
    // meets both conditions and shows that the bucket does accept objects.
    const TestReply wrongType = upload(QStringLiteral("lb_kecil/teks.txt"), "x", "text/plain", false, asUser());
    EXPECT_EQ(wrongType.status, 415);
    EXPECT_EQ(upload(QStringLiteral("lb_kecil/ok.png"), "x", "image/png", false, asUser()).status, 200);
}

TEST_F(StorageTest, SignedLinksWorkWithoutAuthUntilTheyExpire)
{
    // The blank in the name is deliberate: it has to be written as %20 in request paths and in the
    // returned link, yet name the same object.
    ASSERT_EQ(upload(QStringLiteral("lb_logos/logos/logo 1.png"), "logo", "image/png", true, asUser()).status, 200);
    const QList<QPair<QByteArray, QByteArray>> anonymous{{"Authorization", "Bearer " + localbase().anonKey()}};
    // The anon key is enough for signing because logos_read lets anon select the objects of this
    // bucket.
    const TestReply signedReply =
        localbase().request("POST", QStringLiteral("/storage/v1/object/sign/lb_logos/logos/logo%201.png"),
                            R"({"expiresIn":3600})", anonymous);
    ASSERT_EQ(signedReply.status, 200) << signedReply.body.constData();
    const QString link = signedReply.object().value("signedURL").toString();
    // The link starts at /object, so a client has to put /storage/v1 in front of it, as the fetch
    // below does.
    ASSERT_TRUE(link.startsWith(QLatin1String("/object/sign/lb_logos/logos/logo%201.png?token="))) << qPrintable(link);

    const TestReply fetched = localbase().request("GET", QStringLiteral("/storage/v1") + link, {}, {{"apikey", ""}});
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "logo");

    // The scheme and host are there only so that QUrl can split off the query. That query is
    // "token=" and the token, and mid(6) drops those six characters.
    const QString token = QUrl(QStringLiteral("http://x") + link).query().mid(6);
    // The token is still valid but was issued for another path, so it must not open this one. The
    // answer is 400, unlike the 401 for a token that is too old.
    const TestReply otherObject =
        localbase().request("GET", QStringLiteral("/storage/v1/object/sign/lb_logos/logos/other.png?token=") + token);
    EXPECT_EQ(otherObject.status, 400);

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Signed with the server's own key and naming the right object with a plain blank, this token
    // has one thing wrong: it ended a second ago. The 401 can therefore only be about its age.
    const QByteArray expired =
        Jwt::sign(QJsonObject{{"url", "lb_logos/logos/logo 1.png"}, {"iat", now - 100}, {"exp", now - 1}},
                  localbase().server().config().jwtSecret);
    const TestReply late =
        localbase().request("GET", QStringLiteral("/storage/v1/object/sign/lb_logos/logos/logo%201.png?token=")
                                       + QString::fromLatin1(expired));
    EXPECT_EQ(late.status, 401);
    EXPECT_EQ(late.object().value("message").toString(), "jwt expired");

    // Signing needs read access to the object, and an object that exists.
    EXPECT_EQ(localbase()
                  .request("POST", QStringLiteral("/storage/v1/object/sign/lb_logos/logos/none.png"),
                           R"({"expiresIn":60})", asUser())
                  .status,
              404);
    // The object exists and the user may read it, so the refusal is about the lifetime of 0
    // seconds.
    EXPECT_EQ(localbase()
                  .request("POST", QStringLiteral("/storage/v1/object/sign/lb_logos/logos/logo%201.png"),
                           R"({"expiresIn":0})", asUser())
                  .status,
              400);
}

TEST_F(StorageTest, RemoveTakesAListOfPaths)
{
    for (const char* name : {"misc/1.png", "misc/2.png", "misc/3.png"})
        ASSERT_EQ(upload(QStringLiteral("lb_cards/") + QLatin1String(name), "x", "image/png", false, asUser()).status,
                  200);
    // Two of the three stored names are listed together with one that does not exist. The absent
    // name does not fail the request; it is simply left out of the reply.
    const TestReply removed = localbase().request("DELETE", QStringLiteral("/storage/v1/object/lb_cards"),
                                                  R"({"prefixes":["misc/1.png","misc/3.png","misc/absent.png"]})",
                                                  asUser({{"Content-Type", "application/json"}}));
    ASSERT_EQ(removed.status, 200) << removed.body.constData();
    QStringList names;
    for (const QJsonValue& object : removed.json().array())
        names << object.toObject().value("name").toString();
    // Sorting keeps the comparison independent of the order in which the server returns the
    // removed objects.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("misc/1.png"), QStringLiteral("misc/3.png")}));
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/misc/1.png"), {}, asUser()).status,
              404);
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/misc/2.png"), {}, asUser()).status,
              200);
    // Only the bytes of misc/2.png are left, so removal deletes the files as well as making the
    // names unreadable.
    EXPECT_EQ(storedFiles().size(), 1);
}

TEST_F(StorageTest, NamesThatLeaveTheFolderAreRefused)
{
    const quint16 port = localbase().server().port();
    const QByteArray auth = "Authorization: Bearer " + m_userToken + "\r\n";
    // The names cover plain dot segments, dots and slashes written as %2e and %2F, a single dot,
    // an empty segment, backslashes, a NUL and letters outside ASCII. The last two put the dots
    // where the bucket name belongs and behind the public prefix, so checking only the object name
    // would not be enough.
    const QList<QByteArray> targets{
        "/storage/v1/object/lb_cards/../../../../tmp/escape.png",
        "/storage/v1/object/lb_cards/a/../../escape.png",
        "/storage/v1/object/lb_cards/%2e%2e/%2e%2e/escape.png",
        "/storage/v1/object/lb_cards/..%2F..%2Fescape.png",
        "/storage/v1/object/lb_cards/./a.png",
        "/storage/v1/object/lb_cards//etc/passwd",
        "/storage/v1/object/lb_cards/a%5C..%5Cescape.png",
        "/storage/v1/object/lb_cards/a%00.png",
        "/storage/v1/object/lb_cards/%C3%A9t%C3%A9.png",
        "/storage/v1/object/..%2Fauth/users",
        "/storage/v1/object/public/../cards/a.png",
    };
    for (const QByteArray& target : targets) {
        for (const char* method : {"POST", "GET"}) {
            // The target goes into the request line exactly as written above, so no URL class can
            // tidy its dots first. GET carries the same 4-byte body as POST, matching the
            // Content-Length.
            const auto responses = rawExchange(port, QByteArray(method) + ' ' + target + " HTTP/1.1\r\n" + auth
                                                         + "Content-Type: image/png\r\nContent-Length: 4\r\n\r\nevil");
            // Exactly one answer is expected; body bytes mistaken for the start of another request
            // could bring a second.
            ASSERT_EQ(responses.size(), 1) << target.constData();
            EXPECT_EQ(responses[0].status, 400) << method << ' ' << target.constData();
        }
    }
    // After 22 refused requests there must be no file in the storage folder, no row in the table,
    // and nothing at the outside path that the first target aims for.
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM storage.objects")), "0");
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escape.png")));
}

// A password sign-in followed by downloads, round after round, on kept-alive and on new
// connections: the server answers every one and is still there afterwards. (An optimised build
// once ended the process at the first download after a sign-in.)
TEST_F(StorageTest, DownloadsAfterAPasswordSignInKeepTheServerAnswering)
{
    // This user gets a known password because the rounds sign in through the HTTP endpoint rather
    // than with the fixture's ready token.
    localbase().createUser(QStringLiteral("wali@example.com"), QStringLiteral("sandi-wali"));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, 'k');
    ASSERT_EQ(upload(QStringLiteral("lb_cards/kartu/siswa 7.png"), png, "image/png", false, asUser()).status, 200);
    const quint16 port = localbase().server().port();
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const TestReply session = localbase().request(
            "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
            QJsonDocument(QJsonObject{{"email", "wali@example.com"}, {"password", "sandi-wali"}}).toJson(),
            {{"Content-Type", "application/json"}});
        ASSERT_EQ(session.status, 200) << session.body.constData();
        // Each round downloads with the token of the session it has just opened, so every download
        // really follows a new sign-in.
        const QByteArray bearer = "Bearer " + session.object().value("access_token").toString().toUtf8();

        const TestReply got = localbase().request(
            "GET", QStringLiteral("/storage/v1/object/lb_cards/kartu/siswa%207.png"), {}, {{"Authorization", bearer}});
        ASSERT_EQ(got.status, 200) << got.body.constData();
        EXPECT_EQ(got.body, png);
        const TestReply missing = localbase().request(
            "GET", QStringLiteral("/storage/v1/object/lb_cards/kartu/tidak-ada.png"), {}, {{"Authorization", bearer}});
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.object().value("error").toString(), "not_found");

        // The same, each on a connection of its own that closes after the answer.
        for (const auto& [target, status] :
             {std::pair<QByteArray, int>{"authenticated/lb_cards/kartu/siswa%207.png", 200},
              std::pair<QByteArray, int>{"lb_cards/kartu/tidak-ada.png", 404}}) {
            // The request is written by hand to ask for Connection: close, and the helper's
            // answers must agree with it: 200 with the full bytes for the stored object, 404 for
            // the absent one.
            const auto raw = rawExchange(port, "GET /storage/v1/object/" + target
                                                   + " HTTP/1.1\r\nHost: localhost\r\n"
                                                     "Connection: close\r\nAuthorization: "
                                                   + bearer + "\r\n\r\n");
            ASSERT_EQ(raw.size(), 1) << target.constData();
            EXPECT_EQ(raw[0].status, status) << target.constData();
            if (status == 200) {
                EXPECT_EQ(raw[0].body, png);
            }
        }
    }
    // The server is asked again after the last round, since an answer to the final download alone
    // would not show that it kept running.
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/auth/v1/health")).status, 200);
    EXPECT_EQ(localbase()
                  .request("GET", QStringLiteral("/storage/v1/object/lb_cards/kartu/tidak-ada.png"), {}, asUser())
                  .status,
              404);
    // One session for each of the four password sign-ins. The token made in SetUp adds no row
    // here.
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM auth.sessions")), "4");
}

// An upload's content type and cache control come back as headers of every download: one that
// holds a line break (a whole forged answer, say) or is no `type/subtype` is refused at the upload,
// multipart and plain alike, and nothing is stored.
TEST_F(StorageTest, UploadHeadersThatAreNoHeaderValuesAreRefused)
{
    // The value ends its own header, closes the head and goes on with a complete second answer,
    // whose length of 6 fits the word "forged". Copied unchanged into a download's head, it would
    // be read as a reply of its own.
    const QByteArray forged = "text/plain\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged";
    // Builds a form body with the cacheControl and contentType fields first and the file last,
    // each part opened by the boundary "grens". The values go in unescaped, so line breaks and
    // NULs reach the server's form parser as they are.
    const auto multipart = [](const QByteArray& contentType, const QByteArray& cacheControl) {
        QByteArray body;
        for (const auto& [field, value] :
             {std::pair{QByteArray("cacheControl"), cacheControl}, std::pair{QByteArray("contentType"), contentType}}) {
            body += "--grens\r\nContent-Disposition: form-data; name=\"" + field + "\"\r\n\r\n" + value + "\r\n";
        }
        // The file part has a Content-Type of its own, image/jpeg, which is valid in every case. A
        // refusal therefore comes from the separate fields.
        body += "--grens\r\nContent-Disposition: form-data; name=\"\"; filename=\"foto.jpg\"\r\n"
                "Content-Type: image/jpeg\r\n\r\nfoto\r\n--grens--\r\n";
        return body;
    };
    // An empty cacheControl means that no such request header is sent; the multipart cases carry
    // theirs inside the body.
    struct Case {
        const char* label;
        QByteArray body;
        QByteArray contentType;
        QByteArray cacheControl;
    };
    // Each row has a single bad value and is otherwise acceptable, so its label names the cause of
    // a failure. The NUL case gives its length of 12 explicitly, because a plain C string would
    // end after image/jpeg and become a valid type.
    const Case cases[] = {
        {"multipart content type with a forged reply", multipart(forged, "3600"), "multipart/form-data; boundary=grens",
         ""},
        {"multipart cache control with a header of its own", multipart("image/jpeg", "3600\r\nSet-Cookie: x=1"),
         "multipart/form-data; boundary=grens", ""},
        {"multipart content type without a subtype", multipart("image", "3600"), "multipart/form-data; boundary=grens",
         ""},
        {"multipart content type with a NUL", multipart(QByteArray("image/jpeg\0x", 12), "3600"),
         "multipart/form-data; boundary=grens", ""},
        {"plain content type that is a word", "foto", "jpeg", "max-age=60"},
        {"plain content type with a blank in its subtype", "foto", "image/jp eg", "max-age=60"},
        {"plain cache control with a control character", "foto", "image/jpeg", "max-age=60\x01"},
    };
    for (const Case& c : cases) {
        QList<QPair<QByteArray, QByteArray>> headers = asUser({{"Content-Type", c.contentType}});
        if (!c.cacheControl.isEmpty())
            headers.append(qMakePair(QByteArray("Cache-Control"), c.cacheControl));
        const TestReply refused =
            localbase().request("POST", QStringLiteral("/storage/v1/object/lb_cards/bukti/foto.jpg"), c.body, headers);
        EXPECT_EQ(refused.status, 400) << c.label << ' ' << refused.body.constData();
        EXPECT_EQ(refused.object().value("statusCode").toString(), "400") << c.label;
    }
    // All cases aimed at the same object name, so one accepted by mistake would leave a file or a
    // row here.
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_EQ(localbase().db().scalar(QStringLiteral("SELECT count(*) FROM storage.objects")), "0");

    // A sound multipart upload keeps its fields, and a download on a kept-alive connection is
    // followed by the next answer, not by bytes of the object's headers.
    const TestReply stored = localbase().request("POST", QStringLiteral("/storage/v1/object/lb_cards/bukti/foto.jpg"),
                                                 multipart("image/jpeg; charset=binary", "120"),
                                                 asUser({{"Content-Type", "multipart/form-data; boundary=grens"}}));
    ASSERT_EQ(stored.status, 200) << stored.body.constData();
    RawConnection connection(localbase().server().port());
    const QByteArray get =
        "GET /storage/v1/object/lb_cards/bukti/foto.jpg HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + m_userToken
        + "\r\n\r\n";
    // Both requests are sent together on one connection. If the first answer's head or length were
    // wrong, the second would not be read as a clean 200 with the body "foto".
    connection.send(get + get);
    const QList<RawResponse> downloads = connection.read(2);
    ASSERT_EQ(downloads.size(), 2);
    for (const RawResponse& download : downloads) {
        EXPECT_EQ(download.status, 200);
        EXPECT_EQ(download.body, "foto");
        // The value from the form field wins over the file part's plain image/jpeg. The line break
        // is part of the comparison, so nothing may follow the value on its line.
        EXPECT_TRUE(download.head.contains("Content-Type: image/jpeg; charset=binary\r\n"))
            << download.head.constData();
        // The form field holds only the number 120, and the server turns it into max-age=120. A
        // plain upload sends the whole directive itself.
        EXPECT_TRUE(download.head.contains("Cache-Control: max-age=120\r\n")) << download.head.constData();
    }
}

// A name with a NUL is no object name: removing it is refused as any bad name is.
TEST_F(StorageTest, ARemoveNameWithANulIsRefused)
{
    ASSERT_EQ(upload(QStringLiteral("lb_cards/misc/1.png"), "x", "image/png", false, asUser()).status, 200);
    for (const QByteArray& body :
         {QByteArray(R"({"prefixes":["misc/1.png\u0000"]})"), QByteArray(R"({"prefixes":["misc/1.png","\u0000"]})")}) {
        const TestReply refused = localbase().request("DELETE", QStringLiteral("/storage/v1/object/lb_cards"), body,
                                                      asUser({{"Content-Type", "application/json"}}));
        EXPECT_EQ(refused.status, 400) << body.constData() << ' ' << refused.body.constData();
        EXPECT_EQ(refused.object().value("code").toString(), "InvalidKey") << body.constData();
        EXPECT_EQ(refused.object().value("statusCode").toString(), "400") << body.constData();
    }
    // The object is still readable, so neither the shortened name nor the good entry of the mixed
    // list was acted on.
    EXPECT_EQ(localbase().request("GET", QStringLiteral("/storage/v1/object/lb_cards/misc/1.png"), {}, asUser()).status,
              200);
}
