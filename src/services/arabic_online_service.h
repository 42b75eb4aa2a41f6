#pragma once
// Suggestions of the online translation service for the configuration editor's Arabic previews:
// one GET of its "/get" path with `q` and `langpair` "id|ar"; nothing printed depends on it. The
// service's base link is a build setting (RaporSettings); without one there are no suggestions.
// No cache, no retry; every failure gives none.
#include <QCoroTask>
#include <QString>
#include <optional>

class QNetworkAccessManager;

class ArabicOnlineService {
public:
    static constexpr int kMaxLength = 400;
    static constexpr int kTimeoutMs = 8000;

    // The trimmed translation of the trimmed text (1 to 400 characters), or none.
    static QCoro::Task<std::optional<QString>> translateIdAr(QString text);

private:
    // Made once per process, on first use.
    static QNetworkAccessManager* network();
};
