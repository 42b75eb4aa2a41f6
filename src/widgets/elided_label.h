#pragma once
// A label whose text takes at most `maxLines` lines, the last one ending in an ellipsis when the
// text does not fit. Its font and colour come from the sheet, the text style or the palette like
// any label's; its height follows its width when it may take more than one line.
#include <QLabel>
#include <QString>
#include <QStringList>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

    // The lines as drawn at `width`.
    QStringList linesFor(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
};
