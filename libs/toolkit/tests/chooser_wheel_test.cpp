// The mouse wheel over choosers, turned as a hand turns it: on a page that scrolls (a scroll area
// around the chooser, or a screen's list under a chooser above it) a drop-down just chosen from its
// open list, focus still in it, keeps its choice and the page scrolls; a spin box on such a page
// the same. Where nothing scrolls, the wheel changes a chooser only while it has the focus.
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/wheel_focus.h"

#include "support/async.h"
#include "support/user_input.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ts = testing_support;

namespace {

toolkit::DropDown* guardianChooser()
{
    auto* chooser = new toolkit::DropDown(QStringLiteral("Ayah / Ibu"));
    chooser->setObjectName(QStringLiteral("guardian"));
    for (const char* entry : {"Ayah", "Ibu", "Wali"})
        chooser->addItem(QString::fromLatin1(entry));
    chooser->setCurrentIndex(-1);
    return chooser;
}

// A column far taller than its window, with `chooser` in its middle.
QWidget* tallColumn(QWidget* chooser)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    for (int i = 0; i < 12; ++i)
        column->addWidget(new QLabel(QStringLiteral("Baris %1").arg(i)));
    column->addWidget(chooser);
    for (int i = 12; i < 40; ++i)
        column->addWidget(new QLabel(QStringLiteral("Baris %1").arg(i)));
    return page;
}

QScrollArea* scroller(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

struct ChooserWheelTest : ::testing::Test {
    void show(QWidget* content)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

TEST_F(ChooserWheelTest, ADropDownJustChosenOnAScrollingPageKeepsItsChoiceAndThePageScrolls)
{
    // The drop-down inside the page's scroll area, and one above a screen's list.
    for (const bool aboveTheList : {false, true}) {
        SCOPED_TRACE(aboveTheList ? "above a screen's list" : "inside a scroll area");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        toolkit::DropDown* chooser = guardianChooser();
        QScrollArea* page = nullptr;
        if (aboveTheList) {
            auto* screen = new toolkit::Scaffold;
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->addWidget(chooser);
            page = scroller(tallColumn(new QLabel(QStringLiteral("Kartu"))));
            column->addWidget(page, 1);
            screen->setBody(body);
            screen->setScrollTarget(page);
            layout->addWidget(screen);
        } else {
            page = scroller(tallColumn(chooser));
            layout->addWidget(page);
        }
        host.resize(400, 300);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(chooser));

        ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(chooser, QStringLiteral("Ayah")));
        ASSERT_EQ(chooser->currentText(), "Ayah");
        ASSERT_TRUE(ts::waitUntil([&] { return chooser->comboBox()->hasFocus(); }))
            << "the focus stays in the drop-down after the choice";
        QScrollBar* bar = page->verticalScrollBar();
        const int before = bar->value();
        ASSERT_LT(before, bar->maximum());
        ASSERT_NO_FATAL_FAILURE(ts::turnWheel(chooser->comboBox(), -1));
        EXPECT_EQ(chooser->currentText(), "Ayah") << "the wheel changed the choice";
        EXPECT_GT(bar->value(), before) << "the page did not scroll";
        if (aboveTheList) {
            // It stays over the drop-down (the list moved, not the header): turned back, the same.
            const int down = bar->value();
            ASSERT_NO_FATAL_FAILURE(ts::turnWheel(chooser->comboBox(), 1));
            EXPECT_EQ(chooser->currentText(), "Ayah");
            EXPECT_LT(bar->value(), down);
        }
    }
}

TEST_F(ChooserWheelTest, ASpinBoxOnAScrollingPageLeavesTheWheelToThePage)
{
    auto* box = new QSpinBox;
    box->setRange(0, 59);
    box->setValue(30);
    toolkit::passWheelToPage(box);
    QScrollArea* page = scroller(tallColumn(box));
    ASSERT_NO_FATAL_FAILURE(show(page));
    ASSERT_NO_FATAL_FAILURE(ts::scrollIntoView(box));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_TRUE(ts::waitUntil([&] { return box->hasFocus(); }));
    const int before = page->verticalScrollBar()->value();
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(box, -1));
    EXPECT_EQ(box->value(), 30);
    EXPECT_GT(page->verticalScrollBar()->value(), before);
}

TEST_F(ChooserWheelTest, WhereNothingScrollsTheWheelTurnsOnlyAFocusedChooser)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    toolkit::DropDown* chooser = guardianChooser();
    chooser->setCurrentIndex(0);
    auto* other = new QSpinBox;
    layout->addWidget(chooser);
    layout->addWidget(other);
    ASSERT_NO_FATAL_FAILURE(show(column));
    other->setFocus();
    ASSERT_TRUE(ts::waitUntil([&] { return other->hasFocus(); }));
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(chooser->comboBox(), -1));
    EXPECT_EQ(chooser->currentText(), "Ayah") << "unfocused, it keeps its value";
    ASSERT_NO_FATAL_FAILURE(ts::chooseEntry(chooser, QStringLiteral("Ibu")));
    ASSERT_TRUE(ts::waitUntil([&] { return chooser->comboBox()->hasFocus(); }));
    ASSERT_NO_FATAL_FAILURE(ts::turnWheel(chooser->comboBox(), -1));
    EXPECT_EQ(chooser->currentText(), "Wali") << "focused where nothing scrolls, the wheel turns it";
}

} // namespace
