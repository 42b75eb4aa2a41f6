// Both suspension lists and the proposal form on screen over the demo school: the sections and
// each card's steps as the counsellor and as student affairs, the return-day picker for a first day
// in the past and 10 and 40 days ahead, approval, return and delete with their cancelled dialogs
// sending nothing, "Skorsing Baru" following the signed-in user's roles, a refused read shown with
// its reason and a retry on an empty list and as a notice over a list shown, and the form's day
// rules, class change and save.
#include "config/routes.h"
#include "screens/bk/bk_skorsing_screen.h"
#include "screens/kesiswaan/kesiswaan_skorsing_screen.h"
#include "screens/shared/bk_skorsing_form_screen.h"
#include "screens/shared/widgets/attendance_screen_parts.h"
#include "screens/wali_kelas/attendance_screen.h"
#include "services/bk_service.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"

#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/input_decorator.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The two accounts differ in what they may do on the lists: the counsellor proposes, student
// affairs approves.
const QString kListCounsellor = QStringLiteral("bk@demo.wiramani.id");
const QString kListAffairs = QStringLiteral("kesiswaan@demo.wiramani.id");

// The helpers work in pairs. fixture() writes suspensions with known first days and idStarting()
// finds their ids by those days; cardOf() and sectionOf() then tell what the screen shows for an
// id, while rowOf() tells what the database holds for it.
class SkorsingScreensTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    void sql(const QString& statement) { localbase().db().exec(statement); }
    // ISO text, used both inside SQL and to compare with dates read back.
    static QString day(int fromToday) { return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate); }

    // Five suspensions of 7B students, by the device's today: a proposal, three running ones whose
    // first days lie 3 days back and 10 and 40 days ahead, and a finished one.
    void fixture()
    {
        // The seed's rows must go, because idStarting() expects one suspension for a given first
        // day.
        sql("DELETE FROM bk_skorsing");
        // Status, then first, last and return day as offsets from today, the reason, and the place
        // of the student in the class. The reasons include an empty one and a NULL on purpose.
        const QString rows = "('diajukan', 0, 2, NULL, 'Merokok di asrama', 1), ('aktif', -3, 1, NULL, '', 2), "
                             "('aktif', 10, 12, NULL, 'Bolos', 3), ('aktif', 40, 41, NULL, NULL, 4), "
                             "('selesai', -9, -6, -5, 'Berkelahi', 5)";
        // Numbers the 7B students by NIS and pairs them with the rows above, so each suspension
        // gets its own student; a class with fewer than five students would lose rows in the join.
        // A NULL return offset leaves the return day NULL.
        sql("INSERT INTO bk_skorsing (student_id, class_id, status, tanggal_mulai, tanggal_selesai, tanggal_kembali, "
            "alasan) SELECT s.id, s.class_id, f.status, current_date + f.mulai, current_date + f.selesai, "
            "current_date + f.kembali, f.alasan FROM (VALUES "
            + rows
            + ") AS f(status, mulai, selesai, kembali, alasan, n) JOIN (SELECT s.*, row_number() OVER (ORDER BY s.nis) "
              "AS n FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '7B') s ON s.n = f.n");
        // The database's today may be the device's tomorrow: the days follow the device.
        sql("UPDATE bk_skorsing SET tanggal_mulai = tanggal_mulai - (current_date - '" + day(0)
            + "'::date), tanggal_selesai = tanggal_selesai - (current_date - '" + day(0)
            + "'::date), tanggal_kembali = tanggal_kembali - (current_date - '" + day(0) + "'::date)");
    }
    // Opens a route and waits until its first load is over. The result is null when another type
    // of page came up, and the wait uses loaded(), so T has to be a suspension list.
    template <typename T> T* open(const QString& route)
    {
        navigator->pushNamed(route);
        auto* screen = qobject_cast<T*>(navigator->currentPage());
        if (screen)
            EXPECT_TRUE(ts::waitUntil([&] { return loaded(screen); }, 15000));
        return screen;
    }
    static bool loaded(SkorsingListScreen* screen)
    {
        // Not loading is not enough: a screen that has not begun its first load is not loading
        // either. A load that failed counts as over, too.
        return !screen->loads()->isLoading() && screen->loads()->loadsBegun() > 0;
    }
    // Waits for a load later than `before`, which the caller must read from loadsBegun() ahead of
    // the action. With `before` at 1, a second load has to begin and finish; the first one still
    // on show does not satisfy it.
    void reloaded(SkorsingListScreen* screen, int before)
    {
        ASSERT_TRUE(ts::waitUntil([&] { return screen->loads()->loadsBegun() > before && loaded(screen); }, 10000));
    }
    // What the list shows, top to bottom: headings as they read, cards as the status, the
    // student's first day from today and the steps offered.
    static QStringList shown(SkorsingListScreen* screen)
    {
        QStringList rows;
        for (QWidget* w : screen->cards()->cards()) {
            // Headings and cards come in one sequence and are told apart by object name.
            if (w->objectName() == QStringLiteral("sectionHeading")) {
                rows << static_cast<QLabel*>(w)->text();
                continue;
            }
            QString row = w->property("status").toString();
            // The names are tried in a fixed order, so a row reads the same wherever the buttons
            // sit on the card, for example "aktif returnButton deleteButton".
            for (const char* name : {"approveButton", "returnButton", "deleteButton"})
                if (w->findChild<QWidget*>(QString::fromLatin1(name)))
                    row += QStringLiteral(" ") + QString::fromLatin1(name);
            rows << row;
        }
        return rows;
    }
    // Null when the suspension is not listed. Tests ask again after a reload instead of keeping
    // the pointer, since the list may have built new cards.
    QWidget* cardOf(SkorsingListScreen* screen, const QString& id)
    {
        for (QWidget* w : screen->cards()->cards())
            if (w->property("skorsingId").toString() == id)
                return w;
        return nullptr;
    }
    // The heading of the section a card is listed under; "" when it is not listed.
    static QString sectionOf(SkorsingListScreen* screen, const QString& id)
    {
        // Walks from the top and remembers the last heading passed; that is the section of the
        // first card with the id.
        QString heading;
        for (QWidget* w : screen->cards()->cards()) {
            if (w->objectName() == QStringLiteral("sectionHeading"))
                heading = static_cast<QLabel*>(w)->text();
            else if (w->property("skorsingId").toString() == id)
                return heading;
        }
        return QString();
    }
    // Works as long as one suspension begins on that day, as fixture() arranges. Recording a
    // return leaves the first day alone, so the same offset still finds the row afterwards.
    QString idStarting(int fromToday)
    {
        return scalar("SELECT id FROM bk_skorsing WHERE tanggal_mulai = '" + day(fromToday) + "'");
    }
    // concat_ws leaves out NULLs, so the number of parts varies: a plain proposal reads
    // "diajukan", an approved one "aktif|" and the approver's id, a returned one "selesai|" and
    // the return day. A deleted row reads "gone".
    QString rowOf(const QString& id)
    {
        return scalar(
            "SELECT coalesce((SELECT concat_ws('|', status, tanggal_kembali, disetujui_oleh) FROM bk_skorsing "
            "WHERE id = '"
            + id + "'), 'gone')");
    }
    // Waits until the open dialog is a date picker, as another dialog may still be up. On a
    // timeout it records a failure and returns null.
    toolkit::DatePickerDialog* picker()
    {
        toolkit::DatePickerDialog* found = nullptr;
        EXPECT_TRUE(ts::waitUntil([&] { return (found = qobject_cast<toolkit::DatePickerDialog*>(dialog())); }));
        return found;
    }
    // The days of the month on the picker's page that are not drawn as what they are: a day that
    // can be picked in the text colour of the calendar, one outside the range greyed like a
    // disabled control. Read from the cells the calendar's view paints.
    static QStringList misdrawnDays(toolkit::DatePickerDialog* pick)
    {
        QCalendarWidget* calendar = pick->calendar();
        // The name is the one Qt gives the table inside its calendar. If it is missing, the text
        // returned here makes the comparison with an empty list fail, rather than passing
        // unnoticed.
        auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        if (!view)
            return {"no calendar view"};
        const QColor greyed = calendar->palette().color(QPalette::Disabled, QPalette::Text);
        // When both colours are the same, a greyed day cannot be told from one that can be picked,
        // so the check reports that instead of a result.
        if (greyed == calendar->palette().color(QPalette::Active, QPalette::Text))
            return {"the theme draws disabled text like enabled text"};
        QStringList wrong;
        int ones = 0; // the cells before the month's first day belong to the month before
        const QAbstractItemModel* cells = view->model();
        for (int row = 0; row < cells->rowCount(); ++row)
            for (int column = 0; column < cells->columnCount(); ++column) {
                const QModelIndex cell = cells->index(row, column);
                bool number = false;
                const int dayNumber = cells->data(cell, Qt::DisplayRole).toString().toInt(&number);
                // Cells such as the weekday names hold no number and are passed over.
                if (!number)
                    continue;
                // A page may read 30, 31, 1, 2 and so on to 31, then 1, 2. The count is 0 in the
                // month before, 1 in the month shown and 2 in the month after, so the days of the
                // neighbouring months are skipped.
                if (dayNumber == 1)
                    ++ones;
                if (ones != 1)
                    continue;
                const QDate day(calendar->yearShown(), calendar->monthShown(), dayNumber);
                const QVariant paint = cells->data(cell, Qt::ForegroundRole);
                // The foreground may come as a colour or as a brush.
                const QColor colour =
                    paint.typeId() == QMetaType::QColor ? paint.value<QColor>() : paint.value<QBrush>().color();
                // Both ends of the range can be picked.
                const bool selectable = day >= pick->minimumDate() && day <= pick->maximumDate();
                // A day is right when exactly one of "greyed" and "selectable" holds. If the two
                // are equal, it is either a selectable day drawn grey or a locked day drawn as
                // open.
                if ((colour == greyed) == selectable)
                    wrong << day.toString(Qt::ISODate) + (selectable ? " greyed" : " drawn as selectable");
            }
        return wrong;
    }
    // Presses a dialog's button and waits until the dialog has closed.
    void answer(const char* button)
    {
        // A failed ASSERT in a helper ends the helper alone; the test that called it goes on.
        ASSERT_NE(dialog(), nullptr);
        click(inDialog(QString::fromLatin1(button)));
        ASSERT_TRUE(dialogClosed());
    }
};

