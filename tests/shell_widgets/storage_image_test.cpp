// The storage image against the local backend's storage: the three kinds of reference, what is
// drawn while a link is fetched and after failures, and when a resolution runs again. The storage
// service: a round trip through it, how references name objects, and the photo compression.
#include "widgets/storage_image.h"

#include "helpers/app_exception.h"
#include "services/storage_service.h"
#include "toolkit/async.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/storage_client.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// A plain one-colour picture. The tests tell pictures apart by size, such as 40 by 20 for the
// stored logo, 8 by 8 for the Base64 text and 12 by 6 for a replaced object, so a new caller
// should choose a size not yet used beside it.
QByteArray pngBytes(int width, int height, const QColor& color = QColor(0x6A, 0x1B, 0x9A))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray png;
    // The buffer writes straight into png through the pointer, so png holds the encoded bytes as
    // soon as save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Each test gets two clients: admin, signed in and used to prepare or check storage, and client,
// without a session and installed as the process's client that the image draws through. Access the
// image gains in a test therefore comes from the anonymous client, unless the test installs
// another instance.
class StorageImageTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because every later step talks to localbase().
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin"),
                                     QStringLiteral("admin"));
        admin = testing_support::signedInClient(localbase(), adminSession, QStringLiteral("admin@sekolah.test"));
        // The bucket and the first folder of the object share the name logos, which is why the
        // link expected further down holds "logos/logos/".
        const supabase::StorageFileApi logos = admin->storage().from(QStringLiteral("logos"));
        testing_support::waitFor(logos.uploadBinary(QStringLiteral("logos/logo_1.png"), pngBytes(40, 20)));
        // The screens draw through the process's client; here one that is not signed in, as on
        // the login screen.
        supabase::SupabaseClientOptions options;
        // A store of its own keeps the administrator's session out of this client.
        options.sessionStore = &anonSession;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        image.setImageSize(72, 72);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the instance refers to *client and has to go
        // before it, and the clients go before the base class ends its part.
        instance.reset();
        client.reset();
        admin.reset();
        LocalbaseTest::TearDown();
    }

    // Sets the reference and waits until its resolution has ended; counts the loading states seen.
    int show(const std::optional<QString>& reference, const std::optional<QString>& path,
             const QString& bucket = QStringLiteral("logos"))
    {
        // Counts how often loading began, so 0 means the reference needed no fetch and 1 means a
        // single one.
        int loadingSeen = 0;
        // The bool adds 1 when loading starts and 0 when it ends. The lambda holds loadingSeen by
        // reference, so the connection must be cut before this function returns.
        QMetaObject::Connection watch =
            QObject::connect(&image, &StorageImage::loadingChanged, [&](bool loading) { loadingSeen += loading; });
        image.setReference(reference, bucket, path);
        // Posted work runs before the wait. A resolution started by such work would otherwise not
        // show as loading yet, and the wait below would end at once.
        testing_support::runPosted();
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void
        // and this one returns a count.
        EXPECT_TRUE(testing_support::waitUntil([&] { return !image.isLoading(); }, 10000));
        testing_support::settle(150); // a link that fails draws nothing, nor replaces the image shown
        QObject::disconnect(watch);
        return loadingSeen;
    }

    // Declared before the clients that use them: members are destroyed in reverse order, so the
    // stores outlive both clients. The options passed in SetUp hold only a pointer to anonSession.
    platform::MemoryCredentialStore adminSession, anonSession;
    std::unique_ptr<supabase::SupabaseClient> admin;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    // Built with the fixture, before SetUp has made a client, and destroyed after TearDown has
    // dropped it.
    StorageImage image;
};

