// The real bytes: a document of every block kind read back by poppler (pdffonts, pdftotext) and
// Qt PDF (page count and sizes), rendered on the GUI thread and on a worker thread.
#include "pdf/document.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace pdf;

const QColor kPrimary(0x1A, 0x23, 0x7E);
const QColor kDark(0x28, 0x35, 0x93);
const QColor kLight(0xE8, 0xEA, 0xF6);
const QColor kAccent(0x39, 0x49, 0xAB);
// Both Arabic strings serve twice: the showcase sets them on page 1 and the text test looks for
// the same constants in what is read back. A change here therefore changes the content and the
// expectation together.
const QString kArabic = QStringLiteral("بسم الله الرحمن الرحيم");
// Vowelled words beside the same letters without marks elsewhere on the page.
const QString kVowelled = QStringLiteral("مُعَدَّلُ الفَصْلِ بناءً على الرحمن");

// The initialiser is positional, so it depends on the order of TextStyle's fields. The defaults
// (weight 400, near-black) let most callers pass just a size; other families are built directly as
// TextStyle.
TextStyle style(qreal size, int weight = 400, const QColor& color = QColor(0x21, 0x21, 0x21))
{
    return TextStyle{QStringLiteral("Roboto"), size, weight, false, color};
}

QImage logo()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Clearing it to transparent gives the area around
    // the ellipse a defined alpha of 0, so the document also carries an image with transparency.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFF, 0xC1, 0x07));
    painter.setPen(Qt::NoPen);
    // The ellipse runs from x = 10 to 110 in an image 120 wide, which leaves 10 transparent pixels
    // on either side, and it fills the full height of 80.
    painter.drawEllipse(QRectF(10, 0, 100, 80));
    return image;
}

// The title is a filled box around a row: a white bar 3 wide, a gap of 10, then the text in the
// remaining width. The bar is an empty box, so it gets its height of 16 explicitly.
Block sectionTitle(const QString& title)
{
    return Box{.child = Row{{{Width::fixed(3), Box{.fill = Qt::white, .radius = 2, .height = 16}},
                             {Width::flex(), text(title, style(13, 700, Qt::white))}},
                            10,
                            CrossAlign::Center},
               .fill = kPrimary,
               .radius = 4,
               .padding = {14, 8, 14, 8},
               .margin = {0, 20, 0, 10},
               .shadow = Shadow{}};
}

// The value stands above its label, 4 apart, although the parameters come in the opposite order.
// The card sets no width of its own; the showcase places it in flexible row items.
Block card(const QString& label, const QString& value, const QColor& fill, const QColor& valueColour)
{
    return Box{.child = Column{{text(value, style(14, 700, valueColour), Align::Center),
                                text(label, style(7, 400, QColor(0x61, 0x61, 0x61)), Align::Center)},
                               4},
               .fill = fill,
               .border = Borders::all(0.3, QColor(0, 0, 0, 0x1A)),
               .radius = 6,
               .padding = {6, 10, 6, 10},
               .margin = {3, 0, 3, 0}};
}

// The label column is fixed at 110 so that the values of successive rows start at the same
// position. The colon belongs to the value's text, which keeps it in the value column, and a long
// value wraps there without running under the label.
Block infoRow(const QString& label, const QString& value)
{
    return Box{.child = Row{{{Width::fixed(110), text(label, style(10, 700))},
                             {Width::flex(), text(QStringLiteral(": ") + value, style(10))}}},
               .margin = {0, 0, 0, 6}};
}

// The columns mix the three kinds of width: sized by content, flexible in the ratio 3 to 1, and
// fixed at 60. The same builder makes the short table of page 1 and the long landscape one.
Table zebraTable(int rows)
{
    Table table;
    table.columns = {Width::content(), Width::flex(3), Width::flex(1), Width::fixed(60)};
    table.columnAlign = {Align::Center, Align::Start, Align::Center, Align::Right};
    table.header = {TableRow(QStringList{QStringLiteral("No"), QStringLiteral("Nama Siswa"), QStringLiteral("Kelas"),
                                         QStringLiteral("Nilai")})};
    table.headerStyle = style(8, 700, Qt::white);
    table.bodyStyle = style(8);
    table.headerFill = kAccent;
    table.bodyFills = {QColor(0xF5, 0xF5, 0xF5), Qt::white};
    table.headerPadding = Edges{6, 8, 6, 8};
    table.cellPadding = Edges::all(6);
    // Numbers and names count from 1, so 8 rows end with "Siswa ke-8", which the text test looks
    // for. Row 4 (i == 3) gets the long name to force wrapping inside a cell. Scores run from 70
    // to 99 and start over: i = 29 gives 99, i = 30 gives 70 again.
    for (int i = 0; i < rows; ++i)
        table.rows << TableRow(QStringList{QString::number(i + 1),
                                           i == 3 ? QStringLiteral("Nama yang sangat panjang sekali sehingga "
                                                                   "harus dibungkus ke baris berikutnya di dalam "
                                                                   "kolomnya, juga pada halaman melintang")
                                                  : QStringLiteral("Siswa ke-%1").arg(i + 1),
                                           QStringLiteral("7A"), QString::number(70 + i % 30)});
    return table;
}

