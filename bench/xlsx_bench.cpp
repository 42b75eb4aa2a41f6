// Reading a filled student template into import rows: 2,000 students (a whole school) and 20,000
// rows, through the workbook reader alone and through ExcelService's row rules, with the row rate.
#include "services/excel_service.h"

#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// A template as the administrator fills it: text cells, a few numbers typed as numbers.
QByteArray templateOf(int students)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Template Siswa"));
    sheet.appendRow({QStringLiteral("NIS*"), QStringLiteral("NISN"), QStringLiteral("Nama Lengkap*"),
                     QStringLiteral("Jenis Kelamin (L/P)"), QStringLiteral("Tempat, Tanggal Lahir"),
                     QStringLiteral("Kelas")});
    const QStringList names = {QStringLiteral("Ahmad"), QStringLiteral("Siti"),  QStringLiteral("Budi"),
                               QStringLiteral("Dewi"),  QStringLiteral("Fajar"), QStringLiteral("Gita")};
    for (int i = 0; i < students; ++i) {
        const int row = i + 1;
        if (i % 5 == 0)
            sheet.writeNumber(row, 0, 10000 + i);
        else
            sheet.writeText(row, 0, QString::number(10000 + i));
        sheet.writeText(row, 1, QStringLiteral("00%1").arg(50000000 + i));
        sheet.writeText(row, 2, names[i % names.size()] + QStringLiteral(" Siswa ") + QString::number(i));
        sheet.writeText(row, 3, i % 2 ? QStringLiteral("L") : QStringLiteral("Perempuan"));
        sheet.writeText(row, 4, QStringLiteral("Bandung, 2010-0%1-1%2").arg(1 + i % 9).arg(i % 10));
        sheet.writeText(row, 5, QStringLiteral("Kelas %1").arg(7 + i % 6));
    }
    return book.toBytes();
}

void BM_ReadSheet(benchmark::State& state)
{
    const QByteArray bytes = templateOf(int(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        const xlsx::WorkbookReader reader(bytes);
        const xlsx::Sheet sheet = reader.sheet(0);
        rows = sheet.rowCount() - 1;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file KiB"] = double(bytes.size()) / 1024;
}

void BM_ReadStudentRows(benchmark::State& state)
{
    const QByteArray bytes = templateOf(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const StudentImportRows read = ExcelService::readStudentRows(bytes);
        rows = read.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ReadSheet)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStudentRows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
