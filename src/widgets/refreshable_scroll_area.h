#pragma once
// A frameless, resizable scroll area that runs `onPull` when it is pulled down at its top (the
// wheel turned up while the list already shows its first row): the desktop's pull-to-refresh.
#include <QScrollArea>
#include <functional>

class RefreshableScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit RefreshableScrollArea(std::function<void()> onPull, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onPull;
};
