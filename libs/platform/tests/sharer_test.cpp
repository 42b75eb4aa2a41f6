#include "platform/opener.h"
#include "platform/services.h"
#include "platform/sharer.h"

#include "scoped_env.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Without a share sheet the file lands, under a safe name, in a folder of its own that the file
// manager then shows; an earlier file of that name is replaced.
TEST(FolderSharerTest, WritesTheFileUnderASafeNameAndShowsItsFolder)
{
    QTemporaryDir temp;
    platform_tests::ScopedEnv env;
    env.set("TMPDIR", temp.path().toLocal8Bit());
    platform::ScopedOverride<platform::RecordingOpener> opener;
    platform::FolderSharer sharer;
    const QString folder = platform::FolderSharer::shareFolder();
    ASSERT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::TempLocation)));
    for (const char* bytes : {"%PDF-1 pertama", "%PDF-1 kedua"})
        testing_support::waitFor(sharer.shareFile(QByteArray(bytes), QStringLiteral("../Rekap Izin 7A.pdf")));
    QFile file(QDir(folder).filePath(QStringLiteral(".._Rekap_Izin_7A.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    EXPECT_EQ(file.readAll(), "%PDF-1 kedua");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_EQ(opener->openedFiles().size(), 2);
    EXPECT_EQ(QFileInfo(opener->openedFiles().last()).absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
}

} // namespace
