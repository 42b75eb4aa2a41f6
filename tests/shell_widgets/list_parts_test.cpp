// The parts list screens are made of: the list body's five states and its lazy cards, the load
// cycle's guards, the record card, the form dialog, the coloured label and the list whose rows move
// by a handle, each on its own; and the write-while-open path of a form of another shape.
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/reorderable_list.h"
#include "widgets/styled_label.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/material_colors.h"
#include "toolkit/notice_host.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"

#include "support/async.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using testing_support::settle;
using testing_support::waitUntil;

namespace {

// Sets up fonts and theme once per process: the initialiser of the static runs on the first call
// and later calls skip it. Tests can therefore call it in any order, and the checks of pixel sizes
// and colours depend on it.
void applyListTheme()
{
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

// A card of a fixed height that counts how many cards exist.
struct CardCount {
    // Only ever grows, while alive falls again with each deleted card. A rise in made shows that
    // cards were built anew, even when alive stays the same.
    int made = 0;
    int alive = 0;
};

// The fixed height makes the layout predictable: at 60 px a view of 600 px holds about ten cards.
QWidget* countedCard(int index, std::shared_ptr<CardCount> count, int height = 60)
{
    auto* card = new QLabel(QStringLiteral("Kartu %1").arg(index));
    card->setObjectName(QStringLiteral("testCard"));
    card->setFixedHeight(height);
    ++count->made;
    ++count->alive;
    // The lambda keeps its own share of the counter, so a card deleted late, for example with its
    // window, still has a valid one to count down.
    QObject::connect(card, &QObject::destroyed, [count] { --count->alive; });
    return card;
}

// Relies on the list's layout being a QStackedLayout. The cast is unchecked, so a list built on
// another layout needs a change here too.
QWidget* currentPage(CardList& list) { return static_cast<QStackedLayout*>(list.layout())->currentWidget(); }

// The window owns the list as its child and deletes it when the struct goes out of scope.
struct ListWindow {
    QWidget window;
    CardList* list;
    explicit ListWindow(QWidget* empty = new QLabel(QStringLiteral("Kosong")))
    {
        applyListTheme();
        list = new CardList(empty, QStringLiteral("testList"), &window);
        window.resize(400, 600);
        // The window has no layout, so the list gets its size directly. The 600 px are the base of
        // the card counts in the tests below.
        list->resize(400, 600);
        window.show();
        settle();
    }
};

// A read that ends when the test says so, with a value or a failure.
class Gate : public QObject {
    Q_OBJECT
public:
    // Suspends until opened is emitted, then returns the value or, with a non-empty failure,
    // throws it behind the usual load prefix. Several waits can be pending at once, and one signal
    // ends them all with the same value.
    QCoro::Task<int> wait()
    {
        const auto [value, failure] = co_await qCoro(this, &Gate::opened);
        if (!failure.isEmpty())
            throw AppException(QStringLiteral("Gagal memuat data: "), failure);
        co_return value;
    }
    // The value is not stored: an open() that comes before the load has reached wait() is lost.
    // The tests must start a load first and open the gate after it.
    void open(int value, const QString& failure = {}) { emit opened(value, failure); }

signals:
    void opened(int value, QString failure);
};

} // namespace

// Walks one list through Loading, Error, Empty, Cards and NoMatch. The steps build on each other,
// since filter, retry and records set earlier stay in place.
TEST(CardListTest, ShowsEachStateAndRetries)
{
    ListWindow w;
    EXPECT_EQ(w.list->state(), CardList::State::Loading);
    w.list->setFilter([](int) { return true; });
    EXPECT_EQ(w.list->state(), CardList::State::Loading) << "a filter waits for the records";

    w.list->showError(QStringLiteral("Gagal memuat data: ditolak"));
    EXPECT_EQ(currentPage(*w.list)->objectName(), QStringLiteral("errorView"));
    EXPECT_EQ(w.list->findChild<QLabel*>(QStringLiteral("errorText"))->text(),
              QStringLiteral("Gagal memuat data: ditolak"));
    auto* retry = w.list->findChild<QPushButton*>(QStringLiteral("retryButton"));
    EXPECT_FALSE(retry->isVisible()) << "no retry offered without one";
    int retried = 0;
    // Setting the action while the error is already on screen must reveal the button at once,
    // without another showError().
    w.list->setRetry([&] { ++retried; });
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("Coba Lagi"));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retried, 1);

    auto count = std::make_shared<CardCount>();
    // Zero records give Empty although a filter is still set. NoMatch is kept for the case where
    // records exist and the filter turns all of them down.
    w.list->setRecords(0, [count](int i) { return countedCard(i, count); });
    EXPECT_EQ(w.list->state(), CardList::State::Empty);
    EXPECT_EQ(qobject_cast<QLabel*>(currentPage(*w.list))->text(), QStringLiteral("Kosong"));

    w.list->setRecords(3, [count](int i) { return countedCard(i, count); });
    EXPECT_EQ(w.list->state(), CardList::State::Cards);
    EXPECT_EQ(w.list->cards().size(), 3);

    auto* noMatch = new QLabel(QStringLiteral("Tidak ditemukan"));
    w.list->setNoMatchView(noMatch);
    w.list->setFilter([](int) { return false; });
    EXPECT_EQ(w.list->state(), CardList::State::NoMatch);
    EXPECT_EQ(currentPage(*w.list), noMatch);
    // A null filter lets every record through again. The three records were kept behind the
    // NoMatch view, so the cards return without another setRecords().
    w.list->setFilter(nullptr);
    EXPECT_EQ(w.list->state(), CardList::State::Cards);
    EXPECT_EQ(w.list->cards().size(), 3);
}

