// The subject teacher's student journal offscreen against the demo school on a local backend,
// signed in as the demo subject teacher: the list with its category chips, a new note read back
// from the database, deleting an own note, no delete on another teacher's note (and the database's
// refusal reported), an overtaken load dropped, the backend refusing the notes or the assignments,
// the empty states, and the way in through the sign-in form and the drawer.
#include "config/routes.h"
#include "config/theme.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/guru_mapel/journal_screen.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/load_cycle.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/database_gate.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/realtime_channel.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kTeacherEmail = QStringLiteral("gurumapel@demo.wiramani.id");

QString sqlText(QString text) { return "'" + text.replace(QLatin1Char('\''), QStringLiteral("''")) + "'"; }

// A screen standing in for the subject teacher's home: a scaffold with the drawer.
QWidget* dashboardStandIn()
{
    auto* scaffold = new toolkit::Scaffold;
    scaffold->setBody(new QLabel(AppRoutes::guruMapelDashboard));
    scaffold->setDrawer(new AppDrawer);
    return scaffold;
}

class JournalScreenTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        return ts::DatabaseGate::serverOptions(ts::demoSchoolOptions());
    }

    void SetUp() override
    {
        ScreenTest::SetUp();
        navigator->addRoute(AppRoutes::guruMapelDashboard, [](const QVariant&) { return dashboardStandIn(); });
        navigator->pushNamed(AppRoutes::guruMapelDashboard);
        teacherId = sql(QStringLiteral("SELECT id FROM public.users WHERE email = %1").arg(sqlText(kTeacherEmail)));
        ASSERT_FALSE(teacherId.isEmpty());
        otherTeacherId = sql(QStringLiteral("SELECT id FROM public.users WHERE email = 'walikelas@demo.wiramani.id'"));
        ASSERT_TRUE(ts::waitFor(session->auth->login(kTeacherEmail, QString::fromLatin1(ts::kDemoPassword))));
    }

    // Opens the journal and waits until its assignments and first notes have arrived.
    GuruMapelJournalScreen* open()
    {
        navigator->pushNamed(AppRoutes::guruMapelJournal);
        auto* screen = qobject_cast<GuruMapelJournalScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 10000));
        // The first assignment's students, then its notes (a fixed wait was too short on a loaded machine).
        ts::waitUntil([&] { return screen->assignments().isEmpty() || !screen->students().isEmpty(); }, 10000);
        return screen;
    }
    // Reads the notes again as the teacher does, choosing the class again in its drop-down (F5
    // answers only over a list that shows cards, and the class may have none yet), and waits
    // until that read has ended and its cards are drawn.
    static void reload(GuruMapelJournalScreen* screen)
    {
        LoadCycle* loads = screen->loads();
        const int before = loads->loadsBegun();
        auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("assignmentField"));
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, ts::comboBoxOf(field)->currentIndex()));
        ASSERT_TRUE(ts::waitUntil([&] { return loads->loadsBegun() > before && !loads->isLoading(); }))
            << "the notes were not read again";
    }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    QList<QStringList> rows(const QString& statement) { return localbase().db().query(statement); }

    // A note in the class and subject of `assignment`, about its class's first student by name.
    QString insertJournal(const TeachingAssignmentModel& assignment, const QString& teacher, const QString& date,
                          const QString& category, const QString& title, const QString& note)
    {
        const QString classId = assignment.classId;
        const QString id =
            sql(QStringLiteral("INSERT INTO public.student_journals (student_id, class_id, subject_id, teacher_id, "
                               "date, category, title, note) SELECT s.id, %1, %2, %3, %4, %5, %6, %7 FROM "
                               "public.students s WHERE s.class_id = %1 ORDER BY s.full_name LIMIT 1 RETURNING id")
                    .arg(sqlText(classId), sqlText(assignment.subjectId.value_or(QString())), sqlText(teacher),
                         sqlText(date), sqlText(category), title.isNull() ? QStringLiteral("NULL") : sqlText(title),
                         sqlText(note)));
        EXPECT_FALSE(id.isEmpty()) << note.toStdString();
        return id;
    }

    QList<QWidget*> cards(QWidget* screen) const
    {
        QList<QWidget*> shown;
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("journalCard")))
            if (w->isVisible())
                shown << w;
        // Top to bottom: the list makes its cards in no fixed order.
        std::stable_sort(shown.begin(), shown.end(), [screen](QWidget* a, QWidget* b) {
            return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
        });
        return shown;
    }
    static QString cardText(QWidget* card, const char* name)
    {
        auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    QStringList notes(QWidget* screen) const
    {
        QStringList texts;
        for (QWidget* card : cards(screen))
            texts << cardText(card, "journalNote");
        return texts;
    }
    QWidget* cardWithNote(QWidget* screen, const QString& note) const
    {
        for (QWidget* card : cards(screen))
            if (cardText(card, "journalNote") == note)
                return card;
        return nullptr;
    }
    void shot(const QString& name)
    {
        ts::runPosted();
        ts::saveGrab(&window, name);
    }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate::currentDate(), QTime(10, 0))};
    QString teacherId;
    QString otherTeacherId;
};

