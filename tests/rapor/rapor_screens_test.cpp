// The coordinator's report-card screen and configuration editor on the demo school, signed in
// through the login form: the cards with their progress, the lock and its refusal of the homeroom
// teacher's saves, the delete with its parts, the class outputs (ranking, top three, class PDF,
// ledger and recap workbook), the editor's limits and a configuration that may not take another's
// class, semester and year; and the progress count over a table of rosters.
#include "config/arabic_rapor.h"
#include "config/routes.h"
#include "purnama_app.h"
#include "rapor/rapor_fixture.h"
#include "screens/kurikulum/kurikulum_rapor_screen.h"
#include "screens/kurikulum/rapor_config_editor.h"

#include "app_support/app_sign_in.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"
#include "xlsx/reader.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// openScreen signs in with this account and then picks the kurikulum role, so every fixture test
// that opens the screen acts as the coordinator.
const QString kCoordinator = QStringLiteral("kurikulum@demo.wiramani.id");

class RaporScreensTest : public ts::AppSignInTest {
protected:
    // The tests lean on what this school holds: three configurations, one each for 7A, 8A and 12A,
    // with 8A already locked and 7A having homeroom teachers' parts to delete.
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    // Runs the statement straight on the test database, past the app and its signed-in session, so
    // it serves both to prepare rows and rights and to check what the app really stored. The
    // result is text, which is why counts are compared as "3" and booleans as "t".
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    // Walks from the login form to the loaded screen and hands it back, or null when another page
    // came up. It uses EXPECT throughout because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns one; the caller therefore checks the pointer with
    // ASSERT_NE before using it.
    KurikulumRaporScreen* openScreen()
    {
        openApp(QSize(480, 900));
        signIn(kCoordinator, kDemoPassword);
        EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000));
        EXPECT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_kurikulum")).isEmpty());
        click(currentPage()->findChild<QWidget*>(QStringLiteral("role_kurikulum")));
        EXPECT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::kurikulumDashboard; }, 15000));
        openFromDrawer(QStringLiteral("Rapor Pondok"));
        EXPECT_TRUE(ts::waitUntil([&] { return qobject_cast<KurikulumRaporScreen*>(currentPage()) != nullptr; }));
        auto* screen = qobject_cast<KurikulumRaporScreen*>(currentPage());
        // The first load is waited for here, so a caller may read configs() at once.
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    // The shown card of `className`, waiting while the list is drawn again; none when it never shows.
    QWidget* card(const QString& className)
    {
        // The pointer is good only until the list is drawn again. Fetch the card anew after a
        // lock, an output or a reload instead of keeping it across one.
        QWidget* found = nullptr;
        ts::waitUntil([&] {
            // Hidden cards are passed over, and the title is matched by its beginning, so the
            // class name alone is enough. With several configurations of one class the last match
            // wins; a test with such a list has to tell cards apart by their configId.
            for (QWidget* c : currentPage()->findChildren<QWidget*>(QStringLiteral("configCard")))
                if (c->isVisible()
                    && c->findChild<QLabel*>(QStringLiteral("configTitle"))->text().startsWith(className))
                    found = c;
            return found != nullptr;
        });
        return found;
    }
    // The name field of the editor's subject row `row`, top to bottom.
    static QWidget* rowNameField(RaporConfigEditor* editor, int row)
    {
        QList<QWidget*> cards;
        for (QWidget* c : editor->findChildren<QWidget*>(QStringLiteral("subjectRowCard")))
            if (c->isVisible())
                cards << c;
        // findChildren follows the object tree, which need not match the order on screen, so the
        // rows are sorted by their height in the editor. Mapping to the editor gives all cards one
        // common origin.
        std::sort(cards.begin(), cards.end(), [editor](QWidget* a, QWidget* b) {
            return a->mapTo(editor, QPoint()).y() < b->mapTo(editor, QPoint()).y();
        });
        // A row past the end gives null.
        return row < cards.size() ? cards.at(row)->findChild<QWidget*>(QStringLiteral("rowNameField")) : nullptr;
    }
    // Adds `count` subject rows with the editor's "Tambah" button, each row there before the next press.
    static void addRows(RaporConfigEditor* editor, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The size is read before the press and must grow after it, so one press stands for
            // one row. A failed ASSERT leaves only this helper, which is why callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            const std::size_t before = editor->rows().size();
            ts::click(editor->findChild<QWidget*>(QStringLiteral("addRowButton")));
            ASSERT_TRUE(ts::waitUntil([&] { return editor->rows().size() > before; }));
        }
    }

    // The button `name` of the card of `className` drawn now, once it is on: the cards are drawn
    // afresh when the busy state ends, and the card drawn while busy has its outputs off.
    QPushButton* output(const QString& className, const char* name)
    {
        // Looked up anew on each poll, because the card seen a moment ago may have been replaced.
        // When the wait runs out this is the last button seen, possibly still off, or null.
        QPushButton* found = nullptr;
        ts::waitUntil([&] {
            QWidget* shown = card(className);
            found = shown ? shown->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
            return found && found->isEnabled();
        });
        return found;
    }
    void confirmDialog()
    {
        // The dialog is waited for first and its button second; only then is the press sent.
        ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
        ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
        click(inDialog(QStringLiteral("confirmButton")));
    }
};

// The id doubles as the name, since the count only needs to match a student to the extras stored
// under the same id.
StudentModel student(const QString& id)
{
    StudentModel s;
    s.id = id;
    s.fullName = id;
    return s;
}

} // namespace

