// The budget screens offscreen on a small fund: the headmaster's list with its three cascading
// filters, the budget form (blank stage, emptied year, grouped amount, plain digits on edit), the
// delete of a budget with its lines and the refused delete of another headmaster's budget; the plan
// view grouped by category name with "Lainnya" last, a quantity of 2.5 shown and kept as "2,5"
// through an edit, quantities typed with the Indonesian comma ("1,5"), a unit no
// longer listed kept, a refused line edit reported, the group delete in one write, the line edit,
// a category's new rows and its replacing rows each refused with the dialog kept over what was
// typed and then stored (on a phone's and a laptop's window), and lines of a budget no longer open
// dropped; the administrator's year filter, detail, headmaster choice (a stored
// headmaster no longer offered stays) and delete; the headmaster's template browser (level and
// class chips with their menus, each narrowing the other, a search applied on Enter, every ticked
// item listed and added once, the add button off mid-run, a refused insert keeping the ticks); both
// roles signed in through the login form; and the demo school's budgets as the seed lays them.
#include "config/routes.h"
#include "providers/auth_provider.h"
#include "purnama_app.h"
#include "screens/admin/admin_bos_anggaran_screen.h"
#include "screens/admin/admin_bos_template_screen.h"
#include "screens/admin/admin_bos_vocabulary_dialogs.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_dialogs.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_screen.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_template_screen.h"
#include "screens/shared/bos_rekap_total_screen.h"
#include "services/bos_service.h"

#include "app_support/layout_checks.h"
#include "app_support/open_drawer.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/sign_in.h"
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"
#include "widgets/search_field.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Fixed ids, so the tests can look cards up by their "kategoriId" property and name the category
// in SQL. "Buku" has code 1 and "Alat Tulis" code 2: sorted by name the second comes first, sorted
// by code the first does, so a group list shows which of the two orders it follows.
const QString kBuku = QStringLiteral("0b000000-0000-4000-8000-0000000000b1");
const QString kAlat = QStringLiteral("0b000000-0000-4000-8000-0000000000b2");

// The fixture behind the screen tests, and the base of the laptop and template browser fixtures. A
// test lays its rows with `budget` and `line` straight in the database, opens a screen with
// `open`, works it through real clicks and keys, and then reads the outcome from three sides: the
// widgets, the screen's own lists and the stored rows through `sql`. The two headmasters, two
// categories and two units of `prepare` are there before each test body runs.
class BosScreensTest : public ts::ScreenTest<localbase::testing::LocalbaseTest> {
protected:
    // The base's preparation comes first, then the staff, whose ids the budgets refer to. The
    // units are just "Buah" and "Rim"; tests use "Lusin", "Pak" or "Kotak" where a unit outside
    // the list is wanted, so adding one of those here would take the point out of such tests.
    void prepare() override
    {
        ScreenTest::prepare();
        m_head = ts::createStaff(localbase(), QStringLiteral("km@t.id"), QStringLiteral("Pak Kepala"),
                                 QStringLiteral("kepala_madrasah"));
        m_other = ts::createStaff(localbase(), QStringLiteral("km2@t.id"), QStringLiteral("Bu Kepala"),
                                  QStringLiteral("kepala_madrasah"));
        ts::createStaff(localbase(), QStringLiteral("admin@t.id"), QStringLiteral("Admin"), QStringLiteral("admin"));
        exec(QStringLiteral(
                 "INSERT INTO bos_kategori (id, code, name) VALUES ('%1', '1', 'Buku'), ('%2', '2', 'Alat Tulis');"
                 "INSERT INTO bos_satuan (name) VALUES ('Buah'), ('Rim');")
                 .arg(kBuku, kAlat));
    }
    // Gives one value as text. To compare several columns or rows at once, the callers join
    // columns with '|' and rows with string_agg and ';'. An aggregate over no rows is null, so
    // queries that may find nothing wrap it in coalesce and compare with '' or '-'.
    QString sql(const QString& text) { return localbase().db().scalar(text); }
    // Runs beside the signed-in client, on the test server's own database handle, so it can still
    // write, grant and revoke while the app's role is refused. One text may hold several
    // statements separated by ';', as `prepare` does.
    void exec(const QString& text) { localbase().db().exec(text); }
    // Stores a budget and returns its id for `line` and for later queries. An empty `head` becomes
    // NULL, a budget without a headmaster; otherwise the id is quoted. The amount goes in as a
    // whole number, so a fraction passed here would be cut. No creator is set.
    QString budget(const QString& tingkat, int tahun, const QString& tahap, double nominal, const QString& head)
    {
        return sql(
            QStringLiteral("INSERT INTO bos_anggaran (tingkat, tahun, tahap, nominal, kepala_madrasah_id) VALUES "
                           "('%1', %2, '%3', %4, %5) RETURNING id")
                .arg(tingkat)
                .arg(tahun)
                .arg(tahap)
                .arg(qint64(nominal))
                .arg(head.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + head + QLatin1Char('\'')));
    }
    // Adds one plan line to a budget. The first `arg` call fills %1 and %2 together and each later
    // call fills the lowest number left, so the order of the calls must follow the order of the
    // columns. Without a category the line is stored with NULL and shows under "Lainnya".
    void line(const QString& anggaranId, const QString& name, double jumlah, const QString& satuan, double harga,
              const QString& kategori = QString())
    {
        exec(QStringLiteral(
                 "INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan, "
                 "kategori_id) VALUES ('%1', '%2', %3, '%4', %5, %6)")
                 .arg(anggaranId, name)
                 .arg(jumlah)
                 .arg(satuan)
                 .arg(harga)
                 .arg(kategori.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + kategori + QLatin1Char('\'')));
    }
    // Signs in, pushes the route and waits until the first load has ended, whether it succeeded or
    // failed. It reports with EXPECT because a function that returns a value cannot use ASSERT;
    // when the page is of another type it returns null after the wait runs out, so the caller has
    // to assert the pointer before using it.
    template <typename Screen> Screen* open(const QString& email, const QString& route)
    {
        signIn(email, QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(route);
        auto* screen = qobject_cast<Screen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(ts::waitUntil([&] { return screen && !screen->isLoading(); }, 8000));
        return screen;
    }
    // Reads the entries in list order, so a comparison checks the order and the leading "all"
    // entry as well as the contents.
    static QStringList choices(toolkit::DropDown* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->comboBox()->itemText(i);
        return texts;
    }
    // Looks for the entry before choosing it, so a missing one fails with its text in the message.
    // A failed ASSERT leaves this helper and not the test; a caller that must stop as well wraps
    // the call in ASSERT_NO_FATAL_FAILURE.
    static void choose(toolkit::DropDown* box, const QString& text)
    {
        ASSERT_GE(box->comboBox()->findText(text), 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(box, text));
    }
    // The visible texts of the labels named `name`, top to bottom.
    static QStringList texts(QWidget* root, const QString& name)
    {
        // The labels are found in tree order, which need not be the order on the screen. Their
        // heights are therefore mapped into `root` and sorted, so that expected lists can be
        // written as a reader sees them.
        QList<QLabel*> labels = root->findChildren<QLabel*>(name);
        std::sort(labels.begin(), labels.end(),
                  [root](QLabel* a, QLabel* b) { return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y(); });
        QStringList shown;
        // `isVisibleTo` leaves out labels hidden somewhere below `root`, such as those of a closed
        // part, without asking whether the window itself is on the screen.
        for (QLabel* label : labels)
            if (label->isVisibleTo(root))
                shown << label->text();
        return shown;
    }
    // Takes the result of `card` directly: when no card has the title, the null is reported here
    // instead of being followed. The entry is clicked in the menu that the button opens, and a
    // dialog the entry leads to has to be awaited by the caller.
    void chooseInMenu(QWidget* card, const QString& menuButton, const QString& entry)
    {
        ASSERT_NE(card, nullptr);
        click(card->findChild<QWidget*>(menuButton));
        ASSERT_NO_FATAL_FAILURE(ts::clickMenuEntry(entry));
    }
    // Finds a card by the exact text of one of the labels in it, not just its title label. Hidden
    // cards are passed over. The pointer is good until the list is drawn anew, so after a reload
    // call this again instead of keeping the result.
    QWidget* card(QWidget* screen, const QString& cardName, const QString& title)
    {
        for (QWidget* c : screen->findChildren<QWidget*>(cardName))
            for (QLabel* l : c->findChildren<QLabel*>())
                if (l->text() == title && c->isVisible())
                    return c;
        return nullptr;
    }
    // Sends real key presses, so whatever the field does while typing (grouping an amount,
    // dropping letters, capitals) takes part in the test. The Backspace clears the selection
    // first; with an empty `text` no further key is sent and the field is left empty, which is how
    // the tests blank a field.
    void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Opens every group of the plan (each opening draws the plan anew).
    void expandAll(QWidget* screen)
    {
        // The buttons are collected afresh in each round because an opening replaces them. The
        // bound of ten rounds ends the loop when a group refuses to open; a plan with more than
        // ten groups would need a higher one.
        for (int round = 0; round < 10; ++round) {
            QWidget* closed = nullptr;
            for (QWidget* button : screen->findChildren<QWidget*>("expandGroupButton"))
                if (button->toolTip() == "Buka" && button->isVisible())
                    closed = button;
            if (!closed)
                return;
            // The clicked button may be deleted with the old drawing or live on with another
            // tooltip. The guarded pointer turns null in the first case, and the wait accepts
            // both. Without it the next round could find the same stale button and click it again.
            const QPointer<QWidget> opened(closed);
            click(closed);
            ASSERT_TRUE(ts::waitUntil([&] { return !opened || opened->toolTip() != "Buka"; }));
        }
    }
    // Looks in the dialog that is open at the moment of the call, so the same name may reach
    // another field after a dialog has changed. The field has to exist; there is no null check on
    // the way to its line edit.
    QLineEdit* dialogField(const QString& name) { return inDialog<toolkit::TextField>(name)->lineEdit(); }
    // The first widget named `name` inside `root` whose property `property` reads `value`; none when
    // no such widget is there.
    static QWidget* childWith(QWidget* root, const QString& name, const char* property, const QString& value)
    {
        // Properties are compared as text, and a property that is not set reads as empty, so an
        // empty `value` would also match widgets that do not carry the property. Visibility is not
        // looked at.
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (w->property(property).toString() == value)
                return w;
        return nullptr;
    }
    // The plan's row of the line titled `title`; none when it is not drawn.
    static QWidget* lineRowOf(QWidget* screen, const QString& title)
    {
        // Lines exist as widgets only in groups that are open, so callers run `expandAll` first.
        // The pointer goes stale as soon as the plan is drawn again.
        for (QWidget* row : screen->findChildren<QWidget*>("lineRow"))
            if (row->findChild<QLabel*>("lineTitle")->text() == title)
                return row;
        return nullptr;
    }
    // What `form`'s shown text fields and drop-downs hold, in the order they were made.
    static QStringList formValues(QDialog* form)
    {
        // Hidden fields are skipped, so parts of the form that are not shown do not count. The
        // refused-form test takes this list before and after a refusal and compares the two, which
        // covers each field of a form without naming it.
        QStringList values;
        for (QWidget* field : form->findChildren<QWidget*>())
            if (!field->isVisibleTo(form))
                continue;
            else if (auto* edit = qobject_cast<QLineEdit*>(field))
                values << edit->text();
            else if (auto* box = qobject_cast<QComboBox*>(field))
                values << box->currentText();
        return values;
    }
    // The headmaster's screen on the budget "MTs - Tahap 1 (2025)" with its template picker open.
    void openTemplatePicker(KepalaMadrasahBosScreen*& screen, BosTemplateSelectionDialog*& picker)
    {
        // The pointers come back through the parameters so that the ASSERTs can be used, which
        // need a function returning void. A budget titled "MTs - Tahap 1 (2025)" must have been
        // stored before the call, as the card is looked up by that title.
        screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
        ASSERT_NE(screen, nullptr);
        click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
        click(screen->findChild<QAbstractButton*>("fromTemplateButton"));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        picker = qobject_cast<BosTemplateSelectionDialog*>(dialog());
        ASSERT_NE(picker, nullptr);
    }

    // The line edit, the new rows of a category and the rows replacing one, each refused and then
    // stored; the refused dialogs are grabbed as "bos_refused_<form>_<size>".
    void planFormsKeepWhatWasTyped(const QString& size);

    // The ids of "Pak Kepala", as whom the headmaster tests sign in, and of "Bu Kepala" below.
    // Budgets of the second appear in the first one's list but may not be changed by him, and that
    // is what the refusal tests rest on.
    QString m_head;
    QString m_other;
    // Declared ahead of `m_folders`, which takes its path. Members are built in the order of
    // declaration and destroyed in reverse, so the directory is there before the override points
    // to it and outlives it; the two must not change places.
    QTemporaryDir m_home;
    platform::ScopedOverride<platform::TempFolders> m_folders{m_home.path()};
    // Records the files the app asks to open, so an export can be followed to its path without a
    // program being started.
    platform::ScopedOverride<platform::RecordingOpener> m_opener;
    // Answers the app's file dialogs from a queue. A test enqueues the path or the bytes before it
    // clicks an import button.
    platform::ScopedOverride<platform::ScriptedFilePicker> m_picker;
};

// ---- The headmaster's list and budget form ---------------------------------------------------------

TEST_F(BosScreensTest, HeadmasterFiltersCascadeAndTheBudgetFormChecksItself)
{
    // Each budget serves the cascade: two MTs budgets that differ in year and stage, one of
    // another headmaster, and one "Paket" of 2023 without a headmaster that shares no year with
    // MTs.
    budget("MTs", 2025, "Tahap 1", 50000000, m_head);
    budget("MTs", 2024, "Tahap 2", 1000, m_head);
    budget("MA", 2025, "Tahap 1", 1000, m_other);
    budget("Paket", 2023, "Tahap 1", 1000, QString());
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);
    auto* level = screen->findChild<toolkit::DropDown*>("levelFilter");
    auto* year = screen->findChild<toolkit::DropDown*>("yearFilter");
    auto* stage = screen->findChild<toolkit::DropDown*>("stageFilter");
    EXPECT_EQ(choices(level), (QStringList{"Semua", "MTs", "MA", "Paket"}));
    EXPECT_EQ(choices(year), (QStringList{"Semua", "2025", "2024", "2023"}));
    // No line is planned yet, so the remainder equals the amount.
    EXPECT_EQ(texts(screen, "budgetSubtitle").first(), "Anggaran: Rp 50.000.000 | Sisa: Rp 50.000.000");
    ts::saveGrab(&window, "bos_headmaster_list");

    // One choice in one filter and what the other lists and the cards then read. The steps run in
    // order on the same screen, each starting from the filters the one before it left, so moving
    // or removing one changes what the later ones should see.
    struct Step {
        toolkit::DropDown* box;
        const char* choice;
        QStringList years;
        QStringList stages;
        QStringList titles;
    };
    // After "MTs" the years shrink to 2025 and 2024; after 2024 the stages shrink to "Tahap 2".
    // When "Paket" is chosen the filters still stand on 2024 and "Tahap 2"; had they been kept,
    // the list would be empty, since its one budget is "Tahap 1" of 2023. "Semua" at the end
    // brings the four budgets back.
    const Step steps[] = {
        {level,
         "MTs",
         {"Semua", "2025", "2024"},
         {"Semua", "Tahap 1", "Tahap 2"},
         {"MTs - Tahap 1 (2025)", "MTs - Tahap 2 (2024)"}},
        {year, "2024", {"Semua", "2024"}, {"Semua", "Tahap 2"}, {"MTs - Tahap 2 (2024)"}},
        {stage, "Tahap 2", {"Semua", "2024"}, {"Semua", "Tahap 2"}, {"MTs - Tahap 2 (2024)"}},
        // A new level clears the year and the stage.
        {level, "Paket", {"Semua", "2023"}, {"Semua", "Tahap 1"}, {"Paket - Tahap 1 (2023)"}},
        {level,
         "Semua",
         {"Semua", "2025", "2024", "2023"},
         {"Semua", "Tahap 1", "Tahap 2"},
         {"MTs - Tahap 1 (2025)", "MA - Tahap 1 (2025)", "MTs - Tahap 2 (2024)", "Paket - Tahap 1 (2023)"}},
    };
    for (const Step& s : steps) {
        choose(s.box, QString::fromLatin1(s.choice));
        EXPECT_EQ(choices(year), s.years) << s.choice;
        EXPECT_EQ(choices(stage), s.stages) << s.choice;
        EXPECT_EQ(texts(screen, "budgetTitle"), s.titles) << s.choice;
    }

