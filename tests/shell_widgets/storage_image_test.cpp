// The storage image against the local backend's storage: the three kinds of reference, what is
// drawn while a link is fetched and after failures, and when a resolution runs again.
#include "widgets/storage_image.h"

#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/storage_client.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x6A, 0x1B, 0x9A));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class StorageImageTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin"),
                                     QStringLiteral("admin"));
        admin = testing_support::signedInClient(localbase(), adminSession, QStringLiteral("admin@sekolah.test"));
        const supabase::StorageFileApi logos = admin->storage().from(QStringLiteral("logos"));
        testing_support::waitFor(logos.uploadBinary(QStringLiteral("logos/logo_1.png"), pngBytes(40, 20)));
        // The screens draw through the process's client; here one that is not signed in, as on
        // the login screen.
        supabase::SupabaseClientOptions options;
        options.sessionStore = &anonSession;
        client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
        instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
        image.setImageSize(72, 72);
    }
    void TearDown() override
    {
        instance.reset();
        client.reset();
        admin.reset();
        LocalbaseTest::TearDown();
    }

    // Sets the reference and waits until its resolution has ended; counts the loading states seen.
    int show(const std::optional<QString>& reference, const std::optional<QString>& path)
    {
        int loadingSeen = 0;
        QMetaObject::Connection watch =
            QObject::connect(&image, &StorageImage::loadingChanged, [&](bool loading) { loadingSeen += loading; });
        image.setReference(reference, QStringLiteral("logos"), path);
        testing_support::settle(10);
        EXPECT_TRUE(testing_support::waitUntil([&] { return !image.isLoading(); }, 10000));
        testing_support::settle(150); // a link's image arrives over the network
        QObject::disconnect(watch);
        return loadingSeen;
    }

    platform::MemoryCredentialStore adminSession, anonSession;
    std::unique_ptr<supabase::SupabaseClient> admin;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> instance;
    StorageImage image;
};

TEST_F(StorageImageTest, ObjectPathIsDrawnThroughAFreshSignedLink)
{
    EXPECT_EQ(show(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos/logo_1.png")), 1) << "loading while the link comes";
    ASSERT_TRUE(image.resolvedUrl().has_value());
    EXPECT_TRUE(StorageImage::isUrl(image.resolvedUrl()));
    EXPECT_TRUE(image.resolvedUrl()->contains(QLatin1String("/storage/v1/object/sign/logos/logos/logo_1.png?token=")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
    EXPECT_EQ(image.image().size(), QSize(40, 20));
    EXPECT_EQ(image.sizeHint(), QSize(72, 72));

    // Only the size changes: drawn again, no new link.
    const QString link = *image.resolvedUrl();
    QSignalSpy changes(&image, &StorageImage::imageChanged);
    image.setImageSize(100, 100);
    image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"), QStringLiteral("logos/logo_1.png"));
    testing_support::settle(100);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(image.isLoading());
    EXPECT_EQ(image.sizeHint(), QSize(100, 100));
    EXPECT_EQ(*image.resolvedUrl(), link);
}

TEST_F(StorageImageTest, LinksAndBase64AreDrawnWithoutAStorageCall)
{
    const QString signedLink =
        testing_support::waitFor(admin->storage().from(QStringLiteral("logos")).createSignedUrl(QStringLiteral("logos/logo_1.png"), 3600));
    const QString base64 = QString::fromLatin1(pngBytes(8, 8).toBase64());
    struct Case {
        const char* what;
        QString reference;
        QSize drawn;
    };
    const QList<Case> cases{
        {"a full link", signedLink, QSize(40, 20)},
        {"Base64 image text", base64, QSize(8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(c.reference, c.reference), 0) << "nothing to fetch";
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(c.reference));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
        EXPECT_EQ(image.image().size(), c.drawn);
    }
}

TEST_F(StorageImageTest, EmptyOrFailingReferencesDrawNothingAndKeepThePreviousSource)
{
    {
        SCOPED_TRACE("no reference and no path");
        EXPECT_EQ(show(std::nullopt, std::nullopt), 0);
        EXPECT_FALSE(image.resolvedUrl().has_value());
        EXPECT_TRUE(image.image().isNull());
        EXPECT_EQ(image.sizeHint(), QSize(0, 0));
    }
    {
        SCOPED_TRACE("a missing object");
        EXPECT_EQ(show(QStringLiteral("logos/hilang.png"), QStringLiteral("logos/hilang.png")), 1);
        EXPECT_FALSE(image.resolvedUrl().has_value()) << "the refused link is swallowed";
        EXPECT_TRUE(image.image().isNull());
    }
    {
        SCOPED_TRACE("a failing reference after a good one");
        show(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.image().isNull(); }));
        const std::optional<QString> good = image.resolvedUrl();
        show(QStringLiteral("logos/hilang.png"), QStringLiteral("logos/hilang.png"));
        EXPECT_EQ(image.resolvedUrl(), good);
        EXPECT_FALSE(image.image().isNull());
    }
    {
        SCOPED_TRACE("a fetch overtaken by Base64 text");
        image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"), QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return image.isLoading(); }));
        const QString base64 = QString::fromLatin1(pngBytes(8, 8).toBase64());
        show(base64, base64);
        EXPECT_FALSE(image.isLoading());
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(base64)) << "the late link does not replace it";
        EXPECT_EQ(image.image().size(), QSize(8, 8));
        image.setReference(QStringLiteral("logos/logo_1.png"), QStringLiteral("logos"), QStringLiteral("logos/logo_1.png"));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !image.isLoading() && image.image().size() == QSize(40, 20); }));
    }
    {
        SCOPED_TRACE("an expired link stored in a row");
        const QString link = *image.resolvedUrl();
        QString expired = link;
        expired.replace(QRegularExpression(QStringLiteral("token=[^&]+")), QStringLiteral("token=kedaluwarsa"));
        show(expired, expired);
        EXPECT_EQ(image.resolvedUrl(), std::make_optional(expired));
        EXPECT_TRUE(image.image().isNull()) << "a link that cannot be loaded draws nothing";
    }
}

} // namespace
