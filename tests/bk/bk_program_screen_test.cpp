// The counsellor's mapping and programmes on screen over the demo school: a class without
// programmes creates one from the category cards, a second of a category is refused by the
// database, a programme opens to its entries with their previews, an entry is added through the
// plan dialog (school form for grade 8, university form for grade 11) and the programme is
// reselected after the save, both deletes, and the export covers every class.
#include "config/routes.h"
#include "screens/bk/bk_program_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"

#include "platform/folders.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/styled_label.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Each test signs in, calls open() and then picks a class with choose(). What the page shows is
// then compared with rows read straight from the test database, so a screen that shows a change
// without saving it fails.
class BkProgramScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Runs the statement directly on the test database, beside the screen, and returns a single
    // value as text. It is also used for GRANT and REVOKE, which change what the signed-in user
    // may do while the screen stays open.
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    QString classId(const QString& name) { return scalar("SELECT id FROM classes WHERE name = '" + name + "'"); }
    // Returns null when the route led to another kind of page, so callers assert on the pointer
    // first. A load still running after 15 seconds is only recorded as a failure, and the screen
    // is returned all the same.
    BkProgramScreen* open()
    {
        navigator->pushNamed(AppRoutes::bkPotensi);
        auto* screen = qobject_cast<BkProgramScreen*>(navigator->currentPage());
        if (screen)
            EXPECT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // Chooses the class in the screen's picker and waits until its programmes are read.
    void choose(BkProgramScreen* screen, const QString& className)
    {
        auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
        const QString id = classId(className);
        // The picker's entries carry the class id as their data, so the id is turned into a row
        // before choosing. A failed ASSERT leaves only this helper, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->findData(id)));
        // Both conditions are needed: before the choice takes hold the screen may be idle with the
        // previous class, and once the new id is set its programmes may still be loading.
        ASSERT_TRUE(ts::waitUntil(
            [&] { return !screen->isLoading() && screen->state().selectedClassId().value_or(QString()) == id; }));
    }
    // The shown category card `kategori` inside `root`.
    static QWidget* kategoriCard(QWidget* root, const QString& kategori)
    {
        // The page and the category dialog both use this object name, so the caller's root decides
        // which set is searched. Null means no such card is shown, which lets the call serve as a
        // wait condition.
        for (QWidget* card : ts::shownChildren(root, QStringLiteral("kategoriCard")))
            if (card->property("kategori") == kategori)
                return card;
        return nullptr;
    }
    // Collects the property in the order findChildren finds the widgets, so comparing with a list
    // checks order as well as content. Unlike kategoriCard, it counts hidden widgets too.
    static QStringList names(QWidget* root, const QString& objectName, const char* property)
    {
        QStringList out;
        for (QWidget* w : root->findChildren<QWidget*>(objectName))
            out << w->property(property).toString();
        return out;
    }
    // Declared before the folders override, whose initialiser uses its path. Members are destroyed
    // in reverse order, so the directory outlives the override that points into it.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    // Keeps what the app shares, so that the export's file name and bytes can be examined
    // afterwards.
    platform::ScopedOverride<platform::RecordingSharer> sharer;
};