    // The form: a blank stage saves nothing and keeps the form over what was typed; a refused
    // write keeps it too; an emptied year is this year; the amount groups.
    const QString thisYear = QString::number(QDate::currentDate().year());
    // One query for both outcomes: an empty text while no "Tahap 3" exists, and afterwards level,
    // year, stage, amount, headmaster and creator in one line. The users appear as the part of
    // their address before the '@', so "km" in the last two places means the signed-in headmaster
    // is both.
    const QString stored =
        "SELECT coalesce((SELECT tingkat || '|' || tahun || '|' || tahap || '|' || nominal::bigint || '|' || "
        "(SELECT split_part(email, '@', 1) FROM users WHERE id = kepala_madrasah_id) || '|' || "
        "(SELECT split_part(email, '@', 1) FROM users WHERE id = created_by) FROM bos_anggaran WHERE tahap = "
        "'Tahap 3'), '')";
    click(screen->findChild<QAbstractButton*>("addButton"));
    // The pointer is kept to tell whether the form stayed: a comparison with `dialog()` later
    // proves it is the same dialog with its contents and not another one opened in its place.
    QDialog* form = ts::waitForDialog(&window);
    ASSERT_NE(form, nullptr);
    retype(dialogField("yearField"), "2026");
    // Spaces alone count as blank. The year 2026 is typed as a mark: the count further down finds
    // no budget of that year, so nothing slipped through with the notice.
    retype(dialogField("stageField"), "   ");
    retype(dialogField("nominalField"), "1000");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Tahap dan Nominal wajib diisi")) << notice().toStdString();
    EXPECT_EQ(dialog(), form);
    EXPECT_EQ(dialogField("yearField")->text(), "2026");
    EXPECT_EQ(sql("SELECT count(*) FROM bos_anggaran WHERE tahun = 2026"), "0");

    retype(dialogField("yearField"), "");
    retype(dialogField("stageField"), "Tahap 3");
    retype(dialogField("nominalField"), "2500000");
    // The digits go in one at a time and the points appear by themselves, "2500000" becoming
    // "2.500.000". The stored amount is compared later as 2500000, so the points do not reach the
    // database.
    EXPECT_EQ(dialogField("nominalField")->text(), "2.500.000");
    ts::saveGrab(dialog(), "bos_budget_form");
    exec("REVOKE INSERT ON public.bos_anggaran FROM authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    // The button has to come back before the next click, as a press on a disabled button does
    // nothing and the later checks would fail for the wrong reason.
    EXPECT_TRUE(ts::waitUntil([&] { return inDialog<QAbstractButton>("confirmButton")->isEnabled(); }));
    EXPECT_EQ(dialog(), form);
    EXPECT_EQ(dialogField("stageField")->text(), "Tahap 3");
    EXPECT_EQ(dialogField("nominalField")->text(), "2.500.000");
    EXPECT_EQ(sql(stored), "");
    exec("GRANT INSERT ON public.bos_anggaran TO authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Anggaran BOS berhasil dibuat")) << notice().toStdString();
    EXPECT_EQ(dialog(), nullptr);
    // The form has closed, but the list is still being read again. The new card can be looked for
    // once the screen is idle.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    // The level was not touched, so "RA" is what the form starts with. The year field had been
    // emptied and gives the current year.
    EXPECT_EQ(sql(stored), "RA|" + thisYear + "|Tahap 3|2500000|km|km");

    // Editing opens the amount as plain digits; an unchanged save keeps it.
    QWidget* created = card(screen, "budgetCard", "RA - Tahap 3 (" + thisYear + ")");
    // `chooseInMenu` also asserts that the card was found, so a budget that failed to appear in
    // the list is reported here.
    chooseInMenu(created, "budgetMenuButton", "Edit");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Edit Anggaran BOS");
    // Compare with the create form, where the same amount read "2.500.000" while it was typed.
    EXPECT_EQ(dialogField("nominalField")->text(), "2500000");
    // Text that is no year does not stop the save; the row still reads the current year, and the
    // amount is the one the form opened with.
    retype(dialogField("yearField"), "20x5");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Anggaran berhasil diperbarui"));
    EXPECT_EQ(sql("SELECT tahun || '|' || nominal::bigint FROM bos_anggaran WHERE tahap = 'Tahap 3'"),
              thisYear + "|2500000");
}

TEST_F(BosScreensTest, HeadmasterDeletesOwnBudgetWithItsLinesAndIsToldWhenRefused)
{
    // Three lines, so that the number in the confirmation message can be told from a fixed text;
    // the other headmaster's budget below has none and gets the other wording.
    const QString own = budget("MA", 2025, "Tahap 2", 1000, m_head);
    line(own, "Kapur", 1, "Buah", 100);
    line(own, "Tinta", 2, "Buah", 100);
    line(own, "Map", 3, "Buah", 100);
    budget("MI", 2025, "Tahap 1", 1000, m_other);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);

    // The card's menu draws its delete in red.
    EXPECT_EQ(ts::popupEntryTones(
                  screen, card(screen, "budgetCard", "MA - Tahap 2 (2025)")->findChild<QWidget*>("budgetMenuButton")),
              QStringList({"Lihat Rencana", "Edit", "Hapus:danger"}));
    // The entry opens a confirmation and deletes nothing yet.
    chooseInMenu(card(screen, "budgetCard", "MA - Tahap 2 (2025)"), "budgetMenuButton", "Hapus");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(),
              "Anggaran ini memiliki 3 item rencana yang juga akan dihapus.\n\nHapus anggaran MA - Tahap 2 (2025)?");
    click(inDialog<QAbstractButton>("confirmButton"));
    // Waits for the list to shrink to the one budget left, the other headmaster's, before the
    // lines are counted: the confirm click only starts the delete.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && screen->anggaranList().size() == 1; }, 8000));
    EXPECT_EQ(sql("SELECT count(*) FROM bos_rencana_pembelanjaan"), "0");

    // This card is in the list because headmasters also see budgets that are not theirs. The
    // rights on the table are untouched here, so the refusal comes from whose budget it is.
    chooseInMenu(card(screen, "budgetCard", "MI - Tahap 1 (2025)"), "budgetMenuButton", "Hapus");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(),
              "Tidak ada rencana belanja di anggaran ini.\n\nHapus anggaran MI - Tahap 1 (2025)?");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Gagal: Pastikan Anda memiliki akses.")) << notice().toStdString();
    // The notice alone would not prove that the row survived; the count does.
    EXPECT_EQ(sql("SELECT count(*) FROM bos_anggaran"), "1");
}

// ---- The plan view ---------------------------------------------------------------------------------

TEST_F(BosScreensTest, PlanGroupsByCategoryNameAndEditsKeepWhatIsStored)
{
    // The lines come to 10 × 5.000 + 2,5 × 20.000 + 10.000 + 45.000 = 155.000 against a budget of
    // 100.000. The plan is overspent on purpose, so that a negative remainder is shown.
    const QString own = budget("MTs", 2025, "Tahap 1", 100000, m_head);
    line(own, "Buku Tulis", 10, "Buah", 5000, kBuku);
    // Two special cases in one line: a fractional quantity, and the unit "Lusin", which is not
    // among the units stored in `prepare`.
    line(own, "Spidol", 2.5, "Lusin", 20000, kAlat);
    line(own, "Lain-lain", 1, "Buah", 10000);
    line(own, "Kertas", 1, "Rim", 45000, kAlat);
    const QString others = budget("MA", 2025, "Tahap 1", 1000, m_other);
    line(others, "Punya Orang", 1, "Buah", 10);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);

    click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
    // The lines arrive first and the widgets follow, so the data is awaited here and the drawn
    // heading after it. Reading the labels right after the first wait could still find the old
    // drawing.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 4; }, 8000));
    ASSERT_TRUE(ts::waitUntil([&] { return texts(screen, "planHeading") == QStringList{"Rencana (4 item)"}; }));
    // "2 - Alat Tulis" stands before "1 - Buku": the groups go by name, not by code, and the lines
    // without a category come last although "Lainnya" would sort between other names.
    EXPECT_EQ(texts(screen, "groupTitle"), (QStringList{"2 - Alat Tulis", "1 - Buku", "Lainnya"}));
    EXPECT_EQ(texts(screen, "groupSubtitle"),
              (QStringList{"2 item • Rp 95.000", "1 item • Rp 50.000", "1 item • Rp 10.000"}));
    EXPECT_EQ(texts(screen, "planHeading"), QStringList{"Rencana (4 item)"});
    // 100.000 - 155.000 = -55.000, with the minus in front of the currency.
    EXPECT_EQ(texts(screen, "remainderValue"), QStringList{"-Rp 55.000"});
    expandAll(screen);
    // Quantities read as a person would write them: a whole one has no decimals ("10"), a fraction
    // uses the comma ("2,5").
    EXPECT_EQ(texts(screen, "lineSubtitle"),
              (QStringList{"1 Rim × Rp 45.000", "2,5 Lusin × Rp 20.000", "10 Buah × Rp 5.000", "1 Buah × Rp 10.000"}));
    ts::saveGrab(&window, "bos_plan_view");

    // The plan's workbook goes to the documents folder and is opened.
    click(screen->findChild<QAbstractButton*>("exportExcelAction"));
    // The file name is made of level, year and stage with the blank in "Tahap 1" replaced. The
    // folder comes from the override, so the test writes nothing into the user's own documents.
    const QString workbook = QDir(m_folders->documents()).filePath("rencana_bos_MTs_2025_Tahap_1.xlsx");
    EXPECT_TRUE(noticeShows("File tersimpan: " + workbook)) << notice().toStdString();
    EXPECT_EQ(m_opener->openedFiles(), QStringList{workbook});
    QFile stored(workbook);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // Row and column count from zero, so this is the second cell of the sixth row. It must show
    // the same remainder as the screen, minus sign included.
    EXPECT_EQ(xlsx::WorkbookReader(stored.readAll()).sheet(0).displayText(5, 1), "-Rp 55.000");

    // Renaming the 2.5 dozen of a unit no longer listed keeps both.
    QWidget* spidol = lineRowOf(screen, "Spidol");
    // The row exists because `expandAll` ran above; in a closed group it would not have been
    // drawn.
    ASSERT_NE(spidol, nullptr);
    click(spidol->findChild<QWidget*>("editLineButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(dialogField("jumlahField")->text(), "2,5");
    EXPECT_EQ(inDialog<toolkit::DropDown>("satuanField")->currentText(), "Lusin");
    // The line form opens its price grouped, unlike the budget form, which opens its amount as
    // plain digits.
    EXPECT_EQ(dialogField("hargaField")->text(), "20.000");
    // The dialog fits the phone's window, "Simpan" with it.
    const QRect shown(dialog()->mapTo(&window, QPoint()), dialog()->size());
    EXPECT_TRUE(window.rect().contains(shown)) << shown.x() << "+" << shown.width();
    ts::saveGrab(dialog(), "bos_edit_item");
    // The field takes digits only and drops leading zeros, so of "00a7" the 7 is left.
    retype(dialogField("hargaField"), "00a7");
    EXPECT_EQ(dialogField("hargaField")->text(), "7");
    // Without a price the line is not complete. The form says so and stays open, and the same
    // dialog is then filled in and saved.
    retype(dialogField("hargaField"), "");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Lengkapi data dengan benar"));
    ASSERT_NE(dialog(), nullptr);
    retype(dialogField("hargaField"), "21000");
    retype(dialogField("nameField"), "Spidol Papan");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Item berhasil diperbarui"));
    // The total of the row follows the new price: 2,5 × 21.000 = 52.500. Quantity and unit were
    // not touched and must come back unchanged, although "Lusin" is not in the unit list.
    EXPECT_EQ(sql("SELECT jumlah::float8 || '|' || satuan || '|' || harga_satuan::bigint || '|' || total::bigint FROM "
                  "bos_rencana_pembelanjaan WHERE nama_item = 'Spidol Papan'"),
              "2.5|Lusin|21000|52500");
    // The screen reads its sums again after the edit: 155.000 rises by 2.500, the difference
    // between 52.500 and 50.000, to 157.500.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selected() && screen->selected()->totalBelanja == 157500; }, 8000));
    EXPECT_TRUE(screen->itemNames().contains("Spidol Papan"));

    // The group of "Alat Tulis" goes in one delete.
    QWidget* alat = childWith(screen, "groupCard", "kategoriId", kAlat);
    // Found again after the reload, by id and not by position, since the drawing before the edit
    // is gone.
    ASSERT_NE(alat, nullptr);
    click(alat->findChild<QWidget*>("deleteGroupButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "2 item di kategori \"2 - Alat Tulis\" akan dihapus semua.");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 item dihapus"));
    // "Buku Tulis" and the line without a category are left. The query names the budget, because
    // the other headmaster's line is in the same table.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM bos_rencana_pembelanjaan WHERE anggaran_id = '%1'").arg(own)),
              "2");
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 2; }, 8000));

    // Another headmaster's plan: a line edit the rules filter away is reported, not a success.
    click(screen->findChild<QAbstractButton*>("backToListAction"));
    click(card(screen, "budgetCard", "MA - Tahap 1 (2025)"));
    // The number of lines tells the two plans apart: two were left in the own budget, one is in
    // this one.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 1; }, 8000));
    expandAll(screen);
    click(screen->findChild<QWidget*>("editLineButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    retype(dialogField("nameField"), "Diubah");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Gagal: Pastikan Anda memiliki akses.")) << notice().toStdString();
    // The old name still being there shows that the update changed nothing in the database.
    EXPECT_EQ(sql("SELECT count(*) FROM bos_rencana_pembelanjaan WHERE nama_item = 'Punya Orang'"), "1");
}

TEST_F(BosScreensTest, LinesOfABudgetNoLongerOpenAreDropped)
{
    // The lines cost 1 each because the amounts do not matter here; the test is about which
    // budget's lines end up on the screen.
    const QString big = budget("MTs", 2025, "Tahap 1", 1000, m_head);
    // 1500 lines make this plan's read slow enough to be still under way when the second budget is
    // opened. With a handful of lines the answers could come in order and the test would prove
    // nothing.
    exec(QStringLiteral("INSERT INTO bos_rencana_pembelanjaan (anggaran_id, nama_item, jumlah, satuan, harga_satuan) "
                        "SELECT '%1', 'Barang ' || g, 1, 'Buah', 1 FROM generate_series(1, 1500) g")
             .arg(big));
    const QString small = budget("MA", 2025, "Tahap 1", 1000, m_head);
    line(small, "Satu-satunya", 1, "Buah", 1);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);
    // The large budget opened, left at once for the list, and the small one opened.
    click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
    click(screen->findChild<QWidget*>("backToListAction"));
    click(card(screen, "budgetCard", "MA - Tahap 1 (2025)"));
    // Not loading and not empty together, because an empty list may just mean that the answer has
    // not come.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading() && !screen->rencana().isEmpty(); }, 8000));
    ts::settle(300); // the first budget's late answer does not replace the second's
    // The count would be 1500 if the late answer had been taken. The check of the budget id below
    // it also catches a single line that belongs to the wrong plan.
    ASSERT_EQ(screen->rencana().size(), 1);
    EXPECT_EQ(screen->rencana().first().anggaranId, small);
}

