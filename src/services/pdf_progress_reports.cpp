// The semester progress report for the parents: one fixed A4 page per student with the seven
// attendance categories as cards, bars and a pie, the graded rubric, the lists of achievements and
// counselling notes, the closing message and the homeroom teacher's signature.
#include "models/student_progress_entry.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

#include "pdf/document.h"
#include "pdf/drawing.h"
#include "toolkit/material_colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Serves both as the title of the PDF document and as the heading printed on its pages.
const QString kProgressTitle = QStringLiteral("REKAP PERKEMBANGAN SISWA");
using namespace pdf_palette;

// Used for the page setup and again when the usable page height is worked out, so a change here
// reaches both and the fixed pages keep fitting.
const pdf::Edges kMargins = {24, 20, 24, 20};

// The seven attendance categories in the order the cards, bars, slices and legend use.
struct Category {
    // A plain character pointer keeps the table constexpr; label() turns it into a QString where
    // text is drawn.
    const char* label;
    // Colours the bar, the pie slice, the legend square and the card's text, so a category looks
    // the same in each place.
    QRgb color;
    QRgb cardFill;
};
// Position i here belongs to position i of chartValues: index 3 pairs "Alpha" with alphaCount,
// index 6 "BO" with skorCount. Reordering one list without the other would put counts under wrong
// labels. The size 7 is also written out in the loops below, and the cards split it into six and
// one.
constexpr Category kCategories[7] = {
    {"HT", 0xF9A825, 0xFFF8E1},    {"Sakit", 0xE65100, 0xFFF3E0}, {"Izin", 0x1565C0, 0xE3F2FD},
    {"Alpha", 0xC62828, 0xFFEBEE}, {"PS", 0x6D4C41, 0xEFEBE9},    {"PI", 0x0277BD, 0xE1F5FE},
    {"BO", 0x880E4F, 0xFCE4EC},
};

QString label(const Category& c) { return QString::fromUtf8(c.label); }

pdf::Block vgap(qreal height) { return pdf::Spacer{.height = height}; }

} // namespace

// A slash would act as a path separator and a space is awkward in file names, so "Ganjil A/B"
// becomes "rekap_perkembangan_Ganjil_A-B.pdf". Other characters pass through unchanged.
QString PdfReportService::studentProgressFileName(const QString& semesterLabel)
{
    QString name = semesterLabel;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("rekap_perkembangan_") + name + QStringLiteral(".pdf");
}

// Puts the entry's counts in the order of kCategories. The bars, pie, legend and cards index the
// result up to 6, so it has to keep seven values.
QList<qint64> PdfReportService::chartValues(const StudentProgressEntry& entry)
{
    return {entry.htCount,          entry.sakitCount,      entry.izinCount, entry.alphaCount,
            entry.pulangSakitCount, entry.pulangIzinCount, entry.skorCount};
}

// Gives the text colour and the fill of a grade's badge. The best grade is set apart by white text
// on a dark fill; the others use dark or strong text on a pale one.
PdfReportService::PredikatStyle PdfReportService::predikatStyle(const QString& predikat)
{
    if (predikat == StudentProgressEntry::kSangatBaik)
        return {QColor(Qt::white), material::kGreen800};
    if (predikat == StudentProgressEntry::kBaik)
        return {material::rgb(0x1B5E20), material::kGreen50};
    if (predikat == StudentProgressEntry::kCukup)
        return {material::rgb(0xF57C00), material::rgb(0xFFF8E1)};
    if (predikat == StudentProgressEntry::kKurang)
        return {material::kRed800, material::kRed50};
    // A text that matches none of the four grades, the empty one included, gets neutral grey.
    return {kTextSecondary, material::rgb(0xF5F5F5)};
}

// ---- Bars and pie ---------------------------------------------------------------------------------

