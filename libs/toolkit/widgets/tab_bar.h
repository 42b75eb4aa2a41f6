#pragma once
// Fixed tabs for a title bar: equal-width tabs, the selected label bolder, and an indicator under
// the selected label that slides to the tab chosen. A tab's icon is drawn above its label in the
// label's colour (give the icon in the full label colour). Colours and weights come from the theme.
#include <QColor>
#include <QTabBar>
#include <QVariantAnimation>

class QStackedWidget;

namespace toolkit {

class TabBar : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(QColor indicatorColor MEMBER m_indicatorColor WRITE setIndicatorColor)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor WRITE setLabelColor)
    Q_PROPERTY(QColor unselectedLabelColor MEMBER m_unselectedLabelColor WRITE setUnselectedLabelColor)
    Q_PROPERTY(int labelWeight MEMBER m_labelWeight WRITE setLabelWeight)
    Q_PROPERTY(int unselectedLabelWeight MEMBER m_unselectedLabelWeight WRITE setUnselectedLabelWeight)
    Q_PROPERTY(int tabHeight MEMBER m_tabHeight WRITE setTabHeight)
public:
    explicit TabBar(QWidget* parent = nullptr);
    explicit TabBar(const QStringList& labels, QWidget* parent = nullptr);

    // Keeps `pages` showing the page of the current tab.
    void bindTo(QStackedWidget* pages);

    void setIndicatorColor(const QColor& color);
    void setLabelColor(const QColor& color);
    void setUnselectedLabelColor(const QColor& color);
    void setLabelWeight(int weight);
    void setUnselectedLabelWeight(int weight);
    void setTabHeight(int height);

    // Where the indicator is drawn now (it moves while it slides).
    QRectF indicatorRect() const;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont labelFont(bool selected) const;
    bool hasIcons() const;
    // The tabs' height: 72 when a tab has an icon (drawn above its label), else the tab height.
    int barHeight() const;
    QRectF targetIndicatorRect(int index) const;
    void changed(int index);

    QColor m_indicatorColor = Qt::white;
    QColor m_labelColor = Qt::white;
    QColor m_unselectedLabelColor = QColor(255, 255, 255, 0xB3);
    int m_labelWeight = 600;
    int m_unselectedLabelWeight = 500;
    int m_tabHeight = 46;
    QRectF m_indicatorFrom;
    QVariantAnimation m_slide;
};

} // namespace toolkit
