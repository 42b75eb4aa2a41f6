// The homeroom teacher's achievement and misconduct records and the students' data check on the
// demo school: the form that keeps its input until it holds, a photo compressed, previewed in the
// form, stored, shown (an achievement's photo too) and removed with its record, a refused file, a
// refused insert that leaves no photo behind, the failed load with its retry; the switches and the wrong-items dialog
// with the rows they write, a load that stops part-way, saves of one student in order; and what the database refuses a
// homeroom teacher (deletes, another class's rows, a forged teacher id).
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "screens/wali_kelas/student_records_screen.h"
#include "screens/wali_kelas/verification_screen.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/load_cycle.h"
#include "widgets/storage_image.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/layout_checks.h"
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "support/user_input.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Most tests sign in with this account. stored() also looks up its user id by this address, and
// the last test compares the stored teacher's address with it, so the constant must name the
// homeroom teacher of 7A in the demo school.
const QString kRecordsHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

// Builds a picture whose left half is opaque red and whose right half stays fully transparent. The
// transparent half matters to the form test: the stored photo is a JPEG, which has no alpha, and
// the test expects that half to come out white.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 2, height), QColor(200, 40, 40));
    // The painter is ended by hand so that it has let go of the image before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Common ground of the tests: a server with the demo school, a phone-sized window, and direct
// database access beside the app's own signed-in client. Tests prepare rows and read results
// through sql() and exec(), and act through the screens, so a check never relies on what the
// screen claims to have saved.
class RecordsScreensTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Tests that try other window sizes go back to this one afterwards, because later
    // measurements, such as the photo preview's width, are taken at this size.
    QSize windowSize() const override { return QSize(460, 900); }

    // The single value comes back as text, so counts are compared with "1" and booleans with "t"
    // or "f". Arguments are pasted into the statement unescaped, which suits only the ids and
    // fixed words used here.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    void exec(const QString& statement) { localbase().db().exec(statement); }
    // Looks up the id by the class name on each call, since the tests know the class as 7A and not
    // by its id.
    QString klass() { return sql(QStringLiteral("SELECT id FROM classes WHERE name = '7A'")); }

    // Pushes the route and waits up to 20 seconds for a page of the wanted type whose first load
    // has ended. A function that returns a value cannot use a fatal assertion, so a timeout is
    // only recorded here. The result may then be null, and callers assert on it before use.
    template <typename Screen> Screen* open(const QString& route)
    {
        navigator->pushNamed(route);
        Screen* screen = nullptr;
        EXPECT_TRUE(ts::waitUntil(
            [&] {
                screen = qobject_cast<Screen*>(navigator->currentPage());
                // Before the first load begins nothing is loading either, so isLoading() alone
                // would take an untouched screen for a finished one. The count of loads begun
                // tells the two apart.
                return screen && screen->loads()->loadsBegun() > 0 && !screen->loads()->isLoading();
            },
            20000));
        return screen;
    }
    // Searches the whole tree below the screen by object name and gives null when nothing of that
    // name and type exists, so a caller that dereferences the result counts on the widget being
    // there.
    template <typename T = QWidget> T* child(QWidget* screen, const QString& name) const
    {
        return screen->findChild<T*>(name);
    }
    // The visible cards of the screen's list.
    QList<QWidget*> shownCards(QWidget* screen, const QString& name) const
    {
        QList<QWidget*> shown;
        // isVisibleTo() asks whether the card would show if the screen itself were shown, so cards
        // hidden within the screen are left out while the state of the window around it plays no
        // part.
        for (QWidget* card : screen->findChildren<QWidget*>(name))
            if (card->isVisibleTo(screen))
                shown << card;
        return shown;
    }
    // Picks an entry by its position and then runs the posted events, so that whatever the choice
    // has queued is done before the caller's next check. If the entry cannot be chosen, the helper
    // returns before that step.
    void choose(toolkit::DropDown* field, int index)
    {
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, index));
        ts::runPosted();
    }

    // Replaces the platform's file picker for the life of the fixture. A test queues the files
    // first and clicks the photo button afterwards, one queued batch for each click.
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
};

// ---- Achievements and misconduct ----------------------------------------------------------------

