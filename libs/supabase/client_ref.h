#pragma once
// A service's handle on its backend client. A coroutine may go on after its client was destroyed
// (a fallback read after a failed call, a retry after a wait); through this handle the next use
// fails with the client's shut-down error instead of touching freed memory.
#include <QObject>
#include <QPointer>

namespace supabase {

class SupabaseClient;

class ClientRef {
public:
    ClientRef() = default;
    // Implicit, so that it stands in for the plain pointer it replaces.
    ClientRef(SupabaseClient* client);

    // The client; throws NetworkException (clientShutDown()) when it was destroyed.
    SupabaseClient& get() const;
    SupabaseClient* operator->() const { return &get(); }
    SupabaseClient& operator*() const { return get(); }
    // Whether a client was given (destroyed or not).
    explicit operator bool() const { return m_client != nullptr; }

private:
    SupabaseClient* m_client = nullptr;
    QPointer<QObject> m_alive;
};

} // namespace supabase
