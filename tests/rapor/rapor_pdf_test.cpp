// The report-card page and documents: row metrics and fitting for 0 to 60 lines, the page scale
// and its floor, name sizing, logo widths, note tiers, activity rows, decision sentences, the date
// of issue and the signatures, read from the page's layout; then the real bytes read back by
// poppler (pages, fonts, text) and Qt PDF.
#include "config/arabic_rapor.h"
#include "pdf/text.h"
#include "services/rapor_pdf_page.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "support/async.h"
#include "support/log_rules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace ts = testing_support;
using R = RaporPdfRenderer;

namespace {

// Built once before the tests run. card() takes its subject names from here by index, so a card no
// longer than this list exercises the template names only.
const QStringList kLines = ArabicRapor::templateSubjectsIndonesian();

// With withNip false the staff number stays a null string. The signatures test uses that to check
// that its line leaves the page altogether.
InstitutionProfile profileOf(bool withNip = true)
{
    InstitutionProfile p;
    p.name = QStringLiteral("MA Lestara Wiramani");
    p.address = QStringLiteral("Jl. Pesantren No. 1, Marunggi");
    p.headmasterName = QStringLiteral("H. Salim Hasyim, M.Pd.");
    p.headmasterNip = withNip ? QStringLiteral("197001011995031001") : QString();
    p.yayasanName = QStringLiteral("Yayasan Pendidikan Lestara");
    return p;
}

// A card of `n` lines (the template's names, then numbered ones), scored 60 + i.
RaporData card(int n, int semester = 1, const QString& gender = QStringLiteral("L"), const QString& note = {},
               bool profile = true)
{
    // Both a config date and a place are set here. Tests of the fallbacks must reset them first,
    // since the config date wins over the one in the extra data.
    RaporData d;
    d.config.classId = QStringLiteral("c");
    d.config.semester = semester;
    d.config.academicYear = QStringLiteral("2024/2025");
    d.config.className = QStringLiteral("X.2");
    d.config.grade = 10;
    d.config.tanggalRapor = QDate(2024, 12, 20);
    d.config.tempatRapor = QStringLiteral("Marunggi");
    d.student.id = QStringLiteral("s");
    d.student.fullName = QStringLiteral("Ahmad Fauzi Ramadhan");
    d.student.gender = gender;
    d.waliKelasName = QStringLiteral("Ani Rahmawati, S.Pd.");
    if (profile)
        d.profile = profileOf();
    for (int i = 0; i < n; ++i) {
        RaporRow row;
        row.subject.key = QStringLiteral("k%1").arg(i);
        row.subject.name = i < kLines.size() ? kLines.at(i) : QStringLiteral("Pelajaran %1").arg(i);
        row.finalScore = 60 + i % 40;
        if (i % 3 == 0)
            row.uasAvg = 70 + i % 30;
        d.rows << row;
        // Averages are looked up by subject key, not by name. Renaming a subject in a test
        // therefore leaves its average attached.
        d.classAverages.insert(row.subject.key, 75.5);
    }
    RaporExtra e = RaporExtra::empty(QStringLiteral("cfg"), QStringLiteral("s"));
    e.sikap1 = QStringLiteral("أ");
    e.sikap2 = QStringLiteral("ب");
    e.sikap3 = QStringLiteral("ج");
    e.activities = {{{"name", "Tilawah"}, {"nilai", "أ"}}, {{"name", "Khat"}, {"nilai", "ب"}}};
    // An empty note argument means this default text, not a card without a note. A test that wants
    // no note has to reset catatan itself.
    e.catatan = note.isEmpty() ? QStringLiteral("Rajin belajar. Tetap semangat!") : note;
    // This decision reaches the page only in semester 2; a semester 1 card carries the value but
    // shows no decision box.
    e.keputusan = QStringLiteral("naik");
    d.extra = e;
    d.attendance = {2, 1, 0};
    return d;
}

// Lays out a one-card document without a logo and returns the placements under that id, in page
// coordinates after scaling. The list is empty when the id is not on the page, so callers take
// first() only for ids that must exist. Each call lays the page out anew.
QList<pdf::Placement> placed(const RaporData& d, const QString& id)
{
    return R::_vectorPdf({d}, std::nullopt).layout().find(id);
}

// Returns standard output alone, decoded as UTF-8. A tool that cannot be started gives an empty
// string, which the callers' checks for expected text then report as a failure.
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1); // the test's own time limit ends a tool that hangs
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A plain filled image is enough, because the logo tests depend on its width and height and on its
// being a decodable PNG.
QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0x1A, 0x23, 0x7E));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page content of a PDF as its drawing operators: every compressed stream that sets text.
QByteArray pageContent(const QByteArray& pdf)
{
    // Matches a stream dictionary that closes after its Flate filter entry, up to the line break
    // before the data. The end of the match is thus the first compressed byte.
    static const QRegularExpression kStream(QStringLiteral("/Filter /FlateDecode[^>]*>>\\s*stream\\r?\\n"));
    QByteArray content;
    // Latin-1 turns each byte into exactly one character, so match positions in this string are
    // also byte offsets into the PDF. A multi-byte decoding would shift them.
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = kStream.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const qsizetype end = pdf.indexOf("endstream", m.capturedEnd(0));
        QByteArray sized(4, '\0');
        // qUncompress expects a four-byte big-endian length ahead of the zlib data, which a PDF
        // stream lacks. One mebibyte is given as the expected size, since the true size is not
        // read from the dictionary.
        qToBigEndian<quint32>(1 << 20, sized.data());
        const QByteArray stream = qUncompress(sized + pdf.mid(m.capturedEnd(0), end - m.capturedEnd(0)));
        // BT opens a text object, so this keeps the streams that draw text and passes over other
        // compressed data, such as images.
        if (stream.contains("BT\n"))
            content += stream;
    }
    return content;
}

} // namespace

