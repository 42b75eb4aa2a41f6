// The identity cards, the exam cards, the participant list and the exam numbers.
#include "services/student_card_service.h"

#include "helpers/app_exception.h"
#include "services/pdf_fonts.h"
#include "services/pdf_report_service.h"

#include "pdf/barcode.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace pdf;

// ---- Measures and colours ----------------------------------------------------------------------

constexpr qreal kFaceWidth = 277;
constexpr qreal kFaceHeight = 189;
// Four rows reach down to 20 + 4 × 189 + 3 × 14 = 818, which is what pagesOf puts on one page; a
// change to this gap, the face height or the top offset moves that total.
constexpr qreal kRowGap = 14; // between card rows: 20 + 203 k
constexpr qreal kPageLeft = 18;
constexpr qreal kPageTop = 20;
// Comes to 0.5, so front and back sit almost edge to edge.
constexpr qreal kBackGap = 295.5 - 18 - 277; // the back face starts at 295.5
// Comes to 5: the second exam card starts at 300 and ends at 577, the width pagesOf gives its box.
constexpr qreal kExamColumnGap = 300 - 18 - 277;
constexpr int kPhotoBatch = 4; // photos fetched at once

const QColor kIndigo(0x3F, 0x51, 0xB5);
const QColor kNavy(0x1A, 0x23, 0x7E);
const QColor kGold(0xFF, 0xD7, 0x00);
const QColor kInk(0x0F, 0x17, 0x2A);
const QColor kSlate(0x47, 0x55, 0x69);
const QColor kMuted(0x94, 0xA3, 0xB8);
const QColor kRule(0xCB, 0xD5, 0xE1);

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

TextStyle roboto(qreal size, const QColor& color, bool bold = false)
{
    return TextStyle{.family = QStringLiteral("Roboto"), .size = size, .weight = bold ? 700 : 400, .color = color};
}

TextStyle helvetica(qreal size, bool bold = false)
{
    return TextStyle{
        .family = QStringLiteral("Liberation Sans"), .size = size, .weight = bold ? 700 : 400, .color = Qt::black};
}

Block line(const QString& text, const TextStyle& style, Align align = Align::Start, int maxLines = 0)
{
    return Text{{Span{text, style}}, align, Direction::LeftToRight, 1, maxLines};
}

Block gap(qreal height) { return Spacer{.height = height}; }

Block rule(qreal height, const QColor& color) { return Box{.fill = color, .height = height}; }

