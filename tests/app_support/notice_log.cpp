/*
 * Reads a window's notices from the notice host's record, counted from one serial number kept for
 * the whole process. Starting the program registers beginNoticeStep() with the input helpers, so a
 * gesture moves that serial forward and noticesShown(), which the other notice readers build on,
 * leaves out what came earlier. The two waiting readers repeat that query until a match turns up
 * or the time runs out.
 */
#include "app_support/notice_log.h"

#include "support/async.h"
#include "support/user_input.h"

#include <QStringList>

namespace testing_support {

namespace {

// Until a first step begins, every notice the process showed counts.
quint64& stepStart()
{
    // Local to the function, so it is ready whenever first asked for, whatever order the files'
    // globals are initialised in.
    static quint64 serial = 0;
    return serial;
}

// Every gesture of the shared input helpers begins a step.
[[maybe_unused]] const bool stepsBeginWithInput = (setInputListener(&beginNoticeStep), true);

} // namespace

void beginNoticeStep() { stepStart() = toolkit::NoticeHost::nextSerial(); }

quint64 noticeStepStart() { return stepStart(); }

QList<toolkit::ShownNotice> noticesShown(const QWidget* window)
{
    return window ? toolkit::NoticeHost::shownSince(window, stepStart()) : QList<toolkit::ShownNotice>();
}

QString lastNotice(const QWidget* window)
{
    const QList<toolkit::ShownNotice> shown = noticesShown(window);
    return shown.isEmpty() ? QString() : shown.last().text;
}

bool noticeShown(const QWidget* window, const QString& text, int timeoutMs)
{
    const auto said = [&] {
        for (const toolkit::ShownNotice& n : noticesShown(window))
            if (n.text == text)
                return true;
        return false;
    };
    return waitUntil(said, timeoutMs);
}

QString noticeStarting(const QWidget* window, const QString& prefix, int timeoutMs)
{
    QString found;
    const auto said = [&] {
        // Oldest first, so with several matches the earliest wins; the search starts over at each
        // poll.
        for (const toolkit::ShownNotice& n : noticesShown(window))
            if (n.text.startsWith(prefix)) {
                found = n.text;
                return true;
            }
        return false;
    };
    return waitUntil(said, timeoutMs) ? found : QString();
}

QString noticesSaid(const QWidget* window)
{
    QStringList texts;
    for (const toolkit::ShownNotice& n : noticesShown(window))
        texts << QStringLiteral("[%1] %2").arg(n.kind, n.text);
    return texts.isEmpty() ? QStringLiteral("(no notice in this step)") : texts.join(QStringLiteral(" | "));
}

} // namespace testing_support
