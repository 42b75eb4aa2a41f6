#pragma once
// The fixture of the duty screens' tests: the shown window with a signed-in client on a small
// school of the test's own, the device clock pinned (Monday 5 January 2026, 10:00 unless a test
// pins another moment), and reading a label off the screen.
#include "app_support/app_client.h"
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QDateTime>
#include <QLabel>
#include <QString>
#include <memory>

namespace testing_support {

class PiketScreenTest : public ScreenTest<> {
protected:
    virtual QDateTime pinnedNow() const { return QDateTime(QDate(2026, 1, 5), QTime(10, 0)); }
    void prepare() override
    {
        ScreenTest<>::prepare();
        clickSettleMs = 0; // every click is followed by a wait for what it brings
        clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(pinnedNow());
    }
    void TearDown() override
    {
        ScreenTest<>::TearDown();
        clock.reset();
    }
    // The text of the label named `name` inside `root`; "<none>" without one.
    static QString label(const QWidget* root, const char* name)
    {
        const auto* l = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }

    // Signs in the duty officer Agus Salim, on Monday's roster, after the reads of `table` are
    // refused, and opens `route`: the screen it shows, or none.
    template <typename Screen> Screen* openWithReadsRefused(const QString& route, const char* table)
    {
        const QString officer = createStaff(localbase(), "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
        localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1);"
                                             "REVOKE SELECT ON %2 FROM authenticated;")
                                  .arg(officer, QLatin1String(table)));
        signIn("officer@sekolah.test", QString::fromLatin1(kStaffPassword));
        navigator->pushNamed(route);
        return window.findChild<Screen*>();
    }

    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> clock;
};

} // namespace testing_support
