/*
 * Fills a per-test database by SQL and drives the navigator for the subject teacher's screen
 * tests. SetUp creates the staff, classes and subjects first, and the add helpers then find
 * classes and subjects by name, so a name must match one of those seeded rows. An empty teacher id
 * falls back to the signed-in teacher. The rows go in through the database handle, while the
 * screens read under the login made at the end of SetUp.
 */
#include "guru_mapel_fixture.h"

#include "config/routes.h"
#include "purnama_app.h"
#include "services/realtime_service.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "support/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/scaffold.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace ts = testing_support;

namespace {

// Doubles each single quote before wrapping the text, so O'Neil becomes 'O''Neil' and stays one
// SQL literal.
QString quoted(QString text) { return "'" + text.replace(QLatin1Char('\''), QStringLiteral("''")) + "'"; }
// An empty subject turns the lookup in addLesson into name = NULL, which matches no row, so the
// entry gets a NULL subject_id.
QString quotedOrNull(const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : quoted(text); }

} // namespace

void GuruMapelScreenTest::prepare() { prepareToolkit(*qApp); }

void GuruMapelScreenTest::SetUp()
{
    // The base set-up has to run first, because the lines below already use localbase() and
    // session.
    ScreenTest::SetUp();
    teacher = ts::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Dedi Kurniawan"),
                              QStringLiteral("guru_mapel"));
    otherTeacher = ts::createStaff(localbase(), QStringLiteral("lain@sekolah.test"), QStringLiteral("Guru Lain"),
                                   QStringLiteral("guru_mapel"));
    exec(QStringLiteral("INSERT INTO public.classes (name, code, grade) VALUES ('7A', 'VII-A', 7), ('8B', 'VIII-B', 8);"
                        "INSERT INTO public.subjects (name, code) VALUES ('Matematika', 'MTK'), ('Fikih', 'FIK');"));
    // Signing in comes last, since the account must exist before its password can be accepted.
    ASSERT_TRUE(ts::waitFor(
        session->auth->login(QStringLiteral("guru@sekolah.test"), QString::fromLatin1(ts::kStaffPassword))));
}

QString GuruMapelScreenTest::addLesson(int day, const QString& start, const QString& end, const QString& subject,
                                       const QString& klass, const QString& activity, const QString& teacherId,
                                       const QString& id)
{
    // All eight values go into one arg() call, which substitutes them in a single pass, so a
    // percent sign inside a value is not taken for a placeholder. The generated id stays unquoted
    // because it is a function call.
    return sql(QStringLiteral("INSERT INTO public.schedules (id, class_id, subject_id, teacher_id, day, start_time,"
                              " end_time, activity) VALUES (%1, (SELECT id FROM classes WHERE name = %2),"
                              " (SELECT id FROM subjects WHERE name = %3), %4, %5, %6, %7, %8) RETURNING id")
                   .arg(id.isEmpty() ? QStringLiteral("gen_random_uuid()") : quoted(id), quoted(klass),
                        quotedOrNull(subject), quoted(teacherId.isEmpty() ? teacher : teacherId), QString::number(day),
                        quoted(start), quoted(end), quotedOrNull(activity)));
}

void GuruMapelScreenTest::addAssignment(const QString& klass, const QString& subject, const QString& teacherId)
{
    exec(QStringLiteral("INSERT INTO public.teacher_assignments (user_id, class_id, subject_id) VALUES (%1,"
                        " (SELECT id FROM classes WHERE name = %2), (SELECT id FROM subjects WHERE name = %3))")
             .arg(quoted(teacherId.isEmpty() ? teacher : teacherId), quoted(klass), quoted(subject)));
}

void GuruMapelScreenTest::addDuty(int day, const QString& teacherId)
{
    exec(QStringLiteral("INSERT INTO public.piket_schedule (user_id, day) VALUES (%1, %2)")
             .arg(quoted(teacherId.isEmpty() ? teacher : teacherId))
             .arg(day));
}

void GuruMapelScreenTest::addLink(const QString& title)
{
    // Inserts the module and its link in one statement; each call makes a module of its own.
    exec(QStringLiteral("WITH m AS (INSERT INTO public.link_modules (name) VALUES ('Umum') RETURNING id)"
                        " INSERT INTO public.links (module_id, title, url, access_type)"
                        " SELECT m.id, %1, 'https://example.org', 'all' FROM m")
             .arg(quoted(title)));
}

void GuruMapelScreenTest::refuseReads(const QString& table)
{
    exec(QStringLiteral("REVOKE SELECT ON public.%1 FROM authenticated").arg(table));
}

void GuruMapelScreenTest::allowReads(const QString& table)
{
    exec(QStringLiteral("GRANT SELECT ON public.%1 TO authenticated").arg(table));
}

QWidget* GuruMapelScreenTest::open(const QString& route)
{
    navigator->pushNamed(route);
    ts::runPosted(); // a load that the screen starts from a queued call has begun
    // A timeout only records a failure, so the page is still returned and the caller goes on.
    EXPECT_TRUE(ts::waitUntil([this] { return !ts::loadingShown(page()); }, 10000)) << route.toStdString();
    return page();
}

void GuruMapelScreenTest::standIn(const QString& route)
{
    // The route is captured by value because the builder runs on a later push, after standIn has
    // returned.
    navigator->addRoute(route, [route](const QVariant&) -> QWidget* {
        auto* scaffold = new toolkit::Scaffold;
        scaffold->setBody(new QLabel(route));
        return scaffold;
    });
}

QWidget* GuruMapelScreenTest::page() const { return navigator->currentPage(); }
