// The report-card document and the upper half of its page: fonts, logo, row metrics and fitting,
// page scale, letterhead, title, identity block and the two subject tables. The lower half is in
// rapor_pdf_page_lower.cpp.
#include "services/rapor_pdf_page.h"

#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "services/rapor_pdf_lower.h"
#include "services/rapor_pdf_parts.h"

#include "toolkit/async.h"
#include "toolkit/fonts.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QResource>
#include <array>
#include <exception>
#include <memory>
#include <stdexcept>

using namespace rapor_pdf;

namespace {

// ---- fonts ----------------------------------------------------------------------------------------

QMutex& fontMutex()
{
    static QMutex mutex;
    return mutex;
}

// True once the document fonts are registered. It is a plain bool, so read and set it only while
// holding fontMutex.
bool& fontsReady()
{
    static bool ready = false;
    return ready;
}

// ---- letterhead -----------------------------------------------------------------------------------

struct KopLine {
    QString text;
    qreal size = 0;
    bool bold = false;
    bool arabic = false;
    // An empty text means an unused slot: it is not drawn and adds neither height nor gap to the
    // letterhead.
    bool present() const { return !text.isEmpty(); }
    pdf::TextStyle style() const { return arabic ? amiri(bold, size) : arial(bold, size); }
};

// The three slots of the letterhead; a slot may be empty.
std::array<KopLine, 3> kopSpecs(const std::optional<InstitutionProfile>& profile)
{
    std::array<KopLine, 3> lines;
    // A missing profile, a missing foundation name and a blank one all end in the default name, so
    // the first slot is filled in any case.
    const QString yayasan = profile ? profile->yayasanName.value_or(QString()).trimmed() : QString();
    lines[0] = {yayasan.isEmpty() ? QStringLiteral("YAYASAN PENDIDIKAN LESTARA WIRAMANI") : yayasan.toUpper(), 15, true,
                false};
    if (!profile)
        return lines;
    const QString name = profile->name.trimmed();
    if (!name.isEmpty())
        lines[1] = {name.toUpper(), 19, true, false};
    // The Arabic address wins over the Latin one, and only one of them is shown. It is set in bold
    // Amiri at 11 and not upper-cased; the Latin one is plain at 10.5.
    const QString arabicAddress = profile->addressArabic.value_or(QString()).trimmed();
    const QString address = profile->address.trimmed();
    if (!arabicAddress.isEmpty())
        lines[2] = {arabicAddress, 11, true, true};
    else if (!address.isEmpty())
        lines[2] = {address.toUpper(), 10.5, false, false};
    return lines;
}

// The room of the letterhead's lines: from x = 10 to 10 before the logo (585 − width − 8), so
// 575 − height − 18 for a logo as wide as it is high.
qreal kopTextW(qreal logoHeight, qreal logoWidth)
{
    // For a logo 60 wide this gives 497: the text ends at x = 507 and the logo starts at 517. A
    // width of 0 or less counts as unknown and the height stands in for it.
    return 575 - std::max(logoWidth > 0 ? logoWidth : logoHeight, 0.0) - 18;
}

// An absent slot gets a 0 rather than being left out, so that the heights keep the same indices as
// the lines.
QList<qreal> kopLineHeights(const std::array<KopLine, 3>& lines, qreal width)
{
    QList<qreal> heights;
    for (const KopLine& line : lines)
        heights << (line.present() ? textHeight(line.text, line.style(), width) : 0);
    return heights;
}

// A picture of height 1 or more is as wide as its proportion says, kept between 24 and 140; the
// placeholder is a circle as wide as it is high.
qreal logoWidthFor(const QImage* image, qreal logoHeight)
{
    if (!image || image->isNull() || image->height() < 1)
        return logoHeight;
    // At a logo height of 60, a 200 by 100 picture becomes 120 wide, and a 300 by 100 one would be
    // 180 and is held at 140.
    return std::clamp(image->width() / qreal(image->height()) * logoHeight, 24.0, 140.0);
}

// ---- identity -------------------------------------------------------------------------------------

constexpr qreal kRightHalfX = 297.5;
// The two halves fill the content width exactly: 10 + 287.5 = 297.5, where the right half starts,
// and 297.5 + 287.5 = 585.
constexpr qreal kHalfW = 287.5;

// The left half of the identity block is narrowed by this much. _identityH and buildVectorPage
// must both take it off, or the measured rows would not match the drawn ones.
qreal indentKiri() { return textWidth(QStringLiteral("            "), amiri(false, 11)); }

QString semesterWord(int semester) { return semester == 2 ? QStringLiteral("الثاني") : QStringLiteral("الأول"); }

QString classNameOf(const RaporData& data)
{
    return data.config.className.value_or(data.student.className.value_or(QString())).trimmed();
}

QString nameLabel(const RaporData& data)
{
    return RaporPdfRenderer::_isFemale(data.student) ? QStringLiteral("اسم الطالبة") : QStringLiteral("اسم الطالب");
}

struct FormValue {
    QString text;
    pdf::TextStyle style;
    int maxLines = 3;
};

struct FormHalf {
    QString label;
    FormValue value;
};

// The higher of the label's single line and the wrapped value, so a row with an empty value still
// has room for its label. The value must be measured at the width formLineV draws it in.
qreal halfHeight(const FormHalf& half, qreal width)
{
    const qreal label = pdf::lineHeight(amiri(true, 11));
    const qreal value = textHeight(half.value.text, half.value.style, RaporPdfRenderer::_formValueW(width));
    return std::max(label, value);
}

// The outer index is the row, the inner one the half: 0 is drawn at the right, 1 at the left.
// Measuring and drawing both read this table, which keeps their heights equal.
std::array<std::array<FormHalf, 2>, 2> identityRows(const RaporData& data)
{
    const QString name = data.student.fullName.trimmed();
    const FormValue nameValue{name, amiri(false, RaporPdfRenderer::_nameSize(name)), 2};
    const FormValue klass{classNameOf(data), amiri(false, 11)};
    const FormValue semester{semesterWord(data.config.semester), amiri(false, 11)};
    QString year = data.config.academicYear;
    // Inner spaces go too, so "2024 / 2025" is set as "2024/2025" before its digits are converted.
    year.remove(QLatin1Char(' '));
    const FormValue academic{ArabicRapor::toArabicDigits(year), amiri(false, 11)};
    return {{{FormHalf{nameLabel(data), nameValue}, FormHalf{QStringLiteral("الفصل"), klass}},
             {FormHalf{QStringLiteral("الدور"), semester}, FormHalf{QStringLiteral("العام الدراسي"), academic}}}};
}

// Label right-aligned at the right end, the colon 14 left of it, the value right-aligned at the left.
void formLineV(QList<pdf::PlacedBlock>& out, const FormHalf& half, qreal x, qreal y, qreal w, qreal h,
               const QString& id)
{
    // For the right half (x = 297.5, w = 287.5) the label starts at 484.375, the colon at 470.375,
    // and the value, 168.875 wide, ends at 466.375, leaving 4 free before the colon.
    const qreal labelW = 0.35 * w;
    const qreal labelX = x + w - labelW;
    cell(out, half.label, amiri(true, 11), labelX, y, labelW, h,
         {.align = pdf::Align::Right, .valign = pdf::VAlign::Top});
    cell(out, QStringLiteral(":"), amiri(true, 11), labelX - 14, y, 10, h, {.valign = pdf::VAlign::Top});
    cell(out, half.value.text, half.value.style, x, y, RaporPdfRenderer::_formValueW(w), h,
         {.maxLines = half.value.maxLines, .align = pdf::Align::Right, .valign = pdf::VAlign::Top, .id = id});
}

// ---- subject tables -------------------------------------------------------------------------------

QString obtainedLabel(const RaporData& data)
{
    return RaporPdfRenderer::_isFemale(data.student) ? QStringLiteral("التي حصلت عليها الطالبة")
                                                     : QStringLiteral("التي حصل عليها الطالب");
}

// Default-constructed cells are empty strings, which is how subjectTableV fills the rows that have
// no subject.
struct SubjectCells {
    QString average, words, digits, subject;
};

SubjectCells subjectCells(const RaporData& data, const RaporRow& line)
{
    SubjectCells c;
    // The uasAvg score comes first and finalScore only fills in for it. Words and digits are made
    // from the same rounded whole, so the two cells cannot disagree; with neither score both show
    // a dash.
    const std::optional<double> score = line.uasAvg ? line.uasAvg : line.finalScore;
    if (score) {
        const qint64 whole = ArabicRapor::roundHalfUp(*score);
        c.words = ArabicRapor::toArabicWords(int(whole));
        c.digits = ArabicRapor::intArabic(whole);
    } else {
        c.words = c.digits = QStringLiteral("-");
    }
    // The class average is looked up by the subject's key, not its name. A subject without one
    // passes nullopt to figure instead of a zero, which would read as a real average.
    const auto avg = data.classAverages.constFind(line.subject.key);
    c.average = figure(avg == data.classAverages.constEnd() ? std::nullopt : std::optional<double>(*avg));
    c.subject = ArabicRapor::arabicSubjectName(line.subject.name.trimmed());
    return c;
}

// How high a line's row must be for its subject name (at most 2 lines) at the size it is set; the
// other cells of a row hold one line of a smaller or equal size.
qreal subjectLineHeight(const RaporData& data, const RaporRow& line)
{
    const qreal f = RaporPdfRenderer::_rowFont(int(data.rows.size()));
    const QString subject = ArabicRapor::arabicSubjectName(line.subject.name.trimmed());
    // The width is that of the subject column in subjectTableV, 38 of 94 parts of 285.5, about
    // 115.4. Change both together, or names wrap differently from what was measured.
    return pdf::MeasuredText(paragraph(subject, amiri(false, f), pdf::Align::Center, 2), 285.5 / 94 * 38)
        .size()
        .height();
}

// The page scale for rows of these heights: 822 over the content's height, when that is more.
qreal scaleFor(const RaporData& data, qreal logoWidth, const QList<qreal>& rowHeights)
{
    const int n = int(data.rows.size());
    qreal rowsH = 0;
    for (const qreal h : rowHeights)
        rowsH += h;
    // _measure counts the rows at their nominal height, so that share is taken out and the real
    // heights put in. This holds only while rowHeights has _rowsPerTable(n) entries.
    const qreal total =
        RaporPdfRenderer::_measure(data, logoWidth) + rowsH - RaporPdfRenderer::_rowH(n) * rowHeights.size();
    if (total <= 0)
        return 1;
    const qreal s = kContentH / total;
    // Content is only ever shrunk: a total of 1000 gives 0.822, one of 600 stays at 1, and one of
    // 2500 would give 0.329 and is held at 0.35.
    return s < 1 ? std::max(s, 0.35) : 1;
}

void subjectTableV(QList<pdf::PlacedBlock>& out, const RaporData& data, qreal x, qreal y, const QList<RaporRow>& lines,
                   const QList<qreal>& rowHeights, const QString& footer, const QString& side)
{
    // The count of subjects on the whole page, not in this table, sets the font, so both tables
    // look alike even when one holds a line less.
    const int n = int(data.rows.size());
    const qreal f = RaporPdfRenderer::_rowFont(n);
    const qreal m = f / 11.5;
    constexpr qreal W = 285.5;
    // The width is split into 94 parts: average 12, words 32, digits 12, subject 38. The heading
    // over the scores spans the first three (56), and the subject heading is 49 high to cover both
    // header rows (17 + 32).
    const qreal u = W / 94;
    const CellOptions header{.border = true, .fill = true};
    // Header rows.
    cell(out, QStringLiteral("الدرجات"), amiri(true, f + 0.6), x, y, 56 * u, 17 * m, header);
    cell(out, QStringLiteral("المواد الدراسية"), amiri(true, f + 0.6), x + 56 * u, y, 38 * u, 49 * m,
         {.border = true, .fill = true, .maxLines = 3});
    cell(out, QStringLiteral("مُعَدَّلُ\nالفَصْلِ"), amiri(false, f - 2.5), x, y + 17 * m, 12 * u, 32 * m,
         {.border = true, .fill = true, .maxLines = 2});
    cell(out, obtainedLabel(data), amiri(false, f - 1.4), x + 12 * u, y + 17 * m, 44 * u, 32 * m,
         {.border = true, .fill = true, .maxLines = 2});
    // Body rows: every table has as many as the heights give, the lines it holds first.
    const CellOptions body{.border = true};
    qreal rowY = y + 49 * m;
    // The step adds the height of the row just drawn before i moves on; the comma's order matters.
    // After the loop rowY is the bottom of the last row, where the footer goes.
    for (int i = 0; i < rowHeights.size(); rowY += rowHeights.at(i), ++i) {
        const qreal rowHeight = rowHeights.at(i);
        // A table with fewer lines than heights still draws bordered blank rows. With 7 subjects
        // the left table has 3 lines and 4 rows, so both footers stand at the same level.
        const SubjectCells c = i < lines.size() ? subjectCells(data, lines.at(i)) : SubjectCells{};
        const QString &average = c.average, &words = c.words, &digits = c.digits, &subject = c.subject;
        const QString row = QStringLiteral("%1-row-%2").arg(side).arg(i);
        cell(out, average, amiri(false, f), x, rowY, 12 * u, rowHeight, body);
        cell(out, words, amiri(false, f - 1), x + 12 * u, rowY, 32 * u, rowHeight, body);
        cell(out, digits, amiri(false, f), x + 44 * u, rowY, 12 * u, rowHeight, {.border = true, .id = row});
        cell(out, subject, amiri(false, f), x + 56 * u, rowY, 38 * u, rowHeight,
             {.border = true, .maxLines = 2, .id = row + QStringLiteral("-subject")});
    }
    cell(out, footer, amiri(true, f + 0.7), x, rowY, W, 27 * m,
         {.border = true, .id = side + QStringLiteral("-footer")});
}

// ---- the page ---------------------------------------------------------------------------------------

pdf::FixedPage buildVectorPage(const RaporData& data, const std::shared_ptr<const QImage>& logo,
                               const QList<qreal>& rowHeights, qreal s)
{
    pdf::FixedPage page{.size = QSizeF(kPageW, kPageH), .scale = s};
    // Background and border go into the unscaled list, apart from the content, so the frame keeps
    // the page's size when the content is shrunk by s.
    page.unscaled << pdf::PlacedBlock{QRectF(0, 0, kPageW, kPageH),
                                      pdf::Box{.fill = QColor(Qt::white), .width = kPageW, .height = kPageH}};
    page.unscaled << pdf::PlacedBlock{
        QRectF(6, 6, 583, 830),
        pdf::Block(pdf::Box{.border = pdf::Borders::all(1.2, kInk), .width = 583, .height = 830})
            .withId(QStringLiteral("border"))};
    QList<pdf::PlacedBlock>& out = page.blocks;

    // Letterhead.
    const auto lines = kopSpecs(data.profile);
    // These sizes come from the same functions _measure uses. Anything placed below the letterhead
    // hangs on H, so a size worked out differently here would shift the page away from the scale
    // computed for it.
    const qreal logoH = RaporPdfRenderer::_kokLogoH(data.profile);
    const qreal logoW = logoWidthFor(logo.get(), logoH);
    const qreal textW = kopTextW(logoH, logoW);
    const qreal H = RaporPdfRenderer::_kopHeight(data.profile, logoW);
    // The right edge lies at 577, 8 inside the content's end at 585. The added 10 is the content's
    // top margin, so the logo is centred in the band from 10 to H + 10.
    const QRectF logoBox(585 - logoW - 8, (H - logoH) / 2 + 10, logoW, logoH);
    if (logo) {
        out << pdf::PlacedBlock{
            logoBox,
            pdf::Block(pdf::Image{.image = logo, .width = logoW, .height = logoH}).withId(QStringLiteral("logo"))};
    } else {
        out << pdf::PlacedBlock{logoBox, pdf::Block(pdf::Box{.child = paragraph(QStringLiteral("شعار"), amiri(true, 12),
                                                                                pdf::Align::Center),
                                                             .border = pdf::Borders::all(1.2, kInk),
                                                             .radius = logoH / 2,
                                                             .width = logoW,
                                                             .height = logoH,
                                                             .valign = pdf::VAlign::Middle})
                                             .withId(QStringLiteral("logo-placeholder"))};
    }
    const QList<qreal> heights = kopLineHeights(lines, textW);
    qreal y = 16;
    for (int i = 0; i < 3; ++i) {
        if (!lines[i].present())
            continue;
        // Centred in the room it was measured for, so that the heights hold and the logo stays clear.
        cell(out, lines[i].text, lines[i].style(), 10, y, textW, heights[i],
             {.id = QStringLiteral("kop-%1").arg(i + 1)});
        // The gap of 1 follows the first two slots only, as in _kopHeight; the two must count it
        // alike.
        y += heights[i] + (i < 2 ? 1 : 0);
    }
    out << filledRect(10, H + 7.5, 575, 2.5);
    cell(out, QStringLiteral("كشف الدرجات"), amiri(true, 16), 10, H + 10, 575, 22, {.id = QStringLiteral("title")});

    // Identity block.
    const auto rows = identityRows(data);
    const qreal indent = indentKiri();
    // Content starts at y = 10 and _measure allows 40 between letterhead and identity block, hence
    // H + 50.
    qreal rowY = H + 50;
    for (int r = 0; r < 2; ++r) {
        // Both halves share the height of the taller one, so a long name pushes down the class
        // beside it as well and the next row starts level.
        const qreal h = std::max(halfHeight(rows[r][0], kHalfW), halfHeight(rows[r][1], kHalfW - indent));
        formLineV(out, rows[r][0], kRightHalfX, rowY, kHalfW, h, r == 0 ? QStringLiteral("name") : QString());
        // Moved right and narrowed by the same indent, so it still ends at 297.5, where the right
        // half begins.
        formLineV(out, rows[r][1], indent + 10, rowY, kHalfW - indent, h, QString());
        rowY += h;
    }
    const qreal T = H + 50 + RaporPdfRenderer::_identityH(data) + 5;

    // Subject tables: the first r lines at the right with the total, the rest at the left.
    const int n = int(data.rows.size());
    // With an odd count the right table takes the extra line: 7 subjects give 4 at the right and 3
    // at the left.
    const int r = RaporPdfRenderer::_rowsPerTable(n);
    const QList<RaporRow> right = data.rows.mid(0, r), left = data.rows.mid(r);
    // The right table runs from 299.5 to 585 and the left one from 10 to 295.5, which leaves 4
    // between them.
    subjectTableV(out, data, 299.5, T, right, rowHeights,
                  QStringLiteral("مجموع الدرجات : ") + figure(data.totalFinal()), QStringLiteral("right"));
    subjectTableV(out, data, 10, T, left, rowHeights, QStringLiteral("مستوى الدرجات : ") + figure(data.averageFinal()),
                  QStringLiteral("left"));

    // Lower half.
    const qreal rs = RaporPdfRenderer::_rowScale(n);
    qreal rowsH = 0;
    for (const qreal h : rowHeights)
        rowsH += h;
    // The table's parts are added up again here, with header rows of 17 and 32, the body, the
    // footer of 27 and a gap of 14. _measure holds the same terms, so a change to one belongs in
    // the other.
    const qreal B = T + 17 * rs + 32 * rs + rowsH + 27 * rs + 14;
    rapor_pdf::bottomV(out, data, B);
    return page;
}

} // namespace

