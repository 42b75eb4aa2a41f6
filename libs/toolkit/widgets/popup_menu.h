#pragma once
// A pop-up menu in Material's look (a white card with rounded corners and a soft shadow) that can
// be awaited:  int chosen = co_await menu->open(anchorButton);  (-1 when dismissed).
#include "toolkit/future.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QColor>
#include <QMenu>

namespace toolkit {

class PopupMenu : public QMenu {
    Q_OBJECT
    Q_PROPERTY(QColor surfaceColor MEMBER m_surfaceColor)
    Q_PROPERTY(int cornerRadius MEMBER m_cornerRadius)
    Q_PROPERTY(qreal elevation MEMBER m_elevation)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor)
    Q_PROPERTY(QColor iconColor MEMBER m_iconColor)
public:
    explicit PopupMenu(QWidget* parent = nullptr);

    // An item with an optional leading Material icon, drawn in the theme's icon colour, or text
    // and icon both in the colour of `tone` when it has one (a destructive entry's red, the
    // primary colour of an entry that clears a filter). A disabled item is drawn disabled.
    QAction* addItem(const QString& text, Icon icon = {}, Tone tone = Tone::None);
    // Opens under the end of `anchor` and finishes with the index of the chosen item among the
    // menu's actions, or -1 when the menu closes without a choice. The menu stays alive.
    Future<int> open(QWidget* anchor);
    // The same at a point on the screen.
    Future<int> openAt(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();
    QColor iconColourOf(const QAction* action) const;

    QColor m_surfaceColor = Qt::white;
    int m_cornerRadius = 14;
    qreal m_elevation = 4;
    QColor m_shadowColor = QColor(0, 0, 0, 0x1E);
    QColor m_iconColor = QColor(0x4B, 0x45, 0x4D);
};

} // namespace toolkit