TEST_F(SkorsingScreensTest, BothListsShowTheSectionsAndTheStepsOfEachState)
{
    fixture();
    // What one role sees: the route it uses, the expected rows from shown(), and the details that
    // differ between the two screens.
    struct Case {
        QString email;
        QString route;
        QStringList rows;
        QString classLine; // under the finished one's name
        bool proposal;     // "Skorsing Baru" shown
    };
    // The counsellor waits for another office, so this heading names it; the approving office
    // reads the shorter "Menunggu Persetujuan".
    const QString waitingBk = "Menunggu Persetujuan Kesiswaan";
    const QList<Case> cases = {
        {kListCounsellor,
         AppRoutes::bkSkorsing,
         // The approved ones whose first day is 40 and 10 days ahead stand with the running one:
         // approved is "Sedang Skorsing", whatever the first day.
         {waitingBk, "diajukan deleteButton", "Sedang Skorsing", "aktif returnButton deleteButton",
          "aktif returnButton deleteButton", "aktif returnButton deleteButton", "Riwayat", "selesai deleteButton"},
         "7B  •  ",
         true},
        {kListAffairs,
         AppRoutes::kesiswaanSkorsing,
         {"Menunggu Persetujuan", "diajukan approveButton deleteButton", "Sedang Skorsing",
          "aktif returnButton deleteButton", "aktif returnButton deleteButton", "aktif returnButton deleteButton",
          "Riwayat", "selesai deleteButton"},
         "7B  •  NISN: ",
         false},
    };
    // Both roles look at the same five rows, so any difference comes from the role and its route.
    // The counsellor has no approve step, and a finished suspension can just be deleted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        signIn(c.email);
        auto* screen = open<SkorsingListScreen>(c.route);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(shown(screen), c.rows);
        EXPECT_EQ(screen->proposalButton()->isVisible(), c.proposal);
        EXPECT_EQ(screen->proposalButton()->text(), "Skorsing Baru");

        QWidget* finished = cardOf(screen, idStarting(-9));
        ASSERT_NE(finished, nullptr);
        // The cards write their days with Indonesian month names, so the expected text is built
        // with the same locale.
        const QLocale id(QLocale::Indonesian, QLocale::Indonesia);
        // Gives "none" for a row the card does not have, so a missing row fails as a text
        // comparison and not as a null pointer.
        const auto text = [&](const char* row) {
            auto* r = finished->findChild<QWidget*>(QString::fromLatin1(row));
            return r ? r->findChild<QLabel*>(QStringLiteral("infoText"))->text() : QStringLiteral("none");
        };
        EXPECT_EQ(finished->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), "Selesai");
        // Compares just the start, because what follows depends on the student or the class.
        EXPECT_TRUE(finished->findChild<QLabel*>(QStringLiteral("classLine"))->text().startsWith(c.classLine));
        EXPECT_EQ(text("daysRow"), id.toString(QDate::currentDate().addDays(-9), "dd MMM yyyy") + " – "
                                       + id.toString(QDate::currentDate().addDays(-6), "dd MMM yyyy"));
        EXPECT_EQ(text("reasonRow"), "Berkelahi");
        EXPECT_EQ(text("returnRow"), "Kembali: " + id.toString(QDate::currentDate().addDays(-5), "dd MMM yyyy"));
        // This one has an empty text as its reason, which must leave the row out altogether
        // instead of showing a blank one.
        QWidget* running = cardOf(screen, idStarting(-3));
        EXPECT_EQ(running->findChild<QWidget*>(QStringLiteral("reasonRow")), nullptr) << "an empty reason";
        EXPECT_EQ(running->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), "Sedang Skorsing");
        // All three share the status "aktif" and the section, but the label depends on the first
        // day: 3 days back reads "Sedang Skorsing", 10 or 40 days ahead reads "Disetujui".
        for (const int ahead : {10, 40})
            EXPECT_EQ(cardOf(screen, idStarting(ahead))->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
                      "Disetujui")
                << ahead;
        ts::saveGrab(&window, QStringLiteral("skorsing_list_") + (c.proposal ? "bk" : "kesiswaan"));
        // Takes the list away again, so the next role opens a screen of its own.
        navigator->pop();
    }

    // One proposal alone shows its section alone; none shows the empty text.
    signIn(kListCounsellor);
    // With a single proposal left, the headings of the two empty sections must disappear as well.
    sql("DELETE FROM bk_skorsing WHERE status <> 'diajukan'");
    auto* screen = open<SkorsingListScreen>(AppRoutes::bkSkorsing);
    EXPECT_EQ(shown(screen), QStringList({waitingBk, "diajukan deleteButton"}));
    sql("DELETE FROM bk_skorsing");
    // Read before the click, as reloaded() needs it.
    const int before = screen->loads()->loadsBegun();
    click(screen->refreshAction());
    reloaded(screen, before);
    EXPECT_TRUE(shown(screen).isEmpty());
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("emptyText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Belum ada data skorsing");
}

