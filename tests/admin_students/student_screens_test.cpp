// The administrator's student screens against a signed-in administrator on the local backend:
// the class grid and a class's students, the search, the add and edit form with its checks, the
// deletes, the transfer screen with its history and undo, and the reload that another client's
// change brings through the realtime notifier.
#include "screens/admin/student_form.h"
#include "screens/admin/student_management_screen.h"
#include "screens/admin/student_transfer_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "purnama_app.h"
#include "services/admin_service.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"

#include "app_support/open_drawer.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/sign_in.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "platform/settings_store.h"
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
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"
#include <QFile>
#include <QTemporaryDir>

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The ids are fixed so that the seeded rows, the SQL checks and the `classId` and `studentId`
// properties of the widgets can be compared directly. SetUp builds the student ids from a shared
// prefix and the endings b1 to b4, so a change here has to be made there too.
const QString kClassA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString kClassB = QStringLiteral("00000000-0000-0000-0000-0000000000a2");
const QString kClassC = QStringLiteral("00000000-0000-0000-0000-0000000000a3");
const QString kAni = QStringLiteral("00000000-0000-0000-0000-0000000000b1");
const QString kBudi = QStringLiteral("00000000-0000-0000-0000-0000000000b2");
const QString kNameless = QStringLiteral("00000000-0000-0000-0000-0000000000b3");
const QString kCitra = QStringLiteral("00000000-0000-0000-0000-0000000000b4");

// Saves a picture of `widget` for looking at, beside the build's own screenshots.
void shot(QWidget* widget, const QString& name)
{
    // Work already posted is run first, so that the picture shows its outcome and not the state
    // before it.
    testing_support::runPosted();
    testing_support::saveGrab(widget, name);
    QDir().mkpath(QStringLiteral("/tmp/shots/admin-students"));
    // The result of saving is not read, so a picture that cannot be written here leaves the
    // outcome of the test alone.
    widget->grab().save(QStringLiteral("/tmp/shots/admin-students/") + name + QStringLiteral(".png"));
}

// Seeds three classes and four students, signs an administrator in and reads the screens through
// the object names and properties of their widgets. The finders give null or an empty text when
// something is missing, so they can be polled while a screen is still being built, and a missing
// widget shows up as a failed comparison.
class StudentScreensTest : public testing_support::ScreenTest<> {
protected:
    QSize windowSize() const override { return QSize(520, 900); }
    void SetUp() override
    {
        // The history's times are stored in UTC and shown on the school's clock (UTC+7); a device
        // in another Indonesian zone (UTC+9) shows that the device's own zone is not used.
        qputenv("TZ", "Asia/Jayapura");
        // The zone is set before the base class sets up, so nothing that is built there reads the
        // earlier one.
        ScreenTest::SetUp();
        providers.registerLazy<ClassProvider>();
        providers.registerLazy<StudentProvider>();

        // The id is kept because the transfer test compares it with `transferred_by` in the
        // history row.
        adminId = testing_support::createStaff(localbase(), QStringLiteral("admin@sekolah.test"),
                                               QStringLiteral("Rahmat Hidayat"), QStringLiteral("admin"));
        const QString wali = testing_support::createStaff(localbase(), QStringLiteral("siti@sekolah.test"),
                                                          QStringLiteral("Siti Aminah"), QStringLiteral("wali_kelas"));
        // Each row stands for a case: Ani is complete but in lower case, Budi has no NISN, gender
        // or birth text, the third student has an empty name, and Citra is alone in VII B. VIII A
        // starts empty, and VII A is the one class with a homeroom teacher. The endings after %4
        // begin with a letter, since a digit there would be read as part of the place number.
        localbase().db().exec(
            QStringLiteral(R"sql(
            INSERT INTO public.classes (id, name, code, grade, wali_kelas_id) VALUES
              ('%1', 'VII A', '7A', 7, '%5'), ('%2', 'VII B', '7B', 7, NULL), ('%3', 'VIII A', '8A', 8, NULL);
            INSERT INTO public.students (id, nis, nisn, full_name, gender, tempat_tanggal_lahir, class_id) VALUES
              ('%4b1', '1001', '0011', 'ani rahmawati', 'P', 'Bandung, 2005-03-02', '%1'),
              ('%4b2', '1002', NULL, 'budi santoso', NULL, NULL, '%1'),
              ('%4b3', '1003', '0033', '', 'L', 'Garut, 2006-07-01', '%1'),
              ('%4b4', '2001', '0044', 'Citra Lestari', 'P', 'Bogor, 2006-01-09', '%2');
        )sql")
                .arg(kClassA, kClassB, kClassC, QStringLiteral("00000000-0000-0000-0000-0000000000"), wali));
        EXPECT_TRUE(testing_support::waitFor(
            auth->login(QStringLiteral("admin@sekolah.test"), QString::fromLatin1(testing_support::kStaffPassword))));
        // Started after the login, and nothing here waits for its channel to join. A test that
        // depends on a change arriving has to wait for that itself.
        realtime->start();
    }

    // Opens the student screen and waits for the class grid.
    void openStudents()
    {
        navigator->pushNamed(AppRoutes::adminStudents);
        ASSERT_TRUE(testing_support::waitUntil([&] { return tiles().size() == 3; }, 8000));
        // The tiles can be there before their counts, so both are waited for. The three tiles and
        // the "3 siswa" of VII A come from the seed: a test that changes either before this call
        // has to open the screen itself.
        ASSERT_TRUE(testing_support::waitUntil([&] { return tileText(kClassA, "classTileCount") == "3 siswa"; }));
    }
    // Opens the student screen on class `classId` and waits for its students.
    void openClass(const QString& classId, int students)
    {
        openStudents();
        click(tile(classId));
        // Compares the number of cards made, not of students, so this suits just the small classes
        // whose cards all fit into the list's window.
        ASSERT_TRUE(testing_support::waitUntil([&] { return cards().size() == students; }, 8000)) << cards().size();
    }

