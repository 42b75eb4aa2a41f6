#pragma once
// The demo school on a test's localbase, with the shown window of a screen test, the shared state
// objects the inventory and textbook screens look up, and backend clients signed in as any demo
// account for the service and access cases.
#include "app_support/screen_fixture.h"
#include "localbase/testing/localbase_test.h"

#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include <QString>
#include <memory>
#include <vector>

namespace inventory_testing {

inline const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");   // 7A
inline const QString kHomeroom2 = QStringLiteral("walikelas2@demo.wiramani.id"); // 7B
inline const QString kOffice = QStringLiteral("tatausaha@demo.wiramani.id");
inline const QString kAdmin = QStringLiteral("admin@demo.wiramani.id");
inline const QString kHeadmaster = QStringLiteral("kepalamadrasah@demo.wiramani.id");
inline const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");

class InventoryTest : public testing_support::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override;
    void SetUp() override;
    void TearDown() override;

    // A client signed in as the demo account `email`.
    supabase::SupabaseClient& clientAs(const QString& email);
    QString sql(const QString& statement, const QStringList& params = {});
    QString classId(const QString& name) { return sql("SELECT id FROM classes WHERE name = $1", {name}); }

    // Opens `route` and waits until `ready` holds.
    QWidget* open(const QString& route, const std::function<bool()>& ready);
    QWidget* page() const;
    template <typename T = QWidget> T* find(const QString& name) const { return page()->findChild<T*>(name); }
    // The visible widgets of the page named `name`.
    QList<QWidget*> shown(const QString& name) const;
    // Presses a button of the dialog on top.
    void answer(const char* button);

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::vector<std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

} // namespace inventory_testing