// ---- The list ------------------------------------------------------------------------------------

TEST_F(JournalScreenTest, NotesAreListedNewestFirstAndFilteredByCategory)
{
    // The demo teacher's first two assignments, as the screen offers them.
    GuruMapelJournalScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->assignments().size(), 2);
    const TeachingAssignmentModel first = screen->assignments()[0];
    const TeachingAssignmentModel second = screen->assignments()[1];
    for (const TeachingAssignmentModel& a : screen->assignments())
        EXPECT_FALSE(a.subjectId.value_or(QString()).isEmpty()) << "only assignments with a subject are offered";
    const auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("assignmentField"));
    EXPECT_EQ(field->currentText(), first.className + QStringLiteral(" — ") + first.subjectName);
    sql(QStringLiteral("DELETE FROM public.student_journals"));
    insertJournal(first, teacherId, "2025-03-05", "akademik", "Ulangan", "Nilai naik");
    insertJournal(first, teacherId, "2025-04-12", "perilaku", QString(), "Sering terlambat");
    insertJournal(first, otherTeacherId, "2025-02-01", "lainnya", "Dari wali", "Catatan wali kelas");
    ASSERT_NO_FATAL_FAILURE(reload(screen));

    EXPECT_EQ(notes(screen), QStringList({"Sering terlambat", "Nilai naik", "Catatan wali kelas"}));
    QWidget* academic = cardWithNote(screen, "Nilai naik");
    ASSERT_NE(academic, nullptr);
    EXPECT_EQ(cardText(academic, "journalDate"), "5/3/2025");
    EXPECT_EQ(cardText(academic, "categoryLabel"), "Akademik");
    EXPECT_EQ(cardText(academic, "journalTitle"), "Ulangan");
    EXPECT_EQ(cardText(cardWithNote(screen, "Sering terlambat"), "journalTitle"), "<none>") << "no title, no line";
    EXPECT_FALSE(cardText(academic, "journalStudent").isEmpty());
    // A category outside the four reads "Catatan" in teal; only the writer may delete.
    QWidget* foreign = cardWithNote(screen, "Catatan wali kelas");
    EXPECT_EQ(cardText(foreign, "categoryLabel"), "Catatan");
    EXPECT_EQ(GuruMapelJournalScreen::_categoryColor("lainnya"), GuruMapelJournalScreen::_categoryColor("catatan"));
    EXPECT_EQ(foreign->findChild<QWidget*>(QStringLiteral("deleteJournalButton")), nullptr);
    EXPECT_NE(academic->findChild<QWidget*>(QStringLiteral("deleteJournalButton")), nullptr);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("categoryChips"))->isVisible());
    shot(QStringLiteral("guru_mapel_journal_list"));

    const auto chip = [&](const char* key) {
        return screen->findChild<toolkit::Chip*>(QStringLiteral("filterChip_") + QString::fromLatin1(key));
    };
    EXPECT_TRUE(chip("semua")->isChecked());
    struct Step {
        const char* tap;
        const char* checked;
        QStringList shown;
    };
    const QList<Step> steps = {
        {"akademik", "akademik", {"Nilai naik"}},
        {"akademik", "semua", {"Sering terlambat", "Nilai naik", "Catatan wali kelas"}}, // tapped again: all
        {"catatan", "catatan", {}}, // the stored "lainnya" is listed only under "Semua"
        {"pengembangan", "pengembangan", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tap);
        click(chip(step.tap));
        EXPECT_TRUE(ts::waitUntil([&] { return chip(step.checked)->isChecked() && notes(screen) == step.shown; }));
        EXPECT_TRUE(chip(step.checked)->isChecked());
        EXPECT_EQ(notes(screen), step.shown);
    }
    // An empty filter keeps the chips and says so; the chips carry their category's colour.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("categoryChips"))->isVisible());
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("emptyJournalText"))->isVisible());
    EXPECT_EQ(chip("pengembangan")->currentBackground(), GuruMapelJournalScreen::_categoryColor("pengembangan"));
    EXPECT_EQ(chip("akademik")->currentBackground().alpha(), 25);

    // Another assignment keeps the filter; without notes it shows no chips.
    ts::waitFor(screen->selectAssignment(1));
    EXPECT_EQ(field->currentText(), second.className + QStringLiteral(" — ") + second.subjectName);
    EXPECT_EQ(screen->categoryFilter(), std::optional<QString>("pengembangan"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("categoryChips"))->isVisible());
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("emptyJournalText"))->isVisible());

    // A note written elsewhere shows with the next master-data notification.
    session->realtime->start();
    ASSERT_TRUE(ts::waitUntil([&] {
        return session->realtime->channel() && session->realtime->channel()->state() == supabase::ChannelState::Joined;
    }));
    insertJournal(second, teacherId, "2025-05-02", "pengembangan", QString(), "Ikut lomba");
    ts::settle(300); // time for a notification, which must not come
    EXPECT_TRUE(notes(screen).isEmpty()) << "journal changes alone are not notified";
    sql(QStringLiteral("UPDATE public.students SET address = address WHERE id = (SELECT id FROM public.students "
                       "LIMIT 1)"));
    EXPECT_TRUE(ts::waitUntil([&] { return notes(screen) == QStringList{"Ikut lomba"}; }, 5000))
        << "under the kept filter";
}