pdf::Block PdfReportService::progressBar(const QString& label, qint64 count, qint64 largest, const QColor& color) const
{
    // The filled part takes count / largest of the track, the empty part the rest.
    QList<pdf::RowItem> parts;
    // With count 3 and largest 12 the parts weigh 3 and 9, so a quarter of the track is filled. A
    // part that would weigh nothing is left out: count 0 gives just the empty part, count equal to
    // largest just the filled one.
    if (count > 0)
        parts << pdf::RowItem{
            pdf::Width::flex(qreal(count)),
            pdf::Block(pdf::Box{.fill = color, .radius = 3, .height = 8}).withId(QStringLiteral("bar-fill-") + label)};
    if (largest > count)
        parts << pdf::RowItem{pdf::Width::flex(qreal(largest - count)), pdf::Spacer{.height = 8}};
    // The ids carry the label, as in "bar-track-HT", which keeps the bars of one student apart.
    const pdf::Block track =
        pdf::Block(
            pdf::Box{.child = pdf::Row{.items = parts}, .fill = material::rgb(0xF0F0F0), .radius = 3, .height = 8})
            .withId(QStringLiteral("bar-track-") + label);
    // The fixed widths for label and number leave the same track width in each bar, so their
    // filled lengths can be compared by eye.
    const pdf::Row row{
        .items = {{pdf::Width::fixed(40), pdf::text(label, tsRegular(7))},
                  {pdf::Width::flex(1), track},
                  summaryGap(6),
                  {pdf::Width::fixed(26), pdf::text(QString::number(count), tsBold(8), pdf::Align::Right)}},
        .align = pdf::CrossAlign::Center};
    return pdf::Box{.child = row, .margin = {0, 1, 0, 1}};
}

// The bars share one scale, the student's own largest count, so they compare categories within a
// student and not one student with another.
pdf::Block PdfReportService::progressBars(const StudentProgressEntry& entry) const
{
    const QList<qint64> values = chartValues(entry);
    // The list always holds seven values, so max_element has an element to point to. The outer max
    // keeps the scale from going below 0.
    const qint64 largest = std::max<qint64>(*std::max_element(values.begin(), values.end()), 0);
    QList<pdf::Block> bars;
    // When nothing was counted the scale becomes 1: each bar then gets an empty part of weight 1 -
    // 0 = 1 and shows a bare track.
    for (int i = 0; i < 7; ++i)
        bars << progressBar(label(kCategories[i]), values[i], largest > 0 ? largest : 1,
                            material::rgb(kCategories[i].color));
    return pdf::Column{.children = bars};
}

// Fills the wedge between angles a0 and a1, in radians, with the fill colour the caller has set
// beforehand. The path runs from the centre to the start of the arc, follows the arc as cubic
// curves and closes back to the centre.
void PdfReportService::pieSlice(pdf::Canvas& canvas, qreal cx, qreal cy, qreal r, qreal a0, qreal a1)
{
    canvas.moveTo(cx, cy);
    canvas.lineTo(cx + r * std::cos(a0), cy + r * std::sin(a0));
    qreal a = a0;
    // The arc is cut into pieces of at most a quarter turn, since one cubic follows a longer arc
    // poorly; a full circle takes four. The tolerance stops rounding left over in a from adding a
    // tiny extra piece.
    while (a1 - a > 1e-9) {
        const qreal theta = std::min(a1 - a, std::numbers::pi / 2);
        const qreal b = a + theta;
        // The standard control distance for an arc of angle theta, as a fraction of the radius. A
        // quarter turn gives 4/3 × tan(π/8), about 0.5523.
        const qreal k = 4.0 / 3.0 * std::tan(theta / 4);
        // The first control point lies k × r ahead of the start along the tangent there, the
        // second k × r before the end along its tangent, so neighbouring pieces join without a
        // corner.
        canvas.curveTo(cx + r * std::cos(a) - k * r * std::sin(a), cy + r * std::sin(a) + k * r * std::cos(a),
                       cx + r * std::cos(b) + k * r * std::sin(b), cy + r * std::sin(b) - k * r * std::cos(b),
                       cx + r * std::cos(b), cy + r * std::sin(b));
        a = b;
    }
    canvas.closePath();
    canvas.fillPath();
}

