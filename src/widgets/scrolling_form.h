#pragma once
// The body of a full-page form: its fields in a column that scrolls, over a bar that holds the
// form's main button across the page's width, so the button stays in view however long the form.
#include <QVBoxLayout>

class QPushButton;
class QWidget;

class ScrollingForm {
public:
    // A column with the page margins (16, 12, 16, 16) and `spacing` between its fields.
    explicit ScrollingForm(int spacing);

    QVBoxLayout* column() const { return m_column; }
    // Ends the column with a stretch and returns the page body: the scrolling column over the bar
    // with `button`. The body owns what the column holds.
    QWidget* finish(QPushButton* button);

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};
