// The notes on teachers on the demo school, as the headmaster, the curriculum coordinator and the
// counsellor open them from their routes: the notes newest first with teacher and role, a note
// added (trimmed, the teacher chosen from the staff list) and another's note edited and deleted,
// the form's refusals, a failed load, and no "Tambah" without any teacher to choose.
#include "config/routes.h"
#include "screens/kepala_madrasah/kepala_madrasah_guru_journal_screen.h"
#include "widgets/card_list.h"
#include "widgets/initial_avatar.h"

#include "app_support/database_gate.h"
#include "app_support/screen_fixture.h"
#include "app_support/screen_reads.h"
#include "support/user_input.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/text_area.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>
#include <optional>

namespace ts = testing_support;

namespace {

class MonitoringNotesTest : public ts::ScreenTest<> {
protected:
    localbase::testing::TestServerOptions options() const override
    {
        return ts::DatabaseGate::serverOptions(ts::demoSchoolOptions());
    }

    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    KepalaMadrasahGuruJournalScreen* open(const QString& route)
    {
        navigator->pushNamed(route);
        auto* screen = qobject_cast<KepalaMadrasahGuruJournalScreen*>(navigator->currentPage());
        EXPECT_NE(screen, nullptr);
        if (screen)
            EXPECT_TRUE(ts::waitUntil([screen] { return !ts::loadingShown(screen); }, 15000));
        return screen;
    }
    QStringList titles(QWidget* screen) const
    {
        QStringList list;
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("journalCard")))
            list << card->property("teacherName").toString();
        return list;
    }
    QWidget* cardOf(QWidget* screen, const QString& noteId) const
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("journalCard")))
            if (card->property("noteId").toString() == noteId)
                return card;
        return nullptr;
    }
    // Fills the open note form (a teacher entry by its text, none for -1) and presses "Simpan".
    void fillForm(const QString& teacherText, const QString& notes)
    {
        auto* teacher = dialogControl<toolkit::DropDown>(QStringLiteral("teacherField"));
        ASSERT_NE(teacher, nullptr);
        if (!teacherText.isEmpty()) {
            int index = -1;
            for (int i = 0; i < teacher->count(); ++i)
                if (teacher->comboBox()->itemText(i) == teacherText)
                    index = i;
            ASSERT_GE(index, 0) << teacherText.toStdString();
            ASSERT_NO_FATAL_FAILURE(ts::chooseEntryAt(teacher, index));
        }
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextArea>(QStringLiteral("notesField")), notes));
        click(inDialog(QStringLiteral("confirmButton")));
    }
};

