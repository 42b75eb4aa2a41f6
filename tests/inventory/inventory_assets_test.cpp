// Class and office inventories on the demo school: the records' reading rules, the writes as each
// role the rules name (the homeroom teacher of the class and of another, the office, the
// administrator, the headmaster), condition reports that never lose a concurrent report nor make
// units from nothing, the class asset screen's role and route matrix with its dialogs, the office
// asset screen's form, and the office home's summary.
#include "inventory_fixture.h"

#include "config/routes.h"
#include "models/class_asset_model.h"
#include "models/office_asset_model.h"
#include "providers/asset_provider.h"
#include "providers/office_asset_provider.h"
#include "screens/shared/asset_screen.h"
#include "screens/shared/widgets/office_asset_summary_widget.h"
#include "screens/tata_usaha/tu_office_asset_screen.h"
#include "services/reporting_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/card_list.h"

#include "app_support/database_gate.h"
#include "app_support/layout_checks.h"
#include "app_support/screen_reads.h"
#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"
#include "toolkit/async.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace ts = testing_support;
using namespace inventory_testing;

namespace {

// Text that does not parse gives an empty object instead of an error, so a typo in a test row
// looks like a row with its fields missing.
QJsonObject json(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// The shown card of the asset `id` inside `page`, once it is drawn (the cards are drawn anew after
// every write); none when it does not show.
QWidget* assetCardOf(QWidget* page, const QString& id)
{
    // The time limit is not reported apart: a card that never appears leaves this null, and the
    // callers check for that. The pointer should be used at once, since the next redraw replaces
    // the card it points to.
    QWidget* found = nullptr;
    ts::waitUntil([&] {
        // Cleared on each poll, so that a card found in an earlier round and since redrawn is not
        // handed back.
        found = nullptr;
        for (QWidget* card : ts::shownChildren(page, QStringLiteral("assetCard")))
            if (card->property("assetId").toString() == id)
                found = card;
        return found != nullptr;
    });
    return found;
}

// Runs `task` to its end and gives "ok" or the text of what it threw. The value of a successful
// task is dropped. Having both results as one string lets a table of cases compare an allowed and
// a refused write in the same expression. Only exceptions derived from std::exception are caught;
// others fail the test where they are thrown.
template <typename T> QString outcome(QCoro::Task<T> task)
{
    try {
        ts::waitFor(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Adds to the inventory fixture the direct database reads and writes that the tests use to check
// what a service or a dialog claims to have done. The expected numbers thus come from the tables
// and not from the code under test.
class AssetsTest : public InventoryTest {
protected:
    // The four counts of the class asset `id` as "good,rr,rb,lost".
    QString counts(const QString& id, const QString& table = QStringLiteral("class_assets"))
    {
        // The table name is joined into the statement because a placeholder can stand only for a
        // value; the id goes in as one. A null in one of the four columns would make the whole
        // joined text null, so a comparison with "5,0,0,0" also proves that none is null.
        return sql("SELECT qty_baik || ',' || qty_rusak_ringan || ',' || qty_rusak_berat || ',' || qty_hilang FROM "
                       + table + " WHERE id = $1",
                   {id});
    }
    QString newAsset(const QString& klass, int good, int rr)
    {
        // The heavily damaged and lost counts are left to the table's defaults, which the tests
        // expect to be 0: newAsset(klass, 10, 1) must read back as "10,1,0,0". The result is the
        // id the database gave the row.
        return sql(QStringLiteral("INSERT INTO class_assets (class_id, asset_name, qty_baik, qty_rusak_ringan)"
                                  " VALUES ($1, 'Kursi Uji', %1, %2) RETURNING id")
                       .arg(good)
                       .arg(rr),
                   {klass});
    }
    // Opens `route` and waits until the screen has finished its own start, which for a homeroom
    // teacher includes finding the class. The assets may still be loading afterwards, so callers
    // also wait for assetsLoaded() or for the cards.
    AssetScreen* openAssets(const QString& route)
    {
        QWidget* screen = open(route, [this] {
            // The page may hold the screen or be the screen itself. findChild looks only below the
            // widget it is called on, so the second case needs the cast.
            auto* s = page() ? page()->findChild<AssetScreen*>() : nullptr;
            if (!s && page())
                s = qobject_cast<AssetScreen*>(page());
            return s && !s->isInitializing();
        });
        auto* s = qobject_cast<AssetScreen*>(screen);
        return s ? s : screen->findChild<AssetScreen*>();
    }
    // Tells that no load is running, not which class was loaded. A test that opens a class
    // therefore pairs it with selectedClass() or with the shown cards.
    bool assetsLoaded() { return !providers.read<AssetProvider>().isLoading(); }
};

} // namespace

// ---- Records -----------------------------------------------------------------------------------

TEST(AssetRecordsTest, CountsReadFromAnyNumberAndTheSummaryNamesWhatIsAboveZero)
{
    // The first row has a null count and no other: all read as 0, and the missing category becomes
    // "Lainnya". In the second, 3.9 is cut to 3 and not rounded, so the total is 3 + 1 = 4. In the
    // third, 5 + 0 + 2 + 1 = 8, and the summary passes over the light damage because it is 0.
    const struct {
        const char* row;
        int good;
        int total;
        const char* kategori;
        const char* summary;
    } cases[] = {
        {R"({"id":"a","class_id":"c","asset_name":"Meja","qty_baik":null})", 0, 0, "Lainnya", ""},
        {R"({"id":"a","class_id":"c","asset_name":"Meja","qty_baik":3.9,"qty_hilang":1})", 3, 4, "Lainnya",
         "Baik: 3, Hilang: 1"},
        {R"({"id":"a","class_id":"c","asset_name":"Meja","kategori":"Mebel","qty_baik":5,"qty_rusak_ringan":0,
             "qty_rusak_berat":2,"qty_hilang":1})",
         5, 8, "Mebel", "Baik: 5, RB: 2, Hilang: 1"},
        {R"({"id":"a","class_id":"c","asset_name":"Meja","qty_baik":0,"qty_rusak_ringan":0,"qty_rusak_berat":0,
             "qty_hilang":0})",
         0, 0, "Lainnya", ""},
    };
    // Both records read the very same row, so the two classes must agree on the fallbacks and on
    // the total. The class_id key must not disturb the office record.
    for (const auto& c : cases) {
        const ClassAssetModel klass = ClassAssetModel::fromMap(json(c.row));
        const OfficeAssetModel office = OfficeAssetModel::fromMap(json(c.row));
        EXPECT_EQ(klass.qtyBaik, c.good) << c.row;
        EXPECT_EQ(klass.total(), c.total) << c.row;
        EXPECT_EQ(office.total(), c.total) << c.row;
        EXPECT_EQ(klass.kategori, c.kategori) << c.row;
        EXPECT_EQ(klass.notes, "") << c.row;
        EXPECT_EQ(office.summary(), c.summary) << c.row;
    }
    // A default record still writes all its keys, so a write never depends on which fields were
    // filled. The office map carries neither the id nor the timestamps. The expected names stand
    // in alphabetical order, as Qt's sorted maps list them.
    EXPECT_EQ(ClassAssetModel{}.toMap().size(), 8);
    EXPECT_EQ(OfficeAssetModel{}.toMap().keys(), QStringList({"asset_name", "kategori", "notes", "qty_baik",
                                                              "qty_hilang", "qty_rusak_berat", "qty_rusak_ringan"}));
    // Counts and category fall back when they are missing, but identity does not: a row without id
    // or without name must throw, and so must a timestamp that is no date. A fallback here would
    // let a broken row pass for a real asset.
    for (const char* broken : {R"({"class_id":"c","asset_name":"Meja"})", R"({"id":"a","class_id":"c"})",
                               R"({"id":"a","class_id":"c","asset_name":"Meja","updated_at":"kemarin"})"})
        EXPECT_ANY_THROW(ClassAssetModel::fromMap(json(broken))) << broken;
    EXPECT_ANY_THROW(OfficeAssetModel::fromMap(json(R"({"id":"a","asset_name":"M","created_at":"x"})")));
}

