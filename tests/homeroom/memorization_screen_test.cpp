// The Quran entry dialogs and the homeroom teacher's "Ngaji & Hafalan Santri" screen: the
// memorisation dialog over coverage maps (marks, disabled items, the clearing rules, the refusal
// naming the lowest memorised ayat), the reading form by level and by stored row, and the screen
// on the demo school reached through the login form and the drawer: eligibility, the day filter,
// recording, editing and deleting, with the rows the database holds afterwards; a student's records
// that fail to arrive (the reason and "Coba Lagi", never the previous student's day) and a refused
// reload (the day kept, the failure in the debug log only).
#include "config/routes.h"
#include "data/quran_data.h"
#include "purnama_app.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "screens/wali_kelas/memorization_screen.h"
#include "widgets/icon_view.h"

#include "app_support/app_sign_in.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/pickers.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/time_zone.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRawFont>
#include <QStandardItemModel>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

// The items of a choice field as "text" or "text [off]" for an item that cannot be chosen.
QStringList itemsOf(const toolkit::DropDown* field)
{
    QStringList items;
    // The enabled flag lives on the items of a QStandardItemModel, which a QComboBox has by
    // default. The helper relies on that default; a field with another model type would leave
    // nothing to ask here.
    auto* model = qobject_cast<QStandardItemModel*>(field->comboBox()->model());
    for (int i = 0; i < field->count(); ++i)
        items << field->comboBox()->itemText(i) + (model->item(i)->isEnabled() ? QString() : QStringLiteral(" [off]"));
    return items;
}
// Filters on the suffix that itemsOf appends, so the two must agree on its exact spelling. An item
// that carries a mark but can still be chosen stays in the list.
QStringList enabledItems(const toolkit::DropDown* field)
{
    QStringList items;
    for (const QString& item : itemsOf(field))
        if (!item.endsWith(QStringLiteral(" [off]")))
            items << item;
    return items;
}
// Looks a child up by object name and type, at any depth. A wrong name or type gives null, and the
// callers use the result at once, so renaming a field in a dialog means renaming it here as well.
template <typename T = toolkit::DropDown> T* part(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

StudentModel student(const char* level)
{
    StudentModel s;
    // Every student built here gets this same id. stored() copies it so that its rows belong to
    // the student of the dialog, and the picker test uses it to put one student in a list twice.
    s.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    s.fullName = QStringLiteral("Ahmad Fauzi");
    // With a null level the field is left untouched, which keeps "no level" apart from the empty
    // level; the eligibility table has a case for both.
    if (level)
        s.quranLevel = QString::fromLatin1(level);
    return s;
}

// Runs the two entry dialogs alone over a test window. What a memorisation dialog saves is
// collected in `written`, and what a reading dialog would save is read from the form itself, so
// the checks need no rows in a database.
class QuranEntryDialogTest : public ts::ScreenTest<> {
protected:
    // Opens the memorisation dialog over the window with `coverage`; writes go to `written`.
    AddMemorizationDialog* memorization(const MemorizationCoverage& coverage, const char* level = nullptr,
                                        QuranDialogVariant variant = QuranDialogVariant::Homeroom)
    {
        auto* d = new AddMemorizationDialog(
            student(level), variant,
            [this](MemorizationModel m) -> QCoro::Task<> {
                // The callback stands in for the store and finishes at once, so save() goes
                // straight on to closing the dialog. An empty list therefore shows that save()
                // stopped before it reached the callback.
                written << m;
                co_return;
            },
            coverage, {}, QDateTime(QDate(2026, 1, 5), QTime(23, 30)));
        // The call returns while the dialog is still open, and the wait after it makes sure that
        // the test does not act on a dialog that is not yet on the screen.
        showAddMemorizationDialog(navigator, d);
        ts::waitUntil([d] { return d->isVisible(); });
        return d;
    }
    // Opens the reading form for a new record, or for editing when `existing` is given. Its save
    // callback drops the record, because these tests compare reading() with the expected values
    // instead.
    AddReadingDialog* reading(const char* level, std::optional<QuranReadingModel> existing = std::nullopt)
    {
        auto* d = new AddReadingDialog(
            student(level), [](QuranReadingModel) -> QCoro::Task<> { co_return; }, std::move(existing), std::nullopt);
        // The task is started without being awaited, so the test keeps control and can work the
        // dialog while it is open.
        toolkit::fireAndForget(showAddReadingDialog(navigator, d));
        ts::waitUntil([d] { return d->isVisible(); });
        return d;
    }
    // Rejecting leaves the dialog without saving. The check that it has gone matters in the loops
    // over cases, where the next case opens a new dialog over the same window.
    void closeDialog(QDialog* d)
    {
        d->reject();
        EXPECT_TRUE(dialogClosed());
    }
    QList<MemorizationModel> written;
};

// A stored reading whose kind follows from its values: (3, "") is Iqro volume 3, (0, "Abasa") is
// Juz Amma, and (2, "Al-Baqarah") is Al-Quran juz 2. The fixed id and date let the test see that
// an edit carries both through.
QuranReadingModel stored(int juz, const char* surah, int from, int to)
{
    QuranReadingModel r;
    r.id = QStringLiteral("r1");
    r.studentId = student(nullptr).id;
    r.juz = juz;
    r.surah = QString::fromUtf8(surah);
    r.fromAyat = from;
    r.toAyat = to;
    r.date = QDate(2026, 1, 3);
    return r;
}

} // namespace

