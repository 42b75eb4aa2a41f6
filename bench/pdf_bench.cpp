// Generating report-like documents (a title, a paragraph and a zebra table per page) into PDF
// bytes: 40 pages and 400 pages, with the page rate.
#include "pdf/document.h"

#include <QGuiApplication>
#include <QStringList>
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
