// The subject teacher's grade book offscreen on the demo school, as the demo subject teacher:
// the semester and year of today, scores entered and saved (only the changed ones sent), the
// fill-all dialog, daily columns added and deleted with their stored scores, writes that go to
// the loaded term whatever the term fields hold, the contract's draft and approval, an overtaken
// recap load dropped, a refused write reported, the recap exported and read back, and the sign-in
// through the login form that reaches the grade book by the drawer.
#include "config/routes.h"
#include "helpers/academic_year.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/guru_mapel/grades_screen.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/report_table.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <libpq-fe.h>

namespace ts = testing_support;

namespace {

const QString kTeacher = QStringLiteral("gurumapel@demo.wiramani.id");
const QString kDemoPassword = QString::fromLatin1(ts::kDemoPassword);

class GradeBookTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void prepare() override { prepareToolkit(*qApp); }
    QSize windowSize() const override { return QSize(480, 900); }

    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(ts::waitFor(session->auth->login(kTeacher, kDemoPassword)));
        teacher = session->auth->user()->id;
        today = QDate::currentDate();
        year = academicYearOf(today);
        semester = QString::number(semesterOf(today));

        navigator->pushNamed(AppRoutes::guruMapelGrades);
        screen = qobject_cast<GuruMapelGradesScreen*>(navigator->currentPage());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
        ASSERT_TRUE(screen->selectedAssignment().has_value()) << "the demo teacher teaches classes";
        klass = screen->selectedAssignment()->classId;
        subject = screen->selectedAssignment()->subjectId.value_or(QString());
        // The class and subject start without scores or contract, whatever the demo data holds.
        sql(QStringLiteral("DELETE FROM grades WHERE class_id = '%1' AND subject_id = '%2';"
                           "DELETE FROM grade_contracts WHERE class_id = '%1' AND subject_id = '%2'")
                .arg(klass, subject));
        for (const StudentModel& student : screen->students())
            students << student.id;
        ASSERT_GE(students.size(), 5);
    }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // A stored score of student `index` of the class in the current term.
    void storeScore(int index, const QString& type, const QString& label, double score,
                    const QString& date = QStringLiteral("2025-08-01"), const QString& term = {})
    {
        sql(QStringLiteral("INSERT INTO grades (student_id, subject_id, class_id, teacher_id, type, label, score,"
                           " semester, academic_year, date) SELECT '%1', '%2', '%3', id, '%4', '%5', %6, %7, '%8',"
                           " '%9' FROM users WHERE email = 'walikelas@demo.wiramani.id'")
                .arg(students[index], subject, klass, type, label)
                .arg(score)
                .arg(semester, term.isEmpty() ? year : term, date));
    }
    // `column` of the stored score of student `index` under `label` in the current term.
    QString stored(int index, const QString& label, const QString& column = QStringLiteral("score"))
    {
        return sql(QStringLiteral("SELECT %1 FROM grades WHERE student_id = '%2' AND subject_id = '%3' AND label = '%4'"
                                  " AND academic_year = '%5'")
                       .arg(column, students[index], subject, label, year));
    }

    template <typename T = QWidget> T* find(const QString& name) const { return screen->findChild<T*>(name); }
    toolkit::TextField* scoreField(int index) const
    {
        for (auto* field : screen->findChildren<toolkit::TextField*>(QStringLiteral("scoreField")))
            if (field->property("studentId").toString() == students[index])
                return field;
        return nullptr;
    }
    // Replaces the text of `field` as typing does.
    void type(toolkit::TextField* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field, text));
    }
    void waitIdle()
    {
        ASSERT_TRUE(ts::waitUntil(
            [&] { return !screen->isLoading() && !screen->isSaving() && !screen->isSavingContract(); }, 15000));
    }
    void reload()
    {
        click(find("refreshAction"));
        waitIdle();
    }
    void openSummaryTab()
    {
        auto* tabs = find<toolkit::TabBar>("gradeTabs");
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        waitIdle();
    }
    QString labelText(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void shot(const QString& name)
    {
        ts::runPosted();
        ts::saveGrab(&window, QStringLiteral("guru_mapel_grades_") + name);
    }

    GuruMapelGradesScreen* screen = nullptr;
    QString teacher, klass, subject, year, semester;
    QDate today;
    QStringList students;
};

} // namespace

