// Notices (SnackBarHelper) and toasts (AppNotificationService, AppNotificationOverlay).
#include "theme_fixture.h"

#include "support/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/notice_host.h"
#include "widgets/notifications_helper.h"
#include "widgets/snackbar_helper.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using testing_support::settle;
using testing_support::waitUntil;

namespace {

// Notices are shown for `screen`, a child of the window, and looked up through the window. The
// lookups run anew at each call, so after a replacement they give the parts of the new notice, and
// without a notice they give null.
struct NoticeTest : ThemedTest {
    void SetUp() override
    {
        window.resize(480, 640);
        screen = new QWidget(&window);
        // `screen` is in no layout, so it gets its size by hand and has to be placed after the
        // resize. It is created before show(), which makes it visible together with the window.
        screen->setGeometry(window.rect());
        window.show();
        settle();
    }
    QWidget* notice() { return toolkit::NoticeHost::current(&window); }
    QLabel* message() { return notice() ? notice()->findChild<QLabel*>(QStringLiteral("snackBarMessage")) : nullptr; }
    QLabel* icon() { return notice() ? notice()->findChild<QLabel*>(QStringLiteral("snackBarIcon")) : nullptr; }

    QWidget window;
    // Owned by `window` as its child, so it is not deleted here.
    QWidget* screen;
};

// A pixel counts as white within a distance of 10, which leaves out the blended edge pixels of an
// icon. The loops include bottom() and right() because a QRect's edges are its last pixels. The
// area must lie inside the image, as it is not clipped.
int whitePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (colourDistance(image.pixel(x, y), Qt::white) <= 10)
                ++count;
    return count;
}

// Shows the four kinds one after another in the same window. Each one is read right after the
// call, without a wait, so the notice must be built, placed and filled by the time the helper
// returns.
TEST_F(NoticeTest, EachKindHasItsColourAndIconAboveTheBottomEdge)
{
    struct Case {
        void (*show)(QWidget*, const QString&);
        const char* kind;
        QColor colour;
    };
    const Case cases[] = {
        {SnackBarHelper::error, "error", QColor(0xC6, 0x28, 0x28)},
        {SnackBarHelper::success, "success", QColor(0x2E, 0x7D, 0x32)},
        {SnackBarHelper::warning, "warning", QColor(0xE6, 0x51, 0x00)},
        {SnackBarHelper::info, "info", QColor(0x15, 0x65, 0xC0)},
    };
    std::vector<QImage> icons;
    for (const Case& c : cases) {
        c.show(screen, QStringLiteral("Data tersimpan"));
        ASSERT_NE(notice(), nullptr) << c.kind;
        EXPECT_EQ(notice()->property("kind").toString(), c.kind);
        EXPECT_EQ(message()->text(), "Data tersimpan");
        const QRect bar = notice()->geometry();
        // With a window 640 high the last row is 639, so the bar's last row must be 623. In the
        // same way its columns run from 16 to 463 in a window 480 wide.
        EXPECT_EQ(bar.bottom(), window.height() - 1 - 16) << "floats 16 above the bottom edge";
        EXPECT_EQ(bar.left(), 16);
        EXPECT_EQ(bar.right(), window.width() - 1 - 16);
        const QImage image = grabImage(&window);
        // Four pixels inside the right edge, at half height, the bar shows its plain ground, so
        // the colour is compared exactly.
        EXPECT_EQ(QColor(image.pixel(bar.right() - 4, bar.center().y())), c.colour) << c.kind;
        EXPECT_LE(colourDistance(image.pixel(bar.topLeft()), QColor(0xF0, 0xF2, 0xF5)), 3) << "rounded corners";
        // Corners of radius 10: along the diagonal the pixel 2 in from the corner lies outside the
        // arc, the one 3 in lies inside it (a radius of 12 or 8 puts one of them on the wrong side).
        EXPECT_LE(colourDistance(image.pixel(bar.topLeft() + QPoint(2, 2)), QColor(0xF0, 0xF2, 0xF5)), 40) << c.kind;
        // Measured from pixel centres, with the arc's centre 10 in from both edges: pixel 2 is 7.5
        // * 1.41 = 10.6 away and outside, pixel 3 is 6.5 * 1.41 = 9.2 away and inside. With radius
        // 12 pixel 3 would be 12.02 away, just outside; with radius 8 pixel 2 would be 7.8 away,
        // inside. The tolerance of 40 leaves room for smoothed edges.
        EXPECT_LE(colourDistance(image.pixel(bar.topLeft() + QPoint(3, 3)), c.colour), 40) << c.kind;
        EXPECT_LE(colourDistance(image.pixel(bar.bottomRight() - QPoint(2, 2)), QColor(0xF0, 0xF2, 0xF5)), 40);
        EXPECT_LE(colourDistance(image.pixel(bar.bottomRight() - QPoint(3, 3)), c.colour), 40);
        // 12-pixel medium-weight text in the bundled Roboto.
        const QFontInfo text(message()->font());
        // QFontInfo tells which font is really used, not which one was asked for, so a missing
        // Roboto that was replaced by another family would fail here.
        EXPECT_EQ(text.pixelSize(), 12);
        EXPECT_EQ(text.weight(), QFont::Medium);
        EXPECT_EQ(text.family(), "Roboto");
        // The icon's geometry is relative to its parent; moving it by the bar's corner gives
        // window coordinates, which are those of the image. This holds while the icon is a direct
        // child of the bar.
        const QRect iconArea = icon()->geometry().translated(bar.topLeft());
        EXPECT_EQ(iconArea.size(), QSize(16, 16));
        // The area has 16 * 16 = 256 pixels, so more than 40 of them, about a sixth, must be
        // white. An icon that failed to load would leave none.
        EXPECT_GT(whitePixels(image, iconArea), 40) << "a white icon: " << c.kind;
        EXPECT_EQ(message()->palette().color(QPalette::WindowText), QColor(Qt::white));
        icons.push_back(image.copy(iconArea));
    }
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_NE(icons[i], icons[j]) << cases[i].kind << " and " << cases[j].kind << " have different icons";
}