// Checks the fixed metrics at their turning points first, then the fitted row height and page
// scale that build on them.
TEST(RaporPage, RowsFitThePageAndTheScaleNeverFallsBelowAThird)
{
    struct Case {
        int n, rows;
        qreal rowH, font;
    };
    // Rows per table are half the lines, rounded up. Up to 26 lines the metrics keep their full
    // size; beyond that they shrink by 26/n down to a floor. At 27 lines a row is 26/27 of 20,
    // about 19.26 points. At 60 the same formula would give 8.67 and a font of 4.98, so the floors
    // of 10.5 and 8 apply.
    const Case cases[] = {{0, 0, 20, 11.5},
                          {1, 1, 20, 11.5},
                          {26, 13, 20, 11.5},
                          {27, 14, 26.0 / 27 * 20, 26.0 / 27 * 11.5},
                          {60, 30, 10.5, 8}};
    for (const Case& c : cases) {
        // Semester 2 adds the decision box, which leaves the tables less room than in semester 1.
        const RaporData d = card(c.n, 2);
        EXPECT_EQ(R::_rowsPerTable(c.n), c.rows) << c.n;
        EXPECT_DOUBLE_EQ(R::_rowH(c.n), c.rowH) << c.n;
        EXPECT_DOUBLE_EQ(R::_rowFont(c.n), c.font) << c.n;
        const qreal fit = R::_rowHFit(d);
        const qreal s = R::_pageScale(d);
        // Without lines there is nothing to stretch or squeeze, so the base height of 20 comes
        // back. Otherwise the fitted height stays between 12 and 42.
        if (c.n == 0)
            EXPECT_DOUBLE_EQ(fit, 20);
        else
            EXPECT_TRUE(fit >= 12 && fit <= 42) << c.n << " " << fit;
        EXPECT_TRUE(s >= 0.35 && s <= 1) << c.n << " " << s;
        // The border stays at the page's edge whatever the scale.
        EXPECT_EQ(placed(d, QStringLiteral("border")).first().rect, QRectF(6, 6, 583, 830)) << c.n;
        // Both tables hold r rows; the right one the first lines.
        EXPECT_EQ(placed(d, QStringLiteral("right-row-%1").arg(c.rows - 1)).size(), c.rows > 0 ? 1 : 0) << c.n;
        // Row ids count from zero, so the id numbered with the row count is one past the end. With
        // 27 lines the last row is 13, and row 14 must not exist on either side.
        EXPECT_EQ(placed(d, QStringLiteral("left-row-%1").arg(c.rows)).size(), 0) << c.n;
    }
    EXPECT_DOUBLE_EQ(R::_pageScale(card(12, 1)), 1);
    // A single line would leave most of the page free, so its row grows until it meets the upper
    // limit of 42.
    EXPECT_DOUBLE_EQ(R::_rowHFit(card(1, 1)), 42);
    // A card that cannot fit even at 12-point rows is scaled, and a long note scales it further.
    const RaporData crowded = card(60, 2, QStringLiteral("L"), QString(400, QLatin1Char('a')));
    // The 400-character note falls in the largest note tier, and 30 rows at the 12-point minimum
    // already take 360 points. Shrinking the rows alone is not enough, so the whole page is
    // scaled.
    EXPECT_LT(R::_pageScale(crowded), 1);
    EXPECT_DOUBLE_EQ(R::_rowHFit(crowded), 12);
    // Its rows are 12 points, or as tall as the line of their subject at the row font.
    const QRectF row = placed(crowded, QStringLiteral("right-row-0")).first().rect;
    // _rowHeights gives heights before scaling, while placements are in page coordinates, hence
    // the factor. The 12-point minimum holds before scaling; on the page the row may be lower.
    EXPECT_NEAR(row.height(), R::_rowHeights(crowded).first() * R::_pageScale(crowded), 1e-6);
    EXPECT_GE(R::_rowHeights(crowded).first(), 12);
}

