// The report-card workbooks of ExcelService that are written: the template a homeroom teacher fills
// offline (a guide and five data sheets prefilled with the stored manual parts) and the recap of a
// class's assembled report cards; and the grade letters both scripts share. The template is read
// back by excel_rapor_import.cpp.
#include "services/excel_service.h"

#include "helpers/app_exception.h"

#include "platform/folders.h"
#include "platform/services.h"

#include <QDebug>
#include <cmath>
#include <utility>

namespace {

// The five grades, best first: the letter stored, the letter the workbook shows, the caption.
struct RaporGrade {
    // Lookups compare this text exactly, so it has to stay identical to what is stored. The fifth
    // grade is two code points, U+0647 followed by U+0640; a lone U+0647 matches no entry.
    QString arab;
    QString latin;
    QString caption;
};

// The one table behind gradeCell, raporGradeCaption, normalizeRaporGrade and _legendaGrade. Its
// order is also the order the legend prints, which calls itself highest to lowest, so a new grade
// has to be inserted at its rank.
const QList<RaporGrade>& raporGrades()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and the table does not depend on the order in which other files' globals are
    // initialised.
    static const QList<RaporGrade> grades = {
        {QStringLiteral(u"\u0623"), QStringLiteral("A"), QStringLiteral("Sangat Baik")},
        {QStringLiteral(u"\u0628"), QStringLiteral("B"), QStringLiteral("Baik")},
        {QStringLiteral(u"\u062C"), QStringLiteral("C"), QStringLiteral("Cukup")},
        {QStringLiteral(u"\u062F"), QStringLiteral("D"), QStringLiteral("Kurang")},
        {QStringLiteral(u"\u0647\u0640"), QStringLiteral("E"), QStringLiteral("Sangat Kurang")},
    };
    return grades;
}

// The tail every data sheet's instruction shares.
const QString kInstructionTail = QStringLiteral(
    "Isi sel yang perlu diubah lalu upload file ini via tombol Import di aplikasi. Kolom No/Nama hanya referensi — "
    "baris dikenali via NISN. Sel kosong = biarkan nilai lama (tidak menghapus).");

// Built by joining kInstructionTail at start-up. Globals of one file are initialised from top to
// bottom, so the tail has to stay defined above every text that appends it.
const QString kNilaiInstruction =
    QStringLiteral("PETUNJUK — Isi nilai 0–99 (desimal boleh, koma/titik). ") + kInstructionTail;
// Takes the place of the whole table in nilaiSheet. The sheet itself is still added, so the
// workbook has the same six sheets whatever the configuration holds.
const QString kNilaiNotice =
    QStringLiteral("PETUNJUK — Konfigurasi ini tidak memiliki mapel manual, sheet ini tidak dipakai.");
const QString kAbsensiInstruction =
    QStringLiteral("PETUNJUK — Isi Sakit, Izin, Alpa dengan bilangan bulat ≥ 0. Sel kosong dianggap 0 (tidak perlu "
                   "isi 0). Kosongkan KETIGANYA jika tidak ingin mengubah absensi. ")
    + kInstructionTail;
const QString kKarakterInstruction = QStringLiteral("PETUNJUK — Isi tiap aspek dengan satu huruf A/B/C/D/E (otomatis "
                                                    "dikonversi ke Arab saat import). ")
                                     + kInstructionTail;
const QString kAktivitasInstruction =
    QStringLiteral("PETUNJUK — Isi tiap jenis dengan satu huruf A/B/C/D/E (otomatis dikonversi ke Arab saat import). "
                   "Kolom = \"Indonesia / Arab\". ")
    + kInstructionTail;
const QString kAktivitasNotice = QStringLiteral("PETUNJUK — Belum ada jenis aktivitas dari kurikulum, sheet ini tidak "
                                                "dipakai. Minta kurikulum menentukan jenis aktivitas dulu.");
const QString kCatatanInstruction = QStringLiteral("PETUNJUK — Tulis catatan wali kelas (teks bebas). Sel kosong = "
                                                   "biarkan catatan lama. ")
                                    + kInstructionTail;

