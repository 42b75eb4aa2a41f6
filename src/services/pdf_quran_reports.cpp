// The Quran reading ("ngaji"), memorisation ("hafalan") and prayer memorisation ("hafalan doa")
// reports: landscape pages of cards and one table of every record the caller passed, sorted by the
// student's name.
#include "models/doa_model.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"
#include "services/wali_kelas_service.h"

#include "pdf/document.h"
#include "toolkit/material_colors.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

using namespace pdf_palette;
// Turns lists of Quran readings, memorisations and memorised prayers into PDF bytes. Each FromData
// coroutine waits for the fonts, sorts its records by name, works out its own figures and passes
// them to quranDocument, which lays out the page the three reports share. The table comes in as a
// callback, so it is built only when there are records to show. Two further coroutines first fetch
// the records of a class and then hand them to the matching FromData method. The tables count on
// the sorted order, since two of them leave a repeated name blank.
const QString kQuranDateFormat = QStringLiteral("dd/MM/yyyy");

// What the three reports share besides their data: title, theme, texts.
struct QuranReport {
    QString title;
    // Held by reference, so the theme must outlive the report; the ones bound below are static
    // members. Binding needs only their address, so it does not depend on whether they are already
    // initialised when these constants are set up.
    const ReportTheme& theme;
    QString description;
    QString sectionTitle;
    QString emptyText;
};

const QuranReport kReading{QStringLiteral("LAPORAN NGAJI SISWA"), ReportTheme::teal,
                           QStringLiteral("Rekap catatan ngaji Al-Qur'an / Juz Amma siswa."),
                           QStringLiteral("SEMUA DATA NGAJI"), QStringLiteral("Belum ada data ngaji siswa.")};
const QuranReport kMemorization{QStringLiteral("LAPORAN HAFALAN SISWA"), ReportTheme::purple,
                                QStringLiteral("Rekap hafalan Al-Qur'an siswa."), QStringLiteral("SEMUA DATA HAFALAN"),
                                QStringLiteral("Belum ada data hafalan siswa.")};
const QuranReport kDoa{QStringLiteral("LAPORAN HAFALAN DOA SISWA"), ReportTheme::green,
                       QStringLiteral("Rekap hafalan doa-doa siswa."), QStringLiteral("SEMUA DATA HAFALAN DOA"),
                       QStringLiteral("Belum ada data hafalan doa.")};

// A record's student name; "" when it came without a joined student.
template <typename T> QString nameOf(const T& record) { return record.studentName.value_or(QString()); }

// A copy sorted by name, case-sensitive code-unit order (records without a name first).
template <typename T> QList<T> sortedByName(QList<T> records)
{
    // A stable sort keeps records with the same name in the order the caller passed them. It also
    // brings equal names next to each other, which the table builders need to recognise a repeated
    // name by looking at the previous row alone.
    std::stable_sort(records.begin(), records.end(), [](const T& a, const T& b) { return nameOf(a) < nameOf(b); });
    return records;
}

// The number of distinct non-empty names.
template <typename T> qsizetype studentCount(const QList<T>& records)
{
    // Records without a name are left out, so this can be lower than the number of groups in the
    // table: "Ani", "Ani" and "" give 1.
    QSet<QString> names;
    for (const T& record : records)
        if (!nameOf(record).isEmpty())
            names.insert(nameOf(record));
    return names.size();
}

// Both ends count: 1 to 7 is 7 ayat and 5 to 5 is 1. It expects fromAyat not to be above toAyat.
// The cast comes before the subtraction so that the arithmetic is done in 64 bits.
qint64 ayatCount(const QuranRangeRecord& record) { return qint64(record.toAyat) - record.fromAyat + 1; }

// The number of distinct keys and the ayat of all readings or memorisations together.
template <typename T, typename KeyFn> std::pair<qsizetype, qint64> distinctAndAyat(const QList<T>& records, KeyFn key)
{
    // The call inside decltype is not evaluated, so first() is not run and an empty list is fine
    // here. The key function must return a hashable type by value, as a reference cannot be a
    // set's element type.
    QSet<decltype(key(records.first()))> keys;
    qint64 ayat = 0;
    for (const T& record : records) {
        keys.insert(key(record));
        // Passages are added up as recorded, with no check for overlap. Surah A 1-7, A 8-10 and B
        // 1-5 give 2 keys and 7 + 3 + 5 = 15 ayat; recording A 1-7 a second time would add another
        // 7.
        ayat += ayatCount(record);
    }
    return {keys.size(), ayat};
}