TEST_F(SkorsingScreensTest, TheCounsellorRecordsAReturnAndDeletesAfterCancelledDialogsSentNothing)
{
    fixture();
    signIn(kListCounsellor);
    auto* screen = open<SkorsingListScreen>(AppRoutes::bkSkorsing);
    ASSERT_NE(screen, nullptr);
    const QDate today = QDate::currentDate();
    struct Case {
        int firstDay;
        int earliest, initial, latest;
    };
    // Offsets from today. The earliest day is the first day of the suspension, the day preselected
    // is the later of that and today, and the latest is the later of that and 30 days from today.
    // For a first day in 40 days all three fall on day 40.
    for (const Case& c : QList<Case>{{-3, -3, 0, 30}, {10, 10, 10, 30}, {40, 40, 40, 40}}) {
        SCOPED_TRACE(c.firstDay);
        const QString id = idStarting(c.firstDay);
        // Kept to show that the cancelled picker wrote nothing.
        const QString before = rowOf(id);
        click(cardOf(screen, id)->findChild<QWidget*>(QStringLiteral("returnButton")));
        toolkit::DatePickerDialog* pick = picker();
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->minimumDate(), today.addDays(c.earliest));
        EXPECT_EQ(pick->selectedDate(), today.addDays(c.initial));
        EXPECT_EQ(pick->maximumDate(), today.addDays(c.latest));
        // Checks the month the picker opens on: days outside the range must look locked as well as
        // be locked.
        EXPECT_EQ(misdrawnDays(pick), QStringList());
        if (c.firstDay == -3) {
            // The next month's page, through the calendar's own arrow, marks its days anew.
            auto* next = pick->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
            // The arrow is found by the name Qt gives it inside the calendar.
            ASSERT_NE(next, nullptr);
            const int month = pick->calendar()->monthShown();
            click(next);
            EXPECT_NE(pick->calendar()->monthShown(), month);
            EXPECT_EQ(misdrawnDays(pick), QStringList());
        }
        if (c.firstDay == -3)
            ts::saveGrab(pick, QStringLiteral("skorsing_return_picker"));
        click(pick->findChild<QWidget*>(QStringLiteral("pickerCancelButton")));
        EXPECT_TRUE(dialogClosed());
        EXPECT_EQ(rowOf(id), before);
    }

    // The return of the one that began three days ago, on yesterday.
    const QString back = idStarting(-3);
    int loads = screen->loads()->loadsBegun();
    click(cardOf(screen, back)->findChild<QWidget*>(QStringLiteral("returnButton")));
    toolkit::DatePickerDialog* pick = picker();
    // clickDay can fail inside with a fatal failure, which would end just that helper; this
    // wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(pick, today.addDays(-1)));
    ASSERT_EQ(pick->selectedDate(), today.addDays(-1));
    click(pick->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing selesai, siswa kembali")));
    reloaded(screen, loads);
    // The first two parts are the status and the return day, for example "selesai|" and
    // yesterday's date. An approver, if there is one, would be the third part and is left out of
    // the comparison.
    EXPECT_EQ(rowOf(back).section('|', 0, 1), "selesai|" + today.addDays(-1).toString(Qt::ISODate));
    EXPECT_EQ(cardOf(screen, back)->property("status"), "selesai");
    EXPECT_EQ(sectionOf(screen, back), "Riwayat") << shown(screen).join(", ").toStdString();
    // Recording one return must not move the other suspensions.
    EXPECT_EQ(sectionOf(screen, idStarting(10)), "Sedang Skorsing") << "approved, though not begun";

    // A return recorded for a day still ahead keeps the days before it locked, and frees that day
    // and the later ones: the one that begins in 10 days comes back on its second day.
    const QString early = idStarting(10);
    // The lock is asked for by student and not by suspension, hence the student's id.
    const QString earlyStudent = scalar("SELECT student_id FROM bk_skorsing WHERE id = '" + early + "'");
    loads = screen->loads()->loadsBegun();
    click(cardOf(screen, early)->findChild<QWidget*>(QStringLiteral("returnButton")));
    pick = picker();
    ASSERT_NO_FATAL_FAILURE(ts::clickDay(pick, today.addDays(11)));
    ASSERT_EQ(pick->selectedDate(), today.addDays(11));
    click(pick->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing selesai, siswa kembali")));
    reloaded(screen, loads);
    EXPECT_EQ(rowOf(early).section('|', 0, 1), "selesai|" + today.addDays(11).toString(Qt::ISODate));
    // The suspension is finished by now, yet this read must still return it, since its return day
    // lies ahead.
    const QList<SkorsingModel> locking = ts::waitFor(BkService(*client).getSkorsingAktifForStudents({earlyStudent}));
    ASSERT_EQ(locking.size(), 1);
    // Planned for days 10 to 12 with the return on day 11: day 10 stays locked, while day 11
    // itself and day 12 are free. The return day is thus the first day no longer covered.
    EXPECT_TRUE(locking.first().covers(today.addDays(10)));
    EXPECT_FALSE(locking.first().covers(today.addDays(11)));
    EXPECT_FALSE(locking.first().covers(today.addDays(12)));

    // Delete: cancelled, then confirmed.
    const QString proposal = idStarting(0);
    click(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("deleteButton")));
    ASSERT_NE(newDialog(), nullptr);
    // The title is checked when the dialog has a label of that name; a dialog without one is
    // accepted.
    EXPECT_TRUE(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle")) == nullptr
                || dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text() == "Hapus Skorsing");
    // The student's name follows this beginning, so it is enough that one label starts with it.
    bool asked = false;
    for (QLabel* l : dialog()->findChildren<QLabel*>())
        asked = asked || l->text().startsWith("Hapus skorsing untuk ");
    EXPECT_TRUE(asked);
    answer("cancelButton");
    EXPECT_EQ(rowOf(proposal).section('|', 0, 0), "diajukan");
    loads = screen->loads()->loadsBegun();
    click(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("deleteButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing dihapus")));
    reloaded(screen, loads);
    EXPECT_EQ(rowOf(proposal), "gone");
    // A section without cards has no heading, so the list now begins with the second section.
    EXPECT_EQ(shown(screen).first(), "Sedang Skorsing") << "the one 40 days ahead is approved: no proposal is left";
    // Two headings and four cards: the suspension in 40 days, and under "Riwayat" the one finished
    // from the start plus the two returned above.
    EXPECT_EQ(shown(screen).size(), 6) << shown(screen).join(", ").toStdString();
}