// One page of every block kind, then a landscape section with a long table.
Document showcase()
{
    // A new document is built on each call from fixed content, with no clock or random value in
    // it. The thread and device test relies on that when it compares the text of separately built
    // documents.
    Document document;
    document.setTitle(QStringLiteral("Contoh dokumen"));
    // The header callback captures this pointer by value, because the callback outlives this
    // function inside the returned document. The image block further down shares the same pixels.
    const auto image = std::make_shared<const QImage>(logo());
    // The page information is ignored, so the header reads the same wherever it appears; the page
    // test looks for "Laporan Kelas" on each page.
    document.setHeader([image](const PageInfo&) -> Block {
        Image small{.image = image, .width = 28, .height = 28};
        return Box{
            .child =
                Row{{{Width::fixed(28), small},
                     {Width::fixed(12), Spacer{}},
                     {Width::flex(),
                      Column{{text(QStringLiteral("Laporan Kelas"), style(16, 700, Qt::white)),
                              text(QStringLiteral("Semester Ganjil"), style(10, 700, Qt::white)),
                              text(QStringLiteral("Sekolah Contoh"), style(8, 400, QColor(255, 255, 255, 0xB0)))}}},
                     {Width::content(),
                      text(QStringLiteral("Wiramani Mobile v24.04.27"), style(8, 400, QColor(255, 255, 255, 0xA6)))},
                     {Width::fixed(12), Spacer{}},
                     {Width::content(),
                      Box{.child = text(QStringLiteral("15/12/2026"), style(8, 400, QColor(255, 255, 255, 0xD9))),
                          .fill = kDark,
                          .radius = 4,
                          .padding = {8, 4, 8, 4}}}},
                    0,
                    CrossAlign::Center},
            .fill = kPrimary,
            .radius = 6,
            .padding = {20, 14, 20, 14}};
    });
    // The footer needs the total as well as the page's own number, so its text depends on the
    // finished page count. On page 2 of 7 it reads "- Halaman 2 / 7", and the page test compares
    // that with the count Qt PDF reports.
    document.setFooter([](const PageInfo& page) -> Block {
        return Box{
            .child = Row{{{Width::flex(),
                           text(QStringLiteral("Wiramani Mobile v24.04.27"), style(7, 400, QColor(0x9E, 0x9E, 0x9E)))},
                          {Width::content(), text(QStringLiteral("- Halaman %1 / %2").arg(page.number).arg(page.count),
                                                  style(7, 400, QColor(0x9E, 0x9E, 0x9E)))}},
                         0,
                         CrossAlign::Center},
            .border = Borders::topOnly(0.5, QColor(0xE0, 0xE0, 0xE0)),
            .padding = {16, 6, 16, 6},
            .margin = {0, 8, 0, 0}};
    });
    // Paper size and orientation stay at their defaults, which the page test expects to give
    // portrait A4. The landscape section starts as a copy of this setup, so changes to the margins
    // or the header gap reach it too.
    PageSetup portrait;
    portrait.margins = {24, 20, 24, 20};
    portrait.headerGap = 8;
    // Blocks go into the section added last, so this call has to come before the first add.
    document.addSection(portrait);
    document.add(sectionTitle(QStringLiteral("Ringkasan")));
    document.add(Row{{{Width::flex(), card(QStringLiteral("Total Siswa"), QStringLiteral("32"), kLight, kPrimary)},
                      {Width::flex(), card(QStringLiteral("Hadir"), QStringLiteral("30"), QColor(0xE8, 0xF5, 0xE9),
                                           QColor(0x2E, 0x7D, 0x32))},
                      {Width::fixed(8), Spacer{}},
                      {Width::flex(), card(QStringLiteral("Alpa"), QStringLiteral("2"), QColor(0xFF, 0xEB, 0xEE),
                                           QColor(0xC6, 0x28, 0x28))}},
                     0,
                     CrossAlign::Stretch});
    document.add(Spacer{10});
    document.add(infoRow(QStringLiteral("Wali Kelas"), QStringLiteral("Ibu Siti Aminah, S.Pd.")));
    document.add(infoRow(QStringLiteral("Catatan"),
                         QStringLiteral("Keterangan efisien dan fleksibel yang panjang dibungkus di kolom nilai "
                                        "tanpa masuk ke bawah label di sebelah kirinya.")));
    // One paragraph of nine runs switches weight, slant, colour and family within the flowing
    // text. The families named here are among those the font test searches for, so dropping a run
    // can make that test fail.
    document.add(Text{{{QStringLiteral("Teks kaya: "), style(10)},
                       {QStringLiteral("tebal, "), style(10, 700)},
                       {QStringLiteral("miring, "), style(10).withItalic()},
                       {QStringLiteral("berwarna, "), style(10, 400, QColor(0xC6, 0x28, 0x28))},
                       {QStringLiteral("Liberation Serif, "), TextStyle{QStringLiteral("Liberation Serif"), 11}},
                       {QStringLiteral("TeX Gyre Bonum, "), TextStyle{QStringLiteral("TeX Gyre Bonum"), 11}},
                       {QStringLiteral("Liberation Mono, "), TextStyle{QStringLiteral("Liberation Mono"), 10}},
                       {QStringLiteral("Liberation Sans, "), TextStyle{QStringLiteral("Liberation Sans"), 10}},
                       {QStringLiteral("Nunito."), TextStyle{QStringLiteral("Nunito"), 10}}}});
    document.add(Divider{.spaceAbove = 6, .spaceBelow = 6});
    document.add(text(QStringLiteral("Paragraf rata kiri-kanan: kegiatan belajar mengajar berlangsung dengan baik "
                                     "selama satu semester, dengan kehadiran yang tinggi dan nilai rata-rata yang "
                                     "meningkat dibandingkan semester sebelumnya di semua mata pelajaran."),
                      style(10), Align::Justify));
    document.add(text(QStringLiteral("Tengah"), style(10), Align::Center));
    document.add(text(QStringLiteral("Kanan"), style(10), Align::Right));
    // The plain and the vowelled phrase share one run. The text test searches for each as a whole,
    // so both must come back in logical order although they are laid out from right to left.
    document.add(Text{{{kArabic + QStringLiteral(" - ") + kVowelled, TextStyle{QStringLiteral("Amiri"), 16}}},
                      Align::Start,
                      Direction::RightToLeft});
    // Latin letters and digits inside a right-to-left paragraph exercise mixed direction: "Math
    // 90" must still read in that order when extracted.
    document.add(Text{{{QStringLiteral("الرياضيات Math 90 نقطة"), TextStyle{QStringLiteral("Amiri"), 14}}},
                      Align::Start,
                      Direction::RightToLeft});
    // No style in this document names Symbola, yet the font test expects that family, so it has to
    // come in as a substitute for characters the named fonts lack. The words "remedial" and
    // "hitam-putih" show that the text after such characters survives.
    document.add(
        text(QStringLiteral("Simbol: nilai ≤ 70 → remedial, ≥ 90 → pujian ℹ; emoji 😀 hitam-putih."), style(10)));
    document.add(sectionTitle(QStringLiteral("Daftar Nilai")));
    // The first section has to fit on one page: the tests read "Siswa ke-8" and "Blok utuh" from
    // page 1 and expect page 2 to be landscape. More rows here could push the end of the section
    // onto a second portrait page.
    document.add(zebraTable(8));
    document.add(Spacer{10});
    // The custom block is a pair of callables, one giving its size (120 by 40) and one painting
    // into the rectangle it is handed. Bars whose index is a multiple of 3 are left out, so 20 of
    // 30 are drawn, 4 apart and 1.5 or 2.5 wide. The last, i = 29, starts at 116 and ends at
    // 118.5, still inside the 120.
    document.add(Row{{{Width::fixed(120), Custom{[](qreal) { return QSizeF(120, 40); },
                                                 [](QPainter& painter, const QRectF& rect) {
                                                     // Bars of a code-like pattern.
                                                     for (int i = 0; i < 30; ++i)
                                                         if ((i * 7) % 3 != 0)
                                                             painter.fillRect(QRectF(rect.left() + i * 4, rect.top(),
                                                                                     (i % 2) + 1.5, rect.height()),
                                                                              Qt::black);
                                                 }}},
                      {Width::fixed(10), Spacer{}},
                      {Width::fixed(100), Image{.image = image, .width = 100, .height = 40}},
                      {Width::flex(), Box{.child = text(QStringLiteral("Kotak bergaris"), style(9)),
                                          .border = Borders::all(1, kAccent),
                                          .radius = 8,
                                          .padding = Edges::all(8),
                                          .margin = {10, 0, 0, 0},
                                          .height = 40,
                                          .valign = VAlign::Middle}}},
                     0,
                     CrossAlign::Center});
    document.add(KeepTogether{Column{{text(QStringLiteral("Blok utuh"), style(10, 700)),
                                      text(QStringLiteral("tidak terpisah antara halaman."), style(10))}}});
    // Only the orientation differs from the portrait copy; the page test expects the A4 sides to
    // be swapped, 841.89 by 595.28.
    PageSetup landscape = portrait;
    landscape.orientation = Orientation::Landscape;
    document.addSection(landscape);
    document.add(sectionTitle(QStringLiteral("Lampiran")));
    // Sixty rows make the table run over several pages. The page test needs at least three
    // landscape pages and looks for the table header on each of them.
    document.add(zebraTable(60));

    // Right to left: an Arabic table, a row of items from the right, a row taller than a page.
    document.addSection(portrait);
    document.add(sectionTitle(QStringLiteral("Rapor")));
    // The style is const, so bold() and withColor() hand back changed copies, and the body text
    // below keeps the plain style.
    const TextStyle amiri{QStringLiteral("Amiri"), 12};
    document.add(Row{{{Width::content(), text(QStringLiteral("اسم الطالب:"), amiri.bold())},
                      {Width::flex(), text(QStringLiteral("أحمد Ahmad"), amiri)}},
                     6,
                     CrossAlign::Start,
                     Direction::RightToLeft});
    // Columns, alignments and cells are listed in reading order, starting with the number column.
    // The direction puts that first column on the right, so the lists need no reversing.
    Table arabic;
    arabic.direction = Direction::RightToLeft;
    arabic.columns = {Width::fixed(30), Width::flex(2), Width::flex(1), Width::flex(3)};
    arabic.columnAlign = {Align::Center, Align::Start, Align::Center, Align::Start};
    arabic.headerStyle = amiri.bold().withColor(Qt::white);
    arabic.bodyStyle = amiri;
    arabic.headerFill = kPrimary;
    arabic.bodyFills = {QColor(0xF5, 0xF5, 0xF5), Qt::white};
    arabic.header = {TableRow(QStringList{QStringLiteral("رقم"), QStringLiteral("المادة"), QStringLiteral("الدرجة"),
                                          QStringLiteral("ملاحظات")})};
    // Ninety numbered lines joined by line breaks become a single cell, which makes its row taller
    // than a page. They share a phrase the page test counts, so a line lost or printed twice at a
    // page break shows up as a total other than 90.
    QStringList notes;
    for (int i = 1; i <= 90; ++i)
        notes << QStringLiteral("سطر %1 من الملاحظات الطويلة").arg(i);
    arabic.rows = {TableRow(QStringList{QStringLiteral("١"), QStringLiteral("القرآن الكريم"), QStringLiteral("90"),
                                        QStringLiteral("ممتاز")}),
                   TableRow(QStringList{QStringLiteral("٢"), QStringLiteral("اللغة العربية"), QStringLiteral("85"),
                                        notes.join(QLatin1Char('\n'))}),
                   TableRow(QStringList{QStringLiteral("٣"), QStringLiteral("الفقه"), QStringLiteral("88"),
                                        QStringLiteral("جيد جدا")})};
    document.add(arabic);
    return document;
}

