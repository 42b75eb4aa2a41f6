#pragma once
// The one spreadsheet service: every template, export and import of the system's workbooks. It
// keeps nothing between calls: a screen creates one and calls one method per user action.
//
// Files are written into the user's documents folder (through libs/platform) under names made safe
// for any file system, so a name built from data (a class name, a year) can never leave that
// folder; a written workbook is opened through the platform's opener, never a shell. Chosen files
// are read whole and decoded within the workbook reader's bounds, so a damaged or hostile file fails
// with the import's decoding message before anything reaches the backend.
#include "helpers/app_exception.h"

#include "models/class_model.h"
#include "models/ranking_category_model.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "models/student_model.h"
#include "models/user_model.h"

#include "supabase/client_ref.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace supabase {
class SupabaseClient;
}

// The counts of a new-student import. Rows whose insert failed are counted in `failed`, with the
// text of the last failure.
struct StudentImportResult {
    int imported = 0;
    int skipped = 0; // skippedEmpty + skippedExisting
    int skippedEmpty = 0;
    int skippedExisting = 0;
    int failed = 0;
    QString lastError;

    // "Berhasil tambah 3 siswa baru dari 5 baris (2 sudah terdaftar dilewati)", or with failed rows
    // "3 berhasil, 1 gagal: <alasan>" and the kept-back parts; then one line per warning.
    QString summary(int rowCount, const QStringList& warnings = {}) const;
};

// The rows read from a filled student template, and the rows left out with their reason (a gender
// that is neither L nor P, named by its sheet row).
struct StudentImportRows {
    QList<QJsonObject> rows;
    QStringList warnings;
};

// The outcome of a student update import; each sample list holds at most five texts, those of the
// first rows of their kind.
struct StudentUpdateResult {
    int failed = 0;
    QStringList failedSamples;
    int notFound = 0;
    QStringList notFoundSamples;
    int unchanged = 0;
    int updated = 0;
    QString lastError; // the backend's text of the last failed update
};

// The counts of a subject import. Rows whose insert failed are counted in `failed`, with the text
// of the first failure.
struct SubjectImportResult {
    int imported = 0;
    int skipped = 0;
    int failed = 0;
    QString firstError;

    // "3 mapel berhasil diimport", or with refused rows "3 berhasil, 1 gagal: <alasan>".
    QString summary() const;
};

// The counts of a textbook import. Rows whose insert failed are counted in `failed`, with the text
// of the last failure.
struct BookImportResult {
    int imported = 0;
    int failed = 0;
    QString lastError;

    // "Berhasil import 3 dari 3 buku", or with refused rows "2 berhasil, 1 gagal: <alasan>".
    QString summary(int rowCount) const;
};

// The scores read back from a filled ranking template: by category id, NISN to score, for every
// category whose sheet had both columns; and the names of the categories whose sheet was missing
// (and could not stand in by the first sheet), which were skipped.
struct RankingScoreImport {
    QMap<QString, QMap<QString, double>> scores;
    QStringList missingSheets;
};

// What a filled report-card workbook holds for one NISN (or NIS, where the template wrote it): the
// manual values found on its sheets and a warning for every cell that had to be passed over.
struct RaporImportRow {
    QString nisn;                      // as written in the row, trimmed
    QMap<QString, double> scores;      // "Nilai" column header (trimmed, case kept) → score 0…99
    QMap<int, QString> sikap;          // aspect 1, 2 or 3 → Arabic grade letter
    QMap<QString, QString> activities; // the activity kind's Arabic name → Arabic grade letter
    QStringList warnings;              // in the order met
    // An "Absensi" row of valid counts (a blank one as 0) sets all three and attendanceFull; a row
    // holding a negative or non-numeric count sets attendancePartial and no count.
    std::optional<int> sakit, izin, alpa;
    bool attendanceFull = false;
    bool attendancePartial = false;
    std::optional<QString> catatan; // a non-blank note, trimmed; set with hasCatatan
    bool hasCatatan = false;
};