TEST_F(MonitoringNotesTest, EachKeeperAddsEditsAndDeletesNotesFromItsOwnRoute)
{
    struct Keeper {
        const char* email;
        const QString* route;
    };
    const Keeper keepers[] = {{"kepalamadrasah@demo.wiramani.id", &AppRoutes::kepalaMadrasahGuruJournal},
                              {"kurikulum@demo.wiramani.id", &AppRoutes::kurikulumGuruJournal},
                              {"bk@demo.wiramani.id", &AppRoutes::bkGuruJournal}};
    for (const Keeper& k : keepers) {
        SCOPED_TRACE(k.email);
        signIn(QString::fromLatin1(k.email));
        KepalaMadrasahGuruJournalScreen* screen = open(*k.route);
        ASSERT_NE(screen, nullptr);
        QStringList expected;
        for (
            const QStringList& row : localbase().db().query(QStringLiteral(
                "SELECT u.full_name FROM km_guru_journals j JOIN users u ON u.id = j.teacher_id ORDER BY j.created_at DESC")))
            expected << row.value(0);
        ASSERT_TRUE(ts::waitUntil([&] { return titles(screen) == expected; }, 8000))
            << titles(screen).join(", ").toStdString();
        EXPECT_EQ(screen->appBar()->title(), "Jurnal Guru");
        // Each card's avatar is its letter in deep purple on a light tint of it.
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("journalCard"))) {
            auto* avatar = card->findChild<InitialAvatar*>();
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(avatar->letterColor(), material::kDeepPurple500);
            EXPECT_EQ(avatar->discColor().rgb(), material::kDeepPurple500.rgb());
            EXPECT_LT(avatar->discColor().alpha(), 0x40);
        }
        // The office member who teaches is offered once, under the subject teachers' key.
        int offered = 0;
        for (const KmTeacher& t : screen->teachers())
            if (t.fullName == QStringLiteral("Fitri Handayani")) {
                ++offered;
                EXPECT_EQ(t.role, "guru_mapel");
            }
        EXPECT_EQ(offered, 1);

        // Add: the text is saved trimmed, the signed-in keeper as author. While the first
        // keeper's write runs (held back by the database until the test lets it through), the
        // list gives way to the loading indicator.
        const bool first = &k == &keepers[0];
        std::optional<ts::DatabaseGate> gate;
        if (first)
            gate = ts::DatabaseGate::holdingInserts(localbase(), QStringLiteral("km_guru_journals"));
        const int before = sql("SELECT count(*) FROM km_guru_journals").toInt();
        click(screen->findChild<QWidget*>(QStringLiteral("addJournalButton")));
        ASSERT_NO_FATAL_FAILURE(
            fillForm(QStringLiteral("Fitri Handayani (guru_mapel)"), QStringLiteral("  Rajin hadir  ")));
        if (first) {
            ASSERT_TRUE(gate->waitUntilHeld());
            EXPECT_EQ(screen->cards()->state(), CardList::State::Loading);
            EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addJournalButton"))->isEnabled());
            EXPECT_TRUE(gate->open()) << "the write ran out of time before the gate opened";
        }
        ASSERT_TRUE(noticeShows(QStringLiteral("Jurnal guru disimpan")));
        if (first) {
            EXPECT_EQ(screen->cards()->state(), CardList::State::Cards);
            gate->remove();
        }
        EXPECT_EQ(sql("SELECT count(*) FROM km_guru_journals").toInt(), before + 1);
        EXPECT_EQ(
            sql("SELECT j.notes || '|' || a.email FROM km_guru_journals j JOIN users a ON a.id = j.kepala_madrasah_id"
                " ORDER BY j.created_at DESC LIMIT 1"),
            QStringLiteral("Rajin hadir|") + QString::fromLatin1(k.email));
        ASSERT_TRUE(ts::waitUntil([&] { return titles(screen).value(0) == QStringLiteral("Fitri Handayani"); }, 8000));

        // Edit a note of the headmaster's: only the text changes, the author stays.
        const QString other = sql("SELECT j.id FROM km_guru_journals j JOIN users a ON a.id = j.kepala_madrasah_id"
                                  " WHERE a.email = 'kepalamadrasah@demo.wiramani.id' ORDER BY j.created_at LIMIT 1");
        ASSERT_FALSE(other.isEmpty());
        QWidget* card = cardOf(screen, other);
        ASSERT_NE(card, nullptr);
        click(card->findChild<QWidget*>(QStringLiteral("editJournalButton")));
        ASSERT_NO_FATAL_FAILURE(fillForm(QString(), QStringLiteral("Sudah membaik")));
        ASSERT_TRUE(noticeShows(QStringLiteral("Jurnal guru disimpan"))) << "the add's notice may still be up";
        EXPECT_EQ(sql(QStringLiteral("SELECT j.notes || '|' || a.email FROM km_guru_journals j JOIN users a"
                                     " ON a.id = j.kepala_madrasah_id WHERE j.id = '%1'")
                          .arg(other)),
                  "Sudah membaik|kepalamadrasah@demo.wiramani.id");
        if (QString::fromLatin1(k.email).startsWith("kepala"))
            ts::saveGrab(&window, QStringLiteral("kepala_madrasah_guru_journal"));

        // Delete it after the question, once the reload after the edit has drawn its card anew
        // (the card drawn before that reload goes when it ends).
        ASSERT_TRUE(ts::waitUntil([&] {
            card = cardOf(screen, other);
            auto* text = card ? card->findChild<QLabel*>(QStringLiteral("journalText")) : nullptr;
            return text && text->text() == QStringLiteral("Sudah membaik") && card->isVisible()
                   && !ts::loadingShown(screen);
        }));
        const QString teacherName = card->property("teacherName").toString();
        click(card->findChild<QWidget*>(QStringLiteral("deleteJournalButton")));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        EXPECT_EQ(inDialog<QLabel>(QStringLiteral("dialogMessage"))->text(),
                  QStringLiteral("Hapus jurnal untuk ") + teacherName + QStringLiteral("?"));
        click(inDialog(QStringLiteral("confirmButton")));
        ASSERT_TRUE(noticeShows(QStringLiteral("Jurnal guru dihapus")));
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM km_guru_journals WHERE id = '%1'").arg(other)), "0");
        navigator->pop();
        ts::runPosted(); // the closed screen goes before the session does
        ts::waitFor(auth->logout());
    }
}

