// The write flow that screens run after a user's action, on its own over a real window: the
// question answered by a click on its buttons, the busy state around the write, each outcome's
// notices and what follows it and either outcome, and a screen that closes while its write runs.
#include "widgets/write_flow.h"

#include "widgets/form_submit.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/fonts.h"
#include "toolkit/notice_host.h"

#include "support/async.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using testing_support::waitUntil;

namespace {

// Runs writeFlow and readForWrite over a real window and checks what they did from the outside.
// startFlow launches the flow detached, with a HeldWrite as its write; the write and the flow's
// callbacks append their names to the one list in FlowRecord, so a single comparison proves both
// what ran and in which order. A test takes a notice serial first, starts the flow, clicks the
// question if there is one, lets the write go and polls until the flow has finished. Only then are
// the result, the steps and the notices since that serial compared. The coroutines refer to the
// test's own locals, so a case waits for that finish before its locals go.
void applyFlowTheme()
{
    // The initialiser of a function-local static runs on the first call only, so the fonts and the
    // theme are set once however many tests call this. It needs qApp, so it is called from the
    // test bodies and not while globals are set up.
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

// None gives the flow no question at all; the other two name the button that the test clicks.
enum class Answer { None, Confirm, Decline };
// Refused and RefusedAlone end the write in the same way; they differ only in whether their row
// gives a prefix of the screen's own.
enum class Outcome { Written, Refused, RefusedAlone, RowGone, OtherFailure, AlreadyTold };

// What one run of the flow did, in the order it happened.
struct FlowRecord {
    // Written to by the write and by the callbacks alike, so "write" between "busy on" and "busy
    // off" shows that the busy state enclosed it.
    QStringList steps;
    // Set after the result is stored. If writeFlow let an exception out, this would stay false and
    // the wait for it would fail.
    bool finished = false;
    // False from the start, so it says something only once finished is true.
    bool result = false;
};

// A write that waits until the test lets it end, so that the state while it runs can be read.
struct HeldWrite {
    // Cleared by the test to let the write end. Cleared before the start, the write runs to its
    // end without sleeping.
    bool held = true;
    bool started = false;

    // The coroutine keeps steps as a reference across its waits, so the list must outlive the
    // write.
    QCoro::Task<> run(Outcome outcome, QStringList& steps)
    {
        // Set before the first wait: a test that sees it knows that the write has begun and, while
        // held is true, that it has not ended.
        started = true;
        steps << QStringLiteral("write");
        // Each sleep hands control back to the event loop. A blocking wait would keep the test, on
        // the same thread, from ever clearing held.
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // the backend's round trip
        // The ending is chosen after the hold. An exception thrown here is kept in the task and
        // comes out where the flow awaits it, as a failing service call would.
        switch (outcome) {
        case Outcome::Written:
            co_return;
        case Outcome::Refused:
        case Outcome::RefusedAlone:
            throw AppException(QStringLiteral("Gagal menghapus data: "), QStringLiteral("masih dipakai"));
        case Outcome::RowGone:
            throw RowGoneException(QStringLiteral("Gagal menghapus data: "), QStringLiteral("data sudah tidak ada"));
        case Outcome::OtherFailure:
            throw std::runtime_error("koneksi terputus");
        case Outcome::AlreadyTold:
            throw ShownRefusal();
        }
    }
};

// Runs `flow` over `screen` with `write` as the write, recording into `record` what it did.
void startFlow(QWidget* screen, WriteFlow flow, HeldWrite& write, Outcome outcome, FlowRecord& record)
{
    // The coroutine lambda captures nothing and takes parameters instead: captures live in the
    // closure, which is gone at the end of this statement, while parameters live in the
    // coroutine's frame. write and record remain references to the test's locals.
    toolkit::fireAndForget([](QWidget* screen, WriteFlow flow, HeldWrite& write, Outcome outcome,
                              FlowRecord& record) -> QCoro::Task<> {
        // The callable given as the write calls run only when the flow invokes it, so a declined
        // flow leaves started false.
        record.result = co_await writeFlow(screen, std::move(flow),
                                           [&write, outcome, &record]() { return write.run(outcome, record.steps); });
        record.finished = true;
    }(screen, std::move(flow), write, outcome, record));
}

// Gives the dialog seen by the last poll, or null where none was there. The result of the wait is
// not passed on, so callers assert the pointer before they click.
QDialog* shownQuestion(const QWidget& window)
{
    QDialog* question = nullptr;
    waitUntil([&] {
        question = toolkit::topDialog(&window);
        return question && question->isVisible();
    });
    return question;
}

// The part of a notice that most cases compare. How long it stays is left out here and checked
// where a test sets it.
struct NoticeSeen {
    QString text;
    QString kind;
    bool operator==(const NoticeSeen&) const = default;
};

// GoogleTest finds this through the namespace of NoticeSeen and prints a mismatch as "error:
// Gagal: masih dipakai" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const NoticeSeen& notice)
{
    return out << notice.kind.toStdString() << ": " << notice.text.toStdString();
}

// The serial must be taken before the flow starts; a notice shown between the two would otherwise
// be missed or an older one counted.
std::vector<NoticeSeen> noticesSince(const QWidget& window, quint64 from)
{
    std::vector<NoticeSeen> seen;
    for (const toolkit::ShownNotice& notice : toolkit::NoticeHost::shownSince(&window, from))
        seen.push_back({notice.text, notice.kind});
    return seen;
}

// Each row gives an answer, an ending of the write and what must come of them. The loop body is
// the same for them all, and skips the question or the release of the write where the row has
// none.
TEST(WriteFlowTest, EachAnswerAndOutcomeShowsItsNoticesAndRunsWhatFollows)
{
    applyFlowTheme();
    const struct {
        const char* name;
        Answer answer;
        Outcome outcome;
        // Stands in place of the prefix the exception carries: "Gagal menghapus: " with the reason
        // "masih dipakai" reads "Gagal menghapus: masih dipakai". Left empty, the exception's own
        // prefix stays, giving "Gagal menghapus data: masih dipakai".
        QString prefix;
        // Empty means that a success shows no notice.
        QString success;
        std::vector<NoticeSeen> notices;
        // Leaves out "afterward", which the loop adds to the rows whose write ran.
        QStringList steps;
        bool result;
    } cases[] = {
        {"declined: nothing written",
         Answer::Decline,
         Outcome::Written,
         QStringLiteral("Gagal menghapus: "),
         QStringLiteral("Data dihapus"),
         {},
         {},
         false},
        {"confirmed and written",
         Answer::Confirm,
         Outcome::Written,
         QStringLiteral("Gagal menghapus: "),
         QStringLiteral("Data dihapus"),
         {{QStringLiteral("Data dihapus"), QStringLiteral("success")}},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("then")},
         true},
        {"written without a question or a notice",
         Answer::None,
         Outcome::Written,
         QStringLiteral("Gagal: "),
         {},
         {},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("then")},
         true},
        {"refused: the screen's prefix before the reason",
         Answer::Confirm,
         Outcome::Refused,
         QStringLiteral("Gagal menghapus: "),
         QStringLiteral("Data dihapus"),
         {{QStringLiteral("Gagal menghapus: masih dipakai"), QStringLiteral("error")}},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")},
         false},
        {"refused with no prefix of the screen's: the service's own",
         Answer::None,
         Outcome::RefusedAlone,
         {},
         {},
         {{QStringLiteral("Gagal menghapus data: masih dipakai"), QStringLiteral("error")}},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")},
         false},
        {"row gone: the notice, then the screen drops it",
         Answer::None,
         Outcome::RowGone,
         QStringLiteral("Gagal: "),
         QStringLiteral("Data dihapus"),
         {{QStringLiteral("Gagal: data sudah tidak ada"), QStringLiteral("error")}},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("row gone"),
          QStringLiteral("failed")},
         false},
        {"another failure reads in its own words",
         Answer::None,
         Outcome::OtherFailure,
         QStringLiteral("Gagal: "),
         {},
         {{QStringLiteral("Gagal: koneksi terputus"), QStringLiteral("error")}},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")},
         false},
        {"a refusal the write told already adds nothing",
         Answer::None,
         Outcome::AlreadyTold,
         QStringLiteral("Gagal: "),
         QStringLiteral("Data dihapus"),
         {},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(500, 500);
        window.show();
        HeldWrite write;
        FlowRecord record;
        bool busy = false;
        // Designated initialisers must follow the order in which the members are declared, so a
        // new callback goes at its own place in the list. The lambdas refer to this iteration's
        // locals.
        WriteFlow flow{.busy =
                           [&](bool on) {
                               busy = on;
                               record.steps << (on ? QStringLiteral("busy on") : QStringLiteral("busy off"));
                           },
                       .failurePrefix = c.prefix,
                       .success = c.success,
                       .then = [&] { record.steps << QStringLiteral("then"); },
                       .rowGone = [&] { record.steps << QStringLiteral("row gone"); },
                       .failed = [&] { record.steps << QStringLiteral("failed"); },
                       .afterward = [&]() -> QCoro::Task<> {
                           record.steps << QStringLiteral("afterward");
                           // Makes the lambda a coroutine, so that it returns a task though it
                           // awaits nothing.
                           co_return;
                       }};
        // With Answer::None the flow keeps no confirm options and goes straight to the write.
        if (c.answer != Answer::None)
            flow.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Data?"),
                                                   .message = QStringLiteral("Data akan dihapus."),
                                                   .confirmText = QStringLiteral("Hapus"),
                                                   .destructive = true};
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        // flow is passed as a copy, and the copy's callbacks still write into the same record and
        // busy.
        startFlow(&window, flow, write, c.outcome, record);

