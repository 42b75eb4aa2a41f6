#pragma once
// A small school on a test's localbase: two classes 7A and 7B with their homeroom teachers, a
// duty teacher on today's and tomorrow's roster and one off both, two room supervisors, a signed-in account with no
// staff profile, and a few students; clients signed in as each of them on demand.
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace attendance_tests {

class SchoolTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A client signed in as the account of `email` (made once per case).
    supabase::SupabaseClient& as(const QString& email);
    // Runs SQL as the database owner; scalar() gives the first column of the first row.
    void sql(const QString& statement);
    QString scalar(const QString& statement);
    QString student(const QString& fullName, const QString& classId, const QString& nis);

    QString homeroom, otherHomeroom, dutyOn, dutyOff, musrif, otherMusrif, nobody;
    QString klass, otherClass, room, otherRoom;
    // Today's weekday in Western Indonesian Time, as the database's duty check takes it.
    int todayWeekday = 0;

    static inline const QString kHomeroom = QStringLiteral("siti@sekolah.test");
    static inline const QString kOtherHomeroom = QStringLiteral("rahmat@sekolah.test");
    static inline const QString kDutyOn = QStringLiteral("agus@sekolah.test");
    static inline const QString kDutyOff = QStringLiteral("wati@sekolah.test");
    static inline const QString kMusrif = QStringLiteral("hasan@sekolah.test");
    static inline const QString kOtherMusrif = QStringLiteral("umar@sekolah.test");
    static inline const QString kNobody = QStringLiteral("tamu@sekolah.test");

private:
    std::map<QString, std::unique_ptr<platform::MemoryCredentialStore>> m_stores;
    std::map<QString, std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

} // namespace attendance_tests
