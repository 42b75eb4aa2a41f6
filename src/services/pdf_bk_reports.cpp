// The counselling reports: the list of every counselling service, the sheet of one service, the
// programme mapping per class and category, and the classical-guidance attendance recap of a class.
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"

#include "helpers/format_helpers.h"
#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// A reference rather than a copy, so the theme's colours are read when a report is built and not
// while static objects are still being initialised.
const ReportTheme& kTheme = ReportTheme::deepTeal;
using namespace pdf_palette;
const QColor kRule = material::kGrey500;

const QString kDash = QStringLiteral("-");

// Who took part: the named people as "role: name", else the party roles; joined by ", ".
QString partiesText(const BkLayananModel& item)
{
    QStringList parts;
    if (!item.pihakOrang.isEmpty()) {
        for (const BkPihakOrang& person : item.pihakOrang)
            parts << bkPihakTerlibatLabel(person.role) + QStringLiteral(": ") + person.name;
    } else {
        for (const QString& key : item.pihakTerlibat)
            parts << bkPihakTerlibatLabel(key);
    }
    // With neither people nor roles the result is an empty string, not a dash. Both callers test
    // for that to leave the parties out altogether.
    return parts.join(QStringLiteral(", "));
}

// A warning is printed only for an individual service ("perorangan") that has one. The list and
// the single sheet share this test, so they agree on when a warning is shown.
bool showsPeringatan(const BkLayananModel& item)
{
    return item.jenisLayanan == QStringLiteral("perorangan") && item.jenisPeringatan.has_value();
}

// An unset stage prints as "-". The format comes from the caller because the list needs a short
// form and the sheet has room for the full year.
QString stageTime(const std::optional<QDateTime>& time, const QString& format)
{
    return time ? time->toString(format) : kDash;
}

// Percentages print as whole numbers, halves away from zero.
QString wholePercent(double value) { return QString::number(qint64(std::round(value))) + QStringLiteral("%"); }

// `key` is compared with a programme's `kategori`, so it must match the stored value exactly;
// `label` is the text readers see.
struct BkCategory {
    QString key;
    QString label;
};

// The order here is the order of the sections in the report. A programme whose category is not
// listed appears in no section. A new entry also needs its own branch in programColumns and
// programCells, or it gets the career columns.
const QList<BkCategory>& bkCategories()
{
    static const QList<BkCategory> list{{QStringLiteral("peminatan"), QStringLiteral("Pendampingan Peminatan Siswa")},
                                        {QStringLiteral("studi"), QStringLiteral("Perencanaan Studi")},
                                        {QStringLiteral("karier"), QStringLiteral("Perencanaan Karier")}};
    return list;
}

// Levels with a zero count are skipped: 1 international, 0 national and 2 regency certificates
// give "Int 1, Kab 2". Three zeros give "-".
QString certificates(const BkProgramSiswaModel& e)
{
    QStringList parts;
    if (e.sertifikatInternasional > 0)
        parts << QStringLiteral("Int %1").arg(e.sertifikatInternasional);
    if (e.sertifikatNasional > 0)
        parts << QStringLiteral("Nas %1").arg(e.sertifikatNasional);
    if (e.sertifikatKabupaten > 0)
        parts << QStringLiteral("Kab %1").arg(e.sertifikatKabupaten);
    return parts.isEmpty() ? kDash : parts.join(QStringLiteral(", "));
}

// Province first, then regency. An unset or empty part is dropped together with its comma, so one
// known part stands alone, and "-" appears when both are lacking.
QString location(const BkProgramSiswaModel& e)
{
    QStringList parts;
    for (const auto& part : {e.provinsi, e.kabupaten})
        if (part && !part->isEmpty())
            parts << *part;
    return parts.isEmpty() ? kDash : parts.join(QStringLiteral(", "));
}

// The columns of one category's tables and the cells of one entry.
struct ProgramColumns {
    // `headers` and `flex` run in parallel, one relative width per heading, and programCells must
    // return equally many cells for the same category and form.
    QStringList headers;
    QList<qreal> flex;
};