// An edit stores the text alone, so its form shows the note's teacher without offering another:
// the drop-down is off and opens no list; a teacher who has left the teaching staff is shown by
// name, and the edit is stored all the same.
TEST_F(MonitoringNotesTest, AnEditShowsTheNotesTeacherWithoutOfferingAnother)
{
    signIn(QStringLiteral("kepalamadrasah@demo.wiramani.id"));
    const QStringList notes =
        localbase()
            .db()
            .query("SELECT j.id, j.teacher_id, u.full_name FROM km_guru_journals j JOIN users u ON u.id = j.teacher_id "
                   "ORDER BY j.created_at LIMIT 1")
            .value(0);
    ASSERT_EQ(notes.size(), 3);
    const QString id = notes[0], teacherId = notes[1], name = notes[2];
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "the teacher left the teaching staff" : "a teacher of the staff");
        if (left) {
            sql(QStringLiteral("DELETE FROM user_roles WHERE user_id = '%1'").arg(teacherId));
            sql(QStringLiteral("UPDATE users SET role = 'yayasan' WHERE id = '%1'").arg(teacherId));
        }
        KepalaMadrasahGuruJournalScreen* screen = open(AppRoutes::kepalaMadrasahGuruJournal);
        ASSERT_NE(screen, nullptr);
        QWidget* card = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] { return (card = cardOf(screen, id)) != nullptr && card->isVisible(); }));
        bool offered = false;
        for (const KmTeacher& t : screen->teachers())
            offered = offered || t.id == teacherId;
        EXPECT_EQ(offered, !left);
        click(card->findChild<QWidget*>(QStringLiteral("editJournalButton")));
        auto* teacher = dialogControl<toolkit::DropDown>(QStringLiteral("teacherField"));
        ASSERT_NE(teacher, nullptr);
        EXPECT_TRUE(teacher->currentText().startsWith(name)) << teacher->currentText().toStdString();
        EXPECT_FALSE(teacher->isEnabled()) << "a teacher the edit cannot store is offered";
        clickNeedsEnabled = false;
        click(teacher->comboBox());
        clickNeedsEnabled = true;
        EXPECT_FALSE(teacher->comboBox()->view()->isVisible()) << "the list opened";
        const QString text = left ? QStringLiteral("Pindah tugas") : QStringLiteral("Sudah membaik");
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextArea>(QStringLiteral("notesField")), text));
        if (!left)
            ts::saveGrab(&window, QStringLiteral("guru_journal_edit"));
        click(inDialog(QStringLiteral("confirmButton")));
        ASSERT_TRUE(noticeShows(QStringLiteral("Jurnal guru disimpan")));
        EXPECT_EQ(
            sql(QStringLiteral("SELECT teacher_id || '|' || notes FROM km_guru_journals WHERE id = '%1'").arg(id)),
            teacherId + QLatin1Char('|') + text);
        navigator->pop();
        ts::runPosted();
    }
}