// Checks that the cost follows the size of the view and not the number of records, at the top, at
// the end and after a jump to the middle.
TEST(CardListTest, MakesOnlyTheCardsNearTheViewAndDropsTheRest)
{
    ListWindow w;
    auto count = std::make_shared<CardCount>();
    w.list->setRecords(20000, [count](int i) { return countedCard(i, count); });
    settle();
    // 600 px of view, a view above and two below: about 30 cards of 60 px, never thousands.
    EXPECT_GT(count->alive, 8);
    EXPECT_LT(count->alive, 60);
    const int firstWindow = count->alive;
    auto* first = qobject_cast<QLabel*>(w.list->cards().first());
    EXPECT_EQ(first->text(), QStringLiteral("Kartu 0"));

    QScrollBar* bar = w.list->scrollArea()->verticalScrollBar();
    // 20000 cards of 60 px are 1,200,000 px, less one view of 600 px. The bound of 1,140,000
    // leaves room for a range that is partly estimated.
    EXPECT_GT(bar->maximum(), 60 * 19000) << "the scroll range counts every record";
    // One jump over nearly the whole list: the cards passed on the way must not pile up, which the
    // count after it would show.
    bar->setValue(bar->maximum());
    settle();
    EXPECT_LT(count->alive, 60) << "cards far out of view are deleted";
    EXPECT_EQ(qobject_cast<QLabel*>(w.list->cards().last())->text(), QStringLiteral("Kartu 19999"));

    // A card asked for by its record is made and scrolled into view.
    QWidget* middle = w.list->cardFor(10000);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(middle)->text(), QStringLiteral("Kartu 10000"));
    const QRect inView = w.list->scrollArea()->viewport()->rect();
    // The geometry is compared with the viewport's own rectangle, so cards must be placed in
    // viewport coordinates. Placed in the coordinates of the whole content, record 10000 would lie
    // near y = 600,000 and fail.
    EXPECT_TRUE(inView.contains(middle->geometry())) << middle->geometry().y();
    EXPECT_LT(count->alive, firstWindow + 60);
}

TEST(CardListTest, FilterKeepsTheCardsOfRecordsThatStay)
{
    ListWindow w;
    auto count = std::make_shared<CardCount>();
    w.list->setRecords(200, [count](int i) { return countedCard(i, count); });
    settle();
    // A QPointer turns null when its card is deleted, so a remade card cannot pass for the old
    // one, even at the same address.
    QPointer<QWidget> card4 = w.list->cardFor(4);
    const int madeBefore = count->made;

    w.list->setFilter([](int i) { return i % 2 == 0; });
    settle();
    EXPECT_EQ(w.list->shownCount(), 100);
    ASSERT_TRUE(card4);
    EXPECT_EQ(w.list->cardFor(4), card4.data()) << "a card the filter keeps is not remade";
    // recordAt() takes a place among the shown records and cardFor() a record's own index. With
    // the odd ones filtered out, places 0, 1 and 2 hold records 0, 2 and 4.
    EXPECT_EQ(w.list->recordAt(2), 4);
    // About 30 cards existed, for records 0 to 29. The 15 even ones stay and some 15 more, up to
    // about record 58, fill the window, so 30 or more would mean that kept cards were rebuilt.
    EXPECT_LT(count->made - madeBefore, 30) << "only cards new to the window are made";
    // mid(6) cuts off "Kartu " and leaves the record's number.
    for (QWidget* card : w.list->cards())
        EXPECT_EQ(qobject_cast<QLabel*>(card)->text().mid(6).toInt() % 2, 0);

    // Replacing the records keeps the scroll position; remaking one card replaces only it.
    QScrollBar* bar = w.list->scrollArea()->verticalScrollBar();
    // The filter is still on, so 1200 px is about 20 cards down, where record 40 stands. Cards 40
    // and 42 used below are thus near the view.
    bar->setValue(1200);
    w.list->setRecords(200, [count](int i) { return countedCard(i, count); });
    settle();
    EXPECT_EQ(bar->value(), 1200);
    QPointer<QWidget> before = w.list->cardFor(40);
    QPointer<QWidget> neighbour = w.list->cardFor(42);
    // The old card must be gone when the call returns, as the next check runs without settle(). A
    // pointer to a card must not be kept across this call.
    w.list->refreshCard(40);
    EXPECT_FALSE(before);
    EXPECT_TRUE(neighbour);
    EXPECT_NE(w.list->cardFor(40), nullptr);
}