TEST_F(SkorsingScreensTest, StudentAffairsApprovesAndSeesTheProposalButtonOnlyWithTheCounsellorsRole)
{
    fixture();
    signIn(kListAffairs);
    auto* screen = open<SkorsingListScreen>(AppRoutes::kesiswaanSkorsing);
    ASSERT_NE(screen, nullptr);
    // Student affairs may approve but not propose.
    EXPECT_FALSE(screen->proposalButton()->isVisible());
    const QString proposal = idStarting(0);
    click(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("approveButton")));
    ASSERT_NE(newDialog(), nullptr);
    // Collects all label texts of the dialog, so the check does not depend on which label holds
    // the title and which the question.
    QStringList texts;
    for (QLabel* l : dialog()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Setujui Skorsing")) << texts.join(" / ").toStdString();
    const QString name = scalar("SELECT s.full_name FROM students s JOIN bk_skorsing k ON k.student_id = s.id WHERE "
                                "k.id = '"
                                + proposal + "'");
    EXPECT_TRUE(
        texts.contains("Setujui skorsing untuk " + name + "?\nSetelah disetujui, absensi otomatis menjadi \"Izin\"."))
        << texts.join(" / ").toStdString();
    answer("cancelButton");
    // The whole row is compared: the single word means that no approver was written either.
    EXPECT_EQ(rowOf(proposal), "diajukan");

    int loads = screen->loads()->loadsBegun();
    click(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("approveButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing disetujui. Absensi otomatis \"Izin\".")));
    reloaded(screen, loads);
    // The approver is the account that pressed the button. There is no day between the two parts,
    // so no return was recorded.
    EXPECT_EQ(rowOf(proposal), "aktif|" + scalar("SELECT id FROM users WHERE email = 'kesiswaan@demo.wiramani.id'"));
    EXPECT_EQ(sectionOf(screen, proposal), "Sedang Skorsing") << "it begins today";
    // Once approved, the card trades the approve step for the return step.
    EXPECT_EQ(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("approveButton")), nullptr);
    EXPECT_NE(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("returnButton")), nullptr);

    // The button follows the signed-in user: student affairs who also counsels sees it.
    sql("INSERT INTO user_roles (user_id, role) SELECT id, 'bk' FROM users WHERE email = "
        "'kesiswaan@demo.wiramani.id'");
    // The role added above must not depend on a new screen: the same list stays open, loses the
    // button at logout and gains it when the user signs in again.
    ts::waitFor(auth->logout());
    EXPECT_FALSE(screen->proposalButton()->isVisible());
    signIn(kListAffairs);
    EXPECT_TRUE(ts::waitUntil([&] { return screen->proposalButton()->isVisible(); }));
}