// ---- Writes by role ----------------------------------------------------------------------------

TEST_F(AssetsTest, EachRoleWritesTheInventoriesTheRulesGiveIt)
{
    const QString sevenA = classId("7A");
    // The two flags are independent. kHomeroom may write the assets of 7A but no office item,
    // while kHomeroom2, a homeroom teacher too, may write neither, because 7A is not that
    // teacher's class.
    const struct {
        const QString* email;
        bool classAssets; // of 7A
        bool officeAssets;
    } roles[] = {
        {&kHomeroom, true, false}, {&kHomeroom2, false, false},  {&kOffice, true, true},
        {&kAdmin, true, true},     {&kHeadmaster, false, false},
    };
    for (const auto& r : roles) {
        const std::string who = r.email->toStdString();
        supabase::SupabaseClient& client = clientAs(*r.email);
        WaliKelasService homeroom(client);
        ReportingService reporting(client);
        // Each role gets its own class asset and office item, written by direct SQL. What an
        // earlier role changed or deleted can then not affect the counts expected here.
        const QString asset = newAsset(sevenA, 5, 0);
        const QString office =
            sql("INSERT INTO office_assets (asset_name, qty_baik) VALUES ('Printer Uji', 2) RETURNING id");

        ClassAssetModel added;
        added.classId = sevenA;
        // The email makes the name differ for each role, as the rows added by the allowed roles
        // stay in the table until the test ends.
        added.assetName = QStringLiteral("Jam Dinding ") + *r.email;
        const QString inserted = outcome(homeroom.createAsset(added));
        EXPECT_EQ(inserted == "ok", r.classAssets) << who << inserted.toStdString();
        // Only the end of the text is compared, because the service may put its own words before
        // the reason.
        if (!r.classAssets)
            EXPECT_TRUE(inserted.endsWith("Anda tidak memiliki akses untuk melakukan tindakan ini."))
                << who << inserted.toStdString();
        // For an allowed role the asset goes from 5 good units to 4 by the update, then one of
        // them is reported lost: "3,0,0,1". For a refused role each call must fail with an error,
        // and the count read afterwards shows that it also left "5,0,0,0" alone.
        EXPECT_EQ(outcome(homeroom.updateAsset(asset, {{"qty_baik", 4}})) == "ok", r.classAssets) << who;
        EXPECT_EQ(outcome(homeroom.reportAssetUnits(asset, "qty_hilang", 1, true)) == "ok", r.classAssets) << who;
        EXPECT_EQ(counts(asset), r.classAssets ? "3,0,0,1" : "5,0,0,0") << who;
        EXPECT_EQ(outcome(homeroom.deleteAsset(asset)) == "ok", r.classAssets) << who;
        EXPECT_EQ(sql("SELECT count(*) FROM class_assets WHERE id = $1", {asset}), r.classAssets ? "0" : "1") << who;

        // The same item serves for the creation and for the update, so the printer's count goes
        // from 2 to 3 when the update is allowed.
        OfficeAssetModel item;
        item.assetName = QStringLiteral("Laptop");
        item.qtyBaik = 3;
        const QString created = outcome(reporting.createOfficeAsset(item, QString()));
        EXPECT_EQ(created == "ok", r.officeAssets) << who << created.toStdString();
        if (!r.officeAssets)
            EXPECT_TRUE(created.startsWith("Exception: Gagal menyimpan aset: ")) << created.toStdString();
        const QString updated = outcome(reporting.updateOfficeAsset(office, item, QString()));
        EXPECT_EQ(updated == "ok", r.officeAssets) << who;
        if (!r.officeAssets)
            EXPECT_TRUE(updated.startsWith("Exception: Gagal mengubah aset: ")) << updated.toStdString();
        EXPECT_EQ(counts(office, "office_assets"), r.officeAssets ? "3,0,0,0" : "2,0,0,0") << who;
        // The printer was updated with an item named "Laptop". It has to be gone before the lookup
        // by that name below, so that the name stands for the created row alone.
        EXPECT_EQ(outcome(reporting.deleteOfficeAsset(office)) == "ok", r.officeAssets) << who;
        if (r.officeAssets) {
            // No user id given: the database stamps the signed-in user, never "".
            EXPECT_EQ(sql("SELECT updated_by FROM office_assets WHERE asset_name = 'Laptop'"),
                      sql("SELECT id FROM users WHERE email = $1", {*r.email}))
                << who;
            // Removes the created item, so that the next allowed role finds only its own "Laptop"
            // when the stamp is compared.
            sql("DELETE FROM office_assets WHERE asset_name = 'Laptop'");
        }
        // Reading is open to all five roles, also to those who may not write: each gets as many
        // items as the table holds. Printers left behind by refused roles are part of the count on
        // both sides.
        EXPECT_EQ(ts::waitFor(reporting.getOfficeAssets()).size(), sql("SELECT count(*) FROM office_assets").toInt());
    }
}

// ---- Condition reports -------------------------------------------------------------------------

