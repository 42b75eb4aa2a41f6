// The administrator's class, dormitory room and assignment screens against a signed-in
// administrator on the local backend: lists, the add and edit dialogs, deletions with their
// confirmation and the rows the backend holds afterwards, the one-class-per-homeroom-teacher rule,
// refused room capacities, refused loads, and the reloads after another client's change, never two
// loads side by side.
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "purnama_app.h"
#include "screens/admin/admin_manage_rooms_screen.h"
#include "screens/admin/admin_musrif_assignments_screen.h"
#include "screens/admin/admin_teacher_assignments_screen.h"
#include "screens/admin/manage_classes_screen.h"
#include "services/admin_service.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"

#include "app_support/app_sign_in.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The accounts come from createStaff, which is given no password in this file, so each sign-in
// with one of them uses this shared constant, both in the fixture's SetUp and through the sign-in
// form in the last test.
const QString kPassword = QString::fromLatin1(ts::kStaffPassword);

// Makes an SQL string literal by doubling each single quote and wrapping the result, so O'Neil
// becomes 'O''Neil'. The text is taken by value because replace() edits it in place. A null
// QString comes out as an empty literal, not as NULL, so the insert helpers pick NULL themselves
// before calling this.
QString sqlText(QString text) { return "'" + text.replace(QLatin1Char('\''), QStringLiteral("''")) + "'"; }

// Collects the label texts in the order findChildren walks the widget tree, and the tests compare
// that order with the expected sort order. Hidden labels are included, unlike in cards(), so after
// a change the tests wait for the card count or for a particular text before they compare a whole
// list.
QStringList labelTexts(const QWidget* root, const QString& name)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(name))
        texts << label->text();
    return texts;
}

// A screen standing in for the administrator's dashboard: a scaffold with the drawer.
QWidget* dashboardStandIn()
{
    auto* scaffold = new toolkit::Scaffold;
    scaffold->setBody(new QLabel(QStringLiteral("/admin/dashboard")));
    // The drawer is what the sign-in test needs from this page: openFromDrawer picks the class
    // entry there. The body label only makes the page recognisable.
    scaffold->setDrawer(new AppDrawer);
    return scaffold;
}

// Fixture for the screens opened directly on a navigator, without the sign-in form. Rows are
// seeded and checked with plain SQL through exec(), while the screens read and write as the
// signed-in administrator. That split lets a test revoke a right from the authenticated role and
// still count the stored rows itself.
class AdminClassesTest : public ts::ScreenTest<> {
protected:
    QSize windowSize() const override { return QSize(420, 820); }
    // The base SetUp runs first because the providers, the navigator and the auth object used
    // below come from it. The login is asserted last: a fatal failure in SetUp keeps GoogleTest
    // from running the test body, so no screen is tried without a session.
    void SetUp() override
    {
        ScreenTest::SetUp();
        providers.registerLazy<ClassProvider>();
        navigator->addRoute(AppRoutes::adminDashboard, [](const QVariant&) { return dashboardStandIn(); });

        adminId = ts::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Rahmat Hidayat"),
                                  QStringLiteral("admin"));
        ASSERT_TRUE(ts::waitFor(auth->login(QStringLiteral("admin@sekolah.test"), kPassword)));
    }

    // Opens `route` and waits until its first load has arrived.
    QWidget* open(const QString& route)
    {
        // Waits in two steps: for the first load to have arrived, then up to five seconds for the
        // loading display to go. A refused load also ends both waits, which the tests that revoke
        // SELECT before opening rely on. The checks are EXPECT because ASSERT macros cannot be
        // used in a function that returns a value.
        navigator->pushNamed(route);
        EXPECT_TRUE(ts::waitForFirstLoad(page()));
        EXPECT_TRUE(ts::waitUntil([this] { return !loadingShown(); }, 5000));
        return page();
    }
    // Starts the notifier and waits until its channel has joined.
    void startRealtime()
    {
        // The wait for the joined state matters because these tests change rows from outside the
        // screen and then expect a report; a change made before the channel has joined might go
        // unreported, and the test would then wait until its limit.
        realtime->start();
        ASSERT_TRUE(ts::waitUntil(
            [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; }));
    }
    // The free function has the same name and is hidden by this member inside the class, so the
    // call must be qualified; without that it would find this function, which takes no argument.
    bool loadingShown() const { return testing_support::loadingShown(page()); }
    // Asks the navigator on each call instead of keeping a pointer, so find(), cards() and the
    // waits follow whichever page is on top after a push or a pop.
    QWidget* page() const { return navigator->currentPage(); }
    // Searches the whole page below its root and returns null when no child has both the name and
    // the type. Hidden widgets are found too, so a test about the empty state has to check
    // isVisible() as well.
    template <typename T = QWidget> T* find(const QString& name) const { return page()->findChild<T*>(name); }
    QList<QWidget*> cards(const QString& name) const
    {
        // Counting visible widgets is how the tests learn that a list has been rebuilt. A card
        // scrolled outside the viewport still counts, because isVisible() does not consider
        // clipping, so the window's height does not limit the expected numbers.
        QList<QWidget*> shown;
        for (QWidget* w : page()->findChildren<QWidget*>(name))
            if (w->isVisible())
                shown << w;
        return shown;
    }
    // Presses a dialog's button and waits until the dialog has closed; what the screen does with
    // the answer comes after.
    void answer(const char* button)
    {
        // Checked before inDialog() is used, so a dialog that did not open gives a readable
        // failure. The button's object name is printed when the dialog stays open, which tells the
        // confirm, cancel and close-sheet calls apart.
        ASSERT_NE(dialog(), nullptr);
        click(inDialog<QPushButton>(QString::fromLatin1(button)));
        ASSERT_TRUE(dialogClosed()) << button;
    }
    // Confirms the open form, which writes while open, and waits for the refusal `text`: the form
    // stays open over what was typed, ready to be confirmed again.
    void refusedBy(const QString& text)
    {
        ASSERT_NE(dialog(), nullptr);
        click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
        // The notice is waited for before the dialog is looked at, because it marks the moment the
        // refusal has come back. Checked straight after the click, the form would still be open
        // even if the screen were about to close it.
        ASSERT_TRUE(noticeShows(text)) << notice().toStdString();
        ASSERT_NE(dialog(), nullptr) << "a refused form stays open";
        // The confirm button must be usable again after the refusal, since several tests go on to
        // press it a second time in this same form.
        EXPECT_TRUE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled());
    }
    // Clicks `control` and waits for the dialog it opens.
    void clickOpen(QWidget* control)
    {
        // An ASSERT inside a helper leaves only the helper, not the test that called it. Callers
        // therefore wrap this in ASSERT_NO_FATAL_FAILURE, so that a dialog that does not open
        // stops the test before inDialog() is dereferenced.
        click(control);
        ASSERT_NE(ts::waitForDialog(page()), nullptr);
    }
    // Presses the title bar's refresh button and waits until the list it reads again has arrived.
    void refresh()
    {
        // The count is taken before the click. Taken afterwards it could already include the load
        // that the click started, and the wait below would then be for one more load that nobody
        // asked for.
        const int before = ts::loadsBegun(page());
        click(find(QStringLiteral("refreshButton")));
        ASSERT_TRUE(ts::waitForLoadAfter(page(), before));
    }
    static void choose(toolkit::DropDown* field, const QString& text)
    {
        // Lets the callers pass the result of inDialog() unchecked: a field that is absent becomes
        // a test failure here and not a null dereference inside chooseEntry.
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(field, text));
    }
    static QStringList entries(toolkit::DropDown* field)
    {
        // Positions in this list are the drop-down's own indexes, with a "— Tidak ada —" entry
        // counted at 0 where there is one. An expected list therefore also shows which index
        // chooseEntryAt() and currentIndex() refer to.
        QStringList texts;
        for (int i = 0; i < field->count(); ++i)
            texts << field->comboBox()->itemText(i);
        return texts;
    }
    // Chooses `entry` in the menu of the class card `card`.
    void chooseInMenu(QWidget* card, const QString& entry)
    {
        ASSERT_NE(card, nullptr);
        // chooseInPopup hands back the texts it found in the menu, so each use of this helper also
        // checks that the card offers these four entries in this order, whichever one is chosen.
        EXPECT_EQ(ts::chooseInPopup(page(), card->findChild<QWidget*>(QStringLiteral("classMenuButton")), entry),
                  QStringList({"Edit", "Tentukan Wali Kelas", "Lihat Siswa", "Hapus"}));
        ASSERT_NE(ts::waitForDialog(page()), nullptr) << "the entry opens its dialog";
    }
    QWidget* cardTitled(const QString& cardName, const QString& titleName, const QString& title) const
    {
        // Goes through the visible cards and returns the first whose title label matches exactly,
        // or null. The title includes the code in brackets for classes, so a class without a code
        // is looked up as "Tahfidz ()". Because null means "not there yet", the result can also
        // serve as a wait condition.
        for (QWidget* card : cards(cardName)) {
            auto* label = card->findChild<QLabel*>(titleName);
            if (label && label->text() == title)
                return card;
        }
        return nullptr;
    }
    void shot(const QString& name)
    {
        ts::settle(300); // the fields' labels have floated
        ts::saveGrab(&window, name);
    }

    // Returns a single value as text, which is why the seeding statements end in RETURNING id: the
    // helper then hands back the new row's id for later queries. Comparisons are made on strings
    // for the same reason, for instance a count against "0".
    QString exec(const QString& sql) { return localbase().db().scalar(sql); }
    // The grade goes into the statement as it stands, so callers pass digits or leave the default
    // NULL. A null code becomes NULL, but an empty non-null one would be stored as an empty
    // string; for the teacher, empty is enough to mean NULL. With just a name and QString(), the
    // values are ('Tahfidz', NULL, NULL, NULL).
    QString insertClass(const QString& name, const QString& code, const QString& grade = QStringLiteral("NULL"),
                        const QString& teacher = {})
    {
        return exec(QStringLiteral("INSERT INTO public.classes (name, code, grade, wali_kelas_id) VALUES (%1, %2, %3, "
                                   "%4) RETURNING id")
                        .arg(sqlText(name), code.isNull() ? QStringLiteral("NULL") : sqlText(code), grade,
                             teacher.isEmpty() ? QStringLiteral("NULL") : sqlText(teacher)));
    }
    QString insertRoom(const QString& name, const QString& code, const QString& gender, int capacity)
    {
        // The three texts are filled in one arg() call and the number in a second, because the
        // overload with several arguments takes strings only; the second call fills the lowest
        // marker left, %4. Gender is passed as stored, so a test can seed a value that the form
        // does not offer.
        return exec(QStringLiteral("INSERT INTO public.rooms (name, code, gender, capacity) VALUES (%1, %2, %3, %4) "
                                   "RETURNING id")
                        .arg(sqlText(name), code.isNull() ? QStringLiteral("NULL") : sqlText(code),
                             gender.isNull() ? QStringLiteral("NULL") : sqlText(gender))
                        .arg(capacity));
    }
    QString insertSubject(const QString& name)
    {
        return exec(QStringLiteral("INSERT INTO public.subjects (name) VALUES (%1) RETURNING id").arg(sqlText(name)));
    }
    // Another signed-in administrator's backend client.
    std::unique_ptr<supabase::SupabaseClient> otherAdmin()
    {
        // Creates the account on each call, and the address is fixed, so a test calls this once.
        // The client it returns has its own session and writes as a second user, which makes its
        // changes reach the open screen from outside.
        ts::createStaff(localbase(), QStringLiteral("admin2@sekolah.test"), QStringLiteral("Admin Kedua"),
                        QStringLiteral("admin"));
        return ts::signedInClient(localbase(), otherSessions, QStringLiteral("admin2@sekolah.test"));
    }

    // A fixture member and not a local of otherAdmin(), so the credential store outlives the
    // client that was signed in with it, which tests hold in a local variable. It also keeps the
    // second session apart from the first administrator's.
    platform::MemoryCredentialStore otherSessions;
    QString adminId;
};

