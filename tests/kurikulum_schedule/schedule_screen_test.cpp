// The class timetable editor against the demo school on the local backend, as the demo curriculum
// coordinator: the week of a class (read whole past the reply cap), adding entries with the
// teacher clash check, the detail sheet and deletion, the save and what the backend holds after
// it, editing a row's times, the teacher lens, the read-only view of other staff, and the way in
// through the login form and the drawer.
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/kurikulum/schedule_screen.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/elided_label.h"

#include "app_support/app_client.h"
#include "app_support/app_sign_in.h"
#include "app_support/notice_log.h"
#include "app_support/screen_reads.h"
#include "localbase/testing/localbase_test.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

// A timetable cell as the grid shows it: its kind ("lesson", "activity", "busy", "empty"), the
// title (subject, activity or the busy class) and, for a lesson, the teacher.
struct Shown {
    QString kind;
    QString title;
    QString subtitle;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.kind.toStdString() << " " << s.title.toStdString() << " / " << s.subtitle.toStdString();
}

class ScheduleScreenTest : public localbase::testing::LocalbaseTest {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        prepareToolkit(*qApp);
        session = std::make_unique<ts::AppClient>(localbase());
        providers.registerValue<AuthProvider>(session->auth.get());
        providers.registerValue<RealtimeService>(session->realtime.get());
        window.resize(480, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        navigator->setRoutes(AppRoutes::routes());
        window.show();
    }
    void TearDown() override
    {
        delete navigator;
        session.reset();
        LocalbaseTest::TearDown();
    }

