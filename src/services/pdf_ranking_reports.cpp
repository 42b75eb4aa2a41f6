// The class-wide result tables: the weighted ranking of a class and the grade ledger of a
// report-card configuration. Both lay out what the calling screen computed; nothing is
// recomputed but the rounding for print.
#include "models/ranking_category_model.h"
#include "models/ranking_result.h"
#include "models/rapor_config_model.h"
#include "models/rapor_data.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <QHash>
#include <cmath>

namespace {

using namespace pdf_palette;

// Builds two tables whose columns depend on the data: one per ranking category, or one per subject
// of the configuration. Each coroutine waits for the fonts, then fills the width and heading lists
// side by side and adds the row cells in the same order, so that the three match by position. Both
// start from resultTable for the common look and set their own colours and text sizes. The ranking
// is set in the shared report document and ends in a signature block, while the ledger sets up its
// own page.
const ReportTheme kRankingTheme{material::kBlue800, material::kBlue900, material::rgb(0xBBDEFB), material::kBlue50};

// Rounded for print, halves away from zero ("84.5" → "85", "85.25" → "85.3").
QString rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The rounding happens before the number becomes text, so ties do not depend on
    // QString::number: 85.25 becomes 852.5, then 853, then 85.3. Adding 0.0 turns a negative zero
    // into a plain one, so -0.4 without decimals gives "0" and not "-0".
    return QString::number(std::round(value * scale) / scale + 0.0, 'f', decimals);
}

QString roundedOrDash(const std::optional<double>& value) { return value ? rounded(*value, 0) : QStringLiteral("-"); }

// Texts laid side by side from the left, `gap` apart, wrapping onto further lines `lineGap` apart
// within `width`.
pdf::Block wrapped(const QStringList& texts, const pdf::TextStyle& style, qreal width, qreal gap, qreal lineGap)
{
    // Each text's own width, as the layout measures it.
    pdf::Document probe;
    // This document is only measured and is never written out. Each text sits in a row of its own,
    // so no neighbour takes width from it, and its index serves as the id by which the loop below
    // finds it.
    probe.addSection(pdf::PageSetup{.orientation = pdf::Orientation::Landscape, .margins = {}});
    for (qsizetype i = 0; i < texts.size(); ++i)
        probe.add(pdf::Row{.items = {{pdf::Width::content(), pdf::text(texts[i], style).withId(QString::number(i))}}});
    const pdf::Layout measured = probe.layout();

    QList<pdf::Block> lines;
    QList<pdf::RowItem> line;
    qreal used = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A text wider than the whole line is cut down to `width`, so it gets a line to itself and
        // cannot push the row past the edge.
        const qreal w = std::min(measured.find(QString::number(i)).first().rect.width(), width);
        // With width 100 and gap 20, texts of 40, 30 and 30 give 40, then 40 + 20 + 30 = 90, which
        // fits; the third would reach 140 and opens a new line. The check for an empty line keeps
        // a full-width first text from leaving an empty row behind.
        if (!line.isEmpty() && used + gap + w > width) {
            lines << pdf::Row{.items = line, .gap = gap};
            line.clear();
            used = 0;
        }
        // Must come before the append below: the gap is counted only when the line already holds a
        // text.
        used += (line.isEmpty() ? 0 : gap) + w;
        line << pdf::RowItem{pdf::Width::fixed(w), pdf::text(texts[i], style)};
    }
    // Writes out the last line, which the loop leaves pending. Without texts there is none, and
    // the column stays empty.
    if (!line.isEmpty())
        lines << pdf::Row{.items = line, .gap = gap};
    return pdf::Column{.children = lines, .gap = lineGap};
}

// A text table with black lines of 1 pt, cells inset 5 and vertically centred, the header row
// repeated on every page; column `left` is left-aligned, every other one centred.
pdf::Table resultTable(const QList<pdf::Width>& columns, int left)
{
    pdf::Table table;
    table.columns = columns;
    table.columnAlign = QList<pdf::Align>(columns.size(), pdf::Align::Center);
    // `left` counts from 0 and must be an index within `columns`.
    table.columnAlign[left] = pdf::Align::Left;
    table.grid = {1, Qt::black};
    table.cellPadding = pdf::Edges::all(5);
    table.valign = pdf::VAlign::Middle;
    table.repeatHeader = true;
    return table;
}

} // namespace

