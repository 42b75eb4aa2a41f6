#pragma once
// A frameless, resizable scroll area whose page reloads with F5 while it is shown (beside the app
// bar's refresh). The wheel only scrolls it: a reload never comes from a wheel turn, so what is
// typed or chosen on the page is not lost to one.
#include <QScrollArea>
#include <functional>

class RefreshableScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit RefreshableScrollArea(std::function<void()> onRefresh, QWidget* parent = nullptr);

private:
    std::function<void()> m_onRefresh;
};