// ---- Classes -----------------------------------------------------------------------------------

TEST_F(AdminClassesTest, ClassesAreListedCreatedEditedAndDeletedAfterConfirmation)
{
    const QString teacher = ts::createStaff(localbase(), QStringLiteral("wali@sekolah.test"),
                                            QStringLiteral("Siti Aminah"), QStringLiteral("wali_kelas"));
    // Seeded in the order 12, 10, no grade, so the expected list of 10, 12, no grade can only come
    // from sorting and not from the order of insertion.
    insertClass(QStringLiteral("XII IPA"), QStringLiteral("12A"), QStringLiteral("12"));
    insertClass(QStringLiteral("X IPA"), QStringLiteral("10A"), QStringLiteral("10"), teacher);
    insertClass(QStringLiteral("Tahfidz"), QString());
    open(AppRoutes::adminClasses);
    ASSERT_EQ(cards(QStringLiteral("classCard")).size(), 3);
    EXPECT_EQ(labelTexts(page(), QStringLiteral("classTitle")),
              QStringList({"X IPA (10A)", "XII IPA (12A)", "Tahfidz ()"}))
        << "by grade, a class without a grade last; no code shows ()";
    // A class without a teacher shows a dash, while a class without a grade drops the whole
    // "Jenjang" part, separator included, instead of showing a dash there.
    EXPECT_EQ(labelTexts(page(), QStringLiteral("classSubtitle")),
              QStringList({"Wali Kelas: Siti Aminah • Jenjang: 10", "Wali Kelas: - • Jenjang: 12", "Wali Kelas: -"}));
    shot(QStringLiteral("admin_classes_list"));

    // Create: a class with a grade and no homeroom teacher.
    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addClassButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tambah Kelas");
    auto* grade = inDialog<toolkit::DropDown>(QStringLiteral("gradeField"));
    // Index 0 stands for no grade and is where a new class starts; the entries after it run from 7
    // to 12. Choosing "Kelas 7" must store the number 7, which the query after the successful save
    // confirms.
    EXPECT_EQ(entries(grade),
              QStringList({"— Tidak ada —", "Kelas 7", "Kelas 8", "Kelas 9", "Kelas 10", "Kelas 11", "Kelas 12"}));
    EXPECT_EQ(grade->currentIndex(), 0);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("VII A")));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("codeField")), QStringLiteral("7A")));
    choose(grade, QStringLiteral("Kelas 7"));
    shot(QStringLiteral("admin_classes_form"));
    // Refused by the database, the form stays open over its values; allowed, the same form stores.
    exec("REVOKE INSERT ON public.classes FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(refusedBy("Gagal menambah data: Anda tidak memiliki akses untuk melakukan tindakan ini."));
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("nameField"))->text(), "VII A");
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("codeField"))->text(), "7A");
    EXPECT_EQ(grade->currentText(), "Kelas 7");
    // The refusal text alone would not prove that nothing was written, so the table is checked
    // too, before the right is given back.
    EXPECT_EQ(exec("SELECT count(*) FROM public.classes WHERE code = '7A'"), "0");
    exec("GRANT INSERT ON public.classes TO authenticated");
    // Nothing is typed again between the refusal and this press. The row compared below can
    // therefore match only if the form kept its name, code and grade and sent them a second time.
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Kelas berhasil dibuat"));
    // All columns are joined into one text so that a single comparison covers the row. Each
    // nullable column goes through coalesce because joining NULL with || makes the whole result
    // NULL, which would hide the values of the other columns.
    EXPECT_EQ(exec("SELECT name || '|' || code || '|' || grade || '|' || coalesce(wali_kelas_id::text, 'null') || '|' "
                   "|| coalesce(spp_amount::text, 'null') FROM public.classes WHERE code = '7A'"),
              "VII A|7A|7|null|null");
    // The notice and the rebuilt list are separate events, so the fourth card is waited for before
    // the first title is read. Grade 7 sorts ahead of 10, which puts the new class at the top.
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 4; }));
    EXPECT_EQ(labelTexts(page(), QStringLiteral("classTitle")).first(), "VII A (7A)");

    // The card's menu draws its delete in red.
    EXPECT_EQ(ts::popupEntryTones(page(), cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"),
                                                     QStringLiteral("XII IPA (12A)"))
                                              ->findChild<QWidget*>(QStringLiteral("classMenuButton"))),
              QStringList({"Edit", "Tentukan Wali Kelas", "Lihat Siswa", "Hapus:danger"}));
    // Edit: the form starts from the class; "— Tidak ada —" stores no grade.
    chooseInMenu(cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"), QStringLiteral("XII IPA (12A)")),
                 QStringLiteral("Edit"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Edit Kelas");
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("nameField"))->text(), "XII IPA");
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("gradeField"))->currentText(), "Kelas 12");
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("XII IPS")));
    choose(inDialog<toolkit::DropDown>(QStringLiteral("gradeField")), QStringLiteral("— Tidak ada —"));
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Kelas berhasil diperbarui"));
    // The row is found by its code, which this edit leaves alone, since the name has just changed.
    // Choosing the entry at index 0 must write NULL over the stored 12, not leave it as it was.
    EXPECT_EQ(exec("SELECT name || '|' || coalesce(grade::text, 'null') FROM public.classes WHERE code = '12A'"),
              "XII IPS|null");

    // A stored grade outside 7 to 12 shows no choice, and saving without one keeps it.
    const QString alumni = insertClass(QStringLiteral("Alumni"), QStringLiteral("AL"), QStringLiteral("13"));
    // The row was inserted by SQL, and this test does not start the notifier, so nothing tells the
    // screen about it. Loading the provider directly brings the fifth card into the list.
    ts::waitFor(toolkit::read<ClassProvider>().loadClasses());
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 5; }));
    chooseInMenu(cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"), QStringLiteral("Alumni (AL)")),
                 QStringLiteral("Edit"));
    // No selection (-1) has to stay distinct from "— Tidak ada —" at index 0. The stored 13
    // matches no entry; had the form fallen back to index 0, the save below would have cleared the
    // grade, but it must still read 13 beside the new code.
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("gradeField"))->currentIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("codeField")), QStringLiteral("ALM")));
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Kelas berhasil diperbarui"));
    EXPECT_EQ(
        exec(QStringLiteral("SELECT code || '|' || grade FROM public.classes WHERE id = %1").arg(sqlText(alumni))),
        "ALM|13");
    // The extra class is taken out again and the provider reloaded, so the deletion part below
    // starts from four cards and ends with three.
    localbase().db().exec(QStringLiteral("DELETE FROM public.classes WHERE id = %1").arg(sqlText(alumni)));
    ts::waitFor(toolkit::read<ClassProvider>().loadClasses());

    // Delete: "Batal" keeps the class, "Hapus" removes its row together with its students.
    const QString tahfidz = exec("SELECT id FROM public.classes WHERE name = 'Tahfidz'");
    // Gives the class a student, so that the warning in the dialog can be checked against the
    // database: after the confirmed deletion, neither the class row nor this student row may
    // remain.
    exec(QStringLiteral("INSERT INTO public.students (nis, full_name, class_id) VALUES ('900', 'Ahmad', %1) "
                        "RETURNING id")
             .arg(sqlText(tahfidz)));
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 4; }));
    QWidget* card = cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"), QStringLiteral("Tahfidz ()"));
    chooseInMenu(card, QStringLiteral("Hapus"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Hapus Kelas");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(),
              "Yakin ingin menghapus \"Tahfidz\"? Semua siswa di kelas ini juga akan terhapus.");
    shot(QStringLiteral("admin_classes_delete"));
    answer("cancelButton");
    // Read after the dialog has closed, so a cancel that deleted anyway would show up here. The
    // same dialog is then opened afresh for the confirmed deletion.
    EXPECT_EQ(exec("SELECT count(*) FROM public.classes WHERE name = 'Tahfidz'"), "1");
    chooseInMenu(cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"), QStringLiteral("Tahfidz ()")),
                 QStringLiteral("Hapus"));
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Kelas berhasil dihapus"));
    EXPECT_EQ(exec("SELECT count(*) FROM public.classes WHERE name = 'Tahfidz'"), "0");
    EXPECT_EQ(exec("SELECT count(*) FROM public.students WHERE nis = '900'"), "0");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 3; }));
}