TEST_F(StorageImageTest, ObjectPathIsDrawnThroughAFreshSignedLink)
{
    EXPECT_EQ(show(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos/logo_1.png")), 1)
        << "loading while the link comes";
    ASSERT_TRUE(image.resolvedUrl().has_value());
    EXPECT_TRUE(StorageImage::isUrl(image.resolvedUrl()));
    EXPECT_TRUE(image.resolvedUrl()->contains(QLatin1String("/storage/v1/object/sign/logos/logos/logo_1.png?token=")));
    // The end of loading only says that the link is there; the picture behind it arrives
    // separately and needs a wait of its own.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
    EXPECT_EQ(image.image().size(), QSize(40, 20));
    EXPECT_EQ(image.sizeHint(), QSize(72, 72));

    // Only the size changes: drawn again, no new link.
    const QString link = *image.resolvedUrl();
    // The spy starts after the first drawing, so it counts only what the new size and the
    // repeated, identical reference cause.
    QSignalSpy changes(&image, &StorageImage::imageChanged);
    image.setImageSize(100, 100);
    image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"), QStringLiteral("logos/logo_1.png"));
    testing_support::settle(100); // no new link is asked for and no new image drawn
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(image.isLoading());
    EXPECT_EQ(image.sizeHint(), QSize(100, 100));
    // Comparing the whole link matters: the same object signed anew would still be drawn properly,
    // and only a changed link text could give the extra request away.
    EXPECT_EQ(*image.resolvedUrl(), link);
}

TEST_F(StorageImageTest, LinksAndBase64AreDrawnWithoutAStorageCall)
{
    // Signed by the administrator but drawn through the client without a session: the token in the
    // link is enough to read the object.
    const QString signedLink = testing_support::waitFor(
        admin->storage().from(QStringLiteral("logos")).createSignedUrl(QStringLiteral("logos/logo_1.png"), 3600));
    const QString base64 = QString::fromLatin1(pngBytes(8, 8).toBase64());
    struct Case {
        const char* what;
        QString reference;
        QSize drawn;
    };
    // The two sizes differ, so a picture left over from the first case would fail the size check
    // of the second.
    const QList<Case> cases{
        {"a full link", signedLink, QSize(40, 20)},
        {"Base64 image text", base64, QSize(8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(c.reference, c.reference), 0) << "nothing to fetch";
        // References of both kinds become the resolved source exactly as given, with no signing in
        // between.
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(c.reference));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
        EXPECT_EQ(image.image().size(), c.drawn);
    }
}

TEST_F(StorageImageTest, LinksToAnotherHostAreNotFetched)
{
    // A server on another port stands for another host; it must never be asked.
    QTcpServer elsewhere;
    // With no port given, the system picks a free one, read back through serverPort below.
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost));
    int asked = 0;
    // New connections are reported through the event loop, so a count of zero means something only
    // after the loop has run for a while, as it does in the settling below.
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] { ++asked; });
    const QString signedLink = testing_support::waitFor(
        admin->storage().from(QStringLiteral("logos")).createSignedUrl(QStringLiteral("logos/logo_1.png"), 3600));
    QUrl foreign(signedLink);
    // Only the port changes. Path and token stay as signed, so the different origin is the one
    // thing that can keep the link from being fetched.
    foreign.setPort(elsewhere.serverPort());
    show(foreign.toString(), foreign.toString());
    testing_support::settle(300); // the other host is never asked
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(image.image().isNull());
}