TEST(HafalanEligibility, TheJuzLevelsOrAReadingFromASurahOpenMemorisation)
{
    // The two expectations differ for a missing, empty, iqro or unrelated level, where a reading
    // is what opens memorisation. For juz_amma and juz_N the level is enough, so both are true.
    const struct {
        const char* level;
        bool withoutReading;
        bool withReading;
    } cases[] = {{nullptr, false, true}, {"", false, true},      {"iqro", false, true},  {"juz_amma", true, true},
                 {"juz_1", true, true},  {"juz_30", true, true}, {"tahsin", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "none");
        const StudentModel s = student(c.level);
        // The second argument is the set of ids of students with a reading from a surah. Passing
        // it empty tests the level alone; passing the student's own id adds the reading.
        EXPECT_EQ(isHafalanEligible(s, {}), c.withoutReading);
        EXPECT_EQ(isHafalanEligible(s, {s.id}), c.withReading);
    }
    // The picker offers each student once, in list order; on "Hafalan" only the eligible.
    StudentModel other = student("iqro");
    other.id = QStringLiteral("other");
    // Three entries but two ids, since both juz_2 students share the fixed one. The plain list
    // gives 2; "Hafalan" drops the iqro student and gives 1; with his id in the reading set he
    // returns and it gives 2.
    const QList<StudentModel> list = {student("juz_2"), other, student("juz_2")};
    EXPECT_EQ(quranPickerStudents(list, false, {}).size(), 2);
    EXPECT_EQ(quranPickerStudents(list, true, {}).size(), 1);
    EXPECT_EQ(quranPickerStudents(list, true, {QStringLiteral("other")}).size(), 2);
}

TEST_F(QuranEntryDialogTest, MemorisedJuzSurahsAndAyatAreMarkedAndCannotBeChosen)
{
    // Juz 1 ends within Al-Baqarah, at ayat 141, so these two ranges cover it although the surah
    // itself goes on in juz 2.
    MemorizationCoverage juzOneWhole;
    juzOneWhole.add(1, "Al-Fatihah", 1, 7);
    juzOneWhole.add(1, "Al-Baqarah", 1, 141);
    // The ranges stop at 76 and resume at 78, so 77 is the one ayat left open. That single gap
    // must keep both Al-Baqarah and juz 1 unmarked while Al-Fatihah stays marked.
    MemorizationCoverage oneAyatMissing;
    oneAyatMissing.add(1, "Al-Fatihah", 1, 7);
    oneAyatMissing.add(1, "Al-Baqarah", 1, 76);
    oneAyatMissing.add(1, "Al-Baqarah", 78, 141);
    // The same ayat numbers as in juz 1, but filed under juz 2. Coverage is looked up by juz and
    // surah together, so all 141 ayat must still be open when juz 1 is chosen.
    MemorizationCoverage underJuzTwo;
    underJuzTwo.add(2, "Al-Baqarah", 1, 141);
    // Built from the surah table of juz 30 rather than written out, so the coverage reaches
    // exactly the start and end ayat that the table gives for each surah.
    MemorizationCoverage ammaWhole;
    for (const SurahInfo& s : JuzSurahData::getSurahsForJuz(30))
        ammaWhole.add(30, s.name, s.startAyat, s.endAyat);

    const struct {
        const char* label;
        MemorizationCoverage coverage;
        const char* level;
        int juz;
        const char* surah;
        QString juzItem;      // how juz `juz` is listed
        QStringList surahs;   // the surah items of that juz
        QStringList openAyat; // the enabled "Dari Ayat" items of `surah`
        int firstOpen;        // their count when openAyat is too long to list (-1: listed)
    } cases[] = {
        {"juz 1 whole",
         juzOneWhole,
         nullptr,
         1,
         nullptr,
         "Juz 1 \u2713 [off]",
         {"Al-Fatihah \u2713 [off]", "Al-Baqarah \u2713 [off]"},
         {},
         -1},
        {"one Al-Baqarah ayat missing",
         oneAyatMissing,
         nullptr,
         1,
         "Al-Baqarah",
         "Juz 1",
         {"Al-Fatihah \u2713 [off]", "Al-Baqarah"},
         {"77"},
         -1},
        {"a row under juz 2 marks nothing in juz 1",
         underJuzTwo,
         nullptr,
         1,
         "Al-Baqarah",
         "Juz 1",
         {"Al-Fatihah", "Al-Baqarah"},
         {},
         141},
        {"nothing memorised", MemorizationCoverage(), nullptr, 30, "An-Naba", "Juz 30", {}, {}, 40},
        {"level juz_amma starts on juz 30 even when whole",
         ammaWhole,
         "juz_amma",
         30,
         nullptr,
         "Juz 30 \u2713 [off]",
         {},
         {},
         -1},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since the checks below are shared by every row of
        // the table.
        SCOPED_TRACE(c.label);
        AddMemorizationDialog* d = memorization(c.coverage, c.level);
        if (c.level) {
            // The mark comes from the bundled Symbola, not from a font the machine happens to have.
            QTextLayout layout(QStringLiteral("\u2713"), part(d, "juzField")->comboBox()->view()->font());
            // Text has to be laid out before it has glyph runs. The raw font of a run is the one
            // that really supplied the glyph, after any fallback, while the family of the view's
            // QFont would only tell which font was asked for.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            ASSERT_FALSE(layout.glyphRuns().isEmpty());
            EXPECT_EQ(layout.glyphRuns().first().rawFont().familyName(), "Symbola");
            EXPECT_EQ(d->juz(), 30) << "preset by the level";
            // " [off]" is six characters and is added by itemsOf, not by the field, so it is cut
            // off before comparing: "Juz 30 ✓ [off]" becomes "Juz 30 ✓". A whole juz can thus be
            // preset by the level although its item cannot be picked from the list.
            EXPECT_EQ(part(d, "juzField")->currentText(), c.juzItem.chopped(6));
        } else {
            // Without a level nothing is preset, and the surah field stays closed with a hint
            // until a juz is chosen.
            EXPECT_FALSE(d->juz().has_value());
            EXPECT_FALSE(part(d, "surahField")->isEnabled()) << "no juz, no surahs";
            EXPECT_EQ(part(d, "surahField")->hint(), "Pilih juz terlebih dahulu");
            d->chooseJuz(c.juz);
        }
        // The juz items run in order from juz 1, so juz 30 is at index 29.
        EXPECT_EQ(itemsOf(part(d, "juzField")).at(c.juz - 1), c.juzItem);
        // An empty surah list in the table means that the names are not spelled out for that case;
        // only their number is compared with the juz table.
        if (!c.surahs.isEmpty())
            EXPECT_EQ(itemsOf(part(d, "surahField")), c.surahs);
        else
            EXPECT_EQ(itemsOf(part(d, "surahField")).size(), JuzSurahData::getSurahsForJuz(c.juz).size());
        // Cases without a surah are the fully memorised ones, where there is no open surah to
        // choose and so no ayat list to look at.
        if (c.surah) {
            d->chooseSurah(QString::fromUtf8(c.surah));
            const QStringList open = enabledItems(part(d, "fromAyatField"));
            if (c.firstOpen < 0)
                EXPECT_EQ(open, c.openAyat);
            else
                EXPECT_EQ(open.size(), c.firstOpen);
            // The neighbour of the gap: 76 must still be listed, closed and labelled as memorised,
            // rather than left out. Leaving it out would give the same enabled items.
            if (c.firstOpen < 0 && !c.openAyat.isEmpty())
                EXPECT_TRUE(itemsOf(part(d, "fromAyatField")).contains("76 (sudah) [off]"));
        }
        // isVisibleTo(d) asks whether the label would show whenever the dialog does, so the answer
        // does not depend on whether the window is on the screen at this moment.
        EXPECT_FALSE(part<QLabel>(d, "coveredHint")->isVisibleTo(d)) << "the homeroom dialog has no hint";
        if (c.surahs.size() == 2) {
            // The list of a combo box opens in a window of its own, which a picture of the dialog
            // would not contain. So the popup's window is awaited and grabbed, then hidden before
            // the dialog is closed.
            part(d, "surahField")->showPopup();
            ts::waitUntil([&] { return part(d, "surahField")->comboBox()->view()->window()->isVisible(); });
            ts::saveGrab(part(d, "surahField")->comboBox()->view()->window(),
                         QStringLiteral("memorization_dialog_surah_marks_%1").arg(c.surah ? "part" : "whole"));
            part(d, "surahField")->comboBox()->hidePopup();
        }
        closeDialog(d);
    }
}

