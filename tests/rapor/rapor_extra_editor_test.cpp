// The homeroom teacher's manual-part editor on a small school, the page built as the homeroom
// screen builds it with Ani signed in: the score fields' rule and what a save stores, each shown
// section's checks, stored values that survive and entries that drop, the attendance counts with
// their return to the automatic ones, the score line's words and class average, a locked page that
// still previews, and the backend's refusals.
#include "rapor/rapor_fixture.h"
#include "screens/wali_kelas/rapor_extra_editor.h"

#include "app_support/layout_checks.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_fixture.h"
#include "app_support/staff_session.h"
#include "config/arabic_rapor.h"
#include "platform/folders.h"
#include "platform/printer.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The activities' Arabic names. These are what a saved part holds under "name", so the
// expectations compare against them.
const QString kPramuka = QStringLiteral("الكشافة");
const QString kKhat = QStringLiteral("الخط");

// Puts the editor on a navigator over the school of RaporTest. A test calls open, fills the
// fields, calls save and then either waits with closedWith or reads the notice. The database is
// checked through column, so a test sees both what the page returned and what was stored.
class RaporEditorTest : public ts::ScreenTest<rapor_tests::RaporTest> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to stop
        // by itself before it uses a half-built fixture.
        if (HasFatalFailure())
            return;
        // From here the fixture's client acts as Ani. Parts are saved and read through it, while
        // the configuration below is saved by a service signed in as Nur.
        signIn(kAni, QString::fromLatin1(ts::kStaffPassword));
        citra = addStudent(QStringLiteral("Citra Lestari"), kelas10a, QStringLiteral("P"));
        dewi = addStudent(QStringLiteral("Dewi Anggraini"), kelas10a, QStringLiteral("P"));
        eko = addStudent(QStringLiteral("Eko Saputra"), kelas10a);
        RaporConfig c;
        c.classId = kelas10a;
        c.semester = 1;
        c.academicYear = QStringLiteral("2024/2025");
        // One graded line and two manual ones, which differ in how the missing subject is written:
        // absent for k2, an empty string for k3. Both forms must be treated alike.
        c.subjects = {RaporSubjectRow{QStringLiteral("k1"), fikih, QStringLiteral("Fiqih")},
                      RaporSubjectRow{QStringLiteral("k2"), std::nullopt, QStringLiteral("Tahsin")},
                      RaporSubjectRow{QStringLiteral("k3"), QString(), QStringLiteral("Nahwu")}};
        // The second kind has an empty first name, so a part can only identify it by its Arabic
        // one.
        c.activities = {RaporActivity{QStringLiteral("Pramuka"), kPramuka}, RaporActivity{QString(), kKhat}};
        c.tanggalRapor = QDate(2024, 12, 20);
        c.tempatRapor = QStringLiteral("Marunggi");
        c.profileId = profile;
        RaporService coordinator = service(kNur);
        cfg = ts::waitFor(coordinator.saveConfig(c, nur));
        roster = ts::waitFor(RaporService(*client).getRoster(kelas10a));
        // An empty page lies under the editor, so that closing the editor returns to something.
        navigator->push(new QWidget, {QStringLiteral("/base")});
    }

    // Searches the roster read in SetUp. A student who is added later or belongs to another class
    // is not found and gives an empty model, so such a test has to build its own.
    StudentModel student(const QString& id) const
    {
        for (const StudentModel& s : roster)
            if (s.id == id)
                return s;
        return {};
    }
    // Without arguments this is Citra's page on the stored configuration with no part of her own.
    // The stored part and the map of the class's parts are separate inputs, and a test that needs
    // her in both must pass both.
    RaporExtraEditor* open(QSet<QString> sections, std::optional<RaporExtra> stored = std::nullopt,
                           QMap<QString, RaporExtra> all = {}, std::optional<RaporConfig> config = std::nullopt,
                           std::optional<StudentModel> who = std::nullopt)
    {
        auto* page = new RaporExtraEditor(config.value_or(cfg), who.value_or(student(citra)), stored, all,
                                          QStringLiteral("Ani Rahmawati"), sections);
        // Replaces the future of the page opened before, so closedWith and popped speak of the
        // latest page only.
        popped = navigator->push(page, {QStringLiteral("/wali-kelas/rapor/isian")});
        // The tests ask whether labels are visible, and a child of a hidden page never is.
        ts::waitUntil([page] { return page->isVisible(); });
        return page;
    }
    // A part stored through the service, as the homeroom teacher saves it.
    RaporExtra store(RaporExtra extra) { return ts::waitFor(RaporService(*client).saveExtra(extra)); }
    // Only builds the part in memory. Nothing reaches the database until it goes through store or
    // a page's save.
    RaporExtra part(const QString& studentId) { return RaporExtra::empty(cfg.id, studentId); }
    // The expression is pasted into the query as SQL, so a test can join or cast several columns
    // and compare the row as one string.
    QString column(const QString& expression, const QString& studentId)
    {
        return scalar(QStringLiteral("SELECT %1 FROM rapor_extras WHERE rapor_config_id = '%2' AND student_id = '%3'")
                          .arg(expression, cfg.id, studentId));
    }
    // Replaces what the field held, going through its input rule key by key, so the text
    // afterwards may be shorter than the one given. The helper returns void because a fatal
    // assertion needs that.
    static void type(toolkit::TextField* field, const QString& text)
    {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field, text));
    }
    // Finds the entry by its data, the bare mark, because the visible text has a description added
    // to it.
    static void choose(toolkit::DropDown* box, const QString& mark)
    {
        ASSERT_NE(box, nullptr);
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(box, box->findData(mark)));
    }
    // False either when the page is still open after ten seconds or when it closed without a
    // result, as it does on going back. A test that has to tell these apart looks at popped
    // itself.
    bool closedWith(RaporExtra* extra = nullptr)
    {
        if (!ts::waitUntil([&] { return popped.isFinished(); }, 10000))
            return false;
        // Filled before the validity check, so after a close without a result it holds a default
        // part and the return value must be checked first.
        if (extra)
            *extra = popped.result().value<RaporExtra>();
        return popped.result().isValid();
    }
    // Only presses the button. The save runs on afterwards, so the caller has to wait for the
    // notice or for the page to close.
    void save(RaporExtraEditor* page) { click(page->findChild<QPushButton*>(QStringLiteral("saveButton"))); }

    RaporConfig cfg;
    QList<StudentModel> roster;
    QString citra, dewi, eko;
    // Finishes when the page opened last leaves the navigator. Its value is the saved part, or an
    // invalid variant when the page was left without saving.
    toolkit::Future<QVariant> popped;
};

} // namespace

