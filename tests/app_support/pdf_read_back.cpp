/*
 * Writes PDF bytes to a temporary file, runs poppler's command-line tools on it and parses what
 * they print into words, fonts, page facts or an image. Each reader makes its own PdfFile, so the
 * calls share no state and can come in any order. A tool that fails, or a file that cannot be
 * written, ends the read with a std::runtime_error.
 */
#include "app_support/pdf_read_back.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <algorithm>
#include <stdexcept>

namespace testing_support {

namespace {

// Gives the program's standard output. A program that cannot be started, crashes or exits with a
// code other than 0 throws, with its error output in the message.
QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    // No deadline of its own: a loaded machine renders a large page slowly, and a tool that hangs
    // is ended by the test's own time limit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(
            QString(program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()))
                .toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The document in a temporary folder, for the tools to read.
class PdfFile {
public:
    explicit PdfFile(const QByteArray& pdf) : m_path(m_dir.filePath(QStringLiteral("document.pdf")))
    {
        // Local to the constructor, so the file is flushed and closed before a tool opens it by
        // its path.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            throw std::runtime_error("cannot write the PDF to read it back");
    }
    const QString& path() const { return m_path; }
    QString inDir(const QString& name) const { return m_dir.filePath(name); }

private:
    // Must stay declared before m_path, whose initialiser asks it for a path. The folder is
    // deleted with this object, so the paths it gives are good only while the PdfFile lives.
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace

PdfReadBack readBack(const QByteArray& pdf, const QString& shotFolder, const QString& shotName, int dpi)
{
    const PdfFile file(pdf);
    PdfReadBack back;
    // The last argument "-" sends the text to standard output, where run() collects it.
    back.text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.path(), QStringLiteral("-")});
    const QString info = run(QStringLiteral("pdfinfo"), {file.path()});
    // "Pages:   3" gives 3; without a match the captured text is empty and the count becomes 0.
    back.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    back.pageSize = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+ x [\\d.]+)")).match(info).captured(1);
    if (!shotFolder.isEmpty() && !shotName.isEmpty()) {
        QDir().mkpath(shotFolder);
        const QString prefix = shotFolder + QLatin1Char('/') + shotName;
        // QFile::copy() does not overwrite, so the document of an earlier run has to go first.
        QFile::remove(prefix + QStringLiteral(".pdf"));
        QFile::copy(file.path(), prefix + QStringLiteral(".pdf"));
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), file.path(), prefix});
    }
    return back;
}

QList<PdfWord> words(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file.path(), QStringLiteral("-")});
    // Matches one word element with its four coordinates. The text group may stop at "<" because
    // that character is escaped inside the text.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> found;
    // The first page element raises this to 0, so pages count from 0 as PdfWord states.
    int page = -1;
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("<page ")))
            ++page;
        const QRegularExpressionMatch m = word.match(line);
        if (!m.hasMatch())
            continue;
        const qreal x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const qreal x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        // Parsing the text as HTML turns entities back into characters: "&amp;" reads "&".
        found << PdfWord{QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText(), page,
                         QRectF(QPointF(x0, y0), QPointF(x1, y1))};
    }
    return found;
}

QList<PdfWord> wordsReading(const QList<PdfWord>& all, const QString& text)
{
    QList<PdfWord> found;
    for (const PdfWord& w : all)
        if (w.text == text)
            found << w;
    return found;
}

QStringList fonts(const QByteArray& pdf)
{
    const PdfFile file(pdf);
    // Two heading lines, then name, type, encoding, emb, sub, uni, object, id.
    const QStringList lines = run(QStringLiteral("pdffonts"), {file.path()}).split(QLatin1Char('\n')).mid(2);
    QStringList found;
    for (const QString& l : lines) {
        const QStringList columns = l.simplified().split(QLatin1Char(' '));
        // Passes over the empty line after the last line break, among others.
        if (columns.size() < 5)
            continue;
        // The type can be more than one word ("CID TrueType"), so the column has no fixed index;
        // the first yes or no after the name is the embedded flag. "Name CID TrueType Identity-H
        // yes no yes 8 0" gives "Name yes".
        const auto flag =
            std::find_if(columns.begin() + 1, columns.end(), [](const QString& c) { return c == "yes" || c == "no"; });
        found << columns.first() + QLatin1Char(' ') + (flag != columns.end() ? *flag : QStringLiteral("?"));
    }
    return found;
}

QImage pageImage(const QByteArray& pdf, int page)
{
    const PdfFile file(pdf);
    // pdftoppm counts pages from 1: page 0 becomes "1", passed as both first and last page.
    const QString number = QString::number(page + 1);
    // With -singlefile no page number is added to the output name, so the picture is exactly
    // page.png.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), number,
         QStringLiteral("-l"), number, QStringLiteral("-singlefile"), file.path(), file.inDir(QStringLiteral("page"))});
    // The pixels are read here, so the image outlives the temporary folder.
    QImage image(file.inDir(QStringLiteral("page.png")));
    if (image.isNull())
        throw std::runtime_error("the page could not be rendered");
    return image;
}

QString squeezed(const QString& text)
{
    // Line breaks are not in the set, so the text keeps its lines.
    return QString(text).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

QString lineStarting(const QString& text, const QString& start)
{
    // The line is squeezed before the comparison, so `start` needs single spaces too: "Total 12"
    // finds "  Total     12".
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (squeezed(line).trimmed().startsWith(start))
            return squeezed(line).trimmed();
    return {};
}

} // namespace testing_support