// ---- Writing -------------------------------------------------------------------------------------

TEST_F(JournalScreenTest, ANewNoteIsCheckedInTheDialogAndStoredTrimmed)
{
    GuruMapelJournalScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->students().isEmpty());
    EXPECT_TRUE(screen->appBar()->findChild<QWidget*>(QStringLiteral("addJournalAction"))->isVisible());
    const TeachingAssignmentModel assignment = screen->assignments()[0];

    click(screen->floatingActionButton());
    ASSERT_NE(newDialog(), nullptr);
    auto* student = inDialog<toolkit::DropDown>(QStringLiteral("studentField"));
    auto* category = inDialog<toolkit::DropDown>(QStringLiteral("categoryField"));
    auto* title = inDialog<toolkit::TextField>(QStringLiteral("titleField"));
    auto* note = inDialog<QPlainTextEdit>(QStringLiteral("noteField"));
    auto* date = inDialog<toolkit::TextField>(QStringLiteral("dateField"));
    ASSERT_TRUE(student && category && title && note && date);
    // The note's name stands once, as its field's label, not again as a placeholder or a label above.
    EXPECT_TRUE(note->placeholderText().isEmpty());
    auto* noteArea = qobject_cast<toolkit::TextArea*>(note->parentWidget());
    ASSERT_NE(noteArea, nullptr);
    EXPECT_EQ(noteArea->label(), "Catatan / Observasi");
    for (QLabel* label : dialog()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), "Catatan / Observasi");
    EXPECT_EQ(student->currentIndex(), -1);
    EXPECT_EQ(student->count(), screen->students().size());
    EXPECT_EQ(student->comboBox()->itemText(0), screen->students()[0].fullName);
    EXPECT_EQ(category->currentText(), "Catatan");
    QStringList categories;
    for (int i = 0; i < category->count(); ++i)
        categories << category->comboBox()->itemText(i);
    EXPECT_EQ(categories, QStringList({"Akademik", "Perilaku", "Pengembangan", "Catatan"}));
    const QDate today = clock->now().date();
    EXPECT_EQ(date->text(), QStringLiteral("%1/%2/%3").arg(today.day()).arg(today.month()).arg(today.year()));

    // Incomplete input stays in the dialog and never reaches the backend.
    const QString before = sql(QStringLiteral("SELECT count(*) FROM public.student_journals"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(note, QStringLiteral("Aktif bertanya")));
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    EXPECT_EQ(notice(), "Pilih siswa dan isi catatan");
    ASSERT_NE(dialog(), nullptr) << "no student";
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(student, 1));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(note, QStringLiteral("   \n ")));
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    ASSERT_NE(dialog(), nullptr) << "a blank note";

    // The picker offers 1 January 2020 up to today.
    QTest::mouseClick(date->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<toolkit::DatePickerDialog*>(dialog()) != nullptr; }));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(dialog());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(picker->maximumDate(), today);
    // A tap on tomorrow is refused; three days ago is taken.
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, today.addDays(1)));
    EXPECT_EQ(picker->selectedDate(), today);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, today.addDays(-3)));
    ASSERT_EQ(picker->selectedDate(), today.addDays(-3));
    click(picker->findChild<QPushButton*>(QStringLiteral("pickerOkButton")));
    const QDate picked = today.addDays(-3);
    EXPECT_EQ(date->text(), QStringLiteral("%1/%2/%3").arg(picked.day()).arg(picked.month()).arg(picked.year()));

    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(category, 1));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(title, QStringLiteral("   ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(note, QStringLiteral("  Aktif bertanya di kelas  ")));
    // A write the database refuses keeps the dialog open with everything chosen and typed.
    sql(QStringLiteral("REVOKE INSERT ON public.student_journals FROM authenticated; SELECT 1"));
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    QString refusal; // the notice as it first shows, before its display time ends
    EXPECT_TRUE(ts::waitUntil([&] {
        refusal = notice();
        return refusal.startsWith(QStringLiteral("Gagal: "));
    })) << notice().toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Anda tidak memiliki akses untuk melakukan tindakan ini.")))
        << refusal.toStdString();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(student->currentIndex(), 1);
    EXPECT_EQ(category->currentIndex(), 1);
    EXPECT_EQ(note->toPlainText(), "  Aktif bertanya di kelas  ");
    EXPECT_EQ(date->text(), QStringLiteral("%1/%2/%3").arg(picked.day()).arg(picked.month()).arg(picked.year()));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) - %1 FROM public.student_journals").arg(before)), "0");
    sql(QStringLiteral("GRANT INSERT ON public.student_journals TO authenticated; SELECT 1"));
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice() == "Jurnal berhasil ditambahkan"; }, 8000))
        << notice().toStdString();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) - %1 FROM public.student_journals").arg(before)), "1");
    EXPECT_EQ(rows(QStringLiteral("SELECT student_id, class_id, subject_id, teacher_id, date, category, "
                                  "coalesce(title, '<null>'), note FROM public.student_journals "
                                  "ORDER BY created_at DESC LIMIT 1")),
              (QList<QStringList>{{screen->students()[1].id, assignment.classId,
                                   assignment.subjectId.value_or(QString()), teacherId, picked.toString(Qt::ISODate),
                                   "perilaku", "<null>", "Aktif bertanya di kelas"}}));
    EXPECT_TRUE(notes(screen).contains("Aktif bertanya di kelas"));

    // "Batal" writes nothing.
    click(screen->floatingActionButton());
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(inDialog<toolkit::DropDown>(QStringLiteral("studentField")), 0));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<QPlainTextEdit>(QStringLiteral("noteField")), QStringLiteral("Tidak jadi")));
    click(inDialog<QPushButton>(QStringLiteral("cancelButton")));
    EXPECT_TRUE(dialogClosed());
    // The form writes only while open: once closed by "Batal", no write can follow.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_journals WHERE note = 'Tidak jadi'")), "0");
}