// Follows a score from the keystroke to the column. Two rules work one after the other: the field
// refuses a key that would take the number above 99, and the save holds what remains to the range
// from 0 to 99.
TEST_F(RaporEditorTest, ScoreFieldsRefuseOneHundredAndSaveWhatReadsHeldToTheBand)
{
    RaporExtraEditor* page = open({QStringLiteral("nilai")});
    EXPECT_EQ(page->title(), QStringLiteral("Nilai Citra Lestari"));
    QStringList keys;
    for (const RaporSubjectRow& row : page->extraRows())
        keys << row.key;
    EXPECT_EQ(keys, QStringList({"k2", "k3"})) << "a ref of none or \"\" is a manual line";
    toolkit::TextField* tahsin = page->scoreField(QStringLiteral("k2"));
    toolkit::TextField* nahwu = page->scoreField(QStringLiteral("k3"));
    ASSERT_TRUE(tahsin && nahwu);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("scoreArab"))->text(),
              ArabicRapor::latinLabelFirst(QStringLiteral("Arab: "),
                                           ArabicRapor::arabicSubjectName(QStringLiteral("Tahsin"))));
    // The Latin label stays first on the right-to-left line: "Arab:" and then the Arabic.
    EXPECT_TRUE(
        rapor_tests::readsLabelFirst(page->findChild<QLabel*>(QStringLiteral("scoreArab")), QStringLiteral("Arab:")));

    // Typed key by key: a keystroke that makes more than 99 is refused and the text stays as it
    // was, so a half above the band never stands in the field.
    const struct {
        // For "1205" the field takes 1 and 12, refuses 0 because of 120 and then 5 because of 125,
        // and "12" stays. In "99.99" the dot passes, as it adds nothing, and both later nines are
        // refused. Negative numbers, letters and spaces pass here and are left to the save.
        const char* typed;
        const char* shown;
    } typing[] = {{"100", "10"},  {"99,5", "99,"}, {"99.99", "99."}, {"98,5", "98,5"},
                  {"1205", "12"}, {"-3", "-3"},    {"abc", "abc"},   {" 7 ", " 7 "}};
    for (const auto& t : typing) {
        type(tahsin, QString::fromUtf8(t.typed));
        EXPECT_EQ(tahsin->text(), QString::fromUtf8(t.shown)) << t.typed;
    }

    // Letters pass the field and stop the save with the subject's line.
    type(tahsin, QStringLiteral("abc"));
    // A valid score here, so that the notice can name Tahsin alone.
    type(nahwu, QStringLiteral("80"));
    save(page);
    EXPECT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n• Nilai Tahsin belum diisi")));
    EXPECT_EQ(navigator->currentPage(), page);
    // The refusal comes before any request: not even the valid Nahwu score is stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras")), QStringLiteral("0"));

    // The field stops at "99,", and that trailing comma must still read as 99. The -3 stays as
    // typed and is raised to 0 by the save.
    type(tahsin, QStringLiteral("99,5"));
    type(nahwu, QStringLiteral("-3"));
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_nilai"));
    save(page);
    RaporExtra closed;
    ASSERT_TRUE(closedWith(&closed));
    EXPECT_TRUE(noticeShows(QStringLiteral("Isian rapor tersimpan")));
    // Compared as JSON objects, so the order of the keys and the spacing of the column's text do
    // not matter.
    EXPECT_EQ(QJsonDocument::fromJson(column(QStringLiteral("extra_scores::text"), citra).toUtf8()).object(),
              QJsonObject({{"k2", 99}, {"k3", 0}}));
    // The part was opened without an id, so this one comes from the save.
    EXPECT_FALSE(closed.id.isEmpty());
    EXPECT_EQ(closed.extraScores, (QMap<QString, double>{{"k2", 99}, {"k3", 0}}));
    // Only the score fields were on the page: every activity kind is still written, with "أ".
    EXPECT_EQ(closed.activities,
              (QList<QMap<QString, QString>>{{{"name", kPramuka}, {"nilai", "أ"}}, {{"name", kKhat}, {"nilai", "أ"}}}));
    // The two dashes stand for a note and a first mark that are still null: a section that was not
    // shown is not filled with an empty text.
    EXPECT_EQ(column(QStringLiteral("coalesce(catatan, '-') || coalesce(sikap_1, '-') || applied"), citra),
              QStringLiteral("--false"));

    // Counts are whole numbers from 0 up; spaces around them are ignored, and a sign or a fraction
    // gives no value. Scores accept a decimal comma and keep their fraction.
    EXPECT_EQ(RaporExtraEditor::_parseInt(QStringLiteral(" 3 ")), 3);
    EXPECT_EQ(RaporExtraEditor::_parseInt(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(RaporExtraEditor::_parseInt(QStringLiteral("2,5")), std::nullopt);
    EXPECT_EQ(RaporExtraEditor::_parseScore(QStringLiteral(" 85,25 ")), 85.25);
}

// First the title for different sets of sections, then every rule broken at once to see the order
// of the messages, then the marks and the note each on a page of their own, refused and accepted.
TEST_F(RaporEditorTest, EachShownSectionChecksItsRuleInOrderAndTheTitleNamesOneSection)
{
    const struct {
        // A title of its own needs exactly one known section. None, an unknown one or two together
        // give the general "Rapor".
        QSet<QString> sections;
        const char* title;
    } titles[] = {{{"nilai"}, "Nilai"}, {{"absen"}, "Absensi"}, {{"karakter"}, "Karakter"},   {{"catatan"}, "Catatan"},
                  {{"lain"}, "Rapor"},  {{}, "Rapor"},          {{"nilai", "absen"}, "Rapor"}};
    for (const auto& t : titles) {
        // Built directly and never pushed, because the title depends on the set of sections alone.
        RaporExtraEditor page(cfg, student(citra), std::nullopt, {}, QString(), t.sections);
        EXPECT_EQ(page.sectionTitle(), QString::fromUtf8(t.title))
            << QStringList(t.sections.values()).join(',').toStdString();
    }

    // Every section at once: the messages in the table's order, the attitude line once.
    RaporExtraEditor* page =
        open({QStringLiteral("nilai"), QStringLiteral("absen"), QStringLiteral("karakter"), QStringLiteral("catatan")});
    // Zero is a typed count and not an empty field, so with the other two empty it breaks the rule
    // of all three or none.
    type(page->findChild<toolkit::TextField*>(QStringLiteral("izinField")), QStringLiteral("0"));
    // One mark of three. The rule has a single message however many marks are missing.
    choose(page->findChild<toolkit::DropDown*>(QStringLiteral("sikap2Box")), QStringLiteral("ب"));
    ASSERT_NO_FATAL_FAILURE(
        ts::typeInto(page->findChild<toolkit::TextArea*>(QStringLiteral("catatanField")), QStringLiteral("   \n ")));
    save(page);
    EXPECT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n• Nilai Tahsin belum diisi\n• Nilai Nahwu belum diisi\n"
                                           "• Lengkapi S/I/A ketiganya atau kosongkan semua\n"
                                           "• Akhlak, kedisiplinan & kebersihan wajib diisi\n• Catatan wajib diisi")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("noteArabicBox"))->isVisible()) << "a blank note";

    // Each rule alone, on the page of its own section.
    navigator->pop();
    const struct {
        const char* section;
        std::function<void(RaporExtraEditor*)> fill;
        const char* refusal; // "" when the save goes through
    } rules[] = {
        {"karakter",
         [](RaporExtraEditor* p) {
             // The first and third marks are set and the second is left out, so two of three are
             // still refused.
             choose(p->findChild<toolkit::DropDown*>(QStringLiteral("sikap1Box")), QStringLiteral("أ"));
             choose(p->findChild<toolkit::DropDown*>(QStringLiteral("sikap3Box")), QStringLiteral("هـ"));
         },
         "• Akhlak, kedisiplinan & kebersihan wajib diisi"},
        {"karakter",
         [](RaporExtraEditor* p) {
             // The rule asks for a mark in each box, not for a particular one, so three of ج go
             // through.
             for (const char* box : {"sikap1Box", "sikap2Box", "sikap3Box"})
                 choose(p->findChild<toolkit::DropDown*>(QString::fromLatin1(box)), QStringLiteral("ج"));
         },
         ""},
        {"catatan", [](RaporExtraEditor*) {}, "• Catatan wajib diisi"},
        {"catatan",
         [](RaporExtraEditor* p) {
             QTest::keyClicks(p->findChild<toolkit::TextArea*>(QStringLiteral("catatanField"))->textEdit(),
                              QStringLiteral("Rajin belajar"));
         },
         ""},
    };
    for (const auto& r : rules) {
        // Each page opens without a stored part, although an earlier entry of the table may
        // already have saved a row for Citra.
        RaporExtraEditor* p = open({QString::fromLatin1(r.section)});
        r.fill(p);
        save(p);
        // An empty text ends at its first character, which is how the table marks an entry that
        // saves.
        if (*r.refusal) {
            EXPECT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n") + QString::fromUtf8(r.refusal))) << r.section;
            navigator->pop();
            ASSERT_TRUE(ts::waitUntil([&] { return popped.isFinished(); }));
            EXPECT_FALSE(popped.result().isValid()) << "going back closes with nothing";
        } else {
            EXPECT_TRUE(closedWith()) << r.section;
        }
    }
    // The marks and the note were saved by two different pages, and the second one opened without
    // knowing of the first. Both being in the row shows that a save leaves the columns of a hidden
    // section alone when it has nothing for them.
    EXPECT_EQ(column(QStringLiteral("sikap_1 || sikap_2 || sikap_3 || ' ' || catatan"), citra),
              QStringLiteral("ججج Rajin belajar"));
}