TEST_F(RecordsScreensTest, RecordsKeepTheFormUntilItHoldsStoreAPhotoAndRemoveBoth)
{
    signIn(kRecordsHomeroom);
    // One achievement with a long description and a long title, to see both take the card's width.
    const QString described =
        sql(QStringLiteral("SELECT r.id FROM student_records r JOIN students s ON s.id = r.student_id "
                           "WHERE s.class_id = '%1' AND r.type = 'prestasi' ORDER BY r.id LIMIT 1")
                .arg(klass()));
    // The long texts are written before the screen opens, so its first load already brings them
    // and no refresh is needed.
    exec(QStringLiteral("UPDATE student_records SET title = 'Juara satu lomba pidato bahasa Arab tingkat kabupaten', "
                        "description = 'Mewakili madrasah pada lomba pidato bahasa Arab se-kabupaten dan membawa "
                        "pulang piala serta piagam penghargaan dari dinas pendidikan.' WHERE id = '%1'")
             .arg(described));
    auto* screen = open<StudentRecordsScreen>(AppRoutes::waliKelasMisconduct);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->_currentType(), QStringLiteral("prestasi")) << "both routes open on the first tab";
    {
        QWidget* card = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            for (QWidget* c : shownCards(screen, QStringLiteral("recordCard")))
                if (c->property("recordId").toString() == described)
                    card = c;
            return card != nullptr;
        }));
        // The description wraps over the text column's whole width, as wide as the title above it,
        // and both show every word, in a wide window and in a narrow one.
        for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
            // The resize reaches the layout through events, so the widths are measured only after
            // the screen has taken the new width. Otherwise the figures of the previous size would
            // be compared.
            window.resize(size);
            ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == size.width(); })) << size.width();
            ts::scrollIntoView(card);
            auto* text = card->findChild<QLabel*>(QStringLiteral("recordDescription"));
            auto* heading = card->findChild<QLabel*>(QStringLiteral("recordTitle"));
            ASSERT_TRUE(text && heading);
            EXPECT_EQ(text->width(), heading->width()) << size.width();
            // Equal widths alone would also hold if both labels were squeezed into a narrow
            // column. Requiring more than half of the card rules that out.
            EXPECT_GT(text->width(), card->width() / 2) << size.width();
            EXPECT_TRUE(ts::textFitsOrElides(text)) << size.width();
            EXPECT_TRUE(ts::textFitsOrElides(heading)) << size.width();
            ts::saveGrab(&window, QStringLiteral("records_long_description_%1").arg(size.width()));
        }
        window.resize(windowSize());
    }
    const QString achievements =
        sql(QStringLiteral("SELECT count(*) FROM student_records r JOIN students s ON s.id = r.student_id "
                           "WHERE s.class_id = '%1' AND r.type = 'prestasi'")
                .arg(klass()));
    // With no achievements in the class, the comparison of the counts would hold for an empty list
    // and prove nothing.
    ASSERT_GT(achievements.toInt(), 0);
    EXPECT_EQ(screen->cards()->shownCount(), achievements.toInt());
    ts::saveGrab(screen, QStringLiteral("records_prestasi"));

    // A search that matches nobody names itself.
    auto* search = child<toolkit::TextField>(screen, QStringLiteral("searchField"));
    ts::typeInto(search, QStringLiteral("zzzz"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::NoMatch; }));
    EXPECT_EQ(screen->cards()->state(), CardList::State::NoMatch);
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("noMatchText"))->text(),
              QStringLiteral("Tidak ada data untuk \"zzzz\""));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, QString()));

    // The form: "Simpan" with nothing filled names both missing fields at once and stays open; each
    // message goes once its field holds, the other stays.
    click(child(screen, QStringLiteral("addRecordButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    // The four pointers stay valid as long as this same form is open, and the refused attempts
    // below rely on that: each checks the very widgets that were filled before.
    auto* student = inDialog<toolkit::DropDown>(QStringLiteral("studentField"));
    auto* type = inDialog<toolkit::DropDown>(QStringLiteral("typeField"));
    auto* title = inDialog<toolkit::TextField>(QStringLiteral("titleField"));
    auto* description = inDialog<toolkit::TextArea>(QStringLiteral("descriptionField"));
    ASSERT_TRUE(student && type && title && description);
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_NE(dialog(), nullptr) << "nothing filled: the form stays";
    EXPECT_EQ(student->errorText(), QStringLiteral("Pilih siswa"));
    EXPECT_EQ(title->errorText(), QStringLiteral("Judul wajib diisi"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(title, QStringLiteral("Terlambat apel pagi")));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_NE(dialog(), nullptr) << "no student: the form stays";
    EXPECT_EQ(student->errorText(), QStringLiteral("Pilih siswa"));
    EXPECT_EQ(title->errorText(), QString());
    EXPECT_EQ(title->text(), QStringLiteral("Terlambat apel pagi"));
    choose(student, 0);
    EXPECT_EQ(student->errorText(), QString()) << "a choice takes its message away";
    // Three blanks are text to the field but no title to the form: it trims before it judges, so
    // this counts as empty. The saved title further down is trimmed in the same way.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(title, QStringLiteral("   ")));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_NE(dialog(), nullptr) << "a blank title: the form stays";
    EXPECT_EQ(title->errorText(), QStringLiteral("Judul wajib diisi"));
    EXPECT_EQ(student->errorText(), QString());

    // Misconduct with a photo: a file that is no picture is refused, a large PNG is compressed.
    choose(type, 1);
    auto* take = inDialog<QPushButton>(QStringLiteral("takePhotoButton"));
    ASSERT_TRUE(take && take->isVisible());
    // The name ends in .png but the bytes are plain words, so the refusal has to come from trying
    // to read the content and not from the extension.
    picker->enqueueFiles({{QStringLiteral("/tmp/x.png"), QStringLiteral("x.png"), QByteArray("bukan gambar")}});
    click(take);
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal mengambil foto: File bukan gambar")));
    // The unchanged caption shows that the refused file was not kept as the form's photo.
    EXPECT_EQ(take->text(), QStringLiteral("Ambil Foto"));
    picker->enqueueFiles({{QStringLiteral("/tmp/foto.png"), QStringLiteral("foto.png"), pngOf(2400, 1200)}});
    click(take);
    // The caption changes only once the photo has been processed, which runs on after the click,
    // hence the wait of up to 10 seconds.
    ASSERT_TRUE(ts::waitUntil([&] { return take->text() == QStringLiteral("Foto tersimpan"); }, 10000));
    // The held photo under the button: 120 high across the form's width, cropped to fill (the red
    // left half and the white right half reach the edges), its corners rounded away.
    auto* preview = inDialog(QStringLiteral("photoPreview"));
    ASSERT_TRUE(preview && preview->isVisible());
    EXPECT_TRUE(ts::waitUntil([&] { return preview->height() == 120; }));
    EXPECT_EQ(preview->height(), 120);
    // The fill can be told from a fit because the photo is twice as wide as high. Fitted into a
    // height of 120 it would be 240 wide, and in a row of 360 it would leave 60 bare pixels on
    // each side, where the samples below are taken. Filled, it becomes 360 by 180 and loses 60
    // rows.
    EXPECT_EQ(preview->width(), inDialog(QStringLiteral("photoRow"))->width());
    EXPECT_GT(preview->width(), 300);
    const QImage shown = preview->grab().toImage();
    // Both samples lie at half height and a few pixels in from the edge, clear of the rounded
    // corners. The limits are loose, red above 150 and green below 90 for a source of 200 and 40,
    // because JPEG shifts colours slightly.
    const QColor left = shown.pixelColor(4, 60);
    const QColor right = shown.pixelColor(shown.width() - 5, 60);
    EXPECT_TRUE(left.red() > 150 && left.green() < 90) << left.name().toStdString();
    EXPECT_TRUE(right.red() > 240 && right.green() > 240 && right.blue() > 240) << right.name().toStdString();
    EXPECT_NE(shown.pixelColor(0, 0), left) << "the corner is rounded off";
    // Blanks around the title and a description of nothing but blanks: the row below must hold the
    // trimmed title and a null description.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(title, QStringLiteral("  Terlambat apel pagi ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(description, QStringLiteral("   ")));
    ts::saveGrab(dialog(), QStringLiteral("records_form"));
    // Read before the form is confirmed, because a successful save closes the form and its fields
    // go with it.
    const QString studentId = student->currentData().toString();
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Pelanggaran berhasil ditambahkan")));

    // concat_ws skips null arguments, so a null description would vanish and move the later parts
    // one place forward. The coalesce keeps its place with a visible word. The backslash makes the
    // underscore in the LIKE pattern literal, since a bare one matches any single character.
    const QString row =
        sql(QStringLiteral("SELECT concat_ws('|', title, coalesce(description, '<null>'), date, "
                           "image_url LIKE 'misconduct/' || student_id || '\\_%.jpg', created_by IS NOT NULL) "
                           "FROM student_records WHERE title = 'Terlambat apel pagi'"));
    EXPECT_EQ(row, QStringLiteral("Terlambat apel pagi|<null>|%1|t|t")
                       .arg(platform::Services::clock().currentDate().toString(Qt::ISODate)))
        << "the device's day, a blank description as null";
    const QString path =
        sql(QStringLiteral("SELECT image_url FROM student_records WHERE title = 'Terlambat apel pagi'"));
    EXPECT_TRUE(path.startsWith(QStringLiteral("misconduct/") + studentId));
    // The path in the row is not enough: the object itself must exist under that name, exactly
    // once.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE bucket_id = 'misconduct' AND name = '%1'")
                      .arg(path)),
              QStringLiteral("1"));

    // The photo on its card opens in the viewer, drawn at most 1024 wide.
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("recordTabs")), 1));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Cards; }, 10000));
    QWidget* card = nullptr;
    // The card is recognised by its photo mark alone, which works as long as the new record is the
    // only misconduct card with a photo. The deletion at the end of the test leans on the same
    // condition.
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QWidget* c : shownCards(screen, QStringLiteral("recordCard")))
            if (c->findChild<QWidget*>(QStringLiteral("recordPhotoMark")))
                card = c;
        return card != nullptr;
    }));
    ts::saveGrab(screen, QStringLiteral("records_pelanggaran"));
    click(card);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == QStringLiteral("photoDialog"); }));
    auto* image = inDialog<StorageImage>(QStringLiteral("recordPhoto"));
    // The dialog appears before its picture has arrived, so the image is null at first and its
    // size can be checked only after this wait.
    ASSERT_TRUE(ts::waitUntil([&] { return image && !image->image().isNull(); }, 10000));
    // The stored photo keeps the source's shape: 2400 by 1200 brought down to a width of 1024
    // gives a height of 1200 * 1024 / 2400 = 512.
    EXPECT_EQ(image->image().size(), QSize(1024, 512));
    ts::saveGrab(dialog(), QStringLiteral("records_photo"));
    const QRect close = inDialog(QStringLiteral("closePhotoButton"))->geometry();
    // QRect::right() is the last pixel inside the rectangle, one less than x plus width, hence the
    // extra 1. In a dialog 400 wide, a button whose last pixel is 391 leaves 400 - 1 - 391 = 8.
    EXPECT_EQ(QPoint(dialog()->width() - 1 - close.right(), close.top()), QPoint(8, 8));
    click(inDialog(QStringLiteral("closePhotoButton")));
    // Waiting for the dialog to go keeps the next check for a photo dialog from finding this one.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));

    // An achievement whose row carries a photo shows the mark and opens the photo too.
    const QString achievement =
        sql(QStringLiteral("SELECT r.id FROM student_records r JOIN students s ON s.id = r.student_id "
                           "WHERE s.class_id = '%1' AND r.type = 'prestasi' ORDER BY r.id LIMIT 1")
                .arg(klass()));
    // The achievement borrows the path of the photo stored above, so there is an object to show
    // without a second upload. The change bypasses the screen, which is why a refresh follows.
    exec(QStringLiteral("UPDATE student_records SET image_url = '%1' WHERE id = '%2'").arg(path, achievement));
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("recordTabs")), 0));
    click(child(screen, QStringLiteral("refreshButton")));
    QWidget* withPhoto = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        // The id alone would also match the card as it stood before the refresh. Only the id
        // together with the mark proves that the reloaded row is shown.
        for (QWidget* c : shownCards(screen, QStringLiteral("recordCard")))
            if (c->property("recordId").toString() == achievement && c->findChild<QWidget*>("recordPhotoMark"))
                withPhoto = c;
        return withPhoto != nullptr;
    }));
    click(withPhoto);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == QStringLiteral("photoDialog"); }));
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            auto* shownPhoto = inDialog<StorageImage>(QStringLiteral("recordPhoto"));
            return shownPhoto && !shownPhoto->image().isNull();
        },
        10000));
    click(inDialog(QStringLiteral("closePhotoButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    // Takes the borrowed path back before the misconduct record is deleted, so that no other row
    // points to the photo that goes with it.
    exec(QStringLiteral("UPDATE student_records SET image_url = NULL WHERE id = '%1'").arg(achievement));
    ASSERT_NO_FATAL_FAILURE(ts::chooseTabAt(screen->findChild<toolkit::TabBar*>(QStringLiteral("recordTabs")), 1));
    click(child(screen, QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->loads()->isLoading(); }, 10000));
    // The refreshes since the first search may have replaced the cards, so the old pointer is
    // dropped and the card is looked up again before its button is clicked.
    card = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QWidget* c : shownCards(screen, QStringLiteral("recordCard")))
            if (c->findChild<QWidget*>(QStringLiteral("recordPhotoMark")))
                card = c;
        return card != nullptr;
    }));

    // Deleting removes the row and then its photo.
    click(card->findChild<QWidget*>(QStringLiteral("deleteRecordButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Catatan berhasil dihapus")));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM student_records WHERE title = 'Terlambat apel pagi'")),
              QStringLiteral("0"));
    // The row is counted straight after the notice, but the photo goes after the row, so its
    // removal is polled for.
    EXPECT_TRUE(ts::waitUntil([&] {
        return sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE name = '%1'").arg(path))
               == QStringLiteral("0");
    }));
}