TEST_F(BosScreensTest, CategoryRowsAreEnteredAndReplacedAsOneWrite)
{
    // Two lines of "Alat Tulis" for the replacing part and one without a category for the last
    // part. "Buku" has none, so what is stored there later can come only from the rows typed in
    // this test.
    const QString own = budget("MTs", 2025, "Tahap 1", 1000000, m_head);
    line(own, "Spidol", 2.5, "Lusin", 20000, kAlat);
    line(own, "Kertas HVS", 1, "Rim", 55000, kAlat);
    line(own, "Tanpa Kategori", 1, "Buah", 1000);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);
    click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 3; }, 8000));

    // New rows of "Buku": the category first, then rows; only valid rows are stored, in one insert.
    click(screen->findChild<QAbstractButton*>("addButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // There is nothing to enter rows under before a category is chosen, so the button stays off
    // until the click on a card.
    EXPECT_FALSE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
    QWidget* buku = childWith(dialog(), "kategoriCard", "kategoriId", kBuku);
    click(buku);
    ts::saveGrab(dialog(), "bos_kategori_dialog");
    click(inDialog<QAbstractButton>("confirmButton"));
    // The category dialog gives way to the rows dialog. Waiting for a dialog as such could still
    // return the first one, so the object name is what tells them apart.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "rencanaRowsDialog"; }));
    auto* rows = qobject_cast<BosRencanaRowsDialog*>(dialog());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Tambah Barang - 1 - Buku");
    EXPECT_EQ(rows->row(0)->satuan(), "Rim"); // the first unit by name, descending
    struct Row {
        const char* name;
        const char* jumlah;
        const char* harga;
    };
    // The running total counts rows that will not be stored. Row one gives 1,5 × 40.000 = 60.000
    // and row two, whose name is blank, 3 × 1.000 = 3.000; the other two have no valid quantity
    // and give nothing. That makes the 63.000 expected below, while just "Buku Cetak" is saved.
    const Row typed[] = {
        {"Buku Cetak", "1,5", "40000"}, {"  ", "3", "1000"}, {"Pensil", "2.5", "2000"}, {"Tinta", "-1", "1000"}};
    // The dialog opens with one empty row, so the add button is pressed before the second and the
    // later ones. The new row is awaited before its fields are looked up.
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            click(inDialog<QAbstractButton>("addRowButton"));
        ASSERT_TRUE(ts::waitUntil([&] { return rows->row(i) != nullptr; }));
        BosItemRowWidget* row = rows->row(i);
        retype(row->findChild<toolkit::TextField*>("rowName")->lineEdit(), QString::fromLatin1(typed[i].name));
        retype(row->findChild<toolkit::TextField*>("rowJumlah")->lineEdit(), QString::fromLatin1(typed[i].jumlah));
        retype(row->findChild<toolkit::TextField*>("rowHarga")->lineEdit(), QString::fromLatin1(typed[i].harga));
    }
    // "1,5" is one and a half; "2.5" (a point that groups no thousands) and "-1" read as no number.
    EXPECT_EQ(inDialog<QLabel>("totalLabel")->text(), "Total: Rp 63.000");
    ts::saveGrab(dialog(), "bos_rows_dialog");
    click(inDialog<QAbstractButton>("confirmButton"));
    // Three lines were there and one of the four typed rows is valid, which makes four. Waiting
    // for idle as well keeps the next click from reaching a screen that is about to be redrawn.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 4 && !screen->isBusy(); }, 8000));
    // The unit was not chosen by hand; it is the "Rim" the row began with.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || satuan, ';') FROM "
                                 "bos_rencana_pembelanjaan WHERE kategori_id = '%1'")
                      .arg(kBuku)),
              "Buku Cetak|1.5|Rim");

    // Replacing "Alat Tulis": the rows open with what is stored and a failure changes nothing.
    QWidget* alat = childWith(screen, "groupCard", "kategoriId", kAlat);
    ASSERT_NE(alat, nullptr);
    click(alat->findChild<QWidget*>("editGroupButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The variable is used again for the new dialog; its old value belonged to the dialog that has
    // closed.
    rows = qobject_cast<BosRencanaRowsDialog*>(dialog());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rowCount(), 2);
    // Collected as text and sorted, because the test is about what each row holds and not about
    // the order they open in. Quantities and prices must open the way they are typed, "2,5" and
    // "55.000", so that saving without a change reads them back as the same numbers.
    QStringList opened;
    for (int i = 0; i < 2; ++i)
        opened << rows->row(i)->name() + "|" + rows->row(i)->findChild<toolkit::TextField*>("rowJumlah")->text() + "|"
                      + rows->row(i)->satuan() + "|" + rows->row(i)->findChild<toolkit::TextField*>("rowHarga")->text();
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"Kertas HVS|1|Rim|55.000", "Spidol|2,5|Lusin|20.000"}));
    // Just one name is changed. The other row goes through the replacement untouched and has to
    // come out with its fraction and its unlisted unit.
    for (int i = 0; i < 2; ++i)
        if (rows->row(i)->name() == "Kertas HVS")
            retype(rows->row(i)->findChild<toolkit::TextField*>("rowName")->lineEdit(), "Kertas A4");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Rencana berhasil diperbarui"));
    // Two rows and no more: the new ones took the place of the old ones instead of being added to
    // them.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || satuan, ';' ORDER BY "
                                 "nama_item) FROM bos_rencana_pembelanjaan WHERE kategori_id = '%1'")
                      .arg(kAlat)),
              "Kertas A4|1|Rim;Spidol|2.5|Lusin");

    // "Lainnya" has no category to enter rows under: nothing opens.
    QWidget* lainnya = nullptr;
    // The group of the lines without a category carries an empty id, which is how it is told from
    // the others.
    for (QWidget* group : screen->findChildren<QWidget*>("groupCard"))
        if (group->property("kategoriId").toString().isEmpty())
            lainnya = group;
    ASSERT_NE(lainnya, nullptr);
    click(lainnya->findChild<QWidget*>("editGroupButton"));
    ts::settle(300); // time for a dialog that must not open
    EXPECT_EQ(dialog(), nullptr);
}

// The line edit, the new rows of a category and the rows replacing one write while their dialog is
// open: refused, the dialog stays over everything typed with the refusal shown and nothing stored;
// confirmed again once allowed, it closes, the rows are stored and the plan shows them.
void BosScreensTest::planFormsKeepWhatWasTyped(const QString& size)
{
    // The unit of "Spidol" is a listed one here, so that the forms can be compared by simple
    // values. The test runs the three forms one after the other over these same two lines.
    const QString own = budget("MTs", 2025, "Tahap 1", 1000000, m_head);
    line(own, "Spidol", 2, "Buah", 20000, kAlat);
    line(own, "Kertas", 1, "Rim", 45000, kAlat);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);
    click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 2; }, 8000));

    // Null while another dialog is open and null past the last row. `typeRow` uses that to wait
    // for a row to appear, and the loop in `replaceGroup` uses it to stop.
    const auto rowField = [&](int position, const char* field) {
        auto* rows = qobject_cast<BosRencanaRowsDialog*>(dialog());
        return rows && position < rows->rowCount() ? rows->row(position)->findChild<toolkit::TextField*>(field)
                                                   : nullptr;
    };
    // An ASSERT inside a lambda leaves that lambda alone, so each nested call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to carry a failure outwards, up to the loop over the forms.
    const auto typeRow = [&](int position, const QString& name, const QString& jumlah, const QString& harga) {
        ASSERT_TRUE(ts::waitUntil([&] { return rowField(position, "rowName") != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowField(position, "rowName"), name));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowField(position, "rowJumlah"), jumlah));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowField(position, "rowHarga"), harga));
    };
    // Like the two lambdas after it, this opens its form and fills it in but does not confirm. The
    // loop below presses the button itself, once refused and once allowed, over the same input.
    // Text, drop-down and price are each changed, so that a field losing its value would show.
    const auto editLine = [&] {
        ASSERT_NO_FATAL_FAILURE(expandAll(screen));
        QWidget* kertas = lineRowOf(screen, "Kertas");
        ASSERT_NE(kertas, nullptr);
        click(kertas->findChild<QWidget*>("editLineButton"));
        ASSERT_NE(newDialog(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), "Kertas A4"));
        ASSERT_NO_FATAL_FAILURE(choose(inDialog<toolkit::DropDown>("satuanField"), "Buah"));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("hargaField"), "50000"));
    };
    // Two rows, so that a form keeping just its first row over a refusal would be noticed. The
    // units are left as the rows open, which is the "Rim" in the expected text.
    const auto addRows = [&] {
        click(screen->findChild<QAbstractButton*>("addButton"));
        ASSERT_NE(newDialog(), nullptr);
        QWidget* buku = childWith(dialog(), "kategoriCard", "kategoriId", kBuku);
        click(buku);
        click(inDialog<QAbstractButton>("confirmButton"));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "rencanaRowsDialog"; }));
        ASSERT_NO_FATAL_FAILURE(typeRow(0, "Atlas", "1", "75000"));
        click(inDialog<QAbstractButton>("addRowButton"));
        ASSERT_NO_FATAL_FAILURE(typeRow(1, "Buku Cetak", "3", "40000"));
    };
    // Runs after the line edit has been stored, so the group holds "Kertas A4" and "Spidol". One
    // price is changed and a third row added; the rows count from zero, hence position 2.
    const auto replaceGroup = [&] {
        QWidget* alat = childWith(screen, "groupCard", "kategoriId", kAlat);
        ASSERT_NE(alat, nullptr);
        click(alat->findChild<QWidget*>("editGroupButton"));
        ASSERT_NE(newDialog(), nullptr);
        // Goes on until `rowField` finds no further row, because the order in which the stored
        // lines open is not assumed.
        for (int i = 0; rowField(i, "rowName"); ++i) {
            if (rowField(i, "rowName")->text() == "Spidol")
                ASSERT_NO_FATAL_FAILURE(ts::typeInto(rowField(i, "rowHarga"), "25000"));
        }
        click(inDialog<QAbstractButton>("addRowButton"));
        ASSERT_NO_FATAL_FAILURE(typeRow(2, "Penghapus", "4", "3000"));
    };
    // The trigger fires for each statement and before it, so the replacement is stopped at its
    // first write, even one that would touch no row. The exception text is what the notice must
    // carry. Allowing the write drops the trigger and leaves the function, which does no harm
    // because it is created once in a test.
    const char* lockPlan = "CREATE FUNCTION lock_plan() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
                           "EXCEPTION 'rencana dikunci'; END $$; CREATE TRIGGER lock_plan BEFORE INSERT OR UPDATE OR "
                           "DELETE ON bos_rencana_pembelanjaan FOR EACH STATEMENT EXECUTE FUNCTION lock_plan()";
    // A missing right is told in the app's own words, while an exception raised in the database
    // appears with its text after "Gagal: ". The table below uses both.
    const char* kDenied = "Gagal: Anda tidak memiliki akses untuk melakukan tindakan ini.";
    // The cases build on each other: what "edit_item" leaves in "Alat Tulis" is the `before` of
    // "replace_rows". Changing the values typed in the first form means changing the third case as
    // well.
    const struct {
        const char* form;
        // Opens the form and types into it, without confirming.
        std::function<void()> fill;
        // Refuses the write (the group's replacement runs in a procedure of its own rights, which a
        // trigger still stops), then allows it again.
        const char* refuse;
        const char* allow;
        // The whole notice as shown, compared for equality.
        const char* refusal;
        // The category whose lines the form writes, as stored before and after.
        QString kategori;
        const char* before;
        const char* after;
        // The success notice; none after new rows.
        const char* done;
    } forms[] = {
        {"edit_item", editLine, "REVOKE UPDATE ON bos_rencana_pembelanjaan FROM authenticated",
         "GRANT UPDATE ON bos_rencana_pembelanjaan TO authenticated", kDenied, kAlat,
         "Kertas|1|Rim|45000;Spidol|2|Buah|20000", "Kertas A4|1|Buah|50000;Spidol|2|Buah|20000",
         "Item berhasil diperbarui"},
        {"add_rows", addRows, "REVOKE INSERT ON bos_rencana_pembelanjaan FROM authenticated",
         "GRANT INSERT ON bos_rencana_pembelanjaan TO authenticated", kDenied, kBuku, "-",
         "Atlas|1|Rim|75000;Buku Cetak|3|Rim|40000", ""},
        {"replace_rows", replaceGroup, lockPlan, "DROP TRIGGER lock_plan ON bos_rencana_pembelanjaan",
         "Gagal: rencana dikunci", kAlat, "Kertas A4|1|Buah|50000;Spidol|2|Buah|20000",
         "Kertas A4|1|Buah|50000;Penghapus|4|Rim|3000;Spidol|2|Buah|25000", "Rencana berhasil diperbarui"},
    };
    // The lines of one category in a form the table can spell out, sorted by name. "-" stands for
    // none, which is the state of "Buku" before its first rows.
    const auto stored = [&](const QString& kategori) {
        return sql(QStringLiteral("SELECT coalesce(string_agg(nama_item || '|' || jumlah::float8 || '|' || satuan || "
                                  "'|' || harga_satuan::bigint, ';' ORDER BY nama_item), '-') FROM "
                                  "bos_rencana_pembelanjaan WHERE kategori_id = '%1'")
                       .arg(kategori));
    };
    // The names the screen holds, sorted and joined the same way as the query that reads them from
    // the database, so the two can be compared as text.
    const auto planShown = [&] {
        QStringList names;
        for (const BosRencanaModel& l : screen->rencana())
            names << l.namaItem;
        names.sort();
        return names.join(';');
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        // The write is refused before the form is opened, so opening and filling it must work
        // without the right to write.
        exec(QString::fromLatin1(f.refuse));
        ASSERT_NO_FATAL_FAILURE(f.fill());
        // A guarded pointer: if the form wrongly closes on the refusal it turns null, and the
        // check after the notice fails cleanly instead of touching a deleted dialog.
        const QPointer<QDialog> form = dialog();
        ASSERT_NE(form, nullptr);
        // Taken after typing and before the press, as the picture the form must still give once
        // the refusal has come.
        const QStringList typed = formValues(form);
        click(inDialog<QAbstractButton>("confirmButton"));
        EXPECT_EQ(newNotice(), QString::fromUtf8(f.refusal));
        ASSERT_TRUE(form && dialog() == form);
        EXPECT_EQ(formValues(form), typed);
        EXPECT_TRUE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
        // A refused form must leave the rows as they were. For the replacement this means the old
        // lines are still there and not already removed.
        EXPECT_EQ(stored(f.kategori), f.before);
        ts::saveGrab(&window, QStringLiteral("bos_refused_%1_%2").arg(QString::fromLatin1(f.form), size));

        // The same dialog is confirmed again without a key being typed, so what gets stored is
        // what survived the refusal.
        exec(QString::fromLatin1(f.allow));
        click(inDialog<QAbstractButton>("confirmButton"));
        // New rows give no success notice; for them the closed dialog and the stored rows are the
        // signs.
        if (*f.done)
            EXPECT_TRUE(noticeShows(QString::fromUtf8(f.done))) << notice().toStdString();
        EXPECT_TRUE(dialogClosed());
        EXPECT_EQ(stored(f.kategori), f.after);
        // Reads the whole budget and not the one category, because the plan on the screen shows
        // the lines of each category together.
        const QString names = sql(QStringLiteral("SELECT string_agg(nama_item, ';' ORDER BY nama_item) FROM "
                                                 "bos_rencana_pembelanjaan WHERE anggaran_id = '%1'")
                                      .arg(own));
        EXPECT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && planShown() == names; }, 8000))
            << planShown().toStdString();
    }
}

// The text goes into the names of the pictures and nothing else; the size of the window comes from
// the fixture.
TEST_F(BosScreensTest, PlanFormsKeepWhatWasTypedOverARefusalAndCloseOnceStored) { planFormsKeepWhatWasTyped("400"); }

