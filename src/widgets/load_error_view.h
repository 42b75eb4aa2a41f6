#pragma once
// The page of a failed load, shared by lists and report pages: a red error icon over the
// failure's text ("errorText") and, when a retry is set, the filled "Coba Lagi" button
// ("retryButton") that runs it, centred in the room given.
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class LoadErrorView : public QWidget {
    Q_OBJECT
public:
    explicit LoadErrorView(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // None hides the button.
    void setRetry(std::function<void()> retry);
    // The button's text where a screen words it otherwise ("Coba lagi").
    void setRetryText(const QString& text);

private:
    QLabel* m_text;
    QPushButton* m_retryButton;
    std::function<void()> m_retry;
};
