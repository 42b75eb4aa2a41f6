// Counselling service records written and chosen: the record's copy for another counsellor and
// the equality of offered persons, the three writes against the demo school (one transaction, so
// a failed save leaves the record and its links as they were; another counsellor's record
// refused; no session, no request), and the student picker's search, select-all, single choice
// and result order.
#include "models/bk_layanan_model.h"
#include "screens/shared/widgets/student_picker.h"
#include "services/bk_service.h"

#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "bk/bk_session.h"

#include "toolkit/async.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "widgets/search_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace ts = testing_support;
using localbase::testing::TestServer;

namespace {

TEST(BkLayananRecord, ACopyForAnotherCounsellorKeepsWhatIsWrittenAndTheStudents)
{
    BkLayananModel m;
    m.id = QStringLiteral("L1");
    m.bkId = QStringLiteral("old");
    m.jenisLayanan = QStringLiteral("perorangan");
    m.bentuk = QStringLiteral("individu");
    m.judul = QStringLiteral("Sering terlambat");
    m.jenisKasus = QStringLiteral("Disiplin");
    m.pihakTerlibat = {QStringLiteral("wali_kelas")};
    m.pihakOrang = {{QStringLiteral("wali_kelas"), QStringLiteral("u1"), QStringLiteral("Siti")}};
    m.tahap = 2;
    m.waktuTahap1 = QDateTime(QDate(2025, 1, 5), QTime(9, 0), QTimeZone(7 * 3600));
    m.createdAt = QDateTime::currentDateTimeUtc();
    m.studentIds = {QStringLiteral("s1")};
    m.studentNames = {QStringLiteral("Ahmad")};
    m.classIds = {QStringLiteral("7A")};
    const BkLayananModel copy = m.copyWith(QStringLiteral("new"));
    EXPECT_EQ(copy.bkId, "new");
    EXPECT_EQ(copy.id, "L1");
    QJsonObject expected = m.toMap();
    expected.insert(QStringLiteral("bk_id"), QStringLiteral("new"));
    EXPECT_EQ(copy.toMap(), expected);
    EXPECT_EQ(copy.studentIds, m.studentIds);
    EXPECT_EQ(copy.studentNames, m.studentNames);
    EXPECT_TRUE(copy.classIds.isEmpty());
    EXPECT_FALSE(copy.createdAt.has_value());
    // Nulls are written, and a stage time keeps its instant.
    EXPECT_TRUE(expected.value("catatan").isNull());
    EXPECT_TRUE(expected.value("waktu_tahap2").isNull());
    EXPECT_EQ(QDateTime::fromString(expected.value("waktu_tahap1").toString(), Qt::ISODateWithMs).toUTC(),
              QDateTime(QDate(2025, 1, 5), QTime(2, 0), Qt::UTC));

    EXPECT_EQ((PihakPerson{"u1", "Siti"}), (PihakPerson{"u1", "Siti Aminah"}));
    EXPECT_NE((PihakPerson{"u1", "Siti"}), (PihakPerson{"u2", "Siti"}));
}

class BkLayananWritesTest : public ts::BkSessionTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    QStringList studentsOf(const QString& className, int n)
    {
        QStringList ids;
        for (const QStringList& row : localbase().db().query(
                 "SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '" + className
                 + "' ORDER BY s.nis LIMIT " + QString::number(n)))
            ids << row.first();
        return ids;
    }
    // The record and its students as stored.
    QString stored(const QString& id)
    {
        return scalar("SELECT coalesce((SELECT concat_ws('|', bk_id, judul, jenis_kasus, tahap, (SELECT "
                      "string_agg(student_id::text, ',' ORDER BY student_id) FROM bk_layanan_siswa WHERE layanan_id "
                      "= l.id)) FROM bk_layanan l WHERE id = '"
                      + id + "'), 'gone')");
    }
    static BkLayananModel record(const QString& title)
    {
        BkLayananModel m;
        m.jenisLayanan = QStringLiteral("perorangan");
        m.bentuk = QStringLiteral("individu");
        m.judul = title;
        m.jenisKasus = QStringLiteral("Disiplin");
        m.bkId = QStringLiteral("");
        return m;
    }
};