// Twenty scores, the counts, the marks and the note make 23 missing things. The notice must stay
// small and let its text scroll, and it must go back to its natural height when one line is left.
TEST_F(RaporEditorTest, ALongListOfWhatIsMissingScrollsInsideABoundedNotice)
{
    // Twenty manual lines left empty, half of the counts and no attitude or note: 23 lines.
    RaporConfig many = cfg;
    // Changes a copy that is not stored. That is enough here, as no save in this test gets past
    // the page's checks.
    many.subjects.clear();
    for (int i = 1; i <= 20; ++i)
        many.subjects << RaporSubjectRow{QStringLiteral("m%1").arg(i), std::nullopt, QStringLiteral("Mapel %1").arg(i)};
    RaporExtraEditor* page =
        open({QStringLiteral("nilai"), QStringLiteral("absen"), QStringLiteral("karakter"), QStringLiteral("catatan")},
             std::nullopt, {}, many);
    type(page->findChild<toolkit::TextField*>(QStringLiteral("izinField")), QStringLiteral("0"));
    save(page);
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Lengkapi dulu:\n")); }));
    // The heading takes the first line, so the 23 entries after it bring 23 line breaks.
    EXPECT_EQ(notice().count(QLatin1Char('\n')), 23);
    EXPECT_TRUE(notice().endsWith(QStringLiteral("• Catatan wajib diisi")));

    // The notice keeps to the bottom of the window; the lines scroll inside it.
    QWidget* bar = toolkit::NoticeHost::current(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_LT(bar->height(), window.height() / 3);
    auto* lines = bar->findChild<QScrollArea*>(QStringLiteral("snackBarScroll"));
    ASSERT_NE(lines, nullptr);
    QScrollBar* along = lines->verticalScrollBar();
    // The range is set once the notice has been laid out, so it is waited for and not read at
    // once.
    ASSERT_TRUE(ts::waitUntil([&] { return along->maximum() > 0; }));
    EXPECT_EQ(along->value(), 0);
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_long_notice"));
    ts::turnWheel(lines->viewport(), -3);
    EXPECT_TRUE(ts::waitUntil([&] { return along->value() > 0; })) << "the wheel reads on down the list";
    // Far more steps than the list needs; the scroll bar stops at its maximum, which makes this
    // the end whatever the height of the lines.
    ts::turnWheel(lines->viewport(), -40);
    EXPECT_TRUE(ts::waitUntil([&] { return along->value() == along->maximum(); }));
    // At the end the last line is drawn whole inside the box.
    auto* message = bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"));
    // What is left of the message below the scrolled part must fit in the viewport. A message 400
    // high scrolled by 300 needs a viewport of at least 99; the one pixel allows for rounding.
    EXPECT_LE(message->height() - along->value(), lines->viewport()->height() + 1);
    EXPECT_EQ(navigator->currentPage(), page) << "nothing saved, the page stays";

    // A short notice is as high as its text, without a scroll bar.
    type(page->findChild<toolkit::TextField*>(QStringLiteral("izinField")), QString());
    // Mends everything but one score, so that the next notice has a single entry. With twenty
    // score fields the page is longer than the window, so boxes and note are scrolled into view
    // before they are used.
    for (const char* box : {"sikap1Box", "sikap2Box", "sikap3Box"}) {
        auto* marks = page->findChild<toolkit::DropDown*>(QString::fromLatin1(box));
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(marks));
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(marks, 1));
    }
    auto* note = page->findChild<toolkit::TextArea*>(QStringLiteral("catatanField"));
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(note));
    ts::typeInto(note, QStringLiteral("Baik"));
    // Stops at 19, leaving Mapel 20 as the one missing score.
    for (int i = 1; i <= 19; ++i)
        type(page->scoreField(QStringLiteral("m%1").arg(i)), QStringLiteral("80"));
    save(page);
    ASSERT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n• Nilai Mapel 20 belum diisi")));
    // The bar and its scroll area are looked up again, because the pointers from above were taken
    // from the earlier notice.
    bar = toolkit::NoticeHost::current(&window);
    lines = bar->findChild<QScrollArea*>(QStringLiteral("snackBarScroll"));
    EXPECT_EQ(lines->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(ts::textFitsOrElides(bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"))));
}

// Takes one stored part through three pages in turn, each showing a different section. Every save
// writes the whole part, so the values a page does not show must come through it unchanged, while
// entries the configuration no longer knows fall away.
TEST_F(RaporEditorTest, StoredValuesOpenAsTheyAreAndSurviveWhileStaleEntriesDrop)
{
    RaporExtra seeded = part(citra);
    // k2 and k3 are manual lines. k1 is a graded line and "gone" is in no line at all, so neither
    // may have a manual score and both are dropped by the next save.
    seeded.extraScores = {{"k2", 85.5}, {"k3", 85}, {"k1", 60}, {"gone", 70}};
    // The first entry is a kind of the configuration and keeps its mark. The second is not and is
    // dropped; الخط, which has no entry yet, is added with "أ".
    seeded.activities = {{{"name", kPramuka}, {"nilai", "ب"}}, {{"name", QStringLiteral("قديم")}, {"nilai", "ج"}}};
    seeded.sikap1 = seeded.sikap2 = seeded.sikap3 = QStringLiteral("ب");
    seeded.catatan = QStringLiteral("Rajin dan disiplin");
    // The decision and the date have no field in the sections opened here, so they can only
    // survive by being carried along.
    seeded.keputusan = QStringLiteral("naik");
    seeded.tanggalRapor = QDate(2024, 12, 21);
    // Taken back from the save with its id, and replaced after each page below, so that every page
    // starts from what the one before returned.
    RaporExtra stored = store(seeded);

    // The counts page: a stored note shows in Arabic here too; the save writes the whole part.
    RaporExtraEditor* page = open({QStringLiteral("absen")}, stored);
    auto* note = page->findChild<QLabel*>(QStringLiteral("noteArabic"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), ArabicRapor::arabicNoteText(QStringLiteral("Rajin dan disiplin")));
    // All three counts are given, as the rule needs; the zero for the last one counts as given.
    type(page->findChild<toolkit::TextField*>(QStringLiteral("sakitField")), QStringLiteral("1"));
    type(page->findChild<toolkit::TextField*>(QStringLiteral("izinField")), QStringLiteral("2"));
    type(page->findChild<toolkit::TextField*>(QStringLiteral("alpaField")), QStringLiteral("0"));
    save(page);
    ASSERT_TRUE(closedWith(&stored));
    EXPECT_EQ(stored.extraScores, (QMap<QString, double>{{"k2", 85.5}, {"k3", 85}}))
        << "only the manual lines of the configuration stay";
    EXPECT_EQ(stored.activities,
              (QList<QMap<QString, QString>>{{{"name", kPramuka}, {"nilai", "ب"}}, {{"name", kKhat}, {"nilai", "أ"}}}));
    // concat_ws leaves out nulls, so a lost decision or date would shorten this text and fail the
    // comparison.
    EXPECT_EQ(column(QStringLiteral("concat_ws(' ', sakit_manual, izin_manual, alpa_manual, keputusan, tanggal_rapor)"),
                     citra),
              QStringLiteral("1 2 0 naik 2024-12-21"));

    // The scores page opens 85.5 and 85 as they are and gives them back unchanged.
    page = open({QStringLiteral("nilai")}, stored);
    // A stored fraction is written with a dot, and a whole number without decimals. The field
    // accepts both forms again, so saving without a change stores the same numbers.
    EXPECT_EQ(page->scoreField(QStringLiteral("k2"))->text(), QStringLiteral("85.5"));
    EXPECT_EQ(page->scoreField(QStringLiteral("k3"))->text(), QStringLiteral("85"));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("noteArabic"))->isVisible());
    save(page);
    ASSERT_TRUE(closedWith(&stored));
    EXPECT_EQ(column(QStringLiteral("extra_scores::text || ' ' || keputusan"), citra),
              QStringLiteral("{\"k2\": 85.5, \"k3\": 85} naik"));

    // The marks page: each kind starts on its stored mark, "أ" without one; "— Kosong —" clears nothing.
    page = open({QStringLiteral("karakter")}, stored);
    // The boxes follow the configuration's order: the first is kPramuka with its stored mark, the
    // second is kKhat, whose "أ" was written by the first save.
    QList<toolkit::DropDown*> boxes = page->findChildren<toolkit::DropDown*>(QStringLiteral("activityBox"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0)->currentData().toString(), QStringLiteral("ب"));
    EXPECT_EQ(boxes.at(1)->currentData().toString(), QStringLiteral("أ"));
    // One entry per mark. An activity therefore cannot be left without one, and no check for it is
    // needed on saving.
    EXPECT_EQ(boxes.at(0)->count(), 5) << "no empty choice for an activity";
    EXPECT_EQ(page->findChild<toolkit::DropDown*>(QStringLiteral("sikap1Box"))->currentText(),
              QStringLiteral("ب — Baik"));
    // Changes the second activity and the second mark only; the neighbours must keep their ب, as
    // the row below shows.
    choose(boxes.at(1), QStringLiteral("د"));
    choose(page->findChild<toolkit::DropDown*>(QStringLiteral("sikap2Box")), QStringLiteral("أ"));
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_karakter"));
    save(page);
    ASSERT_TRUE(closedWith(&stored));
    EXPECT_EQ(
        column(QStringLiteral("activities::text || ' ' || sikap_1 || sikap_2 || sikap_3 || ' ' || keputusan"), citra),
        QStringLiteral("[{\"name\": \"%1\", \"nilai\": \"ب\"}, {\"name\": \"%2\", \"nilai\": \"د\"}] بأب naik")
            .arg(kPramuka, kKhat));
}

