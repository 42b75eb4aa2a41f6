// Reading a filled student template into import rows: 2,000 students (a whole school) and 20,000
// rows, through the workbook reader alone and through ExcelService's row rules, with the row rate.
// Then the reader against openpyxl's read-only mode on the same files (run through python3, which
// scripts/setup gives openpyxl), both timed from the workbook's bytes in memory to every row's
// values, as medians, side by side with their ratio.
#include "services/excel_service.h"

#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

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

// openpyxl reading the workbook at argv[1] argv[2] times; prints the rows and the median in ms.
constexpr const char* kOpenpyxl = R"(
import io, sys, time
from openpyxl import load_workbook
data = open(sys.argv[1], "rb").read()
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    book = load_workbook(io.BytesIO(data), read_only=True)
    rows = list(book.worksheets[0].iter_rows(values_only=True))
    book.close()
    times.append(time.perf_counter() - start)
times.sort()
print(len(rows), times[len(times) // 2] * 1000)
)";

// The median ms of openpyxl reading `bytes`, or a negative number when no python3 has openpyxl.
double openpyxlMs(const QByteArray& bytes, int rounds, qsizetype* rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("students.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    // A python3 of its own (pyenv, a virtual environment) may lack the system's openpyxl.
    for (const QString& python : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess process;
        process.start(python, {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxl), path, QString::number(rounds)});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            continue;
        const QList<QByteArray> out = process.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 2)
            continue;
        *rows = out[0].toLongLong();
        return out[1].toDouble();
    }
    return -1;
}

// The median ms of the reader reading `bytes` into a sheet.
double readerMs(const QByteArray& bytes, int rounds, qsizetype* rows)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const xlsx::Sheet sheet = xlsx::WorkbookReader(bytes).sheet(0);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        *rows = sheet.rowCount();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void compareWithOpenpyxl()
{
    std::printf("\n%-10s %12s %14s %8s\n", "students", "reader ms", "openpyxl ms", "ratio");
    for (const int students : {2000, 20000}) {
        const QByteArray bytes = templateOf(students);
        const int rounds = students > 2000 ? 5 : 15;
        qsizetype ours = 0;
        qsizetype theirs = 0;
        const double reader = readerMs(bytes, rounds * 4, &ours);
        const double openpyxl = openpyxlMs(bytes, rounds, &theirs);
        if (openpyxl < 0) {
            std::printf("%-10d %12.2f %14s %8s  (no python3 with openpyxl: run scripts/setup)\n", students, reader, "-",
                        "-");
            continue;
        }
        std::printf("%-10d %12.2f %14.2f %7.1fx%s\n", students, reader, openpyxl, openpyxl / reader,
                    ours == theirs ? "" : "  (the readers saw different row counts)");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    compareWithOpenpyxl();
    return 0;
}
