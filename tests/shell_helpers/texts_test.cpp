// The texts a user reads: Indonesian dates and money in the forms the screens write, failure texts
// without the database's or the network's English, the school's clock on a computer set to another
// zone, and a debug log that is quiet unless asked for.
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/log_categories.h"
#include "helpers/timezone_helper.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "supabase/supabase_exception.h"
#include "support/time_zone.h"
#include "xlsx/reader.h"

#include <QLoggingCategory>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(IndonesianFormats, DatesUseIndonesianNamesInThePatternsTheScreensWrite)
{
    const QDate day(2026, 12, 17); // a Thursday
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"dd MMM yyyy", "17 Des 2026"},                   // the class cash book's entries
        {"MMMM yyyy", "Desember 2026"},                   // the attendance recap, the monthly message
        {"dddd, d MMMM yyyy", "Kamis, 17 Desember 2026"}, // the date cards
        {"dddd, dd MMM yyyy", "Kamis, 17 Des 2026"},
        {"d MMM", "17 Des"},
        {"yyyy-MM-dd", "2026-12-17"}, // digits only: as without a locale
        {"dd/MM/yyyy", "17/12/2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(day, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
    EXPECT_EQ(formatDate(QDate(2026, 5, 1), QStringLiteral("MMM")), QStringLiteral("Mei"));
    EXPECT_EQ(formatDate(QDate(2026, 8, 1), QStringLiteral("MMMM")), QStringLiteral("Agustus"));
    EXPECT_EQ(formatDate(QDate(), QStringLiteral("dd MMM yyyy")), QString());
    EXPECT_EQ(indonesianMonthName(1), QStringLiteral("Januari"));
    EXPECT_EQ(indonesianMonthName(12), QStringLiteral("Desember"));
    EXPECT_EQ(indonesianMonthName(13), QString());
}

