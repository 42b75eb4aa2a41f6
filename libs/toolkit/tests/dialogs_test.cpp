#include "toolkit/dialogs.h"
#include "toolkit/widgets/overflow_bar.h"

#include "support/async.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

using testing_support::settle;
namespace ts = testing_support;

namespace {

struct NameDialog : QDialog {
    NameDialog()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Nama kelas")));
        edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("name"));
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    QLineEdit* edit;
};

// A window with a button under any dialog, to see whether input reaches it.
struct DialogTest : ::testing::Test {
    void SetUp() override
    {
        window.resize(800, 600);
        button = new QPushButton(QStringLiteral("Under"), &window);
        button->setGeometry(10, 10, 120, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    QWidget window;
    QPushButton* button;
    int clicks = 0;
};

QCoro::Task<QString> askName(QWidget* context)
{
    auto* dialog = new NameDialog;
    const int result = co_await toolkit::showDialog(context, dialog);
    // The dialog is still there right after the wait, so its fields can be read.
    co_return result == QDialog::Accepted ? dialog->edit->text() : QStringLiteral("<batal>");
}

TEST_F(DialogTest, AwaitedDialogReturnsItsResultAndBlocksInputBeneath)
{
    auto answer = askName(button);
    QDialog* dialog = toolkit::topDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(window.isAncestorOf(dialog)) << "drawn inside the window";

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "the barrier blocks the screen under it";
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("name")), QStringLiteral("7A"));
    testing_support::saveGrab(&window, QStringLiteral("toolkit_dialog"));
    dialog->accept();
    EXPECT_EQ(ts::waitFor(std::move(answer)), "7A");

    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(toolkit::topDialog(&window), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "input reaches the screen again once the dialog closed";
}

TEST_F(DialogTest, BarrierPressDismissesOnlyWhenAllowed)
{
    auto* locked = new NameDialog;
    auto lockedResult = toolkit::showDialog(&window, locked, {.barrierDismissible = false});
    QWidget* barrier = locked->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(lockedResult.isFinished()) << "a press outside leaves a locked dialog open";

    auto* open = new NameDialog;
    auto openResult = toolkit::showDialog(&window, open);
    EXPECT_EQ(toolkit::topDialog(&window), open) << "the newer dialog is on top";
    QTest::mouseClick(open->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    ASSERT_TRUE(openResult.isFinished());
    EXPECT_EQ(openResult.result(), QDialog::Rejected);
    EXPECT_EQ(toolkit::topDialog(&window), locked);

    QTest::keyClick(locked->findChild<QLineEdit*>(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(lockedResult.isFinished()) << "Escape still closes it";
    EXPECT_EQ(lockedResult.result(), QDialog::Rejected);
}

TEST_F(DialogTest, BottomSheetSitsOnTheBottomEdge)
{
    auto* sheet = new NameDialog;
    auto result = toolkit::showBottomSheet(&window, sheet);
    EXPECT_EQ(sheet->geometry().bottom(), window.rect().bottom());
    EXPECT_LE(sheet->width(), 640);
    sheet->done(5);
    settle();
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), 5);
}

// A sheet that asks for a least height is at least that tall, up to nine tenths of its window.
TEST_F(DialogTest, BottomSheetKeepsItsOwnLeastHeight)
{
    auto* sheet = new NameDialog;
    sheet->setMinimumHeight(420);
    auto result = toolkit::showBottomSheet(&window, sheet);
    for (const int height : {760, 400}) {
        SCOPED_TRACE(height);
        window.resize(800, height);
        ASSERT_TRUE(ts::waitUntil([&] { return window.height() == height; }));
        settle();
        EXPECT_EQ(sheet->height(), std::min(420, height * 9 / 10));
        EXPECT_EQ(sheet->geometry().bottom(), window.rect().bottom());
    }
    sheet->done(0);
    settle();
    ASSERT_TRUE(result.isFinished());
}

// A sheet with an extent opens at its share of the window and follows a drag on its handle within
// its limits, and keeps its share when the window changes its height; a press on the field drags
// nothing.
TEST_F(DialogTest, DraggedSheetStaysBetweenItsLimits)
{
    auto* sheet = new NameDialog;
    auto result = toolkit::showBottomSheet(
        &window, sheet, {.sheetExtent = toolkit::SheetExtent{.initial = 0.7, .minimum = 0.4, .maximum = 0.9}});
    settle();
    EXPECT_EQ(sheet->height(), 420);
    EXPECT_EQ(sheet->geometry().bottom(), window.rect().bottom());
    // A plain child like a sheet's drag handle, which leaves presses to the sheet.
    auto* handle = new QWidget(sheet);
    handle->setGeometry(180, 2, 40, 6);
    handle->show();
    const struct {
        const char* what;
        int dragBy; // pixels down
        int height;
    } drags[] = {
        {"up a little", -60, 480},
        {"up past the top limit", -400, 540},
        {"down a little", 120, 420},
        {"down past the bottom limit", 500, 240},
    };
    for (const auto& d : drags) {
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The handle moves with the sheet; the steps are taken from where the press began.
        const QPoint origin = handle->mapToGlobal(start);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(handle, handle->mapFromGlobal(origin + QPoint(0, d.dragBy * step / 3)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(origin + QPoint(0, d.dragBy)));
        settle();
        EXPECT_EQ(sheet->height(), d.height) << d.what;
        EXPECT_EQ(sheet->geometry().bottom(), window.rect().bottom()) << d.what;
    }
    QTest::mousePress(sheet->edit, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(sheet->edit, QPoint(5, -200));
    QTest::mouseRelease(sheet->edit, Qt::LeftButton, {}, QPoint(5, -200));
    settle();
    EXPECT_EQ(sheet->height(), 240);
    window.resize(800, 1000);
    settle();
    EXPECT_EQ(sheet->height(), 400) << "the share is kept";
    sheet->reject();
    settle();
    ASSERT_TRUE(result.isFinished());
}

// Four actions whose row is wider than a phone-sized window leaves a dialog: stacked there, each
// whole and at the end edge, the dialog tall enough for them; side by side in a wide window.
TEST_F(DialogTest, ActionsStackWhenTheirRowDoesNotFit)
{
    struct ActionsDialog : QDialog {
        ActionsDialog()
        {
            auto* layout = new QVBoxLayout(this);
            layout->addWidget(new QLabel(QStringLiteral("Pilih tindakan untuk dokumen ini.")));
            auto* bar = new toolkit::OverflowBar;
            for (const char* label : {"Pratinjau", "Bagikan", "Simpan", "Simpan dan Buka"}) {
                auto* button = new QPushButton(QString::fromLatin1(label));
                button->setMinimumWidth(100);
                buttons << button;
                bar->addWidget(button);
            }
            layout->addLayout(bar);
        }
        QList<QPushButton*> buttons;
    };
    for (const int width : {420, 900}) {
        SCOPED_TRACE(width);
        window.resize(width, 860);
        auto* dialog = new ActionsDialog;
        auto result = toolkit::showDialog(&window, dialog);
        settle();
        const bool stacked = width == 420;
        for (int i = 0; i < dialog->buttons.size(); ++i) {
            QPushButton* button = dialog->buttons[i];
            EXPECT_GE(button->width(), button->sizeHint().width()) << i;
            EXPECT_TRUE(dialog->rect().contains(button->geometry())) << i;
            if (i > 0 && stacked)
                EXPECT_GT(button->y(), dialog->buttons[i - 1]->geometry().bottom()) << i;
            if (i > 0 && !stacked)
                EXPECT_EQ(button->y(), dialog->buttons[i - 1]->y()) << i;
        }
        // Each button ends at the same edge when stacked; the last one ends the row otherwise.
        EXPECT_EQ(dialog->buttons.first()->geometry().right() == dialog->buttons.last()->geometry().right(), stacked);
        dialog->done(0);
        settle();
        ASSERT_TRUE(result.isFinished());
    }
}

// A dialog that asks for a least width (a form's 380 px) gives up the margins beside it before its
// own width, stays inside a window narrower than that, as wide as the window, and has its own least
// width again once the window is wide enough; its field keeps the dialog's width less its margins
// at every size.
TEST_F(DialogTest, ADialogWiderThanItsWindowTakesTheRoomThereIs)
{
    auto* dialog = new NameDialog;
    dialog->setMinimumWidth(380);
    auto result = toolkit::showDialog(&window, dialog);
    for (const int width : {400, 800, 340, 1366}) {
        SCOPED_TRACE(width);
        window.resize(width, 760);
        ASSERT_TRUE(ts::waitUntil([&] { return window.width() == width; }));
        settle();
        const QRect placed(dialog->mapTo(&window, QPoint()), dialog->size());
        EXPECT_TRUE(window.rect().contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width();
        EXPECT_EQ(placed.width(), std::min(380, width)) << "up to the window's edge";
        EXPECT_NEAR(placed.center().x(), window.rect().center().x(), 1);
        EXPECT_EQ(dialog->edit->width(), dialog->contentsRect().width() - dialog->layout()->contentsMargins().left()
                                             - dialog->layout()->contentsMargins().right());
    }
    dialog->done(0);
    settle();
    ASSERT_TRUE(result.isFinished());
}

} // namespace
