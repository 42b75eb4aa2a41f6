// Money, amount-input and clock helpers, and the shared status colours.
#include "config/constants.h"
#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"
#include "helpers/timezone_helper.h"

#include "platform/clock.h"
#include "platform/services.h"

#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// Calls the formatter directly, without a widget. The cursor goes in at position 1 and must come
// out at the end, so a result that kept the incoming selection would fail in the rows whose shown
// text is not one character long.
TEST(ThousandSeparator, KeepsOnlyDigitsGroupedWithTheCursorAtTheEnd)
{
    // The expected text depends on the digits alone: "1.2345" loses its dot, becomes 12345 and is
    // grouped from the right as "12.345". A minus sign goes the same way as letters and spaces, so
    // "-5 000 Rp" comes out as a positive amount.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"a", ""},                       // a letter into an empty field leaves it empty
        {"1.2345", "12.345"},            // typing 5 after 1.234
        {"1.234.567,89", "123.456.789"}, // pasted: every digit stays, the separators go
        {"1000", "1.000"},               // the "." deleted comes back
        {"999", "999"},
        {"0012345", "0.012.345"}, // leading zeros are grouped like other digits
        {"-5 000 Rp", "5.000"},
    };
    const ThousandSeparatorInputFormatter formatter;
    for (const auto& c : cases) {
        // The old value is left empty, so the result has to come from the new text alone.
        const auto value = formatter.formatEditUpdate({}, {QString::fromUtf8(c.typed), 1, 1});
        EXPECT_EQ(value.text, QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(value.selectionStart, value.text.size()) << c.typed;
        EXPECT_EQ(value.selectionEnd, value.text.size()) << c.typed;
    }
}

TEST(ThousandSeparator, AttachedFieldReformatsWhatTheUserTypes)
{
    QLineEdit field;
    ThousandSeparatorInputFormatter::attach(&field);
    // keyClicks sends one key at a time, so the text is regrouped while it grows and the dots
    // already inserted must not be counted as input. The x leaves no trace between 2 and 3.
    QTest::keyClicks(&field, QStringLiteral("12x34567"));
    EXPECT_EQ(field.text(), "1.234.567");
    field.setCursorPosition(1); // an edit in the middle still leaves the cursor at the end
    QTest::keyClick(&field, Qt::Key_9);
    // Position 1 lies just after the first digit of "1.234.567", so the 9 makes the digits
    // 19234567 and both dots move.
    EXPECT_EQ(field.text(), "19.234.567");
    EXPECT_EQ(field.cursorPosition(), field.text().size());
    EXPECT_EQ(parseFormattedNumber(field.text()), 19234567.0);
}

