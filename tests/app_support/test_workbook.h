#pragma once
// Workbooks that tests write as tables of cells, to be read by the application's imports.
#include <QByteArray>
#include <QList>
#include <QString>
#include <variant>

namespace testing_support {

// A cell: text (an empty text leaves the cell blank) or a number cell.
using WorkbookCell = std::variant<QString, double>;

struct WorkbookSheet {
    QString name;
    QList<QList<WorkbookCell>> rows;
};

// The .xlsx bytes of `sheets`, in order.
QByteArray workbookOf(const QList<WorkbookSheet>& sheets);

} // namespace testing_support