        if (c.answer != Answer::None) {
            QDialog* question = shownQuestion(window);
            ASSERT_TRUE(question);
            // The question is on screen by now, so a write started here would have run ahead of
            // the answer.
            EXPECT_FALSE(write.started) << "nothing is written before the answer";
            EXPECT_FALSE(busy);
            const QString button =
                c.answer == Answer::Confirm ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton");
            // The buttons are found by object name, not by their text, which the flow's options
            // can change.
            QTest::mouseClick(question->findChild<QPushButton*>(button), Qt::LeftButton);
        }
        // After a decline the write never starts, so waiting for it would only time out.
        if (c.answer != Answer::Decline) {
            ASSERT_TRUE(waitUntil([&] { return write.started; }));
            EXPECT_TRUE(busy) << "the writing controls are off while the write runs";
            EXPECT_TRUE(noticesSince(window, noticesFrom).empty()) << "no notice before the write ends";
            // The write sees this at its next poll, about 5 ms later, and then ends as its outcome
            // says.
            write.held = false;
        }
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_EQ(record.result, c.result);
        // What follows either outcome comes last, once a write ran.
        QStringList steps = c.steps;
        // For the row that finds its data gone, the whole list is busy on, write, busy off, row
        // gone, failed, afterward.
        if (c.answer != Answer::Decline)
            steps << QStringLiteral("afterward");
        EXPECT_EQ(record.steps, steps);
        EXPECT_EQ(noticesSince(window, noticesFrom), c.notices);
    }
}

