#include "platform/services.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/process_runner.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

using platform::Services;

namespace {

TEST(PlatformServices, RealImplementationsByDefaultCreatedOnce)
{
    Services::restoreDefaults();
    EXPECT_NE(dynamic_cast<platform::QSettingsStore*>(&Services::settings()), nullptr);
    EXPECT_NE(dynamic_cast<platform::KeychainCredentialStore*>(&Services::credentials()), nullptr);
    EXPECT_NE(dynamic_cast<platform::SystemClock*>(&Services::clock()), nullptr);
    EXPECT_NE(dynamic_cast<platform::DialogFilePicker*>(&Services::filePicker()), nullptr);
    EXPECT_NE(dynamic_cast<platform::DesktopOpener*>(&Services::opener()), nullptr);
    EXPECT_NE(dynamic_cast<platform::StandardFolders*>(&Services::folders()), nullptr);
    EXPECT_NE(dynamic_cast<platform::NetworkConnectivity*>(&Services::connectivity()), nullptr);
    EXPECT_NE(dynamic_cast<platform::SystemClipboard*>(&Services::clipboard()), nullptr);
    EXPECT_NE(dynamic_cast<platform::QProcessRunner*>(&Services::processes()), nullptr);
    EXPECT_EQ(&Services::clock(), &Services::clock());
}

TEST(PlatformServices, ScopedOverridesNestAndRestore)
{
    platform::Clock* real = &Services::clock();
    {
        platform::ScopedOverride<platform::ManualClock> outer(QDateTime(QDate(2024, 7, 1), QTime(7, 0)));
        EXPECT_EQ(&Services::clock(), outer.get());
        EXPECT_EQ(Services::clock().currentDate(), QDate(2024, 7, 1));
        {
            platform::ScopedOverride<platform::ManualClock> inner;
            EXPECT_EQ(&Services::clock(), inner.get());
        }
        EXPECT_EQ(&Services::clock(), outer.get());
        outer->advance(std::chrono::hours(24));
        EXPECT_EQ(Services::clock().currentDate(), QDate(2024, 7, 2));
    }
    EXPECT_EQ(&Services::clock(), real);
}

TEST(PlatformServices, InstallWithoutOwnershipAndRestoreDefaults)
{
    platform::MemorySettingsStore settings;
    platform::MemoryClipboard clipboard;
    EXPECT_EQ(Services::install<platform::SettingsStore>(&settings), nullptr);
    EXPECT_EQ(Services::install<platform::Clipboard>(&clipboard), nullptr);
    Services::settings().setBool(QStringLiteral("remember_me"), true);
    EXPECT_EQ(settings.getBool(QStringLiteral("remember_me")), true);
    EXPECT_EQ(&Services::clipboard(), &clipboard);

    EXPECT_EQ(Services::install<platform::SettingsStore>(nullptr), &settings);
    EXPECT_NE(dynamic_cast<platform::QSettingsStore*>(&Services::settings()), nullptr);
    Services::restoreDefaults();
    EXPECT_NE(dynamic_cast<platform::SystemClipboard*>(&Services::clipboard()), nullptr);
}

} // namespace
