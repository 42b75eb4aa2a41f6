// The painted list of long lists: its rows show their texts and chips whole at a phone's width and
// at a desktop's (the name column taking the room, the list scrolling sideways where the columns
// need more), letters typed jump to the first row whose name starts with them, the arrow keys
// move and Enter opens the current row, a click on a row's button acts on that row and nowhere else,
// a cut text shows whole under the pointer, and a list that fits its rows is as big as they are.
#include "widgets/painted_list.h"

#include "app_support/painted_rows.h"
#include "config/theme.h"
#include "toolkit/fonts.h"
#include "toolkit/material_colors.h"

#include "support/async.h"
#include "support/screenshots.h"
#include "support/user_input.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

void applyLook()
{
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

const QStringList kNames{
    QStringLiteral("Ahmad Fauzi Ramadhan"),
    QStringLiteral("Budi Santoso"),
    QStringLiteral("Bunga Citra Lestari"),
    QStringLiteral("Citra Ayu Kusumawardhani"),
    QStringLiteral("Dedi Budiman"),
    QStringLiteral("Muhammad Abdurrahman Al-Fatih Nugraha"),
    QStringLiteral("Siti Nurhaliza Rahmawati"),
    QStringLiteral("Zaki Maulana"),
};

// A row of a student: number, name with its class under it and a "KM" chip, a count, and a delete
// button.
PaintedRow studentRow(int index)
{
    const QString name = kNames.at(index % kNames.size());
    PaintedRow row{QString::number(index), name, index % 2 ? QColor(0xF5, 0xF5, 0xF5) : QColor(), {}};
    row.cells << RowCell{
        .text = QString::number(index + 1), .style = toolkit::TextStyle::BodySmall, .align = Qt::AlignCenter};
    row.cells << RowCell{.text = name,
                         .detail = QStringLiteral("Kelas 7A • NIS 2025%1").arg(index, 3, 10, QLatin1Char('0')),
                         .chips = {RowChip{QStringLiteral("KM"), material::kOrange800, {.bold = true}, "badgeKm"}},
                         .name = QStringLiteral("studentName")};
    row.cells << RowCell{.text = QStringLiteral("%1/30").arg(index % 31),
                         .style = toolkit::TextStyle::LabelMedium,
                         .align = Qt::AlignCenter};
    row.cells << RowCell{.align = Qt::AlignCenter,
                         .mark = MarkBox::Look{{}, {}, 0, toolkit::Icon("delete"), 20, AppTheme::destructive()},
                         .action = QStringLiteral("delete"),
                         .spoken = QStringLiteral("Hapus ") + name,
                         .name = QStringLiteral("deleteButton")};
    return row;
}

class PaintedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyLook();
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        list = new PaintedList(QStringLiteral("studentList"));
        list->setColumns({{.width = 28, .fitsText = true},
                          {.width = 120, .fitsText = true, .fills = true},
                          {.width = 48, .fitsText = true},
                          {.width = 40}});
        list->setLines({.row = QColor(0xE0, 0xE0, 0xE0)});
        QList<PaintedRow> rows;
        for (int i = 0; i < count; ++i)
            rows << studentRow(i);
        list->setRows(rows);
        column->addWidget(list);
    }
    void showAt(QSize size)
    {
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(ts::waitUntil([&] { return list->viewport()->width() > 0 && list->width() == size.width(); }));
    }

    const int count = 400;
    QWidget window;
    PaintedList* list = nullptr;
};