TEST_F(NoticeTest, ANewNoticeReplacesTheShownOneAndGetsItsFullTime)
{
    SnackBarHelper::success(screen, QStringLiteral("Pertama"));
    // A QPointer turns null when its widget is deleted, so the later check works whether the
    // replaced notice is merely hidden or already gone.
    QPointer<QWidget> first = notice();
    settle(1000); // half of the first one's two seconds pass
    SnackBarHelper::error(screen, QStringLiteral("Kedua"));
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    QPointer<QWidget> second = notice();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first && first->isVisible()) << "the first is hidden at once";
    EXPECT_EQ(message()->text(), "Kedua");
    // The second, a failure, stays its own four seconds, past the end of the first one's: timers
    // never end early, so a second that went with the first would have lived about one second.
    qint64 secondLived = -1;
    // The time is taken at the moment of destruction, not when the wait next looks. The lambda
    // refers to locals of this test, so the notice has to be gone before they are. If it is never
    // destroyed, the value stays -1 and the check against 3700 fails too.
    QObject::connect(second, &QObject::destroyed, [&] { secondLived = sinceSecond.elapsed(); });
    EXPECT_TRUE(waitUntil([&] { return second.isNull(); }, 10000)) << "it leaves by itself";
    EXPECT_GE(secondLived, 3700);
    EXPECT_EQ(notice(), nullptr);
}

// Reads the duration recorded for each notice instead of waiting it out, so cases that add up to
// about half a minute take no such time.
TEST_F(NoticeTest, ANoticeStaysLongEnoughToReadItsWordsAndAFailureAtLeastFourSeconds)
{
    const QString twoLines = QStringLiteral("Gagal menyimpan: Data yang sama sudah tersimpan. Periksa kembali tanggal"
                                            " dan kelas yang dipilih sebelum menyimpan lagi.");
    struct Case {
        void (*show)(QWidget*, const QString&);
        QString message;
        int least;
        int most;
    };
    // Where both bounds are equal the duration must be exact. "Gagal" is a single short word and
    // gets the 4000 of a failure, not the 2000 or so that "Tersimpan" gets as a success. The text
    // that earns 9000 to 9500 once gets 12000 when repeated four times, so there is an upper
    // limit.
    const Case cases[] = {
        {SnackBarHelper::success, QStringLiteral("Tersimpan"), 2000, 2500},
        {SnackBarHelper::info, QStringLiteral("Presensi 30 siswa tersimpan"), 3200, 3500},
        {SnackBarHelper::error, QStringLiteral("Gagal"), 4000, 4000},
        {SnackBarHelper::error, twoLines, 9000, 9500},
        {SnackBarHelper::warning, twoLines.repeated(4), 12000, 12000},
    };
    for (const Case& c : cases) {
        // Taken before the notice is shown, so that shownSince leaves out the earlier cases. The
        // size check below then also proves that one call records one notice.
        const quint64 from = toolkit::NoticeHost::nextSerial();
        c.show(screen, c.message);
        const QList<toolkit::ShownNotice> said = toolkit::NoticeHost::shownSince(&window, from);
        ASSERT_EQ(said.size(), 1);
        EXPECT_EQ(said.first().text, c.message);
        EXPECT_GE(said.first().durationMs, c.least) << c.message.size() << " characters";
        EXPECT_LE(said.first().durationMs, c.most) << c.message.size() << " characters";
    }
    // A caller's longer time is kept.
    const quint64 from = toolkit::NoticeHost::nextSerial();
    // The given 6000 lies above the four-second minimum of a failure, so the record must hold
    // exactly that number.
    SnackBarHelper::error(screen, QStringLiteral("Jumlah harus angka positif"), 6000);
    EXPECT_EQ(toolkit::NoticeHost::shownSince(&window, from).first().durationMs, 6000);
    toolkit::NoticeHost::hideCurrent(&window);
}

