// Generating report-like documents (a title, a paragraph and a zebra table per page) into PDF
// bytes: 40 pages and 400 pages, with the page rate; the class overall report of a class of 40 laid
// out from data already read; and the semester progress report of a class of 40 (one fixed page per
// student with cards, bars, a pie and the rubric) through the report service; the election
// signing list of 400 names with 20 blank rows; and the quality-assurance team decree with its
// letterhead logo, for a team of 12 and of 60 members. The documents a school shares are measured
// in bytes and milliseconds a page beside the weight they must keep to ("goal_bytes_per_page"): one
// report card, a class of 29 at 12 and at 60 lines, the attendance recap of a class, a ledger of 15
// subjects, a page of identity cards, the exam cards and participant list of a class, the duty
// report and the decree.
#include "config/arabic_rapor.h"
#include "models/student_progress_entry.h"
#include "pdf/document.h"
#include "services/pdf_report_service.h"
#include "services/rapor_pdf_page.h"
#include "services/student_card_service.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// The page objects of a PDF: in the file itself or packed in its object streams.
int pagesOf(const QByteArray& pdf)
{
    // The lookahead keeps the page tree nodes, "/Type /Pages", out of the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Captures the stream's byte length and ends just past the line break after "stream", so the
    // end of the match is where the packed data begins. The pattern needs /Length to follow /Type
    // /ObjStm in the same dictionary.
    static const QRegularExpression packed(
        QStringLiteral("/Type\\s*/ObjStm[^>]*/Length (\\d+)[^>]*>>\\s*stream\\r?\\n"));
    // Latin-1 turns each byte into exactly one character, so a match position in the string is
    // also a byte offset into the PDF.
    QString objects = QString::fromLatin1(pdf);
    // The scan runs over this unchanged copy because the loop appends to objects.
    const QString file = objects;
    for (auto it = packed.globalMatch(file); it.hasNext();) {
        const auto m = it.next();
        // qUncompress() expects a four-byte big-endian size ahead of the zlib data, which a PDF
        // stream does not have. One is put in front here, with 1 << 20 (1 MiB) as the estimate of
        // the unpacked size.
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(1 << 20, sized.data());
        // A stream that cannot be unpacked yields an empty array and adds nothing to the text
        // searched.
        objects += QString::fromLatin1(qUncompress(sized + pdf.mid(m.capturedEnd(0), m.captured(1).toLongLong())));
    }
    return int(objects.count(page));
}