// ---- fonts ------------------------------------------------------------------------------------------

QStringList& RaporPdfRenderer::fontAssets()
{
    // Handed out by reference, so a caller can change the list, and the next _ensureFonts looks up
    // whatever it then holds.
    static QStringList assets = {QStringLiteral(":/fonts/Amiri-Regular.ttf"), QStringLiteral(":/fonts/Amiri-Bold.ttf"),
                                 QStringLiteral(":/fonts/LiberationSans-Regular.ttf"),
                                 QStringLiteral(":/fonts/LiberationSans-Bold.ttf")};
    return assets;
}

void RaporPdfRenderer::_ensureFonts()
{
    // The assets are looked up on every rendering (no read), so a missing one fails this rendering
    // and the next one tries again; the fonts themselves are read and registered once per process.
    for (const QString& asset : fontAssets()) {
        const QResource resource(asset);
        if (!resource.isValid() || resource.size() == 0)
            throw std::runtime_error(QStringLiteral("Font tidak ditemukan: %1").arg(asset).toStdString());
    }
    // Held during the registration too, so that a second rendering arriving meanwhile waits and
    // then finds the flag set instead of registering again.
    QMutexLocker lock(&fontMutex());
    if (fontsReady())
        return;
    const QStringList families = toolkit::ensureDocumentFonts();
    for (const QString& family : {QStringLiteral("Amiri"), QStringLiteral("Liberation Sans")})
        if (!families.contains(family))
            throw std::runtime_error(QStringLiteral("Font tidak dapat dimuat: %1").arg(family).toStdString());
    // Set only after both families were found: when one is missing the exception leaves the flag
    // false and a later rendering tries again.
    fontsReady() = true;
}