    // Signs `email` in and opens the editor, waiting for its first load.
    KurikulumScheduleScreen* open(const QString& email = kCoordinator)
    {
        EXPECT_TRUE(ts::waitFor(session->auth->login(email, QString::fromLatin1(ts::kDemoPassword))));
        navigator->pushNamed(AppRoutes::kurikulumSchedule);
        auto* screen = qobject_cast<KurikulumScheduleScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 20000));
        return screen;
    }
    KurikulumScheduleScreen* screen() const { return qobject_cast<KurikulumScheduleScreen*>(navigator->currentPage()); }
    // The demo keeps its bell under "Default" as well; without those rows "Default" has the
    // built-in rows, where no stored entry starts.
    void dropDefaultPeriods() { sql(QStringLiteral("DELETE FROM period_settings WHERE level_name = 'Default'")); }
    template <typename T = QWidget> T* find(const QString& name) const { return screen()->findChild<T*>(name); }

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // The rows of a query, each row's columns joined with "|".
    QStringList rows(const QString& statement)
    {
        return sql(QStringLiteral("SELECT coalesce(string_agg(r, ';' ORDER BY r), '') FROM (") + statement
                   + QStringLiteral(") q(r)"))
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }

    // Chooses `text` in a drop-down as the user does.
    static void choose(toolkit::DropDown* field, const QString& text)
    {
        ASSERT_NE(field, nullptr);
        const int index = field->comboBox()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, index));
    }
    // The grid on screen (none before the first load has drawn one).
    QWidget* grid() const
    {
        auto* scroller = find<QScrollArea>(QStringLiteral("gridScroller"));
        return scroller ? scroller->widget() : nullptr;
    }
    // Waits until the grid at `before` has made way for a new one and what its drawing queued
    // (the scroll position put back) has run.
    void waitForNewGrid(const QPointer<QWidget>& before)
    {
        ASSERT_TRUE(ts::waitUntil([&] { return !busyLoading() && !before && grid(); }));
        ts::runPosted();
    }
    // A level chosen: its rows are read and the grid is drawn again with them.
    void chooseLevel(const QString& level)
    {
        const QPointer<QWidget> before = grid();
        choose(find<toolkit::DropDown>(QStringLiteral("levelField")), level);
        if (before)
            ASSERT_NO_FATAL_FAILURE(waitForNewGrid(before));
        else
            ASSERT_TRUE(ts::waitUntil([&] { return find<QWidget>(QStringLiteral("levelField")) && !busyLoading(); }));
    }
    bool busyLoading() const { return screen()->isLoading(); }
    // Another class's tab: the grid is drawn again for it.
    void chooseClass(const QString& name)
    {
        auto* tabs = find<toolkit::TabBar>(QStringLiteral("classTabs"));
        ASSERT_NE(tabs, nullptr);
        if (tabs->tabText(tabs->currentIndex()) == name)
            return;
        const QPointer<QWidget> before = grid();
        ASSERT_NO_FATAL_FAILURE(ts::chooseTab(tabs, name));
        ASSERT_EQ(tabs->tabText(tabs->currentIndex()), name);
        if (before)
            ASSERT_NO_FATAL_FAILURE(waitForNewGrid(before));
    }

    // The day cell at `day` (1 = Monday) of the row starting `start` of the grid on screen.
    QWidget* cell(int day, const QString& start) const
    {
        for (QWidget* w : screen()->findChildren<QWidget*>(QStringLiteral("dayCell")))
            if (w->isVisible() && w->property("day").toInt() == day && w->property("start").toString() == start)
                return w;
        return nullptr;
    }
    Shown shown(int day, const QString& start) const
    {
        QWidget* w = cell(day, start);
        if (!w)
            return {QStringLiteral("missing"), {}, {}};
        return {w->property("kind").toString(), w->property("title").toString(), w->property("subtitle").toString()};
    }
    QWidget* timeCell(int index) const
    {
        for (QWidget* w : screen()->findChildren<QWidget*>(QStringLiteral("timeCell")))
            if (w->isVisible() && w->property("index").toInt() == index)
                return w;
        return nullptr;
    }
    QStringList rowStarts() const
    {
        QStringList starts;
        for (const auto& slot : screen()->timeSlots())
            starts << slot.start;
        return starts;
    }
    void tap(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        ts::beginNoticeStep();
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        ts::runPosted(); // what the tap queued
    }
    QDialog* dialog() const { return toolkit::topDialog(&window); }
    template <typename T = QWidget> T* inDialog(const QString& name) const
    {
        QDialog* d = dialog();
        return d ? d->findChild<T*>(name) : nullptr;
    }
    bool dialogShown(const QString& name) const { return dialog() && dialog()->objectName() == name; }
    // Waits until the dialog named `name` is open.
    bool opens(const QString& name) const
    {
        return ts::waitUntil([&] { return dialogShown(name); });
    }
    // Waits until no dialog is open and the grid the answer drew again has settled in.
    bool closes() const
    {
        const bool closed = ts::waitUntil([&] { return dialog() == nullptr; });
        ts::runPosted();
        return closed;
    }
    void press(const QString& button) { tap(inDialog<QPushButton>(button)); }
    QString notice() const { return ts::lastNotice(&window); }
    QString noticeKind() const
    {
        const QList<toolkit::ShownNotice> shown = ts::noticesShown(&window);
        return shown.isEmpty() ? QString() : shown.last().kind;
    }
    // Starts the next step: what was said so far is no longer read.
    void clearNotice() { ts::beginNoticeStep(); }

    // Fills the empty cell (day, start) through the add dialog; `teacher` empty adds `activity`.
    void add(int day, const QString& start, const QString& teacher, const QString& subject,
             const QString& activity = {})
    {
        tap(cell(day, start));
        ASSERT_TRUE(opens(QStringLiteral("addEntryDialog")));
        if (teacher.isEmpty()) {
            tap(inDialog(QStringLiteral("modeKegiatan")));
            ASSERT_TRUE(ts::waitUntil([&] {
                auto* field = inDialog(QStringLiteral("activityField"));
                return field && field->isVisible();
            }));
            choose(inDialog<toolkit::DropDown>(QStringLiteral("activityField")), activity);
        } else {
            choose(inDialog<toolkit::DropDown>(QStringLiteral("dialogTeacherField")), teacher);
            choose(inDialog<toolkit::DropDown>(QStringLiteral("dialogSubjectField")), subject);
        }
        press(QStringLiteral("confirmButton"));
        ASSERT_TRUE(closes());
    }
    // Opens the sheet of the filled cell (day, start) and presses "Hapus".
    void remove(int day, const QString& start)
    {
        tap(cell(day, start));
        ASSERT_TRUE(opens(QStringLiteral("entryDetailSheet")));
        press(QStringLiteral("deleteEntryButton"));
        ASSERT_TRUE(closes());
    }
    void save()
    {
        auto* button = find<QWidget>(QStringLiteral("saveScheduleButton"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        tap(button);
        ASSERT_TRUE(ts::waitUntil([&] { return !screen()->isSaving() && !screen()->isLoading(); }, 15000));
        ts::runPosted(); // the grid drawn after the save
    }
    bool badgeShown() const
    {
        auto* badge = find<QWidget>(QStringLiteral("unsavedBadge"));
        return badge && badge->isVisible();
    }
    void shot(const QString& name)
    {
        ts::runPosted();
        ts::saveGrab(&window, QStringLiteral("kurikulum_schedule_") + name);
    }

    // The demo timetable's entry of a class at a day and start, as "subject|teacher" or the activity.
    QString stored(const QString& klass, int day, const QString& start)
    {
        return sql(QStringLiteral("SELECT coalesce(s.activity, sj.name || '|' || u.full_name) FROM schedules s"
                                  " JOIN classes c ON c.id = s.class_id LEFT JOIN subjects sj ON sj.id = s.subject_id"
                                  " LEFT JOIN users u ON u.id = s.teacher_id"
                                  " WHERE c.name = '%1' AND s.day = %2 AND s.start_time = '%3'")
                       .arg(klass)
                       .arg(day)
                       .arg(start));
    }
    // A teaching teacher of the demo school with no lesson on `day` overlapping start–end.
    QString freeTeacher(int day, const QString& start, const QString& end)
    {
        return sql(QStringLiteral("SELECT u.full_name FROM users u JOIN user_roles r ON r.user_id = u.id"
                                  " AND r.role = 'guru_mapel' WHERE NOT EXISTS (SELECT 1 FROM schedules s"
                                  " WHERE s.teacher_id = u.id AND s.day = %1 AND s.start_time < '%3'"
                                  " AND s.end_time > '%2') ORDER BY u.full_name LIMIT 1")
                       .arg(day)
                       .arg(start, end));
    }

    platform::ScopedOverride<platform::ManualConnectivity> connectivity;
    std::unique_ptr<ts::AppClient> session;
    toolkit::Providers providers;
    QWidget window;
    toolkit::Navigator* navigator = new toolkit::Navigator;
};

TEST_F(ScheduleScreenTest, TheWeekOfAClassIsShownFromEveryStoredEntryPastTheReplyCap)
{
    // 600 more entries of 12B on Saturday afternoons come first in the read's order, so the
    // Monday entries of 7A arrive only past the backend's 1000-row reply cap.
    sql(QStringLiteral("INSERT INTO schedules (class_id, day, start_time, end_time, activity)"
                       " SELECT c.id, 6, time '14:00' + n * interval '1 second', time '16:00', 'Ekstra'"
                       " FROM classes c, generate_series(1, 600) n WHERE c.name = '12B'"));
    ASSERT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules")), "1176");
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cells().size(), 1176);
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_FALSE(badgeShown());
    EXPECT_EQ(qobject_cast<toolkit::Scaffold*>(editor)->appBar()->title(), "Jadwal Pelajaran");
    EXPECT_EQ(find<QLabel>(QStringLiteral("hintText"))->text(),
              "Tap cell untuk isi Mapel/Kegiatan • Tap jam untuk edit waktu • Tekan Simpan untuk menyimpan semua");
    // On a narrow window the hint keeps two lines, the second cut with an ellipsis.
    const QStringList narrow = find<ElidedLabel>(QStringLiteral("hintText"))->linesFor(160);
    ASSERT_EQ(narrow.size(), 2);
    EXPECT_TRUE(narrow.last().endsWith(QStringLiteral("…"))) << narrow.last().toStdString();

    auto* tabs = find<toolkit::TabBar>(QStringLiteral("classTabs"));
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    EXPECT_EQ(tabTexts, QStringList({"7A", "7B", "8A", "8B", "9A", "9B", "10A", "10B", "11A", "11B", "12A", "12B"}));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // No level chosen reads "Default", where the demo school keeps its bell: the editor opens on a
    // filled week.
    auto* levels = find<toolkit::DropDown>(QStringLiteral("levelField"));
    QStringList choices;
    for (int i = 0; i < levels->count(); ++i)
        choices << levels->comboBox()->itemText(i);
    EXPECT_EQ(choices, QStringList({"Default", "MA", "MTs"}));
    EXPECT_EQ(levels->currentText(), "Default");
    const QStringList demoRows = {"07:30", "08:10", "08:50", "09:30", "09:50",
                                  "10:30", "11:10", "11:50", "12:30", "13:10"};
    EXPECT_EQ(rowStarts(), demoRows);
    // Every lesson row of every day shows the stored entry of 7A, the Monday ones included.
    const auto showsTheWeekOf7A = [&] {
        for (int day = 1; day <= 6; ++day)
            for (const QString& start : rowStarts()) {
                if (start == "09:30" || start == "11:50")
                    continue; // breaks
                const QString entry = stored(QStringLiteral("7A"), day, start);
                const Shown expected =
                    entry.contains(QLatin1Char('|'))
                        ? Shown{QStringLiteral("lesson"), entry.section('|', 0, 0), entry.section('|', 1)}
                        : Shown{QStringLiteral("activity"), entry, QString()};
                EXPECT_EQ(shown(day, start), expected) << day << " " << start.toStdString();
            }
    };
    showsTheWeekOf7A();
    EXPECT_EQ(shown(5, QStringLiteral("07:30")), (Shown{"activity", "Upacara / Kultum", ""}));
    shot(QStringLiteral("week_7A"));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    EXPECT_EQ(rowStarts(), demoRows);
    showsTheWeekOf7A();

    // A level without stored periods ("Default" once its rows are gone) gets the built-in rows,
    // where no stored entry starts.
    dropDefaultPeriods();
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("Default")));
    EXPECT_EQ(rowStarts(), QStringList({"07:00", "07:45", "08:30", "09:15", "10:00", "10:45", "11:30", "12:15", "13:00",
                                        "13:45", "14:30", "15:15"}));
    EXPECT_EQ(screen()->findChildren<QWidget*>(QStringLiteral("breakRow")).size(), 2);
    EXPECT_EQ(shown(1, QStringLiteral("07:00")).kind, "empty");
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));

    // Another class's tab shows its own week.
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("12B")));
    EXPECT_EQ(shown(2, QStringLiteral("08:10")).title,
              stored(QStringLiteral("12B"), 2, QStringLiteral("08:10")).section('|', 0, 0));
}