// Bytes and milliseconds a page of the last document made, beside the goal for its weight.
void perPage(benchmark::State& state, const QByteArray& pdf, double goalBytesPerPage, const QString& name)
{
    // At least one page is assumed, so an empty document does not cause a division by zero below.
    const int pages = std::max(pagesOf(pdf), 1);
    state.counters["pages"] = pages;
    state.counters["bytes_per_page"] = double(pdf.size()) / pages;
    // The goal is only printed beside the measured weight; a heavier document does not fail the
    // run.
    state.counters["goal_bytes_per_page"] = goalBytesPerPage;
    // Milliseconds a page: the inverted rate of thousandths of pages (printed with an "s").
    state.counters["ms_per_page"] = benchmark::Counter(
        double(pages) / 1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // With PDF_BENCH_OUT set, the last document is also written there for viewing. The directory
    // must already exist, a file that cannot be opened is skipped silently, and a later run under
    // the same name overwrites the earlier one. Callers come here after their timing loop, so the
    // writing is not measured.
    if (const QString dir = qEnvironmentVariable("PDF_BENCH_OUT"); !dir.isEmpty()) {
        QFile file(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }
}

// Draws an antialiased ellipse on a transparent ground and returns it as PNG bytes. The 4-pixel
// inset leaves the edges clear, so at 240 × 240 the shape is 232 × 232 and the image has real
// transparency to carry into the PDF.
QByteArray pngOf(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before the ellipse is blended
    // in.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(0, 0, w, h).adjusted(4, 4, -4, -4));
    // Painting is finished before the image is read for encoding.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Reads a whole file or Qt resource. A path that cannot be opened gives an empty array rather than
// an error, so the caller carries on without the image.
QByteArray assetBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A report card of `n` lines as a class prints it: the template's subjects, then numbered ones.
RaporData raporCard(int n, int student)
{
    const QStringList& names = ArabicRapor::templateSubjectsIndonesian();
    RaporData d;
    d.config.classId = QStringLiteral("c");
    d.config.semester = 2;
    d.config.academicYear = QStringLiteral("2024/2025");
    d.config.className = QStringLiteral("X.2");
    d.config.grade = 10;
    d.config.tanggalRapor = QDate(2025, 6, 20);
    d.config.tempatRapor = QStringLiteral("Marunggi");
    d.student.id = QString::number(student);
    d.student.fullName = QStringLiteral("Siswa Kelas Nomor %1 Ramadhan").arg(student + 1);
    d.student.gender = student % 2 ? QStringLiteral("P") : QStringLiteral("L");
    d.waliKelasName = QStringLiteral("Ani Rahmawati, S.Pd.");
    InstitutionProfile p;
    p.name = QStringLiteral("MA Lestara Wiramani");
    p.address = QStringLiteral("Jl. Pesantren No. 1, Marunggi");
    p.headmasterName = QStringLiteral("H. Salim Hasyim, M.Pd.");
    p.headmasterNip = QStringLiteral("197001011995031001");
    p.yayasanName = QStringLiteral("Yayasan Pendidikan Lestara Wiramani");
    d.profile = p;
    for (int i = 0; i < n; ++i) {
        RaporRow row;
        row.subject.key = QStringLiteral("k%1").arg(i);
        // Subjects beyond the template list get a numbered name, so n may be larger than the list;
        // the 60-line cards rely on this.
        row.subject.name = i < names.size() ? names.at(i) : QStringLiteral("Pelajaran %1").arg(i);
        row.finalScore = 60 + (i * 7 + student) % 40;
        // Only every third line gets this average, so the cards mix rows with the value set and
        // rows without it.
        if (i % 3 == 0)
            row.uasAvg = 70 + (i + student) % 30;
        d.rows << row;
        // Averages are looked up by subject key, so the key must be the one given to the row
        // above.
        d.classAverages.insert(row.subject.key, 75.5);
    }
    // Takes the student id, so it has to come after d.student is filled.
    RaporExtra e = RaporExtra::empty(QStringLiteral("cfg"), d.student.id);
    e.sikap1 = QStringLiteral("أ");
    e.sikap2 = QStringLiteral("ب");
    e.sikap3 = QStringLiteral("ج");
    e.activities = {{{"name", "Tilawah"}, {"nilai", "أ"}}, {{"name", "Khat"}, {"nilai", "ب"}}};
    e.catatan = QStringLiteral("Rajin belajar. Tetap semangat!");
    e.keputusan = QStringLiteral("naik");
    d.extra = e;
    d.attendance = {2, 1, 0};
    return d;
}

// Renders all cards into one combined PDF per round. The arguments are the number of students and
// the lines on each card; cards and logo are made before the loop, so only rendering is timed.
void BM_RaporCards(benchmark::State& state)
{
    const int students = int(state.range(0)), lines = int(state.range(1));
    QList<RaporData> cards;
    for (int s = 0; s < students; ++s)
        cards << raporCard(lines, s);
    const QByteArray logo = pngOf(240, 240, QColor(0x1B, 0x5E, 0x20));
    QByteArray pdf;
    for (auto _ : state) {
        // The renderer is a coroutine; waitFor() blocks here until it has finished, so a round
        // covers the whole document.
        pdf = QCoro::waitFor(RaporPdfRenderer::renderCombinedPdf(cards, logo));
        benchmark::DoNotOptimize(pdf.data());
    }
    // A class of 29 at 12 lines has a goal of 1.5 MB for the whole file, about 51,700 bytes a page
    // at one page per student. The other sizes use a flat 40,000 bytes a page.
    perPage(state, pdf, students == 29 && lines == 12 ? 1.5e6 / 29 : 40e3,
            QStringLiteral("rapor_%1x%2").arg(students).arg(lines));
    state.counters["bytes"] = double(pdf.size());
}
// Wall-clock time is used because the work is awaited: CPU time of this thread would leave out
// anything done on another one. It is also the time behind ms_per_page.
BENCHMARK(BM_RaporCards)->Args({1, 12})->Args({29, 12})->Args({29, 60})->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds the recap of 29 students over 15 July to 14 December 2024. The rows are loosely typed
// maps, so their keys have to match the ones the report service reads; a misspelt key would not be
// caught when compiling.
void BM_AttendanceRecap(benchmark::State& state)
{
    QList<QVariantMap> rows;
    for (int s = 0; s < 29; ++s)
        rows << QVariantMap{{"student_name", QStringLiteral("Siswa Kelas Nomor %1").arg(s + 1)},
                            {"hadir", 100 - s % 7},
                            {"hadir_tidak_lengkap", s % 3},
                            {"absen", s % 2},
                            {"sakit", s % 4},
                            {"izin", s % 3},
                            {"ht_details", s % 3 ? QStringList{} : QStringList{QStringLiteral("12/09: jam 1-2")}}};
    PdfReportService service;
    // Fonts are loaded before the loop, so their one-off cost stays out of the rounds.
    QCoro::waitFor(service.initFonts());
    // Declared outside the loop because perPage() needs the last document after timing ends.
    QByteArray pdf;
    for (auto _ : state) {
        pdf = QCoro::waitFor(service.generateAttendanceReport(rows, QDateTime(QDate(2024, 7, 15), QTime(0, 0)),
                                                              QDateTime(QDate(2024, 12, 14), QTime(0, 0))));
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("attendance"));
}
BENCHMARK(BM_AttendanceRecap)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lays out the ledger of 29 students with 15 subjects each from the same made-up cards as the
// report card benchmark, so the input has the same shape in both.
void BM_Ledger15(benchmark::State& state)
{
    RaporConfig config;
    config.classId = QStringLiteral("c");
    config.academicYear = QStringLiteral("2024/2025");
    QList<RaporData> cards;
    for (int s = 0; s < 29; ++s)
        cards << raporCard(15, s);
    // The columns can be taken from the first card alone because raporCard() gives each card the
    // same subjects and keys, k0 to k14, in the same order.
    for (const RaporRow& row : cards.first().rows)
        config.subjects << row.subject;
    PdfReportService service;
    QCoro::waitFor(service.initFonts());
    QByteArray pdf;
    for (auto _ : state) {
        pdf = QCoro::waitFor(service.generateLeggerPdf(cards, QStringLiteral("X.2"), config));
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("ledger"));
}
BENCHMARK(BM_Ledger15)->Unit(benchmark::kMillisecond)->UseRealTime();

// Makes students whose id, NIS and NISN are all distinct, alternating "L" and "P". The distinct
// NISN matters to examNumbers(), which uses it as the map key.
QList<StudentModel> studentsOf(int count)
{
    QList<StudentModel> students;
    for (int s = 0; s < count; ++s) {
        StudentModel m;
        m.id = QString::number(s);
        m.fullName = QStringLiteral("Siswa Kelas Nomor %1 Ramadhan").arg(s + 1);
        m.nis = QString::number(2200 + s);
        m.nisn = QString::number(87650000 + s);
        m.gender = s % 2 ? QStringLiteral("P") : QStringLiteral("L");
        m.tempatTanggalLahir = QStringLiteral("Marunggi, 5 Mei 2010");
        students << m;
    }
    return students;
}

// Loads the two card images from the compiled-in resources. The benchmarks call it once before
// their loop, so reading them is not timed.
StudentCardService::Assets cardAssets()
{
    return {assetBytes(QStringLiteral(":/image/OIP.jpg")), assetBytes(QStringLiteral(":/image/bg.png"))};
}

// Filled by position, so the values must stay in the member order of CardInstitution: headmaster's
// name, his number, address, school name.
const CardInstitution kInstitution{QStringLiteral("H. Salim Hasyim, M.Pd."), QStringLiteral("197001011995031001"),
                                   QStringLiteral("Jl. Pesantren No. 1, Marunggi"),
                                   QStringLiteral("MA Lestara Wiramani")};

// Times one document of four card faces. Building the document and turning it into PDF are both
// inside the loop, and no report service or coroutine is involved.
void BM_IdentityCardPage(benchmark::State& state)
{
    QList<CardFace> faces;
    for (const StudentModel& s : studentsOf(4))
        faces << CardFace{QStringLiteral("2024/2025"),
                          QStringLiteral("X.2"),
                          s.fullName,
                          s.nis,
                          s.nisn,
                          s.gender,
                          s.tempatTanggalLahir,
                          QStringLiteral("Jl. Melati No. 4, Marunggi"),
                          QStringLiteral("0812 3456 7890"),
                          std::nullopt};
    const auto assets = cardAssets();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = StudentCardService::cardDocument(faces, kInstitution, assets).toPdf();
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("identity_cards"));
}
BENCHMARK(BM_IdentityCardPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exam numbers of `students` by NISN, as the exam card screen stores them.
QMap<QString, QString> examNumbers(const QList<StudentModel>& students)
{
    QMap<QString, QString> numbers;
    // A student numbered 2200 gets "24-2200". Students without a NISN would all share the one
    // empty key, each replacing the one before; studentsOf() always sets it.
    for (const StudentModel& s : students)
        numbers.insert(s.nisn.value_or(QString()), QStringLiteral("24-%1").arg(s.nis));
    return numbers;
}

// Times the exam cards of 32 students, with the exam numbers and images prepared beforehand. Each
// round builds the document anew as well as writing the PDF.
void BM_ExamCards(benchmark::State& state)
{
    const QList<StudentModel> students = studentsOf(32);
    const QMap<QString, QString> numbers = examNumbers(students);
    const auto assets = cardAssets();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = StudentCardService::examCardDocument(QStringLiteral("2024/2025"), QStringLiteral("20 Desember 2024"),
                                                   numbers, kInstitution.headmasterName, kInstitution.name,
                                                   QStringLiteral("ganjil"), students, QStringLiteral("qr"), assets)
                  .toPdf();
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("exam_cards"));
}
BENCHMARK(BM_ExamCards)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same 32 students and exam numbers as the card benchmark, but as a list, which also
// takes the class name and the school's address.
void BM_ExamParticipantList(benchmark::State& state)
{
    const QList<StudentModel> students = studentsOf(32);
    const QMap<QString, QString> numbers = examNumbers(students);
    const auto assets = cardAssets();
    QByteArray pdf;
    for (auto _ : state) {
        pdf = StudentCardService::examListDocument(QStringLiteral("2024/2025"), QStringLiteral("X.2"),
                                                   QStringLiteral("20 Desember 2024"), numbers,
                                                   kInstitution.headmasterName, kInstitution.address, kInstitution.name,
                                                   QStringLiteral("ganjil"), students, assets)
                  .toPdf();
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("exam_list"));
}
BENCHMARK(BM_ExamParticipantList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The duty report of a day as the duty screen writes it: the chat message with its marks.
QString dutyReportText()
{
    // The asterisks and the line of 22 heavy dashes belong to the message format and are passed on
    // to the report as they are.
    QStringList lines{QStringLiteral("*📋 LAPORAN PIKET*"),
                      QStringLiteral("*Senin, 5 Januari 2026*"),
                      QString(22, QChar(0x2501)),
                      QString(),
                      QStringLiteral("*A. Kegiatan Belajar-Mengajar*"),
                      QStringLiteral("Berjalan lancar dan tertib."),
                      QString(),
                      QStringLiteral("*B. Guru Tidak Hadir*")};
    for (int i = 0; i < 6; ++i)
        lines << QStringLiteral("• Guru Nomor %1 — *SAKIT*").arg(i + 1);
    lines << QString() << QStringLiteral("*C. Siswa Tidak Hadir*");
    // Two levels of six classes, each class a heading and one pupil, give 26 lines with the level
    // titles; the whole message comes to 48 lines.
    for (const QString& level : {QStringLiteral("MTs"), QStringLiteral("MA")}) {
        lines << QStringLiteral("*── 🏫 %1 ──*").arg(level);
        for (int c = 0; c < 6; ++c)
            lines << QStringLiteral("*Kelas %1.%2*").arg(level).arg(c + 1)
                  << QStringLiteral("• Siswa %1 : S (jam 1-8)").arg(c + 1);
    }
    lines << QString() << QStringLiteral("*F. Catatan Tambahan*") << QStringLiteral("Tidak ada.") << QString()
          << QStringLiteral("1. Guru Piket Satu") << QStringLiteral("2. Guru Piket Dua");
    return lines.join(QLatin1Char('\n'));
}

// Times turning the finished message text into a PDF. The text is made once before the loop, and
// the date passed in is the one in its heading.
void BM_DutyReport(benchmark::State& state)
{
    const QString text = dutyReportText();
    PdfReportService service;
    QCoro::waitFor(service.initFonts());
    QByteArray pdf;
    for (auto _ : state) {
        pdf = QCoro::waitFor(service.generatePiketReportPdf(text, QDateTime(QDate(2026, 1, 5), QTime(13, 0))));
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("duty_report"));
}
BENCHMARK(BM_DutyReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds a document of `sections` alike parts, each a title, a justified paragraph and a table of
// 30 rows, closed by a page break. It goes straight to the pdf classes without the report service.
pdf::Document reportOf(int sections)
{
    const pdf::TextStyle body{QStringLiteral("Roboto"), 9};
    pdf::Document document;
    // The style is captured by value because the document keeps the footer and uses it after this
    // function has returned. Page number and count arrive with each page at that point.
    document.setFooter([body](const pdf::PageInfo& page) {
        return pdf::text(QStringLiteral("Halaman %1 / %2").arg(page.number).arg(page.count), body, pdf::Align::End);
    });
    document.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
    for (int s = 0; s < sections; ++s) {
        // body is const, so bold() and withSize() give a changed copy and the text below stays at
        // size 9.
        document.add(pdf::text(QStringLiteral("Rekap Kelas %1").arg(s + 1), body.bold().withSize(14)));
        document.add(pdf::text(QStringLiteral("Rekapitulasi kehadiran dan nilai siswa selama satu semester, disusun "
                                              "oleh wali kelas dari catatan harian dan nilai ulangan."),
                               body, pdf::Align::Justify));
        pdf::Table table;
        // Five widths for the five cells of the header and of each row; all three lists have to
        // change together.
        table.columns = {pdf::Width::fixed(28), pdf::Width::flex(3), pdf::Width::flex(1), pdf::Width::flex(1),
                         pdf::Width::flex(1)};
        table.header = {pdf::TableRow(QStringList{QStringLiteral("No"), QStringLiteral("Nama"), QStringLiteral("Hadir"),
                                                  QStringLiteral("Izin"), QStringLiteral("Nilai")})};
        table.headerFill = QColor(0x39, 0x49, 0xAB);
        table.headerStyle = body.bold().withColor(Qt::white);
        table.bodyStyle = body;
        // Two fills for the body rows make the zebra stripes.
        table.bodyFills = {QColor(0xF5, 0xF5, 0xF5), Qt::white};
        for (int r = 0; r < 30; ++r)
            table.rows << pdf::TableRow(QStringList{QString::number(r + 1), QStringLiteral("Siswa Nomor %1").arg(r + 1),
                                                    QString::number(100 - r % 7), QString::number(r % 3),
                                                    QString::number(60 + r % 40)});
        document.add(table);
        document.add(pdf::PageBreak{});
    }
    return document;
}

// Times only toPdf() on a document built once, so the cost of composing it is left out. The
// argument is the number of sections.
void BM_PdfReport(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const pdf::Document document = reportOf(pages);
    // The page count is taken from a real layout before timing, so it stays right if a section
    // runs over one page.
    const int laidOut = document.layout().pageCount();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = document.toPdf();
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = laidOut;
    state.counters["bytes"] = double(bytes);
    // The pages of one round are multiplied by the rounds and divided by the time: 40 pages in 20
    // ms print as 2,000 a second.
    state.counters["pages_per_second"] =
        benchmark::Counter(double(laidOut), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PdfReport)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// A class of 40 with a term of records: two achievements and a misconduct record each, a permission
// each, thirty cash entries, fifteen assets and three memorisations per student.
PdfReportService::OverallReportData classOf40()
{
    PdfReportService::OverallReportData data;
    data.studentCount = 40;
    data.verifiedCount = 31;
    data.waitingPermissionCount = 4;
    data.linksCount = 12;
    const QDate start(2024, 1, 8);
    for (int s = 0; s < 40; ++s) {
        // Padding to two digits makes the names sort as text in number order, "02" before "10".
        const QString name = QStringLiteral("Siswa Kelas Nomor %1").arg(s + 1, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < 3; ++k) {
            StudentRecordModel r;
            r.id = QStringLiteral("r%1-%2").arg(s).arg(k);
            r.studentId = QStringLiteral("s%1").arg(s);
            // The first two records of each student are achievements and the third a misconduct,
            // 80 and 40 in all.
            r.type = k < 2 ? QStringLiteral("prestasi") : QStringLiteral("pelanggaran");
            r.title = k < 2 ? QStringLiteral("Juara lomba tingkat kabupaten") : QStringLiteral("Terlambat masuk kelas");
            r.date = QDateTime(start.addDays(s + k), QTime(0, 0));
            r.studentName = name;
            data.records << r;

            MemorizationModel m;
            m.id = QStringLiteral("m%1-%2").arg(s).arg(k);
            m.studentId = r.studentId;
            m.juz = 30;
            m.surah = QStringLiteral("An-Naba");
            // The three passages follow on without overlap: verses 1–10, 11–20 and 21–30.
            m.fromAyat = 1 + k * 10;
            m.toAyat = 10 + k * 10;
            m.date = start.addDays(s + k);
            m.studentName = name;
            data.memorizations << m;
        }
        PermissionRequestModel p;
        p.id = QStringLiteral("p%1").arg(s);
        p.studentId = QStringLiteral("s%1").arg(s);
        p.reason = QStringLiteral("sakit");
        p.departureTime = QDateTime(start.addDays(s), QTime(7, 30));
        p.expectedReturnTime = p.departureTime.addDays(1);
        // The return is exactly at the expected time, which agrees with the status "tepat_waktu"
        // set next.
        p.actualReturnTime = p.expectedReturnTime;
        p.status = QStringLiteral("tepat_waktu");
        p.studentName = name;
        data.permissions << p;
    }
    for (int i = 0; i < 30; ++i) {
        ClassCashModel c;
        c.id = QStringLiteral("k%1").arg(i);
        c.classId = QStringLiteral("c");
        // Dates run backwards, from 7 February for the first entry to 9 January for the last, so
        // the entries are not in calendar order.
        c.date = QDateTime(start.addDays(30 - i), QTime(0, 0));
        c.type = i % 3 ? QStringLiteral("pemasukan") : QStringLiteral("pengeluaran");
        c.amount = 25000 + i * 1000;
        c.description = QStringLiteral("Kas mingguan");
        data.transactions << c;
        // The balance is built from the same entries the report lists, so the two agree. If
        // isPemasukan() holds for just the 20 "pemasukan" entries, 800,000 comes in, 385,000 goes
        // out and 415,000 is added.
        data.cashBalance += c.isPemasukan() ? c.amount : -c.amount;
    }
    for (int i = 0; i < 15; ++i) {
        ClassAssetModel a;
        a.id = QStringLiteral("a%1").arg(i);
        a.classId = QStringLiteral("c");
        // Names count down from 15 to 1, so the input is not already sorted by name.
        a.assetName = QStringLiteral("Barang %1").arg(15 - i);
        a.qtyBaik = 10 + i;
        a.qtyRusakRingan = i % 3;
        data.assets << a;
    }
    return data;
}

// Times the layout and writing of the class report from data already in memory. overallReportPdf()
// returns its bytes directly, so only loading the fonts has to be awaited.
void BM_ClassOverallReport(benchmark::State& state)
{
    PdfReportService service;
    QCoro::waitFor(service.initFonts());
    const PdfReportService::OverallReportData data = classOf40();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = service.overallReportPdf(data);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ClassOverallReport)->Unit(benchmark::kMillisecond);
// A class of 40 with varied counts, records and notes, as the progress-report screen passes it.
QList<StudentProgressEntry> progressClassOf40()
{
    QList<StudentProgressEntry> entries;
    for (int i = 0; i < 40; ++i) {
        StudentProgressEntry e;
        e.studentId = QString::number(i);
        e.name = QStringLiteral("Siswa Nomor %1 Binti Fulan").arg(i + 1);
        e.nis = QString::number(2200 + i);
        e.nisn = QString::number(87650000 + i);
        // The counts follow different cycles (every 2nd, 3rd, 4th, 5th student and so on), so the
        // pages differ in which figures are zero and which are not.
        e.htCount = i % 3;
        e.sakitCount = i % 5;
        e.izinCount = i % 2;
        e.alphaCount = i % 4 == 0 ? 1 : 0;
        e.pulangSakitCount = i % 7 == 0;
        e.pulangIzinCount = i % 6 == 0;
        // A single student, the fourteenth, has this count, so the other pages show the zero case.
        e.skorCount = i == 13 ? 3 : 0;
        e.prestasiCount = i % 4;
        for (int p = 0; p < std::min(3, i % 4); ++p)
            e.recentPrestasi << QStringLiteral("Juara %1 lomba tingkat kabupaten (1%1/10)").arg(p + 1);
        e.pelanggaranCount = i % 9 == 0 ? 2 : 0;
        e.bkCount = i % 5 == 0 ? 1 : 0;
        // Notes and the warning level are set just for students with a counselling count, every
        // fifth one, so the three fields agree.
        if (e.bkCount)
            e.bkNotes << QStringLiteral("Konseling kedisiplinan • SP 1");
        if (e.bkCount)
            e.topPeringatan = QStringLiteral("sp1");
        e.lateCount = i % 3 == 0 ? 1 : 0;
        // Follows from the count above: 35 minutes for a late student, otherwise 0.
        e.lateMinutes = e.lateCount * 35;
        entries << e;
    }
    return entries;
}

// Times the report of 40 students through the service, with the entries and fonts ready before the
// loop.
void BM_StudentProgressReport(benchmark::State& state)
{
    const QList<StudentProgressEntry> entries = progressClassOf40();
    PdfReportService service; // no backend: the header goes without the institution name
    QCoro::waitFor(service.initFonts());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = QCoro::waitFor(service.generateStudentProgressReport(
            QStringLiteral("VIII B"), entries, QStringLiteral("Periode 15/07/2024 — 20/12/2024"),
            QStringLiteral("Ganjil 2024/2025"), QStringLiteral("Siti Aminah")));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    // This is the number of students, at one page each, and is not read from the PDF.
    state.counters["pages"] = double(entries.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StudentProgressReport)->Unit(benchmark::kMillisecond);

// The signing list of a school's 400 voters, as the election screen prints it: names of varied
// length, a class line and the homeroom teacher, and 20 blank rows.
void BM_ElectionSigningList400(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QStringLiteral("Pemilih %1 %2").arg(i + 1).arg(QString(i % 5 + 3, QLatin1Char('a')));
    PdfReportService service; // no backend: the list has no header with the institution name
    QCoro::waitFor(service.initFonts());
    qsizetype bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const QByteArray pdf = QCoro::waitFor(service.generatePemiluPdf(
            20, names, QStringLiteral("DAFTAR NAMA PEMILIHAN PEKAN RAYA"), QStringLiteral("Pemilihan Pekan Raya"),
            QStringLiteral("XII IPA-1"), QStringLiteral("Siti Aminah")));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
        // Searching the whole PDF for page objects is not part of making it, so the clock is
        // stopped meanwhile.
        state.PauseTiming();
        // "/Type /Page" also matches each "/Type /Pages" node, so those are subtracted: 15 matches
        // with one tree node mean 14 pages.
        pages = int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    // The 400 names and the 20 blank rows asked for above, 420 in all; the two 20s must change
    // together.
    state.counters["rows"] = double(names.size() + 20);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ElectionSigningList400)->Unit(benchmark::kMillisecond)->UseRealTime();
// A decree of `members` rows (the sections among them) with a 300 × 300 logo.
SkTpmDoc decreeOf(int members)
{
    SkTpmDoc doc;
    doc.id = QStringLiteral("bench");
    doc.nomor = QStringLiteral("017/TPM/MAS.LW/2026");
    doc.tahun = 2026;
    doc.periode = QStringLiteral("2026/2027 - 2027/2028");
    doc.tanggalDitetapkan = QDate(2026, 7, 14);
    doc.tanggalMusyawarah = QDate(2026, 7, 5);
    doc.namaKepala = QStringLiteral("H. Abdul Karim Nasution, M.Pd.I");
    doc.nipKepala = QStringLiteral("197305121999031002");
    for (int i = 0; i < members; ++i)
        doc.members << SkTpmMember{
            i % 4 == 3 ? QStringLiteral("Seksi %1. Aspek Mutu Nomor %2").arg(QChar(u'a' + (i / 4) % 26)).arg(i + 1)
                       : QStringLiteral("Anggota %1").arg(i + 1),
            QStringLiteral("Guru Nomor %1, S.Pd. / 19800101200501%2").arg(i + 1).arg(i + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("Guru Mata Pelajaran")};
    return doc;
}

// Times the decree for the number of member rows given as argument. The logo is an opaque square
// of one colour, encoded to PNG once before the loop, so each round starts from the same encoded
// bytes.
void BM_DecreePdf(benchmark::State& state)
{
    const SkTpmDoc doc = decreeOf(int(state.range(0)));
    QImage logo(300, 300, QImage::Format_RGB32);
    logo.fill(QColor(0x1B, 0x5E, 0x20));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    PdfReportService service;
    QCoro::waitFor(service.initFonts());
    QByteArray pdf;
    for (auto _ : state) {
        pdf = QCoro::waitFor(service.generateSkTpmPdf(doc, png));
        benchmark::DoNotOptimize(pdf.data());
    }
    perPage(state, pdf, 60e3, QStringLiteral("decree"));
    state.counters["bytes"] = double(pdf.size());
}
// Without UseRealTime() the rates come from CPU time, so ms_per_page here is not on the same clock
// as in the benchmarks that set it.
BENCHMARK(BM_DecreePdf)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display by default, yet leaves a platform chosen by the caller alone. It has
    // to precede QGuiApplication, which loads the platform plugin in its constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and painting need a QGuiApplication, and it must outlive the benchmarks; no widgets
    // are made, so QApplication is not needed.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
