#include "toolkit/notice_host.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/floating_action_button.h"

#include "support/async.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testing_support::settle;
using testing_support::waitUntil;

namespace {

QLabel* label(const QString& text)
{
    auto* l = new QLabel(text);
    l->setMinimumHeight(48);
    return l;
}

struct NoticeTest : ::testing::Test {
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }
    QWidget window;
};

TEST_F(NoticeTest, NewNoticeReplacesTheShownOneAndEachLeavesAfterItsTime)
{
    QPointer<QWidget> first = label(QStringLiteral("Data tersimpan"));
    toolkit::NoticeHost::show(&window, first, 2000, {"Data tersimpan", "success"});
    QPointer<QWidget> second = label(QStringLiteral("Gagal: Exception: x"));
    toolkit::NoticeHost::show(&window, second, 150, {"Gagal: Exception: x", "error"});
    EXPECT_FALSE(first && first->isVisible()) << "the first notice is hidden at once";
    EXPECT_EQ(toolkit::NoticeHost::current(&window), second);

    const QRect g = second->geometry();
    EXPECT_EQ(g.bottom(), window.rect().bottom() - toolkit::NoticeHost::kMargin) << "floats above the bottom edge";
    EXPECT_EQ(g.left(), toolkit::NoticeHost::kMargin);

    EXPECT_TRUE(waitUntil([&] { return second.isNull(); }, 3000)) << "it leaves by itself";
    EXPECT_EQ(toolkit::NoticeHost::current(&window), nullptr);
}

TEST_F(NoticeTest, NoticesShowAboveADialogsDimming)
{
    // A notice about the dialog's input (shown while it stays open), and one shown before a dialog
    // opens: both are drawn above the dimming, not under it.
    // Siblings are drawn in the order of the window's children, the last on top.
    const auto drawnLast = [this](QWidget* notice) {
        QWidget* last = nullptr;
        for (QObject* child : window.children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible())
                last = w;
        return last == notice;
    };
    auto first = toolkit::showDialog(&window, new QDialog);
    QPointer<QWidget> notice = label(QStringLiteral("Pilih siswa dan isi catatan"));
    toolkit::NoticeHost::show(&window, notice, 4000, {"Pilih siswa", "warning"});
    EXPECT_TRUE(drawnLast(notice));
    auto second = toolkit::showDialog(&window, new QDialog);
    EXPECT_TRUE(drawnLast(notice));
    toolkit::NoticeHost::hideCurrent(&window);
    toolkit::topDialog(&window)->reject();
    toolkit::topDialog(&window)->reject();
    settle();
    EXPECT_TRUE(first.isFinished() && second.isFinished());
}

TEST_F(NoticeTest, ANoticeOverADialogLetsTheDialogsClicksThrough)
{
    // A bottom sheet's action row lies where the notice floats: a click there reaches the button
    // while a dialog is open, and the notice takes its clicks again once the dialog has closed.
    auto* dialog = new QDialog;
    auto* button = new QPushButton(QStringLiteral("Simpan"));
    (new QVBoxLayout(dialog))->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto shown = toolkit::showDialog(&window, dialog);
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }, 2000));
    QPointer<QWidget> notice = label(QStringLiteral("Pilih siswa"));
    toolkit::NoticeHost::show(&window, notice, 4000, {"Pilih siswa", "warning"});
    notice->setGeometry(QRect(button->mapTo(&window, QPoint(0, 0)), button->size()));
    const QPoint centre = button->mapTo(&window, button->rect().center());
    QWidget* target = window.childAt(centre);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, centre));
    EXPECT_EQ(clicks, 1) << target->metaObject()->className();
    dialog->reject();
    settle();
    EXPECT_TRUE(shown.isFinished());
    EXPECT_FALSE(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
    toolkit::NoticeHost::hideCurrent(&window);
}

TEST_F(NoticeTest, ToastsStackAboveDialogsAndSurviveEarlyClose)
{
    auto dialogResult = toolkit::showDialog(&window, new QDialog);
    QPointer<QWidget> older = label(QStringLiteral("Selamat datang"));
    QPointer<QWidget> newer = label(QStringLiteral("Selamat datang lagi"));
    toolkit::ToastLayer::show(&window, older, 150);
    toolkit::ToastLayer::show(&window, newer, 4000);
    EXPECT_EQ(older->geometry(), newer->geometry()) << "toasts share one place";

    // What is drawn on top at the toast's centre is the newest toast, not the dialog barrier.
    QWidget* atTop = window.childAt(newer->geometry().center());
    EXPECT_TRUE(atTop == newer || newer->isAncestorOf(atTop));
    // A dialog opened after the toast still stays under it.
    toolkit::showDialog(&window, new QDialog);
    atTop = window.childAt(newer->geometry().center());
    EXPECT_TRUE(atTop == newer || newer->isAncestorOf(atTop));

    toolkit::ToastLayer::close(newer);
    toolkit::ToastLayer::close(newer); // closing twice is harmless
    EXPECT_TRUE(waitUntil([&] { return older.isNull() && newer.isNull(); }, 3000));
    EXPECT_TRUE(toolkit::ToastLayer::toasts(&window).isEmpty());
    toolkit::topDialog(&window)->reject();
    toolkit::topDialog(&window)->reject();
    settle();
    EXPECT_TRUE(dialogResult.isFinished());
}