// Two failures that the database causes on request. The first refuses an insert after the photo is
// already uploaded, the second refuses the read behind the list. After each the cause is lifted,
// and the same form or the retry button must carry on from where it stood.
TEST_F(RecordsScreensTest, RecordsRefusedInsertLeavesNoPhotoAndAFailedLoadOffersARetry)
{
    signIn(kRecordsHomeroom);
    // The trigger raises before the row is written, while the photo upload touches another table
    // and succeeds. Its message is what the notice must show after "Gagal: ".
    exec(QStringLiteral("CREATE FUNCTION public.refuse_record() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN RAISE EXCEPTION 'catatan ditolak'; END $$;"
                        "CREATE TRIGGER refuse BEFORE INSERT ON student_records FOR EACH ROW "
                        "EXECUTE FUNCTION public.refuse_record();"));
    auto* screen = open<StudentRecordsScreen>(AppRoutes::waliKelasAchievements);
    ASSERT_NE(screen, nullptr);
    // Photos are counted against this starting number, so the test does not depend on how many the
    // demo school already holds.
    const QString photos = sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE bucket_id = 'misconduct'"));
    click(child(screen, QStringLiteral("addRecordButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    choose(inDialog<toolkit::DropDown>(QStringLiteral("studentField")), 1);
    choose(inDialog<toolkit::DropDown>(QStringLiteral("typeField")), 1);
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(inDialog<toolkit::TextField>(QStringLiteral("titleField")), QStringLiteral("Berkelahi")));
    picker->enqueueFiles({{QStringLiteral("/tmp/f.png"), QStringLiteral("f.png"), pngOf(300, 200)}});
    auto* take = inDialog<QPushButton>(QStringLiteral("takePhotoButton"));
    click(take);
    ASSERT_TRUE(ts::waitUntil([&] { return take->text() == QStringLiteral("Foto tersimpan"); }, 10000));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice() == QStringLiteral("Gagal: catatan ditolak"); }))
        << notice().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] {
        return sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE bucket_id = 'misconduct'")) == photos;
    })) << "the photo of the refused record is removed again";
    // The refused form stays open with its choices, title and photo; once the database takes the
    // record, the same form stores it (with its photo) and closes.
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::TextField>(QStringLiteral("titleField"))->text(), "Berkelahi");
    EXPECT_EQ(take->text(), QStringLiteral("Foto tersimpan"));
    exec(QStringLiteral("DROP TRIGGER refuse ON student_records"));
    // The photo of the first attempt was removed from storage, so this attempt has to upload it
    // again from what the form still holds. Starting from 3 photos, the count must end at 4, not 3
    // and not 5.
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Pelanggaran berhasil ditambahkan")));
    // Checked without a wait: by the time the success notice shows, the form must already be gone.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM student_records WHERE title = 'Berkelahi' AND image_url LIKE "
                                 "'misconduct/%'")),
              "1");
    EXPECT_EQ(
        sql(QStringLiteral("SELECT count(*) - %1 FROM storage.objects WHERE bucket_id = 'misconduct'").arg(photos)),
        "1");

    // A refused read shows its failure with the retry, which loads once the read is allowed.
    exec(QStringLiteral("REVOKE SELECT ON student_records FROM authenticated"));
    click(child(screen, QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Error; }, 10000));
    EXPECT_TRUE(
        child<QLabel>(screen, QStringLiteral("errorText"))->text().startsWith(QStringLiteral("Gagal memuat: ")));
    ts::saveGrab(screen, QStringLiteral("records_failed_load"));
    exec(QStringLiteral("GRANT SELECT ON student_records TO authenticated"));
    click(child(screen, QStringLiteral("retryButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Cards; }, 10000));
}

// Signs in as a member of staff without a homeroom class. The load still counts as finished, and
// each screen must show its own wording in place of a list; the records screen also hides the
// button for adding, since there would be no students to choose from.
TEST_F(RecordsScreensTest, ATeacherWithoutAClassIsToldSoOnBothScreens)
{
    signIn(QStringLiteral("gurumapel@demo.wiramani.id"));
    auto* records = open<StudentRecordsScreen>(AppRoutes::waliKelasAchievements);
    ASSERT_NE(records, nullptr);
    EXPECT_TRUE(ts::waitUntil([&] {
        return child<QLabel>(records, QStringLiteral("emptyText"))->text()
               == QStringLiteral("Anda belum ditugaskan ke kelas");
    }));
    EXPECT_FALSE(child(records, QStringLiteral("addRecordButton"))->isVisible());
    auto* verification = open<VerificationScreen>(AppRoutes::waliKelasVerification);
    ASSERT_NE(verification, nullptr);
    EXPECT_TRUE(ts::waitUntil([&] {
        return child<QLabel>(verification, QStringLiteral("emptyText"))->text()
               == QStringLiteral("Anda belum ditugaskan ke kelas manapun.");
    }));
}

// ---- Data verification --------------------------------------------------------------------------

class VerificationScreenTest : public RecordsScreensTest {
protected:
    // Finds the card by its student's id among those currently shown and returns null when the
    // student is not shown, for example because of a search. Callers look it up again for each
    // use, since saving or searching may replace the cards.
    QWidget* cardOf(QWidget* screen, const QString& studentId)
    {
        for (QWidget* card : shownCards(screen, QStringLiteral("studentCard")))
            if (card->property("studentId").toString() == studentId)
                return card;
        return nullptr;
    }
    // Gives null when the student's card is not shown, so a condition that polls it must check the
    // pointer first.
    toolkit::Switch* switchOf(QWidget* screen, const QString& studentId, const QString& name)
    {
        QWidget* card = cardOf(screen, studentId);
        return card ? card->findChild<toolkit::Switch*>(name) : nullptr;
    }
    // Puts the whole row into one text, for example "t|f|f|{}|t|t". Whether verified_at is set is
    // asked with IS NOT NULL, which always gives t or f; a null column itself would be skipped by
    // concat_ws and shift the rest. The last part says whether the row belongs to the signed-in
    // teacher.
    QString stored(const QString& studentId)
    {
        return sql(QStringLiteral("SELECT concat_ws('|', is_verified, is_complete, has_errors, error_fields::text, "
                                  "verified_at IS NOT NULL, wali_kelas_id = (SELECT id FROM users WHERE email = '%2')) "
                                  "FROM student_verifications WHERE student_id = '%1'")
                       .arg(studentId, kRecordsHomeroom));
    }
};

// Follows one student's row through every way of changing it: single switches, the dialog, then
// quick clicks. Each part starts from the row the previous one left, so the expected texts have to
// be read in order and a step cannot be moved alone.
TEST_F(VerificationScreenTest, SwitchesAndTheDialogWriteTheWholeRow)
{
    signIn(kRecordsHomeroom);
    // One student of 7A without a row, to see the first change create it.
    const QString fresh = sql(
        QStringLiteral("SELECT id FROM students WHERE class_id = '%1' ORDER BY lower(full_name) LIMIT 1").arg(klass()));
    exec(QStringLiteral("DELETE FROM student_verifications WHERE student_id = '%1'").arg(fresh));
    auto* screen = open<VerificationScreen>(AppRoutes::waliKelasVerification);
    ASSERT_NE(screen, nullptr);
    // The left join keeps students without a verification row: they count in the total but not as
    // verified, because their is_verified is null and the filter drops it. With 20 students, 7 of
    // them verified, the text is "7 / 20".
    const QString verified =
        sql(QStringLiteral("SELECT count(*) FILTER (WHERE v.is_verified) || ' / ' || count(*) "
                           "FROM students s LEFT JOIN student_verifications v ON v.student_id = s.id "
                           "WHERE s.class_id = '%1'")
                .arg(klass()));
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("verifiedCounter"))->text(),
              QStringLiteral("Terverifikasi: ") + verified);
    ts::saveGrab(screen, QStringLiteral("verification"));

    // One click and the row it must leave behind.
    struct Step {
        const char* what;
        const char* switchName;
        const char* expected; // is_verified|is_complete|has_errors|error_fields|verified_at set|teacher
    };
    // The steps build on each other: the third expects is_complete to be still true from the
    // second, which shows that changing one switch writes the other values back unchanged.
    const Step steps[] = {
        {"Verif on creates the row", "verifiedSwitch", "t|f|f|{}|t|t"},
        {"Lengkap on keeps verified_at", "completeSwitch", "t|t|f|{}|t|t"},
        {"Verif off clears verified_at", "verifiedSwitch", "f|t|f|{}|f|t"},
    };
    for (const Step& step : steps) {
        toolkit::Switch* toggle = switchOf(screen, fresh, QString::fromLatin1(step.switchName));
        ASSERT_NE(toggle, nullptr) << step.what;
        click(toggle);
        // The next click comes only after this row is stored, so the saves of these steps do not
        // overlap. Overlapping saves are tried separately further down.
        EXPECT_TRUE(ts::waitUntil([&] { return stored(fresh) == QString::fromLatin1(step.expected); }))
            << step.what << ": " << stored(fresh).toStdString();
    }

    // "Salah" opens the dialog and moves only on "Simpan".
    toolkit::Switch* wrong = switchOf(screen, fresh, QStringLiteral("errorSwitch"));
    click(wrong);
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }));
    // The click alone must not move the switch, because nothing has been entered or saved yet.
    EXPECT_FALSE(wrong->isChecked());
    click(inDialog(QStringLiteral("hasErrorsSwitch")));
    // The object name has underscores where the item's own name has spaces; the stored value below
    // has the spaces.
    click(inDialog(QStringLiteral("errorField_Tempat_Tanggal_Lahir")));
    click(inDialog(QStringLiteral("errorField_Alamat")));
    ts::saveGrab(dialog(), QStringLiteral("verification_dialog"));
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Verifikasi berhasil disimpan")));
    // PostgreSQL quotes an array element that contains spaces and leaves a single word bare, hence
    // the quotes around the first item only. The leading f and t are the values the three steps
    // left behind.
    EXPECT_EQ(stored(fresh), QStringLiteral("f|t|t|{\"Tempat Tanggal Lahir\",Alamat}|f|t"));
    ASSERT_TRUE(ts::waitUntil([&] { return cardOf(screen, fresh) != nullptr; }));
    EXPECT_EQ(cardOf(screen, fresh)->findChild<QLabel*>(QStringLiteral("errorTag"))->text(), QStringLiteral("2 salah"));
    // The tag stands right after the name's text (its widest drawn line), in a wide window as in a
    // narrow one, not at the card's far end beside the switches.
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        window.resize(size);
        ASSERT_TRUE(ts::waitUntil([&] {
            QWidget* card = cardOf(screen, fresh);
            return card && card->width() > size.width() - 80;
        })) << size.width();
        QWidget* card = cardOf(screen, fresh);
        auto* name = card->findChild<ElidedLabel*>(QStringLiteral("studentName"));
        auto* tag = card->findChild<QLabel*>(QStringLiteral("errorTag"));
        ASSERT_TRUE(name && tag);
        // The label can be wider than the words in it, so the end of the text is found by
        // measuring each line as it breaks at the label's present width. For lines of 90 and 130
        // pixels the tag is measured from 130.
        int widest = 0;
        for (const QString& line : name->linesFor(name->contentsRect().width()))
            widest = std::max(widest, name->fontMetrics().horizontalAdvance(line));
        // The name and the tag may sit in different parent widgets, so both positions are brought
        // into the card's coordinates before they are compared.
        const QPoint nameAt = name->mapTo(card, QPoint(0, 0));
        const QPoint tagAt = tag->mapTo(card, QPoint(0, 0));
        // The tag counts as beside the name when its top lies above the name's bottom edge. For a
        // name at 16 with 130 pixels of text, the tag must then start between 146 and 158.
        if (tagAt.y() < nameAt.y() + name->height()) {
            // Beside the name: right after its text.
            EXPECT_GE(tagAt.x(), nameAt.x() + widest) << size.width();
            EXPECT_LE(tagAt.x() - (nameAt.x() + widest), 12) << size.width() << ": the tag is beside the name";
        } else {
            // A row too narrow for both: under the name, from the same edge.
            EXPECT_LT(size.width(), 1000) << "a wide card has room beside the name";
            EXPECT_EQ(tagAt.x(), nameAt.x()) << size.width();
        }
        EXPECT_TRUE(ts::textFitsOrElides(tag)) << size.width();
        EXPECT_FALSE(name->isElided()) << size.width();
        if (size.width() > 1000)
            EXPECT_GT(card->findChild<QWidget*>(QStringLiteral("errorSwitch"))->mapTo(card, QPoint(0, 0)).x()
                          - (tagAt.x() + tag->width()),
                      200)
                << "the room is left after the tag";
        ts::saveGrab(&window, QStringLiteral("verification_error_tag_%1").arg(size.width()));
    }
    window.resize(windowSize());

    // Quick changes of one student end with the row the screen shows.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(switchOf(screen, fresh, QStringLiteral("verifiedSwitch")), Qt::LeftButton);
    const bool shown = switchOf(screen, fresh, QStringLiteral("verifiedSwitch"))->isChecked();
    ASSERT_TRUE(shown);
    // The row is compared only once no save of this student is under way; before that an earlier
    // value could still be in it.
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isSaving(fresh); }, 10000));
    EXPECT_TRUE(stored(fresh).startsWith(QStringLiteral("t|t|t|")));

    // A search by part of a NISN finds the student.
    const QString nisn = sql(QStringLiteral("SELECT nisn FROM students WHERE id = '%1'").arg(fresh));
    // Takes five digits from the third one on, so 0123456789 would give 23456. This proves that
    // the search matches inside the number and not just from its start.
    ts::typeInto(child<toolkit::TextField>(screen, QStringLiteral("searchField")), nisn.mid(2, 5));
    EXPECT_TRUE(ts::waitUntil([&] { return cardOf(screen, fresh) != nullptr; }));
    EXPECT_NE(cardOf(screen, fresh), nullptr);
}