// Covers the one-class rule at two levels. The picker marks a teacher who is already taken and the
// form refuses that choice; afterwards the provider is called directly, past the picker, to show
// that the database refuses as well. The second class goes from no teacher to one and back to none
// in between.
TEST_F(AdminClassesTest, AHomeroomTeacherLeadsOneClassOnlyThePickerMarksAndRefusesTakenTeachers)
{
    const QString siti = ts::createStaff(localbase(), QStringLiteral("siti@sekolah.test"),
                                         QStringLiteral("Siti Aminah"), QStringLiteral("wali_kelas"));
    // A subject teacher who also leads a class is a candidate too.
    const QString budi =
        ts::createStaff(localbase(), QStringLiteral("budi@sekolah.test"), QStringLiteral("Budi Santoso"),
                        QStringLiteral("guru_mapel"), {QStringLiteral("wali_kelas")});
    // Has the subject-teacher role alone and so must not be offered: the expected picker entries
    // below leave this account out, while the one with the additional homeroom role is listed.
    ts::createStaff(localbase(), QStringLiteral("guru@sekolah.test"), QStringLiteral("Guru Saja"),
                    QStringLiteral("guru_mapel"));
    insertClass(QStringLiteral("VII A"), QStringLiteral("7A"), QStringLiteral("7"), siti);
    const QString viiB = insertClass(QStringLiteral("VII B"), QStringLiteral("7B"), QStringLiteral("7"));
    open(AppRoutes::adminClasses);
    ASSERT_EQ(cards(QStringLiteral("classCard")).size(), 2);

    // Opens the dialog for the second class and returns its drop-down, or null if the field has
    // not appeared within ten seconds. It is called again for each round, because the field of a
    // closed dialog cannot be used for the next one.
    const auto openPicker = [&] {
        chooseInMenu(
            cardTitled(QStringLiteral("classCard"), QStringLiteral("classTitle"), QStringLiteral("VII B (7B)")),
            QStringLiteral("Tentukan Wali Kelas"));
        // The dialog waits for the candidates' first read when it is still running.
        ts::waitUntil([&] { return inDialog<toolkit::DropDown>(QStringLiteral("waliKelasField")) != nullptr; }, 10000);
        return inDialog<toolkit::DropDown>(QStringLiteral("waliKelasField"));
    };
    toolkit::DropDown* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Sorted by name after the empty choice, so the teacher who already leads a class sits at
    // index 2. The entry carries that class's name as a suffix and can still be selected; the
    // refusal comes on confirming.
    EXPECT_EQ(entries(picker), QStringList({"— Tidak ada —", "Budi Santoso (budi@sekolah.test)",
                                            "Siti Aminah (siti@sekolah.test) — Wali Kelas VII A"}));
    EXPECT_EQ(picker->currentIndex(), 0);
    shot(QStringLiteral("admin_classes_homeroom_picker"));

    // A teacher who already leads another class is refused, nothing is written and the form stays
    // open for another choice.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(picker, 2));
    ASSERT_NO_FATAL_FAILURE(refusedBy("Guru ini sudah menjadi wali kelas lain"));
    // The class must still have no teacher; coalesce turns the NULL into a text that can be
    // compared.
    EXPECT_EQ(exec(QStringLiteral("SELECT coalesce(wali_kelas_id::text, 'null') FROM public.classes WHERE id = %1")
                       .arg(sqlText(viiB))),
              "null");

    // The pointer taken before the refusal is still good because the form stayed open, so the
    // second choice is made in the very same field.
    choose(picker, QStringLiteral("Budi Santoso (budi@sekolah.test)"));
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Wali kelas berhasil ditentukan"));
    EXPECT_EQ(exec(QStringLiteral("SELECT wali_kelas_id FROM public.classes WHERE id = %1").arg(sqlText(viiB))), budi);
    ASSERT_TRUE(ts::waitUntil([&] {
        return labelTexts(page(), QStringLiteral("classSubtitle")).contains("Wali Kelas: Budi Santoso • Jenjang: 7");
    }));

    // The picker starts at the current teacher; "— Tidak ada —" clears the class's teacher.
    picker = openPicker();
    EXPECT_EQ(picker->currentText(), "Budi Santoso (budi@sekolah.test)");
    choose(picker, QStringLiteral("— Tidak ada —"));
    answer("confirmButton");
    ASSERT_TRUE(noticeShows("Wali kelas berhasil ditentukan"));
    EXPECT_EQ(exec(QStringLiteral("SELECT coalesce(wali_kelas_id::text, 'null') FROM public.classes WHERE id = %1")
                       .arg(sqlText(viiB))),
              "null");

    // The database refuses a second class for one teacher whoever writes it; the state keeps the
    // guarded text and the list as it was.
    auto& classes = toolkit::read<ClassProvider>();
    // The class has no teacher at this point, having been cleared through the picker, so what is
    // refused is the teacher's second class and not the replacement of another teacher. The
    // provider's error names the class already led, which the picker's shorter refusal does not.
    EXPECT_FALSE(ts::waitFor(classes.updateClass(viiB, QJsonObject{{QStringLiteral("wali_kelas_id"), siti}})));
    ASSERT_TRUE(classes.error().has_value());
    EXPECT_EQ(*classes.error(), "Gagal mengubah data: Guru ini sudah menjadi wali kelas VII A");
    // Exactly one row may name this teacher: the first class keeps its teacher, and the refused
    // update has added no second one.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM public.classes WHERE wali_kelas_id = %1").arg(sqlText(siti))),
              "1");
}

