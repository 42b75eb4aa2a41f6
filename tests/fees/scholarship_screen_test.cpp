// The scholarship screen offscreen as the treasurer on the small fee school: the class filter from
// the loaded students, the search, the economic status written to the student's row (a refused
// write keeps its dialog open over the choice and the note), and the scholarship checks as a table
// (a fixed amount at the fee and above it, 100 and 101 percent, a class whose own fee is 0, nothing
// typed), a percentage typed with a decimal comma ("2,5"), and a refused save that keeps the form
// open with what was typed.
#include "config/routes.h"
#include "screens/bendahara/scholarship_screen.h"

#include "fee_school.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "localbase/testing/test_server.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"
#include "widgets/card_list.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace fee_school;

namespace {

class ScholarshipScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = kFeeSchool + QStringLiteral("UPDATE classes SET spp_amount = 0 WHERE name = '9C';");
        return o;
    }
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("bendahara@t.id"), QStringLiteral("Sri"),
                        QStringLiteral("bendahara"));
    }
    BendaharaScholarshipScreen* screen() const
    {
        return qobject_cast<BendaharaScholarshipScreen*>(navigator->currentPage());
    }
    const StudentModel& student(const QString& name) const
    {
        for (const StudentModel& s : screen()->students())
            if (s.fullName == name)
                return s;
        throw std::runtime_error("no such student");
    }
    // The button `button` ("scholarshipButton", "economicButton") on the card of `name`.
    QWidget* cardButton(const QString& name, const char* button) const
    {
        for (QLabel* label : screen()->findChildren<QLabel*>(QStringLiteral("studentName")))
            if (label->text() == name && label->isVisibleTo(screen()))
                for (QWidget* card = label->parentWidget(); card; card = card->parentWidget())
                    if (auto* found = card->findChild<QWidget*>(QString::fromLatin1(button)))
                        return found;
        return nullptr;
    }
    // Opens a student's dialog through the button on their card, as the treasurer does.
    void openFromCard(const QString& name, const char* button)
    {
        QWidget* found = cardButton(name, button);
        ASSERT_NE(found, nullptr) << name.toStdString();
        click(found);
    }
    void waitIdle()
    {
        ASSERT_TRUE(ts::waitUntil([&] { return screen() && !screen()->isLoading(); }, 8000));
    }
    // Opens the scholarship dialog of `name`, chooses the type, types the value and presses
    // "Simpan"; gives the notice, and closes a dialog left open.
    QString grant(const QString& name, int type, const QString& value)
    {
        openFromCard(name, "scholarshipButton");
        EXPECT_NE(ts::waitForDialog(&window), nullptr);
        ts::chooseEntryAt(inDialog<toolkit::DropDown>("typePicker"), type);
        QLineEdit* field = inDialog<toolkit::TextField>("valueField")->lineEdit();
        ts::typeInto(field, value);
        typed = field->text();
        click(inDialog<QAbstractButton>("confirmButton"));
        const QString shown = newNotice();
        if (dialog())
            click(inDialog<QAbstractButton>("cancelButton"));
        waitIdle();
        return shown;
    }
    QString typed;
};

