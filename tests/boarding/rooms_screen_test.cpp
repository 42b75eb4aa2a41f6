// The supervisor's rooms and one room's students offscreen on the demo school: the rooms with their
// subtitles, the add dialog's class, search and "Pilih Semua", three chosen of whom one was placed
// in another room meanwhile (two added, then the warning), and taking a student out.
#include "config/routes.h"
#include "screens/musrif/musrif_rooms_screen.h"
#include "screens/musrif/room_students_screen.h"
#include "widgets/card_list.h"
#include "widgets/initial_avatar.h"

#include "app_support/layout_checks.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

QStringList cardTexts(const QWidget* page, const QString& card, const QString& title, const QString& subtitle)
{
    QStringList texts;
    for (QWidget* c : page->findChildren<QWidget*>(card)) {
        auto* t = c->findChild<QLabel*>(title);
        auto* s = c->findChild<QLabel*>(subtitle);
        texts << (t ? t->text() : QString()) + " | " + (s ? s->text() : QString());
    }
    return texts;
}

class RoomsScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    template <typename Screen> Screen* current()
    {
        Screen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<Screen*>(navigator->currentPage());
                return screen && !ts::loadingShown(screen) && screen->cards()->state() != CardList::State::Loading;
            },
            10000));
        return screen;
    }
};

