// The homeroom class reports: the overall report of a class and the reports of one area each (cash
// book, assets, achievements and misconduct, textbook loans, data verification). Each reads its
// data through the homeroom data service and lays it out on the report frame.
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "services/pdf_palette.h"
#include "services/pdf_report_service.h"
#include "services/wali_kelas_service.h"

#include "pdf/document.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <tuple>

namespace {

using namespace pdf_palette;
// Fills the empty-section boxes and the "Hilang" card, where green or red would suggest a good or
// bad result.
const QColor kGreyFill = material::rgb(0xF5F5F5);
// The day format of the date columns; the permission table departs from it and prints day, month
// and time, since it shows departures and returns.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// The textbook report's own theme.
const ReportTheme kBookTheme{material::kBlue800, material::rgb(0x1976D2), material::kBlue50, material::rgb(0x1E88E5)};

QString money(qint64 amount) { return formatMoney(amount, MoneyForm::SpacedComma); }
QString countText(qint64 n) { return QString::number(n); }
pdf::Block classGap(qreal height) { return pdf::Spacer{.height = height}; }
// Whatever is not "pemasukan" is labelled as spending, the same split cashSums makes, so the label
// of a row always agrees with the sum its amount went into.
QString cashTypeLabel(const ClassCashModel& c)
{
    return c.isPemasukan() ? QStringLiteral("Pemasukan") : QStringLiteral("Pengeluaran");
}
// Income, spending and the balance of a cash book: income is every "pemasukan" entry, spending
// every other entry.
struct CashSums {
    // The balance is derived on each call and not stored, so it cannot drift from the two sums; it
    // goes negative when spending exceeds income.
    qint64 income = 0;
    qint64 expense = 0;
    qint64 balance() const { return income - expense; }
};

CashSums cashSums(const QList<ClassCashModel>& entries)
{
    CashSums sums;
    // The conditional yields one of the two fields itself, so each amount lands in exactly one sum
    // and is added without a change of sign. Income of 500 and 50 with spending of 200 gives
    // income 550, expense 200 and a balance of 350.
    for (const ClassCashModel& c : entries)
        (c.isPemasukan() ? sums.income : sums.expense) += c.amount;
    return sums;
}

// The four condition counts summed over a class's assets.
ClassAssetModel assetSums(const QList<ClassAssetModel>& assets)
{
    // A default-constructed model serves as the accumulator, so its counts have to start at zero.
    // Using the model type lets callers ask the sums for total() and damagedCount() just as they
    // would a single asset.
    ClassAssetModel sums;
    for (const ClassAssetModel& a : assets) {
        sums.qtyBaik += a.qtyBaik;
        sums.qtyRusakRingan += a.qtyRusakRingan;
        sums.qtyRusakBerat += a.qtyRusakBerat;
        sums.qtyHilang += a.qtyHilang;
    }
    return sums;
}

// Builds one row of the asset table, for an asset or for the totals. The number and name come in
// separately because the totals row has no number and a fixed name. The seven cells must stay in
// the order of kAssetHeaders.
QStringList assetCells(const QString& number, const QString& name, const ClassAssetModel& a)
{
    return {number,
            name,
            countText(a.total()),
            countText(a.qtyBaik),
            countText(a.qtyRusakRingan),
            countText(a.qtyRusakBerat),
            countText(a.qtyHilang)};
}

// The asset table's rows: one per asset in the given order, then the totals as an ordinary row.
QList<QStringList> assetRows(const QList<ClassAssetModel>& assets)
{
    QList<QStringList> rows;
    for (qsizetype i = 0; i < assets.size(); ++i)
        rows << assetCells(countText(i + 1), assets[i].assetName, assets[i]);
    // The totals row is added even for an empty list, which would give a table of zeros, so both
    // callers test for emptiness first and show a message instead.
    rows << assetCells(QString(), QStringLiteral("TOTAL"), assetSums(assets));
    return rows;
}

// Relative column widths, shared by the overall report and the asset report. The list,
// kAssetHeaders and the cells of assetCells each have seven entries in the same order; a new
// column has to be added to all three.
const QList<qreal> kAssetFlex{0.4, 1.5, 0.6, 0.6, 0.6, 0.6, 0.6};
const QStringList kAssetHeaders{QStringLiteral("No"),    QStringLiteral("Nama Aset"), QStringLiteral("Total"),
                                QStringLiteral("Baik"),  QStringLiteral("RR"),        QStringLiteral("RB"),
                                QStringLiteral("Hilang")};

// The key under which a student's records are grouped in the merged tables and counted in
// distinctStudents. A missing name becomes the empty string, so records without a name share one
// key.
QString studentKey(const StudentRecordModel& r) { return r.studentName.value_or(QString()); }

// The records of one type, in the given order.
QList<StudentRecordModel> recordsOfType(const QList<StudentRecordModel>& records, bool prestasi)
{
    QList<StudentRecordModel> kept;
    // Each type is asked for by its own test rather than by negating the other, so a record that
    // is neither an achievement nor misconduct ends up in neither list and is not counted in the
    // reports.
    for (const StudentRecordModel& r : records)
        if (prestasi ? r.isPrestasi() : r.isPelanggaran())
            kept << r;
    return kept;
}

// How many distinct non-empty student names the records carry.
qsizetype distinctStudents(const QList<StudentRecordModel>& records)
{
    // Identity here is the name alone: two students with the same name count once, and the same
    // name written in two ways counts twice. Records without a name are left out, so the result
    // can be 0 for a list that is not empty.
    QSet<QString> names;
    for (const StudentRecordModel& r : records)
        if (!studentKey(r).isEmpty())
            names.insert(studentKey(r));
    return names.size();
}

// The table says only whether a photo exists; the picture itself is not put into the report.
QString photoCell(const StudentRecordModel& r) { return r.hasImage() ? QStringLiteral("Ada") : QStringLiteral("-"); }

// An embedded object's text, none when the object or the text is missing.
std::optional<QString> embeddedText(const QJsonObject& row, const QString& object, const QString& key)
{
    // No step here needs a check of its own: a missing or non-object value turns into an empty
    // object, and looking up a key in that gives an undefined value, which is not a string. A JSON
    // null ends the same way.
    const QJsonValue value = row.value(object).toObject().value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QString> textOf(const QJsonObject& row, const QString& key)
{
    // Only a JSON string counts as text; null, numbers and absent keys give none. An empty string
    // is still text, so a value_or("-") on the result leaves it empty.
    const QJsonValue value = row.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// True only for the JSON boolean true. An absent key, null, the number 1 and the string "true" are
// all taken as false, so an unset flag reads as not returned or not verified.
bool isTrue(const QJsonObject& row, const QString& key) { return row.value(key) == QJsonValue(true); }

// Group key and printed name for the JSON rows. Rows without an embedded student name share the
// key "-", whereas bookCounts tells students apart by id, so the two can group differently.
QString nameKey(const QJsonObject& row)
{
    return embeddedText(row, QStringLiteral("students"), QStringLiteral("full_name")).value_or(QStringLiteral("-"));
}

// A stored point in time as a date; "-" when it is missing or unreadable.
QString dateOfTimestamp(const QJsonObject& row, const QString& key, const QString& format)
{
    const std::optional<QString> text = textOf(row, key);
    if (!text)
        return QStringLiteral("-");
    // The second format is tried only when the first one fails to give a valid time; if both fail
    // the cell shows "-" and the rest of the report is unaffected.
    QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(*text, Qt::ISODate);
    // The time is converted before it is formatted, so the printed day is the day in the converted
    // zone and can differ from the day written in the stored text when the time is close to
    // midnight.
    return time.isValid() ? formatDateTime(toWib(time), format) : QStringLiteral("-");
}

// A class report's document: the header and footer on every page, then a gap of 10, the
// introduction line and a gap of `after`.
pdf::Document classReportDocument(const PdfReportService& service, const QString& title, const ReportTheme& theme,
                                  const QString& intro, qreal after, const ReportPageSetup& setup = {})
{
    // The caller chooses the title, theme, page setup and the final gap; the order of the parts is
    // fixed here so that the class reports open alike. The fonts must be loaded by now, because
    // text styles are taken from the service.
    pdf::Document document = service.reportDocument(title, theme, setup);
    document.add(classGap(10));
    document.add(pdf::text(intro, service.tsRegular(9, kTextSecondary)));
    document.add(classGap(after));
    return document;
}

// The counts of the textbook report over its loan rows.
struct BookCounts {
    // The first three count loan rows, the last two count students. A book can be both returned
    // and damaged, so these two overlap and do not add up to the total.
    qsizetype all = 0;
    qsizetype returned = 0;
    qsizetype damaged = 0; // "rusak" plus "hilang"
    qsizetype students = 0;
    qsizetype studentsReturned = 0;
};

BookCounts bookCounts(const QList<QJsonObject>& rows)
{
    BookCounts c;
    // Holds for each student id whether every row seen so far was returned. With rows A returned,
    // A not returned and B returned it ends as A false and B true, giving 2 students of whom 1 has
    // returned everything.
    QHash<QString, bool> allReturnedByStudent;
    for (const QJsonObject& row : rows) {
        ++c.all;
        const bool returned = isTrue(row, QStringLiteral("is_returned"));
        if (returned)
            ++c.returned;
        const std::optional<QString> condition = textOf(row, QStringLiteral("condition"));
        // An absent condition compares unequal to both words, so such a row is not counted as
        // damaged.
        if (condition == QStringLiteral("rusak") || condition == QStringLiteral("hilang"))
            ++c.damaged;
        // Going through a variant gives the same key for an id stored as a number or as text. Rows
        // without an id get the empty key and count together as one student.
        const QString student = row.value(QStringLiteral("student_id")).toVariant().toString();
        const auto it = allReturnedByStudent.find(student);
        // The first row of a student sets the flag and later rows can only turn it from true to
        // false, so the order of the rows does not matter.
        if (it == allReturnedByStudent.end())
            allReturnedByStudent.insert(student, returned);
        else
            *it = *it && returned;
    }
    c.students = allReturnedByStudent.size();
    // The const view keeps the loop from detaching the hash, which would copy it if it were
    // shared.
    for (bool all : std::as_const(allReturnedByStudent))
        c.studentsReturned += all ? 1 : 0;
    return c;
}

QString conditionLabel(const std::optional<QString>& condition)
{
    // No stored condition prints "-", which keeps it apart from a book recorded as good.
    if (!condition)
        return QStringLiteral("-");
    if (*condition == QStringLiteral("baik"))
        return QStringLiteral("Baik");
    if (*condition == QStringLiteral("rusak"))
        return QStringLiteral("Rusak");
    // Reached for "hilang" and for any other text that is not one of the two above.
    return QStringLiteral("Hilang");
}

} // namespace

// ---- Shared parts of the class reports ------------------------------------------------------------

QColor PdfReportService::damagedCardColor(int problems)
{
    // Gives the text colour of the "Bermasalah" card. assetReportPdf picks the card's fill with
    // the same test, problems <= 0, so a change of the threshold has to be made in both places.
    return problems <= 0 ? material::kGreen800 : material::kOrange900;
}

// The common path of the five area reports: load the fonts, read one kind of data for the class,
// then lay it out. The two member pointers say which read and which layout; Data is deduced from
// both, so a read paired with a layout for another type does not compile. The class id is taken by
// value because a coroutine must own what it uses after it suspends.
template <typename Data>
QCoro::Task<QByteArray> PdfReportService::readAndLayOut(QCoro::Task<Data> (WaliKelasService::*read)(QString),
                                                        QString classId,
                                                        QByteArray (PdfReportService::*layOut)(const Data&) const)
{
    co_await initFonts();
    // Must come before m_waliKelasService is dereferenced below.
    ensureServices();
    // Taken before the read suspends, while this object can still be asked for it; afterwards the
    // local copy can be examined without touching the object.
    const std::shared_ptr<const bool> alive = lifetime();
    WaliKelasService service = *m_waliKelasService; // a copy in this frame
    const Data data = co_await (service.*read)(std::move(classId));
    // The report service may have been destroyed while the read was pending, so this check has to
    // stand between the await and the next use of this object. The layout that follows runs
    // without suspending and needs no further check.
    checkAlive(alive);
    co_return (this->*layOut)(data);
}

// ---- The overall report -------------------------------------------------------------------------------

QCoro::Task<PdfReportService::OverallReportData> PdfReportService::loadClassData(QString classId)
{
    ensureServices();
    WaliKelasService service = *m_waliKelasService; // a copy in this frame: the reads outlive a dropped report
    // The ten reads are awaited together instead of one after another. The names on the left are
    // bound by position to the calls on the right, so both lists must be changed in step; swapping
    // two results of the same type would still compile and fill the wrong section.
    auto [students, verification, permissionSummary, records, links, balance, assets, permissions, transactions,
          memorizations] =
        co_await toolkit::whenAll(service.getStudentsByClass(classId), service.getVerificationSummary(classId),
                                  service.getPermissionSummary(classId), service.getStudentRecords(classId),
                                  service.getLinksCount(), service.getCashBalance(classId), service.getAssets(classId),
                                  service.getPermissions(classId), service.getCashTransactions(classId),
                                  service.getMemorizations(classId));
    // From here on only local values are used and no member is touched, which is why the liveness
    // check can be left to generateOverallReport.
    OverallReportData data;
    // Only the number of students reaches the report; the list itself is dropped here.
    data.studentCount = int(students.size());
    data.verifiedCount = verification.value(QStringLiteral("verified"));
    data.waitingPermissionCount = permissionSummary.value(QStringLiteral("menunggu"));
    data.records = std::move(records);
    data.linksCount = links;
    data.cashBalance = balance;
    data.assets = std::move(assets);
    data.permissions = std::move(permissions);
    data.transactions = std::move(transactions);
    data.memorizations = std::move(memorizations);
    co_return data;
}

QCoro::Task<QByteArray> PdfReportService::generateOverallReport(QString classId)
{
    co_await initFonts();
    const std::shared_ptr<const bool> alive = lifetime();
    // loadClassData sets up the services itself, so they are not prepared here. The lifetime token
    // is taken before this await and examined right after it, before the layout uses this object.
    const OverallReportData data = co_await loadClassData(classId);
    checkAlive(alive);
    co_return overallReportPdf(data);
}

// Lays out data that has already been read, with no waiting and no further reads. Apart from
// finance, each section below the cards shows either a table or a grey box with a message, so an
// empty area stays visible as empty.
QByteArray PdfReportService::overallReportPdf(const OverallReportData& data) const
{
    const ReportTheme& theme = ReportTheme::indigo;
    const QList<StudentRecordModel> achievements = recordsOfType(data.records, true);
    const QList<StudentRecordModel> misconduct = recordsOfType(data.records, false);
    const CashSums sums = cashSums(data.transactions);

    pdf::Document document = classReportDocument(
        *this, QStringLiteral("LAPORAN KESELURUHAN"), theme,
        QStringLiteral("Dokumen ini merangkum seluruh data kelas — siswa, verifikasi, keuangan, aset, "
                       "perizinan, prestasi, dan pelanggaran."),
        16);
    // Captures by reference, which holds because the lambda is used only inside this method.
    const auto emptyBox = [&](const QString& message) -> pdf::Block {
        return pdf::Box{.child = pdf::text(message, tsRegular(9, kTextSecondary)),
                        .fill = kGreyFill,
                        .radius = 6,
                        .padding = pdf::Edges::all(12)};
    };

    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Siswa"), countText(data.studentCount), theme.light, theme.primary),
        summaryCard(QStringLiteral("Terverifikasi"), countText(data.verifiedCount), material::kGreen50,
                    material::kGreen800),
        summaryCard(QStringLiteral("Izin Menunggu"), countText(data.waitingPermissionCount), material::kOrange50,
                    material::kOrange900),
    }));
    document.add(classGap(8));
    document.add(summaryRow({
        summaryCard(QStringLiteral("Prestasi"), countText(achievements.size()), material::kOrange50,
                    material::kOrange900),
        summaryCard(QStringLiteral("Pelanggaran"), countText(misconduct.size()), material::kRed50, material::kRed800),
        summaryCard(QStringLiteral("Link"), countText(data.linksCount), material::rgb(0xF3E5F5),
                    material::rgb(0x4A148C)),
    }));

    // Finance: the balance as the service computes it, the sums of the entries, the first ten entries.
    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("KEUANGAN KELAS"), ReportTheme::darkGreen));
    // The balance shown is not income minus expense from the cards beside it but the service's own
    // figure. When it is negative only the text turns red; the fill stays green, unlike in
    // cashReportPdf, where both change.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Saldo"), money(data.cashBalance), material::kGreen50,
                    data.cashBalance < 0 ? material::kRed800 : material::kGreen800, 12),
        summaryGap(8),
        summaryCard(QStringLiteral("Pemasukan"), money(sums.income), material::kGreen50, material::kGreen800, 12),
        summaryGap(8),
        summaryCard(QStringLiteral("Pengeluaran"), money(sums.expense), material::kRed50, material::kRed800, 12),
    }));
    // Without entries the section ends after its three cards, and no message box is shown.
    if (!data.transactions.isEmpty()) {
        QList<QStringList> rows;
        // The type is spelled out for std::min because the literal 10 is an int and the size is
        // not. The rows keep the order given, so number 1 is the newest entry here, while
        // cashReportPdf numbers from the oldest.
        for (qsizetype i = 0; i < std::min<qsizetype>(10, data.transactions.size()); ++i) {
            const ClassCashModel& c = data.transactions[i];
            rows << QStringList{countText(i + 1), c.date.toString(kDateFormat), cashTypeLabel(c),
                                c.description.isEmpty() ? QStringLiteral("-") : c.description, money(c.amount)};
        }
        document.add(classGap(12));
        document.add(styledTable({0.3, 0.7, 0.7, 2.2, 0.9}, rows, ReportTheme::darkGreen.accent,
                                 {QStringLiteral("No"), QStringLiteral("Tanggal"), QStringLiteral("Jenis"),
                                  QStringLiteral("Keterangan"), QStringLiteral("Jumlah (Rp)")}));
        // With 23 entries the table holds 10 and the line reports 13 more; with exactly 10 there
        // is no line.
        if (data.transactions.size() > 10) {
            document.add(classGap(4));
            document.add(pdf::text(QStringLiteral("... dan %1 transaksi lainnya").arg(data.transactions.size() - 10),
                                   tsItalic(8, kTextSecondary)));
        }
    }

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("ASET KELAS"), ReportTheme::orange));
    // The test is needed because assetRows would otherwise produce a table with nothing but a
    // TOTAL row of zeros.
    if (data.assets.isEmpty())
        document.add(emptyBox(QStringLiteral("Belum ada data aset kelas.")));
    else
        document.add(styledTable(kAssetFlex, assetRows(data.assets), ReportTheme::orange.accent, kAssetHeaders));

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("PERIZINAN SISWA"), theme));
    if (data.permissions.isEmpty()) {
        document.add(emptyBox(QStringLiteral("Belum ada data izin.")));
    } else {
        const QString timeFormat = QStringLiteral("dd/MM HH:mm");
        // The first function gives the student name to group by, the second the remaining cells.
        // Each row therefore supplies four cells for a table of five columns, the name being the
        // first; the other merged tables follow the same pattern.
        const auto rows = buildMergedRows(
            data.permissions, [](const PermissionRequestModel& p) { return p.studentName.value_or(QString()); },
            [&](const PermissionRequestModel& p) {
                // A student who has not come back yet has no actual return time and gets "-"
                // there. The status is printed as stored, without a label of its own.
                return QStringList{
                    PermissionRequestModel::reasonLabel(p.reason), formatDateTime(toWib(p.departureTime), timeFormat),
                    p.actualReturnTime ? formatDateTime(toWib(*p.actualReturnTime), timeFormat) : QStringLiteral("-"),
                    p.status};
            });
        // The total counts requests and not students, so a student with three requests adds three.
        document.add(styledTableMerged({1.2, 0.8, 0.8, 0.8, 0.8}, rows, theme.accent,
                                       {QStringLiteral("Nama Siswa"), QStringLiteral("Alasan"), QStringLiteral("Pergi"),
                                        QStringLiteral("Kembali"), QStringLiteral("Status")},
                                       {QStringLiteral("TOTAL"), QStringLiteral("%1 izin").arg(data.permissions.size()),
                                        QString(), QString(), QString()}));
    }

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("PRESTASI SISWA"), theme));
    if (achievements.isEmpty()) {
        document.add(emptyBox(QStringLiteral("Belum ada data prestasi.")));
    } else {
        // Two cells per record, to which the name column is added for the three widths and headers
        // below.
        const auto rows = buildMergedRows(achievements, studentKey, [](const StudentRecordModel& r) {
            return QStringList{r.title, r.date.toString(kDateFormat)};
        });
        document.add(styledTableMerged(
            {1.4, 1.8, 0.8}, rows, theme.accent,
            {QStringLiteral("Nama Siswa"), QStringLiteral("Prestasi"), QStringLiteral("Tanggal")},
            {QStringLiteral("TOTAL"), QStringLiteral("%1 prestasi").arg(achievements.size()), QString()}));
    }

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("CATATAN PELANGGARAN"), theme));
    if (misconduct.isEmpty()) {
        document.add(emptyBox(QStringLiteral("Tidak ada catatan pelanggaran.")));
    } else {
        const auto rows = buildMergedRows(misconduct, studentKey, [](const StudentRecordModel& r) {
            return QStringList{r.title, r.date.toString(kDateFormat), photoCell(r)};
        });
        document.add(styledTableMerged(
            {1.2, 2.0, 0.8, 0.5}, rows, theme.accent,
            {QStringLiteral("Nama Siswa"), QStringLiteral("Catatan"), QStringLiteral("Tanggal"),
             QStringLiteral("Foto")},
            {QStringLiteral("TOTAL"), QStringLiteral("%1 catatan").arg(misconduct.size()), QString(), QString()}));
    }

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("HAFALAN SISWA"), theme));
    if (data.memorizations.isEmpty()) {
        document.add(emptyBox(QStringLiteral("Belum ada data hafalan.")));
    } else {
        // The verses are joined into one cell, so 1 and 7 print as "1-7".
        const auto rows = buildMergedRows(
            data.memorizations, [](const MemorizationModel& m) { return m.studentName.value_or(QString()); },
            [](const MemorizationModel& m) {
                return QStringList{countText(m.juz), m.surah, QStringLiteral("%1-%2").arg(m.fromAyat).arg(m.toAyat),
                                   m.date.toString(kDateFormat)};
            });
        document.add(
            styledTableMerged({1.4, 0.6, 1.2, 0.8, 0.8}, rows, material::rgb(0x6A1B9A),
                              {QStringLiteral("Nama Siswa"), QStringLiteral("Juz"), QStringLiteral("Surah"),
                               QStringLiteral("Ayat"), QStringLiteral("Tanggal")},
                              {QStringLiteral("TOTAL"), QStringLiteral("%1 catatan").arg(data.memorizations.size()),
                               QString(), QString(), QString()}));
    }
    return document.toPdf();
}