TEST(RaporPage, AScaledPageKeepsItsSignaturesNamesAndStaffNumberInsideThePage)
{
    // The longest note (far past the largest tier), in semester 2 with its decision box: the most
    // a page holds below its tables, at every line count.
    const QString note = QStringLiteral("Perlu bimbingan dalam hafalan dan tetap rajin belajar. ").repeated(12);
    const QRectF inside(6, 6, 583, 830); // the page border
    // The counts where the metrics change (26, 27), the fitted rows reach their floor and beyond.
    for (const int n : {1, 2, 8, 14, 20, 26, 27, 33, 40, 47, 53, 60}) {
        // The long text is 55 characters repeated 12 times, 660 in all, against a largest tier
        // that starts at 161.
        for (const QString& text : {QStringLiteral("Rajin."), note}) {
            if (n % 20 != 0 && text != note)
                continue; // the short note at 20, 40 and 60; the long one at every count
            const pdf::Layout layout = R::_vectorPdf({card(n, 2, QStringLiteral("L"), text)}, std::nullopt).layout();
            // These cards have a profile with a staff number, so the headmaster's name and the NIP
            // line are expected. The parent's signature is a blank line even then, hence its
            // different id.
            for (const char* id : {"sig-kepala", "sig-wali", "sig-line-orang-tua", "nip", "name", "date-line"}) {
                const QList<pdf::Placement> found = layout.find(QString::fromLatin1(id));
                // Stops before first() is called on an empty list, and also catches an element
                // that was placed twice.
                ASSERT_EQ(found.size(), 1) << id << " " << n;
                EXPECT_TRUE(inside.contains(found.first().rect))
                    << id << " at " << n << " lines: " << found.first().rect.bottom();
            }
        }
    }
}

