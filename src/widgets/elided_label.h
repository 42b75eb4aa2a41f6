#pragma once
// A label whose text takes at most `maxLines` lines, the last one ending in an ellipsis when the
// text does not fit. Lines break between words only: a word wider than a whole line is cut with an
// ellipsis on its own line, never split (unless told to break within words). While the text is cut, the label's tooltip
// holds it whole (unless the caller gave a tooltip of its own). Its font, colour, background and border come from the
// sheet, the text style or the palette like any label's; its height follows its width when it may take more than one
// line.
#include <QLabel>
#include <QString>
#include <QStringList>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // A word wider than a whole line goes on over the next line instead of ending in "…" (for
    // codes and abbreviations in narrow cells); off by default.
    void setBreakWithinWords(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

    // The lines as drawn at `width`.
    QStringList linesFor(int width) const;
    // Whether the text is cut at `width` (at the label's own width when none is given).
    bool isElidedAt(int width) const;
    bool isElided() const { return isElidedAt(contentsRect().width()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString flatText() const;
    void updateTip(bool cut);

    int m_maxLines;
    bool m_breakWords = false;
    bool m_ownTip = false; // the tooltip is the label's own copy of its text
};