// The exit code starts at -1, so a result that was never filled in does not pass for a successful
// run.
struct Tool {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a command-line tool to its end and collects both output streams as UTF-8. If the program
// cannot be started or takes longer than 60 seconds, the result is a default Tool: exit code -1
// and empty texts.
Tool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The showcase is rendered once for the whole suite and kept both in memory, for Qt PDF, and as a
// file, for the poppler tools. The tests treat the two as read-only, since they share them.
class PdfOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bytes = new QByteArray(showcase().toPdf());
        dir = new QTemporaryDir;
        path = new QString(dir->filePath(QStringLiteral("showcase.pdf")));
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*bytes);
        // Closing flushes the buffered bytes, which has to happen before the copy below or another
        // process reads the file.
        file.close();
        // WIRAMANI_PDF_SHOTS=<dir> keeps the document to look at (pdftoppm -png -r 80).
        if (const QString shots = qEnvironmentVariable("WIRAMANI_PDF_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            // QFile::copy does not overwrite an existing file, so the one from an earlier run has
            // to go first.
            QFile::remove(shots + QStringLiteral("/showcase.pdf"));
            QFile::copy(*path, shots + QStringLiteral("/showcase.pdf"));
        }
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory from disk, with the showcase file
        // and whatever the tests put beside it.
        delete bytes;
        delete path;
        delete dir;
    }
    // Pages count from 1 here, as pdftotext counts them, whereas QPdfDocument counts from 0. The
    // same number as first and last page limits the output to one page, and "-" sends it to
    // standard output. When the tool fails to run, the text is empty.
    static QString textOfPage(int page)
    {
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                 QString::number(page), *path, QStringLiteral("-")})
            .out;
    }
    // Static pointers let the suite's set-up create these objects and its tear-down destroy them,
    // instead of tying them to program start and exit.
    static QByteArray* bytes;
    static QTemporaryDir* dir;
    static QString* path;
};