TEST_F(ScheduleScreenTest, ALessonIsRefusedWhenItsTeacherIsBusyAtAnOverlappingTimeInAnyClassOrLevel)
{
    // A level whose first period starts later than the demo's: 07:50–08:30 overlaps both the
    // 07:30–08:10 and the 08:10–08:50 lessons.
    sql(QStringLiteral("INSERT INTO period_settings (level_name, start_time, end_time, sort_order)"
                       " VALUES ('Siang', '07:50', '08:30', 0), ('Siang', '08:30', '09:10', 1)"));
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    const QString own = stored(QStringLiteral("7A"), 1, QStringLiteral("07:30"));
    const QString teacher7B = stored(QStringLiteral("7B"), 1, QStringLiteral("07:30")).section('|', 1);
    ASSERT_FALSE(teacher7B.isEmpty());

    ASSERT_NO_FATAL_FAILURE(remove(1, QStringLiteral("07:30")));
    EXPECT_EQ(shown(1, QStringLiteral("07:30")).kind, "empty");

    // Same start: the teacher of 7B at that hour.
    ASSERT_NO_FATAL_FAILURE(add(1, QStringLiteral("07:30"), teacher7B, QStringLiteral("Fikih")));
    EXPECT_EQ(notice(), teacher7B + " sudah mengajar di kelas 7B");
    EXPECT_EQ(noticeKind(), "warning");
    EXPECT_EQ(shown(1, QStringLiteral("07:30")).kind, "empty");
    clearNotice();

    // Across levels: no lesson starts at 07:50, but the teacher's 07:30 and 08:10 lessons overlap it.
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("Siang")));
    ASSERT_EQ(shown(1, QStringLiteral("07:50")).kind, "empty");
    ASSERT_NO_FATAL_FAILURE(add(1, QStringLiteral("07:50"), teacher7B, QStringLiteral("Fikih")));
    const QStringList busyIn =
        rows(QStringLiteral("SELECT c.name FROM schedules s JOIN classes c ON c.id = s.class_id JOIN users u"
                            " ON u.id = s.teacher_id WHERE u.full_name = '%1' AND s.day = 1"
                            " AND s.start_time < '08:30' AND s.end_time > '07:50'")
                 .arg(teacher7B));
    ASSERT_FALSE(busyIn.isEmpty());
    EXPECT_TRUE(notice().startsWith(teacher7B + " sudah mengajar di kelas ")) << notice().toStdString();
    EXPECT_TRUE(busyIn.contains(notice().section(QStringLiteral(" sudah mengajar di kelas "), 1)))
        << notice().toStdString();
    EXPECT_EQ(shown(1, QStringLiteral("07:50")).kind, "empty");
    clearNotice();

    // The teacher who was freed by the deletion may take the slot again; a lesson added but not
    // yet saved keeps its teacher busy for the next one.
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    const QString ownTeacher = own.section('|', 1);
    ASSERT_NO_FATAL_FAILURE(add(1, QStringLiteral("07:30"), ownTeacher, QStringLiteral("Fikih")));
    EXPECT_EQ(shown(1, QStringLiteral("07:30")), (Shown{"lesson", "Fikih", ownTeacher}));
    EXPECT_TRUE(notice().isEmpty()) << notice().toStdString();
    EXPECT_TRUE(badgeShown());
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7B")));
    ASSERT_NO_FATAL_FAILURE(remove(1, QStringLiteral("07:30")));
    ASSERT_NO_FATAL_FAILURE(add(1, QStringLiteral("07:30"), ownTeacher, QStringLiteral("Fikih")));
    EXPECT_EQ(notice(), ownTeacher + " sudah mengajar di kelas 7A");
}

