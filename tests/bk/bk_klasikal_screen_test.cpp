// The counsellor's classical guidance on screen over the demo school: the meetings of 8B, a
// meeting added through its dialog (a blank topic and missing times refused) and deleted; the
// attendance of a meeting restored, saved and failing to load; the recap's figures and bar colours,
// "Cetak PDF" through the print preview, and the recap's failed loads.
#include "config/routes.h"
#include "screens/bk/klasikal_absensi_screen.h"
#include "screens/bk/klasikal_rekap_screen.h"
#include "screens/bk/klasikal_screen.h"

#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"

#include "platform/printer.h"
#include "platform/services.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The tests here sign in with this account. It owns the seeded meetings of 8B, and the last test
// ties its own inserted record to the same account, so the screens find both as the counsellor's
// own.
const QString kClassicCounsellor = QStringLiteral("bk@demo.wiramani.id");

// Drives the real screens against a test server. The helpers open a page and return it, or nullptr
// when a step fails, so a test asserts the pointer before using it. Expected values come straight
// from the database through `scalar`, past the signed-in client, and `sql` changes what that
// client may read.
class BkKlasikalScreenTest : public ts::ScreenTest<> {
protected:
    // The demo data is part of the expectations: the tests count on 8B having four meetings, three
    // of them with attendance, and on 9A having none.
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    // Runs with enough rights to revoke and grant on the tables, so a test can make one read of
    // the signed-in user fail and later let it succeed.
    void sql(const QString& statement) { localbase().db().exec(statement); }
    QString classId(const QString& name) { return scalar("SELECT id FROM classes WHERE name = '" + name + "'"); }

    // Returns the meetings screen with the meetings of `className` loaded, or nullptr. There are
    // two loads to wait for: the class list, which fills the picker, and then the meetings of the
    // class picked.
    BkBimbinganKlasikalScreen* openMeetings(const QString& className)
    {
        navigator->pushNamed(AppRoutes::bkKlasikal);
        auto* screen = qobject_cast<BkBimbinganKlasikalScreen*>(navigator->currentPage());
        // The picker has no entry to find until the class list is read, so nothing is chosen
        // before this wait ends.
        if (!screen || !ts::waitUntil([&] { return !screen->isLoading(); }, 15000))
            return nullptr;
        auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
        // Counted before the choice is made; a load that starts and ends quickly is then still
        // seen as a new one, and the earlier load of the class list is not mistaken for it.
        const int begun = ts::loadsBegun(screen);
        ts::chooseEntryAt(classes, classes->findData(classId(className)));
        // A failed ASSERT inside `chooseEntryAt` only returns from that helper, so the failure has
        // to be asked for here before waiting on a load that would not come.
        if (::testing::Test::HasFatalFailure() || !ts::waitForLoadAfter(screen, begun))
            return nullptr;
        return screen;
    }
    // Opens the recap of `className` by the meetings screen's "Rekap Kehadiran".
    BkKlasikalRekapScreen* openRecap(const QString& className)
    {
        BkBimbinganKlasikalScreen* meetings = openMeetings(className);
        // ASSERT macros need a function returning void. Here the failure is recorded with EXPECT
        // and the null pointer is handed on for the caller to assert.
        EXPECT_NE(meetings, nullptr) << className.toStdString();
        if (!meetings)
            return nullptr;
        click(meetings->findChild<QWidget*>(QStringLiteral("recapAction")));
        BkKlasikalRekapScreen* rekap = nullptr;
        // The condition assigns `rekap` as it polls, so the pointer is set exactly when the recap
        // has become the current page and stays null on a timeout. The recap may still be loading
        // when it is returned; callers wait for that themselves.
        EXPECT_TRUE(
            ts::waitUntil([&] { return (rekap = qobject_cast<BkKlasikalRekapScreen*>(navigator->currentPage())); }));
        return rekap;
    }
    // Opens the attendance of the meeting `materiId` by its card's "Absensi" button.
    BkKlasikalAbsensiScreen* openAttendance(const QString& materiId)
    {
        QWidget* card = nullptr;
        // `all` looks at the current page, so the meetings screen must be in front when this is
        // called. Each card carries its meeting's id as a property, which finds the right one
        // whatever its position.
        for (QWidget* c : all(QStringLiteral("materiCard")))
            if (c->property("materiId").toString() == materiId)
                card = c;
        EXPECT_NE(card, nullptr) << materiId.toStdString();
        if (!card)
            return nullptr;
        click(card->findChild<QWidget*>(QStringLiteral("absensiButton")));
        BkKlasikalAbsensiScreen* sheet = nullptr;
        // Waits only until the sheet is the current page. Its rows may not be read yet, so callers
        // wait for `isLoading()` to end before looking at statuses.
        EXPECT_TRUE(ts::waitUntil(
            [&] { return (sheet = qobject_cast<BkKlasikalAbsensiScreen*>(navigator->currentPage())) != nullptr; }));
        return sheet;
    }
    // The attendance row of `studentId` on `sheet`.
    static QWidget* attendanceRow(QWidget* sheet, const QString& studentId)
    {
        // Searches below `sheet` rather than the current page, and gives nullptr when no row
        // carries that student id.
        for (QWidget* card : sheet->findChildren<QWidget*>(QStringLiteral("absensiCard")))
            if (card->property("studentId").toString() == studentId)
                return card;
        return nullptr;
    }
    // Finds widgets by object name on the page in front at the time of the call. The result is a
    // snapshot: after a card is added or removed, or after navigating, it has to be asked for
    // again.
    template <typename T = QWidget> QList<T*> all(const QString& name) const
    {
        return navigator->currentPage()->findChildren<T*>(name);
    }
};