QCoro::Task<QByteArray> PdfReportService::generateRankingReport(QString academicYear,
                                                                QList<RankingCategoryModel> categories,
                                                                QString className, QList<RankingResult> results,
                                                                QString semester, QString waliKelasName)
{
    co_await initFonts();

    // Summed in a pass of its own because each weight text below prints the full sum: weights 50,
    // 30 and 20 give "(100 basis): 50%" for the first. It is only printed and does not enter the
    // scores.
    int basis = 0;
    for (const RankingCategoryModel& c : categories)
        basis += c.weight;

    pdf::Document document = reportDocument(QStringLiteral("Tabel Perhitungan Pemeringkatan Siswa"), kRankingTheme,
                                            {.landscape = true, .margins = {24, 20, 24, 20}});
    // On a landscape page the long side of A4 is the width. The 48 is the left and right margin of
    // 24 each set just above, so the two must change together.
    const qreal contentWidth = pdf::kA4.height() - 48;

    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::Row{
        .items = {{pdf::Width::flex(1), pdf::text(QStringLiteral("Kelas: ") + className, tsBold(11))},
                  {pdf::Width::flex(1), pdf::text(QStringLiteral("Semester: ") + semester, tsRegular(11))},
                  {pdf::Width::flex(1), pdf::text(QStringLiteral("Tahun Ajaran: ") + academicYear, tsRegular(11))}}});

    QStringList weights;
    for (const RankingCategoryModel& c : categories)
        weights << c.name + QStringLiteral(" (") + QString::number(basis) + QStringLiteral(" basis): ")
                       + QString::number(c.weight) + QLatin1Char('%');
    document.add(pdf::Spacer{.height = 10});
    // The 20 taken off the content width is the box's padding of 10 on both sides; the 20 after it
    // is the gap between texts.
    document.add(pdf::Box{.child = pdf::Column{.children = {pdf::text(QStringLiteral("Bobot Kategori:"), tsBold(10)),
                                                            pdf::Spacer{.height = 4},
                                                            wrapped(weights, tsRegular(9), contentWidth - 20, 20, 4)}},
                          .fill = kRankingTheme.light,
                          .radius = 4,
                          .padding = pdf::Edges::all(10)});

    QList<pdf::Width> columns{pdf::Width::flex(0.5), pdf::Width::flex(1.2), pdf::Width::flex(2.0)};
    QStringList headings{QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama")};
    for (const RankingCategoryModel& c : categories) {
        columns << pdf::Width::flex(0.8);
        headings << c.name;
    }
    columns << pdf::Width::flex(0.8) << pdf::Width::flex(0.8);
    headings << QStringLiteral("Total") << QStringLiteral("Peringkat");

    // Index 2 is "Nama", the one column aligned left; it has to be adjusted if a column is put in
    // before it.
    pdf::Table table = resultTable(columns, 2);
    table.headerFill = kRankingTheme.primary;
    table.headerStyle = tsBold(8);
    table.bodyStyle = tsRegular(8);
    table.bodyFills = {QColor(Qt::transparent), kZebra};
    table.header = {pdf::TableRow(headings)};
    // Rows keep the order of `results`, as nothing is sorted here. The first column shows the
    // student's rank and not a running number, so it equals the last one, and both are "-" without
    // a rank.
    for (const RankingResult& r : results) {
        const QString rank = r.rank ? QString::number(*r.rank) : QStringLiteral("-");
        QStringList cells{rank, r.student.nisn.value_or(QStringLiteral("-")), r.student.fullName};
        for (const RankingCategoryModel& c : categories)
            cells << rounded(r.scoreFor(c.id), 0);
        // The total keeps one decimal while the category scores are whole numbers. Each is rounded
        // separately, so the printed figures need not add up exactly.
        cells << rounded(r.totalScore, 1) << rank;
        table.rows << pdf::TableRow(cells);
    }
    document.add(pdf::Spacer{.height = 12});
    document.add(table);

    const pdf::Column signature{
        .children = {pdf::text(QStringLiteral("Mengetahui,"), tsRegular(10)), pdf::Spacer{.height = 4},
                     pdf::text(QStringLiteral("Wali Kelas"), tsBold(10)), pdf::Spacer{.height = 50},
                     pdf::Box{.fill = kTextSecondary, .width = 180, .height = 0.5}, pdf::Spacer{.height = 4},
                     pdf::text(waliKelasName, tsBold(9))},
        .align = pdf::CrossAlign::Center};
    document.add(pdf::Spacer{.height = 30});
    // The empty left half pushes the signature into the right half of the page.
    document.add(pdf::Row{.items = {{pdf::Width::flex(1), pdf::Block()}, {pdf::Width::flex(1), signature}}});
    co_return document.toPdf();
}