// The blocks share one image and depend on their order: the missing object must come before any
// good reference for the source to be still empty, and the last block takes its link from the logo
// shown at the end of the block before it.
TEST_F(StorageImageTest, EmptyOrFailingReferencesDrawNothingAndKeepThePreviousSource)
{
    {
        SCOPED_TRACE("no reference and no path");
        EXPECT_EQ(show(std::nullopt, std::nullopt), 0);
        EXPECT_FALSE(image.resolvedUrl().has_value());
        EXPECT_TRUE(image.image().isNull());
        // With nothing to show the widget asks for no room, although SetUp gave it a size of 72 by
        // 72.
        EXPECT_EQ(image.sizeHint(), QSize(0, 0));
    }
    {
        SCOPED_TRACE("a missing object");
        // The count of 1 shows that a link was asked for, so the empty source comes from a refusal
        // and not from a skipped request.
        EXPECT_EQ(show(QStringLiteral("logos/hilang.png"), QStringLiteral("logos/hilang.png")), 1);
        EXPECT_FALSE(image.resolvedUrl().has_value()) << "the refused link is swallowed";
        EXPECT_TRUE(image.image().isNull());
    }
    {
        SCOPED_TRACE("a failing reference after a good one");
        show(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
        // Kept to compare with after the failure: a path that cannot be signed leaves both the
        // earlier link and the earlier picture in place.
        const std::optional<QString> good = image.resolvedUrl();
        show(QStringLiteral("logos/hilang.png"), QStringLiteral("logos/hilang.png"));
        EXPECT_EQ(image.resolvedUrl(), good);
        EXPECT_FALSE(image.image().isNull());
    }
    {
        SCOPED_TRACE("a fetch overtaken by Base64 text");
        // The Base64 text arrives the moment the fetch starts, so the fetch is still on its way however
        // fast the storage answers.
        const QString base64 = QString::fromLatin1(pngBytes(8, 8).toBase64());
        // Lets the handler act once. Setting a reference from inside it can emit loadingChanged
        // again, and without the flag each new loading state would set the text once more.
        bool overtaken = false;
        QMetaObject::Connection overtake =
            QObject::connect(&image, &StorageImage::loadingChanged, &image, [&](bool loading) {
                if (!loading || overtaken)
                    return;
                overtaken = true;
                image.setReference(base64, QStringLiteral("logos"), base64);
            });
        image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"),
                           QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return overtaken; }));
        // The handler refers to a local of this block and must not outlive it. Cutting it here
        // also keeps it from overtaking the logo reference set further down.
        QObject::disconnect(overtake);
        // Setting the same text again serves mainly to wait: show gives the overtaken link time to
        // arrive before the checks.
        show(base64, base64);
        EXPECT_FALSE(image.isLoading());
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(base64)) << "the late link does not replace it";
        EXPECT_EQ(image.image().size(), QSize(8, 8));
        // Goes back to the logo, which shows that the overtaken path can still be resolved and
        // leaves a signed link for the next block. The size tells the logo, 40 by 20, from the 8
        // by 8 text image still shown until then.
        image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"),
                           QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(
            testing_support::waitUntil([&] { return !image.isLoading() && image.image().size() == QSize(40, 20); }));
    }
    {
        SCOPED_TRACE("an expired link stored in a row");
        const QString link = *image.resolvedUrl();
        QString expired = link;
        // Replaces the token's value up to the next ampersand or the end and leaves host and path
        // alone, so the text still counts as a full link.
        expired.replace(QRegularExpression(QStringLiteral("token=[^&]+")), QStringLiteral("token=kedaluwarsa"));
        show(expired, expired);
        // A full link becomes the source without being tried first, so here the source changes
        // even though loading fails. That differs from the object path above, where a failed
        // signing keeps the old source.
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(expired));
        EXPECT_TRUE(image.image().isNull()) << "a link that cannot be loaded draws nothing";
    }
}

// Like pngBytes, but for a picture the caller has drawn, as the compression test needs with its
// transparent areas.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A link fetched the way an image is loaded: no key, no session.
std::pair<int, QByteArray> fetch(const QString& url)
{
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent and would otherwise delete it while the unique_ptr still owns it.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    EXPECT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }, 10000));
    // Without an HTTP answer the attribute is empty and the status becomes 0, which fails the
    // checks for 200 as well as those for 400 to 499.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// The lifetime a signed link's token grants, in seconds.