TEST(RaporPage, RowsAreAsTallAsTheirSubjectLinesAndTheLetterheadKeepsClearOfTheLogo)
{
    // Two-line subject names in rows set down to 12 points: every subject cell holds its lines.
    for (const int n : {12, 27, 40, 60}) {
        RaporData d = card(n, 2);
        // Every third subject gets a long name outside the template, with its index added to keep
        // the names distinct.
        for (int i = 0; i < n; i += 3)
            d.rows[i].subject.name = QStringLiteral("Pendidikan Agama dan Budi Pekerti Lanjutan Tingkat %1").arg(i);
        // The text below is measured unscaled, while the cells are read in page coordinates. The
        // measured height must be multiplied by this scale before the two are compared.
        const qreal s = R::_pageScale(d);
        const qreal f = R::_rowFont(n);
        const pdf::Layout layout = R::_vectorPdf({d}, std::nullopt).layout();
        const int r = R::_rowsPerTable(n);
        bool twoLines = false;
        for (int i = 0; i < n; ++i) {
            const QString id = QStringLiteral("%1-row-%2-subject").arg(i < r ? "right" : "left").arg(i < r ? i : i - r);
            const QString subject = ArabicRapor::arabicSubjectName(d.rows[i].subject.name);
            // Repeats the page's own measurement of a subject: same face, same row font, and a
            // width of 38/94 of 285.5, about 115.4 points. If the column widths of the page
            // change, this width has to follow.
            const pdf::MeasuredText lines(pdf::Text{{pdf::Span{subject, pdf::TextStyle{QStringLiteral("Amiri"), f}}},
                                                    pdf::Align::Center,
                                                    pdf::Direction::Auto,
                                                    1,
                                                    2},
                                          285.5 / 94 * 38);
            // Remembers that at least one name really wrapped. Without it the height checks could
            // pass on one-line names alone and prove nothing about taller rows.
            twoLines = twoLines || lines.lineCount() == 2;
            const QRectF cellRect = layout.find(id).first().rect;
            // The small allowance absorbs floating-point rounding from the scaling.
            EXPECT_GE(cellRect.height() + 1e-6, lines.size().height() * s) << id.toStdString() << " of " << n;
        }
        EXPECT_TRUE(twoLines) << n;
        // Rows of the same index stand side by side on both tables.
        EXPECT_NEAR(layout.find(QStringLiteral("right-row-1")).first().rect.top(),
                    layout.find(QStringLiteral("left-row-1")).first().rect.top(), 1e-6);
    }

    // Each letterhead line is centred in the room it is measured in, left of the logo, whatever
    // the logo's width.
    for (const auto& [w, h] : {std::pair{100, 100}, std::pair{200, 100}, std::pair{1000, 100}}) {
        // Twelve lines in semester 1 give an unscaled page, which is why the positions below are
        // compared with plain point values.
        RaporData d = card(12);
        d.profile->name = QStringLiteral("Madrasah Aliyah Swasta Lestara Wiramani Marunggi Kabupaten Barat");
        const QByteArray logo = pngOf(w, h);
        const pdf::Layout layout = R::_vectorPdf({d}, logo).layout();
        const QRectF logoRect = layout.find(QStringLiteral("logo")).first().rect;
        // The room is what the logo leaves over, and the logo's width follows from its height,
        // which itself depends on the profile. The three steps must use the same profile and image
        // as the rendered page.
        const qreal room = R::_kopTextW(d.profile, R::_logoWidth(logo, R::_kokLogoH(d.profile)));
        for (const char* id : {"kop-1", "kop-2", "kop-3"}) {
            const QRectF line = layout.find(QString::fromLatin1(id)).first().rect;
            // Each line's box starts at 10 and is exactly as wide as the room. That keeps the
            // centring inside the free space rather than across the full page, and leaves at least
            // 10 points before the logo.
            EXPECT_NEAR(line.left(), 10, 1e-6) << id << " " << w;
            EXPECT_NEAR(line.width(), room, 1e-6) << id << " " << w;
            EXPECT_LE(line.right(), logoRect.left() - 10 + 1e-6) << id << " " << w;
        }
        // The institution's name wraps in that room: its lines are no wider than the room.
        const pdf::MeasuredText name(pdf::Text{{pdf::Span{d.profile->name.toUpper(),
                                                          pdf::TextStyle{QStringLiteral("Liberation Sans"), 19, 700}}},
                                               pdf::Align::Center},
                                     room);
        // Makes sure the name is long enough to wrap for this logo; otherwise the width check
        // after it would say little about wrapping.
        EXPECT_GE(name.lineCount(), 2) << w;
        EXPECT_LE(name.glyphBounds(0, int(name.layoutText().size())).width(), room + 0.5) << w;
    }
}

