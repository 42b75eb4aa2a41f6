#pragma once
// The process-wide access point to the device services. Each getter gives the implementation
// in use: a replacement a test installed, or else the real one, created on first use and
// destroyed with the QCoreApplication. Use it from the GUI thread.
//
// Tests install doubles with ScopedOverride, which owns the double and puts back what was
// installed before when it goes out of scope:
//
//     platform::ScopedOverride<platform::ManualClock> clock(QDateTime(QDate(2024, 7, 1), QTime(7, 0)));
//     clock->advance(std::chrono::hours(1));   // Services::clock() is this clock until scope end
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

class SettingsStore;
class CredentialStore;
class Clock;
class FilePicker;
class Opener;
class Folders;
class Connectivity;
class Clipboard;
class ProcessRunner;
class Printer;
class Sharer;

class Services {
public:
    static SettingsStore& settings();      // real: QSettingsStore
    static CredentialStore& credentials(); // real: KeychainCredentialStore
    static Clock& clock();                 // real: SystemClock
    static FilePicker& filePicker();       // real: DialogFilePicker
    static Opener& opener();               // real: DesktopOpener
    static Folders& folders();             // real: StandardFolders
    static Connectivity& connectivity();   // real: NetworkConnectivity
    static Clipboard& clipboard();         // real: SystemClipboard
    static ProcessRunner& processes();     // real: QProcessRunner
    static Printer& printer();             // real: PreviewDialogPrinter
    static Sharer& sharer();               // real: FolderSharer

    // Installs `replacement` for the service interface I (one of the eleven above), not taking
    // ownership: it must stay alive while installed. nullptr puts the real one back. Returns the
    // replacement installed before, or nullptr when the real one was in use.
    //     Services::install<Clock>(&myClock);
    template <typename I> static I* install(std::type_identity_t<I>* replacement);

    // Removes every installed replacement.
    static void restoreDefaults();
};

// Installs a Double (a class deriving from one service interface, which names it as its
// `Interface`) for the lifetime of this object, which owns it.
template <typename Double> class ScopedOverride {
public:
    using Interface = typename Double::Interface;

    template <typename... Args> explicit ScopedOverride(Args&&... args)
        : double_(std::make_unique<Double>(std::forward<Args>(args)...))
        , previous_(Services::install<Interface>(double_.get()))
    {
    }
    ~ScopedOverride() { Services::install<Interface>(previous_); }

    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

    Double& operator*() const { return *double_; }
    Double* operator->() const { return double_.get(); }
    Double* get() const { return double_.get(); }

private:
    std::unique_ptr<Double> double_;
    Interface* previous_;
};

} // namespace platform