TEST_F(ScheduleScreenTest, TheDetailSheetShowsAnEntryAndDeletingItIsUndoneByAReload)
{
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    const QString entry = stored(QStringLiteral("7A"), 3, QStringLiteral("08:10"));
    tap(cell(3, QStringLiteral("08:10")));
    ASSERT_TRUE(opens(QStringLiteral("entryDetailSheet")));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entryTitle"))->text(), entry.section('|', 0, 0));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entrySubtitle"))->text(), entry.section('|', 1));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entryDay"))->text(), "Rabu");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entryTime"))->text(), "08:10 - 08:50");
    shot(QStringLiteral("detail_sheet"));
    press(QStringLiteral("closeSheetButton"));
    EXPECT_TRUE(closes());
    EXPECT_EQ(shown(3, QStringLiteral("08:10")).kind, "lesson");

    // An activity's sheet names it and says "Kegiatan".
    tap(cell(5, QStringLiteral("07:30")));
    ASSERT_TRUE(opens(QStringLiteral("entryDetailSheet")));
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entryTitle"))->text(), "Upacara / Kultum");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("entrySubtitle"))->text(), "Kegiatan");
    press(QStringLiteral("closeSheetButton"));
    ASSERT_TRUE(closes());

    ASSERT_NO_FATAL_FAILURE(remove(3, QStringLiteral("08:10")));
    EXPECT_EQ(shown(3, QStringLiteral("08:10")).kind, "empty");
    EXPECT_TRUE(badgeShown());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("saveScheduleButton"))->isEnabled());

    // Nothing was written; a reload brings the entry back.
    tap(find<QWidget>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading(); }, 15000));
    EXPECT_EQ(shown(3, QStringLiteral("08:10")).title, entry.section('|', 0, 0));
    EXPECT_FALSE(badgeShown());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules")), "576");
}