TEST(CardListTest, CardThatGrowsIsPlacedAgain)
{
    ListWindow w;
    // These cards have a minimum height instead of a fixed one, so they can grow after the list
    // has placed them.
    w.list->setRecords(5, [](int i) {
        auto* label = new QLabel(QStringLiteral("Kartu %1").arg(i));
        label->setObjectName(QStringLiteral("growing"));
        label->setMinimumHeight(40);
        return label;
    });
    settle();
    QWidget* first = w.list->cardFor(0);
    QWidget* second = w.list->cardFor(1);
    const int gap = second->y() - first->y();
    // The minimum rises by 100 px but the wait asks for only 90, which allows for a label that was
    // already a little taller than 40. The list moves the next card later, from the event loop, so
    // the check has to wait.
    first->setMinimumHeight(140);
    EXPECT_TRUE(waitUntil([&] { return second->y() - first->y() >= gap + 90; }))
        << "the next card moves down under the grown one";
}

// Covers the two ways in which loads can meet: load() called directly overlaps with a running one,
// while reload() queues behind it.
TEST(LoadCycleTest, OvertakenLoadIsDroppedAndReloadsNeverRunSideBySide)
{
    ListWindow w;
    auto* refresh = new QPushButton(&w.window);
    Gate gate;
    QList<int> applied;
    int loads = 0;
    // The load needs the cycle and the cycle is built with the load, so the pointer is captured by
    // reference and filled in afterwards. The load must not run before that.
    LoadCycle* cycle = nullptr;
    // The lambda is a coroutine and reaches its captures through the closure stored here, so this
    // variable has to outlive every run of it.
    std::function<QCoro::Task<>()> load = [&]() -> QCoro::Task<> {
        ++loads;
        // read() gives an empty optional for a result that must not be drawn, so the code after it
        // runs only for a load that still counts.
        if (auto value = co_await cycle->read(gate.wait()))
            applied << *value;
    };
    cycle = new LoadCycle(&w.window, w.list, load, [] {});
    cycle->disableWhileLoading(refresh);

    // Two loads started one after the other: only the newer one's result is drawn.
    toolkit::fireAndForget(load());
    EXPECT_TRUE(cycle->isLoading());
    EXPECT_FALSE(refresh->isEnabled()) << "refresh is off while a load runs";
    EXPECT_EQ(w.list->state(), CardList::State::Loading);
    // Calling load() directly passes by the queue of reload(), so two reads really are pending at
    // the same time.
    toolkit::fireAndForget(load());
    gate.open(1); // both reads see this value; the first load's ticket is stale
    settle();
    EXPECT_EQ(applied, QList<int>{1});
    EXPECT_FALSE(cycle->isLoading());
    EXPECT_TRUE(refresh->isEnabled());

    // A reload asked for while one runs waits for it, then runs once.
    loads = 0;
    // The first call starts a load, and the other two fold into one pending request. Three calls
    // therefore make two loads, not three.
    cycle->reload();
    cycle->reload();
    cycle->reload();
    settle();
    EXPECT_EQ(loads, 1) << "no second load beside the running one";
    gate.open(2);
    // Waiting here also makes sure that the second load has reached the gate; open(3) sent earlier
    // would find nobody listening.
    EXPECT_TRUE(waitUntil([&] { return loads == 2; })) << "one more load after it";
    gate.open(3);
    settle();
    EXPECT_EQ(applied, (QList<int>{1, 2, 3}));
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(cycle->isLoading());
}