TEST_F(BkLayananWritesTest, ARecordAndItsStudentsAreWrittenTogetherOrNotAtAll)
{
    TestServer& server = localbase();
    const QString counsellor = scalar("SELECT id FROM users WHERE email = 'bk@demo.wiramani.id'");
    const QString count = "SELECT count(*) FROM bk_layanan";
    const QString before = scalar(count);

    // No session: nothing is sent.
    BkService nobody(clientAs(server, QString()));
    try {
        ts::waitFor(nobody.createLayanan(record("Tanpa sesi"), studentsOf("7A", 1)));
        ADD_FAILURE() << "created without a session";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Exception: Sesi tidak valid");
    }
    EXPECT_EQ(scalar(count), before);

    BkService service(clientAs(server, QStringLiteral("bk@demo.wiramani.id")));
    const QStringList two = studentsOf("7A", 2);
    // An unknown student: neither the record nor any link stays.
    QStringList withUnknown = two;
    withUnknown << QStringLiteral("00000000-0000-0000-0000-000000000001");
    EXPECT_THROW(ts::waitFor(service.createLayanan(record("Tidak lengkap"), withUnknown)), std::exception);
    EXPECT_EQ(scalar(count), before);

    const QString id = ts::waitFor(service.createLayanan(record("Sering terlambat"), two));
    QStringList sorted = two;
    sorted.sort();
    EXPECT_EQ(stored(id), counsellor + "|Sering terlambat|Disiplin|1|" + sorted.join(','));

    struct Case {
        const char* what;
        QString email;
        QString title;
        std::optional<QString> kasus;
        QStringList students;
        QString after; // "" when refused and unchanged
    };
    ts::createStaff(server, QStringLiteral("bk2@sekolah.test"), QStringLiteral("Konselor Dua"), QStringLiteral("bk"));
    const QStringList three = studentsOf("7B", 3);
    QStringList sortedThree = three;
    sortedThree.sort();
    const QList<Case> cases = {
        {"an unknown student", "bk@demo.wiramani.id", "Diubah", std::nullopt, withUnknown, ""},
        {"another counsellor", "bk2@sekolah.test", "Diubah", std::nullopt, three, ""},
        {"its counsellor, the case cleared", "bk@demo.wiramani.id", "Diubah", std::nullopt, three,
         counsellor + "|Diubah|1|" + sortedThree.join(',')},
        {"no students", "bk@demo.wiramani.id", "Tanpa siswa", std::nullopt, {}, counsellor + "|Tanpa siswa|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString was = stored(id);
        BkLayananModel m = record(c.title);
        m.jenisKasus = c.kasus;
        BkService writer(clientAs(server, c.email, 100,
                                  c.email.endsWith("sekolah.test") ? QString::fromLatin1(ts::kStaffPassword)
                                                                   : QString::fromLatin1(ts::kDemoPassword)));
        bool failed = false;
        try {
            ts::waitFor(writer.updateLayanan(id, m, c.students));
        } catch (const std::exception& e) {
            failed = true;
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Exception: Gagal mengubah data: ")) << e.what();
        }
        EXPECT_EQ(failed, c.after.isEmpty());
        EXPECT_EQ(stored(id), c.after.isEmpty() ? was : c.after);
    }

    ts::waitFor(service.deleteLayanan(id));
    EXPECT_EQ(stored(id), "gone");
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_layanan_siswa WHERE layanan_id = '" + id + "'"), "0");
}

// ---- The student picker ---------------------------------------------------------------------------

class StudentPickerTest : public ts::ScreenTest<> {
protected:
    StudentPickerTest() { clickSettleMs = 50; }
    static StudentModel student(const QString& id, const QString& name, const QString& className)
    {
        StudentModel s;
        s.id = id;
        s.fullName = name;
        s.nis = "N" + id;
        if (id == "2")
            s.nisn = QStringLiteral("00222");
        s.className = className;
        return s;
    }
    QList<StudentModel> list() const
    {
        return {student("1", "Ahmad Fauzi", "7A"), student("2", "BUDI SANTOSO", "7A"), student("3", "Citra Ayu", "7B"),
                student("4", "Dedi Budiman", "7B")};
    }
    static QStringList ids(const QList<StudentModel>& students)
    {
        QStringList out;
        for (const StudentModel& s : students)
            out << s.id;
        return out;
    }
    static QStringList shownRows(StudentPickerDialog& d)
    {
        QStringList rows;
        for (QWidget* row : d.findChildren<QWidget*>(QStringLiteral("pickerRow")))
            if (!row->isHidden())
                rows << row->property("studentId").toString();
        return rows;
    }
    static void tick(StudentPickerDialog& d, const QString& id)
    {
        for (QWidget* row : d.findChildren<QWidget*>(QStringLiteral("pickerRow")))
            if (row->property("studentId") == id)
                row->findChild<toolkit::CheckBox*>()->click();
    }
};

TEST_F(StudentPickerTest, SearchSelectAllSingleChoiceAndTheResultInListOrder)
{
    StudentPickerDialog picker(list(), {QStringLiteral("9")}, false, &window);
    picker.show();
    auto* count = picker.findChild<QLabel*>(QStringLiteral("selectedCount"));
    auto* choose = picker.findChild<QPushButton*>(QStringLiteral("confirmButton"));
    auto* all = picker.findChild<toolkit::Button*>(QStringLiteral("selectAllButton"));
    EXPECT_EQ(count->text(), "1 dipilih") << "a preselected id of nobody listed still counts";
    EXPECT_EQ(choose->text(), "Pilih (1)");
    EXPECT_TRUE(picker.chosen().isEmpty());
    EXPECT_EQ(picker.findChildren<QLabel*>(QStringLiteral("pickerSubtitle")).at(1)->text(), "7A • 00222");
    EXPECT_EQ(picker.findChildren<QLabel*>(QStringLiteral("pickerSubtitle")).at(0)->text(), "7A • N1");

    struct Case {
        QString query;
        QStringList shown;
    };
    for (const Case& c : QList<Case>{{"budi", {"2", "4"}}, {"BUDI", {"2", "4"}}, {"7A", {}}, {"N1", {}},
                                     {" ayu", {"3"}}, {"", {"1", "2", "3", "4"}}}) {
        picker.findChild<SearchField*>(QStringLiteral("pickerSearch"))->setText(c.query);
        EXPECT_EQ(shownRows(picker), c.shown) << c.query.toStdString();
        EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("noMatchText"))->isHidden(), !c.shown.isEmpty());
        EXPECT_EQ(all->isEnabled(), !c.shown.isEmpty());
    }

    // Ticking under one search and another keeps both, in the list's order.
    picker.setQuery(QStringLiteral("citra"));
    tick(picker, "3");
    picker.setQuery(QStringLiteral("ahmad"));
    tick(picker, "1");
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "3"}));
    // Select-all works on the students shown; those hidden keep their state.
    picker.setQuery(QStringLiteral("budi"));
    EXPECT_EQ(all->text(), "Pilih Semua");
    click(all);
    EXPECT_EQ(all->text(), "Batal Pilih Semua");
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "2", "3", "4"}));
    click(all);
    EXPECT_EQ(ids(picker.chosen()), QStringList({"1", "3"}));
    EXPECT_EQ(count->text(), "3 dipilih");
    picker.setQuery(QString());
    ts::saveGrab(&picker, QStringLiteral("student_picker"));

    // Single choice: no select-all, a second tick replaces the first, unticking leaves none.
    StudentPickerDialog single(list(), {QStringLiteral("2")}, true, &window);
    EXPECT_EQ(single.findChild<QWidget*>(QStringLiteral("selectAllButton")), nullptr);
    tick(single, "4");
    EXPECT_EQ(ids(single.chosen()), QStringList({"4"}));
    tick(single, "4");
    EXPECT_TRUE(single.chosen().isEmpty());

    // The flow: "Pilih (0)" gives an empty list, "Batal" none.
    std::optional<std::optional<QList<StudentModel>>> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await showStudentPicker(&window, {}, {}, false); };
    toolkit::fireAndForget(run());
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_FALSE(inDialog(QStringLiteral("selectAllButton"))->isEnabled());
    click(inDialog(QStringLiteral("confirmButton")), 200);
    ASSERT_TRUE(ts::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->isEmpty());
    result.reset();
    toolkit::fireAndForget(run());
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    click(inDialog(QStringLiteral("cancelButton")), 200);
    ASSERT_TRUE(ts::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

} // namespace
