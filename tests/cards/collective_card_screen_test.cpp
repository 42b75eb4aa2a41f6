// The collective card screen offscreen as the office: the level's records only, additions from a
// class with the chosen year (the class sheet dragged between its limits), ticks and the print under its file name, the
// form's photo kept so that no row names a removed object (a typed "/" in the NIS included), a picked file that is no
// image, a new card that needs a class, and the delete.
#include "cards_support.h"

#include "config/routes.h"
#include "screens/tata_usaha/collective_card_screen.h"

#include "app_support/layout_checks.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "services/storage_service.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace cards_tests;

namespace {

// Drives the collective card screen through its own widgets against a server seeded with this SQL,
// and checks the outcome in labels, table rows, stored objects and the PDF read back from disk.
// The fixture replaces clock, folders, file picker and printer; open() signs in, pushes the route
// and hands the idle screen to the test. Each test is one long sequence in which later steps count
// on the year, ticks, rows and photos that earlier ones left, so steps can't be reordered freely.
// After a click that writes, a test waits for the notice and for idle before it relies on the
// result.
const char* kCollectiveSchool = R"sql(
INSERT INTO classes (id, name, code, grade) VALUES
  ('00000000-0000-0000-0000-0000000000a7', 'VII A', '7A', 7),
  ('00000000-0000-0000-0000-0000000000a8', 'VIII A', '8A', 8),
  ('00000000-0000-0000-0000-0000000000aa', 'X A', '10A', 10),
  ('00000000-0000-0000-0000-0000000000ab', 'Tanpa Tingkat', 'TT', NULL);
INSERT INTO students (full_name, class_id, nis, nisn, gender, tempat_tanggal_lahir) VALUES
  ('Ahmad Fauzi', '00000000-0000-0000-0000-0000000000a8', '8001', '0081', 'L', 'Garut, 1 Mei 2012'),
  ('Bunga Lestari', '00000000-0000-0000-0000-0000000000a8', '8002', NULL, 'P', ''),
  ('Citra Dewi', '00000000-0000-0000-0000-0000000000a8', '7001', '0071', 'P', '');
INSERT INTO student_cards (nis, nisn, full_name, gender, class_id, academic_year) VALUES
  ('7001', '0071', 'Citra Dewi', 'P', '00000000-0000-0000-0000-0000000000a7', '2024/2025'),
  ('7002', '', 'zaki', 'L', '00000000-0000-0000-0000-0000000000a7', '2025/2026'),
  ('1001', '1', 'Kelas Sepuluh', 'L', '00000000-0000-0000-0000-0000000000aa', '2025/2026'),
  ('9999', '9', 'Tanpa Kelas', 'L', NULL, '2025/2026'),
  ('9998', '9', 'Tanpa Tingkat', 'L', '00000000-0000-0000-0000-0000000000ab', '2025/2026');
INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip)
  VALUES ('MTs Wiramani', 'Jl. Pesantren 1', 'H. Mahmud', '1970');
)sql";

class CollectiveCardScreenTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    // Hands the seed over as the server's setup SQL. The staff account is not part of it:
    // prepare() makes that one.
    localbase::testing::TestServerOptions options() const override
    {
        localbase::testing::TestServerOptions o;
        o.setupSql = QString::fromUtf8(kCollectiveSchool);
        return o;
    }
    // Makes the office account that open() signs in with; the address and the role here have to
    // stay in step with open(), or the route is pushed without the right session.
    void prepare() override
    {
        ScreenTest::prepare();
        ts::createStaff(localbase(), QStringLiteral("tu@sekolah.id"), QStringLiteral("Bu Tata"),
                        QStringLiteral("tata_usaha"));
    }
    // Returns null when the route led to another page, so callers assert on the result before
    // using it. The checks are EXPECT because an ASSERT can't stand in a function that returns a
    // value, and the wait tests `screen` first so that a null fails the check instead of being
    // dereferenced. Going by isBusy() means that the first load is over when a test reads the
    // list.
    CollectiveCardScreen* open(const QString& route = AppRoutes::collectiveCardMts)
    {
        signIn(QStringLiteral("tu@sekolah.id"), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(route);
        auto* screen = qobject_cast<CollectiveCardScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(ts::waitUntil([&] { return screen && !screen->isBusy(); }, 8000));
        return screen;
    }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    // Gives the names in the order the labels are found, so comparing with a list checks the
    // sorting too. Unlike card() it doesn't leave out hidden labels, which is why tests wait for
    // idle before calling it.
    QStringList names(QWidget* screen)
    {
        QStringList shown;
        for (QLabel* label : screen->findChildren<QLabel*>("recordName"))
            shown << label->text();
        return shown;
    }
    // The shown card of `name`, once the list has drawn it (a card of an earlier drawing is hidden
    // until it is deleted).
    QWidget* card(QWidget* screen, const QString& name)
    {
        // Searches from scratch at each poll instead of keeping a widget, since a redraw replaces
        // the cards while the wait is running.
        const auto find = [&]() -> QWidget* {
            for (QWidget* c : ts::shownChildren(screen, QStringLiteral("recordCard")))
                if (c->findChild<QLabel*>("recordName")->text() == name)
                    return c;
            return nullptr;
        };
        ts::waitUntil([&] { return find() != nullptr; });
        // The wait's own result is not used: this last search returns the card as it stands now,
        // or null when the time ran out.
        return find();
    }
    // Finds a class tile by its id and not by its text. A dialog has to be open already, so
    // callers wait for it first; null means that the sheet doesn't offer the class.
    QWidget* sheetClass(const QString& id)
    {
        for (QWidget* tile : dialog()->findChildren<QWidget*>("sheetClassCard"))
            if (tile->property("classId").toString() == id)
                return tile;
        return nullptr;
    }
    // Uses the same limit of 8 seconds as open(). It returns the result instead of checking it, so
    // that a test can assert on it and stop there.
    bool idle(CollectiveCardScreen* screen)
    {
        return ts::waitUntil([&] { return !screen->isBusy(); }, 8000);
    }

    // A date in September 2025 puts the screen's starting year at 2025/2026. Tests that don't
    // choose a year rely on that in the rows and file names they expect.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 9, 10), QTime(8, 0))};
    // Declared before `folders`, which is built from its path; members are destroyed in reverse
    // order, so the directory also outlives the override that points into it. Saved documents are
    // expected under its Documents folder.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    // Answers the form's photo button with queued files, so a test has to enqueue a file before it
    // clicks the button.
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    platform::ScopedOverride<platform::RecordingPrinter> printer;
};

} // namespace

