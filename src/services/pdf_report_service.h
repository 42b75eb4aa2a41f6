#pragma once
// The PDF report service: the shared frame every general report is built on, the reports
// themselves, and the four file actions that hand a finished document to the user (preview and
// print, share, save to the documents folder, save and open), with the dialog that asks which one.
//
// A report generator awaits initFonts(), builds its body from the frame's blocks and lays it out on
// reportDocument():
//
//   co_await initFonts();
//   pdf::Document document = reportDocument(QStringLiteral("LAPORAN ..."), ReportTheme::indigo);
//   document.add(sectionTitle(QStringLiteral("RINGKASAN"), ReportTheme::indigo));
//   document.add(summaryRow({summaryCard(QStringLiteral("Total"), QStringLiteral("12"), theme.light, theme.primary),
//                            summaryCard(...)}));
//   document.add(styledTable({2, 1}, rows, theme.accent, {QStringLiteral("Nama"), QStringLiteral("Nilai")}));
//   co_return document.toPdf();
#include "models/bk_klasikal_model.h"
#include "models/bk_layanan_model.h"
#include "models/class_asset_model.h"
#include "models/class_cash_model.h"
#include "models/memorization_model.h"
#include "models/permission_request_model.h"
#include "models/sk_tpm_model.h"
#include "models/student_progress_entry.h"
#include "models/student_record_model.h"
#include "pdf/blocks.h"
#include "pdf/style.h"
#include "supabase/client_ref.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <optional>

class AdminService;
class DoaMemorizationModel;
class MemorizationModel;
class QuranReadingModel;
class PermissionRequestModel;
class WaliKelasService;

namespace supabase {
class SupabaseClient;
}

namespace pdf {
class Canvas;
class Document;
struct PageInfo;
} // namespace pdf

// The four colours of a report: `primary` fills the page header band and the section title bars
// (and is the value colour of a report's first summary card), `dark` the header's date box,
// `light` the first summary card, `accent` the header row of the report's tables.
struct ReportTheme {
    QColor primary;
    QColor dark;
    QColor light;
    QColor accent;

    static const ReportTheme deepTeal;
    static const ReportTheme deepPurple;
    static const ReportTheme indigo;
    static const ReportTheme green;
    static const ReportTheme teal;
    static const ReportTheme purple;
    static const ReportTheme orange;
    static const ReportTheme darkGreen;
    static const ReportTheme blue;
};

// How a report's pages are set up; the defaults are the common setup (A4 portrait, margins 24 at
// the sides and 20 at top and bottom, the frame's header and footer on every page).
struct ReportPageSetup {
    bool landscape = false;
    pdf::Edges margins = {24, 20, 24, 20};
    bool footer = true;
    QString subtitle; // under the title in the header band; empty: none
};

class PdfReportService {
public:
    // Over the process's backend client, resolved when the first report loads its data; the file
    // actions need no backend.
    PdfReportService();
    explicit PdfReportService(supabase::SupabaseClient& client);
    ~PdfReportService();
    PdfReportService(const PdfReportService&) = delete;
    PdfReportService& operator=(const PdfReportService&) = delete;

    // ---- The frame ----------------------------------------------------------------------------

    // Loads what is still missing: the three Roboto faces (regular, bold, italic) from the bundled
    // fonts, the packaged logo and the institution name ("institution_name" of the configuration).
    // A face that cannot be loaded fails with an AppException naming it; a missing logo or name only
    // leaves it out of the header. What loaded stays cached in the instance. When the instance is
    // destroyed while the name is read (its screen closed), it throws instead of resuming on it, so
    // the report that awaited it ends there too.
    QCoro::Task<> initFonts();
    // A generator that awaits anything else keeps `lifetime()` before the wait and calls
    // `checkAlive` on it afterwards, for the same reason.
    std::shared_ptr<const bool> lifetime() const { return m_alive; }
    static void checkAlive(const std::shared_ptr<const bool>& alive);

