#pragma once
// The registry of shared state objects that the root of the user interface holds. Each type is
// registered once; a lazily registered object is created on its first lookup and destroyed with
// the registry, in the reverse order of creation (so an object may use the ones it looked up
// while it was being created until its own destruction).
#include "toolkit/change_notifier.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace toolkit {

class Providers {
public:
    Providers();
    ~Providers();
    Providers(const Providers&) = delete;
    Providers& operator=(const Providers&) = delete;

    // The registry of the running user interface: the most recently created one that still exists.
    static Providers* current();

    template <typename T> void registerLazy(std::function<std::unique_ptr<T>()> factory = {})
    {
        if (!factory)
            factory = [] { return std::make_unique<T>(); };
        Entry entry;
        entry.create = [factory = std::move(factory)]() -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory().release());
        };
        add(typeid(T), std::move(entry));
    }

    // Registers an object the caller keeps owning.
    template <typename T> void registerValue(T* instance)
    {
        Entry entry;
        entry.instance = std::shared_ptr<void>(instance, [](void*) {});
        add(typeid(T), std::move(entry));
    }

    // Drops the object of type T, so that its next lookup creates a new one. Whoever still holds
    // the dropped object can use it until releaseDiscarded() or the registry's end. Throws
    // std::logic_error for a registered value, which the registry does not own.
    template <typename T> void discard() { discard(typeid(T)); }
    // Destroys the dropped objects, the most recently created first.
    void releaseDiscarded();
    std::size_t discardedCount() const { return m_discarded.size(); }

    template <typename T> bool isRegistered() const { return m_entries.count(typeid(T)) != 0; }
    template <typename T> bool isCreated() const
    {
        auto it = m_entries.find(typeid(T));
        return it != m_entries.end() && it->second.instance;
    }

    // The object of type T, created now if this is its first lookup. Throws std::logic_error when T
    // is not registered.
    template <typename T> T& read() { return *static_cast<T*>(lookup(typeid(T))); }

    // read<T>() and, for as long as `context` exists, `onChange` after every change of the object.
    template <typename T> T& watch(QObject* context, std::function<void()> onChange)
    {
        static_assert(std::is_base_of_v<ChangeNotifier, T>, "only change notifiers can be watched");
        T& object = read<T>();
        object.addListener(context, std::move(onChange));
        return object;
    }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> create;
        std::shared_ptr<void> instance;
        bool creating = false;
        std::uint64_t created = 0; // creation sequence of the instance
    };
    struct Dropped {
        std::uint64_t created;
        std::shared_ptr<void> instance;
    };
    void add(std::type_index type, Entry entry);
    void* lookup(std::type_index type);
    void discard(std::type_index type);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<Dropped> m_discarded;
    std::uint64_t m_nextSequence = 1;
    Providers* m_previous = nullptr;
};

// Lookups in the current registry, as screens write them: read<AuthProvider>().
template <typename T> T& read()
{
    Providers* p = Providers::current();
    if (!p)
        throw std::logic_error("no provider registry exists");
    return p->read<T>();
}
template <typename T> T& watch(QObject* context, std::function<void()> onChange)
{
    Providers* p = Providers::current();
    if (!p)
        throw std::logic_error("no provider registry exists");
    return p->watch<T>(context, std::move(onChange));
}

} // namespace toolkit