// Covers both ways of telling a failure: first the error view with its retry button, then a notice
// over the records that are kept.
TEST(LoadCycleTest, FailureShowsTheErrorStateOrTheNotice)
{
    ListWindow w;
    Gate gate;
    int renders = 0;
    int loads = 0;
    LoadCycle* cycle = nullptr;
    cycle = new LoadCycle(
        &w.window, w.list,
        [&]() -> QCoro::Task<> {
            ++loads;
            co_await cycle->read(gate.wait());
        },
        [&] { ++renders; });

    // reload() must run as far as the gate before it returns, because the gate is opened on the
    // very next line and keeps nothing.
    cycle->reload();
    gate.open(0, QStringLiteral("ditolak"));
    settle();
    EXPECT_EQ(w.list->state(), CardList::State::Error);
    // Without a prefix of the view's own, the failure keeps its one prefix; after the notice's, its reason.
    EXPECT_EQ(w.list->findChild<QLabel*>(QStringLiteral("errorText"))->text(),
              QStringLiteral("Gagal memuat data: ditolak"));
    // In the error view there are no records to draw, so the render callback is left alone.
    EXPECT_EQ(renders, 0);
    QTest::mouseClick(w.list->findChild<QPushButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
    EXPECT_EQ(loads, 2) << "Coba Lagi loads again";
    // Ends the load that the retry started. Left running, it would make the reload() below wait in
    // the queue.
    gate.open(0, QStringLiteral("lagi"));
    settle();

    // The switch takes the retry button away at once, although the last load ended in an error.
    cycle->setOnFailure(LoadCycle::OnFailure::Notice);
    EXPECT_FALSE(w.list->findChild<QPushButton*>(QStringLiteral("retryButton"))->isVisible());
    const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
    cycle->reload();
    gate.open(0, QStringLiteral("ditolak"));
    settle();
    EXPECT_EQ(renders, 1) << "the records kept are drawn after the notice";
    const QList<toolkit::ShownNotice> said = toolkit::NoticeHost::shownSince(&w.window, noticesFrom);
    ASSERT_EQ(said.size(), 1);
    // The exception carries "Gagal memuat data: " and "ditolak". The notice puts its own "Gagal: "
    // before the bare reason, so the two prefixes do not stack.
    EXPECT_EQ(said.first().text, QStringLiteral("Gagal: ditolak"));
    EXPECT_EQ(said.first().kind, QStringLiteral("error"));
}

TEST(LoadCycleTest, ResultOfAClosedScreenIsDropped)
{
    applyListTheme();
    Gate gate;
    bool applied = false;
    auto* screen = new QWidget;
    auto* list = new CardList(new QLabel, QStringLiteral("l"), screen);
    // No load function is needed, since the test calls read() itself and reload() is never used.
    auto* cycle = new LoadCycle(screen, list, nullptr, [] {});
    // Everything is passed as a parameter and nothing captured: the closure is a temporary that
    // dies at the end of this statement, while the parameters live on in the suspended coroutine.
    // The references point to locals that outlast it.
    toolkit::fireAndForget([](LoadCycle* cycle, Gate& gate, bool& applied) -> QCoro::Task<> {
        if (co_await cycle->read(gate.wait()))
            applied = true;
    }(cycle, gate, applied));
    // The screen goes while the read is still suspended. When the gate opens, read() has to notice
    // this and give nothing back.
    delete screen;
    gate.open(7);
    settle();
    EXPECT_FALSE(applied);
}

// Builds one card with every part filled in and reaches each part by its object name, the way
// other tests and screens find it.
TEST(RecordCardTest, DescribedCardCarriesItsNamesActionsAndMenu)
{
    applyListTheme();
    int edits = 0;
    int deletes = 0;
    QString chosen;
    QWidget window;
    auto* card = makeRecordCard({
        .name = QStringLiteral("roomCard"),
        .properties = {{"roomId", QStringLiteral("r1")}},
        .icon = toolkit::Icon("meeting_room"),
        .iconColor = AppTheme::tertiary(),
        .title = QStringLiteral("Kamar <b>Al-Fatih</b>"),
        .titleName = QStringLiteral("roomTitle"),
        .subtitle = QStringLiteral("Putra • Kapasitas 12"),
        .subtitleName = QStringLiteral("roomSubtitle"),
        .actions = {RecordAction::edit(QStringLiteral("editRoomButton"), [&] { ++edits; }),
                    RecordAction::remove(QStringLiteral("deleteRoomButton"), [&] { ++deletes; }),
                    RecordAction::menuOf(QStringLiteral("roomMenuButton"), QStringLiteral("roomMenu"),
                                         {{QStringLiteral("Lihat"), toolkit::Icon("people"),
                                           [&] { chosen = QStringLiteral("Lihat"); }}})},
    });
    // The window takes ownership, and show() on it then makes the card visible along with it.
    card->setParent(&window);
    window.show();
    settle();
    EXPECT_EQ(card->objectName(), QStringLiteral("roomCard"));
    EXPECT_EQ(card->property("roomId").toString(), QStringLiteral("r1"));
    auto* title = card->findChild<QLabel*>(QStringLiteral("roomTitle"));
    // The title holds <b> on purpose. A QLabel left at its automatic format would take such text
    // for rich text and swallow the tags.
    EXPECT_EQ(title->textFormat(), Qt::PlainText) << "a record's name is never read as markup";
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("roomSubtitle"))->text(), QStringLiteral("Putra • Kapasitas 12"));

    auto* remove = card->findChild<toolkit::IconButton*>(QStringLiteral("deleteRoomButton"));
    // Neither the colour nor the tooltip is given by the test; both come with
    // RecordAction::remove.
    EXPECT_EQ(remove->palette().color(QPalette::ButtonText), AppTheme::destructive());
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Hapus"));
    QTest::mouseClick(card->findChild<toolkit::IconButton*>(QStringLiteral("editRoomButton")), Qt::LeftButton);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(deletes, 1);

    QTest::mouseClick(card->findChild<toolkit::IconButton*>(QStringLiteral("roomMenuButton")), Qt::LeftButton);
    toolkit::PopupMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The menu is looked up under the window, not under the card. It must not be a child of
        // the card, or deleting the card below would take it along.
        menu = window.findChild<toolkit::PopupMenu*>(QStringLiteral("roomMenu"));
        return menu && menu->isVisible();
    }));
    delete card; // the list was drawn anew while the menu was open: the choice still stands
    // The chosen callback must be held outside the card, which no longer exists here. It may run
    // only after the menu has closed, hence the wait.
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_TRUE(waitUntil([&] { return chosen == QStringLiteral("Lihat"); }));
}