// Chooses the layout by category; `schoolForm` matters only for "studi". The result has 6 columns
// for "peminatan", 7 for the school form, 8 for the university form and 6 for the last case, which
// takes every other key.
ProgramColumns programColumns(const QString& kategori, bool schoolForm)
{
    if (kategori == QStringLiteral("peminatan"))
        return {{QStringLiteral("No"), QStringLiteral("Siswa"), QStringLiteral("Kelas"), QStringLiteral("Minat"),
                 QStringLiteral("Tes Dilakukan"), QStringLiteral("Hasil Tes")},
                {0.3, 1.7, 1.1, 0.9, 1.6, 2.4}};
    if (kategori == QStringLiteral("studi") && schoolForm)
        return {{QStringLiteral("No"), QStringLiteral("Siswa"), QStringLiteral("Jenjang"),
                 QStringLiteral("Sekolah Tujuan"), QStringLiteral("Jurusan"), QStringLiteral("Lokasi"),
                 QStringLiteral("Kesimpulan")},
                {0.3, 1.5, 0.9, 1.8, 1.0, 1.5, 2.5}};
    if (kategori == QStringLiteral("studi"))
        return {{QStringLiteral("No"), QStringLiteral("Siswa"), QStringLiteral("Prodi Pilihan"),
                 QStringLiteral("Jurusan"), QStringLiteral("Kampus (Lokasi)"), QStringLiteral("Jalur"),
                 QStringLiteral("Sertifikat"), QStringLiteral("Kesimpulan")},
                {0.3, 1.5, 1.3, 1.1, 1.7, 0.8, 1.3, 2.5}};
    return {{QStringLiteral("No"), QStringLiteral("Siswa"), QStringLiteral("Kelas"), QStringLiteral("Bidang Karir"),
             QStringLiteral("Pelajaran Sejalan"), QStringLiteral("Saran Jurusan")},
            {0.3, 1.6, 1.1, 1.4, 1.6, 1.6}};
}

// Tests only that a level is set, without looking at its value. It is the predicate that decides
// the form of a whole programme's table.
bool hasSchoolForm(const BkProgramSiswaModel& e) { return e.jenjangSekolah.has_value(); }

// The cells of one entry, with the same branches as programColumns; a column added, removed or
// moved there needs the same change here. `schoolForm` describes the whole table, not this entry,
// so an entry without a school level still gets the school cells when a classmate has one.
QStringList programCells(const QString& kategori, bool schoolForm, int number, const BkProgramSiswaModel& e)
{
    const QString siswa = orDash(e.studentName()) + QStringLiteral(" (") + orDash(e.nis()) + QStringLiteral(")");
    const QString no = QString::number(number);
    if (kategori == QStringLiteral("peminatan")) {
        // The test keys become labels joined by commas. An entry without tests leaves this cell
        // empty, unlike its neighbours that go through orDash.
        QStringList tests;
        for (const QString& test : e.testDilakukan)
            tests << bkTestLabel(test);
        return {no,
                siswa,
                orDash(e.className()),
                bkMinatLabel(e.minat),
                tests.join(QStringLiteral(", ")),
                orDash(e.hasilTest)};
    }
    if (kategori == QStringLiteral("studi") && schoolForm)
        return {no,
                siswa,
                bkJenjangSekolahLabel(e.jenjangSekolah),
                orDash(e.sekolahTujuan),
                bkJurusanSekolahLabel(e.jurusanSekolah),
                location(e),
                orDash(e.kesimpulan)};
    // Reached only for the university form, since the school form has returned above. Campus and
    // place share one cell, and so do the three certificate counts.
    if (kategori == QStringLiteral("studi"))
        return {no,
                siswa,
                orDash(e.prodiPilihan),
                orDash(e.jurusan),
                orDash(e.namaKampus) + QStringLiteral(" (") + orDash(e.lokasiKampus) + QStringLiteral(")"),
                bkJalurLabel(e.jalur),
                certificates(e),
                orDash(e.kesimpulan)};
    // The career cells, also the fallback for any other key, just as in programColumns.
    return {no,
            siswa,
            orDash(e.className()),
            bkBidangKarirLabel(e.bidangKarir),
            orDash(e.pelajaranSejalan),
            orDash(e.saranJurusan)};
}

// The programme table: a 0.5 grid, the header row bold 7.5 white on the given fill, zebra rows in
// regular 7.5, 5 pt padding in every cell.
pdf::Block programTable(const QList<QStringList>& rows, const QColor& headerFill, const QStringList& headers,
                        const QList<qreal>& flex, const pdf::TextStyle& headerStyle, const pdf::TextStyle& bodyStyle)
{
    pdf::Table table;
    // One column per heading. Should `flex` be shorter than `headers`, value() supplies a weight
    // of 1 instead of reading past the end.
    for (qsizetype i = 0; i < headers.size(); ++i)
        table.columns << pdf::Width::flex(flex.value(i, 1));
    table.header = {pdf::TableRow(headers)};
    table.headerFill = headerFill;
    table.headerStyle = headerStyle;
    table.bodyStyle = bodyStyle;
    table.bodyFills = {kZebra, QColor(Qt::white)};
    table.cellPadding = pdf::Edges::all(5);
    table.grid = {0.5, kGrid};
    table.repeatHeader = false;
    for (const QStringList& row : rows)
        table.rows << pdf::TableRow(row);
    return table;
}

} // namespace