TEST_F(GradeBookTest, EntersAndSavesOnlyTheChangedScores)
{
    // The term fields start at today's academic year.
    EXPECT_EQ(find<toolkit::TextField>("semesterField")->text(), semester);
    EXPECT_EQ(find<toolkit::TextField>("yearField")->text(), year);

    // Another client's change of master data only brings a notice; nothing reloads by itself.
    session->realtime->start();
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            return session->realtime->channel()
                   && session->realtime->channel()->state() == supabase::ChannelState::Joined;
        },
        10000));
    sql(QStringLiteral("UPDATE students SET address = 'Jl. Baru' WHERE id = '%1'").arg(students[0]));
    ASSERT_TRUE(ts::waitUntil([&] { return !notice().isEmpty(); }, 10000));
    EXPECT_EQ(notice(), "Data siswa berubah — ketuk ikon refresh untuk memuat ulang");
    EXPECT_FALSE(screen->isLoading());

    storeScore(0, "harian", "H1", 87.5);
    storeScore(1, "harian", "H1", 70);
    reload();
    EXPECT_EQ(screen->harianLabels(), QStringList{"H1"});
    // A stored score is shown as stored.
    EXPECT_EQ(scoreField(0)->text(), "87.5");
    EXPECT_EQ(scoreField(1)->text(), "70");
    EXPECT_EQ(scoreField(2)->text(), "");

    type(scoreField(1), "75");
    type(scoreField(2), "90");
    type(scoreField(3), "150"); // above 100 is 100
    type(scoreField(4), "x");   // a letter changes nothing
    EXPECT_EQ(scoreField(3)->text(), "100");
    EXPECT_EQ(scoreField(4)->text(), "");
    shot("input_tab");
    click(find("saveAction"));
    waitIdle();
    EXPECT_EQ(notice(), "Nilai tersimpan");

    const QString todayText = today.toString(Qt::ISODate);
    // Untouched: the stored date and teacher stay.
    EXPECT_EQ(stored(0, "H1"), "87.50");
    EXPECT_EQ(stored(0, "H1", "date"), "2025-08-01");
    EXPECT_NE(stored(0, "H1", "teacher_id"), teacher);
    const struct {
        int index;
        const char* score;
    } written[] = {{1, "75.00"}, {2, "90.00"}, {3, "100.00"}};
    for (const auto& w : written) {
        EXPECT_EQ(stored(w.index, "H1"), w.score) << w.index;
        EXPECT_EQ(stored(w.index, "H1", "date"), todayText) << w.index;
        EXPECT_EQ(stored(w.index, "H1", "teacher_id"), teacher) << w.index;
        EXPECT_EQ(stored(w.index, "H1", "type"), "harian") << w.index;
    }
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM grades WHERE class_id = '%1' AND subject_id = '%2'")
                      .arg(klass, subject)),
              "4");

    // Another kind: the fill-all dialog counts the column's fields and fills every one of them.
    click(find("typeSegment_uts"));
    waitIdle();
    EXPECT_EQ(screen->typeIndex(), 1);
    EXPECT_FALSE(find("harianStrip")->isVisible());
    EXPECT_EQ(scoreField(0)->hint(), "Uts");
    type(scoreField(0), "60");
    click(find("fillAllButton"));
    QDialog* dialog = toolkit::topDialog(&window);
    ASSERT_NE(dialog, nullptr);
    const int count = int(students.size());
    EXPECT_EQ(dialog->findChild<QLabel*>("fillAllLabel")->text(), "Label: Uts");
    EXPECT_EQ(dialog->findChild<QLabel*>("fillAllCounts")->text(),
              QStringLiteral("%1 siswa • 1 sudah terisi • %2 kosong").arg(count).arg(count - 1));
    auto* apply = dialog->findChild<QPushButton*>("confirmButton");
    click(apply); // an empty value keeps the dialog open
    EXPECT_EQ(toolkit::topDialog(&window), dialog);
    QTest::keyClicks(dialog->findChild<toolkit::TextField*>("fillAllValue")->lineEdit(), "80");
    click(apply);
    EXPECT_TRUE(ts::waitForNoDialog(&window));
    EXPECT_EQ(notice(), QStringLiteral("Nilai 80 diterapkan ke %1 siswa").arg(count));
    EXPECT_EQ(scoreField(0)->text(), "80");
    click(find("saveAction"));
    waitIdle();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FILTER (WHERE type = 'uts' AND score = 80) || '/' || count(*) FROM"
                                 " grades WHERE class_id = '%1' AND subject_id = '%2' AND label = 'Uts'")
                      .arg(klass, subject)),
              QStringLiteral("%1/%1").arg(count));
}

