/*
 * Signs a staff administrator in against the local backend before a test and takes that down in
 * reverse order afterwards. Workbooks travel from cell texts to bytes to a file in the temporary
 * folder, and from a file back to a reader whose cells become texts for comparison.
 */
#include "excel_fixture.h"

#include "xlsx/writer.h"

#include <QFile>

namespace excel_tests {

QString literal(QString text)
{
    // A null string becomes SQL NULL, while an empty one becomes a quoted empty literal.
    if (text.isNull())
        return QStringLiteral("NULL");
    // Quotes inside the text are doubled: O'Neil becomes 'O''Neil'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

void ExcelFixture::SetUp()
{
    LocalbaseTest::SetUp();
    // The account must exist before the next step can sign in with its address.
    adminId = testing_support::createStaff(localbase(), kAdminEmail, QStringLiteral("Rahmat Hidayat"),
                                           QStringLiteral("admin"));
    client = testing_support::signedInClient(localbase(), m_sessionStore, kAdminEmail);
    m_instance = std::make_unique<supabase::SupabaseClient::ScopedInstance>(*client);
}

void ExcelFixture::TearDown()
{
    // The scoped instance was built on *client, so it has to go first.
    m_instance.reset();
    client.reset();
    LocalbaseTest::TearDown();
}

QString ExcelFixture::bytesFile(const QByteArray& bytes, const QString& fileName)
{
    const QString path = temp.filePath(fileName);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

QByteArray ExcelFixture::workbookBytes(const QString& sheetName, const QList<QStringList>& cells)
{
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(sheetName);
    for (const QStringList& row : cells)
        sheet.appendRow(row);
    return book.toBytes();
}

QString ExcelFixture::workbookFile(const QString& sheetName, const QList<QStringList>& cells, const QString& fileName)
{
    // Two calls without a name share isi.xlsx, so the second overwrites the first.
    return bytesFile(workbookBytes(sheetName, cells), fileName.isEmpty() ? QStringLiteral("isi.xlsx") : fileName);
}

xlsx::WorkbookReader ExcelFixture::readBack(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no file at " + path.toStdString());
    return xlsx::WorkbookReader(file.readAll());
}

QList<QStringList> sheetTexts(const xlsx::Sheet& sheet)
{
    QList<QStringList> all;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < sheet.columnCount(); ++c)
            row << sheet.displayText(r, c);
        all << row;
    }
    return all;
}

QList<QStringList> ExcelFixture::texts(const xlsx::Sheet& sheet) { return sheetTexts(sheet); }

} // namespace excel_tests
