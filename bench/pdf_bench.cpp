// Generating report-like documents (a title, a paragraph and a zebra table per page) into PDF
// bytes: 40 pages and 400 pages, with the page rate; the class overall report of a class of 40 laid
// out from data already read; and the semester progress report of a class of 40 (one fixed page per
// student with cards, bars, a pie and the rubric) through the report service; the election
// signing list of 400 names with 20 blank rows; and the quality-assurance team decree with its
// letterhead logo, for a team of 12 and of 60 members.
#include "models/student_progress_entry.h"
#include "pdf/document.h"
#include "services/pdf_report_service.h"

#include <QBuffer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

pdf::Document reportOf(int sections)
{
    const pdf::TextStyle body{QStringLiteral("Roboto"), 9};
    pdf::Document document;
    document.setFooter([body](const pdf::PageInfo& page) {
        return pdf::text(QStringLiteral("Halaman %1 / %2").arg(page.number).arg(page.count), body, pdf::Align::End);
    });
    document.addSection(pdf::PageSetup{.margins = {24, 20, 24, 20}});
    for (int s = 0; s < sections; ++s) {
        document.add(pdf::text(QStringLiteral("Rekap Kelas %1").arg(s + 1), body.bold().withSize(14)));
        document.add(pdf::text(QStringLiteral("Rekapitulasi kehadiran dan nilai siswa selama satu semester, disusun "
                                              "oleh wali kelas dari catatan harian dan nilai ulangan."),
                               body, pdf::Align::Justify));
        pdf::Table table;
        table.columns = {pdf::Width::fixed(28), pdf::Width::flex(3), pdf::Width::flex(1), pdf::Width::flex(1),
                         pdf::Width::flex(1)};
        table.header = {pdf::TableRow(QStringList{QStringLiteral("No"), QStringLiteral("Nama"), QStringLiteral("Hadir"),
                                                  QStringLiteral("Izin"), QStringLiteral("Nilai")})};
        table.headerFill = QColor(0x39, 0x49, 0xAB);
        table.headerStyle = body.bold().withColor(Qt::white);
        table.bodyStyle = body;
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

void BM_PdfReport(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const pdf::Document document = reportOf(pages);
    const int laidOut = document.layout().pageCount();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = document.toPdf();
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = laidOut;
    state.counters["bytes"] = double(bytes);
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
        const QString name = QStringLiteral("Siswa Kelas Nomor %1").arg(s + 1, 2, 10, QLatin1Char('0'));
        for (int k = 0; k < 3; ++k) {
            StudentRecordModel r;
            r.id = QStringLiteral("r%1-%2").arg(s).arg(k);
            r.studentId = QStringLiteral("s%1").arg(s);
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
        p.actualReturnTime = p.expectedReturnTime;
        p.status = QStringLiteral("tepat_waktu");
        p.studentName = name;
        data.permissions << p;
    }
    for (int i = 0; i < 30; ++i) {
        ClassCashModel c;
        c.id = QStringLiteral("k%1").arg(i);
        c.classId = QStringLiteral("c");
        c.date = QDateTime(start.addDays(30 - i), QTime(0, 0));
        c.type = i % 3 ? QStringLiteral("pemasukan") : QStringLiteral("pengeluaran");
        c.amount = 25000 + i * 1000;
        c.description = QStringLiteral("Kas mingguan");
        data.transactions << c;
        data.cashBalance += c.isPemasukan() ? c.amount : -c.amount;
    }
    for (int i = 0; i < 15; ++i) {
        ClassAssetModel a;
        a.id = QStringLiteral("a%1").arg(i);
        a.classId = QStringLiteral("c");
        a.assetName = QStringLiteral("Barang %1").arg(15 - i);
        a.qtyBaik = 10 + i;
        a.qtyRusakRingan = i % 3;
        data.assets << a;
    }
    return data;
}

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
        e.htCount = i % 3;
        e.sakitCount = i % 5;
        e.izinCount = i % 2;
        e.alphaCount = i % 4 == 0 ? 1 : 0;
        e.pulangSakitCount = i % 7 == 0;
        e.pulangIzinCount = i % 6 == 0;
        e.skorCount = i == 13 ? 3 : 0;
        e.prestasiCount = i % 4;
        for (int p = 0; p < std::min(3, i % 4); ++p)
            e.recentPrestasi << QStringLiteral("Juara %1 lomba tingkat kabupaten (1%1/10)").arg(p + 1);
        e.pelanggaranCount = i % 9 == 0 ? 2 : 0;
        e.bkCount = i % 5 == 0 ? 1 : 0;
        if (e.bkCount)
            e.bkNotes << QStringLiteral("Konseling kedisiplinan • SP 1");
        if (e.bkCount)
            e.topPeringatan = QStringLiteral("sp1");
        e.lateCount = i % 3 == 0 ? 1 : 0;
        e.lateMinutes = e.lateCount * 35;
        entries << e;
    }
    return entries;
}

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
        state.PauseTiming();
        pages = int(pdf.count("/Type /Page") - pdf.count("/Type /Pages"));
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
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
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    state.counters["pages"] = double(QString::fromLatin1(pdf).count(page));
    state.counters["bytes"] = double(pdf.size());
}
BENCHMARK(BM_DecreePdf)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