TEST_F(RoomsScreenTest, HisRoomsOpenTheirStudentsWhoAreAddedWithTheConflictCheckAndTakenOut)
{
    signIn(QStringLiteral("musrif@demo.wiramani.id"));
    navigator->pushNamed(AppRoutes::musrifRooms);
    auto* rooms = current<MusrifRoomsScreen>();
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(cardTexts(rooms, "roomCard", "roomTitle", "roomSubtitle"),
              QStringList({"Kamar Umar bin Khattab | PA-02 • Putra • Kapasitas 24",
                           "Kamar Ali bin Abi Thalib | PA-03 • Putra • Kapasitas 16",
                           "Kamar Abu Bakar | PA-01 • Putra • Kapasitas 24"}));
    ts::saveGrab(&window, QStringLiteral("musrif_rooms"));
    RoomModel bare;
    bare.code = QString();
    bare.gender = QStringLiteral("X");
    EXPECT_EQ(MusrifRoomsScreen::roomSubtitle(bare), "Kapasitas 0");

    // The third room, empty.
    click(rooms->findChildren<QWidget*>(QStringLiteral("roomCard")).at(1));
    auto* room = current<RoomStudentsScreen>();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->room().code, "PA-03");
    EXPECT_TRUE(room->students().isEmpty());
    ASSERT_TRUE(ts::waitUntil([&] {
        return room->reloadChannel()->channel()
               && room->reloadChannel()->channel()->state() == supabase::ChannelState::Joined;
    }));

    // The dialog: a class, its boys without a room, searched and all chosen.
    const StudentModel first = [&] {
        for (const StudentModel& s : room->candidates())
            if (s.gender == QStringLiteral("L") && s.classId)
                return s;
        return StudentModel();
    }();
    ASSERT_FALSE(first.id.isEmpty());
    click(room->findChild<QWidget*>(QStringLiteral("addStudentButton")));
    QDialog* dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    auto* classes = dialog->findChild<toolkit::DropDown*>(QStringLiteral("classDropdown"));
    ASSERT_NE(classes, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->comboBox()->findData(*first.classId)));
    ts::runPosted(); // the list drawn before goes
    const int inClass = int(dialog->findChildren<toolkit::CheckBox*>(QStringLiteral("candidateBox")).size());
    ASSERT_GT(inClass, 2);
    ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("searchField")), first.fullName);
    ts::runPosted(); // the list drawn before goes
    EXPECT_LT(dialog->findChildren<toolkit::CheckBox*>(QStringLiteral("candidateBox")).size(), inClass);
    click(dialog->findChild<QPushButton*>(QStringLiteral("selectAllButton")));
    EXPECT_TRUE(ts::waitUntil([&] {
        return dialog->findChild<QPushButton*>(QStringLiteral("selectAllButton"))->text() == "Batal Pilih Semua";
    }));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("chosenCount"))->text().endsWith(" dipilih"));
    // Wide enough for a name and its number; a longer one is cut, the list never scrolls sideways.
    EXPECT_GE(dialog->width(), std::min(480, window.width() - 80));
    EXPECT_TRUE(ts::noSidewaysScroll(dialog->findChild<QScrollArea*>(QStringLiteral("candidateList"))));
    ts::saveGrab(dialog, QStringLiteral("musrif_room_add_dialog"));
    click(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")));
    ASSERT_TRUE(dialogClosed());

    // Three of the class ticked in the dialog; one of them is placed in another room meanwhile.
    click(room->findChild<QWidget*>(QStringLiteral("addStudentButton")));
    dialog = ts::waitForDialog(&window);
    ASSERT_NE(dialog, nullptr);
    classes = dialog->findChild<toolkit::DropDown*>(QStringLiteral("classDropdown"));
    ASSERT_NE(classes, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->comboBox()->findData(*first.classId)));
    QStringList chosen;
    while (chosen.size() < 3) {
        // The list is drawn again after every tick.
        toolkit::CheckBox* box = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            box = nullptr;
            for (toolkit::CheckBox* b : dialog->findChildren<toolkit::CheckBox*>(QStringLiteral("candidateBox")))
                if (b->isVisible() && !b->isChecked() && !chosen.contains(b->property("studentId").toString()))
                    return (box = b) != nullptr;
            return false;
        }));
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(box));
        chosen << box->property("studentId").toString();
        click(box);
        ASSERT_TRUE(ts::waitUntil([&] {
            return dialog->findChild<QLabel*>(QStringLiteral("chosenCount"))->text()
                   == QString::number(chosen.size()) + QStringLiteral(" dipilih");
        }));
    }
    // "Tambah (3)": a filled button with the add-person icon.
    auto* add = dialog->findChild<toolkit::Button*>(QStringLiteral("confirmButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Tambah (3)");
    EXPECT_EQ(add->kind(), toolkit::Button::Kind::Filled);
    EXPECT_EQ(add->materialIcon().name(), "person_add");
    localbase().db().exec(QStringLiteral("INSERT INTO student_rooms (student_id, room_id) SELECT '%1', id FROM rooms "
                                         "WHERE code = 'PA-02'")
                              .arg(chosen[1]));
    click(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("1 siswa berada di kamar \"Kamar Umar bin Khattab\" dengan "
                                           "musrif/musrifah \"Ustadz Fauzan Lubis\"\nData tidak bisa ditambahkan.")))
        << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return room->students().size() == 2; }, 10000));
    EXPECT_EQ(sql("SELECT count(*) FROM student_rooms sr JOIN rooms r ON r.id = sr.room_id WHERE r.code = 'PA-03'"),
              "2");
    // The dialog stayed open through the write; the two placed left it, the one refused stays
    // chosen for the user to see and mend.
    ASSERT_TRUE(ts::waitUntil([&] {
        return ts::openDialog(&window) == dialog
               && dialog->findChild<QLabel*>(QStringLiteral("chosenCount"))->text() == "1 dipilih";
    })) << "the dialog closed, or kept the placed students chosen";
    QStringList ticked;
    for (toolkit::CheckBox* b : dialog->findChildren<toolkit::CheckBox*>(QStringLiteral("candidateBox")))
        if (b->isChecked())
            ticked << b->property("studentId").toString();
    EXPECT_EQ(ticked, QStringList({chosen[1]}));
    for (toolkit::CheckBox* b : dialog->findChildren<toolkit::CheckBox*>(QStringLiteral("candidateBox")))
        EXPECT_FALSE(b->property("studentId") == chosen[0] || b->property("studentId") == chosen[2])
            << "a placed student is still offered";
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Tambah (1)");
    click(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")));
    ASSERT_TRUE(dialogClosed());
    ts::saveGrab(&window, QStringLiteral("musrif_room_students_warning"));
    // Each card leads with the name's first letter in capitals.
    const QList<QWidget*> studentCards = room->findChildren<QWidget*>(QStringLiteral("roomStudentCard"));
    ASSERT_EQ(studentCards.size(), 2);
    for (QWidget* card : studentCards) {
        auto* avatar = card->findChild<InitialAvatar*>(QStringLiteral("studentAvatar"));
        ASSERT_NE(avatar, nullptr);
        const QString name = card->findChild<QLabel*>(QStringLiteral("studentName"))->text();
        EXPECT_EQ(avatar->text(), name.left(1).toUpper()) << name.toStdString();
    }

    // Out again, after the question. The change feed may bring the row placed in the other room
    // late and draw the list anew: a button that goes away before the click is looked up again.
    QDialog* question = nullptr;
    for (int attempt = 0; attempt < 5 && !question; ++attempt) {
        const QList<QWidget*> buttons = room->findChildren<QWidget*>(QStringLiteral("removeStudentButton"));
        ASSERT_FALSE(buttons.isEmpty());
        const QPointer<QWidget> button = buttons.first();
        if (!ts::waitUntil([&] { return !button || (button->isVisible() && button->isEnabled()); }) || !button)
            continue;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        question = ts::waitForDialog(&window, 5000);
    }
    ASSERT_NE(question, nullptr);
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return room->students().size() == 1; }, 10000));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().endsWith(" dikeluarkan"); })) << notice().toStdString();
}

} // namespace