QString doaCategoryLabel(const std::optional<QString>& category)
{
    // Built once, on the first call. A category missing from this table prints as "-", just like a
    // record without a category, so a new category code needs an entry here to become visible.
    static const QHash<QString, QString> kLabels = {
        {QStringLiteral("doa_selesai_sholat"), QStringLiteral("Doa Selesai Sholat")},
        {QStringLiteral("dzikir"), QStringLiteral("Dzikir")},
        {QStringLiteral("yasin"), QStringLiteral("Yasin")},
        {QStringLiteral("hafalan_lain"), QStringLiteral("Hafalan Lain")},
        {QStringLiteral("lainnya"), QStringLiteral("Lainnya")},
    };
    return category ? kLabels.value(*category, QStringLiteral("-")) : QStringLiteral("-");
}

// The comparison is exact and case-sensitive, and any text other than the two known ones falls
// through to "Belum", the empty text included.
QString doaStatusLabel(const QString& status)
{
    if (status == QStringLiteral("lengkap"))
        return QStringLiteral("Lengkap");
    return status == QStringLiteral("sedang") ? QStringLiteral("Sedang") : QStringLiteral("Belum");
}

} // namespace

// ---- The shared page -------------------------------------------------------------------------------

namespace {

// The document of one report: landscape pages with the header and footer, the description, the
// cards ("Total Catatan" and "Siswa" first, then the report's own), the section title, then the
// table or, without records, the grey notice.
template <typename T> QByteArray quranDocument(const PdfReportService& service, const QuranReport& report,
                                               const std::optional<QString>& periodLabel, const QList<T>& sorted,
                                               const QList<pdf::RowItem>& ownCards,
                                               const std::function<pdf::Block()>& table)
{
    const bool empty = sorted.isEmpty();
    // The shared cards come first because the list is joined in display order. The student count
    // is taken from the names in the records, so a student without a record is not in it.
    const QList<pdf::RowItem> cards =
        QList<pdf::RowItem>{service.summaryCard(QStringLiteral("Total Catatan"), QString::number(sorted.size()),
                                                report.theme.light, report.theme.primary, 14),
                            service.summaryCard(QStringLiteral("Siswa"), QString::number(studentCount(sorted)),
                                                material::kGreen50, material::kGreen800, 14)}
        + ownCards;
    // A label that is present is appended after a dash, for example "LAPORAN NGAJI SISWA — Juli";
    // without one the title stands alone. The test is for presence, so an empty label would still
    // bring the dash.
    const QString title = periodLabel ? report.title + QStringLiteral(" — ") + *periodLabel : report.title;
    pdf::Document document =
        service.reportDocument(title, report.theme, {.landscape = true, .margins = {20, 16, 20, 16}});
    document.add(pdf::Spacer{.height = 10});
    document.add(pdf::text(report.description, service.tsRegular(9, kTextSecondary)));
    document.add(pdf::Spacer{.height = 14});
    document.add(service.summaryRow(cards));
    document.add(pdf::Spacer{.height = 20});
    // Added before the check for records, so the section title stands above the notice as well as
    // above the table.
    document.add(service.sectionTitle(report.sectionTitle, report.theme));
    if (empty) {
        // The symbol takes only its own width and the text gets what remains of the row.
        const pdf::Row notice{
            .items = {{pdf::Width::content(), pdf::text(QStringLiteral("ℹ"), service.tsRegular(14, kTextSecondary))},
                      PdfReportService::summaryGap(8),
                      {pdf::Width::flex(1), pdf::text(report.emptyText, service.tsRegular(9, kTextSecondary))}},
            .align = pdf::CrossAlign::Center};
        document.add(
            pdf::Box{.child = notice, .fill = material::rgb(0xF5F5F5), .radius = 6, .padding = pdf::Edges::all(16)});
    } else {
        // The callback runs here, before this function returns. The callers' lambdas capture their
        // locals by reference, so it must not be kept for later use.
        document.add(table());
    }
    return document.toPdf();
}

} // namespace

// ---- Reading -------------------------------------------------------------------------------------------