TEST_F(BkKlasikalScreenTest, MeetingsOfAClassAreAddedThroughTheDialogAndDeletedAtOnce)
{
    signIn(kClassicCounsellor);
    BkBimbinganKlasikalScreen* screen = openMeetings("8B");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("klasikalHeader"))->text(), "Bimbingan klasikal 8B (VIII-B)");
    // The expected number is counted in the database, so the check holds for whatever size the
    // demo data gives the class.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("studentCount"))->text(),
              scalar("SELECT count(*) FROM students WHERE class_id = '" + classId("8B") + "'") + " siswa");
    QList<QWidget*> cards = all(QStringLiteral("materiCard"));
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards.first()->property("materi").toString(), "Merencanakan cita-cita") << "newest first";
    const QString subtitle = cards.first()->property("subtitle").toString();
    // The subtitle has two lines, the day and then the hours. The end is checked here and the
    // beginning below, against the latest day stored for the class.
    EXPECT_TRUE(subtitle.endsWith("\nJam: 10:15 - 10:55")) << subtitle.toStdString();
    const QDate newest = QDate::fromString(
        scalar("SELECT max(tanggal) FROM bk_klasikal_materi m JOIN bk_klasikal k ON k.id = m.klasikal_id WHERE "
               "k.class_id = '"
               + classId("8B") + "'"),
        Qt::ISODate);
    EXPECT_TRUE(subtitle.startsWith(bkKlasikalDate(newest))) << subtitle.toStdString();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("recapAction"))->isVisible());
    // Fixed inputs pin the two formats apart from the data: 3 March 2025 is a Monday, hence
    // "Senin", with the day padded to "03", and 7:05 is padded to "07:05".
    EXPECT_EQ(bkKlasikalDate(QDate(2025, 3, 3)), "Senin, 03 Maret 2025");
    EXPECT_EQ(bkFmtTime(QTime(7, 5)), "07:05");

    // The dialog refuses a topic of blanks, then missing times; an earlier day is listed last.
    click(screen->findChild<QWidget*>(QStringLiteral("addMateriButton")));
    auto* dialog = qobject_cast<KlasikalMateriDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(dialog, nullptr);
    auto* topic = dialog->findChild<toolkit::TextField*>(QStringLiteral("topicField"));
    // Three blanks rather than an empty field: the topic counts as missing once its surrounding
    // spaces are taken off.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(topic, QStringLiteral("   ")));
    click(dialog->confirmButton());
    EXPECT_EQ(topic->errorText(), "Wajib diisi");
    // The spaces around this topic are deliberate. The card and the stored row are later compared
    // with the trimmed text, so the trimming on save is covered too.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(topic, QStringLiteral("  Etika bermedia sosial ")));
    click(dialog->confirmButton());
    EXPECT_TRUE(noticeShows(QStringLiteral("Isi jam mulai dan jam selesai.")));
    // A refusal must leave the same dialog open, so what has been typed so far is kept.
    EXPECT_EQ(ts::openDialog(&window), dialog);
    // The chosen day lies before the seeded meetings, so with the newest first the new card has to
    // come last, which is checked after saving.
    click(dialog->findChild<QWidget*>(QStringLiteral("dateButton")));
    ASSERT_NO_FATAL_FAILURE(ts::answerDatePicker(&window, QDate(2025, 3, 3)));
    click(dialog->findChild<QWidget*>(QStringLiteral("startButton")));
    ASSERT_NO_FATAL_FAILURE(ts::answerTimePicker(&window, QTime(7, 5)));
    click(dialog->findChild<QWidget*>(QStringLiteral("endButton")));
    ASSERT_NO_FATAL_FAILURE(ts::answerTimePicker(&window, QTime(8, 30)));
    // The pickers opened on top of the dialog; once they are answered it must be the open dialog
    // again, with the chosen values as the texts of its buttons.
    EXPECT_EQ(ts::openDialog(&window), dialog);
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("startButton"))->text(), "07:05");
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("endButton"))->text(), "08:30");
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("dateButton"))->text(), "Senin, 03 Maret 2025");
    ts::saveGrab(&window, QStringLiteral("bk_klasikal_dialog"));
    click(dialog->confirmButton());
    // Saving goes through the server, so the fifth card appears some time after the click and is
    // waited for.
    ASSERT_TRUE(ts::waitUntil([&] { return all(QStringLiteral("materiCard")).size() == 5; }, 10000));
    EXPECT_EQ(ts::openDialog(&window), nullptr);
    // Read again because the list taken earlier holds only the four cards from before the save.
    cards = all(QStringLiteral("materiCard"));
    EXPECT_EQ(cards.last()->property("materi").toString(), "Etika bermedia sosial");
    EXPECT_TRUE(cards.last()->property("subtitle").toString().endsWith("Jam: 07:05 - 08:30"));
    // The pattern has no leading wildcard, so it finds the row only if the leading blanks were
    // removed; the full comparison also rules out a trailing one and checks the stored day.
    EXPECT_EQ(scalar("SELECT tanggal || ' ' || materi FROM bk_klasikal_materi WHERE materi LIKE 'Etika%'"),
              "2025-03-03 Etika bermedia sosial");
    ts::saveGrab(screen, QStringLiteral("bk_klasikal"));

    // Deleting needs no question.
    auto* remove = cards.last()->findChild<QWidget*>(QStringLiteral("deleteMateriButton"));
    click(remove);
    EXPECT_TRUE(noticeShows(QStringLiteral("Materi dihapus")));
    // There is no wait for the card here: by the time the notice has been seen, the list must
    // already be back to four.
    EXPECT_EQ(all(QStringLiteral("materiCard")).size(), 4);
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_klasikal_materi WHERE materi LIKE 'Etika%'"), "0");
}