// ---- logo -------------------------------------------------------------------------------------------

std::optional<QByteArray> RaporPdfRenderer::_logoPng(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    // Any format Qt can decode is accepted and stored again as PNG. Bytes that cannot be decoded
    // give nullopt, which _vectorPdf treats like having no logo, so the page shows the placeholder
    // instead of failing.
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull() || image.height() < 1)
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

qreal RaporPdfRenderer::_logoWidth(const std::optional<QByteArray>& png, qreal logoHeight)
{
    const QImage image = png ? QImage::fromData(*png) : QImage();
    return logoWidthFor(&image, logoHeight);
}

// ---- metrics ----------------------------------------------------------------------------------------

qreal RaporPdfRenderer::_rowH(int n) { return n <= 26 ? 20 : std::clamp(26.0 / n * 20, 10.5, 20.0); }

// Up to 26 subjects keep the full size. 30 subjects give 26 / 30 * 11.5, about 9.97, and 40 would
// give 7.475 and are held at 8.
qreal RaporPdfRenderer::_rowFont(int n) { return n <= 26 ? 11.5 : std::clamp(26.0 / n * 11.5, 8.0, 11.5); }

qreal RaporPdfRenderer::_rowScale(int n) { return n <= 26 ? 1 : std::clamp(_rowFont(n) / 11.5, 0.75, 1.1); }

