// The duty report screen offscreen as an officer on Monday's roster, on a pinned Monday: the day
// read into the form, typed notes kept through a notifier's reload, the draft saved and shown, the
// report copied to the clipboard as the exact text, and the PDF offered as
// laporan_piket_20260105.pdf.
#include "config/routes.h"
#include "screens/piket/piket_report_screen.h"

#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "platform/sharer.h"
#include "services/realtime_service.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icon_button.h"

#include "piket/piket_screen_test.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ts = testing_support;

namespace {

// Follows the duty report from the day's rows in the database into the form, and out again as a
// saved draft, a clipboard text and a PDF. The fixture replaces the clipboard, the folders and the
// sharer, so that what the screen hands over can be read back. The long test depends on its order:
// the typed notes and prayer text must outlive a reload set off by a database change before they
// are saved, and they appear again in the copied text. The other test refuses the draft read
// twice, on opening and over a filled form, and expects a retry button the first time and a notice
// the second.
const char* kClass7A = "00000000-0000-0000-0000-0000000000a7";

class PiketReportScreenTest : public ts::PiketScreenTest {
protected:
    // A Monday, to match the roster rows for day 1 and the attendance rows dated 2026-01-05 that
    // the test inserts.
    QDateTime pinnedNow() const override { return QDateTime(QDate(2026, 1, 5), QTime(13, 0)); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // A fatal assertion ends only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    void loaded(PiketReportScreen* screen)
    {
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
    }
    platform::ScopedOverride<platform::MemoryClipboard> clipboard;
    // Must be declared before the folders override: members are built in order of declaration, and
    // the override takes this directory's path in its initializer.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingSharer> sharer;
};

TEST_F(PiketReportScreenTest, TheOfficerFillsSavesCopiesAndPrintsTheDaysReport)
{
    const QString officer = ts::createStaff(localbase(), "officer@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString other = ts::createStaff(localbase(), "rina@sekolah.test", "rina marlina", "guru_mapel", {"piket"});
    const QString teacher = ts::createStaff(localbase(), "guru@sekolah.test", "Dedi Guru", "guru_mapel");
    // The rows are chosen for what the report must do with them. The names AHMAD, budi and rina
    // marlina must come out capitalised; Budi's attendance id sorts before Ahmad's, yet Ahmad is
    // listed first; the period array {2} becomes "Jam Ke-2"; and 10A has no rows, so it reads as
    // "Aman".
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 1), ('%2', 1);"
            "INSERT INTO classes (id, name, grade) VALUES ('%4', '7A', 7),"
            " ('00000000-0000-0000-0000-0000000000aa', '10A', 10);"
            "INSERT INTO students (id, nis, full_name, class_id) VALUES"
            " ('00000000-0000-0000-0000-000000000501', '501', 'AHMAD', '%4'),"
            " ('00000000-0000-0000-0000-000000000502', '502', 'budi', '%4');"
            "INSERT INTO attendance (id, student_id, class_id, date, status, ht_jams) VALUES"
            " ('00000000-0000-0000-0000-000000000a02', '00000000-0000-0000-0000-000000000501', '%4', '2026-01-05',"
            "  'absen', NULL),"
            " ('00000000-0000-0000-0000-000000000a01', '00000000-0000-0000-0000-000000000502', '%4', '2026-01-05',"
            "  'hadir_tidak_lengkap', '{2}');"
            "INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES ('%3', '2026-01-05', 'sakit',"
            " 'Demam')")
            .arg(officer, other, teacher, QString::fromLatin1(kClass7A)));
    signIn("officer@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketReport);
    auto* screen = window.findChild<PiketReportScreen*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    ASSERT_TRUE(screen->isOnDuty());
    EXPECT_EQ(label(screen, "dateText"), "Senin, 5 Januari 2026");
    // No draft exists yet, so the line is missing altogether; its appearance later marks that the
    // saved draft has been read back.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("draftLine")), nullptr);
    EXPECT_TRUE(screen->findChild<toolkit::Chip*>(QStringLiteral("statusAman"))->isChecked());
    EXPECT_EQ(label(screen, "cardBadge"), "1 tidak hadir");
    // The status beside the note, as the report text gives it.
    EXPECT_EQ(label(screen, "teacherLine"), "Dedi Guru — Demam — SAKIT");

    // The officer types the notes and a prayer absence; a wheel turn upwards at the top of the
    // form scrolls and reloads nothing, and a notifier's reload keeps both.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField")),
                                         QStringLiteral("Kunjungan pengawas")));
    // Each prayer field carries its class id in its object name, which is how the field of 7A is
    // reached.
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(screen->findChild<QLineEdit*>(QStringLiteral("prayer_") + kClass7A), QStringLiteral("Ahmad")));
    auto* form = screen->findChild<QScrollArea*>(QStringLiteral("dashboardList"));
    ASSERT_NE(form, nullptr);
    // The form is first brought to the very top, because typing may have scrolled it; only there
    // do further upward turns have nothing left to scroll.
    ASSERT_NO_FATAL_FAILURE(
        ts::turnWheelUntil(form->viewport(), 20, [&] { return form->verticalScrollBar()->value() == 0; }));
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(form->viewport(), 2, QPoint(10, 10)));
    EXPECT_FALSE(screen->isLoading()) << "the wheel never reloads";
    EXPECT_EQ(screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->toPlainText(), "Kunjungan pengawas");
    // A reload builds the field anew, and the QPointer turns null when the old one is deleted.
    // That is the proof that a reload took place; a plain pointer would dangle.
    QPointer<QPlainTextEdit> typedIn = screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField"));
    realtime->start();
    // The channel must be joined before the row changes, since a change made earlier would not be
    // announced to this client.
    ASSERT_TRUE(ts::waitUntil(
        [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; }));
    // Touches Ahmad's row alone, the only one with this status. The note is just a cause for the
    // change notice and does not appear in the expected report.
    localbase().db().exec("UPDATE attendance SET notes = 'Tanpa kabar' WHERE status = 'absen'");
    // Both conditions are needed: the screen is idle before the notice arrives too, and the old
    // field may go while the load is still running.
    ASSERT_TRUE(ts::waitUntil([&] { return !typedIn && !screen->isLoading(); }, 30000)) << "the notifier reloads";
    EXPECT_EQ(screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->toPlainText(), "Kunjungan pengawas");
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("prayer_") + kClass7A)->text(), "Ahmad");

    // The draft keeps the officer's part, not the prayer texts.
    // While it saves, the save button shows the small progress circle instead of its icon.
    const auto ringShown = [&](const char* name) {
        const auto* ring = screen->findChild<toolkit::CircularProgress*>(QString::fromLatin1(name));
        return ring && ring->isVisible();
    };
    auto* saveButton = screen->findChild<toolkit::IconButton*>(QStringLiteral("saveDraftButton"));
    click(saveButton);
    // Checked straight after the click with no wait in between, so the busy state has to be set
    // before the save's answer is in.
    EXPECT_TRUE(ringShown("savingIndicator"));
    EXPECT_TRUE(saveButton->materialIcon().isNull());
    ts::saveGrab(&window, QStringLiteral("piket_report_saving"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Draft tersimpan")));
    EXPECT_FALSE(ringShown("savingIndicator"));
    EXPECT_FALSE(saveButton->materialIcon().isNull());
    ASSERT_TRUE(
        ts::waitUntil([&] { return screen->findChild<QLabel*>(QStringLiteral("draftLine")) != nullptr; }, 15000));
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    // The three columns are joined into one string. The dash stands for NULL, so an empty text
    // stored for the activity note would fail here, as would a missing additional note.
    EXPECT_EQ(sql("SELECT kegiatan_status || '|' || coalesce(kegiatan_catatan, '-') || '|' || catatan_tambahan"
                  " FROM piket_report_drafts WHERE report_date = '2026-01-05'"),
              "Aman|-|Kunjungan pengawas");
    const QString savedAt =
        sql("SELECT to_char(updated_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS') FROM piket_report_drafts");
    // The text names no zone, so its date and time parts are put together again as UTC below
    // before the seven hours are added. A draft saved at 06:15 UTC is thus expected as 13:15, and
    // one saved at 18:30 UTC as 01:30.
    const QDateTime saved = QDateTime::fromString(savedAt, Qt::ISODate);
    // On the school's clock (UTC+7), whatever the computer's zone.
    const QString shownAt = QDateTime(saved.date(), saved.time(), Qt::UTC).addSecs(7 * 3600).toString("HH:mm");
    EXPECT_EQ(label(screen, "draftLine"), QStringLiteral("Draft oleh Agus Salim • ") + shownAt);
    // The draft does not hold this text, so it can only have stayed because the reload after the
    // save left the typed value in place.
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("prayer_") + kClass7A)->text(), "Ahmad");
    ts::saveGrab(&window, QStringLiteral("piket_report"));

    // The text on the clipboard, character for character.
    click(screen->findChild<QWidget*>(QStringLiteral("textButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Teks laporan tersalin ke clipboard! Paste di WhatsApp.")));
    // Section D comes from the form and not from the attendance rows: Ahmad stands there because
    // his name was typed for 7A, and the field of 10A, left blank, gives "Aman". The raw string
    // closes on a line of its own, so the copied text must end with a line break.
    const char* expected = R"(Assalamu'alaikum Warahmatullahi Wabarakatuh