TEST_F(BkKlasikalScreenTest, ARefusedReadShowsItsReasonWithARetryInsteadOfAnEmptyClass)
{
    signIn(kClassicCounsellor);
    // The class list refused: the reason and "Coba Lagi", then the picker once it is read.
    sql("REVOKE SELECT ON public.classes FROM authenticated");
    navigator->pushNamed(AppRoutes::bkKlasikal);
    auto* screen = qobject_cast<BkBimbinganKlasikalScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // A meeting belongs to a class, so adding one is not offered while no class could be loaded.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addMateriButton"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("bk_klasikal_refused"));
    ASSERT_NE(retry, nullptr);
    // Granted before the click, because the retry sends the read again and would otherwise be
    // refused a second time.
    sql("GRANT SELECT ON public.classes TO authenticated");
    click(retry);
    auto* classes = screen->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    // Both conditions matter: the picker has to be shown again and to have entries, or the choice
    // below would have nothing to find.
    ASSERT_TRUE(ts::waitUntil([&] { return classes->isVisible() && classes->count() > 0; }));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);

    // A class whose meetings are refused is not shown as a class without meetings.
    sql("REVOKE SELECT ON public.bk_klasikal FROM authenticated");
    ts::chooseEntryAt(classes, classes->findData(classId("8B")));
    failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The "emptyText" label would claim that the class has no meetings, which a refused read
    // cannot know, so the label must not exist at all.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emptyText")), nullptr);
    sql("GRANT SELECT ON public.bk_klasikal TO authenticated");
    retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return all(QStringLiteral("materiCard")).size() == 4; }, 10000));
    // The retry loads the class that was chosen before the failure; the counsellor does not have
    // to pick it again.
    EXPECT_EQ(screen->selectedClassId(), classId("8B"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("addMateriButton"))->isVisible());
}