TEST_F(JournalScreenTest, AnOwnNoteIsDeletedAfterTheQuestionAndAnotherTeachersNoteIsRefused)
{
    GuruMapelJournalScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const TeachingAssignmentModel assignment = screen->assignments()[0];
    const QString own = insertJournal(assignment, teacherId, "2025-03-05", "akademik", QString(), "Belum hafal");
    const QString foreign = insertJournal(assignment, otherTeacherId, "2025-03-06", "catatan", "Milik wali", "Lain");
    ASSERT_NO_FATAL_FAILURE(reload(screen));

    QWidget* card = cardWithNote(screen, "Belum hafal");
    ASSERT_NE(card, nullptr);
    click(card->findChild<QWidget*>(QStringLiteral("deleteJournalButton")));
    ASSERT_NE(newDialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogTitle"))->text(), "Hapus Jurnal");
    // Without a title the note names the journal.
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(),
              "Yakin ingin mengapus jurnal \"Belum hafal\"?");
    click(inDialog<QPushButton>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_journals WHERE id = '%1'").arg(own)), "1");

    click(cardWithNote(screen, "Belum hafal")->findChild<QWidget*>(QStringLiteral("deleteJournalButton")));
    ASSERT_NE(newDialog(), nullptr);
    EXPECT_EQ(inDialog<QPushButton>(QStringLiteral("confirmButton"))->text(), "Hapus");
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil(
        [&] { return cardWithNote(screen, "Lain") != nullptr && cardWithNote(screen, "Belum hafal") == nullptr; },
        8000));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_journals WHERE id = '%1'").arg(own)), "0");
    EXPECT_EQ(notice(), QString()) << "no notice for a delete that worked";

    // The other teacher's note has no button. A note of his own that has passed to another teacher
    // since it was drawn keeps its button; its delete the database refuses, and the screen says so.
    QWidget* theirs = cardWithNote(screen, "Lain");
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->findChild<QWidget*>(QStringLiteral("deleteJournalButton")), nullptr);
    sql(QStringLiteral("UPDATE public.student_journals SET teacher_id = '%1' WHERE id = '%2' RETURNING id")
            .arg(teacherId, foreign));
    ASSERT_NO_FATAL_FAILURE(reload(screen));
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* mine = cardWithNote(screen, "Lain");
        return mine && mine->findChild<QWidget*>(QStringLiteral("deleteJournalButton"));
    }));
    sql(QStringLiteral("UPDATE public.student_journals SET teacher_id = '%1' WHERE id = '%2' RETURNING id")
            .arg(otherTeacherId, foreign));
    click(cardWithNote(screen, "Lain")->findChild<QWidget*>(QStringLiteral("deleteJournalButton")));
    ASSERT_NE(newDialog(), nullptr);
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(), "Yakin ingin mengapus jurnal \"Milik wali\"?");
    click(inDialog<QPushButton>(QStringLiteral("confirmButton")));
    EXPECT_FALSE(noticeStarting(QStringLiteral("Gagal hapus: ")).isEmpty()) << noticesSaid();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM public.student_journals WHERE id = '%1'").arg(foreign)), "1");
    EXPECT_NE(cardWithNote(screen, "Lain"), nullptr);
}