// The icon takes its natural width and the text the rest of the line. The attendance recap uses
// this notice too, so a change here shows in both kinds of report.
pdf::Block PdfReportService::emptyNotice(const QString& text) const
{
    const pdf::Row row{.items = {{pdf::Width::content(), pdf::text(QStringLiteral("ℹ"), tsRegular(14, kTextSecondary))},
                                 summaryGap(8),
                                 {pdf::Width::flex(1), pdf::text(text, tsRegular(9, kTextSecondary))}},
                       .align = pdf::CrossAlign::Center};
    return pdf::Box{.child = row, .fill = kZebra, .radius = 6, .padding = pdf::Edges::all(16)};
}

// ---- The list of services ---------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateBkLayananReport(QList<BkLayananModel> items)
{
    // The font wait comes before any text style is made, and `items` is held by value, so the list
    // stays alive across the suspension.
    co_await initFonts();

    qsizetype siswa = 0, perorangan = 0, sanksi = 0;
    QList<QStringList> rows;
    // The line break inside the format puts the time under the date, as in "05/03/25" above
    // "07:30", which suits the three narrow time columns.
    const QString timeFormat = QStringLiteral("dd/MM/yy\nHH:mm");
    for (qsizetype i = 0; i < items.size(); ++i) {
        const BkLayananModel& item = items[i];
        // Counts participations, not different students: services with 3 and 2 students add up to
        // 5 even if one student is in both.
        siswa += item.studentIds.size();
        if (item.jenisLayanan == QStringLiteral("perorangan"))
            ++perorangan;
        // Counts the warnings that go beyond the plain "peringatan". The kind of service is not
        // asked here, whereas the warning column goes through showsPeringatan and is limited to
        // individual services.
        if (item.jenisPeringatan && *item.jenisPeringatan != QStringLiteral("peringatan"))
            ++sanksi;
        QString analisis = orDash(item.analisisKesimpulan);
        const QString parties = partiesText(item);
        // The parties have no column of their own, so they go on a new line under the analysis,
        // and that line is left out when there are none.
        if (!parties.isEmpty())
            analisis += QStringLiteral("\n(Pihak: ") + parties + QStringLiteral(")");
        // Nine cells in the order of the headings below. The warning column shows "-" wherever
        // showsPeringatan says no.
        rows.push_back({QString::number(i + 1), item.judul, bkJenisLayananLabel(item.jenisLayanan),
                        showsPeringatan(item) ? bkPeringatanLabel(item.jenisPeringatan) : kDash,
                        item.studentNames.join(QStringLiteral(", ")), stageTime(item.waktuTahap1, timeFormat),
                        stageTime(item.waktuTahap2, timeFormat), stageTime(item.waktuTahap3, timeFormat), analisis});
    }

    pdf::Document document = reportDocument(QStringLiteral("LAPORAN LAYANAN BK"), kTheme);
    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::text(QStringLiteral("Rekap layanan Bimbingan Konseling (bimbingan, konseling & kasus)."),
                           tsRegular(9, kTextSecondary)));
    document.add(pdf::Spacer{.height = 14});
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Layanan"), QString::number(items.size()), kTheme.light, kTheme.primary),
        summaryCard(QStringLiteral("Total Siswa"), QString::number(siswa), material::kGreen50, material::kGreen800),
        summaryCard(QStringLiteral("Konseling Perorangan"), QString::number(perorangan), material::kOrange50,
                    material::kOrange900),
        summaryCard(QStringLiteral("SP/Skor/DO"), QString::number(sanksi), material::kRed50, material::kRed800),
    }));
    document.add(pdf::Spacer{.height = 20});
    document.add(sectionTitle(QStringLiteral("SEMUA DATA LAYANAN BK"), kTheme));
    // `rows` is empty exactly when no service was passed. Otherwise the nine widths, the nine
    // headings and the cells built above have to keep the same order.
    if (rows.isEmpty())
        document.add(emptyNotice(QStringLiteral("Belum ada data layanan BK.")));
    else
        document.add(styledTable({0.3, 1.5, 1.0, 0.8, 1.6, 0.8, 0.8, 0.8, 1.8}, rows, kTheme.accent,
                                 {QStringLiteral("No"), QStringLiteral("Judul"), QStringLiteral("Jenis Layanan"),
                                  QStringLiteral("Peringatan"), QStringLiteral("Siswa"), QStringLiteral("Waktu T1"),
                                  QStringLiteral("Waktu T2"), QStringLiteral("Waktu T3"),
                                  QStringLiteral("Analisis & Kesimpulan")}));
    co_return document.toPdf();
}

