// The curriculum coordinator's home and subjects screen on the demo school, signed in through the
// login form: the home's five counts against the database, a refused read named with a retry
// while the other counts show, its quick actions and the drawer's way to the subjects; the
// subjects listed, added, edited and deleted, the template written and read back, workbooks
// imported whole, in part and not at all, the empty state, a refused load, and a homeroom teacher who sees the
// subjects without any edit control.
#include "config/routes.h"
#include "config/theme.h"
#include "purnama_app.h"
#include "screens/kurikulum/kurikulum_dashboard.h"
#include "screens/kurikulum/subjects_screen.h"
#include "widgets/elided_label.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"

#include "app_support/app_sign_in.h"
#include "app_support/layout_checks.h"
#include "app_support/open_drawer.h"
#include "app_support/screen_reads.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id");

class KurikulumHomeTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    QStringList column(const QString& statement)
    {
        QStringList values;
        for (const QStringList& row : localbase().db().query(statement))
            values << row.value(0);
        return values;
    }

    // Signs in through the form as `email`, chooses `role` in the role chooser and waits for `route`.
    void signInAs(const QString& email, const QString& role, const QString& route)
    {
        ASSERT_NO_FATAL_FAILURE(openApp(QSize(480, 900)));
        signIn(email, kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000))
            << navigator()->currentRouteName().toStdString();
        click(find<QWidget>(QStringLiteral("role_") + role));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == route; }, 15000));
    }
    KurikulumDashboard* waitForHome()
    {
        auto* home = currentPage()->findChild<KurikulumDashboard*>();
        EXPECT_NE(home, nullptr);
        if (home)
            EXPECT_TRUE(ts::waitUntil([home] { return !home->isLoading(); }, 20000));
        return home;
    }
    // The subjects screen opened above the current page, once its first load has ended.
    KurikulumSubjectsScreen* openSubjects()
    {
        navigator()->pushNamed(AppRoutes::kurikulumSubjects);
        auto* screen = qobject_cast<KurikulumSubjectsScreen*>(currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }

    template <typename T = QWidget> T* find(const QString& name) const { return currentPage()->findChild<T*>(name); }
    bool noticeIs(const QString& text) const
    {
        return ts::waitUntil([&] { return notice() == text; }, 10000);
    }
    QDialog* waitForDialog() const { return ts::waitForDialog(app.get(), 5000); }

    // The names on the subject cards, top to bottom.
    QStringList cardNames() const
    {
        QStringList names;
        for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("subjectCard")))
            names << card->property("subjectName").toString();
        return names;
    }
    QWidget* card(const QString& name) const
    {
        for (QWidget* c : currentPage()->findChildren<QWidget*>(QStringLiteral("subjectCard")))
            if (c->property("subjectName").toString() == name)
                return c;
        return nullptr;
    }
    // Waits until the cards show what the database holds, in its descending order of names.
    bool cardsMatchTheDatabase() const
    {
        const QStringList expected = const_cast<KurikulumHomeTest*>(this)->column(
            QStringLiteral("SELECT name FROM subjects ORDER BY name DESC"));
        return ts::waitUntil([&] { return cardNames() == expected; }, 10000);
    }
    // Fills the open subject form and answers it with `button`.
    void answerForm(const QString& name, const QString& code, const char* button = "confirmButton")
    {
        QDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("nameField")), name));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(dialog->findChild<toolkit::TextField*>(QStringLiteral("codeField")), code));
        click(dialog->findChild<QWidget*>(QString::fromLatin1(button)));
        ASSERT_TRUE(ts::waitUntil([&] { return toolkit::topDialog(app.get()) == nullptr; }));
    }
    // A one-sheet workbook of text cells, written with the workbook writer; the picker's next
    // choice.
    void chooseWorkbook(const QList<QStringList>& rows)
    {
        xlsx::WorkbookWriter book;
        xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Mapel"));
        for (const QStringList& row : rows)
            sheet.appendRow(row);
        const QString path = home.filePath(QStringLiteral("mapel_%1.xlsx").arg(++m_workbooks));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(book.toBytes());
        file.close();
        picker->enqueuePaths({path});
    }
    // The names of the entries of the screen's menu, which is closed again.
    QStringList menuEntries()
    {
        click(find(QStringLiteral("subjectMenuButton")));
        toolkit::PopupMenu* menu = nullptr;
        ts::waitUntil([&] {
            menu = currentPage()->findChild<toolkit::PopupMenu*>(QStringLiteral("subjectMenu"));
            return menu && menu->isVisible();
        });
        QStringList entries;
        if (!menu)
            return {QStringLiteral("<no menu>")};
        for (QAction* action : menu->actions())
            entries << action->text();
        menu->close();
        ts::waitUntil([menu] { return !menu->isVisible(); });
        return entries;
    }

    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    platform::ScopedOverride<platform::RecordingOpener> opener;
    ts::ScopedTimeZone wib{"Asia/Jakarta"}; // a device in Indonesia, as the seed's "today" is
    int m_workbooks = 0;
};