int RaporPdfRenderer::_rowsPerTable(int n) { return (n + 1) / 2; }

// The page's content height with rows at their nominal height, summed in drawing order from the
// letterhead to the signatures. Semester 2 adds 33, as its lower half has the decision box. Keep
// it in step with buildVectorPage and bottomV, since row fitting and page scale both rest on it.
qreal RaporPdfRenderer::_measure(const RaporData& data, qreal logoWidth)
{
    const int n = int(data.rows.size());
    const qreal rs = _rowScale(n);
    return _kopHeight(data.profile, logoWidth) + 40 + _identityH(data) + 5
           + (17 * rs + 32 * rs + _rowsPerTable(n) * _rowH(n) + 27 * rs) + 14 + _bottomH(data)
           + (data.config.semester == 2 ? 33 : 0) + 163;
}

qreal RaporPdfRenderer::_rowHFit(const RaporData& data, qreal logoWidth)
{
    const int n = int(data.rows.size());
    // Without subjects _rowsPerTable is 0, and the division below must not be reached.
    if (n == 0)
        return _rowH(n);
    // Spare height is shared among the rows of one table, as the two stand side by side. 20
    // subjects make 10 rows; 100 to spare raise them from 20 to 30, and an excess of 80 lowers
    // them to 12.
    return std::clamp(_rowH(n) + (kContentH - _measure(data, logoWidth)) / _rowsPerTable(n), 12.0, 42.0);
}