TEST_F(NoticeTest, EmptyMessageStillShowsTheBarAndItsIcon)
{
    SnackBarHelper::warning(screen, QString());
    ASSERT_NE(notice(), nullptr);
    const QRect bar = notice()->geometry();
    // The 16 is the icon's height and 12 the space above and below it, together 40. With no words
    // to give the bar a height, the icon alone must keep it from collapsing.
    EXPECT_GE(bar.height(), 16 + 2 * 12);
    const QImage image = grabImage(&window);
    // The centre would normally lie among the words; with an empty message it must show the plain
    // ground.
    EXPECT_EQ(QColor(image.pixel(bar.center())), QColor(0xE6, 0x51, 0x00));
    EXPECT_GT(whitePixels(image, icon()->geometry().translated(bar.topLeft())), 30);
}

TEST_F(NoticeTest, LongMessageWrapsWithTheIconCentredAtTheLeft)
{
    SnackBarHelper::info(screen, QStringLiteral("Short"));
    // The height is kept as a number because the next notice replaces this one, and its widget
    // must not be asked afterwards.
    const int oneLine = notice()->height();
    const QString text =
        QStringLiteral("Gagal memuat riwayat: koneksi ke server terputus sebelum jawaban diterima dari server "
                       "sekolah, periksa jaringan internet Anda lalu coba lagi dalam beberapa saat");
    SnackBarHelper::info(screen, text);
    QLabel* label = message();
    EXPECT_EQ(label->text(), text);
    EXPECT_GE(notice()->height(), oneLine + label->fontMetrics().height()) << "it wraps onto further lines";
    // 480 - 32 = 448, the width left with 16 pixels free at each side.
    EXPECT_LE(notice()->width(), window.width() - 32) << "it wraps instead of widening";
    // Both in the bar's coordinates: the text may sit in the bar's own scrolling box.
    const QRect iconBox(icon()->mapTo(notice(), QPoint(0, 0)), icon()->size());
    const QRect textBox(label->mapTo(notice(), QPoint(0, 0)), label->size());
    EXPECT_LT(iconBox.right(), textBox.left()) << "the icon at the left";
    // A box of even height has no middle row, so two centred boxes can differ by one pixel through
    // rounding.
    EXPECT_LE(std::abs(iconBox.center().y() - textBox.center().y()), 1) << "centred on the text's height";
}

