#include "toolkit/fonts.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The fonts this process registered itself, by their ids (which count up from 0). The machine
// has some of the same families installed, so QFontDatabase::families() cannot tell them apart.
QList<QStringList> applicationFonts()
{
    QList<QStringList> fonts;
    for (int id = 0; id < 256; ++id)
        if (const QStringList families = QFontDatabase::applicationFontFamilies(id); !families.isEmpty())
            fonts << families;
    return fonts;
}

bool isApplicationFamily(const QString& family)
{
    for (const QStringList& families : applicationFonts())
        if (families.contains(family))
            return true;
    return false;
}

const char* const kInterfaceFamilies[] = {"Roboto", "Nunito", "Nunito Sans", "Liberation Mono", "Material Icons"};
const char* const kDocumentFamilies[] = {"Amiri", "Liberation Sans", "Liberation Serif", "TeX Gyre Bonum", "Symbola"};

// The first case of the program, so that no font is registered yet when it starts.
TEST(BundledFonts, DocumentFontsWaitUntilADocumentNeedsThem)
{
    ASSERT_TRUE(applicationFonts().isEmpty()) << "another case registered fonts before this one";
    const QStringList interface = toolkit::registerInterfaceFonts();
    for (const char* family : kInterfaceFamilies) {
        EXPECT_TRUE(interface.contains(QString::fromLatin1(family))) << family;
        EXPECT_TRUE(isApplicationFamily(QString::fromLatin1(family))) << family;
    }
    for (const char* family : kDocumentFamilies)
        EXPECT_FALSE(isApplicationFamily(QString::fromLatin1(family))) << family << " registered at start";

    // Documents may be rendered on worker threads: several ask at once on first use. Each finds
    // every document family registered when its call returns, and each file is registered once.
    constexpr int kThreads = 6;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            const QStringList families = toolkit::ensureDocumentFonts();
            bool all = true;
            for (const char* family : kDocumentFamilies)
                all = all && families.contains(QString::fromLatin1(family))
                      && isApplicationFamily(QString::fromLatin1(family));
            if (all)
                ++complete;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(complete.load(), kThreads);

    int bundledFiles = 0;
    for (QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
         it.hasNext(); it.next())
        ++bundledFiles;
    EXPECT_EQ(applicationFonts().size(), bundledFiles) << "every bundled file registered exactly once";

    // Later calls only answer.
    const QStringList documents = toolkit::ensureDocumentFonts();
    EXPECT_EQ(toolkit::ensureDocumentFonts(), documents);
    EXPECT_EQ(toolkit::registerBundledFonts().size(), interface.size() + documents.size());
    EXPECT_EQ(applicationFonts().size(), bundledFiles) << "nothing registered twice";
}

TEST(BundledFonts, EveryDocumentFaceLoadsFromTheResources)
{
    const QStringList families = toolkit::registerBundledFonts();
    for (const char* family : {"Roboto", "Amiri", "Liberation Sans", "Liberation Serif", "TeX Gyre Bonum", "Nunito",
                               "Nunito Sans", "Symbola"})
        EXPECT_TRUE(families.contains(QString::fromLatin1(family)))
            << family << " missing from " << families.join(", ").toStdString();

    const struct {
        const char* family;
        bool bold;
        bool italic;
    } faces[] = {{"Roboto", false, false},          {"Roboto", true, false},         {"Roboto", false, true},
                 {"Amiri", false, false},           {"Amiri", true, false},          {"Liberation Sans", true, true},
                 {"Liberation Serif", false, true}, {"TeX Gyre Bonum", true, false}, {"Nunito", true, false},
                 {"Nunito Sans", true, false}};
    for (const auto& face : faces) {
        const QString style = QFontDatabase::styleString(
            QFont(QString::fromLatin1(face.family), 12, face.bold ? QFont::Bold : QFont::Normal, face.italic));
        EXPECT_TRUE(QFontDatabase::isSmoothlyScalable(QString::fromLatin1(face.family), style))
            << face.family << " " << style.toStdString();
    }
}

TEST(BundledFonts, PdfWithArabicAndLatinTextEmbedsTheFonts)
{
    toolkit::registerInterfaceFonts();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fonts.pdf"));
    // Drawn off the GUI thread, as a document may be, after asking for the document fonts there.
    std::thread([&] {
        toolkit::ensureDocumentFonts();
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
    }).join();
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
        const auto flag =
            std::find_if(columns.begin(), columns.end(), [](const QString& c) { return c == "yes" || c == "no"; });
        ASSERT_NE(flag, columns.end());
        EXPECT_EQ(*flag, "yes") << family << " is not embedded: " << line->toStdString();
    }
}

} // namespace