// Two different failures of one load. When a single verification row cannot be read, the list
// stays usable and marks the students that were not reached. When the students themselves cannot
// be read, the whole list gives way to the error with its retry.
TEST_F(VerificationScreenTest, AStoppedLoadMarksTheUnreadStudentsAndAFailedOneOffersARetry)
{
    signIn(kRecordsHomeroom);
    // The third student's row fails to read: the students after it are not read either.
    const QString third = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' "
                                             "ORDER BY lower(full_name) OFFSET 2 LIMIT 1")
                                  .arg(klass()));
    const QString first = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' "
                                             "ORDER BY lower(full_name) LIMIT 1")
                                  .arg(klass()));
    // The last student by the same name order stands for those never reached. This needs a class
    // of more than three students, so that the last one is not the third.
    const QString last = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' "
                                            "ORDER BY lower(full_name) DESC LIMIT 1")
                                 .arg(klass()));
    // The policy's function runs per row, so the third student must have a row for the read to
    // fail at all; the upserts see to that. A restrictive policy is combined with the existing
    // ones and returns true for the other rows. The last student's is_complete is set so that the
    // retry has a known value to show.
    exec(QStringLiteral(
             "INSERT INTO student_verifications (student_id, is_verified) VALUES ('%1', true) "
             "ON CONFLICT (student_id) DO UPDATE SET is_verified = true;"
             "INSERT INTO student_verifications (student_id, is_verified, is_complete) VALUES ('%2', true, true) "
             "ON CONFLICT (student_id) DO UPDATE SET is_verified = true, is_complete = true;"
             "CREATE FUNCTION public.refuse_read(p uuid) RETURNS boolean LANGUAGE plpgsql AS "
             "$$ BEGIN IF p = '%1' THEN RAISE EXCEPTION 'baris rusak'; END IF; RETURN true; END $$;"
             "CREATE POLICY refuse_read ON student_verifications AS RESTRICTIVE FOR SELECT TO authenticated "
             "USING (public.refuse_read(student_id));")
             .arg(third, last));
    auto* screen = open<VerificationScreen>(AppRoutes::waliKelasVerification);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal memuat: baris rusak"))) << notice().toStdString();
    ASSERT_NE(cardOf(screen, first), nullptr);
    // This student was read before the failure, so the switches stay usable and the card has no
    // mark.
    EXPECT_TRUE(switchOf(screen, first, QStringLiteral("verifiedSwitch"))->isEnabled());
    EXPECT_EQ(cardOf(screen, first)->findChild<QLabel*>(QStringLiteral("unreadTag")), nullptr);
    for (const QString& id : {third, last}) {
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(screen->findChild<toolkit::TextField*>(QStringLiteral("searchField")),
                         sql(QStringLiteral("SELECT full_name FROM students WHERE id = '%1'").arg(id))));
        ASSERT_TRUE(ts::waitUntil([&] { return cardOf(screen, id) != nullptr; }));
        ASSERT_NE(cardOf(screen, id), nullptr);
        EXPECT_NE(cardOf(screen, id)->findChild<QLabel*>(QStringLiteral("unreadTag")), nullptr);
        // A save writes the whole row, so a switch moved on values that were never read could
        // overwrite stored ones. The last student shows the case: stored as complete, which the
        // screen does not know. All three switches are therefore expected to be disabled.
        for (const char* name : {"errorSwitch", "verifiedSwitch", "completeSwitch"})
            EXPECT_FALSE(switchOf(screen, id, QString::fromLatin1(name))->isEnabled()) << name;
    }
    ts::saveGrab(screen, QStringLiteral("verification_partial"));
    // The unread student's stored row is untouched.
    EXPECT_EQ(sql(QStringLiteral("SELECT is_complete FROM student_verifications WHERE student_id = '%1'").arg(last)),
              QStringLiteral("t"));

    exec(QStringLiteral("REVOKE SELECT ON students FROM authenticated"));
    click(child(screen, QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Error; }, 10000));
    EXPECT_TRUE(
        child<QLabel>(screen, QStringLiteral("errorText"))->text().startsWith(QStringLiteral("Gagal memuat: ")));
    // Both obstacles go before the retry. With the policy still in place, the load would stop at
    // the third student again.
    exec(QStringLiteral("GRANT SELECT ON students TO authenticated; DROP POLICY refuse_read ON student_verifications"));
    click(child(screen, QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Cards; }, 10000));
    ASSERT_TRUE(ts::waitUntil([&] {
        toolkit::Switch* complete = switchOf(screen, last, QStringLiteral("completeSwitch"));
        // Enabled shows that the row has now been read, and checked shows that it is the stored
        // value and not a default.
        return complete && complete->isEnabled() && complete->isChecked();
    }));
    toolkit::Switch* complete = switchOf(screen, last, QStringLiteral("completeSwitch"));
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->isEnabled() && complete->isChecked()) << "read once the rows arrive";
}

