#include "platform/services.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/printer.h"
#include "platform/process_runner.h"
#include "platform/settings_store.h"
#include "platform/sharer.h"

#include <QCoreApplication>

namespace platform {

namespace {

template <typename I> struct Slot {
    I* replacement = nullptr;
    std::unique_ptr<I> real;
};

template <typename I> Slot<I>& slot()
{
    static Slot<I> instance;
    return instance;
}

template <typename I> std::unique_ptr<I> makeReal();
template <> std::unique_ptr<SettingsStore> makeReal() { return std::make_unique<QSettingsStore>(); }
template <> std::unique_ptr<CredentialStore> makeReal() { return std::make_unique<KeychainCredentialStore>(); }
template <> std::unique_ptr<Clock> makeReal() { return std::make_unique<SystemClock>(); }
template <> std::unique_ptr<FilePicker> makeReal() { return std::make_unique<DialogFilePicker>(); }
template <> std::unique_ptr<Opener> makeReal() { return std::make_unique<DesktopOpener>(); }
template <> std::unique_ptr<Folders> makeReal() { return std::make_unique<StandardFolders>(); }
template <> std::unique_ptr<Connectivity> makeReal() { return std::make_unique<NetworkConnectivity>(); }
template <> std::unique_ptr<Clipboard> makeReal() { return std::make_unique<SystemClipboard>(); }
template <> std::unique_ptr<ProcessRunner> makeReal() { return std::make_unique<QProcessRunner>(); }
template <> std::unique_ptr<Printer> makeReal() { return std::make_unique<PreviewDialogPrinter>(); }
template <> std::unique_ptr<Sharer> makeReal() { return std::make_unique<FolderSharer>(); }

template <typename... I> struct ServiceList {
    static void releaseReal() { (slot<I>().real.reset(), ...); }
    static void clearReplacements() { ((slot<I>().replacement = nullptr), ...); }
};
using AllServices = ServiceList<SettingsStore, CredentialStore, Clock, FilePicker, Opener, Folders, Connectivity,
                                Clipboard, ProcessRunner, Printer, Sharer>;

// The real services hold Qt objects, so they go before the application object does.
void releaseRealServices() { AllServices::releaseReal(); }

template <typename I> I& current()
{
    Slot<I>& s = slot<I>();
    if (s.replacement)
        return *s.replacement;
    if (!s.real) {
        static const bool registered = [] {
            qAddPostRoutine(releaseRealServices);
            return true;
        }();
        Q_UNUSED(registered);
        s.real = makeReal<I>();
    }
    return *s.real;
}

} // namespace

SettingsStore& Services::settings() { return current<SettingsStore>(); }
CredentialStore& Services::credentials() { return current<CredentialStore>(); }
Clock& Services::clock() { return current<Clock>(); }
FilePicker& Services::filePicker() { return current<FilePicker>(); }
Opener& Services::opener() { return current<Opener>(); }
Folders& Services::folders() { return current<Folders>(); }
Connectivity& Services::connectivity() { return current<Connectivity>(); }
Clipboard& Services::clipboard() { return current<Clipboard>(); }
ProcessRunner& Services::processes() { return current<ProcessRunner>(); }
Printer& Services::printer() { return current<Printer>(); }
Sharer& Services::sharer() { return current<Sharer>(); }

template <typename I> I* Services::install(std::type_identity_t<I>* replacement)
{
    return std::exchange(slot<I>().replacement, replacement);
}

template SettingsStore* Services::install<SettingsStore>(SettingsStore*);
template CredentialStore* Services::install<CredentialStore>(CredentialStore*);
template Clock* Services::install<Clock>(Clock*);
template FilePicker* Services::install<FilePicker>(FilePicker*);
template Opener* Services::install<Opener>(Opener*);
template Folders* Services::install<Folders>(Folders*);
template Connectivity* Services::install<Connectivity>(Connectivity*);
template Clipboard* Services::install<Clipboard>(Clipboard*);
template ProcessRunner* Services::install<ProcessRunner>(ProcessRunner*);
template Printer* Services::install<Printer>(Printer*);
template Sharer* Services::install<Sharer>(Sharer*);

void Services::restoreDefaults() { AllServices::clearReplacements(); }

} // namespace platform