// ---- The home -------------------------------------------------------------------------------------

TEST_F(KurikulumHomeTest, TheCoordinatorSignsInToTheHomeWithItsCountsActionsAndDrawer)
{
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    KurikulumDashboard* screen = waitForHome();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(notice(), "");

    const QMap<QString, QString> expected = {
        {"subjects", sql("SELECT count(*) FROM subjects")},
        {"schedules", sql("SELECT count(*) FROM schedules")},
        {"teachers", sql("SELECT count(*) FROM users WHERE role <> 'yayasan'")},
        {"attendance",
         sql("SELECT count(*) FROM teacher_attendance WHERE date = (now() AT TIME ZONE 'Asia/Jakarta')::date")},
        {"links", sql("SELECT count(*) FROM links")},
    };
    QMap<QString, QString> shown;
    QStringList titles;
    for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("statCard"))) {
        shown.insert(card->property("countKey").toString(), card->property("value").toString());
        titles << card->findChild<QLabel*>(QStringLiteral("statCardTitle"))->text();
    }
    EXPECT_EQ(shown, expected);
    EXPECT_GT(expected.value("attendance").toInt(), 0) << "the seed keeps today's teacher attendance";
    EXPECT_EQ(titles, QStringList({"Mata Pelajaran", "Jadwal", "Tenaga Pendidik", "Absensi Guru Hari Ini", "Link"}));
    // The subjects' count is in the theme's primary colour; the quick actions stand under the counts
    // with no "Menu Cepat" heading.
    for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("statCard")))
        if (card->property("countKey").toString() == "subjects") {
            auto* value = card->findChild<QLabel*>(QStringLiteral("statCardValue"));
            EXPECT_EQ(value->palette().color(value->foregroundRole()), AppTheme::primary());
        }
    for (QLabel* label : currentPage()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), "Menu Cepat");
    EXPECT_EQ(find(QStringLiteral("dashboardHeader"))->property("name").toString(),
              sql("SELECT full_name FROM users WHERE email = 'kurikulum@demo.wiramani.id'"));
    ts::saveGrab(currentPage(), QStringLiteral("kurikulum_dashboard"));

    // Each quick action asks for its route above the home (the screens behind them stand in here).
    const QList<std::pair<QString, QString>> actions = {
        {"Mata Pelajaran", AppRoutes::kurikulumSubjects},
        {"Jadwal", AppRoutes::kurikulumSchedule},
        {"Absensi Guru", AppRoutes::kurikulumTeacherAttendance},
        {"Jam Pelajaran", AppRoutes::kurikulumPeriodSettings},
    };
    QWidget* homePage = currentPage();
    const QList<QWidget*> tiles = homePage->findChildren<QWidget*>(QStringLiteral("dashboardQuickAction"));
    ASSERT_EQ(tiles.size(), actions.size());
    // A tile whose screen is not in the route table is dimmed and inert, as its drawer item is; a
    // stand-in registered for it brings it to life.
    for (int i = 0; i < actions.size(); ++i) {
        const bool registered = navigator()->hasRoute(actions[i].second);
        EXPECT_EQ(tiles[i]->property("available").toBool(), registered) << actions[i].first.toStdString();
        if (!registered) {
            ts::click(tiles[i], 0, false); // a disabled tile takes no click: nothing comes after it
            EXPECT_EQ(navigator()->routeNames(), QStringList({"/", AppRoutes::kurikulumDashboard}));
        }
    }
    for (const auto& [label, route] : actions)
        if (!navigator()->hasRoute(route))
            navigator()->addRoute(route, [](const QVariant&) -> QWidget* { return new toolkit::Scaffold; });
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(tiles[i]->findChild<QLabel*>(QStringLiteral("quickActionLabel"))->text(), actions[i].first);
        click(tiles[i]);
        EXPECT_EQ(navigator()->routeNames(), QStringList({"/", AppRoutes::kurikulumDashboard, actions[i].second}));
        navigator()->pop();
        ts::runPosted(); // the popped stand-in goes
    }

    // The drawer's item opens the subjects above the home.
    ASSERT_TRUE(ts::chooseFromDrawer(qobject_cast<toolkit::Scaffold*>(screen), QStringLiteral("Mata Pelajaran")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<KurikulumSubjectsScreen*>(currentPage()) != nullptr; }));
    EXPECT_EQ(navigator()->routeNames(),
              QStringList({"/", AppRoutes::kurikulumDashboard, AppRoutes::kurikulumSubjects}));
    EXPECT_TRUE(cardsMatchTheDatabase());
}