pdf::Block PdfReportService::buildQuranReadingTable(const QList<QuranReadingModel>& sorted,
                                                    const QString& dateFormat) const
{
    // The widths, the alignments, the headings and the cells of each row are separate lists
    // matched by position. Adding or moving a column means changing all of them, and the 8 below,
    // together.
    pdf::Table table;
    table.columns = {pdf::Width::flex(2), pdf::Width::flex(2.5), pdf::Width::flex(1.2), pdf::Width::flex(2),
                     pdf::Width::flex(1), pdf::Width::flex(1),   pdf::Width::flex(1),   pdf::Width::flex(1.5)};
    // The body columns are left-aligned throughout, while the heading cells carry an alignment of
    // their own from the list below.
    table.columnAlign = QList<pdf::Align>(8, pdf::Align::Left);
    const struct {
        const char* text;
        pdf::Align align;
    } headers[] = {{"NISN", pdf::Align::Left},      {"Nama", pdf::Align::Left},      {"Juz", pdf::Align::Center},
                   {"Surah", pdf::Align::Left},     {"Dari", pdf::Align::Center},    {"Sampai", pdf::Align::Center},
                   {"Tanggal", pdf::Align::Center}, {"Keterangan", pdf::Align::Left}};
    pdf::TableRow head;
    for (const auto& h : headers) {
        pdf::Cell cell(QString::fromUtf8(h.text));
        cell.align = h.align;
        head.cells << cell;
    }
    table.header = {head};
    table.headerFill = material::rgb(0x00695C);
    table.headerStyle = tsBold(8, Qt::white);
    table.bodyStyle = tsRegular(8, kTextDark);
    table.bodyFills = {QColor(Qt::transparent), material::rgb(0xE0F2F1)};
    table.cellPadding = pdf::Edges::all(5);
    table.grid = {1, QColor(Qt::black)};
    table.valign = pdf::VAlign::Middle;
    table.repeatHeader = true;
    // The first column shows the NISN, else the NIS, else "-"; a number that is present but empty
    // is still used. The name is repeated on each row here, and the last cell is worked out from
    // the range, so 1 to 7 reads "7 ayat".
    for (const QuranReadingModel& r : sorted)
        table.rows << pdf::TableRow(QStringList{
            r.studentNisn  ? *r.studentNisn
            : r.studentNis ? *r.studentNis
                           : QStringLiteral("-"),
            r.studentName.value_or(QStringLiteral("-")),
            QString::number(r.juz),
            r.surah,
            QString::number(r.fromAyat),
            QString::number(r.toAyat),
            r.date.toString(dateFormat),
            QStringLiteral("%1 ayat").arg(ayatCount(r)),
        });
    return table;
}

// The parameters are taken by value so that they live in the coroutine's frame and stay valid
// across the wait for the fonts; a reference could dangle once the caller has moved on.
QCoro::Task<QByteArray> PdfReportService::generateQuranReadingReportFromData(QList<QuranReadingModel> readings,
                                                                             std::optional<QString> periodLabel)
{
    // Must finish before the first card or text style is made, so it stays ahead of them.
    co_await initFonts();
    const QList<QuranReadingModel> sorted = sortedByName(readings);
    // Surahs are told apart by their exact text, so two spellings of one surah count as two.
    const auto [surahs, totalAyat] = distinctAndAyat(sorted, [](const QuranReadingModel& r) { return r.surah; });
    co_return quranDocument(*this, kReading, periodLabel, sorted,
                            {summaryCard(QStringLiteral("Surah Dibaca"), QString::number(surahs), material::kOrange50,
                                         material::kOrange900, 14),
                             summaryCard(QStringLiteral("Total Ayat"), QString::number(totalAyat), material::kGreen50,
                                         material::kBlue800, 14)},
                            [&] { return buildQuranReadingTable(sorted, kQuranDateFormat); });
}

// ---- Memorisation ----------------------------------------------------------------------------------------

pdf::Block PdfReportService::buildMemorizationTable(const QList<MemorizationModel>& sorted, qsizetype distinctJuz,
                                                    qint64 totalAyat, const QString& dateFormat) const
{
    QList<QStringList> rows;
    // Empty until the first row is done, which keeps "no row yet" apart from "the previous name
    // was empty". A plain empty text would make a first record without a name look like a repeat
    // and drop its NISN.
    std::optional<QString> previous;
    for (const MemorizationModel& m : sorted) {
        const QString name = nameOf(m);
        QString nameCell;
        // Only the first row of a run of equal names shows the name, with the NISN of that record
        // if it has one. Ani, Ani, Budi gives "Ani (123)", "" and "Budi (456)".
        if (!previous || *previous != name)
            nameCell = m.studentNisn ? name + QStringLiteral(" (") + *m.studentNisn + QStringLiteral(")") : name;
        rows.push_back({nameCell, QString::number(m.juz), m.surah,
                        QStringLiteral("%1-%2").arg(m.fromAyat).arg(m.toAyat), m.date.toString(dateFormat)});
        previous = name;
    }
    // The widths, headings and totals each hold five entries in the column order of the rows
    // above. The juz and ayat totals are passed in rather than counted here, so they must come
    // from the same list as `sorted`.
    return styledTableMerged({1.8, 0.6, 1.2, 0.8, 0.8}, rows, material::rgb(0x8E24AA),
                             {QStringLiteral("Nama Siswa"), QStringLiteral("Juz"), QStringLiteral("Surah"),
                              QStringLiteral("Ayat"), QStringLiteral("Tanggal")},
                             {QStringLiteral("TOTAL"), QStringLiteral("%1 juz").arg(distinctJuz), QString(),
                              QStringLiteral("%1 ayat").arg(totalAyat),
                              QStringLiteral("%1 catatan").arg(sorted.size())});
}