TEST_F(PaintedListTest, RowsShowTheirTextsAndChipsWholeAtAPhonesWidthAndADesktops)
{
    for (const QSize size : {QSize(1366, 768), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        ASSERT_NO_FATAL_FAILURE(showAt(size));
        ts::saveGrab(&window, QStringLiteral("painted_list_%1").arg(size.width()));
        // The longest name and its detail line read whole; its chip stands beside it, not over it.
        for (int row : {0, 5, 6}) {
            const RowCellLayout name = list->cellLayout(row, 1);
            EXPECT_FALSE(name.elided) << row;
            EXPECT_EQ(name.shownText, kNames.at(row));
            ASSERT_EQ(name.chips.size(), 1);
            EXPECT_LE(name.chips.first().right(), name.text.left()) << "the chip before the name";
            EXPECT_TRUE(list->cellRect(row, 1).contains(name.chips.first()));
            EXPECT_EQ(ts::shownTexts(list, row).at(2), QStringLiteral("%1/30").arg(row));
        }
        // Every column at least as wide as its widest text: where the window is narrower the list
        // scrolls sideways; where wider, the name column takes the room.
        int widths = 0;
        for (int c = 0; c < 4; ++c)
            widths += list->drawnColumnWidth(c);
        EXPECT_GE(widths, list->viewport()->width());
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), std::max(0, widths - list->viewport()->width()));
        if (size.width() == 1366)
            EXPECT_EQ(widths, list->viewport()->width());
        // Two lines a row, and the rows under the window scroll.
        EXPECT_GE(list->rowHeight(), 2 * QFontMetrics(list->styleFont(toolkit::TextStyle::LabelSmall)).height());
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(PaintedListTest, TypedLettersJumpToTheFirstRowStartingWithThemAndEnterOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(400, 800)));
    QSignalSpy opened(list, &PaintedList::rowActivated);
    ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, 0, 1));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).toInt(), 0);
    EXPECT_EQ(list->currentRow(), 0);

    // Letters typed one after another add up; the case does not matter.
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("bun")));
    EXPECT_EQ(list->currentRow(), 2) << "Bunga, not Budi";
    // The same letter again goes on to the next row starting with it, then round to the first.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_Down));
    EXPECT_EQ(list->currentRow(), 3);
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("z")));
    EXPECT_EQ(list->currentRow(), 7);
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("z")));
    EXPECT_EQ(list->currentRow(), 15);
    // A letter no name starts with leaves the current row.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_Up));
    ASSERT_NO_FATAL_FAILURE(ts::typeIntoFocus(&window, QStringLiteral("q")));
    EXPECT_EQ(list->currentRow(), 14);
    EXPECT_TRUE(opened.isEmpty()) << "moving never opens";

    // Enter opens the current row; End and Home reach the ends, the view following.
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_Return));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).toInt(), 14);
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_End));
    EXPECT_EQ(list->currentRow(), count - 1);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->cellRect(count - 1, 1)));
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_Enter));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.takeFirst().at(0).toInt(), count - 1);
    ASSERT_NO_FATAL_FAILURE(ts::pressKey(list, Qt::Key_Home));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(PaintedListTest, AClickOnARowsButtonActsOnThatRowAndAClickBesideItOpensTheRow)
{
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(1366, 768)));
    QSignalSpy opened(list, &PaintedList::rowActivated);
    QSignalSpy acted(list, &PaintedList::actionClicked);
    ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, 3, 3));
    ASSERT_EQ(acted.size(), 1);
    EXPECT_EQ(acted.first().at(0).toInt(), 3);
    EXPECT_EQ(acted.first().at(1).toString(), "delete");
    EXPECT_TRUE(opened.isEmpty()) << "the button is not the row";
    // A row far down, reached by scrolling, and the name beside the button.
    ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, 250, 3));
    ASSERT_EQ(acted.size(), 2);
    EXPECT_EQ(acted.last().at(0).toInt(), 250);
    ASSERT_NO_FATAL_FAILURE(ts::clickRow(list, 250, 1));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().at(0).toInt(), 250);
    EXPECT_EQ(acted.size(), 2);

    // What assistive technology reads: the cells' texts, and the button's name.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->cellAt(3, 3)->text(QAccessible::Name), "Hapus " + kNames.at(3));
    EXPECT_EQ(table->tableInterface()->cellAt(3, 1)->text(QAccessible::Name),
              "KM " + kNames.at(3) + " Kelas 7A • NIS 2025003");
}

TEST_F(PaintedListTest, ACutNameShowsWholeUnderThePointerAndAListThatFitsItsRowsIsAsBigAsThey)
{
    // Narrow columns: the long name ends in "…" and shows whole under the pointer.
    list->setColumns({{.width = 28}, {.width = 90}, {.width = 48}, {.width = 40}});
    ASSERT_NO_FATAL_FAILURE(showAt(QSize(400, 800)));
    const RowCellLayout cut = list->cellLayout(5, 1);
    EXPECT_TRUE(cut.elided);
    EXPECT_TRUE(cut.shownText.endsWith(QStringLiteral("…"))) << cut.shownText.toStdString();
    QTest::mouseMove(list->viewport(), cut.text.center());
    EXPECT_TRUE(ts::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text().startsWith(kNames.at(5)); }))
        << QToolTip::text().toStdString();

    // Fitting its rows, with a header: as wide as the columns and as tall as the header and rows.
    PaintedList grid(QStringLiteral("grid"));
    grid.setFitsRows(true);
    grid.setColumns({{.width = 30}, {.width = 100, .fitsText = true}});
    grid.setHeader({RowCell{.text = QStringLiteral("#")}, RowCell{.text = QStringLiteral("Santri")}});
    grid.setRows({studentRow(0), studentRow(5)});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.width(), 30 + grid.drawnColumnWidth(1));
    EXPECT_GT(grid.drawnColumnWidth(1), 100) << "the long name whole";
    EXPECT_FALSE(grid.cellLayout(1, 1).elided);
    EXPECT_EQ(grid.height(), grid.horizontalHeader()->height() + 2 * grid.rowHeight());
    EXPECT_GT(grid.horizontalHeader()->height(), 0);
    ts::saveGrab(&grid, QStringLiteral("painted_list_fits_rows"));
}

// A cell of its own pixel size is measured, laid out and its row made tall in that size, not its
// style's: a column that fits its texts is as wide as they are drawn, and a line of a larger size
// makes the rows taller.
TEST_F(PaintedListTest, ACellOfItsOwnPixelSizeIsMeasuredAndDrawnInIt)
{
    const QString name = kNames.at(5);
    PaintedList grid(QStringLiteral("grid"));
    grid.setFitsRows(true);
    grid.setPadding(2, 0);
    grid.setColumns({{.width = 10, .fitsText = true}});
    const auto rowOf = [&](int size) {
        return PaintedRow{QStringLiteral("a"), name, QColor(), {RowCell{.text = name, .pixelSize = size}}};
    };
    grid.setRows({rowOf(13)});
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const int size : {13, 30}) {
        SCOPED_TRACE(size);
        grid.setRows({rowOf(size)});
        QFont font = grid.styleFont(toolkit::TextStyle::BodyMedium);
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        EXPECT_EQ(grid.neededWidth(0), int(std::ceil(metrics.horizontalAdvance(name))) + 4);
        EXPECT_EQ(grid.rowHeight(), QFontMetrics(font).height());
        const RowCellLayout drawn = grid.cellLayout(0, 0);
        EXPECT_FALSE(drawn.elided);
        EXPECT_EQ(drawn.shownText, name);
        EXPECT_EQ(drawn.text.height(), QFontMetrics(font).height());
    }
}

} // namespace
