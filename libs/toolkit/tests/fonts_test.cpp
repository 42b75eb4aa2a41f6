#include "toolkit/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(BundledFonts, EveryDocumentFaceLoadsFromTheResources)
{
    const QStringList families = toolkit::registerBundledFonts();
    for (const char* family : {"Roboto", "Amiri", "Liberation Sans", "Liberation Serif", "TeX Gyre Bonum", "Nunito",
                               "Nunito Sans", "Symbola"})
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family << " missing from " << families.join(", ").toStdString();

    const struct {
        const char* family;
        bool bold;
        bool italic;
    } faces[] = {{"Roboto", false, false},          {"Roboto", true, false},          {"Roboto", false, true},
                 {"Amiri", false, false},           {"Amiri", true, false},           {"Liberation Sans", true, true},
                 {"Liberation Serif", false, true}, {"TeX Gyre Bonum", true, false}, {"Nunito", true, false},
                 {"Nunito Sans", true, false}};
    for (const auto& face : faces) {
        const QString style = QFontDatabase::styleString(QFont(QString::fromLatin1(face.family), 12,
                                                               face.bold ? QFont::Bold : QFont::Normal, face.italic));
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(QString::fromLatin1(face.family), style))
            << face.family << " " << style.toStdString();
    }
}

TEST(BundledFonts, PdfWithArabicAndLatinTextEmbedsTheFonts)
{
    toolkit::registerBundledFonts();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(144);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Roboto"), 14));
        painter.drawText(QRect(80, 80, 900, 60), Qt::AlignLeft, QStringLiteral("Laporan Presensi Kelas 7A"));
        QFont arabic(QStringLiteral("Amiri"), 18);
        painter.setFont(arabic);
        painter.setLayoutDirection(Qt::RightToLeft);
        painter.drawText(QRect(80, 200, 900, 80), Qt::AlignRight, QStringLiteral("بطاقة التقرير"));
    }
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), 1);
    const QString text = document.getAllText(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Laporan Presensi"))) << text.toStdString();

    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(pdffonts.waitForFinished(20000));
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split(QLatin1Char('\n')).mid(2);
    for (const char* family : {"Roboto", "Amiri"}) {
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.contains(QString::fromLatin1(family), Qt::CaseInsensitive);
        });
        ASSERT_NE(line, lines.end()) << family << " is not in the PDF";
        // Columns: name type encoding emb sub uni object ID; the embedded flag is the first yes/no.
        const QStringList columns = line->simplified().split(QLatin1Char(' '));
        const auto flag = std::find_if(columns.begin(), columns.end(),
                                       [](const QString& c) { return c == "yes" || c == "no"; });
        ASSERT_NE(flag, columns.end());
        EXPECT_EQ(*flag, "yes") << family << " is not embedded: " << line->toStdString();
    }
}

} // namespace