// One continuous run in which each step builds on the last: 8B has to start without programmes,
// the entry is added to the programme created here, and the deletes then take both away again
// before 12A is opened.
TEST_F(BkProgramScreenTest, ProgrammesAreCreatedOpenedFilledAndDeletedAndTheMapCoversEveryClass)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    BkProgramScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("pickClassText")), nullptr);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addButton"))->isVisible());

    // 8B has no programme: the three cards, and "Perencanaan Studi" creates one.
    ASSERT_NO_FATAL_FAILURE(choose(screen, "8B"));
    EXPECT_EQ(names(screen, "kategoriCard", "kategori"), QStringList({"peminatan", "studi", "karier"}));
    click(kategoriCard(screen, QStringLiteral("studi")));
    ASSERT_TRUE(ts::waitUntil([&] { return names(screen, "programCard", "kategori") == QStringList({"studi"}); }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("programCount"))->text(), "0 siswa");
    // This pointer is kept for the rest of the 8B steps. The same button adds a programme in the
    // class view and a student in an opened programme, and its tooltip tells which.
    auto* add = screen->findChild<toolkit::FloatingActionButton*>(QStringLiteral("addButton"));
    EXPECT_EQ(add->toolTip(), "Tambah Program");
    // The button's category list offers only the categories 8B has no programme of yet: a second
    // "studi" is never offered (the database holds one of a category per class).
    click(add);
    // dialog() is tested first because it is null until the list opens. The search starts at the
    // dialog, so cards of the same name on the page cannot satisfy it.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && kategoriCard(dialog(), QStringLiteral("peminatan")); }));
    EXPECT_EQ(names(dialog(), "kategoriCard", "kategori"), QStringList({"peminatan", "karier"}));
    click(dialog()->findChild<QWidget*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_program WHERE class_id = '" + classId("8B") + "'"), "1");

    // Opened: no entries yet; the plan dialog of a grade 8 class is the school form.
    click(screen->findChild<QWidget*>(QStringLiteral("programCard")));
    EXPECT_EQ(screen->appBar()->title(), "Perencanaan Studi");
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("openedTitle"))->text(), "Perencanaan Studi — 8B (VIII-B)");
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("noEntryText")), nullptr);
    EXPECT_EQ(add->toolTip(), "Tambah Siswa");
    click(add);
    // qobject_cast gives null both for no dialog and for a dialog of another type, so one test
    // covers both cases.
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<BkProgramSiswaDialog*>(dialog()) != nullptr; }));
    auto* plan = qobject_cast<BkProgramSiswaDialog*>(dialog());
    EXPECT_NE(plan->findChild<QWidget*>(QStringLiteral("jenjangField")), nullptr);
    EXPECT_EQ(plan->findChild<QWidget*>(QStringLiteral("prodiField")), nullptr);
    // The dialog preselects a student: the first of the class by name, ignoring case. The id is
    // kept because the database checks below look for this student's row.
    const QString first = plan->state().studentId.value_or("");
    EXPECT_EQ(first, scalar("SELECT id FROM students WHERE class_id = '" + classId("8B")
                            + "' ORDER BY lower(full_name) LIMIT 1"));
    // Runs the posted events after each choice, so that fields depending on it are up to date
    // before the next is picked. The order of the calls matters: the kabupaten entries are looked
    // up after provinsi has been set to Aceh.
    const auto pick = [&](const QString& field, const QString& key) {
        auto* box = plan->findChild<toolkit::DropDown*>(field);
        ts::chooseEntryAt(box, box->findData(key));
        ts::runPosted();
    };
    pick("jenjangField", "ma");
    pick("provinsiField", "Aceh");
    EXPECT_EQ(plan->findChild<toolkit::DropDown*>(QStringLiteral("kabupatenField"))->comboBox()->itemText(0),
              "Kota Banda Aceh");
    pick("kabupatenField", "Kota Banda Aceh");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(plan->findChild<toolkit::TextField*>(QStringLiteral("sekolahField")),
                                         QStringLiteral("MAN 1 Banda Aceh")));
    ts::runPosted();
    ts::saveGrab(plan, QStringLiteral("program_plan_school"));
    // A save the database refuses keeps the dialog open over the plan as filled; allowed again,
    // the same dialog saves it and closes.
    scalar("REVOKE INSERT ON bk_program_siswa FROM authenticated; SELECT 1");
    click(plan->findChild<QWidget*>(QStringLiteral("saveButton")));
    // Only the prefix is compared, since the database's own reason follows it.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menyimpan: "); })) << notice().toStdString();
    // Fatal on purpose: the lines below go on using plan, which must still be the open dialog.
    ASSERT_EQ(dialog(), plan) << "the refused plan stays open";
    EXPECT_EQ(plan->findChild<toolkit::TextField*>(QStringLiteral("sekolahField"))->text(), "MAN 1 Banda Aceh");
    EXPECT_EQ(plan->findChild<toolkit::DropDown*>(QStringLiteral("kabupatenField"))->currentText(), "Kota Banda Aceh");
    // The second save goes through this button, so it has to be usable again after the refusal.
    EXPECT_TRUE(plan->findChild<QWidget*>(QStringLiteral("saveButton"))->isEnabled());
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_program_siswa WHERE student_id = '" + first + "'"), "0");
    // GRANT yields no row of its own; the added SELECT gives scalar a value to read. The right
    // must be back before the second click, or the save would be refused again.
    scalar("GRANT INSERT ON bk_program_siswa TO authenticated; SELECT 1");
    click(plan->findChild<QWidget*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }, 10000));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("entryCard")) != nullptr; }))
        << "the programme is reselected with its new entry";
    // The preview names the level and the school but not the province or the kabupaten, so those
    // two are checked in the table next.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("entryPreview"))->text(),
              "Jenjang: MA | Sekolah: MAN 1 Banda Aceh");
    // concat_ws skips nulls, so a province that was not saved would give "ma|Kota Banda Aceh" and
    // fail the comparison.
    EXPECT_EQ(scalar("SELECT concat_ws('|', jenjang_sekolah, provinsi, kabupaten) FROM bk_program_siswa WHERE "
                     "student_id = '"
                     + first + "'"),
              "ma|Aceh|Kota Banda Aceh");
    ts::saveGrab(&window, QStringLiteral("program_opened"));

    // The entry's delete, cancelled then confirmed.
    click(screen->findChild<QWidget*>(QStringLiteral("deleteEntryButton")));
    ASSERT_NE(newDialog(), nullptr);
    click(inDialog(QStringLiteral("cancelButton")));
    ASSERT_TRUE(dialogClosed());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("entryCard")), nullptr);
    click(screen->findChild<QWidget*>(QStringLiteral("deleteEntryButton")));
    click(inDialog(QStringLiteral("confirmButton")));
    // findChild also finds hidden widgets, so this waits until the card is gone from the page, not
    // merely out of sight.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("entryCard")) == nullptr; }));
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_program_siswa WHERE student_id = '" + first + "'"), "0");

    // The open programme deleted from the app bar: back to the class's cards.
    click(screen->findChild<QWidget*>(QStringLiteral("deleteProgramAction")));
    ASSERT_NE(newDialog(), nullptr);
    // The question is searched for among all the dialog's labels by its exact text, and one match
    // is enough.
    bool asked = false;
    for (QLabel* l : dialog()->findChildren<QLabel*>())
        asked = asked || l->text() == "Hapus program \"Perencanaan Studi\" beserta siswanya?";
    EXPECT_TRUE(asked);
    click(inDialog(QStringLiteral("confirmButton")));
    // The deleted programme was the only one of 8B, so the page returns to the cards from which a
    // first programme is created.
    ASSERT_TRUE(ts::waitUntil([&] {
        return !screen->state().opened().has_value() && screen->findChild<QWidget*>(QStringLiteral("kategoriCard"));
    }));
    EXPECT_EQ(screen->appBar()->title(), "Pemetaan & Program");

    // A grade 11 class's study plan is the university form; the seeded 12A programme previews.
    ASSERT_NO_FATAL_FAILURE(choose(screen, "12A"));
    ts::saveGrab(&window, QStringLiteral("program_list"));
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("programCard")))
        if (card->property("kategori") == "studi")
            click(card);
    // The loop above passes silently when no "studi" card exists; this is where that would show.
    ASSERT_TRUE(screen->state().opened().has_value());
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("entryPreview"))->text().startsWith("Prodi: "));
    ASSERT_FALSE(ts::waitShown(screen, QStringLiteral("entryCard")).isEmpty());
    // An existing entry's card opens the same dialog type as the add button does.
    click(ts::shownChildren(screen, QStringLiteral("entryCard")).first());
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<BkProgramSiswaDialog*>(dialog()) != nullptr; }));
    // The dialog of the 8B plan has closed, so plan has to be pointed at the new one before it is
    // used again.
    plan = qobject_cast<BkProgramSiswaDialog*>(dialog());
    EXPECT_NE(plan->findChild<QWidget*>(QStringLiteral("prodiField")), nullptr);
    EXPECT_NE(plan->findChild<QWidget*>(QStringLiteral("studentLine")), nullptr);
    ts::runPosted();
    ts::saveGrab(plan, QStringLiteral("program_plan_university"));
    click(plan->findChild<QWidget*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(dialogClosed());

    // The export covers every class's programmes, whatever is chosen.
    click(screen->findChild<QWidget*>(QStringLiteral("exportAction")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && inDialog(QStringLiteral("action_share")); }, 20000));
    click(inDialog(QStringLiteral("action_share")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sharer->shared().isEmpty(); }, 10000));
    EXPECT_EQ(sharer->shared().last().fileName, "pemetaan_program_bk.pdf");
    const QByteArray bytes = sharer->shared().last().bytes;
    const ts::PdfReadBack map =
        ts::readBack(bytes, QStringLiteral("screenshots"), QStringLiteral("program_map_pdf"), 70);
    // The expected names come from the database, one row per class however many programmes it has.
    // 12A is the chosen class, so finding 9A, which has programmes too, shows that the export is
    // not limited to the choice.
    for (const QStringList& row : localbase().db().query(
             "SELECT DISTINCT c.name FROM bk_program p JOIN classes c ON c.id = p.class_id ORDER BY 1"))
        EXPECT_TRUE(map.text.contains(row.first())) << row.first().toStdString();
    for (const QString& font : ts::fonts(bytes))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

