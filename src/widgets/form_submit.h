#pragma once
// A form that writes while it is open: its confirming button runs the write with the form's
// buttons off (so a second press cannot write twice), the form closes (accepted) once the write
// succeeds, and a refusal shows with every value still in the form, for the user to mend and
// confirm again. The refusal reads `failurePrefix` and the failure's text, either in a label of
// the form (`setFailureLabel`) or as an error notice over a host (`setFailureNotice`).
//
// While the write runs the form stays open: Escape, a press beside it and a back action do not
// dismiss it, so the write's outcome (the form closing, its refusal) always reaches the user.
//
// FormDialog writes this way through one of these; a form of another shape (a grid of rows, a
// sheet) owns one itself and calls run() from its confirming button once its own checks hold:
//
//     m_submit = new FormSubmit(this, m_save, {cancel});
//     m_submit->setFailureNotice(context);
//     m_submit->setWrite([this]() -> QCoro::Task<> { co_await write(*this); });
//     connect(m_save, &QAbstractButton::clicked, this, [this] { if (checksHold()) m_submit->run(); });
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

class QAbstractButton;
class QDialog;
class QLabel;
class QWidget;

// A refusal that the write has already told the user itself (a warning notice, say): the form
// stays open and nothing more is shown.
class ShownRefusal : public std::exception {
public:
    const char* what() const noexcept override { return "refused"; }
};

class FormSubmit : public QObject {
public:
    // `confirm` runs the write; it and `others` (the cancel button, say) are off while it runs.
    FormSubmit(QDialog* form, QAbstractButton* confirm, QList<QAbstractButton*> others = {});

    void setWrite(std::function<QCoro::Task<>()> write, const QString& failurePrefix = QStringLiteral("Gagal: "));
    bool hasWrite() const { return bool(m_write); }
    // The confirming button's text while the write runs ("Menyimpan..." say); unchanged unless set.
    void setSubmittingText(const QString& text) { m_submittingText = text; }
    // A form that draws its busy state itself (a progress ring on its button, say): `show` gets
    // true when the write starts and false when it ends, after the buttons are on again.
    void setBusyShown(std::function<void(bool)> show) { m_busyShown = std::move(show); }
    // Where a refusal shows: inside the form in `label` (hidden while there is none), or as a
    // notice over `host` (an error notice unless `show` draws another); the notice wins when both
    // are set.
    using ShowNotice = std::function<void(QWidget* host, const QString& text)>;
    void setFailureLabel(QLabel* label) { m_label = label; }
    void setFailureNotice(QWidget* host, ShowNotice show = {});

    // The confirming button is on only while `ready` holds (a required field filled, say); call
    // checkReady() when what it reads changes.
    void setReady(std::function<bool()> ready);
    void checkReady();

    // Starts the write unless one runs already (or the form is not ready).
    void run();
    // The same, for a caller that awaits the write's end.
    QCoro::Task<> submit();
    bool running() const { return m_running; }
    // The refusal of the last write, empty while there is none.
    QString failureText() const { return m_failure; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setButtonsOn(bool on);
    void setRunning(bool running);

    QDialog* m_form;
    QPointer<QAbstractButton> m_confirm;
    QList<QPointer<QAbstractButton>> m_others;
    std::function<QCoro::Task<>()> m_write;
    std::function<bool()> m_ready;
    std::function<void(bool)> m_busyShown;
    QString m_failurePrefix;
    QString m_submittingText;
    QString m_failure;
    QPointer<QLabel> m_label;
    QPointer<QWidget> m_noticeHost;
    ShowNotice m_showNotice;
    bool m_running = false;
};
