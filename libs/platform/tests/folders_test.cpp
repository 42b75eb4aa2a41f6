#include "platform/folders.h"

#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifndef Q_OS_WIN
// The user's folders follow HOME and the XDG user-dirs file, as the desktop's own do, and are
// created when they are missing.
TEST(PlatformStandardFolders, FollowTheUsersFoldersAndCreateThem)
{
    struct Case {
        const char* what;
        QByteArray userDirs; // contents of $XDG_CONFIG_HOME/user-dirs.dirs; empty: no file
        QString documents;   // relative to HOME
        QString downloads;
    };
    const QList<Case> cases{
        {"defaults", {}, QStringLiteral("Documents"), QStringLiteral("Downloads")},
        {"renamed by the desktop", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumen\"\nXDG_DOWNLOAD_DIR=\"$HOME/Unduhan\"\n",
         QStringLiteral("Dokumen"), QStringLiteral("Unduhan")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString config = home.filePath("config");
        ASSERT_TRUE(QDir().mkpath(config));
        if (!c.userDirs.isEmpty()) {
            QFile file(QDir(config).filePath(QStringLiteral("user-dirs.dirs")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.userDirs);
        }
        platform_tests::ScopedEnv env;
        env.set("HOME", home.path().toUtf8()).set("XDG_CONFIG_HOME", config.toUtf8());

        platform::StandardFolders folders;
        EXPECT_EQ(folders.documents(), home.filePath(c.documents));
        EXPECT_EQ(folders.downloads(), home.filePath(c.downloads));
        EXPECT_TRUE(QFileInfo(home.filePath(c.documents)).isDir());
        EXPECT_TRUE(QFileInfo(home.filePath(c.downloads)).isDir());
    }
}
#else
TEST(PlatformStandardFolders, DownloadsIsInTheUserProfile)
{
    QTemporaryDir profile;
    platform_tests::ScopedEnv env;
    env.set("USERPROFILE", QDir::toNativeSeparators(profile.path()).toUtf8());
    platform::StandardFolders folders;
    EXPECT_EQ(folders.downloads(), profile.filePath("Downloads"));
    EXPECT_TRUE(QFileInfo(profile.filePath("Downloads")).isDir());
    EXPECT_TRUE(QFileInfo(folders.documents()).isDir());
}
#endif

TEST(PlatformTempFolders, LiveUnderTheirRoot)
{
    QTemporaryDir dir;
    platform::TempFolders folders(dir.filePath("user"));
    EXPECT_EQ(folders.documents(), dir.filePath("user/Documents"));
    EXPECT_EQ(folders.downloads(), dir.filePath("user/Downloads"));
    EXPECT_TRUE(QFileInfo(dir.filePath("user/Documents")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("user/Downloads")).isDir());
}

} // namespace