TEST_F(GradeBookTest, AddsAndDeletesDailyColumns)
{
    storeScore(0, "harian", "H1", 80);
    storeScore(0, "harian", "H3", 90);
    storeScore(1, "harian", "H3", 85);
    storeScore(2, "harian", "H10", 75);
    reload();
    EXPECT_EQ(screen->harianLabels(), QStringList({"H1", "H10", "H3"})); // as text
    EXPECT_EQ(screen->activeHarian(), "H1");

    // The next column follows the highest number there is.
    click(find("addHarianButton"));
    EXPECT_EQ(screen->harianLabels(), QStringList({"H1", "H10", "H3", "H11"}));
    EXPECT_EQ(screen->activeHarian(), "H11");
    EXPECT_EQ(scoreField(0)->text(), "");
    type(scoreField(0), "66");
    click(find("harianChip_H1"));
    EXPECT_EQ(scoreField(0)->text(), "80");
    click(find("harianChip_H11"));
    EXPECT_EQ(scoreField(0)->text(), "66"); // typed values stay while another column is shown

    // A long press on a chip asks to delete its column; confirming deletes its stored scores.
    auto* chip = find("harianChip_H3");
    ASSERT_NE(chip, nullptr);
    QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
    ts::settle(700); // the finger held down: a long press
    QTest::mouseRelease(chip, Qt::LeftButton, {}, chip->rect().center());
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Hapus Harian");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogMessage")->text(), "Hapus H3 dan semua nilainya?");
    EXPECT_EQ(screen->activeHarian(), "H11") << "the long press chose nothing";
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isDeleting() && !screen->harianLabels().contains("H3"); }));
    EXPECT_EQ(screen->harianLabels(), QStringList({"H1", "H10", "H11"}));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM grades WHERE class_id = '%1' AND subject_id = '%2' AND label"
                                 " = 'H3'")
                      .arg(klass, subject)),
              "0");
    EXPECT_EQ(stored(0, "H1"), "80.00") << "other columns keep their scores";

    // After a reload the deleted column stays gone, and the unsaved one is gone too.
    reload();
    EXPECT_EQ(screen->harianLabels(), QStringList({"H1", "H10"}));

    // With one column left, a long press offers nothing.
    sql(QStringLiteral("DELETE FROM grades WHERE label = 'H10' AND class_id = '%1'").arg(klass));
    reload();
    chip = find("harianChip_H1");
    QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
    ts::settle(700); // the finger held down: a long press
    QTest::mouseRelease(chip, Qt::LeftButton, {}, chip->rect().center());
    ts::settle(200); // time for a question, which must not come
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);
}