TEST_F(BkKlasikalScreenTest, AttendanceIsRestoredSavedWholeAndNeverSavedOverAFailedRead)
{
    signIn(kClassicCounsellor);
    BkBimbinganKlasikalScreen* screen = openMeetings("8B");
    ASSERT_NE(screen, nullptr);
    // Held as a copy, so the ids stay usable while the sheet is opened and closed. The order is
    // newest first: `last()` is the oldest meeting and `first()` the latest.
    const QList<BkKlasikalMateri> meetings = screen->record()->materi;
    const int students = int(screen->students().size());

    // The first meeting has every status with a note.
    const BkKlasikalMateri first = meetings.last();
    auto* sheet = openAttendance(first.id);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet->isLoading(); }, 10000));
    // Builds the expected text per student as "status note", with a missing note as an empty
    // string, to match how the sheet's status and note are joined below.
    QMap<QString, QString> stored;
    for (const QStringList& row : localbase().db().query(
             "SELECT student_id, status || ' ' || coalesce(keterangan, '') FROM bk_klasikal_absensi WHERE materi_id = '"
             + first.id + "'"))
        stored.insert(row[0], row[1]);
    // One stored row per student is the precondition for the comparison that follows; a student
    // without a row would be compared with an empty string.
    ASSERT_EQ(stored.size(), students);
    for (const StudentModel& s : screen->students())
        EXPECT_EQ(sheet->statuses().value(s.id) + " " + sheet->note(s.id), stored.value(s.id))
            << s.fullName.toStdString();
    const QString summary = sheet->findChild<QLabel*>(QStringLiteral("absensiSummary"))->text();
    // In this meeting exactly two students are not "hadir", so a class of 30 would read "30 siswa
    // • Hadir: 28".
    EXPECT_EQ(summary, QStringLiteral("%1 siswa • Hadir: %2").arg(students).arg(students - 2));
    // Qt delivers pending layout requests and repaints as posted events; running them first gives
    // the screenshot the settled page.
    ts::runPosted();
    ts::saveGrab(sheet, QStringLiteral("bk_klasikal_absensi"));

    // A changed status and a cleared note are saved; the sheet closes.
    const QString izin =
        scalar("SELECT student_id FROM bk_klasikal_absensi WHERE materi_id = '" + first.id + "' AND status = 'izin'");
    const QString sakit =
        scalar("SELECT student_id FROM bk_klasikal_absensi WHERE materi_id = '" + first.id + "' AND status = 'sakit'");
    QWidget* izinRow = attendanceRow(sheet, izin);
    ASSERT_NE(izinRow, nullptr);
    toolkit::Chip* alpa = nullptr;
    // A row has one chip for each status it offers, all under the same object name; the "status"
    // property tells them apart.
    for (auto* chip : izinRow->findChildren<toolkit::Chip*>(QStringLiteral("statusChip")))
        if (chip->property("status").toString() == "alpa")
            alpa = chip;
    click(alpa);
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->statuses().value(izin) == "alpa"; }));
    EXPECT_TRUE(alpa->isChecked());
    QWidget* sakitRow = attendanceRow(sheet, sakit);
    ASSERT_NE(sakitRow, nullptr);
    // Clears the note with blanks instead of an empty text. The sheet keeps them as typed, and
    // saving has to turn them into no note.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(sakitRow->findChild<QWidget*>(QStringLiteral("noteField")), "   "));
    EXPECT_EQ(sheet->note(sakit), "   ");
    click(sheet->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absensi disimpan")));
    EXPECT_TRUE(ts::waitUntil([&] { return navigator->currentPage() == screen; }));
    // The coalesce makes NULL visible as "<null>". A note stored as an empty string would give
    // "sakit " and fail, so this proves the note was really removed.
    EXPECT_EQ(scalar("SELECT status || ' ' || coalesce(keterangan, '<null>') FROM bk_klasikal_absensi WHERE "
                     "materi_id = '"
                     + first.id + "' AND student_id = '" + sakit + "'"),
              "sakit <null>");
    EXPECT_EQ(scalar("SELECT status FROM bk_klasikal_absensi WHERE materi_id = '" + first.id + "' AND student_id = '"
                     + izin + "'"),
              "alpa");

    // The latest meeting has no rows: everyone starts present. A refused read saves nothing.
    sql("REVOKE SELECT ON public.bk_klasikal_absensi FROM authenticated");
    sheet = openAttendance(meetings.first().id);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !sheet->isLoading(); }, 10000));
    // Loading ends on a failure as well, so `isLoading()` alone does not say that the rows are
    // there. `isLoaded()` does, and it must stay false here.
    EXPECT_FALSE(sheet->isLoaded());
    EXPECT_TRUE(notice().startsWith("Gagal memuat: ")) << notice().toStdString();
    // Both ways of saving are closed off, the action disabled and the button hidden. Saving a
    // sheet that never read its rows could replace stored attendance with the starting statuses.
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("saveAction"))->isEnabled());
    EXPECT_FALSE(sheet->findChild<QWidget*>(QStringLiteral("saveButton"))->isVisible());
    ts::saveGrab(sheet, QStringLiteral("bk_klasikal_absensi_failed"));
    sql("GRANT SELECT ON public.bk_klasikal_absensi TO authenticated");
    click(sheet->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return sheet->isLoaded() && !sheet->isLoading(); }, 10000));
    // `arg` replaces both places marked %1, so a class of 30 has to read "30 siswa • Hadir: 30":
    // with no stored rows, each student starts as present.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("absensiSummary"))->text(),
              QStringLiteral("%1 siswa • Hadir: %1").arg(students));
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("saveAction"))->isEnabled());
}