TEST_F(AssetsTest, ReportsMoveOrAddUnitsInTheDatabaseAndTwoAtOnceBothCount)
{
    const QString sevenA = classId("7A");
    WaliKelasService service(clientAs(kHomeroom));
    // Each case starts from 10 good and 1 lightly damaged. With `fromGood`, 3 units move: 10 - 3 =
    // 7 and 1 + 3 = 4. Without it they are added and the good count stays at 10. Taking all 10 is
    // allowed and leaves 0, while 12 is refused because it would leave -2. The good column is
    // refused as a target even though one unit would be within range.
    const struct {
        const char* what;
        const char* column;
        int n;
        bool fromGood;
        const char* after; // "" when refused
    } cases[] = {
        {"3 RR with Auto-hitung", "qty_rusak_ringan", 3, true, "7,4,0,0"},
        {"3 RR without Auto-hitung", "qty_rusak_ringan", 3, false, "10,4,0,0"},
        {"12 lost with Auto-hitung, over the good count", "qty_hilang", 12, true, ""},
        {"10 lost with Auto-hitung, the whole good count", "qty_hilang", 10, true, "0,1,0,10"},
        {"an unknown column", "qty_baik", 1, true, ""},
    };
    // A fresh asset for each case keeps the expected counts independent of the order of the table.
    for (const auto& c : cases) {
        const QString asset = newAsset(sevenA, 10, 1);
        const QString result = outcome(service.reportAssetUnits(asset, c.column, c.n, c.fromGood));
        const bool refused = QString::fromUtf8(c.after).isEmpty();
        EXPECT_EQ(result == "ok", !refused) << c.what << result.toStdString();
        if (refused)
            EXPECT_TRUE(result.startsWith("Exception: Gagal mengubah data: ")) << result.toStdString();
        // A refused report must leave both columns as they were; a half-done one that took units
        // from the good count without adding them elsewhere would show here.
        EXPECT_EQ(counts(asset), refused ? "10,1,0,0" : c.after) << c.what;
    }

    // Two clients report at once from the same card: both reports stay.
    const QString asset = newAsset(sevenA, 10, 1);
    WaliKelasService office(clientAs(kOffice));
    // A QCoro task starts running when it is called, so both reports are under way before either
    // is waited for. Waiting after each call would put them one after the other and prove nothing
    // about concurrency.
    std::vector<QCoro::Task<>> both;
    both.push_back(service.reportAssetUnits(asset, "qty_rusak_ringan", 3, true));
    both.push_back(office.reportAssetUnits(asset, "qty_rusak_ringan", 2, true));
    ts::waitFor(toolkit::whenAll(std::move(both)));
    // Both count: 10 - 3 - 2 = 5 and 1 + 3 + 2 = 6. Had each client computed the new counts from
    // the card it saw, the later write would have covered the earlier one and left "7,4,0,0" or
    // "8,3,0,0".
    EXPECT_EQ(counts(asset), "5,6,0,0");
}

// ---- The class asset screen ----------------------------------------------------------------------

TEST_F(AssetsTest, RoleAndRouteDecideOwnClassGridAndEditing)
{
    // Takes the class away from 7B's homeroom teacher, which gives the table below a teacher
    // without any class.
    sql("UPDATE classes SET wali_kelas_id = NULL WHERE name = '7B'");
    // The screen can offer less than the database allows: the administrator may write class
    // assets, as the role test above shows, but gets no editing on this route. The office gets
    // both the grid and the editing there. A filled `text` marks the case that ends in a message
    // instead of a class.
    const struct {
        const QString* email;
        const char* route;
        bool grid;       // the class grid first
        bool editing;    // add button, menus and tappable chips
        const char* own; // the class opened directly, "" for none
        const char* text;
    } cases[] = {
        {&kHomeroom, "/wali-kelas/assets", false, true, "7A", ""},
        {&kHomeroom2, "/wali-kelas/assets", false, false, "", "Anda belum memiliki kelas"},
        {&kAdmin, "/admin/assets", true, false, "", ""},
        {&kHeadmaster, "/admin/assets", true, false, "", ""},
        {&kOffice, "/admin/assets", true, true, "", ""},
    };
    for (const auto& c : cases) {
        const std::string what = c.email->toStdString() + " " + c.route;
        signIn(*c.email);
        AssetScreen* screen = openAssets(QString::fromLatin1(c.route));
        ASSERT_NE(screen, nullptr) << what;
        if (c.grid) {
            ASSERT_TRUE(ts::waitUntil([&] { return !shown("classCard").isEmpty(); }, 10000)) << what;
            EXPECT_EQ(shown("classCard").size(), sql("SELECT count(*) FROM classes").toInt()) << what;
            // Before a class is chosen the title is the general one; after the choice it carries
            // the class name, checked below.
            EXPECT_EQ(screen->appBar()->title(), "Aset Kelas");
            // Whichever class comes first in the grid is taken, so the figures expected below are
            // all queried for the selected class and not for a fixed one.
            click(shown("classCard").first());
        }
        if (QString::fromLatin1(c.text).isEmpty()) {
            // Both conditions are needed: the class counts as selected at the tap, before its
            // assets have arrived.
            ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedClass() && assetsLoaded(); }, 10000)) << what;
            // Besides waiting for the drawing, this makes sure the class has assets at all. The
            // checks of menu buttons, chips and sums below need at least one.
            ASSERT_TRUE(ts::waitUntil([&] { return !shown("assetCard").isEmpty(); }, 10000)) << what;
            if (c.own[0])
                EXPECT_EQ(screen->selectedClass()->name, c.own) << what;
            EXPECT_EQ(screen->appBar()->title(), "Aset " + screen->selectedClass()->name) << what;
            EXPECT_EQ(
                shown("assetCard").size(),
                sql("SELECT count(*) FROM class_assets WHERE class_id = $1", {screen->selectedClass()->id}).toInt());
            EXPECT_EQ(!shown("assetMenuButton").isEmpty(), c.editing) << what;
            // The add button exists for every role and is merely hidden without editing, so it is
            // looked up and asked for its visibility. The menu buttons above are counted among the
            // shown widgets instead.
            EXPECT_EQ(find("addAssetButton")->isVisible(), c.editing) << what;
            EXPECT_EQ(find("chip_qty_rusak_ringan")->property("tappable").toBool(), c.editing) << what;
            // The good count is not tappable even with editing: a tap reports damage or loss, and
            // reportAssetUnits refuses the good column.
            EXPECT_FALSE(find("chip_qty_baik")->property("tappable").toBool());
            EXPECT_EQ(find<QLabel>("totalBoxValue")->text(),
                      sql("SELECT sum(qty_baik + qty_rusak_ringan + qty_rusak_berat + qty_hilang) FROM class_assets"
                          " WHERE class_id = $1",
                          {screen->selectedClass()->id}));
            // "Bermasalah" in green below one and orange from one up: box, icon and number.
            const int troubled = find<QLabel>("damagedBoxValue")->text().toInt();
            // The expected colours follow from the number the box itself shows, so the check holds
            // for whatever class was opened. The same tone gives the fill, the icon and the
            // digits.
            const toolkit::ToneColors tone =
                toolkit::toneColors(troubled >= 1 ? toolkit::Tone::Warning : toolkit::Tone::Success);
            QWidget* box = find("damagedBox");
            const QImage drawn = box->grab().toImage();
            // The point lies 6 pixels in from the right edge at half height, to meet the box's
            // plain fill and neither its border nor its content.
            EXPECT_EQ(drawn.pixelColor(box->width() - 6, box->height() / 2).name(), tone.container.name()) << what;
            // The warning sign's stroke: its most saturated pixel.
            QWidget* icon = find("damagedBoxIcon");
            const QImage sign = icon->grab().toImage();
            QColor stroke;
            // Difference between the strongest and the weakest channel: 0 for any grey, 239 for a
            // full orange such as (239, 108, 0). Smoothed edge pixels are mixed with what lies
            // behind them and come out paler, so the opaque pixel with the largest spread is taken
            // as the stroke's own colour.
            const auto spread = [](const QColor& c) {
                return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            };
            for (int y = 0; y < sign.height(); ++y)
                for (int x = 0; x < sign.width(); ++x)
                    if (const QColor c = sign.pixelColor(x, y);
                        c.alpha() == 255 && (!stroke.isValid() || spread(c) > spread(stroke)))
                        stroke = c;
            EXPECT_EQ(stroke.name(), tone.content.name()) << what;
            EXPECT_EQ(find<QLabel>("damagedBoxValue")->palette().color(QPalette::WindowText).name(),
                      tone.content.name())
                << what;
        } else {
            ASSERT_NE(find<QLabel>("noClassText"), nullptr) << what;
            EXPECT_EQ(find<QLabel>("noClassText")->text(), c.text);
        }
        // Route and user go into the picture's name, so that the cases do not overwrite each
        // other: "/admin/assets" becomes "admin_assets", followed by the part of the email before
        // the "@".
        ts::saveGrab(&window, QStringLiteral("asset_screen_") + QString::fromLatin1(c.route).mid(1).replace('/', '_')
                                  + "_" + c.email->section('@', 0, 0));
        // Takes the page off again before the next role signs in, so that the screens of earlier
        // cases do not pile up.
        navigator->pop();
    }
}