    // Asked for anew on each call, so after a push or pop the finders below look at the new page.
    // Dialogs are not looked for here but through `dialog()`.
    QWidget* page() const { return navigator->currentPage(); }
    template <typename T = QWidget> T* find(const char* name) const
    {
        return page()->findChild<T*>(QString::fromLatin1(name));
    }
    // The live widgets called `name` (those waiting for deletion left out).
    QList<QWidget*> live(const char* name) const
    {
        testing_support::settle();
        // A widget given to deleteLater stays a child of the page until this event reaches it.
        // Without this step a list that was just redrawn would count its old cards along with the
        // new ones. The pointers returned are good only until the page is redrawn again, so they
        // should not be kept across a wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page()->findChildren<QWidget*>(QString::fromLatin1(name));
    }
    QList<QWidget*> tiles() const { return live("classTile"); }
    QWidget* tile(const QString& classId) const
    {
        // Searches afresh on each call, because the grid may have replaced its tiles since the
        // last one.
        for (QWidget* t : tiles())
            if (t->property("classId").toString() == classId)
                return t;
        return nullptr;
    }
    QString tileText(const QString& classId, const char* name) const
    {
        QWidget* t = tile(classId);
        QLabel* label = t ? t->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        // A tile or label that is not there yet reads as an empty text, which lets waitUntil call
        // this before the grid exists.
        return label ? label->text() : QString();
    }
    CardList* studentList() const { return find<CardList>("studentStates"); }
    // The cards made for the shown students, top to bottom (a large class has only a window of
    // them); none unless the cards are the state on show.
    QList<QWidget*> cards() const
    {
        CardList* list = studentList();
        testing_support::settle();
        // A page without the list counts as having no cards, which is the case just after a class
        // tile was clicked.
        if (!list || list->state() != CardList::State::Cards)
            return {};
        return list->cards();
    }
    static QString label(QWidget* in, const char* name)
    {
        // Accepts null, so the result of `card()` or `row()` can be passed on unchecked: a missing
        // card then gives an empty text and a failed comparison instead of a crash.
        QLabel* l = in ? in->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QString();
    }
    QStringList cardNames() const
    {
        QStringList names;
        for (QWidget* c : cards())
            names << label(c, "studentName");
        return names;
    }
    QWidget* card(const QString& studentId) const
    {
        // Looking a card up lets events run, and those may redraw the list. A card fetched earlier
        // can be gone after this call.
        for (QWidget* c : cards())
            if (c->property("studentId").toString() == studentId)
                return c;
        return nullptr;
    }
    // The state the student list shows, by the name of its page.
    QString studentState() const
    {
        CardList* list = studentList();
        // The empty text equals none of the state names below, so a wait for one of them simply
        // goes on.
        if (!list)
            return {};
        switch (list->state()) {
        case CardList::State::Loading:
            return QStringLiteral("loading");
        case CardList::State::Error:
            return QStringLiteral("errorView");
        case CardList::State::Empty:
            return QStringLiteral("noStudents");
        case CardList::State::NoMatch:
            return QStringLiteral("notFound");
        case CardList::State::Cards:
            return QStringLiteral("studentList");
        }
        // The switch has no default, so a compiler that warns about unhandled enum values can
        // point out a state added to CardList. This line is for a value outside the enum.
        return {};
    }
    void clickChild(QWidget* in, const char* name)
    {
        // The parent is checked because `card()`, `row()` and `dialog()` return null when there is
        // nothing to find.
        ASSERT_NE(in, nullptr);
        click(in->findChild<QWidget*>(QString::fromLatin1(name)));
    }
    QDialog* dialog() const
    {
        QDialog* d = nullptr;
        // A dialog may open a few turns after the click, hence the wait. When none opens the full
        // 3 seconds pass and the result is null, so checking that no dialog is open is quicker
        // through `topDialog`.
        testing_support::waitUntil([&] { return (d = toolkit::topDialog(&window)) != nullptr; }, 3000);
        return d;
    }
    // Waits until no dialog is open any more.
    bool dialogClosed() const
    {
        return testing_support::waitUntil([&] { return toolkit::topDialog(&window) == nullptr; }, 3000);
    }
    bool noticeIs(const QString& text) const
    {
        // Waits for exactly this text. A notice with the same words from an earlier step satisfies
        // it at once, so a step that repeats a notice needs a check of the rows as well.
        return testing_support::waitUntil([&] { return notice() == text; }, 8000);
    }
    // Gives the first value as text, which is why counts are compared with "0" or "3". It goes to
    // the database directly, past the app, so a test also uses it to play another client's delete.
    QString sql(const QString& query) { return localbase().db().scalar(query); }
    QString studentsIn(const QString& classId)
    {
        return sql(QStringLiteral("SELECT count(*) FROM public.students WHERE class_id = '%1'").arg(classId));
    }

    // No test names this member. It replaces the platform's connectivity for as long as the
    // fixture lives, and as a member it is in place before SetUp runs.
    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    QString adminId;
};

// ---- The student management screen -----------------------------------------------------------------

TEST_F(StudentScreensTest, ClassGridShowsCountsAndAChosenClassListsItsStudents)
{
    openStudents();
    auto* screen = qobject_cast<ManageStudentsScreen*>(page());
    // The cast gives null when the route opened some other kind of page.
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Kelola Siswa");
    EXPECT_EQ(screen->floatingActionButton(), nullptr) << "nothing to add to before a class is chosen";
    EXPECT_EQ(tileText(kClassA, "classTileName"), "VII A");
    EXPECT_EQ(tileText(kClassA, "classTileCode"), "7A");
    EXPECT_EQ(tileText(kClassA, "classTileWali"), "Wali: Siti Aminah");
    EXPECT_EQ(tileText(kClassB, "classTileCount"), "1 siswa");
    // A class without students shows a zero; its count is not left out.
    EXPECT_EQ(tileText(kClassC, "classTileCount"), "0 siswa");
    // VII B has no homeroom teacher, and then the label is not made at all, so there is no empty
    // "Wali:" line to find.
    EXPECT_EQ(tile(kClassB)->findChild<QLabel*>(QStringLiteral("classTileWali")), nullptr);
    shot(&window, QStringLiteral("students_class_grid"));

    click(tile(kClassA));
    ASSERT_TRUE(testing_support::waitUntil([&] { return cards().size() == 3; }, 8000));
    EXPECT_EQ(screen->appBar()->title(), "Siswa VII A");
    EXPECT_EQ(label(page(), "studentHeader"), "VII A (3 siswa)");
    EXPECT_NE(screen->floatingActionButton(), nullptr);
    // Names read in title case, sorted by their lower-cased form; the nameless one first.
    EXPECT_EQ(cardNames(), QStringList({"", "Ani Rahmawati", "Budi Santoso"}));
    EXPECT_EQ(label(card(kAni), "studentDetail"), "NISN: 0011 • Bandung, 2005-03-02");
    EXPECT_EQ(label(card(kBudi), "studentDetail"), "NISN: 1002") << "no NISN: the NIS, and no birth text";
    // The number is the place in the list as shown: the nameless student is 1 and Ani 2. It has
    // nothing to do with the NIS or the order of insertion.
    EXPECT_EQ(label(card(kAni), "studentNumber"), "2");
    // An empty name has no first letter, so the avatar falls back to a question mark.
    EXPECT_EQ(card(kNameless)->findChild<InitialAvatar*>()->text(), "?");
    EXPECT_EQ(card(kAni)->findChild<InitialAvatar*>()->text(), "A");
    // The spreadsheet and card actions are not offered here.
    for (const char* absent : {"templateButton", "importButton", "exportButton", "cardButton"})
        EXPECT_EQ(find(absent), nullptr) << absent;
    // Shows that the buttons checked above are missing one by one and that the header itself was
    // built.
    EXPECT_NE(find("transferClassButton"), nullptr);
    shot(&window, QStringLiteral("students_list"));
}

TEST_F(StudentScreensTest, SearchMatchesTrimmedLowerCasedTextInNameNumbersAndBirth)
{
    openClass(kClassA, 3);
    auto* search = find<toolkit::TextField>("studentSearch");
    ASSERT_NE(search, nullptr);
    struct Case {
        const char* query;
        QStringList names;
    };
    // Blanks alone trim to nothing and leave all three. "  RAHMA " becomes "rahma" and is found in
    // Ani's name. "1002" is Budi's NIS, "0033" the nameless student's NISN, and "2005" stands in
    // Ani's birth text. "garut" finds "Garut", so the stored text is lower-cased too and not just
    // the query.
    const Case cases[] = {
        {"   ", {"", "Ani Rahmawati", "Budi Santoso"}},
        {"  RAHMA ", {"Ani Rahmawati"}},
        {"1002", {"Budi Santoso"}},
        {"0033", {""}},
        {"2005", {"Ani Rahmawati"}},
        {"garut", {""}},
    };
    for (const Case& c : cases) {
        // The helper can fail with an ASSERT of its own, which would leave only the helper. The
        // macro carries such a failure out here, so the test stops instead of judging a query that
        // was not typed.
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QString::fromLatin1(c.query)));
        EXPECT_TRUE(testing_support::waitUntil([&] { return cardNames() == c.names; }))
            << c.query << " → " << cardNames().join('|').toStdString();
        EXPECT_EQ(label(page(), "studentHeader"), "VII A (3 siswa)") << "the header counts the class";
    }
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("Zaki")));
    // NoMatch is a state of its own: the class has students but the search hides them all. A class
    // without students gives "noStudents" instead.
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "notFound"; }));
    EXPECT_EQ(label(find("notFound"), "messageText"), "Tidak ditemukan untuk \"Zaki\"");
    EXPECT_TRUE(find("clearSearchButton")->isVisible());
    // There are two ways to clear: the button that shows while there is a query, and this action
    // inside the message. The checks after it show that the action empties the field, brings all
    // cards back and hides the button.
    click(find("clearSearchAction"));
    EXPECT_EQ(search->text(), "");
    EXPECT_TRUE(testing_support::waitUntil([&] { return cards().size() == 3; }));
    EXPECT_FALSE(find("clearSearchButton")->isVisible());
}