// A plain table test with no server or window: each case builds a roster, gives its first students
// a full part, and compares the whole result as one line of text.
TEST(RaporProgressCount, EachAspectAndCompletenessFollowTheParts)
{
    // The line "m" has no subject id, so its score must be entered by hand under its key; "g" is
    // tied to a subject and asks for nothing here. That is why a single extra score for "m" is
    // enough to complete the scores.
    RaporConfig withManual;
    withManual.subjects = {RaporSubjectRow{QStringLiteral("m"), std::nullopt, QStringLiteral("Nahwu")},
                           RaporSubjectRow{QStringLiteral("g"), QStringLiteral("subj"), QStringLiteral("Fikih")}};
    withManual.activities = {RaporActivity{QStringLiteral("Khat"), QStringLiteral("الخط")}};
    // With no manual line and no activity there is nothing to fill in for those two aspects, so
    // they count as done even for students without any part.
    RaporConfig noManual;
    RaporConfig semester2 = withManual;
    // Differs from withManual in the semester alone, so a different count between the two can only
    // come from the decision.
    semester2.semester = 2;
    // Fills every aspect except the activities and leaves the decision unset. The expected lines
    // thus show that missing activities do not keep a student from being done. The zeros for sakit
    // and alpa are entered values and count as filled, unlike an absent number.
    const auto full = [](const QString& id) {
        RaporExtra e = RaporExtra::empty(QStringLiteral("c"), id);
        e.extraScores.insert(QStringLiteral("m"), 80);
        e.sakitManual = 0;
        e.izinManual = 1;
        e.alpaManual = 0;
        e.sikap1 = e.sikap2 = e.sikap3 = QStringLiteral("x");
        e.catatan = QStringLiteral("Rajin");
        return e;
    };
    struct Case {
        const char* what;
        RaporConfig config;
        int students;
        int complete; // students with a full part; the rest have none
        // Applied to each full part before it is stored, to spoil or complete one field; left
        // empty, the part stays as full() made it.
        std::function<void(RaporExtra&)> change;
        QString expected; // done/total nilai absen aktivitas sikap catatan
    };
    // In "a blank note" two spaces do not count as text, so catatan falls to 0 and with it done,
    // while the other aspects stay at 2. In "semester 2 without a decision" each needed aspect is
    // 2 and still nobody is done; setting keputusan alone turns 0/2 into 2/2. In "four of ten" the
    // six students without a part add to the total only, giving 4/10 and four in each filled
    // aspect.
    const Case cases[] = {
        {"empty roster", withManual, 0, 0, {}, "0/0"},
        {"no manual lines, no parts", noManual, 3, 0, {}, "0/3 3 0 3 0 0"},
        {"a blank note", withManual, 2, 2, [](RaporExtra& e) { e.catatan = QStringLiteral("  "); }, "0/2 2 2 0 2 0"},
        {"semester 2 without a decision", semester2, 2, 2, {}, "0/2 2 2 0 2 2"},
        {"semester 2 with a decision", semester2, 2, 2, [](RaporExtra& e) { e.keputusan = QStringLiteral("naik"); },
         "2/2 2 2 0 2 2"},
        {"four of ten", withManual, 10, 4, {}, "4/10 4 4 0 4 4"},
        {"five of ten", withManual, 10, 5, {}, "5/10 5 5 0 5 5"},
        {"ten of ten", withManual, 10, 10, {}, "10/10 10 10 0 10 10"},
    };
    for (const Case& c : cases) {
        QList<StudentModel> roster;
        QMap<QString, RaporExtra> extras;
        // Ids run s0, s1 and so on, and the first c.complete of them get a part; the others are
        // left out of the map altogether rather than given an empty part.
        for (int i = 0; i < c.students; ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            roster << student(id);
            if (i < c.complete) {
                RaporExtra e = full(id);
                // Calling an empty std::function throws, so cases without a change are skipped
                // here.
                if (c.change)
                    c.change(e);
                extras.insert(id, e);
            }
        }
        const RaporProgress p = RaporProgress::of(c.config, roster, extras);
        QString got = QStringLiteral("%1/%2").arg(p.done).arg(p.total);
        // The order of these keys is the order of the numbers in the expected text. An empty
        // roster stops at "0/0", with no aspect read.
        for (const char* key : {"nilai", "absen", "aktivitas", "sikap", "catatan"})
            if (p.total > 0)
                got += QStringLiteral(" %1").arg(p.aspekDone.value(QString::fromLatin1(key)));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// One long walk whose steps build on each other: 7A is locked and stays locked, 8A is edited
// against it, and 7A is deleted last. Along the way it shows that a lock does not hold back the
// coordinator, who saves the locked 8A and deletes the locked 7A.
TEST_F(RaporScreensTest, TheCoordinatorLocksDeletesAndCannotSaveAConfigurationOverAnother)
{
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->configs().size(), 3);
    // The demo's locked configuration shows its lock.
    ASSERT_NE(card(QStringLiteral("8A")), nullptr);
    EXPECT_NE(card(QStringLiteral("8A"))->findChild<QWidget*>(QStringLiteral("lockedLine")), nullptr);
    // The button names what a press will do, not the present state: "Buka" on a locked card.
    EXPECT_EQ(card(QStringLiteral("8A"))->findChild<QPushButton*>(QStringLiteral("lockButton"))->text(),
              QStringLiteral("Buka"));
    QWidget* seven = card(QStringLiteral("7A"));
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->findChild<QLabel*>(QStringLiteral("progressLine"))
                    ->text()
                    .startsWith(QStringLiteral("Progress wali kelas: ")));
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_screen"));
    // Each progress bar in the colour of its share: green when complete, orange from half, red
    // below; drawn so, not only named so.
    int bars = 0;
    for (QWidget* configCard : currentPage()->findChildren<QWidget*>(QStringLiteral("configCard"))) {
        // Cards that are not on show are left out, so that the count of bars below matches the
        // list the coordinator sees.
        if (!configCard->isVisible())
            continue;
        QWidget* row = configCard->findChild<QWidget*>(QStringLiteral("progressRow"));
        ASSERT_NE(row, nullptr);
        ++bars;
        const QString line = row->findChild<QLabel*>(QStringLiteral("progressLine"))->text();
        // Takes what stands between the last bracket and the percent sign, so a line ending in
        // "(40%)" gives 40 and expects Danger; 50 gives Warning and 100 gives Success. Text
        // without a number would read as 0.
        const int pct = line.section(QLatin1Char('('), -1).section(QLatin1Char('%'), 0, 0).toInt();
        auto* bar = row->findChild<toolkit::LinearProgress*>(QStringLiteral("progressBar"));
        const toolkit::Tone tone = pct >= 100  ? toolkit::Tone::Success
                                   : pct >= 50 ? toolkit::Tone::Warning
                                               : toolkit::Tone::Danger;
        EXPECT_EQ(toolkit::toneOf(bar), tone) << line.toStdString();
        // The sampled pixel lies two from the left edge, so the filled part has to reach that far.
        // With a share near zero the pixel would show the empty track instead, and such bars are
        // checked by tone alone.
        if (bar->value() > 0.05) {
            const QColor drawn = bar->grab().toImage().pixelColor(2, bar->height() / 2);
            EXPECT_EQ(drawn.name(), toolkit::toneColors(tone).content.name()) << line.toStdString();
        }
    }
    // Without this count the loop would also pass on a list with no visible card.
    EXPECT_EQ(bars, 3);
    // "Buat Konfigurasi" is an extended floating button: its plus and its label.
    auto* create = screen->findChild<toolkit::FloatingActionButton*>(QStringLiteral("createConfigButton"));
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->isExtended());
    EXPECT_EQ(create->text(), QStringLiteral("Buat Konfigurasi"));
    // Wider than label and icon together, so neither can be cut off.
    EXPECT_GT(create->width(), create->fontMetrics().horizontalAdvance(create->text()) + create->iconSize().width());

    // Locking asks, saves by id and shows the lock; unlocking takes it off again.
    const QString sevenId = seven->property("configId").toString();
    click(seven->findChild<QPushButton*>(QStringLiteral("lockButton")));
    confirmDialog();
    EXPECT_TRUE(noticeShows(QStringLiteral("Rapor dikunci")));
    // The stored row is read only after the reload has ended, and the card is then fetched again
    // since the old pointer belongs to the earlier list.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(sql(QStringLiteral("SELECT is_locked FROM rapor_configs WHERE id = '%1'").arg(sevenId)),
              QStringLiteral("t"));
    seven = card(QStringLiteral("7A"));
    EXPECT_NE(seven->findChild<QWidget*>(QStringLiteral("lockedLine")), nullptr);
    EXPECT_EQ(seven->findChild<QPushButton*>(QStringLiteral("lockButton"))->text(), QStringLiteral("Buka"));
    // Still three rows: the lock updated the existing row and did not insert another.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM rapor_configs")), QStringLiteral("3"));

    // Editing 8A onto 7A's class, semester and year is refused before anything is written.
    const QString eightId = card(QStringLiteral("8A"))->property("configId").toString();
    // A copy of 8A as loaded, kept so its own class and year can be put back into the form after
    // the refused attempts.
    RaporConfig eight;
    for (const RaporConfig& c : screen->configs())
        if (c.id == eightId)
            eight = c;
    ts::chooseInPopup(screen, card(QStringLiteral("8A"))->findChild<QWidget*>(QStringLiteral("configMenuButton")),
                      QStringLiteral("Edit"));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<RaporConfigEditor*>(currentPage()) != nullptr; }));
    auto* editor = qobject_cast<RaporConfigEditor*>(currentPage());
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading(); }, 15000));
    // Taken before the first row is renamed. Scores entered by hand are stored under a line's key,
    // so a rename must change the name and leave the key, or those scores would lose their line.
    // The stored row is compared with this list at the end.
    const QStringList keys = [&] {
        QStringList k;
        for (const SubjectRowEdit& r : editor->rows())
            k << r.key;
        return k;
    }();
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("Quran Hadis")));
    EXPECT_EQ(editor->rows().front().name, QStringLiteral("Quran Hadis"));
    EXPECT_EQ(editor->rows().front().key, keys.front());
    auto* classBox = editor->findChild<toolkit::DropDown*>(QStringLiteral("classBox"));
    QString sevenClass;
    for (const RaporConfig& c : screen->configs())
        if (c.id == sevenId)
            sevenClass = c.classId;
    // The entry is found by the class id it carries as data, not by its label.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classBox, classBox->findData(sevenClass)));
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(
        noticeShows(QStringLiteral("Konfigurasi untuk kelas, semester dan tahun ini sudah ada — gunakan Edit")));
    // Staying on the same editor shows that the refused save neither closed nor rebuilt the form;
    // the rename made above is still in it for the later save.
    EXPECT_EQ(qobject_cast<RaporConfigEditor*>(currentPage()), editor);

    // The editor's row limit: 26 at most, the template only on an empty list.
    click(editor->findChild<QWidget*>(QStringLiteral("templateButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Hapus mapel yang sudah ada dulu untuk memakai template (26 mapel)")));
    // Fills up exactly to the limit: from 12 rows, 14 would be added. The next press is then the
    // first one over it, and the row count must stay as it was.
    ASSERT_NO_FATAL_FAILURE(addRows(editor, RaporConfigEditor::kMaxRows - int(editor->rows().size())));
    click(editor->findChild<QWidget*>(QStringLiteral("addRowButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Maksimal 26 mapel")));
    EXPECT_EQ(int(editor->rows().size()), RaporConfigEditor::kMaxRows);
    ts::saveGrab(app.get(), QStringLiteral("rapor_config_editor"));
    // Under its own class, a year that is no academic year is refused under its field, and the
    // editor stays with nothing written; a real one saves.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(classBox, classBox->findData(eight.classId)));
    auto* year = editor->findChild<toolkit::TextField*>(QStringLiteral("yearField"));
    // The year as stored before the wrong entries, to compare after each of them.
    const QString stored = sql(QStringLiteral("SELECT academic_year FROM rapor_configs WHERE id = '%1'").arg(eightId));
    // Four ways to miss the form: no number at all, one year only, two years that do not follow
    // each other, and years of two digits.
    for (const char* typed : {"abc", "2025", "2025/2027", "25/26"}) {
        SCOPED_TRACE(typed);
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(year, QString::fromLatin1(typed)));
        click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
        EXPECT_EQ(year->errorText(), "Tulis tahun ajaran seperti 2025/2026");
        EXPECT_EQ(qobject_cast<RaporConfigEditor*>(currentPage()), editor);
        EXPECT_EQ(sql(QStringLiteral("SELECT academic_year FROM rapor_configs WHERE id = '%1'").arg(eightId)), stored);
    }
    ts::saveGrab(app.get(), QStringLiteral("rapor_config_year_refused"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(year, eight.academicYear));
    // Checked before the save is pressed: typing a valid year clears the message by itself.
    EXPECT_EQ(year->errorText(), "") << "the message goes with a real year";
    // Saved: by id, the line keys kept.
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<KurikulumRaporScreen*>(currentPage()) != nullptr; }, 15000));
    EXPECT_TRUE(noticeShows(QStringLiteral("Konfigurasi tersimpan")));
    // Reads the first stored line as key and name joined by a space, so one comparison shows that
    // the new name arrived and the old key survived.
    EXPECT_EQ(sql(QStringLiteral("SELECT subjects->0->>'key' || ' ' || (subjects->0->>'name') FROM rapor_configs "
                                 "WHERE id = '%1'")
                      .arg(eightId)),
              keys.front() + QStringLiteral(" Quran Hadis"));

    // Deleting asks and takes the manual parts with it.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
    // There must be parts to begin with, otherwise the zero after the delete would prove nothing.
    const QString parts =
        sql(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE rapor_config_id = '%1'").arg(sevenId));
    EXPECT_NE(parts, QStringLiteral("0"));
    ts::chooseInPopup(screen, card(QStringLiteral("7A"))->findChild<QWidget*>(QStringLiteral("configMenuButton")),
                      QStringLiteral("Hapus"));
    confirmDialog();
    EXPECT_TRUE(noticeShows(QStringLiteral("Konfigurasi dihapus")));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE rapor_config_id = '%1'").arg(sevenId)),
              QStringLiteral("0"));
    // The notice can come before the list has been read again, so both the end of the load and the
    // shorter list are waited for.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && screen->configs().size() == 2; }, 15000));
}

