/*
 * Looks up a PaintedList and reaches its rows through its model, row records and cell rectangles.
 * Clicks go to the viewport at a cell's centre, in viewport coordinates.
 */
#include "app_support/painted_rows.h"

#include "support/user_input.h"
#include "widgets/painted_list.h"

#include <QAbstractItemModel>
#include <gtest/gtest.h>

namespace testing_support {

PaintedList* paintedList(const QWidget* within, const QString& name)
{
    auto* list = within ? within->findChild<PaintedList*>(name) : nullptr;
    // A non-fatal check: the test goes on and the caller gets null, which clickRow() and
    // rowWithText() allow for.
    EXPECT_NE(list, nullptr) << "no painted list " << name.toStdString();
    return list;
}

void clickRow(PaintedList* list, int row, int column)
{
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(row >= 0 && row < list->rowCount()) << "no row " << row;
    // Scrolling comes before cellRect(), because it moves the place where the cell is drawn.
    list->scrollTo(list->model()->index(row, column));
    const QRect cell = list->cellRect(row, column);
    ASSERT_TRUE(list->viewport()->rect().contains(cell.center())) << "row " << row << " is out of view";
    ASSERT_NO_FATAL_FAILURE(clickAt(list->viewport(), cell.center()));
}

int rowWithText(const PaintedList* list, const QString& text, int column)
{
    for (int row = 0; list && row < list->rowCount(); ++row) {
        const auto& cells = list->rowAt(row).cells;
        // Rows with too few cells for `column` are passed over; the stored text is compared, not
        // its cut form.
        if (column < cells.size() && cells.at(column).text == text)
            return row;
    }
    return -1;
}

// `list` must not be null and `row` must be one of its rows.
QStringList shownTexts(const PaintedList* list, int row)
{
    QStringList texts;
    for (int column = 0; column < list->rowAt(row).cells.size(); ++column)
        texts << list->cellLayout(row, column).shownText;
    return texts;
}

QStringList cellNames(const PaintedList* list, const QString& key)
{
    QStringList names;
    const int row = list ? list->rowOf(key) : -1;
    if (row >= 0)
        for (const RowCell& cell : list->rowAt(row).cells)
            names << cell.name;
    return names;
}

} // namespace testing_support
