#pragma once
// The sentences a user reads for the backend's technical failures. The database and the network
// layer speak English ("duplicate key value violates unique constraint …", "Connection refused");
// the exceptions of this client carry an Indonesian sentence for those as their message, and keep
// the original text beside it (backendMessage) for code that looks for a constraint's name and
// for the debug log. Messages that are already the system's own (raised by its procedures) pass
// unchanged.
#include <QNetworkReply>
#include <QString>

namespace supabase::error_text {

// The message of a REST error: `code` the PostgreSQL or PostgREST code ("23505", "PGRST116"),
// `message` the backend's, `details` its details, `status` the HTTP status.
QString restMessage(const QString& code, const QString& message, const QString& details, int status);
// The message of a storage error of HTTP `status` whose own text is `message`.
QString storageMessage(const QString& message, int status);
// A transport failure: the backend was not reached or broke the answer off.
QString networkMessage(QNetworkReply::NetworkError error);
// No answer within the time limit.
QString timeoutMessage();
// An answer that could not be read.
QString unreadableAnswerMessage();

} // namespace supabase::error_text
