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
    // Newest first, dropped objects included: an object may still use what it looked up while
    // being created until its own destruction.
    for (auto& [type, entry] : m_entries)
        if (entry.instance)
            m_discarded.push_back(Dropped{entry.created, std::move(entry.instance)});
    releaseDiscarded();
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
    m_discarded.push_back(Dropped{entry.created, std::move(entry.instance)});
    entry.instance.reset();
}

void Providers::releaseDiscarded()
{
    std::sort(m_discarded.begin(), m_discarded.end(),
              [](const Dropped& a, const Dropped& b) { return a.created < b.created; });
    while (!m_discarded.empty()) {
        std::shared_ptr<void> newest = std::move(m_discarded.back().instance);
        m_discarded.pop_back();
        newest.reset();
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
        // Numbered when creation ends: objects it looked up meanwhile are older.
        entry.created = m_nextSequence++;
    }
    return entry.instance.get();
}

} // namespace toolkit