TEST_F(MonitoringNotesTest, TheFormRefusesNoTeacherAndABlankTextAndStaysOpen)
{
    signIn(QStringLiteral("kepalamadrasah@demo.wiramani.id"));
    KepalaMadrasahGuruJournalScreen* screen = open(AppRoutes::kepalaMadrasahGuruJournal);
    ASSERT_NE(screen, nullptr);
    const QString before = sql("SELECT count(*) FROM km_guru_journals");
    struct Case {
        QString teacher;
        QString text;
        QString notice;
    };
    for (const Case& c : {Case{QString(), QStringLiteral("Catatan"), QStringLiteral("Pilih guru terlebih dahulu")},
                          Case{QStringLiteral("Dedi Kurniawan (guru_mapel)"), QStringLiteral("   \n "),
                               QStringLiteral("Catatan tidak boleh kosong")}}) {
        click(screen->findChild<QWidget*>(QStringLiteral("addJournalButton")));
        ASSERT_NO_FATAL_FAILURE(fillForm(c.teacher, c.text));
        EXPECT_TRUE(noticeShows(c.notice)) << c.notice.toStdString();
        EXPECT_NE(dialog(), nullptr) << "the form stays open";
        click(inDialog(QStringLiteral("cancelButton")));
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    }
    EXPECT_EQ(sql("SELECT count(*) FROM km_guru_journals"), before);

    // A note the database refuses keeps the form open with the teacher and the text; allowed
    // again, the same form stores it and closes.
    sql("REVOKE INSERT ON public.km_guru_journals FROM authenticated");
    click(screen->findChild<QWidget*>(QStringLiteral("addJournalButton")));
    ASSERT_NO_FATAL_FAILURE(fillForm(QStringLiteral("Dedi Kurniawan (guru_mapel)"), QStringLiteral("Tepat waktu")));
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal menyimpan: ")); }, 8000))
        << notice().toStdString();
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("teacherField"))->currentText(),
              "Dedi Kurniawan (guru_mapel)");
    EXPECT_EQ(inDialog<toolkit::TextArea>(QStringLiteral("notesField"))->text(), "Tepat waktu");
    // The teacher's field carries a person icon, the note's a note icon.
    EXPECT_EQ(inDialog<toolkit::DropDown>(QStringLiteral("teacherField"))->prefixMaterialIcon().name(), "person");
    EXPECT_EQ(inDialog<toolkit::TextArea>(QStringLiteral("notesField"))->prefixMaterialIcon().name(), "note");
    EXPECT_EQ(sql("SELECT count(*) FROM km_guru_journals"), before);
    sql("GRANT INSERT ON public.km_guru_journals TO authenticated");
    click(inDialog(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Jurnal guru disimpan")));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(sql("SELECT notes FROM km_guru_journals ORDER BY created_at DESC LIMIT 1"), "Tepat waktu");
}

TEST_F(MonitoringNotesTest, AFailedLoadIsANoticeAndNoTeacherLeavesTambahOff)
{
    signIn(QStringLiteral("bk@demo.wiramani.id"));
    sql("REVOKE SELECT ON public.km_guru_journals FROM authenticated");
    KepalaMadrasahGuruJournalScreen* screen = open(AppRoutes::bkGuruJournal);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat: ")); }, 8000))
        << notice().toStdString();
    EXPECT_TRUE(screen->notes().isEmpty());
    // No refresh action in the title bar: the failed load that left nothing offers "Coba Lagi".
    EXPECT_EQ(screen->refreshAction(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->cards()->state() == CardList::State::Error; }));
    sql("GRANT SELECT ON public.km_guru_journals TO authenticated");
    click(screen->findChild<QWidget*>(QStringLiteral("retryButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->notes().isEmpty(); }, 8000));
    navigator->pop();
    ts::runPosted(); // the closed screen goes

    // Nobody holds a teaching role: the notes still show, but "Tambah" is off.
    sql("DELETE FROM user_roles WHERE role IN ('wali_kelas', 'musrif', 'guru_mapel', 'kurikulum', 'piket')");
    sql("UPDATE users SET role = 'yayasan' WHERE role IN ('wali_kelas', 'musrif', 'guru_mapel', 'kurikulum', 'piket')");
    screen = open(AppRoutes::bkGuruJournal);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->notes().isEmpty(); }, 8000));
    EXPECT_TRUE(screen->teachers().isEmpty());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("addJournalButton"))->isEnabled());
    EXPECT_FALSE(screen->findChildren<QWidget*>(QStringLiteral("editJournalButton")).isEmpty());
}

} // namespace
