/*
 * Runs a dialog's write as a coroutine and turns its outcome into a closed form or a shown
 * refusal. submit() passes its guard, turns the buttons off, awaits a copy of the write, puts the
 * buttons back and then either accepts the form or keeps the failure and shows it. m_running links
 * the parts: it blocks a second submit(), makes the event filter swallow Escape and stops
 * checkReady() from turning the confirming button on mid-write. Without setWrite(), a run ends at
 * the guard.
 */
#include "widgets/form_submit.h"

#include "helpers/failure_text.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <optional>

FormSubmit::FormSubmit(QDialog* form, QAbstractButton* confirm, QList<QAbstractButton*> others)
    : QObject(form)
    , m_form(form)
    , m_confirm(confirm)
{
    for (QAbstractButton* button : others)
        m_others << button;
    form->installEventFilter(this);
}

bool FormSubmit::eventFilter(QObject* watched, QEvent* event)
{
    // Escape would reject the dialog from its own key handling: not while the write runs.
    if (m_running && watched == m_form && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        return true;
    return QObject::eventFilter(watched, event);
}

void FormSubmit::setRunning(bool running)
{
    m_running = running;
    m_form->setProperty(toolkit::kHoldsOpenProperty, running);
}

void FormSubmit::setWrite(std::function<QCoro::Task<>()> write, const QString& failurePrefix)
{
    m_write = std::move(write);
    m_failurePrefix = failurePrefix;
}

void FormSubmit::setFailureNotice(QWidget* host, ShowNotice show)
{
    m_noticeHost = host;
    m_showNotice = std::move(show);
}

void FormSubmit::setReady(std::function<bool()> ready)
{
    m_ready = std::move(ready);
    checkReady();
}

void FormSubmit::checkReady()
{
    // Nothing is lost by skipping this during a write: setButtonsOn(true) asks m_ready again at
    // the end.
    if (m_confirm && !m_running)
        m_confirm->setEnabled(!m_ready || m_ready());
}

void FormSubmit::run() { toolkit::fireAndForget(submit()); }

void FormSubmit::setButtonsOn(bool on)
{
    if (m_confirm)
        m_confirm->setEnabled(on && (!m_ready || m_ready()));
    for (const QPointer<QAbstractButton>& button : m_others)
        if (button)
            button->setEnabled(on);
}

QCoro::Task<> FormSubmit::submit()
{
    if (m_running || !m_write || (m_ready && !m_ready()))
        co_return;
    // The form can be destroyed while the write is awaited, taking this object with it; self then
    // reads null and no member may be touched.
    QPointer<FormSubmit> self(this);
    setRunning(true);
    m_failure.clear();
    if (m_label)
        m_label->hide();
    setButtonsOn(false);
    const QString confirmText = m_confirm ? m_confirm->text() : QString();
    if (m_confirm && !m_submittingText.isEmpty())
        m_confirm->setText(m_submittingText);
    if (m_busyShown)
        m_busyShown(true);
    // Kept in this frame: the write must not lose its captures should the form change them meanwhile.
    const std::function<QCoro::Task<>()> steps = m_write;
    std::optional<QString> failure;
    bool told = false;
    // ShownRefusal derives from std::exception, so its handler must come first, or its refusal
    // would be shown a second time.
    try {
        co_await steps();
    } catch (const ShownRefusal&) {
        told = true;
    } catch (const std::exception& e) {
        failure = failureLine(m_failurePrefix, e);
    }
    if (!self)
        co_return;
    setRunning(false);
    if (m_confirm && !m_submittingText.isEmpty())
        m_confirm->setText(confirmText);
    setButtonsOn(true);
    if (m_busyShown)
        m_busyShown(false);
    if (told)
        co_return;
    if (!failure) {
        m_form->accept();
        co_return;
    }
    m_failure = *failure;
    // A host destroyed during the write reads as null, so the refusal falls through to the label;
    // with neither, only failureText() carries it.
    if (m_noticeHost) {
        if (m_showNotice)
            m_showNotice(m_noticeHost, m_failure);
        else
            SnackBarHelper::error(m_noticeHost, m_failure);
        co_return;
    }
    if (m_label) {
        m_label->setText(m_failure);
        m_label->show();
    }
}
