// The rows that place their items themselves: the even row and the ends row.
#include "toolkit/widgets/ends_row.h"
#include "toolkit/widgets/even_row.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

QWidget* item(int width, int height)
{
    auto* w = new QWidget;
    w->setMinimumSize(width, height);
    return w;
}

// Where a row of `Row` puts an item 100 wide and one 60 wide, 8 apart, at each case's width: on
// one line or stacked (30 high, or 68 on two lines), and at which geometries.
struct PlacedCase {
    int width;
    bool stacked;
    QRect first;
    QRect second;
};

template <class Row> void expectPlaced(const PlacedCase& c)
{
    SCOPED_TRACE(c.width);
    QWidget host;
    auto* row = new Row(&host, 8);
    QWidget* first = item(100, 30);
    QWidget* second = item(60, 30);
    row->addWidget(first);
    row->addWidget(second);
    EXPECT_EQ(row->stacksAt(c.width), c.stacked);
    const int height = row->heightForWidth(c.width);
    EXPECT_EQ(height, c.stacked ? 68 : 30);
    row->setGeometry(QRect(0, 0, c.width, height));
    EXPECT_EQ(first->geometry(), c.first);
    EXPECT_EQ(second->geometry(), c.second);
    // The row asks for no width of its own, so it never widens its page.
    EXPECT_EQ(row->minimumSize().width(), 0);
}

// Items that want 100 and 60 wide, 8 apart: side by side in equal shares while each fits its
// share, one per line across the width once one does not.
TEST(EvenRowTest, ItemsShareTheWidthEquallyOrStackWhenOneWouldBeCut)
{
    const PlacedCase cases[] = {
        {300, false, QRect(0, 0, 146, 30), QRect(154, 0, 146, 30)},
        {208, false, QRect(0, 0, 100, 30), QRect(108, 0, 100, 30)}, // the wider item just fits its half
        {207, true, QRect(0, 0, 207, 30), QRect(0, 38, 207, 30)},
    };
    for (const PlacedCase& c : cases)
        expectPlaced<toolkit::EvenRow>(c);
}

// A hidden item takes no share and no line.
TEST(EvenRowTest, HiddenItemsLeaveTheRowToTheOthers)
{
    QWidget host;
    auto* row = new toolkit::EvenRow(&host, 8);
    QWidget* shown = item(100, 30);
    QWidget* hidden = item(100, 30);
    row->addWidget(shown);
    row->addWidget(hidden);
    hidden->hide();
    EXPECT_FALSE(row->stacksAt(120));
    EXPECT_EQ(row->heightForWidth(120), 30);
    row->setGeometry(QRect(0, 0, 120, 30));
    EXPECT_EQ(shown->geometry(), QRect(0, 0, 120, 30));
}

// Items that want 100 and 60 wide, 8 apart: the first at the start edge and the second at the end
// edge while both fit on one line, the second on a line of its own at the end edge once not.
TEST(EndsRowTest, TheFirstItemKeepsTheStartAndTheOthersTheEndOrTheirOwnLine)
{
    const PlacedCase cases[] = {
        {300, false, QRect(0, 0, 100, 30), QRect(240, 0, 60, 30)},
        {168, false, QRect(0, 0, 100, 30), QRect(108, 0, 60, 30)}, // just fits
        {167, true, QRect(0, 0, 100, 30), QRect(107, 38, 60, 30)},
        {120, true, QRect(0, 0, 100, 30), QRect(60, 38, 60, 30)},
    };
    for (const PlacedCase& c : cases)
        expectPlaced<toolkit::EndsRow>(c);
}

} // namespace