// The guide's sections and their lines; the legend is appended to the line marked by `withLegend`.
struct GuideSection {
    QString title;
    QStringList lines;
    // Zero-based index into `lines`. The default -1 equals no loop index in _guideSheet, so no
    // legend is added. "ATURAN PER SHEET" uses 2, its third line, whose text ends in a blank so
    // that the legend can follow directly; inserting a line before it means raising the number.
    int withLegend = -1;
};

// The guide's wording is typed out here, including the five Arabic letters and their captions
// under "BAHASA ARAB YANG DIGUNAKAN". Those do not come from raporGrades(), so a change to that
// table has to be repeated here. The sheet names in the text likewise have to follow
// buildRaporTemplateWorkbook.
QList<GuideSection> guideSections()
{
    return {
        {QStringLiteral("CARA PAKAI"),
         {QStringLiteral("1. Isi sel yang perlu diubah pada sheet Nilai/Absensi/Karakter/Aktivitas/Catatan (tepat di "
                         "bawah kotak petunjuk tiap sheet)."),
          QStringLiteral("2. Simpan file, lalu upload via tombol Import di layar Rapor."),
          QStringLiteral("3. Periksa TABEL KONFIRMASI (daftar nilai yang tertimpa), lalu tekan Terapkan.")}},
        {QStringLiteral("ATURAN UMUM"),
         {QStringLiteral("- Kolom No dan Nama hanya referensi; baris dikenali via NISN. Jangan ubah NISN."),
          QStringLiteral("- Sel kosong = biarkan nilai lama (tidak menghapus)."),
          QStringLiteral("- Baris PETUNJUK dan Legenda di tiap sheet diabaikan saat import."),
          QStringLiteral("- Sheet yang tidak diisi boleh dikosongkan seluruhnya.")}},
        {QStringLiteral("ATURAN PER SHEET"),
         {QStringLiteral("- Nilai: angka 0–99 (desimal boleh). Di luar rentang = dibatasi otomatis."),
          QStringLiteral("- Absensi: Sakit/Izin/Alpa bilangan bulat ≥ 0. Sel kosong dianggap 0; kosongkan ketiganya "
                         "bila tidak ingin mengubah absensi."),
          QStringLiteral(
              "- Karakter & Aktivitas: isi satu huruf A/B/C/D/E (otomatis dikonversi ke Arab saat import). "),
          QStringLiteral("- Catatan: teks bebas.")},
         2},
        {QStringLiteral("ARTI SHEET"),
         {QStringLiteral("- Nilai: nilai mapel manual (UTS/UAS/tugas sesuai konfigurasi kurikulum)."),
          QStringLiteral("- Absensi: hitungan Sakit/Izin/Alpa manual per semester."),
          QStringLiteral("- Karakter: Akhlak & Perilaku, Kedisiplinan, Kebersihan & Keterampilan."),
          QStringLiteral("- Aktivitas: nilai tiap jenis kegiatan yang ditentukan kurikulum."),
          QStringLiteral("- Catatan: catatan wali kelas yang tercetak di rapor.")}},
        {QStringLiteral("BAHASA ARAB YANG DIGUNAKAN"),
         {QStringLiteral(u"- Rapor dicetak dalam format Arab (\u0643\u0634\u0641 \u0627\u0644\u062F\u0631\u062C\u0627"
                         u"\u062A). Nama mapel/aktivitas mengikuti istilah Arab dari konfigurasi kurikulum."),
          QStringLiteral(u"- Nilai Karakter & Aktivitas memakai huruf Arab: \u0623 (A) = Sangat Baik, \u0628 (B) = "
                         u"Baik, \u062C (C) = Cukup, \u062F (D) = Kurang, \u0647\u0640 (E) = Sangat Kurang."),
          QStringLiteral("- Di Excel, guru cukup isi A/B/C/D/E; saat import otomatis dikonversi ke huruf Arab di "
                         "sistem.")}},
        {QStringLiteral("PENTING"),
         {QStringLiteral("Keputusan naik/lulus TIDAK via Excel — tetap lewat tombol Lulus di aplikasi.")}},
    };
}