TEST_F(ScholarshipScreenTest, ChecksEachDiscountAgainstTheFeeAndKeepsTheNewestActive)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaScholarship);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    auto* filter = screen()->findChild<toolkit::DropDown*>("classFilter");
    QStringList options;
    for (int i = 0; i < filter->count(); ++i)
        options << filter->comboBox()->itemText(i);
    EXPECT_EQ(options, QStringList({"Semua kelas", "7A (7)", "7B (7)", "9C (9)"}));
    auto* list = screen()->findChild<CardList*>();
    EXPECT_EQ(list->shownCount(), 7);
    QTest::keyClicks(screen()->findChild<toolkit::TextField*>("searchField")->lineEdit(), "7a");
    EXPECT_EQ(list->shownCount(), 3);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen()->findChild<toolkit::TextField*>("searchField"), "100"));
    EXPECT_EQ(list->shownCount(), 7); // NIS 1001 … 1007
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen()->findChild<toolkit::TextField*>("searchField"), ""));
    ts::chooseEntryAt(filter, 2);
    EXPECT_EQ(list->shownCount(), 2);
    ts::chooseEntryAt(filter, 0);

    const struct {
        const char* name;
        int type; // 0 persen, 1 nominal
        const char* value;
        const char* notice;
    } cases[] = {
        {"Budi Santoso", 1, "150001", "Nominal potongan (150.001) tidak boleh melebihi SPP (150.000)"},
        {"Budi Santoso", 1, "150000", "Beasiswa tersimpan"},
        {"Citra Dewi", 0, "101", "Persen potongan tidak boleh lebih dari 100%"},
        {"Citra Dewi", 0, "100", "Beasiswa tersimpan"},
        {"Fajar Nugroho", 1, "10000", "Atur dulu harga SPP jenjang siswa ini"},
        {"Fajar Nugroho", 0, "50", "Beasiswa tersimpan"},
        {"Dodi Pratama", 0, "", "Nilai potongan harus lebih dari 0"},
        {"Dodi Pratama", 1, "0", "Nilai potongan harus lebih dari 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grant(QString::fromUtf8(c.name), c.type, QString::fromLatin1(c.value)), QString::fromUtf8(c.notice))
            << c.name << " " << c.value;
    EXPECT_EQ(localbase().db().scalar("SELECT string_agg(s.full_name || ':' || b.type || ':' || b.value::bigint, ', ' "
                                      "ORDER BY s.full_name) FROM spp_scholarships b JOIN students s ON s.id = "
                                      "b.student_id WHERE b.active"),
              "Citra Dewi:persen:100, Fajar Nugroho:persen:50, budi santoso:nominal:150000");

    // A percentage takes decimals after a comma: "2,5" is two and a half percent, shown so again.
    EXPECT_EQ(grant("Eka Putri", 0, "2,5"), "Beasiswa tersimpan");
    EXPECT_EQ(typed, "2,5");
    EXPECT_EQ(localbase().db().scalar("SELECT b.value::text FROM spp_scholarships b JOIN students s ON s.id = "
                                      "b.student_id WHERE s.full_name = 'Eka Putri'"),
              "2.50");
    openFromCard("Eka Putri", "scholarshipButton");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>("valueField")->lineEdit()->text(), "2,5");
    click(inDialog<QAbstractButton>("cancelButton"));
    waitIdle();
    // Saved again, the current scholarship changes in place; removed, the student has none.
    EXPECT_EQ(grant("Eka Putri", 0, "30"), "Beasiswa tersimpan");
    EXPECT_EQ(localbase().db().scalar("SELECT count(*) || ':' || max(value)::bigint FROM spp_scholarships b JOIN "
                                      "students s ON s.id = b.student_id WHERE s.full_name = 'Eka Putri'"),
              "1:30");
    openFromCard("Eka Putri", "scholarshipButton");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog<QAbstractButton>("removeButton"));
    EXPECT_TRUE(noticeShows("Beasiswa dihapus"));
    waitIdle();
    EXPECT_FALSE(screen()->scholarshipFor(student("Eka Putri").id).has_value());

    // A refused save keeps the form open with what was typed; the next press stores it.
    localbase().db().exec("CREATE FUNCTION refuse_scholarship() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'beasiswa ditutup'; END $$; CREATE TRIGGER refuse_scholarship BEFORE "
                          "INSERT OR UPDATE ON spp_scholarships FOR EACH ROW EXECUTE FUNCTION refuse_scholarship();");
    openFromCard("Gita Ayu", "scholarshipButton");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    QTest::keyClicks(inDialog<toolkit::TextField>("valueField")->lineEdit(), "12,5");
    QTest::keyClicks(inDialog<toolkit::TextField>("sourceField")->lineEdit(), "Yayasan");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Gagal: beasiswa ditutup")) << notice().toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>("valueField")->lineEdit()->text(), "12,5");
    EXPECT_EQ(inDialog<toolkit::TextField>("sourceField")->lineEdit()->text(), "Yayasan");
    localbase().db().exec("DROP TRIGGER refuse_scholarship ON spp_scholarships");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Beasiswa tersimpan"));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(localbase().db().scalar("SELECT b.value::text || ' ' || b.source FROM spp_scholarships b JOIN students "
                                      "s ON s.id = b.student_id WHERE s.full_name = 'Gita Ayu'"),
              "12.50 Yayasan");
    waitIdle();

    // The economic status is written with its dialog open: Escape and a press beside the dialog
    // while the write runs leave it open; refused (late), it keeps the choice and the note under
    // the refusal; confirmed again, it closes, the student's row holds them and the card shows
    // them at once.
    const char* statusStored = "SELECT economic_status || '/' || coalesce(economic_note, '-') FROM students "
                               "WHERE nis = '1004'";
    localbase().db().exec("CREATE FUNCTION refuse_status() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM "
                          "pg_sleep(0.3); RAISE EXCEPTION 'status dikunci'; END $$; CREATE TRIGGER refuse_status "
                          "BEFORE UPDATE ON students FOR EACH STATEMENT EXECUTE FUNCTION refuse_status();");
    openFromCard("Dodi Pratama", "economicButton");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(inDialog<toolkit::DropDown>("statusPicker"), "Kurang Mampu"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("noteField"), " Yatim "));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_FALSE(inDialog<QAbstractButton>("cancelButton")->isEnabled()); // the write runs
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(dialog(), Qt::Key_Escape));
    ASSERT_NE(dialog(), nullptr);
    QTest::mouseClick(dialog()->parentWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(newNotice(), "Gagal: status dikunci");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->objectName(), "economicDialog");
    EXPECT_EQ(inDialog<toolkit::DropDown>("statusPicker")->currentText(), "Kurang Mampu");
    EXPECT_EQ(inDialog<toolkit::TextField>("noteField")->lineEdit()->text(), " Yatim ");
    EXPECT_TRUE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
    EXPECT_EQ(localbase().db().scalar(statusStored), "mampu/-");
    EXPECT_FALSE(student("Dodi Pratama").isKurangMampu());
    ts::saveGrab(&window, "economic_status_refused");
    localbase().db().exec("DROP TRIGGER refuse_status ON students");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Status ekonomi tersimpan"));
    EXPECT_TRUE(dialogClosed());
    EXPECT_EQ(localbase().db().scalar(statusStored), "kurang_mampu/Yatim");
    EXPECT_TRUE(student("Dodi Pratama").isKurangMampu());
    waitIdle();
    // Each card's status and discount as chips in their colours, its two buttons tinted.
    const struct {
        const char* name;
        const char* status;
        const char* statusColor;
        const char* discount;
    } chips[] = {
        {"Dodi Pratama", "Kurang Mampu", "#f57c00", nullptr},
        {"Citra Dewi", "Mampu", "#388e3c", "Potongan 100%"},
        {"Budi Santoso", "Mampu", "#388e3c", "Potongan Rp 150000"},
    };
    for (const auto& c : chips) {
        QWidget* card = nullptr;
        for (QWidget* w : screen()->findChildren<QWidget*>("studentCard"))
            if (w->property("studentId").toString() == student(QString::fromUtf8(c.name)).id)
                card = w;
        ASSERT_NE(card, nullptr) << c.name;
        auto* status = card->findChild<QLabel*>("statusChip");
        ASSERT_NE(status, nullptr) << c.name;
        EXPECT_EQ(status->text(), QString::fromUtf8(c.status));
        EXPECT_TRUE(status->styleSheet().startsWith(QStringLiteral("color: ") + c.statusColor)) << c.name;
        auto* discount = card->findChild<QLabel*>("discountChip");
        EXPECT_EQ(discount ? discount->text() : QString(), QString::fromUtf8(c.discount ? c.discount : "")) << c.name;
        // The orange heart and the green cap, as the theme draws those tones.
        EXPECT_EQ(toolkit::toneOf(card->findChild<QWidget*>("economicButton")), toolkit::Tone::Warning);
        EXPECT_EQ(toolkit::toneOf(card->findChild<QWidget*>("scholarshipButton")), toolkit::Tone::Success);
    }
    ts::saveGrab(&window, "scholarships");
}