// A semester or year typed and not loaded (no Enter) changes where nothing is written: the scores
// go to the term whose scores are on screen, the contract to the term of the loaded recap.
TEST_F(GradeBookTest, WritesGoToTheLoadedTermNotToOneTypedAndNotLoaded)
{
    storeScore(0, "harian", "H1", 70);
    reload();
    const QString otherSemester = semester == "1" ? QStringLiteral("2") : QStringLiteral("1");
    const QString inTerm = QStringLiteral("class_id = '%1' AND subject_id = '%2' AND semester = %3 AND"
                                          " academic_year = '%4'")
                               .arg(klass, subject, semester, year);
    const QString elsewhere = QStringLiteral("class_id = '%1' AND subject_id = '%2' AND NOT (semester = %3 AND"
                                             " academic_year = '%4')")
                                  .arg(klass, subject, semester, year);
    const struct {
        const char* field;
        QString typed;
        QString loaded;
        int student;
        const char* score;
    } cases[] = {
        {"semesterField", otherSemester, semester, 1, "81.00"},
        {"yearField", QStringLiteral("2030/2031"), year, 2, "82.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* field = find<toolkit::TextField>(QString::fromLatin1(c.field));
        type(field, c.typed);
        type(scoreField(c.student), QString::fromLatin1(c.score).left(2));
        click(find("saveAction"));
        waitIdle();
        EXPECT_EQ(notice(), "Nilai tersimpan");
        EXPECT_EQ(sql(QStringLiteral("SELECT score FROM grades WHERE student_id = '%1' AND label = 'H1' AND %2")
                          .arg(students[c.student], inTerm)),
                  c.score);
        EXPECT_EQ(sql("SELECT count(*) FROM grades WHERE " + elsewhere), "0");
        EXPECT_EQ(scoreField(0)->text(), "70") << "the loaded term's scores stay on screen";
        type(field, c.loaded);
    }
    EXPECT_EQ(sql("SELECT count(*) FROM grades WHERE " + inTerm), "3");

    // The recap of the term on screen; its weights saved after another semester is typed.
    openSummaryTab();
    type(find<toolkit::TextField>("semesterField"), otherSemester);
    type(find<toolkit::TextField>("weightField_harian"), "40");
    type(find<toolkit::TextField>("weightField_uts"), "30");
    click(find("saveContractButton"));
    waitIdle();
    EXPECT_EQ(notice(), "Kontrak nilai disimpan (draft)");
    EXPECT_EQ(sql("SELECT weight_harian || ',' || weight_uts FROM grade_contracts WHERE " + inTerm), "40,30");
    EXPECT_EQ(sql("SELECT count(*) FROM grade_contracts WHERE " + elsewhere), "0");

    // Enter loads the typed term: its empty column, and nothing of the other term's.
    QTest::keyClick(find<toolkit::TextField>("semesterField")->lineEdit(), Qt::Key_Return);
    waitIdle();
    EXPECT_EQ(scoreField(0)->text(), "");
    EXPECT_EQ(find<toolkit::TextField>("weightField_harian")->text(), "50");
}

TEST_F(GradeBookTest, ContractDraftAndApproval)
{
    openSummaryTab();
    const struct {
        const char* kind;
        const char* weight;
    } defaults[] = {{"harian", "50"}, {"uts", "20"}, {"uas", "20"}, {"akhir", "10"}};
    for (const auto& d : defaults)
        EXPECT_EQ(find<toolkit::TextField>(QStringLiteral("weightField_") + d.kind)->text(), d.weight) << d.kind;
    EXPECT_EQ(labelText("contractBadge"), "Draft");
    EXPECT_EQ(labelText("weightTotal"), "Total: 100%");
    EXPECT_FALSE(find("weightTotalHint")->isVisible());
    EXPECT_TRUE(find("saveContractButton")->isEnabled());
    EXPECT_EQ(labelText("summaryEmptyText"), "Belum ada nilai");

    // A total other than 100 cannot be saved; the editor follows every keystroke.
    type(find<toolkit::TextField>("weightField_uts"), "30");
    EXPECT_EQ(labelText("weightTotal"), "Total: 110%");
    EXPECT_TRUE(find("weightTotalHint")->isVisible());
    EXPECT_FALSE(find("saveContractButton")->isEnabled());
    EXPECT_FALSE(find("approveContractButton")->isEnabled());
    type(find<toolkit::TextField>("weightField_harian"), "150");
    EXPECT_EQ(find<toolkit::TextField>("weightField_harian")->text(), "100");
    type(find<toolkit::TextField>("weightField_harian"), "40");
    EXPECT_EQ(labelText("weightTotal"), "Total: 100%");

    const QString row = QStringLiteral("SELECT %1 FROM grade_contracts WHERE class_id = '%2' AND subject_id = '%3'"
                                       " AND semester = %4 AND academic_year = '%5'");
    const auto contract = [&](const char* columns) {
        return sql(row.arg(QString::fromLatin1(columns), klass, subject, semester, year));
    };
    click(find("saveContractButton"));
    waitIdle();
    EXPECT_EQ(notice(), "Kontrak nilai disimpan (draft)");
    EXPECT_EQ(contract("concat_ws(',', weight_harian, weight_uts, weight_uas, weight_akhir, status)"),
              "40,30,20,10,draft");
    EXPECT_EQ(contract("approved_by"), QString());
    EXPECT_EQ(screen->contractId(), contract("id"));

    click(find("approveContractButton"));
    waitIdle();
    EXPECT_EQ(notice(), "Kontrak nilai disetujui — rekap menyesuaikan");
    EXPECT_EQ(labelText("contractBadge"), "Disetujui");
    EXPECT_TRUE(find("approvedNote")->isVisible());
    EXPECT_EQ(contract("status"), "disetujui");
    EXPECT_EQ(contract("approved_by"), teacher);
    EXPECT_EQ(contract("approved_at IS NOT NULL"), "t");
    shot("contract_approved");

    // A later draft save turns the badge back; the stored approval stays.
    click(find("saveContractButton"));
    waitIdle();
    EXPECT_EQ(labelText("contractBadge"), "Draft");
    EXPECT_FALSE(find("approvedNote")->isVisible());
    EXPECT_EQ(contract("status || ',' || approved_by"), QStringLiteral("draft,") + teacher);

    // The stored weights come back with the recap.
    type(find<toolkit::TextField>("weightField_akhir"), "0");
    reload();
    EXPECT_EQ(find<toolkit::TextField>("weightField_akhir")->text(), "10");
    EXPECT_EQ(screen->weights().value("uts"), 30);
}

// A reload asked for while the recap loads (F5: the body is behind the progress indicator) is not
// dropped and does not run beside the load: it runs after it and brings what changed meanwhile.
TEST_F(GradeBookTest, ARecapAskedForDuringALoadRunsAfterIt)
{
    // A contract of another year whose read the test holds back until the reload was asked for.
    const QString oldYear = QStringLiteral("2001/2002");
    storeScore(0, "uas", "Uas", 65, "2001-09-01", oldYear);
    sql(QStringLiteral("INSERT INTO grade_contracts (class_id, subject_id, semester, academic_year, weight_harian,"
                       " weight_uts, weight_uas, weight_akhir) VALUES ('%1', '%2', %3, '%4', 10, 20, 30, 40)")
            .arg(klass, subject, semester, oldYear));
    localbase().db().exec(
        QStringLiteral("CREATE FUNCTION public.held_back(year text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN"
                       " IF year = '%1' THEN PERFORM pg_advisory_xact_lock_shared(4242); END IF; RETURN true; END $$;"
                       "GRANT EXECUTE ON FUNCTION public.held_back(text) TO authenticated;"
                       "CREATE POLICY held_back ON public.grade_contracts AS RESTRICTIVE FOR SELECT TO authenticated"
                       " USING (public.held_back(academic_year));")
            .arg(oldYear));
    PGconn* holder = PQconnectdb(localbase().db().conninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK);
    PQclear(PQexec(holder, "SELECT pg_advisory_lock(4242)"));

    openSummaryTab();
    auto* yearField = find<toolkit::TextField>("yearField");
    type(yearField, oldYear);
    QTest::keyClick(yearField->lineEdit(), Qt::Key_Return); // the recap has its scores and waits on its contract
    ASSERT_TRUE(ts::waitUntil([&] {
        return sql("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname ="
                   " current_database()")
               != "0";
    }));
    storeScore(1, "harian", "H1", 88, "2001-09-02", oldYear);
    ts::pressKey(screen, Qt::Key_F5);
    EXPECT_TRUE(screen->isLoading());
    EXPECT_FALSE(find("refreshAction")->isEnabled());
    PQclear(PQexec(holder, "SELECT pg_advisory_unlock(4242)"));
    PQfinish(holder);
    // The held recap ends, then the one asked for runs and finds the score stored meanwhile.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->summaryGrades().size() == 2; }));
    for (const GradeModel& grade : screen->summaryGrades())
        EXPECT_EQ(grade.academicYear, oldYear) << grade.label.toStdString();
    EXPECT_EQ(screen->weights().value("akhir"), 40);
    EXPECT_EQ(find<toolkit::TextField>("weightField_akhir")->text(), "40");
    EXPECT_EQ(scoreField(1)->text(), "88") << "the sheet was loaded again as well";
    EXPECT_TRUE(find("refreshAction")->isEnabled());
}

// The first load cannot read the teacher's assignments, or the first class's students: the grade
// book shows why with "Coba Lagi", never the page of a teacher without assignments or of a class
// without students, and the retry brings the sheet once they can be read.
TEST_F(GradeBookTest, AFailedSheetLoadShowsItsReasonAndRetries)
{
    for (const char* table : {"teacher_assignments", "students"}) {
        SCOPED_TRACE(table);
        localbase().db().exec(QStringLiteral("REVOKE SELECT ON %1 FROM authenticated").arg(table));
        navigator->pushNamed(AppRoutes::guruMapelGrades);
        screen = qobject_cast<GuruMapelGradesScreen*>(navigator->currentPage());
        ASSERT_NE(screen, nullptr);
        const QString error = ts::waitForLoadError(screen);
        EXPECT_EQ(error, "Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.");
        EXPECT_EQ(notice(), error);
        EXPECT_FALSE(find("noAssignmentText")->isVisible());
        EXPECT_FALSE(find("noStudentsText")->isVisible());
        EXPECT_FALSE(screen->isLoading());
        QWidget* retry =
            ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("guru_mapel_grades_load_error_") + table);
        ASSERT_NE(retry, nullptr);

        localbase().db().exec(QStringLiteral("GRANT SELECT ON %1 TO authenticated").arg(table));
        click(retry);
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->students().isEmpty(); }));
        EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
        EXPECT_TRUE(find("gradeContent")->isVisible());
        ASSERT_NE(scoreField(0), nullptr);
        EXPECT_TRUE(scoreField(0)->isVisible());
    }
    window.resize(1366, 768);
    shot("sheet_1366");
    window.resize(400, 800);
    shot("sheet_400");

    // F5 loads the sheet again.
    storeScore(0, "harian", "H1", 91);
    const int begun = ts::loadsBegun(screen);
    ts::pressKey(screen, Qt::Key_F5);
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_EQ(scoreField(0)->text(), "91");
}