// The typed counts stand in for the automatic ones until all three are emptied. Emptying them on a
// stored part is a save of its own kind with its own notice; without a stored part the same empty
// fields are an ordinary save.
TEST_F(RaporEditorTest, CountsGoTogetherAndEmptyingThemReturnsToTheAutomaticOnes)
{
    // For semester 1 these rows give one sick day, two for izin and cuti, and one absence. The
    // hadir row adds nothing, and the sick day of February 2025 belongs to semester 2 and would
    // make S 2 if it were counted.
    sql(QStringLiteral("INSERT INTO attendance (student_id, class_id, date, status) VALUES "
                       "('%1', '%2', '2024-08-01', 'sakit'), ('%1', '%2', '2024-08-02', 'izin'), "
                       "('%1', '%2', '2024-08-05', 'cuti'), ('%1', '%2', '2024-08-06', 'absen'), "
                       "('%1', '%2', '2024-08-07', 'hadir'), ('%1', '%2', '2025-02-03', 'sakit')")
            .arg(citra, kelas10a));
    RaporExtra seeded = part(citra);
    seeded.extraScores = {{"k2", 77}};
    seeded.catatan = QStringLiteral("Baik");
    // Different from the automatic 1 and 2 for S and I, so that the line and the fields cannot be
    // mistaken for each other.
    seeded.sakitManual = 4;
    seeded.izinManual = 0;
    seeded.alpaManual = 1;
    const RaporExtra stored = store(seeded);

    RaporExtraEditor* page = open({QStringLiteral("absen")}, stored);
    auto* line = page->findChild<QLabel*>(QStringLiteral("autoAttendance"));
    // The automatic counts are requested when the page opens and are absent until the answer has
    // come, so the line is read only after this.
    ASSERT_TRUE(ts::waitUntil([&] { return page->autoAttendance().has_value(); }, 10000));
    EXPECT_EQ(line->text(),
              QStringLiteral("Otomatis presensi: S 1, I 2, A 1 — kosongkan ketiga kolom untuk kembali otomatis."));
    EXPECT_TRUE(line->isVisible());
    auto* sakit = page->findChild<toolkit::TextField*>(QStringLiteral("sakitField"));
    auto* izin = page->findChild<toolkit::TextField*>(QStringLiteral("izinField"));
    auto* alpa = page->findChild<toolkit::TextField*>(QStringLiteral("alpaField"));
    EXPECT_EQ(QStringList({sakit->text(), izin->text(), alpa->text()}), QStringList({"4", "0", "1"}));
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_absen"));
    // Typed straight into the line edit, after the 4 that is there. Both keys must be refused, the
    // minus too, so that a count cannot be negative.
    QTest::keyClicks(sakit->lineEdit(), QStringLiteral("x-"));
    EXPECT_EQ(sakit->text(), QStringLiteral("4")) << "digits only";

    // One or two counts given ("0" is given): refused.
    const struct {
        const char *s, *i, *a;
    } partial[] = {{"1", "", ""}, {"0", "0", ""}, {"", "", "0"}};
    // One page serves all three cases: a refusal leaves it open, and the fields are overwritten
    // for the next.
    for (const auto& c : partial) {
        type(sakit, QString::fromLatin1(c.s));
        type(izin, QString::fromLatin1(c.i));
        type(alpa, QString::fromLatin1(c.a));
        save(page);
        EXPECT_TRUE(noticeShows(QStringLiteral("Lengkapi dulu:\n• Lengkapi S/I/A ketiganya atau kosongkan semua")))
            << c.s << "," << c.i << "," << c.a;
        EXPECT_EQ(navigator->currentPage(), page);
    }

    // All three emptied on a stored part: only the counts are cleared.
    type(sakit, QString());
    type(izin, QString());
    type(alpa, QString());
    save(page);
    RaporExtra closed;
    ASSERT_TRUE(closedWith(&closed));
    EXPECT_TRUE(noticeShows(QStringLiteral("Absen dikembalikan ke otomatis")));
    // The three counts are joined by coalesce into one value, which concat_ws drops when it is
    // null. The text therefore starts with the scores; a count left behind would stand before
    // them, as in "4|".
    EXPECT_EQ(column(QStringLiteral("concat_ws('|', coalesce(sakit_manual, izin_manual, alpa_manual)::text, "
                                    "extra_scores::text, catatan)"),
                     citra),
              QStringLiteral("{\"k2\": 77}|Baik"));
    // The same row was updated and not replaced by a new one.
    EXPECT_EQ(closed.id, stored.id);
    EXPECT_EQ(closed.extraScores, stored.extraScores);
    EXPECT_EQ(closed.catatan, stored.catatan);
    EXPECT_FALSE(closed.sakitManual || closed.izinManual || closed.alpaManual);

    // The same input without a stored part saves a new part without counts.
    page = open({QStringLiteral("absen")}, std::nullopt, {}, cfg, student(dewi));
    // With no part to reset, this takes the usual way and says so with the usual notice.
    save(page);
    ASSERT_TRUE(closedWith(&closed));
    EXPECT_TRUE(noticeShows(QStringLiteral("Isian rapor tersimpan")));
    // The -1 can only come from a row that exists and has no counts; it shows that the new part
    // was saved, and without zeros in place of the missing counts.
    EXPECT_EQ(column(QStringLiteral("coalesce(sakit_manual, izin_manual, alpa_manual, -1)"), dewi),
              QStringLiteral("-1"));
    EXPECT_FALSE(closed.id.isEmpty());
    EXPECT_EQ(closed.studentId, dewi);
}