// The overlay wraps `content` and fills the window, as the layout has no margins. Toasts are
// posted through AppNotificationService without naming a window; the overlay picks them up, and
// toasts() lists them with the oldest first.
struct ToastTest : ThemedTest {
    void SetUp() override
    {
        window.resize(480, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        content = new QWidget;
        overlay = new AppNotificationOverlay(content);
        layout->addWidget(overlay);
        window.show();
        settle();
    }
    // value() gives null for an index outside the list, so a missing toast turns into a null
    // pointer instead of an invalid access.
    QWidget* toast(int i) const { return overlay->toasts().value(i); }
    // childAt finds the innermost visible child at the point, perhaps a label inside a toast, so
    // the loop climbs until it meets the toast itself. The result is null where something else,
    // such as a dialog, lies on top.
    QWidget* drawnAt(QPoint p) const
    {
        QWidget* w = window.childAt(p);
        while (w && w->objectName() != QStringLiteral("appToast"))
            w = w->parentWidget();
        return w;
    }

    QWidget window;
    QWidget* content;
    AppNotificationOverlay* overlay;
};

TEST_F(ToastTest, PostedToastArrivesInALaterTurnOfTheEventLoop)
{
    EXPECT_EQ(toString(AppNotificationType::success), "AppNotificationType.success");
    // The message is the first argument and the title the second: the checks below find "Selamat
    // datang" in toastTitle and "Login berhasil" in toastMessage.
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    EXPECT_TRUE(overlay->toasts().isEmpty()) << "not while the posting code still runs";
    settle();
    ASSERT_EQ(overlay->toasts().size(), 1);
    QWidget* t = toast(0);
    EXPECT_EQ(t->findChild<QLabel*>(QStringLiteral("toastTitle"))->text(), "Selamat datang");
    EXPECT_EQ(t->findChild<QLabel*>(QStringLiteral("toastMessage"))->text(), "Login berhasil");
    EXPECT_LE(t->geometry().top(), 12) << "at the top of the window";
    // 480 - 24 = 456, which leaves at most 12 pixels free at each side if the toast is centred.
    EXPECT_GE(t->width(), window.width() - 24) << "nearly as wide as the window";
    const QImage image = grabImage(&window);
    // Half the width across and 12 down must hit bare ground above the text, because the colour is
    // then compared exactly.
    const QPoint inside = t->geometry().topLeft() + QPoint(t->width() / 2, 12);
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(t->findChild<QLabel*>(QStringLiteral("toastTitle"))->font().weight(), QFont::Bold);
}

TEST_F(ToastTest, ToastPostedWhileNobodyListensIsLost)
{
    // Deleting the overlay also takes it out of the window's layout. The member still holds the
    // old address afterwards, so this test must not use `overlay` or toast() again; it goes on
    // with `late`.
    delete overlay;
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    auto* late = new AppNotificationOverlay(new QWidget);
    window.layout()->addWidget(late);
    testing_support::runPosted();
    settle(20); // the toast posted before it listened does not come late
    EXPECT_TRUE(late->toasts().isEmpty());
    // Asked of the window as well as of the new overlay, so that a toast shown without being
    // listed would be noticed too.
    EXPECT_TRUE(toolkit::ToastLayer::toasts(&window).isEmpty());
}

// Each round posts a fresh toast and closes it in another way. A round leaves no toast behind,
// which the size check at the start of the next one relies on.
TEST_F(ToastTest, TapCloseButtonAndUpwardSwipeEachCloseAtOnce)
{
    enum class Gesture { Tap, CloseButton, SwipeUp };
    for (Gesture gesture : {Gesture::Tap, Gesture::CloseButton, Gesture::SwipeUp}) {
        AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
        settle();
        ASSERT_EQ(overlay->toasts().size(), 1);
        QPointer<QWidget> t = toast(0);
        const QPoint middle(t->width() / 3, t->height() / 2);
        switch (gesture) {
        case Gesture::Tap:
            QTest::mouseClick(t, Qt::LeftButton, {}, middle);
            break;
        case Gesture::CloseButton:
            QTest::mouseClick(t->findChild<QToolButton*>(QStringLiteral("toastClose")), Qt::LeftButton);
            break;
        case Gesture::SwipeUp:
            // No release is sent: the press and a move of 30 pixels upwards must be enough to
            // close the toast while the button is still down.
            QTest::mousePress(t, Qt::LeftButton, {}, middle);
            QTest::mouseMove(t, middle - QPoint(0, 30));
            break;
        }
        // Closing has two steps. The toast leaves both lists at once, while its widget may live a
        // little longer, which is why its deletion is waited for separately.
        EXPECT_TRUE(overlay->toasts().isEmpty()) << int(gesture);
        EXPECT_TRUE(toolkit::ToastLayer::toasts(&window).isEmpty()) << int(gesture);
        EXPECT_TRUE(waitUntil([&] { return t.isNull(); })) << int(gesture);
    }
}

// Two toasts overlap in time, the second posted at least 1.5 seconds after the first. Recording
// when each is destroyed shows that each runs on its own timer and that neither resets nor ends
// the other.
TEST_F(ToastTest, StackedToastsNewestOnTopEachLeavingOnItsOwnSchedule)
{
    QElapsedTimer clock;
    clock.start();
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    settle();
    QPointer<QWidget> older = toast(0);
    ASSERT_NE(older, nullptr);
    qint64 olderGone = -1;
    QObject::connect(older, &QObject::destroyed, [&] { olderGone = clock.elapsed(); });
    settle(1500); // a part of the older one's four seconds pass
    const qint64 newerPosted = clock.elapsed();
    AppNotificationService::success(QStringLiteral("Login berhasil lagi"), QStringLiteral("Selamat datang"));
    settle();
    ASSERT_EQ(overlay->toasts().size(), 2);
    // The newer toast comes last in the list although it is drawn on top.
    QPointer<QWidget> newer = toast(1);
    qint64 newerGone = -1;
    QObject::connect(newer, &QObject::destroyed, [&] { newerGone = clock.elapsed(); });
    EXPECT_EQ(older->geometry(), newer->geometry()) << "at the same place";
    EXPECT_EQ(drawnAt(newer->geometry().center()), newer) << "the newer on top";

    // The older one goes when its own four seconds end, the newer stays until its own (timers
    // never end early: a newer one that went with the older would have lived two and a half).
    ASSERT_TRUE(waitUntil([&] { return older.isNull(); }, 8000));
    // On a slow machine the newer toast may be gone as well by the time the wait returns, so the
    // list is compared only while it lives.
    if (newer)
        EXPECT_EQ(overlay->toasts(), QList<QWidget*>({newer.data()}));
    ASSERT_TRUE(waitUntil([&] { return newer.isNull(); }, 8000));
    EXPECT_GE(olderGone, 3500);
    EXPECT_GE(newerGone - newerPosted, 3500);
    EXPECT_LE(olderGone, newerGone);
    EXPECT_TRUE(overlay->toasts().isEmpty());
}

TEST_F(ToastTest, ClosedToastDoesNotComeBackWhenItsTimeRunsOut)
{
    // Started before the toast is posted, so 4500 on this clock is past the end of the toast's
    // four seconds, counted from about the same moment.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    settle();
    QPointer<QWidget> t = toast(0);
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(20, t->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return t.isNull(); }));
    // A second toast shows while the first one's four seconds end; nothing of the first returns.
    settle(2500); // a part of the first one's time passes
    // Posted about 2.5 seconds in, so it lasts until about 6.5 and is still up while the watch
    // below runs to 4.5. Its title differs from the first one's, which is how the two are told
    // apart.
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Kedua"));
    settle();
    ASSERT_EQ(overlay->toasts().size(), 1);
    // What shows until past the first one's end: the second only, and never more than one.
    QStringList seen;
    int most = 0;
    // The wait serves as a sampler: each time the condition is tried it notes the titles on show
    // and the largest number of toasts, and it ends once the clock passes 4500. A toast that came
    // back briefly would stay in `seen`.
    waitUntil(
        [&] {
            for (QWidget* shown : overlay->toasts()) {
                const QString title = shown->findChild<QLabel*>(QStringLiteral("toastTitle"))->text();
                if (!seen.contains(title))
                    seen << title;
            }
            most = std::max<int>(most, toolkit::ToastLayer::toasts(&window).size());
            return sinceFirst.elapsed() > 4500;
        },
        10000);
    EXPECT_EQ(seen, QStringList{"Kedua"});
    EXPECT_EQ(most, 1);
}