TEST_F(BkKlasikalScreenTest, TheRecapShowsTheClassFiguresAndColoursAndPrintsThroughThePreview)
{
    // Set up before the screen is opened so that the print job lands in `jobs()` instead of going
    // to a real printer; the override lasts until the end of the test.
    platform::ScopedOverride<platform::RecordingPrinter> printer;
    signIn(kClassicCounsellor);
    // A student with 2 of 3 present (orange), one with all present (green), one absent twice (red).
    BkKlasikalRekapScreen* rekap = openRecap("8B");
    ASSERT_NE(rekap, nullptr);
    // The class list and the recap are separate loads, and being idle does not mean that there is
    // a recap, so all three conditions are needed.
    ASSERT_TRUE(ts::waitUntil([&] { return !rekap->isLoadingClasses() && !rekap->isBusy() && rekap->rekap(); }, 15000));
    QStringList names;
    for (const ClassModel& c : rekap->classes())
        names << c.name;
    // The names are ordered as text, descending: "9B" comes before "8B", and "10A" is last because
    // "1" sorts below the other first digits.
    EXPECT_EQ(names.first(), "9B");
    EXPECT_EQ(names.last(), "10A") << "Z to A as the backend orders the names";
    const BkKlasikalRekap& shown = *rekap->rekap();
    const auto value = [&](const QString& name) {
        QWidget* row = rekap->findChild<QWidget*>(name);
        return row ? row->property("value").toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(value("statMateri"), "4");
    EXPECT_EQ(value("statSiswa"), QString::number(shown.students.size()));
    // Only three of the four meetings have attendance, with one entry per student each: 30
    // students would give 90 entries, not 120.
    EXPECT_EQ(value("statCatatan"), QString::number(3 * shown.students.size()));
    EXPECT_EQ(value("statKehadiran"), QString::number(shown.kehadiranKelas(), 'f', 1) + "%");
    // Keyed by the percentage shown, so students with the same percentage share one entry. That is
    // enough here, since the colour follows from the percentage.
    QMap<QString, QString> colours;
    for (QWidget* cell : rekap->findChildren<QWidget*>(QStringLiteral("kehadiranCell")))
        colours.insert(cell->property("percent").toString(), cell->property("color").toString());
    EXPECT_EQ(colours.value("100%"), bkKehadiranColor(100).name());
    // Two of three is 66.67, shown rounded as "67%", while the colour is worked out from the
    // unrounded value.
    EXPECT_EQ(colours.value("67%"), bkKehadiranColor(200.0 / 3).name());
    EXPECT_EQ(bkKehadiranColor(200.0 / 3), material::kOrange500);
    // Near the limits: 80 is already green, while 59.9 is red.
    EXPECT_EQ(bkKehadiranColor(80), material::kGreen500);
    EXPECT_EQ(bkKehadiranColor(59.9), material::kRed500);
    ts::runPosted();
    ts::saveGrab(rekap, QStringLiteral("bk_klasikal_rekap"));

    click(rekap->findChild<QWidget*>(QStringLiteral("printAction")));
    // Waits for the recorded job and for the screen to be idle again, since the class is changed
    // further down and the picker has to be usable by then.
    ASSERT_TRUE(ts::waitUntil([&] { return printer->jobs().size() == 1 && !rekap->isBusy(); }, 20000));
    const ts::PdfReadBack pdf = ts::readBack(printer->jobs().first().pdf, QStringLiteral("screenshots"),
                                             QStringLiteral("bk_klasikal_rekap_pdf"));
    // The title is looked for in two pieces, so a line break between them in the text read back
    // does not matter.
    EXPECT_TRUE(pdf.text.contains("REKAP KEHADIRAN BIMBINGAN") && pdf.text.contains("KLASIKAL"))
        << pdf.text.toStdString();
    EXPECT_TRUE(pdf.text.contains("Kelas: 8B"));

    // A class without meetings: the note, and nothing to print.
    auto* classes = rekap->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    ASSERT_NE(classes, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classes->findData(classId("9A"))));
    // A class without meetings still yields a recap, only one without figures. That keeps it apart
    // from a failed load, which has no recap.
    ASSERT_TRUE(ts::waitUntil([&] { return !rekap->isBusy() && rekap->rekap(); }, 10000));
    EXPECT_NE(rekap->findChild<QLabel*>(QStringLiteral("rekapEmpty")), nullptr);
    EXPECT_FALSE(rekap->findChild<QWidget*>(QStringLiteral("printAction"))->isVisible());
}

