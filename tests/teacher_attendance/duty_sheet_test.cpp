// The duty teacher's daily teacher attendance sheet offscreen, signed in as an officer on the
// roster on Tuesdays only, on a pinned Tuesday: the missing rows generated and an approved leave
// written "Otomatis: Sakit", a class another teacher holds disabled in the class picker, notes
// that reach the backend through "Simpan (n)", a refused write that keeps the changes, a change
// notice ignored while changes are unsaved, a Wednesday that shows "Tidak Ada Jadwal Piket", and
// refused reads.
#include "config/routes.h"
#include "screens/piket/piket_teacher_attendance_parts.h"
#include "screens/piket/piket_teacher_attendance_screen.h"

#include "supabase/realtime_channel.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/pickers.h"

#include "app_support/screen_reads.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "teacher_attendance/teacher_attendance_screen_test.h"
#include "toolkit/widgets/app_bar.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

TEST(DutySheetParts, HtSubtitlesNameEachClassWithItsLessons)
{
    const QList<TeacherLesson> lessons{{"t", "7A", "Fikih", "07:30", "08:10", 0},
                                       {"t", "7A", "Fikih", "07:30", "08:10", 0},
                                       {"t", "7A", "Akidah", "09:00", "09:40", 0},
                                       {"t", "8B", "Fikih", "", "08:10", 0}};
    const struct {
        const char* notes;
        const char* subtitle;
        bool named;
    } cases[] = {
        {"Kelas: 7A, , 8B ", "7A — Akidah (09:00–09:40), Fikih (07:30–08:10); 8B — Fikih", true},
        {"Kelas: 9C", "9C", true},
        {"Kelas:", "Kelas:", false},
        {"kelas: 7A", "kelas: 7A", false},
        {"Tidak lengkap", "Tidak lengkap", false},
    };
    for (const auto& c : cases) {
        bool named = false;
        EXPECT_EQ(piket_teacher_sheet::htSubtitle(QString::fromUtf8(c.notes), lessons, &named),
                  QString::fromUtf8(c.subtitle))
            << c.notes;
        EXPECT_EQ(named, c.named) << c.notes;
    }
}

class DutySheetTest : public ts::TeacherAttendanceScreenTest {
protected:
    PiketTeacherAttendanceScreen* open()
    {
        navigator->pushNamed(AppRoutes::piketTeacherAttendance);
        auto* screen = window.findChild<PiketTeacherAttendanceScreen*>();
        EXPECT_NE(screen, nullptr);
        waitLoaded(screen);
        return screen;
    }
    static void waitLoaded(PiketTeacherAttendanceScreen* screen)
    {
        EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->isSaving(); }, 10000));
    }
    static QWidget* tileOf(const QWidget* screen, const QString& teacherId)
    {
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("teacherTile")))
            if (w->property("teacherId").toString() == teacherId && w->isVisible())
                return w;
        return nullptr;
    }
    QString saveText(const QWidget* screen)
    {
        auto* save = screen->window()->findChild<QPushButton*>(QStringLiteral("saveButton"));
        return save ? save->text() : QStringLiteral("<none>");
    }
    QString dayRow(const QString& teacherId)
    {
        return sql(QStringLiteral("SELECT coalesce(max(status || '|' || coalesce(notes, '')), 'none') FROM "
                                  "teacher_attendance WHERE teacher_id = '%1' AND date = '2025-03-04'")
                       .arg(teacherId));
    }
};

