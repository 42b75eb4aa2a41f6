// The quality-assurance team decrees: the service on the real tables (the archive order, the id of
// a new decree with its author, an update that clears dates, a deletion, the office's refused
// writes, a copy for the next period), the offered file names, and the archive screen as the demo
// administrator reaches it through the login form and the drawer: last year's decree with the
// logo warning, "Salin periode" into the form, the form's checks in their order, a preview without
// a date of issue, a saved copy, the printed decree with the ministry logo from storage read back,
// an edit whose member rows are dragged, removed and added, the back arrow, "SK Baru" after an
// edit, deletion after its question down to the empty archive, and refused reads and writes.
#include "config/routes.h"
#include "screens/admin/admin_sk_tpm_parts.h"
#include "screens/admin/admin_sk_tpm_screen.h"
#include "services/sk_tpm_service.h"
#include "services/storage_service.h"
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/reorderable_list.h"

#include "app_support/app_sign_in.h"
#include "app_support/pdf_read_back.h"
#include "app_support/screen_reads.h"
#include "app_support/staff_session.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/services.h"
#include "supabase/supabase_exception.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ts = testing_support;

namespace {

// ---- The service ---------------------------------------------------------------------------------

class SkTpmServiceTest : public localbase::testing::LocalbaseTest {
protected:
    // The base set-up goes first because the accounts are created on its localbase(), and both
    // accounts must exist before signedInClient can log them in. The two clients then stand for a
    // role that may write and one that may only read.
    void SetUp() override
    {
        LocalbaseTest::SetUp();
        adminId = ts::createStaff(localbase(), QStringLiteral("admin@sekolah.test"), QStringLiteral("Admin"),
                                  QStringLiteral("admin"));
        ts::createStaff(localbase(), QStringLiteral("tu@sekolah.test"), QStringLiteral("Tata Usaha"),
                        QStringLiteral("tata_usaha"));
        // Each client keeps its session in a credential store of its own, so the second sign-in
        // does not replace the first and both users stay signed in side by side for the whole
        // test.
        admin = ts::signedInClient(localbase(), adminSession, QStringLiteral("admin@sekolah.test"));
        office = ts::signedInClient(localbase(), officeSession, QStringLiteral("tu@sekolah.test"));
    }
    void TearDown() override
    {
        // The clients are dropped before the base tear-down. As members they would otherwise live
        // until the fixture is destroyed, which is after TearDown has finished with the server
        // they talk to.
        admin.reset();
        office.reset();
        LocalbaseTest::TearDown();
    }
    // Gives one value as text, which is why the checks below join several columns with '|' into a
    // single string. In SQL a null in such a chain makes the whole result null, so columns that
    // may be null need coalesce.
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }

    QString adminId;
    // The stores are declared above the clients that use them. Members are destroyed in reverse
    // order, so a store outlives its client even if TearDown did not reset the client first.
    platform::MemoryCredentialStore adminSession;
    platform::MemoryCredentialStore officeSession;
    std::unique_ptr<supabase::SupabaseClient> admin;
    std::unique_ptr<supabase::SupabaseClient> office;
};

// A filled-in decree for the service tests. It leaves the id and the school's full name as
// SkTpmDoc sets them, and its second member has a null school position, so storing it also shows
// what becomes of a missing text.
SkTpmDoc decree2025()
{
    SkTpmDoc d;
    d.nomor = QStringLiteral("005/TPM/2025");
    d.tahun = 2025;
    d.periode = QStringLiteral("2025/2026 - 2026/2027");
    d.tempat = QStringLiteral("Medan");
    d.tanggalDitetapkan = QDate(2025, 3, 5);
    d.tanggalMusyawarah = QDate(2025, 2, 20);
    d.namaKepala = QStringLiteral("H. Karim");
    d.nipKepala = QStringLiteral("1973");
    d.namaPendek = QStringLiteral("MAS LW");
    d.members = {{QStringLiteral("Ketua"), QStringLiteral("Nur"), QStringLiteral("Waka Kurikulum")},
                 {QStringLiteral("Seksi a. Aspek Disiplin"), QStringLiteral("Irwan"), QString()}};
    return d;
}