TEST_F(ScheduleScreenTest, AFailedFirstLoadShowsItsReasonNotAnEmptyTimetableAndAFailedReloadKeepsTheGrid)
{
    sql(QStringLiteral("REVOKE SELECT ON schedules FROM authenticated"));
    EXPECT_TRUE(ts::waitFor(session->auth->login(kCoordinator, QString::fromLatin1(ts::kDemoPassword))));
    navigator->pushNamed(AppRoutes::kurikulumSchedule);
    KurikulumScheduleScreen* editor = screen();
    ASSERT_NE(editor, nullptr);
    const QString failure = ts::waitForLoadError(editor);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    EXPECT_FALSE(find<QWidget>(QStringLiteral("emptyText"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("refreshButton"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, editor, QStringLiteral("schedule_failed_first_load"));
    ASSERT_NE(retry, nullptr);
    sql(QStringLiteral("GRANT SELECT ON schedules TO authenticated"));
    tap(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading() && grid() != nullptr; }, 15000));
    EXPECT_FALSE(editor->cells().isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("classTabs"))->isVisible());

    // A refused reload is a plain notice over the timetable read before, edits and all.
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    ASSERT_NO_FATAL_FAILURE(remove(3, QStringLiteral("08:10")));
    const qsizetype kept = editor->cells().size();
    sql(QStringLiteral("REVOKE SELECT ON schedules FROM authenticated"));
    const int begun = ts::loadsBegun(editor);
    tap(find<QWidget>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitForLoadAfter(editor, begun));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }))
        << notice().toStdString();
    EXPECT_EQ(noticeKind(), "plain");
    EXPECT_EQ(ts::shownRetryButton(editor), nullptr);
    EXPECT_TRUE(ts::waitUntil([&] { return grid() && grid()->isVisible(); }));
    EXPECT_EQ(editor->cells().size(), kept);
    EXPECT_EQ(shown(3, QStringLiteral("08:10")).kind, "empty");
    EXPECT_TRUE(badgeShown());
    sql(QStringLiteral("GRANT SELECT ON schedules TO authenticated"));
}