// A refused recap is its notice and its reason with "Coba Lagi" under the class field, never a blank
// page or the note of a class without meetings; the retry shows the figures. A refused class list is
// its notice, and the recap of the class given still shows.
TEST_F(BkKlasikalScreenTest, AFailedRecapShowsItsReasonWithTheRetryAndAFailedClassListStillShowsTheRecap)
{
    signIn(kClassicCounsellor);
    BkBimbinganKlasikalScreen* meetings = openMeetings("8B");
    ASSERT_NE(meetings, nullptr);
    // The recap is opened twice from the same meetings screen. `openRecap` would push and load a
    // new meetings screen each time, which would fail once the class list is refused.
    const auto openRecapHere = [&]() -> BkKlasikalRekapScreen* {
        click(meetings->findChild<QWidget*>(QStringLiteral("recapAction")));
        BkKlasikalRekapScreen* rekap = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] { return (rekap = qobject_cast<BkKlasikalRekapScreen*>(navigator->currentPage())) != nullptr; }));
        return rekap;
    };
    const auto value = [](QWidget* rekap, const QString& name) {
        QWidget* row = rekap->findChild<QWidget*>(name);
        return row ? row->property("value").toString() : QStringLiteral("<none>");
    };
    // The meetings screen is loaded by now, so only the recap, which needs the attendance, runs
    // into the missing privilege.
    sql("REVOKE SELECT ON bk_klasikal_absensi FROM authenticated");
    BkKlasikalRekapScreen* rekap = openRecapHere();
    ASSERT_NE(rekap, nullptr);
    const QString failure = ts::waitForLoadError(rekap);
    EXPECT_TRUE(failure.startsWith("Gagal memuat rekap: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_EQ(rekap->findChild<QLabel*>(QStringLiteral("rekapEmpty")), nullptr);
    // This text asks for a class to be picked; one is already given, so it would mislead beside an
    // error.
    EXPECT_FALSE(rekap->findChild<QWidget*>(QStringLiteral("pickClassText"))->isVisible());
    EXPECT_FALSE(rekap->findChild<QWidget*>(QStringLiteral("printAction"))->isVisible());
    auto* classes = rekap->findChild<toolkit::DropDown*>(QStringLiteral("classPicker"));
    EXPECT_TRUE(classes->isVisible()) << "another class can be chosen";
    EXPECT_EQ(classes->currentText(), "8B");
    QWidget* retry = ts::shownRetryAtBothSizes(&window, rekap, QStringLiteral("bk_klasikal_rekap_failed"));
    ASSERT_NE(retry, nullptr);
    sql("GRANT SELECT ON bk_klasikal_absensi TO authenticated");
    click(retry);
    // The retry must load the recap of 8B without the class being chosen again, which the figure
    // of four meetings below confirms.
    ASSERT_TRUE(ts::waitUntil([&] { return !rekap->isBusy() && rekap->rekap(); }, 15000));
    EXPECT_EQ(value(rekap, "statMateri"), "4");
    EXPECT_TRUE(rekap->findChild<QWidget*>(QStringLiteral("printAction"))->isVisible());
    EXPECT_EQ(ts::shownRetryButton(rekap), nullptr);

    // The class list refused (every column but those the recap's students name their class by).
    navigator->pop();
    // Revoking SELECT on the table takes the column privileges with it, so the four columns are
    // granted afterwards. PostgreSQL refuses a whole query when one column it reads is not
    // granted: the class list fails, while the recap, which needs no other column of this table,
    // still works.
    sql("REVOKE SELECT ON classes FROM authenticated; GRANT SELECT (id, name, code, grade) ON classes TO authenticated");
    rekap = openRecapHere();
    ASSERT_NE(rekap, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !rekap->isBusy(); }, 15000));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat kelas: "); })) << notice().toStdString();
    // The two loads are independent: the list of classes stays empty while the recap is present,
    // and with a recap on the page no retry is shown.
    EXPECT_TRUE(rekap->classes().isEmpty());
    ASSERT_TRUE(rekap->rekap().has_value());
    EXPECT_EQ(value(rekap, "statMateri"), "4");
    EXPECT_EQ(ts::shownRetryButton(rekap), nullptr);
    sql("GRANT SELECT ON classes TO authenticated");
}

