// The duty notes screen offscreen as an officer on Monday's roster, on a pinned Monday: the own
// panel and every officer's notes, adding (a blank text does nothing), editing and deleting through
// the own card's menu, another officer's note without a menu, a picked Tuesday showing the
// "Tidak Ada Jadwal Piket" panel.
#include "config/routes.h"
#include "config/theme.h"
#include "screens/piket/piket_notes_screen.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/popup_menu.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

// Drives the duty notes screen through its own widgets and checks what it shows, and after a write
// also the row in piket_notes. Each step follows one path: open a dialog or menu, confirm, wait
// for the notice, wait until the screen is idle, then look. The steps of the long test build on
// one another, since the note it adds is the one it later edits and deletes, and the roster rows
// inserted at its start decide which picked day counts as duty. The other test begins with a
// refused read and reaches the notes through the retry button.
class PiketNotesScreenTest : public ts::PiketScreenTest {
protected:
    // Gives a single value as text, which is why counts are compared with strings such as "0".
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Returns a value, so it can only use the non-fatal EXPECT; a missing screen comes back as
    // null and the caller has to assert on it before use.
    PiketNotesScreen* openNotes()
    {
        navigator->pushNamed(AppRoutes::piketNotes);
        auto* screen = window.findChild<PiketNotesScreen*>();
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
        return screen;
    }
    // Passes at once when no load is running, so it belongs after a notice or a changed date has
    // shown that the action went through.
    void reloaded(PiketNotesScreen* screen)
    {
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 10000));
    }
    void choose(QWidget* card, const QString& entry)
    {
        ASSERT_NE(card, nullptr);
        ts::chooseInPopup(&window, card->findChild<QWidget*>(QStringLiteral("noteMenuButton")), entry);
    }
};