TEST_F(QuranEntryDialogTest, ChoicesClearWhatDependsOnThemAndACoveredAyatInsideTheRangeIsRefused)
{
    // Two single ayat around 6: the range 6 to 6 is free, while a range that crosses 5 or 7 must
    // be refused even when both of its ends are open.
    MemorizationCoverage coverage;
    coverage.add(30, "An-Naba", 5, 5);
    coverage.add(30, "An-Naba", 7, 7);
    AddMemorizationDialog* d = memorization(coverage, nullptr, QuranDialogVariant::Boarding);
    EXPECT_FALSE(part<QLabel>(d, "coveredHint")->isVisibleTo(d));
    d->chooseJuz(30);
    EXPECT_TRUE(part<QLabel>(d, "coveredHint")->isVisibleTo(d)) << "juz 30 has rows";
    EXPECT_EQ(part<QLabel>(d, "coveredHint")->text(),
              "Tanda \"\u2713\" = sudah 100% dihafal. Ayat bertanda \"(sudah)\" tidak dapat dipilih ulang.");
    d->chooseSurah("An-Naba");
    EXPECT_EQ(part(d, "toAyatField")->hint(), "Pilih dari ayat");

    // First ayat 8 over last 6 clears the last; 4 under 6 keeps it.
    d->chooseFromAyat(4);
    d->chooseToAyat(6);
    // The last-ayat list begins at the chosen first ayat, so a range that runs backwards cannot be
    // picked from it.
    EXPECT_EQ(itemsOf(part(d, "toAyatField")).first(), "4");
    d->chooseFromAyat(8);
    // 6 lies before the new first ayat 8, so the last ayat is emptied rather than moved. The
    // reading form behaves differently and raises it.
    EXPECT_FALSE(d->toAyat().has_value());
    d->chooseFromAyat(4);
    d->chooseToAyat(6);
    // Moving the start from 4 to 3 leaves 6 valid, so it stays. The range now runs over the
    // memorised ayat 5 and is accepted at this point: what lies inside a range is judged on save,
    // not while choosing.
    d->chooseFromAyat(3);
    EXPECT_EQ(d->toAyat(), 6);
    // Another surah clears both ayat; another juz clears the surah too.
    d->chooseSurah("Abasa");
    // The negated "or" holds only when both ayat are empty; one left over from the previous surah
    // would fail it.
    EXPECT_FALSE(d->fromAyat() || d->toAyat());
    d->chooseJuz(29);
    EXPECT_FALSE(d->surah() || d->fromAyat());

    // Nothing chosen: the messages under the fields, nothing written.
    toolkit::fireAndForget(d->save());
    // Juz 29 is still chosen here, so the messages expected are those of the surah and the first
    // ayat.
    EXPECT_TRUE(ts::waitUntil([&] { return !part(d, "surahField")->errorText().isEmpty(); }));
    EXPECT_EQ(part(d, "surahField")->errorText(), "Pilih surah");
    EXPECT_EQ(part(d, "fromAyatField")->errorText(), "Pilih ayat");

    // 1 to 10 around 5 and 7: the notice names 5 and nothing is written.
    d->chooseJuz(30);
    d->chooseSurah("An-Naba");
    d->chooseFromAyat(1);
    d->chooseToAyat(10);
    toolkit::fireAndForget(d->save());
    // Both 5 and 7 lie within 1 to 10. The notice has to name the lower one, so naming 7 would
    // fail here.
    EXPECT_TRUE(noticeShows("Ayat 5 sudah dihafal dan tidak bisa dipilih ulang"));
    EXPECT_TRUE(written.isEmpty());
    // Fatal, because the steps below go on using the same dialog; had it closed, they would work
    // on a dialog that is no longer shown.
    ASSERT_EQ(dialog(), d) << "the dialog stays open";

    // One ayat that is free: one row, dated the day whatever its hour.
    d->chooseFromAyat(6);
    // After the first ayat moves to 6 the last is still 10, and 6 to 10 would cross the memorised
    // 7. It has to be brought down to 6 to leave a free range.
    d->chooseToAyat(6);
    toolkit::fireAndForget(d->save());
    ASSERT_TRUE(ts::waitUntil([&] { return !written.isEmpty(); }));
    // The dialog was given 23:30 on 5 January. The written form keeps the day alone, so the late
    // hour must neither appear in it nor push it to the next day.
    EXPECT_EQ(written.first().toMap().value("date").toString(), "2026-01-05");
    EXPECT_EQ(written.first().fromAyat, 6);
    EXPECT_EQ(written.first().toAyat, 6);
    // Closing comes after the write callback has finished, so it gets a wait of its own after the
    // one for the row.
    EXPECT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; })) << "closed after the save";
}