// ---- The class cash report ----------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateCashReport(QString classId)
{
    // Not a coroutine itself: it only hands over the task. The class id is moved into a by-value
    // parameter of readAndLayOut and so lives in that coroutine's frame after this call has
    // returned.
    return readAndLayOut(&WaliKelasService::getCashTransactions, std::move(classId), &PdfReportService::cashReportPdf);
}

QByteArray PdfReportService::cashReportPdf(const QList<ClassCashModel>& entries) const
{
    const ReportTheme& theme = ReportTheme::darkGreen;
    // The balance comes from the listed entries themselves, not from the service as in the overall
    // report, so the "Saldo" card equals the running balance in the last row of the table.
    const CashSums sums = cashSums(entries);

    pdf::Document document = classReportDocument(*this, QStringLiteral("LAPORAN KEUANGAN KELAS"), theme,
                                                 QStringLiteral("Rekap pemasukan dan pengeluaran kas kelas."), 16);
    // One flag drives both the fill and the text colour of the balance card; a balance of exactly
    // zero counts as not negative and stays green.
    const bool negative = sums.balance() < 0;
    document.add(summaryRow({
        summaryCard(QStringLiteral("Saldo"), money(sums.balance()), negative ? material::kRed50 : material::kGreen50,
                    negative ? material::kRed800 : material::kGreen800, 12),
        summaryGap(12),
        summaryCard(QStringLiteral("Total Pemasukan"), money(sums.income), material::kGreen50, material::kGreen800, 12),
        summaryGap(12),
        summaryCard(QStringLiteral("Total Pengeluaran"), money(sums.expense), material::kRed50, material::kRed800, 12),
    }));
    document.add(classGap(16));
    document.add(sectionTitle(QStringLiteral("RINCIAN TRANSAKSI"), theme));
    // The cards above are already in the document and show zeros; only the table is replaced by
    // the notice.
    if (entries.isEmpty()) {
        document.add(emptyNotice(QStringLiteral("Belum ada transaksi keuangan.")));
        return document.toPdf();
    }
    // Oldest first: the service gives the newest date first and, within a date, the latest entry first.
    QList<QStringList> rows;
    qint64 running = 0;
    // Walking backwards makes the running balance grow in the order the entries happened. Given
    // spending of 200 listed before an older income of 500, the rows read 500 with balance 500,
    // then 200 with balance 300. A different order from the service would still end on the right
    // balance but make the lines between wrong.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const ClassCashModel& c = entries[i];
        running += c.isPemasukan() ? c.amount : -c.amount;
        // The index counts down, so the row number comes from the rows built so far. The amount is
        // printed as stored and the type column tells its direction; only the running balance
        // takes spending as negative.
        rows << QStringList{countText(rows.size() + 1),
                            c.date.toString(kDateFormat),
                            cashTypeLabel(c),
                            c.description.isEmpty() ? QStringLiteral("-") : c.description,
                            money(c.amount),
                            money(running)};
    }
    document.add(
        styledTable({0.3, 0.7, 0.7, 2.2, 0.9, 0.9}, rows, theme.accent,
                    {QStringLiteral("No"), QStringLiteral("Tanggal"), QStringLiteral("Jenis"),
                     QStringLiteral("Keterangan"), QStringLiteral("Jumlah (Rp)"), QStringLiteral("Saldo (Rp)")}));
    return document.toPdf();
}

