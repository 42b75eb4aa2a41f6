#pragma once
// The conformance table of the REST service: requests (method, path, query, headers, body, caller)
// with the status, JSON body, headers and database state the hosted service's documented
// behaviour gives on the fixture schema. Run through handle() and over HTTP.
#include "rest_test_session.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <ostream>
#include <vector>

namespace rest_testing {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct ConformanceCase {
    const char* name;
    RestRequest request;
    int status = 200;
    const char* body = nullptr;     // expected JSON (compared as values), "" for no body
    Headers headers;                // expected response headers (a subset)
    const char* checkSql = nullptr; // run afterwards; its rows' first column joined with '|'
    const char* checkResult = nullptr;
    int maxRows = 1000;
    const char* bodyOnce = nullptr; // a text that must occur exactly once in the body
    const char* bodyText = nullptr; // the exact body, for replies that are not JSON (CSV)
};

std::vector<ConformanceCase> conformanceCases();
inline void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.name; }

// Checks an answer (status, headers, body) and the database afterwards against the case.
void expectConformance(const ConformanceCase& c, int status, const Headers& headers, const QByteArray& body,
                       const testing_support::ClonedDatabase& db);

} // namespace rest_testing