qint64 signedLifetime(const QString& link)
{
    // The token has three parts joined by dots, header, payload and signature; section 1 is the
    // payload, in URL-safe Base64 without padding.
    const QString token = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("token"));
    const QByteArray payload = QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                                                      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    // Unreadable claims count as 0, so a token that cannot be parsed gives a lifetime of 0 and
    // fails the comparison with 3600.
    return claims.value(QStringLiteral("exp")).toInteger() - claims.value(QStringLiteral("iat")).toInteger();
}

// Takes one object per bucket through upload, replacement, reading, drawing and removal. The steps
// build on each other: stored holds the replacing bytes that later reads are compared with, and
// link is used again after the object is gone.
TEST_F(StorageImageTest, StorageServiceRoundTripThroughEachPrivateBucket)
{
    StorageService storage(*admin);
    // The image signs its links through the process's client: here the signed-in administrator.
    const supabase::SupabaseClient::ScopedInstance asAdmin(*admin);
    // The second upload differs from the first in colour and in size, so both the stored bytes and
    // the drawn pixels show which one was kept.
    const QColor replaced(0x00, 0x89, 0x7B);
    struct Case {
        QString bucket;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("logos"), QStringLiteral("logos/logo_2.png")},
        {QStringLiteral("cards"), QStringLiteral("student_cards/siswa_1.png")},
        {QStringLiteral("misconduct"), QStringLiteral("misconduct/foto_1.png")},
    };
    QString removedLink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bucket.toStdString());
        EXPECT_EQ(testing_support::waitFor(storage.uploadImage(c.bucket, c.path, pngBytes(30, 10))), c.path);
        EXPECT_EQ(testing_support::waitFor(storage.uploadImage(c.bucket, c.path, pngBytes(12, 6, replaced))), c.path)
            << "a second upload under the path replaces the object";
        const std::optional<QByteArray> stored = testing_support::waitFor(storage.download(c.bucket, c.path));
        // Fatal, because the lines below dereference stored.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(QImage::fromData(*stored).size(), QSize(12, 6));

        // The bucket is private: its public link is refused, a signed link gives the object.
        const QString publicLink = admin->storage().from(c.bucket).getPublicUrl(c.path);
        const auto [publicStatus, publicBody] = fetch(publicLink);
        EXPECT_TRUE(publicStatus >= 400 && publicStatus < 500) << publicStatus;
        EXPECT_NE(publicBody, *stored);
        const QString link = testing_support::waitFor(storage.getSignedUrl(c.bucket, c.path));
        EXPECT_TRUE(link.contains(QStringLiteral("/storage/v1/object/sign/") + c.bucket + QLatin1Char('/') + c.path
                                  + QStringLiteral("?token=")))
            << link.toStdString();
        EXPECT_EQ(signedLifetime(link), 3600);
        EXPECT_EQ(fetch(link), std::make_pair(200, *stored));

        // Given the object path, the image signs a link of its own and draws the object.
        show(c.path, c.path, c.bucket);
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
        EXPECT_TRUE(image.resolvedUrl()->contains(QStringLiteral("/object/sign/") + c.bucket));
        EXPECT_EQ(signedLifetime(*image.resolvedUrl()), 3600);
        EXPECT_EQ(image.image().size(), QSize(12, 6));
        // The hint is 72 by 72, so the pixel at 36, 36 is the middle of the widget.
        image.resize(image.sizeHint());
        EXPECT_EQ(image.grab().toImage().pixelColor(36, 36), replaced) << "the replacing object is drawn";
        // Its public link draws nothing.
        show(publicLink, publicLink, c.bucket);
        // A failed full link clears the picture, so the object drawn a moment ago may not remain.
        EXPECT_TRUE(image.image().isNull());

        EXPECT_EQ(testing_support::waitFor(storage.downloadByUrl(link)), stored);
        // The object is named by its signed link here; the service has to work out the path inside
        // the bucket from it.
        testing_support::waitFor(storage.deleteByUrl(c.bucket, link));
        EXPECT_FALSE(testing_support::waitFor(storage.download(c.bucket, c.path)).has_value()) << "the object is gone";
        EXPECT_FALSE(testing_support::waitFor(storage.downloadByUrl(link)).has_value())
            << "a removed object gives no bytes";
        const int gone = fetch(link).first;
        EXPECT_TRUE(gone >= 400 && gone < 500) << "nor does its signed link: " << gone;
        // Ends up holding the link of the last case, from misconduct, so the repeated removal
        // below must name that bucket.
        removedLink = link;
    }

    // Removing again, or with no reference, never fails.
    testing_support::waitFor(storage.deleteByUrl(QStringLiteral("misconduct"), removedLink));
    testing_support::waitFor(storage.deleteByUrl(QStringLiteral("logos"), std::nullopt));
    testing_support::waitFor(storage.deleteByUrl(QStringLiteral("logos"), QString()));
    const QString path = QStringLiteral("logos/logo_1.png");
    // Neither an empty text nor a bare object path is a link, so no bytes come back, even though
    // logos/logo_1.png does exist.
    for (const QString& notALink : {QString(), path})
        EXPECT_FALSE(testing_support::waitFor(storage.downloadByUrl(notALink)).has_value()) << notALink.toStdString();

    // Without a session the bucket refuses the upload; the message carries the service's prefix.
    StorageService anonymous(*client);
    try {
        // The exception raised in the service comes out of waitFor, so reaching the next line
        // means the upload was accepted.
        testing_support::waitFor(anonymous.uploadImage(QStringLiteral("logos"), path, pngBytes(4, 4)));
        ADD_FAILURE() << "an anonymous upload was taken";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Gagal mengunggah gambar: "))) << e.message().toStdString();
    }
}