// Treats a missing value and an empty one alike, so rows and photo lookups need a single test.
bool filled(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// An image decoded once, so that every face drawing it shares one picture in the PDF; none when
// there are no bytes or they are no image.
std::shared_ptr<const QImage> decoded(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return nullptr;
    auto image = std::make_shared<const QImage>(QImage::fromData(*bytes));
    return image->isNull() ? nullptr : image;
}

// The document's logo and background, decoded once.
struct Pictures {
    std::shared_ptr<const QImage> logo;
    std::shared_ptr<const QImage> background;
    static Pictures of(const StudentCardService::Assets& assets)
    {
        return {decoded(assets.logo), decoded(assets.background)};
    }
};

// Gives nothing when there is no image, which lets callers write `if (const auto image =
// picture(...))` and drop the frame and the spacing around the picture together with it.
std::optional<Image> picture(const std::shared_ptr<const QImage>& image, qreal width, qreal height,
                             Image::Fit fit = Image::Fit::Contain, qreal opacity = 1)
{
    if (!image)
        return std::nullopt;
    return Image{.image = image, .width = width, .height = height, .fit = fit, .opacity = opacity};
}

Block qrCode(const QString& text, qreal size)
{
    return barcode({.symbology = Barcode::Symbology::Qr, .data = text, .width = size, .height = size});
}

// "LABEL    : value": the label padded with blanks to nine characters.
QString qrLine(const QString& label, const QString& value)
{
    // Padding never cuts a label, and the longest one in use, "KEPALA", has six characters, so the
    // colons of a text line up in a fixed-width font: "NIS" gets six blanks and "TAHUN" gets four
    // before the colon.
    return label.leftJustified(9, QLatin1Char(' ')) + QStringLiteral(": ") + value;
}

// ---- The identity card's front face ------------------------------------------------------------

Block dataRow(const QString& label, const QString& value)
{
    // The fixed label column keeps the colons of all rows under each other, and the value takes
    // the width that is left. Label and value may each run to two lines.
    const TextStyle labelStyle = roboto(8, kSlate, true);
    return Box{.child = Row{{{Width::fixed(50), line(label, labelStyle, Align::Start, 2)},
                             {Width::content(), line(QStringLiteral(" : "), labelStyle)},
                             {Width::flex(), line(value, roboto(8, kInk), Align::Start, 2)}}},
               .padding = {0, 0.6, 0, 0.6}};
}

// The student's photo in its frame, or a grey panel with the first letter of the name when there
// are no bytes or they do not decode as an image. A card without a name shows "?". The frame
// measures 64 × 92 either way, so the rest of the face does not shift.
Block photoBox(const CardFace& card)
{
    // What remains inside the frame after a border of 1 and a padding of 1.5 on both sides: 64 - 2
    // - 3 = 59 wide and 92 - 2 - 3 = 87 high. These follow the border, padding, width and height
    // of the box returned below and must change with them.
    constexpr qreal innerWidth = 64 - 2 - 3, innerHeight = 92 - 2 - 3;
    Block inner;
    // Cover fills the whole opening and lets the surplus of a photo with other proportions be cut
    // off, so it is clipped to the rounded corners.
    if (const auto photo = picture(decoded(card.photoBytes), innerWidth, innerHeight, Image::Fit::Cover))
        inner = Box{.child = *photo, .radius = 1.5, .clip = true};
    else
        inner = Box{.child = line(card.name.isEmpty() ? QStringLiteral("?") : card.name.left(1).toUpper(),
                                  roboto(24, kRule, true), Align::Center),
                    .fill = QColor(0xF5, 0xF5, 0xF5),
                    .radius = 1.5,
                    .height = innerHeight,
                    .valign = VAlign::Middle};
    return Box{.child = inner,
               .fill = Qt::white,
               .border = Borders::all(1, kIndigo),
               .radius = 3,
               .padding = Edges::all(1.5),
               .width = 64,
               .height = 92};
}

// The coloured band at the top: logo, institution name with address, and the card's title badge.
// The logo and its gap are two row items that come and go together, and the name column is
// flexible, so without a logo the name simply starts further left.
Block frontHeader(const CardInstitution& institution, const std::shared_ptr<const QImage>& logo)
{
    QList<RowItem> items;
    // 16 plus a padding of 2 on each side fills the 20 × 20 white tile.
    if (const auto image = picture(logo, 16, 16))
        items << RowItem{Width::fixed(20), Box{.child = *image,
                                               .fill = Qt::white,
                                               .radius = 3,
                                               .padding = Edges::all(2),
                                               .width = 20,
                                               .height = 20}}
              << RowItem{Width::fixed(5), Spacer{}};
    Column names{{line(institution.name.isEmpty() ? QStringLiteral("MADRASAH") : institution.name.toUpper(),
                       roboto(7.5, Qt::white, true).withLetterSpacing(0.5))}};
    if (!institution.address.isEmpty())
        names.children << line(institution.address, roboto(4.5, withAlpha(Qt::white, 176)), Align::Start, 1);
    items << RowItem{Width::flex(), names}
          << RowItem{Width::content(), Box{.child = line(QStringLiteral("KARTU PELAJAR"),
                                                         roboto(4.5, kNavy, true).withLetterSpacing(0.3)),
                                           .fill = kGold,
                                           .radius = 2,
                                           .padding = {4, 1.5, 4, 1.5}}};
    return Box{.child = Row{items, 0, CrossAlign::Center},
               .gradient = Gradient::even({kIndigo, kNavy}),
               .padding = {7, 6, 7, 5}};
}

// The middle of the front face, built as three layers: a faint panel, the row with photo and data,
// and the QR code. The photo column is as wide as its content, and the data column takes the rest.
Block frontBody(const CardFace& card, const QString& headmasterName)
{
    Column left{{photoBox(card), gap(1.5)}, 0, CrossAlign::Center};
    // There is nothing to encode without an NIS, so the barcode is left out; the column then holds
    // just the photo.
    if (!card.nis.isEmpty())
        left.children << barcode(
            {.symbology = Barcode::Symbology::Code128, .data = card.nis, .width = 64, .height = 9});

    // One flexible spacer stands before the first row and one after each row, so the rows spread
    // evenly over the free height however many there are. NIS and KELAS are always added; birth
    // details, NISN and gender join them when known, which gives two to five rows.
    Column rows{{Spacer{.flex = 1}}};
    const auto add = [&](const QString& label, const QString& value) {
        rows.children << dataRow(label, value) << Spacer{.flex = 1};
    };
    if (filled(card.tempatTanggalLahir))
        add(QStringLiteral("TGL LAHIR"), StudentCardService::toTitleCase(*card.tempatTanggalLahir));
    if (filled(card.nisn))
        add(QStringLiteral("NISN"), *card.nisn);
    add(QStringLiteral("NIS"), card.nis);
    // Only the codes "L" and "P" have a word to print. A missing gender or any other value drops
    // the row instead of showing a raw code.
    if (card.gender == QLatin1String("L") || card.gender == QLatin1String("P"))
        add(QStringLiteral("JENIS KELAMIN"),
            card.gender == QLatin1String("L") ? QStringLiteral("Laki-laki") : QStringLiteral("Perempuan"));
    add(QStringLiteral("KELAS"), card.className);

    // The right padding is wide because the QR code is placed over this side of the face and not
    // in the row itself. Expanded hands the height below the name and its rule to the data rows,
    // which their flexible spacers need.
    const Block right = Box{.child = Column{{line(card.name.toUpper(), roboto(10, kInk, true), Align::Start, 2), gap(2),
                                             rule(0.4, kRule), gap(3), Expanded{rows}}},
                            .padding = {4, 4, 42, 4}};
    const Block qr = Box{.child = qrCode(StudentCardService::validationText(card, headmasterName), 34),
                         .fill = Qt::white,
                         .border = Borders::all(0.8, kRule),
                         .borderOver = true,
                         .radius = 2,
                         .padding = Edges::all(1),
                         .width = 36,
                         .height = 36};
    // The four numbers after a layer are its distances from the left, top, right and bottom edges.
    // The QR code has none for left and top, so it hangs from the bottom right corner, 10 in and 5
    // up, and being last it is drawn over the row.
    return Stack{{
        {Box{.fill = withAlpha(Qt::white, 36), .border = Borders::all(0.5, withAlpha(kIndigo, 46)), .radius = 4}, 5, 3,
         5, 3},
        {Row{{{Width::content(), Box{.child = left, .padding = {9, 4, 3, 4}, .valign = VAlign::Middle}},
              {Width::flex(), right}},
             0,
             CrossAlign::Stretch}},
        {qr, std::nullopt, std::nullopt, 10, 5},
    }};
}

// The band at the bottom: the school year on the left and the signer on the right, pushed apart by
// the flexible item between them. A missing headmaster's name is replaced by the title, while a
// missing NIP drops its line.
Block frontFooter(const CardFace& card, const CardInstitution& institution)
{
    const TextStyle caption = roboto(4, kMuted, true).withLetterSpacing(0.3);
    Column signer{
        {line(QStringLiteral("DIVALIDASI OLEH"), caption, Align::Right),
         line(institution.headmasterName.isEmpty() ? QStringLiteral("KEPALA MADRASAH") : institution.headmasterName,
              roboto(5.5, kInk, true), Align::Right, 1)},
        0,
        CrossAlign::End};
    if (!institution.headmasterNip.isEmpty())
        signer.children << line(QStringLiteral("NIP. ") + institution.headmasterNip, roboto(4, kMuted), Align::Right);
    const Column year{{line(QStringLiteral("TAHUN PELAJARAN"), caption),
                       Box{.child = line(card.academicYear, roboto(5.5, kNavy, true)),
                           .fill = kGold,
                           .radius = 2,
                           .padding = {4, 1, 4, 1}}},
                      0,
                      CrossAlign::Start};
    return Box{.child = Row{{{Width::content(), year}, {Width::flex(), Spacer{}}, {Width::content(), signer}},
                            0,
                            CrossAlign::Center},
               .fill = QColor(0xFF, 0xF8, 0xE1),
               .padding = {7, 5, 7, 5}};
}

// A face: its layers clipped to the rounded corners, the border in front of them.
Block face(QList<Layer> layers, const QColor& border, const QString& id)
{
    return Block(Box{.child = Stack{std::move(layers)},
                     .border = Borders::all(1.4, border),
                     .borderOver = true,
                     .radius = 5,
                     .clip = true,
                     .width = kFaceWidth,
                     .height = kFaceHeight})
        .withId(id);
}

// The layers both faces start with: the background picture, if there is one, and a white veil over
// it. The veil's alpha decides how much of the picture shows: 217 of 255 covers about 85 percent.
// Without a picture the veil is the only layer. The order matters, since later layers are drawn on
// top.
QList<Layer> backgroundLayers(const std::shared_ptr<const QImage>& background, int whiteAlpha)
{
    QList<Layer> layers;
    if (const auto image = picture(background, kFaceWidth, kFaceHeight, Image::Fit::Cover))
        layers << Layer{*image};
    layers << Layer{Box{.fill = withAlpha(Qt::white, whiteAlpha)}};
    return layers;
}

// Puts the front face together. Header and footer take the height of their content, and the
// Expanded body gets what remains of the 189, so a school name that wraps onto a second line makes
// the body smaller and not the card larger.
Block buildCard(const CardFace& card, const CardInstitution& institution, const Pictures& assets)
{
    QList<Layer> layers = backgroundLayers(assets.background, 217);
    // Pinned left, top and right but not at the bottom, so the line keeps its own height of 0.8
    // along the upper edge.
    layers << Layer{rule(0.8, kGold), 0, 0, 0, std::nullopt}
           << Layer{Column{{frontHeader(institution, assets.logo), rule(0.6, kGold),
                            Expanded{frontBody(card, institution.headmasterName)}, rule(0.6, kGold),
                            frontFooter(card, institution)}}};
    return face(layers, kIndigo, QStringLiteral("front"));
}

// ---- The back face -----------------------------------------------------------------------------

Block buildBackCard(const CardFace& card, const CardInstitution& institution, const Pictures& assets)
{
    QList<Layer> layers = backgroundLayers(assets.background, 219);
    layers << Layer{Box{
        .gradient = Gradient::even({QColor(0xF4, 0xF6, 0xFE), QColor(0xE3, 0xE9, 0xFA), QColor(0xF7, 0xF8, 0xFC)})}};
    // The watermark, 150 × 150, in the middle of the face.
    if (const auto watermark = picture(assets.logo, 150, 150, Image::Fit::Contain, 0.1))
        layers << Layer{Box{.child = Block(*watermark).withId(QStringLiteral("watermark")),
                            .width = 150,
                            .valign = VAlign::Middle,
                            .halign = CrossAlign::Center}};
    // The gold line runs along the upper edge. The second layer has no right distance, so it stays
    // a strip of width 1 down the left edge.
    layers << Layer{rule(1.2, kGold), 0, 0, 0, std::nullopt}
           << Layer{Box{.fill = withAlpha(kIndigo, 80), .width = 1}, 0, 0, std::nullopt, 0};

    // Each of the two lines may wrap once at most, which bounds the header's height. An empty name
    // shows a fixed caption and an empty address adds no line.
    Column header{{line(institution.name.isEmpty() ? QStringLiteral("NAMA MADRASAH") : institution.name.toUpper(),
                        roboto(7.5, Qt::white, true), Align::Center, 2)}};
    if (!institution.address.isEmpty())
        header.children << line(institution.address, roboto(4.5, withAlpha(Qt::white, 176)), Align::Center, 2);

    Column middle{{line(card.name.toUpper(), roboto(7, kNavy, true), Align::Center, 1)}};
    if (!card.nis.isEmpty())
        middle.children << gap(1.5)
                        << line(QStringLiteral("NIS : ") + card.nis, roboto(5, kSlate, true), Align::Center);
    // Flexible spacers at both ends centre whatever stands between them: logo and QR code side by
    // side, or the QR code alone when there is no logo.
    QList<RowItem> marks{{Width::flex(), Spacer{}}};
    // 56 plus a padding of 4 on each side makes the 64 × 64 tile; the QR code below uses the same
    // sums, so the two tiles match in size.
    if (const auto image = picture(assets.logo, 56, 56))
        marks << RowItem{Width::fixed(64), Box{.child = *image,
                                               .fill = Qt::white,
                                               .border = Borders::all(1, kIndigo),
                                               .borderOver = true,
                                               .radius = 6,
                                               .padding = Edges::all(4),
                                               .width = 64,
                                               .height = 64}}
              << RowItem{Width::fixed(8), Spacer{}};
    marks << RowItem{Width::fixed(64), Box{.child = qrCode(StudentCardService::identityText(card), 56),
                                           .fill = Qt::white,
                                           .border = Borders::all(1.2, kIndigo),
                                           .borderOver = true,
                                           .radius = 5,
                                           .padding = Edges::all(4),
                                           .width = 64,
                                           .height = 64}}
          << RowItem{Width::flex(), Spacer{}};
    // The spacers above and below share the free height, which keeps the tiles midway between the
    // name lines and the contact lines, with or without the latter.
    middle.children << Spacer{.flex = 1} << Row{marks} << Spacer{.flex = 1};
    // Blank-only text counts as missing here, but a value that passes is printed as it was stored,
    // untrimmed. The same holds for the parent contact below.
    if (card.address && !card.address->trimmed().isEmpty())
        middle.children << line(*card.address, roboto(4.5, kSlate), Align::Center, 2);
    if (card.parentContact && !card.parentContact->trimmed().isEmpty())
        middle.children << gap(2) << line(*card.parentContact, roboto(4.5, kSlate), Align::Center, 1);

    // The gradient runs from {0, 0} to {1, 0}, that is from left to right.
    const Block footer = Box{.child = line(QStringLiteral("TAHUN PELAJARAN ") + card.academicYear,
                                           roboto(5.5, Qt::white, true).withLetterSpacing(0.5), Align::Center),
                             .gradient = Gradient::even({kIndigo, kNavy}, {0, 0}, {1, 0}),
                             .padding = {6, 5, 6, 5}};
    layers << Layer{
        Column{{Box{.child = header, .gradient = Gradient::even({kIndigo, kNavy}), .padding = {7, 6, 7, 5}},
                rule(1, kNavy), Expanded{Box{.child = middle, .padding = {8, 4, 8, 4}}}, rule(1, kNavy), footer}}};
    return face(layers, kNavy, QStringLiteral("back"));
}

// ---- Pages -------------------------------------------------------------------------------------

// Groups of `perPage` blocks, one page each, laid out from the page's corner at (18, 20).
Document pagesOf(const QList<Block>& rows, int perPage, const PageSetup& setup)
{
    // Offsets come from the padding of the box and not from the page, so the set-up passed in
    // should have zero margins. No rows give a document with its section but no content.
    Document document;
    document.addSection(setup);
    // Steps by whole pages and breaks before every group except the first, so no blank page leads
    // or trails: 9 rows at 4 per page start groups at 0, 4 and 8, and the third page holds one
    // row.
    for (qsizetype first = 0; first < rows.size(); first += perPage) {
        if (first > 0)
            document.add(PageBreak{});
        // 577 is 18 + 277 + 5 + 277, the left offset plus two exam cards and their gap. A row of
        // identity cards needs 572.5 of it.
        document.add(Box{
            .child = Column{rows.mid(first, perPage), kRowGap}, .padding = {kPageLeft, kPageTop, 0, 0}, .width = 577});
    }
    return document;
}

// ---- Exam cards --------------------------------------------------------------------------------

Block examRow(const QString& label, const QString& value)
{
    return Box{.child = Row{{{Width::fixed(64), line(label, helvetica(7.5, true))},
                             {Width::content(), line(QStringLiteral(" : "), helvetica(7.5, true))},
                             {Width::flex(), line(value, helvetica(7.5), Align::Start, 2)}}},
               .padding = {0, 0.3, 0, 0.3}};
}

// The signature block for the "qr" mode: place and date above a framed QR code that carries the
// validation text. The frame is 48 for the code plus a border and a padding of 1 on each side, 52
// in all.
Block examQrBlock(const QString& dateText, const QString& validation)
{
    return Column{{line(QStringLiteral("Marunggi, ") + dateText, helvetica(6.5, true), Align::Center), gap(3),
                   Box{.child = qrCode(validation, 48),
                       .border = Borders::all(1, Qt::black),
                       .padding = Edges::all(1),
                       .width = 52,
                       .height = 52}},
                  0,
                  CrossAlign::Center};
}

// The signature block for a card signed by hand. The gap of 24 between the title and the
// underlined name is the room for the signature; when the name is empty the title is printed in
// capitals in its place.
Block examManualBlock(const QString& dateText, const QString& headmasterName)
{
    return Column{{line(QStringLiteral("Marunggi, ") + dateText, helvetica(6.5, true), Align::Center), gap(4),
                   line(QStringLiteral("Kepala Madrasah"), helvetica(6.5, true), Align::Center), gap(24),
                   line(headmasterName.isEmpty() ? QStringLiteral("KEPALA MADRASAH") : headmasterName,
                        helvetica(7, true).withUnderline(), Align::Center)},
                  0,
                  CrossAlign::Center};
}

} // namespace