TEST_F(StudentScreensTest, AddingChecksTheFieldsAndTheNisnAndSavesTrimmedValues)
{
    openClass(kClassB, 1);
    click(qobject_cast<toolkit::Scaffold*>(page())->floatingActionButton());
    // A cast of null is null, so a form that never opened and a dialog of another type both end at
    // the next line.
    auto* form = qobject_cast<StudentForm*>(dialog());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(label(form, "dialogTitle"), "Tambah Siswa");
    // Blank and space-only values are refused, each under its own field.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisField(), QStringLiteral("   ")));
    // Set directly because a tab key that is typed moves the focus in Qt and does not enter a
    // character.
    form->nameField()->setText(QStringLiteral(" \t "));
    clickChild(form, "saveButton");
    // This field was left untouched, so its message comes from the same check as the two that hold
    // only blanks. The three messages appear together, not one at a time.
    EXPECT_EQ(form->nisnField()->errorText(), "NISN wajib diisi");
    EXPECT_EQ(form->nisField()->errorText(), "NIS wajib diisi");
    EXPECT_EQ(form->nameField()->errorText(), "Nama wajib diisi");
    EXPECT_EQ(toolkit::topDialog(&window), form) << "the dialog stays";
    shot(form, QStringLiteral("student_form_errors"));

    // A NISN that another student holds once both are trimmed is refused; nothing is written and
    // the form stays open over what was typed.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisnField(), QStringLiteral(" 0011 ")));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisField(), QStringLiteral("2002")));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nameField(), QStringLiteral("Dewi Sartika")));
    clickChild(form, "saveButton");
    // The NISN 0011 is Ani's, who is in VII A, while the form adds to VII B: the check covers
    // students of other classes too. The message quotes the trimmed number.
    EXPECT_TRUE(noticeIs(QStringLiteral("NISN \"0011\" sudah digunakan siswa lain"))) << notice().toStdString();
    ASSERT_EQ(toolkit::topDialog(&window), form) << "the refused form stays";
    EXPECT_EQ(form->nisField()->text(), "2002");
    EXPECT_EQ(form->nameField()->text(), "Dewi Sartika");
    // Citra is still the only student of the class. No wait is needed, because the notice is the
    // end of the refused attempt.
    EXPECT_EQ(studentsIn(kClassB), "1");

    // Mended in the same form, the student is stored trimmed and the form closes.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisnField(), QStringLiteral("  0055 ")));
    // The NIS and the name get blanks as well this time, so the row read below shows that these
    // two are trimmed like the NISN.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisField(), QStringLiteral(" 2002")));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nameField(), QStringLiteral("  Dewi Sartika  ")));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->birthField(), QStringLiteral("Solo, 2006-04-21")));
    // The entry at index 1 is the one stored as "P".
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntryAt(form->genderField(), 1));
    shot(form, QStringLiteral("student_form"));
    clickChild(form, "saveButton");
    ASSERT_TRUE(dialogClosed());
    EXPECT_TRUE(noticeIs(QStringLiteral("Siswa berhasil ditambahkan"))) << notice().toStdString();
    // Leaving Citra out by her id makes the new student the only other row of VII B, so her
    // generated id need not be known.
    EXPECT_EQ(localbase().db().query(
                  QStringLiteral("SELECT nis, nisn, full_name, gender, tempat_tanggal_lahir FROM public.students "
                                 "WHERE class_id = '%1' AND id <> '%2'")
                      .arg(kClassB, kCitra)),
              QList<QStringList>({{"2002", "0055", "Dewi Sartika", "P", "Solo, 2006-04-21"}}));
    // The notice does not say that the list has been drawn again, so the names are waited for
    // separately.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return cardNames() == QStringList({"Citra Lestari", "Dewi Sartika"});
    })) << cardNames().join('|').toStdString();

    // "Batal" writes nothing.
    click(qobject_cast<toolkit::Scaffold*>(page())->floatingActionButton());
    form = qobject_cast<StudentForm*>(dialog());
    ASSERT_NE(form, nullptr);
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisnField(), QStringLiteral("0066")));
    clickChild(form, "cancelButton");
    ASSERT_TRUE(dialogClosed());
    // The form writes only while open: once closed by "Batal", no write can follow.
    EXPECT_EQ(studentsIn(kClassB), "2");
}

TEST_F(StudentScreensTest, EditingKeepsItsOwnNisnWritesTitleCaseAndANullGender)
{
    openClass(kClassA, 3);
    clickChild(card(kBudi), "studentEditButton");
    auto* form = qobject_cast<StudentForm*>(dialog());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(label(form, "dialogTitle"), "Edit Siswa");
    // The row holds "budi santoso". The form opens with the name as it is shown, and that is also
    // the spelling it writes back.
    EXPECT_EQ(form->nameField()->text(), "Budi Santoso");
    // The card falls back to the NIS for display, but the form does not: a student without a NISN
    // gets an empty field here.
    EXPECT_EQ(form->nisnField()->text(), "");
    // Index -1 means that nothing is chosen, which is how a NULL gender is shown.
    EXPECT_EQ(form->genderField()->currentIndex(), -1);
    // Without a NISN it cannot be saved; a name of blanks neither.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nameField(), QStringLiteral("   ")));
    clickChild(form, "saveButton");
    EXPECT_EQ(form->nisnField()->errorText(), "NISN wajib diisi");
    EXPECT_EQ(form->nameField()->errorText(), "Nama wajib diisi");
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nameField(), QStringLiteral(" Budi Santoso ")));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(form->nisnField(), QStringLiteral("0022 ")));
    clickChild(form, "saveButton");
    ASSERT_TRUE(dialogClosed());
    EXPECT_TRUE(noticeIs(QStringLiteral("Siswa berhasil diperbarui"))) << notice().toStdString();
    // `gender IS NULL` is asked for explicitly, because an empty text in its place would be hard
    // to tell from NULL in the result. The class id is read along to show that an edit does not
    // move the student.
    EXPECT_EQ(localbase().db().query(
                  QStringLiteral("SELECT nisn, full_name, gender IS NULL, tempat_tanggal_lahir, class_id FROM "
                                 "public.students WHERE id = '%1'")
                      .arg(kBudi)),
              QList<QStringList>({{"0022", "Budi Santoso", "t", "", kClassA}}));

    // Saving Ani unchanged passes the check against her own NISN.
    // The list is drawn again after the save (and once more when the change comes back from the
    // realtime feed); its new cards are shown on a later turn. The button is clicked as found:
    // looking the card up again would let the list be redrawn in between.
    QPointer<QWidget> aniEdit;
    // The QPointer turns null if the redraw deletes the button. Each round then looks the card up
    // again, and the wait ends only with a button that exists and is visible.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        QWidget* ani = card(kAni);
        aniEdit = ani ? ani->findChild<QWidget*>(QStringLiteral("studentEditButton")) : nullptr;
        return aniEdit && aniEdit->isVisible();
    }));
    click(aniEdit);
    form = qobject_cast<StudentForm*>(dialog());
    ASSERT_NE(form, nullptr);
    // Ani's stored "P" selects the entry with the long label, so saving the form untouched writes
    // the same letter again.
    EXPECT_EQ(form->genderField()->currentText(), "Perempuan (P)");
    clickChild(form, "saveButton");
    ASSERT_TRUE(dialogClosed());
    // The first edit's notice may still be up: wait for the row itself.
    const QString aniRow =
        QStringLiteral("SELECT full_name || '/' || gender FROM public.students WHERE id = '%1'").arg(kAni);
    // Nothing was typed, yet the row changes from "ani rahmawati" to "Ani Rahmawati". That
    // difference is what makes it possible to see that this second save has happened.
    EXPECT_TRUE(testing_support::waitUntil([&] { return sql(aniRow) == "Ani Rahmawati/P"; }))
        << sql(aniRow).toStdString();
    EXPECT_TRUE(noticeIs(QStringLiteral("Siswa berhasil diperbarui"))) << notice().toStdString();
}