// Each programme added through the category list takes its category out of the list; with all
// three categories there, no programme is offered any more, and nothing was refused on the way.
TEST_F(BkProgramScreenTest, TheCategoryListOffersOnlyWhatTheClassHasNoProgrammeOf)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    BkProgramScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(choose(screen, "8B"));
    // With no programme yet, the first one is created from a card on the page itself; the other
    // two go through the button's list.
    click(kategoriCard(screen, QStringLiteral("karier")));
    ASSERT_TRUE(ts::waitUntil([&] { return names(screen, "programCard", "kategori") == QStringList({"karier"}); }));
    auto* add = screen->findChild<toolkit::FloatingActionButton*>(QStringLiteral("addButton"));
    // What the list must offer before the choice, and the category then chosen from it.
    struct Step {
        QStringList offered;
        QString chosen;
    };
    // With karier taken, the list offers peminatan and studi; after studi is chosen, only
    // peminatan is left, and choosing it uses up the last category.
    for (const Step& step : {Step{{"peminatan", "studi"}, "studi"}, Step{{"peminatan"}, "peminatan"}}) {
        ASSERT_TRUE(add->isVisible());
        click(add);
        ASSERT_NE(newDialog(), nullptr);
        EXPECT_EQ(names(dialog(), "kategoriCard", "kategori"), step.offered);
        click(kategoriCard(dialog(), step.chosen));
        ASSERT_TRUE(dialogClosed());
        // Waits for the reload as well as the new card, so the next round's list is opened over
        // the updated programmes.
        ASSERT_TRUE(ts::waitUntil([&] {
            return !screen->isLoading() && names(screen, "programCard", "kategori").contains(step.chosen);
        })) << step.chosen.toStdString();
    }
    // Lets queued events run before the button's visibility is judged.
    ts::runPosted();
    EXPECT_FALSE(add->isVisible()) << "all three categories are there";
    EXPECT_EQ(notice(), "");
    // The ordered aggregate puts all of the class's rows in one string, so a missing category or a
    // second row of one would both change it.
    EXPECT_EQ(scalar("SELECT string_agg(kategori, ',' ORDER BY kategori) FROM bk_program WHERE class_id = '"
                     + classId("8B") + "'"),
              "karier,peminatan,studi");
    // An opened programme still takes its students.
    click(screen->findChild<QWidget*>(QStringLiteral("programCard")));
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->toolTip(), "Tambah Siswa");
}