// An empty plan offers to take over the lines of another budget of its level. The test covers the
// case with nothing to take from, which budgets are offered and in which order, and what is
// copied.
TEST_F(BosScreensTest, AnEmptyPlanIsFilledFromAnotherBudgetOfItsLevel)
{
    // This one stays without lines, as the offer belongs to an empty plan. The budgets of 1 rupiah
    // below exist just to be listed or left out: two other years, a second stage of 2025, and
    // another level.
    const QString target = budget("MTs", 2025, "Tahap 3", 1000000, m_head);
    const QString source = budget("MTs", 2025, "Tahap 1", 500000, m_head);
    line(source, "Buku Tulis", 10, "Buah", 5000, kBuku);
    line(source, "Spidol", 2.5, "Lusin", 20000, kAlat);
    budget("MTs", 2025, "Tahap 2", 1, m_head);
    budget("MTs", 2024, "Tahap 2", 1, m_head);
    budget("MTs", 2026, "Tahap 1", 1, m_head);
    budget("MA", 2025, "Tahap 1", 1, m_head);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);

    // The only budget of its level: nothing to take from.
    click(card(screen, "budgetCard", "MA - Tahap 1 (2025)"));
    // The button is there even when there is nothing to offer; pressing it gives a notice naming
    // the level instead of an empty list.
    click(screen->findChild<QAbstractButton*>("carryOverButton"));
    EXPECT_TRUE(noticeShows("Tidak ada periode sebelumnya untuk MA"));
    click(screen->findChild<QAbstractButton*>("backToListAction"));

    click(card(screen, "budgetCard", "MTs - Tahap 3 (2025)"));
    click(screen->findChild<QAbstractButton*>("carryOverButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // Newest first, by year and then by stage: 2026, the two of 2025 from "Tahap 2" down, then
    // 2024. The open budget is left out and so is the MA one. A later year is offered as well, in
    // spite of the notice's wording about earlier periods.
    EXPECT_EQ(texts(dialog(), "candidateTitle"),
              (QStringList{"Tahap 1 (2026)", "Tahap 2 (2025)", "Tahap 1 (2025)", "Tahap 2 (2024)"}));
    // The third entry is the source. Its planned sum is 10 × 5.000 + 2,5 × 20.000 = 100.000.
    EXPECT_EQ(texts(dialog(), "candidateSubtitle").at(2), "Rp 500.000 anggaran • Rp 100.000 terencana");
    ts::saveGrab(dialog(), "bos_carry_over");
    // The card itself is the choice; no confirm button follows.
    click(card(dialog(), "candidateCard", "Tahap 1 (2025)"));
    EXPECT_TRUE(noticeShows("2 item diambil dari Tahap 1 2025")) << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 2 && !screen->isBusy(); }, 8000));
    // The sums come with a second read, so they are awaited apart from the lines.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selected()->totalBelanja == 100000; }, 8000));
    // With lines in the plan the offer is gone, so the copy cannot be made twice from here.
    EXPECT_EQ(screen->findChild<QAbstractButton*>("carryOverButton"), nullptr);
    // Quantity, unit and category come along, the fraction and the unlisted "Lusin" too.
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || satuan || '|' || "
                                 "(kategori_id IS NOT NULL), ';' ORDER BY nama_item) FROM bos_rencana_pembelanjaan "
                                 "WHERE anggaran_id = '%1'")
                      .arg(target)),
              "Buku Tulis|10|Buah|true;Spidol|2.5|Lusin|true");
}

// The picker lists an item once for each of its classes. This test follows the count through the
// filters, then checks which quantities are accepted and that each stored line has the category of
// its own item.
TEST_F(BosScreensTest, TemplateEntriesComeOncePerClassAndEachKeepsItsCategory)
{
    // The class text '7, 8,,9' is untidy on purpose: the blank is trimmed and the empty part
    // between the commas is dropped, which leaves 7, 8 and 9.
    const QString t = sql("INSERT INTO bos_template (name) VALUES ('Awal') RETURNING id");
    exec(
        QStringLiteral(
            "INSERT INTO bos_template_item (template_id, nama_item, jenjang, kelas, satuan, kategori_id, harga) VALUES "
            "('%1', 'Spidol', 'MTs', '7, 8,,9', 'Pak', '%2', 48000),"
            "('%1', 'Buku Paket', 'MTs', '7', 'Buah', '%3', 85000),"
            "('%1', 'Kertas', 'Semua', 'Semua', 'Rim', '%2', 0),"
            "('%1', 'Lampu', 'MA', NULL, 'Buah', NULL, 0)")
            .arg(t, kAlat, kBuku));
    const QString own = budget("MTs", 2025, "Tahap 1", 1000000, m_head);
    KepalaMadrasahBosScreen* screen = nullptr;
    BosTemplateSelectionDialog* choice = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatePicker(screen, choice));
    // "Spidol" counts three times, once per class, and the other three items once each, which
    // makes six.
    EXPECT_EQ(texts(choice, "foundCount"), QStringList{"6 item ditemukan"});
    choose(inDialog<toolkit::DropDown>("levelFilter"), "MTs");
    EXPECT_EQ(choices(inDialog<toolkit::DropDown>("kelasFilter")),
              (QStringList{"Semua", "Kelas 7", "Kelas 8", "Kelas 9"}));
    // The MA item goes. "Kertas" of level "Semua" stays, so five are left.
    EXPECT_EQ(texts(choice, "foundCount"), QStringList{"5 item ditemukan"});
    choose(inDialog<toolkit::DropDown>("kelasFilter"), "Kelas 7");
    QStringList keys;
    // The key of an entry is the item's id, an underscore and the class. The id differs from run
    // to run, so it is cut off and the name put in its place. "Kertas", whose class is "Semua", is
    // not among the entries of class 7.
    for (const BosExpandedItem& e : choice->_filteredItems())
        keys << e.item.namaItem + e.key().mid(e.item.id.size());
    EXPECT_EQ(keys, (QStringList{"Spidol_7", "Buku Paket_7"}));
    EXPECT_FALSE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
    click(inDialog<QAbstractButton>("selectAllButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return inDialog<QAbstractButton>("confirmButton")->text() == "Tambahkan (2)"; }));
    // The visible quantity fields, one for each ticked entry in this filter. They follow the order
    // of the keys above: "Spidol" first, then "Buku Paket".
    QList<toolkit::TextField*> quantities;
    for (auto* field : choice->findChildren<toolkit::TextField*>("entryJumlah"))
        if (field->isVisible())
            quantities << field;
    ASSERT_EQ(quantities.size(), 2);
    // Zero is refused and the picker stays open, so the same ticks are used for the accepted try.
    retype(quantities[0]->lineEdit(), "0");
    ts::saveGrab(dialog(), "bos_template_selection");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Jumlah harus lebih dari 0"));
    ASSERT_NE(dialog(), nullptr);
    // The comma is read as a decimal one, and the second quantity is left empty. The stored rows
    // show 2.5 for "Spidol" and 1 for "Buku Paket": an empty quantity counts as one.
    retype(quantities[0]->lineEdit(), "2,5");
    retype(quantities[1]->lineEdit(), "");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 item ditambahkan ke rencana")) << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 2; }, 8000));
    // The category is read by name through its id, so an entry stored under the other one's
    // category would show up as a wrong word.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || harga_satuan::bigint || '|' || "
                      "(SELECT name FROM bos_kategori k WHERE k.id = kategori_id), ';' ORDER BY nama_item) "
                      "FROM bos_rencana_pembelanjaan WHERE anggaran_id = '%1'")
                      .arg(own)),
              "Buku Paket|1|85000|Buku;Spidol|2.5|48000|Alat Tulis");
}

// ---- Dialogs and panes in a laptop's window --------------------------------------------------------

class BosLaptopTest : public BosScreensTest {
protected:
    // Replaces the window size of the base fixture. The inherited data and helpers stay the same,
    // and so can the test bodies, which is why the plan form test can run in both sizes.
    QSize windowSize() const override { return QSize(1366, 768); }
    // Whether a person can press `widget`: its centre lies in the window and nothing covers it there.
    bool reachable(QWidget* widget) const
    {
        // A hidden widget is no target even if something else lies at its place.
        if (!widget || !widget->isVisible())
            return false;
        // The point is mapped into the window and the window is asked what lies there. That may be
        // a label inside the button, so a descendant counts as the button itself; anything else
        // means that it is covered or cut off.
        const QPoint centre = widget->mapTo(&window, widget->rect().center());
        QWidget* top = window.rect().contains(centre) ? window.childAt(centre) : nullptr;
        return top && (top == widget || widget->isAncestorOf(top));
    }
    // The entry check under `point` of the window; none when the point shows no entry.
    QCheckBox* checkAt(QPoint point) const
    {
        // The deepest widget at the point may be a part of the check box or something beside it,
        // so the search climbs through the parents until a check named "entryCheck" is met or the
        // window ends it.
        for (QWidget* w = window.childAt(point); w; w = w->parentWidget())
            if (auto* check = qobject_cast<QCheckBox*>(w); check && check->objectName() == "entryCheck")
                return check;
        return nullptr;
    }
};

// The same scenario as above with this fixture's window; the text keeps its pictures apart from
// those of the phone.
TEST_F(BosLaptopTest, PlanFormsKeepWhatWasTypedOverARefusalAndCloseOnceStored) { planFormsKeepWhatWasTyped("1366"); }

TEST_F(BosLaptopTest, TheTemplatePickerFitsTheWindowAndATickKeepsTheListInPlace)
{
    const QString t = sql("INSERT INTO bos_template (name) VALUES ('Semester') RETURNING id");
    // Thirty entries are more than the dialog can show at once, so it must scroll its list instead
    // of growing past the window. The numbers are padded to two digits, so the order by name is
    // also the order by number.
    exec(QStringLiteral("INSERT INTO bos_template_item (template_id, nama_item, jenjang, kelas, satuan, kategori_id, "
                        "harga) SELECT '%1', 'Barang ' || lpad(n::text, 2, '0'), 'MTs', '7', 'Buah', '%2', 1000 * n "
                        "FROM generate_series(1, 30) n")
             .arg(t, kAlat));
    const QString own = budget("MTs", 2025, "Tahap 1", 5000000, m_head);
    KepalaMadrasahBosScreen* screen = nullptr;
    BosTemplateSelectionDialog* picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(openTemplatePicker(screen, picker));
    // The geometry can still change while the dialog is laid out, so it is awaited instead of
    // checked once.
    ASSERT_TRUE(ts::waitUntil([&] { return window.rect().contains(picker->geometry()); }))
        << picker->geometry().height();
    auto* cancel = inDialog<QAbstractButton>("cancelButton");
    auto* confirm = inDialog<QAbstractButton>("confirmButton");
    // Having both buttons inside the dialog is not enough, they must be where a click arrives. The
    // same is checked again after the ticking.
    EXPECT_TRUE(reachable(cancel));
    EXPECT_TRUE(reachable(confirm));
    ts::saveGrab(&window, "bos_template_picker_opened_laptop");

    // Ticks in the middle of the list: each stays under the pointer, and the entries around it
    // stay where they were, so the next click ticks the entry the user aimed at.
    QStringList ticked;
    // From 15 down to 13, so each next entry is a neighbour of the last one. A tick that made the
    // list grow or jump back would move exactly these.
    for (const QString& name :
         {QStringLiteral("Barang 15"), QStringLiteral("Barang 14"), QStringLiteral("Barang 13")}) {
        // The check's text is the name, a line break and more. The break is part of the
        // comparison, so that a name which begins like another one cannot match it.
        QCheckBox* check = nullptr;
        for (auto* c : picker->findChildren<QCheckBox*>("entryCheck"))
            if (c->isVisible() && c->text().startsWith(name + '\n'))
                check = c;
        ASSERT_NE(check, nullptr) << name.toStdString();
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(check));
        // The place of the click is kept in window coordinates before the tick, since the check
        // may be another widget afterwards.
        const QPoint at = check->mapTo(&window, check->rect().center());
        click(check);
        ticked << name;
        // The counter on the button is the sign that the tick has been taken in and the dialog
        // drawn again.
        ASSERT_TRUE(
            ts::waitUntil([&] { return confirm->text() == QStringLiteral("Tambahkan (%1)").arg(ticked.size()); }));
        // Looks at the same point again and expects the same entry there, now ticked. Comparing
        // the old pointer instead would say nothing about what lies under the mouse.
        QCheckBox* under = checkAt(at);
        ASSERT_NE(under, nullptr);
        EXPECT_TRUE(under->text().startsWith(name + '\n')) << under->text().toStdString();
        EXPECT_TRUE(under->isChecked());
    }
    ts::saveGrab(&window, "bos_template_picker_laptop");
    EXPECT_TRUE(reachable(cancel));
    ASSERT_TRUE(reachable(confirm));
    click(confirm);
    EXPECT_TRUE(noticeShows("3 item ditambahkan ke rencana")) << notice().toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(nama_item, ',' ORDER BY nama_item) FROM bos_rencana_pembelanjaan "
                                 "WHERE anggaran_id = '%1'")
                      .arg(own)),
              "Barang 13,Barang 14,Barang 15");
}

TEST_F(BosLaptopTest, TemplateRowsFitTheirPaneWithTheirMenuAtHand)
{
    // Much wider than the list pane, so the row has to break it. The second template, "Pendek", is
    // there to survive the delete at the end.
    const QString longName = QStringLiteral("Belanja Rutin Semester Ganjil Tahun Pelajaran 2025/2026 Kelas Unggulan");
    exec(QStringLiteral("INSERT INTO bos_template (name, description) VALUES ('%1', 'Perlengkapan kelas dan "
                        "laboratorium untuk seluruh rombongan belajar'), ('Pendek', NULL)")
             .arg(longName));
    auto* screen = open<AdminBosTemplateScreen>("admin@t.id", AppRoutes::adminBosTemplate);
    ASSERT_NE(screen, nullptr);
    QWidget* pane = screen->findChild<QWidget*>("templatePane");
    ASSERT_NE(pane, nullptr);
    // Filled in by the wait's own condition, since the list is drawn some time after the screen
    // has opened.
    QWidget* row = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] { return (row = card(screen, "templateCard", longName)) != nullptr; }));
    auto* name = row->findChild<QLabel*>("templateName");
    ASSERT_NE(name, nullptr);
    // The right edge of the row, seen from the pane, must not lie beyond the pane. A row as wide
    // as its unbroken name would push the menu button out of sight.
    EXPECT_LE(row->mapTo(pane, QPoint(row->width(), 0)).x(), pane->width());
    // The name whole, on the lines it needs within the pane.
    EXPECT_EQ(name->text(), longName);
    EXPECT_TRUE(name->wordWrap());
    EXPECT_TRUE(ts::textFitsOrElides(name));
    EXPECT_LE(name->mapTo(pane, QPoint(name->width(), 0)).x(), pane->width());
    QWidget* menuButton = row->findChild<QWidget*>("templateMenuButton");
    // The long name must not push the menu button away or lie over it.
    EXPECT_TRUE(reachable(menuButton));
    ts::saveGrab(&window, "bos_admin_template_pane_laptop");

    chooseInMenu(row, "templateMenuButton", "Edit");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    retype(dialogField("nameField"), "Belanja Rutin");
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(dialogClosed());
    // The rename reads the list again and draws new cards, so the row is looked up by its new name
    // before its menu is used. The old pointer must not be used from here on.
    ASSERT_TRUE(ts::waitUntil([&] { return (row = card(screen, "templateCard", "Belanja Rutin")) != nullptr; }));
    EXPECT_EQ(sql("SELECT count(*) FROM bos_template WHERE name = 'Belanja Rutin'"), "1");
    EXPECT_TRUE(reachable(row->findChild<QWidget*>("templateMenuButton")));
    chooseInMenu(row, "templateMenuButton", "Hapus");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Template dihapus"));
    // The renamed template is the one deleted; the other keeps its place.
    EXPECT_EQ(sql("SELECT string_agg(name, ',') FROM bos_template"), "Pendek");
}