// ---- Texts -------------------------------------------------------------------------------------

QString StudentCardService::validationText(const CardFace& card, const QString& headmasterName)
{
    // The text behind the front face's QR code. Each label is printed even when its value is
    // missing, so the text has the same lines for every student; without an NISN its line ends
    // after the colon.
    return QStringLiteral("Kartu dengan identitas siswa di bawah ini telah divalidasi keabsahannya.\n\n")
           + QStringList{qrLine(QStringLiteral("NIS"), card.nis),
                         qrLine(QStringLiteral("NISN"), card.nisn.value_or(QString())),
                         qrLine(QStringLiteral("NAMA"), card.name), qrLine(QStringLiteral("KEPALA"), headmasterName),
                         qrLine(QStringLiteral("TAHUN"), card.academicYear)}
                 .join(QLatin1Char('\n'));
}

// The text behind the back face's QR code. It carries gender, birth details and class, which the
// front's text leaves out, and does not name the headmaster. Missing values leave their line empty
// after the colon, and the gender appears as its stored code, not as a word.
QString StudentCardService::identityText(const CardFace& card)
{
    return QStringLiteral("IDENTITAS SISWA\n\n")
           + QStringList{qrLine(QStringLiteral("NIS"), card.nis),
                         qrLine(QStringLiteral("NISN"), card.nisn.value_or(QString())),
                         qrLine(QStringLiteral("NAMA"), card.name),
                         qrLine(QStringLiteral("JK"), card.gender.value_or(QString())),
                         qrLine(QStringLiteral("TTL"), card.tempatTanggalLahir.value_or(QString())),
                         qrLine(QStringLiteral("KELAS"), card.className),
                         qrLine(QStringLiteral("TAHUN"), card.academicYear)}
                 .join(QLatin1Char('\n'));
}