TEST_F(StudentScreensTest, DeletesAskFirstAndRemoveTheRows)
{
    openClass(kClassA, 3);
    clickChild(card(kAni), "studentDeleteButton");
    QDialog* question = dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(label(question, "dialogTitle"), "Hapus Siswa");
    EXPECT_EQ(label(question, "dialogMessage"), "Yakin ingin menghapus Ani Rahmawati?");
    clickChild(question, "cancelButton");
    ASSERT_TRUE(dialogClosed());
    testing_support::settle(200); // time for a delete that cancelling must not make
    EXPECT_EQ(studentsIn(kClassA), "3");

    clickChild(card(kAni), "studentDeleteButton");
    question = dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Hapus");
    clickChild(question, "confirmButton");
    // The notice follows the finished delete, so the row can be counted on the next line without
    // waiting.
    EXPECT_TRUE(noticeIs(QStringLiteral("Ani Rahmawati berhasil dihapus"))) << notice().toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.students WHERE id = '%1'").arg(kAni)), "0");
    EXPECT_TRUE(testing_support::waitUntil([&] { return cards().size() == 2; }));

    click(find("deleteAllButton"));
    question = dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(label(question, "dialogTitle"), "Hapus Semua Siswa");
    // The number is that of the students left, 2 after Ani was deleted, and not the 3 the class
    // started with.
    EXPECT_EQ(label(question, "dialogMessage"), "Yakin ingin menghapus 2 siswa dari VII A?");
    clickChild(question, "confirmButton");
    EXPECT_TRUE(noticeIs(QStringLiteral("2 siswa berhasil dihapus"))) << notice().toStdString();
    EXPECT_EQ(studentsIn(kClassA), "0");
    EXPECT_EQ(studentsIn(kClassB), "1") << "another class keeps its students";
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "noStudents"; }));
    // With no students left the button answers with a notice at once and asks nothing.
    click(find("deleteAllButton"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Tidak ada siswa untuk dihapus")));
    // Asked directly, because `dialog()` would wait its full 3 seconds for a dialog that is not to
    // come.
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);
}

TEST_F(StudentScreensTest, AnotherClientsChangeReachesTheScreenThroughTheRealtimeNotifier)
{
    openClass(kClassB, 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return realtime->channel() && realtime->isRunning(); }));
    // The insert below has to come after the subscription is in place. A change made earlier would
    // not be announced, and the wait for the new card would run out.
    ASSERT_TRUE(testing_support::waitForJoined(*realtime)); // the channel's subscription is answered

    // The second administrator gets a store of her own, so that her sign-in does not replace the
    // session of the first. It is declared before the client that uses it and so outlives it.
    platform::MemoryCredentialStore otherStore;
    testing_support::createStaff(localbase(), QStringLiteral("tu@sekolah.test"), QStringLiteral("Tata Usaha"),
                                 QStringLiteral("admin"));
    std::unique_ptr<supabase::SupabaseClient> other =
        testing_support::signedInClient(localbase(), otherStore, QStringLiteral("tu@sekolah.test"));
    // The service is used directly, not through the provider of the screen. The provider reloads
    // after its own writes, and then the new card would prove nothing about the realtime feed.
    AdminService otherService(*other);
    StudentModel added;
    added.nis = QStringLiteral("2003");
    added.nisn = QStringLiteral("0066");
    added.fullName = QStringLiteral("Eko Prasetyo");
    added.classId = kClassB;
    testing_support::waitFor(otherService.createStudent(added));

    EXPECT_TRUE(testing_support::waitUntil(
        [&] {
            return cardNames() == QStringList({"Citra Lestari", "Eko Prasetyo"});
        },
        8000))
        << cardNames().join('|').toStdString();
    // The header is not a separate wait: its count follows the same reload as the cards.
    EXPECT_EQ(label(page(), "studentHeader"), "VII B (2 siswa)");
}

TEST_F(StudentScreensTest, ARefusedLoadShowsTheErrorStateAndCobaLagiLoadsAgain)
{
    openStudents();
    auto* screen = qobject_cast<ManageStudentsScreen*>(page());
    ASSERT_NE(screen, nullptr);
    // Revoked only after the grid has loaded with its counts, so the load of the chosen class is
    // the first one refused.
    localbase().db().exec(QStringLiteral("REVOKE SELECT ON public.students FROM authenticated"));
    click(tile(kClassA));
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "errorView"; }, 8000))
        << studentState().toStdString();
    testing_support::settle(500); // time for a view change that must not come
    EXPECT_EQ(studentState(), "errorView");
    const std::optional<QString> failure = toolkit::read<StudentProvider>().error();
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    // The view shows the provider's own message unchanged, so the text is compared with the
    // provider and not with fixed words.
    EXPECT_EQ(label(studentList(), "errorText"), *failure);
    // An error that set off another load by itself would push this number up during the half
    // second waited above.
    EXPECT_EQ(screen->loads()->loadsBegun(), 1) << "a refusal does not load again by itself";
    // The header counts the students that were loaded, none here, although the tile had just shown
    // 3.
    EXPECT_EQ(label(page(), "studentHeader"), "VII A (0 siswa)");
    shot(&window, QStringLiteral("students_load_refused"));

    localbase().db().exec(QStringLiteral("GRANT SELECT ON public.students TO authenticated"));
    // Looked for inside the student list, so that a retry button elsewhere on the page cannot be
    // taken for this one.
    auto* retry = studentList()->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Coba Lagi");
    click(retry);
    ASSERT_TRUE(testing_support::waitUntil([&] { return cards().size() == 3; }, 8000)) << studentState().toStdString();
    // Exactly one more: the click begins a load, and its success does not begin another.
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
    EXPECT_EQ(cardNames(), QStringList({"", "Ani Rahmawati", "Budi Santoso"}));
    EXPECT_EQ(label(page(), "studentHeader"), "VII A (3 siswa)");
}