QCoro::Task<QByteArray> PdfReportService::generateMemorizationReportFromData(QList<MemorizationModel> memorizations,
                                                                             std::optional<QString> periodLabel)
{
    co_await initFonts();
    const QList<MemorizationModel> sorted = sortedByName(memorizations);
    // Computed once and used twice: the juz count goes to both the card and the total row, so the
    // two agree. The lambda below captures these structured bindings, which needs C++20.
    const auto [juz, totalAyat] = distinctAndAyat(sorted, [](const MemorizationModel& m) { return m.juz; });
    co_return quranDocument(*this, kMemorization, periodLabel, sorted,
                            {summaryCard(QStringLiteral("Juz Tercatat"), QString::number(juz), material::kOrange50,
                                         material::kOrange900, 14)},
                            [&] { return buildMemorizationTable(sorted, juz, totalAyat, kQuranDateFormat); });
}

// ---- Prayers ---------------------------------------------------------------------------------------------

pdf::Block PdfReportService::buildDoaMemorizationTable(const QList<DoaMemorizationModel>& sorted,
                                                       const QString& dateFormat) const
{
    QList<QStringList> rows;
    std::optional<QString> previous;
    for (const DoaMemorizationModel& d : sorted) {
        const QString name = nameOf(d);
        // A repeated name is left blank as in the memorisation table, but the NISN is not shown
        // here. A missing category or prayer name becomes "-".
        rows.push_back({previous && *previous == name ? QString() : name, doaCategoryLabel(d.doaCategory),
                        d.doaName.value_or(QStringLiteral("-")), doaStatusLabel(d.status),
                        d.date.toString(dateFormat)});
        previous = name;
    }
    return styledTableMerged(
        {1.8, 1.2, 2.0, 0.8, 0.8}, rows, material::rgb(0x388E3C),
        {QStringLiteral("Nama Siswa"), QStringLiteral("Kategori"), QStringLiteral("Doa"), QStringLiteral("Status"),
         QStringLiteral("Tanggal")},
        {QStringLiteral("TOTAL"), QString(), QString(), QStringLiteral("%1 catatan").arg(sorted.size()), QString()});
}

QCoro::Task<QByteArray> PdfReportService::generateDoaMemorizationReportFromData(QList<DoaMemorizationModel> records,
                                                                                std::optional<QString> periodLabel)
{
    co_await initFonts();
    const QList<DoaMemorizationModel> sorted = sortedByName(records);
    // The comparisons add 0 or 1 each. A record with another status is in neither figure, though
    // it still counts in "Total Catatan": 5 records with 2 "lengkap" and 1 "sedang" leave 2 that
    // the table shows as "Belum".
    qsizetype lengkap = 0, sedang = 0;
    for (const DoaMemorizationModel& d : sorted) {
        lengkap += d.status == QStringLiteral("lengkap");
        sedang += d.status == QStringLiteral("sedang");
    }
    co_return quranDocument(
        *this, kDoa, periodLabel, sorted,
        {summaryCard(QStringLiteral("Lengkap"), QString::number(lengkap), material::kGreen50, material::kGreen800, 14),
         summaryCard(QStringLiteral("Sedang"), QString::number(sedang), material::kOrange50, material::kOrange900, 14)},
        [&] { return buildDoaMemorizationTable(sorted, kQuranDateFormat); });
}

QCoro::Task<QByteArray> PdfReportService::generateQuranReadingReport(QString classId)
{
    // Comes first because the line that copies the service dereferences m_waliKelasService.
    ensureServices();
    // Taken before the wait, while the object certainly exists, so that checkAlive can be asked
    // afterwards, before `this` is used again.
    const std::shared_ptr<const bool> alive = lifetime();
    // The request runs on this copy, so the wait does not depend on the member it was copied from.
    WaliKelasService service = *m_waliKelasService; // a copy in this frame
    QList<QuranReadingModel> readings = co_await service.getQuranReadings(std::move(classId));
    checkAlive(alive);
    co_return co_await generateQuranReadingReportFromData(std::move(readings));
}

QCoro::Task<QByteArray> PdfReportService::generateMemorizationReport(QString classId)
{
    ensureServices();
    const std::shared_ptr<const bool> alive = lifetime();
    WaliKelasService service = *m_waliKelasService; // a copy in this frame
    QList<MemorizationModel> memorizations = co_await service.getMemorizations(std::move(classId));
    // Has to stay between the wait and the next call, which is made on this object.
    checkAlive(alive);
    co_return co_await generateMemorizationReportFromData(std::move(memorizations));
}
