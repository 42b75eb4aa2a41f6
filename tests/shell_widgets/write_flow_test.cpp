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

void applyFlowTheme()
{
    static const bool done = [] {
        toolkit::registerBundledFonts();
        AppTheme::light().applyTo(qApp);
        return true;
    }();
    (void)done;
}

enum class Answer { None, Confirm, Decline };
enum class Outcome { Written, Refused, RefusedAlone, RowGone, OtherFailure, AlreadyTold };

// What one run of the flow did, in the order it happened.
struct FlowRecord {
    QStringList steps;
    bool finished = false;
    bool result = false;
};

// A write that waits until the test lets it end, so that the state while it runs can be read.
struct HeldWrite {
    bool held = true;
    bool started = false;

    QCoro::Task<> run(Outcome outcome, QStringList& steps)
    {
        started = true;
        steps << QStringLiteral("write");
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // the backend's round trip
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

QDialog* shownQuestion(const QWidget& window)
{
    QDialog* question = nullptr;
    waitUntil([&] {
        question = toolkit::topDialog(&window);
        return question && question->isVisible();
    });
    return question;
}

struct NoticeSeen {
    QString text;
    QString kind;
    bool operator==(const NoticeSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NoticeSeen& notice)
{
    return out << notice.kind.toStdString() << ": " << notice.text.toStdString();
}

std::vector<NoticeSeen> noticesSince(const QWidget& window, quint64 from)
{
    std::vector<NoticeSeen> seen;
    for (const toolkit::ShownNotice& notice : toolkit::NoticeHost::shownSince(&window, from))
        seen.push_back({notice.text, notice.kind});
    return seen;
}

TEST(WriteFlowTest, EachAnswerAndOutcomeShowsItsNoticesAndRunsWhatFollows)
{
    applyFlowTheme();
    const struct {
        const char* name;
        Answer answer;
        Outcome outcome;
        QString prefix;
        QString success;
        std::vector<NoticeSeen> notices;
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
                           co_return;
                       }};
        if (c.answer != Answer::None)
            flow.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Data?"),
                                                   .message = QStringLiteral("Data akan dihapus."),
                                                   .confirmText = QStringLiteral("Hapus"),
                                                   .destructive = true};
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
        toolkit::fireAndForget([](QWidget* screen, WriteFlow flow, HeldWrite& write, Outcome outcome,
                                  FlowRecord& record) -> QCoro::Task<> {
            record.result = co_await writeFlow(
                screen, std::move(flow), [&write, outcome, &record]() { return write.run(outcome, record.steps); });
            record.finished = true;
        }(&window, flow, write, c.outcome, record));

        if (c.answer != Answer::None) {
            QDialog* question = shownQuestion(window);
            ASSERT_TRUE(question);
            EXPECT_FALSE(write.started) << "nothing is written before the answer";
            EXPECT_FALSE(busy);
            const QString button =
                c.answer == Answer::Confirm ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton");
            QTest::mouseClick(question->findChild<QPushButton*>(button), Qt::LeftButton);
        }
        if (c.answer != Answer::Decline) {
            ASSERT_TRUE(waitUntil([&] { return write.started; }));
            EXPECT_TRUE(busy) << "the writing controls are off while the write runs";
            EXPECT_TRUE(noticesSince(window, noticesFrom).empty()) << "no notice before the write ends";
            write.held = false;
        }
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_EQ(record.result, c.result);
        // What follows either outcome comes last, once a write ran.
        QStringList steps = c.steps;
        if (c.answer != Answer::Decline)
            steps << QStringLiteral("afterward");
        EXPECT_EQ(record.steps, steps);
        EXPECT_EQ(noticesSince(window, noticesFrom), c.notices);
    }
}

// A screen that closes while its write runs shows nothing, sets nothing and runs nothing after it;
// the write itself still ends.
TEST(WriteFlowTest, AScreenClosedWhileItsWriteRunsIsLeftAlone)
{
    applyFlowTheme();
    for (const Outcome outcome : {Outcome::Written, Outcome::Refused, Outcome::RowGone}) {
        QWidget window;
        window.resize(500, 500);
        window.show();
        auto* screen = new QWidget(&window);
        HeldWrite write;
        FlowRecord record;
        const quint64 noticesFrom = toolkit::NoticeHost::nextSerial();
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
        delete screen;
        write.held = false;
        ASSERT_TRUE(waitUntil([&] { return record.finished; }));
        EXPECT_FALSE(record.result);
        EXPECT_EQ(record.steps, QStringList({QStringLiteral("busy on"), QStringLiteral("write")}));
        EXPECT_TRUE(noticesSince(window, noticesFrom).empty());
    }
}

} // namespace