// ---- The class asset report ---------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateAssetReport(QString classId)
{
    return readAndLayOut(&WaliKelasService::getAssets, std::move(classId), &PdfReportService::assetReportPdf);
}

QByteArray PdfReportService::assetReportPdf(const QList<ClassAssetModel>& assets) const
{
    const ReportTheme& theme = ReportTheme::orange;
    // The cards and the table's TOTAL row both come from assetSums over the same list, so their
    // figures agree.
    const ClassAssetModel sums = assetSums(assets);
    const int problems = sums.damagedCount();

    pdf::Document document =
        classReportDocument(*this, QStringLiteral("LAPORAN ASET KELAS"), theme,
                            QStringLiteral("Inventarisasi aset kelas — seluruh barang milik kelas."), 16);
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Barang"), countText(sums.total()), theme.light, theme.primary),
        summaryCard(QStringLiteral("Baik"), countText(sums.qtyBaik), material::kGreen50, material::kGreen800),
        summaryCard(QStringLiteral("Rusak Ringan"), countText(sums.qtyRusakRingan), material::kOrange50,
                    material::kOrange900),
    }));
    document.add(classGap(8));
    // The fill and the text colour of the last card switch together: green with no problems,
    // otherwise a red fill with dark orange text.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Rusak Berat"), countText(sums.qtyRusakBerat), material::kRed50, material::kRed800),
        summaryCard(QStringLiteral("Hilang"), countText(sums.qtyHilang), kGreyFill, kTextSecondary),
        summaryCard(QStringLiteral("Bermasalah"), countText(problems),
                    problems <= 0 ? material::kGreen50 : material::kRed50, damagedCardColor(problems)),
    }));
    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("DAFTAR ASET"), theme));
    if (assets.isEmpty())
        document.add(emptyNotice(QStringLiteral("Belum ada data aset kelas.")));
    else
        document.add(styledTable(kAssetFlex, assetRows(assets), theme.accent, kAssetHeaders));
    return document.toPdf();
}