// The wheel over a closed unit list in a dialog that scrolls leaves the unit alone, also once the
// list has the keyboard focus (a choice made in it gives it that): the dialog scrolls instead.
TEST_F(BosLaptopTest, TheWheelNeverChangesAClosedUnitListOfAScrollingForm)
{
    // The line has the listed unit "Rim". Units come by name, descending, so "Rim" stands first
    // with "Buah" after it and a turned wheel would have somewhere to go.
    const QString own = budget("MTs", 2025, "Tahap 1", 1000000, m_head);
    line(own, "Spidol", 2, "Rim", 20000, kAlat);
    auto* screen = open<KepalaMadrasahBosScreen>("km@t.id", AppRoutes::kepalaMadrasahBos);
    ASSERT_NE(screen, nullptr);
    click(card(screen, "budgetCard", "MTs - Tahap 1 (2025)"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 1; }, 8000));
    expandAll(screen);
    // Two rounds over the same list: first as it opens, then after `first` is chosen again.
    // Choosing the entry that is already set gives the list the keyboard focus without changing
    // its value, so both rounds can expect the same text.
    const auto wheelOver = [&](toolkit::DropDown* units, const QString& first) {
        ASSERT_NE(units, nullptr);
        ASSERT_EQ(units->currentText(), first);
        ASSERT_NO_FATAL_FAILURE(ts::turnWheel(units, -1));
        EXPECT_EQ(units->currentText(), first) << "unfocused";
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(units, first));
        // The second turn means something only when the focus has arrived, so that is awaited
        // first.
        ASSERT_TRUE(ts::waitUntil([&] { return units->comboBox()->hasFocus(); }));
        ASSERT_NO_FATAL_FAILURE(ts::turnWheel(units, -1));
        EXPECT_EQ(units->currentText(), first) << "focused";
    };

    // A plan line's own edit.
    QWidget* spidol = lineRowOf(screen, "Spidol");
    ASSERT_NE(spidol, nullptr);
    click(spidol->findChild<QWidget*>("editLineButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    wheelOver(inDialog<toolkit::DropDown>("satuanField"), "Rim");
    // Cancelled, as the test stores nothing; the wait that follows keeps the next button from
    // being pressed under a dialog that is still open.
    click(inDialog<QAbstractButton>("cancelButton"));
    ASSERT_TRUE(dialogClosed());

    // The rows of a category.
    click(screen->findChild<QAbstractButton*>("addButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    for (QWidget* c : dialog()->findChildren<QWidget*>("kategoriCard"))
        if (c->property("kategoriId").toString() == kBuku)
            click(c);
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "rencanaRowsDialog"; }));
    auto* rows = qobject_cast<BosRencanaRowsDialog*>(dialog());
    ASSERT_NE(rows, nullptr);
    // The first empty row is enough, as it starts with "Rim" too.
    wheelOver(rows->row(0)->findChild<toolkit::DropDown*>("rowSatuan"), "Rim");
}

// The forms of the template screen: the field to fill first has the focus at once, a category code
// shows in capitals as it is typed, and a long category name in the list ends in "…".
TEST_F(BosLaptopTest, TemplateFormsFocusTheirFirstFieldAndTypeCodesInCapitals)
{
    // Long enough to exceed the width of the drop-down's list, so that the shortening can be seen
    // in the picture.
    const QString longName = QStringLiteral("Pemeliharaan Sarana dan Prasarana Sekolah Termasuk Perbaikan Ringan "
                                            "Gedung Laboratorium Perpustakaan dan Ruang Kelas Bagian Akhir");
    exec(QStringLiteral("INSERT INTO bos_kategori (code, name) VALUES ('PSP', '%1');"
                        "INSERT INTO bos_template (name) VALUES ('Awal')")
             .arg(longName));
    auto* screen = open<AdminBosTemplateScreen>("admin@t.id", AppRoutes::adminBosTemplate);
    ASSERT_NE(screen, nullptr);
    click(card(screen, "templateCard", "Awal"));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    click(screen->findChild<QAbstractButton*>("addItemButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The text is sent to whichever field has the focus. That it arrives in the name field proves
    // that this field had it, without a click before.
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(dialog(), "Spidol"));
    EXPECT_EQ(dialogField("namaField")->text(), "Spidol");
    auto* kategori = inDialog<toolkit::DropDown>("kategoriField");
    EXPECT_EQ(kategori->comboBox()->view()->textElideMode(), Qt::ElideRight);
    // The entry is found by its whole text: just the painting is shortened, the value behind it is
    // complete.
    choose(kategori, "PSP - " + longName);
    ts::saveGrab(dialog(), "bos_item_form_laptop");
    click(inDialog<QAbstractButton>("cancelButton"));
    ASSERT_TRUE(dialogClosed());

    click(screen->findChild<QAbstractButton*>("kategoriButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The list dialog is remembered, because its form opens over it. `dialog()` then gives the
    // form, and gives the list again once the form has closed, which is how both steps are
    // awaited.
    QDialog* vocabulary = dialog();
    click(vocabulary->findChild<QAbstractButton*>("addButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog() != vocabulary; }));
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(dialog(), "atk"));
    // The capitals have to be in the field already while typing, before anything is saved.
    EXPECT_EQ(dialogField("codeField")->text(), "ATK");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(dialogField("nameField"), "Alat Tulis Kantor"));
    ts::saveGrab(dialog(), "bos_kategori_form_laptop");
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == vocabulary; }));
    ASSERT_TRUE(ts::waitUntil([&] { return texts(vocabulary, "kategoriCode").contains("ATK"); }))
        << "listed when stored";
    // Each row's name stands apart from its code's badge ("ATK Alat Tulis Kantor", never flush).
    for (QLabel* code : vocabulary->findChildren<QLabel*>("kategoriCode")) {
        // Name and code share a parent widget, so their positions can be compared directly. The
        // gap between the right edge of the badge and the left edge of the name must be 6 pixels
        // or more.
        QLabel* name = code->parentWidget()->findChild<QLabel*>("kategoriName");
        ASSERT_NE(name, nullptr);
        EXPECT_GE(name->x() - (code->x() + code->width()), 6) << code->text().toStdString();
    }
    EXPECT_EQ(sql("SELECT name FROM bos_kategori WHERE code = 'ATK'"), "Alat Tulis Kantor");
    click(inDialog<QAbstractButton>("closeButton"));
    ASSERT_TRUE(dialogClosed());

    click(screen->findChild<QAbstractButton*>("satuanButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    vocabulary = dialog();
    click(vocabulary->findChild<QAbstractButton*>("addButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog() != vocabulary; }));
    // The unit form is tried the same way: the keys go to the focus and must land in its name
    // field.
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(dialog(), "Lusin"));
    EXPECT_EQ(dialogField("nameField")->text(), "Lusin");
}

// ---- The headmaster's template browser ------------------------------------------------------------

class BosTemplateBrowserTest : public BosScreensTest {
protected:
    // Five items of one template: whole class texts, a level "Semua" item with class 10, a
    // fractional price, a price of 0 and units "Buah" and others.
    void prepare() override
    {
        // The staff, categories and units come first; the budget at the end needs the headmaster's
        // id.
        BosScreensTest::prepare();
        const QString t = sql("INSERT INTO bos_template (name) VALUES ('Awal') RETURNING id");
        // Each item is there for one rule. "7,8,9" and "7" differ as whole texts; "Kertas" belongs
        // to each level and class; "Lampu" and "Penggaris" share class 10 but not the level;
        // 12500.75 tells the shown price from the stored one. None has a category.
        exec(QStringLiteral(
                 "INSERT INTO bos_template_item (template_id, nama_item, jenjang, kelas, satuan, harga) VALUES "
                 "('%1', 'Spidol', 'MTs', '7,8,9', 'Pak', 48000), ('%1', 'Buku', 'MTs', '7', 'Buah', 12500.75),"
                 "('%1', 'Kertas', 'Semua', 'Semua', 'Rim', 0), ('%1', 'Lampu', 'MA', '10', 'Buah', 0),"
                 "('%1', 'Penggaris', 'Semua', '10', 'Buah', 5000)")
                 .arg(t));
        m_budget = budget("MTs", 2025, "Tahap 1", 1000000, m_head);
    }
    // Opens the browser as the headmaster who owns `m_budget`, the one budget that can be chosen
    // in it.
    KepalaMadrasahBosTemplateScreen* openBrowser()
    {
        return open<KepalaMadrasahBosTemplateScreen>("km@t.id", AppRoutes::kepalaMadrasahBosTemplate);
    }
    // Looked up on each call instead of being kept, since the reset chip comes and goes with the
    // filters. Null means that the chip is not there, and the tests rely on that.
    QAbstractButton* chip(const QString& name) const
    {
        return navigator->currentPage()->findChild<QAbstractButton*>(name);
    }
    // The entries of a chip's menu after choosing `entry` in it ("" chooses nothing).
    QStringList chooseInChip(const QString& name, const QString& entry)
    {
        // Returning the entries as well lets a test check what the menu offered and choose from it
        // in one step.
        return ts::chooseInPopup(navigator->currentPage(), chip(name), entry);
    }
    // The items left by the filters, taken from the screen's own list and not from the widgets, so
    // hidden or not yet drawn rows play no part.
    static QStringList names(KepalaMadrasahBosTemplateScreen* screen)
    {
        QStringList shown;
        for (const BosTemplateItemModel& item : screen->_filteredItems())
            shown << item.namaItem;
        return shown;
    }
    QWidget* row(QWidget* screen, const QString& name) { return card(screen, "itemRow", name); }
    // The window with the open popup menu painted where it stands.
    bool menuShown() const
    {
        for (auto* menu : window.findChildren<toolkit::PopupMenu*>())
            if (menu->isVisible())
                return true;
        return false;
    }
    // A popup menu is a window of its own and is missing from a grab of the main window. It is
    // painted in at the distance between their two places on the screen. The picture then replaces
    // the plain one under the path `saveGrab` returned, and the menus are hidden so that the next
    // step starts without one.
    void grabWithMenu(const QString& shot)
    {
        QPixmap picture = window.grab();
        QPainter painter(&picture);
        for (auto* menu : window.findChildren<toolkit::PopupMenu*>())
            if (menu->isVisible())
                painter.drawPixmap(menu->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), menu->grab());
        // The painter has to let go of the picture before it is saved.
        painter.end();
        picture.save(ts::saveGrab(&window, shot));
        for (auto* menu : window.findChildren<toolkit::PopupMenu*>())
            menu->hide();
        ts::runPosted();
    }

    QString m_budget;
};

TEST_F(BosTemplateBrowserTest, ChipsFilterByLevelAndWholeClassTextAndEachNarrowsTheOther)
{
    auto* screen = openBrowser();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(chip("filterChipJenjang")->text(), "Jenjang");
    EXPECT_EQ(chip("filterChipKelas")->toolTip(), "Filter Kelas");
    EXPECT_EQ(chip("resetFilterChip"), nullptr);
    // The classes are whole texts sorted as text, which puts "10" before "7". "7,8,9" is one
    // choice of its own and not three. An empty entry chooses nothing, so the filters are still
    // unset after this.
    EXPECT_EQ(chooseInChip("filterChipKelas", ""), (QStringList{"Semua Kelas", "10", "7", "7,8,9", "Semua"}));
    EXPECT_EQ(chooseInChip("filterChipJenjang", "MTs"), (QStringList{"Semua Jenjang", "MA", "MTs", "Semua"}));
    EXPECT_EQ(chip("filterChipJenjang")->text(), "Jenjang: MTs");
    // The chip shows its filter in two ways, by the value in its text and by staying pressed.
    EXPECT_TRUE(chip("filterChipJenjang")->isChecked());
    // Items of MTs, of "Semua" and without a level stay; the MA item goes, and its class 10 is
    // still offered through the "Semua" item that has it.
    EXPECT_EQ(names(screen), (QStringList{"Spidol", "Penggaris", "Kertas", "Buku"}));
    // With the level set to MTs class 10 is still on offer, because "Penggaris" of level "Semua"
    // has it.
    EXPECT_EQ(chooseInChip("filterChipKelas", "7"), (QStringList{"Semua Kelas", "10", "7", "7,8,9", "Semua"}));
    EXPECT_EQ(names(screen), (QStringList{"Kertas", "Buku"})); // not 7,8,9
    // The fraction is cut and not rounded, 12500.75 becoming "Rp 12.500". The price of "Kertas" is
    // 0 and is left out.
    EXPECT_EQ(texts(screen, "itemSubtitle"), (QStringList{"Semua Kelas Semua", "MTs Kelas 7 • Rp 12.500"}));
    // "Kertas" shows its "Rim", while "Buku" in the usual unit "Buah" has no chip.
    EXPECT_EQ(texts(screen, "unitChip"), QStringList{"Rim"});
    ASSERT_NE(chip("resetFilterChip"), nullptr);
    ts::saveGrab(&window, "bos_template_browser_chips");
    click(chip("filterChipKelas"));
    ASSERT_TRUE(ts::waitUntil([&] { return menuShown(); }));
    grabWithMenu("bos_template_browser_menu");
    // Class 10 is had by no MTs item, nor by one of class "Semua" or none at MTs: the level goes.
    chooseInChip("filterChipKelas", "10");
    // The class just chosen wins and the level chosen earlier is cleared, so the two filters
    // cannot end in a pair that has nothing of its own to show.
    EXPECT_EQ(chip("filterChipJenjang")->text(), "Jenjang");
    EXPECT_EQ(chip("filterChipKelas")->text(), "Kelas: 10");
    // The two levels that have an item of class 10, from "Lampu" and "Penggaris". MTs is no longer
    // offered.
    EXPECT_EQ(screen->levelChoices(), (QStringList{"MA", "Semua"}));
    // "Kertas" is for each class and therefore stays in the list as well.
    EXPECT_EQ(names(screen), (QStringList{"Penggaris", "Lampu", "Kertas"}));

    // Typing filters nothing until Enter; a search that finds nothing says to change the filter.
    auto* search = screen->findChild<SearchField*>("searchField");
    QTest::keyClicks(search->lineEdit(), "xyz");
    EXPECT_EQ(names(screen).size(), 3);
    // The button belongs to a search that has been applied, so letters that were merely typed do
    // not bring it up.
    EXPECT_FALSE(search->clearButton()->isVisible());
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(ts::waitUntil([&] { return texts(screen, "emptyTitle") == QStringList{"Tidak ada item ditemukan"}; }));
    EXPECT_EQ(texts(screen, "emptyTitle"), QStringList{"Tidak ada item ditemukan"});
    EXPECT_EQ(texts(screen, "emptyHint"), QStringList{"Coba ubah filter pencarian"});
    // With nothing listed there is nothing to select.
    EXPECT_FALSE(screen->findChild<QAbstractButton*>("selectAllButton")->isVisible());
    // Clearing applies at once, without Enter, and leaves the class filter standing: three items
    // come back and not five.
    click(search->clearButton());
    EXPECT_TRUE(ts::waitUntil([&] { return search->text().isEmpty() && names(screen).size() == 3; }));
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(names(screen).size(), 3);
    // The reset takes both filters away, and the chip itself goes with them.
    click(chip("resetFilterChip"));
    EXPECT_TRUE(ts::waitUntil([&] { return names(screen).size() == 5; }));
    EXPECT_EQ(screen->classChoices(), (QStringList{"10", "7", "7,8,9", "Semua"}));
    EXPECT_EQ(chip("resetFilterChip"), nullptr);

    // The same at a desktop's width, to look at.
    window.resize(1000, 800);
    ts::runPosted();
    chooseInChip("filterChipJenjang", "MTs");
    ts::saveGrab(&window, "bos_template_browser_chips_wide");
    click(chip("filterChipKelas"));
    ASSERT_TRUE(ts::waitUntil([&] { return menuShown(); }));
    grabWithMenu("bos_template_browser_menu_wide");
}

// What is ticked and what is shown are two separate things. The test ticks, hides a ticked item
// behind a search, and checks which counts follow the ticks and which follow the list, before the
// add is confirmed and then tried against a budget that is gone.
TEST_F(BosTemplateBrowserTest, EveryTickedItemIsListedAndAddedOnceEvenWhenHidden)
{
    auto* screen = openBrowser();
    ASSERT_NE(screen, nullptr);
    // These two buttons are kept for the whole test, since they live on while the rows are drawn
    // anew; just their text and state change. The rows are looked up again for each click.
    auto* selectAll = screen->findChild<QAbstractButton*>("selectAllButton");
    auto* add = screen->findChild<QAbstractButton*>("addToPlanAction");
    EXPECT_FALSE(add->isVisible());
    // Two of five ticked: "Pilih Semua" ticks all five, then "Batal Pilih" unticks all five.
    click(row(screen, "Buku")->findChild<QAbstractButton*>("itemCheck"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 1; }));
    // A click anywhere on the row ticks it, just as the box does.
    click(row(screen, "Kertas"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 2; }));
    // The number is that of the items listed, not of those still to be ticked.
    EXPECT_EQ(selectAll->text(), "Pilih Semua (5)");
    click(selectAll);
    EXPECT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 5; }));
    EXPECT_EQ(selectAll->text(), "Batal Pilih");
    click(selectAll);
    EXPECT_TRUE(ts::waitUntil([&] { return screen->ticked().isEmpty(); }));

    // Ticked again from nothing, in the order "Buku", then "Kertas". The confirm dialog later
    // lists them the other way round, so it does not follow the order of the clicks.
    click(row(screen, "Buku"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 1; }));
    click(row(screen, "Kertas"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 2; }));
    // A ticked item is struck through; an unticked one beside it shows that the line belongs to
    // the tick and not to the list.
    EXPECT_TRUE(row(screen, "Kertas")->findChild<QLabel*>("itemName")->font().strikeOut());
    EXPECT_FALSE(row(screen, "Spidol")->findChild<QLabel*>("itemName")->font().strikeOut());
    // A search hides Buku: the bar counts both ticks, the pill only the one shown.
    auto* search = screen->findChild<SearchField*>("searchField");
    // The search is applied with its button here; the chip test uses Enter.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(search, "kert"));
    click(screen->findChild<QAbstractButton*>("searchButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return texts(screen, "foundCount") == QStringList{"1 item ditemukan"}; }));
    EXPECT_EQ(add->text(), "Tambah (2)");
    EXPECT_EQ(texts(screen, "tickedPill"), QStringList{"1 dipilih"});
    EXPECT_EQ(texts(screen, "foundCount"), QStringList{"1 item ditemukan"});
    // Without a budget there is nowhere to put the items. The press gives a notice and the ticks
    // stay, as the next press adds the same two.
    click(add);
    EXPECT_TRUE(noticeShows("Pilih anggaran terlebih dahulu"));
    EXPECT_EQ(choices(screen->findChild<toolkit::DropDown*>("budgetChoice")), QStringList{"MTs 2025 (Tahap 1)"});
    choose(screen->findChild<toolkit::DropDown*>("budgetChoice"), "MTs 2025 (Tahap 1)");

    click(add);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Tambah ke Rencana");
    EXPECT_EQ(inDialog<QLabel>("confirmCount")->text(), "2 item akan ditambahkan ke rencana:");
    EXPECT_EQ(inDialog<QLabel>("confirmBudget")->text(), "Anggaran: MTs 2025 (Tahap 1)");
    // Loaded order; the item priced 0 has no price part, the fraction is cut.
    EXPECT_EQ(texts(dialog(), "confirmName"), (QStringList{"Kertas", "Buku"}));
    // "Satuan: Buah" is written out here, though the list leaves that unit away.
    EXPECT_EQ(texts(dialog(), "confirmDetail"), (QStringList{"Satuan: Rim", "Satuan: Buah • Harga: Rp 12.500"}));
    EXPECT_EQ(inDialog<QAbstractButton>("confirmButton")->text(), "Tambahkan");
    ts::saveGrab(dialog(), "bos_template_browser_confirm");
    ts::saveGrab(&window, "bos_template_browser_confirm_window");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 item berhasil ditambahkan ke rencana")) << notice().toStdString();
    // Once stored, the ticks are gone, which keeps a second press from adding the same items
    // again, and the add button goes with them.
    EXPECT_TRUE(screen->ticked().isEmpty());
    EXPECT_FALSE(add->isVisible());
    EXPECT_EQ(search->text(), "kert"); // the search and the budget stay
    // One line per ticked item, the hidden "Buku" included, each with quantity 1. The price is
    // stored as 12500.75 although the dialog showed 12.500, so what is shown must not be what is
    // written.
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT string_agg(nama_item || '|' || jumlah::float8 || '|' || satuan || '|' || harga_satuan::float8 "
                "|| '|' || (kategori_id IS NULL), ';' ORDER BY nama_item) FROM bos_rencana_pembelanjaan "
                "WHERE anggaran_id = '%1'")
                .arg(m_budget)),
        "Buku|1|Buah|12500.75|true;Kertas|1|Rim|0|true");

    // A refused insert (the budget is gone meanwhile) says so and keeps the ticks.
    click(row(screen, "Kertas"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->ticked().size() == 1; }));
    // The budget goes behind the screen's back and is still chosen in the drop-down, so the
    // refusal comes from the insert itself and not from a check before it.
    exec(QStringLiteral("DELETE FROM bos_anggaran WHERE id = '%1'").arg(m_budget));
    window.resize(1000, 800);
    ts::runPosted();
    click(add);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ts::saveGrab(&window, "bos_template_browser_confirm_wide");
    // The add button is off while the insert runs, so a second press cannot send it again.
    bool offMidRun = false;
    // The insert lasts a moment that a check after the click could miss. A timer of interval 0
    // fires whenever the event loop has nothing else to do, and so looks at the button again and
    // again while the insert runs.
    QTimer watch;
    watch.setInterval(0);
    // Once seen, the flag stays set; busy and disabled have to be true at the same moment.
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { offMidRun = offMidRun || (screen->isBusy() && !add->isEnabled()); });
    watch.start();
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    // Stopped before the flag is read, so nothing changes it any more.
    watch.stop();
    EXPECT_TRUE(offMidRun);
    // The tick is kept and the button is back on, so the user can choose another budget and press
    // again.
    EXPECT_EQ(screen->ticked().size(), 1);
    EXPECT_TRUE(add->isEnabled());
}