QList<qreal> RaporPdfRenderer::_rowHeights(const RaporData& data, qreal logoWidth)
{
    const int n = int(data.rows.size());
    const int r = _rowsPerTable(n);
    const qreal fitted = _rowHFit(data, logoWidth);
    QList<qreal> heights(r, fitted);
    for (int i = 0; i < n; ++i) {
        // Row i of the right table and row i of the left one share an entry, so the taller subject
        // name of the pair sets the height for both and the tables stay aligned.
        qreal& h = heights[i < r ? i : i - r];
        h = std::max(h, subjectLineHeight(data, data.rows.at(i)));
    }
    return heights;
}

qreal RaporPdfRenderer::_pageScale(const RaporData& data, qreal logoWidth)
{
    return scaleFor(data, logoWidth, _rowHeights(data, logoWidth));
}

qreal RaporPdfRenderer::_kopTextHeight(const std::optional<InstitutionProfile>& profile)
{
    const auto lines = kopSpecs(profile);
    qreal height = 0;
    // An estimate from the font sizes alone, without wrapping. The logo's height depends on it and
    // the text's width depends on the logo, so measuring wrapped lines here would go round in a
    // circle.
    for (int i = 0; i < 3; ++i)
        if (lines[i].present())
            height += lines[i].size * 1.32 + (i < 2 ? 1 : 0);
    return height;
}

