/*
 * Gives each admin test a backend with one administrator signed in, then clears it away. SetUp
 * creates the account before signing in with it and then makes that client the scoped instance;
 * TearDown undoes the steps in reverse. The seeding helpers build SQL text through literal(), and
 * describe() sorts a caught exception into one of three kinds.
 */
#include "admin_fixture.h"

#include "helpers/app_exception.h"

#include "supabase/supabase_exception.h"

namespace admin_tests {

QString literal(QString text)
{
    // A null string becomes the bare keyword NULL, while an empty one becomes ''; O'Neil becomes
    // 'O''Neil'.
    if (text.isNull())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString describe(const std::exception_ptr& failure, QString* kind)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& e) {
        if (kind)
            *kind = QStringLiteral("app");
        return QString::fromUtf8(e.what());
    } catch (const supabase::SupabaseException& e) {
        if (kind)
            *kind = QStringLiteral("backend");
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        if (kind)
            *kind = QStringLiteral("other");
        return QString::fromUtf8(e.what());
    }
}

void AdminFixture::SetUp()
{
    LocalbaseTest::SetUp();
    adminId =
        testing_support::createStaff(localbase(), kAdminEmail, QStringLiteral("Admin Utama"), QStringLiteral("admin"));
    client = testing_support::signedInClient(localbase(), m_sessionStore, kAdminEmail);
    m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
}

void AdminFixture::TearDown()
{
    // The scoped instance was built on *client, so it must go first.
    m_instance.reset();
    client.reset();
    LocalbaseTest::TearDown();
}

QString AdminFixture::addClass(const QString& name, const QString& grade, const QString& waliKelasId)
{
    // The grade goes in unquoted, as a number or NULL; the code is the name's first three
    // characters, so VII A and VII B both get VII.
    return scalar(QStringLiteral("INSERT INTO classes (name, code, grade, wali_kelas_id) VALUES (%1, %2, %3, %4) "
                                 "RETURNING id")
                      .arg(literal(name), literal(name.left(3)), grade, literal(waliKelasId)));
}

QString AdminFixture::addStudent(const QString& name, const QString& classId, const QString& nis, const QString& nisn)
{
    return scalar(QStringLiteral("INSERT INTO students (full_name, class_id, nis, nisn) VALUES (%1, %2, %3, %4) "
                                 "RETURNING id")
                      .arg(literal(name), literal(classId), literal(nis), literal(nisn)));
}

QString AdminFixture::addStaff(const QString& email, const QString& name, const QString& role, const QStringList& more)
{
    return testing_support::createStaff(localbase(), email, name, role, more);
}

} // namespace admin_tests