// The recap cannot be read: its tab shows why with "Coba Lagi" under the weight editor, never
// "Belum ada nilai", and the retry brings the recap.
TEST_F(GradeBookTest, AFailedRecapLoadShowsItsReasonAndRetries)
{
    storeScore(0, "harian", "H1", 80);
    localbase().db().exec(QStringLiteral("REVOKE SELECT ON grade_contracts FROM authenticated"));
    openSummaryTab();
    const QString error = ts::waitForLoadError(screen);
    EXPECT_TRUE(error.startsWith("Gagal memuat rekap: ")) << error.toStdString();
    EXPECT_EQ(notice(), error);
    EXPECT_FALSE(find("summaryEmptyText")->isVisible());
    EXPECT_TRUE(find("weightEditor")->isVisible());
    EXPECT_TRUE(find("semesterField")->isVisible()) << "the sheet's frame stays";
    EXPECT_TRUE(screen->summaryGrades().isEmpty());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("guru_mapel_grades_recap_error"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec(QStringLiteral("GRANT SELECT ON grade_contracts TO authenticated"));
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && find("gradeTable"); }));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_EQ(labelText("summaryCounts"), QStringLiteral("%1 siswa • 1 kolom nilai").arg(students.size()));
    EXPECT_TRUE(find("gradeTable")->isVisible());
}