// A grade text that is none of the five letters in either script.
class RaporGradeFormatError : public std::runtime_error {
public:
    explicit RaporGradeFormatError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class ExcelService {
public:
    ExcelService();
    explicit ExcelService(supabase::SupabaseClient& client);

    // ---- Shared frame ---------------------------------------------------------------------------

    // A picked workbook that gives no bytes: its failure, worded to follow a screen's own prefix.
    static AppException unreadableFile();
    // Writes `bytes` to `directory`/`fileName` (created or replaced) and answers the path. A file
    // that cannot be written (as when a spreadsheet program holds it open) fails with
    // "File "<file name>" sedang terbuka — tutup file Excel tersebut terlebih dahulu lalu unduh ulang.".
    static QString _writeExcelFile(const QString& directory, const QString& fileName, const QByteArray& bytes);
    static xlsx::Format _thin();
    static xlsx::Format _bordered(bool bold = false, const QString& fill = {});
    // Appends the labels as one row of header cells (bold, light grey, wrapped, bordered).
    static void _headerRow(xlsx::SheetWriter& sheet, int rowIndex, const QStringList& labels);
    // Merges (count above 1) and styles the first `count` cells of the row (pale amber by default).
    static void _boxRow(xlsx::SheetWriter& sheet, int rowIndex, int count, bool bold = false, const QString& fill = {});
    // Styles the first `count` cells of the row as bordered data cells, wrapped or not.
    static void _borderRow(xlsx::SheetWriter& sheet, int rowIndex, int count, bool wrap);
    // Column 0 width 6; columns 1 … count-1 auto-fit, or 50 for `wrapCol`.
    static void _autoFitColumns(xlsx::SheetWriter& sheet, int count, int wrapCol = -1);
    // Hands the file to the program the system opens it with; never fails.
    QCoro::Task<> openFile(QString path);

    // The plain text of a cell: none when the index is beyond the row, the cell is empty; whole
    // numbers as digits, other numbers as decimal text.
    static std::optional<QString> _cellValue(const QList<xlsx::Cell>& row, int column);
    // Identity numbers (NIS, NISN) from a decimal cell back to digits: "12.0" → "12", "1.23E2" → "123";
    // anything else trimmed and unchanged ("0012", "12.50", "Ahmad").
    static QString normalizeIdentity(const std::optional<QString>& text);
    // "2025-03-14T09-05-07.123" from the device clock, for file names.
    static QString timeStamp();
    // A class name as it goes into a file name: lower case, blanks as "_".
    static QString classNamePiece(const QString& className);

    // ---- New students ---------------------------------------------------------------------------

    // "Template Siswa" listing the students (of one class, or all), into the documents folder as
    // template_siswa.xlsx or template_siswa_<class>.xlsx. A failed read fails the call and writes no file.
    QCoro::Task<QString> downloadTemplate(std::optional<QString> classId = std::nullopt,
                                          std::optional<QString> namaKelas = std::nullopt);
    // The rows of a filled template chosen by the user (none when the dialog is cancelled).
    QCoro::Task<StudentImportRows> importFromFile();
    // The rows read from `bytes` (what importFromFile does after the dialog).
    static StudentImportRows readStudentRows(const QByteArray& bytes);
    // Turns each row's "_class_name" into its "class_id": the first class whose lower-cased name or
    // code equals the text, else `fallbackClassId` when given; a row without either keeps no class.
    static void resolveRowClasses(StudentImportRows& read, const QList<ClassModel>& classes,
                                  const std::optional<QString>& fallbackClassId);
    // Inserts the rows whose NISN is not registered yet. A failed NISN check stops the import before
    // any insert; failed inserts are counted; when no row went in and none was known, the last
    // failure is thrown.
    QCoro::Task<StudentImportResult> importStudents(QList<QJsonObject> rows);
    // "Data Siswa" (after an empty "Sheet1") of one class or all students, data_siswa_<time>.xlsx.
    QCoro::Task<QString> exportToExcel(std::optional<QString> classId = std::nullopt);

    // ---- Student updates ------------------------------------------------------------------------

    // "Update Data Siswa" of one class with the stored values as they are, so that importing it
    // unchanged changes nothing; update_data_siswa_<class>_<time>.xlsx.
    QCoro::Task<QString> exportForUpdate(QString classId, QString className);
    QCoro::Task<QList<QMap<QString, QString>>> importUpdateFile();
    static QList<QMap<QString, QString>> readUpdateRows(const QByteArray& bytes);
    static QHash<QString, int> mapUpdateColumns(const QStringList& headers);
    static int _findUpdateHeaderRow(const xlsx::Sheet& sheet);
    // Applies the rows to the students they name (by NISN, else NIS), every student read first past
    // the reply cap.
    QCoro::Task<StudentUpdateResult> importStudentsUpdate(QList<QMap<QString, QString>> rows,
                                                          QList<ClassModel> classes);

    // ---- Users, textbooks, subjects, exam numbers -----------------------------------------------

    QCoro::Task<QString> exportUsersToExcel(QList<UserModel> users);
    QCoro::Task<QString> downloadBookTemplate();
    QCoro::Task<QList<QJsonObject>> importBooksFromFile();
    static QList<QJsonObject> readBookRows(const QByteArray& bytes);
    // Inserts each row on its own; fails with the last failure's text only when no row went in.
    QCoro::Task<BookImportResult> importBooks(QList<QJsonObject> rows);
    QCoro::Task<QString> downloadSubjectTemplate();
    QCoro::Task<QList<QJsonObject>> importSubjectsFromFile();
    static QList<QJsonObject> readSubjectRows(const QByteArray& bytes);
    QCoro::Task<SubjectImportResult> importSubjects(QList<QJsonObject> rows);
    QCoro::Task<QString> downloadExamCardTemplate(QList<StudentModel> students);
    QCoro::Task<QMap<QString, QString>> importExamCardNumbers();
    static QMap<QString, QString> readExamCardNumbers(const QByteArray& bytes);

    // ---- Grade recap ------------------------------------------------------------------------------

    // "Rekap Nilai" of one class and subject as the grade book computed it: the title rows, then one
    // row per student (in the order given) with the score under each label (no decimals, "-" when
    // the student has none), the daily average and the total (one decimal, "-" when missing);
    // halves round away from zero. Written as rekap_nilai_<class>_<time>.xlsx into the documents
    // folder; a failed write passes unchanged.
    QCoro::Task<QString> exportGradesToExcel(QString academicYear, QString className, QMap<QString, double> totals,
                                             QMap<QString, double> dailyAverages, QStringList gradeLabels,
                                             QString semester, QMap<QString, QMap<QString, double>> scores,
                                             QList<QJsonObject> students, QString subjectName);

    // ---- Class ranking ----------------------------------------------------------------------------

    // The sheet of the category at `number` (from 1): "Kategori <n> - <name>", cut to the format's
    // 31 characters, without the characters a sheet name may not hold ([]:*?/\) and without
    // apostrophes at its ends. The template writes it and the import looks it up.
    static QString rankingSheetName(int number, const QString& categoryName);
    // After an empty "Sheet1", one sheet per category with "No", "NISN", "Nama", "Nilai" and one row
    // per student ("id", "nisn", "full_name"); template_peringkat_<time>.xlsx.
    QCoro::Task<QString> downloadRankingTemplate(QList<RankingCategoryModel> categories, QList<QJsonObject> students);
    // The scores of a workbook the user chooses; none when cancelled. "Gagal membaca file: File kosong atau
    // tidak bisa dibuka" for a file without bytes; the reader's error for one that does not decode.
    QCoro::Task<std::optional<RankingScoreImport>> pickAndImportRankingScores(QList<RankingCategoryModel> categories);
    // What pickAndImportRankingScores reads from the chosen bytes. A category's sheet is found by
    // its name; the first sheet stands in only when there is one category.
    static RankingScoreImport readRankingScores(const QByteArray& bytes, const QList<RankingCategoryModel>& categories);
    // "Rekap Peringkat" of the ranked rows ("rank", "nisn", "full_name", "category_scores",
    // "total_score"); peringkat_<class>_<time>.xlsx.
    QCoro::Task<QString> exportRankingToExcel(QString academicYear, QList<RankingCategoryModel> categories,
                                              QString className, QList<QJsonObject> rows, QString semester,
                                              QString waliKelasName);
    // `value` with `decimals` places, halves away from zero (72.5 → "73").
    static QString fixedText(double value, int decimals);

    // ---- Report cards -----------------------------------------------------------------------------

    // The workbook a homeroom teacher fills offline: "Panduan", then "Nilai" (manual subjects),
    // "Absensi", "Karakter", "Aktivitas" and "Catatan", each with the students in the order given and
    // the manual values stored for them (`extras` by student id). Written through _writeExcelFile as
    // template_rapor_<class>_s<semester>_<year with - for />.xlsx.
    QCoro::Task<QString> exportRaporTemplate(QString className, RaporConfig config, QMap<QString, RaporExtra> extras,
                                             QList<StudentModel> students);
    static std::unique_ptr<xlsx::WorkbookWriter> buildRaporTemplateWorkbook(const QString& className,
                                                                            const RaporConfig& config,
                                                                            const QMap<QString, RaporExtra>& extras,
                                                                            const QList<StudentModel>& students);
    // "Sangat Baik" … "Sangat Kurang" for the five Arabic grade letters; any other text unchanged.
    static QString raporGradeCaption(const QString& letter);
    // "Legenda nilai (tertinggi → terendah): أ (A) = Sangat Baik • … . Boleh mengetik huruf Latin A–E."
    static QString _legendaGrade();
    // The first row of an empty sheet: `text` boxed across `width` cells on pale amber.
    static void _instructionRow(xlsx::SheetWriter& sheet, const QString& text, int width);
    // The second row, right after the instruction: the legend boxed across `width` cells.
    static void _legendRow(xlsx::SheetWriter& sheet, int width);
    // A data sheet with nothing to fill: the notice boxed across 4 cells, widths 40, 18, 18, 18.
    static void _sheetNotice(xlsx::SheetWriter& sheet, const QString& text);
    // The 27 rows of the guide sheet, column A 110 wide.
    static void _guideSheet(xlsx::SheetWriter& sheet, const RaporConfig& config, const QString& className);

    // The entries of a filled report-card workbook the user chooses (none when cancelled). A file
    // that does not decode as .xlsx (an .xls file among them) fails with an Indonesian message.
    QCoro::Task<QList<RaporImportRow>> importRaporWorkbookFromFile(RaporConfig config);
    // One entry per NISN in the order first met over "Nilai", "Absensi", "Karakter", "Aktivitas",
    // "Catatan" (names in any case); missing sheets, header rows and columns contribute nothing.
    static QList<RaporImportRow> importRaporWorkbookFromBytes(const QByteArray& bytes, const RaporConfig& config);
    // The first sheet whose name equals `sheetName` in any case.
    static std::optional<xlsx::Sheet> _raporTable(const xlsx::WorkbookReader& workbook, const QString& sheetName);
    // The first of the first 10 rows with a cell "nisn" (trimmed, any case) among its first 4; -1.
    static int _findHeaderRow(const xlsx::Sheet& sheet);
    // The first header equal to "nisn" in any case; -1.
    static int _nisnCol(const QStringList& headers);
    // None for "" or "-", the count for a whole or decimal number (rounded, halves away from zero,
    // "," read as "."), -1 for anything else or a negative result.
    static std::optional<int> _parseAbsenInt(const QString& text);
    // The Arabic grade letter of A–E (any case) or of one of the letters themselves; throws
    // RaporGradeFormatError ("kosong" for blank or "-", else "nilai "<text>" tak dikenal").
    static QString normalizeRaporGrade(const QString& text);

    // "Rapor": the title boxed across, the header "No", "NIS/NISN", "Nama", the subjects of the first
    // card, "مجموع", "مستوى", "Sakit", "Izin", "Alpa", and one bordered row per card. Written through
    // _writeExcelFile as rapor_<class>_s<semester>_<year with - for />.xlsx; "Tidak ada data rapor"
    // for an empty list.
    QCoro::Task<QString> exportRaporToExcel(QList<RaporData> cards, QString className, RaporConfig config);

private:
    // The entry of a NISN, made empty on first use.
    using RaporRowFor = std::function<RaporImportRow&(const QString& nisn)>;
    static void _parseNilaiSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor);
    static void _parseAbsensiSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor);
    static void _parseKarakterSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor);
    static void _parseAktivitasSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor, const RaporConfig& config);
    static void _parseCatatanSheet(const xlsx::Sheet& sheet, const RaporRowFor& rowFor);
    // "<prefix><class piece>_s<semester>_<year with - for />.xlsx".
    static QString raporFileName(const QString& prefix, const QString& className, const RaporConfig& config);

    // The bytes decoded and the import's sheet chosen (the sheet named `sheetName`, else the first),
    // read whole. A decoding failure of any kind throws `decodeMessage` (the decoder's own
    // xlsx::Error, unchanged, when it is empty); "File Excel tidak memiliki sheet" without sheets; with `needData`,
    // "File kosong atau tidak memiliki data" when the sheet has no row below its header.
    static xlsx::Sheet decodeSheet(const QByteArray& bytes, const QString& sheetName, const QString& decodeMessage,
                                   bool needData = true);
    // Writes the workbook into the documents folder under `fileName` (made safe) and answers the path.
    static QString writeDocument(const QString& fileName, const QByteArray& bytes);
    // The bytes of one .xlsx/.xls file the user chooses; none when cancelled. A file too large to be
    // a workbook fails with `decodeMessage` unread.
    static QCoro::Task<std::optional<QByteArray>> pickWorkbook(QString decodeMessage);
    // Inserts the rows one by one into `table`; the number inserted, the last failure (and, when
    // asked for, the first failure's text into `firstError`).
    QCoro::Task<std::pair<int, std::optional<AppException>>> insertEach(QString table, QList<QJsonObject> rows,
                                                                        QString* firstError = nullptr);

    supabase::ClientRef m_client;
};