TEST_F(BosScreensTest, TheTemplateBrowserWithoutItemsSaysTheAdministratorMadeNone)
{
    // A budget exists but no template item, so the empty page can be traced to the missing items
    // alone.
    budget("MA", 2025, "Tahap 1", 500000, m_head);
    auto* screen = open<KepalaMadrasahBosTemplateScreen>("km@t.id", AppRoutes::kepalaMadrasahBosTemplate);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(texts(screen, "emptyTitle"), QStringList{"Tidak ada item ditemukan"});
    // The hint differs from the one after a fruitless search: here no filter would help.
    EXPECT_EQ(texts(screen, "emptyHint"), QStringList{"Admin belum membuat template belanja"});
    EXPECT_FALSE(screen->findChild<QAbstractButton*>("selectAllButton")->isVisible());
    // With no items there are no levels to offer, and just the entry for all of them is left.
    EXPECT_EQ(ts::chooseInPopup(screen, screen->findChild<QAbstractButton*>("filterChipJenjang"), ""),
              QStringList{"Semua Jenjang"});
    choose(screen->findChild<toolkit::DropDown*>("budgetChoice"), "MA 2025 (Tahap 1)");
    // Nothing ticked: the add action is not offered.
    EXPECT_FALSE(screen->findChild<QAbstractButton*>("addToPlanAction")->isVisible());
}

// ---- The administrator's screen -------------------------------------------------------------------

TEST_F(BosScreensTest, AdministratorFiltersByYearViewsAPlanAndAssignsHeadmasters)
{
    // One line of 2,5 × 1.000 = 2.500 against an amount of 1.000, so the remainder is -1.500. The
    // budget without a headmaster and the one of 2024 cover the other two forms of the subtitle.
    const QString over = budget("MA", 2025, "Tahap 1", 1000, m_head);
    line(over, "Spidol", 2.5, "Buah", 1000);
    budget("MI", 2025, "Tahap 2", 5000, QString());
    const QString old = budget("MTs", 2024, "Tahap 1", 7000, m_other);
    auto* screen = open<AdminBosAnggaranScreen>("admin@t.id", AppRoutes::adminBosAnggaran);
    ASSERT_NE(screen, nullptr);
    auto* year = screen->findChild<toolkit::DropDown*>("yearFilter");
    EXPECT_EQ(choices(year), (QStringList{"Semua Tahun", "2025", "2024"}));
    // Within 2025 "Tahap 2" stands above "Tahap 1", and 2024 follows. The headmaster has a line of
    // his own, which is left out when there is none.
    EXPECT_EQ(texts(screen, "budgetSubtitle"),
              (QStringList{"Rp 5.000 | Sisa: Rp 5.000", "Rp 1.000 | Sisa: -Rp 1.500\nKM: Pak Kepala",
                           "Rp 7.000 | Sisa: Rp 7.000\nKM: Bu Kepala"}));
    ts::saveGrab(&window, "bos_admin_list");
    choose(year, "2024");
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 1; }, 8000));
    // The list of years is made from the budgets at hand, so it shrinks along with them. "Semua
    // Tahun" has to stay, as it is the way back.
    EXPECT_EQ(choices(year), (QStringList{"Semua Tahun", "2024"}));
    choose(year, "Semua Tahun");
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 3; }, 8000));

    // The detail: the headmaster, the amounts from the lines, the quantity with its fraction.
    click(card(screen, "budgetCard", "MA - Tahap 1 (2025)"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->rencana().size() == 1; }, 8000));
    // The lines are there before the page is drawn, so the label is awaited separately.
    ASSERT_TRUE(
        ts::waitUntil([&] { return texts(screen, "budgetHeadmaster") == QStringList{"Kepala Madrasah: Pak Kepala"}; }));
    EXPECT_EQ(texts(screen, "budgetHeadmaster"), QStringList{"Kepala Madrasah: Pak Kepala"});
    EXPECT_EQ(texts(screen, "remainderValue"), QStringList{"-Rp 1.500"});
    EXPECT_EQ(texts(screen, "lineSubtitle"), QStringList{"2,5 Buah × Rp 1.000"});
    EXPECT_EQ(texts(screen, "planCount"), QStringList{"1 item"});
    ts::saveGrab(&window, "bos_admin_detail");
    click(screen->findChild<QAbstractButton*>("backToListAction"));

    // A headmaster whose own role changed stays chosen on an unrelated edit.
    exec(QStringLiteral("UPDATE users SET role = 'wali_kelas' WHERE id = '%1'").arg(m_other));
    // Limits the list to the one budget that belongs to the changed user.
    choose(year, "2024");
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 1; }, 8000));
    chooseInMenu(card(screen, "budgetCard", "MTs - Tahap 1 (2024)"), "budgetMenuButton", "Edit");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* head = inDialog<toolkit::DropDown>("headmasterField");
    // "Pak Kepala" is offered for his role. "Bu Kepala" has lost hers and is listed just because
    // this budget names her; without that entry, saving another field would drop her from the
    // budget.
    EXPECT_EQ(choices(head), (QStringList{"-- Pilih Kepala Madrasah --", "Pak Kepala", "Bu Kepala"}));
    EXPECT_EQ(head->currentText(), "Bu Kepala");
    retype(dialogField("nominalField"), "8000");
    click(inDialog<QAbstractButton>("confirmButton"));
    // The form writes before it closes; the list reloads after.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr && !screen->isBusy(); }, 8000));
    // Compares the stored id with hers inside the query, so the outcome is a plain "true" next to
    // the new amount.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT nominal::bigint || '|' || (kepala_madrasah_id = '%1') FROM bos_anggaran WHERE id = '%2'")
                      .arg(m_other, old)),
              "8000|true");

    // A new budget without a headmaster: stored with none, the creator the administrator.
    click(screen->findChild<QAbstractButton*>("addButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    choose(inDialog<toolkit::DropDown>("levelField"), "MA");
    // The filter still stands on 2024, so the budget must be of that year to appear. The list then
    // holds it and the older one, which is the 2 awaited below.
    retype(dialogField("yearField"), "2024");
    retype(dialogField("stageField"), "Tahap 9");
    // The points are typed by hand here and the stored amount is still 2500000.
    retype(dialogField("nominalField"), "2.500.000");
    ts::saveGrab(dialog(), "bos_admin_form");
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 2; }, 8000));
    // '-' stands for no headmaster. The creator is the signed-in administrator, which the form
    // does not ask for.
    EXPECT_EQ(
        sql("SELECT tingkat || '|' || nominal::bigint || '|' || coalesce(kepala_madrasah_id::text, '-') || '|' || "
            "(SELECT split_part(email, '@', 1) FROM users WHERE id = created_by) FROM bos_anggaran WHERE tahap = 'Tahap 9'"),
        "MA|2500000|-|admin");

    // The delete takes the budget and its lines with it.
    choose(year, "Semua Tahun");
    // Three from the start and the one just made.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 4; }, 8000));
    EXPECT_EQ(ts::popupEntryTones(
                  screen, card(screen, "budgetCard", "MA - Tahap 1 (2025)")->findChild<QWidget*>("budgetMenuButton")),
              QStringList({"Lihat Rencana", "Edit", "Hapus:danger"}));
    chooseInMenu(card(screen, "budgetCard", "MA - Tahap 1 (2025)"), "budgetMenuButton", "Hapus");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(),
              "Anggaran MA - Tahap 1 (2025) akan dihapus beserta semua rencana belanjanya.");
    click(inDialog<QAbstractButton>("confirmButton"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->anggaranList().size() == 3; }, 8000));
    // There was one plan line in the whole table, and it belonged to the deleted budget.
    EXPECT_EQ(sql("SELECT count(*) FROM bos_rencana_pembelanjaan"), "0");
}

// ---- The recap -------------------------------------------------------------------------------------

// Each budget and template screen, refused its first read, shows the reason with "Coba Lagi"
// instead of an empty list; the retry, once the table may be read, shows the screen's page.
TEST_F(BosScreensTest, AFailedFirstReadOfABudgetScreenShowsItsReasonAndTheRetryShowsThePage)
{
    budget("MA", 2025, "Tahap 1", 10000000, m_head);
    // One row per screen: who opens it, the table whose read is refused, and a widget that exists
    // just on a loaded page. The last is what tells a page from the error.
    const struct {
        const char* email;
        QString route;
        const char* table;
        const char* shown; // an object name the loaded page shows
    } cases[] = {
        {"km@t.id", AppRoutes::kepalaMadrasahBos, "bos_anggaran", "budgetCard"},
        {"admin@t.id", AppRoutes::adminBosAnggaran, "bos_anggaran", "budgetCard"},
        {"admin@t.id", AppRoutes::adminBosTemplate, "bos_template", "panesScroll"},
        {"km@t.id", AppRoutes::kepalaMadrasahBosTemplate, "bos_template", "templateList"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route.toStdString());
        // Refused before the screen is opened, so it is the first read that fails and there is no
        // earlier content to fall back on.
        exec(QStringLiteral("REVOKE SELECT ON %1 FROM authenticated").arg(QString::fromLatin1(c.table)));
        // Signs in for each case, since the four screens belong to two roles.
        signIn(QString::fromLatin1(c.email), QString::fromLatin1(ts::kStaffPassword));
        navigator->pushNamed(c.route);
        QWidget* screen = navigator->currentPage();
        ASSERT_NE(screen, nullptr);
        const QString failure = ts::waitForLoadError(screen);
        EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
        // An empty list and a failed read must not look alike, so the "nothing here" text has to
        // be absent.
        EXPECT_TRUE(texts(screen, "emptyText").isEmpty());
        QWidget* retry = ts::shownRetryButton(screen);
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

        // The right is given back with the screen still open, so the button has to read again by
        // itself.
        exec(QStringLiteral("GRANT SELECT ON %1 TO authenticated").arg(QString::fromLatin1(c.table)));
        click(retry);
        ASSERT_TRUE(ts::waitUntil([&] {
            auto* page = screen->findChild<QWidget*>(QString::fromLatin1(c.shown));
            return page && page->isVisible();
        }));
        EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
        // Takes the page off before the next case, and the posted events that follow let its
        // removal finish.
        navigator->pop();
        ts::runPosted();
    }
}

// Refused from the start, the recap is its reason with "Coba Lagi", never "Belum ada data
// anggaran BOS."; the retry shows the levels.
TEST_F(BosScreensTest, AFailedFirstRecapShowsItsReasonAndTheRetryShowsTheLevels)
{
    // One budget is stored, so a text saying that there is none would be plainly wrong here.
    budget("MA", 2025, "Tahap 1", 10000000, m_head);
    exec("REVOKE SELECT ON bos_anggaran FROM authenticated");
    // A load that fails also ends the loading, so `open` returns as usual; the reason is on the
    // page.
    auto* screen = open<BosRekapTotalScreen>("km@t.id", AppRoutes::bosRekapTotal);
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal: ")) << failure.toStdString();
    // The same sentence appears twice, on the page and as a notice.
    EXPECT_TRUE(noticeShows(failure));
    EXPECT_TRUE(texts(screen, "emptyText").isEmpty());
    // Takes pictures of the refused page at both window sizes and hands back the button to press.
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("bos_recap_refused"));
    ASSERT_NE(retry, nullptr);

    exec("GRANT SELECT ON bos_anggaran TO authenticated");
    click(retry);
    ASSERT_TRUE(ts::waitUntil([&] { return texts(screen, "levelName") == QStringList{"MA"}; }, 8000));
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

