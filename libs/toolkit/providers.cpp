#include "toolkit/providers.h"

#include <algorithm>
#include <string>

namespace toolkit {

namespace {
Providers* g_current = nullptr;
}

Providers::Providers() : m_previous(g_current) { g_current = this; }

Providers::~Providers()
{
    // Dropped objects go first: the objects kept since may not use them, while they may still use
    // objects that were created before them.
    releaseDiscarded();
    // Newest first: an object may still use what it looked up while being created.
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it)
        m_entries[*it].instance.reset();
    if (g_current == this)
        g_current = m_previous;
}

Providers* Providers::current() { return g_current; }

void Providers::add(std::type_index type, Entry entry)
{
    if (m_entries.count(type))
        throw std::logic_error(std::string("provider registered twice: ") + type.name());
    m_entries.emplace(type, std::move(entry));
}

void Providers::discard(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        throw std::logic_error(std::string("provider not registered: ") + type.name());
    Entry& entry = it->second;
    if (!entry.create)
        throw std::logic_error(std::string("a registered value cannot be discarded: ") + type.name());
    if (!entry.instance)
        return;
    m_discarded.push_back(std::move(entry.instance));
    entry.instance.reset();
    m_creationOrder.erase(std::remove(m_creationOrder.begin(), m_creationOrder.end(), type), m_creationOrder.end());
}

void Providers::releaseDiscarded()
{
    while (!m_discarded.empty()) {
        std::shared_ptr<void> last = std::move(m_discarded.back());
        m_discarded.pop_back();
        last.reset();
    }
}

void* Providers::lookup(std::type_index type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end())
        throw std::logic_error(std::string("provider not registered: ") + type.name());
    Entry& entry = it->second;
    if (!entry.instance) {
        if (entry.creating)
            throw std::logic_error(std::string("provider depends on itself: ") + type.name());
        // References into the map stay valid while the factory looks other providers up.
        entry.creating = true;
        try {
            entry.instance = entry.create();
        } catch (...) {
            entry.creating = false;
            throw;
        }
        entry.creating = false;
        m_creationOrder.push_back(type);
    }
    return entry.instance.get();
}

} // namespace toolkit