TEST_F(KurikulumHomeTest, ARefusedReadIsNamedWithARetryWhileTheOtherCountsShow)
{
    sql("REVOKE SELECT ON public.links FROM authenticated");
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    KurikulumDashboard* screen = waitForHome();
    ASSERT_NE(screen, nullptr);
    const auto values = [&] {
        QMap<QString, QString> all;
        for (QWidget* card : currentPage()->findChildren<QWidget*>(QStringLiteral("statCard")))
            all.insert(card->property("countKey").toString(), card->property("value").toString());
        return all;
    };
    const auto errorText = [&] {
        auto* text = find<QLabel>(QStringLiteral("loadErrorText"));
        return text ? text->text() : QStringLiteral("<no card>");
    };

    // The links are named on the card and in the notice; the four others arrived and show.
    ASSERT_EQ(screen->loadErrors().size(), 1) << screen->loadErrors().join('\n').toStdString();
    EXPECT_TRUE(screen->loadErrors().first().startsWith("Link: ")) << screen->loadErrors().first().toStdString();
    EXPECT_TRUE(errorText().startsWith("Sebagian data gagal dimuat:\nLink: ")) << errorText().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: Link: "); })) << notice().toStdString();
    QMap<QString, QString> expected = {
        {"subjects", sql("SELECT count(*) FROM subjects")},
        {"schedules", sql("SELECT count(*) FROM schedules")},
        {"teachers", sql("SELECT count(*) FROM users WHERE role <> 'yayasan'")},
        {"attendance",
         sql("SELECT count(*) FROM teacher_attendance WHERE date = (now() AT TIME ZONE 'Asia/Jakarta')::date")},
        {"links", "0"},
    };
    EXPECT_EQ(values(), expected);
    EXPECT_NE(find(QStringLiteral("countsGrid")), nullptr);
    EXPECT_NE(find(QStringLiteral("quickActions")), nullptr);
    ts::saveGrab(currentPage(), QStringLiteral("kurikulum_dashboard_refused_read"));

    // The retry reads again: the card goes and the links show.
    sql("GRANT SELECT ON public.links TO authenticated");
    click(find(QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return find(QStringLiteral("loadErrorCard")) == nullptr; }, 15000));
    expected.insert("links", sql("SELECT count(*) FROM links"));
    EXPECT_GT(expected.value("links").toInt(), 0) << "the seed keeps links";
    EXPECT_EQ(values(), expected);
    EXPECT_TRUE(screen->loadErrors().isEmpty());

    // A later refusal keeps the links' last count while a new subject shows.
    sql("INSERT INTO subjects (name) VALUES ('Mapel Baru')");
    sql("REVOKE SELECT ON public.links FROM authenticated");
    click(find(QStringLiteral("refreshButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return find(QStringLiteral("loadErrorCard")) != nullptr; }, 15000));
    EXPECT_TRUE(errorText().contains("Link: ")) << errorText().toStdString();
    expected.insert("subjects", sql("SELECT count(*) FROM subjects"));
    EXPECT_EQ(values(), expected);
}

// ---- The subjects -----------------------------------------------------------------------------------

TEST_F(KurikulumHomeTest, TheCoordinatorListsAddsEditsAndDeletesSubjects)
{
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    waitForHome();
    KurikulumSubjectsScreen* screen = openSubjects();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->canEdit());
    EXPECT_EQ(screen->appBar()->title(), "Mata Pelajaran");
    EXPECT_TRUE(cardsMatchTheDatabase());
    EXPECT_EQ(find<QLabel>(QStringLiteral("subjectCount"))->text(),
              sql("SELECT count(*) FROM subjects") + " Mata Pelajaran");
    EXPECT_EQ(menuEntries(), QStringList({"Download Template", "Import dari Excel"}));
    ts::saveGrab(currentPage(), QStringLiteral("kurikulum_subjects"));

    // A new subject with a blank code; a name of blanks saves nothing and says nothing.
    click(find(QStringLiteral("addSubjectButton")));
    EXPECT_EQ(waitForDialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Tambah Mapel");
    answerForm(QStringLiteral("  sejarah Lokal "), QStringLiteral("   "));
    ASSERT_TRUE(ts::waitUntil([&] { return card(QStringLiteral("sejarah Lokal")) != nullptr; }, 8000));
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_EQ(sql("SELECT coalesce(code, 'null') FROM subjects WHERE name = 'sejarah Lokal'"), "null");
    EXPECT_EQ(card("sejarah Lokal")->findChild<QWidget*>(QStringLiteral("subjectCode")), nullptr);
    EXPECT_EQ(card("sejarah Lokal")->findChild<InitialAvatar*>(QStringLiteral("subjectAvatar"))->text(), "S");
    const QString count = sql("SELECT count(*) FROM subjects");
    click(find(QStringLiteral("addSubjectButton")));
    answerForm(QStringLiteral("   "), QStringLiteral("X")); // closes the form only once its write has ended
    EXPECT_EQ(sql("SELECT count(*) FROM subjects"), count);
    EXPECT_EQ(notice(), "");

    // A change the database refuses keeps the form open over what was typed; allowed, it is stored.
    sql("REVOKE UPDATE ON subjects FROM authenticated; SELECT 1");
    click(card("sejarah Lokal")->findChild<QWidget*>(QStringLiteral("editSubjectButton")));
    {
        QDialog* refused = waitForDialog();
        ASSERT_NE(refused, nullptr);
        auto* name = refused->findChild<toolkit::TextField*>(QStringLiteral("nameField"));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(name, QStringLiteral("Sejarah Daerah")));
        click(refused->findChild<QWidget*>(QStringLiteral("confirmButton")));
        EXPECT_TRUE(ts::waitUntil([&] {
            return notice() == "Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.";
        })) << notice().toStdString();
        ASSERT_EQ(toolkit::topDialog(app.get()), refused);
        EXPECT_EQ(name->text(), "Sejarah Daerah");
        EXPECT_EQ(sql("SELECT count(*) FROM subjects WHERE name = 'Sejarah Daerah'"), "0");
        sql("GRANT UPDATE ON subjects TO authenticated; SELECT 1");
        answerForm(QStringLiteral("sejarah Lokal"), QString());
        // The refusal's notice goes before the steps below, which must say nothing.
        ASSERT_TRUE(ts::waitUntil([&] { return notice().isEmpty(); }));
    }

    // Edited: a code given, then cleared again.
    click(card("sejarah Lokal")->findChild<QWidget*>(QStringLiteral("editSubjectButton")));
    QDialog* form = waitForDialog();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Edit Mapel");
    EXPECT_EQ(form->findChild<toolkit::TextField*>(QStringLiteral("nameField"))->text(), "sejarah Lokal");
    answerForm(QStringLiteral("Sejarah Lokal"), QStringLiteral(" SJL "));
    ASSERT_TRUE(ts::waitUntil([&] { return sql("SELECT code FROM subjects WHERE name = 'Sejarah Lokal'") == "SJL"; }));
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_EQ(card("Sejarah Lokal")->findChild<QLabel*>(QStringLiteral("subjectCode"))->text(), "SJL");
    click(card("Sejarah Lokal")->findChild<QWidget*>(QStringLiteral("editSubjectButton")));
    answerForm(QStringLiteral("Sejarah Lokal"), QString());
    ASSERT_TRUE(
        ts::waitUntil([&] { return sql("SELECT count(code) FROM subjects WHERE name = 'Sejarah Lokal'") == "0"; }));
    // Cancelling the form changes nothing.
    click(card("Sejarah Lokal")->findChild<QWidget*>(QStringLiteral("editSubjectButton")));
    answerForm(QStringLiteral("Dibatalkan"), QString(), "cancelButton");
    EXPECT_EQ(sql("SELECT count(*) FROM subjects WHERE name = 'Dibatalkan'"), "0");

    // Deleted after the question; "Batal" keeps it.
    const auto deleteAndAnswer = [&](const QString& name, const char* answer) {
        click(card(name)->findChild<QWidget*>(QStringLiteral("deleteSubjectButton")));
        QDialog* question = waitForDialog();
        ASSERT_NE(question, nullptr);
        QStringList texts;
        for (QLabel* label : question->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        EXPECT_TRUE(texts.contains("Hapus Mapel?")) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(name + " akan dihapus.")) << texts.join('|').toStdString();
        click(question->findChild<QWidget*>(QString::fromLatin1(answer)));
        ASSERT_TRUE(ts::waitUntil([&] { return toolkit::topDialog(app.get()) == nullptr; }));
    };
    deleteAndAnswer(QStringLiteral("Sejarah Lokal"), "cancelButton");
    EXPECT_EQ(sql("SELECT count(*) FROM subjects WHERE name = 'Sejarah Lokal'"), "1");
    deleteAndAnswer(QStringLiteral("Sejarah Lokal"), "confirmButton");
    // The delete is written after the question closes; the list follows it.
    ASSERT_TRUE(
        ts::waitUntil([&] { return sql("SELECT count(*) FROM subjects WHERE name = 'Sejarah Lokal'") == "0"; }));
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_EQ(notice(), "");

    // A subject that the timetable uses is refused by the database; the list stays.
    deleteAndAnswer(QStringLiteral("Matematika"), "confirmButton");
    EXPECT_TRUE(ts::waitUntil([&] {
        return notice() == "Gagal: Data ini masih dipakai oleh data lain, sehingga tidak dapat dihapus atau diubah.";
    })) << notice().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM subjects WHERE name = 'Matematika'"), "1");
    EXPECT_NE(card("Matematika"), nullptr);
}

// A subject whose name is one word longer than its card, and a long code: on a narrow window the
// name ends in "…" on the card, the whole name in its tooltip, and nothing runs off the card or
// makes the list scroll sideways.
TEST_F(KurikulumHomeTest, AnOverLongOneWordNameEndsInAnEllipsisOnItsCard)
{
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    waitForHome();
    ASSERT_NE(openSubjects(), nullptr);
    const QString name = QStringLiteral("Pendidikanagamaislamdanbudipekertiuntukmadrasahtsanawiyahterpadu");
    click(find(QStringLiteral("addSubjectButton")));
    answerForm(name, QStringLiteral("PAIBPMTSTERPADU-KELAS-VII-VIII-IX"));
    ASSERT_TRUE(ts::waitUntil([&] { return card(name) != nullptr; }, 8000));
    for (const int width : {400, 1366}) {
        SCOPED_TRACE(width);
        app->resize(width, 768);
        QWidget* shown = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            shown = card(name);
            return shown && shown->isVisible() && currentPage()->width() == width;
        }));
        ts::runPosted();
        auto* title = shown->findChild<QLabel*>(QStringLiteral("subjectName"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(ts::textFitsOrElides(title));
        if (width == 400) {
            auto* elided = qobject_cast<ElidedLabel*>(title);
            ASSERT_NE(elided, nullptr) << "the name is not cut";
            EXPECT_TRUE(elided->isElided());
            EXPECT_EQ(title->toolTip(), name);
        }
        EXPECT_TRUE(ts::textFitsOrElides(shown->findChild<QLabel*>(QStringLiteral("subjectCode"))));
        EXPECT_LE(title->mapTo(shown, QPoint(title->width(), 0)).x(), shown->width()) << "the name runs off its card";
        QWidget* edit = shown->findChild<QWidget*>(QStringLiteral("editSubjectButton"));
        EXPECT_LE(edit->mapTo(shown, QPoint(edit->width(), 0)).x(), shown->width());
        QAbstractScrollArea* list = nullptr;
        for (QWidget* w = shown->parentWidget(); w && !list; w = w->parentWidget())
            list = qobject_cast<QAbstractScrollArea*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the list scrolls sideways";
        ts::saveGrab(app.get(), QStringLiteral("kurikulum_subject_long_name_%1").arg(width));
    }
}