QByteArray* PdfOutput::bytes = nullptr;
QTemporaryDir* PdfOutput::dir = nullptr;
QString* PdfOutput::path = nullptr;

TEST_F(PdfOutput, EveryFontIsEmbeddedAsASubset)
{
    const Tool fonts = run(QStringLiteral("pdffonts"), {*path});
    ASSERT_EQ(fonts.exitCode, 0);
    // The fonts' names are tagged after the writer is done: the cross-reference table still finds
    // every object (poppler reports a table it has to rebuild).
    EXPECT_EQ(fonts.err, QString()) << fonts.err.toStdString();
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2); // under the heading
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        // name type encoding emb sub uni object ID
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        ASSERT_GE(columns.size(), 7) << line.toStdString();
        // Fields are counted from the end because a font type may contain a space: "CID TrueType"
        // splits in two and shifts whatever follows it. The last five fields are fixed: emb, sub,
        // uni, object and ID, so emb is fifth from the end and sub is fourth.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 4], QStringLiteral("yes")) << "not a subset: " << line.toStdString();
        // A subset font's name starts with six capital letters and a plus sign, as in
        // "ABCDEF+Roboto-Regular".
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(columns[0]).hasMatch())
            << line.toStdString();
    }
    // The names are written without spaces, as font names inside a PDF are: "TeX Gyre Bonum" is
    // found as "TeXGyreBonum". The search covers the tool's whole output, so one face of a family
    // is enough.
    for (const char* family : {"Roboto", "Amiri", "LiberationSerif", "LiberationMono", "LiberationSans", "Symbola",
                               "Nunito", "TeXGyreBonum"})
        EXPECT_TRUE(fonts.out.contains(QLatin1StringView(family), Qt::CaseInsensitive)) << family << "\n"
                                                                                        << fonts.out.toStdString();
}