*📋 LAPORAN PIKET*
*Senin, 5 Januari 2026*

━━━━━━━━━━━━━━━━━━━━━━

*A. Kegiatan Belajar-Mengajar*
✅ Aman

*B. Kehadiran Guru & Staf*
• Dedi Guru — Demam — *SAKIT*

*C. Kehadiran Siswa*

*── 🏫 Madrasah Tsanawiyah ──*
*7A*
• Ahmad — *A*
• Budi — *(HT)* · Jam Ke-2

*── 🏫 Madrasah Aliyah ──*
*10A* — ✅ Aman

*D. Absensi Ibadah (Dzuhur)*

*── 🏫 Madrasah Tsanawiyah ──*
• 7A: Ahmad

*── 🏫 Madrasah Aliyah ──*
• 10A: Aman ✅

*E. Petugas Piket*
1. Rina Marlina
2. Agus Salim

*F. Catatan Tambahan*
Kunjungan pengawas

*Keterangan:*
H = Hadir, A = Alpha, S = Sakit, I = Izin
PS = Pulang Sakit, PI = Pulang Izin
HT = Hadir Tidak Lengkap, BO = Skorsing, C = Cuti

Sekian, terima kasih.
Wassalamu'alaikum Warahmatullahi Wabarakatuh
)";
    // Compared as UTF-8 bytes, so the dashes, rules and emoji have to match as well.
    EXPECT_EQ(platform::Services::clipboard().text().toStdString(), std::string(expected));

    // The PDF, shared under the report's file name.
    click(screen->findChild<QWidget*>(QStringLiteral("pdfButton")));
    EXPECT_TRUE(ringShown("pdfProgress")) << "the PDF button shows the progress circle while it generates";
    ts::saveGrab(&window, QStringLiteral("piket_report_pdf_busy"));
    // The dialog opens only once the PDF is ready, hence the longer limit of 20 seconds.
    QDialog* options = ts::waitForDialog(&window, 20000);
    ASSERT_NE(options, nullptr);
    click(inDialog(QStringLiteral("action_share")));
    ASSERT_TRUE(ts::waitUntil([&] { return !sharer->shared().isEmpty(); }, 10000));
    // The date in the name is that of the report, 5 January 2026, written as year, month and day
    // without separators.
    EXPECT_EQ(sharer->shared().last().fileName, "laporan_piket_20260105.pdf");
    EXPECT_TRUE(sharer->shared().last().bytes.startsWith("%PDF"));
}

