#include "pdf_read_back.h"

#include "app_support/staff_session.h"
#include "toolkit/fonts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pdf_bk_tests {

namespace {

QString poppler(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error(
            QString(program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError())).toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString squeeze(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

static QString flatten(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

QString ReadBack::flatPage(int index) const { return flatten(pages.value(index)); }

QString ReadBack::line(const QString& start) const
{
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (l.trimmed().startsWith(start))
            return l.trimmed();
    return {};
}

ReadBack readBack(const QByteArray& pdf, const QString& shot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write the PDF");
    file.close();
    ReadBack back;
    const QString raw = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    back.text = squeeze(raw);
    back.flat = flatten(raw);
    for (const QString& page : raw.split(QLatin1Char('\f'), Qt::SkipEmptyParts))
        if (!page.trimmed().isEmpty() || back.pages.isEmpty())
            back.pages << squeeze(page);
    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    back.pageSize = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+ x [\\d.]+)")).match(info).captured(1);
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    while (back.pages.size() < pages)
        back.pages << QString();
    // pdffonts: two heading lines, then name, type, encoding, emb, sub, uni, object, id.
    const QStringList fontLines = poppler(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n')).mid(2);
    for (const QString& l : fontLines) {
        const QStringList columns = l.simplified().split(QLatin1Char(' '));
        if (columns.size() < 5)
            continue;
        const auto flag =
            std::find_if(columns.begin() + 1, columns.end(), [](const QString& c) { return c == "yes" || c == "no"; });
        back.fonts << columns.first() + QLatin1Char(' ') + (flag != columns.end() ? *flag : QStringLiteral("?"));
    }
    if (!shot.isEmpty()) {
        const QString folder = QStringLiteral("/tmp/shots/rep4");
        QDir().mkpath(folder);
        QFile::remove(folder + QLatin1Char('/') + shot + QStringLiteral(".pdf"));
        QFile::copy(path, folder + QLatin1Char('/') + shot + QStringLiteral(".pdf"));
        poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                             folder + QLatin1Char('/') + shot});
    }
    return back;
}

void ReportTest::SetUpTestSuite() { toolkit::registerBundledFonts(); }

void ReportTest::SetUp()
{
    server = &localbase::testing::sharedTestServer(
        QStringLiteral("pdf_bk_reports"),
        {.setupSql =
             QStringLiteral("INSERT INTO app_config (key, value) VALUES ('institution_name', 'MA Wiramani');")});
    static bool staffMade = false;
    if (!std::exchange(staffMade, true))
        testing_support::createStaff(*server, QStringLiteral("bk@wiramani.test"), QStringLiteral("Rina BK"),
                                     QStringLiteral("bk"));
    client = testing_support::signedInClient(*server, sessionStore, QStringLiteral("bk@wiramani.test"));
    service = std::make_unique<PdfReportService>(*client);
}

} // namespace pdf_bk_tests