// A stored grade as the workbook shows it: "" for none or blank, the Latin letter of an Arabic one,
// anything else in upper case.
QString gradeCell(const std::optional<QString>& stored)
{
    // A missing grade and one made only of blanks both become empty here; neither equals a table
    // entry, so both leave through the last return as an empty cell.
    const QString value = stored.value_or(QString()).trimmed();
    for (const RaporGrade& grade : raporGrades())
        if (value == grade.arab)
            return grade.latin;
    // A grade stored as a Latin "b" is shown as "B". Text outside the table is shown too instead
    // of being dropped, though normalizeRaporGrade would refuse it if it came back: a stored "x"
    // shows as "X" and then matches no grade.
    return value.toUpper();
}

// The three cells every student row begins with; the next column's index.
int writeStudentCells(xlsx::SheetWriter& sheet, int row, int position, const StudentModel& student)
{
    sheet.writeNumber(row, 0, position);
    // A student whose NISN is missing or empty is identified by the NIS instead. The optional is
    // dereferenced only in the branch where it is known to hold text. Writing text and not a
    // number keeps leading zeros, so "0051" does not turn into 51.
    sheet.writeText(row, 1, student.nisn.value_or(QString()).isEmpty() ? student.nis : *student.nisn);
    sheet.writeText(row, 2, student.fullName);
    // Has to equal the number of entries in kStudentHeaders; otherwise the cells that follow would
    // stand under the wrong headings.
    return 3;
}

// Keeps "no value" apart from zero: a stored 0 is written as the number 0, while an absent value
// becomes an empty text cell.
void writeOptionalNumber(xlsx::SheetWriter& sheet, int row, int column, std::optional<double> value)
{
    if (value)
        sheet.writeNumber(row, column, *value);
    else
        sheet.writeText(row, column, QString());
}