TEST_F(PiketNotesScreenTest, TheOfficerOnDutyKeepsOwnNotesAndReadsEveryOfficers)
{
    const QString officer = ts::createStaff(localbase(), "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString other = ts::createStaff(localbase(), "rina@sekolah.test", "Rina Marlina", "guru_mapel", {"piket"});
    // Day 1 is Monday, the weekday of 5 January 2026, so both officers are on duty. Only Rina has
    // a note: the own panel starts empty while the full list counts one. Her created_at carries
    // its offset, and 07:05+07 is 00:05 in UTC, so a time printed in UTC would fail the check
    // below.
    localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1), ('%2', 1);"
                                         "INSERT INTO piket_notes (user_id, note_date, note, created_at) VALUES"
                                         " ('%2', '2026-01-05', 'Gerbang dibuka 06.30', '2026-01-05 07:05+07')")
                              .arg(officer, other));
    signIn("officer@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    PiketNotesScreen* screen = openNotes();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnDuty());
    EXPECT_EQ(label(screen, "dateText"), "Senin, 5 Januari 2026");
    EXPECT_EQ(label(screen, "ownTitle"), "Catatan Saya Hari Ini");
    EXPECT_EQ(label(screen, "noOwnNotes"), "Belum ada catatan hari ini");
    EXPECT_EQ(label(screen, "allNotesTitle"), "Semua Catatan (1)");
    QWidget* othersCard = screen->findChild<QWidget*>(QStringLiteral("noteCard"));
    ASSERT_NE(othersCard, nullptr);
    EXPECT_EQ(label(othersCard, "noteTitle"), "Rina Marlina");
    // The creation time on the school's clock (UTC+7), whatever the computer's zone.
    const QString at = QStringLiteral("07:05");
    EXPECT_EQ(label(othersCard, "noteText"), at + QStringLiteral(" · Gerbang dibuka 06.30"));
    // The menu is the way to edit and delete, so a card of another officer must not have the
    // button at all, not even a hidden one.
    EXPECT_EQ(othersCard->findChild<QWidget*>(QStringLiteral("noteMenuButton")), nullptr);

    // Adding: a blank text keeps the dialog open; a text is stored under the selected date.
    click(screen->findChild<QWidget*>(QStringLiteral("addNoteButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* field = inDialog<QPlainTextEdit>(QStringLiteral("noteField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Tulis catatan piket...");
    // The field is focused at once: typing goes into it without a click.
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("   ")));
    EXPECT_EQ(field->toPlainText(), "   ") << "the note field takes the typing at once";
    // The field holds three spaces and is not empty, so the disabled button shows that white space
    // alone does not count as a text.
    EXPECT_FALSE(inDialog<QWidget>(QStringLiteral("confirmButton"))->isEnabled()) << "a blank note is not saved";
    // Typing here replaces the three blanks from before. The spaces around the text are
    // deliberate: the field must keep them, while the stored note must come back without them.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field, QStringLiteral("  Dua kelas tanpa guru jam ke-3 ")));
    EXPECT_TRUE(inDialog<QWidget>(QStringLiteral("confirmButton"))->isEnabled());
    // A write the database refuses keeps the dialog open over the text; allowed again, it is stored.
    localbase().db().exec("REVOKE INSERT ON piket_notes FROM authenticated");
    click(inDialog(QStringLiteral("confirmButton")));
    QString refusal; // the notice as it first shows, before its display time ends
    EXPECT_TRUE(ts::waitUntil([&] {
        refusal = notice();
        return refusal.startsWith(QStringLiteral("Gagal menyimpan: "));
    })) << notice().toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Anda tidak memiliki akses untuk melakukan tindakan ini.")))
        << refusal.toStdString();
    ASSERT_NE(dialog(), nullptr);
    // The same field pointer is read after the refusal, so the dialog has to stay as it is, with
    // the text untouched down to its outer spaces.
    EXPECT_EQ(field->toPlainText(), "  Dua kelas tanpa guru jam ke-3 ");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM piket_notes WHERE user_id = '%1'").arg(officer)), "0");
    // Only the permission changes between the two presses, so the second one shows that the kept
    // dialog can still save without anything being typed again.
    localbase().db().exec("GRANT INSERT ON piket_notes TO authenticated");
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Catatan tersimpan")));
    EXPECT_TRUE(dialogClosed());
    reloaded(screen);
    // One string covers both columns: the note is filed under the selected day, and its outer
    // spaces are gone.
    EXPECT_EQ(sql(QStringLiteral("SELECT note_date || ' ' || note FROM piket_notes WHERE user_id = '%1'").arg(officer)),
              "2026-01-05 Dua kelas tanpa guru jam ke-3");
    EXPECT_EQ(label(screen, "allNotesTitle"), "Semua Catatan (2)");
    // The new note is drawn twice, as an ownNoteCard in the officer's panel and as a noteCard in
    // the full list, whose count therefore rises from 1 to 2.
    QWidget* own = screen->findChild<QWidget*>(QStringLiteral("ownNoteCard"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(label(own, "noteText"), "Dua kelas tanpa guru jam ke-3");
    ts::saveGrab(&window, QStringLiteral("piket_notes"));
    // Among all notes the officer's own shows the name in bold primary on a light primary tint;
    // another officer's note the name in bold on the neutral card.
    QWidget* ownInAll = nullptr;
    QWidget* othersInAll = nullptr;
    // The conditional picks which of the two pointers is assigned. With one note from each officer
    // both get filled; if the "own" property were wrong on either card, one pointer would stay
    // null and fail the assertions below.
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("noteCard")))
        (c->property("own").toBool() ? ownInAll : othersInAll) = c;
    ASSERT_NE(ownInAll, nullptr);
    ASSERT_NE(othersInAll, nullptr);
    const QColor primary = AppTheme::light().colorScheme.primary;
    const auto nameOf = [](QWidget* card) {
        auto* name = card->findChild<QLabel*>(QStringLiteral("noteTitle"));
        // Qt may put off applying a widget's style until it is first shown; polishing it now makes
        // the palette and font read below the final ones.
        name->ensurePolished();
        return name;
    };
    EXPECT_EQ(nameOf(ownInAll)->palette().color(QPalette::WindowText).rgb(), primary.rgb());
    EXPECT_NE(nameOf(othersInAll)->palette().color(QPalette::WindowText).rgb(), primary.rgb());
    EXPECT_TRUE(nameOf(ownInAll)->font().bold());
    EXPECT_TRUE(nameOf(othersInAll)->font().bold());
    // The card's surface beside the text, left of the menu button.
    const auto surface = [](QWidget* card) {
        // Samples a single pixel, 80 in from the right edge at half height: on a card 400 wide and
        // 60 high that is (320, 30). It has to miss the text and the button, or their colour would
        // be taken for the card's.
        return card->grab().toImage().pixelColor(card->width() - 80, card->height() / 2);
    };
    const QColor tinted = surface(ownInAll);
    const QColor neutral = surface(othersInAll);
    // The colours are compared by channel and not by exact value: grey has equal red and blue,
    // while the tint has more blue than green and less green than the neutral card.
    EXPECT_EQ(neutral.red(), neutral.blue()) << "a neutral card";
    EXPECT_GT(tinted.blue(), tinted.green()) << "a tint of the primary colour";
    EXPECT_LT(tinted.green(), neutral.green());

    // Editing and deleting through the own card's menu.
    choose(own, QStringLiteral("Edit"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(dialogControl<QPlainTextEdit>(QStringLiteral("noteField")),
                                         QStringLiteral("Kelas 8B tanpa guru")));
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Catatan diperbarui")));
    reloaded(screen);
    EXPECT_EQ(sql(QStringLiteral("SELECT note FROM piket_notes WHERE user_id = '%1'").arg(officer)),
              "Kelas 8B tanpa guru");
    // The card is looked up again because the reload after the edit may have redrawn the list, and
    // the earlier pointer could then refer to a deleted widget.
    choose(screen->findChild<QWidget*>(QStringLiteral("ownNoteCard")), QStringLiteral("Hapus"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Catatan dihapus")));
    reloaded(screen);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM piket_notes WHERE user_id = '%1'").arg(officer)), "0");

    // The last 30 days can be picked; a Tuesday is off the roster.
    click(screen->findChild<QWidget*>(QStringLiteral("dateRow")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    // Thirty days back from 5 January 2026 is 6 December 2025; the upper end is the pinned today,
    // so no future day can be picked.
    EXPECT_EQ(picker->minimumDate(), QDate(2025, 12, 6));
    EXPECT_EQ(picker->maximumDate(), QDate(2026, 1, 5));
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 12, 30)));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    // The new date is awaited first: the screen is idle until the picker's choice arrives, and a
    // wait for idleness alone could end before the reload.
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->selectedDate().date() == QDate(2025, 12, 30); }));
    reloaded(screen);
    EXPECT_FALSE(screen->isOnDuty());
    EXPECT_EQ(label(screen, "noScheduleTitle"), "Tidak Ada Jadwal Piket");
    EXPECT_EQ(label(screen, "noScheduleMessage"),
              "Anda tidak ditugaskan sebagai petugas piket pada tanggal ini.\nHubungi kurikulum untuk penugasan.");
}

TEST_F(PiketNotesScreenTest, ARefusedReadIsNeverShownAsADayWithoutDutyAndTheRetryLoadsTheNotes)
{
    // The officer turns out to be on duty once the retry succeeds, so a panel saying there is no
    // duty would state something false about a day that merely failed to load.
    auto* screen = openWithReadsRefused<PiketNotesScreen>(AppRoutes::piketNotes, "piket_notes");
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat catatan: ")) << failure.toStdString();
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_FALSE(screen->isLoading());
    // findChildren also returns hidden widgets, so a panel may exist as long as it is not visible.
    for (QWidget* panel : screen->findChildren<QWidget*>(QStringLiteral("noPiketSchedulePanel")))
        EXPECT_FALSE(panel->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON piket_notes TO authenticated");
    click(retry);
    // After the failure the screen is already idle, so the wait also asks for the duty state,
    // which only a successful load brings.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->isOnDuty(); }));
    EXPECT_EQ(label(screen, "noOwnNotes"), "Belum ada catatan hari ini");
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

} // namespace
