// The homeroom teacher's report-card screen on the demo school, as 7A's homeroom teacher: the
// students' fill states, the editor opened on one aspect, the semester-2 decisions (one student,
// the whole class) and the refusal of cards while decisions are missing, one student's card; the
// workbook import case by case and a round trip through the screen's own template; the files of
// the six buttons; and one sign-in through the login form that ends with a printed card.
#include "config/routes.h"
#include "purnama_app.h"
#include "rapor/rapor_fixture.h"
#include "screens/wali_kelas/rapor_extra_editor.h"
#include "screens/wali_kelas/wali_kelas_rapor_screen.h"

#include "app_support/app_sign_in.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "app_support/test_workbook.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// Both fixtures sign in with this account, while the queries pick the class by its name '7A'. The
// two have to stay matched: the screen shows the teacher's own class, and the tests compare it
// with the pupils read for 7A.
const QString kHomeroom = QStringLiteral("walikelas@demo.wiramani.id"); // 7A's

// One pupil as read straight from the database. SetUp fills the members by position from a packed
// string, so their order here must follow the order of the columns in its query.
struct Pupil {
    QString id, nis, nisn, name;
};

// A sheet to write: its name and its rows of cells (past the identifier and the name, a cell that
// reads as a number is written as one).
struct ImportSheet {
    // The name the sheet gets in the workbook. The tests use the names of the template, such as
    // "Nilai" and "Absensi".
    QString name;
    // The header is simply the first row, so a test can add a column by lengthening that row, as
    // the case with an extra subject does.
    QList<QStringList> rows;
};