TEST_F(PiketReportScreenTest, ARefusedReadIsNeverShownAsADayWithoutDutyAndARefusedReloadKeepsTheForm)
{
    // Only the drafts table is refused. The whole load must still fail, because a form without its
    // draft would look as if none had been saved.
    auto* screen = openWithReadsRefused<PiketReportScreen>(AppRoutes::piketReport, "piket_report_drafts");
    ASSERT_NE(screen, nullptr);
    // Kept for the second refusal, which must show the very same message.
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat data: ")) << failure.toStdString();
    EXPECT_FALSE(screen->isLoading());
    for (QWidget* panel : screen->findChildren<QWidget*>(QStringLiteral("noPiketSchedulePanel")))
        EXPECT_FALSE(panel->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    localbase().db().exec("GRANT SELECT ON piket_report_drafts TO authenticated");
    click(retry);
    ASSERT_NO_FATAL_FAILURE(loaded(screen));
    ASSERT_TRUE(screen->isOnDuty());
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField")),
                                         QStringLiteral("Kunjungan pengawas")));

    // Refused again, the reload is a notice over the form, which keeps what the officer typed.
    localbase().db().exec("REVOKE SELECT ON piket_report_drafts FROM authenticated");
    // The count is taken before the click so that the wait can tell the new load from the one
    // already finished.
    const int before = ts::loadsBegun(screen);
    click(screen->findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    // The retry button belongs to a screen that has nothing to show; here the form is still
    // usable, and putting the error view in its place would hide the typed notes.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_EQ(screen->findChild<QPlainTextEdit*>(QStringLiteral("notesField"))->toPlainText(), "Kunjungan pengawas");
}

} // namespace