TEST_F(StudentScreensTest, ALargeClassShowsAWindowOfCardsAndTheSearchKeepsTheCardsItKeeps)
{
    // The students get the NIS 5001 to 5400 and the names "siswa 001" to "siswa 400". The zeros in
    // front make the order by text the same as the order by number, so card and running number can
    // be foretold.
    constexpr int kMany = 400;
    localbase().db().exec(QStringLiteral("INSERT INTO public.students (nis, nisn, full_name, class_id) "
                                         "SELECT (5000 + g)::text, lpad(g::text, 10, '0'), 'siswa ' || lpad(g::text, "
                                         "3, '0'), '%1' FROM generate_series(1, %2) AS g")
                              .arg(kClassC)
                              .arg(kMany));
    navigator->pushNamed(AppRoutes::adminStudents);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return tileText(kClassC, "classTileCount") == QStringLiteral("%1 siswa").arg(kMany); }, 8000));
    // `openClass` is not used here, because it waits for as many cards as there are students and
    // this list makes only some of them.
    click(tile(kClassC));
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "studentList"; }, 8000));
    CardList* list = studentList();
    EXPECT_EQ(label(page(), "studentHeader"), QStringLiteral("VIII A (%1 siswa)").arg(kMany));
    // This counts the students that pass the search, whether they have a card or not. `cards()`
    // returns only the ones that were made.
    EXPECT_EQ(list->shownCount(), kMany);
    // Only the cards around the view exist.
    const QList<QWidget*> window = cards();
    ASSERT_FALSE(window.isEmpty());
    // The bound is a loose one, far below 400. It should catch a list that makes every card
    // without depending on the exact height of a card. Inside this test `window` is the list of
    // cards and hides the fixture's member of that name.
    EXPECT_LT(window.size(), 80);
    EXPECT_EQ(live("studentCard").size(), window.size());
    EXPECT_EQ(label(window.first(), "studentName"), "Siswa 001");
    EXPECT_EQ(label(window.first(), "studentNumber"), "1");

    // The last student's card is made when it is scrolled to, with its running number.
    QWidget* last = list->cardFor(kMany - 1);
    ASSERT_NE(last, nullptr);
    // Index 399 carries the number 400. `cardFor` takes the index of the student, counted from 0.
    EXPECT_EQ(label(last, "studentNumber"), QString::number(kMany));
    // Jumping to the end does not pile cards up: the ones that are now far from the view are gone
    // again.
    EXPECT_LT(live("studentCard").size(), 80);
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    // Positive turns scroll up, until the bar stands at 0. The top cards then have to exist again
    // before the fifth is taken.
    ASSERT_NO_FATAL_FAILURE(
        testing_support::turnWheelUntil(list->scrollArea()->viewport(), 20, [&] { return bar->value() == 0; }));
    // `value(0)` gives null for an empty list, and `label` turns that into an empty text, so the
    // wait can run while the cards are being replaced.
    ASSERT_TRUE(testing_support::waitUntil([&] { return label(cards().value(0), "studentNumber") == "1"; }));

    // Each keystroke filters: the cards of students that stay are the same cards, renumbered.
    QPointer<QWidget> fifth = list->cardFor(4);
    ASSERT_NE(fifth, nullptr);
    auto* search = find<toolkit::TextField>("studentSearch");
    struct Step {
        const char* text;
        int shown;
        const char* fifthNumber;
    };
    // "siswa 00" leaves 001 to 009, where the fifth student is still fifth. "siswa 005" leaves
    // that student alone, who is then number 1. " 5005 " finds the same student by the NIS, 5000 +
    // 5, once the blanks are trimmed.
    const Step steps[] = {{"siswa 00", 9, "5"}, {"siswa 005", 1, "1"}, {" 5005 ", 1, "1"}};
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QString::fromLatin1(step.text)));
        EXPECT_TRUE(testing_support::waitUntil([&] { return list->shownCount() == step.shown; })) << step.text;
        // The index goes on meaning the fifth student of the class, even when the search shows
        // just one. The equal pointer shows that the widget was kept and only its number written
        // anew.
        EXPECT_EQ(list->cardFor(4), fifth.data()) << step.text << ": the card was not remade";
        EXPECT_EQ(label(fifth, "studentNumber"), step.fifthNumber) << step.text;
    }
    EXPECT_EQ(cardNames(), QStringList({"Siswa 005"}));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("siswa 9")));
    // No padded name begins with 9, since the highest is 400.
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "notFound"; }));
    // Because the pointer turned null, the widget was really deleted. Hiding it would have left
    // the pointer set.
    EXPECT_TRUE(fifth.isNull()) << "a card the search hides is dropped";
    EXPECT_EQ(label(find("notFound"), "messageText"), "Tidak ditemukan untuk \"siswa 9\"");
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QString()));
    ASSERT_TRUE(testing_support::waitUntil([&] { return studentState() == "studentList"; }));
    // The search has thrown no students away: emptying it brings back all 400, again with only a
    // window of cards.
    EXPECT_EQ(list->shownCount(), kMany);
    EXPECT_LT(live("studentCard").size(), 80);
}

// ---- The transfer screen ---------------------------------------------------------------------------

class StudentTransferTest : public StudentScreensTest {
protected:
    // Null while another page is current, which the waits use to tell that the screen has opened.
    StudentTransferScreen* transfer() const { return qobject_cast<StudentTransferScreen*>(page()); }
    QList<QWidget*> rows() const { return live("studentRow"); }
    QWidget* row(const QString& studentId) const
    {
        for (QWidget* r : rows())
            if (r->property("studentId").toString() == studentId)
                return r;
        return nullptr;
    }
    QStringList targets() const
    {
        QStringList texts;
        auto* target = find<toolkit::DropDown>("targetClassField");
        for (int i = 0; i < target->count(); ++i)
            texts << target->comboBox()->itemText(i);
        return texts;
    }
    void chooseTarget(const QString& text)
    {
        auto* target = find<toolkit::DropDown>("targetClassField");
        ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntry(target, text));
        // Reads the choice back, so that a step which goes wrong at the drop-down fails here and
        // not later at the button.
        ASSERT_EQ(target->currentText(), text);
    }
    void confirmTransfer()
    {
        auto* button = find<toolkit::Button>("transferButton");
        // The button is shown only with a student selected and a target chosen, so calling this
        // too early fails here.
        ASSERT_TRUE(button->isVisible());
        click(button);
        QDialog* question = dialog();
        ASSERT_NE(question, nullptr);
        // The name is compared before confirming, so that no other dialog that happens to be on
        // top gets its answer.
        ASSERT_EQ(question->objectName(), "transferQuestion");
        clickChild(question, "confirmButton");
    }
    void showHistory()
    {
        ASSERT_NO_FATAL_FAILURE(testing_support::chooseTabAt(find<toolkit::TabBar>("transferTabs"), 1));
    }
    // The list makes tiles only for entries near the view. This is therefore a count of widgets,
    // and `history()` of the screen has to be asked for the number of entries.
    QList<QWidget*> historyTiles() const { return live("historyTile"); }
};

TEST_F(StudentTransferTest, FromAStudentsRowThatStudentIsSelectedAndMovesWithAHistoryRow)
{
    // The attendance row is there to show that a move takes the student's earlier records along to
    // the new class.
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO public.attendance (student_id, class_id, date, status) VALUES ('%1', '%2', '2026-12-01', 'hadir')")
            .arg(kAni, kClassA));
    openClass(kClassA, 3);
    clickChild(card(kAni), "studentTransferButton");
    ASSERT_TRUE(testing_support::waitUntil([&] { return transfer() && rows().size() == 3; }, 8000));
    EXPECT_EQ(navigator->currentRouteName(), AppRoutes::adminStudentTransfer);
    // The student comes from the row that was clicked in the other screen, without a click on this
    // one.
    EXPECT_EQ(transfer()->selection(), QStringList({kAni}));
    EXPECT_EQ(label(page(), "selectionCount"), "1 siswa dipilih");
    EXPECT_TRUE(row(kAni)->findChild<toolkit::CheckBox*>()->isChecked());
    EXPECT_EQ(label(row(kBudi), "studentDetail"), "NISN: 1002 • VII A");
    EXPECT_EQ(row(kNameless)->findChild<InitialAvatar*>()->text(), "?");
    // The targets can come later than the students, so the rows being there does not mean that the
    // drop-down is filled.
    ASSERT_TRUE(testing_support::waitUntil([&] { return targets().size() == 2; }));
    EXPECT_EQ(targets(), QStringList({"VII B (7B)", "VIII A (8A)"})) << "the class itself is no target";
    EXPECT_FALSE(find("transferButton")->isVisible()) << "no target chosen yet";

    // The search looks at the NISN, or the NIS when there is none; the selection stays.
    auto* search = find<toolkit::TextField>("studentSearch");
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("100")));
    // All three have a NIS that contains "100", but Ani and the nameless student have a NISN and
    // are searched by that one: 0011 and 0033. Only Budi's 1002 is left.
    EXPECT_TRUE(testing_support::waitUntil([&] { return rows().size() == 1 && row(kBudi); }));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("003")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return rows().size() == 1 && row(kNameless); }));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QString()));
    ASSERT_TRUE(testing_support::waitUntil([&] { return rows().size() == 3; }));

    chooseTarget(QStringLiteral("VII B (7B)"));
    // The blanks around the reason are part of the check: the stored text and the history below
    // show it without them.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(find<toolkit::TextArea>("reasonField")->textEdit(),
                                                      QStringLiteral("  Permintaan orang tua ")));
    // The reason is a field of two lines.
    {
        QPlainTextEdit* reason = find<toolkit::TextArea>("reasonField")->textEdit();
        EXPECT_GE(reason->height(), 2 * reason->fontMetrics().lineSpacing());
    }
    EXPECT_EQ(find<toolkit::Button>("transferButton")->text(), "Pindahkan 1 Siswa");
    shot(&window, QStringLiteral("transfer_screen"));
    confirmTransfer();
    EXPECT_TRUE(noticeIs(QStringLiteral("1 siswa berhasil dipindahkan"))) << notice().toStdString();
    // One row joins the three tables the move touches: the student and the attendance are in VII
    // B, and the history holds both classes, the trimmed reason and the administrator who did it.
    EXPECT_EQ(
        localbase().db().query(
            QStringLiteral("SELECT s.class_id, a.class_id, t.from_class_id, t.to_class_id, t.reason, t.transferred_by "
                           "FROM public.students s JOIN public.attendance a ON a.student_id = s.id "
                           "JOIN public.student_transfers t ON t.student_id = s.id WHERE s.id = '%1'")
                .arg(kAni)),
        QList<QStringList>({{kClassB, kClassB, kClassA, kClassB, "Permintaan orang tua", adminId}}));
    // A successful move empties the form. The refused one in the next test leaves the selection
    // and the target as they are.
    EXPECT_EQ(find<toolkit::TextArea>("reasonField")->text(), "");
    EXPECT_EQ(find<toolkit::DropDown>("targetClassField")->currentIndex(), -1);

    showHistory();
    ASSERT_TRUE(testing_support::waitUntil([&] { return historyTiles().size() == 1; }, 8000));
    QWidget* entry = historyTiles().first();
    EXPECT_EQ(label(entry, "historyName"), "Ani Rahmawati") << "the name as students are shown, in title case";
    EXPECT_EQ(label(entry, "historyClasses"), "VII A → VII B");
    EXPECT_EQ(label(entry, "historyReason"), "Alasan: Permintaan orang tua");
    // Only the end is compared, because the time in front of it is the moment the test ran.
    EXPECT_TRUE(label(entry, "historyTime").endsWith(" • Rahmat Hidayat")) << label(entry, "historyTime").toStdString();
}