TEST_F(AssetsTest, DialogsRefuseWhatTheCountsCannotHoldAndStoreTheRest)
{
    signIn(kHomeroom);
    AssetScreen* screen = openAssets(AppRoutes::waliKelasAssets);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedClass() && assetsLoaded(); }));
    // Written straight to the table after the screen has loaded, so the screen does not know it
    // until it is refreshed below.
    const QString asset = newAsset(screen->selectedClass()->id, 10, 1);
    // The test's own copy of what the card shows, renewed after every round. It supplies the
    // number the dialog's hint must name. The two counts left out of the text read as 0.
    ClassAssetModel record = ClassAssetModel::fromMap(json(
        QStringLiteral(R"({"id":"%1","class_id":"%2","asset_name":"Kursi Uji","qty_baik":10,"qty_rusak_ringan":1})")
            .arg(asset, screen->selectedClass()->id)
            .toUtf8()));
    // The asset written beside the screen shows after the title bar's refresh.
    click(find("refreshButton"));
    ASSERT_NE(assetCardOf(screen, asset), nullptr);

    // Report: the hint names the good count; with "Auto-hitung" a larger number stays in the dialog.
    const struct {
        // The reports run on one asset, and each starts from what the one before left. 0, text and
        // 11 of 10 are turned down and leave "10,1,0,0". Then 3 units move to "7,4,0,0", and with
        // the switch off 3 more are added without touching the good count: "7,7,0,0".
        bool autoCount;
        const char* typed;
        const char* notice; // "" when the dialog closes and the report is stored
        const char* after;
    } reports[] = {
        {true, "0", "Masukkan jumlah yang valid", "10,1,0,0"},
        {true, "abc", "Masukkan jumlah yang valid", "10,1,0,0"},
        {true, "11", "Maks: 10 unit tersedia", "10,1,0,0"},
        {true, "3", "Laporan kerusakan berhasil disimpan", "7,4,0,0"},
        {false, "3", "Laporan kerusakan berhasil disimpan", "7,7,0,0"},
    };
    for (const auto& r : reports) {
        // This switch stands on the screen and not in the dialog, so it has to be set before the
        // dialog is opened.
        ASSERT_NO_FATAL_FAILURE(ts::toggleTo(find<toolkit::Switch>("autoCountSwitch"), r.autoCount));
        // A tap on the card's "RR" count reports light damage.
        QWidget* card = assetCardOf(screen, record.id);
        ASSERT_NE(card, nullptr);
        click(card->findChild<QWidget*>(QStringLiteral("chip_qty_rusak_ringan")));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Lapor Rusak");
        // The limit follows the current good count: 10 for the first four reports and 7 for the
        // last, after the fourth has moved 3 units.
        EXPECT_EQ(inDialog<QLabel>("amountHintRow")->text(),
                  "Maks: " + QString::number(record.qtyBaik) + " unit tersedia");
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>("amountField"), QString::fromLatin1(r.typed)));
        answer("confirmButton");
        EXPECT_TRUE(noticeShows(QString::fromLatin1(r.notice))) << r.typed << " " << notice().toStdString();
        // The notice tells the two outcomes apart: only the success text begins with "Laporan". A
        // refused amount must leave the dialog open for correction, so the test has to cancel it
        // itself.
        const bool stored = QString::fromLatin1(r.notice).startsWith("Laporan");
        if (stored)
            EXPECT_TRUE(dialogClosed()) << r.typed;
        else
            EXPECT_NE(dialog(), nullptr) << r.typed;
        if (!stored) {
            answer("cancelButton");
            ASSERT_TRUE(dialogClosed());
        }
        // The table is polled because the write ends some time after the tap. Where the report was
        // refused the counts already match, and the wait ends at once.
        ASSERT_TRUE(ts::waitUntil([&] { return counts(asset) == r.after; }))
            << r.typed << " " << counts(asset).toStdString();
        ASSERT_TRUE(ts::waitUntil([&] { return assetsLoaded(); }));
        // Takes the asset as the provider holds it now, so that the next round expects the hint
        // for the new good count.
        for (const ClassAssetModel& a : providers.read<AssetProvider>().assets())
            if (a.id == asset)
                record = a;
    }
    ts::saveGrab(&window, QStringLiteral("asset_screen_after_reports"));

    // Adjust a total of 11 units (good 4, RR 7): no field below 0, no more than the total together.
    sql("UPDATE class_assets SET qty_baik = 10, qty_rusak_ringan = 1 WHERE id = $1", {asset});
    ts::waitFor(providers.read<AssetProvider>().loadAssets(record.classId));
    record.qtyBaik = 10;
    record.qtyRusakRingan = 1;
    // With the switch on, the good count is what the others leave of 11. For 2, 3 and 9 that is
    // -3, which is refused; for 2, 3 and 1 it is 5. With it off, 8 + 2 + 1 + 1 = 12 is too many,
    // while 7 + 1 + 1 + 1 = 10 is accepted: the total may shrink but not grow. An empty text
    // leaves the field alone.
    const struct {
        bool autoCount;
        const char* fields[4]; // good, RR, RB, lost
        const char* notice;
        const char* after;
    } adjusts[] = {
        {true, {"", "2", "3", "9"}, "Jumlah melebihi total 11 unit", "10,1,0,0"},
        {true, {"", "-1", "0", "0"}, "Jumlah tidak boleh negatif", "10,1,0,0"},
        {false, {"8", "2", "1", "1"}, "Jumlah melebihi total 11 unit", "10,1,0,0"},
        {true, {"", "2", "3", "1"}, "Data aset berhasil disesuaikan", "5,2,3,1"},
        {false, {"7", "1", "1", "1"}, "Data aset berhasil disesuaikan", "7,1,1,1"},
    };
    for (const auto& a : adjusts) {
        QWidget* card = assetCardOf(screen, record.id);
        ASSERT_NE(card, nullptr);
        ts::chooseInPopup(screen, card->findChild<QWidget*>(QStringLiteral("assetMenuButton")),
                          QStringLiteral("Sesuaikan"));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        // The dialog has a switch of its own, apart from the one on the screen, and it is set
        // before the fields because it decides whether the good count can be typed.
        ASSERT_NO_FATAL_FAILURE(ts::toggleTo(inDialog<toolkit::Switch>("dialogAutoCount"), a.autoCount));
        const char* names[] = {"baikField", "rusakRinganField", "rusakBeratField", "hilangField"};
        for (int i = 0; i < 4; ++i)
            if (a.fields[i][0])
                ASSERT_NO_FATAL_FAILURE(
                    ts::typeInto(inDialog<toolkit::TextField>(names[i]), QString::fromLatin1(a.fields[i])));
        // The good count is computed in this mode, so its field must not take input that would
        // contradict the other three.
        if (a.autoCount)
            EXPECT_FALSE(inDialog<toolkit::TextField>("baikField")->isEnabled());
        // The preview shows the plain result of 11 - 2 - 3 - 9 without cutting it off at 0, so the
        // user can see by how much the entries are over.
        if (a.autoCount && QString::fromLatin1(a.fields[3]) == "9")
            EXPECT_EQ(inDialog<QLabel>("baikPreviewRow")->text(), "Baik: -3");
        answer("confirmButton");
        EXPECT_TRUE(noticeShows(QString::fromLatin1(a.notice))) << a.notice << " " << notice().toStdString();
        // A refused adjustment keeps the dialog open; a stored one closes it.
        if (!QString::fromLatin1(a.notice).startsWith("Data aset")) {
            ASSERT_NE(dialog(), nullptr) << a.notice;
            answer("cancelButton");
        }
        ASSERT_TRUE(dialogClosed());
        ASSERT_TRUE(ts::waitUntil([&] { return counts(asset) == a.after; })) << a.notice << counts(asset).toStdString();
        ASSERT_TRUE(ts::waitUntil([&] { return assetsLoaded(); }));
        // Refused cases leave the asset at "10,1,0,0", and the first stored one gives 5 + 2 + 3 +
        // 1 = 11, so each round of the table again starts from a total of 11.
        for (const ClassAssetModel& m : providers.read<AssetProvider>().assets())
            if (m.id == asset)
                record = m;
    }
}