TEST_F(PdfOutput, TextStaysTextInLogicalOrder)
{
    const QString first = textOfPage(1);
    for (const QString& expected :
         {QStringLiteral("Laporan Kelas"), QStringLiteral("Total Siswa"), QStringLiteral("Ibu Siti Aminah"),
          QStringLiteral("Liberation Mono"), QStringLiteral("TeX Gyre Bonum"), QStringLiteral("Siswa ke-8"),
          QStringLiteral("Blok utuh"), QStringLiteral("remedial"), QStringLiteral("efisien dan fleksibel"), kArabic,
          QStringLiteral("Math 90"), QStringLiteral("الرياضيات"), kVowelled})
        EXPECT_TRUE(first.contains(expected)) << expected.toStdString() << "\n" << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("hitam-putih")));
    // The vowelled words read whole, marks and all, in Qt PDF too.
    QBuffer buffer(bytes);
    // The PDF object reads from this buffer, which is declared first and therefore destroyed last.
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    const QString read = pdf.getAllText(0).text();
    // Qt's text is checked word by word, so the order of the words and the spacing between them do
    // not matter here, while the letters and marks within a word do.
    for (const QString& word : kVowelled.split(QLatin1Char(' ')))
        EXPECT_TRUE(read.contains(word)) << word.toStdString() << "\n" << read.toStdString();
}

