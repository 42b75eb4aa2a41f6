// The treasurer's records, the fee calendar, the fee rule and the money forms as tables of cases:
// what each record reads from a row (null defaults, type errors), what it writes, the calendar
// both ways, the fee rule, the bounded discount, the three ways money is shown and decimals with
// the Indonesian comma.
#include "helpers/decimal_text.h"
#include "helpers/fee_calendar.h"
#include "helpers/format_helpers.h"
#include "models/row_reader.h"
#include "models/spp_models.h"
#include "screens/bendahara/ledger_entries.h"
#include "services/bendahara_service.h"
#include "widgets/record_colors.h"
#include "widgets/resizable_table.h"

#include "platform/services.h"
#include "platform/settings_store.h"

#include "support/time_zone.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// A literal that isn't valid JSON yields an empty object instead of an error, so a typo in a row
// surfaces through the expectations on the record read from it.
QJsonObject jsonRow(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(FeeCalendar, MapsDatesToAcademicYearsAndFeeMonthsBothWays)
{
    // The year turns over between 30 June and 1 July, not at New Year: 31 December 2025 and 1
    // January 2026 both belong to the year that starts in 2025.
    const struct {
        QDate date;
        int startYear;
    } years[] = {
        {QDate(2026, 3, 15), 2025},  {QDate(2026, 6, 30), 2025}, {QDate(2026, 7, 1), 2026},
        {QDate(2025, 12, 31), 2025}, {QDate(2026, 1, 1), 2025},
    };
    for (const auto& c : years) {
        EXPECT_EQ(academicStartYear(c.date), c.startYear) << c.date.toString().toStdString();
        // Noon keeps the moment well inside its day, so the current-year look-up must agree with
        // the plain date look-up.
        EXPECT_EQ(BendaharaService::getCurrentAcademicYear(QDateTime(c.date, QTime(12, 0))), c.startYear);
    }
    const char* names[] = {"Jul", "Ags", "Sep", "Okt", "Nov", "Des", "Jan", "Feb", "Mar", "Apr", "Mei", "Jun"};
    // Fee months count from July: 1 is July (calendar month 7), 6 is December (12), 7 is January
    // (1) and 12 is June (6). The formulas below restate that independently of the helpers, and
    // the reverse mapping has to give back the same m.
    for (int m = 1; m <= 12; ++m) {
        const int calendarMonth = calendarMonthOfFeeMonth(m);
        EXPECT_EQ(calendarMonth, m <= 6 ? m + 6 : m - 6);
        EXPECT_EQ(feeMonthOfCalendarMonth(calendarMonth), m);
        EXPECT_EQ(feeMonthShortName(m), QString::fromLatin1(names[m - 1]));
        // The first six fee months fall in the start year and the other six in the next, so for
        // 2025 month 6 is December 2025 and month 7 is January 2026.
        EXPECT_EQ(calendarYearForMonth(2025, m), m <= 6 ? 2025 : 2026);
        EXPECT_EQ(feeMonthDueDate(2025, m), QDate(calendarYearForMonth(2025, m), calendarMonth, 1));
    }
    // Posting falls on the 10th, while the due date checked above is the 1st of the same month.
    // Months 6 and 7 sit on either side of the change of calendar year.
    EXPECT_EQ(feePostingDate(2025, 1), QDate(2025, 7, 10));
    EXPECT_EQ(feePostingDate(2025, 6), QDate(2025, 12, 10));
    EXPECT_EQ(feePostingDate(2025, 7), QDate(2026, 1, 10));
    EXPECT_EQ(feeMonthLabel(2025, 6), "Des 2025");
    EXPECT_EQ(feeMonthLabel(2025, 7), "Jan 2026");
}

TEST(FeeRecords, ReadNullDefaultsAndRefuseMistypedRows)
{
    // A null flag reads as false and a null timestamp as no value, so a payment row with nothing
    // filled in counts as unpaid and unlocked.
    const SppPaymentModel payment = SppPaymentModel::fromMap(jsonRow(
        R"({"id":"p","student_id":"s","year":2025,"month":3,"amount":150000,"paid":null,"locked":null,"paid_at":null})"));
    EXPECT_FALSE(payment.paid);
    EXPECT_FALSE(payment.locked);
    EXPECT_FALSE(payment.paidAt);
    const SppPaymentModel paid = SppPaymentModel::fromMap(jsonRow(
        R"({"id":"p","student_id":"s","year":2025,"month":3,"amount":150000,"paid":true,"locked":true,
            "paid_at":"2025-09-10T03:00:00+00:00"})"));
    // Compared in UTC, so the result doesn't depend on the zone of the machine running the test.
    EXPECT_EQ(paid.paidAt->toUTC(), QDateTime(QDate(2025, 9, 10), QTime(3, 0), Qt::UTC));

    // Null goes the other way here than for paid and locked: a scholarship with no active flag
    // counts as active. The source key is absent from the row altogether and reads as no value.
    const SppScholarshipModel scholarship = SppScholarshipModel::fromMap(
        jsonRow(R"({"id":"b","student_id":"s","type":"nominal","value":50000,"active":null})"));
    EXPECT_TRUE(scholarship.active);
    EXPECT_FALSE(scholarship.source);

    // A missing quantity means one, so the row's amount still counts once; zero would wipe it out
    // of a total.
    const BendaharaTransactionModel nullQty = BendaharaTransactionModel::fromMap(
        jsonRow(R"({"id":"t","type":"masuk","category":"setoran","amount":100,"qty":null,"tx_date":"2025-07-10"})"));
    EXPECT_EQ(nullQty.qty, 1);
    // A fractional quantity is cut, not rounded: 2.9 becomes 2 and the total is 2 × 250.5 = 501.
    // Rounding to 3 would give 751.5.
    const BendaharaTransactionModel realQty = BendaharaTransactionModel::fromMap(
        jsonRow(R"({"id":"t","type":"keluar","category":"gaji","amount":250.5,"qty":2.9,"tx_date":"2025-07-10"})"));
    EXPECT_EQ(realQty.qty, 2);
    EXPECT_DOUBLE_EQ(realQty.total(), 501.0);

    const SppSettingModel setting =
        SppSettingModel::fromMap(jsonRow(R"({"id":"x","grade":7,"amount":150000.0,"updated_at":null})"));
    EXPECT_EQ(setting.grade, 7);

    // Each row fails its whole read.
    const char* broken[] = {
        R"({"id":"t","type":"masuk","category":"spp","amount":100})",                          // no tx_date
        R"({"id":"t","type":"masuk","category":"spp","amount":"100","tx_date":"2025-07-10"})", // text amount
        R"({"id":"t","type":"masuk","category":"spp","amount":100,"tx_date":"kemarin"})",
    };
    // None of these may fall back to a default: a lost date or amount would otherwise slip into
    // the ledger as a plausible entry.
    for (const char* row : broken)
        EXPECT_THROW(BendaharaTransactionModel::fromMap(jsonRow(row)), RowFormatException) << row;
    // A null paid_at is accepted above, but one that is present and unreadable must throw, or a
    // damaged timestamp would pass for an unpaid month.
    EXPECT_THROW(SppPaymentModel::fromMap(jsonRow(R"({"id":"p","student_id":"s","year":2025,"month":3,"amount":0,
                                                      "paid_at":"bukan waktu"})")),
                 RowFormatException);
    // Numeric text isn't converted: "7" is refused where 7 is read.
    EXPECT_THROW(SppSettingModel::fromMap(jsonRow(R"({"id":"x","grade":"7","amount":1})")), RowFormatException);
}

TEST(FeeRecords, WriteExactlyTheirColumnsWithTheLocalDate)
{
    // The id is set here so that its absence from the written keys proves something.
    SppScholarshipModel s;
    s.id = QStringLiteral("kept-out");
    s.studentId = QStringLiteral("s1");
    s.type = QStringLiteral("persen");
    s.value = 25;
    const QJsonObject scholarship = s.toMap();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Unset optional
    // fields stay in the map as explicit nulls instead of being dropped, as the source and note
    // checks show.
    EXPECT_EQ(scholarship.keys(),
              QStringList({"active", "created_by", "note", "source", "student_id", "type", "value"}));
    EXPECT_TRUE(scholarship.value("source").isNull());
    EXPECT_TRUE(scholarship.value("note").isNull());

    // 23:30 on 31 December in a zone behind UTC is already 1 January in UTC.
    testing_support::ScopedTimeZone zone("America/Sao_Paulo");
    BendaharaTransactionModel t;
    t.type = QStringLiteral("keluar");
    t.category = QStringLiteral("gaji");
    t.amount = 500000;
    t.qty = 1;
    // Built as local time after the zone is set. At three hours behind UTC this is 02:30 on 1
    // January, so a conversion to UTC before taking the date would write 2026-01-01.
    t.txDate = QDateTime(QDate(2025, 12, 31), QTime(23, 30));
    const QJsonObject entry = t.toMap();
    EXPECT_EQ(entry.value("tx_date").toString(), "2025-12-31");
    EXPECT_EQ(entry.keys(),
              QStringList({"amount", "category", "created_by", "note", "qty", "tx_date", "type", "with_who"}));
}

TEST(FeeRecords, CategoriesHaveTheirLabelsAndTheFeeCategoriesAreNotForManualEntries)
{
    EXPECT_EQ(ledgerCategoryLabel("setoran"), "Setoran SPP");
    EXPECT_EQ(ledgerCategoryLabel("spp_beasiswa"), "SPP Beasiswa");
    EXPECT_EQ(ledgerCategoryLabel("koperasi"), "Pendapatan Koperasi");
    // A category with no label of its own is shown as it is; this is how free-text categories
    // typed into the form keep their name.
    EXPECT_EQ(ledgerCategoryLabel("Konsumsi"), "Konsumsi");
    QStringList manual;
    for (const LedgerCategory& c : manualLedgerCategories())
        manual << QString::fromLatin1(c.key);
    // The order is checked too, not just the membership. "spp" and "spp_beasiswa" are absent,
    // while "setoran" stays although its label mentions SPP.
    EXPECT_EQ(manual, QStringList({"setoran", "koperasi", "serah_terima", "sumbangan", "gaji", "kebersihan", "kegiatan",
                                   "pemeliharaan", "lainnya"}));
    EXPECT_NE(ledgerTypeColor("masuk"), ledgerTypeColor("keluar"));
}

TEST(FeeRule, TakesTheClassFeeThenTheGradePriceThenTheMeanAndBoundsTheDiscount)
{
    const QMap<int, double> prices{{7, 100000}, {8, 150000}};
    const auto klass = [](std::optional<int> grade, std::optional<double> own) {
        ClassModel c;
        c.grade = grade;
        c.sppAmount = own;
        return c;
    };
    // A class fee of 0 is a real fee and wins over the grade price; an unset one falls through. A
    // class with no grade, or with a grade that has no price (12), gets the mean, (100000 +
    // 150000) / 2 = 125000. With no prices at all the result is 0, not a division by zero.
    const struct {
        ClassModel klass;
        QMap<int, double> prices;
        double fee;
    } fees[] = {
        {klass(7, 0.0), prices, 0},
        {klass(7, 90000.0), prices, 90000},
        {klass(8, std::nullopt), prices, 150000},
        {klass(std::nullopt, std::nullopt), prices, 125000},
        {klass(12, std::nullopt), prices, 125000},
        {klass(7, std::nullopt), {}, 0},
    };
    for (const auto& c : fees)
        EXPECT_DOUBLE_EQ(BendaharaService::effectiveSpp(c.klass, c.prices), c.fee);

    const auto scholarship = [](const char* type, double value, bool active) {
        SppScholarshipModel s;
        s.type = QString::fromLatin1(type);
        s.value = value;
        s.active = active;
        return s;
    };
    // The discount never exceeds the fee: 200000 off 150000 gives 150000, and 101 percent (151500)
    // is cut to the same. An inactive scholarship gives 0, and a type other than "persen", such as
    // "beasiswa", is taken as a fixed amount.
    const struct {
        SppScholarshipModel scholarship;
        double fee;
        double discount;
    } discounts[] = {
        {scholarship("persen", 50, false), 150000, 0},          {scholarship("persen", 50, true), 150000, 75000},
        {scholarship("nominal", 50000, true), 150000, 50000},   {scholarship("nominal", 150000, true), 150000, 150000},
        {scholarship("nominal", 200000, true), 150000, 150000}, {scholarship("persen", 101, true), 150000, 150000},
        {scholarship("beasiswa", 30000, true), 150000, 30000},  {scholarship("nominal", 50000, true), 0, 0},
    };
    for (const auto& c : discounts)
        EXPECT_DOUBLE_EQ(BendaharaService::scholarshipDiscount(c.scholarship, c.fee), c.discount)
            << c.scholarship.type.toStdString() << " " << c.scholarship.value;
}

TEST(DecimalText, ReadsAndWritesTheIndonesianComma)
{
    // The dot groups thousands and nothing else, so "1.250" is 1250 while "2.5" and "12.34.567"
    // are refused for groups that aren't three digits long. Refused text gives no value, which
    // callers can tell apart from a typed zero.
    const struct {
        const char* typed;
        std::optional<double> value;
    } reads[] = {
        {"2,5", 2.5},          {"1,5", 1.5},         {" 12 ", 12},          {"1.250", 1250},
        {"1.250,75", 1250.75}, {"0,125", 0.125},     {"2.5", std::nullopt}, {"1,2,3", std::nullopt},
        {",5", std::nullopt},  {"-1", std::nullopt}, {"", std::nullopt},    {"12.34.567", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& r : reads)
        EXPECT_EQ(parseDecimalText(QString::fromLatin1(r.typed)), r.value) << r.typed;
    // The second number is the most decimals shown, not a fixed count: 12 at three decimals stays
    // "12" and 0.0004 becomes "0". An exact half rounds away from zero, as 0.125 at two decimals
    // gives "0,13".
    const struct {
        double value;
        int decimals;
        const char* text;
    } writes[] = {
        {2.5, 3, "2,5"},     {1250.75, 3, "1.250,75"}, {12, 3, "12"},     {0.125, 2, "0,13"},
        {1.0 / 3, 1, "0,3"}, {0.0004, 3, "0"},         {-1.5, 1, "-1,5"}, {1500000, 0, "1.500.000"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(decimalText(w.value, w.decimals), QString::fromLatin1(w.text)) << w.value;
}

TEST(MoneyForms, CutRoundAndGroupAsEachScreenShowsThem)
{
    // Dotted cuts toward zero and puts a space after Rp; DottedRounded rounds halves away from
    // zero and has no space. So 149999.5 shows as 149.999 or 150.000, and -0.5 as a zero without a
    // minus sign or as -1.
    const struct {
        double amount;
        const char* cut;
        const char* rounded;
    } cases[] = {
        {1500000.75, "Rp 1.500.000", "Rp1.500.001"},
        {-250000, "Rp -250.000", "Rp-250.000"},
        {149999.5, "Rp 149.999", "Rp150.000"},
        {0, "Rp 0", "Rp0"},
        {999.4, "Rp 999", "Rp999"},
        {-0.5, "Rp 0", "Rp-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatMoney(c.amount, MoneyForm::Dotted), QString::fromLatin1(c.cut)) << c.amount;
        EXPECT_EQ(formatMoney(c.amount, MoneyForm::DottedRounded), QString::fromLatin1(c.rounded)) << c.amount;
    }
    EXPECT_EQ(formatMoney(50000, MoneyForm::Comma), "Rp50,000");
    EXPECT_EQ(formatMoney(1250000, MoneyForm::Comma), "Rp1,250,000");
    EXPECT_EQ(groupThousandsDot(1250000), "1.250.000");
}

} // namespace

namespace {

// The date and quantity keep the model's defaults, so rows built here differ in neither, and the
// balances expected below follow from their order in the list.
BendaharaTransactionModel ledgerRow(const char* type, double amount, const char* category = "setoran",
                                    std::optional<QString> note = std::nullopt)
{
    BendaharaTransactionModel t;
    t.type = QString::fromLatin1(type);
    t.amount = amount;
    t.category = QString::fromLatin1(category);
    t.note = note;
    return t;
}

TEST(LedgerRules, TitlesCountNumberedLinesAndBalancesRunFromTheOldestRow)
{
    // The suffix appears from two numbered lines up; the "Total" line and the indented amounts
    // don't count. In the last row, "12.5" and an indented "1." must not add up to two items.
    const struct {
        BendaharaTransactionModel row;
        const char* title;
    } titles[] = {
        {ledgerRow("keluar", 1, "gaji",
                   "1. Gaji: Rp 1.500.000\n2. Kebersihan: 3 × Rp 50.000 = Rp 150.000\nTotal: Rp 1.650.000"),
         "Gaji (2 rincian)"},
        {ledgerRow("keluar", 1, "gaji", "1. Gaji: Rp 1.500.000\nTotal: Rp 1.500.000"), "Gaji"},
        {ledgerRow("masuk", 1, "spp", "PEMBAYARAN SPP — JAN 2026\n1. Ani\n   Rp0\n2. Budi\n   Rp150.000\n"),
         "SPP (2 rincian)"},
        {ledgerRow("masuk", 1, "Konsumsi"), "Konsumsi"},
        {ledgerRow("masuk", 1, "koperasi", "12.5 bukan nomor\n 1. juga bukan"), "Pendapatan Koperasi"},
    };
    for (const auto& c : titles)
        EXPECT_EQ(ledgerTitle(c.row), QString::fromUtf8(c.title));

    // Rows come newest first and the sum starts from the last: 100000, then 600000 after the
    // 500000 income, then 400000 after the 200000 expense. Results are given in the order of the
    // rows, so the first one is the current balance.
    const QList<BendaharaTransactionModel> rows{ledgerRow("keluar", 200000), ledgerRow("masuk", 500000),
                                                ledgerRow("masuk", 100000)};
    EXPECT_EQ(ledgerRunningBalances(rows), QList<double>({400000, 600000, 100000}));
    // The balance isn't floored at zero.
    EXPECT_EQ(ledgerRunningBalances({ledgerRow("keluar", 200000)}), QList<double>({-200000}));
}

TEST(LedgerRules, AFormOfSeveralItemsIsWrittenAsOneNote)
{
    // A quantity of 1 is written as the bare price, a larger one as a multiplication. The total
    // sums the products, 1.500.000 + 3 × 50.000 = 1.650.000, and the remark is trimmed and put
    // last after a dash.
    LedgerFormItem salary{.key = "gaji", .unitText = "1.500.000", .qtyText = "1"};
    LedgerFormItem cleaning{.key = "kebersihan", .unitText = "50.000", .qtyText = "3"};
    EXPECT_EQ(ledgerFormNote({salary, cleaning}, "  Bulan Maret "),
              "1. Gaji: Rp 1.500.000\n2. Kebersihan: 3 × Rp 50.000 = Rp 150.000\nTotal: Rp 1.650.000\n— Bulan Maret");
    // An empty quantity and "0" both count as 1, and spaces around a number are ignored. For
    // "__lainnya__" the trimmed custom text becomes the category, or "lainnya" when it is blank.
    // With an empty remark the note ends at the total, with no dash line.
    const struct {
        LedgerFormItem item;
        const char* category;
        int qty;
        const char* note;
    } items[] = {
        {{.key = "__lainnya__", .unitText = "10.000", .qtyText = "", .customText = "  "},
         "lainnya",
         1,
         "1. Lainnya: Rp 10.000\nTotal: Rp 10.000"},
        {{.key = "__lainnya__", .unitText = "10.000", .qtyText = "0", .customText = " Konsumsi "},
         "Konsumsi",
         1,
         "1. Konsumsi: Rp 10.000\nTotal: Rp 10.000"},
        {{.key = "sumbangan", .unitText = "2.500", .qtyText = " 4 "},
         "sumbangan",
         4,
         "1. Sumbangan: 4 × Rp 2.500 = Rp 10.000\nTotal: Rp 10.000"},
    };
    for (const auto& c : items) {
        EXPECT_EQ(c.item.effectiveCategory(), QString::fromUtf8(c.category));
        EXPECT_EQ(c.item.qty(), c.qty);
        EXPECT_EQ(ledgerFormNote({c.item}, QString()), QString::fromUtf8(c.note));
    }
}

} // namespace

namespace {

TEST(ResizableColumns, ReadStoredWidthsOnlyWhenEveryColumnHasOneAndClampDrags)
{
    // Exactly three usable widths must remain. An unreadable part is skipped, so "20,x,60,55"
    // still passes, whereas a zero width or a count of two or four has the whole string refused.
    const struct {
        const char* stored;
        bool used;
    } stored[] = {{"20,60,55", true},     {"abc", false},         {"20,0,55", false},  {"20,60", false},
                  {"20,60,55,10", false}, {"20, 60.4 ,55", true}, {"20,x,60,55", true}};
    for (const auto& c : stored)
        EXPECT_EQ(ResizableTable::parseWidths(QString::fromLatin1(c.stored), 3).has_value(), c.used) << c.stored;
    EXPECT_EQ(ResizableTable::formatWidths({20, 60.4, 54.6}), "20,60,55");

    // Set up before either table, so that both share this in-memory store, which starts with no
    // widths.
    platform::ScopedOverride<platform::MemorySettingsStore> settings;
    using A = ResizableTable::Alignments;
    const QList<ResizableTable::Column> columns{
        {"No", 20, A::center}, {"Nama", 100, A::left}, {"Saldo", 110, A::right}};
    ResizableTable table(QStringLiteral("test_col_widths"), columns);
    table.addHeader();
    // With nothing stored under this key, the widths stay at the columns' own defaults.
    table.loadWidths();
    EXPECT_EQ(table.widths(), QList<double>({20, 100, 110}));
    table.beginDrag(0);
    EXPECT_EQ(table.activeDivider(), 0);
    // The drag is clamped at the lower bound of 8, and only the column left of the divider
    // changes; its neighbours keep their widths instead of absorbing the difference.
    table.dragBy(0, -1000);
    EXPECT_EQ(table.widths(), QList<double>({8, 100, 110}));
    // 8 + 1000 passes the upper bound, so the column stops at 400.
    table.dragBy(0, 1000);
    table.dragBy(1, 12.6);
    table.endDrag();
    EXPECT_FALSE(table.activeDivider().has_value());
    // The live table keeps the fraction, 100 + 12.6 = 112.6, while the stored text holds whole
    // numbers.
    EXPECT_EQ(table.widths(), QList<double>({400, 112.6, 110}));
    EXPECT_EQ(settings->getString("test_col_widths"), QStringLiteral("400,113,110"));
    // A second table with the same key stands for reopening the screen: it takes the stored 113,
    // not 112.6, so a fraction is lost once between sessions.
    ResizableTable reopened(QStringLiteral("test_col_widths"), columns);
    reopened.loadWidths();
    EXPECT_EQ(reopened.widths(), QList<double>({400, 113, 110}));
}

} // namespace