// How a failure is told: at length for as long as the screen asks, as a plain notice, and in a
// dialog after its notice once the screen's controls are on again; the flow goes on only once the
// user closed that dialog.
TEST(WriteFlowTest, AFailureReadsAsTheScreenTellsIt)
{
    applyFlowTheme();
    const struct {
        const char* name;
        Outcome outcome;
        // 0 leaves the notice its usual time, of which the test asks only that it is below 15000.
        int durationMs;
        bool plain;
        // Also true in the row whose refusal was told already, so that row proves the handler is
        // left uncalled and not merely unset.
        bool dialog;
        // Empty where no notice is expected.
        QString kind;
        QStringList steps;
    } cases[] = {
        {"a notice that stays longer",
         Outcome::Refused,
         15000,
         false,
         false,
         QStringLiteral("error"),
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")}},
        {"a plain notice",
         Outcome::Refused,
         0,
         true,
         false,
         QStringLiteral("plain"),
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")}},
        {"the notice, then the failure in full in a dialog",
         Outcome::Refused,
         0,
         false,
         true,
         QStringLiteral("error"),
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed"),
          QStringLiteral("dialog: Gagal menghapus data: masih dipakai"), QStringLiteral("dialog closed")}},
        {"a failure in its own words is kept whole for the dialog",
         Outcome::OtherFailure,
         0,
         false,
         true,
         QStringLiteral("error"),
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed"),
          QStringLiteral("dialog: koneksi terputus"), QStringLiteral("dialog closed")}},
        {"no dialog for a refusal the write told already",
         Outcome::AlreadyTold,
         0,
         false,
         true,
         {},
         {QStringLiteral("busy on"), QStringLiteral("write"), QStringLiteral("busy off"), QStringLiteral("failed")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(500, 500);
        window.show();
        HeldWrite write;
        // Nothing here reads the state during the write, so it need not wait to be let go.
        write.held = false;
        FlowRecord record;
        bool busy = false;
        // No row succeeds, so success and then are left unset.
        WriteFlow flow{.busy =
                           [&](bool on) {
                               busy = on;
                               record.steps << (on ? QStringLiteral("busy on") : QStringLiteral("busy off"));
                           },
                       .failurePrefix = QStringLiteral("Gagal menghapus: "),
                       .failureDurationMs = c.durationMs,
                       .plainFailure = c.plain,
                       .failed = [&] { record.steps << QStringLiteral("failed"); }};
        if (c.dialog)
            flow.failureDialog = [&window, &record](const AppException& failure) -> QCoro::Task<> {
                // The dialog gets the failure with the exception's own prefix, "Gagal menghapus
                // data: masih dipakai", while the notice carries the screen's. A
                // std::runtime_error arrives as an AppException whose message is its bare text,
                // "koneksi terputus".
                record.steps << QStringLiteral("dialog: ") + failure.message();
                auto* dialog = new QDialog;
                dialog->setObjectName(QStringLiteral("failureDialog"));
                auto* close = new QPushButton(QStringLiteral("Tutup"), dialog);
                close->setObjectName(QStringLiteral("closeButton"));
                QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
                // Suspends until the dialog closes, so "dialog closed" is recorded only after the
                // click on its button.
                co_await toolkit::showDialog(&window, dialog);
                record.steps << QStringLiteral("dialog closed");
            };
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        startFlow(&window, flow, write, c.outcome, record);

        // The condition must match the rows that do open a dialog: with AlreadyTold none appears,
        // and the assertion on it would fail.
        if (c.dialog && c.outcome != Outcome::AlreadyTold) {
            QDialog* dialog = shownQuestion(window);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("failureDialog"));
            EXPECT_FALSE(busy) << "the controls are on again behind the dialog";
            // An open dialog with finished still false shows that the flow awaits the handler
            // instead of starting it and going on.
            EXPECT_FALSE(record.finished) << "the flow waits for the dialog";
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_FALSE(record.result);
        EXPECT_EQ(record.steps, c.steps);
        const QList<toolkit::ShownNotice> shown = toolkit::NoticeHost::shownSince(&window, noticesFrom);
        // The rest reads the first notice, which an empty list does not have.
        if (c.kind.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().kind, c.kind);
        // Only the reason at the end is compared, since the prefixes are covered by the table of
        // outcomes.
        EXPECT_TRUE(shown.first().text.endsWith(c.outcome == Outcome::OtherFailure ? QStringLiteral("koneksi terputus")
                                                                                   : QStringLiteral("masih dipakai")));
        // A kept 15000 must be exact. The other rows must stay below it, which shows that the long
        // time comes from the flow's setting and is not the usual one.
        if (c.durationMs > 0)
            EXPECT_EQ(shown.first().durationMs, c.durationMs);
        else
            EXPECT_LT(shown.first().durationMs, 15000);
    }
}

// A write that cannot start once the question is answered (the screen's same write still runs)
// writes nothing and sets nothing.
TEST(WriteFlowTest, AWriteThatCannotStartOnceAnsweredWritesNothing)
{
    applyFlowTheme();
    // The second pass is the control: the same flow with canStart true does write, so the first
    // pass is stopped by canStart and nothing else.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "another write runs" : "nothing else runs");
        QWidget window;
        window.resize(500, 500);
        window.show();
        HeldWrite write;
        write.held = false;
        FlowRecord record;
        // Takes the value of answered at the moment canStart is called, and so tells whether the
        // flow asked after the click. A call before it would leave this false unless a later call
        // followed.
        bool askedAfterAnswer = false;
        bool answered = false;
        WriteFlow flow{
            .confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Data?"),
                                               .message = QStringLiteral("Data akan dihapus."),
                                               .confirmText = QStringLiteral("Hapus"),
                                               .destructive = true},
            .canStart =
                [&] {
                    askedAfterAnswer = answered;
                    return !running;
                },
            .busy = [&](bool on) { record.steps << (on ? QStringLiteral("busy on") : QStringLiteral("busy off")); },
            .success = QStringLiteral("Data dihapus")};
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        startFlow(&window, flow, write, Outcome::Written, record);
        QDialog* question = shownQuestion(window);
        ASSERT_TRUE(question);
        // Set before the click, because the click may resume the flow and reach canStart before
        // mouseClick returns.
        answered = true;
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_TRUE(askedAfterAnswer);
        EXPECT_EQ(record.result, !running);
        EXPECT_EQ(write.started, !running);
        // A write that cannot start does not even turn the busy state on, so the list stays empty.
        EXPECT_EQ(record.steps, running ? QStringList()
                                        : QStringList({QStringLiteral("busy on"), QStringLiteral("write"),
                                                       QStringLiteral("busy off")}));
        EXPECT_EQ(noticesSince(window, noticesFrom).size(), running ? 0u : 1u);
    }
}

