#pragma once
// A small school on a test's localbase whose replies are capped at four rows (so every list read
// must page past the cap): the subject teacher Dedi with an assignment of Fikih in 7A, the teacher
// Budi with Fikih in 7B, the curriculum coordinator Nur, classes 7A, 7B and 8A, the subjects Fikih
// and Matematika and a few students; signed-in clients that ask four rows a page.
#include "services/guru_mapel_service.h"

#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QList>
#include <QString>
#include <chrono>
#include <map>
#include <memory>

namespace guru_mapel_tests {

inline constexpr int kReplyCap = 4;

class GuruMapelTest : public localbase::testing::LocalbaseTest {
protected:
    localbase::testing::TestServerOptions options() const override;
    void SetUp() override;
    void TearDown() override;

    // A client of `url` (the backend itself by default) signed in as `email`, asking kReplyCap rows
    // a page; made once per case and address.
    supabase::SupabaseClient& as(const QString& email, const QString& url = {});
    // The service over that client; its retries record their waits in `waits` and do not sleep.
    GuruMapelService service(const QString& email, const QString& url = {});

    void sql(const QString& statement) { localbase().db().exec(statement); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    QString addStudent(const QString& fullName, const QString& classId);
    QString addSchedule(const QString& classId, const QString& subjectId, const QString& teacherId, int day,
                        const QString& start, const QString& end, const QString& activity = {});

    // Runs the task; "ok", or the failure's what() text.
    template <typename T> QString outcome(QCoro::Task<T> task) { return testing_support::outcome(std::move(task)); }

    QString dedi, budi, nur;
    QString kelas7a, kelas7b, kelas8a, fikih, matematika;
    QList<std::chrono::milliseconds> waits;

    static inline const QString kDedi = QStringLiteral("dedi@sekolah.test");
    static inline const QString kBudi = QStringLiteral("budi@sekolah.test");
    static inline const QString kNur = QStringLiteral("nur@sekolah.test");

private:
    std::map<QString, std::unique_ptr<platform::MemoryCredentialStore>> m_stores;
    std::map<QString, std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

QString literal(QString text);

} // namespace guru_mapel_tests
