#pragma once
// A round avatar showing the upper-cased first character of a name, or "?" when the name is
// empty (also when it holds only blanks), white on a coloured disc, or, tinted, in the colour on
// a light tint of it.
#include <QColor>
#include <QString>
#include <QWidget>

class InitialAvatar : public QWidget {
    Q_OBJECT
public:
    explicit InitialAvatar(const QString& name, int diameter = 40, QWidget* parent = nullptr);

    // The character drawn for `name`.
    static QString initialOf(const QString& name);
    QString text() const { return m_text; }
    // Draws `text` instead of the name's initial (a list that shows nothing for an empty name).
    void setText(const QString& text);
    void setColor(const QColor& color);
    // The letter in the colour on a disc of the colour at a light tint, instead of white on it.
    void setTinted(bool tinted);
    bool isTinted() const { return m_tinted; }
    // The disc's fill and the letter's colour as drawn.
    QColor discColor() const;
    QColor letterColor() const;

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_diameter;
    QColor m_color;
    bool m_tinted = false;
};