// The demo's proposal for an 8B student from tomorrow: approved today, it leaves the proposals for
// "Sedang Skorsing" with the running ones, its card saying "Disetujui" until its first day and
// offering "Kembali" instead of "Setujui"; the running ones stay where they were.
TEST_F(SkorsingScreensTest, ASuspensionApprovedBeforeItsFirstDayStandsWithTheRunningOnes)
{
    const QString tomorrow = scalar("SELECT k.id FROM bk_skorsing k JOIN classes c ON c.id = k.class_id WHERE "
                                    "c.name = '8B' AND k.status = 'diajukan'");
    ASSERT_FALSE(tomorrow.isEmpty());
    // Sets the days from the device's date, so the proposal begins tomorrow whatever days the demo
    // gave it.
    sql("UPDATE bk_skorsing SET tanggal_mulai = '" + day(1) + "', tanggal_selesai = '" + day(3) + "' WHERE id = '"
        + tomorrow + "'");
    signIn(kListAffairs);
    auto* screen = open<SkorsingListScreen>(AppRoutes::kesiswaanSkorsing);
    ASSERT_NE(screen, nullptr);
    // Noted before the approval, to show afterwards that these did not move. Headings are in the
    // sequence too but carry no id, so sectionOf() gives "" for them and they drop out.
    const QStringList running = [&] {
        QStringList ids;
        for (QWidget* w : screen->cards()->cards())
            if (sectionOf(screen, w->property("skorsingId").toString()) == "Sedang Skorsing")
                ids << w->property("skorsingId").toString();
        return ids;
    }();
    ASSERT_FALSE(running.isEmpty()) << "the demo has running suspensions";
    const int loads = screen->loads()->loadsBegun();
    click(cardOf(screen, tomorrow)->findChild<QWidget*>(QStringLiteral("approveButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing disetujui. Absensi otomatis \"Izin\".")));
    reloaded(screen, loads);
    EXPECT_EQ(rowOf(tomorrow).section('|', 0, 0), "aktif");
    EXPECT_EQ(sectionOf(screen, tomorrow), "Sedang Skorsing");
    QWidget* card = cardOf(screen, tomorrow);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), "Disetujui");
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("approveButton")), nullptr);
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("returnButton")), nullptr);
    // The newly approved one joins this section without pushing any of the others out.
    for (const QString& id : running)
        EXPECT_EQ(sectionOf(screen, id), "Sedang Skorsing");
    window.resize(1366, 768);
    // The screenshot has to wait until the page has taken on the new width.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->width() == 1366; }));
    ts::saveGrab(&window, QStringLiteral("skorsing_approved_ahead"));
}

// Another user acted first on what the list still shows. A proposal or a finished suspension
// deleted meanwhile: its approval or delete says so and its card leaves the list at once, before
// any reload. A proposal approved meanwhile: the second approval is told so and keeps the first
// approver.
TEST_F(SkorsingScreensTest, AStepOnASuspensionThatAnotherUserRemovedOrApprovedSaysSoAndAGoneCardLeaves)
{
    fixture();
    const QString approvedMeanwhile = idStarting(40);
    // Turned back into a proposal before the list is opened, so that its card offers the approval.
    sql("UPDATE bk_skorsing SET status = 'diajukan' WHERE id = '" + approvedMeanwhile + "'");
    signIn(kListAffairs);
    auto* screen = open<SkorsingListScreen>(AppRoutes::kesiswaanSkorsing);
    ASSERT_NE(screen, nullptr);
    const QString proposal = idStarting(0);
    const QString finished = idStarting(-9);
    // Proves that the list still shows it as a proposal; otherwise the changes below would not
    // test an outdated card.
    ASSERT_NE(cardOf(screen, approvedMeanwhile)->findChild<QWidget*>(QStringLiteral("approveButton")), nullptr);
    // From here on the list is out of date: two of its cards have no row any more, and a third was
    // approved by someone else.
    sql("DELETE FROM bk_skorsing WHERE id IN ('" + proposal + "', '" + finished + "')");
    const QString admin = scalar("SELECT id FROM users WHERE email = 'admin@demo.wiramani.id'");
    sql("UPDATE bk_skorsing SET status = 'aktif', disetujui_oleh = '" + admin + "' WHERE id = '" + approvedMeanwhile
        + "'");
    // One count serves the whole test: the first two steps must leave it unchanged, the third must
    // raise it.
    const int loads = screen->loads()->loadsBegun();

    click(cardOf(screen, proposal)->findChild<QWidget*>(QStringLiteral("approveButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal menyetujui: data sudah diubah "
                                           "atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya")));
    EXPECT_EQ(rowOf(proposal), "gone");
    // The card goes when the step finds no row to change, and the unchanged load count below shows
    // that no reload took it away.
    EXPECT_TRUE(ts::waitUntil([&] { return cardOf(screen, proposal) == nullptr; })) << "the gone proposal stays";
    EXPECT_EQ(screen->loads()->loadsBegun(), loads) << "taken away at once, not by a reload";
    // The failed approval must not have landed on another suspension. The fixture sets no
    // approvers, so apart from the one approved by the admin there may be none.
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_skorsing WHERE status = 'aktif' AND disetujui_oleh IS NOT NULL "
                     "AND id <> '"
                     + approvedMeanwhile + "'"),
              "0");

    // Deleting goes the same way as approving: a notice with the reason, and the card leaves.
    click(cardOf(screen, finished)->findChild<QWidget*>(QStringLiteral("deleteButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal menghapus: data sudah diubah "
                                           "atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya")));
    EXPECT_TRUE(ts::waitUntil([&] { return cardOf(screen, finished) == nullptr; })) << "the gone suspension stays";
    EXPECT_EQ(screen->loads()->loadsBegun(), loads);

    const QString before = rowOf(approvedMeanwhile);
    click(cardOf(screen, approvedMeanwhile)->findChild<QWidget*>(QStringLiteral("approveButton")));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing ini sudah disetujui sebelumnya.")));
    // This row still exists, so the card is not taken away; the list reads again and shows its
    // present state.
    reloaded(screen, loads);
    EXPECT_EQ(rowOf(approvedMeanwhile), before);
    // Names the admin expressly: the second approval must not replace the first approver.
    EXPECT_EQ(rowOf(approvedMeanwhile), "aktif|" + admin);
    EXPECT_EQ(cardOf(screen, approvedMeanwhile)->findChild<QWidget*>(QStringLiteral("approveButton")), nullptr);
}