// Joins three views of the same data: the stored rows (sql, extra), the drawn widgets looked up by
// object name (cardOf, button, cardState), and the files that go in and out through the replaced
// folders, opener and picker. A test usually sets the stored state first, then calls openScreen,
// presses controls, and compares what is drawn with what is stored.
class HomeroomRaporTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override { return ts::demoSchoolOptions(); }
    // Narrow and tall. The height matters to the tests: the roster has to be longer than its view
    // for the scroll checks to mean anything.
    QSize windowSize() const override { return QSize(480, 900); }

    // Gives a single value as text, which is why SetUp packs a whole class into one string and why
    // the tests join several columns into one expression.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    void exec(const QString& statement) { localbase().db().exec(statement); }

    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // asked for here. Without this the queries below would run on a fixture that was not set
        // up.
        if (HasFatalFailure())
            return;
        // The semester is not part of this query. The tests switch it on this same row, so the id
        // stays good for the whole test.
        configId = sql(QStringLiteral("SELECT r.id FROM rapor_configs r JOIN classes c ON c.id = r.class_id "
                                      "WHERE c.name = '7A'"));
        // The class comes back as one value, pupils parted by '~' and fields by '|'. The coalesce
        // is needed because text joined with NULL is NULL and string_agg skips NULLs: a pupil
        // without a NISN would drop out and shift the indices the tests rely on. The order by NIS
        // is what makes those indices stand for known pupils.
        const QStringList rows = sql(QStringLiteral("SELECT string_agg(s.id || '|' || s.nis || '|' || "
                                                    "coalesce(s.nisn, '') || '|' || s.full_name, '~' ORDER BY s.nis) "
                                                    "FROM students s JOIN classes c ON c.id = s.class_id "
                                                    "WHERE c.name = '7A'"))
                                     .split(QLatin1Char('~'));
        for (const QString& r : rows) {
            // split keeps empty parts, so "id|12||A B" still gives four fields, the third one
            // empty. A name holding '|' or '~' would break this unpacking.
            const QStringList f = r.split(QLatin1Char('|'));
            pupils << Pupil{f[0], f[1], f[2], f[3]};
        }
        // File names carry the year with a dash, since a slash would part folders: "2025/2026"
        // becomes "2025-2026".
        year = sql(
            QStringLiteral("SELECT replace(academic_year, '/', '-') FROM rapor_configs WHERE id = '%1'").arg(configId));
    }
    void TearDown() override
    {
        // The screens are closed before the base class takes its own part down. The replaced
        // folders, opener and picker are members, so they are still in place here and go only when
        // the fixture object is destroyed.
        closeScreens();
        ScreenTest::TearDown();
    }

    // Signs the teacher in and opens the screen; `again` opens it anew in place of the one shown.
    WaliKelasRaporScreen* openScreen(bool again = false)
    {
        // Reopening assumes that the teacher is signed in and the screen is the current page. The
        // old page is replaced, so a caller must go on with the returned pointer and drop the one
        // it had.
        if (again)
            navigator->pushReplacementNamed(AppRoutes::waliKelasRapor);
        else {
            signIn(kHomeroom);
            navigator->pushNamed(AppRoutes::waliKelasRapor);
        }
        // The cast gives null when another page came up. A fatal assertion cannot be used in a
        // function that returns a value, so this only records the failure, and each caller asserts
        // on the result before using it.
        auto* screen = qobject_cast<WaliKelasRaporScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen) {
            // The loading flags go down first, then the cards are counted. The check for a
            // non-empty roster keeps zero cards against zero pupils from passing as a drawn
            // screen.
            waitIdle(screen);
            // Every pupil's card drawn, with the header above them.
            EXPECT_TRUE(ts::waitUntil([screen] {
                return !screen->roster().isEmpty()
                       && ts::shownChildren(screen, QStringLiteral("studentCard")).size() == screen->roster().size();
            }));
        }
        return screen;
    }
    void waitIdle(WaliKelasRaporScreen* screen)
    {
        // All three flags must be down in the same look. A timeout after 30 seconds is recorded
        // but does not stop the test.
        EXPECT_TRUE(ts::waitUntil(
            [screen] { return !screen->isLoading() && !screen->isRosterLoading() && !screen->isBusy(); }, 30000));
    }
    // The screen has no reload of its own: the teacher opens it again, and it reads on opening.
    // The screen opened anew.
    WaliKelasRaporScreen* reopen() { return openScreen(true); }
    // The card drawn now (the roster is drawn afresh after every change).
    QWidget* cardOf(const Pupil& p) const
    {
        // Looked up again after the wait, whose posted work may draw the roster anew.
        const auto find = [&]() -> QWidget* {
            // Hidden cards are passed over, and of several visible ones for the same pupil the
            // last found wins. Null means that none is visible.
            QWidget* found = nullptr;
            for (QWidget* c : navigator->currentPage()->findChildren<QWidget*>(QStringLiteral("studentCard")))
                if (c->property("studentId").toString() == p.id && c->isVisible())
                    found = c;
            return found;
        };
        // The result of the wait is ignored on purpose of the return value: if no card came within
        // three seconds, the last look gives null and the caller decides what that means.
        ts::waitUntil([&] { return find() != nullptr; }, 3000);
        return find();
    }
    // The control drawn now (the screen draws its header afresh after every change).
    QPushButton* button(const QString& name) const
    {
        // Looked up again after the wait, whose posted work may draw the header anew.
        const auto find = [&]() -> QPushButton* {
            // Only visible buttons count, so a hidden one of the same name is reported as absent.
            // A test can therefore compare the result with null to show that a control is not
            // offered.
            QPushButton* found = nullptr;
            for (QPushButton* b : navigator->currentPage()->findChildren<QPushButton*>(name))
                if (b->isVisible())
                    found = b;
            return found;
        };
        // A test that expects no such button spends the full three seconds here, because absence
        // is only known once the wait has run out.
        ts::waitUntil([&] { return find() != nullptr; }, 3000);
        return find();
    }
    // What a card shows: "<avatar icon> <subtitle> <done aspects>".
    QString cardState(const Pupil& p) const
    {
        // Folds a card into one line so that a single comparison covers icon, subtitle and
        // aspects. A card with only the attendance done reads "person Isian tersimpan absen"; an
        // aspect that is neither done nor disabled leaves no trace.
        QWidget* card = cardOf(p);
        if (!card)
            return QStringLiteral("no card");
        QString state = card->findChild<QWidget*>(QStringLiteral("studentAvatar"))->property("icon").toString()
                        + QLatin1Char(' ') + card->findChild<QLabel*>(QStringLiteral("studentSubtitle"))->text();
        // The fixed order of this list is the order of the words in the expected texts. A disabled
        // aspect gets "(off)" right behind its name, so a locked card reads "nilai(off)
        // absen(off)" and so on.
        for (const char* aspect : {"nilai", "absen", "karakter", "catatan"}) {
            auto* b = card->findChild<QPushButton*>(QStringLiteral("aspect_") + QLatin1String(aspect));
            if (b->property("done").toBool())
                state += QLatin1Char(' ') + QLatin1String(aspect);
            if (!b->isEnabled())
                state += QStringLiteral("(off)");
        }
        return state;
    }
    QString extra(const Pupil& p, const QString& expression)
    {
        // `expression` goes into the statement as SQL, so it may be a column, a JSON path or a
        // joined text. The three values are put in by one arg call, so a percent mark inside the
        // expression is not taken for a later placeholder.
        return sql(QStringLiteral("SELECT %1 FROM rapor_extras WHERE rapor_config_id = '%2' AND student_id = '%3'")
                       .arg(expression, configId, p.id));
    }

    // Writes `sheets` into a workbook file and queues it for the next file choice.
    QString queueWorkbook(const QList<ImportSheet>& sheets)
    {
        QList<ts::WorkbookSheet> tables;
        for (const ImportSheet& sheet : sheets) {
            // The reference points into `tables` and holds only until the next emplace_back may
            // move the elements. It is used within this one round of the loop; the same goes for
            // `cells` inside a row.
            ts::WorkbookSheet& table = tables.emplace_back(ts::WorkbookSheet{sheet.name, {}});
            for (const QStringList& row : sheet.rows) {
                QList<ts::WorkbookCell>& cells = table.rows.emplace_back();
                for (int c = 0; c < row.size(); ++c) {
                    // Identifiers and names stay text, as the template writes them.
                    bool number = false;
                    const double value = c == 1 || c == 2 ? 0 : row[c].toDouble(&number);
                    cells << (number ? ts::WorkbookCell(value) : ts::WorkbookCell(row[c]));
                }
            }
        }
        // The counter gives each workbook of a test its own name, import_1.xlsx, import_2.xlsx and
        // so on, so a later one does not overwrite an earlier one.
        const QString path = files.filePath(QStringLiteral("import_%1.xlsx").arg(++workbooks));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ts::workbookOf(tables));
        // Closed before the path is queued, so that the whole content is on disk when the import
        // opens the file by its path.
        out.close();
        picker->enqueuePaths({path});
        return path;
    }
    // The lines of the open import dialog: title, lead, change rows "a|b|c|d|e", list lines.
    QStringList importDialogLines() const
    {
        QStringList lines;
        // A missing dialog or a different one gives a single telling line instead of a null
        // pointer, so the comparison in the test fails with a readable text.
        QDialog* d = dialog();
        if (!d || d->objectName() != QStringLiteral("importConfirmDialog"))
            return {QStringLiteral("no import dialog")};
        lines << d->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text()
              << d->findChild<QLabel*>(QStringLiteral("importLead"))->text();
        // The table is optional: a result with nothing to change is read without it, and its rows
        // are then simply missing from the lines.
        if (auto* table = d->findChild<QTableWidget*>(QStringLiteral("changeTable")))
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                // The five columns are pupil, sheet, column header, old value and new value, as in
                // "<name>|Nilai|Tahsin|85|85.5". An old value that does not exist shows as "-".
                for (int c = 0; c < 5; ++c)
                    cells << table->item(r, c)->text();
                lines << cells.join(QLatin1Char('|'));
            }
        // The skipped and warning parts are recognised by the ending of their object names and
        // taken in the order findChildren gives them. The expected lines of the cases depend on
        // that order.
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->objectName().endsWith(QStringLiteral("Heading")) || l->objectName().endsWith(QStringLiteral("Line")))
                lines << l->text();
        return lines;
    }

    // `configId` is the row in rapor_configs that the tests change and filter by; `year` is the
    // academic year in the form file names use.
    QString configId, year;
    QList<Pupil> pupils; // by NIS: [0] applied, [1..3] half filled, [4] long note, last without part
    // Holds the import workbooks and is also the root of the replaced folders. It must be declared
    // before `folders`, which is built from its path; members are destroyed in reverse, so the
    // directory outlives the override that points into it.
    QTemporaryDir files;
    int workbooks = 0;
    platform::ScopedOverride<platform::TempFolders> folders{files.path()};
    // Stands in for opening a file on the desktop: the tests read from it which files were opened,
    // and in what order.
    platform::ScopedOverride<platform::RecordingOpener> opener;
    // Stands in for the file dialog. Each choice is queued before the button is pressed, as a path
    // or as a cancel, and the requests it received can be counted.
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
};

// The four subjects are the manual ones. In the stored extra_scores they are l9 (Tahsin), l10
// (Nahwu), l11 (Sharaf) and l12 (Imla'), which is how the checks find what an import wrote.
const QStringList kNilaiHead{"No", "NISN", "Nama", "Tahsin", "Nahwu", "Sharaf", "Imla'"};
// The three counts land in sakit_manual, izin_manual and alpa_manual, apart from the JSON that
// holds the scores.
const QStringList kAbsensiHead{"No", "NISN", "Nama", "Sakit", "Izin", "Alpa"};

} // namespace