    // Text styles in the loaded faces (initFonts first): colour `color`, else #212121 (#616161 for
    // the italic one). Throws std::logic_error before the faces are loaded.
    pdf::TextStyle tsRegular(qreal size, std::optional<QColor> color = {}) const;
    pdf::TextStyle tsBold(qreal size, std::optional<QColor> color = {}) const;
    pdf::TextStyle tsItalic(qreal size, std::optional<QColor> color = {}) const;
    static QColor themeTextDark();

    // The page header band: logo (when loaded), title, optional subtitle, institution name (when
    // known), the product text and today's date on the device clock.
    pdf::Block header(const QString& title, const ReportTheme& theme, const QString& subtitle = {}) const;
    // The page footer: the product text and "- Halaman <n>".
    pdf::Block footer(const pdf::PageInfo& page) const;
    // A section title bar in the theme's primary colour.
    pdf::Block sectionTitle(const QString& title, const ReportTheme& theme) const;
    // One summary card, taking an equal share of its row with the other cards.
    pdf::RowItem summaryCard(const QString& label, const QString& value, const QColor& fill, const QColor& valueColor,
                             std::optional<qreal> valueSize = {}) const;
    // The cards of the five attendance statuses (Hadir, Hadir Tdk Lengkap, Absen, Sakit, Izin), in
    // the attendance reports' colours.
    QList<pdf::RowItem> attendanceStatusCards(int hadir, int hadirTidakLengkap, int absen, int sakit, int izin) const;
    // A fixed gap between summary cards.
    static pdf::RowItem summaryGap(qreal width);
    // Cards and gaps side by side, centred vertically.
    pdf::Block summaryRow(const QList<pdf::RowItem>& items) const;
    // "label: value", the label in a box 110 wide, the value wrapping in the rest.
    pdf::Block infoRow(const QString& label, const QString& value) const;
    // A table across the content width: one column per header, column i as wide as flex[i]'s share
    // (flex holds at least one factor per header), zebra rows, the header row repeated at the top of
    // every further page the table runs onto.
    pdf::Block styledTable(const QList<qreal>& flex, const QList<QStringList>& rows, const QColor& headerColor,
                           const QStringList& headers) const;
    // A grouped table: a numbering column "No" first, rows as buildMergedRows makes them (a row
    // whose first cell is not empty starts a group: tinted and bold), and a totals row last; the
    // header row repeats after a page break as in styledTable.
    pdf::Block styledTableMerged(const QList<qreal>& flex, const QList<QStringList>& rows, const QColor& headerColor,
                                 const QStringList& headers, const QStringList& totals) const;
    // Rows for styledTableMerged: the items sorted by key (code-unit order, case-sensitive), one row
    // each: its key, or "" when the previous row had the same key, then its cells.
    template <typename T, typename KeyFn, typename CellsFn>
    static QList<QStringList> buildMergedRows(QList<T> items, KeyFn key, CellsFn cells)
    {
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
        QList<QStringList> rows;
        rows.reserve(items.size());
        std::optional<QString> previous;
        for (const T& item : items) {
            const QString k = key(item);
            QStringList row{previous && *previous == k ? QString() : k};
            row += QStringList(cells(item));
            rows.push_back(std::move(row));
            previous = k;
        }
        return rows;
    }
    // A document with the report's pages set up: the header band with `title` in `theme` on every
    // page and, unless the setup says otherwise, the footer.
    pdf::Document reportDocument(const QString& title, const ReportTheme& theme,
                                 const ReportPageSetup& setup = {}) const;

    // ---- Student attendance -----------------------------------------------------------------

