#include "app_support/app_sign_in.h"

#include "app_support/open_drawer.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"

#include "support/async.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testing_support {

localbase::testing::TestServerOptions AppSignInTest::demoSchool()
{
    QFile seed(QStringLiteral(WIRAMANI_SOURCE_DIR "/supabase/seed.sql"));
    if (!seed.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read supabase/seed.sql");
    localbase::testing::TestServerOptions o;
    o.setupSql = QStringLiteral("SET wiramani.demo_password = '") + kDemoPassword + QStringLiteral("';\n")
                 + QString::fromUtf8(seed.readAll());
    return o;
}

void AppSignInTest::SetUp()
{
    LocalbaseTest::SetUp();
    prepareToolkit(*qApp);
    supabase::SupabaseClientOptions options;
    options.sessionStore = &sessionStore;
    client = std::make_unique<supabase::SupabaseClient>(localbase().endpoint(), localbase().anonKey(), options);
    instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
    testing_support::waitFor(client->auth().ready());
    auth = std::make_unique<AuthProvider>(*client);
    realtime = std::make_unique<RealtimeService>(*client);
}

void AppSignInTest::TearDown()
{
    app.reset();
    realtime.reset();
    auth.reset();
    instance.reset();
    client.reset();
    LocalbaseTest::TearDown();
}

void AppSignInTest::openApp()
{
    testing_support::waitFor(auth->init());
    bindRealtimeToAuth(*auth, *realtime);
    app = std::make_unique<PurnamaApp>(*auth);
    toolkit::Providers* providers = toolkit::Providers::current();
    ASSERT_NE(providers, nullptr);
    providers->registerValue<RealtimeService>(realtime.get());
    app->resize(420, 860);
    app->show();
    settle(50);
    QWidget* content = currentPage()->findChild<QWidget*>(QStringLiteral("loginContent"));
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(waitUntil([content] { return content->graphicsEffect() == nullptr; }, 3000));
}

void AppSignInTest::signIn(const QString& email, const QString& password)
{
    const auto find = [&](const char* name) { return currentPage()->findChild<QWidget*>(QString::fromLatin1(name)); };
    qobject_cast<toolkit::TextField*>(find("emailField"))->setText(email);
    qobject_cast<toolkit::TextField*>(find("passwordField"))->setText(password);
    QTest::mouseClick(find("loginButton"), Qt::LeftButton);
}

void AppSignInTest::openFromDrawer(const QString& label)
{
    auto* scaffold = qobject_cast<toolkit::Scaffold*>(currentPage());
    ASSERT_NE(scaffold, nullptr);
    openDrawer(scaffold);
    QWidget* item = nullptr;
    for (QWidget* w : scaffold->drawer()->findChildren<QWidget*>(QStringLiteral("drawerItem")))
        if (w->property("label").toString() == label)
            item = w;
    ASSERT_NE(item, nullptr) << label.toStdString();
    if (!item->isVisible()) {
        for (QWidget* g : scaffold->drawer()->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
            if (g->isAncestorOf(item))
                QTest::mouseClick(g->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")), Qt::LeftButton);
        settle(400);
    }
    QTest::mouseClick(item, Qt::LeftButton);
}

toolkit::Navigator* AppSignInTest::navigator() const { return app->navigator(); }

QWidget* AppSignInTest::currentPage() const { return app->navigator()->currentPage(); }

} // namespace testing_support