TEST_F(QuranEntryDialogTest, TheReadingFormStartsFromTheLevelOrTheStoredRowAndWritesEachKindsForm)
{
    // For a new reading the level picks the kind, not the place: juz_5 still starts at juz 1,
    // Al-Fatihah. A stored row overrides the level, which is why Iqro 3 is paired with level
    // juz_amma and the Juz Amma row with level iqro.
    const struct {
        const char* label;
        const char* level;
        std::optional<QuranReadingModel> existing;
        const char* kind;
        int juz;
        const char* surah;
        int from;
        int to;
        const char* title;
    } cases[] = {
        {"level iqro", "iqro", std::nullopt, "iqro", 1, "", 1, 23, "Catat Ngaji"},
        {"level juz_amma", "juz_amma", std::nullopt, "juz_amma", 0, "An-Naba", 1, 40, "Catat Ngaji"},
        {"level juz_5", "juz_5", std::nullopt, "alquran", 1, "Al-Fatihah", 1, 7, "Catat Ngaji"},
        {"no level", nullptr, std::nullopt, "alquran", 1, "Al-Fatihah", 1, 7, "Catat Ngaji"},
        {"stored Iqro 3", "juz_amma", stored(3, "", 5, 12), "iqro", 3, "", 5, 12, "Ubah Ngaji"},
        {"stored Juz Amma", "iqro", stored(0, "Abasa", 3, 9), "juz_amma", 0, "Abasa", 3, 9, "Ubah Ngaji"},
        {"stored Al-Quran", nullptr, stored(2, "Al-Baqarah", 150, 160), "alquran", 2, "Al-Baqarah", 150, 160,
         "Ubah Ngaji"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AddReadingDialog* d = reading(c.level, c.existing);
        EXPECT_EQ(part<QLabel>(d, "dialogTitle")->text(), c.title);
        EXPECT_EQ(d->kind(), c.kind);
        // The record that a save would hand on. For Iqro, `juz` holds the volume and the ayat
        // fields hold pages; for Juz Amma, `juz` is 0 and the surah says where he is.
        const QuranReadingModel r = d->reading();
        EXPECT_EQ(r.juz, c.juz);
        EXPECT_EQ(r.surah, c.surah);
        EXPECT_EQ(r.fromAyat, c.from);
        EXPECT_EQ(r.toAyat, c.to);
        // A new reading has an empty id, while an edit must keep the stored one, by which the row
        // can be found again.
        EXPECT_EQ(r.id, c.existing ? "r1" : "");
        // The stored day, 3 January, has to survive the edit instead of being replaced by the
        // current day.
        if (c.existing)
            EXPECT_EQ(r.toMap().value("date").toString(), "2026-01-03");
        closeDialog(d);
    }

    // Iqro: the volume sets its pages and the note; the page fields stay independent.
    AddReadingDialog* d = reading("iqro");
    EXPECT_EQ(part<QLabel>(d, "pageNote")->text(), "Iqro 1 terdiri dari 23 halaman.");
    d->chooseIqroVolume(4);
    // The last page follows the volume: volume 4 offers 28 pages and selects page 28, and going
    // back to volume 2 brings it down to 25.
    EXPECT_EQ(itemsOf(part(d, "lastPageField")).size(), 28);
    EXPECT_EQ(d->reading().toAyat, 28);
    d->chooseIqroVolume(2);
    EXPECT_EQ(d->reading().toAyat, 25);
    d->chooseIqroFirstPage(20);
    // Page 3 comes before the first page 20 and is still accepted, unlike the ayat fields further
    // down, where the last value is raised to the first.
    d->chooseIqroLastPage(3);
    EXPECT_EQ(d->reading().fromAyat, 20);
    EXPECT_EQ(d->reading().toAyat, 3) << "a first page above the last is kept as chosen";

    // Switching to Al-Quran without a surah: no surah, closed ayat fields, "Pilih surah" on save.
    d->chooseKind("alquran");
    // Index -1 means that no item is selected. A form that opens on Al-Quran begins with
    // Al-Fatihah, but one that opened on Iqro has no surah to show after the switch, so the ayat
    // fields stay closed as well.
    EXPECT_EQ(part(d, "surahField")->currentIndex(), -1);
    EXPECT_FALSE(part(d, "fromAyatField")->isEnabled());
    EXPECT_EQ(part(d, "fromAyatField")->hint(), "Pilih surah");
    toolkit::fireAndForget(d->save());
    EXPECT_TRUE(ts::waitUntil([&] { return !part(d, "surahField")->errorText().isEmpty(); }));
    EXPECT_EQ(part(d, "surahField")->errorText(), "Pilih surah");
    // A refused save leaves the form open with its messages, and the steps below carry on with it.
    EXPECT_EQ(dialog(), d);
    // Juz 2 is Al-Baqarah 142–252; a first ayat above the last raises the last.
    d->chooseJuz(2);
    // Choosing the juz also fills in the surah and its whole range within that juz, so the user
    // can save or narrow it from there.
    EXPECT_EQ(d->reading().surah, "Al-Baqarah");
    EXPECT_EQ(d->reading().fromAyat, 142);
    EXPECT_EQ(d->reading().toAyat, 252);
    d->chooseToAyat(150);
    // 200 is above the last ayat 150, so the last becomes 200 and its list now starts there. The
    // memorisation dialog would have emptied the field instead.
    d->chooseFromAyat(200);
    EXPECT_EQ(d->reading().toAyat, 200);
    EXPECT_EQ(itemsOf(part(d, "toAyatField")).first(), "200");
    ts::runPosted();
    ts::saveGrab(d, QStringLiteral("quran_reading_alquran"));
    d->chooseKind("iqro");
    // This 2 is the Iqro volume chosen before the switch. The empty surah on the next line tells
    // it apart from the Al-Quran values, where juz 2 comes with Al-Baqarah.
    EXPECT_EQ(d->reading().juz, 2) << "each kind keeps its own values";
    EXPECT_EQ(d->reading().surah, "");
    // Pending events are run before each picture, so that it shows the form as it is after the
    // change of kind.
    ts::runPosted();
    ts::saveGrab(d, QStringLiteral("quran_reading_iqro"));
    d->chooseKind("juz_amma");
    ts::runPosted();
    ts::saveGrab(d, QStringLiteral("quran_reading_juz_amma"));
    closeDialog(d);
}

// ---- The homeroom teacher's screen on the demo school ------------------------------------------------

namespace {

// The recording test looks this account up in the users table by the same address written out in
// its SQL, so the two have to change together.
const QString kHomeroomTeacher = QStringLiteral("walikelas@demo.wiramani.id");

// Drives the whole app against a local server holding the demo school. The tests prepare and
// inspect rows through sql(), beside the app, and watch the screen through the helpers below,
// which wait for loading to end before a test reads what is shown.
class MemorizationScreenTest : public ts::AppSignInTest {
protected:
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }

    // Returns a single value as text, empty when the query finds no row. Statements run for their
    // effect, such as UPDATE or REVOKE, go through it too and their result is ignored.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    // Through the login form and the role chooser to the dashboard, then the drawer's item.
    MemorizationScreen* openScreen()
    {
        openApp(QSize(480, 900));
        signIn(kHomeroomTeacher, kDemoPassword);
        EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::roleSelection; }, 10000));
        // The route name can change before the page's content is there, so the role button is
        // awaited before it is looked up and clicked.
        EXPECT_FALSE(ts::waitShown(currentPage(), QStringLiteral("role_wali_kelas")).isEmpty());
        click(currentPage()->findChild<QWidget*>(QStringLiteral("role_wali_kelas")));
        EXPECT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasDashboard; }, 10000));
        EXPECT_TRUE(ts::waitUntil([&] { return currentPage()->isVisible(); }));
        openFromDrawer(QStringLiteral("Ngaji & Hafalan"));
        EXPECT_TRUE(
            ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::waliKelasMemorization; }, 10000));
        MemorizationScreen* screen = currentScreen();
        // The function returns a pointer, and GoogleTest's fatal assertions work only in functions
        // that return void. So it records a plain failure and hands null back; the tests assert on
        // the result before using it.
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }, 15000));
        return screen;
    }
    MemorizationScreen* currentScreen() const
    {
        // The current page may be the screen itself or a widget that contains it. Null comes back
        // when there is no page or it holds no such screen.
        if (auto* screen = qobject_cast<MemorizationScreen*>(currentPage()))
            return screen;
        return currentPage() ? currentPage()->findChild<MemorizationScreen*>() : nullptr;
    }
    template <typename T = QWidget> T* on(MemorizationScreen* screen, const char* name)
    {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList pickerNames(MemorizationScreen* screen)
    {
        QStringList names;
        auto* field = on<toolkit::DropDown>(screen, "studentField");
        for (int i = 0; i < field->count(); ++i)
            names << field->comboBox()->itemText(i);
        return names;
    }
    void pick(MemorizationScreen* screen, const QString& studentId)
    {
        auto* field = on<toolkit::DropDown>(screen, "studentField");
        // Students are found by the id stored with the item, so equal names cannot be confused.
        // findData gives -1 for a student who is not offered, which the assertion turns into a
        // clear failure.
        const int index = field->findData(studentId);
        ASSERT_GE(index, 0);
        // A fatal failure inside a helper only leaves that helper. This macro passes it on, so
        // that pick() stops here, and the tests wrap pick() the same way.
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, index));
        ASSERT_TRUE(ts::waitUntil([screen] { return !screen->isLoading(); }));
    }
    QStringList shown(MemorizationScreen* screen, const char* card, const char* titleName)
    {
        QStringList titles;
        // Visibility is taken relative to the screen, so cards on a page that is not the current
        // tab are left out, whether or not the window itself is shown.
        for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(card)))
            if (w->isVisibleTo(screen))
                titles << w->findChild<QLabel*>(QString::fromLatin1(titleName))->text();
        return titles;
    }
    QString messageShown(MemorizationScreen* screen)
    {
        // The label name may occur more than once on the screen, so the first one visible is
        // taken. An empty result means that no message is shown.
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("messageText")))
            if (l->isVisibleTo(screen))
                return l->text();
        return {};
    }
    void chooseTab(MemorizationScreen* screen, int index)
    {
        QTabBar* tabs = on<QTabBar>(screen, "memorizationTabs");
        // A real click in the middle of the tab, so the change takes the same path as the user's.
        // The wait covers both the new index and any loading the switch sets off.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        EXPECT_TRUE(ts::waitUntil([&] { return tabs->currentIndex() == index && !screen->isLoading(); }));
    }

    // The app takes "today" from the local time zone, while the SQL works it out for Asia/Jakarta.
    // Pinning the process to the same zone keeps both on one day whatever machine runs the test.
    ts::ScopedTimeZone wib{"Asia/Jakarta"};
};

} // namespace