TEST_F(NoticeTest, TheRecordKeepsWhatEachWindowSaidAfterTheNoticeHasLeft)
{
    QWidget other;
    other.resize(300, 200);
    other.show();
    const quint64 from = toolkit::NoticeHost::nextSerial();
    toolkit::NoticeHost::show(&window, label(QStringLiteral("Data tersimpan")), 50, {"Data tersimpan", "success"});
    toolkit::NoticeHost::show(&other, label(QStringLiteral("Lain")), 50, {"Lain", "info"});
    toolkit::NoticeHost::show(&window, label(QStringLiteral("Gagal")), 50, {"Gagal: x", "error"});
    EXPECT_TRUE(waitUntil([&] { return toolkit::NoticeHost::current(&window) == nullptr; }, 3000));

    const QList<toolkit::ShownNotice> said = toolkit::NoticeHost::shownSince(&window, from);
    ASSERT_EQ(said.size(), 2) << "the other window's notice is its own";
    EXPECT_EQ(said[0].text, "Data tersimpan");
    EXPECT_EQ(said[0].kind, "success");
    EXPECT_EQ(said[1].text, "Gagal: x");
    EXPECT_EQ(said[1].kind, "error");
    EXPECT_LT(said[0].serial, said[1].serial);
    EXPECT_LE(said[0].shownAtMs, said[1].shownAtMs);
    EXPECT_EQ(toolkit::NoticeHost::shownSince(&window, said[1].serial + 1).size(), 0);
    EXPECT_EQ(toolkit::NoticeHost::shownSince(&other, from).size(), 1);
    // A child of the window reads the window's record.
    auto* inner = new QWidget(&window);
    EXPECT_EQ(toolkit::NoticeHost::shownSince(inner, from).size(), 2);
}

TEST_F(NoticeTest, ANoticeStandsClearOfFloatingButtonsAndOfTheOpenDialog)
{
    // A floating button at the bottom end: the notice floats above it, not over it.
    auto* fab = new toolkit::FloatingActionButton("add", {}, &window);
    fab->setGeometry(window.width() - 16 - 56, window.height() - 16 - 56, 56, 56);
    fab->show();
    QPointer<QWidget> notice = label(QStringLiteral("Simpan dulu"));
    toolkit::NoticeHost::show(&window, notice, 4000, {"Simpan dulu", "warning"});
    EXPECT_FALSE(notice->geometry().intersects(fab->geometry()))
        << "notice " << notice->geometry().y() << "+" << notice->height() << ", button at " << fab->y();
    EXPECT_LT(notice->geometry().bottom(), fab->y());
    toolkit::NoticeHost::hideCurrent(&window);
    delete fab;

    // A dialog as tall as most of the window: its buttons at the bottom stay uncovered.
    auto* dialog = new QDialog;
    auto* column = new QVBoxLayout(dialog);
    auto* body = new QLabel(QStringLiteral("Formulir"));
    body->setMinimumSize(300, 380);
    column->addWidget(body);
    auto* save = new QPushButton(QStringLiteral("Simpan"));
    column->addWidget(save);
    auto shown = toolkit::showDialog(&window, dialog);
    ASSERT_TRUE(waitUntil([&] { return save->isVisible(); }, 2000));
    notice = label(QStringLiteral("Gagal menyimpan"));
    toolkit::NoticeHost::show(&window, notice, 4000, {"Gagal menyimpan", "error"});
    const QRect panel(dialog->mapTo(&window, QPoint(0, 0)), dialog->size());
    EXPECT_FALSE(notice->geometry().intersects(panel))
        << "notice at " << notice->y() << ", dialog " << panel.y() << "-" << panel.bottom();
    toolkit::NoticeHost::hideCurrent(&window);
    dialog->reject();
    settle();
    EXPECT_TRUE(shown.isFinished());
}

TEST_F(NoticeTest, AToastStandsUnderTheTitleBarOfTheScreen)
{
    auto* bar = new toolkit::AppBar({}, &window);
    bar->setGeometry(0, 0, window.width(), 56);
    bar->show();
    QPointer<QWidget> toast = label(QStringLiteral("Selamat datang"));
    toolkit::ToastLayer::show(&window, toast, 4000);
    EXPECT_GT(toast->y(), bar->geometry().bottom()) << "the menu button stays in reach";
    toolkit::ToastLayer::close(toast);
}

} // namespace