// ---- The notes report -----------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateNotesReport(QString classId)
{
    return readAndLayOut(&WaliKelasService::getStudentRecords, std::move(classId), &PdfReportService::notesReportPdf);
}

QByteArray PdfReportService::notesReportPdf(const QList<StudentRecordModel>& records) const
{
    const ReportTheme& theme = ReportTheme::orange;
    const QList<StudentRecordModel> achievements = recordsOfType(records, true);
    const QList<StudentRecordModel> misconduct = recordsOfType(records, false);

    pdf::Document document = classReportDocument(*this, QStringLiteral("LAPORAN CATATAN SISWA"), theme,
                                                 QStringLiteral("Prestasi dan catatan pelanggaran siswa."), 14);
    // Records and students are counted separately: three achievements under two names show as 3
    // and 2. A record without a name adds to the first figure but not to the second.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Prestasi"), countText(achievements.size()), theme.light, theme.primary),
        summaryCard(QStringLiteral("Siswa Berprestasi"), countText(distinctStudents(achievements)), material::kGreen50,
                    material::kGreen800),
        summaryCard(QStringLiteral("Total Catatan"), countText(misconduct.size()), material::kRed50, material::kRed800),
        summaryCard(QStringLiteral("Siswa Bermasalah"), countText(distinctStudents(misconduct)), material::kRed50,
                    material::kRed800),
    }));

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("PRESTASI SISWA"), theme));
    if (achievements.isEmpty()) {
        document.add(emptyNotice(QStringLiteral("Belum ada data prestasi siswa.")));
    } else {
        // Only a missing description becomes "-"; one stored as an empty string leaves the cell
        // empty.
        const auto rows = buildMergedRows(achievements, studentKey, [](const StudentRecordModel& r) {
            return QStringList{r.title, r.description.value_or(QStringLiteral("-")), r.date.toString(kDateFormat)};
        });
        document.add(styledTableMerged(
            {1.4, 1.2, 1.8, 0.8}, rows, theme.accent,
            {QStringLiteral("Nama Siswa"), QStringLiteral("Prestasi"), QStringLiteral("Keterangan"),
             QStringLiteral("Tanggal")},
            {QStringLiteral("TOTAL"), QStringLiteral("%1 prestasi").arg(achievements.size()), QString(), QString()}));
    }

    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("CATATAN PELANGGARAN"), theme));
    if (misconduct.isEmpty()) {
        // An empty misconduct list is good news and gets a green line instead of the plain notice
        // used for achievements. The letter takes just its own width and the sentence fills what
        // is left.
        const pdf::Row row{
            .items = {{pdf::Width::content(), pdf::text(QStringLiteral("V"), tsBold(14, material::kGreen800))},
                      summaryGap(8),
                      {pdf::Width::flex(1), pdf::text(QStringLiteral("Tidak ada catatan pelanggaran siswa."),
                                                      tsRegular(9, material::kGreen800))}},
            .align = pdf::CrossAlign::Center};
        document.add(pdf::Box{.child = row, .fill = kGreyFill, .radius = 6, .padding = pdf::Edges::all(16)});
    } else {
        // Misconduct rows show whether a photo exists and leave out the description, while the
        // achievement rows above do the reverse.
        const auto rows = buildMergedRows(misconduct, studentKey, [](const StudentRecordModel& r) {
            return QStringList{r.title, r.date.toString(kDateFormat), photoCell(r)};
        });
        document.add(styledTableMerged(
            {1.4, 2.2, 0.8, 0.5}, rows, theme.accent,
            {QStringLiteral("Nama Siswa"), QStringLiteral("Catatan"), QStringLiteral("Tanggal"),
             QStringLiteral("Foto")},
            {QStringLiteral("TOTAL"), QStringLiteral("%1 catatan").arg(misconduct.size()), QString(), QString()}));
    }
    return document.toPdf();
}