TEST(RaporPage, NamesLogosNotesAndActivitiesAreSizedByTheirLength)
{
    const qreal thirty = R::_nameSize(QStringLiteral("Muhammad Rizki Pratama Saputra")); // 30 characters
    const qreal forty = R::_nameSize(QStringLiteral("Muhammad Rizki Pratama Saputra Wijayanto"));
    EXPECT_GE(thirty, 7.5);
    EXPECT_LE(thirty, 12.5);
    EXPECT_GE(forty, thirty); // two lines allowed above 34 characters
    // 126 characters are too many even for two lines, so the size stops at its lower limit of 7.
    // The short name after it shows the upper limit of 12.5.
    EXPECT_DOUBLE_EQ(R::_nameSize(QStringLiteral("Muhammad Abdurrahman ").repeated(6)), 7);
    EXPECT_DOUBLE_EQ(R::_nameSize(QStringLiteral("Ali")), 12.5);

    // The width follows the image's proportions at the given height: 200 by 100 at height 50 gives
    // 100. The 1000 by 100 image would need 500 and is capped at 140. Bytes that do not decode
    // give a square of the height.
    EXPECT_DOUBLE_EQ(R::_logoWidth(pngOf(200, 100), 50), 100);
    EXPECT_DOUBLE_EQ(R::_logoWidth(pngOf(1000, 100), 50), 140);
    EXPECT_DOUBLE_EQ(R::_logoWidth(QByteArray("not an image"), 50), 50);
    EXPECT_EQ(R::_logoPng(QByteArray("not an image")), std::nullopt);

    // Lengths come in pairs on both sides of each limit, so a limit moved by one character fails
    // here. As notes get longer the body grows and the font shrinks.
    const std::tuple<int, qreal, qreal> tiers[] = {{30, 34, 13},  {31, 44, 12},  {60, 44, 12},  {61, 56, 11},
                                                   {100, 56, 11}, {101, 72, 10}, {160, 72, 10}, {161, 88, 9}};
    for (const auto& [length, body, font] : tiers) {
        // The tier depends on the number of characters, so one repeated Arabic letter is enough.
        const QString note(length, QChar(0x0628));
        EXPECT_DOUBLE_EQ(R::_noteBodyH(note), body) << length;
        EXPECT_DOUBLE_EQ(R::_noteFontSize(note), font) << length;
    }
    RaporData d = card(3);
    d.extra->catatan.reset();
    // A missing note still prints a dash, so the note box is not left blank.
    EXPECT_EQ(R::_noteText(d), QStringLiteral("-"));

    // Covers a known name without a grade, a name already in Arabic, a known name with a grade,
    // and one too long for its cell. Known Latin names are replaced by Arabic ones, Arabic names
    // pass through, and a missing grade becomes a dash.
    d.extra->activities = {{{"name", "Tilawah"}},
                           {{"name", "الخطابة"}, {"nilai", "ب"}},
                           {{"name", "Robotik"}, {"nilai", "ج"}},
                           {{"name", QStringLiteral("الأنشطة الإضافية ").repeated(9)}}};
    const auto entries = R::_activityEntries(d);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0), std::make_pair(QStringLiteral("تلاوة القران"), QStringLiteral("-")));
    EXPECT_EQ(entries.at(1).first, QStringLiteral("الخطابة"));
    EXPECT_EQ(entries.at(2).first, QStringLiteral("روبوتيك"));
    // A short name needs less than the maximum height of 28 but at least 13.5.
    EXPECT_LT(R::_activityRowH(entries.at(0).first), 28);
    EXPECT_GE(R::_activityRowH(entries.at(0).first), 13.5);
    EXPECT_DOUBLE_EQ(R::_activityRowH(entries.at(3).first), 28); // three lines at 8 points, two shown
    d.extra.reset();
    // Without extra data one row of dashes is returned instead of an empty list, so the activity
    // table keeps a row.
    EXPECT_EQ(R::_activityEntries(d), (QList<std::pair<QString, QString>>{{"-", "-"}}));
}