// Stacks the pie with its legend beside it and a line with the total below. The same values and
// total feed the three, so they agree with each other.
pdf::Block PdfReportService::progressPie(const StudentProgressEntry& entry) const
{
    const QList<qint64> values = chartValues(entry);
    qint64 total = 0;
    for (qint64 v : values)
        total += v;

    // The drawing function copies values and total, because the block is returned and can be drawn
    // after this method has ended and its locals are gone.
    const pdf::Block drawing = pdf::Block(pdf::Drawing{
                                              .width = 74,
                                              .height = 74,
                                              .draw =
                                                  [values, total](pdf::Canvas& canvas) {
                                                      const QSizeF size = canvas.size();
                                                      const qreal cx = size.width() / 2, cy = size.height() / 2;
                                                      // Half the shorter side keeps the pie round and
                                                      // inside the canvas whatever its proportions.
                                                      const qreal r = std::min(size.width(), size.height()) / 2;
                                                      // Without absences a plain grey disc takes the place
                                                      // of the slices, and the division by total below is
                                                      // not reached.
                                                      if (total <= 0) {
                                                          canvas.setFillColor(material::rgb(0xEEEEEE));
                                                          canvas.addCircle(cx, cy, r);
                                                          canvas.fillPath();
                                                          return;
                                                      }
                                                      // The first slice starts a quarter turn before angle
                                                      // 0, and each later one starts where the previous
                                                      // one ended.
                                                      qreal angle = -std::numbers::pi / 2;
                                                      for (int i = 0; i < 7; ++i) {
                                                          // An empty category draws nothing and does not move
                                                          // the angle, but it still appears in the legend with
                                                          // its 0.
                                                          if (values[i] <= 0)
                                                              continue;
                                                          // The slice takes its share of the full turn: 2 of 8
                                                          // absences give 2 / 8 × 2π = π/2, a quarter of the
                                                          // pie.
                                                          const qreal sweep =
                                                              qreal(values[i]) / qreal(total) * 2 * std::numbers::pi;
                                                          canvas.setFillColor(material::rgb(kCategories[i].color));
                                                          pieSlice(canvas, cx, cy, r, angle, angle + sweep);
                                                          angle += sweep;
                                                      }
                                                  },
                                          })
                                   .withId(QStringLiteral("progress-pie"));

    // The legend: categories 1–2, 3–4, 5–6 and 7 alone.
    const auto place = [&](int i) -> pdf::RowItem {
        const pdf::Row item{
            .items = {{pdf::Width::fixed(7),
                       pdf::Box{.fill = material::rgb(kCategories[i].color), .radius = 2, .width = 7, .height = 7}},
                      summaryGap(3),
                      {pdf::Width::flex(1),
                       pdf::text(label(kCategories[i]) + QLatin1Char(' ') + QString::number(values[i]),
                                 tsRegular(6.5))}},
            .align = pdf::CrossAlign::Center};
        return {pdf::Width::flex(1), item};
    };
    QList<pdf::Block> legend;
    // i runs 0, 2, 4, 6. At 6 there is no partner, so "BO" is alone on its line and its flexible
    // item has the full width.
    for (int i = 0; i < 7; i += 2) {
        QList<pdf::RowItem> line{place(i)};
        if (i + 1 < 7)
            line << place(i + 1);
        legend << pdf::Box{.child = pdf::Row{.items = line, .align = pdf::CrossAlign::Center}, .margin = {0, 0, 0, 2}};
    }

    const pdf::Row chart{.items = {{pdf::Width::fixed(74), drawing},
                                   summaryGap(6),
                                   {pdf::Width::flex(1), pdf::Column{.children = legend}}},
                         .align = pdf::CrossAlign::Center};
    // The counts are whole numbers, so "below 1" is the same case as the grey disc above, and
    // picture and text change together.
    const QString totalLine =
        total < 1 ? QStringLiteral("Nihil — hadir penuh") : QStringLiteral("Total %1 absensi").arg(total);
    return pdf::Column{.children = {chart, vgap(2), pdf::text(totalLine, tsRegular(7, kTextSecondary))}};
}

// ---- Rubric and closing ------------------------------------------------------------------------------

pdf::Block PdfReportService::predikatBadge(const QString& predikat) const
{
    const PredikatStyle style = predikatStyle(predikat);
    const pdf::Block badge = pdf::Box{.child = pdf::text(predikat, tsBold(7, style.text)),
                                      .fill = style.fill,
                                      .radius = 8,
                                      .padding = pdf::Edges::symmetric(6, 2)};
    // The column centres the badge within the width it is given, here the fixed last column of the
    // grade table.
    return pdf::Column{.children = {badge}, .align = pdf::CrossAlign::Center};
}