TEST_F(KurikulumHomeTest, TheTemplateIsWrittenAndWorkbooksAreImportedWholeInPartOrNotAtAll)
{
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    waitForHome();
    KurikulumSubjectsScreen* screen = openSubjects();
    ASSERT_NE(screen, nullptr);

    // The template, opened for the user and read back.
    click(find(QStringLiteral("listTemplateButton")));
    ASSERT_TRUE(noticeIs("Template berhasil diunduh")) << notice().toStdString();
    const QString path = home.path() + "/Documents/template_mapel.xlsx";
    EXPECT_EQ(opener->openedFiles(), QStringList({path}));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const xlsx::WorkbookReader reader(written.readAll());
    const xlsx::Sheet sheet = reader.sheet(u"Template Mapel").value();
    QList<QStringList> cells;
    for (int r = 0; r < sheet.rowCount(); ++r)
        cells << QStringList({sheet.displayText(r, 0), sheet.displayText(r, 1)});
    EXPECT_EQ(cells, (QList<QStringList>{{"Nama Mapel*", "Kode Mapel"},
                                         {"Matematika", "MTK"},
                                         {"Bahasa Indonesia", "BIN"},
                                         {"Bahasa Arab", "BAR"}}));

    // A whole workbook: rows without a name are passed over, a missing code is stored as null.
    const int before = sql("SELECT count(*) FROM subjects").toInt();
    chooseWorkbook({{"Nama Mapel*", "Kode Mapel"}, {"Seni Budaya", "SBK"}, {"", "X"}, {"  Prakarya  "}});
    click(find(QStringLiteral("listImportButton")));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("listImportButton"))->isEnabled()) << "one import at a time";
    ASSERT_TRUE(noticeIs("2 mapel berhasil diimport")) << notice().toStdString();
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isImporting(); }));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("listImportButton"))->isEnabled());
    EXPECT_EQ(sql("SELECT string_agg(name || '=' || coalesce(code, 'null'), ',' ORDER BY name) FROM subjects WHERE"
                  " name IN ('Seni Budaya', 'Prakarya')"),
              "Prakarya=null,Seni Budaya=SBK");

    // In part: the school keeps names unique, so known names are refused and named with the reason.
    sql("CREATE UNIQUE INDEX subjects_unique_name ON subjects (lower(name))");
    chooseWorkbook({{"Nama Mapel*", "Kode Mapel"}, {"matematika", "MTK"}, {"Informatika", "INF"}, {"Fikih", "F"}});
    click(find(QStringLiteral("listImportButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith("1 berhasil, 2 gagal: "); })) << notice().toStdString();
    EXPECT_EQ(notice(), "1 berhasil, 2 gagal: Data yang sama sudah tersimpan.")
        << "both refusals give the same sentence once, without the database's English";
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_subjects_partial_import"));
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_EQ(sql("SELECT count(*) FROM subjects").toInt(), before + 3);

    // Not at all: the last refusal, through the menu's entry.
    chooseWorkbook({{"Nama Mapel*", "Kode Mapel"}, {"Informatika"}});
    click(find(QStringLiteral("subjectMenuButton")));
    auto* menu = currentPage()->findChild<toolkit::PopupMenu*>(QStringLiteral("subjectMenu"));
    ASSERT_NE(menu, nullptr);
    menu->actions().at(1)->trigger();
    menu->hide();
    ASSERT_TRUE(ts::waitUntil([&] { return notice() == "Gagal: Data yang sama sudah tersimpan."; }))
        << notice().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM subjects").toInt(), before + 3);

    // A cancelled choice and a sheet of nothing but a header end without a notice of their own.
    picker->enqueueCancel();
    click(find(QStringLiteral("listImportButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isImporting(); }));
    chooseWorkbook({{"Nama Mapel*", "Kode Mapel"}, {"", "K"}});
    click(find(QStringLiteral("listImportButton")));
    EXPECT_TRUE(ts::waitUntil([&] { return !screen->isImporting(); }));
    ts::settle(200); // time for a notice of its own, which must not come
    // The earlier notice, or none once its time is up on a slow run: no notice of their own.
    const QString last = notice();
    EXPECT_TRUE(last.isEmpty() || last == "Gagal: Data yang sama sudah tersimpan.") << last.toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM subjects").toInt(), before + 3);
}

TEST_F(KurikulumHomeTest, AnEmptyListOffersTheWorkbookAndTheFirstSubject)
{
    // No subject at all: what refers to them goes first.
    localbase().db().exec(
        "DELETE FROM schedules; DELETE FROM grades; DELETE FROM grade_contracts; DELETE FROM student_journals;"
        " DELETE FROM subjects");
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    waitForHome();
    KurikulumSubjectsScreen* screen = openSubjects();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), "Belum ada mata pelajaran");
    EXPECT_EQ(find<QPushButton>(QStringLiteral("emptyTemplateButton"))->text(), "Template");
    EXPECT_EQ(find<QPushButton>(QStringLiteral("emptyImportButton"))->text(), "Import Excel");
    ts::saveGrab(currentPage(), QStringLiteral("kurikulum_subjects_empty"));

    click(find(QStringLiteral("addManualButton")));
    answerForm(QStringLiteral("Bahasa Sunda"), QStringLiteral("BSU"));
    ASSERT_TRUE(ts::waitUntil([&] { return cardNames() == QStringList({"Bahasa Sunda"}); }));
    EXPECT_FALSE(find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("subjectCount"))->text(), "1 Mata Pelajaran");
}

TEST_F(KurikulumHomeTest, ARefusedSubjectLoadIsANoticeOverTheEmptyPageAndTheRefreshReadsAgain)
{
    signInAs(kCoordinator, QStringLiteral("kurikulum"), AppRoutes::kurikulumDashboard);
    waitForHome();
    sql("REVOKE SELECT ON public.subjects FROM authenticated");
    KurikulumSubjectsScreen* screen = openSubjects();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(noticeIs("Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.")) << notice().toStdString();
    EXPECT_TRUE(find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("emptyText"))->text(), "Belum ada mata pelajaran");
    EXPECT_FALSE(find(QStringLiteral("subjectCount"))->isVisible()) << "no count over an empty page";
    EXPECT_TRUE(cardNames().isEmpty());
    auto* refresh = find(QStringLiteral("refreshButton"));
    EXPECT_TRUE(refresh->isEnabled()) << "refresh is on again after the refusal";
    ts::settle(300); // time for a second load, which must not start
    EXPECT_EQ(screen->loads()->loadsBegun(), 1) << "the refusal starts no second load";

    // Allowed again, the refresh reads the subjects; it is off while its load runs.
    sql("GRANT SELECT ON public.subjects TO authenticated");
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_FALSE(refresh->isEnabled());
    ASSERT_TRUE(cardsMatchTheDatabase());
    EXPECT_TRUE(ts::waitUntil([&] { return refresh->isEnabled(); }));
    EXPECT_EQ(screen->loads()->loadsBegun(), 2);
    EXPECT_FALSE(find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("subjectCount"))->text(),
              sql("SELECT count(*) FROM subjects") + " Mata Pelajaran");
}

TEST_F(KurikulumHomeTest, AHomeroomTeacherSeesTheSubjectsWithoutEditControls)
{
    signInAs(kHomeroom, QStringLiteral("wali_kelas"), AppRoutes::waliKelasDashboard);
    KurikulumSubjectsScreen* screen = openSubjects();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->canEdit());
    EXPECT_TRUE(cardsMatchTheDatabase());
    for (const char* control : {"addSubjectButton", "editSubjectButton", "deleteSubjectButton", "listImportButton",
                                "emptyImportButton", "addManualButton"})
        EXPECT_EQ(find(QString::fromLatin1(control)), nullptr) << control;
    EXPECT_EQ(screen->floatingActionButton(), nullptr);
    EXPECT_TRUE(find(QStringLiteral("listTemplateButton"))->isVisible());
    EXPECT_EQ(menuEntries(), QStringList({"Download Template"}));
    ts::saveGrab(currentPage(), QStringLiteral("kurikulum_subjects_read_only"));
}

} // namespace