TEST_F(ScheduleScreenTest, SavingDeletesAndCreatesTheChangedEntriesAndStoresThemAsShown)
{
    dropDefaultPeriods();
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    const QString klass = sql(QStringLiteral("SELECT id FROM classes WHERE name = '7A'"));
    const QString oldId = sql(QStringLiteral("SELECT id FROM schedules WHERE class_id = '%1' AND day = 1"
                                             " AND start_time = '07:30'")
                                  .arg(klass));
    const QString teacher = stored(QStringLiteral("7A"), 1, QStringLiteral("07:30")).section('|', 1);

    // A lesson deleted and replaced in its cell, an activity in a built-in row of "Default", and
    // an entry added and deleted again before the save.
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    ASSERT_NO_FATAL_FAILURE(remove(1, QStringLiteral("07:30")));
    ASSERT_NO_FATAL_FAILURE(add(1, QStringLiteral("07:30"), teacher, QStringLiteral("Tahfidz")));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("Default")));
    ASSERT_NO_FATAL_FAILURE(add(2, QStringLiteral("07:00"), {}, {}, QStringLiteral("Senam")));
    EXPECT_EQ(shown(2, QStringLiteral("07:00")), (Shown{"activity", "Senam", ""}));
    ASSERT_NO_FATAL_FAILURE(add(3, QStringLiteral("15:15"), {}, {}, QStringLiteral("Gotong Royong")));
    ASSERT_NO_FATAL_FAILURE(remove(3, QStringLiteral("15:15")));
    shot(QStringLiteral("unsaved"));

    const QString savedFrom = sql(QStringLiteral("SELECT now()"));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(notice(), "Jadwal berhasil disimpan");
    EXPECT_EQ(noticeKind(), "plain");
    EXPECT_FALSE(badgeShown());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("saveScheduleButton"))->isEnabled());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules WHERE id = '%1'").arg(oldId)), "0");
    EXPECT_EQ(rows(QStringLiteral("SELECT concat_ws('|', s.day, s.start_time, s.end_time, coalesce(sj.name, '-'),"
                                  " coalesce(u.full_name, '-'), coalesce(s.activity, '-')) FROM schedules s"
                                  " LEFT JOIN subjects sj ON sj.id = s.subject_id LEFT JOIN users u"
                                  " ON u.id = s.teacher_id WHERE s.class_id = '%1' AND s.created_at > '%2'")
                       .arg(klass, savedFrom)),
              QStringList({"1|07:30:00|08:10:00|Tahfidz|" + teacher + "|-", "2|07:00:00|07:45:00|-|-|Senam"}));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules")), "577");

    // The saved entries carry their new ids: a reload shows the same timetable without changes.
    tap(find<QWidget>(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading(); }, 15000));
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_EQ(shown(2, QStringLiteral("07:00")), (Shown{"activity", "Senam", ""}));
}

TEST_F(ScheduleScreenTest, TheSaveRefusesALessonThatAnotherCoordinatorDoubleBookedMeanwhile)
{
    dropDefaultPeriods();
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("Default")));
    const QString teacher = freeTeacher(4, QStringLiteral("10:00"), QStringLiteral("10:45"));
    ASSERT_FALSE(teacher.isEmpty());
    ASSERT_NO_FATAL_FAILURE(add(4, QStringLiteral("10:00"), teacher, QStringLiteral("Matematika")));
    ASSERT_EQ(shown(4, QStringLiteral("10:00")).kind, "lesson");

    // Meanwhile the teacher is booked for 9B at an overlapping time.
    sql(QStringLiteral("INSERT INTO schedules (class_id, subject_id, teacher_id, day, start_time, end_time)"
                       " SELECT c.id, (SELECT id FROM subjects WHERE name = 'Fikih'), u.id, 4, '10:30', '11:10'"
                       " FROM classes c, users u WHERE c.name = '9B' AND u.full_name = '%1'")
            .arg(teacher));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(notice(), teacher + " sudah mengajar di kelas 9B");
    EXPECT_EQ(noticeKind(), "warning");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules")), "577");
    EXPECT_TRUE(badgeShown());
    EXPECT_EQ(shown(4, QStringLiteral("10:00")).kind, "lesson");
}