// A discount in rupiah reads "Rp " inside its field, before the amount; a percentage has no prefix,
// and no "Rp" stands beside the field.
TEST_F(ScholarshipScreenTest, AnAmountDiscountIsTypedAfterItsRupiahPrefix)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::bendaharaScholarship);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    ASSERT_NO_FATAL_FAILURE(openFromCard("Eka Putri", "scholarshipButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* value = inDialog<toolkit::TextField>("valueField");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->prefixText(), "");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(inDialog<toolkit::DropDown>("typePicker"), "Nominal (Rp)"));
    ASSERT_TRUE(ts::waitUntil([&] { return value->prefixText() == "Rp "; }));
    for (QLabel* label : dialog()->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().trimmed() == "Rp") << "a bare Rp beside the field";
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(value->lineEdit(), "25000"));
    EXPECT_EQ(value->lineEdit()->text(), "25.000");
    ts::saveGrab(dialog(), "scholarship_amount_dialog");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(ts::waitUntil(
        [&] { return localbase().db().scalar("SELECT count(*) FROM spp_scholarships WHERE value = 25000") == "1"; }));
}

// Refused from the start, the list is its reason with "Coba Lagi", never "Belum ada siswa"; the
// retry lists the students, and F5 pressed while the refresh's load runs loads once more after
// it, with the search typed still applied.
TEST_F(ScholarshipScreenTest, AFailedFirstLoadShowsItsReasonAndAReloadDuringALoadRunsAfterIt)
{
    signIn(QStringLiteral("bendahara@t.id"), QString::fromLatin1(ts::kStaffPassword));
    localbase().db().exec("REVOKE SELECT ON spp_scholarships FROM authenticated");
    navigator->pushNamed(AppRoutes::bendaharaScholarship);
    ASSERT_NE(screen(), nullptr);
    const QString failure = ts::waitForLoadError(screen());
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen(), QStringLiteral("scholarship_refused"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON spp_scholarships TO authenticated");
    click(retry);
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    auto* list = screen()->findChild<CardList*>();
    EXPECT_EQ(list->shownCount(), 7);
    EXPECT_EQ(ts::shownRetryButton(screen()), nullptr);

    QTest::keyClicks(screen()->findChild<toolkit::TextField*>("searchField")->lineEdit(), "7a");
    const int before = ts::loadsBegun(screen());
    click(screen()->findChild<QWidget*>("refreshAction"));
    ASSERT_TRUE(screen()->isLoading());
    ts::pressKey(list, Qt::Key_F5);
    ASSERT_TRUE(ts::waitUntil([&] { return ts::loadsBegun(screen()) == before + 2 && !screen()->isLoading(); }));
    EXPECT_EQ(list->shownCount(), 3);
}

} // namespace