// Checks that an open class list picks up a row written by a different client without any key or
// button being pressed, and then that the student sheet sorts and formats the rows it reads.
TEST_F(AdminClassesTest, TheClassListFollowsAnotherClientsChangesAndShowsAClassesStudents)
{
    // Joined before the screen opens and before the other client writes, so the insert below falls
    // within the time in which changes are reported.
    startRealtime();
    open(AppRoutes::adminClasses);
    ASSERT_NE(find(QStringLiteral("emptyState")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), "Belum ada kelas");
    shot(QStringLiteral("admin_classes_empty"));

    // The service below works through this client, so the client is declared first and is
    // destroyed after it.
    std::unique_ptr<supabase::SupabaseClient> other = otherAdmin();
    AdminService otherService(*other);
    ClassModel created;
    created.name = QStringLiteral("VIII C");
    created.code = QStringLiteral("8C");
    created.grade = 8;
    ts::waitFor(otherService.createClass(created));
    // No refresh is pressed in this test, so the card can only come from the reported change. The
    // limit is longer than elsewhere because the report has to travel through the channel and the
    // list then has to be read again.
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 1; }, 8000))
        << "the insert reached the notifier and the screen reloaded";
    EXPECT_EQ(labelTexts(page(), QStringLiteral("classTitle")), QStringList({"VIII C (8C)"}));

    // The students of the class, in a sheet; a student without a NISN shows the NIS.
    const QString classId = exec("SELECT id FROM public.classes WHERE code = '8C'");
    exec(QStringLiteral("INSERT INTO public.students (nis, nisn, full_name, class_id) VALUES ('101', '0012345678', "
                        "'zahra putri', %1), ('102', NULL, 'Ali Akbar', %1) RETURNING id")
             .arg(sqlText(classId)));
    chooseInMenu(cards(QStringLiteral("classCard")).first(), QStringLiteral("Lihat Siswa"));
    QDialog* sheet = dialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "studentSheet");
    // Written with the same integer arithmetic as a plain 70 percent: for the fixture's window
    // height of 820 it gives 820 * 7 / 10 = 574.
    EXPECT_EQ(sheet->height(), window.height() * 7 / 10) << "the sheet opens at 70 % of the window";
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), "Siswa Kelas VIII C");
    // The rows were inserted in the opposite order and one name in lower case, so this covers both
    // the sorting by name and the capitals added for display.
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("studentName")), QStringList({"Ali Akbar", "Zahra Putri"}));
    // In the same order as the names: the first student has a NULL nisn, so the nis 102 stands in
    // under the NISN caption, while the second keeps the leading zeros, which a numeric conversion
    // would drop.
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("studentNumber")), QStringList({"NISN: 102", "NISN: 0012345678"}));
    shot(QStringLiteral("admin_classes_students"));
    answer("closeSheetButton");
    EXPECT_TRUE(dialogClosed());
}

// Follows three loads by their count: the first refused, the second allowed, the third refused
// again. The list has to be empty after the first, filled by the second and left untouched by the
// third.
TEST_F(AdminClassesTest, ARefusedClassLoadIsANoticeOverTheListAsItWas)
{
    auto& classes = toolkit::read<ClassProvider>();
    // The first load refused: the notice, the empty list, and no load after it.
    exec("REVOKE SELECT ON public.classes FROM authenticated");
    // The cast gives access to loads(), whose counter shows how many reads have begun; the widgets
    // alone could not tell a silent retry from no retry.
    auto* screen = qobject_cast<ManageClassesScreen*>(open(AppRoutes::adminClasses));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); }, 5000)) << notice().toStdString();
    ASSERT_TRUE(classes.error().has_value());
    // The notice has to be the provider's own error behind a fixed prefix, which ties what the
    // user sees to the state other code can read.
    EXPECT_EQ(notice(), "Gagal: " + *classes.error());
    EXPECT_TRUE(find(QStringLiteral("emptyState"))->isVisible());
    ts::settle(500); // a refusal is not read again by itself
    // The count is read after half a second of idling, so a retry started by a timer or by the
    // error notification would have raised it to 2.
    EXPECT_EQ(screen->loads()->loadsBegun(), 1);
    shot(QStringLiteral("admin_classes_load_refused"));

    // Allowed again, F5 over the empty list lists the classes; refused once more, they stay.
    exec("GRANT SELECT ON public.classes TO authenticated");
    // Without the notifier running, these rows stay unknown to the screen until F5 is pressed, so
    // the two cards prove that the key started the read.
    insertClass(QStringLiteral("VII A"), QStringLiteral("7A"), QStringLiteral("7"));
    insertClass(QStringLiteral("VIII A"), QStringLiteral("8A"), QStringLiteral("8"));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen, Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("classCard")).size() == 2; }, 5000));
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
    exec("REVOKE SELECT ON public.classes FROM authenticated");
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen, Qt::Key_F5));
    // The cards cannot show that this load has ended, as the list is not supposed to change. Both
    // conditions are needed: "not loading" by itself is also true before the third load begins,
    // and a count of 3 by itself is true while it still runs.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->loads()->loadsBegun() == 3 && !screen->loads()->isLoading(); }));
    ASSERT_TRUE(classes.error().has_value());
    EXPECT_EQ(notice(), "Gagal: " + *classes.error());
    // The titles from the second load are still there, so the refusal has not cleared the list.
    EXPECT_EQ(labelTexts(page(), QStringLiteral("classTitle")), QStringList({"VII A (7A)", "VIII A (8A)"}));
    EXPECT_EQ(cards(QStringLiteral("classCard")).size(), 2);
    ts::settle(500); // nor is the later one
    EXPECT_EQ(screen->loads()->loadsBegun(), 3);
}