// ---- What the database allows a homeroom teacher ------------------------------------------------

TEST_F(RecordsScreensTest, HomeroomWritesHoldOnlyForTheirOwnClass)
{
    signIn(kRecordsHomeroom);
    const QString own = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' LIMIT 1").arg(klass()));
    const QString other = ts::createStaff(localbase(), QStringLiteral("lain@sekolah.test"), QStringLiteral("Guru Lain"),
                                          QStringLiteral("wali_kelas"));
    // The second teacher gets a class of their own, so the refusals below come from the student
    // belonging to another class and not from the teacher having none.
    exec(QStringLiteral("UPDATE classes SET wali_kelas_id = '%1' WHERE name = '7B'").arg(other));
    // The rows must exist before the deletes are tried; otherwise the counts afterwards could not
    // show that anything was kept.
    exec(QStringLiteral(
             "INSERT INTO student_verifications (student_id, is_verified) VALUES ('%1', true) "
             "ON CONFLICT (student_id) DO NOTHING;"
             "INSERT INTO ranking_configs (class_id, semester, academic_year) VALUES ('%2', '1', '2026/2027') "
             "ON CONFLICT DO NOTHING")
             .arg(own, klass()));
    // The second session has its own credential store, apart from the fixture's client, so both
    // teachers are signed in at once. The store is declared first and so outlives the client that
    // was given it.
    platform::MemoryCredentialStore store;
    auto otherClient = ts::signedInClient(localbase(), store, QStringLiteral("lain@sekolah.test"));

    // Deletes of the class's verification row and ranking configuration are the administrator's.
    ts::waitFor(client->from(QStringLiteral("student_verifications"))
                    .delete_()
                    .eq(QStringLiteral("student_id"), own)
                    .execute());
    ts::waitFor(
        client->from(QStringLiteral("ranking_configs")).delete_().eq(QStringLiteral("class_id"), klass()).execute());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM student_verifications WHERE student_id = '%1'").arg(own)),
              QStringLiteral("1"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM ranking_configs WHERE class_id = '%1'").arg(klass())),
              QStringLiteral("1"));

    // Another class's teacher writes nothing for 7A; the own teacher's id is stamped, not sent.
    EXPECT_ANY_THROW(ts::waitFor(
        otherClient->from(QStringLiteral("student_verifications"))
            .upsert(QJsonObject{{QStringLiteral("student_id"), own}, {QStringLiteral("is_verified"), false}},
                    QStringLiteral("student_id"))
            .execute()));
    // The upsert before this one met an existing row. This is a plain insert into another table,
    // so adding new rows for a foreign class is covered too.
    EXPECT_ANY_THROW(ts::waitFor(otherClient->from(QStringLiteral("student_records"))
                                     .insert(QJsonObject{{QStringLiteral("student_id"), own},
                                                         {QStringLiteral("type"), QStringLiteral("prestasi")},
                                                         {QStringLiteral("title"), QStringLiteral("x")},
                                                         {QStringLiteral("date"), QStringLiteral("2026-12-01")}})
                                     .execute()));
    // The request names the other teacher as owner and is still accepted, since the student is in
    // the sender's class. The check that follows shows that the stored owner is the signed-in
    // teacher, so the sent id had no effect.
    ts::waitFor(client->from(QStringLiteral("student_verifications"))
                    .upsert(QJsonObject{{QStringLiteral("student_id"), own},
                                        {QStringLiteral("wali_kelas_id"), other},
                                        {QStringLiteral("is_verified"), true}},
                            QStringLiteral("student_id"))
                    .execute());
    EXPECT_EQ(sql(QStringLiteral("SELECT u.email FROM student_verifications v JOIN users u ON u.id = v.wali_kelas_id "
                                 "WHERE v.student_id = '%1'")
                      .arg(own)),
              kRecordsHomeroom);
}

} // namespace