QCoro::Task<QByteArray> PdfReportService::generateLeggerPdf(QList<RaporData> cards, QString className,
                                                            RaporConfig config)
{
    co_await initFonts();

    QList<pdf::Width> columns{pdf::Width::fixed(24), pdf::Width::flex(3)};
    QStringList headings{QStringLiteral("No"), QStringLiteral("Nama Siswa")};
    for (const RaporSubjectRow& subject : config.subjects) {
        columns << pdf::Width::flex(1);
        headings << subject.name;
    }
    columns << pdf::Width::flex(1.2) << pdf::Width::flex(1.2);
    headings << QStringLiteral("Jumlah") << QStringLiteral("Rata-rata");

    // Index 1 is "Nama Siswa", which stays left-aligned.
    pdf::Table table = resultTable(columns, 1);
    table.headerFill = ReportTheme::indigo.primary;
    table.headerStyle = tsBold(7, Qt::white);
    table.bodyStyle = tsRegular(7);
    table.header = {pdf::TableRow(headings)};
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const RaporData& card = cards[i];
        // The card's final scores by subject key; a line without one gives none.
        QHash<QString, std::optional<double>> finals;
        // If a key occurs twice on a card, the later row replaces the earlier one.
        for (const RaporRow& row : card.rows)
            finals.insert(row.subject.key, row.finalScore);
        QStringList cells{QString::number(i + 1), card.student.fullName};
        // The configuration decides which subjects appear and in what order. A subject the card
        // has no row for yields an empty optional from the lookup and prints as "-", the same as a
        // row without a score.
        for (const RaporSubjectRow& subject : config.subjects)
            cells << roundedOrDash(finals.value(subject.key));
        // Both figures come from the card itself and not from the cells printed in this row.
        cells << roundedOrDash(card.totalFinal()) << roundedOrDash(card.averageFinal());
        table.rows << pdf::TableRow(cells);
    }

    pdf::Document document;
    document.setTitle(QStringLiteral("LEGGER NILAI RAPOR"));
    document.addSection(pdf::PageSetup{.orientation = pdf::Orientation::Landscape, .margins = pdf::Edges::all(56.69)});
    // The header band opens the body, so it stands on the first page only; no footer.
    document.add(header(QStringLiteral("LEGGER NILAI RAPOR"), ReportTheme::indigo));
    document.add(pdf::Spacer{.height = 8});
    // Semester 1 reads "Ganjil" and any other value "Genap", so class 7A in semester 1 starts "7A
    // • Semester Ganjil".
    document.add(pdf::text(className + QStringLiteral(" • Semester ")
                               + (config.semester == 1 ? QStringLiteral("Ganjil") : QStringLiteral("Genap"))
                               + QStringLiteral(" • ") + config.academicYear,
                           tsRegular(9, kTextSecondary)));
    document.add(pdf::Spacer{.height = 10});
    document.add(table);
    co_return document.toPdf();
}