    // The recap of one class over a period: one row per student ("student_name", "hadir",
    // "hadir_tidak_lengkap", "absen", "sakit", "izin", "ht_details"), printed in the given order.
    // A row missing a required key or holding a value of the wrong kind fails before anything is made.
    QCoro::Task<QByteArray> generateAttendanceReport(QList<QVariantMap> rows, QDateTime firstDay, QDateTime lastDay);
    // The month grid of one class: one row per student ("name", "nis", the month totals and
    // "status_<day>"), one column per day of the month (28 to 31).
    QCoro::Task<QByteArray> generateStudentAttendanceDetailReport(QString className, int daysInMonth, int month,
                                                                  QList<QVariantMap> rows, int year);
    // The colour of an attendance letter (H, HM, HT, A, S, I, PI, PS, BO, C, L); #9E9E9E for any other.
    static QColor statusColor(const QString& letter);
    // The file names the callers save the two reports under.
    static QString attendanceReportFileName(const QDate& firstDay);
    static QString studentAttendanceDetailFileName(const QString& className, int month, int year);

    // ---- Teacher attendance, ranking, ledger and duty report ---------------------------------
    // (Their records are declared in models/teacher_attendance_sheet_day.h, institution_profile.h,
    // ranking_category_model.h, ranking_result.h, rapor_data.h and rapor_config_model.h.)

    // The month grid of the staff: one row per teacher ("name", the counts "hadir", "ht", "libur",
    // "absen", "sakit", "izin", "cuti", "status_<day>", "keterangan"; every key may be missing),
    // one column per day of the month (28 to 31). Landscape.
    QCoro::Task<QByteArray> generateTeacherAttendanceDetailReport(int daysInMonth, int month, QList<QVariantMap> rows,
                                                                  int year);
    // The month's absence totals per teacher ("name", "absen", "sakit", "izin" required; "ht").
    QCoro::Task<QByteArray> generateTeacherAttendanceSummaryReport(int month, QList<QVariantMap> rows, int year);
    // The month's recap per teacher with the staff's attendance rate ("name", "role", "hadir",
    // "absen", "sakit", "izin", "cuti", "total" required; "ht", "keterangan").
    QCoro::Task<QByteArray> generateTeacherRecapReport(int month, QList<QVariantMap> rows, int year);
    // A teacher's paper sign-in sheet for a month, on one page: the letterhead of `profile` with
    // `logo` (else the packaged one), one row per given day, the headmaster's signature block.
    QCoro::Task<QByteArray> generateTeacherAttendanceSheet(QList<struct TeacherAttendanceSheetDay> days,
                                                           std::optional<QByteArray> logo, int month,
                                                           class InstitutionProfile profile, QString teacherName,
                                                           int year);
    // The weighted ranking of a class, the results printed in the given order (sorted by rank).
    QCoro::Task<QByteArray> generateRankingReport(QString academicYear, QList<class RankingCategoryModel> categories,
                                                  QString className, QList<struct RankingResult> results,
                                                  QString semester, QString waliKelasName);
    // The grade ledger of a class under one report-card configuration, the cards in the given order.
    QCoro::Task<QByteArray> generateLeggerPdf(QList<class RaporData> cards, QString className,
                                              class RaporConfig config);
    // The duty teacher's daily report: the text (lines with light markup) under a dated banner.
    QCoro::Task<QByteArray> generatePiketReportPdf(QString text, QDateTime date);
    // "<weekday>, <day> <month> <year>" in Indonesian, the day without a leading zero.
    static QString indonesianLongDate(const QDate& date);
    // ---- Class reports (the homeroom teacher's class) ----------------------------------------
    // Each generator takes the class id, reads its data through the homeroom data service and
    // returns the PDF bytes; a font or a read that fails fails the report. The ...Pdf methods lay
    // out data already read (initFonts first).