// ---- The sheet of one service -----------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateBkLayananDetailReport(BkLayananModel item, QString counsellorName)
{
    co_await initFonts();

    const QString parties = partiesText(item);
    pdf::Document document = reportDocument(QStringLiteral("LEMBAR LAYANAN BK"), kTheme);
    document.add(pdf::Spacer{.height = 10});
    document.add(infoRow(QStringLiteral("Judul"), item.judul));
    document.add(infoRow(QStringLiteral("Jenis Layanan"), bkJenisLayananLabel(item.jenisLayanan)));
    document.add(infoRow(QStringLiteral("Bentuk"), bkBentukLabel(item.bentuk)));
    // From here on, a detail that does not apply loses its whole row instead of showing a dash.
    // The title, kind, form and student rows are printed in every case.
    if (showsPeringatan(item))
        document.add(infoRow(QStringLiteral("Jenis Peringatan"), bkPeringatanLabel(item.jenisPeringatan)));
    if (item.jenisKasus && !item.jenisKasus->isEmpty())
        document.add(infoRow(QStringLiteral("Jenis Kasus"), *item.jenisKasus));
    document.add(infoRow(QStringLiteral("Siswa"), item.studentNames.join(QStringLiteral(", "))));
    if (!parties.isEmpty())
        document.add(infoRow(QStringLiteral("Pihak Terlibat"), parties));
    if (item.catatan && !item.catatan->isEmpty())
        document.add(infoRow(QStringLiteral("Catatan"), *item.catatan));
    document.add(pdf::Spacer{.height = 16});

    const pdf::TextStyle body = tsRegular(10);
    const pdf::TextStyle timeStyle = tsRegular(9, kTextSecondary);
    const QString timeFormat = QStringLiteral("dd/MM/yyyy HH:mm");
    // Captures the format and the style by reference, so it may be used only inside this function,
    // while both are alive.
    const auto timeLine = [&](const std::optional<QDateTime>& time) {
        return pdf::text(QStringLiteral("Waktu: ") + stageTime(time, timeFormat), timeStyle);
    };
    // Each stage prints its heading, its text or a dash, and then its time. A stage not yet held
    // therefore keeps its place on the sheet.
    document.add(sectionTitle(QStringLiteral("Tahap 1 — Orientasi"), kTheme));
    document.add(pdf::text(orDash(item.pendahuluan), body));
    document.add(pdf::Spacer{.height = 4});
    document.add(timeLine(item.waktuTahap1));
    document.add(pdf::Spacer{.height = 12});
    document.add(sectionTitle(QStringLiteral("Tahap 2 — Kegiatan Inti & Pihak Terlibat"), kTheme));
    document.add(pdf::text(orDash(item.inti), body));
    document.add(pdf::Spacer{.height = 4});
    document.add(timeLine(item.waktuTahap2));
    document.add(pdf::Spacer{.height = 12});
    document.add(sectionTitle(QStringLiteral("Tahap 3 — Analisis, Kesimpulan & Evaluasi"), kTheme));
    document.add(pdf::text(orDash(item.analisisKesimpulan), body));
    document.add(pdf::Spacer{.height = 6});
    // The evaluation belongs to the third stage, so it comes before that stage's time line instead
    // of getting a heading of its own.
    document.add(pdf::text(QStringLiteral("Evaluasi:"), tsBold(10, kTheme.primary)));
    document.add(pdf::text(orDash(item.evaluasi), body));
    document.add(pdf::Spacer{.height = 4});
    document.add(timeLine(item.waktuTahap3));
    document.add(pdf::Spacer{.height = 28});

    // The signature at the right edge: a rule, the counsellor's name and the role, centred.
    const pdf::Column signature{
        .children = {pdf::Box{.fill = kRule, .width = 160, .height = 1}, pdf::Spacer{.height = 4},
                     pdf::text(counsellorName.isEmpty() ? QStringLiteral("Guru BK") : counsellorName, tsBold(10)),
                     pdf::text(QStringLiteral("Guru Bimbingan Konseling"), tsRegular(8, kTextSecondary))},
        .align = pdf::CrossAlign::Center};
    // Kept in one piece so that a page break cannot part the line from the name below it. The
    // empty flexible item takes up the free width and pushes the signature to the right.
    document.add(pdf::KeepTogether{
        pdf::Row{.items = {{pdf::Width::flex(1), pdf::Spacer{}},
                           {pdf::Width::content(), pdf::Block(signature).withId(QStringLiteral("signature"))}}}});
    co_return document.toPdf();
}