TEST(IndonesianFormats, MoneyKeepsEachScreensForm)
{
    const struct {
        double amount;
        MoneyForm form;
        const char* expected;
    } cases[] = {
        {25000, MoneyForm::Comma, "Rp25,000"}, // the class cash book
        {1500000, MoneyForm::Comma, "Rp1,500,000"},
        {950, MoneyForm::Comma, "Rp950"},
        {0, MoneyForm::Comma, "Rp0"},
        {-10000, MoneyForm::Comma, "Rp-10,000"},
        {25000, MoneyForm::SpacedComma, "Rp 25,000"},       // the class cash and overall reports
        {217395000.9, MoneyForm::Dotted, "Rp 217.395.000"}, // the treasurer's screens: cut toward zero
        {-1500.9, MoneyForm::Dotted, "Rp -1.500"},
        {0, MoneyForm::Dotted, "Rp 0"},
        {149999.5, MoneyForm::DottedRounded, "Rp150.000"},  // the fee sheets: half away from zero
        {-1499.6, MoneyForm::DottedSignFirst, "-Rp 1.500"}, // the budget screens
        {1000000, MoneyForm::DottedSignFirst, "Rp 1.000.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMoney(c.amount, c.form), QString::fromUtf8(c.expected)) << c.amount;
}

// A REST error as the hosted service sends it.
supabase::PostgrestException rest(const char* code, const char* message, const char* details = "", int status = 409)
{
    return supabase::PostgrestException(QString::fromUtf8(message), QString::fromLatin1(code),
                                        QString::fromUtf8(details), {}, status);
}

TEST(FailureTexts, TheDatabasesOwnWordingBecomesASentenceAndTheSystemsOwnStays)
{
    const struct {
        supabase::PostgrestException error;
        const char* shown;
    } cases[] = {
        {rest("23505", "duplicate key value violates unique constraint \"classes_name_key\"",
              "Key (name)=(7A) already exists."),
         "Data yang sama sudah tersimpan."},
        {rest("23503",
              "update or delete on table \"classes\" violates foreign key constraint \"students_class_id_fkey\""),
         "Data ini masih dipakai oleh data lain, sehingga tidak dapat dihapus atau diubah."},
        {rest("23503",
              "insert or update on table \"students\" violates foreign key constraint \"students_class_id_fkey\""),
         "Data yang dirujuk tidak ditemukan; mungkin sudah dihapus."},
        {rest("23514", "new row for relation \"app_credentials_store\" violates check constraint \"x_check\""),
         "Isian tidak memenuhi aturan data."},
        {rest("23502", "null value in column \"full_name\" of relation \"students\" violates not-null constraint"),
         "Ada isian wajib yang masih kosong."},
        {rest("42501", "new row violates row-level security policy for table \"rooms\"", "", 403),
         "Anda tidak memiliki akses untuk melakukan tindakan ini."},
        {rest("42501", "permission denied for table users", "", 403),
         "Anda tidak memiliki akses untuk melakukan tindakan ini."},
        {rest("22P02", "invalid input syntax for type uuid: \"abc\"", "", 400), "Format isian tidak valid."},
        {rest("PGRST116", "JSON object requested, multiple (or no) rows returned", "The result contains 0 rows", 406),
         "Data yang dicari tidak ditemukan."},
        {rest("PGRST202", "Could not find the function public.f(p) in the schema cache", "", 404),
         "Server belum mendukung permintaan ini; basis data mungkin belum diperbarui."},
        {rest("PGRST301", "JWT expired", "", 401), "Sesi login telah berakhir. Silakan masuk kembali."},
        {rest("", "HTTP 503", "", 503), "Server sedang mengalami gangguan. Coba lagi beberapa saat lagi."},
        {rest("", "<html><body>502 Bad Gateway</body></html>", "", 502),
         "Server sedang mengalami gangguan. Coba lagi beberapa saat lagi."},
        // Raised by the system's own procedures, with the same codes: left as they are.
        {rest("42501", "Akses ditolak: rapor sudah dikunci", "", 403), "Akses ditolak: rapor sudah dikunci"},
        {rest("23514", "Tanggal kembali tidak boleh sebelum tanggal mulai skorsing"),
         "Tanggal kembali tidak boleh sebelum tanggal mulai skorsing"},
        {rest("P0001", "Kelas penuh", "", 400), "Kelas penuh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.shown)) << c.error.backendMessage().toStdString();
        EXPECT_STREQ(c.error.what(), c.shown);
        EXPECT_EQ(failureText(c.error), QString::fromUtf8(c.shown));
    }
    // The backend's words stay at hand for code that looks for a constraint's name.
    EXPECT_TRUE(cases[0].error.backendMessage().contains(QStringLiteral("classes_name_key")));
    EXPECT_EQ(cases[0].error.code(), QStringLiteral("23505"));
}

TEST(FailureTexts, EveryKindOfFailureReadsWithOnePrefix)
{
    // A screen line with a prefix of its own ("Gagal menyimpan: " + failureText) reads the reason's
    // own words after it; a line without one (failureMessage) keeps the service's prefix, never
    // none; what() stays the services' "Exception: " form for whoever logs it.
    const supabase::PostgrestException refused(QStringLiteral("Kelas tidak ada"), QStringLiteral("P0001"), QString(),
                                               QString(), 400);
    const supabase::StorageException missing(QStringLiteral("Object not found"), 404, QStringLiteral("not_found"));
    const supabase::NetworkException unreachable(QStringLiteral("Tidak dapat terhubung"),
                                                 QStringLiteral("Connection refused"), false);
    const AppException processed(QStringLiteral("Gagal memproses: "), QStringLiteral("kelas tidak ada"));
    const AppException sentence(QStringLiteral("Gagal menghapus anggaran. "),
                                QStringLiteral("Pastikan Anda memiliki akses."));
    const AppException nested(QStringLiteral("Gagal menyimpan: "), failureText(processed));
    const RowGoneException gone(QStringLiteral("Gagal mengubah data: "),
                                QStringLiteral("izin ini sudah dihapus pengguna lain"));
    const xlsx::ReadError notAWorkbook(QStringLiteral("not a zip package"));
    const platform::FilePickerError unreadable(QStringLiteral("File data.xlsx tidak dapat dibaca."));
    const std::runtime_error plain("Berkas tidak dapat dibuka: a.xlsx");
    const QString workbookText = QStringLiteral(
        "File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");
    const struct {
        const char* kind;
        const std::exception& failure;
        QString line;  // after the screen's "Gagal menyimpan: "
        QString alone; // shown by itself
    } cases[] = {
        {"service, with its prefix", processed, "Gagal menyimpan: kelas tidak ada", "Gagal memproses: kelas tidak ada"},
        {"service, two sentences", sentence, "Gagal menyimpan: Pastikan Anda memiliki akses.",
         "Gagal menghapus anggaran. Pastikan Anda memiliki akses."},
        {"state over a service", nested, "Gagal menyimpan: kelas tidak ada", "Gagal menyimpan: kelas tidak ada"},
        {"row gone", gone, "Gagal menyimpan: izin ini sudah dihapus pengguna lain",
         "Gagal mengubah data: izin ini sudah dihapus pengguna lain"},
        {"backend refusal", refused, "Gagal menyimpan: Kelas tidak ada", "Kelas tidak ada"},
        {"storage", missing, "Gagal menyimpan: Berkas tidak ditemukan di penyimpanan.",
         "Berkas tidak ditemukan di penyimpanan."},
        {"network", unreachable, "Gagal menyimpan: Tidak dapat terhubung", "Tidak dapat terhubung"},
        {"xlsx", notAWorkbook, "Gagal menyimpan: " + workbookText, workbookText},
        {"file picker", unreadable, "Gagal menyimpan: File data.xlsx tidak dapat dibaca.",
         "File data.xlsx tidak dapat dibaca."},
        {"plain", plain, "Gagal menyimpan: Berkas tidak dapat dibuka: a.xlsx", "Berkas tidak dapat dibuka: a.xlsx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QStringLiteral("Gagal menyimpan: ") + failureText(c.failure), c.line) << c.kind;
        EXPECT_EQ(failureLine(QStringLiteral("Gagal menyimpan: "), c.failure), c.line) << c.kind;
        EXPECT_EQ(failureMessage(c.failure), c.alone) << c.kind;
        EXPECT_EQ(failureLine(QString(), c.failure), c.alone) << c.kind;
        // Kept to be shown later, a failure reads the same in both forms.
        const AppException kept = keptFailure(c.failure);
        EXPECT_EQ(failureText(kept), failureText(c.failure)) << c.kind;
        EXPECT_EQ(failureMessage(kept), c.alone) << c.kind;
    }
    EXPECT_STREQ(processed.what(), "Exception: Gagal memproses: kelas tidak ada");
    EXPECT_EQ(processed.message(), QStringLiteral("Gagal memproses: kelas tidak ada"));
    EXPECT_STREQ(gone.what(), "Exception: Gagal mengubah data: izin ini sudah dihapus pengguna lain");
    EXPECT_EQ(unreachable.backendMessage(), QStringLiteral("Connection refused"));
    EXPECT_EQ(supabase::clientShutDown().backendMessage(), QStringLiteral("The backend client has been shut down"));
    EXPECT_FALSE(supabase::clientShutDown().message().contains(QStringLiteral("shut down")));
}

TEST(SchoolClock, ShowsAndTakesWesternIndonesianTimeOnAComputerInAnotherZone)
{
    testing_support::ScopedTimeZone newYork("America/New_York");
    // 23:30 UTC on 2026-12-16 is 06:30 on the 17th at the school and 18:30 on the 16th in New York.
    const QDateTime instant(QDate(2026, 12, 16), QTime(23, 30), QTimeZone::utc());
    platform::ScopedOverride<platform::ManualClock> clock(instant.toTimeZone(QTimeZone("America/New_York")));
    ASSERT_EQ(platform::Services::clock().now().time(), QTime(18, 30)) << "the computer's own clock";

    const QDateTime school = wibCurrentDateTime();
    EXPECT_EQ(school, instant) << "the same instant";
    EXPECT_EQ(school.date(), QDate(2026, 12, 17));
    EXPECT_EQ(school.time(), QTime(6, 30));
    EXPECT_EQ(formatDateTime(school, QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("17/12/2026 06:30"));
    EXPECT_EQ(school.toString(Qt::ISODate), QStringLiteral("2026-12-17T06:30:00+07:00"));
    EXPECT_EQ(wibNow().date(), school.date()) << "one clock with the duty teacher's board";
    EXPECT_EQ(wibNow().time(), school.time());
    EXPECT_EQ(platform::Services::clock().currentDate(), QDate(2026, 12, 17)) << "today is the school's day";

    // A time the database sends (UTC) reads on the school's clock, and a time typed into a form
    // means the school's clock.
    const QDateTime stored = QDateTime::fromString(QStringLiteral("2026-12-17T02:05:00Z"), Qt::ISODate);
    EXPECT_EQ(formatDateTime(toWib(stored), QStringLiteral("HH:mm")), QStringLiteral("09:05"));
    EXPECT_EQ(formatDateTime(toWib(stored.toLocalTime()), QStringLiteral("HH:mm")), QStringLiteral("09:05"));
    const QDateTime typed = wibDateTime(QDate(2026, 12, 17), QTime(7, 0));
    EXPECT_EQ(typed.toUTC(), QDateTime(QDate(2026, 12, 17), QTime(0, 0), QTimeZone::utc()));
    EXPECT_FALSE(toWib(QDateTime()).isValid());
}

TEST(SchoolClock, TheApplicationRunsOnTheSchoolsZoneWhateverTheComputersZone)
{
    // What the application does at start-up: afterwards the local calendar of every stored time
    // and every day range a screen asks for is the school's, with no zone database needed.
    testing_support::ScopedTimeZone newYork("America/New_York");
    const QDateTime stored = QDateTime::fromString(QStringLiteral("2026-12-16T23:30:00Z"), Qt::ISODate);
    ASSERT_EQ(stored.toLocalTime().date(), QDate(2026, 12, 16)) << "New York's evening";
    useSchoolTimeZone();
    EXPECT_EQ(stored.toLocalTime().date(), QDate(2026, 12, 17));
    EXPECT_EQ(stored.toLocalTime().time(), QTime(6, 30));
    EXPECT_EQ(QDateTime(QDate(2026, 12, 1), QTime(0, 0)).toUTC(),
              QDateTime(QDate(2026, 11, 30), QTime(17, 0), QTimeZone::utc()))
        << "a month starts at the school's midnight";
    EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), kWibOffsetSeconds);
}

TEST(DebugLog, IsQuietUnlessAskedFor)
{
    // The release build's defaults: the tagged lines of every area are off, warnings on.
    for (const QLoggingCategory* category :
         {&lcAuth(), &lcAttendance(), &lcUpdate(), &lcBackup(), &lcExcel(), &lcData(), &lcDocuments()}) {
        EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
        EXPECT_FALSE(category->isInfoEnabled()) << category->categoryName();
        EXPECT_TRUE(category->isWarningEnabled()) << category->categoryName();
    }
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { printed << text; });
    qCDebug(lcAttendance) << "[AttendanceProv] memuat kelas";
    qCDebug(lcUpdate).noquote() << "[Update] No update needed";
    EXPECT_TRUE(printed.isEmpty()) << printed.join(u'\n').toStdString();

    // Asked for, as QT_LOGGING_RULES asks: the lines come with their tags.
    QLoggingCategory::setFilterRules(QStringLiteral("wiramani.*.debug=true"));
    qCDebug(lcAttendance).noquote() << "[AttendanceProv] memuat kelas";
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed, QStringList{QStringLiteral("[AttendanceProv] memuat kelas")});
    EXPECT_FALSE(lcAttendance().isDebugEnabled()) << "back to the default";
}

} // namespace
