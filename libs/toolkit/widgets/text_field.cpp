#include "toolkit/widgets/text_field.h"

#include "toolkit/widgets/icon_button.h"

#include <QLineEdit>

namespace toolkit {

TextField::TextField(const QString& label, QWidget* parent) : InputDecorator(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("textFieldInput"));
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setEditor(m_edit);
    setLabel(label);
    connect(m_edit, &QLineEdit::textChanged, this, &TextField::edited);
    connect(m_edit, &QLineEdit::editingFinished, this, &TextField::editingFinished);
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::returnPressed);
}

TextField::~TextField() { m_edit->disconnect(this); }

QString TextField::text() const { return m_edit->text(); }
void TextField::setText(const QString& text) { m_edit->setText(text); }
void TextField::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

void TextField::setPasswordMode(bool password)
{
    m_password = password;
    if (password && !m_toggle) {
        m_toggle = new IconButton("visibility");
        m_toggle->setObjectName(QStringLiteral("textFieldVisibilityToggle"));
        m_toggle->setFocusPolicy(Qt::NoFocus);
        connect(m_toggle, &QToolButton::clicked, this, [this] { setTextVisible(!isTextVisible()); });
        setSuffixWidget(m_toggle);
    } else if (!password && m_toggle) {
        setSuffixWidget(nullptr);
        m_toggle = nullptr;
    }
    setTextVisible(!password);
}

void TextField::setTextVisible(bool visible)
{
    m_edit->setEchoMode(visible || !m_password ? QLineEdit::Normal : QLineEdit::Password);
    if (m_toggle) {
        // The eye shows what a press does: an open eye shows the text, a crossed one hides it.
        m_toggle->setMaterialIcon(visible ? Icon("visibility_off") : Icon("visibility"));
        // The toggle speaks the application's language; the toolkit's built-in texts (the title
        // bar's back and menu buttons) are Material's English ones.
        const QString action = visible ? QStringLiteral("Sembunyikan password") : QStringLiteral("Tampilkan password");
        m_toggle->setToolTip(action);
        m_toggle->setAccessibleName(action);
    }
}

bool TextField::isTextVisible() const { return m_edit->echoMode() == QLineEdit::Normal; }

void TextField::setValidator(Validator validator) { m_validator = std::move(validator); }

bool TextField::validate()
{
    m_checked = true;
    const QString error = m_validator ? m_validator(text()) : QString();
    setErrorText(error);
    return error.isEmpty();
}

bool TextField::isEmpty() const { return m_edit->text().isEmpty(); }

void TextField::edited(const QString& text)
{
    contentChanged();
    if (m_checked && m_validateOnEdit && m_validator)
        validate();
    emit textChanged(text);
}

} // namespace toolkit
