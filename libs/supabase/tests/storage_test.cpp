// Storage against a real localbase: upload, overwrite with upsert, signed and public links read
// without a key, removal, and the service's errors.
#include "supabase_test.h"

#include "supabase/storage_client.h"
#include "supabase/supabase_exception.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace supabase::testing {

namespace {

class StorageTest : public SupabaseTest {
protected:
    void SetUp() override
    {
        SupabaseTest::SetUp();
        client = makeClient();
        signIn(*client);
    }

    // A plain GET without any key or token: what a browser or an image view does with a link.
    struct Fetched {
        int status = 0;
        QByteArray body;
    };
    static QCoro::Task<Fetched> fetch(QString link)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(link, QUrl::StrictMode))));
        co_await reply.get();
        co_return Fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    template <typename F> static StorageException storageError(F&& call)
    {
        try {
            call();
        } catch (const StorageException& error) {
            return error;
        }
        ADD_FAILURE() << "no StorageException";
        return StorageException({}, 0);
    }

    std::unique_ptr<SupabaseClient> client;
};

} // namespace

TEST_F(StorageTest, UploadOverwriteSignedLinkAndRemoval)
{
    const StorageFileApi files = client->storage().from("sbt_files");
    const QByteArray first("\x89PNG first", 10);
    const QByteArray second("\x89PNG second version", 19);

    for (const QString& path : {QStringLiteral("cards/siswa_1.png"), QStringLiteral("/my folder//foto 1 (a).png")}) {
        SCOPED_TRACE(path.toStdString());
        const QString cleaned = path.split(u'/', Qt::SkipEmptyParts).join(u'/');
        FileOptions options{.contentType = QStringLiteral("image/png")};
        EXPECT_EQ(wait(files.uploadBinary(path, first, options)), QStringLiteral("sbt_files/") + cleaned);
        EXPECT_EQ(wait(files.download(path)), first);

        // A second upload of the path is refused unless it may overwrite.
        const StorageException exists = storageError([&] { wait(files.uploadBinary(path, second, options)); });
        EXPECT_GE(exists.status(), 400);
        EXPECT_FALSE(exists.message().isEmpty());
        options.upsert = true;
        wait(files.uploadBinary(path, second, options));
        EXPECT_EQ(wait(files.download(path)), second);
        EXPECT_EQ(localbase().db().scalar(
                      QStringLiteral("SELECT metadata->>'mimetype' FROM storage.objects WHERE name = '%1'")
                          .arg(QString(cleaned).replace(u'\'', QStringLiteral("''")))),
                  QStringLiteral("image/png"));

        const QString link = wait(files.createSignedUrl(path, 60));
        EXPECT_TRUE(link.startsWith(localbase().endpoint() + QStringLiteral("/storage/v1/object/sign/sbt_files/")))
            << link.toStdString();
        const Fetched signedFetch = wait(fetch(link));
        EXPECT_EQ(signedFetch.status, 200);
        EXPECT_EQ(signedFetch.body, second);

        const QJsonArray removed = wait(files.remove({path}));
        EXPECT_EQ(removed.size(), 1);
        EXPECT_GE(storageError([&] { wait(files.download(path)); }).status(), 400);
    }
}

TEST_F(StorageTest, PublicLinksAndRefusals)
{
    const StorageFileApi brochures = client->storage().from("sbt_public");
    wait(brochures.uploadBinary("2025/brosur.pdf", "%PDF-1.4", {.contentType = QStringLiteral("application/pdf")}));
    const QString link = brochures.getPublicUrl("2025/brosur.pdf");
    EXPECT_EQ(link, localbase().endpoint() + QStringLiteral("/storage/v1/object/public/sbt_public/2025/brosur.pdf"));
    const Fetched fetched = wait(fetch(link));
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, QByteArray("%PDF-1.4"));

    // A private bucket's objects are not reached through a public link, nor without signing in.
    const StorageFileApi files = client->storage().from("sbt_files");
    wait(files.uploadBinary("private.txt", "rahasia"));
    EXPECT_GE(wait(fetch(files.getPublicUrl("private.txt"))).status, 400);
    platform::MemoryCredentialStore noSession;
    auto anonymous = makeClient({}, &noSession);
    EXPECT_GE(storageError([&] { wait(anonymous->storage().from("sbt_files").download("private.txt")); }).status(),
              400);
    EXPECT_GE(storageError([&] { wait(files.download("missing.txt")); }).status(), 400);
    EXPECT_GE(storageError([&] { wait(client->storage().from("sbt_none").uploadBinary("a.txt", "x")); }).status(), 400);
}

} // namespace supabase::testing