// The table is made of stacked strips, each a row of its own, so its columns line up only because
// the header and the grade rows repeat the widths 78, flexible and 70. Change them together.
// Without grades just the header strip remains.
pdf::Block PdfReportService::gradeTable(const StudentProgressEntry& entry) const
{
    const pdf::TextStyle head = tsBold(7.5, Qt::white);
    QList<pdf::Block> strips;
    strips << pdf::Box{.child = pdf::Row{.items = {{pdf::Width::fixed(78), pdf::text(QStringLiteral("Kategori"), head)},
                                                   {pdf::Width::flex(1), pdf::text(QStringLiteral("Capaian"), head)},
                                                   {pdf::Width::fixed(70),
                                                    pdf::text(QStringLiteral("Predikat"), head, pdf::Align::Center)}},
                                         .align = pdf::CrossAlign::Center},
                       .fill = material::kBlue900,
                       .padding = pdf::Edges::symmetric(8, 5)};
    const QList<StudentProgressEntry::Grade> grades = entry.grades();
    for (qsizetype k = 0; k < grades.size(); ++k) {
        const StudentProgressEntry::Grade& grade = grades[k];
        // The last strip gets no separating line, as the frame around the whole table already
        // closes it off.
        const bool last = k == grades.size() - 1;
        strips << pdf::Box{.child = pdf::Row{.items = {{pdf::Width::fixed(78), pdf::text(grade.category, tsBold(7.5))},
                                                       {pdf::Width::flex(1), pdf::text(grade.capaian, tsRegular(7.5))},
                                                       {pdf::Width::fixed(70), predikatBadge(grade.predikat)}},
                                             .align = pdf::CrossAlign::Center},
                           .fill = k % 2 == 0 ? material::rgb(0xF5F5F5) : QColor(Qt::white),
                           .border = last ? pdf::Borders{} : pdf::Borders{{}, {}, {}, {0.5, material::rgb(0xEEEEEE)}},
                           .padding = pdf::Edges::symmetric(8, 4)};
    }
    return pdf::Box{.child = pdf::Column{.children = strips},
                    .border = pdf::Borders::all(0.5, material::rgb(0xE0E0E0)),
                    .radius = 4};
}

pdf::Block PdfReportService::conclusionBox(const StudentProgressEntry& entry, const QString& semesterLabel) const
{
    // One flag picks the accent, the fill and the title, so they cannot contradict each other. The
    // message itself comes from the entry and is given the semester label.
    const bool praised = entry.isPraised();
    const QColor accent = praised ? material::kGreen800 : material::rgb(0xF57C00);
    const QColor fill = praised ? material::kGreen50 : material::kOrange50;
    const QString title = praised ? QStringLiteral("KESIMPULAN: PERKEMBANGAN BAIK — PERTAHANKAN")
                                  : QStringLiteral("KESIMPULAN & PESAN UNTUK ORANG TUA");
    const pdf::Column content{.children = {pdf::text(title, tsBold(8, accent)), vgap(4),
                                           pdf::text(entry.conclusion(semesterLabel), tsRegular(8)), vgap(2),
                                           pdf::text(QStringLiteral("— Wali Kelas"), tsItalic(7.5, kTextSecondary))}};
    return pdf::Block(pdf::Box{.child = content,
                               .fill = fill,
                               .border = pdf::Borders{{3, accent}, {}, {}, {}},
                               .padding = pdf::Edges::all(8)})
        .withId(QStringLiteral("progress-conclusion"));
}

// ---- Pages -------------------------------------------------------------------------------------------

