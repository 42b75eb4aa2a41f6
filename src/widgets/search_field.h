#pragma once
// A search box: a text field with a search icon in front, a hint, and, while it holds text, a
// clear button at its end that empties it.
#include "toolkit/widgets/text_field.h"

namespace toolkit {
class IconButton;
}

class SearchField : public toolkit::TextField {
    Q_OBJECT
public:
    // Without a clear tooltip the field has no clear button.
    explicit SearchField(const QString& hint, const QString& clearToolTip = {}, QWidget* parent = nullptr);

    toolkit::IconButton* clearButton() const { return m_clear; }

private:
    toolkit::IconButton* m_clear = nullptr;
};