TEST(StyledLabelTest, ColourOutlastsTheSheetsAndTheSizeStaysTheStyles)
{
    applyListTheme();
    // A parent whose own sheet colours its text, as some cards do, and a label marked as secondary
    // text: the label's colour wins over both, and its size and weight are still the style's.
    QWidget window;
    // A sheet without a selector also applies to the children, so blue is the colour each label
    // gets unless its own sheet says otherwise.
    window.setStyleSheet(QStringLiteral("color: #0000ff;"));
    auto* column = new QVBoxLayout(&window);
    QLabel* red = styledLabel(QStringLiteral("Terlambat"), toolkit::TextStyle::LabelSmall, QStringLiteral("late"),
                              material::kRed500);
    // Set after the colour on purpose: the mark as secondary text must not replace the red.
    toolkit::setSecondaryText(red);
    QLabel* bold = styledLabel(QStringLiteral("12"), toolkit::TextStyle::TitleSmall, {}, material::kGreen500);
    // setStyleSheet() replaces the whole sheet, so the new rule is appended to the old text.
    // Otherwise the green would be lost.
    bold->setStyleSheet(bold->styleSheet() + QStringLiteral(" font-weight: 700;"));
    QLabel* plain = styledLabel(QStringLiteral("Biasa"), toolkit::TextStyle::BodyLarge, {}, QColor());
    for (QLabel* label : {red, bold, plain})
        column->addWidget(label);
    // The sheets reach palette and font when the widgets are polished, so the values are read only
    // after the window has been shown.
    window.show();
    settle();

    EXPECT_EQ(red->objectName(), QStringLiteral("late"));
    EXPECT_EQ(red->palette().color(QPalette::WindowText), material::kRed500);
    EXPECT_EQ(red->font().pixelSize(), 11);
    EXPECT_EQ(red->font().weight(), QFont::Medium);
    EXPECT_EQ(bold->palette().color(QPalette::WindowText), material::kGreen500);
    EXPECT_EQ(bold->font().pixelSize(), 14);
    EXPECT_EQ(bold->font().weight(), QFont::Bold);
    // Without a colour the label is the plain one: the text colour around it, the style's size.
    EXPECT_TRUE(plain->styleSheet().isEmpty());
    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xff));
    EXPECT_EQ(plain->font().pixelSize(), 16);
}

// Takes one dialog through three presses of its button: a blank field, a refused write and a good
// write. It must stay open until the last.
TEST(FormDialogTest, FieldMessageShowsInsideAndARefusedSubmitKeepsTheValues)
{
    applyListTheme();
    QWidget window;
    window.resize(500, 500);
    window.show();
    auto* dialog = new FormDialog(QStringLiteral("Tambah Mapel"), QStringLiteral("Simpan"),
                                  QStringLiteral("subjectDialog"), &window);
    auto* name = dialog->addRequiredField(QStringLiteral("Nama"), QStringLiteral("Nama wajib diisi"),
                                          QStringLiteral("nameField"));
    int writes = 0;
    bool refuse = true;
    dialog->setSubmit([&]() -> QCoro::Task<> {
        ++writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (refuse)
            throw AppException(QStringLiteral("Gagal menambah data: "), QStringLiteral("nama sudah dipakai"));
    });
    // -1 is neither Rejected (0) nor Accepted (1), so it stands for a dialog that is still open.
    int result = -1;
    toolkit::fireAndForget([](QWidget* parent, FormDialog* dialog, int& result) -> QCoro::Task<> {
        result = co_await toolkit::showDialog(parent, dialog);
    }(&window, dialog, result));
    settle();
    QPointer<FormDialog> open(dialog);

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(writes, 0) << "a blank required field stops the form before the write";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->errorText(), QStringLiteral("Nama wajib diisi"));

    name->setText(QStringLiteral("Fiqih"));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Checked right after the click, without running the event loop: the button must go off within
    // the click itself, before the write's first wait ends.
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "no second write while one runs";
    EXPECT_TRUE(waitUntil([&] { return !dialog->failureText().isEmpty(); }));
    EXPECT_EQ(dialog->failureText(), QStringLiteral("Gagal: nama sudah dipakai"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Fiqih"));
    // The message from the blank attempt has to go once the field is valid, or it would stand
    // beside the refusal.
    EXPECT_TRUE(name->errorText().isEmpty());
    EXPECT_EQ(result, -1);

    refuse = false;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return result == QDialog::Accepted; }));
    // The refused write and the good one. The blank attempt never reached the submit function.
    EXPECT_EQ(writes, 2);
}

