#pragma once
// Zip packages made in a test: minimal workbooks from XML parts, and parts of any size made on
// the fly (a zip bomb without holding its inflated bytes).
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace xlsx_test {

struct Part {
    QString name;
    QByteArray data;
    qint64 generatedSize = -1; // >= 0: `data` is repeated until the part has this many bytes
};

// The zip bytes of the parts, deflated.
QByteArray zipOf(const QList<Part>& parts);

// The parts of a workbook whose sheets are given as the XML inside <sheetData>, with optional
// shared strings (<si> items) and styles (the whole part), date1904 as asked.
QList<Part> workbookParts(const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings = {},
                          const QByteArray& styles = {}, bool date1904 = false);

// The text of one part of a zip package ("" when it lacks it).
QByteArray partOf(const QByteArray& zip, const QString& name);

} // namespace xlsx_test