// ---- Loads ---------------------------------------------------------------------------------------

TEST_F(JournalScreenTest, ALoadOvertakenByAnotherAssignmentsIsDropped)
{
    GuruMapelJournalScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->assignments().size(), 2);
    sql(QStringLiteral("DELETE FROM public.student_journals"));
    insertJournal(screen->assignments()[0], teacherId, "2025-03-05", "catatan", QString(), "lambat");
    insertJournal(screen->assignments()[1], teacherId, "2025-03-05", "catatan", QString(), "cepat");
    // The first read of the first assignment's note waits in the database until the test opens the gate.
    ts::DatabaseGate gate = ts::DatabaseGate::holdingFirstRead(localbase(), QStringLiteral("student_journals"),
                                                               QStringLiteral("note = 'lambat'"));

    // F5 reads the first assignment again, whose answer is held; the teacher then chooses the
    // second in the drop-down, whose answer comes first.
    LoadCycle* loads = screen->loads();
    const int before = loads->loadsBegun();
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QWidget*>(QStringLiteral("journalList")), Qt::Key_F5));
    ASSERT_TRUE(ts::waitUntil([&] { return loads->loadsBegun() == before + 1 && gate.held() > 0; }));
    auto* field = screen->findChild<toolkit::DropDown*>(QStringLiteral("assignmentField"));
    ASSERT_NE(field, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, 1));
    ASSERT_TRUE(ts::waitUntil([&] { return loads->loadsBegun() == before + 2 && !loads->isLoading(); }));
    EXPECT_EQ(notes(screen), QStringList{"cepat"});
    // The held answer arrives last and changes nothing.
    ASSERT_TRUE(gate.open()) << "the first read ran out of time before the gate opened";
    ASSERT_TRUE(gate.waitUntilAnswered(client));
    EXPECT_EQ(notes(screen), QStringList{"cepat"}) << "the overtaken load's notes are dropped";
    EXPECT_EQ(screen->selectedIndex(), 1);
    EXPECT_EQ(loads->loadsBegun(), before + 2);
}