const QStringList kStudentHeaders = {QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama")};

// One row per student after the sheet's header: the student cells, then `fill`'s cells, bordered.
template <typename Fill>
void studentRows(xlsx::SheetWriter& sheet, const QList<StudentModel>& students, int width, bool wrap, Fill fill)
{
    // Raised before use, so the first student is number 1.
    int position = 0;
    for (const StudentModel& student : students) {
        // Taken before anything of this student is written, so it is the first free row. Below an
        // instruction and a header the first student lands on row 2; on the sheets that also have
        // a legend, on row 3.
        const int row = sheet.rowCount();
        const int next = writeStudentCells(sheet, row, ++position, student);
        // `fill` starts at column 3 and has to write exactly width - 3 cells, in the order of the
        // sheet's extra headings, because nothing here checks that they line up.
        fill(row, next, student);
        ExcelService::_borderRow(sheet, row, width, wrap);
    }
}

void nilaiSheet(xlsx::SheetWriter& sheet, const RaporConfig& config, const QMap<QString, RaporExtra>& extras,
                const QList<StudentModel>& students)
{
    // Filtered once and then used for both the headings and the cells, which keeps each score
    // under its own subject.
    QList<RaporSubjectRow> manual;
    for (const RaporSubjectRow& subject : config.subjects)
        if (subject.isManual())
            manual << subject;
    if (manual.isEmpty()) {
        ExcelService::_sheetNotice(sheet, kNilaiNotice);
        return;
    }
    QStringList headers = kStudentHeaders;
    for (const RaporSubjectRow& subject : manual)
        headers << subject.name;
    // The three student columns plus one for each manual subject: with two manual subjects the
    // width is 5, and the instruction box, the borders and the column fitting all reach that far.
    const int width = int(headers.size());
    ExcelService::_instructionRow(sheet, kNilaiInstruction, width);
    ExcelService::_headerRow(sheet, sheet.rowCount(), headers);
    studentRows(sheet, students, width, false, [&](int row, int column, const StudentModel& student) {
        // A student without an entry in `extras` is normal and still gets a row, with blank cells;
        // the iterator may be dereferenced only after the comparison with cend().
        const auto extra = extras.constFind(student.id);
        for (const RaporSubjectRow& subject : manual) {
            // Only a key that is present is read. A missing one leaves the score unset and the
            // cell blank, where a plain lookup would return a default value that looks like a real
            // score. The key, not the displayed name, ties a score to its subject.
            std::optional<double> score;
            if (extra != extras.cend() && extra->extraScores.contains(subject.key))
                score = extra->extraScores.value(subject.key);
            writeOptionalNumber(sheet, row, column++, score);
        }
    });
    ExcelService::_autoFitColumns(sheet, width);
}

void absensiSheet(xlsx::SheetWriter& sheet, const QMap<QString, RaporExtra>& extras,
                  const QList<StudentModel>& students)
{
    // Six is the three student columns plus Sakit, Izin and Alpa. The same number has to be given
    // to the instruction box, the rows and the column fitting.
    ExcelService::_instructionRow(sheet, kAbsensiInstruction, 6);
    ExcelService::_headerRow(
        sheet, sheet.rowCount(),
        kStudentHeaders + QStringList{QStringLiteral("Sakit"), QStringLiteral("Izin"), QStringLiteral("Alpa")});
    studentRows(sheet, students, 6, false, [&](int row, int column, const StudentModel& student) {
        const auto extra = extras.constFind(student.id);
        const bool has = extra != extras.cend();
        // The order here has to follow the three headings above. Each count is widened to a double
        // for writeOptionalNumber: a stored 0 appears as 0, and a count never entered stays blank.
        for (const std::optional<int>& count :
             {has ? extra->sakitManual : std::nullopt, has ? extra->izinManual : std::nullopt,
              has ? extra->alpaManual : std::nullopt})
            writeOptionalNumber(sheet, row, column++, count ? std::optional<double>(*count) : std::nullopt);
    });
    ExcelService::_autoFitColumns(sheet, 6);
}

void karakterSheet(xlsx::SheetWriter& sheet, const QMap<QString, RaporExtra>& extras,
                   const QList<StudentModel>& students)
{
    // The instruction has to come first and the legend second, since each boxes a fixed row, 0 and
    // 1. The header then lands on row 2 through rowCount().
    ExcelService::_instructionRow(sheet, kKarakterInstruction, 6);
    ExcelService::_legendRow(sheet, 6);
    ExcelService::_headerRow(sheet, sheet.rowCount(),
                             kStudentHeaders
                                 + QStringList{QStringLiteral("Akhlak & Perilaku"), QStringLiteral("Kedisiplinan"),
                                               QStringLiteral("Kebersihan & Keterampilan")});
    studentRows(sheet, students, 6, false, [&](int row, int column, const StudentModel& student) {
        const auto extra = extras.constFind(student.id);
        const bool has = extra != extras.cend();
        // The three aspects are matched to the headings by position alone. Each goes through
        // gradeCell, so the teacher sees A to E where an Arabic letter is stored.
        for (const std::optional<QString>& aspect :
             {has ? extra->sikap1 : std::nullopt, has ? extra->sikap2 : std::nullopt,
              has ? extra->sikap3 : std::nullopt})
            sheet.writeText(row, column++, gradeCell(aspect));
    });
    ExcelService::_autoFitColumns(sheet, 6);
}

void aktivitasSheet(xlsx::SheetWriter& sheet, const RaporConfig& config, const QMap<QString, RaporExtra>& extras,
                    const QList<StudentModel>& students)
{
    // Without activities there would be no columns to fill, so the sheet carries only the notice
    // and the stored grades are not shown.
    if (config.activities.isEmpty()) {
        ExcelService::_sheetNotice(sheet, kAktivitasNotice);
        return;
    }
    QStringList headers = kStudentHeaders;
    // An activity with an empty `id` is headed by its Arabic name alone, without the separator.
    // The cells below are looked up by `arab` only, so `id` affects nothing but the heading.
    for (const RaporActivity& activity : config.activities)
        headers << (activity.id.isEmpty() ? activity.arab : activity.id + QStringLiteral(" / ") + activity.arab);
    const int width = int(headers.size());
    ExcelService::_instructionRow(sheet, kAktivitasInstruction, width);
    ExcelService::_legendRow(sheet, width);
    ExcelService::_headerRow(sheet, sheet.rowCount(), headers);
    studentRows(sheet, students, width, false, [&](int row, int column, const StudentModel& student) {
        // The stored grades by Arabic name; a later entry of the same name wins.
        QMap<QString, QString> grades;
        const auto extra = extras.constFind(student.id);
        if (extra != extras.cend())
            for (const QMap<QString, QString>& entry : extra->activities) {
                const QString name = entry.value(QStringLiteral("name"));
                // An entry without a name is dropped; kept, it would be found by an activity whose
                // Arabic name is empty.
                if (!name.isEmpty())
                    grades.insert(name, entry.value(QStringLiteral("nilai")));
            }
        // Runs over the configured activities and not the stored ones: a stored grade whose name
        // is no longer configured has no column, and a configured activity without a grade gets an
        // empty cell.
        for (const RaporActivity& activity : config.activities) {
            const auto grade = grades.constFind(activity.arab);
            sheet.writeText(row, column++,
                            gradeCell(grade == grades.cend() ? std::nullopt : std::optional<QString>(*grade)));
        }
    });
    ExcelService::_autoFitColumns(sheet, width);
}

void catatanSheet(xlsx::SheetWriter& sheet, const QMap<QString, RaporExtra>& extras,
                  const QList<StudentModel>& students)
{
    ExcelService::_instructionRow(sheet, kCatatanInstruction, 4);
    ExcelService::_headerRow(sheet, sheet.rowCount(), kStudentHeaders + QStringList{QStringLiteral("Catatan")});
    // The note is the one cell that can run long, so this sheet asks for wrapping rows; the final
    // fitting call names column 3 as the wrap column and gives it a fixed width.
    studentRows(sheet, students, 4, true, [&](int row, int column, const StudentModel& student) {
        const auto extra = extras.constFind(student.id);
        sheet.writeText(row, column, extra == extras.cend() ? QString() : extra->catatan.value_or(QString()));
    });
    ExcelService::_autoFitColumns(sheet, 4, 3);
}

// "<title> — <class> • Semester <n> • <year>".
QString termTitle(const QString& title, const QString& className, const RaporConfig& config)
{
    // The academic year is printed as configured, slash included. raporFileName has to replace
    // that slash, because there it would act as a path separator.
    return title + QStringLiteral(" — ") + className + QStringLiteral(" • Semester ") + QString::number(config.semester)
           + QStringLiteral(" • ") + config.academicYear;
}

const QString kTitleFill = QStringLiteral("FFE3F2FD");

} // namespace

