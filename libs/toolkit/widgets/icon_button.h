#pragma once
// A round, flat button showing one toolkit glyph in the button's text colour (the theme's sheet
// sets that colour, so the same button is white on a title bar and grey on a card).
#include "toolkit/widgets/glyphs.h"

#include <QToolButton>

namespace toolkit {

class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(Glyph glyph, const QString& toolTip = {}, QWidget* parent = nullptr);

    void setGlyph(Glyph glyph);
    Glyph glyph() const { return m_glyph; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    Glyph m_glyph;
};

} // namespace toolkit