TEST_F(GradeBookTest, ARefusedWriteIsReported)
{
    storeScore(1, "harian", "H1", 70);
    storeScore(1, "harian", "H2", 72);
    reload();
    // The class is taken from the teacher after the screen opened: the database refuses his writes.
    sql(QStringLiteral("DELETE FROM teacher_assignments WHERE user_id = '%1' AND class_id = '%2' AND subject_id = '%3';"
                       "UPDATE schedules SET teacher_id = NULL WHERE teacher_id = '%1' AND class_id = '%2' AND"
                       " subject_id = '%3'")
            .arg(teacher, klass, subject));
    type(scoreField(0), "70");
    click(find("saveAction"));
    waitIdle();
    EXPECT_EQ(notice(), "Gagal menyimpan: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    EXPECT_EQ(stored(0, "H1"), QString());
    EXPECT_EQ(scoreField(0)->text(), "70") << "the typed score stays for another try";

    // Deleting a column whose scores he may no longer change deletes nothing and says so.
    auto* chip = find("harianChip_H2");
    ASSERT_NE(chip, nullptr);
    QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
    ts::settle(700); // the finger held down: a long press
    QTest::mouseRelease(chip, Qt::LeftButton, {}, chip->rect().center());
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(toolkit::topDialog(&window)->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isDeleting(); }));
    EXPECT_EQ(notice(), "Gagal menghapus: nilai H2 tidak dapat dihapus");
    EXPECT_EQ(screen->harianLabels(), QStringList({"H1", "H2"}));
    EXPECT_EQ(stored(1, "H2"), "72.00");

    openSummaryTab();
    click(find("saveContractButton"));
    waitIdle();
    EXPECT_EQ(notice(), "Gagal menyimpan: Anda tidak memiliki akses untuk melakukan tindakan ini.");
    EXPECT_EQ(labelText("contractBadge"), "Draft");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM grade_contracts WHERE class_id = '%1'").arg(klass)), "0");
}

