#pragma once
// The application's debug log switched on for a while, as QT_LOGGING_RULES does for a user who
// asks for it (its lines are off by default); the default rules come back at the end.
#include <QLoggingCategory>
#include <QString>

namespace testing_support {

class ScopedLogRules {
public:
    explicit ScopedLogRules(const QString& rules = QStringLiteral("wiramani.*.debug=true"))
    {
        QLoggingCategory::setFilterRules(rules);
    }
    ~ScopedLogRules() { QLoggingCategory::setFilterRules(QString()); }
    ScopedLogRules(const ScopedLogRules&) = delete;
    ScopedLogRules& operator=(const ScopedLogRules&) = delete;
};

} // namespace testing_support