TEST_F(MemorizationScreenTest, TheHomeroomTeacherRecordsEditsAndDeletesReadingsAndMemorisationsOfADay)
{
    // Two pupils of 7A who do not board: one at the Iqro level without any reading, one at juz 3.
    const QString homeroom = sql("SELECT id FROM users WHERE email = 'walikelas@demo.wiramani.id'");
    const QString klass = sql("SELECT id FROM classes WHERE name = '7A'");
    const QString iqro = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' AND id NOT IN (SELECT "
                                            "student_id FROM student_rooms) ORDER BY nis LIMIT 1")
                                 .arg(klass));
    // The same query and order as above, one row further on, so the two pupils cannot be the same.
    const QString juz3 = sql(QStringLiteral("SELECT id FROM students WHERE class_id = '%1' AND id NOT IN (SELECT "
                                            "student_id FROM student_rooms) ORDER BY nis OFFSET 1 LIMIT 1")
                                 .arg(klass));
    // An empty id would mean that the class has too few pupils who do not board, and the
    // statements below would then silently touch no rows.
    ASSERT_FALSE(iqro.isEmpty());
    ASSERT_FALSE(juz3.isEmpty());
    sql(QStringLiteral("UPDATE students SET quran_level = 'iqro' WHERE id = '%1'").arg(iqro));
    sql(QStringLiteral("UPDATE students SET quran_level = 'juz_3' WHERE id = '%1'").arg(juz3));
    // Seeded records of both pupils are removed, so the counts and single-row comparisons later
    // see nothing but what this test writes.
    sql(QStringLiteral("DELETE FROM quran_readings WHERE student_id IN ('%1', '%2')").arg(iqro, juz3));
    sql(QStringLiteral("DELETE FROM memorizations WHERE student_id IN ('%1', '%2')").arg(iqro, juz3));
    const QString iqroName = sql(QStringLiteral("SELECT full_name FROM students WHERE id = '%1'").arg(iqro));
    const QString juz3Name = sql(QStringLiteral("SELECT full_name FROM students WHERE id = '%1'").arg(juz3));
    // A reading of yesterday, shown only on that day.
    sql(QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', "
                       "5, 'An-Nisa', 24, 30, (now() AT TIME ZONE 'Asia/Jakarta')::date - 1)")
            .arg(juz3));

    // Opened only now, so that the first load already reads the prepared levels and rows.
    MemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->appBar()->title(), "Ngaji & Hafalan Santri");
    EXPECT_EQ(messageShown(screen), "Pilih siswa untuk melihat catatan");
    const QString classSize = sql(QStringLiteral("SELECT count(*) FROM students WHERE class_id = '%1'").arg(klass));
    // On the reading tab every pupil of the class is offered, whatever his level, so the number of
    // items equals the class count in the database.
    EXPECT_EQ(QString::number(pickerNames(screen).size()), classSize);
    // The Iqro pupil without a surah reading is not offered for memorisation; the juz pupil is.
    chooseTab(screen, 1);
    EXPECT_FALSE(pickerNames(screen).contains(iqroName));
    EXPECT_TRUE(pickerNames(screen).contains(juz3Name));
    chooseTab(screen, 0);
    // He has to be picked on the reading tab; on "Hafalan" he is not in the list and pick() would
    // fail.
    ASSERT_NO_FATAL_FAILURE(pick(screen, iqro));
    EXPECT_EQ(messageShown(screen), "Belum ada catatan ngaji pada tanggal ini");
    // Switching to "Hafalan" with him chosen lets him go.
    chooseTab(screen, 1);
    EXPECT_FALSE(screen->selectedStudent().has_value());
    EXPECT_EQ(messageShown(screen), "Pilih siswa untuk melihat catatan");
    EXPECT_FALSE(on(screen, "addHafalanWk")->isVisibleTo(screen));

    // His first Juz Amma reading: the dialog opens on Iqro, he reads An-Naba 1–10.
    chooseTab(screen, 0);
    ASSERT_NO_FATAL_FAILURE(pick(screen, iqro));
    click(on(screen, "addNgajiWk"));
    // The cast gives null if a different dialog came up, so the assertion checks the kind of
    // dialog as well as its arrival.
    auto* reading = qobject_cast<AddReadingDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->kind(), "iqro");
    click(reading->findChild<QWidget*>(QStringLiteral("kindJuzAmma")));
    EXPECT_EQ(reading->kind(), "juz_amma");
    // Choosing the surah sets the range to its beginning, and only the last ayat is changed after
    // that, which gives 1 to 10.
    reading->chooseSurah("An-Naba");
    reading->chooseToAyat(10);
    click(reading->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Ngaji dicatat"));
    // Read after the notice, by which time the row has been stored. The values are joined into one
    // string, so a single comparison covers them: juz 0 for Juz Amma, the range, and whether the
    // author is the signed-in teacher.
    EXPECT_EQ(sql(QStringLiteral("SELECT juz || ' ' || surah || ' ' || from_ayat || '-' || to_ayat || ' ' || "
                                 "(created_by = '%2') FROM quran_readings WHERE student_id = '%1'")
                      .arg(iqro, homeroom)),
              "0 An-Naba 1-10 true");
    // The card is drawn from the reloaded records, which can arrive after the notice. The wait is
    // fatal because the next line reads a label inside that card.
    ASSERT_TRUE(ts::waitUntil([&] { return shown(screen, "ngajiCard", "ngajiTitle") == QStringList{"Juz Amma"}; }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("ngajiDetail"))->text(), "An-Naba \u2022 Ayat 1 - 10");
    EXPECT_TRUE(screen->readingSet().contains(iqro)) << "eligible at once";
    chooseTab(screen, 1);
    EXPECT_TRUE(pickerNames(screen).contains(iqroName));
    // The counterpart of the earlier switch, which dropped him: the new surah reading has put him
    // in the reading set, so the tab change now keeps him chosen.
    EXPECT_TRUE(screen->selectedStudent().has_value()) << "kept: he is eligible now";
    chooseTab(screen, 0);

    // The edit keeps the kind and writes the new range.
    click(screen->findChild<QWidget*>(QStringLiteral("editNgajiButton")));
    reading = qobject_cast<AddReadingDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Ubah Ngaji");
    // Only the last ayat is changed. The query below then expects "1 20 0": still one row, so it
    // was updated and not added again, now ending at 20, with juz 0 showing that the kind was
    // kept.
    reading->chooseToAyat(20);
    click(reading->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Ngaji diperbarui"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) || ' ' || max(to_ayat) || ' ' || max(juz) FROM quran_readings WHERE "
                                 "student_id = '%1'")
                      .arg(iqro)),
              "1 20 0");

    // The delete asks first; "Batal" keeps the row, "Hapus" removes it.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !screen->isLoading() && screen->findChild<QWidget*>(QStringLiteral("deleteNgajiButton")); }));
    click(screen->findChild<QWidget*>(QStringLiteral("deleteNgajiButton")));
    ASSERT_NE(ts::waitForDialog(app.get()), nullptr);
    EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Hapus Catatan");
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "Yakin ingin menghapus catatan ngaji ini?");
    click(inDialog("cancelButton"));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM quran_readings WHERE student_id = '%1'").arg(iqro)), "1");
    click(screen->findChild<QWidget*>(QStringLiteral("deleteNgajiButton")));
    ASSERT_NE(ts::waitForDialog(app.get()), nullptr);
    click(inDialog("confirmButton"));
    EXPECT_TRUE(noticeShows("Catatan ngaji dihapus"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM quran_readings WHERE student_id = '%1'").arg(iqro)), "0");

    // The juz pupil: yesterday's reading shows on yesterday only; "Hari ini" brings today back.
    ASSERT_NO_FATAL_FAILURE(pick(screen, juz3));
    // His only reading is dated yesterday, so today's list is empty even though his records have
    // been loaded.
    EXPECT_TRUE(shown(screen, "ngajiCard", "ngajiTitle").isEmpty());
    EXPECT_FALSE(on(screen, "todayButton")->isVisibleTo(screen));
    // The calendar icon and the date are one framed box: a tap on the date itself opens the
    // picker, where the day before is one step left.
    QWidget* dateBox = on(screen, "dateBox");
    EXPECT_TRUE(dateBox->isAncestorOf(on(screen, "selectedDate")));
    EXPECT_TRUE(dateBox->isAncestorOf(dateBox->findChild<IconView*>()));
    click(on(screen, "selectedDate"));
    ASSERT_TRUE(ts::waitUntil([&] { return qobject_cast<toolkit::DatePickerDialog*>(toolkit::topDialog(app.get())); }));
    auto* picker = qobject_cast<toolkit::DatePickerDialog*>(toolkit::topDialog(app.get()));
    // The left arrow in the calendar's grid moves the selection back one day, so the test needs no
    // cell position.
    ts::pressKey(picker->calendar()->findChild<QAbstractItemView*>(), Qt::Key_Left);
    // The screen keeps its old date until the picker is confirmed, so it still serves as the
    // reference for "one day earlier".
    EXPECT_EQ(picker->selectedDate(), screen->selectedDate().date().addDays(-1));
    click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
    EXPECT_TRUE(dialogClosed());
    ASSERT_TRUE(ts::waitUntil([&] { return on(screen, "todayButton")->isVisibleTo(screen); }));
    EXPECT_TRUE(
        ts::waitUntil([&] { return shown(screen, "ngajiCard", "ngajiTitle") == QStringList{"Juz 5 \u2022 An-Nisa"}; }));
    // Repeats the awaited condition so that, if the wait ran out, the message prints the titles
    // that were actually shown.
    EXPECT_EQ(shown(screen, "ngajiCard", "ngajiTitle"), QStringList{"Juz 5 \u2022 An-Nisa"});
    ts::saveGrab(app.get(), QStringLiteral("memorization_screen_ngaji"));
    click(on(screen, "todayButton"));
    // Checked without a wait: going back to today filters the records already loaded and takes
    // effect within the click.
    EXPECT_TRUE(shown(screen, "ngajiCard", "ngajiTitle").isEmpty());

    // A memorisation of today, sent without an author, stored as the teacher's.
    chooseTab(screen, 1);
    // The juz 3 pupil is still chosen after the tab change, because his level alone makes him
    // eligible.
    EXPECT_EQ(messageShown(screen), "Belum ada catatan hafalan pada tanggal ini");
    click(on(screen, "addHafalanWk"));
    auto* hafalan = qobject_cast<AddMemorizationDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(hafalan, nullptr);
    hafalan->chooseJuz(30);
    hafalan->chooseSurah("An-Naba");
    hafalan->chooseFromAyat(1);
    hafalan->chooseToAyat(5);
    click(hafalan->findChild<QWidget*>(QStringLiteral("saveButton")));
    EXPECT_TRUE(noticeShows("Hafalan berhasil dicatat"));
    // The last value compares the stored date with today in Jakarta, and the one before it shows
    // that the row carries the teacher as its author.
    EXPECT_EQ(sql(QStringLiteral("SELECT juz || ' ' || surah || ' ' || from_ayat || '-' || to_ayat || ' ' || "
                                 "(created_by = '%2') || ' ' || (date = (now() AT TIME ZONE 'Asia/Jakarta')::date) "
                                 "FROM memorizations WHERE student_id = '%1'")
                      .arg(juz3, homeroom)),
              "30 An-Naba 1-5 true true");
    ASSERT_TRUE(ts::waitUntil(
        [&] { return shown(screen, "memorizationCard", "hafalanTitle") == QStringList{"Juz 30 \u2022 An-Naba"}; }));
    // The next dialog marks what he has now memorised.
    click(on(screen, "addHafalanWk"));
    hafalan = qobject_cast<AddMemorizationDialog*>(ts::waitForDialog(app.get()));
    ASSERT_NE(hafalan, nullptr);
    hafalan->chooseJuz(30);
    hafalan->chooseSurah("An-Naba");
    // The list starts with ayat 1 at index 0, so mid(3, 3) is ayat 4, 5 and 6: the last two of the
    // stored range 1 to 5 and the first one still open.
    EXPECT_EQ(itemsOf(hafalan->findChild<toolkit::DropDown*>(QStringLiteral("fromAyatField"))).mid(3, 3),
              QStringList({"4 (sudah) [off]", "5 (sudah) [off]", "6"}));
    auto* from = hafalan->findChild<toolkit::DropDown*>(QStringLiteral("fromAyatField"));
    from->showPopup();
    ts::waitUntil([&] { return from->comboBox()->view()->window()->isVisible(); });
    ts::saveGrab(app.get(), QStringLiteral("memorization_dialog"));
    // The open list is a separate window, so it gets a picture of its own beside that of the app.
    ts::saveGrab(from->comboBox()->view()->window(), QStringLiteral("memorization_dialog_ayat_marks"));
    from->comboBox()->hidePopup();
    // Left without saving, so there is still one memorisation row, and the single delete below
    // must bring the count to 0.
    hafalan->reject();
    EXPECT_TRUE(dialogClosed());
    ts::saveGrab(app.get(), QStringLiteral("memorization_screen_hafalan"));

    click(screen->findChild<QWidget*>(QStringLiteral("deleteHafalanButton")));
    ASSERT_NE(ts::waitForDialog(app.get()), nullptr);
    click(inDialog("confirmButton"));
    EXPECT_TRUE(noticeShows("Catatan hafalan dihapus"));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM memorizations WHERE student_id = '%1'").arg(juz3)), "0");
}

TEST_F(MemorizationScreenTest, AFailedClassLookupEndsTheSpinnerAndATeacherWithoutAClassSeesAnEmptyPicker)
{
    // The class lookup is refused: the notice, and the screen leaves its loading state for the
    // reason with "Coba Lagi", never the picker of a teacher without students.
    sql("REVOKE SELECT ON classes FROM authenticated");
    // openScreen() itself waits for loading to end, so a spinner that never stopped would already
    // be reported there.
    MemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString failure = ts::waitForLoadError(screen);
    // Only the beginning is compared, because what follows it is the reason for the failure, whose
    // wording is not the screen's own.
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith("Gagal memuat: "); })) << notice().toStdString();
    EXPECT_FALSE(screen->classId().has_value());
    EXPECT_NE(messageShown(screen), "Pilih siswa untuk melihat catatan");
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");

    // Readable again, the retry reads the class and shows its picker.
    sql("GRANT SELECT ON classes TO authenticated");
    click(retry);
    // Waiting for the end of loading alone could succeed before the retry has begun; the class id
    // can only be there once the new lookup has answered.
    ASSERT_TRUE(ts::waitUntil([&] { return screen->classId().has_value() && !screen->isLoading(); }));
    EXPECT_EQ(messageShown(screen), "Pilih siswa untuk melihat catatan");

    // A teacher whose class has gone to another: no class, an empty picker, nothing to choose.
    sql("UPDATE classes SET wali_kelas_id = NULL WHERE name = '7A'");
    // The new page goes on top of the old one, whose screen has finished loading. The wait
    // therefore insists on a different screen object, or it would be satisfied by the first.
    navigator()->pushNamed(AppRoutes::waliKelasMemorization);
    ASSERT_TRUE(ts::waitUntil([&] {
        MemorizationScreen* next = currentScreen();
        return next && next != screen && !next->isLoading();
    }));
    screen = currentScreen();
    EXPECT_TRUE(pickerNames(screen).isEmpty());
    EXPECT_EQ(messageShown(screen), "Pilih siswa untuk melihat catatan");
}