TEST_F(GradeBookTest, RecapAndItsWorkbook)
{
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingOpener> opener;

    storeScore(0, "harian", "H1", 80);
    storeScore(0, "harian", "H3", 90);
    storeScore(0, "uts", "Uts", 70);
    storeScore(0, "uas", "Uas", 60);
    storeScore(1, "uas", "Uas", 75);
    storeScore(2, "harian", "H2", 77.5);

    // Before the recap was loaded the export does nothing.
    click(find("exportAction"));
    EXPECT_EQ(notice(), "");
    EXPECT_TRUE(opener->openedFiles().isEmpty());

    openSummaryTab();
    EXPECT_EQ(labelText("summaryCounts"), QStringLiteral("%1 siswa • 5 kolom nilai").arg(students.size()));
    ASSERT_NE(find("gradeTable"), nullptr);
    shot("summary_tab");
    // The part columns' headers are the kind over its weight, both lines inside the header row.
    auto* table = find<ReportTable>("gradeTable");
    ASSERT_NE(table, nullptr);
    const int harian = 2 + 5 + 1; // after "#", "Nama", the five labels and "Rata² Harian"
    QFont bold = table->table()->font();
    bold.setBold(true);
    EXPECT_GE(table->cellRect(-1, harian).height(), 2 * QFontMetrics(bold).height());
    ts::saveGrab(table->table(), QStringLiteral("guru_mapel_grades_summary_table"));

    click(find("exportAction"));
    ASSERT_TRUE(ts::waitUntil([&] { return !opener->openedFiles().isEmpty(); }, 10000));
    const QString path = opener->openedFiles().first();
    EXPECT_EQ(notice(), QStringLiteral("File Excel tersimpan: ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const xlsx::WorkbookReader reader(file.readAll());
    const std::optional<xlsx::Sheet> sheet = reader.sheet(u"Rekap Nilai");
    ASSERT_TRUE(sheet.has_value());
    QStringList header;
    for (int column = 0; column < sheet->columnCount(); ++column)
        header << sheet->displayText(3, column);
    EXPECT_EQ(header, QStringList({"No", "NISN", "Nama", "H1", "H2", "H3", "Uts", "Uas", "Rata-rata", "Total"}));
    // One row per student in the class list's order: Ani's figures, a Uas score only, a half score
    // as stored (its average is that score), and a student without scores at 0.
    const auto rowOf = [&](int index) {
        QStringList cells;
        for (int column = 3; column < sheet->columnCount(); ++column)
            cells << sheet->displayText(4 + index, column);
        return cells;
    };
    EXPECT_EQ(rowOf(0), QStringList({"80", "-", "90", "70", "60", "85.0", "68.5"}));
    EXPECT_EQ(rowOf(1), QStringList({"-", "-", "-", "-", "75", "0.0", "15.0"}));
    EXPECT_EQ(rowOf(2), QStringList({"-", "77.5", "-", "-", "-", "77.5", "38.8"}));
    EXPECT_EQ(rowOf(3), QStringList({"-", "-", "-", "-", "-", "0.0", "0.0"}));
    EXPECT_EQ(sheet->displayText(4, 2), screen->students().first().fullName);
    EXPECT_EQ(sheet->rowCount(), 4 + students.size());
}

// Signing in through the login form as the subject teacher and opening the grade book by the drawer.
class GradeBookSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(GradeBookSignInTest, TheSubjectTeacherReachesTheGradeBookThroughTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
    signIn(kTeacher, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelDashboard; }, 30000))
        << navigator()->currentRouteName().toStdString();
    openFromDrawer(QStringLiteral("Nilai / Rapor"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::guruMapelGrades; }, 10000));
    auto* screen = qobject_cast<GuruMapelGradesScreen*>(currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
    EXPECT_FALSE(screen->assignments().isEmpty());
    EXPECT_FALSE(screen->students().isEmpty());
    auto* dropDown = screen->findChild<toolkit::DropDown*>(QStringLiteral("assignmentDropDown"));
    ASSERT_NE(dropDown, nullptr);
    const TeachingAssignmentModel first = screen->assignments().first();
    EXPECT_EQ(dropDown->currentText(), first.className + QStringLiteral(" • ") + first.subjectName);
}