TEST_F(PdfOutput, PagesHaveTheirSizesAndFootersCountThem)
{
    QBuffer buffer(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const int count = pdf.pageCount();
    // Three sections that each start a new page need at least three pages; the loops below rely on
    // there being pages after the first.
    ASSERT_GE(count, 3);
    // A4 is 210 by 297 mm; at 72 points to 25.4 mm that makes 595.28 by 841.89 points. The half
    // point of tolerance allows for rounding.
    EXPECT_NEAR(pdf.pagePointSize(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.pagePointSize(0).height(), 841.89, 0.5);
    // Portrait, then the landscape appendix, then portrait again.
    int landscape = 0;
    for (int page = 1; page < count; ++page) {
        const QSizeF size = pdf.pagePointSize(page);
        if (size.width() > size.height()) {
            // The landscape pages must form one block from index 1 on. With landscape pages at
            // indexes 1 and 3 and a portrait page between them, the second would be checked as 3
            // == 2 and fail.
            EXPECT_EQ(page, 1 + landscape) << "landscape pages follow the first page";
            EXPECT_NEAR(size.width(), 841.89, 0.5) << page;
            EXPECT_NEAR(size.height(), 595.28, 0.5) << page;
            ++landscape;
        } else {
            EXPECT_NEAR(size.width(), 595.28, 0.5) << page;
            EXPECT_NEAR(size.height(), 841.89, 0.5) << page;
        }
    }
    EXPECT_GE(landscape, 3);
    EXPECT_GE(count - 1 - landscape, 2) << "the Arabic table's long row spans pages";
    // Every line of the long cell once, over the pages it spans, and the row after it.
    int notes = 0;
    // Page numbers count from 1 here, so the third section starts at 2 + landscape: with three
    // landscape pages these are 2 to 4, and the Arabic pages start at 5.
    for (int page = 2 + landscape; page <= count; ++page)
        notes += int(textOfPage(page).count(QStringLiteral("من الملاحظات الطويلة")));
    EXPECT_EQ(notes, 90);
    EXPECT_TRUE(textOfPage(count).contains(QStringLiteral("الفقه")));
    for (int page = 1; page <= count; ++page) {
        const QString text = textOfPage(page);
        EXPECT_TRUE(text.contains(QStringLiteral("- Halaman %1 / %2").arg(page).arg(count))) << page;
        EXPECT_TRUE(text.contains(QStringLiteral("Laporan Kelas"))) << page;
        if (page > 1 && page <= 1 + landscape)
            EXPECT_TRUE(text.contains(QStringLiteral("Nama Siswa"))) << "the table header on page " << page;
        // The section's first page is left out of this check, which is about the header being
        // repeated where the table continues.
        if (page > 2 + landscape)
            EXPECT_TRUE(text.contains(QStringLiteral("المادة"))) << "the Arabic header on page " << page;
    }
}

TEST_F(PdfOutput, RendersTheSameOnAWorkerThreadAndIntoADevice)
{
    QByteArray fromThread;
    std::thread worker([&] { fromThread = showcase().toPdf(); });
    // The join has to come before the result is read: it ends the worker's access to the captured
    // byte array.
    worker.join();
    QByteArray written;
    QBuffer device(&written);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    showcase().write(&device);
    for (const QByteArray& other : {fromThread, written}) {
        // Both passes use the same file name; opening for writing truncates the first result
        // before the second is written.
        const QString otherPath = dir->filePath(QStringLiteral("other.pdf"));
        QFile file(otherPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(other);
        file.close();
        // The extracted text is compared instead of the bytes, so differences in the files that do
        // not affect the text are allowed.
        EXPECT_EQ(run(QStringLiteral("pdftotext"), {otherPath, QStringLiteral("-")}).out,
                  run(QStringLiteral("pdftotext"), {*path, QStringLiteral("-")}).out);
    }
}

} // namespace