TEST_F(MemorizationScreenTest, RecordsThatFailToArriveShowTheReasonNeverTheOtherStudentsDay)
{
    const QString klass = sql("SELECT id FROM classes WHERE name = '7A'");
    // Sorted by lower-cased name to match the order of the picker, so this student is its first
    // item and index 1 further down is someone else.
    const QString first = sql(
        QStringLiteral("SELECT id FROM students WHERE class_id = '%1' ORDER BY lower(full_name) LIMIT 1").arg(klass));
    // Cleared for the whole class, not just this student, so that the second one has an empty day
    // once his records do load.
    sql(QStringLiteral("DELETE FROM quran_readings WHERE student_id IN (SELECT id FROM students WHERE class_id = "
                       "'%1')")
            .arg(klass));
    sql(QStringLiteral("INSERT INTO quran_readings (student_id, juz, surah, from_ayat, to_ayat, date) VALUES ('%1', "
                       "5, 'An-Nisa', 24, 30, (now() AT TIME ZONE 'Asia/Jakarta')::date)")
            .arg(first));
    MemorizationScreen* screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(screen, first));
    // Makes sure the first student's reading really is on the screen; without that, its absence
    // after the switch would prove nothing.
    ASSERT_EQ(shown(screen, "ngajiCard", "ngajiTitle"), QStringList{"Juz 5 \u2022 An-Nisa"});

    // The next student's records are refused: his reason and "Coba Lagi", neither an empty day nor
    // the first student's reading under his name, and nothing to add to.
    auto* field = on<toolkit::DropDown>(screen, "studentField");
    const QString second = field->comboBox()->itemData(1).toString();
    ASSERT_NE(second, first);
    // Only memorisations are refused, while readings can still be fetched. The screen is on the
    // reading tab, so this also shows that one refused table makes the student's whole load fail.
    sql("REVOKE SELECT ON memorizations FROM authenticated");
    // The entry is chosen directly instead of through pick(), as this load is expected to end in
    // an error, which the next line waits for.
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(field, 1));
    const QString failure = ts::waitForLoadError(screen);
    EXPECT_TRUE(failure.startsWith("Gagal memuat: ")) << failure.toStdString();
    EXPECT_TRUE(shown(screen, "ngajiCard", "ngajiTitle").isEmpty());
    EXPECT_NE(messageShown(screen), "Belum ada catatan ngaji pada tanggal ini");
    EXPECT_FALSE(on(screen, "addNgajiWk")->isVisibleTo(screen));
    QWidget* retry = ts::shownRetryButton(screen);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(retry)->text(), "Coba Lagi");
    ts::saveGrab(app.get(), QStringLiteral("memorization_screen_failed_records"));

    sql("GRANT SELECT ON memorizations TO authenticated");
    click(retry);
    // The message is part of the condition because loading may not have begun right after the
    // click; the empty-day text appears only once the records have arrived.
    ASSERT_TRUE(ts::waitUntil(
        [&] { return !screen->isLoading() && messageShown(screen) == "Belum ada catatan ngaji pada tanggal ini"; }));
    // The failed load did not undo the choice: the retry fetched the records of the student whose
    // name was in the field.
    EXPECT_EQ(screen->selectedStudent()->id, second);
    EXPECT_TRUE(on(screen, "addNgajiWk")->isVisibleTo(screen));

    // Refused again on F5, his own day stays as it was: the failure goes to the debug log, no
    // notice and no retry.
    sql("REVOKE SELECT ON memorizations FROM authenticated");
    // The number of loads begun is taken before the key press, so the wait can tell the reload
    // from the load that has already finished.
    const int before = ts::loadsBegun(screen);
    ts::pressKey(on(screen, "ngajiList"), Qt::Key_F5);
    ASSERT_TRUE(ts::waitForLoadAfter(screen, before));
    // An empty notice is what is expected, so the notices given so far are printed if one did
    // appear.
    EXPECT_EQ(notice(), "") << noticesSaid();
    EXPECT_EQ(ts::shownRetryButton(screen), nullptr);
    EXPECT_EQ(messageShown(screen), "Belum ada catatan ngaji pada tanggal ini");
    // The right is given back so that the refusal does not outlast the check it was meant for.
    sql("GRANT SELECT ON memorizations TO authenticated");
}