TEST_F(StudentTransferTest, SeveralStudentsMoveTogetherAndTheUndoRestoresOrIsRefused)
{
    // Opened without a class, so the screen lists the students of all classes and leaves no class
    // out of the targets.
    navigator->pushNamed(AppRoutes::adminStudentTransfer);
    ASSERT_TRUE(testing_support::waitUntil([&] { return transfer() && rows().size() == 4; }, 8000));
    EXPECT_TRUE(transfer()->selection().isEmpty());
    ASSERT_TRUE(testing_support::waitUntil([&] { return targets().size() == 3; })) << "every class is offered";
    // Citra moved into the class she is in stays there, and the move is recorded with her class on
    // both sides.
    const int loads = transfer()->studentLoads()->loadsBegun();
    click(row(kCitra)->findChild<toolkit::CheckBox*>());
    chooseTarget(QStringLiteral("VII B (7B)"));
    confirmTransfer();
    EXPECT_TRUE(noticeIs(QStringLiteral("1 siswa berhasil dipindahkan"))) << notice().toStdString();
    EXPECT_EQ(localbase().db().query(
                  QStringLiteral("SELECT s.class_id, t.from_class_id, t.to_class_id FROM public.students s JOIN "
                                 "public.student_transfers t ON t.student_id = s.id WHERE s.id = '%1'")
                      .arg(kCitra)),
              QList<QStringList>({{kClassB, kClassB, kClassB}}));
    // The move reloads the list, and a click on a row that is about to be replaced would be lost.
    // The load has to have begun and ended, and Citra's row to be there again, before she is
    // selected once more.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return transfer()->studentLoads()->loadsBegun() > loads && !transfer()->studentLoads()->isLoading()
               && row(kCitra);
    }));

    // Citra removed by another administrator meanwhile: one notice, the selection and target stay.
    click(row(kCitra)->findChild<toolkit::CheckBox*>());
    chooseTarget(QStringLiteral("VIII A (8A)"));
    // Deleted straight in the database, so the screen does not learn of it from its own write and
    // still has her selected when the transfer is confirmed.
    sql(QStringLiteral("DELETE FROM public.students WHERE id = '%1'").arg(kCitra));
    confirmTransfer();
    QString refused;
    // The condition copies the notice as it matches. The check after it then works on that copy,
    // even if the notice has gone by then.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (refused = notice()).startsWith(QStringLiteral("Gagal memindahkan siswa: ")); }, 8000))
        << notice().toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("Siswa tidak ditemukan"))) << refused.toStdString();
    // Keeping the selection and the target lets the administrator try again without choosing anew.
    EXPECT_EQ(transfer()->selection(), QStringList({kCitra}));
    EXPECT_EQ(find<toolkit::DropDown>("targetClassField")->currentText(), "VIII A (8A)");
    EXPECT_TRUE(find<toolkit::Button>("transferButton")->isEnabled()) << "the screen left its transferring state";
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_transfers")), "0") << "her history went with her";
    click(find("clearSelectionButton"));
    EXPECT_TRUE(transfer()->selection().isEmpty());
    EXPECT_FALSE(find("selectionBar")->isVisible());
    // A selected student hidden by the search still counts.
    click(row(kBudi)->findChild<toolkit::CheckBox*>());
    click(row(kAni)->findChild<toolkit::CheckBox*>());
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(find<toolkit::TextField>("studentSearch"), QStringLiteral("Budi")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return rows().size() == 1; }));
    chooseTarget(QStringLiteral("VIII A (8A)"));
    // Ani is hidden by the search and counts all the same. The number is taken from the selection
    // and not from the one row on show.
    EXPECT_EQ(find<toolkit::Button>("transferButton")->text(), "Pindahkan 2 Siswa");
    confirmTransfer();
    EXPECT_TRUE(noticeIs(QStringLiteral("2 siswa berhasil dipindahkan"))) << notice().toStdString();
    EXPECT_EQ(studentsIn(kClassC), "2");
    // The reason field was left empty. Counting only rows where it IS NULL shows that no empty
    // text was stored.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_transfers WHERE to_class_id = '%1' AND "
                                 "reason IS NULL")
                      .arg(kClassC)),
              "2")
        << "an empty reason records none";
    EXPECT_TRUE(transfer()->selection().isEmpty());

    showHistory();
    ASSERT_TRUE(testing_support::waitUntil([&] { return historyTiles().size() == 2; }, 8000));
    // Budi was chosen first; the later rows come first.
    QWidget* budiEntry = nullptr;
    // The entry is found by name, so the test does not depend on which of the two moves comes
    // first.
    for (QWidget* t : historyTiles())
        if (label(t, "historyName") == "Budi Santoso")
            budiEntry = t;
    ASSERT_NE(budiEntry, nullptr);
    // Kept because the undo adds an entry that also carries Budi's name. From then on only the id
    // tells the original move from its undo.
    const QString budiTransfer = budiEntry->property("transferId").toString();
    clickChild(budiEntry, "undoButton");
    QDialog* question = dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(label(question, "dialogTitle"), "Batalkan Perpindahan");
    EXPECT_EQ(label(question, "dialogMessage"), "Kembalikan Budi Santoso ke VII A?");
    shot(&window, QStringLiteral("transfer_undo_question"));
    clickChild(question, "confirmButton");
    EXPECT_TRUE(noticeIs(QStringLiteral("Budi Santoso berhasil dikembalikan"))) << notice().toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT class_id FROM public.students WHERE id = '%1'").arg(kBudi)), kClassA);
    // The undo does not erase the first move. It is recorded as a move of its own, from VIII A
    // back to VII A, with this fixed reason.
    EXPECT_EQ(sql(QStringLiteral("SELECT reason FROM public.student_transfers WHERE student_id = '%1' AND "
                                 "from_class_id = '%2' AND to_class_id = '%3'")
                      .arg(kBudi, kClassC, kClassA)),
              "Pembatalan perpindahan");
    // Two moves and the undo of one. The tiles are replaced by this reload, so the earlier
    // `budiEntry` has to be looked up again.
    ASSERT_TRUE(testing_support::waitUntil([&] { return historyTiles().size() == 3; }, 8000));
    shot(&window, QStringLiteral("transfer_history"));

    // Undoing the same move again is refused: Budi has moved since.
    for (QWidget* t : historyTiles())
        if (t->property("transferId").toString() == budiTransfer)
            budiEntry = t;
    clickChild(budiEntry, "undoButton");
    question = dialog();
    ASSERT_NE(question, nullptr);
    clickChild(question, "confirmButton");
    QString refusal;
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return (refusal = notice()).startsWith(QStringLiteral("Gagal membatalkan perpindahan: ")); }, 8000));
    EXPECT_TRUE(refusal.contains(QStringLiteral("Siswa sudah dipindahkan lagi sejak perpindahan ini")))
        << refusal.toStdString();
    // The refusal changes nothing: Budi stays in VII A and the history keeps its three rows, with
    // none for the attempt.
    EXPECT_EQ(sql(QStringLiteral("SELECT class_id FROM public.students WHERE id = '%1'").arg(kBudi)), kClassA);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_transfers")), "3");
}

