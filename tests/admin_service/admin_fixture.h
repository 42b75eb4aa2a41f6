#pragma once
// A local backend with a signed-in administrator whose client is the process's backend client,
// and small helpers to seed rows and to read a failure's text.
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/credential_store.h"
#include "services/admin_service.h"
#include "supabase/supabase_client.h"

#include "support/async.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

namespace admin_tests {

class AdminFixture : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    AdminService service() { return AdminService(*client); }

    // SQL as the database superuser.
    void exec(const QString& sql) { localbase().db().exec(sql); }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    QList<QStringList> rows(const QString& sql) { return localbase().db().query(sql); }
    // A class and a student, returning their ids.
    QString addClass(const QString& name, const QString& grade = QStringLiteral("NULL"),
                     const QString& waliKelasId = QString());
    QString addStudent(const QString& name, const QString& classId, const QString& nis = QString(),
                       const QString& nisn = QString());
    QString addStaff(const QString& email, const QString& name, const QString& role, const QStringList& more = {});

    // Runs `task` to its end; its failure's what() text, or "ok" when it succeeded. `kind` is set
    // to "app" for an AppException, "backend" for the backend client's own exceptions.
    template <typename T> QString failureOf(QCoro::Task<T> task, QString* kind = nullptr);

    std::unique_ptr<supabase::SupabaseClient> client;
    QString adminId;
    static inline const QString kAdminEmail = QStringLiteral("admin@sekolah.id");

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

QString literal(QString text);

// A task of the same failures without its answer (for tables of write cases).
template <typename T> QCoro::Task<> withoutAnswer(QCoro::Task<T> task) { co_await std::move(task); }
QString describe(const std::exception_ptr& failure, QString* kind);

template <typename T> QString AdminFixture::failureOf(QCoro::Task<T> task, QString* kind)
{
    try {
        testing_support::waitFor(std::move(task));
    } catch (...) {
        return describe(std::current_exception(), kind);
    }
    if (kind)
        *kind = QStringLiteral("none");
    return QStringLiteral("ok");
}

} // namespace admin_tests