// ---- The textbook report --------------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateBookReport(QString classId)
{
    // The read returns JSON rows rather than models, so the layout has to allow for absent keys
    // and does so through the text and flag helpers above.
    return readAndLayOut(&WaliKelasService::getAssignmentArchive, std::move(classId), &PdfReportService::bookReportPdf);
}

QByteArray PdfReportService::bookReportPdf(const QList<QJsonObject>& rows) const
{
    const ReportTheme& theme = kBookTheme;
    const BookCounts c = bookCounts(rows);

    // The page is turned to landscape with its own margins, as the table has seven columns.
    pdf::Document document = classReportDocument(*this, QStringLiteral("LAPORAN DISTRIBUSI BUKU"), theme,
                                                 QStringLiteral("Rekap distribusi buku siswa dan kondisi buku."), 14,
                                                 {.landscape = true, .margins = {20, 16, 20, 16}});
    // Returned and not yet returned add up to the total: 10 rows with 7 returned leave 3. Damaged
    // or lost books are counted across both groups and are not subtracted from either.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total Buku"), countText(c.all), theme.light, theme.primary),
        summaryCard(QStringLiteral("Dikembalikan"), countText(c.returned), material::kGreen50, material::kGreen800),
        summaryCard(QStringLiteral("Belum Kembali"), countText(c.all - c.returned), material::kOrange50,
                    material::kOrange900),
        summaryCard(QStringLiteral("Rusak/Hilang"), countText(c.damaged), material::kRed50, material::kRed800),
    }));
    document.add(classGap(8));
    // The second card counts students whose every loan row is returned; one open book is enough to
    // keep a student out of it.
    document.add(summaryRow({
        summaryCard(QStringLiteral("Siswa"), countText(c.students), theme.light, theme.primary),
        summaryCard(QStringLiteral("Lengkap Kembali"), countText(c.studentsReturned), material::kGreen50,
                    material::kGreen800, 11),
    }));
    document.add(classGap(16));
    document.add(sectionTitle(QStringLiteral("DAFTAR DISTRIBUSI BUKU"), theme));
    // There is no branch for an empty list here: the table is built in any case, with "0 buku" in
    // its totals.
    document.add(buildBookTable(rows, kDateFormat, theme));
    return document.toPdf();
}