// Checks what is really painted, by counting pixels of an expected colour in a grab of each field.
// An icon that is set but not drawn, or drawn in another condition's colour, would fail here.
TEST_F(AssetsTest, TheAdjustAndReportFieldsCarryTheirConditionsIcons)
{
    signIn(kHomeroom);
    AssetScreen* screen = openAssets(AppRoutes::waliKelasAssets);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return screen->selectedClass() && assetsLoaded(); }));
    // 6 good and 2 lightly damaged units; the report at the end of the test starts from these.
    const QString asset = newAsset(screen->selectedClass()->id, 6, 2);
    click(find("refreshButton"));
    QWidget* card = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        card = nullptr;
        for (QWidget* c : shown("assetCard"))
            if (c->property("assetId").toString() == asset)
                card = c;
        return card != nullptr;
    }));
    // The pixels of `field`'s start slot, across the container's height, within a small distance of
    // `colour`: the icon drawn there in that colour.
    const auto iconPixels = [](toolkit::TextField* field, const QColor& colour) {
        const QImage drawn = field->grab().toImage();
        const QRectF box = field->containerRect();
        int near = 0;
        for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y)
            for (int x = 4; x < 44; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                            + std::abs(c.blue() - colour.blue())
                        < 40;
            }
        return near;
    };

    // "Sesuaikan" from the card's menu: each count's field with its condition's icon and colour.
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(card));
    click(card->findChild<QWidget*>("assetMenuButton"));
    ASSERT_NO_FATAL_FAILURE(ts::clickMenuEntry(QStringLiteral("Sesuaikan")));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NE(ts::waitInDialog<QWidget>(&window, "hilangField"), nullptr);
    // A click flips the switch and does not set it, so this relies on the dialog opening with it
    // on. The check that every field is enabled fails if that changes.
    click(inDialog("dialogAutoCount")); // every field enabled, drawn in full colour
    const struct {
        const char* field;
        QColor colour;
    } fields[] = {{"baikField", QColor(0x2E, 0x7D, 0x32)},
                  {"rusakRinganField", QColor(0xEF, 0x6C, 0x00)},
                  {"rusakBeratField", QColor(0xC6, 0x28, 0x28)},
                  {"hilangField", QColor(0x75, 0x75, 0x75)}};
    for (const auto& f : fields) {
        auto* field = inDialog<toolkit::TextField>(QString::fromLatin1(f.field));
        ASSERT_NE(field, nullptr) << f.field;
        EXPECT_TRUE(field->isEnabled()) << f.field;
        // More than 20 matching pixels are asked for, so that a few stray ones do not pass for an
        // icon.
        EXPECT_GT(iconPixels(field, f.colour), 20) << f.field;
        // The three strong colours are far enough apart that no pixel can count for two of them:
        // the closest pair, orange and red, differ by 41 + 68 + 40 = 149, and two limits of 40
        // cover less than 80. Grey is not looked for in the other fields, so grey pixels there are
        // no failure.
        for (const auto& other : fields)
            if (other.colour != f.colour && other.colour != QColor(0x75, 0x75, 0x75))
                EXPECT_EQ(iconPixels(field, other.colour), 0) << f.field << " drawn in " << other.field << "'s colour";
    }
    ts::saveGrab(dialog(), QStringLiteral("asset_adjust_dialog"));
    click(inDialog("cancelButton"));
    ASSERT_TRUE(ts::waitForNoDialog(&window));

    // A tap on "RR": the amount field with a number icon in the field's icon colour.
    card = nullptr;
    ASSERT_TRUE(ts::waitUntil([&] {
        for (QWidget* c : shown("assetCard"))
            if (c->property("assetId").toString() == asset)
                card = c;
        return card != nullptr;
    }));
    click(card->findChild<QWidget*>("chip_qty_rusak_ringan"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    auto* amount = ts::waitInDialog<toolkit::TextField>(&window, "amountField");
    ASSERT_NE(amount, nullptr);
    ts::typeInto(amount, QStringLiteral("1"));
    // The colour is read from the field itself. This shows that the icon is drawn in the field's
    // icon colour, whatever that is.
    EXPECT_GT(iconPixels(amount, amount->property("iconColor").value<QColor>()), 20);
    ts::saveGrab(dialog(), QStringLiteral("asset_report_dialog"));
    click(inDialog("confirmButton"));
    EXPECT_TRUE(noticeShows(QStringLiteral("Laporan kerusakan berhasil disimpan")));
    // One unit moved from good to lightly damaged: 6 - 1 = 5 and 2 + 1 = 3. The test never touched
    // the switch on the screen, so "5,3" and not "6,3" also shows that it was on from the start.
    EXPECT_TRUE(ts::waitUntil([&] { return counts(asset) == QStringLiteral("5,3,0,0"); }))
        << counts(asset).toStdString();
}

// Works on one AssetProvider shared by two open screens. The first part proves that a late answer
// for an earlier choice is dropped; the rest uses the upper screen, now on 8A, for adding and
// deleting.
TEST_F(AssetsTest, AddAndDeleteFromTheScreenAndTheLastClassChoiceWins)
{
    signIn(kOffice);
    // Gives null while the card is not shown, so it can serve as the condition of a wait as well
    // as the target of a click.
    const auto classCard = [&](const char* name) {
        QWidget* found = nullptr;
        for (QWidget* c : shown("classCard"))
            if (c->property("classId").toString() == classId(QString::fromLatin1(name)))
                found = c;
        return found;
    };
    // Two loads of different classes back to back: 7B tapped on one screen, then 8A on the one
    // opened over it while 7B's answer is held in the database; the later one is what the state
    // shows, and 7B's answer, let through last, changes nothing.
    AssetProvider& state = providers.read<AssetProvider>();
    AssetScreen* first = openAssets(AppRoutes::adminAssets);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return classCard("7B") != nullptr; }));
    // Must be in place before 7B is tapped, or the read could pass unheld. It is limited to reads
    // of class_assets for 7B, so the later read for 8A goes through.
    ts::DatabaseGate gate = ts::DatabaseGate::holdingFirstRead(localbase(), QStringLiteral("class_assets"),
                                                               QStringLiteral("class_id = '%1'").arg(classId("7B")));
    click(classCard("7B"));
    // The choice is registered at the tap, without waiting for the answer that is being held.
    ASSERT_TRUE(first->selectedClass().has_value());
    // Makes sure that 7B's read has really reached the database before 8A is chosen. Otherwise the
    // order of the two loads would be left to chance.
    ASSERT_TRUE(gate.waitUntilHeld());
    AssetScreen* screen = openAssets(AppRoutes::adminAssets);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ts::waitUntil([&] { return classCard("8A") != nullptr; }));
    click(classCard("8A"));
    // The load for 8A must finish although 7B's is still pending. Waiting for shown cards also
    // keeps the loop below from passing over an empty list.
    ASSERT_TRUE(ts::waitUntil([&] { return assetsLoaded() && !shown("assetCard").isEmpty(); }));
    for (const ClassAssetModel& a : state.assets())
        EXPECT_EQ(a.classId, classId("8A"));
    ASSERT_TRUE(gate.open()) << "7B's read ran out of time before the gate opened";
    // Waits until the late answer has come in. Without this the checks below could run before it
    // arrived and pass without having tested anything.
    ASSERT_TRUE(gate.waitUntilAnswered(client));
    // The late answer must not start a loading state, leave an error or empty the list, besides
    // not replacing 8A's assets.
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.error().has_value()) << state.error().value_or(QString()).toStdString();
    EXPECT_FALSE(state.assets().isEmpty());
    for (const ClassAssetModel& a : state.assets())
        EXPECT_EQ(a.classId, classId("8A"));
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Aset 8A"));

    // The entry beginning with a dash opens a free name field; the others bring their name with
    // them. A count of 0 is accepted, while -1 and "dua" are refused with a notice. A name of
    // blanks is the odd case: the form closes without storing anything, and the table expects no
    // notice for it.
    const struct {
        const char* pick;
        const char* name;
        const char* quantity;
        const char* notice;
        const char* stored; // "" when nothing is stored
    } adds[] = {
        {"Kipas Angin", "", "2", "Aset berhasil ditambahkan", "Kipas Angin,2"},
        {"— Lainnya (ketik manual) —", "Lemari Arsip", "0", "Aset berhasil ditambahkan", "Lemari Arsip,0"},
        {"— Lainnya (ketik manual) —", "Rak", "-1", "Jumlah harus angka positif", ""},
        {"— Lainnya (ketik manual) —", "Rak", "dua", "Jumlah harus angka positif", ""},
        {"— Lainnya (ketik manual) —", "   ", "3", "", ""},
    };
    for (const auto& a : adds) {
        click(find("addAssetButton"));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        auto* pick = inDialog<toolkit::DropDown>("assetPicker");
        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(pick, QString::fromUtf8(a.pick)));
        // Asks whether the field is shown within the dialog, so the answer does not depend on the
        // window around it being visible.
        EXPECT_EQ(inDialog<QWidget>("nameField")->isVisibleTo(dialog()), QString::fromUtf8(a.pick).startsWith("—"));
        if (a.name[0])
            ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), QString::fromUtf8(a.name)));
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>("quantityField"), QString::fromLatin1(a.quantity)));
        answer("confirmButton");
        if (a.notice[0])
            EXPECT_TRUE(noticeShows(QString::fromUtf8(a.notice))) << a.notice;
        // Holds only for the refused counts. The blank name has no notice in the table and has
        // already closed the form, so there is nothing to cancel.
        if (!a.stored[0] && a.notice[0]) {
            // A refused count keeps the form open over what was typed.
            ASSERT_NE(dialog(), nullptr) << a.quantity;
            EXPECT_EQ(inDialog<toolkit::TextField>("quantityField")->text(), QString::fromLatin1(a.quantity));
            EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), QString::fromUtf8(a.name));
            answer("cancelButton");
        }
        ASSERT_TRUE(dialogClosed());
        if (a.stored[0]) {
            // `stored` holds the name and the count; the part before the comma finds the row, and
            // the whole is compared with it.
            const QString name = QString::fromUtf8(a.stored).section(',', 0, 0);
            EXPECT_EQ(
                sql("SELECT asset_name || ',' || qty_baik FROM class_assets WHERE class_id = $1 AND asset_name = $2",
                    {classId("8A"), name}),
                a.stored);
        }
    }

    // A write the database refuses keeps the form open with its choice and count; allowed again,
    // the same form stores the asset and closes.
    sql("REVOKE INSERT ON class_assets FROM authenticated");
    click(find("addAssetButton"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(
        ts::chooseEntry(inDialog<toolkit::DropDown>("assetPicker"), QStringLiteral("— Lainnya (ketik manual) —")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("Papan Tulis")));
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("quantityField"), QStringLiteral("4")));
    answer("confirmButton");
    EXPECT_TRUE(ts::waitUntil([&] {
        return notice() == "Gagal menambah data: Anda tidak memiliki akses untuk melakukan tindakan ini.";
    })) << notice().toStdString();
    ASSERT_NE(dialog(), nullptr) << "the refused form stays open";
    // The typed values must survive the refusal, because the second confirm below sends them
    // without typing them again.
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Papan Tulis");
    EXPECT_EQ(inDialog<toolkit::TextField>("quantityField")->text(), "4");
    sql("GRANT INSERT ON class_assets TO authenticated");
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Aset berhasil ditambahkan")));
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT qty_baik::text FROM class_assets WHERE class_id = $1 AND asset_name = 'Papan Tulis'",
                  {classId("8A")}),
              "4");

    const QString fan = sql("SELECT id FROM class_assets WHERE asset_name = 'Kipas Angin'");
    // Stays empty if the provider does not hold the new asset. The search for its card then finds
    // nothing and the test stops there.
    ClassAssetModel record;
    for (const ClassAssetModel& a : state.assets())
        if (a.id == fan)
            record = a;
    ASSERT_NE(assetCardOf(screen, record.id), nullptr);
    ts::chooseInPopup(screen, assetCardOf(screen, record.id)->findChild<QWidget*>(QStringLiteral("assetMenuButton")),
                      QStringLiteral("Hapus"));
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    // The question must name the asset, since the menu it was called from belongs to one card
    // among many.
    EXPECT_EQ(inDialog<QLabel>("dialogMessage")->text(), "Yakin ingin menghapus \"Kipas Angin\"?");
    ts::saveGrab(dialog(), QStringLiteral("asset_delete_confirm"));
    answer("confirmButton");
    EXPECT_TRUE(noticeShows("Aset berhasil dihapus"));
    EXPECT_EQ(sql("SELECT count(*) FROM class_assets WHERE id = $1", {fan}), "0");
    // The refused and blank adds wrote nothing, before this delete or since.
    EXPECT_EQ(sql("SELECT count(*) FROM class_assets WHERE asset_name IN ('Rak', '')"), "0");
}

