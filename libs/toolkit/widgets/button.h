#pragma once
// Material buttons, one class with a kind: filled and elevated (purple with a white label), tonal
// (the secondary container under its label), outlined, and text buttons. The theme's sheet gives each kind its look
// through the `kind` property; an optional Material icon is drawn in the button's label colour.
#include "toolkit/widgets/icons.h"

#include <QPushButton>

namespace toolkit {

class Button : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName)
public:
    enum class Kind { Elevated, Filled, Tonal, Outlined, Text };

    Button(Kind kind, const QString& text, QWidget* parent = nullptr);
    Button(Kind kind, Icon icon, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    QString kindName() const;
    // The icon before the label, drawn in the label's colour (faded when the button is off); none
    // (Icon()) shows the label alone. An icon given through setIcon() instead is kept as it is.
    void setMaterialIcon(Icon icon);
    Icon materialIcon() const { return m_icon; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    Kind m_kind;
    Icon m_icon;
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
