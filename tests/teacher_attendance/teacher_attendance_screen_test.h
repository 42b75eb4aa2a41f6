#pragma once
// The fixture of the teacher attendance screens' tests: the shown window with a signed-in client
// on a small school of the test's own, the device clock pinned to Tuesday 4 March 2025, 10:00, and
// reading what a row of a sheet shows.
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/services.h"

#include <QDateTime>
#include <QLabel>
#include <memory>

namespace testing_support {

class TeacherAttendanceScreenTest : public ScreenTest<> {
protected:
    TeacherAttendanceScreenTest() = default;
    void prepare() override
    {
        ScreenTest<>::prepare();
        clock = std::make_unique<platform::ScopedOverride<platform::ManualClock>>(
            QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    }
    void TearDown() override
    {
        ScreenTest<>::TearDown();
        clock.reset();
    }
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    // The text of the label named `name` inside `root`; "<none>" without one.
    static QString label(const QWidget* root, const char* name)
    {
        const auto* l = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }

    std::unique_ptr<platform::ScopedOverride<platform::ManualClock>> clock;
};

} // namespace testing_support