qreal RaporPdfRenderer::_kokLogoH(const std::optional<InstitutionProfile>& profile)
{
    // With lines of 15, 19 and 11 the estimate is 61.4 and the logo 55.3 high. The default name
    // alone gives 20.8, whose 18.7 is raised to 34.
    return std::clamp(_kopTextHeight(profile) * 0.9, 34.0, 60.0);
}

qreal RaporPdfRenderer::_kopTextW(const std::optional<InstitutionProfile>& profile, qreal logoWidth)
{
    return kopTextW(_kokLogoH(profile), logoWidth);
}

qreal RaporPdfRenderer::_kopHeight(const std::optional<InstitutionProfile>& profile, qreal logoWidth)
{
    const auto lines = kopSpecs(profile);
    const qreal logoH = _kokLogoH(profile);
    const QList<qreal> heights = kopLineHeights(lines, kopTextW(logoH, logoWidth));
    qreal sum = 0;
    for (int i = 0; i < 3; ++i)
        if (lines[i].present())
            sum += heights[i] + (i < 2 ? 1 : 0);
    if (sum == 0)
        sum = 80;
    // Whichever is higher, text or logo, sets the letterhead, with a floor of 64: a logo of 34
    // beside lower text needs only 46.5 and gets 64.
    return std::max(std::max(sum, logoH) + 12.5, 64.0);
}