TEST(RaporPage, DecisionSentencesDateOfIssueAndSignatures)
{
    // The what field only labels a failing case in the test output.
    struct Case {
        const char* what;
        int grade;
        const char* className;
        const char* gender;
        std::optional<QString> decision;
        const char* expected;
    };
    // The gender picks the verb form, with both P and female taking the feminine. Promotion raises
    // the Roman numeral: X.2 becomes XI.2 with its section kept, while XI IPA becomes XII without
    // its suffix. Grades 7 and 8 use the grade number in Arabic digits, so 8 promoted reads ٩. A
    // decision that does not suit the grade, or none, leaves only the opening words.
    const Case cases[] = {
        {"grade-12 girl passes", 12, "XII IPA", "P", QStringLiteral("lulus"),
         "بناءً على النتيجة تعتبر ناجحةً ومستكملةً للدراسة"},
        {"grade-12 boy passes", 12, "XII IPA", "L", QStringLiteral("lulus"),
         "بناءً على النتيجة يعتبر ناجحًا ومستكملًا للدراسة"},
        {"grade-9 boy fails", 9, "IX", "L", QStringLiteral("tidak_lulus"), "بناءً على النتيجة يعتبر غير ناجح"},
        {"XI IPA boy promoted", 11, "XI IPA", "L", QStringLiteral("naik"), "بناءً على النتيجة يرتقي إلى الصف XII"},
        {"X.2 boy promoted", 10, "X.2", "L", QStringLiteral("naik"), "بناءً على النتيجة يرتقي إلى الصف XI.2"},
        {"X.2 kept back", 10, "X.2", "L", QStringLiteral("tidak"), "بناءً على النتيجة يبقى في الصف X.2"},
        {"grade-7 girl kept back", 7, "7A", "P", QStringLiteral("tidak"), "بناءً على النتيجة تبقى في الصف ٧"},
        {"grade-8 girl promoted", 8, "8A", "female", QStringLiteral("naik"), "بناءً على النتيجة ترتقي إلى الصف ٩"},
        {"tidak_lulus outside grades 9 and 12", 10, "X.2", "L", QStringLiteral("tidak_lulus"), "بناءً على النتيجة"},
        {"unset", 12, "XII", "P", std::nullopt, "بناءً على النتيجة"},
    };
    for (const Case& c : cases) {
        RaporData d = card(2, 2, QString::fromUtf8(c.gender));
        d.config.grade = c.grade;
        d.config.className = QString::fromUtf8(c.className);
        d.extra->keputusan = c.decision;
        EXPECT_EQ(R::_keputusanText(d), QString::fromUtf8(c.expected)) << c.what;
    }
    // The card carries a decision in both semesters; the semester alone decides whether the box is
    // drawn.
    EXPECT_TRUE(placed(card(2, 1), QStringLiteral("decision")).isEmpty());
    EXPECT_EQ(placed(card(2, 2), QStringLiteral("decision")).size(), 1);

    // Fixes today's date for the rest of this test, because the last fallback for the date of
    // issue reads the clock.
    platform::ScopedOverride<platform::ManualClock> clock(QDateTime(QDate(2025, 6, 5), QTime(9, 0)));
    RaporData d = card(2);
    d.extra->tanggalRapor = QDate(2025, 1, 3);
    // Both dates are set and differ, which shows that the config date wins over the one in the
    // extra data.
    EXPECT_EQ(R::_titimangsa(d), QDate(2024, 12, 20));
    // A place in Latin letters is written in Arabic script, and day and year take Arabic digits.
    EXPECT_EQ(R::_dateLine(d), QStringLiteral("تحريرا في مارونغغي : ٢٠ ديسمبر ٢٠٢٤"));
    d.config.tanggalRapor.reset();
    // With the config date gone, the date of the extra data is next in line.
    EXPECT_EQ(R::_titimangsa(d), QDate(2025, 1, 3));
    d.extra.reset();
    d.config.tempatRapor = QStringLiteral("جاكرتا");
    // With neither date left, the overridden clock supplies 5 June 2025. A place already in Arabic
    // is printed as it stands.
    EXPECT_EQ(R::_dateLine(d), QStringLiteral("تحريرا في جاكرتا : ٥ يونيو ٢٠٢٥"));
    d.config.tempatRapor.reset();
    // Without a place the line falls back to a built-in Arabic place name.
    EXPECT_TRUE(R::_dateLine(d).startsWith(QStringLiteral("تحريرا في مارونغي : ")));

    // No staff number: no "NIP." line; no profile: blank lines for both names but the homeroom teacher's.
    RaporData noNip = card(2);
    noNip.profile = profileOf(false);
    EXPECT_TRUE(placed(noNip, QStringLiteral("nip")).isEmpty());
    EXPECT_EQ(placed(card(2), QStringLiteral("nip")).size(), 1);
    // The homeroom teacher's name comes from the card itself and not from the profile, so it
    // survives here. The headmaster's name is lost and a blank line takes its place.
    const RaporData bare = card(2, 1, QStringLiteral("L"), {}, false);
    EXPECT_EQ(placed(bare, QStringLiteral("sig-line-kepala")).size(), 1);
    EXPECT_EQ(placed(bare, QStringLiteral("sig-wali")).size(), 1);
    EXPECT_EQ(placed(bare, QStringLiteral("sig-line-orang-tua")).size(), 1);
    EXPECT_EQ(placed(bare, QStringLiteral("kop-2")).size(), 0);
    EXPECT_EQ(placed(bare, QStringLiteral("logo-placeholder")).size(), 1);
}

