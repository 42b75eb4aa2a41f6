// The card documents on their own: the QR texts, the faces' conditional lines, title case and
// semester words, the pages' geometry from the document's layout, and the written bytes read back
// (pdftotext for the texts, pdffonts for the faces, zbarimg for the QR codes and barcodes).
#include "cards_support.h"

#include "app_support/pdf_read_back.h"
#include "services/student_card_service.h"

#include "models/row_reader.h"

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace cards_tests;

namespace {

using Service = StudentCardService;

// Builds a card face with the academic year fixed at 2025/2026 and, unless given, class VII A, the
// values the expected texts below rely on. The optional fields are passed on as they come, so a
// test can tell an absent value (nullopt) from an empty string. Fields of CardFace not named here
// keep their defaults.
CardFace face(QString name, QString nis, std::optional<QString> nisn, std::optional<QString> gender,
              std::optional<QString> ttl, QString className = QStringLiteral("VII A"))
{
    return CardFace{.academicYear = QStringLiteral("2025/2026"),
                    .className = std::move(className),
                    .name = std::move(name),
                    .nis = std::move(nis),
                    .nisn = std::move(nisn),
                    .gender = std::move(gender),
                    .tempatTanggalLahir = std::move(ttl)};
}

// Builds a student whose id is the name and whose NIS is the same "1" for everyone, so the NISN is
// what sets two students apart in the exam number tests. The id has to be copied from the name
// before the name is moved into fullName.
StudentModel student(QString name, std::optional<QString> nisn, QString ttl = QString())
{
    StudentModel s;
    s.id = name;
    s.nis = QStringLiteral("1");
    s.fullName = std::move(name);
    s.nisn = std::move(nisn);
    s.tempatTanggalLahir = std::move(ttl);
    return s;
}

// Lists the top left corners of the placements with this id on one page, pages counted from 0.
// Coordinates are rounded to a tenth of a point, so 18.04 becomes 18 and the lists can be compared
// exactly. The order is that of Layout::find, and since QList equality is ordered, the tests pin
// that order too.
QList<QPointF> cornersOn(const pdf::Layout& layout, const QString& id, int page)
{
    QList<QPointF> corners;
    for (const pdf::Placement& p : layout.find(id))
        if (p.page == page)
            corners << QPointF(std::round(p.rect.x() * 10) / 10, std::round(p.rect.y() * 10) / 10);
    return corners;
}

} // namespace