// ---- Pieces -------------------------------------------------------------------------------------

QString ExcelService::raporGradeCaption(const QString& letter)
{
    // Expects the stored Arabic letter exactly, without trimming. Anything else comes back
    // unchanged, so "A" gives "A" and not "Sangat Baik".
    for (const RaporGrade& grade : raporGrades())
        if (letter == grade.arab)
            return grade.caption;
    return letter;
}

// Turns what a teacher typed into the stored letter, the reverse of gradeCell. For example " b "
// is trimmed, matches the Latin "B" without regard to case and returns U+0628. An Arabic letter
// from the table is accepted as it is.
QString ExcelService::normalizeRaporGrade(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A lone dash counts as blank. Blank input throws instead of returning an empty grade, so a
    // caller that wants to keep the old value has to test for blank cells first or catch the
    // error.
    if (trimmed.isEmpty() || trimmed == u"-")
        throw RaporGradeFormatError(QStringLiteral("kosong"));
    const QString lower = trimmed.toLower();
    for (const RaporGrade& grade : raporGrades())
        if (trimmed == grade.arab || lower == grade.latin.toLower())
            return grade.arab;
    // Quotes the text as it was typed, before trimming, so the message shows what stands in the
    // cell.
    throw RaporGradeFormatError(QStringLiteral("nilai \"") + text + QStringLiteral("\" tak dikenal"));
}