// The line under a score field joins two things: the number in words, rounded and held as the card
// prints it, and the class average, which takes the score being typed in place of the student's
// stored one.
TEST_F(RaporEditorTest, TheScoreLineGivesTheWordsAndTheClassAverage)
{
    RaporExtra own = part(citra);
    // Far from the other scores, so that counting it by mistake would be seen: 10, 80, 90 and 88
    // would give 67 over four students instead of 86 over three.
    own.extraScores = {{"k2", 10}};
    RaporExtra d = part(dewi);
    d.extraScores = {{"k2", 80}};
    RaporExtra e = part(eko);
    // Eko is the only one with a k3 score, so the average with a typed -3 is (0 + 70) / 2 = 35.
    e.extraScores = {{"k2", 90}, {"k3", 70}};
    const QMap<QString, RaporExtra> others{{dewi, d}, {eko, e}};
    const QMap<QString, RaporExtra> withOwn{{citra, own}, {dewi, d}, {eko, e}};
    const struct {
        const char* what;
        QMap<QString, RaporExtra> all;
        const char* key;
        const char* typed;
        // The mean and the number of students in it. It is absent when nobody has a score for the
        // line, so that there is no division by zero.
        std::optional<std::pair<double, int>> average;
        // Words and average are worked out apart. For 98,6 the words say 99 while the average
        // stays 98,6; with an empty field the words are left out and the others' average remains.
        QString info;
    } cases[] = {
        {"no scores at all", {}, "k2", "", std::nullopt, QString()},
        {"letters typed, nobody else", {}, "k2", "abc", std::nullopt, QString()},
        {"one typed score only",
         {},
         "k2",
         "88",
         std::make_pair(88.0, 1),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(88)
             + QStringLiteral(" • Rata-rata kelas: 88,0 (1 siswa)")},
        {"others and the typed one, own stored left out", withOwn, "k2", "88", std::make_pair(86.0, 3),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(88)
             + QStringLiteral(" • Rata-rata kelas: 86,0 (3 siswa)")},
        {"others only", others, "k2", "", std::make_pair(85.0, 2), QStringLiteral("Rata-rata kelas: 85,0 (2 siswa)")},
        {"a typed half rounds away from zero, a negative counts 0", others, "k3", "-3", std::make_pair(35.0, 2),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(0)
             + QStringLiteral(" • Rata-rata kelas: 35,0 (2 siswa)")},
        {"99,5 typed stops at 99,",
         {},
         "k2",
         "99,5",
         std::make_pair(99.0, 1),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(99)
             + QStringLiteral(" • Rata-rata kelas: 99,0 (1 siswa)")},
        {"98,6 is worded as the 99 it prints",
         {},
         "k2",
         "98,6",
         std::make_pair(98.6, 1),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(99)
             + QStringLiteral(" • Rata-rata kelas: 98,6 (1 siswa)")},
        {"84,5 rounds up",
         {},
         "k2",
         "84,5",
         std::make_pair(84.5, 1),
         QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(85)
             + QStringLiteral(" • Rata-rata kelas: 84,5 (1 siswa)")},
    };
    for (const auto& c : cases) {
        // The stored part is not passed even when the map has one for Citra, so the field starts
        // empty and her entry reaches the page through the map alone.
        RaporExtraEditor* page = open({QStringLiteral("nilai")}, std::nullopt, c.all);
        const QString key = QString::fromLatin1(c.key);
        type(page->scoreField(key), QString::fromUtf8(c.typed));
        // The average is compared before it is made into text, where it is shown with a comma and
        // one decimal.
        EXPECT_EQ(page->_classAverage(key), c.average) << c.what;
        EXPECT_EQ(page->_scoreInfo(key), c.info) << c.what;
        auto* label = page->findChild<QLabel*>(QStringLiteral("scoreInfo_") + key);
        EXPECT_EQ(label->text(), c.info) << c.what;
        // Without words and without an average the label is hidden and does not leave an empty
        // line.
        EXPECT_EQ(label->isVisible(), !c.info.isEmpty()) << c.what;
        navigator->pop();
        ts::runPosted();
    }
}