TEST_F(HomeroomRaporTest, FillStatesTheEditorAndOneStudentsCard)
{
    // Set before the screen is opened, because the screen reads its data on opening. In semester 1
    // there are no decisions, so the two decision buttons must be absent below.
    exec(QStringLiteral("UPDATE rapor_configs SET semester = 1 WHERE id = '%1'").arg(configId));
    WaliKelasRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The backend gives the teacher the configurations of the own class only.
    ASSERT_EQ(screen->configs().size(), 1);
    EXPECT_EQ(screen->roster().size(), pupils.size());
    EXPECT_EQ(navigator->currentPage()->findChild<QLabel*>(QStringLiteral("rosterCount"))->text(),
              QStringLiteral("%1 siswa").arg(pupils.size()));
    EXPECT_EQ(button(QStringLiteral("luluskanSemuaButton")), nullptr);
    EXPECT_EQ(button(QStringLiteral("decisionButton")), nullptr);
    // Each state is paired with the index of a pupil in NIS order. The applied pupil shows all
    // aspects as done but switched off; a pupil with only some parts has the same subtitle as a
    // finished one, and the icon alone tells them apart. The cast of the size to int is needed
    // because a narrowing conversion is not allowed inside braces.
    const struct {
        const char* what;
        int pupil;
        QString state;
    } cases[] = {
        {"applied", 0, "lock Isian tersimpan nilai(off) absen(off) karakter(off) catatan(off)"},
        {"half filled", 1, "person Isian tersimpan"},
        {"long note", 4, "check Isian tersimpan nilai absen karakter catatan"},
        {"complete", 6, "check Isian tersimpan nilai absen karakter catatan"},
        {"no part", int(pupils.size()) - 1, "person Belum diisi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardState(pupils[c.pupil]), c.state) << c.what;
    ts::saveGrab(&window, QStringLiteral("wali_kelas_rapor_semester1"));

    // An aspect opens the editor on that one section; what it saves is drawn on the card.
    const Pupil& half = pupils[1];
    click(cardOf(half)->findChild<QPushButton*>(QStringLiteral("aspect_absen")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<RaporExtraEditor*>(navigator->currentPage()) != nullptr; }));
    auto* editor = qobject_cast<RaporExtraEditor*>(navigator->currentPage());
    EXPECT_EQ(editor->sectionTitle(), QStringLiteral("Absensi"));
    // The editor can be the current page before its fields are shown, so typing waits for the
    // first field. Keys sent earlier could go to a field that is not there yet.
    ASSERT_TRUE(ts::waitUntil([&] {
        auto* first = editor->findChild<toolkit::TextField*>(QStringLiteral("sakitField"));
        return first && first->isVisible();
    }));
    // The first pair is spelled out to give the list its type; the others can then be bare braces.
    // The zero is typed on purpose, to show that it is stored as a count and not taken for an
    // empty field.
    for (const auto& [field, text] : {std::pair{"sakitField", "1"}, {"izinField", "0"}, {"alpaField", "2"}}) {
        auto* box = editor->findChild<toolkit::TextField*>(QString::fromLatin1(field));
        ASSERT_NE(box, nullptr) << field;
        // Typed keys are added to what the field holds, so any earlier text has to go first.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
    }
    click(editor->findChild<QPushButton*>(QStringLiteral("saveButton")));
    // The comparison is by pointer: saving must lead back to the very screen that opened the
    // editor, not to a new one.
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentPage() == screen; }, 15000));
    EXPECT_TRUE(ts::waitUntil([&] { return cardState(half) == QStringLiteral("person Isian tersimpan absen"); }));
    // Repeats the awaited condition as a comparison, because a failed wait only says that time ran
    // out, while this prints the state the card really has.
    EXPECT_EQ(cardState(half), QStringLiteral("person Isian tersimpan absen"));
    // concat_ws leaves out NULLs, so a count that was not stored would shorten the text: without
    // the middle one it would read "1 2".
    EXPECT_EQ(extra(half, QStringLiteral("concat_ws(' ', sakit_manual, izin_manual, alpa_manual)")),
              QStringLiteral("1 0 2"));
    // Back without saving changes nothing.
    click(cardOf(half)->findChild<QPushButton*>(QStringLiteral("aspect_catatan")));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<RaporExtraEditor*>(navigator->currentPage()) != nullptr; }));
    navigator->pop();
    ASSERT_TRUE(ts::waitUntil([&] { return navigator->currentPage() == screen; }));
    ts::settle(100); // the way back saves nothing
    EXPECT_EQ(cardState(half), QStringLiteral("person Isian tersimpan absen"));

    // One student's card in semester 1: never held back by decisions, saved under a safe name.
    const Pupil& complete = pupils[6];
    click(cardOf(complete)->findChild<QToolButton*>(QStringLiteral("studentPdfButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 60000));
    click(inDialog(QStringLiteral("action_save")));
    // The expected name swaps spaces for underscores: a pupil "A B" in 2025-2026 gives
    // "Rapor_A_B_S1_2025-2026.pdf".
    const QString name =
        QString(QStringLiteral("Rapor_") + complete.name + QStringLiteral("_S1_") + year + QStringLiteral(".pdf"))
            .replace(QLatin1Char(' '), QLatin1Char('_'));
    QFile pdf(QDir(folders->documents()).filePath(name));
    ASSERT_TRUE(ts::waitUntil([&] { return pdf.exists(); }, 20000)) << name.toStdString();
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const ts::PdfReadBack back = ts::readBack(pdf.readAll());
    EXPECT_EQ(back.pages, 1);

    // Without manual lines "Nilai" is done for everyone and opens nothing.
    exec(
        QStringLiteral("UPDATE rapor_configs SET subjects = (SELECT jsonb_agg(l) FROM jsonb_array_elements(subjects) l "
                       "WHERE l ? 'ref') WHERE id = '%1'")
            .arg(configId));
    // The configuration was changed behind the screen's back, so it has to be opened anew, and the
    // old pointer is replaced. `half` stays usable because it refers to the fixture's list and not
    // to a widget.
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    // This same pupil had no "nilai" mark in the earlier states, so the mark can only come from
    // the missing manual lines.
    EXPECT_TRUE(cardOf(half)->findChild<QPushButton*>(QStringLiteral("aspect_nilai"))->property("done").toBool());
    click(cardOf(half)->findChild<QPushButton*>(QStringLiteral("aspect_nilai")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Tidak ada mapel manual")));
    EXPECT_EQ(navigator->currentPage(), screen);
}

TEST_F(HomeroomRaporTest, SemesterTwoDecisionsAndTheRefusalOfCardsWithoutThem)
{
    // Clearing the decisions of the whole class gives a known start: nobody is decided, so every
    // count below can be worked out from the class size. The one argument fills both places of %1.
    exec(QStringLiteral("UPDATE rapor_configs SET semester = 2 WHERE id = '%1';"
                        "UPDATE rapor_extras SET keputusan = NULL WHERE rapor_config_id = '%1'")
             .arg(configId));
    WaliKelasRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Three kinds of pupil that the class decision treats differently: a locked one, one with all
    // parts filled, and one without a stored row.
    const Pupil &applied = pupils[0], &complete = pupils[6], &none = pupils.last();
    // Without a decision no student is complete in semester 2.
    EXPECT_EQ(cardState(complete), QStringLiteral("person Keputusan: Kosong nilai absen karakter catatan"));
    ASSERT_NE(button(QStringLiteral("luluskanSemuaButton")), nullptr);
    EXPECT_FALSE(cardOf(applied)->findChild<QPushButton*>(QStringLiteral("decisionButton"))->isEnabled());
    EXPECT_EQ(cardOf(complete)->findChild<QPushButton*>(QStringLiteral("decisionButton"))->text(),
              QStringLiteral("Naik"));

    // Without a single decision no student's card is printed, and the count is the class.
    click(cardOf(complete)->findChild<QToolButton*>(QStringLiteral("studentPdfButton")));
    // Only one pupil's card was asked for, yet the message counts the whole class, the locked
    // pupil and the one without a row included.
    EXPECT_TRUE(noticeShows(
        QStringLiteral("Wajib keputusan (genap): %1 siswa belum dipilih — gunakan tombol Lulus").arg(pupils.size())));
    EXPECT_EQ(dialog(), nullptr);

    // One decision: "Tidak Naik" for one student, stored and shown.
    click(cardOf(complete)->findChild<QPushButton*>(QStringLiteral("decisionButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NE(dialogControl(QStringLiteral("clearOption")), nullptr);
    // There is nothing to clear yet, so the option is shown but disabled. It is used near the end
    // of the test, once a decision is stored.
    EXPECT_FALSE(inDialog<QPushButton>(QStringLiteral("clearOption"))->isEnabled());
    click(inDialog(QStringLiteral("negativeOption")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Keputusan tersimpan")));
    // The stored word is "tidak" while the card says "Tidak naik". With the decision made, the
    // icon turns from "person" to "check", the four aspects being done already.
    EXPECT_EQ(extra(complete, QStringLiteral("keputusan")), QStringLiteral("tidak"));
    EXPECT_EQ(cardState(complete), QStringLiteral("check Keputusan: Tidak naik nilai absen karakter catatan"));
    EXPECT_TRUE(
        cardOf(complete)->findChild<QPushButton*>(QStringLiteral("decisionButton"))->property("negative").toBool());
    // An applied student is left alone: the decision is greyed and a press on it asks nothing.
    const QString appliedDecision = extra(applied, QStringLiteral("keputusan"));
    auto* locked = cardOf(applied)->findChild<QPushButton*>(QStringLiteral("decisionButton"));
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(locked->isEnabled());
    ts::click(locked, 0, false);
    ts::settle(50); // the press opens no dialog
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(extra(applied, QStringLiteral("keputusan")), appliedDecision);
    ts::saveGrab(&window, QStringLiteral("wali_kelas_rapor_semester2"));

    // The whole class: applied skipped, "tidak" becomes "naik", a student without a part gets one.
    click(button(QStringLiteral("luluskanSemuaButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    // The locked pupil is the one skipped, so a class of 30 would read "29 ditetapkan, 1
    // dilewati". The pupil set to "tidak" a moment ago counts among those decided.
    EXPECT_TRUE(noticeShows(QStringLiteral("Selesai: %1 ditetapkan, 1 dilewati").arg(pupils.size() - 1), 30000));
    waitIdle(screen);
    EXPECT_EQ(extra(complete, QStringLiteral("keputusan")), QStringLiteral("naik"));
    // This pupil had no row before, so finding a decision shows that the class action created one.
    EXPECT_EQ(extra(none, QStringLiteral("keputusan")), QStringLiteral("naik"));
    // The coalesce turns an empty decision into a word. If the row itself were missing, no row
    // would come back and the word would not appear, so this also shows that the locked row still
    // exists.
    EXPECT_EQ(extra(applied, QStringLiteral("coalesce(keputusan, 'none')")), QStringLiteral("none"));
    EXPECT_EQ(
        sql(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE rapor_config_id = '%1' AND keputusan = 'naik'")
                .arg(configId)),
        QString::number(pupils.size() - 1));

    // One student lacking a decision still holds back every card, the class PDF without an overlay.
    click(button(QStringLiteral("pdfButton")));
    // The one pupil left is the locked one, which the class action skipped; that is enough to
    // refuse the PDF of the whole class.
    EXPECT_TRUE(noticeShows(QStringLiteral("Wajib keputusan (genap): 1 siswa belum dipilih — gunakan tombol Lulus")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(screen->isBusy());

    // "Batalkan Keputusan" clears a stored one.
    click(cardOf(complete)->findChild<QPushButton*>(QStringLiteral("decisionButton")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NE(dialogControl(QStringLiteral("positiveOption")), nullptr);
    // The dialog marks the option that matches the stored decision, here "naik" from the class
    // action.
    EXPECT_TRUE(inDialog<QPushButton>(QStringLiteral("positiveOption"))->property("marked").toBool());
    click(inDialog(QStringLiteral("clearOption")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Keputusan tersimpan")));
    // With its decision gone the pupil is incomplete again: the card falls back to "person"
    // although all four aspects remain done.
    EXPECT_EQ(extra(complete, QStringLiteral("coalesce(keputusan, 'none')")), QStringLiteral("none"));
    EXPECT_EQ(cardState(complete), QStringLiteral("person Keputusan: Kosong nilai absen karakter catatan"));
}

TEST_F(HomeroomRaporTest, AClassActionLeavesAScrolledRosterWhereTheTeacherHadIt)
{
    // The button for the whole class is offered only in semester 2, so this test cannot run in the
    // first.
    exec(QStringLiteral("UPDATE rapor_configs SET semester = 2 WHERE id = '%1'").arg(configId));
    WaliKelasRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The scroll area and its bar are kept across the actions, because the position is a property
    // of this one area. The buttons, drawn afresh, are looked up again each time.
    auto* roster = screen->findChild<QScrollArea*>(QStringLiteral("rosterScroll"));
    ASSERT_NE(roster, nullptr);
    QScrollBar* bar = roster->verticalScrollBar();
    // More than 400 pixels of travel leave the kept position well away from both ends, so a jump
    // to the top or the bottom cannot be mistaken for staying put.
    ASSERT_GT(bar->maximum(), 400) << "the roster is longer than its view";
    // The wheel turned a little: the cards moved up, the action row still in view.
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(roster->viewport(), -1));
    ASSERT_TRUE(ts::waitUntil([&] { return bar->value() > 0; }));
    // Whatever distance one turn of the wheel gave is taken as the reference; the test depends on
    // no particular number of pixels.
    const int kept = bar->value();
    // The button's rectangle is translated into the viewport's coordinates and must lie wholly
    // inside it; a button cut at the edge counts as out of view.
    const auto inView = [&](const char* name) {
        QPushButton* b = button(QString::fromLatin1(name));
        return b && roster->viewport()->rect().contains(QRect(b->mapTo(roster->viewport(), QPoint()), b->size()));
    };
    // Pressing a button that is out of view could scroll the roster by itself and spoil the
    // comparison, so both are checked first.
    ASSERT_TRUE(inView("rankingButton") && inView("luluskanSemuaButton")) << kept;

    // The ranking: a dialog over the busy one, closed again.
    click(button(QStringLiteral("rankingButton")));
    // The ranking has to be gathered before its dialog can be closed, hence the long limit of a
    // minute.
    ASSERT_NE(dialogControl(QStringLiteral("closeButton"), 60000), nullptr);
    click(inDialog(QStringLiteral("closeButton")));
    waitIdle(screen);
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(bar->value(), kept) << "after the ranking";

    // The decision for the whole class, which reads the roster again.
    click(button(QStringLiteral("luluskanSemuaButton")));
    ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Selesai: %1 ditetapkan, 1 dilewati").arg(pupils.size() - 1), 30000));
    waitIdle(screen);
    // Unlike after the ranking, the position is waited for: the roster is read and drawn again,
    // and the bar may pass through other values on the way.
    EXPECT_TRUE(ts::waitUntil([&] { return bar->value() == kept; })) << "after the decisions: " << bar->value();
    ts::saveGrab(&window, QStringLiteral("wali_kelas_rapor_scrolled_after_actions"));
}

TEST_F(HomeroomRaporTest, ImportCasesTellWhatChangesWhatIsSkippedAndWhoFailed)
{
    const Pupil &applied = pupils[0], &half = pupils[1], &half2 = pupils[2], &complete = pupils[6], &other = pupils[7];
    // Gives the pupil a known Tahsin score of 85, so that the dialog's old value can be foretold.
    // Joining JSON objects with || replaces just the key l9 and keeps the other scores.
    exec(QStringLiteral("UPDATE rapor_configs SET semester = 1 WHERE id = '%1';"
                        "UPDATE rapor_extras SET extra_scores = extra_scores || '{\"l9\": 85}' "
                        "WHERE rapor_config_id = '%1' AND student_id = '%2'")
             .arg(configId, complete.id));
    WaliKelasRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Puts the usual header above the given rows, so that a case lists only its pupils. A case
    // with a different header builds its sheet by hand.
    const auto nilai = [](const QList<QStringList>& rows) {
        QList<QStringList> all{kNilaiHead};
        all << rows;
        return ImportSheet{QStringLiteral("Nilai"), all};
    };
    // Identifiers 990 to 9919, none of them expected in the school. Twenty are more than the
    // dialog lists one by one, which brings out its closing line.
    QList<QStringList> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QStringList{QString::number(i + 1), QStringLiteral("99%1").arg(i), QStringLiteral("X"), "80"};
    // One import from file to result. `apply` tells whether the dialog offers a confirmation;
    // `notice` counts only when it does, and `check`, where there is one, looks at the stored row
    // afterwards.
    struct Case {
        const char* what;
        QList<ImportSheet> sheets;
        QStringList lines; // the dialog as importDialogLines reads it
        bool apply;
        QString notice;
        std::function<void()> check;
    };
    // The cases run one after another on the same screen and database, and a confirmed one leaves
    // its values behind. Those that write therefore use different pupils; giving two of them the
    // same pupil could change the old values or the count of changes in the later one.
    const QList<Case> cases{
        {"an unknown identifier only",
         {nilai({{"1", "0000000001", "Siapa", "80"}})},
         {"Hasil Import", "Tidak ada nilai yang berubah.", "Dilewati (1):", "• 0000000001 — siswa tidak dikenal"},
         false,
         {},
         {}},
        {"an applied part",
         {nilai({{"1", applied.nisn, applied.name, "50"}})},
         {"Hasil Import", "Tidak ada nilai yang berubah.", "Dilewati (1):", "• " + applied.name + " — isian terkunci"},
         false,
         {},
         {}},
        {"85 becomes 85.5, an unknown subject warned",
         {ImportSheet{
             QStringLiteral("Nilai"),
             {kNilaiHead + QStringList{"Mantiq"}, {"1", complete.nisn, complete.name, "85,5", "", "", "", "70"}}}},
         {"Konfirmasi Import (1 siswa, 1 perubahan)",
          "Nilai berikut akan tertimpa:", complete.name + "|Nilai|Tahsin|85|85.5",
          "Peringatan sel (1):", "• " + complete.name + ": mapel \"Mantiq\" tak dikenal, dilewati"},
         true,
         QStringLiteral("Import selesai: 1 siswa diperbarui"),
         [&] { EXPECT_EQ(extra(complete, QStringLiteral("extra_scores->>'l9'")), QStringLiteral("85.5")); }},
        {"zeros against no manual counts",
         {ImportSheet{QStringLiteral("Absensi"), {kAbsensiHead, {"1", half.nisn, half.name, "0", "0", "0"}}}},
         {"Konfirmasi Import (1 siswa, 3 perubahan)", "Nilai berikut akan tertimpa:", half.name + "|Absensi|Sakit|-|0",
          half.name + "|Absensi|Izin|-|0", half.name + "|Absensi|Alpa|-|0"},
         true,
         QStringLiteral("Import selesai: 1 siswa diperbarui"),
         [&] {
             // Zero is a value of its own: against no stored count the dialog shows "-|0" and
             // calls it a change, three in all. Joining with NULL gives NULL, so this text also
             // shows that all three were stored.
             EXPECT_EQ(extra(half, QStringLiteral("sakit_manual || ' ' || izin_manual || ' ' || alpa_manual")),
                       QStringLiteral("0 0 0"));
         }},
        {"one student under NISN and NIS",
         {nilai({{"1", half2.nisn, half2.name, "", "", "91"}, {"2", half2.nis, half2.name, "", "", "", "92"}})},
         {"Konfirmasi Import (1 siswa, 2 perubahan)", "Nilai berikut akan tertimpa:", half2.name + "|Nilai|Sharaf|-|91",
          half2.name + "|Nilai|Imla'|-|92"},
         true,
         QStringLiteral("Import selesai: 1 siswa diperbarui"),
         [&] {
             // One row names the pupil by NISN with a Sharaf score, the other by NIS with one for
             // Imla'. Both must end up in the same stored row, counted as one pupil with two
             // changes.
             EXPECT_EQ(extra(half2, QStringLiteral("(extra_scores->>'l11') || ' ' || (extra_scores->>'l12')")),
                       QStringLiteral("91 92"));
         }},
        {"twenty skipped",
         {nilai(twenty)},
         [&] {
             // Built by a lambda called on the spot, since the list is repetitive: 15 of the 20
             // skipped rows are named and the closing line counts the remaining 5.
             QStringList l{"Hasil Import", "Tidak ada nilai yang berubah.", "Dilewati (20):"};
             for (int i = 0; i < 15; ++i)
                 l << QStringLiteral("• 99%1 — siswa tidak dikenal").arg(i);
             l << QStringLiteral("… dan 5 lainnya");
             return l;
         }(),
         false,
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure inside the loop, which would otherwise point at
        // the same statement for each case.
        SCOPED_TRACE(c.what);
        queueWorkbook(c.sheets);
        click(button(QStringLiteral("importButton")));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }, 10000));
        // The dialog can exist before it is on the screen. It is looked up again at each try, so
        // one that vanishes meanwhile is not touched.
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->isVisible(); }));
        EXPECT_EQ(importDialogLines(), c.lines);
        if (QString(c.what).startsWith(QStringLiteral("85")))
            ts::saveGrab(&window, QStringLiteral("wali_kelas_rapor_import_confirm"));
        if (!c.apply) {
            // With nothing to change there must be no way to confirm; the dialog can only be
            // closed.
            EXPECT_EQ(inDialog(QStringLiteral("confirmButton")), nullptr);
            click(inDialog(QStringLiteral("cancelButton")));
        } else {
            click(inDialog(QStringLiteral("confirmButton")));
            EXPECT_TRUE(noticeShows(c.notice, 20000));
        }
        // The import has to be over before the stored values are read and before the next case
        // presses the button again.
        waitIdle(screen);
        if (c.check)
            c.check();
    }
    // The locked pupil's row was skipped by the second case, so its score of 50 must not have
    // reached the database.
    EXPECT_EQ(extra(applied, QStringLiteral("extra_scores->>'l9'")) == QStringLiteral("50"), false);

    // A save the backend refuses (the part applied meanwhile) is counted and named.
    queueWorkbook({nilai({{"1", complete.nisn, complete.name, "60"}, {"2", other.nisn, other.name, "61"}})});
    click(button(QStringLiteral("importButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() != nullptr; }, 10000));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() && dialog()->isVisible(); }));
    // The part is locked only while the dialog is open. Had it been locked before the workbook was
    // read, the pupil would have been listed as skipped and no save would have been tried; this
    // way the refusal comes from the backend.
    exec(QStringLiteral("UPDATE rapor_extras SET applied = true WHERE rapor_config_id = '%1' AND student_id = '%2'")
             .arg(configId, other.id));
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Import selesai: 1 siswa diperbarui, 1 gagal (") + other.name
                                + QStringLiteral(") — Akses ditolak: rapor sudah "
                                                 "dikunci"),
                            20000))
        << notice().toStdString();
    waitIdle(screen);
    // Pupils are saved one by one: the first one's 60 stands although the second was refused.
    EXPECT_EQ(extra(complete, QStringLiteral("extra_scores->>'l9'")), QStringLiteral("60"));
    EXPECT_NE(extra(other, QStringLiteral("extra_scores->>'l9'")), QStringLiteral("61"));

    // A cancelled choice, an .xls file, and a locked configuration.
    picker->enqueueCancel();
    click(button(QStringLiteral("importButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Tidak ada data (dibatalkan/kosong)")));
    waitIdle(screen);
    const QString xls = files.filePath(QStringLiteral("lama.xls"));
    QFile old(xls);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The file exists and has content, so the failure arises from reading it and not from a
    // missing or empty file.
    old.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    old.close();
    picker->enqueuePaths({xls});
    click(button(QStringLiteral("importButton")));
    // Only the start of the message is compared; the reason behind it is left open.
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal import: ")); }, 10000));
    waitIdle(screen);
    exec(QStringLiteral("UPDATE rapor_configs SET is_locked = true WHERE id = '%1'").arg(configId));
    screen = reopen();
    ASSERT_NE(screen, nullptr);
    // The number of requests before the press. If it is unchanged afterwards, the locked
    // configuration was refused before the teacher was asked for a file.
    const qsizetype asked = picker->requests().size();
    click(button(QStringLiteral("importButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Rapor dikunci Kurikulum")));
    EXPECT_EQ(picker->requests().size(), asked);
}

namespace {

// The workbook `source` copied cell by cell, with the cells named in `edits` ("<sheet>|<NISN>|<header>")
// replaced by their text ("" empties the cell; a number is written as one).
QByteArray edited(const QByteArray& source, const QHash<QString, QString>& edits)
{
    // Reads the whole source and writes a new workbook beside it, sheet by sheet under the same
    // names and in the same order. Only cell contents are carried over here, not their formatting.
    const xlsx::WorkbookReader reader(source);
    xlsx::WorkbookWriter book;
    for (int s = 0; s < reader.sheetCount(); ++s) {
        const xlsx::Sheet sheet = reader.sheet(s);
        xlsx::SheetWriter& out = book.addSheet(sheet.name());
        // The header row is the first among the top six with "NISN" in the second column, as the
        // rows above it may hold titles. A sheet without one keeps -1 and is copied with no edits.
        int header = -1;
        for (int r = 0; r < std::min(6, sheet.rowCount()) && header < 0; ++r)
            if (sheet.displayText(r, 1) == QStringLiteral("NISN"))
                header = r;
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c) {
                const xlsx::Cell& cell = sheet.cell(r, c);
                // Three outcomes have to be told apart: no edit for this cell, an edit to empty
                // text, and an edit with a value. Hence the optional instead of a plain string.
                std::optional<QString> replaced;
                // Edits apply only below the header. The key is joined from sheet name, the NISN
                // of this row and the header of this column, such as "Nilai|123|Sharaf". A key
                // that matches no cell is passed over silently, so the test checks the number of
                // changes the import reports.
                if (header >= 0 && r > header)
                    if (const auto e = edits.constFind(sheet.name() + QLatin1Char('|') + sheet.displayText(r, 1)
                                                       + QLatin1Char('|') + sheet.displayText(header, c));
                        e != edits.cend())
                        replaced = e.value();
                if (replaced) {
                    bool number = false;
                    // "77" becomes a number and "B" stays text. Empty text is neither, so nothing
                    // is written and the cell is blank in the copy.
                    const double value = replaced->toDouble(&number);
                    if (number)
                        out.writeNumber(r, c, value);
                    else if (!replaced->isEmpty())
                        out.writeText(r, c, *replaced);
                } else if (cell.isNumber()) {
                    // An untouched cell keeps its kind: a number stays a number, and an identifier
                    // stored as text keeps its leading zeros.
                    out.writeNumber(r, c, cell.numberValue());
                } else if (cell.isText()) {
                    out.writeText(r, c, cell.textValue());
                }
            }
    }
    return book.toBytes();
}

} // namespace

TEST_F(HomeroomRaporTest, TheTemplateComesBackThroughTheImportAndTheButtonsWriteTheirFiles)
{
    exec(QStringLiteral("UPDATE rapor_configs SET semester = 1 WHERE id = '%1'").arg(configId));
    WaliKelasRaporScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QDir documents(folders->documents());
    const Pupil &half = pupils[1], &complete = pupils[6];
    const QString keptNahwu = extra(complete, QStringLiteral("extra_scores->>'l10'"));
    // The test later empties this cell and expects the score to survive, which would show nothing
    // if there were no score to begin with.
    ASSERT_FALSE(keptNahwu.isEmpty());

    // Each class action leaves the roster where it was, its buttons in view (the roster is drawn
    // afresh after each: the focus of the pressed button must not carry the page to its end).
    auto* roster = screen->findChild<QScrollArea*>(QStringLiteral("rosterScroll"));
    ASSERT_NE(roster, nullptr);
    ASSERT_GT(roster->verticalScrollBar()->maximum(), 0) << "the roster is longer than its view";
    // Called after each class action, at a time when the roster is still at its top. It looks the
    // pressed button up again and asks that it lie wholly in view. Its fatal assertion leaves only
    // the lambda, not the test.
    const auto stays = [&](const char* action) {
        EXPECT_EQ(roster->verticalScrollBar()->value(), 0) << action << " moved the roster";
        QPushButton* pressed = button(QString::fromLatin1(action));
        ASSERT_NE(pressed, nullptr) << action;
        const QRect shown(pressed->mapTo(roster->viewport(), QPoint(0, 0)), pressed->size());
        EXPECT_TRUE(roster->viewport()->rect().contains(shown)) << action << " left the view";
    };

    // The template of the class, written and opened.
    click(button(QStringLiteral("templateButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Template tersimpan & dibuka"), 60000));
    waitIdle(screen);
    stays("templateButton");
    const QString templatePath = documents.filePath(QStringLiteral("template_rapor_7a_s1_%1.xlsx").arg(year));
    // Exactly one file has been opened so far. The recap workbook further down is therefore
    // expected at index 1, and another opened file in between would shift it.
    ASSERT_EQ(opener->openedFiles(), QStringList{templatePath});
    QFile templateFile(templatePath);
    ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));

    // Filled in by the teacher and imported: the edits land, an emptied cell clears nothing.
    const QString tilawah = QStringLiteral("Tilawah / ") + QString::fromUtf8("تلاوة القران");
    // Nine edits over five sheets and two pupils. They mix numbers, Latin letter grades, a note
    // with spaces around it and one emptied cell, so that one import goes through each kind of
    // value.
    const QByteArray filled =
        edited(templateFile.readAll(), {{"Nilai|" + half.nisn + "|Sharaf", "77"},
                                        {"Nilai|" + complete.nisn + "|Tahsin", "66"},
                                        {"Nilai|" + complete.nisn + "|Nahwu", ""},
                                        {"Absensi|" + half.nisn + "|Sakit", "1"},
                                        {"Absensi|" + half.nisn + "|Izin", "2"},
                                        {"Absensi|" + half.nisn + "|Alpa", "0"},
                                        {"Karakter|" + half.nisn + "|Kedisiplinan", "B"},
                                        {"Aktivitas|" + half.nisn + "|" + tilawah, "a"},
                                        {"Catatan|" + half.nisn + "|Catatan", "  Mulai rajin  "}});
    const QString filledPath = files.filePath(QStringLiteral("terisi.xlsx"));
    QFile out(filledPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(filled);
    out.close();
    picker->enqueuePaths({filledPath});
    click(button(QStringLiteral("importButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("confirmButton")) != nullptr; }, 10000));
    ASSERT_NE(dialogControl(QStringLiteral("confirmButton")), nullptr);
    const QStringList lines = importDialogLines();
    // Seven edits belong to the half filled pupil and one, Tahsin, to the complete one. The
    // emptied Nahwu cell counts as no change, so nine edits give 8 changes for 2 pupils.
    EXPECT_EQ(lines.value(0), QStringLiteral("Konfirmasi Import (2 siswa, 8 perubahan)"))
        << lines.join('\n').toStdString();
    // Every change row, Arabic ones too, stands whole: each row as tall as its text, the table as tall
    // as its rows, the last one not cut by the table's edge.
    {
        auto* table = dialog()->findChild<QTableWidget*>(QStringLiteral("changeTable"));
        ASSERT_NE(table, nullptr);
        // Heights and positions are meaningful only once the table is shown and filled, so the
        // measuring waits for both.
        ASSERT_TRUE(ts::waitUntil([&] { return table->isVisible() && table->rowCount() > 0; }));
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c) {
                const QTableWidgetItem* item = table->item(r, c);
                const QFontMetrics metrics(item->font());
                EXPECT_GE(table->rowHeight(r), metrics.height()) << r << "," << c;
            }
        const int last = table->rowCount() - 1;
        // The bottom of the last row, measured within the viewport, must not lie below the
        // viewport's own height.
        EXPECT_LE(table->rowViewportPosition(last) + table->rowHeight(last), table->viewport()->height());
        ts::saveGrab(dialog(), QStringLiteral("rapor_import_confirm"));
    }
    click(inDialog(QStringLiteral("confirmButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Import selesai: 2 siswa diperbarui"), 20000));
    waitIdle(screen);
    stays("importButton");
    // The three counts 1, 2 and 0 are joined without gaps into "120". The grade typed as Latin "B"
    // is stored as an Arabic letter, and the note has lost the spaces around it.
    EXPECT_EQ(extra(half, QStringLiteral("(extra_scores->>'l11') || ' ' || sakit_manual || izin_manual || alpa_manual "
                                         "|| ' ' || sikap_2 || ' ' || catatan")),
              QStringLiteral("77 120 ") + QString::fromUtf8("ب") + QStringLiteral(" Mulai rajin"));
    // The column was headed with a Latin and an Arabic name, but the stored activity bears the
    // Arabic one alone, so it is looked up by that. The small "a" is stored as an Arabic letter
    // too.
    EXPECT_EQ(extra(half, QStringLiteral("(SELECT a->>'nilai' FROM jsonb_array_elements(activities) a "
                                         "WHERE a->>'name' = 'تلاوة القران')")),
              QString::fromUtf8("أ"));
    // The new 66 sits beside the untouched old score, which shows that a blank cell means no entry
    // and not a deletion.
    EXPECT_EQ(extra(complete, QStringLiteral("(extra_scores->>'l9') || ' ' || (extra_scores->>'l10')")),
              QStringLiteral("66 ") + keptNahwu);

    // The class's recap workbook, opened.
    click(button(QStringLiteral("excelButton")));
    EXPECT_TRUE(noticeShows(QStringLiteral("Excel tersimpan & dibuka"), 60000));
    waitIdle(screen);
    stays("excelButton");
    // value(1) gives an empty string when no second file was opened, so a failure shows as a
    // difference instead of an access past the end.
    EXPECT_EQ(opener->openedFiles().value(1), documents.filePath(QStringLiteral("rapor_7a_s1_%1.xlsx").arg(year)));
    // The class's documents come A to Z, as the roster is listed (and as the coordinator's come).
    const QStringList listed = [&] {
        QStringList names;
        for (const Pupil& p : pupils)
            names << p.name;
        return rapor_tests::listedOrder(names);
    }();
    // `pupils` is ordered by NIS, so its names had to be put into list order before they could be
    // compared with the workbook.
    EXPECT_EQ(rapor_tests::recapNames(opener->openedFiles().value(1)), listed);

    // The ranking under the busy dialog; a second action meanwhile does nothing.
    click(button(QStringLiteral("rankingButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("closeButton")) != nullptr; }, 60000));
    ASSERT_NE(dialogControl(QStringLiteral("closeButton")), nullptr);
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(button(QStringLiteral("pdfButton"))->isEnabled());
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Peringkat Rapor — 7A"));
    // Only cells of the first column are counted. Each must show the next number, so the ranks run
    // 1, 2, 3 without gaps, and the final count must equal the class size.
    int rows = 0;
    for (QLabel* cell : dialog()->findChildren<QLabel*>(QStringLiteral("rankingCell")))
        if (cell->property("column").toInt() == 0)
            EXPECT_EQ(cell->text(), QString::number(++rows));
    EXPECT_EQ(rows, pupils.size());
    // Kept to compare by pointer: after the press on the other button the same dialog must still
    // be the open one.
    QDialog* ranking = dialog();
    ts::click(button(QStringLiteral("pdfButton")), 0, false); // the press a user gives the greyed button
    ts::settle(50); // the second output does not start while the first is busy
    EXPECT_EQ(dialog(), ranking);
    EXPECT_TRUE(screen->isBusy());
    click(inDialog(QStringLiteral("closeButton")));
    // Both must hold together, since the action ends only when its dialog is gone and the screen
    // accepts the next one.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy() && dialog() == nullptr; }, 10000));
    EXPECT_EQ(navigator->currentPage(), screen);
    stays("rankingButton");

    // The ledger and the class's cards, saved under their names.
    const QString shots = QFileInfo(ts::saveGrab(&window, QStringLiteral("wali_kelas_rapor_buttons"))).absolutePath();
    // A page count of 0 stands for "not fixed": the ledger needs at least one page, however many
    // it takes. The class's cards have one page for each pupil.
    const struct {
        const char* button;
        QString file;
        int pages;
    } pdfs[] = {{"leggerButton", QStringLiteral("Legger_7A_S1_%1.pdf").arg(year), 0},
                {"pdfButton", QStringLiteral("Rapor_7A_S1_%1.pdf").arg(year), int(pupils.size())}};
    for (const auto& p : pdfs) {
        click(button(QString::fromLatin1(p.button)));
        ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 60000));
        click(inDialog(QStringLiteral("action_save")));
        // The file is read only after the busy state has ended, as the press on save merely starts
        // the writing.
        ASSERT_TRUE(ts::waitUntil([&] { return !screen->isBusy(); }, 20000));
        stays(p.button);
        QFile file(documents.filePath(p.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << p.file.toStdString();
        const ts::PdfReadBack back = ts::readBack(file.readAll(), shots, QStringLiteral("wali_kelas_") + p.button);
        if (p.pages > 0)
            EXPECT_EQ(back.pages, p.pages);
        else
            EXPECT_GE(back.pages, 1);
        // The names are picked out of the PDF's text in the order they are read, so this finds a
        // missing pupil as well as one out of place.
        EXPECT_EQ(rapor_tests::namesInReadingOrder(back.text, listed), listed) << p.button;
        // The dialog must be gone before the next round, or its button press and its search for
        // the save action would meet the old one.
        ASSERT_TRUE(dialogClosed());
    }
}

TEST_F(HomeroomRaporTest, AFailedFirstLoadShowsItsReasonNotTheEmptyStateAndTheRetryShowsTheRoster)
{
    // Taken away before the screen is opened, so that its very first load fails and there is no
    // earlier roster to fall back on.
    exec(QStringLiteral("REVOKE SELECT ON rapor_configs FROM authenticated"));
    // The steps of openScreen are written out here, because that helper waits for a drawn roster
    // and would record a failure.
    signIn(kHomeroom);
    navigator->pushNamed(AppRoutes::waliKelasRapor);
    auto* screen = qobject_cast<WaliKelasRaporScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal memuat: "))) << failure.toStdString();
    // An empty state would tell the teacher that there is nothing to show, when in truth the load
    // failed.
    EXPECT_TRUE(ts::shownChildren(screen, QStringLiteral("emptyText")).isEmpty());
    QWidget* retry = ts::shownRetryAtBothSizes(&window, screen, QStringLiteral("rapor_homeroom_failed"));
    ASSERT_NE(retry, nullptr);

    // The right has to be back before the retry is pressed. The screen is the same object
    // throughout, so the roster must come from the retry and not from a new opening.
    exec(QStringLiteral("GRANT SELECT ON rapor_configs TO authenticated"));
    click(retry);
    waitIdle(screen);
    EXPECT_TRUE(ts::waitUntil([screen] {
        return !screen->roster().isEmpty()
               && ts::shownChildren(screen, QStringLiteral("studentCard")).size() == screen->roster().size();
    }));
    // After a good load the offer to retry must be gone as well, not merely joined by the cards.
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
}

namespace {

// Goes through the running app and its login form instead of opening the screen directly. It
// shares nothing with the fixture above but the account, so it sets up its own folders.
class HomeroomRaporSignInTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
};

} // namespace

TEST_F(HomeroomRaporSignInTest, TheHomeroomTeacherSignsInOpensRaporPondokAndPrintsACard)
{
    // Declared before the folders built on its path, so that it is destroyed after them.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    // A first term, which holds no card back for decisions.
    localbase().db().exec(QStringLiteral(
        "UPDATE rapor_configs SET semester = 1 WHERE class_id = (SELECT id FROM classes WHERE name = '7A')"));
    openApp(QSize(480, 900));
    signIn(kHomeroom, kDemoPassword);
    // The login leads first to a choice of role, and only the homeroom role opens the dashboard
    // with the drawer used below. Each step waits for its route before the next press.
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 15000));
    ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_wali_kelas")).isEmpty());
    click(currentPage()->findChild<QWidget*>(QStringLiteral("role_wali_kelas")));
    ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 15000));
    openFromDrawer(QStringLiteral("Rapor Pondok"));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<WaliKelasRaporScreen*>(currentPage()) != nullptr; }));
    auto* screen = qobject_cast<WaliKelasRaporScreen*>(currentPage());
    ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading() && !screen->isRosterLoading(); }, 30000));
    ASSERT_FALSE(ts::waitShown(currentPage(), QStringLiteral("studentCard")).isEmpty());
    ASSERT_FALSE(screen->roster().isEmpty());
    // Taken from the roster itself, as this fixture reads no pupils from the database. Any pupil
    // will do, since in semester 1 no card is refused for lack of a decision.
    const StudentModel first = screen->roster().first();
    QWidget* card = nullptr;
    for (QWidget* c : currentPage()->findChildren<QWidget*>(QStringLiteral("studentCard")))
        if (c->property("studentId").toString() == first.id)
            card = c;
    ASSERT_NE(card, nullptr);
    click(card->findChild<QToolButton*>(QStringLiteral("studentPdfButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 60000));
    click(inDialog(QStringLiteral("action_save")));
    // The file name is matched by pattern and not worked out. The folder is fresh for this test,
    // so a match can only be the card just saved.
    ASSERT_TRUE(ts::waitUntil([&] { return !QDir(folders->documents()).entryList({"Rapor_*.pdf"}).isEmpty(); }, 20000));
    EXPECT_EQ(
        ts::readBack([&] {
            // Read back from disk and not from memory: one pupil's card has to be a file that
            // opens as a PDF of exactly one page.
            QFile f(QDir(folders->documents()).filePath(QDir(folders->documents()).entryList({"Rapor_*.pdf"}).first()));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }())
            .pages,
        1);
}