TEST_F(BkProgramScreenTest, AClassChosenWhileAnotherLoadsShowsOnlyItsOwnStudentsAndProgrammes)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    BkProgramScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // 12A is chosen and, before its reads return, 9A.
    auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    // Uses chooseEntryAt directly, because choose() would wait for 12A to finish loading and the
    // two loads would never overlap.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->findData(classId("12A"))));
    ASSERT_NO_FATAL_FAILURE(choose(screen, "9A"));
    // That nothing happens cannot be waited for as a condition, so a fixed pause gives the late
    // answer time to arrive before the checks.
    ts::settle(300); // 12A's late answer does not replace 9A's
    const QString nineA = classId("9A");
    EXPECT_EQ(screen->state().selectedClassId().value_or(""), nineA);
    // Checked first because the loop below would pass over an empty list without testing anything.
    // The same goes for the programmes.
    ASSERT_FALSE(screen->state().students().isEmpty());
    for (const StudentModel& s : screen->state().students())
        EXPECT_EQ(s.classId.value_or(""), nineA) << s.fullName.toStdString();
    ASSERT_FALSE(screen->state().programs().isEmpty());
    for (const BkProgramModel& p : screen->state().programs())
        EXPECT_EQ(p.classId, nineA);
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(BkProgramScreenTest, AFailedLoadShowsItsReasonNeverNoProgrammesAndItsRetryBringsThePage)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    // The classes refused: the reason with "Coba Lagi" instead of an empty picker.
    localbase().db().exec("REVOKE SELECT ON classes FROM authenticated");
    // Pushes the route itself instead of calling open(), since here the load error is awaited
    // rather than the end of loading.
    navigator->pushNamed(AppRoutes::bkPotensi);
    auto* screen = qobject_cast<BkProgramScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The reason shown on the page must also appear in the notice.
    EXPECT_TRUE(noticeShows(failure));
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");
    localbase().db().exec("GRANT SELECT ON classes TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->state().classes().isEmpty(); }));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("classPicker"))->isVisible());

    // A class whose programmes are refused is not a class without programmes.
    localbase().db().exec("REVOKE SELECT ON bk_program FROM authenticated");
    auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->findData(classId("12A"))));
    failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The text may be absent or merely hidden; either is right. isVisibleTo judges its visibility
    // relative to the screen.
    auto* none = screen->findChild<QWidget*>(QStringLiteral("noProgramText"));
    EXPECT_TRUE(!none || !none->isVisibleTo(screen));
    // Looked up anew, as the button from the first failure need not be the one shown now.
    retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    localbase().db().exec("GRANT SELECT ON bk_program TO authenticated");
    click(retry);
    // 12A has programmes in the demo data, so a non-empty list proves that the retry really read
    // them.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->state().programs().isEmpty(); }));
    EXPECT_EQ(screen->state().selectedClassId().value_or(""), classId("12A")) << "the choice is kept";
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("programCard"))->isVisible());
}

} // namespace