// ---- Dormitory rooms -----------------------------------------------------------------------------

TEST_F(AdminClassesTest, RoomsAreListedCreatedEditedAndDeletedAndANegativeCapacityIsRefused)
{
    insertRoom(QStringLiteral("Al-Fatih"), QStringLiteral("AF"), QStringLiteral("L"), 20);
    insertRoom(QStringLiteral("Zainab"), QString(), QStringLiteral("P"), 12);
    // The id is kept because this room is renamed later, after which its old name would no longer
    // find it. Its gender "X" is neither of the two stored values that the form writes.
    const QString odd = insertRoom(QStringLiteral("Mushola"), QString(), QStringLiteral("X"), 0);
    open(AppRoutes::adminManageRooms);
    EXPECT_EQ(labelTexts(page(), QStringLiteral("roomTitle")), QStringList({"Zainab", "Mushola", "Al-Fatih"}))
        << "names from Z to A";
    // Stored "P" reads as "Putri", "L" as "Putra" and anything else as "Campur". The code appears
    // between gender and capacity where there is one and is left out where it is NULL.
    EXPECT_EQ(labelTexts(page(), QStringLiteral("roomSubtitle")),
              QStringList({"Putri • Kapasitas 12", "Campur • Kapasitas 0", "Putra • AF • Kapasitas 20"}));
    shot(QStringLiteral("admin_rooms_list"));

    // Each row holds what is typed into the form and the record it must produce. Blanks around
    // name, code and capacity are trimmed, and a code of blanks becomes NULL. For the capacity, "
    // 12 " gives 12 and "+8" gives 8, while "dua" and an empty field give 0.
    struct Case {
        const char* name;
        const char* code;
        int gender; // index in the drop-down, -1 for none
        const char* capacity;
        const char* stored; // name|code|gender|capacity
    } cases[] = {
        {"  Umar  ", " U1 ", 0, " 12 ", "Umar|U1|L|12"},
        {"Khadijah", "   ", 1, "dua", "Khadijah|null|P|0"},
        {"Tamu", "", -1, "", "Tamu|null|null|0"},
        {"Bilal", "B", 0, "+8", "Bilal|B|L|8"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addRoomButton"))));
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tambah Kamar");
        // Checked on each round, so values typed for the previous room may not carry over into the
        // next form: it starts at capacity 0 with no gender chosen.
        EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("capacityField"))->text(), "0");
        EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("genderField"))->currentIndex(), -1);
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QString::fromUtf8(c.name)));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("codeField")), QString::fromUtf8(c.code)));
        if (c.gender >= 0) { // -1: none chosen
            auto* gender = inDialog<toolkit::DropDown>(QStringLiteral("genderField"));
            ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(gender, c.gender));
            // The wheel turned over the gender just chosen (its focus still there), as when
            // scrolling the form, leaves the choice.
            ASSERT_TRUE(ts::waitUntil([&] { return gender->comboBox()->hasFocus(); }));
            // The wheel is turned one notch in each direction, because at index 0 one of the two
            // has no entry to move to and would leave the choice alone even if the wheel were
            // active.
            for (const int notches : {1, -1})
                ASSERT_NO_FATAL_FAILURE(ts::turnWheel(gender->comboBox(), notches));
            EXPECT_EQ(gender->currentIndex(), c.gender) << "the wheel changed the gender";
        }
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("capacityField")), QString::fromUtf8(c.capacity)));
        answer("confirmButton");
        const QString trimmed = QString::fromUtf8(c.name).trimmed();
        // Queries the table again on every call, since answer() returns once the dialog has
        // closed, which may be before the row can be read. The lookup uses the trimmed name,
        // because that is the form in which it is stored.
        const auto stored = [&] {
            return exec(
                QStringLiteral("SELECT name || '|' || coalesce(code, 'null') || '|' || coalesce(gender, 'null') "
                               "|| '|' || capacity FROM public.rooms WHERE name = %1")
                    .arg(sqlText(trimmed)));
        };
        EXPECT_TRUE(ts::waitUntil([&] { return stored() == QString::fromUtf8(c.stored); }))
            << c.name << " " << stored().toStdString();
    }
    // The three seeded rooms plus the four from the table of cases.
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("roomCard")).size() == 7; }));
    EXPECT_TRUE(labelTexts(page(), QStringLiteral("roomSubtitle")).contains("Campur • Kapasitas 0"));

    // A name of blanks saves nothing and says nothing.
    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addRoomButton"))));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("   ")));
    answer("confirmButton");
    // The form closes without a notice of success or failure. That no row was written either is
    // confirmed by the total of 7 checked further down.
    EXPECT_EQ(notice(), "");

    // A capacity below 0 is refused by the database, on adding as on editing; the form stays
    // open over what was typed.
    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addRoomButton"))));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("Minus")));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("capacityField")), QStringLiteral("-3")));
    ASSERT_NO_FATAL_FAILURE(refusedBy("Gagal: Kapasitas kamar tidak boleh kurang dari 0"));
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("nameField"))->text(), "Minus");
    // The text is kept as typed, so the user corrects "-3" in place instead of finding the field
    // reset to 0.
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("capacityField"))->text(), "-3");
    EXPECT_EQ(exec("SELECT count(*) FROM public.rooms WHERE name = 'Minus'"), "0");
    answer("cancelButton");
    EXPECT_EQ(exec("SELECT count(*) FROM public.rooms"), "7") << "the blank name stored no room";

    // Edit: a stored gender outside "L"/"P" starts with no choice and is written back unchanged.
    QWidget* card = cardTitled(QStringLiteral("roomCard"), QStringLiteral("roomTitle"), QStringLiteral("Mushola"));
    ASSERT_NE(card, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickOpen(card->findChild<QWidget*>(QStringLiteral("editRoomButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Edit Kamar");
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("genderField"))->currentIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("nameField")), QStringLiteral("Mushola Putra")));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("capacityField")), QStringLiteral("-1")));
    shot(QStringLiteral("admin_rooms_form"));
    ASSERT_NO_FATAL_FAILURE(refusedBy("Gagal: Kapasitas kamar tidak boleh kurang dari 0"));
    shot(QStringLiteral("admin_rooms_form_refused"));
    // The new name was sent together with the negative capacity. The old name still being stored
    // shows that the update was refused as a whole, not just for the one column.
    EXPECT_EQ(exec(QStringLiteral("SELECT name FROM public.rooms WHERE id = %1").arg(sqlText(odd))), "Mushola");
    // Mended in the same form, the change is stored and the form closes.
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("nameField"))->text(), "Mushola Putra");
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("capacityField")), QStringLiteral("30")));
    answer("confirmButton");
    // The lambda returns the card's pointer, so the wait ends when it is no longer null, meaning
    // the list has been read again and shows the new name.
    ASSERT_TRUE(ts::waitUntil([&] {
        return cardTitled(QStringLiteral("roomCard"), QStringLiteral("roomTitle"), QStringLiteral("Mushola Putra"));
    }));
    // The gender is still "X" although the drop-down showed no choice: saving without choosing
    // must not replace the stored value with NULL.
    EXPECT_EQ(exec(QStringLiteral("SELECT name || '|' || gender || '|' || capacity FROM public.rooms WHERE id = %1")
                       .arg(sqlText(odd))),
              "Mushola Putra|X|30");

    // Delete after confirmation.
    card = cardTitled(QStringLiteral("roomCard"), QStringLiteral("roomTitle"), QStringLiteral("Zainab"));
    ASSERT_NO_FATAL_FAILURE(clickOpen(card->findChild<QWidget*>(QStringLiteral("deleteRoomButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Hapus Kamar?");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(), "Zainab akan dihapus.");
    answer("cancelButton");
    EXPECT_EQ(exec("SELECT count(*) FROM public.rooms WHERE name = 'Zainab'"), "1");
    ASSERT_NO_FATAL_FAILURE(
        clickOpen(cardTitled(QStringLiteral("roomCard"), QStringLiteral("roomTitle"), QStringLiteral("Zainab"))
                      ->findChild<QWidget*>(QStringLiteral("deleteRoomButton"))));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("roomCard")).size() == 6; }));
    EXPECT_EQ(exec("SELECT count(*) FROM public.rooms WHERE name = 'Zainab'"), "0");

    // The refresh button reads the rooms again.
    insertRoom(QStringLiteral("Baru"), QString(), QString(), 4);
    // The room was inserted by SQL with no notifier running, so the title can only appear once the
    // button has led to a new read.
    ASSERT_NO_FATAL_FAILURE(refresh());
    EXPECT_TRUE(cardTitled(QStringLiteral("roomCard"), QStringLiteral("roomTitle"), QStringLiteral("Baru")));
}