TEST(RaporDocument, ArabicIsSetAsTextInItsEmbeddedFontAndReadsBackInLogicalOrder)
{
    const RaporData d = card(12);
    const QByteArray bytes = ts::waitFor(R::renderPdf(d, std::nullopt), 60000);
    const QByteArray content = pageContent(bytes);
    // Stops here if no text stream was found, since empty content would satisfy the limit on
    // curves below.
    ASSERT_FALSE(content.isEmpty());
    // Glyphs are shown as text, several to a text object ("BT … <glyph> Tj … ET", a line's glyphs
    // in one array "[<0001>-3<00020003>] TJ"), the vowelled labels too; the only curves left are
    // the logo placeholder's round frame, where the outlines of every Arabic glyph of the page are
    // some fifteen thousand curves.
    const QString operators = QString::fromLatin1(content);
    const auto count = [&](const char* pattern) {
        return int(operators.count(QRegularExpression(QString::fromLatin1(pattern))));
    };
    // Matches a whole operator line, either one hex string shown with Tj or an array of strings
    // and offsets shown with TJ.
    static const QRegularExpression kShown(QStringLiteral("^(?:<[0-9A-F]+>|\\[[^\\]]*\\]) T[jJ]$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression kGlyphs(QStringLiteral("<([0-9A-F]+)>"));
    int shown = 0;
    // Each glyph is written as four hex digits, so the digits divided by four give the glyph
    // count. The array [<0001>-3<00020003>] counts 1 + 2 = 3, and the offset between the strings
    // is not counted.
    for (auto it = kShown.globalMatch(operators); it.hasNext();)
        for (auto glyphs = kGlyphs.globalMatch(it.next().captured(0)); glyphs.hasNext();)
            shown += int(glyphs.next().capturedLength(1) / 4);
    const int objects = count("(^|\\n)BT\\n"), curves = count(" c\\n");
    EXPECT_GT(shown, 600) << shown;
    // More than four glyphs per text object on average shows that glyphs are set in runs and not
    // one by one.
    EXPECT_GT(shown, 4 * objects) << shown << " glyphs in " << objects << " text objects";
    EXPECT_LT(curves, 50) << curves;
    EXPECT_LT(bytes.size(), 60000);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the data to disk before the external tools open the same path.
    file.close();
    // The dash as output name makes pdftotext write to standard output, which is what run()
    // collects.
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // The class-average header is vowelled: each of its words reads whole, marks and all.
    QStringList expected = {QStringLiteral("كشف الدرجات"), QStringLiteral("اسم الطالب"), QStringLiteral("مُعَدَّلُ"),
                            QStringLiteral("الفَصْلِ"), ArabicRapor::intArabic(ArabicRapor::roundHalfUp(*d.totalFinal()))};
    for (const RaporRow& row : d.rows)
        expected << ArabicRapor::arabicSubjectName(row.subject.name);
    // Compares with the same Arabic names the page prints, in reading order, so reversed or split
    // words fail.
    for (const QString& arabic : expected)
        EXPECT_TRUE(text.contains(arabic)) << arabic.toStdString() << "\n" << text.toStdString();
    // Logical letters only: no contextual forms in place of the shaped glyphs.
    for (QChar c : text)
        EXPECT_FALSE(c.unicode() >= 0xFB50 && c.unicode() <= 0xFEFE) << QString::number(c.unicode(), 16).toStdString();
    // The six capitals and the plus sign mark an embedded subset. The three yes columns are
    // embedded, subset and Unicode map; the map is what lets readers turn glyph numbers back into
    // letters.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(
        QRegularExpression(QStringLiteral("[A-Z]{6}\\+Amiri-Regular +CID TrueType +Identity-H +yes +yes +yes"))))
        << fonts.toStdString();
}