TEST_F(SkorsingScreensTest, ARefusedReadIsNeverShownAsAnEmptyListAndKeepsAListShown)
{
    fixture();
    signIn(kListCounsellor);
    // Refused before the list is opened, so its very first read fails and there is no earlier
    // content to show.
    sql("REVOKE SELECT ON public.bk_skorsing FROM authenticated");
    navigator->pushNamed(AppRoutes::bkSkorsing);
    auto* screen = qobject_cast<SkorsingListScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    // The reason appears twice, on the page and as a notice, in the same words.
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    // The label exists but must stay hidden: "no data" would be a false statement about a read
    // that failed.
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("emptyText"))->isVisible());
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");

    sql("GRANT SELECT ON public.bk_skorsing TO authenticated");
    click(retry);
    // Waits for the five rows of the fixture and for the end of the load, as the rows alone could
    // be there before it.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->items().size() == 5 && loaded(screen); }));
    EXPECT_EQ(screen->cards()->state(), CardList::State::Cards);

    // A refused reload is a notice over the list kept.
    sql("REVOKE SELECT ON public.bk_skorsing FROM authenticated");
    const int before = screen->loads()->loadsBegun();
    click(screen->refreshAction());
    reloaded(screen, before);
    EXPECT_TRUE(noticeShows(failure)) << notice().toStdString();
    // The failed reload does not replace the cards by the error view, and so there is no retry
    // button; the refresh action remains for trying again.
    EXPECT_EQ(screen->cards()->state(), CardList::State::Cards);
    EXPECT_EQ(screen->items().size(), 5);
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

TEST_F(SkorsingScreensTest, TheProposalFormKeepsTheLastDayFromTheFirstAndStartsTheStudentAnewPerClass)
{
    // An empty table makes the later count of 0, and the single row read after the save,
    // unambiguous.
    sql("DELETE FROM bk_skorsing");
    signIn(kListCounsellor);
    auto* list = open<SkorsingListScreen>(AppRoutes::bkSkorsing);
    ASSERT_NE(list, nullptr);
    click(list->proposalButton());
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<BkSkorsingFormScreen*>(navigator->currentPage()); }));
    auto* form = qobject_cast<BkSkorsingFormScreen*>(navigator->currentPage());
    ASSERT_NE(form, nullptr);
    // The form fills its lists after it has opened; before that there is nothing to choose.
    ASSERT_TRUE(ts::waitUntil([&] { return !form->state().classes().isEmpty(); }, 10000));
    const auto field = [&](const char* name) {
        return form->findChild<toolkit::TextField*>(QString::fromLatin1(name));
    };
    const QLocale id(QLocale::Indonesian, QLocale::Indonesia);
    const auto shownDay = [&](int fromToday) {
        return id.toString(QDate::currentDate().addDays(fromToday), QStringLiteral("dd/MM/yyyy"));
    };
    // Today and three days later, the form's own defaults.
    EXPECT_EQ(field("startField")->text(), shownDay(0));
    EXPECT_EQ(field("endField")->text(), shownDay(3));

    // One pick in one of the day fields, and the two days the form must show after it, as offsets
    // from today.
    struct Pick {
        const char* field;
        int day;
        int start, end; // shown afterwards
    };
    // From days 0 and 3: a first day of 10 passes the last day and pulls it to 10; a last day of 5
    // lies before the first and is held at 10; a last day of 12 is taken; a first day of 1 leaves
    // the last day at 12.
    for (const Pick& p : QList<Pick>{
             {"startField", 10, 10, 10}, {"endField", 5, 10, 10}, {"endField", 12, 10, 12}, {"startField", 1, 1, 12}}) {
        SCOPED_TRACE(std::string(p.field) + " " + std::to_string(p.day));
        click(field(p.field)->lineEdit());
        toolkit::DatePickerDialog* pick = picker();
        ASSERT_NE(pick, nullptr);
        // Either field offers a year back and a year ahead. The last-day field does not lock the
        // days before the first day; the form corrects such a pick afterwards.
        EXPECT_EQ(pick->minimumDate(), QDate::currentDate().addDays(-365));
        EXPECT_EQ(pick->maximumDate(), QDate::currentDate().addDays(365));
        ASSERT_NO_FATAL_FAILURE(ts::clickDay(pick, QDate::currentDate().addDays(p.day)));
        ASSERT_EQ(pick->selectedDate(), QDate::currentDate().addDays(p.day));
        click(pick->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
        ASSERT_TRUE(dialogClosed());
        EXPECT_TRUE(ts::waitUntil([&] {
            return field("startField")->text() == shownDay(p.start) && field("endField")->text() == shownDay(p.end);
        }));
        // After a timeout of the wait above, these two lines print what each field really shows.
        EXPECT_EQ(field("startField")->text(), shownDay(p.start));
        EXPECT_EQ(field("endField")->text(), shownDay(p.end));
    }

    // Nothing chosen: both drop-downs say so and nothing is written.
    auto* save = form->findChild<QPushButton*>(QStringLiteral("saveButton"));
    EXPECT_EQ(save->text(), "Simpan Skorsing");
    // Saving with nothing chosen must complain at both fields at once and stop before anything is
    // sent.
    click(save);
    auto* classes = form->findChild<toolkit::DropDown*>(QStringLiteral("classField"));
    auto* students = form->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    EXPECT_TRUE(ts::waitUntil([&] { return classes->errorText() == "Wajib dipilih"; }));
    EXPECT_EQ(classes->errorText(), "Wajib dipilih");
    EXPECT_EQ(students->errorText(), "Wajib dipilih");
    EXPECT_EQ(scalar("SELECT count(*) FROM bk_skorsing"), "0");

    // Chooses the first entry that begins with the text. It returns false when there is no such
    // entry or when choosing it failed; ASSERT macros cannot be used in a function that returns a
    // value, so the caller asserts the result.
    const auto choose = [](toolkit::DropDown* box, const QString& startsWith) {
        for (int i = 0; i < box->count(); ++i)
            if (box->comboBox()->itemText(i).startsWith(startsWith)) {
                ts::chooseEntryAt(box, i);
                return !::testing::Test::HasFatalFailure();
            }
        return false;
    };
    // An entry is the class name with its code in brackets.
    EXPECT_EQ(classes->comboBox()->itemText(0), "7A (VII-A)");
    ASSERT_TRUE(choose(classes, "7A"));
    EXPECT_EQ(classes->errorText(), QString());
    EXPECT_EQ(students->errorText(), QString()) << "the student field starts anew, without the old complaint";
    EXPECT_EQ(students->count(), scalar("SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id WHERE "
                                        "c.name = '7A'")
                                     .toInt());
    // Sorted with lower() because the form lists the students by name without regard to case.
    const QString first7A = scalar("SELECT s.full_name FROM students s JOIN classes c ON c.id = s.class_id WHERE "
                                   "c.name = '7A' ORDER BY lower(s.full_name) LIMIT 1");
    EXPECT_TRUE(students->comboBox()->itemText(0).startsWith(first7A + " — "))
        << students->comboBox()->itemText(0).toStdString();
    ASSERT_TRUE(choose(students, first7A));
    EXPECT_TRUE(form->selectedStudentId().has_value());
    // The chosen 7A student does not belong to 7B, so keeping the choice would save a student
    // under a class that is not theirs.
    ASSERT_TRUE(choose(classes, "7B"));
    EXPECT_FALSE(form->selectedStudentId().has_value()) << "a new class starts the student anew";
    EXPECT_EQ(students->currentIndex(), -1);
    const QString first7B = scalar("SELECT s.full_name FROM students s JOIN classes c ON c.id = s.class_id WHERE "
                                   "c.name = '7B' ORDER BY lower(s.full_name) LIMIT 1");
    EXPECT_TRUE(students->comboBox()->itemText(0).startsWith(first7B + " — "));
    ASSERT_TRUE(choose(students, first7B));
    // The blanks around the word are there on purpose: the row saved must hold the reason without
    // them.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(form->findChild<toolkit::TextArea*>(QStringLiteral("reasonField")),
                                         QStringLiteral("  Merokok  ")));
    ts::runPosted();
    ts::saveGrab(&window, QStringLiteral("skorsing_form"));

    // The list lies under the form and reloads when the form closes, so the count is taken before
    // saving.
    const int loads = list->loads()->loadsBegun();
    click(save);
    EXPECT_TRUE(noticeShows(QStringLiteral("Pengajuan skorsing dikirim. Menunggu persetujuan Kesiswaan.")));
    EXPECT_TRUE(ts::waitUntil([&] { return navigator->currentPage() == list; }));
    reloaded(list, loads);
    // Reads the new row as one text. The two comparisons at its end come out as "t" when the class
    // is the student's own and the proposer is the counsellor; the days 1 and 12 are those left by
    // the picks above.
    EXPECT_EQ(scalar("SELECT concat_ws('|', s.full_name, k.status, k.alasan, k.tanggal_mulai, k.tanggal_selesai, "
                     "k.class_id = s.class_id, k.bk_id = u.id) FROM bk_skorsing k JOIN students s ON s.id = "
                     "k.student_id, users u WHERE u.email = 'bk@demo.wiramani.id'"),
              first7B + "|diajukan|Merokok|" + QDate::currentDate().addDays(1).toString(Qt::ISODate) + "|"
                  + QDate::currentDate().addDays(12).toString(Qt::ISODate) + "|t|t");
    EXPECT_EQ(shown(list), QStringList({"Menunggu Persetujuan Kesiswaan", "diajukan deleteButton"}));
}

