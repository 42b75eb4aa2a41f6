#pragma once
// The rows of a painted list (widgets/painted_list.h) read and clicked as a person reads and clicks
// them: at the place each row and each row's button is drawn, after scrolling the row into view.
#include <QString>
#include <QStringList>

class PaintedList;
class QWidget;

namespace testing_support {

// The painted list named `name` in `within`; fails the test when there is none.
PaintedList* paintedList(const QWidget* within, const QString& name);
// Scrolls row `row` of `list` into view and clicks its cell `column` where it is drawn.
void clickRow(PaintedList* list, int row, int column = 0);
// The row of `list` whose first cell's text is `text`; -1 when none.
int rowWithText(const PaintedList* list, const QString& text, int column = 0);
// The texts of row `row` as drawn, a cell at a time ("…" where a text is cut).
QStringList shownTexts(const PaintedList* list, int row);
// The names of the cells of the row of record `key`, in column order; none when it is not listed.
QStringList cellNames(const PaintedList* list, const QString& key);

} // namespace testing_support