TEST_F(DutySheetTest, TheOfficerGeneratesMarksSavesNotesAndKeepsUnsavedChanges)
{
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    const QString budi = ts::createStaff(localbase(), "budi@sekolah.test", "Budi Hasibuan", "guru_mapel");
    const QString dewi = ts::createStaff(localbase(), "dewi@sekolah.test", "Dewi Sartika", "tata_usaha");
    ts::createStaff(localbase(), "fajar@sekolah.test", "Fajar Nugroho", "wali_kelas");
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7),"
            " ('00000000-0000-0000-0000-0000000000a8', '8A', 8);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');"
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', 2, '07:30', '08:10'),"
            " ('00000000-0000-0000-0000-0000000000a8', '00000000-0000-0000-0000-00000000005b', '%1', 2, '08:10', '08:50'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%2', 2, '09:00', '09:40');"
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%3', 2);"
            "INSERT INTO teacher_leave_requests (teacher_id, reason, start_date, end_date, status) VALUES"
            " ('%4', 'sakit', '2025-03-04', '2025-03-04', 'disetujui');"
            "INSERT INTO teacher_attendance (teacher_id, date, status, notes) VALUES"
            " ('%1', '2025-03-04', 'hadir_tidak_lengkap', 'Kelas: 7A')")
            .arg(ani, budi, agus, dewi));
    signIn("agus@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    PiketTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnDuty());
    // The app bar's actions from the start edge: calendar, regenerate, refresh.
    QStringList actions;
    for (QWidget* action : screen->appBar()->actionWidgets())
        actions << action->objectName();
    EXPECT_EQ(actions, QStringList({"calendarButton", "regenerateButton", "refreshButton"}));

    // The expected staff get their rows (not the homeroom teacher without lessons or duty), the
    // existing row stays, and the leave is written with its reason.
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2025-03-04'"), "4");
    EXPECT_EQ(dayRow(ani), "hadir_tidak_lengkap|Kelas: 7A");
    EXPECT_EQ(dayRow(dewi), "cuti|Otomatis: Sakit");
    QWidget* dewiTile = tileOf(screen, dewi);
    ASSERT_NE(dewiTile, nullptr);
    EXPECT_NE(dewiTile->findChild<QWidget*>(QStringLiteral("cutiBadge")), nullptr);
    EXPECT_EQ(label(tileOf(screen, ani), "notesLine"), "7A — Fikih (07:30:00–08:10:00)");
    EXPECT_TRUE(label(tileOf(screen, ani), "syncedLine").startsWith("<none>")
                || label(tileOf(screen, ani), "syncedLine").startsWith("Disinkron "));
    EXPECT_EQ(label(screen->findChild<QWidget*>(QStringLiteral("summary_Cuti")), "summaryCount"), "1");
    EXPECT_EQ(label(screen->findChild<QWidget*>(QStringLiteral("summary_HT")), "summaryCount"), "1");
    ts::saveGrab(&window, QStringLiteral("piket_teacher_attendance"));

    // The class picker for Budi: 7A is Ani's and cannot be chosen.
    click(tileOf(screen, budi)->findChild<QWidget*>(QStringLiteral("status_hadir_tidak_lengkap")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    const QList<QAbstractButton*> chips = dialog()->findChildren<QAbstractButton*>(QStringLiteral("classChip"));
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->text(), "7A — Fikih (09:00:00–09:40:00)");
    EXPECT_FALSE(chips[0]->isEnabled());
    ts::saveGrab(dialog(), QStringLiteral("piket_teacher_attendance_class_dialog"));
    click(inDialog(QStringLiteral("cancelButton")));
    ASSERT_TRUE(ts::waitUntil([this] { return dialog() == nullptr; }));
    EXPECT_TRUE(screen->changedTeachers().isEmpty());

    // A status and then notes for Budi: one changed row; the save writes both.
    click(tileOf(screen, budi)->findChild<QWidget*>(QStringLiteral("status_sakit")));
    EXPECT_EQ(saveText(screen), "Simpan (1)");
    // A long press on the status buttons asks for the notes.
    QWidget* sakit = tileOf(screen, budi)->findChild<QWidget*>(QStringLiteral("status_sakit"));
    QTest::mousePress(sakit, Qt::LeftButton, {}, sakit->rect().center());
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    QTest::mouseRelease(sakit, Qt::LeftButton, {}, sakit->rect().center());
    EXPECT_EQ(label(dialog(), "dialogTitle"), "Catatan Sakit");
    ts::typeInto(dialog()->findChild<QLineEdit*>(), QStringLiteral("Demam"));
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([this] { return dialog() == nullptr; }));
    EXPECT_EQ(screen->changedTeachers(), QStringList({budi}));

    // The notifier is ignored while the change is unsaved.
    ASSERT_NO_FATAL_FAILURE([&] {
        realtime->start();
        ASSERT_TRUE(ts::waitUntil(
            [this] { return realtime->channel() && realtime->channel()->state() == supabase::ChannelState::Joined; }));
    }());
    const int loads = screen->loadsBegun();
    sql(QStringLiteral("UPDATE teacher_attendance SET notes = 'Rapat' WHERE teacher_id = '%1' RETURNING 1").arg(agus));
    ts::settle(800); // a notice that would reload has come by then (quiet time 100 ms): none may start
    EXPECT_EQ(screen->loadsBegun(), loads) << "an unsaved change is not reloaded away";
    EXPECT_EQ(screen->currentStatus(budi), "sakit");

    // Off the roster meanwhile: the write is refused and the change stays for another try.
    sql(QStringLiteral("DELETE FROM piket_schedule WHERE user_id = '%1' RETURNING 1").arg(agus));
    click(window.findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menyimpan: "); }));
    waitLoaded(screen);
    EXPECT_EQ(saveText(screen), "Simpan (1)");
    EXPECT_EQ(dayRow(budi), "hadir|");
    sql(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 2) RETURNING 1").arg(agus));
    click(window.findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Presensi guru tersimpan")));
    EXPECT_EQ(dayRow(budi), "sakit|Demam");
    EXPECT_TRUE(ts::waitUntil([&] { return screen->loadsBegun() > loads; }, 5000)) << "after the save, notices reload";
    waitLoaded(screen);

    // A Wednesday: the officer is not on duty.
    click(window.findChild<QWidget*>(QStringLiteral("calendarButton")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 2, 26)));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitUntil([screen] { return screen->selectedDate().date() == QDate(2025, 2, 26); }));
    waitLoaded(screen);
    EXPECT_FALSE(screen->isOnDuty());
    EXPECT_EQ(label(screen, "noScheduleTitle"), "Tidak Ada Jadwal Piket");
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("saveButton")), nullptr);
    EXPECT_EQ(sql("SELECT count(*) FROM teacher_attendance WHERE date = '2025-02-26'"), "0");
}

