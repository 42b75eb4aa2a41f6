#pragma once
// Text on the system clipboard (copying a code, a link or a message for the user).
#include <QString>

namespace platform {

class Clipboard {
public:
    using Interface = Clipboard;
    virtual ~Clipboard() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The desktop clipboard through QGuiApplication::clipboard().
class SystemClipboard : public Clipboard {
public:
    QString text() const override;
    void setText(const QString& text) override;
};

// A clipboard that only this process sees.
class MemoryClipboard : public Clipboard {
public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }

private:
    QString text_;
};

} // namespace platform