    // What the overall report shows of one class.
    struct OverallReportData {
        int studentCount = 0;
        int verifiedCount = 0;          // verification rows marked verified
        int waitingPermissionCount = 0; // permissions still "menunggu"
        QList<StudentRecordModel> records;
        int linksCount = 0; // the whole link directory
        qint64 cashBalance = 0;
        QList<ClassAssetModel> assets; // by asset name descending
        QList<PermissionRequestModel> permissions;
        QList<ClassCashModel> transactions;     // newest first
        QList<MemorizationModel> memorizations; // newest first
    };
    // "LAPORAN KESELURUHAN": students, verification, finance, assets, permissions, achievements,
    // misconduct and memorisation of the class; its ten reads run at once.
    QCoro::Task<QByteArray> generateOverallReport(QString classId);
    QCoro::Task<OverallReportData> loadClassData(QString classId);
    QByteArray overallReportPdf(const OverallReportData& data) const;
    // "LAPORAN KEUANGAN KELAS": the cash book oldest first with a running balance.
    QCoro::Task<QByteArray> generateCashReport(QString classId);
    QByteArray cashReportPdf(const QList<ClassCashModel>& entries) const;
    // "LAPORAN ASET KELAS": the inventory with its condition sums.
    QCoro::Task<QByteArray> generateAssetReport(QString classId);
    QByteArray assetReportPdf(const QList<ClassAssetModel>& assets) const;
    // "LAPORAN CATATAN SISWA": achievements and misconduct records grouped by student.
    QCoro::Task<QByteArray> generateNotesReport(QString classId);
    QByteArray notesReportPdf(const QList<StudentRecordModel>& records) const;
    // "LAPORAN DISTRIBUSI BUKU" (landscape): the textbook loans grouped by student.
    QCoro::Task<QByteArray> generateBookReport(QString classId);
    QByteArray bookReportPdf(const QList<QJsonObject>& rows) const;
    // The loans table of the textbook report, also for no rows (header and totals).
    pdf::Block buildBookTable(const QList<QJsonObject>& rows, const QString& dateFormat,
                              const ReportTheme& theme) const;
    // "LAPORAN VERIFIKASI DATA SISWA": every verification row of the class's students.
    QCoro::Task<QByteArray> generateVerificationReport(QString classId);
    QByteArray verificationReportPdf(const QList<QJsonObject>& rows) const;
    // The value colour of the asset report's "Bermasalah" card: green for none, orange for any.
    static QColor damagedCardColor(int problems);
    // A one-read class report: the fonts, then `read` of the class, then `layOut` of what it gave.
    template <typename Data>
    QCoro::Task<QByteArray> readAndLayOut(QCoro::Task<Data> (WaliKelasService::*read)(QString), QString classId,
                                          QByteArray (PdfReportService::*layOut)(const Data&) const);
    // ---- Student progress and Quran reports ---------------------------------------------------

    // The semester progress report of a class for the parents: one fixed A4 page per entry (cards,
    // bars and pie of the seven attendance categories, the rubric, achievements and counselling
    // notes, the closing message, the homeroom teacher's signature); without entries one page that
    // says so.
    QCoro::Task<QByteArray> generateStudentProgressReport(QString className, QList<StudentProgressEntry> entries,
                                                          QString periodText, QString semesterLabel,
                                                          QString teacherName);
    // The same pages as a document (initFonts first), for callers that need where things are.
    pdf::Document studentProgressDocument(const QString& className, const QList<StudentProgressEntry>& entries,
                                          const QString& periodText, const QString& semesterLabel,
                                          const QString& teacherName) const;
    // "rekap_perkembangan_" + the semester label with "/" as "-" and spaces as "_" + ".pdf".
    static QString studentProgressFileName(const QString& semesterLabel);
    // The seven counts in category order: HT, Sakit, Izin, Alpha, PS, PI, BO.
    static QList<qint64> chartValues(const StudentProgressEntry& entry);
    // One bar row per category, each relative to the largest count.
    pdf::Block progressBars(const StudentProgressEntry& entry) const;
    pdf::Block progressBar(const QString& label, qint64 count, qint64 largest, const QColor& color) const;
    // The pie (74 × 74, id "progress-pie") with its legend and total line.
    pdf::Block progressPie(const StudentProgressEntry& entry) const;
    // Fills the slice of the circle (cx, cy, r) from angle a0 to a1 (radians, counter-clockwise, y
    // upwards) in the canvas's fill colour, its arc as cubic Bézier pieces of at most a quarter turn.
    static void pieSlice(pdf::Canvas& canvas, qreal cx, qreal cy, qreal r, qreal a0, qreal a1);
    pdf::Block gradeTable(const StudentProgressEntry& entry) const;
    pdf::Block predikatBadge(const QString& predikat) const;
    struct PredikatStyle {
        QColor text;
        QColor fill;
    };
    static PredikatStyle predikatStyle(const QString& predikat);
    pdf::Block conclusionBox(const StudentProgressEntry& entry, const QString& semesterLabel) const;