// A refused read is never an empty sheet nor a day off the roster: the first load shows its reason
// and "Coba Lagi", whose retry shows the sheet; refused again, a refresh is a notice over the sheet
// kept, and a day picked then shows the failure, never the rows of the day before under its date.
TEST_F(DutySheetTest, ARefusedReadShowsItsReasonAndNeverAnotherDaysRows)
{
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString ani = ts::createStaff(localbase(), "ani@sekolah.test", "Ani Lubis", "guru_mapel");
    localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 2);"
                                         "INSERT INTO teacher_attendance (teacher_id, date, status) VALUES"
                                         " ('%2', '2025-03-04', 'sakit');"
                                         "REVOKE SELECT ON teacher_leave_requests FROM authenticated")
                              .arg(agus, ani));
    signIn("agus@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    navigator->pushNamed(AppRoutes::piketTeacherAttendance);
    auto* screen = window.findChild<PiketTeacherAttendanceScreen*>();
    ASSERT_NE(screen, nullptr);
    const auto shownNamed = [screen](const char* name) {
        for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return true;
        return false;
    };
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    EXPECT_FALSE(shownNamed("emptyText"));
    EXPECT_FALSE(shownNamed("noPiketSchedulePanel"));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("floatingActions")), nullptr);
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("piket_teacher_attendance_error"));
    ASSERT_NE(retry, nullptr);

    localbase().db().exec("GRANT SELECT ON teacher_leave_requests TO authenticated");
    click(retry);
    waitLoaded(screen);
    ASSERT_TRUE(screen->isOnDuty());
    ASSERT_NE(tileOf(screen, ani), nullptr);

    // Refused again: the refresh keeps the sheet under a notice.
    localbase().db().exec("REVOKE SELECT ON teacher_leave_requests FROM authenticated");
    int before = ts::loadsBegun(screen);
    click(window.findChild<QWidget*>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_NE(tileOf(screen, ani), nullptr);

    // The Tuesday before: the officer is on duty, its sheet is not read, and 4 March's rows do not
    // stand under its date.
    click(window.findChild<QWidget*>(QStringLiteral("calendarButton")));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(&window));
    ASSERT_NE(picker, nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, QDate(2025, 2, 25)));
    before = ts::loadsBegun(screen);
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    EXPECT_TRUE(ts::waitForLoadError(screen).startsWith("Gagal: "));
    EXPECT_NE(ts::shownRetryButton(screen), nullptr);
    EXPECT_EQ(tileOf(screen, ani), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("floatingActions")), nullptr);
}