TEST_F(SkTpmServiceTest, DecreesAreStoredListedNewestFirstChangedAndDeleted)
{
    SkTpmService service(*admin);
    // The archive must start empty, since the counts further down (five decrees, then four after
    // the deletion) rest on there being no rows but the ones this test makes.
    EXPECT_TRUE(ts::waitFor(service.getDocs()).isEmpty());

    const QString id = ts::waitFor(service.createDoc(decree2025()));
    // decree2025 names no author, so the id found here has to come from the signed-in account and
    // not from the document that was passed in.
    EXPECT_EQ(sql("SELECT created_by FROM sk_tpm_docs WHERE id = '" + id + "'"), adminId);
    // The expected text follows the way PostgreSQL prints jsonb: a space after each colon and
    // comma, and shorter keys first, hence jabatan, nama_nip, jabatan_sekolah whatever order they
    // were sent in. The null position of the second member is stored as an empty text.
    EXPECT_EQ(sql("SELECT tanggal_ditetapkan || '|' || tanggal_musyawarah || '|' || tempat || '|' || members::text "
                  "FROM sk_tpm_docs WHERE id = '"
                  + id + "'"),
              "2025-03-05|2025-02-20|Medan|[{\"jabatan\": \"Ketua\", \"nama_nip\": \"Nur\", \"jabatan_sekolah\": "
              "\"Waka Kurikulum\"}, {\"jabatan\": \"Seksi a. Aspek Disiplin\", \"nama_nip\": \"Irwan\", "
              "\"jabatan_sekolah\": \"\"}]");

    // The newest year first, within a year the latest made first, a decree without a year last.
    sql("INSERT INTO sk_tpm_docs (nomor, tahun, created_at) VALUES ('2026-lama', 2026, now() - interval '1 day'), "
        "('2026-baru', 2026, now()), ('tanpa tahun', NULL, now()), ('2024', 2024, now())");
    QStringList order;
    for (const SkTpmDoc& doc : ts::waitFor(service.getDocs()))
        order << doc.nomor;
    // The two decrees of 2026 are told apart by created_at, one day apart. PostgreSQL puts nulls
    // first in a descending sort, so "tanpa tahun" comes last only when nulls are placed there on
    // purpose.
    EXPECT_EQ(order, QStringList({"2026-baru", "2026-lama", "005/TPM/2025", "2024", "tanpa tahun"}));

    // An update writes every column: dates that are gone become null, the members their new order.
    SkTpmDoc changed = decree2025();
    changed.tanggalDitetapkan.reset();
    changed.tanggalMusyawarah.reset();
    std::reverse(changed.members.begin(), changed.members.end());
    // A null QString must reach the column as an empty text, not as null. The query below has no
    // coalesce around tempat, so a null there would blank the whole joined result instead of
    // giving the two bars side by side.
    changed.tempat = QString();
    ts::waitFor(service.updateDoc(id, changed));
    EXPECT_EQ(sql("SELECT coalesce(tanggal_ditetapkan::text, 'null') || '|' || coalesce(tanggal_musyawarah::text, "
                  "'null') || '|' || tempat || '|' || (members -> 0 ->> 'jabatan') FROM sk_tpm_docs WHERE id = '"
                  + id + "'"),
              "null|null||Seksi a. Aspek Disiplin");
    EXPECT_EQ(sql("SELECT created_by FROM sk_tpm_docs WHERE id = '" + id + "'"), adminId) << "the author stays";

    // The office reads the archive but writes nothing, and is told so.
    SkTpmService asOffice(*office);
    EXPECT_EQ(ts::waitFor(asOffice.getDocs()).size(), 5);
    // The refusals take two forms. The insert ends in the database layer's exception, while the
    // update and the deletion below end in one sentence that covers both a row that is gone and a
    // right that is missing.
    EXPECT_THROW(ts::waitFor(asOffice.createDoc(decree2025())), supabase::PostgrestException);
    const QString refused =
        QStringLiteral("data sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");
    EXPECT_EQ(ts::outcome(asOffice.updateDoc(id, decree2025())), refused);
    EXPECT_EQ(ts::outcome(asOffice.deleteDoc(id)), refused);
    // The count shows that the office deleted nothing, and the empty place that it changed
    // nothing: the admin's update had cleared tempat, and decree2025, which the office tried to
    // write, would have put "Medan" back.
    EXPECT_EQ(sql("SELECT count(*) || '|' || max(tempat) FROM sk_tpm_docs WHERE id = '" + id + "'"), "1|");

    ts::waitFor(service.deleteDoc(id));
    EXPECT_EQ(sql("SELECT count(*) FROM sk_tpm_docs"), "4");
    EXPECT_EQ(sql("SELECT count(*) FROM sk_tpm_docs WHERE id = '" + id + "'"), "0");
}

TEST(SkTpmCopyTest, TheNextPeriodKeepsTheTeamAndTheSchoolAndTakesThisYear)
{
    // The clock is set two years past the source's 2025, so the expected 2027 can come from the
    // clock alone. A copy that merely added one to the source's year would give 2026 and fail.
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2027, 2, 1), QTime(9, 0))};
    SkTpmDoc source = decree2025();
    // decree2025 has no id, so one is set here. Without it the check that the copy's id is empty
    // would pass even if the id were carried over.
    source.id = QStringLiteral("d1");
    const SkTpmDoc copy = SkTpmService::copyAsNew(source);
    EXPECT_EQ(copy.id, "");
    EXPECT_EQ(copy.nomor, "");
    EXPECT_EQ(copy.periode, "");
    EXPECT_EQ(copy.tahun, 2027);
    // The two optional dates are joined with "or", so the check fails as soon as either of them is
    // still set.
    EXPECT_FALSE(copy.tanggalDitetapkan || copy.tanggalMusyawarah);
    EXPECT_EQ(copy.tempat, "Medan");
    EXPECT_EQ(copy.namaKepala, "H. Karim");
    EXPECT_EQ(copy.nipKepala, "1973");
    EXPECT_EQ(copy.namaMadrasah, SkTpmDoc::kDefaultNamaMadrasah);
    EXPECT_EQ(copy.namaPendek, "MAS LW");
    EXPECT_EQ(copy.members, source.members);
    EXPECT_EQ(source.tahun, 2025) << "the source is left as it was";
}

TEST(SkTpmFileNameTest, EveryRunOfOtherCharactersBecomesOneUnderscore)
{
    // The year and the cleaned number are joined by an underscore that is there in any case. So
    // "--05--" of 2024 gives two underscores before 05, one as the joint and one for the leading
    // hyphens, and an empty number leaves the joint standing before ".pdf". A space at the end
    // counts as a run too.
    const struct {
        const char* nomor;
        int tahun;
        const char* file;
    } cases[] = {
        {"001/TPM/2026", 2026, "sk_tpm_2026_001_TPM_2026.pdf"},
        {"017 / MA.LW ", 2025, "sk_tpm_2025_017_MA_LW_.pdf"},
        {"--05--", 2024, "sk_tpm_2024__05_.pdf"},
        {"Nо.1–A", 2026, "sk_tpm_2026_N_1_A.pdf"}, // a Cyrillic "о" and an en dash are others too
        {"", 2026, "sk_tpm_2026_.pdf"},
    };
    for (const auto& c : cases) {
        SkTpmDoc doc;
        doc.nomor = QString::fromUtf8(c.nomor);
        doc.tahun = c.tahun;
        EXPECT_EQ(AdminSkTpmScreen::pdfFileName(doc), QString::fromUtf8(c.file)) << c.nomor;
    }
}

// ---- The screen ----------------------------------------------------------------------------------

class AdminSkTpmTest : public ts::AppSignInTest {
protected:
    // Starts the server with the demo school's data, which holds one decree. Both tests below open
    // the screen expecting exactly that one card.
    localbase::testing::TestServerOptions options() const override { return demoSchool(); }
    QString sql(const QString& statement) { return localbase().db().scalar(statement); }
    // Null while another page is current, since the cast fails then. The helpers below use the
    // result without testing it, so they may be called only after openScreen has brought the page
    // up and before the test leaves it.
    AdminSkTpmScreen* screen() const { return qobject_cast<AdminSkTpmScreen*>(currentPage()); }