TEST_F(StorageImageTest, StorageReferencesNameTheirBucketAndObject)
{
    StorageService storage(*admin);
    // The name contains a space, which the public link carries as %20; the cases below show what
    // each kind of link makes of it.
    const QString publicLink =
        admin->storage().from(QStringLiteral("cards")).getPublicUrl(QStringLiteral("2026/a b.jpg"));
    // Written out by hand with a made-up token: finding the object needs only the text of the
    // link, not a valid signature.
    const QString signedLink =
        localbase().endpoint() + QStringLiteral("/storage/v1/object/sign/cards/2026/a%20b.jpg?token=abc.def");
    struct Case {
        std::optional<QString> bucket;
        QString reference;
        std::optional<QString> path;
    };
    // A bare path comes back as it is, but only when a bucket is given. A link must belong to the
    // bucket asked for: the signed cards link gives a path for cards and nothing for logos. The
    // signed form is decoded, a%20b.jpg to a b.jpg, while the public form is not.
    const Case cases[] = {
        {QStringLiteral("cards"), QStringLiteral("2026/a.jpg"), QStringLiteral("2026/a.jpg")},
        {QStringLiteral("cards"), publicLink, QStringLiteral("2026/a%20b.jpg")}, // the public rest, taken literally
        {QStringLiteral("cards"), signedLink, QStringLiteral("2026/a b.jpg")},
        {QStringLiteral("logos"), signedLink, std::nullopt},
        {QStringLiteral("cards"), QStringLiteral("https://elsewhere.test/files/cards"), std::nullopt},
        {std::nullopt, QStringLiteral("2026/a.jpg"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storage.objectPath(c.bucket, c.reference), c.path) << c.reference.toStdString();

    // Here logos follows sign and cards is only a folder, yet the answer is cards. Reading just
    // the segment after sign would change this result.
    EXPECT_EQ(StorageService::bucketFromUrl(QStringLiteral("https://x.test/storage/v1/object/sign/logos/cards/a.png")),
              QStringLiteral("cards"));
    EXPECT_EQ(StorageService::bucketFromUrl(QStringLiteral("https://x.test/storage/v1/object/sign/misconduct/a.png")),
              QStringLiteral("misconduct"));
    EXPECT_EQ(StorageService::bucketFromUrl(QStringLiteral("https://x.test/files/a.png")), std::nullopt);
    // The type follows from the extension alone, as no bytes are passed; a name without one falls
    // back to the general binary type.
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("logos/logo_1.png")), "image/png");
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("a/b.jpg")), "image/jpeg");
    EXPECT_EQ(StorageService::contentTypeFor(QStringLiteral("a/noextension")), "application/octet-stream");
}

