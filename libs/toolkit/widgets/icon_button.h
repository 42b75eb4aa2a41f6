#pragma once
// A round, flat button showing one Material icon in the button's text colour (the theme's sheet
// sets that colour, so the same button is white on a title bar and grey on a card).
#include "toolkit/widgets/icons.h"

#include <QToolButton>

namespace toolkit {

class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(Icon icon, const QString& toolTip = {}, QWidget* parent = nullptr);

    void setMaterialIcon(Icon icon);
    Icon materialIcon() const { return m_icon; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();
    Icon m_icon;
};

} // namespace toolkit