TEST_F(SkorsingScreensTest, AProposalFormWhoseClassesAreRefusedShowsTheReasonAndItsRetryOpensTheForm)
{
    signIn(kListCounsellor);
    auto* list = open<SkorsingListScreen>(AppRoutes::bkSkorsing);
    ASSERT_NE(list, nullptr);
    // Taken away after the list has loaded, so the refusal hits the form's read and not the
    // list's.
    sql("REVOKE SELECT ON public.classes FROM authenticated");
    click(list->proposalButton(), 0);
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<BkSkorsingFormScreen*>(navigator->currentPage()); }));
    auto* form = qobject_cast<BkSkorsingFormScreen*>(navigator->currentPage());
    // The refused read ends in its reason, not in a loading view that never ends.
    const QString failure = ts::waitForLoadError(form);
    EXPECT_FALSE(failure.isEmpty());
    // Without classes no proposal can be made, so the fields stay hidden behind the reason.
    EXPECT_FALSE(form->findChild<QWidget*>(QStringLiteral("skorsingForm"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, form, QStringLiteral("skorsing_form_refused"));
    ASSERT_NE(retry, nullptr);

    // The right comes back before the click, so the retry itself must succeed and open the form
    // without leaving the page.
    sql("GRANT SELECT ON public.classes TO authenticated");
    click(retry);
    auto* classes = form->findChild<toolkit::DropDown*>(QStringLiteral("classField"));
    // Waits for the field to show as well as to fill, since the form was hidden until now.
    ASSERT_TRUE(ts::waitUntil([&] { return classes->isVisible() && classes->count() > 0; }));
    EXPECT_EQ(classes->count(), scalar("SELECT count(*) FROM classes").toInt());
    EXPECT_EQ(ts::shownRetryButton(form), nullptr);
}

// ---- From the counsellor's proposal to the homeroom sheet -----------------------------------------

class SkorsingWalkTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString scalar(const QString& statement) { return localbase().db().scalar(statement); }
    // Finds a screen whether it is the current page itself or sits inside it. Null when neither
    // holds or when there is no page.
    template <typename T> T* page() const
    {
        if (auto* p = qobject_cast<T*>(currentPage()))
            return p;
        return currentPage() ? currentPage()->findChild<T*>() : nullptr;
    }
    // Signs in on the login form and waits for the route this account must land on, which differs
    // by role.
    void signInTo(const QString& email, const QString& route)
    {
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 30000))
            << navigator()->currentRouteName().toStdString();
        ts::runPosted();
    }
    // Ends the session and goes to the login page. It returns once the form is there, because the
    // next signInTo() needs it.
    void signOut()
    {
        ts::waitFor(auth->logout());
        navigator()->pushNamedAndRemoveUntil(QStringLiteral("/login"), toolkit::Navigator::none());
        ASSERT_TRUE(ts::waitUntil([&] {
            QWidget* page = currentPage();
            return page && page->findChild<QWidget*>(QStringLiteral("loginContent"));
        })) << "the login form shows";
    }
    // Reaches the list as a user would, through the drawer, and waits for its first load. Null if
    // the page has no suspension list; callers check this before using it.
    SkorsingListScreen* listFromDrawer(const QString& item, const QString& route)
    {
        openFromDrawer(item);
        EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 10000));
        auto* list = page<SkorsingListScreen>();
        if (list)
            EXPECT_TRUE(
                ts::waitUntil([&] { return list->loads()->loadsBegun() > 0 && !list->loads()->isLoading(); }, 15000));
        return list;
    }
    // Finds the card by the student's name, not by id. Headings have no such label and are
    // skipped, and of two cards with the same name the first is returned.
    static QWidget* cardOf(SkorsingListScreen* list, const QString& studentName)
    {
        for (QWidget* card : list->cards()->cards())
            if (auto* name = card->findChild<QLabel*>(QStringLiteral("studentName"));
                name && name->text() == studentName)
                return card;
        return nullptr;
    }
};

