// scripts/localbase picks the PostgreSQL port of each data folder: starts that run side by side
// (tests, a demo, a second checkout) each get a port of their own, kept in the folder, even when
// their folders name the same port from before.
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// `scripts/localbase`'s own functions on one data folder: `steps` runs after its paths are set.
std::unique_ptr<QProcess> startScript(const QString& data, const QString& steps)
{
    auto bash = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LB_DATA"), data);
    bash->setProcessEnvironment(env);
    bash->setProcessChannelMode(QProcess::MergedChannels);
    bash->start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("set -euo pipefail; source \"$1\"; _lb_setup_paths; ") + steps,
                 QStringLiteral("start-script-test"), QStringLiteral(WIRAMANI_SOURCE_DIR "/scripts/localbase")});
    return bash;
}

bool finished(QProcess& process)
{
    return testing_support::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 120000);
}

} // namespace

TEST(StartScriptTest, TwoStartsSideBySideGetPortsOfTheirOwnKeptInTheirFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // As root the cluster runs as the postgres OS user, which must reach the folders.
    QFile::setPermissions(root.path(),
                          QFile::permissions(root.path()) | QFileDevice::ExeOther | QFileDevice::ReadOther);
    const QStringList folders{root.filePath(QStringLiteral("first")), root.filePath(QStringLiteral("second"))};
    struct Stop {
        QStringList folders;
        ~Stop()
        {
            for (const QString& folder : folders) {
                auto stop = startScript(folder, QStringLiteral("_lb_stop"));
                finished(*stop);
            }
        }
    } stop{folders};
    // Each cluster is made (and stopped) first, so that the two starts below run at once.
    for (const QString& folder : folders) {
        auto made = startScript(folder, QStringLiteral("_lb_start_cluster && _lb_stop"));
        ASSERT_TRUE(finished(*made));
        ASSERT_EQ(made->exitCode(), 0) << made->readAll().constData();
    }
    // Both folders name the same port, as two checkouts made one after the other do.
    QFile kept(folders[0] + QStringLiteral("/pg/port"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray shared = kept.readAll();
    QFile second(folders[1] + QStringLiteral("/pg/port"));
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.write(shared);
    second.close();

    std::vector<std::unique_ptr<QProcess>> starts;
    for (const QString& folder : folders)
        starts.push_back(startScript(folder, QStringLiteral("_lb_start_cluster")));
    QStringList ports;
    for (size_t i = 0; i < starts.size(); ++i) {
        ASSERT_TRUE(finished(*starts[i]));
        EXPECT_EQ(starts[i]->exitCode(), 0) << starts[i]->readAll().constData();
        QFile port(folders[int(i)] + QStringLiteral("/pg/port"));
        ASSERT_TRUE(port.open(QIODevice::ReadOnly));
        ports << QString::fromLatin1(port.readAll().trimmed());
    }
    EXPECT_NE(ports[0], ports[1]);
    // Each cluster answers on the port its folder keeps, with its database.
    for (int i = 0; i < folders.size(); ++i) {
        auto ask =
            startScript(folders[i], QStringLiteral("psql \"$(_lb_conninfo)\" -X -A -t -c 'SELECT current_database()'"));
        ASSERT_TRUE(finished(*ask));
        EXPECT_EQ(ask->readAll().trimmed(), "wiramani") << ports[i].toStdString();
    }
}