TEST_F(BosScreensTest, TheRecapSumsEveryLevelAndMakesItsDocuments)
{
    // First without any budget. Documents of nothing are not offered, so the export is switched
    // off.
    auto* empty = open<BosRekapTotalScreen>("km@t.id", AppRoutes::bosRekapTotal);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(texts(empty, "emptyText"), QStringList{"Belum ada data anggaran BOS."});
    EXPECT_FALSE(empty->findChild<QAbstractButton*>("exportPdfAction")->isEnabled());
    navigator->pop();
    ts::runPosted();

    // MA has 15.000.000 in two stages and spends 2,5 × 1.200.000 + 4.000.000 + 3.000.000 =
    // 10.000.000. RA plans nothing, and "Paket" has an amount of 0 with a line of 100.
    const QString ma1 = budget("MA", 2025, "Tahap 1", 10000000, m_head);
    const QString ma2 = budget("MA", 2025, "Tahap 2", 5000000, m_head);
    budget("RA", 2025, "Tahap 1", 8000000, m_head);
    const QString other = budget("Paket", 2025, "Tahap 1", 0, QString());
    line(ma1, "Kapur", 2.5, "Kotak", 1200000);
    line(ma2, "Kapur", 1, "Kotak", 4000000);
    line(ma2, "Tinta", 1, "Botol", 3000000);
    line(other, "Map", 1, "Buah", 100);
    // Pushed by hand and not through `open`, as the user is still signed in from the first part.
    navigator->pushNamed(AppRoutes::bosRekapTotal);
    auto* screen = qobject_cast<BosRekapTotalScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isLoading(); }, 8000));
    ASSERT_TRUE(ts::waitUntil([&] { return texts(screen, "levelName") == QStringList{"RA", "MA", "Paket"}; }));
    EXPECT_EQ(texts(screen, "levelName"), (QStringList{"RA", "MA", "Paket"}));
    // 8.000.000 untouched, 15.000.000 - 10.000.000 = 5.000.000, and 0 - 100 = -100. The three add
    // up to the 12.999.900 checked below.
    EXPECT_EQ(texts(screen, "levelRemainder"), (QStringList{"Rp 8.000.000", "Rp 5.000.000", "-Rp 100"}));
    // 10 of 15 million is 66.7%. For "Paket" the amount is 0, so there is nothing to divide by and
    // the share reads 0.0% in spite of its spending.
    EXPECT_EQ(texts(screen, "realisationPercent"), (QStringList{"0.0%", "66.7%", "0.0%"}));
    EXPECT_EQ(texts(screen, "totalRemainder"), QStringList{"Rp 12.999.900"});
    // RA has no items and therefore no section. "Kapur" is in both MA budgets and counts as one
    // kind, which makes two kinds with "Tinta".
    EXPECT_EQ(texts(screen, "itemSectionSummary"),
              (QStringList{"2 jenis barang • Total: Rp 10.000.000", "1 jenis barang • Total: Rp 100"}));
    // The items of a level are drawn once it is opened.
    screen->toggleLevel("MA");
    ASSERT_TRUE(ts::waitUntil([&] { return !texts(screen, "itemTotal").isEmpty(); }));
    // The quantities of each item in MA are added up: 2,5 + 1 + 1 = 4,5. The second cell of the
    // row has no text.
    EXPECT_EQ(texts(screen, "itemTotal"), (QStringList{"TOTAL", "", "4,5", "Rp 10.000.000"}));
    ts::saveGrab(&window, "bos_recap");

    click(screen->findChild<QAbstractButton*>("exportExcelAction"));
    const QString workbook = QDir(m_folders->documents()).filePath("rekap_total_bos.xlsx");
    EXPECT_TRUE(noticeShows("File tersimpan: " + workbook)) << notice().toStdString();
    EXPECT_EQ(m_opener->openedFiles(), QStringList{workbook});

    click(screen->findChild<QAbstractButton*>("exportPdfAction"));
    // Making the report takes longer than opening an ordinary dialog, hence the longer wait.
    ASSERT_NE(ts::waitForDialog(&window, 20000), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Laporan PDF");
    click(inDialog(QStringLiteral("action_save")));
    const QString pdf = QDir(m_folders->documents()).filePath("rekap_total_bos.pdf");
    ASSERT_TRUE(noticeShows("Tersimpan di " + pdf, 15000)) << notice().toStdString();
    QFile saved(pdf);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Reads the saved file back instead of trusting its name: the text of a section heading must
    // be found in it.
    EXPECT_TRUE(ts::readBack(saved.readAll()).text.contains("Rekap Barang per Tingkat"));
}

// ---- The administrator's templates ---------------------------------------------------------------------

TEST(BosTemplateItems, SubtitlesShowOnlyThePartsThatApply)
{
    struct Case {
        std::optional<QString> jenjang;
        std::optional<QString> kelas;
        const char* satuan;
        double harga;
        const char* subtitle;
    };
    // A part is left out when it says nothing: no level or class, the usual unit "Buah", a price
    // of 0. The price is rounded here, 2500.6 giving 2.501, while the headmaster's browser cuts
    // the fraction.
    const Case cases[] = {
        {"Semua", "Semua", "Buah", 0, "Semua Kelas Semua"},
        {"MTs", "7", "Rim", 120000, "MTs Kelas 7 • per Rim • Rp 120.000"},
        {std::nullopt, std::nullopt, "Buah", 0, ""},
        {"MA", std::nullopt, "Buah", 2500.6, "MA • Rp 2.501"},
    };
    for (const Case& c : cases) {
        BosTemplateItemModel item;
        item.jenjang = c.jenjang;
        item.kelas = c.kelas;
        item.satuan = QString::fromLatin1(c.satuan);
        item.harga = c.harga;
        EXPECT_EQ(AdminBosTemplateScreen::_buildItemSubtitle(item), QString::fromUtf8(c.subtitle));
    }
    // A level with classes of its own lists them after "Semua"; "Paket" has just "Semua".
    EXPECT_EQ(bosKelasByJenjang("MTs"), (QStringList{"Semua", "7", "8", "9"}));
    EXPECT_EQ(bosKelasByJenjang("Paket"), QStringList{"Semua"});
}

TEST_F(BosScreensTest, AdministratorKeepsTemplatesItemsAndTheirStoredValues)
{
    const QString t = sql("INSERT INTO bos_template (name) VALUES ('Awal Semester') RETURNING id");
    // "Spidol" has what the form itself does not offer: two classes in one text, an unlisted unit
    // and a price with a fraction. "Lampu" has neither level, class nor category and makes the
    // "Lainnya" group.
    exec(
        QStringLiteral(
            "INSERT INTO bos_template_item (template_id, nama_item, jenjang, kelas, satuan, kategori_id, harga) VALUES "
            "('%1', 'Spidol', 'MTs', '7,8', 'Lusin', '%2', 120000.75),"
            "('%1', 'Buku Paket', 'MTs', '7', 'Buah', '%3', 85000),"
            "('%1', 'Lampu', NULL, NULL, 'Buah', NULL, 0)")
            .arg(t, kAlat, kBuku));
    auto* screen = open<AdminBosTemplateScreen>("admin@t.id", AppRoutes::adminBosTemplate);
    ASSERT_NE(screen, nullptr);
    click(card(screen, "templateCard", "Awal Semester"));
    ASSERT_TRUE(ts::waitUntil([&] { return screen->items().size() == 3; }, 8000));
    ASSERT_TRUE(ts::waitUntil([&] {
        return texts(screen, "groupTitle") == QStringList{"2 - Alat Tulis", "1 - Buku", "Lainnya"};
    }));
    EXPECT_EQ(texts(screen, "groupTitle"), (QStringList{"2 - Alat Tulis", "1 - Buku", "Lainnya"}));
    // The items of a group are drawn after it is opened, so just this group's one subtitle is
    // expected.
    screen->toggleGroup(kAlat);
    ASSERT_TRUE(ts::waitUntil([&] { return !texts(screen, "itemSubtitle").isEmpty(); }));
    // Rounded for the list: 120000.75 reads 120.001. The form below opens the same price as
    // 120.000.
    EXPECT_EQ(texts(screen, "itemSubtitle"), QStringList{"MTs Kelas 7,8 • per Lusin • Rp 120.001"});
    ts::saveGrab(&window, "bos_admin_templates");

    // An imported class list, a unit no longer listed and a price with cents: an unrelated edit keeps them.
    chooseInMenu(card(screen, "itemCard", "Spidol"), "itemMenuButton", "Edit");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<toolkit::DropDown>("kelasField")->currentText(), "Kelas 7,8");
    EXPECT_EQ(inDialog<toolkit::DropDown>("satuanField")->currentText(), "Lusin");
    EXPECT_EQ(dialogField("hargaField")->text(), "120.000");
    retype(dialogField("namaField"), "Spidol Papan");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Item diupdate"));
    // Class text and unit are as they were stored. The price is the whole number the form opened
    // with: the cast would have turned 120000.75 into 120001, so the 120000 was written by the
    // save.
    EXPECT_EQ(
        sql("SELECT jenjang || '|' || kelas || '|' || satuan || '|' || harga::bigint FROM bos_template_item WHERE "
            "nama_item = 'Spidol Papan'"),
        "MTs|7,8|Lusin|120000");

    // A new item: the checks, then the classes of the level chosen. The pane is drawn again after
    // the update's reload.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    click(screen->findChild<QAbstractButton*>("addItemButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The form checks the name first and the category after it, each with its own notice, and
    // stays open for both.
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Nama item wajib diisi"));
    retype(dialogField("namaField"), "Kertas");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Kategori wajib dipilih"));
    choose(inDialog<toolkit::DropDown>("jenjangField"), "MTs");
    // The list of classes follows the level just chosen. No class is picked yet, which the index
    // of -1 says; the item is stored without one further down.
    EXPECT_EQ(choices(inDialog<toolkit::DropDown>("kelasField")),
              (QStringList{"Semua Kelas", "Kelas 7", "Kelas 8", "Kelas 9"}));
    EXPECT_EQ(inDialog<toolkit::DropDown>("kelasField")->currentIndex(), -1);
    choose(inDialog<toolkit::DropDown>("kategoriField"), "1 - Buku");
    ts::saveGrab(dialog(), "bos_item_form");
    // A refused write keeps the form over what was chosen; the next confirm stores the item.
    QDialog* itemForm = dialog();
    // The form is complete now, so the refusal comes from the database and not from the form's
    // checks.
    exec("REVOKE INSERT ON public.bos_template_item FROM authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal: "); })) << notice().toStdString();
    EXPECT_TRUE(ts::waitUntil([&] { return inDialog<QAbstractButton>("confirmButton")->isEnabled(); }));
    EXPECT_EQ(dialog(), itemForm);
    EXPECT_EQ(dialogField("namaField")->text(), "Kertas");
    EXPECT_EQ(inDialog<toolkit::DropDown>("kategoriField")->currentText(), "1 - Buku");
    EXPECT_EQ(sql("SELECT count(*) FROM bos_template_item WHERE nama_item = 'Kertas'"), "0");
    exec("GRANT INSERT ON public.bos_template_item TO authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Item ditambahkan"));
    EXPECT_EQ(dialog(), nullptr);
    // No class gives '-', the unit is the "Rim" the form began with, and an empty price is stored
    // as 0.
    EXPECT_EQ(
        sql("SELECT coalesce(kelas, '-') || '|' || satuan || '|' || harga::bigint FROM bos_template_item WHERE nama_item = 'Kertas'"),
        "-|Rim|0");

    // The books move to "Alat Tulis" keeping everything else.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->items().size() == 4 && !screen->isBusy(); }, 8000));
    // Set by the wait below, which finds the group of "Buku" by its id and also wants it visible,
    // as the list is being drawn again after the insert.
    QWidget* books = nullptr;
    ASSERT_TRUE(ts::waitUntil(
        [&] {
            for (QWidget* group : screen->findChildren<QWidget*>("itemGroup"))
                if (group->property("kategoriId").toString() == kBuku && group->isVisible())
                    books = group;
            return books != nullptr;
        },
        8000));
    chooseInMenu(books, "groupMenuButton", "Pindahkan Semua");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // "Buku Paket" and the "Kertas" just added make the two.
    EXPECT_EQ(inDialog<QLabel>("movePrompt")->text(), "Pindahkan 2 item dari \"1 - Buku\" ke:");
    // A target has to be picked first. There are two categories and the items are in one of them,
    // so the first card is "Alat Tulis".
    EXPECT_FALSE(inDialog<QAbstractButton>("confirmButton")->isEnabled());
    click(dialog()->findChild<QWidget*>("moveCard"));
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("2 item dipindahkan ke \"Alat Tulis\"")) << notice().toStdString();
    // The items are read again after the notice; the list is drawn anew when that read ends.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 8000));
    // Price and class are part of the condition, so a move that reset either of them would find no
    // row.
    EXPECT_EQ(
        sql(QStringLiteral(
                "SELECT count(*) FROM bos_template_item WHERE kategori_id = '%1' AND harga = 85000 AND kelas = '7'")
                .arg(kAlat)),
        "1");

    // The row's menu exports that template alone.
    const qsizetype opened = m_opener->openedFiles().size();
    // The number of opened files was noted before, so the check is about this export and not an
    // earlier one.
    chooseInMenu(card(screen, "templateCard", "Awal Semester"), "templateMenuButton", "Export ke Excel");
    EXPECT_TRUE(noticeShows("\"Awal Semester\" di-export")) << notice().toStdString();
    ASSERT_EQ(m_opener->openedFiles().size(), opened + 1);
    QFile single(m_opener->openedFiles().last());
    ASSERT_TRUE(single.open(QIODevice::ReadOnly));
    EXPECT_EQ(xlsx::WorkbookReader(single.readAll()).sheetNames(), QStringList{"Awal Semester"});

    // Deleting the template takes its items with it.
    chooseInMenu(card(screen, "templateCard", "Awal Semester"), "templateMenuButton", "Hapus");
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "Hapus template \"Awal Semester\" beserta semua itemnya?");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Template dihapus"));
    EXPECT_EQ(sql("SELECT count(*) FROM bos_template_item"), "0");
    // The pane must let go of the deleted template as well, not just the list.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->selected() && screen->templates().isEmpty(); }, 8000));
}