TEST_F(StudentTransferTest, HistoryShowsTheSchoolsTimesPagesByFiftyAndFilters)
{
    // 51 moves of Citra, the newest at 00:30 UTC on 1 March 2026.
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO public.student_transfers (student_id, from_class_id, to_class_id, reason, created_at) "
            "SELECT '%1', '%2', '%3', 'Langkah ' || n, timestamptz '2026-03-01 00:30:00+00' - n * interval '1 hour' "
            "FROM generate_series(0, 50) AS n")
            .arg(kCitra, kClassB, kClassC));
    navigator->pushNamed(AppRoutes::adminStudentTransfer);
    ASSERT_TRUE(testing_support::waitUntil([&] { return transfer() && !transfer()->isLoadingHistory(); }, 8000));
    // A page holds 50 of the 51 moves, so exactly one is left over and the screen has to know that
    // there is more.
    EXPECT_EQ(transfer()->history().size(), 50);
    EXPECT_TRUE(transfer()->hasMoreHistory());
    showHistory();
    auto* history = find<CardList>("historyStates");
    // The 50 entries and the progress entry after them; cards are made for the entries in view.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return history->state() == CardList::State::Cards && history->shownCount() == 51; }, 8000));
    // At least one tile is needed for the two checks of the first entry. How many there are
    // depends on the view.
    ASSERT_FALSE(historyTiles().isEmpty());
    // 00:30 UTC is 07:30 at the school, though 09:30 on the device.
    EXPECT_EQ(label(historyTiles().first(), "historyTime"), "01 Mar 2026, 07:30");
    // The moves go back by one hour for each n, so "Langkah 0" is the newest and stands first.
    EXPECT_EQ(label(historyTiles().first(), "historyReason"), "Alasan: Langkah 0");

    // Scrolling to the end brings the progress entry into view, which asks for the rest.
    auto* list = find<QAbstractScrollArea>("historyList");
    // Negative turns scroll down. The maximum can grow once more entries arrive, so it is read
    // again in each round.
    ASSERT_NO_FATAL_FAILURE(testing_support::turnWheelUntil(list->viewport(), -20, [&] {
        return list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
    }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return transfer()->history().size() == 51; }, 8000));
    // The second page brought the last move, so the screen stops asking and the progress entry
    // disappears from the list.
    EXPECT_FALSE(transfer()->hasMoreHistory());
    EXPECT_TRUE(testing_support::waitUntil([&] { return live("moreHistory").isEmpty(); }));

    auto* search = find<toolkit::TextField>("historySearch");
    // All moves lead to VIII A, so a search in lower case for a class name keeps all 51. A search
    // by student or reason alone would keep none.
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("viii")));
    EXPECT_TRUE(testing_support::waitUntil([&] { return history->shownCount() == 51; }));
    ASSERT_NO_FATAL_FAILURE(testing_support::typeInto(search, QStringLiteral("Tidak ada")));
    EXPECT_TRUE(testing_support::waitUntil([&] {
        // The state is NoMatch, and the page seen for it is the one called "noHistory".
        return historyTiles().isEmpty() && find<CardList>("historyStates")->state() == CardList::State::NoMatch
               && find("noHistory")->isVisible();
    }));
}

TEST_F(StudentTransferTest, ARefusedLoadIsANoticeOverAnEmptyListAndDoesNotLoadAgain)
{
    struct Case {
        const char* refusal;
        bool studentsRefused;
    };
    // In the first case the students still load and only the history is refused. In the second the
    // right to read the students is missing, and the failure may be reported for either load.
    const Case cases[] = {
        {"REVOKE SELECT ON public.student_transfers FROM authenticated", false},
        {"REVOKE SELECT ON public.students FROM authenticated", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        localbase().db().exec(QString::fromLatin1(c.refusal));
        testing_support::beginNoticeStep(); // only this opening's notices count
        navigator->pushNamed(AppRoutes::adminStudentTransfer);
        // Both loads have to have begun and ended before anything is judged. Otherwise an empty
        // list could just be one that is still on its way.
        ASSERT_TRUE(testing_support::waitUntil(
            [&] {
                return transfer() && transfer()->studentLoads()->loadsBegun() == 1
                       && transfer()->historyLoads()->loadsBegun() == 1 && !transfer()->studentLoads()->isLoading()
                       && !transfer()->isLoadingHistory();
            },
            8000));
        // Only the beginning is given, since what follows it is the reason for the refusal and is
        // not fixed here.
        const QString shown = noticeStarting(QStringLiteral("Gagal memuat "));
        if (c.studentsRefused)
            EXPECT_TRUE(shown.startsWith("Gagal memuat siswa: ") || shown.startsWith("Gagal memuat riwayat: "))
                << shown.toStdString();
        else
            EXPECT_TRUE(shown.startsWith("Gagal memuat riwayat: ")) << shown.toStdString();
        EXPECT_EQ(transfer()->studentLoads()->loadsBegun(), 1) << "a refusal does not load again by itself";
        EXPECT_EQ(transfer()->historyLoads()->loadsBegun(), 1);
        EXPECT_EQ(studentState(), c.studentsRefused ? "noStudents" : "studentList");
        // The 4 seeded students stay on show when just the history is refused: one failed load
        // does not empty the other list.
        EXPECT_EQ(rows().size(), c.studentsRefused ? 0 : 4);
        EXPECT_EQ(find<CardList>("historyStates")->state(), CardList::State::Empty);
        EXPECT_TRUE(transfer()->history().isEmpty());
        // The page for the empty list and its text exist in both cases, also while the cards are
        // the state on show.
        EXPECT_EQ(label(find("noStudents"), "messageText"), "Tidak ada siswa ditemukan");
        shot(&window, QStringLiteral("transfer_refused_") + (c.studentsRefused ? "students" : "history"));
        // Turns the refusal into its opposite: "REVOKE SELECT ON public.students FROM
        // authenticated" becomes "GRANT SELECT ON public.students TO authenticated". The next case
        // needs every right but its own.
        localbase().db().exec(QString::fromLatin1(c.refusal)
                                  .replace(QStringLiteral("REVOKE"), QStringLiteral("GRANT"))
                                  .replace(QStringLiteral(" FROM "), QStringLiteral(" TO ")));
        // Closes the screen, so that the next round opens a new one whose counts of loads start
        // again.
        navigator->pop();
    }
}

// ---- Signed in through the form ----------------------------------------------------------------------

TEST_F(StudentScreensTest, AnAdministratorSignedInThroughTheFormReachesTheStudentsFromTheDrawer)
{
    // The fixture has signed in already. Logging out first makes the app begin at its form.
    testing_support::waitFor(auth->logout());
    // The app gets an AuthProvider of its own over the fixture's client, and it is initialised
    // before the app is built on it.
    AuthProvider appAuth(*client);
    testing_support::waitFor(appAuth.init());
    PurnamaApp app(appAuth);
    testing_support::prepareSignInApp(app, *realtime);
    app.resize(520, 900);
    app.show();
    ASSERT_TRUE(
        testing_support::signInThroughForm(app, QStringLiteral("admin@sekolah.test"), AppRoutes::adminDashboard));

    auto* scaffold = qobject_cast<toolkit::Scaffold*>(app.navigator()->currentPage());
    ASSERT_NE(scaffold, nullptr);
    testing_support::openDrawer(scaffold);
    QWidget* item = nullptr;
    // Taken from the drawer of the app's current page. The fixture's `find` and `live` look at its
    // own navigator and would not see these widgets.
    for (QWidget* w : scaffold->drawer()->findChildren<QWidget*>(QStringLiteral("drawerItem")))
        if (w->property("label").toString() == "Kelola Siswa")
            item = w;
    ASSERT_NE(item, nullptr);
    if (!item->isVisible()) // the item's group opens first
        for (QWidget* w : scaffold->drawer()->findChildren<QWidget*>(QStringLiteral("drawerGroup")))
            if (w->property("title").toString() == "Siswa")
                QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("drawerGroupHeader")), Qt::LeftButton);
    // The group may take some turns to open, and a click on an item that is still hidden would not
    // arrive.
    ASSERT_TRUE(testing_support::waitUntil([&] { return item->isVisible(); }));
    QTest::mouseClick(item, Qt::LeftButton);
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return app.navigator()->currentRouteName() == AppRoutes::adminStudents; }));
    // The whole stack is compared: the student screen lies on top of the dashboard and has not
    // replaced it.
    EXPECT_EQ(app.navigator()->routeNames(), QStringList({"/", "/admin/dashboard", "/admin/students"}));
    auto* screen = qobject_cast<ManageStudentsScreen*>(app.navigator()->currentPage());
    ASSERT_NE(screen, nullptr);
    // Searched from the screen itself, because `tiles()` belongs to the fixture's own window.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return screen->findChildren<QWidget*>(QStringLiteral("classTile")).size() == 3; }, 8000));
    EXPECT_EQ(screen->appBar()->title(), "Kelola Siswa");
}

