#pragma once
// The add and edit dialogs of every screen: a title ("dialogTitle"), the fields one below the
// other in a scroller ("formScroll") that scrolls when the form is taller than the window, "Batal" ("cancelButton") and
// the confirming button ("confirmButton") at the end. A field that checks itself (a TextField with a validator) shows
// its message under it, inside the dialog, and keeps the dialog open until it holds.
//
// Two orders, one line each:
// - close first, then act: the default, for a dialog that only asks (an export's choices, a
//   pick); the screen awaits showDialog and acts after it;
// - write while open, for every add and edit form: setSubmit(write), or showWritingDialog for
//   the usual flow; the confirming button runs the write with the buttons off, the dialog closes
//   (accepted) when it succeeds, and a refusal shows inside the dialog ("formError") or as the
//   screen's notice with every value kept, for the user to mend and confirm again (FormSubmit,
//   which forms of other shapes use as well).
#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class FormSubmit;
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
    // The confirming button is on only while `ready` holds (the required fields filled, say): it
    // is asked again whenever a field's text or choice changes. Set it after the fields.
    void setReady(std::function<bool()> ready);

    // The write that runs with the dialog open; a failure shows as `failurePrefix` and its text.
    void setSubmit(std::function<QCoro::Task<>()> submit, const QString& failurePrefix = QStringLiteral("Gagal: "));

    // The confirming button's text while the write runs ("Menyimpan..." say); unchanged unless set.
    void setSubmittingText(const QString& text);
    // A refusal shown as a notice over `host` instead of inside the dialog (the dialog still
    // stays open with its values): an error notice unless `show` draws another.
    void setFailureNotice(QWidget* host, std::function<void(QWidget*, const QString&)> show = {});

    QPushButton* confirmButton() const { return m_confirm; }
    QLabel* titleLabel() const { return m_title; }
    // The refusal of the last submit, empty while there is none.
    QString failureText() const;

    // Ignored while the write runs (Escape, a press beside the dialog), which must finish first.
    void reject() override;

private:
    void addFieldWidget(QWidget* field, const QString& name);
    void confirmPressed();

    QVBoxLayout* m_column;
    QLabel* m_title;
    QVBoxLayout* m_fields;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QList<toolkit::TextField*> m_textFields;
    QList<std::pair<toolkit::DropDown*, QString>> m_requiredChoices;
    std::function<bool()> m_check;
    FormSubmit* m_submit;
};

// Shows `dialog` over `context`, writing while it is open: `write` runs on confirm, and a refusal
// is the error notice `failurePrefix` and its text over `context`, the dialog still open over
// what was typed. True once the write succeeded, while `context` is still there.
QCoro::Task<bool> showWritingDialog(QWidget* context, FormDialog* dialog, std::function<QCoro::Task<>()> write,
                                    QString failurePrefix = QStringLiteral("Gagal: "));