// The year chosen near the start, 2026/2027, differs from the clock's 2025/2026, so the added
// rows, the file name and the printed text each show that the choice was used and not the default.
TEST_F(CollectiveCardScreenTest, TheLevelsRecordsAreAddedTickedAndPrintedUnderTheChosenYear)
{
    CollectiveCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Only grades 7–9: no record of grade 10, without a class or of a class without a grade.
    EXPECT_EQ(names(screen), (QStringList{"Citra Dewi", "zaki"}));
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Kartu MTs  •  2 siswa"));
    // A record with an empty NISN shows the empty identifier and its NIS line.
    EXPECT_EQ(card(screen, "zaki")->findChild<QLabel*>("recordNisn")->text(), "NISN: ");
    EXPECT_EQ(card(screen, "zaki")->findChild<QLabel*>("recordNis")->text(), "NIS: 7002");
    // With a NISN present the NIS line isn't built at all: the lookup gives null, not a label with
    // empty text.
    EXPECT_EQ(card(screen, "Citra Dewi")->findChild<QLabel*>("recordNis"), nullptr);

    // A new year only changes what later additions and prints use.
    auto* year = screen->findChild<toolkit::DropDown*>("yearField");
    ASSERT_NE(year, nullptr);
    // The options follow the clock: seven of them, the first starting in 2022, three years before
    // the clock's 2025.
    EXPECT_EQ(year->comboBox()->count(), 7);
    EXPECT_EQ(year->comboBox()->itemText(0), "2022/2023");
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(year, "2026/2027"));
    EXPECT_EQ(screen->academicYear(), "2026/2027");

    // The class sheet opens at 70 % of the window and its handle drags it between 40 % and 90 %.
    click(screen->findChild<QAbstractButton*>("addFromClassButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    // The window is 860 high, so 70 % gives 860 * 0.7 = 602. The limits used below come from the
    // same height: 344 at 40 % and 774 at 90 %.
    EXPECT_TRUE(ts::waitUntil([&] { return dialog()->height() == 602; }));
    EXPECT_EQ(dialog()->height(), 602);
    // Each pair is the pointer's way and the height after it, counted on from the drag before. A
    // negative way goes up and makes the sheet taller: 602 + 100 = 702; 702 + 300 = 1002, held at
    // 774; 774 - 200 = 574; 574 - 600 falls below the floor and is held at 344; 344 + 60 = 404.
    // The order matters, as the third and the last pair start from a limit and show that the
    // overshoot isn't remembered.
    const std::pair<int, int> drags[] = {{-100, 702}, {-300, 774}, {200, 574}, {600, 344}, {-60, 404}};
    for (const auto& [by, height] : drags) {
        auto* handle = inDialog<QWidget>("sheetHandle");
        // The handle travels with the sheet's top edge while it is dragged, so a fixed local point
        // would drift. The start is kept in global coordinates and mapped back to the handle for
        // every event, which makes `by` the pointer's true way on the screen.
        const QPoint from = handle->mapToGlobal(handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        // A stop halfway makes this a drag of two steps. For the pair with 200 the height passes
        // through 774 - 100 = 674 before it ends at 574, so a sheet that added each move to the
        // height already changed would end at another value.
        QTest::mouseMove(handle, handle->mapFromGlobal(from + QPoint(0, by / 2)));
        QTest::mouseMove(handle, handle->mapFromGlobal(from + QPoint(0, by)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(from + QPoint(0, by)));
        EXPECT_TRUE(ts::waitUntil([&] { return dialog()->height() == height; }));
        EXPECT_EQ(dialog()->height(), height) << "dragged by " << by;
        // The sheet stays fixed to the window's lower edge, so a new height moves its top edge
        // alone.
        EXPECT_EQ(dialog()->geometry().bottom(), window.rect().bottom());
    }
    ts::saveGrab(&window, "cards_class_sheet");

    // From VIII A only the two whose NIS has no record of the level are offered.
    click(sheetClass("00000000-0000-0000-0000-0000000000a8"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("searchField") != nullptr; }));
    // VIII A has three students. Citra Dewi is left out because her NIS 7001 already has a record,
    // although that record is of VII A: the match is by NIS across the level, not within the
    // class.
    EXPECT_EQ(inDialog<QAbstractButton>("toggleAllButton")->text(), "Pilih Semua (2)");
    QTest::keyClicks(inDialog<toolkit::TextField>("searchField")->lineEdit(), "zzz");
    EXPECT_EQ(inDialog<QLabel>("emptyText")->text(), "Tidak ditemukan");
    // Typing an empty string clears the search, so that the toggle below works on both students
    // again and not on the empty result of "zzz".
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("searchField"), QString()));
    click(inDialog<QAbstractButton>("toggleAllButton"));
    ts::saveGrab(dialog(), "cards_pick_students");
    EXPECT_EQ(inDialog<QAbstractButton>("confirmButton")->text(), "Tambah (2)");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 siswa ditambahkan"));
    ASSERT_TRUE(idle(screen));
    // Joining NIS and year into one ordered string checks three things at once: which students
    // were added, that there are no extra rows for the class, and that each row carries the chosen
    // year.
    EXPECT_EQ(scalar("SELECT string_agg(nis || ':' || academic_year, ',' ORDER BY nis) FROM student_cards "
                     "WHERE class_id = '00000000-0000-0000-0000-0000000000a8'"),
              "8001:2026/2027,8002:2026/2027");
    EXPECT_EQ(names(screen), (QStringList{"Ahmad Fauzi", "Bunga Lestari", "Citra Dewi", "zaki"}));
    // All of VIII A now has records: the sheet's class gives the notice, no picker.
    click(screen->findChild<QAbstractButton*>("addFromClassButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(sheetClass("00000000-0000-0000-0000-0000000000a8"));
    // The sheet can still be opened and the class picked; the notice comes from finding no student
    // without a record, and not from the tile being missing.
    EXPECT_TRUE(noticeShows("Semua siswa VIII A sudah ditambahkan"));
    ASSERT_TRUE(idle(screen));

    // Ticks: the counts, select all and its undo, then a print of two.
    auto* print = screen->findChild<QAbstractButton*>("printButton");
    EXPECT_EQ(print->text(), "Pilih Kartu untuk Dicetak");
    EXPECT_FALSE(print->isEnabled());
    click(screen->findChild<QAbstractButton*>("selectAllButton"));
    EXPECT_EQ(screen->findChild<QLabel*>("selectionCount")->text(), "4 dari 4 dipilih");
    // Buttons are looked up afresh after each click. A tick draws the list anew, so a pointer such
    // as `print` above may belong to an earlier drawing.
    EXPECT_EQ(screen->findChild<QAbstractButton*>("selectAllButton")->text(), "Batal Pilih");
    click(screen->findChild<QAbstractButton*>("selectAllButton"));
    // With no tick left the label goes back to the plain count, not to "0 dari 4 dipilih".
    EXPECT_EQ(screen->findChild<QLabel*>("selectionCount")->text(), "4 kartu");
    click(card(screen, "zaki")->findChild<QAbstractButton*>("recordTick"));
    click(card(screen, "Ahmad Fauzi")->findChild<QAbstractButton*>("recordTick"));
    EXPECT_EQ(screen->findChild<QAbstractButton*>("printButton")->text(), "Cetak 2 Kartu");
    ts::saveGrab(&window, "cards_collective_records");
    click(screen->findChild<QAbstractButton*>("printButton"));
    // The wait is longer than the 8 seconds for a load because this dialog reports cards that are
    // ready to print. No choice of profile comes before it: the seed holds a single institution
    // profile, and a second one would make the screen ask.
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "2 kartu siap dicetak. Pilih tindakan:");
    ts::saveGrab(dialog(), "cards_action_dialog");
    click(inDialog<QAbstractButton>("downloadButton"));
    // The year's "/" becomes "-" in the file name, 2026/2027 to 2026-2027, since a slash would be
    // read as a folder.
    const QString path = home.path() + "/Documents/kartu_pelajar_mts_2026-2027.pdf";
    EXPECT_TRUE(noticeShows("Tersimpan di:\n" + path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto back = ts::readBack(file.readAll(), shotDir(), "collective_print", 60);
    EXPECT_EQ(back.pages, 1);
    const QString text = ts::squeezed(back.text);
    // Students' names are printed in capitals, "zaki" as ZAKI, while the headmaster's name keeps
    // its case. CITRA must be absent because her card was not ticked.
    EXPECT_TRUE(text.contains("AHMAD FAUZI")) << text.toStdString();
    EXPECT_TRUE(text.contains("ZAKI"));
    EXPECT_FALSE(text.contains("CITRA"));
    EXPECT_TRUE(text.contains("TAHUN PELAJARAN 2026/2027"));
    EXPECT_TRUE(text.contains("H. Mahmud"));
    // "Lihat & Cetak" hands the same kind of document to the printer.
    click(screen->findChild<QAbstractButton*>("printButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("previewButton") != nullptr; }, 20000));
    click(inDialog<QAbstractButton>("previewButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return printer->jobs().size() == 1; }));
    EXPECT_EQ(printer->jobs().first().name, "Document");
    // The ticks outlive both the download and the print, so the same selection can be sent out
    // again.
    EXPECT_EQ(screen->findChild<QLabel*>("selectionCount")->text(), "2 dari 4 dipilih");
}

// Follows one record's photo through adding, replacing, a refused write and removal. The rule
// checked after each step is that the row and the bucket agree: the object named by the row
// exists, and no other object is left.
TEST_F(CollectiveCardScreenTest, PhotosAreReplacedAndRemovedWithoutARowNamingAMissingObject)
{
    CollectiveCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // string_agg gives NULL over no rows, so coalesce turns an empty bucket into an empty string.
    // As all names are joined, equality with one path proves both that the object is there and
    // that nothing else is.
    const auto objects = [&] {
        return scalar("SELECT coalesce(string_agg(name, ',' ORDER BY name), '') FROM storage.objects "
                      "WHERE bucket_id = 'cards'");
    };
    // The word NULL stands for a missing value, which keeps it apart from an empty string. The row
    // is found by its name, so no step of this test may rename zaki.
    const auto photo = [&] {
        return scalar("SELECT coalesce(photo, 'NULL') FROM student_cards WHERE full_name = 'zaki'");
    };

    // A file that is no image is refused and leaves the form as it was.
    click(card(screen, "zaki")->findChild<QAbstractButton*>("editRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    picker->enqueueFiles({{"/tmp/a.txt", "a.txt", "bukan gambar"}});
    click(inDialog<QAbstractButton>("photoButton"));
    EXPECT_TRUE(noticeShows("Gagal mengambil foto: File bukan gambar"));
    // The button still offers to take a photo and not to change one: the refused file left no
    // picked photo in the form.
    EXPECT_EQ(inDialog<QAbstractButton>("photoButton")->text(), "Ambil Foto");
    // The NIS typed with a "/" still names an object under the card folder.
    picker->enqueueFiles({{"/tmp/a.png", "a.png", png(Qt::red)}});
    click(inDialog<QAbstractButton>("photoButton"));
    // The picked file is shown some time after the click, so the changed button text is the sign
    // that the form holds it. Confirming earlier could save the record without the photo.
    ASSERT_TRUE(ts::waitUntil([&] {
        auto* change = inDialog<QAbstractButton>("photoButton");
        return change && change->text() == "Ganti Foto";
    }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisField"), "70/02"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisnField"), "0072"));
    ts::saveGrab(dialog(), "cards_record_form");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kartu diperbarui"));
    ASSERT_TRUE(idle(screen));
    const QString first = photo();
    // The "/" of 70/02 is turned into "_" in the object's name. Kept as it is, it would add a
    // folder level to the path.
    EXPECT_TRUE(first.startsWith("student_cards/70_02_")) << first.toStdString();
    EXPECT_EQ(objects(), first);
    const QByteArray stored = *ts::waitFor(StorageService(*client).download("cards", first));
    // The limit is on the longer side. The picture sent is 300 x 400, so its 400 fits under 512 as
    // it is.
    EXPECT_LE(std::max(QImage::fromData(stored).width(), QImage::fromData(stored).height()), 512);

    // A new photo: the row names the new object and the old one is gone.
    clock->advance(std::chrono::seconds(5));
    click(card(screen, "zaki")->findChild<QAbstractButton*>("editRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    picker->enqueueFiles({{"/tmp/b.png", "b.png", png(Qt::blue)}});
    click(inDialog<QAbstractButton>("photoButton"));
    // The wait is on the preview of the picked file and not on the button's text as before, since
    // this record already has a photo.
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* preview = inDialog<QWidget>("pickedPreview");
        return preview && preview->isVisible();
    }));
    click(inDialog<QAbstractButton>("confirmButton"));
    // An earlier "Kartu diperbarui" may still be up: wait for the row to name another photo.
    EXPECT_TRUE(ts::waitUntil([&] { return photo() != first; })) << photo().toStdString();
    EXPECT_TRUE(noticeShows("Kartu diperbarui"));
    ASSERT_TRUE(idle(screen));
    const QString second = photo();
    EXPECT_NE(second, first);
    // The replaced object is removed after the row is written.
    EXPECT_TRUE(ts::waitUntil([&] { return objects() == second; })) << objects().toStdString();

    // A refused write keeps the stored photo, leaves no new object behind and keeps the form open
    // over what was typed and picked; saved again once the row is accepted, it closes.
    clock->advance(std::chrono::seconds(5));
    // The trigger fails the UPDATE of the row but doesn't touch the storage tables. The new photo
    // can therefore be uploaded before the write is refused, which is the case where an object
    // without a row could be left over.
    localbase().db().exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'ditolak'; END $$; CREATE TRIGGER refuse BEFORE UPDATE ON student_cards "
                          "FOR EACH ROW EXECUTE FUNCTION refuse();");
    click(card(screen, "zaki")->findChild<QAbstractButton*>("editRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    // Kept to compare later: the form must stay the very same dialog, not be closed and built
    // again with the old values.
    QDialog* form = dialog();
    picker->enqueueFiles({{"/tmp/c.png", "c.png", png(Qt::green)}});
    click(inDialog<QAbstractButton>("photoButton"));
    ASSERT_TRUE(ts::waitUntil([&] {
        QWidget* preview = inDialog<QWidget>("pickedPreview");
        return preview && preview->isVisible();
    }));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("ttlField"), "Bandung, 2012-03-04"));
    click(inDialog<QAbstractButton>("confirmButton"));
    // The notice carries the database's own message after the prefix, so the reason raised by the
    // trigger reaches the user.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: ") && notice().contains("ditolak"); }));
    // The form doesn't close after a refusal, so the confirm button being enabled again is the
    // sign that the attempt is over and the fields can be read.
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QAbstractButton>("confirmButton")->isEnabled(); }));
    EXPECT_EQ(dialog(), form);
    EXPECT_EQ(inDialog<toolkit::TextField>("ttlField")->text(), "Bandung, 2012-03-04");
    EXPECT_EQ(inDialog<toolkit::TextField>("nisField")->text(), "70/02");
    EXPECT_TRUE(inDialog<QWidget>("pickedPreview")->isVisible());
    EXPECT_EQ(photo(), second);
    // The bucket holds the second photo alone: the object of the refused attempt is gone. This is
    // polled because the removal may end after the notice is up.
    EXPECT_TRUE(ts::waitUntil([&] { return objects() == second; })) << objects().toStdString();
    ts::saveGrab(&window, "cards_record_form_refused");
    localbase().db().exec("DROP TRIGGER refuse ON student_cards");
    clock->advance(std::chrono::seconds(5));
    // No file is queued again. The third photo comes from the pick that the form kept through the
    // refusal, and the typed birth data is saved from it as well.
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_TRUE(noticeShows("Kartu diperbarui"));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(scalar("SELECT tempat_tanggal_lahir FROM student_cards WHERE full_name = 'zaki'"), "Bandung, 2012-03-04");
    const QString third = photo();
    EXPECT_NE(third, second);
    EXPECT_TRUE(ts::waitUntil([&] { return objects() == third; })) << objects().toStdString();

    // "Hapus": null is written, then the object goes.
    click(card(screen, "zaki")->findChild<QAbstractButton*>("editRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(inDialog<QAbstractButton>("removePhotoButton"));
    EXPECT_EQ(inDialog<QAbstractButton>("photoButton")->text(), "Ambil Foto");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kartu diperbarui"));
    ASSERT_TRUE(idle(screen));
    // This is the text from the coalesce in `photo`, so the column holds SQL NULL and not an empty
    // path.
    EXPECT_EQ(photo(), "NULL");
    EXPECT_EQ(objects(), "");

    // The "+" needs a class of the level and files the card under the screen's year.
    click(screen->findChild<QAbstractButton*>("addCardButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisField"), "7100"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nisnField"), "0710"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Dina Baru"));
    click(inDialog<QAbstractButton>("confirmButton"));
    // The first confirm is stopped by the missing class alone, as NIS, NISN and name are filled
    // in. The error stands on the field and the form stays open with its text, so that choosing a
    // class is enough to go on.
    EXPECT_EQ(inDialog<toolkit::DropDown>("classField")->errorText(), "Kelas wajib dipilih");
    auto* klass = inDialog<toolkit::DropDown>("classField");
    EXPECT_EQ(klass->comboBox()->count(), 2); // VII A and VIII A
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(klass, 0));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kartu ditambahkan"));
    ASSERT_TRUE(idle(screen));
    // No year was chosen in this test, so the card is filed under the one that the screen took
    // from the clock.
    EXPECT_EQ(scalar("SELECT academic_year FROM student_cards WHERE nis = '7100'"), "2025/2026");
    EXPECT_TRUE(names(screen).contains("Dina Baru"));

    // Delete: the row goes; cancelling keeps it.
    click(card(screen, "Dina Baru")->findChild<QAbstractButton*>("deleteRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(inDialog<QAbstractButton>("cancelButton"));
    ASSERT_TRUE(dialogClosed());
    // Read from the table and not from the list, so that a card which merely stayed on the screen
    // can't pass for a kept row.
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards WHERE nis = '7100'"), "1");
    click(card(screen, "Dina Baru")->findChild<QAbstractButton*>("deleteRecordButton"));
    ASSERT_TRUE(ts::waitForDialog(&window));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kartu dihapus"));
    ASSERT_TRUE(idle(screen));
    EXPECT_EQ(scalar("SELECT count(*) FROM student_cards WHERE nis = '7100'"), "0");
}

TEST_F(CollectiveCardScreenTest, WithoutRecordsTheClassGridShowsAndFailedClassesLeaveNoRecord)
{
    // The row without a class stays as well, because NULL <> id is not true in SQL. It belongs to
    // no level, so the MTs screen still finds no record of its own and shows the classes instead.
    localbase().db().exec("DELETE FROM student_cards WHERE class_id <> '00000000-0000-0000-0000-0000000000aa'");
    CollectiveCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Kartu Pelajar MTs");
    EXPECT_NE(screen->drawer(), nullptr);
    // VII A and VIII A. X A is of the other level, and the class without a grade is of neither.
    EXPECT_EQ(screen->findChildren<QWidget*>("classCard").size(), 2);
    ts::saveGrab(&window, "cards_collective_grid");
    // The senior level has one record; when its classes cannot be read the record is dropped too.
    navigator->pop();
    localbase().db().exec("CREATE FUNCTION refuse_read() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'kelas tidak terbaca'; END $$; CREATE POLICY refuse_read ON classes "
                          "AS RESTRICTIVE FOR SELECT TO authenticated USING (refuse_read());");
    // Pushed directly and not through open(), which would sign in a second time. The policy above
    // is restrictive, so it is combined by AND with the permissive ones, and its function raises:
    // the read fails with an error where a plain false would have given an empty list.
    navigator->pushNamed(AppRoutes::collectiveCardMa);
    auto* ma = qobject_cast<CollectiveCardScreen*>(navigator->currentPage());
    ASSERT_NE(ma, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !ma->isBusy(); }, 8000));
    // A title without a count: the record of X A is still in the table but is not listed when its
    // class is unknown.
    EXPECT_EQ(ma->appBar()->title(), "Kartu Pelajar MA");
    EXPECT_EQ(ma->findChild<QLabel*>("emptyText")->text(), "Tidak ada kelas MA");
}

TEST_F(CollectiveCardScreenTest, ALongListKeepsItsPlaceOnATickAndPrintsFromItsEndAfterAProfileRow)
{
    // Forty more records of VII A (42 in all) and a second profile, so that the choice asks.
    localbase().db().exec("INSERT INTO student_cards (nis, nisn, full_name, gender, class_id, academic_year) "
                          "SELECT 7100 + i, '', 'Siswa ' || lpad(i::text, 2, '0'), 'L', "
                          "'00000000-0000-0000-0000-0000000000a7', '2025/2026' FROM generate_series(1, 40) i;"
                          "INSERT INTO institution_profiles (name, address, headmaster_name, headmaster_nip) "
                          "VALUES ('MTs Wiramani Cabang Selatan', 'Jl. Pesantren 2', 'Hj. Siti Aminah', '1975')");
    // A narrow window makes the list long, and the size is set before the screen opens so that the
    // first drawing already has it.
    window.resize(400, 800);
    CollectiveCardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Kartu MTs  •  42 siswa"));
    auto* list = screen->findChild<QScrollArea*>("recordList");
    ASSERT_NE(list, nullptr);
    // The scroll range grows as the cards are laid out. Scrolling before that would stop short of
    // the 1200 aimed at below.
    ASSERT_TRUE(ts::waitUntil([&] { return list->verticalScrollBar()->maximum() > 2000; }));

    // Scrolled into the middle with the wheel, a tick keeps the list where it was.
    for (int i = 0; i < 6 && list->verticalScrollBar()->value() < 1200; ++i)
        ts::turnWheel(list->viewport(), -10);
    ASSERT_TRUE(ts::waitUntil([&] { return list->verticalScrollBar()->value() >= 1200; }));
    const int at = list->verticalScrollBar()->value();
    QWidget* ticked = card(screen, "Siswa 20");
    ASSERT_NE(ticked, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(ticked));
    // Read after the card was brought into view, since that may move the list. This is the place
    // the list must keep; `at` serves just the failure message.
    const int before = list->verticalScrollBar()->value();
    // The list is drawn anew on every tick: the new drawing is the one to look at (the old one is
    // watched from before the click, which may delete it).
    const auto redrawn = [&](const QPointer<QWidget>& old) {
        return qobject_cast<QScrollArea*>(ts::waitRedrawn(screen, QStringLiteral("recordList"), old));
    };
    QPointer<QWidget> shown = list;
    click(ticked->findChild<QAbstractButton*>("recordTick"));
    list = redrawn(shown);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("selectionCount")->text(), QStringLiteral("1 dari 42 dipilih"));
    // The new list may get its place back a moment after it appears, so the value is polled and
    // not read once.
    EXPECT_TRUE(ts::waitUntil([&] { return list->verticalScrollBar()->value() == before; }))
        << "from " << at << ": " << before << " became " << list->verticalScrollBar()->value();
    // The earlier pointer belonged to the drawing that the tick replaced, so the card is looked up
    // again in the new one.
    ticked = card(screen, "Siswa 20");
    EXPECT_TRUE(ticked->findChild<QAbstractButton*>("recordTick")->isChecked());
    shown = list;
    // Siswa 21 follows Siswa 20 in the list and is clicked without scrolling to it, as a scroll
    // would spoil the comparison with `before`.
    click(card(screen, "Siswa 21")->findChild<QAbstractButton*>("recordTick"));
    list = redrawn(shown);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("selectionCount")->text(), QStringLiteral("2 dari 42 dipilih"));
    EXPECT_TRUE(ts::waitUntil([&] { return list->verticalScrollBar()->value() == before; }));
    ts::saveGrab(&window, "cards_collective_ticked_400");
    window.resize(1366, 768);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
    ts::saveGrab(&window, "cards_collective_ticked_1366");
    // Back to the narrow size after the wide picture, because the geometry checks below are meant
    // for 400.
    window.resize(400, 800);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 400; }));

    // The print button stands at the end of the list, clear of the floating button.
    // One turn of the wheel moves a page at most: turned until the end.
    for (int i = 0; i < 40 && list->verticalScrollBar()->value() < list->verticalScrollBar()->maximum(); ++i)
        ts::turnWheel(list->viewport(), -10);
    // The loop above is bounded to 40 turns so that a list which doesn't move can't hang the test;
    // this line tells whether the end was reached.
    ASSERT_EQ(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    auto* print = screen->findChild<QAbstractButton*>("printButton");
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("Cetak 2 Kartu"));
    // Mapped into the viewport's coordinates, so that the whole button has to be visible and not
    // just a part of it.
    const QRect printShown(print->mapTo(list->viewport(), QPoint()), print->size());
    EXPECT_TRUE(list->viewport()->rect().contains(printShown));
    // geometry() is relative to the button's parent, so the print button is mapped to the screen
    // before the two are compared. A hidden or absent floating button covers nothing, and the
    // check is left out.
    auto* fab = screen->findChild<QWidget*>("addCardButton");
    if (fab && fab->isVisible())
        EXPECT_FALSE(QRect(print->mapTo(screen, QPoint()), print->size()).intersects(fab->geometry()));
    ts::saveGrab(&window, "cards_collective_end_400");
    click(print);

    // Two profiles: list rows, each its name over its headmaster, every row from the same edge.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "profileDialog"; }, 8000));
    const QList<QWidget*> rows = ts::shownChildren(dialog(), QStringLiteral("profileOption"));
    ASSERT_EQ(rows.size(), 2);
    QStringList read;
    for (QWidget* row : rows) {
        auto* title = row->findChild<QLabel*>("profileTitle");
        auto* subtitle = row->findChild<QLabel*>("profileSubtitle");
        ASSERT_TRUE(title && subtitle);
        read << title->text() + " / " + subtitle->text();
        EXPECT_LT(title->mapTo(row, QPoint()).y(), subtitle->mapTo(row, QPoint()).y());
        // Measured from the dialog, so that a row shifted as a whole is noticed too; the subtitle
        // is then compared with its own title inside the row.
        EXPECT_EQ(title->mapTo(dialog(), QPoint()).x(),
                  rows.first()->findChild<QLabel*>("profileTitle")->mapTo(dialog(), QPoint()).x());
        EXPECT_EQ(subtitle->mapTo(row, QPoint()).x(), title->mapTo(row, QPoint()).x());
        EXPECT_EQ(row->width(), rows.first()->width());
        EXPECT_TRUE(ts::textFitsOrElides(title));
        EXPECT_TRUE(ts::textFitsOrElides(subtitle));
    }
    // "MTs Wiramani" is the beginning of the longer name and sorts before it, so the descending
    // order puts Cabang Selatan first.
    EXPECT_EQ(read, (QStringList{"MTs Wiramani Cabang Selatan / Hj. Siti Aminah", "MTs Wiramani / H. Mahmud"}))
        << "by name, descending";
    ts::saveGrab(dialog(), "cards_profile_rows");
    // The first row is the profile added by this test. Its headmaster, Hj. Siti Aminah, must
    // appear in the PDF, which shows that the choice was used.
    click(rows.first());
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog<QWidget>("downloadButton") != nullptr; }, 20000));
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "2 kartu siap dicetak. Pilih tindakan:");
    click(inDialog<QAbstractButton>("downloadButton"));
    const QString path = home.path() + "/Documents/kartu_pelajar_mts_2025-2026.pdf";
    ASSERT_TRUE(noticeShows("Tersimpan di:\n" + path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const ts::PdfReadBack back =
        ts::readBack(file.readAll(), qEnvironmentVariable("WIRAMANI_PDF_SHOTS"), "cards_collective_two");
    EXPECT_EQ(back.pages, 1) << "the two ticked cards share one page";
    const QString text = ts::squeezed(back.text);
    EXPECT_TRUE(text.contains("SISWA 20") && text.contains("SISWA 21")) << text.toStdString();
    // The neighbours on both sides are checked, so a selection shifted by one card in either
    // direction would fail.
    EXPECT_FALSE(text.contains("SISWA 19") || text.contains("SISWA 22")) << "only the ticked cards";
    EXPECT_TRUE(text.contains("Hj. Siti Aminah")) << "the chosen profile signs";
}
