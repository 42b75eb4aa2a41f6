/*
 * Runs each test against a demo school backend with a screen on top. Setup registers the state
 * objects after the base fixture is up. Tests then drive pages through the navigator, or go past
 * the UI with signed-in clients and direct SQL.
 */
#include "inventory_fixture.h"

#include "providers/asset_provider.h"
#include "providers/class_provider.h"

#include "app_support/app_client.h"
#include "app_support/database_gate.h"
#include "support/async.h"
#include "toolkit/navigator.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace inventory_testing {

namespace ts = testing_support;

localbase::testing::TestServerOptions InventoryTest::options() const
{
    return ts::DatabaseGate::serverOptions(ts::demoSchoolOptions());
}

void InventoryTest::SetUp()
{
    ScreenTest::SetUp();
    providers.registerLazy<ClassProvider>();
    providers.registerLazy<AssetProvider>();
}

void InventoryTest::TearDown()
{
    // Screens and clients go first, while the base fixture they were built on is still up.
    closeScreens();
    m_clients.clear();
    ScreenTest::TearDown();
}

// Each call signs in a new client, even for a repeated email. The reference holds until TearDown,
// because the vector stores pointers and its growth moves no client.
supabase::SupabaseClient& InventoryTest::clientAs(const QString& email)
{
    supabase::SupabaseClientOptions o;
    o.sessionStore = &m_sessionStore;
    o.persistSession = false;
    auto client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), o);
    ts::waitFor(client->auth().ready());
    QString login = email;
    QString password = QString::fromLatin1(ts::kDemoPassword);
    ts::waitFor(client->auth().signInWithPassword(std::move(login), std::move(password)));
    m_clients.push_back(std::move(client));
    return *m_clients.back();
}

QString InventoryTest::sql(const QString& statement, const QStringList& params)
{
    // $n becomes the n-th value as a quoted literal, from the last so that $1 does not eat $10.
    QString text = statement;
    for (qsizetype i = params.size(); i >= 1; --i) {
        QString literal = params.at(i - 1);
        // Doubling quotes keeps the literal closed: Qur'an is sent as 'Qur''an'.
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        text.replace(QStringLiteral("$") + QString::number(i), QStringLiteral("'") + literal + QStringLiteral("'"));
    }
    return localbase().db().scalar(text);
}

QWidget* InventoryTest::open(const QString& route, const std::function<bool()>& ready)
{
    navigator->pushNamed(route);
    // A timeout marks the test failed but does not stop it, so the current page is still returned.
    EXPECT_TRUE(ts::waitUntil(ready, 15000)) << route.toStdString();
    return page();
}

QWidget* InventoryTest::page() const { return navigator->currentPage(); }

QList<QWidget*> InventoryTest::shown(const QString& name) const
{
    QList<QWidget*> visible;
    for (QWidget* w : page()->findChildren<QWidget*>(name))
        if (w->isVisible())
            visible << w;
    return visible;
}

void InventoryTest::answer(const char* button)
{
    // A missing dialog ends only this helper; the calling test runs on.
    ASSERT_NE(dialog(), nullptr);
    click(inDialog<QPushButton>(QString::fromLatin1(button)));
}

} // namespace inventory_testing
