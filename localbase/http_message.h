#pragma once
// One HTTP request as the server received it and the response a service gives back.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

class QJsonObject;
class QJsonArray;

namespace localbase {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;   // upper case as sent
    QString path;        // percent-decoded, always starting with "/"
    QByteArray rawQuery; // without '?', still percent-encoded
    HeaderList headers;  // names lower-cased, in arrival order
    QByteArray body;
    QHostAddress peer; // the address the connection came from

    // The first header of that (lower-case) name, or a null QByteArray.
    QByteArray header(QByteArrayView name) const;
    // The first query parameter of that name, percent-decoded ('+' as space), or a null QString.
    QString queryValue(QStringView name) const;
    // The token of an "Authorization: Bearer …" header, or a null QByteArray.
    QByteArray bearerToken() const;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;

    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(QByteArrayView name) const;

    static HttpResponse json(int status, const QJsonObject& body);
    static HttpResponse json(int status, const QJsonArray& body);
    static HttpResponse bytes(int status, QByteArray body, const QByteArray& contentType);
    static HttpResponse empty(int status);
};

// Whether `name` is a header name (an HTTP token, as a method is too) and `value` a header value that holds no control
// character but tab: no CR or LF that would end the header or the head, no NUL.
bool isHeaderName(QByteArrayView name);
bool isHeaderValue(QByteArrayView value);
// Whether `value` is a media type: `type/subtype`, both tokens, then any parameters.
bool isMediaType(QByteArrayView value);

// The standard reason phrase of a status code ("Not Found"), or "Unknown".
QByteArray reasonPhrase(int status);

} // namespace localbase