TEST_F(ToastTest, ToastPostedWhileADialogIsOpenIsDrawnAboveIt)
{
    auto* dialog = new QDialog;
    dialog->setMinimumSize(440, 300);
    auto result = toolkit::showDialog(content, dialog);
    settle();
    AppNotificationService::success(QStringLiteral("Login berhasil"), QStringLiteral("Selamat datang"));
    settle();
    ASSERT_EQ(overlay->toasts().size(), 1);
    QWidget* t = toast(0);
    // Where toast and dialog (and its barrier) overlap, the toast is what is drawn and pressed.
    const QPoint probe(t->geometry().center().x(), t->geometry().bottom() - 14);
    EXPECT_EQ(drawnAt(probe), t);
    const QImage image = grabImage(&window);
    EXPECT_EQ(QColor(image.pixel(t->geometry().center().x(), t->geometry().top() + 12)), QColor(0x2E, 0x7D, 0x32))
        << "not dimmed by the barrier";
    // The press goes to whatever widget lies on top at that point, as a real one would. Sending it
    // to `t` directly would pass even with the barrier in front.
    QTest::mouseClick(window.childAt(probe), Qt::LeftButton);
    EXPECT_TRUE(overlay->toasts().isEmpty()) << "the dialog's barrier does not swallow the tap";
    EXPECT_FALSE(result.isFinished()) << "and the dialog stays open";
    // Ends the dialog while the window and the overlay still exist; settle() then lets its closing
    // run.
    dialog->reject();
    settle();
}

} // namespace