TEST_F(BkKlasikalScreenTest, TheRecapFiguresOfASmallClassWithALeftStudent)
{
    // Ani 2 of 3 present, Budi all 3, Cici none; Dodi has left the class and keeps 2 rows: 7 of 8.
    sql(R"SQL(
        INSERT INTO classes (name, code, grade) VALUES ('Uji', 'UJ', 9), ('Lain', 'LN', 9);
        INSERT INTO students (full_name, nis, nisn, gender, class_id)
          SELECT v.name, v.nis, v.nisn, 'L', c.id FROM (VALUES ('Ani', 'U1', '111'), ('Budi', 'U2', NULL),
                                                              ('Cici', 'U3', '333')) v(name, nis, nisn),
                                                      classes c WHERE c.name = 'Uji';
        INSERT INTO students (full_name, nis, gender, class_id) SELECT 'Dodi', 'U4', 'L', id FROM classes WHERE name = 'Lain';
        INSERT INTO bk_klasikal (bk_id, class_id)
          SELECT u.id, c.id FROM users u, classes c WHERE u.email = 'bk@demo.wiramani.id' AND c.name = 'Uji';
        INSERT INTO bk_klasikal_materi (klasikal_id, tanggal, materi, jam_mulai, jam_selesai)
          SELECT k.id, current_date - m, 'Uji ' || m, '08:00', '08:40'
            FROM bk_klasikal k JOIN classes c ON c.id = k.class_id, generate_series(1, 3) m WHERE c.name = 'Uji';
        INSERT INTO bk_klasikal_absensi (materi_id, student_id, status)
          SELECT m.id, s.id, CASE WHEN s.nis = 'U1' AND m.materi = 'Uji 3' THEN 'izin' ELSE 'hadir' END
            FROM bk_klasikal_materi m, students s
           WHERE m.materi LIKE 'Uji %' AND (s.nis IN ('U1', 'U2') OR (s.nis = 'U4' AND m.materi <> 'Uji 1'));
    )SQL");
    signIn(kClassicCounsellor);
    BkKlasikalRekapScreen* rekap = openRecap("Uji");
    ASSERT_NE(rekap, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !rekap->isLoadingClasses() && !rekap->isBusy() && rekap->rekap(); }, 15000));
    // The entries are counted, 2 + 3 + 2 present out of 3 + 3 + 2, which is 87.5%. An average of
    // the percentages of the three students listed would give about 55.6% instead.
    EXPECT_EQ(rekap->findChild<QWidget*>(QStringLiteral("statKehadiran"))->property("value").toString(), "87.5%");
    EXPECT_EQ(rekap->findChild<QWidget*>(QStringLiteral("statCatatan"))->property("value").toString(), "8");
    // Only the present members of the class are counted as students, although the entries above
    // include Dodi's two.
    EXPECT_EQ(rekap->findChild<QWidget*>(QStringLiteral("statSiswa"))->property("value").toString(), "3");
    QStringList cells;
    // The order in which the cells are found is part of the check: it has to follow the rows by
    // student name. Cici, without any entry, must show 0% in red rather than an empty cell.
    for (QWidget* cell : rekap->findChildren<QWidget*>(QStringLiteral("kehadiranCell")))
        cells << cell->property("percent").toString() + " " + cell->property("color").toString();
    EXPECT_EQ(cells, QStringList({"67% " + material::kOrange500.name(), "100% " + material::kGreen500.name(),
                                  "0% " + material::kRed500.name()}))
        << "Ani, Budi, Cici by name; Dodi only in the class value";
}

} // namespace
