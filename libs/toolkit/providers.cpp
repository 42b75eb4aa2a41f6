#include "toolkit/providers.h"

#include <string>

namespace toolkit {

namespace {
Providers* g_current = nullptr;
}

Providers::Providers() : m_previous(g_current) { g_current = this; }

Providers::~Providers()
{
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
