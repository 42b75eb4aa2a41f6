#pragma once
// A small school on a test's localbase for the report cards: the coordinator Nur (kurikulum), the
// administrator Adi, the homeroom teachers Ani (10A, grade 10) and Budi (10B), students of both
// classes, the subjects Fikih, Matematika and Biologi, and a letterhead profile; clients signed in as
// each, and a recorder of the request paths a client sends.
#include "services/rapor_service.h"

#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QLabel;

namespace rapor_tests {

// Whether a label's line shows `label` before the Arabic that follows it, read left to right as
// the label's own text layout places them in the label's direction.
bool readsLabelFirst(const QLabel* shown, const QString& label);

// A class's students as both report-card screens list them, and so as every document of the
// class comes from either screen: A to Z by lower-cased full name.
QStringList listedOrder(QStringList names);
// `names` in the order in which a document's read-back text first shows each; names it never
// shows are left out.
QStringList namesInReadingOrder(const QString& text, const QStringList& names);
// The "Nama" column of a recap workbook of report cards, top to bottom.
QStringList recapNames(const QString& path);

// The paths of the requests a client finishes while it lives ("/rest/v1/grade_contracts" …).
class RequestLog {
public:
    explicit RequestLog(supabase::SupabaseClient& client);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;
    int count(const QString& path) const { return int(paths.count(path)); }

    QStringList paths;

private:
    QMetaObject::Connection m_connection;
};

class RaporTest : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    supabase::SupabaseClient& as(const QString& email);
    RaporService service(const QString& email) { return RaporService(as(email)); }

    void sql(const QString& statement) { localbase().db().exec(statement); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    QString addStudent(const QString& fullName, const QString& classId, const QString& gender = QStringLiteral("L"));
    // A configuration of `classId` stored as the coordinator saves it.
    RaporConfig config(const QString& classId, int semester = 1, const QString& year = QStringLiteral("2024/2025"));
    void grade(const QString& student, const QString& subject, const QString& type, const QString& label, double score,
               const QString& klass = {});
    template <typename T> QString outcome(QCoro::Task<T> task) { return testing_support::outcome(std::move(task)); }

    QString nur, adi, ani, budi;
    QString kelas10a, kelas10b, fikih, matematika, biologi, profile;

    static inline const QString kNur = QStringLiteral("nur@sekolah.test");
    static inline const QString kAdi = QStringLiteral("adi@sekolah.test");
    static inline const QString kAni = QStringLiteral("ani@sekolah.test");
    static inline const QString kBudi = QStringLiteral("budi@sekolah.test");

private:
    std::map<QString, std::unique_ptr<platform::MemoryCredentialStore>> m_stores;
    std::map<QString, std::unique_ptr<supabase::SupabaseClient>> m_clients;
};

} // namespace rapor_tests