QString ExcelService::_legendaGrade()
{
    // Put together from the table at each call, so the legend row and the guide line follow a
    // change of letters or captions without further edits.
    QStringList parts;
    for (const RaporGrade& grade : raporGrades())
        parts << grade.arab + QStringLiteral(" (") + grade.latin + QStringLiteral(") = ")
                     + raporGradeCaption(grade.arab);
    return QStringLiteral("Legenda nilai (tertinggi → terendah): ") + parts.join(QStringLiteral(" • "))
           + QStringLiteral(". Boleh mengetik huruf Latin A–E.");
}

// Has to be the first write on a new sheet: appendRow uses the next free row, while the box is
// always drawn on row 0. After another row the text and its box would part.
void ExcelService::_instructionRow(xlsx::SheetWriter& sheet, const QString& text, int width)
{
    sheet.appendRow({text});
    _boxRow(sheet, 0, width);
}

// Only valid directly after _instructionRow, for the same reason: the box is fixed on row 1.
void ExcelService::_legendRow(xlsx::SheetWriter& sheet, int width)
{
    sheet.appendRow({_legendaGrade()});
    _boxRow(sheet, 1, width);
}

void ExcelService::_sheetNotice(xlsx::SheetWriter& sheet, const QString& text)
{
    sheet.appendRow({text});
    _boxRow(sheet, 0, 4);
    // The merged notice gets 40 + 3 × 18 = 94 units of width. _autoFitColumns is not used on this
    // path; it would set column 0 to 6.
    sheet.setColumnWidth(0, 40);
    for (int column = 1; column < 4; ++column)
        sheet.setColumnWidth(column, 18);
}

void ExcelService::_guideSheet(xlsx::SheetWriter& sheet, const RaporConfig& config, const QString& className)
{
    // Index of the next appended row, kept by hand because _boxRow needs a number; it has to
    // advance once for every appendRow. The title is row 0, "CARA PAKAI" row 1, its three lines
    // rows 2 to 4 and "ATURAN UMUM" row 5.
    int row = 0;
    sheet.appendRow({termTitle(QStringLiteral("PANDUAN TEMPLATE RAPOR"), className, config)});
    _boxRow(sheet, row++, 1, true, kTitleFill);
    const xlsx::Format line = _bordered();
    for (const GuideSection& section : guideSections()) {
        sheet.appendRow({section.title});
        _boxRow(sheet, row++, 1, true, QStringLiteral("FFEEEEEE"));
        for (int i = 0; i < section.lines.size(); ++i, ++row)
            sheet.appendRow({i == section.withLegend ? section.lines[i] + _legendaGrade() : section.lines[i]}, &line);
    }
    // The guide uses a single column, so the boxes above are one cell wide and merge nothing.
    // Lines longer than this width wrap, since _bordered turns wrapping on.
    sheet.setColumnWidth(0, 110);
}

QString ExcelService::raporFileName(const QString& prefix, const QString& className, const RaporConfig& config)
{
    // For the prefix "template_rapor_", class "7 A", semester 1 and year 2030/2031 this gives
    // "template_rapor_7_a_s1_2030-2031.xlsx". The year is copied first because replace() changes
    // the string in place. The name carries no time, so exporting the same class and term again
    // overwrites the earlier file.
    return prefix + classNamePiece(className) + QStringLiteral("_s") + QString::number(config.semester)
           + QStringLiteral("_") + QString(config.academicYear).replace(QLatin1Char('/'), QLatin1Char('-'))
           + QStringLiteral(".xlsx");
}

// ---- Template -----------------------------------------------------------------------------------

std::unique_ptr<xlsx::WorkbookWriter> ExcelService::buildRaporTemplateWorkbook(const QString& className,
                                                                               const RaporConfig& config,
                                                                               const QMap<QString, RaporExtra>& extras,
                                                                               const QList<StudentModel>& students)
{
    // The caller owns the returned workbook, and nothing has been written to disk yet;
    // exportRaporTemplate does that.
    auto book = std::make_unique<xlsx::WorkbookWriter>();
    _guideSheet(book->addSheet(QStringLiteral("Panduan")), config, className);
    nilaiSheet(book->addSheet(QStringLiteral("Nilai")), config, extras, students);
    absensiSheet(book->addSheet(QStringLiteral("Absensi")), extras, students);
    karakterSheet(book->addSheet(QStringLiteral("Karakter")), extras, students);
    aktivitasSheet(book->addSheet(QStringLiteral("Aktivitas")), config, extras, students);
    catatanSheet(book->addSheet(QStringLiteral("Catatan")), extras, students);
    return book;
}

