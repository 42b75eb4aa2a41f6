#pragma once
// The object of a kind that the pages being painted on this thread use: set while a scope lives,
// so that the parts that paint reach what belongs to the document being written.

namespace pdf::detail {

template <typename T> class PaintingScope {
public:
    explicit PaintingScope(T& value) : m_previous(s_current) { s_current = &value; }
    ~PaintingScope() { s_current = m_previous; }
    PaintingScope(const PaintingScope&) = delete;
    PaintingScope& operator=(const PaintingScope&) = delete;

    // Null outside any scope.
    static T* current() { return s_current; }

private:
    T* m_previous;
    static inline thread_local T* s_current = nullptr;
};

} // namespace pdf::detail
