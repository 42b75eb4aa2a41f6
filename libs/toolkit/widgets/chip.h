#pragma once
// A compact selectable chip: a rounded label with a hairline border; selected, it turns the
// primary colour with a white label and a check mark. Colours come from the theme's sheet.
// A filter chip may mark its selection with another icon (a close mark, say) and outline it.
// It is as wide as its whole label in every state (the label's exact advance in the font drawn,
// rounded up) and never shortens it: a row of chips that does not fit wraps (FlowLayout).
#include "toolkit/widgets/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace toolkit {

class Chip : public QAbstractButton {
    Q_OBJECT
    // The style sheets (the theme's and a screen's own) write the properties through the setTheme…
    // writers; a value set in code through the public setters is the screen's own and no sheet
    // overrides it afterwards, in either theme.
    Q_PROPERTY(QColor backgroundColor MEMBER m_background WRITE setThemeBackgroundColor)
    Q_PROPERTY(QColor disabledColor MEMBER m_disabled WRITE setThemeDisabledColor)
    Q_PROPERTY(QColor selectedColor MEMBER m_selected WRITE setThemeSelectedColor)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor WRITE setThemeBorderColor)
    Q_PROPERTY(QColor selectedBorderColor MEMBER m_selectedBorderColor WRITE setThemeSelectedBorderColor)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth WRITE setThemeBorderWidth)
    Q_PROPERTY(int cornerRadius MEMBER m_cornerRadius WRITE setThemeCornerRadius)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor WRITE setThemeLabelColor)
    Q_PROPERTY(QColor selectedLabelColor MEMBER m_selectedLabelColor WRITE setThemeSelectedLabelColor)
    Q_PROPERTY(int labelWeight MEMBER m_labelWeight WRITE setThemeLabelWeight)
    Q_PROPERTY(int selectedLabelWeight MEMBER m_selectedLabelWeight WRITE setThemeSelectedLabelWeight)
    Q_PROPERTY(int paddingHorizontal MEMBER m_paddingH WRITE setThemePaddingHorizontal)
    Q_PROPERTY(int paddingVertical MEMBER m_paddingV WRITE setThemePaddingVertical)
    Q_PROPERTY(bool showCheckmark MEMBER m_showCheckmark WRITE setShowCheckmark)
public:
    explicit Chip(const QString& label = {}, QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    // Colours in effect now (for the state the chip is in).
    QColor currentBackground() const;
    QColor currentLabelColor() const;

    void setBackgroundColor(const QColor& c);
    void setDisabledColor(const QColor& c);
    void setSelectedColor(const QColor& c);
    void setBorderColor(const QColor& c);
    // The outline of the selected chip; none (the default) leaves it unoutlined.
    void setSelectedBorderColor(const QColor& c);
    // The mark drawn before the label of a selected chip ("check" unless told).
    void setCheckIcon(Icon icon);
    // An icon always drawn before the label (in the selected colour, white once selected), where
    // the check mark of a selected chip would stand; none unless set.
    void setAvatarIcon(Icon icon);
    // An icon after the label (a drop-down arrow, say), in the label's colour; none unless set.
    void setTrailingIcon(Icon icon);
    void setBorderWidth(qreal w);
    void setCornerRadius(int r);
    void setLabelColor(const QColor& c);
    void setSelectedLabelColor(const QColor& c);
    void setLabelWeight(int w);
    void setSelectedLabelWeight(int w);
    void setPaddingHorizontal(int p);
    void setPaddingVertical(int p);
    void setShowCheckmark(bool show);

    // Whether the room the chip leaves its label at its present size holds the label's exact
    // advance: false for a chip squeezed narrower than its size hint.
    bool labelFits() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A chip squeezed below its whole label (a label longer than the row it stands in) ends its label
    // in "…" and shows it whole in its tooltip; a chip given its size never does.
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void setThemeBackgroundColor(const QColor& c);
    void setThemeDisabledColor(const QColor& c);
    void setThemeSelectedColor(const QColor& c);
    void setThemeBorderColor(const QColor& c);
    void setThemeSelectedBorderColor(const QColor& c);
    void setThemeBorderWidth(qreal w);
    void setThemeCornerRadius(int r);
    void setThemeLabelColor(const QColor& c);
    void setThemeSelectedLabelColor(const QColor& c);
    void setThemeLabelWeight(int w);
    void setThemeSelectedLabelWeight(int w);
    void setThemePaddingHorizontal(int p);
    void setThemePaddingVertical(int p);

    QFont labelFont(bool selected) const;
    void changedLook();
    // Where the label is drawn, between the leading mark and the trailing icon.
    QRectF labelRect() const;

    QColor m_background = QColor(0xF5, 0xF5, 0xF5);
    QColor m_disabled = QColor(0xEE, 0xEE, 0xEE);
    QColor m_selected = QColor(0x6A, 0x1B, 0x9A);
    QColor m_borderColor = QColor(0xE0, 0xE0, 0xE0);
    QColor m_selectedBorderColor = Qt::transparent;
    Icon m_checkIcon = Icon("check");
    std::optional<Icon> m_avatar;
    std::optional<Icon> m_trailing;
    qreal m_borderWidth = 0.5;
    int m_cornerRadius = 10;
    QColor m_labelColor = QColor(0, 0, 0, 0xDD);
    QColor m_selectedLabelColor = Qt::white;
    int m_labelWeight = 500;
    int m_selectedLabelWeight = 600;
    int m_paddingH = 10;
    int m_paddingV = 6;
    bool m_showCheckmark = true;
    quint32 m_own = 0; // one bit for each property set in code (theme writers leave it alone)
    // Focus that came from the keyboard (Tab, a shortcut) shows the ring; a tap's does not.
    bool m_keyboardFocus = false;
};

} // namespace toolkit
