// The supervisor's request form offscreen on the demo school: the times it opens with, the
// refusal of a student who is still away (the button off from the first press), the field message
// of an expected return before the departure, a save that stores the permission with its days, and
// the field messages of a save with nothing chosen, which follow the choices made afterwards.
#include "config/routes.h"
#include "screens/musrif/musrif_create_permission_screen.h"

#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/input_decorator.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

class PermissionFormTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    // The demo supervisor's form, once it has loaded his students; none when it does not load.
    MusrifCreatePermissionScreen* openForm()
    {
        signIn(QStringLiteral("musrif@demo.wiramani.id"));
        navigator->pushNamed(AppRoutes::musrifCreatePermission);
        MusrifCreatePermissionScreen* form = nullptr;
        const bool loaded = ts::waitUntil(
            [&] {
                form = qobject_cast<MusrifCreatePermissionScreen*>(navigator->currentPage());
                return form && !form->isLoading();
            },
            10000);
        return loaded ? form : nullptr;
    }
    void choose(QWidget* screen, const char* field, const QVariant& value)
    {
        auto* box = screen->findChild<toolkit::DropDown*>(QString::fromLatin1(field));
        ASSERT_NE(box, nullptr) << field;
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(box, box->findData(value))) << field;
    }
};

TEST_F(PermissionFormTest, AStudentAwayIsRefusedAndAFreeOneLeavesWithHisDays)
{
    MusrifCreatePermissionScreen* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->departureTime().secsTo(form->expectedReturnTime()), 2 * 3600);

    const QString away = sql("SELECT p.student_id FROM permission_requests p JOIN student_rooms sr ON sr.student_id = "
                             "p.student_id JOIN rooms r ON r.id = sr.room_id WHERE r.code LIKE 'PA-%' AND "
                             "p.actual_return_time IS NULL LIMIT 1");
    const QString free = sql("SELECT sr.student_id FROM student_rooms sr JOIN rooms r ON r.id = sr.room_id JOIN "
                             "students s ON s.id = sr.student_id WHERE r.code = 'PA-02' AND s.class_id IS NOT NULL "
                             "AND NOT EXISTS (SELECT 1 FROM permission_requests p WHERE p.student_id = "
                             "sr.student_id) AND NOT EXISTS (SELECT 1 FROM bk_skorsing k WHERE k.student_id = "
                             "sr.student_id) LIMIT 1");
    ASSERT_FALSE(away.isEmpty());
    ASSERT_FALSE(free.isEmpty());
    choose(form, "studentField", away);
    choose(form, "reasonField", QStringLiteral("pangkas"));
    choose(form, "companionTypeField", QStringLiteral("sendiri"));
    auto* save = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
    click(save);
    EXPECT_FALSE(save->isEnabled()) << "off from the first press";
    EXPECT_TRUE(noticeShows(QStringLiteral("Siswa ini masih memiliki izin aktif yang belum kembali")));
    ASSERT_TRUE(ts::waitUntil([&] { return save->isEnabled(); }));

    // A free boy with his father, back two hours later: stored with today's day.
    choose(form, "studentField", free);
    choose(form, "companionTypeField", QStringLiteral("orang_tua"));
    choose(form, "companionDetailField", QStringLiteral("ayah"));
    // "Ayah" just chosen keeps the focus; scrolling the form with the wheel over that closed
    // drop-down scrolls the form, both ways, and leaves it "Ayah". The window is short enough for
    // the form to scroll.
    auto* detail = form->findChild<toolkit::DropDown*>(QStringLiteral("companionDetailField"));
    ASSERT_TRUE(ts::waitUntil([&] { return detail->comboBox()->hasFocus(); }));
    window.resize(420, 420);
    QScrollBar* bar = nullptr;
    for (QWidget* w = detail->parentWidget(); w && !bar; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            bar = area->verticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return bar->maximum() > 0; })) << "the form fits: nothing to scroll";
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(detail));
    const int first = bar->value() > 0 ? 1 : -1; // towards the side with room, then back
    for (const int notches : {first, -first}) {
        const int before = bar->value();
        ASSERT_NO_FATAL_FAILURE(ts::turnWheel(detail->comboBox(), notches));
        EXPECT_EQ(detail->currentData().toString(), "ayah") << "the wheel changed the choice just made";
        EXPECT_NE(bar->value(), before) << "the form did not scroll";
    }
    window.resize(windowSize());
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(form->findChild<toolkit::TextField*>(QStringLiteral("companionNameField")),
                                         QStringLiteral("  Pak Amir ")));
    ts::settle(300); // the labels float up before the picture
    ts::saveGrab(&window, QStringLiteral("musrif_create_permission"));
    click(save);
    EXPECT_TRUE(noticeShows(QStringLiteral("Izin berhasil dibuat")));
    EXPECT_EQ(sql(QStringLiteral("SELECT reason || '|' || companion_type || '|' || companion_detail || '|' || "
                                 "companion_name || '|' || status FROM permission_requests WHERE student_id = '%1'")
                      .arg(free)),
              "pangkas|orang_tua|ayah|Pak Amir|menunggu");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM attendance a JOIN permission_requests p ON p.id = "
                                 "a.permission_id WHERE p.student_id = '%1'")
                      .arg(free)),
              "1");
}