// Dots and commas are both dropped before the number is read, so there is no decimal part: "12,5"
// is 125 and "1.5" is 15. Text that still isn't a number gives 0, which a caller cannot tell from
// a real zero. "Rp 5.000" is such a case, because letters are not stripped here as they are in the
// input formatter.
TEST(ParseFormattedNumber, RemovesBothSeparatorsAndReadsTheRest)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1.234.567", 1234567}, {"", 0},     {"Rp 5.000", 0}, {"12,5", 125}, {"1.5", 15},
                 {"-1.000", -1000},      {" +7 ", 7}, {"abc", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(parseFormattedNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(WesternIndonesianClock, FollowsUtcPlusSevenWhateverTheDeviceZone)
{
    // 23:30 UTC on Sunday 2025-03-09, seen from a device set to New York time.
    const QDateTime instant(QDate(2025, 3, 9), QTime(23, 30, 42), QTimeZone::utc());
    // The clock holds the instant as New York wall time, 19:30:42 on the 9th. A helper that added
    // seven hours to that reading would get 02:30:42, so the value has to go through UTC first.
    platform::ScopedOverride<platform::ManualClock> clock(instant.toTimeZone(QTimeZone("America/New_York")));
    const QDateTime wib = wibNow();
    // The result is the school's wall time labelled as UTC: 23:30:42 plus seven hours reads
    // 06:30:42. It is therefore not the same instant as the clock's, and comparing it with real
    // timestamps would be seven hours out.
    EXPECT_EQ(wib.timeSpec(), Qt::UTC);
    EXPECT_EQ(wib.date(), QDate(2025, 3, 10)) << "already the next calendar day";
    EXPECT_EQ(wib.time(), QTime(6, 30, 42));
    // The weekday has to come from the shifted date. The UTC and New York dates are both still
    // Sunday the 9th.
    EXPECT_EQ(wibWeekday(), 1) << "Monday";
    EXPECT_EQ(wibNowFormatted(), "06:30:00") << "seconds are written as 00";
}

TEST(AppConstants, StatusColoursAndUnknownKeys)
{
    const auto permissions = AppConstants::permissionStatusColors();
    EXPECT_EQ(permissions.value(QStringLiteral("menunggu")), QColor(0xFF9800));
    EXPECT_EQ(permissions.value(QStringLiteral("tepat_waktu")), QColor(0x4CAF50));
    EXPECT_EQ(permissions.value(QStringLiteral("terlambat")), QColor(0xF44336));
    // Checked with contains, since value on a missing key would just hand back a default colour.
    EXPECT_FALSE(permissions.contains(QStringLiteral("ditolak")));
    const auto books = AppConstants::bookConditionColors();
    EXPECT_EQ(books.value(QStringLiteral("baik")), QColor(0x4CAF50));
    EXPECT_EQ(books.value(QStringLiteral("rusak")), QColor(0xFF9800));
    EXPECT_EQ(books.value(QStringLiteral("hilang")), QColor(0xF44336));

    auto changed = AppConstants::permissionStatusColors();
    changed.insert(QStringLiteral("ditolak"), Qt::black);
    EXPECT_FALSE(AppConstants::permissionStatusColors().contains(QStringLiteral("ditolak")))
        << "a change to one map does not reach the next";
}

} // namespace

#include "config/roles.h"
#include "config/routes.h"

namespace {

TEST(Roles, TableLabelsColoursAndRoutes)
{
    // A new role changes this count and also needs a row in the dashboards table below.
    EXPECT_EQ(Roles::all().size(), 13);
    const struct {
        const char* key;
        const char* label;
        QRgb color;
        const char* route; // none for a key that is not a role
    } cases[] = {
        {"tata_usaha", "Tata Usaha", 0xFFC107, "/tata-usaha/dashboard"},
        {"musrif", "Musrif/Musrifah", 0x009688, "/musrif/dashboard"},
        {"kepala_madrasah", "Kepala Madrasah", 0x673AB7, "/kepala-madrasah/dashboard"},
        {"Admin", "Admin", 0x9E9E9E, nullptr}, // compared exactly: not the "admin" key
        {"", "", 0x9E9E9E, nullptr},
        {"operator", "operator", 0x9E9E9E, nullptr},
        {"/login", "/login", 0x9E9E9E, nullptr}, // a route name is no role either
    };
    // For a key that is no role, the label falls back to the key itself and the colour to grey
    // 0x9E9E9E, so a screen still has something to show. Only the route reports that the role is
    // unknown.
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(Roles::label(key), QString::fromLatin1(c.label)) << c.key;
        EXPECT_EQ(Roles::color(key), QColor(c.color)) << c.key;
        // A null route in the table becomes nullopt, which keeps "no route" distinct from an empty
        // route string.
        EXPECT_EQ(Roles::routeForRole(key), c.route ? std::optional(QString::fromLatin1(c.route)) : std::nullopt)
            << c.key;
    }

    // Every role leads to its own dashboard constant, the one the route table is built with.
    const std::pair<const char*, const QString&> dashboards[] = {
        {"admin", AppRoutes::adminDashboard},
        {"wali_kelas", AppRoutes::waliKelasDashboard},
        {"kepala_madrasah", AppRoutes::kepalaMadrasahDashboard},
        {"musrif", AppRoutes::musrifDashboard},
        {"guru_mapel", AppRoutes::guruMapelDashboard},
        {"kurikulum", AppRoutes::kurikulumDashboard},
        {"piket", AppRoutes::piketDashboard},
        {"bk", AppRoutes::bkDashboard},
        {"yayasan", AppRoutes::yayasanDashboard},
        {"kepala_asrama", AppRoutes::kepalaAsramaDashboard},
        {"kesiswaan", AppRoutes::kesiswaanDashboard},
        {"tata_usaha", AppRoutes::tataUsahaDashboard},
        {"bendahara", AppRoutes::bendaharaDashboard},
    };
    // Together with the distinct count below, this shows that no role is left out: thirteen rows
    // with thirteen different routes must name thirteen different keys.
    EXPECT_EQ(std::size(dashboards), size_t(Roles::all().size()));
    QSet<QString> distinct;
    for (const auto& [key, route] : dashboards) {
        EXPECT_EQ(Roles::routeForRole(QString::fromLatin1(key)), std::optional(route)) << key;
        distinct << route;
    }
    EXPECT_EQ(distinct.size(), Roles::all().size()) << "no two roles share a dashboard";
    // Every dashboard route is the key with dashes, under its own folder.
    for (const RoleInfo& role : Roles::all())
        EXPECT_EQ(role.dashboardRoute, QLatin1Char('/') + QString(role.key).replace(QLatin1Char('_'), QLatin1Char('-'))
                                           + QStringLiteral("/dashboard"));
}

} // namespace
