#pragma once
// A Material text field: filled, outlined, a floating label, a hint, an error text, prefix and
// suffix icons, a password mode with a show/hide toggle, and a validator that checks the text on
// demand and, once it has failed, again on every edit.
#include "toolkit/widgets/input_decorator.h"

#include <functional>

class QLineEdit;

namespace toolkit {

class IconButton;

class TextField : public InputDecorator {
    Q_OBJECT
public:
    // Returns the error text for `text`, or an empty text when it is acceptable.
    using Validator = std::function<QString(const QString& text)>;

    explicit TextField(const QString& label = {}, QWidget* parent = nullptr);
    // A field deleted while it has the focus sends no last edit of its own (the focus leaves it
    // only after this part of it is gone).
    ~TextField() override;

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);

    // Hides the text; a toggle at the end shows it again.
    void setPasswordMode(bool password);
    bool isPasswordMode() const { return m_password; }
    void setTextVisible(bool visible);
    bool isTextVisible() const;
    IconButton* visibilityToggle() const { return m_toggle; }

    void setValidator(Validator validator);
    // Whether a field that failed once checks itself again on every edit (the default), or only
    // when validate() is called.
    void setValidateOnEdit(bool validateOnEdit) { m_validateOnEdit = validateOnEdit; }
    // Runs the validator, shows its error (or clears it) and returns whether the text passed.
    bool validate();

signals:
    void textChanged(const QString& text);
    void editingFinished();
    void returnPressed();

protected:
    bool isEmpty() const override;

private:
    void edited(const QString& text);

    QLineEdit* m_edit;
    IconButton* m_toggle = nullptr;
    Validator m_validator;
    bool m_password = false;
    bool m_checked = false;
    bool m_validateOnEdit = true;
};

} // namespace toolkit