// ---- The office's screen and home ----------------------------------------------------------------

TEST_F(AssetsTest, TheOfficeFormValidatesRenamesAndKeepsNamesItIsNotAskedToChange)
{
    signIn(kOffice);
    auto* screen = qobject_cast<OfficeAssetScreen*>(
        open(AppRoutes::officeAssets, [this] { return !shown("officeAssetCard").isEmpty(); }));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shown("officeAssetCard").size(), sql("SELECT count(*) FROM office_assets").toInt());
    EXPECT_EQ(screen->drawer(), nullptr);
    ts::saveGrab(&window, QStringLiteral("office_asset_screen"));

    // The office form is more lenient with counts and stricter with names than the class form: "x"
    // is stored as 0, whereas a name of blanks is refused with a notice and keeps the form open.
    // An empty category is stored as "Lainnya". With "Printer" picked, no name has to be typed.
    const struct {
        const char* pick; // "" leaves the picker as it opens
        const char* name;
        const char* kategori;
        const char* counts[4];
        const char* notice;
        const char* stored; // name,kategori,counts of the row named `name`, "" when none is stored
    } news[] = {
        {"", "Scanner", "", {"2", "x", "0", "1"}, "Aset berhasil ditambahkan", "Scanner,Lainnya,2,0,0,1"},
        {"Printer", "", "Elektronik", {"1", "0", "0", "0"}, "Aset berhasil ditambahkan", "Printer,Elektronik,1,0,0,0"},
        {"", "Lampu", "", {"1", "-1", "0", "0"}, "Jumlah tidak boleh negatif", ""},
        {"", "  ", "", {"1", "0", "0", "0"}, "Nama aset tidak boleh kosong", ""},
    };
    for (const auto& n : news) {
        click(find("addAssetButton"));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Tambah Aset Kantor");
        // The name field can be used as the form opens; only the case with a pick goes through the
        // list.
        if (n.pick[0]) {
            auto* pick = inDialog<toolkit::DropDown>("assetPicker");
            ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(pick, QString::fromUtf8(n.pick)));
        } else {
            ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), QString::fromUtf8(n.name)));
        }
        ASSERT_NO_FATAL_FAILURE(
            ts::typeInto(inDialog<toolkit::TextField>("kategoriField"), QString::fromUtf8(n.kategori)));
        const char* names[] = {"baikField", "rusakRinganField", "rusakBeratField", "hilangField"};
        // Each count field carries its number icon.
        for (const char* name : names)
            EXPECT_EQ(inDialog<toolkit::TextField>(name)->prefixMaterialIcon().name(), "numbers") << name;
        for (int i = 0; i < 4; ++i)
            ASSERT_NO_FATAL_FAILURE(
                ts::typeInto(inDialog<toolkit::TextField>(names[i]), QString::fromLatin1(n.counts[i])));
        answer("confirmButton");
        EXPECT_TRUE(noticeShows(QString::fromUtf8(n.notice))) << n.notice << " " << notice().toStdString();
        if (!n.stored[0]) {
            // A refusal keeps the form over what was typed; dismissing it writes nothing.
            ASSERT_NE(dialog(), nullptr) << n.notice;
            // The blanks of the last case must still be there as typed, not trimmed away by the
            // refused attempt.
            EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), QString::fromUtf8(n.name));
            EXPECT_EQ(inDialog<toolkit::TextField>("baikField")->text(), QString::fromLatin1(n.counts[0]));
            ASSERT_NO_FATAL_FAILURE(ts::pressKey(dialog(), Qt::Key_Escape));
        }
        ASSERT_TRUE(dialogClosed());
        if (n.stored[0]) {
            const QString name = QString::fromUtf8(n.stored).section(',', 0, 0);
            EXPECT_EQ(sql("SELECT asset_name || ',' || kategori || ',' || qty_baik || ',' || qty_rusak_ringan || ','"
                          " || qty_rusak_berat || ',' || qty_hilang FROM office_assets WHERE asset_name = $1",
                          {name}),
                      n.stored);
        }
    }
    EXPECT_EQ(sql("SELECT count(*) FROM office_assets WHERE asset_name IN ('Lampu', '')"), "0");

    // A write the backend refuses keeps the form and what was typed; the next confirm stores it.
    click(find("addAssetButton"), 0);
    ASSERT_NE(ts::waitForDialog(&window), nullptr);
    ASSERT_NO_FATAL_FAILURE(ts::typeInto(inDialog<toolkit::TextField>("nameField"), QStringLiteral("Rak Arsip")));
    // Revoked while the form is already open and filled, so the refusal meets the write itself and
    // not the opening of the form.
    localbase().db().exec("REVOKE INSERT ON public.office_assets FROM authenticated");
    answer("confirmButton");
    EXPECT_TRUE(ts::waitUntil([&] { return notice().contains(QStringLiteral("Gagal menyimpan aset: ")); }))
        << notice().toStdString();
    // The button is disabled while the write is running. A second confirm given before it is
    // enabled again would be lost.
    EXPECT_TRUE(ts::waitUntil([&] { return inDialog<QPushButton>("confirmButton")->isEnabled(); }));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(inDialog<toolkit::TextField>("nameField")->text(), "Rak Arsip");
    localbase().db().exec("GRANT INSERT ON public.office_assets TO authenticated");
    answer("confirmButton");
    EXPECT_TRUE(noticeShows(QStringLiteral("Aset berhasil ditambahkan"))) << notice().toStdString();
    ASSERT_TRUE(dialogClosed());
    // Exactly one row: the refused attempt left nothing behind, and the repeated confirm stored
    // the item once.
    EXPECT_EQ(sql("SELECT count(*) FROM office_assets WHERE asset_name = 'Rak Arsip'"), "1");

    // Editing: the name stays hidden and unchanged until an item is picked.
    auto edit = [&](const char* pick, const char* expectedName) {
        // The scanner is known by its category and its one lost unit, not by its name, because the
        // second call changes the name. The copy is taken from the provider anew in each call, and
        // an empty id means that it was not found.
        const OfficeAssetModel scanner = [&] {
            for (const OfficeAssetModel& a : screen->state()->assets())
                if (a.kategori == "Lainnya" && a.qtyHilang == 1)
                    return a;
            return OfficeAssetModel{};
        }();
        ASSERT_FALSE(scanner.id.isEmpty());
        QWidget* scannerCard = nullptr;
        ASSERT_TRUE(ts::waitUntil([&] {
            for (QWidget* card : ts::shownChildren(screen, QStringLiteral("officeAssetCard")))
                if (card->property("assetId").toString() == scanner.id)
                    scannerCard = card;
            return scannerCard != nullptr;
        }));
        click(scannerCard->findChild<QWidget*>(QStringLiteral("editAssetButton")));
        ASSERT_NE(ts::waitForDialog(&window), nullptr);
        EXPECT_EQ(inDialog<QLabel>("dialogTitle")->text(), "Ubah Aset Kantor");
        EXPECT_FALSE(inDialog<QWidget>("nameField")->isVisibleTo(dialog()));
        if (pick[0]) {
            auto* picker = inDialog<toolkit::DropDown>("assetPicker");
            ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(picker, QString::fromUtf8(pick)));
        }
        answer("confirmButton");
        EXPECT_TRUE(noticeShows("Aset berhasil diperbarui"));
        ASSERT_TRUE(dialogClosed());
        // Read by id, since the name is the very thing that may have changed.
        EXPECT_EQ(sql("SELECT asset_name FROM office_assets WHERE id = $1", {scanner.id}), expectedName);
    };
    // The order matters: the first edit shows that a form confirmed without a pick keeps
    // "Scanner", though its name field is hidden; the second renames the same row.
    edit("", "Scanner");
    edit("Laptop", "Laptop");
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->state()->isLoading(); }));
    // A card shows the summary only while something is damaged or lost.
    int summaries = 0;
    for (QWidget* card : shown("officeAssetCard"))
        if (auto* line = card->findChild<QLabel*>("assetSummary"))
            summaries += line->text().isEmpty() ? 0 : 1;
    EXPECT_EQ(
        summaries,
        sql("SELECT count(*) FROM office_assets WHERE qty_rusak_ringan + qty_rusak_berat + qty_hilang > 0").toInt());
}