// A manual score stored above the band before it held (99.5): the page words it as 99, saves it
// back as 99, and the printed card gives 99 beside it, never 100, as the workbook import does with
// the same "99,5".
TEST_F(RaporEditorTest, AScoreStoredAboveTheBandIsWordedSavedAndPrintedAsNinetyNine)
{
    // The folders and the printer are replaced for the length of the test: files go under this
    // directory, and print jobs are kept in memory to be read back.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingPrinter> printer;
    // Written with SQL because the page cannot produce it: the field would refuse the 5 after
    // "99.".
    sql(QStringLiteral("INSERT INTO rapor_extras (rapor_config_id, student_id, extra_scores) VALUES ('%1', '%2',"
                       " '{\"k2\": 99.5, \"k3\": 80}')")
            .arg(cfg.id, citra));
    const QMap<QString, RaporExtra> all = ts::waitFor(RaporService(*client).getExtrasMap(cfg.id));
    ASSERT_TRUE(all.contains(citra));
    // Citra's part is given as the stored one and is also in the map. The average must count her
    // once, so the line speaks of one student.
    RaporExtraEditor* page = open({QStringLiteral("nilai")}, all.value(citra), all);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("scoreInfo_k2"))->text(),
              QStringLiteral("Terbilang: ") + ArabicRapor::toArabicWords(99)
                  + QStringLiteral(" • Rata-rata kelas: 99,0 (1 siswa)"));

    // The card printed from the page: 99 on Tahsin's line, no 100 anywhere.
    click(page->findChild<QToolButton*>(QStringLiteral("previewAction")));
    // The card is first assembled from the backend and rendered, so the dialog comes up much later
    // than the press.
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_preview")) != nullptr; }, 30000));
    click(inDialog(QStringLiteral("action_preview")));
    ASSERT_TRUE(ts::waitUntil([&] { return !printer->jobs().isEmpty(); }, 10000));
    const ts::PdfReadBack card =
        ts::readBack(printer->jobs().last().pdf, QStringLiteral("screenshots"), QStringLiteral("rapor_held_score"));
    // The card prints its numbers in Arabic digits, so the expected text is converted before it is
    // searched for.
    EXPECT_TRUE(card.text.contains(ArabicRapor::toArabicDigits(QStringLiteral("99")))) << card.text.toStdString();
    EXPECT_FALSE(card.text.contains(ArabicRapor::toArabicDigits(QStringLiteral("100")))) << card.text.toStdString();
    // The page is used again below, so the dialog has to be gone first.
    ASSERT_TRUE(dialogClosed());

    save(page);
    ASSERT_TRUE(closedWith());
    EXPECT_EQ(QJsonDocument::fromJson(column(QStringLiteral("extra_scores::text"), citra).toUtf8()).object(),
              QJsonObject({{"k2", 99}, {"k3", 80}}));
}

