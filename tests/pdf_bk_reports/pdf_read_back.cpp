/*
 * Turns PDF bytes into searchable text, page texts and font entries, and sets up the signed-in
 * report service the tests call. readBack() hands the bytes to the shared poppler helper and
 * derives the squeezed and flattened forms from its one raw text. The fixture must have its server
 * and staff account before it signs in, and the service is built last, on that client.
 */
#include "pdf_read_back.h"

#include "app_support/pdf_read_back.h"
#include "app_support/staff_session.h"
#include "toolkit/fonts.h"

#include <QRegularExpression>
#include <utility>

namespace pdf_bk_tests {

namespace {

QString flatten(QString text) { return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")); }

} // namespace

QString ReadBack::flatPage(int index) const { return flatten(pages.value(index)); }

QString ReadBack::line(const QString& start) const { return testing_support::lineStarting(text, start); }

ReadBack readBack(const QByteArray& pdf, const QString& shot)
{
    const testing_support::PdfReadBack read =
        testing_support::readBack(pdf, shot.isEmpty() ? QString() : QStringLiteral("/tmp/shots/rep4"), shot);
    ReadBack back;
    back.text = testing_support::squeezed(read.text);
    back.flat = flatten(read.text);
    // A form feed ends each page. Pages without text are left out, except that the first part is
    // kept even if blank.
    for (const QString& page : read.text.split(QLatin1Char('\f'), Qt::SkipEmptyParts))
        if (!page.trimmed().isEmpty() || back.pages.isEmpty())
            back.pages << testing_support::squeezed(page);
    back.pageSize = read.pageSize;
    // Left-out pages are made up for at the end, so the count still agrees with poppler. Three
    // pages with a blank second one give two texts and then an empty string, which puts the third
    // page's text at index 1.
    while (back.pages.size() < read.pages)
        back.pages << QString();
    back.fonts = testing_support::fonts(pdf);
    return back;
}

void ReportTest::SetUpTestSuite() { toolkit::registerBundledFonts(); }

void ReportTest::SetUp()
{
    server = &localbase::testing::sharedTestServer(
        QStringLiteral("pdf_bk_reports"),
        {.setupSql =
             QStringLiteral("INSERT INTO app_config (key, value) VALUES ('institution_name', 'MA Wiramani');")});
    // SetUp() runs before each test but the server is shared, so the account is made just once;
    // std::exchange returns the old value while setting the flag.
    static bool staffMade = false;
    if (!std::exchange(staffMade, true))
        testing_support::createStaff(*server, QStringLiteral("bk@wiramani.test"), QStringLiteral("Rina BK"),
                                     QStringLiteral("bk"));
    client = testing_support::signedInClient(*server, sessionStore, QStringLiteral("bk@wiramani.test"));
    service = std::make_unique<PdfReportService>(*client);
}

} // namespace pdf_bk_tests
