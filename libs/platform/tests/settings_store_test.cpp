#include "platform/settings_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::MemorySettingsStore;
using platform::QSettingsStore;
using platform::SettingsStore;

namespace {

// Both stores behind one fixture: the real one on an INI file in a temporary folder.
struct MemoryBackend {
    std::unique_ptr<SettingsStore> make() { return std::make_unique<MemorySettingsStore>(); }
};
struct IniBackend {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> make() { return std::make_unique<QSettingsStore>(dir.filePath("settings.ini")); }
};

template <typename Backend> class PlatformSettingsStore : public ::testing::Test {
protected:
    Backend backend;
    std::unique_ptr<SettingsStore> store = backend.make();
};
using Backends = ::testing::Types<MemoryBackend, IniBackend>;
TYPED_TEST_SUITE(PlatformSettingsStore, Backends);

TYPED_TEST(PlatformSettingsStore, ValuesRoundTripByKind)
{
    SettingsStore& store = *this->store;
    const QString awkward = QStringLiteral("a=b; c,d \"q\" 'r' \\ / [x] #\n\tNilai akhir — دفتر");
    const QList<QStringList> lists{{}, {QStringLiteral("x")}, {QStringLiteral("a"), awkward, QStringLiteral("")}};

    store.setString(QStringLiteral("text"), awkward);
    store.setString(QStringLiteral("empty"), QString());
    store.setBool(QStringLiteral("yes"), true);
    store.setBool(QStringLiteral("no"), false);
    for (int i = 0; i < lists.size(); ++i)
        store.setStringList(QStringLiteral("list/%1").arg(i), lists[i]);

    EXPECT_EQ(store.getString(QStringLiteral("text")), awkward);
    EXPECT_EQ(store.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(store.getBool(QStringLiteral("yes")), true);
    EXPECT_EQ(store.getBool(QStringLiteral("no")), false);
    for (int i = 0; i < lists.size(); ++i)
        EXPECT_EQ(store.getStringList(QStringLiteral("list/%1").arg(i)), lists[i]) << "list " << i;
}

TYPED_TEST(PlatformSettingsStore, MissingKeysAreEmptyAndRemovalForgets)
{
    SettingsStore& store = *this->store;
    EXPECT_FALSE(store.contains(QStringLiteral("user")));
    EXPECT_EQ(store.getString(QStringLiteral("user")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("user")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("user")), std::nullopt);

    store.setString(QStringLiteral("user"), QStringLiteral("guru01"));
    store.setString(QStringLiteral("other"), QStringLiteral("kept"));
    EXPECT_TRUE(store.contains(QStringLiteral("user")));
    store.remove(QStringLiteral("user"));
    store.remove(QStringLiteral("never-set"));
    EXPECT_FALSE(store.contains(QStringLiteral("user")));
    EXPECT_EQ(store.getString(QStringLiteral("user")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("other")), QStringLiteral("kept"));
}

TYPED_TEST(PlatformSettingsStore, ValueOfAnotherKindReadsAsMissing)
{
    SettingsStore& store = *this->store;
    store.setString(QStringLiteral("name"), QStringLiteral("not a boolean"));
    store.setStringList(QStringLiteral("names"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(store.getBool(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("names")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("names")), std::nullopt);
}

TEST(PlatformQSettingsStore, WritesThroughToItsFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/settings.ini");
    QSettingsStore store(path);
    store.setString(QStringLiteral("last_email"), QStringLiteral("guru@sekolah.sch.id"));
    store.setBool(QStringLiteral("remember_me"), true);
    store.setStringList(QStringLiteral("recent"), {QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx")});
    EXPECT_EQ(store.fileName(), path);

    // Another reader of the file sees the values while the store is still open.
    QSettings reader(path, QSettings::IniFormat);
    EXPECT_EQ(reader.value("last_email").toString(), QStringLiteral("guru@sekolah.sch.id"));

    store.remove(QStringLiteral("remember_me"));
    const QSettingsStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("last_email")), QStringLiteral("guru@sekolah.sch.id"));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("recent")),
              (QStringList{QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx")}));
    EXPECT_FALSE(reopened.contains(QStringLiteral("remember_me")));
}

} // namespace