// A page is locked either by its configuration or by a part that has been applied, and each gives
// its own banner. Both must stop the inputs and the save but leave the preview working.
TEST_F(RaporEditorTest, ALockedPageShowsWhyDisablesItsInputsAndStillPrintsThePreview)
{
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
    platform::ScopedOverride<platform::RecordingPrinter> printer;
    RaporExtra applied = part(citra);
    // This part is only handed to the page and never stored, so any well-formed id will do, and
    // the table must stay empty throughout.
    applied.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    applied.applied = true;
    applied.extraScores = {{"k2", 91}};
    applied.catatan = QStringLiteral("Rajin");
    const struct {
        const char* what;
        bool configLocked;
        std::optional<RaporExtra> stored;
        const char* banner;
    } cases[] = {
        {"locked by the coordinator", true, std::nullopt,
         "Rapor dikunci Kurikulum. Hubungi Kurikulum untuk perubahan."},
        {"applied by the promotion", false, applied,
         "Sudah dikunci (kenaikan kelas diproses). Hubungi Kurikulum untuk perubahan."},
    };
    for (const auto& c : cases) {
        RaporConfig config = cfg;
        // The lock is set on the copy given to the page. The stored configuration stays open, so
        // what is tested is the page's own lock and not a refusal by the backend.
        config.isLocked = c.configLocked;
        RaporExtraEditor* page = open(
            {QStringLiteral("nilai"), QStringLiteral("absen"), QStringLiteral("karakter"), QStringLiteral("catatan")},
            c.stored, {}, config);
        EXPECT_TRUE(page->isLocked()) << c.what;
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("lockedText"))->text(), QString::fromUtf8(c.banner));
        // Collects names instead of a count, so that a failure tells which field was left enabled.
        QStringList enabled;
        for (const auto* w : page->findChildren<toolkit::TextField*>())
            if (w->isEnabled())
                enabled << w->objectName();
        for (const auto* w : page->findChildren<toolkit::DropDown*>())
            if (w->isEnabled())
                enabled << w->objectName();
        if (page->findChild<toolkit::TextArea*>()->isEnabled())
            enabled << QStringLiteral("catatanField");
        EXPECT_EQ(enabled, QStringList()) << c.what;
        auto* saveButton = page->findChild<QPushButton*>(QStringLiteral("saveButton"));
        EXPECT_FALSE(saveButton->isEnabled());
        EXPECT_EQ(saveButton->text(), QStringLiteral("Simpan Isian"));
        ts::click(saveButton, 0, false); // the press a user gives the greyed button
        ts::settle(100);                 // nothing is saved from a locked page
        // Proves an absence, hence the short wait before it: a save that had been started would
        // have had time to arrive.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras")), QStringLiteral("0")) << c.what;
        ts::saveGrab(&window, c.configLocked ? QStringLiteral("rapor_extra_editor_locked")
                                             : QStringLiteral("rapor_extra_editor_applied"));

        // The preview runs from the unsaved inputs and hands the card to the print dialog.
        click(page->findChild<QToolButton*>(QStringLiteral("previewAction")));
        ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_preview")) != nullptr; }, 30000));
        click(inDialog(QStringLiteral("action_preview")));
        ASSERT_TRUE(ts::waitUntil([&] { return !printer->jobs().isEmpty(); }, 10000));
        navigator->pop();
        ts::runPosted();
    }
    // One card from each of the two locked pages.
    ASSERT_EQ(printer->jobs().size(), 2);
    const ts::PdfReadBack card =
        ts::readBack(printer->jobs().last().pdf, QStringLiteral("screenshots"), QStringLiteral("rapor_extra_preview"));
    EXPECT_EQ(card.pages, 1);
    // The 91 is from the applied part, which is in no table, so the card can only have it from the
    // page's inputs.
    EXPECT_TRUE(card.text.contains(ArabicRapor::toArabicDigits(QStringLiteral("91")))) << card.text.toStdString();

    // Saved from the dialog, under the student's safe name; a second press meanwhile does nothing.
    RaporExtraEditor* page = open({QStringLiteral("nilai")});
    // Typed and not saved. It must be in the field still when the failed preview further down is
    // over.
    type(page->scoreField(QStringLiteral("k2")), QStringLiteral("70"));
    click(page->findChild<QToolButton*>(QStringLiteral("previewAction")));
    ts::click(page->findChild<QToolButton*>(QStringLiteral("previewAction")), 0, false); // the second press
    ASSERT_TRUE(ts::waitUntil([&] { return inDialog(QStringLiteral("action_save")) != nullptr; }, 30000));
    click(inDialog(QStringLiteral("action_save")));
    // The name is made from the student, the semester and the year, with underscores for the
    // spaces and a dash for the slash of "2024/2025", which could not stand in a file name.
    const QString saved = QDir(folders->documents()).filePath("Rapor_Citra_Lestari_S1_2024-2025.pdf");
    ASSERT_TRUE(ts::waitUntil([&] { return QFileInfo::exists(saved); }, 10000));
    EXPECT_TRUE(dialogClosed());
    ts::settle(200); // the second press saves no second card
    // A second press that had been queued would have opened another dialog by now or written
    // another file, so both are looked for.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(QDir(folders->documents()).entryList(QDir::Files), QStringList({QFileInfo(saved).fileName()}));

    // A card that cannot be assembled names the failure and leaves the page as it was.
    sql(QStringLiteral("REVOKE SELECT ON public.grades FROM authenticated"));
    // The configuration has a graded line, so the assembly has to read the grades; without the
    // right to do so it fails before any dialog appears.
    click(page->findChild<QToolButton*>(QStringLiteral("previewAction")));
    ASSERT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal membuat PDF: ")); }, 10000))
        << notice().toStdString();
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(page->scoreField(QStringLiteral("k2"))->text(), QStringLiteral("70"));
}

