#pragma once
// The add and edit dialogs of every screen: a title ("dialogTitle"), the fields one below the
// other in a scroller ("formScroll") that scrolls when the form is taller than the window, "Batal" ("cancelButton") and
// the confirming button ("confirmButton") at the end. A field that checks itself (a TextField with a validator) shows
// its message under it, inside the dialog, and keeps the dialog open until it holds.
//
// Two orders, one line each:
// - close first, then write: the default; the screen awaits showDialog and writes after it;
// - write while open: setSubmit(write); the confirming button runs the write with the buttons
//   off, the dialog closes (accepted) when it succeeds, and a refusal shows inside the dialog
//   ("formError") with every value kept, for the user to mend and confirm again.
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace toolkit {
class DropDown;
class TextField;
} // namespace toolkit

class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, const QString& confirmText, const QString& objectName, QWidget* parent = nullptr);

    // Adds `field` under the ones before it, named `name` for tests and accessibility.
    template <typename Field> Field* addField(Field* field, const QString& name)
    {
        addFieldWidget(field, name);
        return field;
    }
    // Adds `field` under the scroller, taking the height the dialog has left: for a list that scrolls
    // itself, which then never pushes the buttons out of the window.
    void addFillingField(QWidget* field, const QString& name);
    // A text field that must not be blank: `message` shows under it otherwise.
    toolkit::TextField* addRequiredField(const QString& label, const QString& message, const QString& name);
    // A drop-down that must hold a choice: `message` shows under it otherwise, together with the
    // text fields' messages, and goes once a choice is made.
    toolkit::DropDown* addRequiredChoice(toolkit::DropDown* field, const QString& message, const QString& name);

    // A check of the whole form after the fields' own (say, two fields that must differ); it shows
    // its own messages and returns whether the form may go on.
    void setCheck(std::function<bool()> check) { m_check = std::move(check); }
    // The write that runs with the dialog open; a failure shows as `failurePrefix` and its text.
    void setSubmit(std::function<QCoro::Task<>()> submit, const QString& failurePrefix = QStringLiteral("Gagal: "));

    // The confirming button's text while the write runs ("Menyimpan..." say); unchanged unless set.
    void setSubmittingText(const QString& text) { m_submittingText = text; }
    // A refusal shown as an error notice over `host` instead of inside the dialog (the dialog
    // still stays open with its values).
    void setFailureNotice(QWidget* host) { m_noticeHost = host; }

    QPushButton* confirmButton() const { return m_confirm; }
    // The refusal of the last submit, empty while there is none.
    QString failureText() const;

private:
    void addFieldWidget(QWidget* field, const QString& name);
    void confirmPressed();
    QCoro::Task<> runSubmit();

    QVBoxLayout* m_column;
    QVBoxLayout* m_fields;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QList<toolkit::TextField*> m_textFields;
    QList<std::pair<toolkit::DropDown*, QString>> m_requiredChoices;
    std::function<bool()> m_check;
    std::function<QCoro::Task<>()> m_submit;
    QString m_failurePrefix;
    QString m_submittingText;
    QPointer<QWidget> m_noticeHost;
    bool m_submitting = false;
};
