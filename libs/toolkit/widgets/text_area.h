#pragma once
// A Material text field of several lines: the text field's filled, outlined look with a floating
// label, a hint and an error text, a fixed number of lines tall; the text wraps, and scrolls
// inside the field beyond those lines. Enter starts a new line, Tab moves on to the next field.
#include "toolkit/widgets/input_decorator.h"

class QPlainTextEdit;

namespace toolkit {

class TextArea : public InputDecorator {
    Q_OBJECT
public:
    explicit TextArea(const QString& label = {}, int lines = 2, QWidget* parent = nullptr);

    QPlainTextEdit* textEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

protected:
    bool isEmpty() const override;

private:
    QPlainTextEdit* m_edit;
};

} // namespace toolkit