// Follows one proposal through three accounts in one running app. Each step works on what the one
// before it saved: the proposal, its approval, then today's attendance sheet, which must show the
// student as locked.
TEST_F(SkorsingWalkTest, TheCounsellorProposesStudentAffairsApprovesAndTheClassSheetShowsBO)
{
    // A 7A student with no suspension and no leave.
    const QString student = scalar("SELECT s.id FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = "
                                   "'7A' AND NOT EXISTS (SELECT 1 FROM bk_skorsing k WHERE k.student_id = s.id) AND "
                                   "NOT EXISTS (SELECT 1 FROM permission_requests p WHERE p.student_id = s.id) "
                                   "ORDER BY s.nis LIMIT 1");
    const QString name = scalar("SELECT full_name FROM students WHERE id = '" + student + "'");
    openApp(QSize(480, 900));
    signInTo(QStringLiteral("bk@demo.wiramani.id"), AppRoutes::bkDashboard);
    SkorsingListScreen* list = listFromDrawer(QStringLiteral("Skorsing Santri"), AppRoutes::bkSkorsing);
    ASSERT_NE(list, nullptr);
    // The student was picked for having no suspension, so a card that appears later can come from
    // this proposal alone.
    EXPECT_EQ(cardOf(list, name), nullptr);
    click(list->proposalButton());
    ASSERT_TRUE(ts::waitUntil([&] { return page<BkSkorsingFormScreen>() != nullptr; }));
    auto* form = page<BkSkorsingFormScreen>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !form->state().classes().isEmpty(); }, 10000));
    auto* classes = form->findChild<toolkit::DropDown*>(QStringLiteral("classField"));
    auto* students = form->findChild<toolkit::DropDown*>(QStringLiteral("studentField"));
    // Looks the class up by its id; a missing entry gives -1, which the next line catches.
    const int classIndex = classes->findData(scalar("SELECT id FROM classes WHERE name = '7A'"));
    ASSERT_GE(classIndex, 0);
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classes, classIndex));
    // The students on offer follow from the class chosen, so the entry is waited for. The days
    // keep their defaults, from today to three days ahead, which makes the suspension cover
    // today's sheet.
    ASSERT_TRUE(ts::waitUntil([&] { return students->findData(student) >= 0; }));
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(students, students->findData(student)));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(form->findChild<toolkit::TextArea*>(QStringLiteral("reasonField")),
                                         QStringLiteral("Merokok di asrama")));
    click(form->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Pengajuan skorsing dikirim. Menunggu persetujuan Kesiswaan.")));
    // The list stayed open under the form and has to show the new proposal by itself.
    ASSERT_TRUE(ts::waitUntil([&] { return cardOf(list, name) != nullptr; }, 10000));
    EXPECT_EQ(cardOf(list, name)->property("status"), "diajukan");

    signOut();
    signInTo(QStringLiteral("kesiswaan@demo.wiramani.id"), AppRoutes::kesiswaanDashboard);
    SkorsingListScreen* approvals =
        listFromDrawer(QStringLiteral("Persetujuan Skorsing"), AppRoutes::kesiswaanSkorsing);
    ASSERT_NE(approvals, nullptr);
    QWidget* card = cardOf(approvals, name);
    ASSERT_NE(card, nullptr);
    click(card->findChild<QWidget*>(QStringLiteral("approveButton")));
    // Makes sure the question is open before its button is pressed.
    ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Skorsing disetujui. Absensi otomatis \"Izin\".")));
    EXPECT_EQ(scalar("SELECT status FROM bk_skorsing WHERE student_id = '" + student + "'"), "aktif");

    signOut();
    // The homeroom teacher also teaches a subject: the chooser comes first.
    signInTo(QStringLiteral("walikelas@demo.wiramani.id"), AppRoutes::roleSelection);
    // Chooses the homeroom role, whose attendance sheet is wanted here.
    click(currentPage()->findChild<QWidget*>(QStringLiteral("role_wali_kelas")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 10000));
    navigator()->pushNamed(AppRoutes::waliKelasAttendance);
    auto* sheet = page<AttendanceScreen>();
    ASSERT_NE(sheet, nullptr);
    // Filled by the wait below, which looks the tile up afresh on each attempt because the sheet
    // may rebuild its rows while it loads.
    attendance_sheet::StudentAttendanceTile* tile = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            if (sheet->isLoadingClass())
                return false;
            // The position among the visible students is also the position of the record in the
            // card list. It is -1 until the student appears.
            const int index = int(sheet->visibleStudentIds().indexOf(student));
            auto* rows = sheet->findChild<CardList*>(QStringLiteral("listStates"));
            if (index < 0 || !rows)
                return false;
            tile = qobject_cast<attendance_sheet::StudentAttendanceTile*>(rows->cardFor(rows->recordAt(index)));
            // A tile can exist before the suspension has been applied to it, so the wait ends at
            // the locked state and not at the tile's appearance.
            return tile && tile->state().locked;
        },
        15000));
    // The sheet keeps its own status for a suspension, "skor", and shows it to the teacher as the
    // badge "BO".
    EXPECT_EQ(tile->state().status, "skor");
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("lockBadge"))->text(), "BO");
    ts::saveGrab(currentPage(), QStringLiteral("skorsing_walk_attendance"));
}

} // namespace