qreal RaporPdfRenderer::_formValueW(qreal width) { return 0.65 * width - 18; }

bool RaporPdfRenderer::_isFemale(const StudentModel& student)
{
    // Case does not matter. A missing gender or any other value selects the masculine wording.
    const QString gender = student.gender.value_or(QString()).toLower();
    return gender == QStringLiteral("p") || gender == QStringLiteral("female");
}

qreal RaporPdfRenderer::_nameSize(const QString& name)
{
    const QString trimmed = name.trimmed();
    const qreal width = 0.94 * _formValueW(kHalfW);
    // Names of up to 34 characters must fit on one line, longer ones may take two. The width tried
    // is 0.94 of the real one, about 158.7 of 168.9, to leave a margin when the name is drawn.
    const int allowed = trimmed.size() > 34 ? 2 : 1;
    // Tries 12.5 down to 7.5 in steps of 0.5 and returns the first size that fits, hence the
    // largest.
    for (qreal size = 12.5; size >= 7.5 - 1e-9; size -= 0.5) {
        const pdf::MeasuredText text(paragraph(trimmed, amiri(false, size), pdf::Align::Right, 0, 1.0), width);
        qreal widest = 0;
        for (int i = 0; i < text.lineCount(); ++i)
            widest = std::max(widest, text.lineRect(i).width());
        // The line count alone is not enough: one long word may stay on its line and still be
        // wider than the room, so the widest line is checked as well.
        if (text.lineCount() <= allowed && widest <= width + 0.5)
            return size;
    }
    return 7;
}