pdf::Block PdfReportService::buildBookTable(const QList<QJsonObject>& rows, const QString& dateFormat,
                                            const ReportTheme& theme) const
{
    // The counts are taken again from the rows passed in, so the totals always describe this table
    // and the caller need not supply them.
    const BookCounts c = bookCounts(rows);
    const auto merged = buildMergedRows(rows, nameKey, [&](const QJsonObject& row) {
        const std::optional<QString> notes = textOf(row, QStringLiteral("condition_notes"));
        // Six cells follow the name column, in the order of the headers below. The returned flag
        // and the return date are read independently, so a row can show "Ya" with "-" as its date.
        return QStringList{
            embeddedText(row, QStringLiteral("books"), QStringLiteral("name")).value_or(QStringLiteral("-")),
            textOf(row, QStringLiteral("book_number")).value_or(QStringLiteral("-")),
            isTrue(row, QStringLiteral("is_returned")) ? QStringLiteral("Ya") : QStringLiteral("Belum"),
            dateOfTimestamp(row, QStringLiteral("returned_at"), dateFormat),
            conditionLabel(textOf(row, QStringLiteral("condition"))),
            orDash(notes)};
    });
    // Each total sits under the column it sums up: books under "Buku", returns under "Kembali",
    // damaged or lost under "Kondisi". The empty strings keep these positions, so they must move
    // along with any change of the columns.
    return styledTableMerged({1.4, 1.2, 0.6, 0.6, 0.8, 0.6, 1.0}, merged, theme.accent,
                             {QStringLiteral("Nama Siswa"), QStringLiteral("Buku"), QStringLiteral("No. Buku"),
                              QStringLiteral("Kembali"), QStringLiteral("Tgl. Kembali"), QStringLiteral("Kondisi"),
                              QStringLiteral("Catatan")},
                             {QStringLiteral("TOTAL"), QStringLiteral("%1 buku").arg(c.all), QString(),
                              QStringLiteral("%1 kembali").arg(c.returned), QString(),
                              QStringLiteral("%1 rusak/hilang").arg(c.damaged), QString()});
}

