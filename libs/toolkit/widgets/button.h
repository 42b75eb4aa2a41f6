#pragma once
// Material buttons, one class with a kind: filled and elevated (purple with a white label),
// outlined, and text buttons. The theme's sheet gives each kind its look through the `kind`
// property; an optional glyph is drawn in the button's label colour.
#include "toolkit/widgets/glyphs.h"

#include <QPushButton>

namespace toolkit {

class Button : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName)
public:
    enum class Kind { Elevated, Filled, Outlined, Text };

    Button(Kind kind, const QString& text, QWidget* parent = nullptr);
    Button(Kind kind, Glyph glyph, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString kindName() const;
    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    Kind m_kind;
    Glyph m_glyph = Glyph::None;
};

// The kinds by their Material names.
class ElevatedButton : public Button {
public:
    explicit ElevatedButton(const QString& text, QWidget* parent = nullptr) : Button(Kind::Elevated, text, parent) {}
};
class FilledButton : public Button {
public:
    explicit FilledButton(const QString& text, QWidget* parent = nullptr) : Button(Kind::Filled, text, parent) {}
};
class OutlinedButton : public Button {
public:
    explicit OutlinedButton(const QString& text, QWidget* parent = nullptr) : Button(Kind::Outlined, text, parent) {}
};
class TextButton : public Button {
public:
    explicit TextButton(const QString& text, QWidget* parent = nullptr) : Button(Kind::Text, text, parent) {}
};

} // namespace toolkit