    // The Quran reading ("ngaji"), memorisation and prayer memorisation reports of records the caller
    // has loaded and filtered: landscape pages, cards, and a table of every record sorted by the
    // student's name. A period label is added to the title after " — ".
    QCoro::Task<QByteArray> generateQuranReadingReportFromData(QList<QuranReadingModel> readings,
                                                               std::optional<QString> periodLabel = {});
    QCoro::Task<QByteArray> generateMemorizationReportFromData(QList<MemorizationModel> memorizations,
                                                               std::optional<QString> periodLabel = {});
    QCoro::Task<QByteArray> generateDoaMemorizationReportFromData(QList<DoaMemorizationModel> records,
                                                                  std::optional<QString> periodLabel = {});
    // The class's readings (resp. memorisations), read through the homeroom data service, as the
    // reports above without a period label.
    QCoro::Task<QByteArray> generateQuranReadingReport(QString classId);
    QCoro::Task<QByteArray> generateMemorizationReport(QString classId);
    pdf::Block buildQuranReadingTable(const QList<QuranReadingModel>& sorted, const QString& dateFormat) const;
    pdf::Block buildMemorizationTable(const QList<MemorizationModel>& sorted, qsizetype distinctJuz, qint64 totalAyat,
                                      const QString& dateFormat) const;
    pdf::Block buildDoaMemorizationTable(const QList<DoaMemorizationModel>& sorted, const QString& dateFormat) const;
    // ---- Leave permissions ------------------------------------------------------------------

    // The permission report: four counts (all, waiting, late, on time) over a table of every
    // permission sorted by the student's name, with each student's name on the first of his rows
    // and a total row with the whole lateness. A4 landscape.
    QCoro::Task<QByteArray> generatePermissionReportFromData(QList<PermissionRequestModel> permissions);
    // The same for the permissions of the class's current students, read through the service's
    // homeroom data service. A failing read reaches the caller.
    QCoro::Task<QByteArray> generatePermissionReport(QString classId);
    // The printed label of a stored reason ("sakit" "Sakit" …; any other value as it stands).
    static QString reasonLabel(const QString& reason);
    // "Orang Tua - Ibu - Ibu Nur", "Teman", "-" without a companion type.
    static QString companionLabel(const PermissionRequestModel& permission);
    // The file names of the homeroom teacher's and the boarding supervisor's permission reports.
    static QString permissionReportFileName() { return QStringLiteral("laporan_perizinan.pdf"); }
    static QString musrifPermissionReportFileName() { return QStringLiteral("laporan_perizinan_musrif.pdf"); }

    // ---- File actions -----------------------------------------------------------------------

    // The system's print dialog with a preview of the document, as the print job "Document".
    QCoro::Task<> previewPdf(QByteArray pdf);
    // The system's share function, with the bytes under `fileName`.
    QCoro::Task<> sharePdf(QByteArray pdf, QString fileName);
    // Writes the bytes into the documents folder (no sub-folder), replacing a file of that name;
    // returns its full path. Only the last part of `fileName` is used, made safe as a file name;
    // an empty name, "." or ".." is refused.
    QCoro::Task<QString> savePdf(QByteArray pdf, QString fileName);
    // Hands a saved file to its default application; fails with "Berkas PDF tidak ditemukan." when
    // the file is gone.
    QCoro::Task<> openPdf(QString path);

    // The name `savePdf` writes under for `fileName`, or an empty text when it refuses the name.
    static QString storedFileName(const QString& fileName);