// Under a desktop window of 768 and a phone's 800, the form's eight fields keep their full height
// (the form scrolls) and every label reads whole.
TEST_F(AssetsTest, TheOfficeFormKeepsEveryFieldWholeAndScrollsWhenTallerThanTheWindow)
{
    signIn(kOffice);
    auto* screen = qobject_cast<OfficeAssetScreen*>(
        open(AppRoutes::officeAssets, [this] { return !shown("officeAssetCard").isEmpty(); }));
    ASSERT_NE(screen, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        // Resized before the form is opened, so that the form is laid out for this window from the
        // beginning.
        window.resize(size);
        click(find("addAssetButton"));
        QDialog* form = ts::waitForDialog(&window);
        ASSERT_NE(form, nullptr);
        auto* notes = inDialog<QWidget>("notesField");
        // The fields have no height until the first layout has run; measuring earlier would judge
        // sizes that are not final.
        ASSERT_TRUE(ts::waitUntil([&] { return notes->height() > 0 && form->height() > 0; }));
        EXPECT_LE(form->geometry().bottom(), window.height());
        const QStringList fields{"assetPicker",      "nameField",       "kategoriField", "baikField",
                                 "rusakRinganField", "rusakBeratField", "hilangField",   "notesField"};
        const auto whole = [&](const QString& name) { return bool(ts::notSqueezed(inDialog<QWidget>(name))); };
        // Waits for the layout to settle, with a limit of its own, and then each field is checked
        // singly below. The wait alone could not say which of the eight is squeezed.
        EXPECT_TRUE(ts::waitUntil([&] { return std::all_of(fields.begin(), fields.end(), whole); }, 3000));
        for (const QString& name : fields)
            EXPECT_TRUE(ts::notSqueezed(inDialog<QWidget>(name))) << name.toStdString();
        EXPECT_TRUE(ts::labelsFitOrElide(form));
        ts::saveGrab(&window, QStringLiteral("office_asset_form_%1").arg(size.width()));
        // Closed for the second size as well, so that the next round finds the add button
        // uncovered and no old dialog.
        form->reject();
        ASSERT_TRUE(ts::waitUntil([&] { return !ts::openDialog(&window); }));
    }
}

