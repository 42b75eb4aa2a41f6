#include "platform/opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the browser and the file manager: QDesktopServices hands it what it would
// otherwise give the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls.append(url); }
};

class PlatformDesktopOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* scheme : {"http", "https", "mailto", "tel", "file", "javascript", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "handle");
    }
    void TearDown() override
    {
        for (const char* scheme : {"http", "https", "mailto", "tel", "file", "javascript", "smb"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    UrlCatcher catcher;
    platform::DesktopOpener opener;
};

TEST_F(PlatformDesktopOpener, OpensWebMailAndPhoneAddressesOnly)
{
    struct Case {
        const char* url;
        bool opened;
    };
    const QList<Case> cases{
        {"https://sekolah.sch.id/rapor?id=7&kelas=7A", true},
        {"HTTP://example.org", true},
        {"mailto:tu@sekolah.sch.id", true},
        {"tel:+6281234567890", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        catcher.urls.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(opener.openUrl(url), c.opened) << c.url;
        EXPECT_EQ(catcher.urls, c.opened ? QList<QUrl>{url} : QList<QUrl>{}) << c.url;
    }
}

TEST_F(PlatformDesktopOpener, OpensExistingFilesByTheirAbsolutePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Rapor Siswa #1.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
    file.close();

    EXPECT_TRUE(opener.openFile(path));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), path);

    EXPECT_FALSE(opener.openFile(dir.filePath("missing.pdf")));
    EXPECT_FALSE(opener.openFile(dir.path())); // a folder is not a file
    EXPECT_FALSE(opener.openFile(QString()));
    EXPECT_EQ(catcher.urls.size(), 1);
}

TEST(PlatformRecordingOpener, RecordsRequestsAndAnswersAsConfigured)
{
    platform::RecordingOpener opener;
    EXPECT_TRUE(opener.openUrl(QUrl(QStringLiteral("https://example.org"))));
    opener.setResult(false);
    EXPECT_FALSE(opener.openFile(QStringLiteral("/tmp/a.pdf")));
    EXPECT_EQ(opener.openedUrls(), QList<QUrl>{QUrl(QStringLiteral("https://example.org"))});
    EXPECT_EQ(opener.openedFiles(), QStringList{QStringLiteral("/tmp/a.pdf")});
}

} // namespace

#include "opener_test.moc"