// ---- Identity cards ------------------------------------------------------------------------------------

TEST_F(StudentScreensTest, TheCardsOfAStudentOrOfTheWholeClassArePrintedUnderTheirNames)
{
    // The date is fixed in March 2025. The years on offer then run from two before to two after,
    // and the one chosen beforehand is 2024/2025, in whose second half this date lies.
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
    QTemporaryDir home;
    // Declared after the directory, so the override ends before the directory is removed. The
    // saved files land below it and not in the user's own folders.
    platform::ScopedOverride<platform::TempFolders> folders(home.path());
    // The head's name is looked for in the printed text further down, so it has to be in the
    // database before the cards are made.
    localbase().db().exec(QStringLiteral("INSERT INTO institution_profiles (name, address, headmaster_name, "
                                         "headmaster_nip) VALUES ('MTs Wiramani', 'Jl. 1', 'H. Mahmud', '1970')"));
    openClass(kClassA, 3);
    // The third header button, before the manual cards; the third of four on a student's card.
    QStringList header;
    // The header's buttons are found as those that share a parent with the print button, which
    // leaves out the buttons on the cards. The place in this list is the order in which they were
    // added.
    for (QWidget* b : page()->findChildren<QToolButton*>())
        if (b->parentWidget() == find("printCardsButton")->parentWidget())
            header << b->objectName();
    EXPECT_EQ(header.indexOf("printCardsButton"), 2) << header.join(",").toStdString();
    EXPECT_EQ(header.indexOf("manualCardButton"), 3);
    QStringList actions;
    for (QToolButton* b : card(kBudi)->findChildren<QToolButton*>())
        actions << b->objectName();
    // The full list is compared, so a button added to the card or moved on it has to be entered
    // here.
    EXPECT_EQ(actions,
              QStringList({"studentTransferButton", "studentEditButton", "studentCardButton", "studentDeleteButton"}));

    // The class: the search narrows the list, not the print; five years from the calendar year.
    ASSERT_NO_FATAL_FAILURE(
        testing_support::typeInto(find<toolkit::TextField>("studentSearch"), QStringLiteral("budi")));
    click(find("printCardsButton"));
    // The dialog opens some turns after the click, and until then the lookup gives null.
    ASSERT_TRUE(testing_support::waitUntil([&] { return inDialog<QWidget>("yearField") != nullptr; }));
    auto* years = inDialog<toolkit::DropDown>("yearField");
    QStringList options;
    for (int i = 0; i < years->count(); ++i)
        options << years->comboBox()->itemText(i);
    EXPECT_EQ(options, QStringList({"2023/2024", "2024/2025", "2025/2026", "2026/2027", "2027/2028"}));
    EXPECT_EQ(years->currentText(), "2024/2025");
    EXPECT_EQ(label(dialog(), "dialogMessage"), "Pilih Tahun Ajaran untuk kartu:");
    // A year other than the one already chosen is taken, so that the printed text shows whether
    // the choice is used.
    ASSERT_NO_FATAL_FAILURE(testing_support::chooseEntry(years, QStringLiteral("2025/2026")));
    click(inDialog<QAbstractButton>("confirmButton"));
    // Making the document takes longer than drawing a screen, hence the 20 seconds.
    ASSERT_TRUE(testing_support::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    // Three cards although the search shows only Budi: the print takes the class as it was loaded.
    EXPECT_EQ(label(dialog(), "dialogMessage"), "3 kartu siap dicetak. Pilih tindakan:");
    click(inDialog<QAbstractButton>("downloadButton"));
    // The file name is made from the class name in lower case with an underscore for the blank:
    // "VII A" gives "vii_a".
    const QString classFile = home.path() + "/Documents/kartu_siswa_vii_a.pdf";
    EXPECT_TRUE(noticeShows("Tersimpan di:\n" + classFile));
    QFile file(classFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text is read back from the saved file, not from the screen, and its blanks are evened
    // out before the words are looked for.
    const QString text = testing_support::squeezed(testing_support::readBack(file.readAll()).text);
    // The names are printed in capitals, and Ani is among them although the search hides her. The
    // year is the one chosen, not the one offered.
    for (const char* shown : {"ANI RAHMAWATI", "BUDI SANTOSO", "TAHUN PELAJARAN 2025/2026", "VII A", "H. Mahmud"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;

    // One student without a NISN: the NIS names the file; "Batal" on the year ends at once.
    click(card(kBudi)->findChild<QAbstractButton*>("studentCardButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return inDialog<QWidget>("yearField") != nullptr; }));
    click(inDialog<QAbstractButton>("cancelButton"));
    EXPECT_TRUE(dialogClosed());
    // This waits the full 3 seconds, which gives a dialog for a finished card the time to appear
    // if cancelling had not ended the job.
    EXPECT_EQ(dialog(), nullptr);
    click(card(kBudi)->findChild<QAbstractButton*>("studentCardButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return inDialog<QWidget>("yearField") != nullptr; }));
    // The question is worded differently from the one for a whole class, so the two ways of
    // printing can be told apart.
    EXPECT_EQ(label(dialog(), "dialogMessage"), "Pilih Tahun Ajaran:");
    // Confirmed without touching the year, so the one chosen beforehand has to be enough.
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    EXPECT_EQ(label(dialog(), "dialogMessage"), "Kartu Budi Santoso siap.");
    click(inDialog<QAbstractButton>("downloadButton"));
    // Budi has no NISN, so the name is put together from his NIS 1002 and his name in lower case
    // with underscores.
    EXPECT_TRUE(noticeShows("Tersimpan di:\n" + home.path() + "/Documents/kartu_1002_budi_santoso.pdf"));
}

} // namespace