TEST_F(ScheduleScreenTest, EditingTheTimesOfARowRewritesTheLevelsPeriodsOnlyForClockTimesInOrder)
{
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    const QString periods = QStringLiteral("SELECT concat_ws('|', level_name, sort_order, start_time, end_time,"
                                           " is_break) FROM period_settings");
    const QStringList before = rows(periods);
    const QStringList maBefore = rows(periods + " WHERE level_name = 'MA'");

    tap(timeCell(0));
    ASSERT_TRUE(opens(QStringLiteral("editTimeDialog")));
    auto* start = inDialog<toolkit::TextField>(QStringLiteral("startField"));
    auto* end = inDialog<toolkit::TextField>(QStringLiteral("endField"));
    EXPECT_EQ(start->text(), "07:30");
    EXPECT_EQ(end->text(), "08:10");
    EXPECT_EQ(inDialog<QLabel>(QStringLiteral("timeNote"))->text(), "Berlaku untuk semua hari (Sen-Sab)");
    shot(QStringLiteral("edit_time"));

    // Typing keeps digits and ":" only, five at most.
    start->lineEdit()->clear();
    QTest::keyClicks(start->lineEdit(), QStringLiteral("a0b7:1x55"));
    EXPECT_EQ(start->text(), "07:15");

    // Times that are no clock times, or a start not before the end, are refused and nothing is sent.
    const std::pair<const char*, const char*> refused[] = {{"7:30", "08:10"},  {"24:00", "24:40"}, {"07:60", "08:10"},
                                                           {"09:00", "08:10"}, {"08:10", "08:10"}, {"", "08:10"}};
    for (const auto& [from, to] : refused) {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(start, QString::fromLatin1(from)));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(end, QString::fromLatin1(to)));
        // "Simpan" is drawn off, and a press on it does nothing.
        EXPECT_FALSE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled()) << from << " - " << to;
        press(QStringLiteral("confirmButton"));
        EXPECT_TRUE(dialogShown(QStringLiteral("editTimeDialog"))) << from << " - " << to;
    }
    EXPECT_EQ(rows(periods), before);

    ASSERT_NO_FATAL_FAILURE(ts::typeInto(start, QStringLiteral("07:35")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(end, QStringLiteral("08:15")));
    EXPECT_TRUE(inDialog<QPushButton>(QStringLiteral("confirmButton"))->isEnabled());
    // A write the database refuses is the notice over the dialog, which keeps the times; once the
    // database takes it, the same dialog stores them and closes.
    sql(QStringLiteral("CREATE FUNCTION public.refuse_periods() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'sedang dikunci'; END $$; CREATE TRIGGER refuse_periods BEFORE INSERT OR "
                       "UPDATE OR DELETE ON public.period_settings FOR EACH ROW EXECUTE FUNCTION "
                       "public.refuse_periods(); SELECT 1"));
    press(QStringLiteral("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal menyimpan jam: "); })) << notice().toStdString();
    EXPECT_TRUE(dialogShown(QStringLiteral("editTimeDialog")));
    EXPECT_EQ(start->text(), "07:35");
    EXPECT_EQ(end->text(), "08:15");
    EXPECT_EQ(rows(periods), before);
    sql(QStringLiteral("DROP TRIGGER refuse_periods ON public.period_settings; SELECT 1"));
    press(QStringLiteral("confirmButton"));
    EXPECT_TRUE(closes());
    ASSERT_TRUE(
        ts::waitUntil([&] { return !editor->isLoading() && editor->timeSlots().value(0).start == "07:35"; }, 15000));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT concat_ws('|', sort_order, start_time, end_time, is_break)"
                            " FROM period_settings WHERE level_name = 'MTs'")),
        QStringList({"0|07:35:00|08:15:00|f", "1|08:10:00|08:50:00|f", "2|08:50:00|09:30:00|f", "3|09:30:00|09:50:00|t",
                     "4|09:50:00|10:30:00|f", "5|10:30:00|11:10:00|f", "6|11:10:00|11:50:00|f", "7|11:50:00|12:30:00|t",
                     "8|12:30:00|13:10:00|f", "9|13:10:00|13:50:00|f"}));
    EXPECT_EQ(rows(periods + " WHERE level_name = 'MA'"), maBefore);
    // The level stays chosen; the lessons stored at 07:30 no longer start a row and are not shown.
    EXPECT_EQ(find<toolkit::DropDown>(QStringLiteral("levelField"))->currentText(), "MTs");
    EXPECT_EQ(shown(1, QStringLiteral("07:35")).kind, "empty");
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM schedules WHERE start_time = '07:30'")), "72");
}