// Must use the rows, widths and indent of the drawing loop in buildVectorPage, because the tables
// are placed below this height and not below the last row drawn.
qreal RaporPdfRenderer::_identityH(const RaporData& data)
{
    const auto rows = identityRows(data);
    const qreal indent = indentKiri();
    qreal height = 0;
    for (const auto& row : rows)
        height += std::max(halfHeight(row[0], kHalfW), halfHeight(row[1], kHalfW - indent));
    return height;
}

// ---- documents --------------------------------------------------------------------------------------

pdf::Document RaporPdfRenderer::_vectorPdf(const QList<RaporData>& list, const std::optional<QByteArray>& logo)
{
    pdf::Document document;
    document.setTitle(QStringLiteral("Rapor"));
    // One decoded picture for every page: the PDF holds the logo once.
    std::shared_ptr<const QImage> picture;
    if (const std::optional<QByteArray> png = _logoPng(logo)) {
        const QImage image = QImage::fromData(*png, "PNG");
        if (!image.isNull())
            picture = std::make_shared<const QImage>(image);
    }
    for (const RaporData& data : list) {
        // Worked out per page, as the logo's height follows from the profile in that page's data.
        // The row heights are computed once and go to both the scale and the drawing, so the two
        // cannot differ.
        const qreal logoW = logoWidthFor(picture.get(), _kokLogoH(data.profile));
        const QList<qreal> rowHeights = _rowHeights(data, logoW);
        document.addFixedPage(buildVectorPage(data, picture, rowHeights, scaleFor(data, logoW, rowHeights)));
    }
    return document;
}

namespace {

QCoro::Task<QByteArray> render(QList<RaporData> list, std::optional<QByteArray> logo, QString prefix)
{
    try {
        // Runs before the worker starts, as measuring text needs the fonts registered. Being
        // inside the try, a missing font is logged like any other failure.
        RaporPdfRenderer::_ensureFonts();
        // The list and the logo move into the lambda, so the worker uses its own data and nothing
        // that belongs to the caller.
        co_return co_await toolkit::runOnWorker([list = std::move(list), logo = std::move(logo)] {
            return RaporPdfRenderer::_vectorPdf(list, logo).toPdf();
        });
    } catch (const std::exception& e) {
        qCDebug(lcDocuments).noquote() << failureLine(prefix, e);
        // Only logged here; the caller still receives the original exception and decides what to
        // show.
        throw;
    }
}

} // namespace

QCoro::Task<QByteArray> RaporPdfRenderer::renderPdf(RaporData data, std::optional<QByteArray> logo)
{
    // A single report card is a list of one, so both entry points share the same rendering and
    // differ just in the log prefix.
    return render({std::move(data)}, std::move(logo), QStringLiteral("RaporPdfRenderer.renderPdf error: "));
}

QCoro::Task<QByteArray> RaporPdfRenderer::renderCombinedPdf(QList<RaporData> list, std::optional<QByteArray> logo)
{
    return render(std::move(list), std::move(logo), QStringLiteral("RaporPdfRenderer.renderCombinedPdf error: "));
}