// A form of another shape (here a bare dialog with one line) writing through FormSubmit: its
// confirming button is on only with the line filled, the buttons are off and the form's own busy
// look is on while the write runs, a refusal keeps the form open over its text (a refusal the write
// told itself adds nothing), and a good write closes it.
TEST(FormSubmitTest, AHandBuiltFormWritesWhileOpenThroughTheSharedPath)
{
    applyListTheme();
    QWidget window;
    window.resize(500, 500);
    window.show();
    auto* form = new QDialog(&window);
    auto* column = new QVBoxLayout(form);
    auto* line = new QLineEdit;
    auto* failure = new QLabel;
    auto* cancel = new QPushButton(QStringLiteral("Batal"));
    auto* save = new QPushButton(QStringLiteral("Simpan"));
    for (QWidget* part : {static_cast<QWidget*>(line), static_cast<QWidget*>(failure), static_cast<QWidget*>(cancel),
                          static_cast<QWidget*>(save)})
        column->addWidget(part);
    // The save button starts the write and follows the ready check; the buttons in the list are
    // only switched off while a write runs.
    auto* submit = new FormSubmit(form, save, {cancel});
    submit->setFailureLabel(failure);
    submit->setReady([line] { return !line->text().trimmed().isEmpty(); });
    // FormSubmit does not know the form's fields, so the form has to call checkReady() on each
    // change. Without this connection the save button would not follow the text.
    QObject::connect(line, &QLineEdit::textChanged, submit, &FormSubmit::checkReady);
    QObject::connect(save, &QPushButton::clicked, submit, &FormSubmit::run);
    QList<bool> busy;
    submit->setBusyShown([&busy](bool on) { busy << on; });
    // One answer is taken per write, so the three clicks below meet a refusal, a refusal already
    // told and a success, in that order.
    QStringList answers = {QStringLiteral("refuse"), QStringLiteral("told"), QStringLiteral("store")};
    QStringList stored;
    bool held = true; // the first answer waits until the test lets it come
    submit->setWrite([&]() -> QCoro::Task<> {
        const QString answer = answers.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(10)); // the backend's round trip
        // Holds the first write open for as long as the test needs, so the checks of the busy form
        // do not race against the 10 ms.
        while (answer == QLatin1String("refuse") && held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (answer == QLatin1String("refuse"))
            throw AppException(QStringLiteral("Gagal menyimpan data: "), QStringLiteral("kode sudah dipakai"));
        if (answer == QLatin1String("told"))
            throw ShownRefusal();
        // The text is read after the wait, so it shows that the line kept its content through both
        // refusals and while the last write ran.
        stored << line->text();
    });
    int result = -1;
    toolkit::fireAndForget([](QWidget* parent, QDialog* dialog, int& result) -> QCoro::Task<> {
        result = co_await toolkit::showDialog(parent, dialog);
    }(&window, form, result));
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));

    EXPECT_FALSE(save->isEnabled()) << "off while the line is empty";
    QTest::keyClicks(line, QStringLiteral("ATK"));
    ASSERT_TRUE(save->isEnabled());

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(save->isEnabled()) << "no second write while one runs";
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(busy, QList<bool>({true}));
    // Neither Escape nor a press beside the form nor a back action dismisses it while it writes.
    QTest::keyClick(line, Qt::Key_Escape);
    // childAt() finds whatever covers the window's corner beside the form, so the press lands
    // where a user's would.
    QTest::mouseClick(window.childAt(QPoint(4, 4)), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::keyClick(line, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(submit->running());
    held = false;
    ASSERT_TRUE(waitUntil([&] { return !submit->running(); }));
    EXPECT_EQ(failure->text(), QStringLiteral("Gagal: kode sudah dipakai"));
    // isVisibleTo() asks whether the label is hidden within the form, apart from whether the form
    // itself is on screen.
    EXPECT_TRUE(failure->isVisibleTo(form));
    EXPECT_EQ(submit->failureText(), failure->text());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("ATK"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    // Each write adds one true and one false, also when it fails, so the busy look cannot stay on
    // after a refusal.
    EXPECT_EQ(busy, QList<bool>({true, false}));

    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !submit->running(); }));
    // The label still held the first refusal before this click, so a new write must also clear
    // away the old message.
    EXPECT_FALSE(failure->isVisibleTo(form)) << "a refusal the write told itself adds no text";
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(result, -1);

    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return result == QDialog::Accepted; }));
    // One entry only: the two refused writes threw before they reached the line that stores.
    EXPECT_EQ(stored, QStringList({QStringLiteral("ATK")}));
}

// Once its write has ended the same form is dismissed again by Escape and by a press beside it.
TEST(FormSubmitTest, AFormThatIsNotWritingIsDismissedAsAnyDialog)
{
    applyListTheme();
    QWidget window;
    window.resize(500, 500);
    window.show();
    // Each way of closing gets a form of its own, since the first one is already dismissed when
    // the second is tried.
    for (const bool byEscape : {true, false}) {
        auto* form = new QDialog(&window);
        auto* column = new QVBoxLayout(form);
        auto* line = new QLineEdit;
        auto* save = new QPushButton(QStringLiteral("Simpan"));
        column->addWidget(line);
        column->addWidget(save);
        auto* submit = new FormSubmit(form, save);
        // A plain exception instead of an AppException must count as a refusal too. It is thrown
        // before any wait, so the write may already have ended when the click returns.
        submit->setWrite([]() -> QCoro::Task<> { throw std::runtime_error("Exception: ditolak"); });
        QObject::connect(save, &QPushButton::clicked, submit, &FormSubmit::run);
        int result = -1;
        toolkit::fireAndForget([](QWidget* parent, QDialog* dialog, int& result) -> QCoro::Task<> {
            result = co_await toolkit::showDialog(parent, dialog);
        }(&window, form, result));
        ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !submit->running(); }));
        ASSERT_TRUE(form->isVisible()) << "a refusal keeps it open";
        if (byEscape)
            QTest::keyClick(line, Qt::Key_Escape);
        else
            QTest::mouseClick(window.childAt(QPoint(4, 4)), Qt::LeftButton, {}, QPoint(2, 2));
        // The wait is also needed for lifetime: the coroutine writes into result, which belongs to
        // this pass of the loop and is gone after it.
        EXPECT_TRUE(waitUntil([&] { return result == QDialog::Rejected; })) << (byEscape ? "Escape" : "beside");
    }
}