// Covers the three ways a new category can go (stored, refused by the database, refused by the
// form) and then sends the list out as a workbook and in again.
TEST_F(BosScreensTest, CategoriesAreAddedOnceAndTheirWorkbookReadsBackWithNothingNew)
{
    auto* screen = open<AdminBosTemplateScreen>("admin@t.id", AppRoutes::adminBosTemplate);
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QAbstractButton*>("kategoriButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* manage = qobject_cast<BosVocabularyDialog*>(dialog());
    ASSERT_NE(manage, nullptr);

    struct Add {
        const char* code;
        const char* name;
        const char* notice; // none: stored
        const char* mended; // a code that the refused form is then stored with ("": cancelled)
    };
    // "  atk " is stored trimmed and in capitals as ATK. The second case types that very code
    // again, is refused as a duplicate and goes through as ATL in the same form. The third has no
    // code, which the form notices itself, and is cancelled. The order matters, since the second
    // needs the first.
    for (const Add& a :
         {Add{"  atk ", "  Alat Tulis Kantor ", "", ""}, Add{"ATK", "Lagi", "Gagal: Kode kategori sudah ada", "atl"},
          Add{"", "Tanpa Kode", "Kode wajib diisi", ""}}) {
        click(manage->findChild<QAbstractButton*>("addButton"));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "vocabularyFormDialog"; }));
        retype(dialogField("codeField"), QString::fromLatin1(a.code));
        retype(dialogField("nameField"), QString::fromLatin1(a.name));
        click(inDialog<QAbstractButton>("confirmButton"));
        if (*a.notice) {
            // Refused, by the form's check or by the database: the form stays open as typed.
            EXPECT_TRUE(noticeShows(QString::fromLatin1(a.notice))) << notice().toStdString();
            ASSERT_EQ(dialog()->objectName(), "vocabularyFormDialog") << a.notice;
            EXPECT_EQ(dialogField("nameField")->text(), QString::fromLatin1(a.name));
            // Just the code is typed again. The name comes from the refused try, so the stored row
            // also shows that the form kept it.
            if (*a.mended) {
                retype(dialogField("codeField"), QString::fromLatin1(a.mended));
                click(inDialog<QAbstractButton>("confirmButton"));
            } else {
                click(inDialog<QAbstractButton>("cancelButton"));
            }
        } else {
            // Stored: the list shows it.
            const QString code = QString::fromLatin1(a.code).trimmed().toUpper();
            EXPECT_TRUE(ts::waitUntil([&] { return texts(manage, "kategoriCode").contains(code); }));
        }
        // Whichever way a case ends, the list dialog must be on top again before the next one
        // presses its add button.
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() == manage; })) << "the form is closed";
    }
    // The two of `prepare` and the two stored here; the cancelled one is missing.
    EXPECT_EQ(sql("SELECT string_agg(code || '|' || name, ';' ORDER BY code) FROM bos_kategori"),
              "1|Buku;2|Alat Tulis;ATK|Alat Tulis Kantor;ATL|Lagi");
    ts::saveGrab(manage, "bos_kategori_manage");

    // Exported, then imported back: nothing is new.
    click(manage->findChild<QAbstractButton*>("exportButton"));
    EXPECT_TRUE(noticeShows("4 kategori berhasil di-export")) << notice().toStdString();
    ASSERT_EQ(m_opener->openedFiles().size(), 1);
    const QString exported = m_opener->openedFiles().first();
    EXPECT_TRUE(QFileInfo(exported).fileName().startsWith("kategori_bos_"));
    // A colon is not allowed in file names on Windows, so a time in the name must be written
    // without one.
    EXPECT_FALSE(QFileInfo(exported).fileName().contains(':'));
    // The file just written becomes the answer to the next file dialog. Its four codes exist
    // already, so each row is skipped.
    m_picker->enqueuePaths({exported});
    click(manage->findChild<QAbstractButton*>("importButton"));
    EXPECT_TRUE(noticeShows("Import selesai: 0 kategori ditambahkan, 4 dilewati")) << notice().toStdString();

    // A header without a name column adds nothing.
    xlsx::WorkbookWriter book;
    // The header has the code column but "Keterangan" where "Nama" is wanted. The row under it is
    // filled in, so the count staying at 4 shows that the header decides.
    xlsx::SheetWriter& sheet = book.addSheet("Lain");
    sheet.appendRow({"KODE", "Keterangan"});
    sheet.appendRow({"X1", "y"});
    m_picker->enqueueFiles({{QStringLiteral("/tmp/x.xlsx"), QStringLiteral("x.xlsx"), book.toBytes()}});
    click(manage->findChild<QAbstractButton*>("importButton"));
    EXPECT_TRUE(noticeShows("Header harus mengandung minimal kolom \"Kode\" dan \"Nama\""));
    EXPECT_EQ(sql("SELECT count(*) FROM bos_kategori"), "4");

    // A picked file that gives no bytes is told, and adds nothing.
    m_picker->enqueueFiles({{QStringLiteral("/tmp/tidak-ada-kategori.xlsx"), QStringLiteral("tidak-ada.xlsx"), {}}});
    click(manage->findChild<QAbstractButton*>("importButton"));
    EXPECT_TRUE(noticeShows("Gagal membaca file")) << notice().toStdString();
    EXPECT_EQ(sql("SELECT count(*) FROM bos_kategori"), "4");
}

TEST(BosTemplateWorkbooks, SheetNamesFollowOneRule)
{
    struct Case {
        const char* name;
        QStringList taken;
        const char* sheet;
    };
    // The rules of a sheet name in Excel: some characters are not allowed, quotes may not stand at
    // the ends, "history" is reserved and 31 characters are the limit. What is left empty becomes
    // "Template". Names are compared without regard to case, and the number in brackets has to fit
    // in the limit too: 27 characters plus " (1)" are 31.
    const Case cases[] = {
        {"Buku: 1", {}, "Buku 1"},
        {"Buku 1", {"Buku 1"}, "Buku 1 (1)"},
        {"buku 1", {"Buku 1", "Buku 1 (1)"}, "buku 1 (2)"},
        {"[/*?]", {}, "Template"},
        {"'Kutip'", {}, "Kutip"},
        {"history", {}, "Template"},
        {"Belanja Rutin Semester Ganjil Tahun 2025", {}, "Belanja Rutin Semester Ganjil T"},
        {"Belanja Rutin Semester Ganjil Tahun 2025",
         {"Belanja Rutin Semester Ganjil T"},
         "Belanja Rutin Semester Ganj (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bosSheetName(QString::fromUtf8(c.name), c.taken), QString::fromUtf8(c.sheet)) << c.name;

    // A price cell that holds a number is its value; text loses its grouping.
    xlsx::WorkbookWriter book;
    // Three rows under the header. The first has its price as a real number, the second has no
    // item name, the third gives its price as text and a category that does not exist.
    xlsx::SheetWriter& sheet = book.addSheet("T");
    sheet.appendRow({"Nama Item", "Jenjang", "Kelas", "Satuan", "Kategori", "Harga"});
    sheet.appendRow({"Map", "", "7,8", "", "buku", ""});
    // Row and column count from zero: this is the price cell of "Map", left blank by the line
    // above and written as a number here.
    sheet.writeNumber(1, 5, 12500.75);
    sheet.appendRow({"", "MTs"});
    sheet.appendRow({"Tinta", "MA", "", "Botol", "Tidak Ada", "120.000"});
    // The one category known to the parser. The sheet spells it "buku", so the match does not
    // depend on case.
    BosKategoriModel buku;
    buku.id = "k1";
    buku.code = "1";
    buku.name = "Buku";
    const QList<BosTemplateItemWrite> rows =
        bosParseTemplateRows(xlsx::WorkbookReader(book.toBytes()).sheet(0), {buku});
    // The row without a name is left out.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].harga, 12500.75);
    EXPECT_EQ(rows[0].kelas, "7,8");
    // An empty unit cell becomes "Buah".
    EXPECT_EQ(rows[0].satuan, "Buah");
    EXPECT_EQ(rows[0].kategoriId, "k1");
    EXPECT_EQ(rows[1].harga, 120000);
    // An unknown category does not stop the row; the item comes in without one.
    EXPECT_FALSE(rows[1].kategoriId.has_value());
}

TEST_F(BosScreensTest, TemplatesExportedTogetherImportBackAsOneNewTemplate)
{
    // Two names that become the same sheet name once the colon is removed, so the second sheet
    // needs a number.
    const QString a = sql("INSERT INTO bos_template (name) VALUES ('Buku: 1') RETURNING id");
    const QString b = sql("INSERT INTO bos_template (name) VALUES ('Buku 1') RETURNING id");
    // The price of 48000.6 follows the round trip: it leaves as 48001 and must come back as that.
    exec(
        QStringLiteral(
            "INSERT INTO bos_template_item (template_id, nama_item, jenjang, kelas, satuan, kategori_id, harga) VALUES "
            "('%1', 'Spidol', 'MTs', '7,8', 'Pak', '%3', 48000.6), ('%2', 'Kertas', NULL, NULL, 'Rim', NULL, 0)")
            .arg(a, b, kAlat));
    auto* screen = open<AdminBosTemplateScreen>("admin@t.id", AppRoutes::adminBosTemplate);
    ASSERT_NE(screen, nullptr);
    click(screen->findChild<QAbstractButton*>("exportAllAction"));
    EXPECT_TRUE(noticeShows("Template berhasil di-export")) << notice().toStdString();
    ASSERT_EQ(m_opener->openedFiles().size(), 1);
    const QString exported = m_opener->openedFiles().first();
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const xlsx::WorkbookReader reader(file.readAll());
    EXPECT_EQ(reader.sheetNames(), (QStringList{"Buku 1", "Buku 1 (1)"}));
    const xlsx::Sheet first = reader.sheet(0);
    // Class and category are written as text, the category by its name and not its id, so the
    // workbook can be read without this database. The price is rounded to whole rupiah.
    EXPECT_EQ(first.displayText(1, 0) + "|" + first.displayText(1, 2) + "|" + first.displayText(1, 4) + "|"
                  + first.displayText(1, 5),
              "Spidol|7,8|Alat Tulis|48001");

    // A picked file that gives no bytes is told, and opens nothing.
    m_picker->enqueueFiles({{QStringLiteral("/tmp/tidak-ada-template.xlsx"), QStringLiteral("tidak-ada.xlsx"), {}}});
    click(screen->findChild<QAbstractButton*>("importAction"));
    EXPECT_TRUE(noticeShows("Gagal membaca file")) << notice().toStdString();
    EXPECT_EQ(dialog(), nullptr);

    // The exported file itself is picked for the import, so writer and reader are tested against
    // each other.
    m_picker->enqueuePaths({exported});
    click(screen->findChild<QAbstractButton*>("importAction"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "Ditemukan 2 sheet dalam file:");
    click(inDialog<QAbstractButton>("importNewButton"));
    // The dialog with the sheets leads on to the one for the new template; the object name tells
    // when the second is there.
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->objectName() == "importNewDialog"; }));
    EXPECT_EQ(dialogField("nameField")->text(), "Buku 1");
    retype(dialogField("nameField"), "Gabungan");
    retype(dialogField("descriptionField"), "Dari arsip");
    // A refused creation keeps the form open with what was typed; the next press creates one
    // template.
    exec("REVOKE INSERT ON bos_template FROM authenticated");
    QPointer<QDialog> form = dialog();
    click(inDialog<QAbstractButton>("confirmButton"));
    // The import puts its own words in front of the refusal, "Gagal import:" and not the usual
    // "Gagal:".
    EXPECT_TRUE(noticeShows("Gagal import: Anda tidak memiliki akses untuk melakukan tindakan ini."))
        << notice().toStdString();
    ASSERT_TRUE(ts::waitUntil([&] { return form && inDialog<QAbstractButton>("confirmButton")->isEnabled(); }))
        << "the form closed on the refusal";
    EXPECT_EQ(dialog(), form.data());
    EXPECT_EQ(dialogField("nameField")->text(), "Gabungan");
    EXPECT_EQ(dialogField("descriptionField")->text(), "Dari arsip");
    EXPECT_EQ(sql("SELECT count(*) FROM bos_template WHERE name = 'Gabungan'"), "0");
    exec("GRANT INSERT ON bos_template TO authenticated");
    click(inDialog<QAbstractButton>("confirmButton"));
    EXPECT_TRUE(noticeShows("Template \"Gabungan\" dibuat dengan 2 item")) << notice().toStdString();
    EXPECT_TRUE(dialogClosed());
    // Exactly one: the refused press left no template behind that the second press would have
    // doubled.
    EXPECT_EQ(sql("SELECT count(*) || '|' || max(description) FROM bos_template WHERE name = 'Gabungan'"),
              "1|Dari arsip");
    // The new template is selected by itself and its items, one from each sheet, are loaded.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return screen->selected() && screen->selected()->name == "Gabungan" && screen->items().size() == 2; },
        8000));
    // The two sheets end up in one template. "Kertas" is still without class and category, and
    // "Spidol" finds its category again through the name in the sheet.
    EXPECT_EQ(
        sql("SELECT string_agg(i.nama_item || '|' || coalesce(i.kelas, '-') || '|' || i.harga::bigint || '|' || "
            "coalesce(i.kategori_id::text, '-'), ';' ORDER BY i.nama_item) FROM bos_template_item i JOIN bos_template t "
            "ON t.id = i.template_id WHERE t.name = 'Gabungan'"),
        QStringLiteral("Kertas|-|0|-;Spidol|7,8|48001|%1").arg(kAlat));
}

// ---- Through the login form --------------------------------------------------------------------------

TEST_F(BosScreensTest, BothRolesSignInThroughTheFormAndOpenTheirBudgetScreenFromTheDrawer)
{
    budget("MTs", 2025, "Tahap 1", 1000, m_head);
    // The drawer entry and the title of the page it opens are listed separately, because they
    // differ for the headmaster.
    struct Who {
        const char* email;
        QString dashboard;
        const char* item;
        const char* title;
    };
    const Who whos[] = {
        {"admin@t.id", AppRoutes::adminDashboard, "Anggaran BOS", "Anggaran BOS"},
        {"km@t.id", AppRoutes::kepalaMadrasahDashboard, "Rencana Pembelanjaan", "Rencana Pembelanjaan BOS"},
    };
    for (const Who& w : whos) {
        // The session of the fixture is ended first, so that each role really starts at the login
        // form.
        ts::waitFor(auth->logout());
        // A provider for this app alone, over the fixture's client. It is declared before the app
        // and so is destroyed after it, as the app holds on to it.
        AuthProvider appAuth(*client);
        ts::waitFor(appAuth.init());
        PurnamaApp app(appAuth);
        ts::prepareSignInApp(app, *realtime);
        app.resize(520, 900);
        app.show();
        ASSERT_TRUE(ts::signInThroughForm(app, QString::fromLatin1(w.email), w.dashboard)) << w.email;
        // The role's dashboard, or the guard that shows it.
        QWidget* landing = app.navigator()->currentPage();
        auto* dashboard = qobject_cast<toolkit::Scaffold*>(landing);
        if (!dashboard)
            ASSERT_TRUE(
                ts::waitUntil([&] { return (dashboard = landing->findChild<toolkit::Scaffold*>()) != nullptr; }, 8000));
        ASSERT_TRUE(ts::chooseFromDrawer(dashboard, QString::fromLatin1(w.item))) << w.item;
        ASSERT_TRUE(ts::waitUntil([&] { return app.navigator()->currentPage() != landing; }, 8000));
        auto* page = qobject_cast<toolkit::Scaffold*>(app.navigator()->currentPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->appBar()->title(), QString::fromUtf8(w.title));
        EXPECT_TRUE(ts::waitUntil([&] { return !page->findChildren<QWidget*>("budgetCard").isEmpty(); }, 8000))
            << w.email;
        // Signed out while the provider still exists, so the next role finds no session.
        ts::waitFor(appAuth.logout());
    }
}

// ---- The demo school's fund ------------------------------------------------------------------------

class BosDemoTest : public localbase::testing::LocalbaseTest {
protected:
    // Starts the server with the demo school's data instead of an empty database, so this test
    // reads what the seed has laid and adds nothing.
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
};

TEST_F(BosDemoTest, TheSeedPlansThisYearsBudgetsOfTheHeadmaster)
{
    // The session is held in memory and not persisted. The store is declared before the client,
    // whose options point to it, and so outlives it.
    platform::MemoryCredentialStore store;
    supabase::SupabaseClientOptions o;
    o.sessionStore = &store;
    o.persistSession = false;
    supabase::SupabaseClient client(localbase().endpoint(), localbase().anonKey(), o);
    // The client has to be ready before a sign-in is sent.
    ts::waitFor(client.auth().ready());
    ts::waitFor(client.auth().signInWithPassword(QStringLiteral("kepalamadrasah@demo.wiramani.id"),
                                                 QString::fromLatin1(ts::kDemoPassword)));
    BosService service(client);
    const int thisYear = QDate::currentDate().year();
    QStringList budgets;
    // Each budget becomes "level stage x y", where x is 1 when something is planned and y is 1
    // when the headmaster's name came along. "MTs Tahap 2 0 1" is therefore a budget with a
    // headmaster and an empty plan.
    for (const BosAnggaranModel& a : ts::waitFor(service.getAnggaranList(thisYear)))
        budgets << QStringLiteral("%1 %2 %3 %4")
                       .arg(a.tingkat, a.tahap)
                       .arg(a.totalBelanja > 0)
                       .arg(a.kepalaMadrasahName.has_value());
    // Sorted, so that the comparison does not depend on the order the service returns.
    budgets.sort();
    EXPECT_EQ(budgets, (QStringList{"MA Tahap 1 1 1", "MI Tahap 1 0 0", "MTs Tahap 1 1 1", "MTs Tahap 2 0 1"}));
    // The year is counted from today and not written out, so the seed has to lay its budgets
    // relative to the current date as well.
    EXPECT_EQ(ts::waitFor(service.getAnggaranList(thisYear - 1)).size(), 2);
    const auto totals = ts::waitFor(service.getRekapTotal());
    // One total per level, not per budget: MTs appears twice among this year's budgets and once
    // here. "MI" stands first although "MA" would by the alphabet, as the levels keep an order of
    // their own.
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals[0].tingkat, "MI");
}

} // namespace
