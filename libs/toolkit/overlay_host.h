#pragma once
// The layers a window draws above its screens: dialogs and bottom sheets with their dimming,
// notices (above the dimming, so that a notice about a dialog's input is read undimmed), and
// toasts (above everything). Each overlay is a child widget of the window that the host keeps
// placed and stacked as the window resizes.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

namespace toolkit {

class OverlayHost : public QObject {
    Q_OBJECT
public:
    enum class Level { Dialog = 0, Notice = 1, Toast = 2 };
    using Placer = std::function<void(QWidget* overlay, const QRect& windowRect)>;

    // The host of the window that shows `context` (created on first use, lives with the window).
    static OverlayHost* of(const QWidget* context);

    QWidget* window() const { return m_window; }
    void add(QWidget* overlay, Level level, Placer placer);
    void remove(QWidget* overlay);
    void place(QWidget* overlay);
    QList<QWidget*> overlays(Level level) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    void restack();

    struct Item {
        QPointer<QWidget> widget;
        Level level;
        Placer placer;
    };
    QWidget* m_window;
    QList<Item> m_items;
};

} // namespace toolkit