// FormDialog's button follows its ready check as the fields change, and Escape does not close the
// dialog while its write runs.
TEST(FormDialogTest, TheConfirmingButtonFollowsTheReadyCheckAndAWriteCannotBeCancelledHalfway)
{
    applyListTheme();
    QWidget window;
    window.resize(500, 500);
    window.show();
    auto* dialog = new FormDialog(QStringLiteral("Tambah Catatan"), QStringLiteral("Simpan"),
                                  QStringLiteral("noteDialog"), &window);
    auto* note = dialog->addField(new toolkit::TextField(QStringLiteral("Catatan")), QStringLiteral("noteField"));
    dialog->setReady([note] { return !note->text().trimmed().isEmpty(); });
    // Never shown and used only for its signal, as click() emits clicked on a hidden button as
    // well. The write thus stays pending for exactly as long as the test wants.
    QPushButton answer; // the backend's answer arrives when it is clicked
    dialog->setSubmit([&]() -> QCoro::Task<> { co_await qCoro(&answer, &QPushButton::clicked); });
    int result = -1;
    toolkit::fireAndForget([](QWidget* parent, FormDialog* dialog, int& result) -> QCoro::Task<> {
        result = co_await toolkit::showDialog(parent, dialog);
    }(&window, dialog, result));
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));

    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Three blanks do change the field, so the ready check runs, but it trims them to nothing and
    // the button stays off.
    QTest::keyClicks(note->lineEdit(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "blanks are no note";
    QTest::keyClicks(note->lineEdit(), QStringLiteral("Gerbang"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Sent while the write waits for the answer. Closing here would leave the user with a
    // cancelled form whose write still goes through.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "the write runs to its end";
    answer.click();
    EXPECT_TRUE(waitUntil([&] { return result == QDialog::Accepted; }));
}

namespace {

// Six rows of unlike heights (A 0–60, B 60–160, C 160–220, D 220–300, E 300–360, F 360–420), each
// with a small handle at its start, in a scroll area `viewHeight` tall.
struct RowsWindow {
    QWidget window;
    QScrollArea* area;
    ReorderableList* list;
    QList<std::pair<int, int>> moves;
    // A viewHeight below the rows' total of 420 px makes the area scroll, and the default of 600
    // shows them all.
    explicit RowsWindow(int viewHeight = 600)
    {
        applyListTheme();
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        list = new ReorderableList;
        column->addWidget(list);
        // The stretch takes up the space left over. Without it the list could be stretched over
        // the whole viewport and the rows' positions would no longer be the ones given above.
        column->addStretch(1);
        const int heights[] = {60, 100, 60, 80, 60, 60};
        for (int i = 0; i < 6; ++i) {
            auto* row = new QWidget;
            // The names A to F are both the key for finding a row and the letters that order()
            // puts together.
            row->setObjectName(QString(QChar(u'A' + i)));
            row->setFixedHeight(heights[i]);
            auto* handle = new QWidget(row);
            handle->setObjectName(QStringLiteral("handle"));
            // The point (10, 10) that the tests press lies inside this square, as it covers 4 to
            // 24 in both directions.
            handle->setGeometry(4, 4, 20, 20);
            list->insertRow(i, row, handle);
        }
        QObject::connect(list, &ReorderableList::rowMoved, [this](int from, int to) { moves.append({from, to}); });
        area->setWidget(content);
        area->setGeometry(0, 0, 300, viewHeight);
        window.resize(300, viewHeight);
        window.show();
        settle();
    }
    // Reads the order from the list itself, so it shows the rows as they stand now, apart from
    // what rowMoved reported.
    QString order() const
    {
        QString names;
        for (int i = 0; i < list->count(); ++i)
            names += list->rowAt(i)->objectName();
        return names;
    }
    // Every handle has the same object name, so the row is found first and the handle is then
    // looked up inside it.
    QWidget* handleOf(const QString& name) const
    {
        return list->findChild<QWidget*>(name)->findChild<QWidget*>(QStringLiteral("handle"));
    }
    // Where a point of the list lies in the coordinates of `handle`, which holds the mouse.
    QPoint inHandle(QWidget* handle, int listY) const
    {
        return handle->mapFromGlobal(list->mapToGlobal(QPoint(150, listY)));
    }
};

} // namespace

TEST(ReorderableListTest, ADraggedRowLandsWhereThePointerPassedTheMiddlesAndReportsOldAndNewPlace)
{
    const struct {
        const char* what;
        const char* row;
        // The pointer is compared with the rows' middles. B (60–160) has its middle at 110 and C
        // (160–220) at 190, so A released at 191 has passed both and lands in place 2, while B
        // released at 189 falls one pixel short of C and stays.
        int dropY; // in the list, where the button is released
        Qt::MouseButton button;
        const char* order;
        // Pairs of old and new place, the new one counted after the row has been taken out: A
        // moved behind B and C is {0, 2}. A drag that ends where it began reports nothing.
        QList<std::pair<int, int>> moves;
    } cases[] = {
        {"down past two middles", "A", 191, Qt::LeftButton, "BCADEF", {{0, 2}}},
        {"up to the top", "E", 5, Qt::LeftButton, "EABCDF", {{4, 0}}},
        {"short of the neighbour's middle", "B", 189, Qt::LeftButton, "ABCDEF", {}},
        {"below the last row", "A", 1000, Qt::LeftButton, "BCDEFA", {{0, 5}}},
        {"the right button drags nothing", "C", 5, Qt::RightButton, "ABCDEF", {}},
    };
    for (const auto& c : cases) {
        // A new window for each case, so every drag starts from ABCDEF with the heights given
        // above.
        RowsWindow rows;
        QWidget* handle = rows.handleOf(QString::fromLatin1(c.row));
        QTest::mousePress(handle, c.button, {}, QPoint(10, 10));
        EXPECT_EQ(rows.list->draggedRow() != nullptr, c.button == Qt::LeftButton) << c.what;
        // The row follows the pointer on its way, in steps.
        const int startY = rows.list->findChild<QWidget*>(QString::fromLatin1(c.row))->geometry().center().y();
        // Four even steps from the row's centre to the drop point; for A to 191 they are 69, 110,
        // 150 and 191. The position is mapped again at each step because the handle has moved in
        // between.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handle, rows.inHandle(handle, startY + (c.dropY - startY) * step / 4));
        QTest::mouseRelease(handle, c.button, {}, rows.inHandle(handle, c.dropY));
        settle();
        EXPECT_EQ(rows.order(), QString::fromLatin1(c.order)) << c.what;
        EXPECT_EQ(rows.moves, c.moves) << c.what;
        EXPECT_EQ(rows.list->draggedRow(), nullptr) << c.what;
    }
}

TEST(ReorderableListTest, NearTheBottomEdgeTheAreaScrollsAndTheRowGoesAlong)
{
    // 200 px of view over 420 px of rows leave 220 px to scroll.
    RowsWindow rows(200);
    QWidget* handle = rows.handleOf(QStringLiteral("A"));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    // 5 px above the lower edge of the viewport. With the area scrolled by its full 220 px this
    // point is at 415 in the list, below the middle of F at 390, so A ends up last.
    const QPoint nearBottom = handle->mapFromGlobal(rows.area->viewport()->mapToGlobal(QPoint(150, 195)));
    QTest::mouseMove(handle, nearBottom);
    // A single move was sent and the pointer then rests, so the area has to keep scrolling by
    // itself until it reaches the end.
    ASSERT_TRUE(waitUntil(
        [&] { return rows.area->verticalScrollBar()->value() == rows.area->verticalScrollBar()->maximum(); }));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, nearBottom);
    settle();
    EXPECT_GT(rows.area->verticalScrollBar()->maximum(), 0);
    // Scrolled to the end, the pointer stands over the last row's lower half.
    EXPECT_EQ(rows.order(), QStringLiteral("BCDEFA"));
    EXPECT_EQ(rows.moves, (QList<std::pair<int, int>>{{0, 5}}));
}

TEST(ReorderableListTest, AButtonInARowRemovesItsOwnRowAndAMoveByTheProgramIsNotReported)
{
    RowsWindow rows;
    QPointer<QWidget> c = rows.list->findChild<QWidget*>(QStringLiteral("C"));
    auto* remove = new QPushButton(QStringLiteral("Hapus"), c);
    remove->setGeometry(40, 4, 80, 30);
    remove->show();
    // The row's place is looked up at the time of the click, since a stored index would go stale
    // as soon as rows are moved or removed.
    QObject::connect(remove, &QPushButton::clicked, rows.list,
                     [&rows, c] { rows.list->removeRow(rows.list->indexOf(c)); });
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(rows.order(), QStringLiteral("ABDEF"));
    EXPECT_TRUE(c && !c->isVisible()) << "hidden at once, deleted later";
    // The removal runs inside the clicked signal of a button that belongs to the row. Deleting the
    // row at once would destroy the sender during its own signal, so the row goes later, from the
    // event loop.
    EXPECT_TRUE(waitUntil([&] { return c.isNull(); }));

    // From ABDEF, A goes from place 0 to place 4. The signal rowMoved is for drags alone, so a
    // caller that moves rows itself must not expect it.
    rows.list->moveRow(0, 4);
    EXPECT_EQ(rows.order(), QStringLiteral("BDEFA"));
    EXPECT_TRUE(rows.moves.isEmpty());
    // A drag still works after the rows changed under it.
    QWidget* handle = rows.handleOf(QStringLiteral("A"));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
    // No move event comes before this release, so its position alone must decide the place. At y =
    // 1 it lies above the middle of B, now the first row, and A goes from 4 to 0.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, rows.inHandle(handle, 1));
    EXPECT_EQ(rows.order(), QStringLiteral("ABDEF"));
    EXPECT_EQ(rows.moves, (QList<std::pair<int, int>>{{4, 0}}));
}

#include "list_parts_test.moc"