// ---- Subject-teacher assignments ----------------------------------------------------------------

TEST_F(AdminClassesTest, SubjectTeacherAssignmentsAreAddedDeletedAndFollowAnotherClient)
{
    startRealtime();
    open(AppRoutes::adminTeacherAssignments);
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), "Belum ada penugasan guru mapel.");
    EXPECT_TRUE(find(QStringLiteral("emptyText"))->isVisible());
    // A plain click and not clickOpen(), which would fail here: with no teacher, class or subject
    // to choose from, a notice has to appear in place of the dialog.
    click(find(QStringLiteral("addAssignmentButton")));
    EXPECT_TRUE(noticeShows("Pastikan ada guru mapel, kelas, dan mapel."));
    EXPECT_EQ(dialog(), nullptr);

    const QString andi = ts::createStaff(localbase(), QStringLiteral("andi@sekolah.test"), QStringLiteral("Andi"),
                                         QStringLiteral("guru_mapel"));
    // A homeroom teacher who also teaches a subject is offered.
    const QString wati = ts::createStaff(localbase(), QStringLiteral("wati@sekolah.test"), QStringLiteral("Wati"),
                                         QStringLiteral("wali_kelas"), {QStringLiteral("guru_mapel")});
    const QString x = insertClass(QStringLiteral("X A"), QStringLiteral("10A"), QStringLiteral("10"));
    insertClass(QStringLiteral("VII A"), QStringLiteral("7A"), QStringLiteral("7"));
    insertSubject(QStringLiteral("Fikih"));
    const QString quran = insertSubject(QStringLiteral("Quran Hadis"));
    // Accounts, classes and subjects were added after the screen had loaded, so it has to read
    // again before the form can offer them.
    ASSERT_NO_FATAL_FAILURE(refresh());

    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addAssignmentButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tugaskan Guru Mapel");
    auto* teacher = inDialog<toolkit::DropDown>(QStringLiteral("teacherField"));
    auto* klass = inDialog<toolkit::DropDown>(QStringLiteral("classField"));
    auto* subject = inDialog<toolkit::DropDown>(QStringLiteral("subjectField"));
    // Teachers are listed from A to Z, and the account whose main role is homeroom teacher is
    // among them. Classes come in the order 7, 10 although they were inserted the other way round.
    EXPECT_EQ(entries(teacher), QStringList({"Andi", "Wati"}));
    EXPECT_EQ(entries(klass), QStringList({"VII A", "X A"}));
    EXPECT_EQ(entries(subject), QStringList({"Quran Hadis", "Fikih"})) << "from Z to A";
    // The first entry is selected from the start, so the test leaves this field alone and the
    // stored row must carry that subject.
    EXPECT_EQ(subject->currentText(), "Quran Hadis");
    choose(teacher, QStringLiteral("Wati"));
    choose(klass, QStringLiteral("X A"));
    shot(QStringLiteral("admin_teacher_assignments_form"));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 1; }));
    // The row is matched on all three ids, so a form that mixed up two of the drop-downs would
    // give a count of 0.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM public.teacher_assignments WHERE user_id = %1 AND class_id = "
                                  "%2 AND subject_id = %3")
                       .arg(sqlText(wati), sqlText(x), sqlText(quran))),
              "1");
    EXPECT_EQ(labelTexts(page(), QStringLiteral("assignmentSubtitle")), QStringList({"X A • Quran Hadis"}));

    // The same assignment again: the backend refuses the duplicate and the screen says so in a
    // sentence, not in the database's words.
    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addAssignmentButton"))));
    // Only teacher and class are chosen. The subject starts again at its first entry, the one used
    // before, which completes the same three values as in the stored row.
    choose(inDialog<toolkit::DropDown>(QStringLiteral("teacherField")), QStringLiteral("Wati"));
    choose(inDialog<toolkit::DropDown>(QStringLiteral("classField")), QStringLiteral("X A"));
    ASSERT_NO_FATAL_FAILURE(refusedBy("Gagal: Guru tersebut sudah ditugaskan untuk "
                                      "kelas dan mata pelajaran ini"));
    shot(QStringLiteral("admin_teacher_assignments_duplicate"));
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("teacherField"))->currentText(), "Wati");
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("classField"))->currentText(), "X A");
    EXPECT_EQ(exec("SELECT count(*) FROM public.teacher_assignments"), "1");
    answer("cancelButton");

    // Another client's assignment arrives through the notifier.
    std::unique_ptr<supabase::SupabaseClient> other = otherAdmin();
    AdminService otherService(*other);
    // Shares class and subject with the stored assignment and differs in the teacher, so it does
    // not count as a duplicate and can be written.
    ts::waitFor(otherService.createTeacherAssignment(andi, x, quran));
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 2; }, 8000));
    EXPECT_EQ(labelTexts(page(), QStringLiteral("assignmentTitle")), QStringList({"Wati", "Andi"}))
        << "teachers from Z to A";
    shot(QStringLiteral("admin_teacher_assignments_list"));

    // Delete after confirmation.
    ASSERT_NO_FATAL_FAILURE(clickOpen(cards(QStringLiteral("assignmentCard"))
                                          .first()
                                          ->findChild<QWidget*>(QStringLiteral("deleteAssignmentButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Hapus Penugasan?");
    // The first card belongs to the last teacher in the alphabet, as the list runs from Z to A.
    // The message repeats the card's title and subtitle, so the user sees which assignment is
    // meant.
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(), "Wati • X A • Quran Hadis");
    answer("cancelButton");
    EXPECT_EQ(exec("SELECT count(*) FROM public.teacher_assignments"), "2");
    ASSERT_NO_FATAL_FAILURE(clickOpen(cards(QStringLiteral("assignmentCard"))
                                          .first()
                                          ->findChild<QWidget*>(QStringLiteral("deleteAssignmentButton"))));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 1; }));
    // Counted for that one teacher, which shows that the intended row went and not the other
    // client's, whose card is the one left.
    EXPECT_EQ(
        exec(QStringLiteral("SELECT count(*) FROM public.teacher_assignments WHERE user_id = %1").arg(sqlText(wati))),
        "0");
}

// ---- Boarding-supervisor assignments ------------------------------------------------------------