TEST_F(ScheduleScreenTest, ThePickedTeachersLessonsInOtherClassesLockTheFreeCells)
{
    sql(QStringLiteral("INSERT INTO classes (name, code, grade) VALUES ('7C', 'VII-C', 7)"));
    KurikulumScheduleScreen* editor = open();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7C")));
    const QString teacher = stored(QStringLiteral("7B"), 1, QStringLiteral("07:30")).section('|', 1);
    choose(find<toolkit::DropDown>(QStringLiteral("teacherField")), teacher);
    // The teacher's lessons elsewhere arrive: the one in 7B on Monday at 07:30 among them.
    ASSERT_TRUE(ts::waitUntil([&] { return shown(1, QStringLiteral("07:30")).kind == "busy"; }));

    // Busy exactly where the teacher has a lesson elsewhere, each cell naming that class.
    QStringList busy;
    for (int day = 1; day <= 6; ++day)
        for (const QString& start : rowStarts()) {
            const Shown s = shown(day, start);
            if (s.kind == "busy")
                busy << QStringLiteral("%1|%2|%3").arg(day).arg(start, s.title);
            else if (s.kind != "missing")
                EXPECT_EQ(s.kind, "empty") << day << " " << start.toStdString();
        }
    busy.sort();
    EXPECT_EQ(busy, rows(QStringLiteral("SELECT concat_ws('|', s.day, left(s.start_time::text, 5), c.name)"
                                        " FROM schedules s JOIN classes c ON c.id = s.class_id JOIN users u"
                                        " ON u.id = s.teacher_id WHERE u.full_name = '%1'")
                             .arg(teacher)));
    EXPECT_TRUE(busy.contains("1|07:30|7B"));
    EXPECT_EQ(cell(1, QStringLiteral("07:30"))->toolTip(), "Di kelas 7B");
    shot(QStringLiteral("teacher_lens"));

    tap(cell(1, QStringLiteral("07:30")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice() == teacher + " sudah mengajar di kelas 7B"; }))
        << notice().toStdString();
    EXPECT_EQ(dialog(), nullptr);

    // In the teacher's own class the lessons show as lessons, not as busy.
    ASSERT_NO_FATAL_FAILURE(chooseClass(QStringLiteral("7B")));
    EXPECT_EQ(shown(1, QStringLiteral("07:30")).kind, "lesson");
}

TEST_F(ScheduleScreenTest, StaffOtherThanTheCoordinatorAndTheAdministratorSeeTheTimetableReadOnly)
{
    dropDefaultPeriods();
    KurikulumScheduleScreen* editor = open(kHomeroom);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->canEdit());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("saveScheduleButton"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("refreshButton"))->isVisible());

    tap(cell(1, QStringLiteral("07:00")));
    EXPECT_EQ(dialog(), nullptr);
    tap(timeCell(0));
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("MTs")));
    tap(cell(1, QStringLiteral("07:30")));
    ASSERT_TRUE(opens(QStringLiteral("entryDetailSheet")));
    EXPECT_EQ(inDialog(QStringLiteral("deleteEntryButton")), nullptr);
    press(QStringLiteral("closeSheetButton"));
    ASSERT_TRUE(closes());
    EXPECT_EQ(shown(1, QStringLiteral("07:30")).kind, "lesson");
    EXPECT_FALSE(editor->hasChanges());
}

class ScheduleSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

TEST_F(ScheduleSignInTest, TheCoordinatorSignedInThroughTheFormReachesTheEditorFromTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
    if (!navigator()->hasRoute(AppRoutes::kurikulumDashboard))
        navigator()->addRoute(AppRoutes::kurikulumDashboard, [](const QVariant&) -> QWidget* {
            auto* scaffold = new toolkit::Scaffold;
            scaffold->setAppBar(new toolkit::AppBar(QStringLiteral("Dashboard")));
            scaffold->setBody(new QLabel(QStringLiteral("Dashboard")));
            scaffold->setDrawer(new AppDrawer);
            return scaffold;
        });
    signIn(kCoordinator, kDemoPassword);
    // The coordinator also teaches: the role chooser comes first.
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 30000))
        << navigator()->currentRouteName().toStdString();
    QWidget* role = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        role = currentPage()->findChild<QWidget*>(QStringLiteral("role_kurikulum"));
        return role && role->isVisible();
    }));
    QTest::mouseClick(role, Qt::LeftButton);
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kurikulumDashboard; }, 10000));

    openFromDrawer(QStringLiteral("Jadwal"));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kurikulumSchedule; }));
    auto* editor = qobject_cast<KurikulumScheduleScreen*>(currentPage());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(ts::waitUntil([editor] { return !editor->isLoading(); }, 20000));
    EXPECT_TRUE(editor->canEdit());
    EXPECT_EQ(editor->cells().size(), 576);
    EXPECT_EQ(editor->findChild<toolkit::TabBar*>(QStringLiteral("classTabs"))->count(), 12);
    // It opens on "Default" with the first class's week filled: eight lessons a day, Monday to
    // Saturday, the Friday assembly among them.
    const auto shownCells = [editor] {
        int count = 0;
        for (QWidget* cell : editor->findChildren<QWidget*>(QStringLiteral("dayCell")))
            count += cell->isVisible() ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(ts::waitUntil([&] { return shownCells() == 48; }));
    QStringList kinds;
    for (QWidget* cell : editor->findChildren<QWidget*>(QStringLiteral("dayCell")))
        if (cell->isVisible())
            kinds << cell->property("kind").toString();
    EXPECT_EQ(kinds.size(), 48);
    EXPECT_EQ(kinds.count(QStringLiteral("lesson")), 47);
    EXPECT_EQ(kinds.count(QStringLiteral("activity")), 1);
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_schedule_from_drawer"));
}

} // namespace
