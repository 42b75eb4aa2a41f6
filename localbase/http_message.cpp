/*
 * Turns stored request and response data into answers for the rest of the server: lookups in
 * header lists and raw query strings, syntax checks on header text, and ready-made responses.
 * Request lookups work on the bytes as kept and decode on each call, so nothing is cached. The
 * checks share one character test, and the JSON builders end in the same byte-body builder.
 * Nothing here touches a socket or keeps state between calls.
 */
#include "http_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>

namespace localbase {

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // The comparison is exact, so a `name` with capitals finds nothing among the lower-cased keys.
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

QString HttpRequest::queryValue(QStringView name) const
{
    const QByteArray wanted = name.toUtf8();
    // Splitting comes before decoding, so an encoded %26 or %3D stays part of its name or value.
    for (const QByteArray& pair : rawQuery.split('&')) {
        // Only the first '=' separates: "a=b=c" gives the value "b=c". A pair without one is a
        // name alone.
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        // Plus signs go first; after decoding, a literal plus sent as %2B would become a space
        // too. "a%2Bb+c" reads as "a+b c".
        key.replace('+', ' ');
        if (QByteArray::fromPercentEncoding(key) != wanted)
            continue;
        QByteArray value = eq < 0 ? QByteArray("") : pair.mid(eq + 1);
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return {};
}

QByteArray HttpRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    // The scheme matches in any case. A header of just "Bearer " is trimmed to 6 characters and
    // fails the length test, so it yields null, not an empty token.
    if (value.size() < 7 || qstrnicmp(value.constData(), "bearer ", 7) != 0)
        return {};
    return value.mid(7).trimmed();
}

namespace {

bool isTokenChar(char c)
{
    // strchr also finds the terminating NUL of its string, so '\0' has to be ruled out first.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// all_of is true for an empty range, hence the separate test.
bool isToken(QByteArrayView text) { return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar); }

} // namespace

bool isHeaderName(QByteArrayView name) { return isToken(name); }

bool isHeaderValue(QByteArrayView value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast, refusing UTF-8 text.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

bool isMediaType(QByteArrayView value)
{
    // Covers the parameters as well, which are not parsed further below.
    if (!isHeaderValue(value))
        return false;
    const qsizetype semicolon = value.indexOf(';');
    const QByteArrayView type = (semicolon < 0 ? value : value.first(semicolon)).trimmed();
    const qsizetype slash = type.indexOf('/');
    // A slash is no token character, so "a/b/c" fails, as do "/b" and "a/".
    return slash > 0 && isToken(type.first(slash)) && isToken(type.sliced(slash + 1));
}

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Replaces the first match in place and keeps the name's existing spelling; further entries of
    // that name stay as they are.
    const QByteArray lower = name.toLower();
    for (auto& [key, existing] : headers) {
        if (key.toLower() == lower) {
            existing = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        // Response names keep the spelling they were set with, so case is ignored here, unlike in
        // the request lookup.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, const QJsonObject& body)
{
    return bytes(status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

HttpResponse HttpResponse::json(int status, const QJsonArray& body)
{
    return bytes(status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

HttpResponse HttpResponse::bytes(int status, QByteArray body, const QByteArray& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse response;
    response.status = status;
    return response;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 422:
        return "Unprocessable Entity";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

} // namespace localbase
