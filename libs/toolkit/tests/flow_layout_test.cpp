#include "toolkit/widgets/flow_layout.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Three 100-wide items in 250: two on the first row, one wrapped; from the start edge, or with
// each row set against the end edge.
TEST(FlowLayoutTest, RowsWrapAndSitAtTheStartOrTheEndEdge)
{
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd);
        QWidget host;
        auto* flow = new toolkit::FlowLayout(&host, 10, 6);
        flow->setRowsAtEnd(atEnd);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* item = new QWidget;
            item->setFixedSize(100, 30);
            flow->addWidget(item);
            items << item;
        }
        EXPECT_EQ(flow->heightForWidth(250), 66);
        flow->setGeometry(QRect(0, 0, 250, 66));
        const int first = atEnd ? 40 : 0; // 250 - (100 + 10 + 100)
        EXPECT_EQ(items[0]->geometry(), QRect(first, 0, 100, 30));
        EXPECT_EQ(items[1]->geometry(), QRect(first + 110, 0, 100, 30));
        EXPECT_EQ(items[2]->geometry(), QRect(atEnd ? 150 : 0, 36, 100, 30));
    }
}

// Items of one row at its top, or centred in its height; each row has its own height.
TEST(FlowLayoutTest, ItemsSitAtTheTopOrTheMiddleOfTheirRow)
{
    for (const bool centred : {false, true}) {
        SCOPED_TRACE(centred);
        QWidget host;
        auto* flow = new toolkit::FlowLayout(&host, 10, 6);
        flow->setItemsCentred(centred);
        const QSize sizes[] = {{100, 20}, {100, 30}, {100, 10}};
        QList<QWidget*> items;
        for (QSize size : sizes) {
            auto* item = new QWidget;
            item->setFixedSize(size);
            flow->addWidget(item);
            items << item;
        }
        flow->setGeometry(QRect(0, 0, 250, flow->heightForWidth(250)));
        EXPECT_EQ(items[0]->y(), centred ? 5 : 0);
        EXPECT_EQ(items[1]->y(), 0);
        EXPECT_EQ(items[2]->y(), 36) << "alone in its row, it is the row's height";
    }
}

// A wrapping text wider than the row is narrowed to it and given the height of its lines there;
// the item after it goes to the next row, under all of them.
TEST(FlowLayoutTest, AWrappingTextNarrowedToTheRowIsAsHighAsItsLines)
{
    QWidget host;
    auto* flow = new toolkit::FlowLayout(&host, 6, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("satu dua tiga empat lima enam tujuh delapan sembilan sepuluh"));
    text->setWordWrap(true);
    auto* tag = new QLabel(QStringLiteral("2 salah"));
    flow->addWidget(text);
    flow->addWidget(tag);
    const int width = text->fontMetrics().horizontalAdvance(QStringLiteral("satu dua tiga empat")) + 4;
    const int lines = text->heightForWidth(width);
    ASSERT_GT(lines, 2 * text->fontMetrics().height()) << "the text wraps at that width";
    EXPECT_EQ(flow->heightForWidth(width), lines + 4 + tag->sizeHint().height());
    flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
    EXPECT_EQ(text->geometry(), QRect(0, 0, width, lines));
    EXPECT_EQ(tag->geometry().topLeft(), QPoint(0, lines + 4));
}

} // namespace