TEST_F(AdminClassesTest, BoardingSupervisorAssignmentsAreAddedAndDeleted)
{
    open(AppRoutes::adminMusrifAssignments);
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), "Belum ada penugasan musrif/musrifah.");
    click(find(QStringLiteral("addAssignmentButton")));
    EXPECT_TRUE(noticeShows("Pastikan ada musrif/musrifah dan kamar."));
    EXPECT_EQ(dialog(), nullptr);

    // A supervisor by a further role only is offered.
    const QString hasan = ts::createStaff(localbase(), QStringLiteral("hasan@sekolah.test"), QStringLiteral("Hasan"),
                                          QStringLiteral("guru_mapel"), {QStringLiteral("musrif")});
    // Holds the supervisor role as the main one, next to the account that has it as a further
    // role; both have to appear in the drop-down below.
    ts::createStaff(localbase(), QStringLiteral("umar@sekolah.test"), QStringLiteral("Umar"), QStringLiteral("musrif"));
    insertRoom(QStringLiteral("Abu Bakar"), QString(), QStringLiteral("L"), 10);
    const QString usman = insertRoom(QStringLiteral("Usman"), QString(), QStringLiteral("L"), 10);
    ASSERT_NO_FATAL_FAILURE(refresh());

    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addAssignmentButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Tugaskan Musrif/Musrifah");
    auto* supervisor = inDialog<toolkit::DropDown>(QStringLiteral("supervisorField"));
    auto* room = inDialog<toolkit::DropDown>(QStringLiteral("roomField"));
    // The two fields sort in opposite directions: supervisors from A to Z, rooms from Z to A. Each
    // starts at its first entry, so confirming straight away assigns the first supervisor listed
    // to the first room listed.
    EXPECT_EQ(entries(supervisor), QStringList({"Hasan", "Umar"}));
    EXPECT_EQ(entries(room), QStringList({"Usman", "Abu Bakar"}));
    EXPECT_EQ(room->currentText(), "Usman");
    shot(QStringLiteral("admin_musrif_assignments_form"));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 1; }));
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM public.musrif_room_assignments WHERE user_id = %1 AND room_id "
                                  "= %2")
                       .arg(sqlText(hasan), sqlText(usman))),
              "1");
    // The same supervisor and room again: refused, in a sentence.
    // The form stays open over the choices; changed there, the assignment is stored and it closes.
    ASSERT_NO_FATAL_FAILURE(clickOpen(find(QStringLiteral("addAssignmentButton"))));
    // The form opens with the same first entries as before, so confirming it unchanged repeats the
    // stored pair and brings the refusal.
    ASSERT_NO_FATAL_FAILURE(refusedBy("Gagal: Musrif/Musrifah tersebut sudah ditugaskan di kamar ini"));
    EXPECT_EQ(exec("SELECT count(*) FROM public.musrif_room_assignments"), "1");
    // Both choices are changed in the form that was just refused, which shows that it can still be
    // used and stores the second pair without being reopened.
    choose(inDialog<toolkit::DropDown>(QStringLiteral("supervisorField")), QStringLiteral("Umar"));
    choose(inDialog<toolkit::DropDown>(QStringLiteral("roomField")), QStringLiteral("Abu Bakar"));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 2; }));
    // Titles and subtitles are collected in the same card order, so equal positions belong
    // together: the first title goes with the first room, the second with the second.
    EXPECT_EQ(labelTexts(page(), QStringLiteral("assignmentTitle")), QStringList({"Umar", "Hasan"}));
    EXPECT_EQ(labelTexts(page(), QStringLiteral("assignmentSubtitle")), QStringList({"Abu Bakar", "Usman"}));
    shot(QStringLiteral("admin_musrif_assignments_list"));

    // In the list sorted from Z to A, the last card is the first assignment made; the final query
    // looks for that supervisor's id.
    ASSERT_NO_FATAL_FAILURE(clickOpen(
        cards(QStringLiteral("assignmentCard")).last()->findChild<QWidget*>(QStringLiteral("deleteAssignmentButton"))));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(), "Hasan • Usman");
    answer("cancelButton");
    EXPECT_EQ(exec("SELECT count(*) FROM public.musrif_room_assignments"), "2");
    ASSERT_NO_FATAL_FAILURE(clickOpen(
        cards(QStringLiteral("assignmentCard")).last()->findChild<QWidget*>(QStringLiteral("deleteAssignmentButton"))));
    answer("confirmButton");
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 1; }));
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM public.musrif_room_assignments WHERE user_id = %1")
                       .arg(sqlText(hasan))),
              "0");
}

// ---- Refused and overlapping loads of the room and assignment lists -------------------------------

TEST_F(AdminClassesTest, ARefusedLoadIsANoticeOverTheEmptyListAndTheRefreshReadsAgain)
{
    // One account with both roles serves both assignment tables. With one row in each of the three
    // lists, an allowed read shows exactly one card, while a refused one shows none.
    const QString umar = ts::createStaff(localbase(), QStringLiteral("umar@sekolah.test"), QStringLiteral("Umar"),
                                         QStringLiteral("guru_mapel"), {QStringLiteral("musrif")});
    const QString room = insertRoom(QStringLiteral("Abu Bakar"), QString(), QStringLiteral("L"), 10);
    const QString klass = insertClass(QStringLiteral("X A"), QStringLiteral("10A"), QStringLiteral("10"));
    const QString subject = insertSubject(QStringLiteral("Fikih"));
    exec(QStringLiteral("INSERT INTO public.musrif_room_assignments (user_id, room_id) VALUES (%1, %2) RETURNING id")
             .arg(sqlText(umar), sqlText(room)));
    exec(QStringLiteral("INSERT INTO public.teacher_assignments (user_id, class_id, subject_id) VALUES (%1, %2, %3) "
                        "RETURNING id")
             .arg(sqlText(umar), sqlText(klass), sqlText(subject)));

    // The three screens share the same loading behaviour, so one loop checks them all; the fields
    // hold what differs between them.
    struct Case {
        QString route;
        const char* table; // the one the screen's load is refused
        const char* empty;
        const char* card;
    } cases[] = {
        {AppRoutes::adminManageRooms, "rooms", "Belum ada kamar.", "roomCard"},
        {AppRoutes::adminMusrifAssignments, "musrif_room_assignments", "Belum ada penugasan musrif/musrifah.",
         "assignmentCard"},
        {AppRoutes::adminTeacherAssignments, "teacher_assignments", "Belum ada penugasan guru mapel.",
         "assignmentCard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        // Revoked before the screen is opened, so that its very first load is the one refused. The
        // other tables stay readable, which ties the refusal to this list's own table.
        exec(QStringLiteral("REVOKE SELECT ON public.%1 FROM authenticated").arg(table));
        auto* screen = qobject_cast<ListScreen*>(open(c.route));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(ts::waitUntil([&] { return !notice().isEmpty(); }));
        EXPECT_EQ(notice(), "Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.");
        EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), QString::fromLatin1(c.empty));
        EXPECT_TRUE(find(QStringLiteral("emptyText"))->isVisible());
        EXPECT_TRUE(cards(QString::fromLatin1(c.card)).isEmpty());
        // The same pointer is used throughout the case, since the button has to be seen enabled,
        // then disabled by the click, then enabled again once the load has ended.
        auto* refresh = find(QStringLiteral("refreshButton"));
        EXPECT_TRUE(refresh->isEnabled()) << "refresh is on again after the refusal";
        ts::settle(300); // a refusal is not read again by itself
        EXPECT_EQ(screen->loads()->loadsBegun(), 1) << "the refusal starts no second load";

        // Allowed again, the refresh reads the list; it is off while its load runs.
        exec(QStringLiteral("GRANT SELECT ON public.%1 TO authenticated").arg(table));
        // The click is delivered synchronously, so the next line sees the button as the click left
        // it. Any wait in between could let the load finish and enable the button again.
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_FALSE(refresh->isEnabled());
        ASSERT_TRUE(ts::waitUntil([&] { return cards(QString::fromLatin1(c.card)).size() == 1; }));
        EXPECT_TRUE(ts::waitUntil([&] { return refresh->isEnabled(); }));
        EXPECT_EQ(screen->loads()->loadsBegun(), 2);
        // Leaves the navigator as the case found it, so the next screen opens on the same page
        // stack; pending events are handled before that happens.
        navigator->pop();
        ts::runPosted();
    }
}