// The backend refusing the notes: the list's error with "Coba Lagi" in place of the notes (not the
// empty page), no second load behind it, and the retry reading them once the backend answers.
TEST_F(JournalScreenTest, ARefusedReadOfTheNotesShowsTheListsErrorWithARetry)
{
    sql(QStringLiteral("REVOKE SELECT ON public.student_journals FROM authenticated; SELECT 1"));
    navigator->pushNamed(AppRoutes::guruMapelJournal);
    auto* screen = qobject_cast<GuruMapelJournalScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    auto* error = screen->findChild<QLabel*>(QStringLiteral("errorText"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return error->isVisible(); }, 10000));
    EXPECT_TRUE(error->text().contains("Anda tidak memiliki akses untuk melakukan tindakan ini."))
        << error->text().toStdString();
    ts::settle(300); // time for a second load, which must not start
    EXPECT_EQ(screen->loads()->loadsBegun(), 1);
    EXPECT_TRUE(cards(screen).isEmpty());
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("emptyJournalText"))->isVisible());
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noAssignmentText"))->isVisible());
    EXPECT_FALSE(screen->floatingActionButton()->isVisible()) << "no assignment to write a note for yet";

    sql(QStringLiteral("GRANT SELECT ON public.student_journals TO authenticated; SELECT 1"));
    click(screen->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 10000));
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
    EXPECT_FALSE(error->isVisible());
    EXPECT_FALSE(screen->assignments().isEmpty());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("assignmentField"))->isVisible());
    EXPECT_TRUE(screen->floatingActionButton()->isVisible());
}

