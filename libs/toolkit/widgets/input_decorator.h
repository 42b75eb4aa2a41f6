#pragma once
// The decoration around an input control, as Material draws it: a filled rounded container with
// an outline, a label that rests inside the field and rises onto the outline (the outline opening
// around it) when the field has focus or content, a hint, prefix and suffix icons and an error
// text under the field; one line of text, or a fixed number of lines. The border is #E0E0E0 1 wide at rest, primary 2
// wide with focus, red 1.5 wide with an error and red 2 wide with both (values from the theme's sheet). TextField and
// DropDown put their control inside it.
#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QIcon>
#include <QVariantAnimation>
#include <QWidget>

namespace toolkit {

class InputDecorator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor MEMBER m_fillColor WRITE setFillColor)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor focusedBorderColor MEMBER m_focusedBorderColor WRITE setFocusedBorderColor)
    Q_PROPERTY(QColor errorColor MEMBER m_errorColor WRITE setErrorColor)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth WRITE setBorderWidth)
    Q_PROPERTY(qreal focusedBorderWidth MEMBER m_focusedBorderWidth WRITE setFocusedBorderWidth)
    Q_PROPERTY(qreal errorBorderWidth MEMBER m_errorBorderWidth WRITE setErrorBorderWidth)
    Q_PROPERTY(qreal focusedErrorBorderWidth MEMBER m_focusedErrorBorderWidth WRITE setFocusedErrorBorderWidth)
    Q_PROPERTY(int cornerRadius MEMBER m_cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(QColor labelColor MEMBER m_labelColor WRITE setLabelColor)
    Q_PROPERTY(int labelWeight MEMBER m_labelWeight WRITE setLabelWeight)
    Q_PROPERTY(QColor hintColor MEMBER m_hintColor WRITE setHintColor)
    Q_PROPERTY(int hintPixelSize MEMBER m_hintPixelSize WRITE setHintPixelSize)
    Q_PROPERTY(QColor iconColor MEMBER m_iconColor WRITE setIconColor)
    Q_PROPERTY(int contentPaddingHorizontal MEMBER m_paddingH WRITE setContentPaddingHorizontal)
    Q_PROPERTY(int contentPaddingVertical MEMBER m_paddingV WRITE setContentPaddingVertical)
    Q_PROPERTY(bool labelFloating READ isLabelFloating)
    Q_PROPERTY(bool hasError READ hasError)
public:
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setHint(const QString& hint);
    QString hint() const { return m_hint; }
    // A non-empty text puts the field in its error state and shows the text under it.
    void setErrorText(const QString& text);
    QString errorText() const { return m_errorText; }
    bool hasError() const { return !m_errorText.isEmpty(); }
    // Keeps the room of one line of error text under the field while it shows none, so that a
    // message appearing moves nothing below or around the field (off by default).
    void setReservesErrorSpace(bool reserve);
    bool reservesErrorSpace() const { return m_reserveErrorSpace; }

    // A Material icon at the start or the end (drawn in the field's icon colour), or any QIcon.
    void setPrefixIcon(Icon icon);
    void setPrefixIcon(const QIcon& icon);
    // The Material icon at the start; none when the field has none or a QIcon there.
    Icon prefixMaterialIcon() const { return m_prefixMaterialIcon; }
    void setSuffixIcon(Icon icon);
    void setSuffixIcon(const QIcon& icon);
    // A text that stands inside the field before what is typed ("Rp " before an amount), shown
    // while the label is up; the typed text starts after it.
    void setPrefixText(const QString& text);
    QString prefixText() const { return m_prefixText; }

    // The label is up on the outline (focus or content), whether or not it is still moving there.
    bool isLabelFloating() const;
    bool isFocused() const;
    // The rounded container (without the space for the label above it and the error text below).
    QRectF containerRect() const;
    qreal currentBorderWidth() const;
    QColor currentBorderColor() const;

    void setFillColor(const QColor& color);
    void setBorderColor(const QColor& color);
    void setFocusedBorderColor(const QColor& color);
    void setErrorColor(const QColor& color);
    void setBorderWidth(qreal width);
    void setFocusedBorderWidth(qreal width);
    void setErrorBorderWidth(qreal width);
    void setFocusedErrorBorderWidth(qreal width);
    void setCornerRadius(int radius);
    void setLabelColor(const QColor& color);
    void setLabelWeight(int weight);
    void setHintColor(const QColor& color);
    void setHintPixelSize(int size);
    void setIconColor(const QColor& color);
    void setContentPaddingHorizontal(int padding);
    void setContentPaddingVertical(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    explicit InputDecorator(QWidget* parent = nullptr);
    // The control inside; the decorator places it and follows its focus.
    void setEditor(QWidget* editor);
    QWidget* editor() const { return m_editor; }
    // A widget at the end of the field in place of a suffix icon (the password toggle).
    void setSuffixWidget(QWidget* widget);
    // The number of text lines the container holds (1 by default).
    void setLines(int lines);
    virtual bool isEmpty() const = 0;
    // Call after the content changed: the label rises or rests.
    void contentChanged();
    // A press on the field outside the control.
    virtual void activate();
    // The room the decoration takes beside the control: the padding or icon slot at each end.
    int sideRoom() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont inputFont() const;
    QFont labelFont() const;
    qreal labelTopSpace() const;
    qreal containerHeight() const;
    qreal lineHeight() const;
    int errorHeight(int width) const;
    qreal textLeft() const;
    qreal textRight() const;
    qreal prefixTextWidth() const;
    void layoutChildren();
    void updateFloating(bool animate);
    void changedLook();

    QWidget* m_editor = nullptr;
    QWidget* m_suffixWidget = nullptr;
    QString m_label;
    QString m_hint;
    QString m_errorText;
    QString m_prefixText;
    Icon m_prefixMaterialIcon;
    Icon m_suffixMaterialIcon;
    QIcon m_prefixIcon;
    QIcon m_suffixIcon;
    qreal m_floatProgress = 0;
    bool m_floatingTarget = false;
    bool m_reserveErrorSpace = false;
    int m_lines = 1;
    QVariantAnimation m_floatAnimation;

    QColor m_fillColor = QColor(0xF7, 0xF8, 0xFA);
    QColor m_borderColor = QColor(0xE0, 0xE0, 0xE0);
    QColor m_focusedBorderColor = QColor(0x6A, 0x1B, 0x9A);
    QColor m_errorColor = QColor(0xD3, 0x2F, 0x2F);
    qreal m_borderWidth = 1;
    qreal m_focusedBorderWidth = 2;
    qreal m_errorBorderWidth = 1.5;
    qreal m_focusedErrorBorderWidth = 2;
    int m_cornerRadius = 12;
    QColor m_labelColor = QColor(0x61, 0x61, 0x61);
    int m_labelWeight = 500;
    QColor m_hintColor = QColor(0xBD, 0xBD, 0xBD);
    int m_hintPixelSize = 14;
    QColor m_iconColor = QColor(0x61, 0x61, 0x61);
    int m_paddingH = 16;
    int m_paddingV = 14;
};

} // namespace toolkit
