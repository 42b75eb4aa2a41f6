/*
 * Builds the form's dialog and decides what a press on the confirming button does. Fields go into
 * a scroller in the middle, while the error line and the buttons stay below it, outside the
 * scrolling part. confirmPressed() runs the fields' checks, then the required choices, then the
 * form's own check, and only then either accepts the dialog or starts the write. The write, its
 * running state and its failure text belong to FormSubmit, which the dialog asks before it lets
 * itself be closed or confirmed again.
 */
#include "widgets/form_dialog.h"

#include "config/theme.h"
#include "widgets/form_submit.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A scroller as tall as its fields want (QScrollArea bounds its wish to 24 lines), which the
// dialog's room may then shrink.
class FieldsScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QSize fields = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        // The vertical bar's width is counted in even while the bar is hidden: with the horizontal
        // bar off, fields that lose that width when it appears could not be scrolled sideways.
        return {fields.width() + frame + verticalScrollBar()->sizeHint().width(), fields.height() + frame};
    }

protected:
    // Fields added later change the wish.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea installs itself as event filter on the widget it is given, so these events
        // arrive without a filter set here. The base call must stay, since it resizes the content
        // on the same event.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

FormDialog::FormDialog(const QString& title, const QString& confirmText, const QString& objectName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    m_column = layout;
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(20);
    m_title = styledLabel(title, toolkit::TextStyle::HeadlineSmall, QStringLiteral("dialogTitle"));
    layout->addWidget(m_title);
    // The fields sit in a scroller as tall as they are, which scrolls once the dialog's room
    // (the window's) is less: no field is ever squeezed or cut.
    auto* box = new QWidget;
    m_fields = new QVBoxLayout(box);
    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(16);
    auto* scroll = new FieldsScroll;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(box);
    // setWidget() makes the box paint the window colour; the dialog's surface shows through instead.
    box->setAutoFillBackground(false);
    // The scroller takes the spare height until addFillingField() hands that to a field of its
    // own.
    layout->addWidget(scroll, 1);

    m_error = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("formError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::error().name()));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // reject() is virtual, so this press reaches the override below and is ignored while a write
    // runs, just like Escape.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_confirm = new toolkit::FilledButton(confirmText);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &FormDialog::confirmPressed);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // Made last because it needs both buttons and the error line to exist.
    m_submit = new FormSubmit(this, m_confirm, {m_cancel});
    m_submit->setFailureLabel(m_error);
    setMinimumWidth(360);
}

void FormDialog::addFieldWidget(QWidget* field, const QString& name)
{
    field->setObjectName(name);
    m_fields->addWidget(field);
    // Only a TextField passed in directly is validated on confirm. One nested in another widget is
    // not found here, and needs setCheck() to be checked.
    if (auto* text = qobject_cast<toolkit::TextField*>(field))
        m_textFields << text;
}

void FormDialog::addFillingField(QWidget* field, const QString& name)
{
    field->setObjectName(name);
    // The fields above keep the height they need (down to what the window leaves); the rest is this one's.
    if (QWidget* scroll = findChild<QWidget*>(QStringLiteral("formScroll"), Qt::FindDirectChildrenOnly))
        m_column->setStretchFactor(scroll, 0);
    // Placing it just before the error line keeps that line and the buttons underneath; a second
    // filling field lands below the first. Such a field is not among those confirmPressed()
    // validates.
    m_column->insertWidget(m_column->indexOf(m_error), field, 1);
}

toolkit::TextField* FormDialog::addRequiredField(const QString& label, const QString& message, const QString& name)
{
    auto* field = new toolkit::TextField(label);
    // An empty result means the text is valid. Blanks alone do not count as text, so "   " gives
    // the message.
    field->setValidator([message](const QString& text) { return text.trimmed().isEmpty() ? message : QString(); });
    return addField(field, name);
}

toolkit::DropDown* FormDialog::addRequiredChoice(toolkit::DropDown* field, const QString& message, const QString& name)
{
    m_requiredChoices.append({field, message});
    // The message goes at once on a change, but whether there is a choice is only judged again on
    // confirm. The field is also the connection's context, so the lambda cannot outlive it.
    connect(field, &toolkit::DropDown::currentIndexChanged, field, [field] { field->setErrorText(QString()); });
    return addField(field, name);
}

void FormDialog::setSubmit(std::function<QCoro::Task<>()> submit, const QString& failurePrefix)
{
    m_submit->setWrite(std::move(submit), failurePrefix);
}

void FormDialog::setReady(std::function<bool()> ready)
{
    m_submit->setReady(std::move(ready));
    // The search goes through all descendants present now, so edits inside composite fields count
    // and fields added later do not. A control of another kind, such as a check box, does not
    // cause `ready` to be asked again.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, m_submit, &FormSubmit::checkReady);
    for (QPlainTextEdit* edit : findChildren<QPlainTextEdit*>())
        connect(edit, &QPlainTextEdit::textChanged, m_submit, &FormSubmit::checkReady);
    for (QTextEdit* edit : findChildren<QTextEdit*>())
        connect(edit, &QTextEdit::textChanged, m_submit, &FormSubmit::checkReady);
    for (QComboBox* box : findChildren<QComboBox*>())
        connect(box, &QComboBox::currentIndexChanged, m_submit, &FormSubmit::checkReady);
}

void FormDialog::setSubmittingText(const QString& text) { m_submit->setSubmittingText(text); }

void FormDialog::setFailureNotice(QWidget* host, std::function<void(QWidget*, const QString&)> show)
{
    m_submit->setFailureNotice(host, std::move(show));
}

QString FormDialog::failureText() const { return m_submit->failureText(); }

void FormDialog::reject()
{
    if (!m_submit->running())
        QDialog::reject();
}

void FormDialog::confirmPressed()
{
    // Stops a second confirm during a write, and one that arrives while the button is off because
    // the form is not ready.
    if (m_submit->running() || !m_confirm->isEnabled())
        return;
    bool valid = true;
    for (toolkit::TextField* field : m_textFields)
        valid = field->validate() && valid; // every field shows its message, not only the first
    // An index of -1 means no choice. This loop runs even after a text field has failed, so two
    // blank fields and one missing choice show three messages at once.
    for (const auto& [choice, message] : m_requiredChoices) {
        const bool chosen = choice->currentIndex() >= 0;
        choice->setErrorText(chosen ? QString() : message);
        valid = chosen && valid;
    }
    // The form's own check runs only once the fields have passed, so it may rely on required
    // fields being filled.
    if (!valid || (m_check && !m_check()))
        return;
    // With no write set, the dialog only collects input: it closes as accepted and the caller acts
    // on the values.
    if (!m_submit->hasWrite()) {
        accept();
        return;
    }
    // The dialog is not accepted here, as the write has only begun.
    m_submit->run();
}

QCoro::Task<bool> showWritingDialog(QWidget* context, FormDialog* dialog, std::function<QCoro::Task<>()> write,
                                    QString failurePrefix)
{
    // The screen may be destroyed while the dialog is awaited, and the plain pointer would not
    // show it.
    QPointer<QWidget> guard(context);
    dialog->setFailureNotice(context);
    dialog->setSubmit(std::move(write), failurePrefix);
    const int answer = co_await toolkit::showDialog(context, dialog);
    // False does not prove that nothing was written: if the write succeeded but `context` has
    // gone, the answer is false too, so that the caller does not go on to touch a deleted screen.
    co_return guard&& answer == QDialog::Accepted;
}