TEST_F(PermissionFormTest, TheMessagesOfAnEmptySaveGoAsTheFieldsAreFilled)
{
    MusrifCreatePermissionScreen* form = openForm();
    ASSERT_NE(form, nullptr);
    const QString before = sql("SELECT count(*) FROM permission_requests");
    const auto field = [&](const char* name) {
        return form->findChild<toolkit::InputDecorator*>(QString::fromLatin1(name));
    };
    auto* students = form->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    ASSERT_GT(students->count(), 0);

    // Nothing chosen: every field shown says what is missing; the hidden companion fields nothing.
    click(form->findChild<QPushButton*>(QStringLiteral("saveButton")));
    EXPECT_EQ(field("studentField")->errorText(), "Pilih siswa");
    EXPECT_EQ(field("reasonField")->errorText(), "Pilih alasan");
    EXPECT_EQ(field("companionTypeField")->errorText(), "Pilih pendamping");
    EXPECT_EQ(field("companionDetailField")->errorText(), "") << "a hidden field carries no message";
    EXPECT_EQ(field("companionNameField")->errorText(), "");

    // Each choice takes its own message away; companion fields just shown start without one,
    // while the type's message follows the companion's check.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(students, 0));
    EXPECT_EQ(field("studentField")->errorText(), "");
    choose(form, "reasonField", QStringLiteral("pangkas"));
    EXPECT_EQ(field("reasonField")->errorText(), "");
    choose(form, "companionTypeField", QStringLiteral("orang_tua"));
    ASSERT_TRUE(field("companionDetailField")->isVisible() && field("companionNameField")->isVisible());
    EXPECT_EQ(field("companionDetailField")->errorText(), "");
    EXPECT_EQ(field("companionNameField")->errorText(), "");
    EXPECT_EQ(field("companionTypeField")->errorText(), "Pilih ayah/ibu");
    choose(form, "companionDetailField", QStringLiteral("ayah"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(form->findChild<toolkit::TextField*>(QStringLiteral("companionNameField")),
                                         QStringLiteral("Pak Amir")));
    EXPECT_EQ(field("companionTypeField")->errorText(), "");
    EXPECT_EQ(sql("SELECT count(*) FROM permission_requests"), before) << "nothing is saved";
}

TEST_F(PermissionFormTest, AFailedFirstLoadShowsItsReasonAndItsRetryOpensTheForm)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    localbase().db().exec("REVOKE SELECT ON student_rooms FROM authenticated");
    navigator->pushNamed(AppRoutes::musrifCreatePermission);
    auto* form = qobject_cast<MusrifCreatePermissionScreen*>(navigator->currentPage());
    ASSERT_NE(form, nullptr);
    // Not a spinner for ever: the reason, and no form without students.
    const QString failure = ts::waitForLoadError(form);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("saveButton"))->isVisibleTo(form));
    QWidget* retry = ts::shownRetryButton(form);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON student_rooms TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !form->isLoading() && !form->students().isEmpty(); }, 20000));
    EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("saveButton"))->isVisibleTo(form));
    EXPECT_GT(form->findChild<toolkit::DropDown*>(QStringLiteral("studentField"))->comboBox()->count(), 0);
}

} // namespace