QCoro::Task<QString> ExcelService::exportRaporTemplate(QString className, RaporConfig config,
                                                       QMap<QString, RaporExtra> extras, QList<StudentModel> students)
{
    // The temporary workbook lives until the end of this statement; only its bytes are carried on
    // to the write below.
    const QByteArray bytes = buildRaporTemplateWorkbook(className, config, extras, students)->toBytes();
    co_return _writeExcelFile(platform::Services::folders().documents(),
                              raporFileName(QStringLiteral("template_rapor_"), className, config), bytes);
}

// ---- Recap --------------------------------------------------------------------------------------

QCoro::Task<QString> ExcelService::exportRaporToExcel(QList<RaporData> cards, QString className, RaporConfig config)
{
    // Also guards cards.first() below, which may not be called on an empty list.
    if (cards.isEmpty())
        throw AppException(QStringLiteral("Tidak ada data rapor"));
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Rapor"));

    QStringList headers = {QStringLiteral("No"), QStringLiteral("NIS/NISN"), QStringLiteral("Nama")};
    // The subject headings come from the first card alone, and scores are later written by
    // position. All cards therefore need the same subjects in the same order, as cards of one
    // class and configuration are expected to have.
    for (const RaporRow& line : cards.first().rows)
        headers << line.subject.name;
    // The two Arabic headings stand over the total and the average, which are written in that
    // order below, followed by the three attendance counts.
    headers << QStringLiteral(u"\u0645\u062C\u0645\u0648\u0639") << QStringLiteral(u"\u0645\u0633\u062A\u0648\u0649")
            << QStringLiteral("Sakit") << QStringLiteral("Izin") << QStringLiteral("Alpa");
    // Three student columns, one for each subject, and five closing ones: ten subjects give a
    // width of 18.
    const int width = int(headers.size());

    sheet.appendRow({termTitle(QStringLiteral("REKAP RAPOR"), className, config)});
    _boxRow(sheet, 0, width, true, kTitleFill);
    _headerRow(sheet, 1, headers);

    int position = 0;
    for (const RaporData& card : cards) {
        const int row = sheet.rowCount();
        int column = 0;
        sheet.writeText(row, column++, QString::number(++position));
        sheet.writeText(row, column++,
                        card.student.nisn.value_or(QString()).isEmpty() ? card.student.nis : *card.student.nisn);
        sheet.writeText(row, column++, card.student.fullName);
        for (const RaporRow& line : card.rows) {
            // A subject without a score still takes its cell, as "-". Skipping it would shift the
            // rest of the row one column to the left.
            if (line.finalScore)
                sheet.writeNumber(row, column++, *line.finalScore);
            else
                sheet.writeText(row, column++, QStringLiteral("-"));
        }
        const std::optional<double> total = card.totalFinal();
        const std::optional<double> average = card.averageFinal();
        // Total and average go in as text already formatted, with "-" when the card has none, so
        // unlike the scores they are not numeric cells that a spreadsheet formula would add up.
        sheet.writeText(row, column++, total ? fixedText(*total, 0) : QStringLiteral("-"));
        sheet.writeText(row, column++, average ? fixedText(*average, 2) : QStringLiteral("-"));
        // Has to keep the order of the Sakit, Izin and Alpa headings.
        for (const int count : {card.attendance.sakit, card.attendance.izin, card.attendance.alpa})
            sheet.writeNumber(row, column++, count);
        _borderRow(sheet, row, width, false);
    }
    _autoFitColumns(sheet, width);
    co_return _writeExcelFile(platform::Services::folders().documents(),
                              raporFileName(QStringLiteral("rapor_"), className, config), book.toBytes());
}