// Arranges for a change to be reported while a refresh is still reading, and then counts loads:
// none may start beside the running one, and exactly one has to follow it, so that the new row is
// not lost.
TEST_F(AdminClassesTest, AChangeReportedWhileTheTeacherAssignmentsLoadIsReadAfterThatLoadNotBesideIt)
{
    const QString andi = ts::createStaff(localbase(), QStringLiteral("andi@sekolah.test"), QStringLiteral("Andi"),
                                         QStringLiteral("guru_mapel"));
    const QString klass = insertClass(QStringLiteral("X A"), QStringLiteral("10A"), QStringLiteral("10"));
    const QString fikih = insertSubject(QStringLiteral("Fikih"));
    const QString quran = insertSubject(QStringLiteral("Quran Hadis"));
    // A template for both inserts: arg() returns a new string and leaves this one with its
    // markers, so it can be filled again with another subject.
    const QString assign = QStringLiteral("INSERT INTO public.teacher_assignments (user_id, class_id, subject_id) "
                                          "VALUES (%1, %2, %3) RETURNING id");
    exec(assign.arg(sqlText(andi), sqlText(klass), sqlText(fikih)));
    startRealtime();
    auto* screen = qobject_cast<ListScreen*>(open(AppRoutes::adminTeacherAssignments));
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(cards(QStringLiteral("assignmentCard")).size(), 1);
    LoadCycle* loads = screen->loads();

    // From here on every read of a subject row waits a while, so that a load is still running
    // when the change is reported (the change feed reads no subject).
    exec("CREATE FUNCTION public.slow_subject_row() RETURNS boolean LANGUAGE plpgsql AS "
         "$$ BEGIN PERFORM pg_sleep(0.8); RETURN true; END $$");
    // The policy below calls the function with the rights of the reading role, so without this
    // grant the screen's read would fail instead of being slow.
    exec("GRANT EXECUTE ON FUNCTION public.slow_subject_row() TO authenticated");
    // A restrictive policy is combined with the existing ones by AND, and this function returns
    // true, so no row is hidden and the read is merely delayed. The sleep is 0.8 seconds for each
    // row checked, so a read of both subjects takes about 1.6 seconds.
    exec("CREATE POLICY slow_read ON public.subjects AS RESTRICTIVE FOR SELECT TO authenticated "
         "USING (public.slow_subject_row())");
    // Connected after the screen's listener, so it sees what the screen made of the report.
    int reports = 0;
    bool loadingAtReport = false;
    int begunAtReport = 0;
    realtime->addListener(&window, [&] {
        // The state is copied at the moment of the report, because by the time the waiting test
        // looks, the running load may have ended and the next one begun.
        ++reports;
        loadingAtReport = loads->isLoading();
        begunAtReport = loads->loadsBegun();
    });

    QTest::mouseClick(find(QStringLiteral("refreshButton")), Qt::LeftButton);
    ASSERT_TRUE(loads->isLoading());
    // Taken once the refresh's load has started, so it already includes that load; the later
    // checks compare with this number and not with a fixed count.
    const int begun = loads->loadsBegun();
    // Written by plain SQL while the slow read is under way. The delay applies to the
    // authenticated role, so this statement is not meant to be held up by it.
    exec(assign.arg(sqlText(andi), sqlText(klass), sqlText(quran)));
    ASSERT_TRUE(ts::waitUntil([&] { return reports == 1; }, 8000));
    // A precondition of the test: had the load ended before the report came, a count without a
    // second load would prove nothing, so the test stops here.
    ASSERT_TRUE(loadingAtReport) << "the report arrived while the refresh's load ran";
    EXPECT_EQ(begunAtReport, begun) << "no second load beside the running one";

    // The report is read once more after the running load has ended.
    ASSERT_TRUE(ts::waitUntil([&] { return cards(QStringLiteral("assignmentCard")).size() == 2; }, 15000));
    EXPECT_TRUE(ts::waitUntil([&] { return !loads->isLoading(); }, 5000));
    ts::settle(300); // no further load follows
    // One more than the refresh's own load. A count equal to begun would mean the report had been
    // dropped, and begun + 2 would mean it had been read twice.
    EXPECT_EQ(loads->loadsBegun(), begun + 1);
    QStringList subtitles = labelTexts(page(), QStringLiteral("assignmentSubtitle"));
    // Both cards belong to the same teacher, and this test makes no claim about their order, so
    // the texts are sorted before they are compared.
    subtitles.sort();
    EXPECT_EQ(subtitles, QStringList({"X A • Fikih", "X A • Quran Hadis"}));
}

// ---- Through the sign-in form -------------------------------------------------------------------

class AdminClassesAppTest : public testing_support::AppSignInTest {};

// Runs the whole application window instead of a single screen: the account and one class are
// stored first, then the test signs in through the form, lands on the dashboard and reaches the
// class list through the drawer.
TEST_F(AdminClassesAppTest, AnAdministratorSignedInThroughTheFormReachesTheClassesFromTheDrawer)
{
    ts::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Rahmat Hidayat"),
                    QStringLiteral("admin"));
    localbase().db().exec("INSERT INTO public.classes (name, code, grade) VALUES ('IX B', '9B', 9)");
    openApp();
    // The application may have registered the provider itself, so it is added only where it is
    // absent. This happens before signing in, as the class screen needs the provider once it is
    // opened.
    if (!toolkit::Providers::current()->isRegistered<ClassProvider>())
        toolkit::Providers::current()->registerLazy<ClassProvider>();
    // Set before signing in, because a successful sign-in leads straight to this route. The simple
    // page keeps the dashboard's own loads out of the test and still offers the drawer.
    navigator()->addRoute(AppRoutes::adminDashboard, [](const QVariant&) { return dashboardStandIn(); });
    signIn(QStringLiteral("admin@sekolah.test"), kPassword);
    ASSERT_TRUE(
        ts::waitUntil([&] { return app->navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 10000));
    ts::runPosted();
    openFromDrawer(QStringLiteral("Kelola Kelas"));
    ASSERT_TRUE(ts::waitUntil([&] { return app->navigator()->currentRouteName() == AppRoutes::adminClasses; }));
    // The class screen lies on top of the dashboard and has not replaced it, so going back leads
    // there. The sign-in form is not in the stack as a page of its own.
    EXPECT_EQ(app->navigator()->routeNames(), QStringList({"/", "/admin/dashboard", "/admin/classes"}));
    QWidget* screen = app->navigator()->currentPage();
    EXPECT_NE(qobject_cast<ManageClassesScreen*>(screen), nullptr);
    // Waits for the exact list, since this test does not go through open() and the first load may
    // still be running when the route has changed.
    ASSERT_TRUE(
        ts::waitUntil([&] { return labelTexts(screen, QStringLiteral("classTitle")) == QStringList{"IX B (9B)"}; }));
    EXPECT_EQ(qobject_cast<toolkit::Scaffold*>(screen)->appBar()->title(), "Kelola Kelas");
    ts::saveGrab(app.get(), QStringLiteral("admin_classes_from_drawer"));
}

} // namespace