// ---- The programme mapping ------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateBkProgramReport(QList<BkProgramModel> programs)
{
    co_await initFonts();

    // Made once, after the fonts are loaded, and handed to every programme table.
    const pdf::TextStyle headerStyle = tsBold(7.5, Qt::white);
    const pdf::TextStyle bodyStyle = tsRegular(7.5);
    pdf::Document document = reportDocument(QStringLiteral("LAPORAN PEMETAAN & PROGRAM BK"), kTheme);
    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::text(QStringLiteral("Rekap Pemetaan & Program BK per kelas untuk evaluasi lintas portal."),
                           tsRegular(9, kTextSecondary)));

    // Every category gets its heading and cards, even without programmes, so the report always
    // shows the same sections in the same order.
    for (const BkCategory& category : bkCategories()) {
        // Holds pointers into `programs`, which avoids copying the models. They stay valid because
        // the list belongs to this coroutine and is not changed while they are in use; adding or
        // removing elements inside the loop would break them.
        QList<const BkProgramModel*> inCategory;
        qsizetype entries = 0;
        for (const BkProgramModel& p : programs) {
            if (p.kategori != category.key)
                continue;
            inCategory << &p;
            // Adds up entries over the classes, so a student listed in two programmes of the
            // category counts twice.
            entries += p.siswa.size();
        }
        document.add(pdf::Spacer{.height = 18});
        // The section's title stays with its cards.
        document.add(pdf::KeepTogether{
            pdf::Column{.children = {sectionTitle(category.label.toUpper(), kTheme), pdf::Spacer{.height = 8},
                                     summaryRow({
                                         summaryCard(QStringLiteral("Program (Kelas)"),
                                                     QString::number(inCategory.size()), kTheme.light, kTheme.primary),
                                         summaryCard(QStringLiteral("Jumlah Siswa"), QString::number(entries),
                                                     material::kOrange50, material::kOrange900),
                                     })}}});
        // The notice uses the label as written, while the heading above has it in capitals. The
        // next category then follows without any table.
        if (inCategory.isEmpty()) {
            document.add(pdf::Spacer{.height = 10});
            document.add(emptyNotice(QStringLiteral("Belum ada program ") + category.label + QStringLiteral(".")));
            continue;
        }
        // A programme's table is in the school form when any of its entries has a school level
        // (classes of grades 7 to 9), else in the university form; its rows follow its header.
        for (const BkProgramModel* p : inCategory) {
            document.add(pdf::Spacer{.height = 12});
            QString band = QStringLiteral("Kelas: ") + orDash(p->className);
            // The code is added only next to a known class name: "VII A" with code "7A" gives
            // "Kelas: VII A (7A)", and an empty code adds no brackets.
            if (p->className && p->classCode && !p->classCode->isEmpty())
                band += QStringLiteral(" (") + *p->classCode + QStringLiteral(")");
            // The bottom corners stay square because the table or notice follows directly under
            // the band.
            const pdf::Block bandBox = pdf::Box{.child = pdf::text(band, tsBold(10, Qt::white)),
                                                .fill = kTheme.accent,
                                                .radius = 6,
                                                .squareBottom = true,
                                                .padding = pdf::Edges::symmetric(10, 6)};
            pdf::Block content;
            // A programme without students keeps its band, with a framed notice in place of the
            // table, and is done here; no form has to be chosen for it.
            if (p->siswa.isEmpty()) {
                content = pdf::Box{.child = pdf::text(QStringLiteral("Belum ada siswa dalam program ini."),
                                                      tsRegular(9, kTextSecondary)),
                                   .border = pdf::Borders::all(0.5, kGrid),
                                   .padding = pdf::Edges::all(10)};
                document.add(pdf::KeepTogether{pdf::Column{.children = {bandBox, content}}});
                continue;
            }
            // Decided once per programme and passed to both the headings and the cells. If one of
            // three entries has a school level, all three rows get the 7 school cells; deciding
            // per entry would put 8 cells under 7 headings.
            const bool schoolForm = std::any_of(p->siswa.begin(), p->siswa.end(), hasSchoolForm);
            const ProgramColumns columns = programColumns(category.key, schoolForm);
            QList<QStringList> rows;
            // Numbering starts again at 1 for each programme.
            for (qsizetype i = 0; i < p->siswa.size(); ++i)
                rows << programCells(category.key, schoolForm, int(i + 1), p->siswa[i]);
            // The band stays with its table (a table longer than a page still runs on).
            document.add(pdf::KeepTogether{
                pdf::Column{.children = {bandBox, programTable(rows, kTheme.accent, columns.headers, columns.flex,
                                                               headerStyle, bodyStyle)}}});
        }
    }
    co_return document.toPdf();
}