    // Where initFonts reads the Roboto faces ("<folder>/Roboto-Regular.ttf" …); the bundled fonts.
    QString fontFolder = QStringLiteral(":/fonts");
    // Where initFonts reads the logo; the packaged one.
    QString logoPath = QStringLiteral(":/image/OIP.jpg");

    bool hasLogo() const { return !m_logo.isEmpty(); }
    const QString& institutionName() const { return m_institutionName; }

    // ---- Counselling, decree and election documents -------------------------------------------

    // Every counselling service ("LAPORAN LAYANAN BK"): counts, then one row per service as given.
    QCoro::Task<QByteArray> generateBkLayananReport(QList<BkLayananModel> items);
    // The sheet of one service with its three stages and the counsellor's signature ("Guru BK" when
    // the name is empty) ("LEMBAR LAYANAN BK").
    QCoro::Task<QByteArray> generateBkLayananDetailReport(BkLayananModel item, QString counsellorName);
    // The programmes of the three categories, class by class ("LAPORAN PEMETAAN & PROGRAM BK").
    QCoro::Task<QByteArray> generateBkProgramReport(QList<BkProgramModel> programs);
    // The classical-guidance attendance of one class ("REKAP KEHADIRAN BIMBINGAN KLASIKAL").
    QCoro::Task<QByteArray> generateBkKlasikalRekapReport(BkKlasikalRekap rekap, QString className);
    // The headmaster's decree of the quality-assurance team with its two appendices, in Bookman
    // (TeX Gyre Bonum); the logo is drawn above the heading when given.
    QCoro::Task<QByteArray> generateSkTpmPdf(SkTpmDoc doc, std::optional<QByteArray> logo = {});
    // The election signing list: the names trimmed (empty ones dropped), then `blankRows` empty rows.
    QCoro::Task<QByteArray> generatePemiluPdf(int blankRows, QStringList names, QString subtitle, QString title,
                                              std::optional<QString> kelas = {}, std::optional<QString> waliKelas = {});

    // "5 Januari 2026": the day without a leading zero, the Indonesian month name and the year.
    static QString skTanggal(const QDate& date);
    // One row of the decree's member table: the number cell ("" under a section), the position,
    // the name with staff number and the position at the school ("-" when empty).
    struct SkTpmMemberRow {
        QString number;
        QString jabatan;
        QString namaNip;
        QString jabatanSekolah;
        friend bool operator==(const SkTpmMemberRow&, const SkTpmMemberRow&) = default;
    };
    // The member table's rows: the members numbered "1.", "2.", …; members of the form "Seksi x.
    // Name" listed as "x. Name" under one numbered group row "Seksi :"; no members: "1." and "-".
    static QList<SkTpmMemberRow> skTpmMemberRows(const QList<SkTpmMember>& members);
    // A bundled font file as a text style of its family and weight; none when it cannot be read or
    // parsed, or when its family is not one the documents can draw.
    static std::optional<pdf::TextStyle> loadBundledFont(const QString& path);
    // Where the decree's two Bookman faces are read from: the bundled TeX Gyre Bonum.
    QString decreeRegularFontPath = QStringLiteral(":/fonts/TeXGyreBonum-Regular.otf");
    QString decreeBoldFontPath = QStringLiteral(":/fonts/TeXGyreBonum-Bold.otf");

private:
    // The notice a report shows in place of missing data: "ℹ" and the text on a grey box.
    pdf::Block emptyNotice(const QString& text) const;
    // The decree faces once loaded (a face that failed is tried again on the next decree).
    std::optional<pdf::TextStyle> m_decreeRegular;
    std::optional<pdf::TextStyle> m_decreeBold;

private:
    void ensureServices();

    supabase::ClientRef m_client;
    std::unique_ptr<WaliKelasService> m_waliKelasService;
    std::unique_ptr<AdminService> m_adminService;
    std::optional<pdf::TextStyle> m_regular;
    std::optional<pdf::TextStyle> m_bold;
    std::optional<pdf::TextStyle> m_italic;
    QByteArray m_logo;
    pdf::Block m_logoImage;
    QString m_institutionName;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
