#pragma once
// The everyday notices: a small coloured bar with an icon and the message, floating above the
// bottom edge of the window (clear of the screen's floating buttons and of an open dialog) for at
// least two seconds, longer as its message is: long enough to read it, and never under four
// seconds for a failure. A new notice replaces the one on screen.
#include <QString>

#include <functional>

class QWidget;

class SnackBarHelper {
public:
    SnackBarHelper() = delete;

    static constexpr int kDurationMs = 2000;
    static constexpr int kFailureLeastMs = 4000;
    static constexpr int kLongestMs = 12000;

    // Something failed (dark red, exclamation mark in a circle).
    static void error(QWidget* context, const QString& message);
    // The same, shown for `durationMs`.
    static void error(QWidget* context, const QString& message, int durationMs);
    // Something was done (dark green, check mark in a circle).
    static void success(QWidget* context, const QString& message);
    // The action was refused or needs attention (deep orange, exclamation mark in a triangle).
    static void warning(QWidget* context, const QString& message);
    // Neutral information (dark blue, letter i in a circle).
    static void info(QWidget* context, const QString& message);
    // A plain dark notice without an icon, for hints that are not an outcome.
    static void plain(QWidget* context, const QString& message);
    // The same, shown for `durationMs`.
    static void plain(QWidget* context, const QString& message, int durationMs);

    // A success notice that stays until it is replaced or closed, with a text button
    // ("snackBarAction") that closes it and runs `onAction`, and a close button ("snackBarClose").
    static void lasting(QWidget* context, const QString& message, const QString& actionText,
                        std::function<void()> onAction);

private:
    enum class Kind { Error, Success, Warning, Info, Plain };
    static void show(QWidget* context, const QString& message, Kind kind, int durationMs = kDurationMs);
    static int readingTimeMs(const QString& message, Kind kind, int durationMs);
};