TEST(CardTexts, BothQrTextsAreWrittenLineByLine)
{
    // The head ends in a blank line and is the same for each card, so the cases below hold only
    // the lines that vary.
    const QString validationHead =
        QStringLiteral("Kartu dengan identitas siswa di bawah ini telah divalidasi keabsahannya.\n\n");
    // The headmaster goes into the validation text alone; gender, birth data and class go into the
    // identity text alone. The second and third cards differ in how a value is missing, nullopt or
    // an empty string, and both must leave a bare label with its trailing space.
    const struct {
        CardFace card;
        QString headmaster;
        QString validation;
        QString identity;
    } cases[] = {
        {face("Siti Aminah", "2024001", "0098765432", "P", "bandung, 5 mei 2010"), "H. Mahmud",
         "NIS      : 2024001\nNISN     : 0098765432\nNAMA     : Siti Aminah\nKEPALA   : H. Mahmud\n"
         "TAHUN    : 2025/2026",
         "NIS      : 2024001\nNISN     : 0098765432\nNAMA     : Siti Aminah\nJK       : P\n"
         "TTL      : bandung, 5 mei 2010\nKELAS    : VII A\nTAHUN    : 2025/2026"},
        // No NISN, no headmaster, a raw gender code, no birth data: the lines end after ": ".
        {face("budi", "77", std::nullopt, "X", std::nullopt), "",
         "NIS      : 77\nNISN     : \nNAMA     : budi\nKEPALA   : \nTAHUN    : 2025/2026",
         "NIS      : 77\nNISN     : \nNAMA     : budi\nJK       : X\nTTL      : \nKELAS    : VII A\n"
         "TAHUN    : 2025/2026"},
        {face("Ali", "", "", std::nullopt, ""), "Bu Rina",
         "NIS      : \nNISN     : \nNAMA     : Ali\nKEPALA   : Bu Rina\nTAHUN    : 2025/2026",
         "NIS      : \nNISN     : \nNAMA     : Ali\nJK       : \nTTL      : \nKELAS    : VII A\nTAHUN    : 2025/2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card.name.toStdString());
        EXPECT_EQ(Service::validationText(c.card, c.headmaster), validationHead + c.validation);
        EXPECT_EQ(Service::identityText(c.card), QStringLiteral("IDENTITAS SISWA\n\n") + c.identity);
    }
    // An empty headmaster is replaced by the words "Kepala Madrasah" here, whereas the student
    // card's validation text leaves its KEPALA line blank. A missing NISN is written as "-" and
    // not left empty.
    EXPECT_EQ(Service::examValidationText("", student("Rina", std::nullopt), "-"),
              "Kartu ini telah divalidasi oleh Kepala Madrasah selaku Kepala Madrasah.\n\n"
              "Nama : Rina\nNISN : -\nNo. Peserta : -");
    // The NISN is text throughout, so the leading zeros of 00123 must survive.
    EXPECT_EQ(Service::examValidationText("H. Umar", student("Rina", "00123"), "A-07"),
              "Kartu ini telah divalidasi oleh H. Umar selaku Kepala Madrasah.\n\n"
              "Nama : Rina\nNISN : 00123\nNo. Peserta : A-07");
}

TEST(CardTexts, TitleCaseSemesterWordsAndExamNumbers)
{
    // Only the first letter of a word is raised and the others stay as they are: "mcDonald" turns
    // into "McDonald", not "Mcdonald". Double and leading spaces are kept, so the result has the
    // length of the input.
    const std::pair<QString, QString> titles[] = {{"bandung, 5 mei 2010", "Bandung, 5 Mei 2010"},
                                                  {"mcDonald  jaya", "McDonald  Jaya"},
                                                  {"", ""},
                                                  {" spasi", " Spasi"}};
    for (const auto& [in, out] : titles)
        EXPECT_EQ(Service::toTitleCase(in), out) << in.toStdString();
    // The word ganjil is recognised in either case; the other values tried, the empty one and "1"
    // among them, come out as GENAP.
    const std::pair<QString, QString> semesters[] = {
        {"ganjil", "GANJIL"}, {"GanJIL", "GANJIL"}, {"genap", "GENAP"}, {"", "GENAP"}, {"1", "GENAP"}};
    for (const auto& [in, out] : semesters)
        EXPECT_EQ(Service::semesterWord(in), out) << in.toStdString();
    // The map is keyed by NISN, not by student id or NIS. A NISN without an entry and a student
    // without a NISN both give "-", which is what the exam card then prints.
    const QMap<QString, QString> numbers{{"001", "A-1"}};
    EXPECT_EQ(Service::examNumberOf(student("a", "001"), numbers), "A-1");
    EXPECT_EQ(Service::examNumberOf(student("b", "002"), numbers), "-");
    EXPECT_EQ(Service::examNumberOf(student("c", std::nullopt), numbers), "-");
}

TEST(CardTexts, ACardRecordIsReadOnlyFromAWholeRow)
{
    // A default QJsonValue is null, so the nisn key is present with a null value and must be read
    // as nullopt. There is no photo key at all, and the row still counts as whole. The class name
    // is taken from the nested classes object.
    const QJsonObject whole{{"id", "c1"},
                            {"nis", "7001"},
                            {"nisn", QJsonValue()},
                            {"full_name", "Citra"},
                            {"academic_year", "2025/2026"},
                            {"classes", QJsonObject{{"name", "VII A"}, {"code", "7A"}}}};
    const StudentCardRecord record = StudentCardRecord::fromMap(whole);
    // With no NISN on the record, the identifier is the NIS.
    EXPECT_EQ(record.identifier(), "7001");
    EXPECT_EQ(record.className, "VII A");
    EXPECT_EQ(record.nisn, std::nullopt);
    // Each entry spoils one key of the whole row. A null value means that the key is taken out;
    // the others put in a value of the wrong type, such as the number 7001 for a NIS that must be
    // a string. The optional keys nisn, classes and photo may be null or absent but are refused
    // with a wrong type.
    const std::pair<const char*, QJsonValue> refused[] = {
        {"id", QJsonValue()},        {"nis", QJsonValue(7001)},
        {"full_name", QJsonValue()}, {"academic_year", QJsonValue(2025)},
        {"nisn", QJsonValue(12)},    {"classes", QJsonValue("VII A")},
        {"photo", QJsonValue(true)}};
    for (const auto& [key, value] : refused) {
        QJsonObject row = whole;
        if (value.isNull())
            row.remove(QString::fromLatin1(key));
        else
            row.insert(QString::fromLatin1(key), value);
        EXPECT_THROW(StudentCardRecord::fromMap(row), RowFormatException) << key;
    }
    // The loop above removes keys where its value is null, so a required key that is present but
    // null needs its own check.
    QJsonObject nullName = whole;
    nullName.insert("full_name", QJsonValue::Null);
    EXPECT_THROW(StudentCardRecord::fromMap(nullName), RowFormatException);
}

TEST(CardGeometry, FourCardsAPageEightExamCardsAPageAndTheListsColumns)
{
    // Five is one more than a page holds, so the fifth card has to open the second page at the
    // first position.
    QList<CardFace> five;
    for (int i = 0; i < 5; ++i)
        five << face(QStringLiteral("Siswa %1").arg(i), QString::number(100 + i), std::nullopt, "L", std::nullopt);
    const pdf::Layout cards = Service::cardDocument(five, {}, {}).layout();
    ASSERT_EQ(cards.pageCount(), 2);
    // Rows are 203 points apart and a face is 189 high, which leaves 14 between cards. The last
    // row starts at 20 + 3 * 203 = 629 and ends at 818, inside the 841.89 of an A4 page.
    EXPECT_EQ(cornersOn(cards, "front", 0), (QList<QPointF>{{18, 20}, {18, 223}, {18, 426}, {18, 629}}));
    // The back stands beside its front: the front ends at 18 + 277 = 295 and the back starts half
    // a point further on.
    EXPECT_EQ(cornersOn(cards, "back", 0), (QList<QPointF>{{295.5, 20}, {295.5, 223}, {295.5, 426}, {295.5, 629}}));
    EXPECT_EQ(cornersOn(cards, "front", 1), (QList<QPointF>{{18, 20}}));
    EXPECT_EQ(cornersOn(cards, "back", 1), (QList<QPointF>{{295.5, 20}}));
    EXPECT_EQ(cards.find("front").first().rect.size(), QSizeF(277, 189));
    EXPECT_EQ(cards.pageSizes.first(), pdf::kA4);

    // Nine students are one more than the eight exam cards of a page.
    QList<StudentModel> nine;
    for (int i = 0; i < 9; ++i)
        nine << student(QStringLiteral("Peserta %1").arg(i), QString::number(i));
    const pdf::Layout exam =
        Service::examCardDocument("2025/2026", "1 Desember 2025", {}, "", "", "ganjil", nine, "manual", {}).layout();
    ASSERT_EQ(exam.pageCount(), 2);
    // The expected corners run row by row, left card before right card, so this also fixes the
    // order in which the students fill the page.
    QList<QPointF> grid;
    for (qreal y : {20, 223, 426, 629})
        grid << QPointF(18, y) << QPointF(300, y);
    EXPECT_EQ(cornersOn(exam, "exam-card", 0), grid);
    EXPECT_EQ(cornersOn(exam, "exam-card", 1), (QList<QPointF>{{18, 20}}));

    const pdf::Layout list =
        Service::examListDocument("2025/2026", "IX A", "1 Desember 2025", {}, "", "", "", "genap", nine, {}).layout();
    // The list is printed on A4 turned to landscape, hence the 841.89 used as the width below.
    EXPECT_EQ(list.pageSizes.first(), pdf::kA4.transposed());
    // Fixed 28, 95 and 115; the 555.89 left shared 4 : 3 : 2 (each header cell inside its 4 of padding).
    const qreal flexible = 841.89 - 48 - 28 - 95 - 115;
    const std::pair<const char*, qreal> widths[] = {{"No", 28},          {"Nama", flexible * 4 / 9},
                                                    {"NISN", 95},        {"TTL", flexible * 3 / 9},
                                                    {"No Peserta", 115}, {"Keterangan", flexible * 2 / 9}};
    // x is the left edge of the current column and grows by each width in turn: No starts at 24,
    // Nama at 24 + 28 = 52, NISN at about 299.06. A wrong width therefore shows up in the columns
    // to its right, not in its own.
    qreal x = 24;
    for (const auto& [header, width] : widths) {
        const QRectF cell = list.find(QStringLiteral("list-") + header).first().rect;
        EXPECT_NEAR(cell.left(), x + 4, 0.6) << header;
        x += width;
    }
}

TEST(CardGeometry, TheBackFacesWatermarkStandsInTheMiddleOfTheFace)
{
    // The packaged logo and background, as a print without an uploaded logo has them.
    const auto asset = [](const char* path) {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll()) : std::nullopt;
    };
    const StudentCardService::Assets assets{asset(":/image/OIP.jpg"), asset(":/image/bg.png")};
    // Stop here when a resource cannot be opened, since the checks below need the logo and
    // background to have been read.
    ASSERT_TRUE(assets.logo && assets.background);
    QList<CardFace> two{face("Siti Aminah", "2024001", "0098765432", "P", std::nullopt),
                        face("Budi Santoso", "2024002", std::nullopt, "L", std::nullopt)};
    const pdf::Document document = Service::cardDocument(two, {}, assets);
    const pdf::Layout layout = document.layout();
    const QList<pdf::Placement> backs = layout.find("back"), marks = layout.find("watermark");
    ASSERT_EQ(backs.size(), 2);
    ASSERT_EQ(marks.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QRectF mark = marks[i].rect, back = backs[i].rect;
        // The longer side is held to 150 points, with a sliver of slack for floating point error.
        EXPECT_LE(std::max(mark.width(), mark.height()), 150 + 1e-6);
        // The mark is compared with the back face of the same card, so marks and backs must be
        // listed in the same order.
        EXPECT_NEAR(mark.center().x(), back.center().x(), 0.01) << i;
        EXPECT_NEAR(mark.center().y(), back.center().y(), 0.01) << i;
    }
    const QByteArray pdf = document.toPdf();
    testing_support::readBack(pdf, shotDir(), QStringLiteral("faces_logo"), 150);
    for (const QString& font : testing_support::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
}

TEST(CardRendering, TheFacesShowTheirConditionalLinesAndTheirCodesReadBack)
{
    // One full card, one without NISN and birth data and with an unknown gender code, and one with
    // nothing on it. All three fit on the first page, the only one whose image is read below.
    const QList<CardFace> cards{
        face("Siti Aminah", "2024001", "0098765432", "P", "bandung, 5 mei 2010"),
        face("budi santoso", "2024002", std::nullopt, "X", std::nullopt),
        face("", "", std::nullopt, std::nullopt, std::nullopt),
    };
    // With an empty institution the header has to fall back on its own words, such as "NAMA
    // MADRASAH".
    const CardInstitution empty{};
    const QByteArray pdf = Service::cardDocument(cards, empty, {}).toPdf();
    const QString shots = shotDir();
    const testing_support::PdfReadBack back = testing_support::readBack(pdf, shots, QStringLiteral("faces"), 300);
    const QString text = testing_support::squeezed(back.text);
    // The printed face changes what it is given: the name goes to upper case, the birth data to
    // title case and "P" to Perempuan. The identity QR text keeps the raw values, as the first
    // test shows.
    for (const char* shown : {"MADRASAH", "NAMA MADRASAH", "KARTU PELAJAR", "KEPALA MADRASAH", "SITI AMINAH",
                              "Bandung, 5 Mei 2010", "Perempuan", "BUDI SANTOSO", "NIS : 2024001", "TAHUN PELAJARAN"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // "NIP." has no value to go with here, no card has the gender "L", and the check is case
    // sensitive, so a raw "bandung" would be caught.
    for (const char* hidden : {"NIP.", "Laki-laki", "bandung"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;
    // JENIS KELAMIN (on two lines in its box) only for the card with "P"; the empty name shows "?".
    EXPECT_EQ(text.count(QStringLiteral("JENIS")), 1);
    EXPECT_FALSE(testing_support::wordsReading(testing_support::words(pdf), "?").isEmpty());
    for (const QString& font : testing_support::fonts(pdf))
        EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();

    const QStringList symbols = readSymbols(QImage(shots + QStringLiteral("/faces-1.png")));
    // Looked up with contains because the order in which the reader reports the symbols does not
    // matter here. The headmaster is "" as in the empty institution above.
    for (const CardFace& card : cards) {
        EXPECT_TRUE(symbols.contains(Service::validationText(card, ""))) << card.name.toStdString();
        EXPECT_TRUE(symbols.contains(Service::identityText(card))) << card.name.toStdString();
    }
    // The barcode holds the bare NIS.
    EXPECT_TRUE(symbols.contains("2024001"));
    EXPECT_TRUE(symbols.contains("2024002"));
    EXPECT_EQ(symbols.size(), 3 * 2 + 2); // the card without NIS has no barcode
}

TEST(CardRendering, ExamCardsAndTheListPrintTheirNumbersAndSignatures)
{
    // The second student has no NISN, so no number can be found for him and his card must carry
    // "-".
    const QList<StudentModel> students{student("Rina Putri", "00123", "Garut, 1 Mei 2011"),
                                       student("Tanpa Nisn", std::nullopt)};
    const QMap<QString, QString> numbers{{"00123", "09-001"}};
    // The mode string as the service takes it, and whether QR codes are expected in place of the
    // written signature.
    struct Mode {
        QString mode;
        bool qr;
    };
    // An empty mode must print the same as "manual": the headmaster's title and no code.
    for (const Mode& m : {Mode{"qr", true}, Mode{"manual", false}, Mode{"", false}}) {
        SCOPED_TRACE(m.mode.toStdString());
        const QByteArray pdf =
            Service::examCardDocument("2025/2026", "5 Desember 2025", numbers, "", "", "Ganjil", students, m.mode, {})
                .toPdf();
        const QString shots = shotDir();
        const auto back =
            testing_support::readBack(pdf, shots, QStringLiteral("exam_") + (m.mode.isEmpty() ? "none" : m.mode), 300);
        const QString text = testing_support::squeezed(back.text);
        for (const char* shown :
             {"MADRASAH", "KARTU PESERTA SUMATIF SEMESTER GANJIL", "TAHUN PELAJARAN 2025/2026",
              "SUMATIF SEMESTER GANJIL", "09-001", "Garut, 1 Mei 2011", "Marunggi, 5 Desember 2025"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
        // The QR code replaces the signature block, so the title is missing exactly in that mode.
        EXPECT_EQ(text.contains("KEPALA MADRASAH"), !m.qr);
        for (const QString& font : testing_support::fonts(pdf)) {
            EXPECT_TRUE(font.endsWith(" yes")) << font.toStdString();
            EXPECT_TRUE(font.contains("LiberationSans")) << font.toStdString();
        }
        // The name has to match the one given to readBack above, with "none" standing in for the
        // empty mode; "-1" is the first page.
        const QStringList symbols =
            readSymbols(QImage(shots + "/exam_" + (m.mode.isEmpty() ? "none" : m.mode) + "-1.png"));
        // Compared as a whole list, so an extra symbol or a changed order fails as well.
        if (m.qr)
            EXPECT_EQ(symbols, (QStringList{Service::examValidationText("", students[0], "09-001"),
                                            Service::examValidationText("", students[1], "-")}));
        else
            EXPECT_TRUE(symbols.isEmpty());
    }

    const QByteArray list = Service::examListDocument("2025/2026", "IX A", "5 Desember 2025", numbers, "",
                                                      "Jl. Pesantren 1", "Mts Wiramani", "genap", students, {})
                                .toPdf();
    const auto back = testing_support::readBack(list, shotDir(), "list", 80);
    EXPECT_EQ(back.pageSize.left(9), "842 x 595");
    // The cells follow the column order No, Nama, NISN, TTL, No Peserta, Keterangan; the final "-"
    // is the empty Keterangan.
    EXPECT_EQ(testing_support::lineStarting(back.text, "1 Rina"), "1 Rina Putri 00123 Garut, 1 Mei 2011 09-001 -");
    // Four dashes: NISN, TTL, exam number and Keterangan are all missing.
    EXPECT_EQ(testing_support::lineStarting(back.text, "2 Tanpa"), "2 Tanpa Nisn - - - -");
    const QString text = testing_support::squeezed(back.text);
    for (const char* shown : {"YAYASAN PENDIDIKAN LESTARA WIRAMANI", "MTS WIRAMANI", "Jl. Pesantren 1",
                              "DAFTAR PESERTA SUMATIF AKHIR SEMESTER GENAP", "Tahun Pelajaran : 2025/2026",
                              "Kelas : IX A", "Mengetahui,", "KEPALA MADRASAH"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
}