TEST_F(AssetsTest, TheOfficeSummaryTotalsEveryItemAndSaysSoWhenThereIsNone)
{
    signIn(kOffice);
    // The filled table has to come first, as the deletion for the empty round is not undone.
    for (bool empty : {false, true}) {
        if (empty)
            sql("DELETE FROM office_assets");
        // Built anew in each round and after the deletion, so that it loads what the table holds
        // at that moment.
        OfficeAssetSummaryWidget summary(QStringLiteral("Aset Kantor"));
        summary.resize(420, 400);
        summary.show();
        ASSERT_TRUE(ts::waitUntil([&] { return !summary.isLoading(); }));
        EXPECT_FALSE(summary.error().has_value());
        // For the empty table the "0" is written out, because an SQL sum over no rows is null and
        // not 0. The widget has to turn that case into a number.
        EXPECT_EQ(
            summary.findChild<QWidget*>("officeTotalCard")->property("value").toString(),
            empty ? "0"
                  : sql("SELECT sum(qty_baik + qty_rusak_ringan + qty_rusak_berat + qty_hilang) FROM office_assets"));
        // Leaves out the good units: damaged means lightly or heavily damaged or lost, the same
        // three counts that make a card show its summary.
        EXPECT_EQ(summary.findChild<QWidget*>("officeDamagedCard")->property("value").toString(),
                  empty ? "0" : sql("SELECT sum(qty_rusak_ringan + qty_rusak_berat + qty_hilang) FROM office_assets"));
        // Exactly one of the two is present, the table of items or the line saying that there is
        // none.
        EXPECT_EQ(summary.findChild<QWidget*>("officeAssetNone") != nullptr, empty);
        EXPECT_EQ(summary.findChild<QWidget*>("officeAssetTable") != nullptr, !empty);
        ts::saveGrab(&summary, empty ? QStringLiteral("office_summary_empty") : QStringLiteral("office_summary"));
    }
}

// A failed lookup and a teacher without a class both leave the screen with no class to show. The
// test keeps them apart: the failure must show its reason and a retry, and the retry must open the
// class on the same page.
TEST_F(AssetsTest, AFailedClassLookupShowsItsReasonAndTheRetryOpensTheClass)
{
    // The classes cannot be read: the lookup of the own class fails.
    signIn(kHomeroom);
    sql("REVOKE SELECT ON classes FROM authenticated");
    // Pushed directly and not through openAssets(), because what is awaited here is the page's
    // error and not a screen that has started properly.
    navigator->pushNamed(AppRoutes::waliKelasAssets);
    const QString failure = ts::waitForLoadError(page());
    EXPECT_TRUE(failure.startsWith("Gagal memuat kelas: ")) << failure.toStdString();
    // The failure is not read as a teacher without a class.
    for (QLabel* label : page()->findChildren<QLabel*>("noClassText"))
        EXPECT_FALSE(label->isVisible());
    QWidget* retry = ts::shownRetryButton(page());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(static_cast<QPushButton*>(retry)->text(), "Coba Lagi");
    ts::saveGrab(page(), QStringLiteral("assets_lookup_failed"));

    // The right has to be back before the tap, since the retry runs the same lookup again.
    sql("GRANT SELECT ON classes TO authenticated");
    click(retry);
    auto* screen = qobject_cast<AssetScreen*>(page());
    if (!screen)
        screen = page()->findChild<AssetScreen*>();
    ASSERT_NE(screen, nullptr);
    // The selected class is part of the condition: the lookup has to end with the teacher's class,
    // not merely end.
    ASSERT_TRUE(ts::waitUntil([&] { return !screen->isInitializing() && screen->selectedClass().has_value(); }));
    EXPECT_EQ(screen->appBar()->title(), "Aset " + screen->selectedClass()->name);
    // The error view must be gone once the class is open, and its retry button with it.
    EXPECT_EQ(ts::shownRetryButton(page()), nullptr);
}