TEST(StorageCompressionTest, PhotosBecomeBoundedJpegsOnAWorkerAndNonImagesComeBackUnchanged)
{
    struct Case {
        QSize size;
        QSize expected;
    };
    // The limit of 512 applies to the longer side and the other follows in proportion: 2000 by
    // 1000 is scaled by 0.256 to 512 by 256. A picture already within the limit, such as 200 by
    // 100, is not enlarged.
    const Case cases[] = {
        {{200, 100}, {200, 100}}, {{2000, 1000}, {512, 256}}, {{1000, 2000}, {256, 512}}, {{700, 700}, {512, 512}}};
    for (const Case& c : cases) {
        QImage source(c.size, QImage::Format_ARGB32);
        // JPEG has no transparency, so the compression must put a background behind these pixels.
        source.fill(Qt::transparent);
        source.setPixelColor(0, 0, QColor(0, 0, 255));
        const QByteArray jpeg =
            testing_support::waitFor(StorageService::compressToJpeg(encoded(source, "PNG"), 512, 75));
        // These three bytes open every JPEG file, so a PNG handed back unchanged would fail here.
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << "a JPEG";
        const QImage result = QImage::fromData(jpeg, "JPEG");
        EXPECT_EQ(result.size(), c.expected);
        // The corner opposite the blue pixel, as far as possible from any colour that lossy
        // compression might spread.
        const QColor corner = result.pixelColor(result.width() - 1, result.height() - 1);
        // The smallest of the three channels must exceed 245, so all of them do. The margin below
        // 255 allows for JPEG's rounding.
        EXPECT_GT(qMin(corner.red(), qMin(corner.green(), corner.blue())), 245) << "transparent areas are white";
    }

    const QByteArray text("not an image at all");
    // Text that cannot be decoded as an image is returned byte for byte rather than raising an
    // error.
    EXPECT_EQ(testing_support::waitFor(StorageService::compressToJpeg(text, 512, 75)), text);

    // A large photo: the event loop keeps running while it is encoded.
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(QColor(0x20, 0x80, 0x40));
    // Encoded before the timer starts, so this slow step on the test's own thread has no part in
    // the ticks.
    const QByteArray png = encoded(large, "PNG");
    int ticks = 0;
    QTimer ticker;
    // The timer fires only while this thread's event loop turns, so ticks show that the thread was
    // not held up.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    const QByteArray jpeg = testing_support::waitFor(StorageService::compressToJpeg(png, 1024, 60));
    // Bounded at 1024 this time: 4000 by 3000 times 0.256 gives 1024 by 768.
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(1024, 768));
    EXPECT_GT(ticks, 0) << "the UI thread went on while the photo was compressed";
}

TEST(RunOnWorkerTest, RunsOffTheCallersThreadAndRethrowsThere)
{
    // Taken before the work is handed over; the lambda then compares it with the thread it finds
    // itself on.
    QThread* const caller = QThread::currentThread();
    EXPECT_TRUE(
        testing_support::waitFor(toolkit::runOnWorker([caller] { return QThread::currentThread() != caller; })));
    // The exception must cross back with its type intact for callers to catch it around the wait.
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    EXPECT_THROW(
        testing_support::waitFor(toolkit::runOnWorker([]() -> int { throw std::runtime_error("worker failed"); })),
        std::runtime_error);
}

} // namespace