// The backend refusing the assignments: the list's error with its reason and "Coba Lagi", never
// "Belum ada penugasan mengajar", and no way to add; the retry reads the assignments again.
TEST_F(JournalScreenTest, ARefusedReadOfTheAssignmentsShowsItsReasonWithARetry)
{
    sql(QStringLiteral("REVOKE SELECT ON public.teacher_assignments FROM authenticated; SELECT 1"));
    navigator->pushNamed(AppRoutes::guruMapelJournal);
    auto* screen = qobject_cast<GuruMapelJournalScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.contains("Anda tidak memiliki akses untuk melakukan tindakan ini.")) << failure.toStdString();
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("noAssignmentText"))->isVisible());
    EXPECT_FALSE(screen->floatingActionButton()->isVisible());
    EXPECT_EQ(screen->loads()->loadsBegun(), 1);
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("guru_mapel_journal_error"));
    ASSERT_NE(retry, nullptr);

    sql(QStringLiteral("GRANT SELECT ON public.teacher_assignments TO authenticated; SELECT 1"));
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->assignments().isEmpty(); }, 10000));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("assignmentField"))->isVisible());
    EXPECT_TRUE(screen->floatingActionButton()->isVisible());
}

TEST_F(JournalScreenTest, ATeacherWithoutAssignmentsHasNoWayToAdd)
{
    ts::createStaff(localbase(), QStringLiteral("baru@sekolah.test"), QStringLiteral("Guru Baru"),
                    QStringLiteral("guru_mapel"));
    ts::waitFor(session->auth->logout());
    ASSERT_TRUE(ts::waitFor(
        session->auth->login(QStringLiteral("baru@sekolah.test"), QString::fromLatin1(ts::kStaffPassword))));
    GuruMapelJournalScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("noAssignmentText"))->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("noAssignmentText"))->text(), "Belum ada penugasan mengajar");
    EXPECT_FALSE(screen->floatingActionButton()->isVisible());
    EXPECT_FALSE(screen->appBar()->findChild<QWidget*>(QStringLiteral("addJournalAction"))->isVisible());
    EXPECT_EQ(dialog(), nullptr);
}

// ---- Through the sign-in form --------------------------------------------------------------------

class JournalSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(JournalSignInTest, TheDemoSubjectTeacherReachesTheJournalFromTheDrawer)
{
    openApp();
    toolkit::Navigator* nav = navigator();
    nav->addRoute(AppRoutes::guruMapelDashboard, [](const QVariant&) { return dashboardStandIn(); });
    signIn(kTeacherEmail, kDemoPassword);
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::guruMapelDashboard; }, 30000))
        << nav->currentRouteName().toStdString();
    openFromDrawer(QStringLiteral("Jurnal Siswa"));
    ASSERT_TRUE(ts::waitUntil([&] { return nav->currentRouteName() == AppRoutes::guruMapelJournal; }));
    EXPECT_EQ(nav->routeNames(), QStringList({"/", "/guru-mapel/dashboard", "/guru-mapel/journal"}));
    auto* screen = qobject_cast<GuruMapelJournalScreen*>(nav->currentPage());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Jurnal Siswa");
    // The class and subject that the demo school's notes are about, chosen in the drop-down.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 10000));
    const QList<QStringList> noted = localbase().db().query(
        QStringLiteral("SELECT class_id, subject_id FROM public.student_journals j JOIN public.users u ON u.id = "
                       "j.teacher_id WHERE u.email = %1 LIMIT 1")
            .arg(sqlText(kTeacherEmail)));
    ASSERT_EQ(noted.size(), 1);
    int index = -1;
    for (int i = 0; i < screen->assignments().size(); ++i)
        if (screen->assignments()[i].classId == noted[0][0] && screen->assignments()[i].subjectId == noted[0][1])
            index = i;
    ASSERT_GE(index, 0);
    ts::waitFor(screen->selectAssignment(index));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->journals().size() >= 8; }, 10000));
    ts::saveGrab(app.get(), QStringLiteral("guru_mapel_journal_demo"));
}

} // namespace
