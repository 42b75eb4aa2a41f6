#pragma once
// Sets (or unsets) environment variables for one test and puts the old values back afterwards.
#include <QByteArray>
#include <QList>
#include <optional>
#include <utility>

namespace platform_tests {

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it)
            apply(it->first, it->second);
    }

    // std::nullopt unsets the variable.
    ScopedEnv& set(const char* name, std::optional<QByteArray> value)
    {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        apply(name, value);
        return *this;
    }

private:
    static void apply(const QByteArray& name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }

    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

} // namespace platform_tests