// The page's own checks all pass here, so each refusal can only come from the backend. Afterwards
// the page must be usable again, with its button enabled, and the stored row must be as it was
// before.
TEST_F(RaporEditorTest, ARefusedSaveShowsTheBackendsReasonAndLeavesThePageOpen)
{
    RaporExtra seeded = part(citra);
    // Known counts, so that the reset refused below can be seen to have changed nothing.
    seeded.sakitManual = seeded.izinManual = seeded.alpaManual = 2;
    const RaporExtra stored = store(seeded);
    const QString other = addStudent(QStringLiteral("Fajar Nugroho"), kelas10b);
    // Built by hand because the roster is that of 10A and he is in 10B.
    StudentModel fajar;
    fajar.id = other;
    fajar.fullName = QStringLiteral("Fajar Nugroho");
    const struct {
        const char* what;
        // Set in the table only. The page gets cfg, which still says it is open, and so it lets
        // the teacher type and save as if the lock had come after the page was opened.
        bool lockInDatabase;
        QSet<QString> sections;
        std::optional<RaporExtra> stored;
        std::optional<StudentModel> who;
        // A part of the expected message, since the notice puts its own words in front and the
        // backend's text may be longer.
        const char* reason;
    } cases[] = {
        {"a configuration locked meanwhile", true, {"karakter"}, stored, std::nullopt, "dikunci"},
        {"the counts reset of a locked configuration", true, {"absen"}, stored, std::nullopt, "dikunci"},
        {"another class's student",
         false,
         {"nilai"},
         std::nullopt,
         fajar,
         "Anda tidak memiliki akses untuk melakukan tindakan ini."},
    };
    for (const auto& c : cases) {
        // Written for each case, false included, because the third one needs the lock of the first
        // two taken away again: its refusal must be about the student and not the lock.
        sql(QStringLiteral("UPDATE rapor_configs SET is_locked = %1").arg(c.lockInDatabase ? "true" : "false"));
        RaporExtraEditor* page = open(c.sections, c.stored, {}, cfg, c.who);
        // Each section is filled so that it is complete. Otherwise the page would stop the save
        // itself, and the notice would begin with "Lengkapi dulu".
        if (c.sections.contains(QStringLiteral("karakter")))
            for (const char* box : {"sikap1Box", "sikap2Box", "sikap3Box"})
                choose(page->findChild<toolkit::DropDown*>(QString::fromLatin1(box)), QStringLiteral("أ"));
        // Emptying all three on a stored part takes the way of the reset, which writes differently
        // from an ordinary save and must report a refusal just as well.
        if (c.sections.contains(QStringLiteral("absen")))
            for (const char* field : {"sakitField", "izinField", "alpaField"})
                type(page->findChild<toolkit::TextField*>(QString::fromLatin1(field)), QString());
        if (c.sections.contains(QStringLiteral("nilai")))
            for (const QString& key : {QStringLiteral("k2"), QStringLiteral("k3")})
                type(page->scoreField(key), QStringLiteral("75"));
        save(page);
        // This save's own answer, not the notice of the case before that may still be up.
        const QString said = newNotice(10000);
        ASSERT_TRUE(said.startsWith(QStringLiteral("Gagal menyimpan: "))) << c.what << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.reason))) << c.what << ": " << said.toStdString();
        // The notice may appear slightly before the page has finished its save, so the button is
        // looked at only after this.
        ts::waitUntil([&] { return !page->isSaving(); });
        EXPECT_EQ(navigator->currentPage(), page) << c.what;
        // A refused save must not give a result to whoever opened the page.
        EXPECT_FALSE(popped.isFinished());
        auto* button = page->findChild<QPushButton*>(QStringLiteral("saveButton"));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("Simpan Isian"));
        navigator->pop();
        ts::runPosted();
    }
    // The counts show that the reset did not go through. A stored mark would follow them as a
    // fourth value, so the refused marks are covered by the same text.
    EXPECT_EQ(column(QStringLiteral("concat_ws(' ', sakit_manual, izin_manual, alpa_manual, sikap_1)"), citra),
              QStringLiteral("2 2 2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM rapor_extras WHERE student_id = '%1'").arg(other)),
              QStringLiteral("0"));
}

// Mostly for the pictures, with checks of what does not appear in the other tests: a configuration
// without activity kinds, the stored note in its field, and a name too long for the bar.
TEST_F(RaporEditorTest, EachSectionAsTheTeacherSeesIt)
{
    RaporExtra seeded = part(citra);
    seeded.extraScores = {{"k2", 85.5}};
    seeded.catatan = QStringLiteral("Alhamdulillah, ananda rajin belajar dan sopan kepada guru.");
    RaporConfig bare = cfg;
    // Changed on a copy, so the later pages of this test still have the configuration's two kinds.
    bare.activities.clear();
    RaporExtraEditor* page = open({QStringLiteral("karakter")}, seeded, {}, bare);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("noKinds"))->text(),
              QStringLiteral("Belum ada jenis aktivitas dari kurikulum"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("noActivities"))->text(), QStringLiteral("Belum ada aktivitas"));
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_karakter_empty"));
    navigator->pop();
    page = open({QStringLiteral("catatan")}, seeded);
    EXPECT_EQ(page->findChild<toolkit::TextArea*>(QStringLiteral("catatanField"))->text(), *seeded.catatan);
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_catatan"));
    navigator->pop();
    // A long name is cut with an ellipsis in the bar.
    StudentModel longName = student(citra);
    longName.fullName = QStringLiteral("Citra Lestari Ayu Kusumawardhani Putri Ramadhani");
    page = open({QStringLiteral("nilai")}, seeded, {}, cfg, longName);
    // The text is cut once the bar knows its width, so this waits for it. The result is not
    // checked here, because the expectation below fails with the text that was shown.
    ts::waitUntil([&] { return page->findChild<toolkit::AppBar*>()->titleLabel()->text().endsWith(QChar(0x2026)); });
    const QLabel* title = page->findChild<toolkit::AppBar*>()->titleLabel();
    const QString shown = title->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The cut text must fit the label's real room, which is its contents less the indent before
    // the text.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width() - title->indent());
    // Only the label in the bar is shortened; the page's title keeps the whole name.
    EXPECT_EQ(page->title(), QStringLiteral("Nilai ") + longName.fullName);
    ts::saveGrab(&window, QStringLiteral("rapor_extra_editor_nilai_stored"));
}