TEST(RaporDocument, BytesReadBackWithTheirPagesFontsAndText)
{
    const QByteArray logo = pngOf(200, 100);
    // Different line counts, semesters and genders share one document. The distinct names set
    // below tie each page to its card.
    QList<RaporData> cls = {card(12, 1), card(27, 2, QStringLiteral("P")), card(3, 1)};
    cls[0].student.fullName = QStringLiteral("Ahmad Fauzi");
    cls[1].student.fullName = QStringLiteral("Siti Aminah");
    cls[2].student.fullName = QStringLiteral("Zaki Mubarak");
    const QByteArray bytes = ts::waitFor(R::renderCombinedPdf(cls, logo), 60000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kelas.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    ASSERT_EQ(pdf.pageCount(), 3);
    // Pages must come in the order of the cards. Qt counts them from 0 and pdftotext from 1, hence
    // the i + 1; giving the same number to -f and -l limits the text to that page.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(pdf.pagePointSize(i).width(), 595, 0.01);
        EXPECT_NEAR(pdf.pagePointSize(i).height(), 842, 0.01);
        const QString page = QString::number(i + 1);
        EXPECT_TRUE(run(QStringLiteral("pdftotext"),
                        {QStringLiteral("-f"), page, QStringLiteral("-l"), page, path, QStringLiteral("-")})
                        .contains(cls[i].student.fullName))
            << i;
    }
    // Three pages show the logo, yet its image may be stored only once and shared between them.
    EXPECT_EQ(bytes.count("/Subtype /Image"), 1);

    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QStringList faces;
    // The first two lines of pdffonts are the column titles and a rule, not fonts.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (line.trimmed().isEmpty())
            continue;
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        // Drops the subset tag, so a name such as ABCDEF+Amiri-Regular is compared as
        // Amiri-Regular.
        faces << (name.contains(QLatin1Char('+')) ? name.section(QLatin1Char('+'), 1) : name);
        EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();
    }
    // Another family here would mean that text was set in a substitute font.
    for (const QString& face : faces)
        EXPECT_TRUE(face.startsWith(QStringLiteral("Amiri")) || face.startsWith(QStringLiteral("LiberationSans")))
            << face.toStdString();
    EXPECT_TRUE(faces.join(' ').contains(QStringLiteral("LiberationSans")));

    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("كشف الدرجات"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ahmad Fauzi")));
    // Reads the total through Qt PDF as well, so the text does not depend on poppler's extraction
    // alone.
    EXPECT_TRUE(
        pdf.getAllText(0).text().contains(ArabicRapor::intArabic(ArabicRapor::roundHalfUp(*cls[0].totalFinal()))))
        << pdf.getAllText(0).text().toStdString();

    // A two-line Arabic subject name begins its top line with its first word.
    const QString subject = ArabicRapor::arabicSubjectName(QStringLiteral("Bahasa Inggris Tahriri"));
    // At 0.6 of the subject column, about 69 points, this name has to wrap. In right-to-left text
    // a wrong line order would put its last words on top.
    const pdf::MeasuredText narrow(
        pdf::Text{{pdf::Span{subject, pdf::TextStyle{QStringLiteral("Amiri"), 11.5}}}, pdf::Align::Center},
        285.5 / 94 * 38 * 0.6);
    ASSERT_EQ(narrow.lineCount(), 2);
    EXPECT_TRUE(narrow.lineText(0).startsWith(subject.section(QLatin1Char(' '), 0, 0)));

    // Writes sample files for viewing by eye when the variable names an existing directory.
    // Nothing in this block is asserted, and without the variable it is skipped.
    if (const QString look = qEnvironmentVariable("RAPOR_LOOK_DIR"); !look.isEmpty()) {
        QFile::copy(path, QDir(look).filePath(QStringLiteral("kelas.pdf")));
        // Combines hard cases on one page: a long name, 27 lines, a note in the largest tier and
        // the feminine graduation sentence.
        RaporData girl =
            card(27, 2, QStringLiteral("P"),
                 QStringLiteral("Perlu bimbingan dalam hafalan. Rajin belajar. Jaga sholat. ").repeated(5));
        girl.student.fullName = QStringLiteral("Nur Aisyah Putri Rahmawati Salsabila Ramadhani");
        girl.config.grade = 12;
        girl.config.className = QStringLiteral("XII IPA");
        girl.extra->keputusan = QStringLiteral("lulus");
        QFile out(QDir(look).filePath(QStringLiteral("girl.pdf")));
        out.open(QIODevice::WriteOnly);
        out.write(ts::waitFor(R::renderPdf(girl, std::nullopt), 60000));
        QFile bare(QDir(look).filePath(QStringLiteral("bare.pdf")));
        bare.open(QIODevice::WriteOnly);
        // The opposite extreme, with no profile and a logo that is not an image.
        bare.write(ts::waitFor(R::renderPdf(card(12, 1, QStringLiteral("L"), {}, false), QByteArray("x")), 60000));
    }
}

TEST(RaporDocument, AMissingFontFailsThatRenderingWithItsPrefixAndTheNextOneTriesAgain)
{
    // The message handler must be a plain function without captures, so the list it fills needs
    // static storage. Clearing it keeps a repeated run from seeing old messages.
    static QStringList logged;
    logged.clear();
    const testing_support::ScopedLogRules debugLog;
    const auto previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
    // This is a reference to the renderer's own list, so a change here affects later renderings
    // too. The original path has to go back in before the third rendering and before any check
    // that could leave the test early.
    QStringList& assets = R::fontAssets();
    const QString arial = assets.at(2);
    assets[2] = QStringLiteral(":/fonts/arial-missing.ttf");
    const QString single = ts::outcome(R::renderPdf(card(2), std::nullopt));
    const QString combined = ts::outcome(R::renderCombinedPdf({card(2)}, std::nullopt));
    assets[2] = arial;
    // Succeeds only if the earlier failure was not remembered: the fonts must be loaded again once
    // the path is valid.
    const QString again = ts::outcome(R::renderPdf(card(2), std::nullopt));
    // Restores the previous handler before the checks, so it is back in place even if the
    // assertion on the log size ends the test.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(single.contains(QStringLiteral("arial-missing"))) << single.toStdString();
    EXPECT_TRUE(combined.contains(QStringLiteral("arial-missing")));
    ASSERT_GE(logged.size(), 2);
    // The positions rely on the order of the calls above, single card first and combined second,
    // with no other message logged before or between them.
    EXPECT_TRUE(logged.at(0).startsWith(QStringLiteral("RaporPdfRenderer.renderPdf error: ")));
    EXPECT_TRUE(logged.at(1).startsWith(QStringLiteral("RaporPdfRenderer.renderCombinedPdf error: ")));
    EXPECT_EQ(again, QStringLiteral("ok"));
}