    // The device's year (a new decree's) and the seed's decree's year (last year on the database's
    // calendar), each from its own clock.
    static int thisYear() { return platform::Services::clock().currentDate().year(); }
    // The query has no condition, so it names the seed's year only while the table holds a single
    // row. The tests read it once after opening the screen, before a second decree is saved.
    QString lastYear() { return sql(QStringLiteral("SELECT tahun FROM sk_tpm_docs")); }
    // The seed's period: its year's academic year and the next.
    static QString seedPeriod(const QString& year)
    {
        // For 2025 this gives "2025/2026 - 2026/2027". The second placeholder occurs twice and one
        // arg() call fills both places, so three values serve the four years.
        const int y = year.toInt();
        return QStringLiteral("%1/%2 - %2/%3").arg(y).arg(y + 1).arg(y + 2);
    }

    // Signs the demo administrator in and opens "SK TPM" from the drawer; waits for `decrees` cards.
    void openScreen(int decrees, QSize size = QSize(480, 900))
    {
        // The steps are fatal checks, and a fatal check leaves just the function it stands in.
        // Callers therefore wrap openScreen in ASSERT_NO_FATAL_FAILURE, or the test would go on
        // with no screen to work on.
        openApp(size);
        signIn(QStringLiteral("admin@demo.wiramani.id"), kDemoPassword);
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminDashboard; }, 30000));
        openFromDrawer(QStringLiteral("SK TPM"));
        ASSERT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminSkTpm; }, 8000));
        ASSERT_NE(screen(), nullptr);
        // Waits for the cards and for the load cycle together. The right number of cards alone
        // could already be there while a load is still running, and that load could replace the
        // cards a test has just taken hold of.
        ASSERT_TRUE(
            ts::waitUntil([&] { return docCards().size() == decrees && !screen()->loads()->isLoading(); }, 8000));
        // The sign-in's greeting is closed, so that the pictures show the title bar.
        for (QWidget* close : screenWindow()->findChildren<QWidget*>(QStringLiteral("toastClose")))
            if (close->isVisible())
                click(close);
        ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("toastClose")).isEmpty(); }));
    }
    // The visible widgets named `name`, top to bottom.
    QList<QWidget*> shown(const QString& name) const
    {
        // Hidden widgets stay in the tree and findChildren returns them as well, so visibility has
        // to be tested here. Without that, a part of the page that is hidden at the moment would
        // be counted as shown.
        QList<QWidget*> widgets;
        for (QWidget* w : screen()->findChildren<QWidget*>(name))
            if (w->isVisible())
                widgets << w;
        // findChildren follows the widget tree, not the layout, so the result is sorted by its
        // height on the screen. Positions are mapped to the screen first because the widgets need
        // not share a parent. The tests count on first() being the topmost card and last() the
        // lowest.
        std::sort(widgets.begin(), widgets.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(screen(), QPoint()).y() < b->mapTo(screen(), QPoint()).y();
        });
        return widgets;
    }
    QList<QWidget*> docCards() const { return shown(QStringLiteral("skTpmCard")); }
    QString text(QWidget* in, const char* name) const
    {
        return in->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    toolkit::TextField* field(const char* name) const
    {
        return screen()->findChild<toolkit::TextField*>(QString::fromLatin1(name));
    }
    QString dateText(const char* name) const
    {
        // The name belongs to the date field as a whole, and what it displays is in the text field
        // inside. A date that is not set reads "Pilih tanggal" there, so the tests compare with
        // that text and not with an empty one.
        return screen()->findChild<QWidget*>(QString::fromLatin1(name))->findChild<toolkit::TextField*>()->text();
    }
    QStringList menuOf(QWidget* card, const QString& entry)
    {
        // Chooses the entry and also gives back the texts of the menu, so one call can both act
        // and check what the card offers.
        return ts::chooseInPopup(screen(), card->findChild<QWidget*>(QStringLiteral("skTpmMenuButton")), entry);
    }
    QList<SkTpmMember> members() const
    {
        // Reads what the rows on the form hold at this moment, in their present order. Nothing
        // here touches the database, so a test can compare the form with the stored members before
        // and after saving.
        QList<SkTpmMember> rows;
        for (const MemberForm* row : screen()->memberRows())
            rows << row->toMember();
        return rows;
    }
    QStringList numbers() const
    {
        // Takes the numbers from the labels the user sees and not from the row index, so a row
        // that was moved, inserted or removed without renumbering the others is noticed.
        QStringList shownNumbers;
        for (const MemberForm* row : screen()->memberRows())
            shownNumbers << row->findChild<QLabel*>(QStringLiteral("memberNumber"))->text();
        return shownNumbers;
    }
    QWidget* inRow(int row, const char* name) const
    {
        // Rows count from 0 here while the form shows them from 1: row 11 is the one labelled
        // "12". at() needs an existing row, so a new row must have been added before it is
        // addressed.
        return screen()->memberRows().at(row)->findChild<QWidget*>(QString::fromLatin1(name));
    }
    void setRowText(int row, const char* name, const QString& value)
    {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(inRow(row, name), value));
    }
    // Taps the date field, chooses `day` in the picker (or cancels it) and waits for it to close.
    void pickDate(const char* name, std::optional<QDate> day)
    {
        auto* edit = screen()->findChild<QWidget*>(QString::fromLatin1(name))->findChild<QLineEdit*>();
        click(edit);
        // The cast gives null when no dialog came or when it is another one, and the check that
        // follows stops the helper before the picker is used.
        auto* picker = qobject_cast<toolkit::DatePickerDialog*>(ts::waitForDialog(screenWindow()));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->minimumDate(), QDate(2000, 1, 1));
        EXPECT_EQ(picker->maximumDate(), QDate(2100, 1, 1));
        if (day) {
            ASSERT_NO_FATAL_FAILURE(ts::clickDay(picker, *day));
            // Checked before OK is pressed, so that a click that missed the day is reported as
            // such and not later as a wrong text in the field.
            ASSERT_EQ(picker->selectedDate(), *day);
            ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_date_picker"));
            click(picker->findChild<QWidget*>(QStringLiteral("pickerOkButton")));
        } else {
            click(picker->findChild<QWidget*>(QStringLiteral("pickerCancelButton")));
        }
        // The picker must be gone before the helper returns, because the callers go straight on to
        // read the field or to click on the form behind it.
        ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    }
    // The list's reload: F5 while it is shown.
    void pullArchive() { ts::pressKey(screen()->findChild<CardList*>()->scrollArea(), Qt::Key_F5); }
    // Chooses "Simpan" in the PDF dialog and gives the saved file's bytes, checking its name.
    QByteArray savePdf(const QString& fileName)
    {
        // This helper returns a value, and gtest's fatal checks work only in functions returning
        // void. A missing dialog is therefore recorded by hand and an empty result given back. The
        // long wait covers the making of the PDF, which comes before the dialog.
        if (!ts::waitForDialog(screenWindow(), 20000)) {
            ADD_FAILURE() << "no PDF dialog";
            return {};
        }
        EXPECT_EQ(dialog()->objectName(), "pdfOptionsDialog");
        ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_pdf_dialog"));
        click(inDialog(QStringLiteral("action_save")));
        // The path lies below the temporary home that the folders member puts in place. Since the
        // file is opened under this same path, the test shows both that the notice names the right
        // place and that the file is really there.
        const QString path = home.path() + QStringLiteral("/Documents/") + fileName;
        EXPECT_TRUE(noticeShows(QStringLiteral("Tersimpan di ") + path)) << notice().toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // Takes a picture just to learn the folder that pictures are saved in, so that the pages read
    // back from the PDF can be put beside them. A file named sk_tpm_last is left there as a
    // result.
    QString shotFolder() const { return QFileInfo(ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_last"))).path(); }

    // The home folder is declared before the override that takes its path. Members are built in
    // the order of their declaration and destroyed in reverse, so the folder exists before it is
    // used and is removed after the override has ended.
    QTemporaryDir home;
    platform::ScopedOverride<platform::TempFolders> folders{home.path()};
};

// The members of last year's decree in the demo school: their positions at the school.
const QStringList kSeedSchoolPositions = {
    "Kasi Pendis Kemenag Kota",  "Pengawas Madrasah",  "Ketua Komite",   "Kepala Madrasah", "Waka Kurikulum",
    "Salah satu anggota komite", "Bendahara Madrasah", "Waka Kesiswaan", "Guru BK",         "Wali Kelas",
    "Guru Mata Pelajaran",       "Operator BOS"};

// The twelve school positions of the seed all differ, so comparing this one column is enough to
// tell where each row went after a move.
QStringList positionsOf(const QList<SkTpmMember>& members)
{
    QStringList positions;
    for (const SkTpmMember& m : members)
        positions << m.jabatanSekolah;
    return positions;
}

// One connected run on one database, so the order of its parts matters. The copied form supplies
// the team that the checks restore, the preview runs while no date of issue is set yet, and the
// saved copy on top makes last() the seed's card when the decree is printed.
TEST_F(AdminSkTpmTest, LastYearsDecreeIsCopiedCheckedSavedAndPrintedWithTheMinistryLogo)
{
    ASSERT_NO_FATAL_FAILURE(openScreen(1));
    // Read now, while the seed is the only decree. Once the copy is saved the same query would
    // have two rows to choose from.
    const QString ly = lastYear();
    const QString cy = QString::number(thisYear());
    EXPECT_EQ(screen()->appBar()->title(), "SK TPM");
    ASSERT_EQ(shown(QStringLiteral("kemenagLogoWarning")).size(), 1);
    EXPECT_EQ(text(shown(QStringLiteral("kemenagLogoWarning")).first(), "warningText"),
              "Logo Kemenag belum di-upload. Upload sekali agar kop SK tampil.");
    QWidget* seed = docCards().first();
    EXPECT_EQ(text(seed, "skTpmTitle"), "SK Nomor 017/TPM/MAS.LW/" + ly + " Tahun " + ly);
    EXPECT_EQ(text(seed, "skTpmSubtitle"), "Periode " + seedPeriod(ly) + "\nMarunggi, 14 Juli " + ly);
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_archive"));

    // "Salin periode": this year, no number, period or dates, the team as it was.
    EXPECT_EQ(menuOf(seed, QStringLiteral("Salin periode")),
              QStringList({"Cetak PDF", "Edit", "Salin periode", "Hapus"}));
    ASSERT_TRUE(screen()->isFormShown());
    EXPECT_EQ(screen()->appBar()->title(), "Form SK TPM");
    EXPECT_EQ(screen()->drawer(), nullptr);
    EXPECT_FALSE(screen()->floatingActionButton()->isVisible());
    EXPECT_NE(screen()->appBar()->backButton(), nullptr);
    // No id means that saving inserts a new decree. If the copy kept the id of its source, saving
    // would overwrite last year's decree. The button text "Simpan Arsip" further down tells the
    // user the same.
    EXPECT_FALSE(screen()->editingId().has_value());
    EXPECT_EQ(field("nomorField")->text(), "");
    EXPECT_EQ(field("periodeField")->text(), "");
    EXPECT_EQ(field("tahunField")->text(), cy);
    EXPECT_EQ(field("tempatField")->text(), "Marunggi");
    EXPECT_EQ(field("namaKepalaField")->text(), "H. Abdul Karim Nasution, M.Pd.I");
    EXPECT_EQ(field("namaPendekField")->text(), "MAS LE");
    EXPECT_EQ(dateText("tanggalDitetapkan"), "Pilih tanggal");
    EXPECT_EQ(dateText("tanggalMusyawarah"), "Pilih tanggal");
    EXPECT_EQ(positionsOf(members()), kSeedSchoolPositions);
    // The positions compared above would match even if the names were lost, so one name is checked
    // as well.
    EXPECT_EQ(members().at(4).namaNip, "Nurhayati Siregar, S.Pd.");
    EXPECT_EQ(numbers().last(), "12");
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), "Simpan Arsip");
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("printButton"))->text(), "Cetak PDF (Pratinjau)");
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_form"));

    // The year takes digits only.
    QLineEdit* year = field("tahunField")->lineEdit();
    year->clear();
    // The keys are sent one by one because setText would bypass a validator on the line edit. The
    // letter, the hyphen and the space are turned away and 2, 0, 2, 7 remain.
    QTest::keyClicks(year, QStringLiteral("2a0-2 7"));
    EXPECT_EQ(year->text(), "2027");

    // The checks in their order, on saving and on printing; the first failing one speaks.
    const QString nomor = "018/TPM/MAS.LW/" + cy;
    const QString periode = cy + "/" + QString::number(thisYear() + 1);
    // Taken before the checks start, since one of them blanks every role and valid() then has to
    // put the original ones back.
    const QList<SkTpmMember> team = members();
    // Puts back every field that the cases below change, so each case differs from a good form by
    // its own change alone. A case that alters another field needs a line here too. The date of
    // issue is left out on purpose: the case about saving without it relies on its being empty.
    const auto valid = [&] {
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nomorField"), nomor));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("tahunField"), cy));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("periodeField"), periode));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(field("namaKepalaField"), QStringLiteral("H. Abdul Karim Nasution, M.Pd.I")));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaMadrasahField"), SkTpmDoc::kDefaultNamaMadrasah));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaSingkatField"), SkTpmDoc::kDefaultNamaSingkat));
        ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaPendekField"), SkTpmDoc::kDefaultNamaPendek));
        for (int i = 0; i < int(team.size()); ++i)
            setRowText(i, "jabatanField", team.at(i).jabatan);
    };
    const QString basics = QStringLiteral("Lengkapi Nomor, Tahun, Periode, dan Nama Kepala");
    const QString names = QStringLiteral("Lengkapi Nama Madrasah, Nama Singkat, dan Singkatan");
    // The cases also pin the order of the checks. With the abbreviation blank the date of issue is
    // missing as well, yet the names are asked for first; with the year and the short name both
    // empty, the year's group speaks. Neighbouring cases expect different notices, so that one
    // still on show cannot pass for the next. Keep that when adding a case.
    const struct {
        const char* what;
        std::function<void()> change;
        const char* button;
        QString notice;
    } checks[] = {
        {"blank number", [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nomorField"), QStringLiteral("   "))); },
         "saveButton", basics},
        {"blank abbreviation", [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaPendekField"), QString())); },
         "saveButton", names},
        {"year 0", [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("tahunField"), QStringLiteral("0"))); },
         "printButton", basics},
        {"no date of issue on saving", [] {}, "saveButton", QStringLiteral("Isi tanggal ditetapkan")},
        {"empty period", [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("periodeField"), QString())); },
         "printButton", basics},
        {"every role empty, names typed",
         [&] {
             // The names stay typed and the roles become spaces only, which shows that a row
             // counts as a member by its role and that spaces do not make one.
             for (int i = 0; i < int(team.size()); ++i)
                 setRowText(i, "jabatanField", QStringLiteral("  "));
         },
         "printButton", QStringLiteral("Isi minimal 1 baris anggota tim")},
        {"empty year before a blank short name",
         [&] {
             ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("tahunField"), QString()));
             ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaSingkatField"), QString()));
         },
         "saveButton", basics},
        {"blank school name",
         [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaMadrasahField"), QStringLiteral(" "))); }, "printButton",
         names},
        {"no headmaster", [&] { ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaKepalaField"), QString())); },
         "saveButton", basics},
    };
    for (const auto& c : checks) {
        valid();
        c.change();
        click(screen()->findChild<QWidget*>(QString::fromLatin1(c.button)));
        EXPECT_TRUE(noticeShows(c.notice, 3000)) << c.what << ": " << notice().toStdString();
        // No dialog means that printing stopped at the check and made no PDF. Together with the
        // form still being open, this shows that a failed check ends the action without losing
        // what was typed.
        EXPECT_EQ(dialog(), nullptr) << c.what;
        EXPECT_TRUE(screen()->isFormShown()) << c.what;
    }
    EXPECT_EQ(sql("SELECT count(*) FROM sk_tpm_docs"), "1");

    // The preview needs no date of issue.
    valid();
    click(screen()->findChild<QWidget*>(QStringLiteral("printButton")));
    // The last case left the headmaster empty, so valid() had to run again before this print. In
    // the file name each slash and the dot of the number become an underscore: for 2026 it is
    // sk_tpm_2026_018_TPM_MAS_LW_2026.pdf.
    const QByteArray preview = savePdf("sk_tpm_" + cy + "_018_TPM_MAS_LW_" + cy + ".pdf");
    // With no date of issue the decree prints a dotted line to be filled in by hand, followed by
    // the year from the year field.
    EXPECT_TRUE(ts::readBack(preview).text.contains("pada tanggal .................... " + cy));

    // Dates from the picker (a cancel keeps the field empty), an empty place and NIP, and the copy
    // is stored as a new decree above last year's.
    ASSERT_NO_FATAL_FAILURE(pickDate("tanggalDitetapkan", QDate(thisYear(), 1, 5)));
    EXPECT_EQ(dateText("tanggalDitetapkan"), "5 Januari " + cy);
    ASSERT_NO_FATAL_FAILURE(pickDate("tanggalMusyawarah", std::nullopt));
    EXPECT_EQ(dateText("tanggalMusyawarah"), "Pilih tanggal");
    ASSERT_NO_FATAL_FAILURE(pickDate("tanggalMusyawarah", QDate(thisYear() - 1, 12, 20)));
    const QString before = QString::number(thisYear() - 1);
    EXPECT_EQ(dateText("tanggalMusyawarah"), "20 Desember " + before);
    // Saving treats the two blanks differently: a place of spaces falls back to "Marunggi", while
    // an empty NIP is stored empty. The fallback belongs to the screen, since the service test
    // above stores an empty place just as it is given.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("tempatField"), QStringLiteral("  ")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nipKepalaField"), QString()));
    click(screen()->findChild<QWidget*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Arsip SK tersimpan"))) << notice().toStdString();
    EXPECT_FALSE(screen()->isFormShown());
    EXPECT_EQ(screen()->appBar()->title(), "SK TPM");
    EXPECT_NE(screen()->drawer(), nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return docCards().size() == 2; }, 8000));
    EXPECT_EQ(text(docCards().first(), "skTpmTitle"), "SK Nomor " + nomor + " Tahun " + cy);
    // The first two bars in a row of the expected text enclose the empty NIP. Index 11 is the last
    // of the twelve members, so its role shows that the list arrived whole and in order. The last
    // value compares the author with the demo account inside the database and reads "true".
    EXPECT_EQ(sql("SELECT tahun || '|' || periode || '|' || tempat || '|' || tanggal_ditetapkan || '|' || "
                  "tanggal_musyawarah || '|' || nip_kepala || '|' || jsonb_array_length(members) || '|' || "
                  "(members -> 11 ->> 'jabatan') || '|' || (created_by = (SELECT id FROM users WHERE email = "
                  "'admin@demo.wiramani.id')) FROM sk_tpm_docs WHERE nomor = '"
                  + nomor + "'"),
              cy + "|" + periode + "|Marunggi|" + cy + "-01-05|" + before
                  + "-12-20||12|Seksi e. Aspek Perencanaan Pembiayaan|true");
    EXPECT_EQ(sql("SELECT nomor || '|' || tanggal_ditetapkan || '|' || jsonb_array_length(members) FROM sk_tpm_docs "
                  "WHERE tahun = "
                  + ly),
              "017/TPM/MAS.LW/" + ly + "|" + ly + "-07-14|12")
        << "the source is left as it was";

    // The ministry logo uploaded meanwhile shows after a pull-down, and the printed decree carries it.
    QImage logo(120, 120, QImage::Format_RGB32);
    // One flat colour over the whole picture, so that a single pixel of the printed page is enough
    // to recognise the logo.
    logo.fill(QColor(0x1B, 0x5E, 0x20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    StorageService storage;
    ts::waitFor(storage.uploadImage(QStringLiteral("logos"), QStringLiteral("logos/kemenag_1.png"), png));
    // The setting is written straight to the table, behind the back of the running app. The screen
    // cannot know of it until it loads again, hence the reload that follows.
    sql("UPDATE app_config SET value = 'logos/kemenag_1.png' WHERE key = 'kemenag_logo_url'");
    pullArchive();
    ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("kemenagLogoWarning")).isEmpty(); }, 8000));
    ASSERT_TRUE(ts::waitUntil([&] { return docCards().size() == 2; }, 8000));
    // A click on the card itself, away from its menu, starts the printing. last() is the seed's
    // decree, because the copy of this year stands above it.
    QTest::mouseClick(docCards().last(), Qt::LeftButton, {}, QPoint(120, docCards().last()->height() / 2));
    // Has to be read directly after the click, while the PDF is still being made; once savePdf is
    // through, the label is back to its usual text. The button belongs to the form, which is not
    // shown now, but findChild finds hidden widgets as well.
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("printButton"))->text(), "Membuat PDF...");
    const QByteArray pdf = savePdf("sk_tpm_" + ly + "_017_TPM_MAS_LW_" + ly + ".pdf");
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("printButton"))->text(), "Cetak PDF (Pratinjau)");
    const ts::PdfReadBack back = ts::readBack(pdf, shotFolder(), QStringLiteral("sk_tpm_demo"), 60);
    // Page 1, page 2, Lampiran I with its signature running onto a page of its own, Lampiran II.
    EXPECT_EQ(back.pages, 6);
    EXPECT_EQ(back.pageSize, "595 x 842");
    const QStringList fonts = ts::fonts(pdf);
    // Exactly two of the fonts in the file may come from this family. If one were missing or
    // replaced by another family, the count would change.
    EXPECT_EQ(std::count_if(fonts.begin(), fonts.end(), [](const QString& f) { return f.contains("Bonum"); }), 2)
        << fonts.join(", ").toStdString();
    for (const QString& font : fonts)
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
    // The text read back breaks where the printed lines break. simplified() turns each run of
    // white space into one space, so a sentence that wraps on the page can still be found in one
    // piece.
    const QString flat = back.text.simplified();
    const QStringList printed = {
        "NOMOR 017/TPM/MAS.LW/" + ly + " TAHUN " + ly,
        "Hasil musyawarah warga Madrasah Aliyah Swasta Lestara Wiramani tanggal 5 Juli " + ly + ";",
        QStringLiteral("Ditetapkan di Marunggi"),
        "pada tanggal 14 Juli " + ly,
        QStringLiteral("H. Abdul Karim Nasution, M.Pd.I"),
        QStringLiteral("NIP. 197305121999031002"),
        QStringLiteral("SUSUNAN TIM PENJAMINAN MUTU (TPM)"),
        "PERIODE " + seedPeriod(ly),
        QStringLiteral("Nurhayati Siregar, S.Pd."),
        QStringLiteral("Seksi : - -"),
        QStringLiteral("a. Aspek Kedisiplinan Warga"),
        QStringLiteral("Operator BOS"),
    };
    for (const QString& line : printed)
        EXPECT_TRUE(flat.contains(line)) << line.toStdString();
    // The logo, 76 points square, centred above the heading.
    const QImage page = ts::pageImage(pdf, 0);
    const QColor centre = page.pixelColor(page.width() / 2, 86);
    // The differences of the three colour channels are added up, and a sum below 40 leaves room
    // for small shifts from scaling and rendering. White paper would be far off, at well over 500.
    EXPECT_LT(std::abs(centre.green() - 0x5E) + std::abs(centre.red() - 0x1B) + std::abs(centre.blue() - 0x20), 40)
        << centre.name().toStdString();
    // Half of 76 is 38, so with one pixel to the point a spot 60 to the right of the centre lies
    // past the edge of the logo. White there shows that the picture is not printed too wide.
    EXPECT_EQ(page.pixelColor(page.width() / 2 + 60, 86), QColor(Qt::white));
}