// Watches one scroll position, in pixels, through a lock and an output, both of which rebuild the
// cards, and then narrows the window to check the layout.
TEST_F(RaporScreensTest, ALockAndAnOutputLeaveAScrolledListWhereTheCoordinatorHadIt)
{
    // A configuration of a later year for every class: a list far longer than the window.
    sql(QStringLiteral("INSERT INTO rapor_configs (class_id, semester, academic_year) "
                       "SELECT id, 1, '2030/2031' FROM classes"));
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    auto* list = screen->findChild<QScrollArea*>(QStringLiteral("configList"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(ts::waitUntil([&] { return bar->maximum() > 1500; })) << bar->maximum();
    // The wheel turned down the list, to a card whose buttons are in view.
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(list->viewport(), -8));
    ASSERT_TRUE(ts::waitUntil([&] { return bar->value() > 400; })) << bar->value();
    // The exact position; each later check expects this same value again.
    const int kept = bar->value();
    // True only when the whole widget lies within the visible part of the list, not just a corner
    // of it; null and hidden widgets count as not in view.
    const auto inView = [&](QWidget* w) {
        return w && w->isVisible()
               && list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint()), w->size()));
    };
    // The id outlives the reload, while the card and its buttons do not. The loop keeps the last
    // card whose lock button is in view.
    QString configId;
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("configCard")))
        if (inView(c->findChild<QPushButton*>(QStringLiteral("lockButton"))))
            configId = c->property("configId").toString();
    ASSERT_FALSE(configId.isEmpty()) << "a card's buttons in view at " << kept;
    // Finds the followed card's button again on each poll and waits until it is on, since the
    // cards drawn during the busy state have their outputs off.
    const auto button = [&](const char* name) -> QPushButton* {
        QPushButton* found = nullptr;
        ts::waitUntil([&] {
            for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("configCard")))
                if (c->isVisible() && c->property("configId").toString() == configId)
                    found = c->findChild<QPushButton*>(QString::fromLatin1(name));
            return found && found->isEnabled();
        });
        return found;
    };

    // Locking reloads every card; the list comes back where it was, the card's buttons in view.
    click(button("lockButton"));
    confirmDialog();
    EXPECT_TRUE(noticeShows(QStringLiteral("Rapor dikunci")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 15000));
    // Polled rather than read once, as the position may be set only after the new cards have been
    // laid out.
    EXPECT_TRUE(ts::waitUntil([&] { return bar->value() == kept; })) << "after the lock: " << bar->value();
    EXPECT_EQ(button("lockButton")->text(), QStringLiteral("Buka"));
    EXPECT_TRUE(inView(button("lockButton")));

    // An output under the busy dialog draws the cards anew twice; the list stays.
    click(button("rankingButton"));
    // The ranking has to be computed before its dialog offers the close button, hence the long
    // wait.
    ASSERT_NE(dialogControl(QStringLiteral("closeButton"), 60000), nullptr);
    click(inDialog(QStringLiteral("closeButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && dialog() == nullptr; }, 10000));
    EXPECT_TRUE(ts::waitUntil([&] { return bar->value() == kept; })) << "after the ranking: " << bar->value();
    EXPECT_TRUE(inView(button("rankingButton")));
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_scrolled_after_actions"));

    // On a phone's width the page does not scroll sideways: the filters stand one under the
    // other and every card's menu is in the window.
    app->resize(400, 800);
    // A resize reaches the inner layout only as events are handled; measuring before that would
    // still see the width of the 480 pixel window.
    ASSERT_TRUE(ts::waitUntil([&] { return list->viewport()->width() < 400; }));
    EXPECT_TRUE(ts::waitUntil([&] { return list->horizontalScrollBar()->maximum() == 0; }))
        << list->horizontalScrollBar()->maximum();
    for (QWidget* menu : screen->findChildren<QWidget*>(QStringLiteral("configMenuButton")))
        if (menu->isVisible())
            EXPECT_LE(menu->mapTo(list->viewport(), QPoint(menu->width(), 0)).x(), list->viewport()->width());
    QWidget* filters = screen->findChild<QWidget*>(QStringLiteral("filterBar"));
    ASSERT_NE(filters, nullptr);
    const QWidget* yearFilter = filters->findChild<QWidget*>(QStringLiteral("yearFilter"));
    const QWidget* gradeFilter = filters->findChild<QWidget*>(QStringLiteral("gradeFilter"));
    ASSERT_TRUE(yearFilter && gradeFilter);
    EXPECT_GT(gradeFilter->y(), yearFilter->y()) << "the filters stand one under the other";
    ts::scrollIntoView(filters);
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_phone"));
}

// The screen keeps showing the row as first loaded while a second session changes it. Locking from
// that old card must set the lock alone and not write the old lines and place back over the newer
// ones.
TEST_F(RaporScreensTest, LockingKeepsWhatAnotherCoordinatorChangedAfterTheScreenLoaded)
{
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* seven = card(QStringLiteral("7A"));
    ASSERT_NE(seven, nullptr);
    const QString sevenId = seven->property("configId").toString();

    // A second coordinator adds a line and moves the place while this screen shows the old row.
    ts::createStaff(localbase(), QStringLiteral("kurikulum2@sekolah.test"), QStringLiteral("Koordinator Kedua"),
                    QStringLiteral("kurikulum"));
    // Holds the second coordinator's session apart from the app's. Being declared before the
    // client, it is destroyed after it.
    platform::MemoryCredentialStore store;
    const std::unique_ptr<supabase::SupabaseClient> other =
        ts::signedInClient(localbase(), store, QStringLiteral("kurikulum2@sekolah.test"));
    RaporService theirs(*other);
    // Read afresh through the second session, so the change is made to the stored row and not to
    // the first screen's copy.
    RaporConfig changed;
    for (const RaporConfig& c : ts::waitFor(theirs.getConfigs()))
        if (c.id == sevenId)
            changed = c;
    ASSERT_EQ(changed.id, sevenId);
    changed.subjects << RaporSubjectRow{QStringLiteral("tambahan"), std::nullopt, QStringLiteral("Khat")};
    changed.tempatRapor = QStringLiteral("Padangsidimpuan");
    // Waited for, so the change is in the database before the lock is pressed on the old card.
    ts::waitFor(theirs.saveConfig(changed, QString()));

    click(seven->findChild<QPushButton*>(QStringLiteral("lockButton")));
    confirmDialog();
    EXPECT_TRUE(noticeShows(QStringLiteral("Rapor dikunci")));
    // Four facts in one text: the lock, the place, the number of lines, and whether the added line
    // is among them. The jsonb containment test ignores the line's position and its other fields.
    // The expected count comes from the changed copy, so it includes the extra line.
    EXPECT_EQ(sql(QStringLiteral("SELECT concat_ws('|', is_locked, tempat_rapor, jsonb_array_length(subjects), "
                                 "subjects @> '[{\"key\": \"tambahan\", \"name\": \"Khat\"}]') FROM rapor_configs "
                                 "WHERE id = '%1'")
                      .arg(sevenId)),
              QStringLiteral("t|Padangsidimpuan|%1|t").arg(changed.subjects.size()));
}

// Takes the class outputs in turn on one screen. Each step waits until the screen is no longer
// busy before the next begins, because the output buttons are off during that time.
TEST_F(RaporScreensTest, TheCoordinatorRanksAClassPrintsItsCardsAndIsStoppedByMissingDecisions)
{
    QTemporaryDir home;
    // Sends the app's folders into the temporary directory. It is declared after it, so the
    // override ends before the directory is removed.
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    // Records which files the app asks to open, so the test can check them by path.
    platform::ScopedOverride<platform::RecordingOpener> opener;
    // 12A's configuration becomes a semester-2 one in which nobody has a decision yet.
    sql(QStringLiteral("UPDATE rapor_extras SET keputusan = NULL; UPDATE rapor_configs SET semester = 2 "
                       "WHERE class_id = (SELECT id FROM classes WHERE name = '12A')"));
    // With no decision left, everyone in 12A is missing one, so this count is the number the
    // refusal has to name.
    const QString twelveRoster =
        sql(QStringLiteral("SELECT count(*) FROM students s JOIN classes c ON c.id = s.class_id WHERE c.name = '12A' "
                           ""));
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QWidget* seven = card(QStringLiteral("7A"));
    ASSERT_NE(seven, nullptr);

    // The ranking: averages from high to low, "-" only at the end, ranks 1, 2, 3 … without ties.
    click(seven->findChild<QPushButton*>(QStringLiteral("rankingButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("closeButton")) != nullptr; }, 30000));
    ASSERT_NE(dialogControl(QStringLiteral("closeButton")), nullptr);
    EXPECT_TRUE(screen->isBusy());
    // Kept to compare by identity later: the same dialog must still be in front after the second
    // output is tried.
    QDialog* ranking = dialog();
    EXPECT_EQ(ranking->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Peringkat Rapor — 7A"));
    QList<double> averages;
    int rows = 0;
    for (QLabel* cell : ranking->findChildren<QLabel*>(QStringLiteral("rankingCell"))) {
        // Column 0 holds the rank and must equal the row plus one, so the first row reads "1" and
        // equal averages still get different ranks.
        if (cell->property("column").toInt() == 0)
            EXPECT_EQ(cell->text(), QString::number(cell->property("row").toInt() + 1));
        if (cell->property("column").toInt() == 2) {
            ++rows;
            // A missing average becomes -1, below any real one, so the single descending check
            // also proves that "-" stands only at the end: 88.5, 80 and "-" turn into 88.5, 80,
            // -1.
            averages << (cell->text() == QStringLiteral("-") ? -1 : cell->text().toDouble());
        }
    }
    // Every student of the class has a row, those without an average included. The count is used
    // again for the pages of the class PDF.
    EXPECT_EQ(QString::number(rows), sql(QStringLiteral("SELECT count(*) FROM students s JOIN classes c ON "
                                                        "c.id = s.class_id WHERE c.name = '7A'")));
    EXPECT_TRUE(std::is_sorted(averages.begin(), averages.end(), std::greater<double>()));
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_ranking"));
    // A second output while busy does nothing; closing the result closes the busy dialog too.
    // (the cards are drawn afresh when the busy state changes)
    auto* pdfButton = card(QStringLiteral("7A"))->findChild<QPushButton*>(QStringLiteral("pdfButton"));
    EXPECT_FALSE(pdfButton->isEnabled());
    ts::click(pdfButton, 0, false); // the press a user gives the greyed button
    ts::settle(50);                 // the second output does not start while the first is busy
    EXPECT_EQ(dialog(), ranking);
    EXPECT_TRUE(screen->isBusy());
    click(inDialog(QStringLiteral("closeButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && dialog() == nullptr; }, 10000));
    EXPECT_EQ(qobject_cast<KurikulumRaporScreen*>(currentPage()), screen);

    // The top three of this term: the classes by grade, three students each, from the ranking's head.
    click(currentPage()->findChild<QWidget*>(QStringLiteral("top3Button")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("top3Class")) != nullptr; }, 60000));
    ASSERT_NE(dialogControl(QStringLiteral("top3Class")), nullptr);
    QStringList classes;
    for (QLabel* label : dialog()->findChildren<QLabel*>(QStringLiteral("top3Class")))
        classes << label->text();
    EXPECT_EQ(classes, QStringList({"7A", "8A"})); // 12A is a semester-2 configuration now
    // One table for each class named above.
    EXPECT_EQ(dialog()->findChildren<QWidget*>(QStringLiteral("rankingTable")).size(), 2);
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_top3"));
    click(inDialog(QStringLiteral("closeButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && dialog() == nullptr; }, 10000));

    // Semester 2 without decisions: no PDF, and the count named.
    click(card(QStringLiteral("12A"))->findChild<QPushButton*>(QStringLiteral("pdfButton")));
    EXPECT_TRUE(
        noticeShows(QStringLiteral("Wajib keputusan (genap): %1 siswa belum dipilih wali kelas").arg(twelveRoster)));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 10000));

    // 7A's class PDF, one page per student, saved under its safe name (from the card drawn afresh
    // when the busy state ended).
    click(output(QStringLiteral("7A"), "pdfButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 60000));
    click(inDialog(QStringLiteral("action_save")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    // Should 7A be absent this yields an empty configuration, and the file name built from it
    // would then not be found below.
    const RaporConfig sevenConfig = [&] {
        for (const RaporConfig& c : screen->configs())
            if (c.className == QStringLiteral("7A"))
                return c;
        return RaporConfig();
    }();
    // The slash of the academic year would split the path, so it becomes a hyphen: semester 1 of
    // 2025/2026 gives Rapor_7A_S1_2025-2026.pdf.
    const QString name = QStringLiteral("Rapor_7A_S%1_%2.pdf")
                             .arg(sevenConfig.semester)
                             .arg(QString(sevenConfig.academicYear).replace(QLatin1Char('/'), QLatin1Char('-')));
    QFile file(QDir(folders->documents()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // The folder the screenshot went to, passed on to the PDF read-back so its output lands beside
    // it.
    const QString shots =
        QFileInfo(ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_pdf_saved"))).absolutePath();
    const ts::PdfReadBack pdf = ts::readBack(file.readAll(), shots, QStringLiteral("kurikulum_rapor_class"));
    EXPECT_EQ(QString::number(pdf.pages), QString::number(rows));
    // The class comes A to Z, as the homeroom teacher's screen lists and prints it (the roster is
    // read Z to A): the pages, the ledger's rows and the workbook's rows alike.
    const QStringList sevenNames = rapor_tests::listedOrder(
        sql(QStringLiteral("SELECT string_agg(s.full_name, '|') FROM students s JOIN classes c ON c.id = s.class_id "
                           "WHERE c.name = '7A'"))
            .split(QLatin1Char('|')));
    EXPECT_EQ(rapor_tests::namesInReadingOrder(pdf.text, sevenNames), sevenNames);
    // The ledger of the same class, saved beside it, once the list is drawn again.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && !screen->isLoading(); }, 20000));
    click(output(QStringLiteral("7A"), "leggerButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 60000));
    click(inDialog(QStringLiteral("action_save")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    // Dropping the six characters of "Rapor_" leaves the shared tail, as in
    // Legger_7A_S1_2025-2026.pdf.
    QFile ledger(QDir(folders->documents()).filePath(QStringLiteral("Legger_") + name.mid(6)));
    ASSERT_TRUE(ledger.open(QIODevice::ReadOnly)) << ledger.fileName().toStdString();
    const ts::PdfReadBack ledgerBack = ts::readBack(ledger.readAll(), shots, QStringLiteral("kurikulum_rapor_legger"));
    // A ledger is a table of the class and not a page per student, so only its presence is fixed
    // here; the names check its content.
    EXPECT_GE(ledgerBack.pages, 1);
    EXPECT_EQ(rapor_tests::namesInReadingOrder(ledgerBack.text, sevenNames), sevenNames);

    // The recap workbook of 7A, written into the documents folder and opened.
    click(output(QStringLiteral("7A"), "excelButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Excel tersimpan & dibuka"), 60000));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    ts::saveGrab(app.get(), QStringLiteral("kurikulum_rapor_excel"));
    const QString year = QString(sevenConfig.academicYear).replace(QLatin1Char('/'), QLatin1Char('-'));
    // The workbook's name is in lower case, unlike the PDFs: rapor_7a_s1_2025-2026.xlsx.
    const QString recapPath =
        QDir(folders->documents()).filePath(QStringLiteral("rapor_7a_s%1_%2.xlsx").arg(sevenConfig.semester).arg(year));
    // The list holds the workbook alone, so the two PDFs saved before it were not opened.
    EXPECT_EQ(opener->openedFiles(), QStringList({recapPath}));
    QFile recapFile(recapPath);
    ASSERT_TRUE(recapFile.open(QIODevice::ReadOnly));
    const xlsx::WorkbookReader recap(recapFile.readAll());
    ASSERT_EQ(recap.sheetNames(), QStringList({"Rapor"}));
    const xlsx::Sheet sheet = recap.sheet(0);
    EXPECT_EQ(
        sheet.displayText(0, 0),
        QStringLiteral("REKAP RAPOR — 7A • Semester %1 • %2").arg(sevenConfig.semester).arg(sevenConfig.academicYear));
    EXPECT_EQ(rapor_tests::recapNames(recapPath), sevenNames);
    // Semester 2 without decisions still has its workbook; a workbook held open names itself.
    click(output(QStringLiteral("12A"), "excelButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Excel tersimpan & dibuka"), 60000));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    EXPECT_EQ(opener->openedFiles().size(), 2);
    QString twelveYear;
    for (const RaporConfig& c : screen->configs())
        if (c.className == QStringLiteral("12A"))
            twelveYear = QString(c.academicYear).replace(QLatin1Char('/'), QLatin1Char('-'));
    // Only the end of the path is compared; "_s2_" confirms that the semester set in the database
    // at the start reached the file name.
    EXPECT_TRUE(opener->openedFiles().last().endsWith(QStringLiteral("/rapor_12a_s2_") + twelveYear + ".xlsx"));
    ASSERT_TRUE(recapFile.remove());
    // A folder under the workbook's name makes the write fail as a file held open would, without
    // needing another program. The old file has to be removed first to free the name.
    ASSERT_TRUE(QDir(folders->documents()).mkdir(QFileInfo(recapPath).fileName()));
    click(output(QStringLiteral("7A"), "excelButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Gagal: File \"") + QFileInfo(recapPath).fileName()
                                + QStringLiteral("\" sedang terbuka — tutup file Excel tersebut terlebih dahulu lalu "
                                                 "unduh ulang."),
                            60000));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
    // Still two: a workbook that could not be written is not opened either.
    EXPECT_EQ(opener->openedFiles().size(), 2);

    // Called directly with a class name containing spaces, which the demo's classes lack: they
    // become underscores, and the slash in the year a hyphen.
    EXPECT_EQ(KurikulumRaporScreen::outputFileName(QStringLiteral("Legger_"),
                                                   [] {
                                                       RaporConfig c;
                                                       c.className = QStringLiteral("XII IPA 1");
                                                       c.semester = 2;
                                                       c.academicYear = QStringLiteral("2024/2025");
                                                       return c;
                                                   }()),
              QStringLiteral("Legger_XII_IPA_1_S2_2024-2025.pdf"));
}

namespace {

// A translation service on the loopback that answers "<q>-ar" after `delayMs`, and records each q.
class TranslationStandIn {
public:
    TranslationStandIn()
    {
        // No port is given, so the system picks a free one; it is known only after listen, which
        // is why the address is published at the end of the constructor.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The second word of the request line is the target: from "GET /?q=Fiqih
                    // HTTP/1.1" it is "/?q=Fiqih". value(1) gives an empty text instead of failing
                    // when there is no such word.
                    const QUrl target(QString::fromLatin1(request.split(' ').value(1)));
                    const QString q = QUrlQuery(target).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
                    // Noted on arrival, while `answered` is filled only once the reply is written.
                    // Between the two a test knows that a request is under way and can act at that
                    // moment.
                    asked << q;
                    QJsonObject data;
                    data.insert(QStringLiteral("translatedText"), QString(q + QStringLiteral("-ar")));
                    QJsonObject reply;
                    reply.insert(QStringLiteral("responseStatus"), 200);
                    reply.insert(QStringLiteral("responseData"), data);
                    const QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
                    // The delay is read when the request comes in, so changing delayMs affects
                    // later requests only. With the socket as context the timer is dropped if the
                    // socket goes first, and the reply never touches a deleted one.
                    QTimer::singleShot(delayMs, socket, [this, socket, body, q] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                        socket->disconnectFromHost();
                        // Says that the reply was handed over, not that the app has read it; tests
                        // let the event loop run a little longer before they check what is shown.
                        answered << q;
                    });
                });
            }
        });
        // Has to be set before the editor asks for a translation, so the test creates this object
        // ahead of opening the screen.
        qputenv("WIRAMANI_TRANSLATE_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()).toLatin1());
    }
    // Otherwise later tests in the same process would be pointed at a port nobody listens on.
    ~TranslationStandIn() { qunsetenv("WIRAMANI_TRANSLATE_URL"); }

    QTcpServer server;
    QStringList asked, answered;
    int delayMs = 0;
};

} // namespace

// The right to read is taken away only once the list screen is up, so the failure falls on the
// editor's own load and not on the way there.
TEST_F(RaporScreensTest, AFailedReadOfTheEditorShowsItsReasonNotAnEmptyFormAndTheRetryFillsIt)
{
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    sql(QStringLiteral("REVOKE SELECT ON subjects FROM authenticated"));
    click(screen->findChild<QWidget*>(QStringLiteral("createConfigButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<RaporConfigEditor*>(currentPage()) != nullptr; }));
    auto* editor = qobject_cast<RaporConfigEditor*>(currentPage());
    const QString failure = ts::waitForLoadError(editor);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat data: "))) << failure.toStdString();
    EXPECT_FALSE(editor->isLoading());
    // The form stays hidden, so an unread class list cannot be taken for an empty one.
    EXPECT_FALSE(editor->findChild<QWidget*>(QStringLiteral("classBox"))->isVisible());
    // The title bar's save sends nothing from the form that was not read.
    click(editor->findChild<QWidget*>(QStringLiteral("saveAction")));
    EXPECT_FALSE(editor->isSaving());
    EXPECT_EQ(qobject_cast<RaporConfigEditor*>(currentPage()), editor);
    QWidget* retry = ts::shownRetryButton(editor);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), QStringLiteral("Coba Lagi"));

    sql(QStringLiteral("GRANT SELECT ON subjects TO authenticated"));
    click(retry);
    // Both conditions are needed: the load has ended, and it ended without offering the retry
    // again.
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading() && ts::shownRetryButton(editor) == nullptr; }));
    auto* classBox = editor->findChild<toolkit::DropDown*>(QStringLiteral("classBox"));
    ASSERT_TRUE(ts::waitUntil([&] { return classBox->isVisible(); }));
    EXPECT_GT(classBox->count(), 0);
}

TEST_F(RaporScreensTest, OnlineSuggestionsWaitForAPauseAndOutdatedAnswersAreDropped)
{
    TranslationStandIn standIn;
    KurikulumRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QWidget*>(QStringLiteral("createConfigButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<RaporConfigEditor*>(currentPage()) != nullptr; }));
    auto* editor = qobject_cast<RaporConfigEditor*>(currentPage());
    ASSERT_TRUE(ts::waitUntil([&] { return !editor->isLoading(); }, 15000));
    ASSERT_NO_FATAL_FAILURE(addRows(editor, 1));
    ASSERT_NO_FATAL_FAILURE(ts::toggleTo(editor->findChild<QAbstractButton*>(QStringLiteral("onlineSwitch")), true));
    // The switch is kept in the settings and not just in this editor.
    EXPECT_EQ(platform::Services::settings().getBool(QStringLiteral("rapor_arabic_online")), true);

    // Typing letter by letter sends one request, for the whole word.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("Fiqih")));
    ASSERT_TRUE(ts::waitUntil([&] { return editor->suggestion(0) == QStringLiteral("Fiqih-ar"); }, 10000));
    // Exactly one entry: the partial words typed on the way were never sent.
    EXPECT_EQ(standIn.asked, QStringList{QStringLiteral("Fiqih")});
    auto* online = editor->findChild<QLabel*>(QStringLiteral("rowOnline"));
    EXPECT_EQ(online->text(),
              ArabicRapor::latinLabelFirst(QStringLiteral("Arab online: "), QStringLiteral("Fiqih-ar")));

    // A name changed while its request is under way: that answer is never shown.
    standIn.delayMs = 700;
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("Nahwu")));
    // Two by now: "Fiqih" and "Nahwu". The wait makes sure the request has really left before the
    // name is changed.
    ASSERT_TRUE(ts::waitUntil([&] { return standIn.asked.size() == 2; }, 5000));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("Sharaf")));
    ASSERT_TRUE(ts::waitUntil([&] { return standIn.answered.contains(QStringLiteral("Nahwu")); }, 5000));
    ts::settle(100); // the stale answer for "Nahwu" is not shown
    // Neither the old "Fiqih-ar" nor the late "Nahwu-ar" may stand here. "Sharaf" was asked later
    // and is held back for the same 700 ms, so its own answer is still to come.
    EXPECT_EQ(editor->suggestion(0), std::nullopt);
    ASSERT_TRUE(ts::waitUntil([&] { return editor->suggestion(0) == QStringLiteral("Sharaf-ar"); }, 10000));

    // Switched off while a request is under way: its answer is dropped and no line shows.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("Tajwid")));
    // The fourth after "Fiqih", "Nahwu" and "Sharaf".
    ASSERT_TRUE(ts::waitUntil([&] { return standIn.asked.size() == 4; }, 5000));
    ASSERT_NO_FATAL_FAILURE(ts::toggleTo(editor->findChild<QAbstractButton*>(QStringLiteral("onlineSwitch")), false));
    ASSERT_TRUE(ts::waitUntil([&] { return standIn.answered.contains(QStringLiteral("Tajwid")); }, 5000));
    ts::settle(150); // the answer that came after switching off is not shown
    EXPECT_EQ(editor->suggestion(0), std::nullopt);
    EXPECT_TRUE(online->isHidden());
    EXPECT_EQ(platform::Services::settings().getBool(QStringLiteral("rapor_arabic_online")), false);
    // The built-in Arabic name does not depend on the switch and remains after the online line has
    // gone.
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("rowArab"))->text(),
              ArabicRapor::latinLabelFirst(QStringLiteral("Arab: "),
                                           ArabicRapor::arabicSubjectName(QStringLiteral("Tajwid"))));
    // The Latin label stays first on the right-to-left line: "Arab:" and then the Arabic.
    EXPECT_TRUE(
        rapor_tests::readsLabelFirst(editor->findChild<QLabel*>(QStringLiteral("rowArab")), QStringLiteral("Arab:")));
    ts::saveGrab(app.get(), QStringLiteral("rapor_config_editor_rows"));

    // A new configuration needs a profile, a date and a place; blank rows are not a subject.
    ASSERT_NO_FATAL_FAILURE(addRows(editor, 1));
    // The first row still reads "Tajwid", so no subject is asked for, although the second row is
    // blank. Once the first is reduced to spaces as well, the same message gains its fourth point.
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(
        noticeShows(QStringLiteral("Lengkapi dulu:\n• Pilih profil\n• Pilih tanggal rapor\n• Isi tempat terbit")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowNameField(editor, 0), QStringLiteral("  ")));
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n• Pilih profil\n• Pilih tanggal rapor\n• Isi tempat "
                                           "terbit\n• Tambahkan minimal satu mapel")));

    // A copy only into an empty editor; it takes the source's lines under new keys, never its class.
    click(editor->findChild<QWidget*>(QStringLiteral("copyButton")));
    EXPECT_TRUE(noticeShows(
        QStringLiteral("Kosongkan dulu isian (mapel, aktivitas, profil, tanggal & tempat) sebelum salin konfigurasi")));
    // The rows must all go before a copy is allowed; the button is looked up anew each time
    // because it disappears with its row.
    while (!editor->rows().empty())
        click(editor->findChild<QWidget*>(QStringLiteral("deleteRowButton")));
    const QVariant classBefore = editor->findChild<toolkit::DropDown*>(QStringLiteral("classBox"))->currentData();
    click(editor->findChild<QWidget*>(QStringLiteral("copyButton")));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    ASSERT_NE(dialogControl(QStringLiteral("copyCandidate")), nullptr);
    QList<QPushButton*> candidates = dialog()->findChildren<QPushButton*>(QStringLiteral("copyCandidate"));
    ASSERT_EQ(candidates.size(), 3);
    QPushButton* twelve = nullptr;
    // Matched with the separator after the class name, as the buttons also carry further text.
    for (QPushButton* c : candidates)
        if (c->text().startsWith(QStringLiteral("12A • ")))
            twelve = c;
    ASSERT_NE(twelve, nullptr);
    click(twelve);
    // Only the beginning is compared; what follows the last comma is left open.
    EXPECT_TRUE(ts::waitUntil([&] {
        return notice().startsWith(QStringLiteral("Konfigurasi disalin dari 12A — 12 mapel, "
                                                  "2 aktivitas, profil, titimangsa, "));
    }));
    ASSERT_EQ(int(editor->rows().size()), 12);
    // The prefix marks keys made by the editor, so the copied lines share no key with the
    // source's.
    for (const SubjectRowEdit& r : editor->rows())
        EXPECT_TRUE(r.key.startsWith(QStringLiteral("r_"))) << r.key.toStdString();
    EXPECT_EQ(editor->findChild<toolkit::DropDown*>(QStringLiteral("classBox"))->currentData(), classBefore);
}

// Covers the two kinds of failed load: with nothing to show yet, the reason and a retry take the
// place of the list; with a list already there, it stays and the failure is only a notice.
TEST_F(RaporScreensTest, AFailedFirstLoadShowsItsReasonNotTheEmptyStateAndTheRetryShowsTheList)
{
    KurikulumRaporScreen* shown = openScreen();
    ASSERT_NE(shown, nullptr);
    sql(QStringLiteral("REVOKE SELECT ON rapor_configs FROM authenticated"));
    // Puts a second screen over the loaded one, so its very first read meets the refusal.
    navigator()->pushNamed(AppRoutes::kurikulumRapor);
    auto* screen = qobject_cast<KurikulumRaporScreen*>(currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    // An empty state would claim that there are no configurations, when in truth they could not be
    // read.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("emptyText"))->isVisible());
    QWidget* retry = ts::shownRetryAtBothSizes(screenWindow(), screen, QStringLiteral("rapor_coordinator_failed"));
    ASSERT_NE(retry, nullptr);

    sql(QStringLiteral("GRANT SELECT ON rapor_configs TO authenticated"));
    click(retry);
    // card() looks in the page on top, so this waits for the new screen's list and not the one
    // beneath it.
    ASSERT_NE(card(QStringLiteral("7A")), nullptr);
    EXPECT_FALSE(screen->configs().isEmpty());
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);

    // A refused reload (F5) is its notice over the list kept.
    sql(QStringLiteral("REVOKE SELECT ON rapor_configs FROM authenticated"));
    // Counted before the key press, so the wait below is met by the reload it starts and not by
    // the load that has already ended.
    const int begun = ts::loadsBegun(screen);
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(screen->findChild<QWidget*>(QStringLiteral("configList")), Qt::Key_F5));
    ASSERT_TRUE(ts::waitForLoadAfter(screen, begun));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }))
        << notice().toStdString();
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_NE(card(QStringLiteral("7A")), nullptr);
    sql(QStringLiteral("GRANT SELECT ON rapor_configs TO authenticated"));
}