// The text behind an exam card's QR code. It is written as sentences and not with qrLine, and a
// missing NISN shows as "-". The exam number is printed as given, so the caller passes the result
// of examNumberOf, which may itself be "-".
QString StudentCardService::examValidationText(const QString& headmasterName, const StudentModel& student,
                                               const QString& examNumber)
{
    return QStringLiteral("Kartu ini telah divalidasi oleh ")
           + (headmasterName.isEmpty() ? QStringLiteral("Kepala Madrasah") : headmasterName)
           + QStringLiteral(" selaku Kepala Madrasah.\n\nNama : ") + student.fullName + QStringLiteral("\nNISN : ")
           + student.nisn.value_or(QStringLiteral("-")) + QStringLiteral("\nNo. Peserta : ") + examNumber;
}

// Raises the first character of each word and leaves the others alone: "padang, 1 mei 2010"
// becomes "Padang, 1 Mei 2010", but "PADANG" stays in capitals. Splitting keeps the empty parts
// between repeated blanks, so joining restores the spacing exactly; the empty parts have no first
// character and must be skipped.
QString StudentCardService::toTitleCase(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

// Compares without regard to case, and everything other than "ganjil" counts as the second
// semester, an empty text included: "Ganjil" gives GANJIL, "genap" and "" give GENAP.
QString StudentCardService::semesterWord(const QString& semester)
{
    return semester.toLower() == QLatin1String("ganjil") ? QStringLiteral("GANJIL") : QStringLiteral("GENAP");
}

// Gives "-" both for a student without an NISN and for one whose NISN has no number in the map.
// The map must be keyed by NISN, whereas getExamNumbers returns one keyed by student id, so a
// caller has to translate the keys in between.
QString StudentCardService::examNumberOf(const StudentModel& student, const QMap<QString, QString>& numbersByNisn)
{
    if (!student.nisn)
        return QStringLiteral("-");
    return numbersByNisn.value(*student.nisn, QStringLiteral("-"));
}

// ---- Documents ---------------------------------------------------------------------------------

pdf::Document StudentCardService::cardDocument(const QList<CardFace>& cards, const CardInstitution& institution,
                                               const Assets& assets)
{
    // Decoding once, outside the loop, lets every card share the same two pictures instead of
    // embedding them again for each student.
    const Pictures pictures = Pictures::of(assets);
    QList<Block> rows;
    // One row per student with the front on the left and the back on the right, so four rows make
    // four students a page; nine students fill three pages.
    for (const CardFace& card : cards)
        rows << Row{{{Width::fixed(kFaceWidth), buildCard(card, institution, pictures)},
                     {Width::fixed(kBackGap), Spacer{}},
                     {Width::fixed(kFaceWidth), buildBackCard(card, institution, pictures)}}};
    return pagesOf(rows, 4, PageSetup{.margins = Edges::all(0)});
}

// Builds the exam cards in three steps: the `card` lambda turns one student into a face-sized
// block, the loop pairs the blocks into rows, and pagesOf spreads the rows over pages. With two
// cards a row and four rows a page, eight students fit on a page.
pdf::Document StudentCardService::examCardDocument(const QString& academicYear, const QString& dateText,
                                                   const QMap<QString, QString>& numbersByNisn,
                                                   const QString& headmasterName, const QString& institutionName,
                                                   const QString& semester, const QList<StudentModel>& students,
                                                   const QString& signatureMode, const Assets& assets)
{
    const QString word = semesterWord(semester);
    const std::shared_ptr<const QImage> logoImage = decoded(assets.logo);
    const auto card = [&](const StudentModel& student) -> Block {
        const QString number = examNumberOf(student, numbersByNisn);
        QList<RowItem> head;
        if (const auto logo = picture(logoImage, 42, 42))
            head << RowItem{Width::fixed(42), *logo} << RowItem{Width::fixed(6), Spacer{}};
        head << RowItem{
            Width::flex(),
            Column{{line(institutionName.isEmpty() ? QStringLiteral("MADRASAH") : institutionName.toUpper(),
                         helvetica(10, true), Align::Center),
                    gap(2),
                    line(QStringLiteral("KARTU PESERTA SUMATIF SEMESTER ") + word, helvetica(7.5, true), Align::Center),
                    gap(2),
                    line(QStringLiteral("TAHUN PELAJARAN ") + academicYear, helvetica(8.5, true), Align::Center)}}};
        // Only the exact text "qr" selects the code; every other mode, an empty one included, gets
        // the block for signing by hand.
        const Block signature = signatureMode == QLatin1String("qr")
                                    ? examQrBlock(dateText, examValidationText(headmasterName, student, number))
                                    : examManualBlock(dateText, headmasterName);
        // The header, the title line and the signature row take their natural height. The
        // student's rows are Expanded and absorb the remainder, which keeps the signature at the
        // bottom of the card.
        const Column content{{
            Box{.child = Row{head, 0, CrossAlign::Center},
                .border = {{}, {}, {}, {2, Qt::black}},
                .padding = {6, 5, 6, 4}},
            Box{.child = line(QStringLiteral("SUMATIF SEMESTER ") + word, helvetica(9, true), Align::Center),
                .padding = {0, 1, 0, 1}},
            Expanded{Box{.child = Column{{examRow(QStringLiteral("Nama"), student.fullName),
                                          examRow(QStringLiteral("NISN"), student.nisn.value_or(QStringLiteral("-"))),
                                          examRow(QStringLiteral("No. Peserta"), number),
                                          examRow(QStringLiteral("T. Tanggal Lahir"),
                                                  student.tempatTanggalLahir.isEmpty() ? QStringLiteral("-")
                                                                                       : student.tempatTanggalLahir)}},
                         .padding = {10, 2, 10, 2}}},
            Box{.child = Row{{{Width::flex(), Spacer{}}, {Width::fixed(170), signature}}, 0, CrossAlign::Center},
                .padding = {8, 1, 8, 4}},
        }};
        // Two nested boxes make a double frame: a heavy outer border of 4, a white band of 4 and a
        // thin inner border of 1.5. The outer box has the identity card's size, so both kinds of
        // document fit the same page grid.
        return Block(Box{.child = Box{.child = content, .border = Borders::all(1.5, Qt::black)},
                         .border = Borders::all(4, Qt::black),
                         .padding = Edges::all(4),
                         .width = kFaceWidth,
                         .height = kFaceHeight})
            .withId(QStringLiteral("exam-card"));
    };
    QList<Block> rows;
    // Takes the students two at a time. With an odd count the last row holds one card on the left:
    // five students give the rows (0, 1), (2, 3) and (4).
    for (qsizetype i = 0; i < students.size(); i += 2) {
        QList<RowItem> items{{Width::fixed(kFaceWidth), card(students[i])}};
        if (i + 1 < students.size())
            items << RowItem{Width::fixed(kExamColumnGap), Spacer{}}
                  << RowItem{Width::fixed(kFaceWidth), card(students[i + 1])};
        rows << Row{items};
    }
    Document document = pagesOf(rows, 4, PageSetup{.margins = Edges::all(0)});
    document.setTitle(QStringLiteral("KARTU PESERTA SUMATIF SEMESTER ") + word);
    return document;
}

// Builds the participant list as a flowing landscape document: letterhead, title lines, one table
// row per student and the signature. Unlike the cards it does not use pagesOf; the table may run
// over several pages, so the page margins are set here.
pdf::Document StudentCardService::examListDocument(const QString& academicYear, const QString& className,
                                                   const QString& dateText, const QMap<QString, QString>& numbersByNisn,
                                                   const QString& headmasterName, const QString& institutionAddress,
                                                   const QString& institutionName, const QString& semester,
                                                   const QList<StudentModel>& students, const Assets& assets)
{
    Document document;
    document.addSection(PageSetup{.orientation = Orientation::Landscape, .margins = Edges::all(24)});

    QList<RowItem> head;
    if (const auto logo = picture(decoded(assets.logo), 46, 46))
        head << RowItem{Width::fixed(46), *logo} << RowItem{Width::fixed(8), Spacer{}};
    // The first line is fixed text. The institution's name has no substitute on this document, so
    // an empty name leaves its line blank, while an empty address drops its line along with the
    // gap before it.
    Column names{{line(QStringLiteral("YAYASAN PENDIDIKAN LESTARA WIRAMANI"), helvetica(10, true), Align::Center),
                  gap(2), line(institutionName.toUpper(), helvetica(13, true), Align::Center)}};
    if (!institutionAddress.isEmpty())
        names.children << gap(2) << line(institutionAddress, helvetica(8.5), Align::Center);
    head << RowItem{Width::flex(), names};
    // Of the four border sides only the last, the bottom one, is set, which draws the rule under
    // the letterhead.
    document.add(Box{
        .child = Row{head, 0, CrossAlign::Center}, .border = {{}, {}, {}, {1.5, Qt::black}}, .padding = {0, 0, 0, 6}});

    document.add(Column{{gap(6),
                         line(QStringLiteral("DAFTAR PESERTA SUMATIF AKHIR SEMESTER ") + semesterWord(semester),
                              helvetica(12, true), Align::Center),
                         gap(4), line(QStringLiteral("Tahun Pelajaran : ") + academicYear, helvetica(9)),
                         line(QStringLiteral("Kelas : ") + className, helvetica(9)), gap(8)}});

    const QStringList headers{QStringLiteral("No"),  QStringLiteral("Nama"),       QStringLiteral("NISN"),
                              QStringLiteral("TTL"), QStringLiteral("No Peserta"), QStringLiteral("Keterangan")};
    // The fixed columns take 28 + 95 + 115 = 238 and the flexible ones share what is left 4 : 3 :
    // 2, so of every 90 units the name gets 40, the birth details 30 and the remarks 20. Widths,
    // alignments, headings and the cells of each row are matched by position, so a new column has
    // to be added in all four places.
    Table table{.columns = {Width::fixed(28), Width::flex(4), Width::fixed(95), Width::flex(3), Width::fixed(115),
                            Width::flex(2)},
                .headerStyle = helvetica(8, true),
                .bodyStyle = helvetica(8),
                .headerFill = QColor(0xEE, 0xEE, 0xEE),
                .columnAlign = {Align::Center, Align::Left, Align::Center, Align::Left, Align::Center, Align::Center},
                .cellPadding = Edges::all(4),
                .grid = {0.5, Qt::black},
                .repeatHeader = false};
    TableRow header;
    for (const QString& title : headers) {
        // Each heading carries an id made from its title, such as "list-Nama", so changing a title
        // changes the id as well.
        Cell cell(Block(line(title, helvetica(8, true), Align::Center)).withId(QStringLiteral("list-") + title));
        header.cells << cell;
    }
    table.header << header;
    int number = 0;
    // Rows keep the order of `students` and are numbered from 1. The last column is filled with
    // "-" for everyone.
    for (const StudentModel& student : students)
        table.rows << TableRow(
            QStringList{QString::number(++number), student.fullName, student.nisn.value_or(QStringLiteral("-")),
                        student.tempatTanggalLahir.isEmpty() ? QStringLiteral("-") : student.tempatTanggalLahir,
                        examNumberOf(student, numbersByNisn), QStringLiteral("-")});
    document.add(table);
    document.add(gap(16));

    const Column signer{{line(QStringLiteral("Mengetahui,"), helvetica(9), Align::Center), gap(4),
                         line(QStringLiteral("Marunggi, ") + dateText, helvetica(9, true), Align::Center), gap(18),
                         line(QStringLiteral("Kepala Madrasah"), helvetica(9), Align::Center), gap(36),
                         line(headmasterName.isEmpty() ? QStringLiteral("KEPALA MADRASAH") : headmasterName,
                              helvetica(9, true).withUnderline(), Align::Center)},
                        0,
                        CrossAlign::Center};
    // The signature must not be split over two pages; if it does not fit below the table it moves
    // to the next page as a whole. The flexible item before it pushes it to the right edge.
    document.add(KeepTogether{Row{{{Width::flex(), Spacer{}}, {Width::content(), signer}}}});
    return document;
}

// ---- Set-up ------------------------------------------------------------------------------------

StudentCardService::StudentCardService() : StudentCardService(supabase::SupabaseClient::instance()) {}

// Both helper services work over the client given here, so logo and photo requests go to the same
// backend.
StudentCardService::StudentCardService(supabase::SupabaseClient& client)
    : m_adminService(client)
    , m_storageService(client)
{
}

// Reads the background picture as well as the two Roboto faces, so every identity-card generator
// calls it before building its document. The identity cards set all their text in Roboto.
void StudentCardService::initFonts()
{
    m_regular = loadPdfFace(QStringLiteral(":/fonts"), QStringLiteral("Roboto-Regular"));
    m_bold = loadPdfFace(QStringLiteral(":/fonts"), QStringLiteral("Roboto-Bold"));
    loadBgImage();
}

// A resource that cannot be opened is no error: the background is then empty and the faces are
// drawn on the white veil alone. Each call reads the file again and replaces what was held before.
void StudentCardService::loadBgImage()
{
    QFile file(QStringLiteral(":/image/bg.png"));
    m_background = file.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(file.readAll()) : std::nullopt;
}

// Finds the logo in two steps, the stored one first and then the bundled picture, and keeps the
// bytes in m_logo for the document built next. A failed download arrives as no value and leads to
// the fallback, but an error while asking for the logo's location is not caught here and ends the
// generation.
QCoro::Task<> StudentCardService::loadLogo()
{
    StorageService storage = m_storageService;
    const std::optional<QString> value = co_await m_adminService.getLogoUrl();
    std::optional<QByteArray> logo;
    if (value && !value->isEmpty())
        logo = co_await storage.download(QStringLiteral("logos"), *value);
    // Reached when no logo is configured as well as when its download failed. If the bundled file
    // cannot be opened either, `logo` stays empty and the documents are drawn without one.
    if (!logo) {
        QFile file(QStringLiteral(":/image/OIP.jpg"));
        if (file.open(QIODevice::ReadOnly))
            logo = file.readAll();
    }
    // Checked before m_logo is assigned, so unreadable bytes stop the generation with a message
    // and leave the logo held before in place. Otherwise `decoded` would drop the picture
    // silently.
    if (logo && QImage::fromData(*logo).isNull())
        throw AppException(QStringLiteral("Logo tidak dapat dibaca sebagai gambar"));
    m_logo = logo;
}

// Fetches the photos of the records and returns them by record id. A photo column can hold a link,
// the picture itself as Base64, or a path in the "cards" bucket, and `fetch` tries them in that
// order. A record without a photo gets no entry, and the caller's lookup then yields no bytes,
// which prints the initial instead.
QCoro::Task<QMap<QString, std::optional<QByteArray>>> StudentCardService::photoBytes(QList<StudentCardRecord> records)
{
    StorageService storage = m_storageService;
    // A coroutine lambda keeps its captures in the closure and not in the coroutine's frame, so
    // `fetch` must outlive every task it starts. It does, since it is a local of this function and
    // each batch is awaited here. The photo text is passed by value for the same reason.
    auto fetch = [storage](QString photo) mutable -> QCoro::Task<std::optional<QByteArray>> {
        if (photo.startsWith(QLatin1String("http")))
            co_return co_await storage.downloadByUrl(photo);
        // Strict decoding tells Base64 from a path: "a/b.jpg" is refused because a dot is not in
        // the Base64 alphabet. The length test is needed as well, since Qt accepts text without
        // its padding while complete Base64 has a length divisible by four.
        const auto decoded = QByteArray::fromBase64Encoding(photo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !photo.isEmpty() && photo.size() % 4 == 0)
            co_return *decoded;
        co_return co_await storage.download(QStringLiteral("cards"), photo);
    };
    QMap<QString, std::optional<QByteArray>> photos;
    QList<StudentCardRecord> withPhoto;
    for (const StudentCardRecord& record : records)
        if (filled(record.photo))
            withPhoto << record;
    // Each batch is awaited before the next one starts, so at most four photos are under way at
    // once. Ten photos go as 4, 4 and 2; `mid` shortens the last batch by itself.
    for (qsizetype first = 0; first < withPhoto.size(); first += kPhotoBatch) {
        std::vector<QCoro::Task<std::optional<QByteArray>>> batch;
        const QList<StudentCardRecord> part = withPhoto.mid(first, kPhotoBatch);
        for (const StudentCardRecord& record : part)
            batch.push_back(fetch(*record.photo));
        const std::vector<std::optional<QByteArray>> bytes = co_await toolkit::whenAll(std::move(batch));
        // Relies on whenAll giving the results in the order of the tasks, so that bytes[i] belongs
        // to part[i].
        for (qsizetype i = 0; i < part.size(); ++i)
            photos.insert(part[i].id, bytes[size_t(i)]);
    }
    co_return photos;
}

// The counterpart of photoBytes for the collective rows. Bytes already in the row are used first
// and cost no request; after that a photo is either a link or a path in the "cards" bucket, with
// no Base64 form. The batches work as in photoBytes.
QCoro::Task<QMap<QString, std::optional<QByteArray>>>
StudentCardService::photoBytesFromUrl(QList<CollectiveCardRow> rows)
{
    StorageService storage = m_storageService;
    auto fetch = [storage](CollectiveCardRow row) mutable -> QCoro::Task<std::optional<QByteArray>> {
        if (row.photoBytes)
            co_return row.photoBytes;
        if (!filled(row.photo))
            co_return std::nullopt;
        if (row.photo->startsWith(QLatin1String("http")))
            co_return co_await storage.downloadByUrl(*row.photo);
        co_return co_await storage.download(QStringLiteral("cards"), *row.photo);
    };
    QMap<QString, std::optional<QByteArray>> photos;
    for (qsizetype first = 0; first < rows.size(); first += kPhotoBatch) {
        std::vector<QCoro::Task<std::optional<QByteArray>>> batch;
        const QList<CollectiveCardRow> part = rows.mid(first, kPhotoBatch);
        for (const CollectiveCardRow& row : part)
            batch.push_back(fetch(row));
        const std::vector<std::optional<QByteArray>> bytes = co_await toolkit::whenAll(std::move(batch));
        for (qsizetype i = 0; i < part.size(); ++i)
            photos.insert(part[i].studentId.value_or(QString()), bytes[size_t(i)]);
    }
    co_return photos;
}

// The last step the identity-card generators share. Fonts, background and logo must have been
// loaded before, because the document is built from what assets() gives at this moment. Nothing is
// awaited here, so layout and PDF writing run in one go on the calling thread.
QCoro::Task<QByteArray> StudentCardService::render(QList<CardFace> cards, CardInstitution institution)
{
    co_return cardDocument(cards, institution, assets()).toPdf();
}

// ---- Identity-card generators ------------------------------------------------------------------

QCoro::Task<QByteArray> StudentCardService::generateCardPdf(QString academicYear, QString className,
                                                            QString headmasterName, QString headmasterNip,
                                                            QString institutionAddress, QString institutionName,
                                                            QList<StudentModel> students)
{
    // Fonts, background and logo come first because render uses what these two calls leave behind;
    // an unreadable logo ends the call before any card is built.
    initFonts();
    co_await loadLogo();
    QList<CardFace> cards;
    // Student records bring no photo here, so each front shows the initial. This is the one
    // generator that fills address and parent contact, so the backs it prints are the ones that
    // can show those lines.
    for (const StudentModel& s : students)
        cards << CardFace{.academicYear = academicYear,
                          .className = className,
                          .name = s.fullName,
                          .nis = s.nis,
                          .nisn = s.nisn,
                          .gender = s.gender,
                          .tempatTanggalLahir =
                              s.tempatTanggalLahir.isEmpty() ? std::nullopt : std::optional(s.tempatTanggalLahir),
                          .address = s.address,
                          .parentContact = s.parentContact};
    // The four texts fill CardInstitution by position, in the order name of the headmaster, NIP,
    // address, institution name. All have the same type, so a swapped pair would compile and print
    // in the wrong place.
    co_return co_await render(cards, {headmasterName, headmasterNip, institutionAddress, institutionName});
}

// Builds the cards from saved card records: the school year comes from each record, so one file
// may mix years, while the class name is the same for all. Photos are fetched first and matched by
// record id.
QCoro::Task<QByteArray> StudentCardService::generateCardPdfFromRecords(QString className, QString headmasterName,
                                                                       QString headmasterNip,
                                                                       QString institutionAddress,
                                                                       QString institutionName,
                                                                       QList<StudentCardRecord> records)
{
    initFonts();
    co_await loadLogo();
    const QMap<QString, std::optional<QByteArray>> photos = co_await photoBytes(records);
    QList<CardFace> cards;
    for (const StudentCardRecord& r : records)
        cards << CardFace{.academicYear = r.academicYear,
                          .className = className,
                          .name = r.fullName,
                          .nis = r.nis,
                          .nisn = r.nisn,
                          .gender = r.gender,
                          .tempatTanggalLahir = r.tempatTanggalLahir,
                          .photoBytes = photos.value(r.id)};
    co_return co_await render(cards, {headmasterName, headmasterNip, institutionAddress, institutionName});
}

// Builds cards for students of several classes: here the class comes from each row and the school
// year is shared, the reverse of generateCardPdfFromRecords.
QCoro::Task<QByteArray>
StudentCardService::generateCollectiveCardPdfFromRecords(QString academicYear, QString headmasterName,
                                                         QString headmasterNip, QString institutionAddress,
                                                         QString institutionName, QList<CollectiveCardRow> rows)
{
    initFonts();
    co_await loadLogo();
    const QMap<QString, std::optional<QByteArray>> photos = co_await photoBytesFromUrl(rows);
    QList<CardFace> cards;
    // A missing NIS becomes an empty text, which drops the barcode on the front and the NIS line
    // on the back; the NIS row on the front stays, with no value. A missing class name likewise
    // leaves its row blank.
    for (const CollectiveCardRow& r : rows)
        cards << CardFace{.academicYear = academicYear,
                          .className = r.className.value_or(QString()),
                          .name = r.fullName,
                          .nis = r.nis.value_or(QString()),
                          .nisn = r.nisn,
                          .gender = r.gender,
                          .tempatTanggalLahir = r.tempatTanggalLahir,
                          .photoBytes = photos.value(r.studentId.value_or(QString()))};
    co_return co_await render(cards, {headmasterName, headmasterNip, institutionAddress, institutionName});
}

QCoro::Task<QString> StudentCardService::savePdf(QByteArray pdf, QString fileName)
{
    PdfReportService files;
    co_return co_await files.savePdf(std::move(pdf), std::move(fileName));
}

QCoro::Task<> StudentCardService::previewPdf(QByteArray pdf)
{
    co_await platform::Services::printer().previewPdf(std::move(pdf), QStringLiteral("Document"));
}

// ---- Exam numbers ------------------------------------------------------------------------------

namespace {

// inFilter takes filter values and not plain texts, so the ids are wrapped one by one in their
// order.
QList<supabase::FilterValue> idValues(const QStringList& ids)
{
    QList<supabase::FilterValue> values;
    for (const QString& id : ids)
        values << supabase::FilterValue(id);
    return values;
}

} // namespace

// Reads the exam numbers of the given students for one school year and semester, keyed by student
// id. A student without a number is absent from the result. Both texts are compared by the backend
// as they are passed, so they must be spelled as they were saved.
QCoro::Task<QMap<QString, QString>> StudentCardService::getExamNumbers(QString academicYear, QString semester,
                                                                       QStringList studentIds)
{
    QMap<QString, QString> numbers;
    // No ids means nobody to look up, so the answer is an empty map without a request.
    if (studentIds.isEmpty())
        co_return numbers;
    auto query = supabase::SupabaseClient::instance()
                     .from(QStringLiteral("student_exam_numbers"))
                     .select(QStringLiteral("student_id, exam_number"));
    query.eq(QStringLiteral("academic_year"), academicYear)
        .eq(QStringLiteral("semester"), semester)
        .inFilter(QStringLiteral("student_id"), idValues(studentIds));
    const QJsonValue reply = co_await query.execute();
    for (const QJsonValue& value : reply.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonValue id = row.value(QStringLiteral("student_id"));
        const QJsonValue number = row.value(QStringLiteral("exam_number"));
        // Rows whose id or number is not text, or whose number is empty, are passed over, so each
        // entry of the map holds a number that can be printed.
        if (id.isString() && number.isString() && !number.toString().isEmpty())
            numbers.insert(id.toString(), number.toString());
    }
    co_return numbers;
}

// Writes the numbers in one request, inserting new rows and replacing those already there. An
// empty list returns without a request.
QCoro::Task<> StudentCardService::saveExamNumbers(QList<QJsonObject> rows)
{
    if (rows.isEmpty())
        co_return;
    QJsonArray values;
    for (const QJsonObject& row : rows)
        values.append(row);
    // The named columns decide what counts as the same row: saving a student again for the same
    // year and semester replaces the number, while another semester gets its own row. Each row
    // therefore has to carry all three columns, and the table needs a unique constraint over them
    // for the upsert to work.
    co_await supabase::SupabaseClient::instance()
        .from(QStringLiteral("student_exam_numbers"))
        .upsert(values, QStringLiteral("student_id,academic_year,semester"))
        .execute();
}

// Removes the numbers of the given students for one school year and semester. The three filters
// apply together, so the same students' numbers from other semesters stay. An empty list of ids
// ends the call before a delete is built.
QCoro::Task<> StudentCardService::deleteExamNumbers(QString academicYear, QString semester, QStringList studentIds)
{
    if (studentIds.isEmpty())
        co_return;
    auto query = supabase::SupabaseClient::instance().from(QStringLiteral("student_exam_numbers")).delete_();
    query.eq(QStringLiteral("academic_year"), academicYear)
        .eq(QStringLiteral("semester"), semester)
        .inFilter(QStringLiteral("student_id"), idValues(studentIds));
    co_await query.execute();
}

// ---- Exam documents ----------------------------------------------------------------------------

QCoro::Task<QByteArray> StudentCardService::generateExamCardPdf(QString academicYear, QString dateText,
                                                                QMap<QString, QString> numbersByNisn,
                                                                QString headmasterName, QString institutionName,
                                                                QString semester, QList<StudentModel> students,
                                                                QString signatureMode)
{
    // Exam cards set all their text in the Liberation Sans style and draw no background, so the
    // logo is the one asset loaded for them; it must be in place before assets() is read.
    co_await loadLogo();
    co_return examCardDocument(academicYear, dateText, numbersByNisn, headmasterName, institutionName, semester,
                               students, signatureMode, assets())
        .toPdf();
}

// Loads the assets and then builds and writes the list in one go. The numbers must already be
// keyed by NISN, since examListDocument looks them up through examNumberOf; students without one
// are still listed, with "-" in that column.
QCoro::Task<QByteArray> StudentCardService::generateExamListPdf(QString academicYear, QString className,
                                                                QString dateText, QMap<QString, QString> numbersByNisn,
                                                                QString headmasterName, QString institutionAddress,
                                                                QString institutionName, QString semester,
                                                                QList<StudentModel> students)
{
    initFonts();
    co_await loadLogo();
    co_return examListDocument(academicYear, className, dateText, numbersByNisn, headmasterName, institutionAddress,
                               institutionName, semester, students, assets())
        .toPdf();
}
