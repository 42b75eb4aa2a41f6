#pragma once
// Toasts: cards at the top of the window, above every screen and dialog, for four seconds.
// Screens post them to one process-wide channel (AppNotificationService); the overlay that the
// root view wraps around the application's content (AppNotificationOverlay) shows them.
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

enum class AppNotificationType { success };

// "AppNotificationType." followed by the value's name.
QString toString(AppNotificationType type);

struct AppNotificationData {
    QString message; // the second line
    AppNotificationType type = AppNotificationType::success;
    QString title; // the first, bold line
};

// The channel: every posted record is emitted in a later turn of the event loop to the listeners
// connected when it was posted; a record posted while nobody listens is lost.
class AppNotificationStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool hasListeners() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&AppNotificationStream::notification));
    }

signals:
    void notification(const AppNotificationData& data);
};

class AppNotificationService {
public:
    AppNotificationService() = delete;

    // The channel, created on first use and kept for the whole process.
    static AppNotificationStream* stream();
    static void show(const AppNotificationData& data);
    static void success(const QString& message, const QString& title);
};

// Wraps the application's content and shows every posted toast in the window's toast layer.
class AppNotificationOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 4000;

    explicit AppNotificationOverlay(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    // The toasts on screen now, oldest first.
    QList<QWidget*> toasts() const;

private:
    void onNotification(const AppNotificationData& data);
    void remove(QWidget* entry);

    QWidget* m_child;
    // The layer of each toast on screen.
    QList<QPointer<QWidget>> m_entries;
};