// ---- The verification report ----------------------------------------------------------------------------

QCoro::Task<QByteArray> PdfReportService::generateVerificationReport(QString classId)
{
    return readAndLayOut(&WaliKelasService::getVerificationsWithStudent, std::move(classId),
                         &PdfReportService::verificationReportPdf);
}

QByteArray PdfReportService::verificationReportPdf(const QList<QJsonObject>& rows) const
{
    const ReportTheme& theme = ReportTheme::deepPurple;
    // Counts rows whose flag is the boolean true; everything else, a missing flag included, falls
    // into the "Belum Verifikasi" card through the subtraction below. The row labels use the same
    // test, so cards and table agree.
    qsizetype verified = 0;
    for (const QJsonObject& row : rows)
        verified += isTrue(row, QStringLiteral("is_verified")) ? 1 : 0;

    pdf::Document document = classReportDocument(*this, QStringLiteral("LAPORAN VERIFIKASI DATA SISWA"), theme,
                                                 QStringLiteral("Status verifikasi data setiap siswa."), 14);
    document.add(summaryRow({
        summaryCard(QStringLiteral("Total"), countText(rows.size()), theme.light, theme.primary),
        summaryCard(QStringLiteral("Terverifikasi"), countText(verified), material::kGreen50, material::kGreen800),
        summaryCard(QStringLiteral("Belum Verifikasi"), countText(rows.size() - verified), material::kRed50,
                    material::kRed800),
    }));
    document.add(classGap(20));
    document.add(sectionTitle(QStringLiteral("SEMUA DATA VERIFIKASI"), theme));
    const auto merged = buildMergedRows(rows, nameKey, [](const QJsonObject& row) {
        QStringList errors;
        // A missing or non-array value gives an empty array, so the loop is skipped and the cell
        // shows "-". Two entries "a" and "b" are printed as "a, b".
        for (const QJsonValue& field : row.value(QStringLiteral("error_fields")).toArray())
            errors << field.toVariant().toString();
        return QStringList{isTrue(row, QStringLiteral("is_verified")) ? QStringLiteral("Terverifikasi")
                                                                      : QStringLiteral("Belum"),
                           errors.isEmpty() ? QStringLiteral("-") : errors.join(QStringLiteral(", ")),
                           textOf(row, QStringLiteral("notes")).value_or(QStringLiteral("-"))};
    });
    // The verified count stands under the status column, and the four entries of each list match
    // the name plus the three cells built above.
    document.add(styledTableMerged(
        {1.4, 0.8, 1.8, 1.8}, merged, theme.accent,
        {QStringLiteral("Nama Siswa"), QStringLiteral("Status"), QStringLiteral("Kesalahan"),
         QStringLiteral("Catatan Wali Kelas")},
        {QStringLiteral("TOTAL"), QStringLiteral("%1 terverifikasi").arg(verified), QString(), QString()}));
    return document.toPdf();
}