// ---- The classical-guidance recap --------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateBkKlasikalRekapReport(BkKlasikalRekap rekap, QString className)
{
    co_await initFonts();

    // The running number follows this sorted order, not the order in which the students were
    // passed.
    const QList<StudentModel> students = BkKlasikalRekap::sortedByName(rekap.students);
    const auto counts = rekap.perStudent();
    QList<QStringList> rows;
    for (qsizetype i = 0; i < students.size(); ++i) {
        const StudentModel& s = students[i];
        // Looked up by student id. A student without records gets an empty set of counts, from
        // which each status below reads as 0, so the row is still printed.
        const auto c = counts.value(s.id);
        // The counts go in as present, excused, sick, absent, to match the headings H, I, S, A;
        // the month grid of the attendance report uses another order. The percentage is rounded,
        // so 87.5 prints as "88%" and 87.4 as "87%".
        rows.push_back(
            {QString::number(i + 1), s.identifier(), s.fullName, QString::number(c.value(QStringLiteral("hadir"))),
             QString::number(c.value(QStringLiteral("izin"))), QString::number(c.value(QStringLiteral("sakit"))),
             QString::number(c.value(QStringLiteral("alpa"))), wholePercent(rekap.kehadiranPct(s.id))});
    }

    pdf::Document document = reportDocument(QStringLiteral("REKAP KEHADIRAN BIMBINGAN KLASIKAL"), kTheme);
    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::text(QStringLiteral("Kelas: ") + className, tsBold(11, kTheme.dark)));
    document.add(pdf::Spacer{.height = 4});
    document.add(pdf::text(
        QStringLiteral("Rekap kehadiran bimbingan klasikal per siswa. H = Hadir, I = Izin, S = Sakit, A = Alpa."),
        tsRegular(9, kTextSecondary)));
    document.add(pdf::Spacer{.height = 14});
    // The first three cards are sizes of lists: sessions, students and attendance records. The
    // last is the figure for the whole class, rounded in the same way as the students' own.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Pertemuan"), QString::number(rekap.materi.size()), kTheme.light, kTheme.primary),
        summaryCard(QStringLiteral("Siswa"), QString::number(students.size()), kTheme.light, kTheme.primary),
        summaryCard(QStringLiteral("Catatan"), QString::number(rekap.absensi.size()), kTheme.light, kTheme.primary),
        summaryCard(QStringLiteral("Kehadiran Kelas"), wholePercent(rekap.kehadiranKelas()), material::kGreen50,
                    material::kGreen800),
    }));
    document.add(pdf::Spacer{.height = 20});
    document.add(sectionTitle(QStringLiteral("REKAP PER SISWA"), kTheme));
    // The sessions decide, not the students: a class with students but no session gets the notice
    // instead of a table full of zeros. With a session but no students, the table is added without
    // rows.
    if (rekap.materi.isEmpty())
        document.add(emptyNotice(QStringLiteral("Belum ada materi bimbingan klasikal untuk kelas ini.")));
    else
        document.add(
            styledTable({0.3, 1.1, 2.6, 0.5, 0.5, 0.5, 0.5, 1.0}, rows, kTheme.accent,
                        {QStringLiteral("No"), QStringLiteral("NISN"), QStringLiteral("Nama"), QStringLiteral("H"),
                         QStringLiteral("I"), QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("Kehadiran")}));
    co_return document.toPdf();
}