// Again a single chain: the edit, the abandoned edit, the new decree and the refused save all
// leave exactly one decree behind, and several queries without a condition rely on that until the
// deletion empties the table.
TEST_F(AdminSkTpmTest, AnEditMovesRemovesAndAddsMembersAndDeletingTheLastDecreeLeavesTheEmptyArchive)
{
    ASSERT_NO_FATAL_FAILURE(openScreen(1, QSize(480, 1100)));
    const QString ly = lastYear();
    const QString id = sql("SELECT id FROM sk_tpm_docs");
    menuOf(docCards().first(), QStringLiteral("Edit"));
    ASSERT_TRUE(screen()->isFormShown());
    EXPECT_EQ(screen()->editingId(), id);
    EXPECT_EQ(field("nomorField")->text(), "017/TPM/MAS.LW/" + ly);
    EXPECT_EQ(dateText("tanggalDitetapkan"), "14 Juli " + ly);
    EXPECT_EQ(dateText("tanggalMusyawarah"), "5 Juli " + ly);
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), "Simpan Perubahan");

    // Row 2 dragged by its handle below row 4: the rows between move up, the numbers follow.
    auto* scroll = screen()->findChild<QScrollArea*>(QStringLiteral("skTpmFormScroll"));
    ReorderableList* list = screen()->findChild<ReorderableList*>(QStringLiteral("memberList"));
    // Scrolled down until row 2 is near the top of the view.
    const auto rowTop = [&] { return list->mapTo(scroll->viewport(), list->rowAt(1)->pos()).y(); };
    // Turns the wheel one notch at a time and measures anew after each, because the lambda reads
    // the row's present position. Coarse turns could carry row 2 past the top, which the next
    // check would report.
    ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(scroll->viewport(), -1, [&] { return rowTop() <= 150; }));
    ASSERT_GE(rowTop(), 0) << "row 2 is in view";
    QWidget* handle = inRow(1, "memberHandle");
    // One pixel below the middle of row 4, so the pointer ends just past that row's centre and the
    // dragged row comes to lie after it and not before it.
    const QPoint target = list->rowAt(3)->geometry().center() + QPoint(0, 1);
    ASSERT_LT(list->mapTo(scroll->viewport(), target).y(), scroll->viewport()->height() - 60)
        << "the drop lies clear of the edge that scrolls";
    const QPoint start = list->rowAt(1)->geometry().center();
    // The mouse goes down at the middle of the handle and then moves in three equal parts. Each
    // point is worked out in the list's coordinates and mapped to the handle at that moment, so it
    // stays right even if the handle moves along with the row.
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(handle, handle->mapFrom(list, start + (target - start) * step / 3));
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_dragging"));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(list, target));
    ts::settle(50);
    QStringList moved = kSeedSchoolPositions;
    // Rows count from 0 here, so this takes "Pengawas Madrasah" from the second place to the
    // fourth: "Ketua Komite" and "Kepala Madrasah" each move up by one and "Waka Kurikulum" stays
    // fifth.
    moved.move(1, 3);
    EXPECT_EQ(positionsOf(members()), moved);
    EXPECT_EQ(numbers(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));

    // The last row goes at once; a row is added under the first and one at the end, the latter
    // with a name and no role, which is not kept.
    click(inRow(11, "removeMemberButton"));
    ASSERT_EQ(screen()->memberRows().size(), 11);
    click(inRow(0, "insertBelowButton"));
    ASSERT_EQ(screen()->memberRows().size(), 12);
    EXPECT_EQ(members().at(1), SkTpmMember());
    EXPECT_EQ(numbers().at(1), "2");
    // Typed with spaces around both texts. The stored row is compared with "Anggota" and "Fulan",
    // so saving has to trim them.
    setRowText(1, "jabatanField", QStringLiteral(" Anggota "));
    setRowText(1, "namaNipField", QStringLiteral(" Fulan "));
    click(screen()->findChild<QWidget*>(QStringLiteral("addMemberButton")));
    // Twelve rows and the new one make thirteen, so the last row has index 12. It has a name and
    // no role and must be missing from the stored list.
    setRowText(12, "namaNipField", QStringLiteral("Tanpa Jabatan"));
    EXPECT_EQ(numbers().last(), "13");
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("tempatField"), QString()));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nipKepalaField"), QString()));
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_edit"));
    click(screen()->findChild<QWidget*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Arsip SK diperbarui"))) << notice().toStdString();
    EXPECT_FALSE(screen()->isFormShown());
    // What should be stored: the moved order without its last row, which was removed, and an empty
    // position second for the inserted row. That makes twelve entries, so a stored thirteenth row
    // would show up in the comparison.
    QStringList stored = moved.mid(0, 11);
    stored.insert(1, QString());
    // WITH ORDINALITY numbers the array's elements and string_agg sorts by that number, so the
    // text follows the stored order. A member without the key would show as '?', which tells it
    // from one whose position is merely empty.
    EXPECT_EQ(sql("SELECT string_agg(coalesce(m ->> 'jabatan_sekolah', '?'), ',' ORDER BY n) FROM sk_tpm_docs, "
                  "jsonb_array_elements(members) WITH ORDINALITY AS e(m, n)"),
              stored.join(','));
    EXPECT_EQ(sql("SELECT (members -> 1 ->> 'jabatan') || '|' || (members -> 1 ->> 'nama_nip') || '|' || tempat || "
                  "'|' || nip_kepala || '|' || count(*) OVER () FROM sk_tpm_docs WHERE id = '"
                  + id + "'"),
              "Anggota|Fulan|Marunggi||1");

    // The back arrow leaves the form without saving.
    ASSERT_TRUE(ts::waitUntil([&] { return docCards().size() == 1; }, 8000));
    menuOf(docCards().first(), QStringLiteral("Edit"));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nomorField"), QStringLiteral("999")));
    // The number 999 is on the form at this point. The form is a state of the page and not a route
    // of its own, so going back must close the form, stay on the same route and leave the stored
    // number alone.
    click(screen()->appBar()->backButton());
    EXPECT_FALSE(screen()->isFormShown());
    EXPECT_EQ(navigator()->currentRouteName(), AppRoutes::adminSkTpm);
    EXPECT_EQ(sql("SELECT nomor FROM sk_tpm_docs"), "017/TPM/MAS.LW/" + ly);

    // "SK Baru" after an edit: the defaults and the twelve rows of the template.
    click(screen()->floatingActionButton());
    ASSERT_TRUE(screen()->isFormShown());
    // The form was last opened for an edit. Had its id stayed behind, saving the new decree would
    // write over the existing one.
    EXPECT_FALSE(screen()->editingId().has_value());
    for (const char* empty : {"nomorField", "periodeField", "namaKepalaField", "nipKepalaField"})
        EXPECT_EQ(field(empty)->text(), "") << empty;
    EXPECT_EQ(field("tahunField")->text(), QString::number(thisYear()));
    EXPECT_EQ(field("tempatField")->text(), "Marunggi");
    EXPECT_EQ(field("namaMadrasahField")->text(), "Madrasah Aliyah Swasta Lestara Wiramani");
    EXPECT_EQ(field("namaSingkatField")->text(), "MAS Lestara Wiramani");
    EXPECT_EQ(field("namaPendekField")->text(), "MAS LE");
    EXPECT_EQ(dateText("tanggalDitetapkan"), "Pilih tanggal");
    EXPECT_EQ(members(), AdminSkTpmScreen::memberTemplate());
    // The template gives roles and, for some rows, the position at the school, but no names. Row 8
    // has a position and row 9 has none, so both kinds are looked at.
    EXPECT_EQ(members().at(7), SkTpmMember({"Seksi a. Aspek Kedisiplinan Warga Madrasah", "", "Waka Kesiswaan"}));
    EXPECT_EQ(members().at(8).jabatanSekolah, "");

    // Every row removed, then "Tambah baris": one empty row numbered 1.
    while (!screen()->memberRows().isEmpty())
        click(inRow(0, "removeMemberButton"));
    // memberRows() shrinks with each click, which is what ends the loop above, while the widgets
    // themselves are given time to disappear from the page.
    ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("memberRow")).isEmpty(); }));
    EXPECT_TRUE(shown(QStringLiteral("memberRow")).isEmpty());
    click(screen()->findChild<QWidget*>(QStringLiteral("addMemberButton")));
    EXPECT_EQ(members(), QList<SkTpmMember>({SkTpmMember()}));
    EXPECT_EQ(numbers(), QStringList({"1"}));
    EXPECT_EQ(shown(QStringLiteral("memberRow")).size(), 1);
    auto* form = screen()->findChild<QScrollArea*>(QStringLiteral("skTpmFormScroll"));
    ASSERT_NO_FATAL_FAILURE(ts::turnWheelUntil(form->viewport(), -20, [&] {
        return form->verticalScrollBar()->value() == form->verticalScrollBar()->maximum();
    }));
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_one_row"));

    // A refused write keeps the form and what it holds.
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("nomorField"), QStringLiteral("001")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("periodeField"), QStringLiteral("2030/2031")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(field("namaKepalaField"), QStringLiteral("Kepala")));
    setRowText(0, "jabatanField", QStringLiteral("Ketua"));
    // The date is needed to get as far as the database. Without it the form's own check would stop
    // the save, and the refusal prepared in the next step would not be met.
    ASSERT_NO_FATAL_FAILURE(pickDate("tanggalDitetapkan", QDate(2030, 7, 1)));
    sql("REVOKE INSERT ON public.sk_tpm_docs FROM authenticated");
    click(screen()->findChild<QWidget*>(QStringLiteral("saveButton")));
    // This check is not fatal, so the right is given back below even when it fails, and the later
    // steps do not fail merely for lack of it.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal menyimpan: ")); }, 8000))
        << notice().toStdString();
    sql("GRANT INSERT ON public.sk_tpm_docs TO authenticated");
    EXPECT_TRUE(screen()->isFormShown());
    EXPECT_EQ(field("nomorField")->text(), "001");
    EXPECT_EQ(screen()->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(), "Simpan Arsip");
    // The button must be usable again after the failure, with its text for a new decree, so that
    // the user can try once more without typing everything anew.
    EXPECT_TRUE(screen()->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
    click(screen()->appBar()->backButton());

    // Deleting asks first; "Batal" keeps the decree, "Hapus" leaves the empty archive under the
    // logo warning, whose "Buat SK TPM" opens a new decree.
    const QString question = "Hapus SK Nomor 017/TPM/MAS.LW/" + ly + " Tahun " + ly + " (" + seedPeriod(ly) + ")?";
    menuOf(docCards().first(), QStringLiteral("Hapus"));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), "Hapus Arsip");
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), question);
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("confirmButton"))->text(), "Hapus");
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_delete_question"));
    click(dialog()->findChild<QWidget*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(ts::waitUntil([&] { return dialog() == nullptr; }));
    // Asked of the database and not of the cards, so it shows that cancelling left the stored
    // decree in place and not just its picture on the screen.
    EXPECT_EQ(sql("SELECT count(*) FROM sk_tpm_docs"), "1");
    menuOf(docCards().first(), QStringLiteral("Hapus"));
    ASSERT_NE(ts::waitForDialog(screenWindow()), nullptr);
    click(dialog()->findChild<QWidget*>(QStringLiteral("confirmButton")));
    ASSERT_TRUE(noticeShows(QStringLiteral("Arsip dihapus")));
    EXPECT_EQ(sql("SELECT count(*) FROM sk_tpm_docs"), "0");
    ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("emptyArchive")).size() == 1; }, 8000));
    EXPECT_TRUE(docCards().isEmpty());
    // No logo is uploaded in this test, so the warning must still be there: an empty archive takes
    // the place of the cards and not of the warning above them.
    EXPECT_EQ(shown(QStringLiteral("kemenagLogoWarning")).size(), 1);
    EXPECT_EQ(text(shown(QStringLiteral("emptyArchive")).first(), "emptyText"), "Belum ada arsip SK");
    ts::saveGrab(screenWindow(), QStringLiteral("sk_tpm_empty"));

    // A refused read is a notice; the archive keeps what it showed.
    sql("REVOKE SELECT ON public.sk_tpm_docs FROM authenticated");
    pullArchive();
    // Not fatal either, so that reading is allowed again straight afterwards. The empty archive
    // checked next was on show before the failed load and must have outlasted it.
    EXPECT_TRUE(ts::waitUntil([&] { return notice().startsWith(QStringLiteral("Gagal memuat arsip: ")); }, 8000))
        << notice().toStdString();
    sql("GRANT SELECT ON public.sk_tpm_docs TO authenticated");
    ASSERT_TRUE(ts::waitUntil([&] { return shown(QStringLiteral("emptyArchive")).size() == 1; }, 8000));

    click(shown(QStringLiteral("emptyArchive")).first()->findChild<QWidget*>(QStringLiteral("createSkTpmButton")));
    ASSERT_TRUE(screen()->isFormShown());
    // When the form was last open it held a single row, "Ketua". Finding the whole template again
    // shows that a new decree is built afresh and does not pick up what an abandoned form left
    // behind.
    EXPECT_EQ(members(), AdminSkTpmScreen::memberTemplate());

    // "Upload" opens the logo settings.
    click(screen()->appBar()->backButton());
    click(shown(QStringLiteral("kemenagLogoWarning")).first()->findChild<QWidget*>(QStringLiteral("uploadLogoButton")));
    // This has to stay the last step. Once the settings page is current, screen() is null and the
    // helpers that go through it can no longer be used.
    EXPECT_TRUE(ts::waitUntil([&] { return navigator()->currentRouteName() == AppRoutes::adminSettings; }, 8000));
}

} // namespace
