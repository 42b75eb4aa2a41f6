#pragma once
// Set-up that the cases of one test process share: made on first use, kept for every case the
// process runs (a ctest shard), and torn down after the last one while the application object
// still exists. Use it for what the cases only read, or what a case puts back as it found it.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace testing_support {

// Runs `cleanup` after the last case of the process (the most recently registered first).
void atProgramEnd(std::function<void()> cleanup);
// Called once by the test main before the cases run.
void installProgramEnd();

// The one T of this process under `key`, made by `make` on first use and destroyed at the end
// of the program. When `make` throws, every case that asks for it fails with the same message.
template <typename T> T& processShared(const QString& key, const std::function<std::unique_ptr<T>()>& make)
{
    struct Slot {
        std::unique_ptr<T> value;
        std::string error;
    };
    static std::map<QString, Slot>* store = nullptr;
    if (!store) {
        store = new std::map<QString, Slot>;
        atProgramEnd([] {
            delete store;
            store = nullptr;
        });
    }
    auto [it, added] = store->try_emplace(key);
    if (added) {
        try {
            it->second.value = make();
        } catch (const std::exception& e) {
            it->second.error = e.what();
        }
    }
    if (!it->second.value)
        throw std::runtime_error("shared set-up '" + key.toStdString() + "' failed: " + it->second.error);
    return *it->second.value;
}

} // namespace testing_support