// What the officer has marked stays through the page's own redraws: one counter bar however often
// the list is drawn anew (a tap, every letter typed into "Cari Guru"), and a wheel turn upwards at
// the top of the page scrolls, never reloads the changes away.
TEST_F(DutySheetTest, UnsavedMarksKeepOneCounterBarAndSurviveTheWheelAtTheTop)
{
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    const QString fitri = ts::createStaff(localbase(), "fitri@sekolah.test", "Fitri Handayani", "guru_mapel");
    const QString budi = ts::createStaff(localbase(), "budi@sekolah.test", "Budi Hasibuan", "guru_mapel");
    localbase().db().exec(
        QStringLiteral(
            "INSERT INTO classes (id, name, grade) VALUES ('00000000-0000-0000-0000-0000000000a7', '7A', 7);"
            "INSERT INTO subjects (id, name, code) VALUES ('00000000-0000-0000-0000-00000000005b', 'Fikih', 'FIK');"
            "INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time) VALUES"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%1', 2, '07:30', '08:10'),"
            " ('00000000-0000-0000-0000-0000000000a7', '00000000-0000-0000-0000-00000000005b', '%2', 2, '08:10', '08:50');"
            "INSERT INTO piket_schedule (user_id, day) VALUES ('%3', 2)")
            .arg(fitri, budi, agus));
    signIn("agus@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    PiketTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnDuty());
    const auto bars = [screen] {
        int shown = 0;
        for (QWidget* bar : screen->findChildren<QWidget*>(QStringLiteral("summaryBar")))
            shown += bar->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(bars(), 1);
    ASSERT_NE(tileOf(screen, fitri), nullptr);

    click(tileOf(screen, fitri)->findChild<QWidget*>(QStringLiteral("status_izin")));
    EXPECT_EQ(saveText(screen), "Simpan (1)");
    EXPECT_EQ(bars(), 1) << "a tap draws the list anew, not a second counter bar";
    EXPECT_EQ(label(screen->findChild<QWidget*>(QStringLiteral("summary_Izin")), "summaryCount"), "1");
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(screen->findChild<QWidget*>(QStringLiteral("searchField")), QStringLiteral("Fitri")));
    // The list drawn for the last letter is up (what was drawn before has gone).
    ASSERT_TRUE(ts::waitUntil([&] { return !tileOf(screen, budi) && tileOf(screen, fitri) && bars() >= 1; }));
    EXPECT_EQ(bars(), 1) << "five letters, five redraws, one bar";

    // The wheel turned upwards at the top of the page: no reload, the mark stays unsaved.
    auto* page = screen->findChild<QScrollArea*>(QStringLiteral("dashboardList"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        ts::turnWheelUntil(page->viewport(), 20, [&] { return page->verticalScrollBar()->value() == 0; }));
    ASSERT_EQ(page->verticalScrollBar()->value(), page->verticalScrollBar()->minimum());
    const int loads = screen->loadsBegun();
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(page->viewport(), 3, QPoint(20, 20)));
    EXPECT_EQ(screen->loadsBegun(), loads) << "the wheel never reloads";
    EXPECT_EQ(saveText(screen), "Simpan (1)");
    EXPECT_EQ(screen->currentStatus(fitri), "izin");
    // F5 is the keyboard's reload.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(page, Qt::Key_F5));
    EXPECT_EQ(screen->loadsBegun(), loads + 1);
    waitLoaded(screen);
}

// With the save button up (one change), the list ends with room for the floating buttons: the
// last row's status buttons and badge are clear of them once the page is scrolled to its end.
TEST_F(DutySheetTest, TheFloatingButtonsLeaveTheLastRowClear)
{
    const QString agus = ts::createStaff(localbase(), "agus@sekolah.test", "Agus Salim", "guru_mapel", {"piket"});
    QStringList staff;
    for (const char* name : {"Ani Lubis", "Budi Hasibuan", "Citra Lestari", "Dodi Saputra", "Eka Putri"})
        staff << ts::createStaff(localbase(), QString::fromLatin1(name).section(' ', 0, 0).toLower() + "@sekolah.test",
                                 QString::fromLatin1(name), "tata_usaha");
    localbase().db().exec(QStringLiteral("INSERT INTO piket_schedule (user_id, day) VALUES ('%1', 2);").arg(agus));
    signIn("agus@sekolah.test", QString::fromLatin1(ts::kStaffPassword));
    PiketTeacherAttendanceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isOnDuty());
    click(tileOf(screen, staff.first())->findChild<QWidget*>(QStringLiteral("status_absen")));
    ASSERT_TRUE(ts::waitUntil([&] { return saveText(screen) == QStringLiteral("Simpan (1)"); }));
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QWidget* floating = nullptr;
        QWidget* last = nullptr;
        EXPECT_TRUE(ts::waitUntil([&] {
            floating = screen->findChild<QWidget*>(QStringLiteral("floatingActions"));
            last = nullptr;
            for (QWidget* tile : screen->findChildren<QWidget*>(QStringLiteral("teacherTile")))
                if (tile->isVisible()
                    && (!last || tile->mapTo(screen, QPoint()).y() > last->mapTo(screen, QPoint()).y()))
                    last = tile;
            if (!floating || !last || screen->width() != size.width())
                return false;
            QScrollArea* page = nullptr;
            for (QWidget* up = last->parentWidget(); up && !page; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up);
                    area && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                    page = area;
            if (!page)
                return false;
            if (page->verticalScrollBar()->value() < page->verticalScrollBar()->maximum())
                ts::turnWheel(page->viewport(), -20);
            return !QRect(last->mapTo(screen, QPoint()), last->size()).intersects(floating->geometry());
        }));
        ts::saveGrab(&window, QStringLiteral("piket_teacher_attendance_end_%1").arg(size.width()));
    }
}

} // namespace