pdf::Document PdfReportService::studentProgressDocument(const QString& className,
                                                        const QList<StudentProgressEntry>& entries,
                                                        const QString& periodText, const QString& semesterLabel,
                                                        const QString& teacherName) const
{
    // Everything goes into one section, one student after the other. The method does not load
    // fonts itself; generateStudentProgressReport awaits them before calling it.
    pdf::Document document;
    document.setTitle(kProgressTitle);
    const pdf::PageSetup setup{.orientation = pdf::Orientation::Portrait, .margins = kMargins};
    document.addSection(setup);
    const pdf::TextStyle heading = tsBold(9, material::kBlue900);

    // A class without students still yields a readable page with heading, class, semester and a
    // notice, and returns before the per-student loop.
    if (entries.isEmpty()) {
        document.add(header(kProgressTitle, ReportTheme::blue));
        document.add(vgap(16));
        document.add(pdf::text(QStringLiteral("Kelas %1 • Semester %2").arg(className, semesterLabel),
                               tsRegular(9, kTextSecondary)));
        document.add(vgap(12));
        document.add(pdf::text(QStringLiteral("Belum ada data siswa."), tsRegular(10)));
        return document;
    }

    // Each page is one fixed page: its content fills the page's height, the closing box and the
    // signature at its foot.
    const qreal pageHeight = setup.pageSize().height() - kMargins.vertical();
    // Each student is given exactly one page, so the number of entries is also the page total in
    // "Halaman 1 dari 3".
    const qsizetype n = entries.size();
    for (qsizetype i = 0; i < n; ++i) {
        const StudentProgressEntry& e = entries[i];
        const QList<qint64> values = chartValues(e);
        // A missing NIS or NISN prints as "-" so that its label is not left without a value.
        const auto orDash = [](const QString& v) { return v.isEmpty() ? QStringLiteral("-") : v; };

        // The semester badge takes the width of its text and the name column the rest. The three
        // values go into one arg call, which replaces the markers in a single pass, so a "%1"
        // inside a value is not mistaken for a marker.
        const pdf::Row identity{
            .items = {{pdf::Width::flex(1),
                       pdf::Column{.children = {pdf::text(e.name, tsBold(14)), vgap(2),
                                                pdf::text(QStringLiteral("NIS %1 • NISN %2 • Kelas %3")
                                                              .arg(orDash(e.nis), orDash(e.nisn), className),
                                                          tsRegular(8, kTextSecondary))}}},
                      {pdf::Width::content(), pdf::Box{.child = pdf::text(QStringLiteral("Semester ") + semesterLabel,
                                                                          tsBold(8, material::kBlue900)),
                                                       .fill = material::kBlue50,
                                                       .radius = 4,
                                                       .padding = pdf::Edges::symmetric(8, 4)}}},
            .align = pdf::CrossAlign::Center};

        // The first row holds categories 0 to 5. The seventh opens the second row, followed by
        // three figures that are not part of the charts.
        QList<pdf::RowItem> firstCards;
        for (int c = 0; c < 6; ++c)
            firstCards << summaryCard(label(kCategories[c]), QString::number(values[c]),
                                      material::rgb(kCategories[c].cardFill), material::rgb(kCategories[c].color), 12);
        // The late card is given 10 where the other cards have 12, because its text is longer: the
        // count and the lateness together, in the form "3x (…)".
        const QList<pdf::RowItem> secondCards{
            summaryCard(label(kCategories[6]), QString::number(values[6]), material::rgb(kCategories[6].cardFill),
                        material::rgb(kCategories[6].color), 12),
            summaryCard(QStringLiteral("Prestasi"), QString::number(e.prestasiCount), material::rgb(0xFFF8E1),
                        material::rgb(0xF57C00), 12),
            summaryCard(QStringLiteral("Catatan BK"), QString::number(e.bkCount), material::rgb(0xF3E5F5),
                        material::rgb(0x6A1B9A), 12),
            summaryCard(QStringLiteral("Terlambat"), QStringLiteral("%1x (%2)").arg(e.lateCount).arg(e.lateText()),
                        material::kRed50, material::kRed800, 10),
        };

        // Bars and pie share the width 5 to 4 after the gap, and both start at the top even though
        // their heights differ.
        const pdf::Row chart{
            .items = {{pdf::Width::flex(5), progressBars(e)}, summaryGap(10), {pdf::Width::flex(4), progressPie(e)}},
            .align = pdf::CrossAlign::Start};

        // Builds a titled list whose heading stays when there is nothing to show, with "-" below
        // it. Each entry is held to one line, so a long note cannot wrap and use up the height of
        // the fixed page. The number of entries is not limited here.
        const auto list = [&](const QString& title, const QStringList& lines) {
            QList<pdf::Block> children{pdf::text(title, heading), vgap(4)};
            if (lines.isEmpty())
                children << pdf::text(QStringLiteral("-"), tsRegular(8, kTextSecondary));
            for (const QString& line : lines)
                children << pdf::Box{
                    .child = pdf::Text{.spans = {pdf::Span{QStringLiteral("• ") + line, tsRegular(8)}}, .maxLines = 1},
                    .margin = {0, 0, 0, 2}};
            return pdf::Column{.children = children};
        };
        const pdf::Row lists{.items = {{pdf::Width::flex(1), list(QStringLiteral("PRESTASI"), e.recentPrestasi)},
                                       summaryGap(12),
                                       {pdf::Width::flex(1), list(QStringLiteral("CATATAN BK"), e.bkNotes)}},
                             .align = pdf::CrossAlign::Start};

        // The gap of 34 leaves room for a handwritten signature. The line under it is a filled box
        // 0.5 high, and the teacher's name follows below.
        const pdf::Column signature{
            .children = {pdf::text(QStringLiteral("Mengetahui,"), tsRegular(9), pdf::Align::Center),
                         pdf::text(QStringLiteral("Wali Kelas"), tsBold(9), pdf::Align::Center), vgap(34),
                         pdf::Box{.fill = kTextSecondary, .width = 160, .height = 0.5}, vgap(4),
                         pdf::text(teacherName, tsBold(9), pdf::Align::Center)},
            .align = pdf::CrossAlign::Center};
        // Aligning to the end sets the page number level with the bottom of the taller signature
        // block.
        const pdf::Row foot{
            .items = {{pdf::Width::flex(1),
                       pdf::text(QStringLiteral("Halaman %1 dari %2").arg(i + 1).arg(n), tsRegular(7, kTextFaint))},
                      {pdf::Width::content(), signature}},
            .align = pdf::CrossAlign::End};

        // The order of the children is the order on the page. The flexible spacer takes whatever
        // height the content above leaves over and so pushes the conclusion and the signature to
        // the foot. The shorter the lists and grades, the larger that gap becomes.
        const pdf::Column page{.children = {
                                   header(kProgressTitle, ReportTheme::blue),
                                   vgap(10),
                                   identity,
                                   vgap(4),
                                   pdf::text(periodText, tsRegular(8, kTextSecondary)),
                                   vgap(10),
                                   summaryRow(firstCards),
                                   vgap(6),
                                   summaryRow(secondCards),
                                   vgap(8),
                                   pdf::text(QStringLiteral("DIAGRAM ABSENSI"), heading),
                                   vgap(4),
                                   chart,
                                   vgap(8),
                                   pdf::text(QStringLiteral("PENILAIAN KATEGORI"), heading),
                                   vgap(4),
                                   gradeTable(e),
                                   vgap(3),
                                   pdf::text(QStringLiteral("Rubrik: Kehadiran 0/≤2/≤5 absensi; Kedisiplinan 0 alpha & "
                                                            "0 telat = Sangat Baik; Prestasi ≥2/1; Perilaku bersih = "
                                                            "Sangat Baik."),
                                             tsRegular(6.5, kTextFaint)),
                                   vgap(8),
                                   lists,
                                   pdf::Spacer{.flex = 1},
                                   conclusionBox(e, semesterLabel),
                                   vgap(8),
                                   pdf::Block(foot).withId(QStringLiteral("progress-foot")),
                               }};
        // The break goes before each page except the first, so three students give two breaks and
        // no blank page follows the last one.
        if (i > 0)
            document.add(pdf::PageBreak{});
        // The set height is what gives the flexible spacer inside something to fill; with a height
        // taken from the content, the closing box would move up under the lists.
        document.add(pdf::Box{.child = page, .height = pageHeight});
    }
    return document;
}

// The parameters are values and not references, since the coroutine may suspend while the fonts
// load and the caller's objects could be gone when it resumes.
QCoro::Task<QByteArray> PdfReportService::generateStudentProgressReport(QString className,
                                                                        QList<StudentProgressEntry> entries,
                                                                        QString periodText, QString semesterLabel,
                                                                        QString teacherName)
{
    // The fonts come first because the document is then built and written in one go, without
    // another await in between.
    co_await initFonts();
    co_return studentProgressDocument(className, entries, periodText, semesterLabel, teacherName).toPdf();
}