// What a write leaves behind is cleaned up once it succeeded, before its notice; a clean-up that
// fails leaves the write standing (its notice and what follows it), and one runs even once the
// screen has closed. A write that failed has nothing to clean up.
TEST(WriteFlowTest, ACleanUpFollowsASuccessAndNeverUndoesIt)
{
    applyFlowTheme();
    const struct {
        const char* name;
        Outcome outcome;
        bool cleanUpFails;
        bool closeScreen;
        // "notice shown: 0" is the number of notices counted inside the clean-up, which proves
        // that the success notice comes after it.
        QStringList steps;
        std::vector<NoticeSeen> notices;
    } cases[] = {
        {"cleaned up before the notice",
         Outcome::Written,
         false,
         false,
         {QStringLiteral("write"), QStringLiteral("clean-up"), QStringLiteral("notice shown: 0"),
          QStringLiteral("then")},
         {{QStringLiteral("Data dihapus"), QStringLiteral("success")}}},
        {"a clean-up that fails leaves the write standing",
         Outcome::Written,
         true,
         false,
         {QStringLiteral("write"), QStringLiteral("clean-up"), QStringLiteral("notice shown: 0"),
          QStringLiteral("then")},
         {{QStringLiteral("Data dihapus"), QStringLiteral("success")}}},
        {"nothing to clean up after a failure",
         Outcome::Refused,
         false,
         false,
         {QStringLiteral("write")},
         {{QStringLiteral("Gagal: masih dipakai"), QStringLiteral("error")}}},
        {"cleaned up once the screen closed",
         Outcome::Written,
         false,
         true,
         {QStringLiteral("write"), QStringLiteral("clean-up"), QStringLiteral("notice shown: 0")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(500, 500);
        window.show();
        // A child of the window, so it can be deleted on its own while the window stays to be
        // asked for its notices.
        auto* screen = new QWidget(&window);
        HeldWrite write;
        FlowRecord record;
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        // noticesFrom and fails are copied into the lambda, and nothing in it refers to the
        // screen, so it can still run after the screen is deleted.
        WriteFlow flow{.cleanUp = [&record, &window, noticesFrom, fails = c.cleanUpFails]() -> QCoro::Task<> {
                           record.steps << QStringLiteral("clean-up");
                           co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // the storage's round trip
                           // Counted after the wait, so a notice shown while the clean-up was
                           // still running would be counted too.
                           record.steps << QStringLiteral("notice shown: %1")
                                               .arg(toolkit::NoticeHost::shownSince(&window, noticesFrom).size());
                           // Thrown after the last step is recorded, so the failing row expects
                           // the same steps as the one that succeeds.
                           if (fails)
                               throw std::runtime_error("foto tidak terhapus");
                       },
                       .success = QStringLiteral("Data dihapus"),
                       .then = [&record] { record.steps << QStringLiteral("then"); }};
        startFlow(screen, flow, write, c.outcome, record);
        // The screen must close during the write, not before it; without this wait the delete
        // could come too early.
        ASSERT_TRUE(waitUntil([&] { return write.started; }));
        if (c.closeScreen)
            delete screen;
        write.held = false;
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_EQ(record.steps, c.steps);
        // A closed screen gets false even though the write succeeded: the result says whether the
        // caller may go on, not only whether the data was written.
        EXPECT_EQ(record.result, c.outcome == Outcome::Written && !c.closeScreen);
        EXPECT_EQ(noticesSince(window, noticesFrom), c.notices);
    }
}

// A screen that closes while its write runs shows nothing, sets nothing and runs nothing after it;
// the write itself still ends.
TEST(WriteFlowTest, AScreenClosedWhileItsWriteRunsIsLeftAlone)
{
    applyFlowTheme();
    // With the screen open these three would lead to then, to failed, and to row gone followed by
    // failed, so each path after the write is covered.
    for (const Outcome outcome : {Outcome::Written, Outcome::Refused, Outcome::RowGone}) {
        QWidget window;
        window.resize(500, 500);
        window.show();
        auto* screen = new QWidget(&window);
        HeldWrite write;
        FlowRecord record;
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        // The flow is built as a temporary inside the co_await expression, which lives until the
        // await is over. Its callbacks refer to record alone, which outlives the screen.
        toolkit::fireAndForget(
            [](QWidget* screen, HeldWrite& write, Outcome outcome, FlowRecord& record) -> QCoro::Task<> {
                record.result =
                    co_await writeFlow(screen,
                                       {.busy =
                                            [&record](bool on) {
                                                record.steps
                                                    << (on ? QStringLiteral("busy on") : QStringLiteral("busy off"));
                                            },
                                        .success = QStringLiteral("Data dihapus"),
                                        .then = [&record] { record.steps << QStringLiteral("then"); },
                                        .rowGone = [&record] { record.steps << QStringLiteral("row gone"); },
                                        .failed = [&record] { record.steps << QStringLiteral("failed"); },
                                        .afterward = [&record]() -> QCoro::Task<> {
                                            record.steps << QStringLiteral("afterward");
                                            co_return;
                                        }},
                                       [&write, outcome, &record]() { return write.run(outcome, record.steps); });
                record.finished = true;
            }(screen, write, outcome, record));
        ASSERT_TRUE(waitUntil([&] { return write.started; }));
        // Done while the write is held, after "busy on" and "write" were recorded. A step that
        // appears later can only come from the flow touching a screen that is gone.
        delete screen;
        write.held = false;
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_FALSE(record.result);
        // "busy off" is absent as well: the busy state belongs to the screen's controls, and they
        // no longer exist.
        EXPECT_EQ(record.steps, QStringList({QStringLiteral("busy on"), QStringLiteral("write")}));
        EXPECT_TRUE(noticesSince(window, noticesFrom).empty());
    }
}

// What a write reads first: its value, or none with the failure told in the screen's words (a
// plain notice where asked), and none and nothing told once the screen closed during the read.
TEST(WriteFlowTest, AReadBeforeAWriteGivesItsValueOrTellsItsFailureOnce)
{
    applyFlowTheme();
    const struct {
        const char* name;
        bool fails;
        // Also picks the prefix, "Gagal memuat kelas: " instead of "Gagal: ", which is why the
        // expected texts of the two refused rows differ.
        bool plain;
        bool closeScreen;
        // Holds no value both for a failed read and for a good one that ends after the screen
        // closed; the notices tell the two apart.
        std::optional<int> value;
        std::vector<NoticeSeen> notices;
    } cases[] = {
        {"read", false, false, false, 7, {}},
        {"refused",
         true,
         false,
         false,
         std::nullopt,
         {{QStringLiteral("Gagal: masih dipakai"), QStringLiteral("error")}}},
        {"refused, told plainly",
         true,
         true,
         false,
         std::nullopt,
         {{QStringLiteral("Gagal memuat kelas: masih dipakai"), QStringLiteral("plain")}}},
        {"read after the screen closed", false, false, true, std::nullopt, {}},
        {"refused after the screen closed", true, false, true, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(500, 500);
        window.show();
        auto* screen = new QWidget(&window);
        bool held = true;
        bool started = false;
        bool finished = false;
        // -1 is neither 7 nor the empty value, so a result that was never assigned cannot pass for
        // "none".
        std::optional<int> got = -1;
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        // The coroutine reads held, started and fails through this closure after each wait, so the
        // lambda is a named local that stays alive until finished is seen.
        const auto read = [&held, &started, fails = c.fails]() -> QCoro::Task<int> {
            started = true;
            while (held)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // the backend's round trip
            if (fails)
                throw AppException(QStringLiteral("Gagal memuat: "), QStringLiteral("masih dipakai"));
            co_return 7;
        };
        // The task is move-only, so it is taken by value and moved on into readForWrite. The
        // prefix is taken by value too, since the temporary passed for it is gone once this
        // statement ends.
        toolkit::fireAndForget([](QWidget* screen, QString prefix, QCoro::Task<int> task, bool plain,
                                  std::optional<int>& got, bool& finished) -> QCoro::Task<> {
            got = co_await readForWrite(screen, prefix, std::move(task), plain);
            finished = true;
        }(screen, c.plain ? QStringLiteral("Gagal memuat kelas: ") : QStringLiteral("Gagal: "), read(), c.plain, got,
                                                                           finished));
        ASSERT_TRUE(waitUntil([&] { return started; }));
        // As the read is still held, the screen goes during it. A read that then gives 7 must
        // yield no value, and a refused one must show no notice.
        if (c.closeScreen)
            delete screen;
        held = false;
        // Polls a flag set after the await, so got is already stored when it is compared.
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(noticesSince(window, noticesFrom), c.notices);
    }
}

} // namespace
