#include "rpc_call.h"

#include "rest_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace localbase::rest {

namespace {

bool fits(const Function& f, const QSet<QString>& keys)
{
    QSet<QString> names;
    for (const FunctionParam& p : f.params) {
        if (p.name.isEmpty())
            return false;
        names.insert(p.name);
        if (!p.hasDefault && !keys.contains(p.name))
            return false;
    }
    return std::all_of(keys.begin(), keys.end(), [&](const QString& k) { return names.contains(k); });
}

bool takesWholeBody(const Function& f)
{
    return f.params.size() == 1 && f.params.first().name.isEmpty()
           && (f.params.first().type == QLatin1String("json") || f.params.first().type == QLatin1String("jsonb"));
}

QString signature(const Function& f)
{
    QStringList params;
    for (const FunctionParam& p : f.params)
        params << (p.name.isEmpty() ? p.type : p.name + QStringLiteral(" => ") + p.type);
    return QStringLiteral("public.%1(%2)").arg(f.name, params.join(QStringLiteral(", ")));
}

} // namespace

RpcCall::RpcCall(const Schema& schema, const QString& name, const QByteArray& body)
    : m_body(body.trimmed().isEmpty() ? QByteArrayLiteral("{}") : body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(m_body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw RestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    QStringList keyList = doc.object().keys();
    std::sort(keyList.begin(), keyList.end());
    const QSet<QString> keys(keyList.begin(), keyList.end());

    const QList<Function> candidates = schema.functionsNamed(name);
    QList<Function> matching;
    for (const Function& f : candidates)
        if (fits(f, keys))
            matching << f;
    if (matching.isEmpty()) {
        for (const Function& f : candidates)
            if (takesWholeBody(f))
                matching << f;
        m_wholeBody = !matching.isEmpty();
    }
    if (matching.size() > 1) {
        QStringList signatures;
        for (const Function& f : matching)
            signatures << signature(f);
        throw RestError(300, QStringLiteral("PGRST203"),
                        QStringLiteral("Could not choose the best candidate function between: ")
                            + signatures.join(QStringLiteral(", ")),
                        QJsonValue::Null,
                        QStringLiteral("Try renaming the parameters or the function itself in the database so "
                                       "function overloading can be resolved"));
    }
    if (matching.isEmpty()) {
        const QString fn = QStringLiteral("public.") + name;
        const QString params = keyList.join(QStringLiteral(", "));
        throw RestError(
            404, QStringLiteral("PGRST202"),
            keyList.isEmpty()
                ? QStringLiteral("Could not find the function %1 without parameters in the schema cache").arg(fn)
                : QStringLiteral("Could not find the function %1(%2) in the schema cache").arg(fn, params),
            keyList.isEmpty()
                ? QStringLiteral("Searched for the function %1 without parameters or with a single unnamed "
                                 "json/jsonb parameter, but no matches were found in the schema cache.")
                      .arg(fn)
                : QStringLiteral("Searched for the function %1 with parameters %2 or with a single unnamed "
                                 "json/jsonb parameter, but no matches were found in the schema cache.")
                      .arg(fn, params));
    }
    m_function = matching.first();
    if (!m_wholeBody)
        for (const FunctionParam& p : m_function.params)
            if (keys.contains(p.name))
                m_arguments << p.name;
}

QString RpcCall::argumentsItem(SqlParams& params)
{
    if (m_wholeBody) {
        m_bodyParam = params.add(m_body);
        return {};
    }
    if (m_arguments.isEmpty())
        return {};
    m_bodyParam = params.add(m_body);
    QStringList columns;
    for (const FunctionParam& p : m_function.params)
        if (m_arguments.contains(p.name))
            columns << quoteIdentifier(p.name) + QLatin1Char(' ') + p.type;
    return QStringLiteral("json_to_record(") + m_bodyParam + QStringLiteral("::json) AS _args(")
           + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString RpcCall::callExpression() const
{
    QStringList args;
    if (m_wholeBody) {
        args << m_bodyParam + QStringLiteral("::") + m_function.params.first().type;
    } else {
        for (const FunctionParam& p : m_function.params)
            if (m_arguments.contains(p.name))
                args << (p.variadic ? QStringLiteral("VARIADIC ") : QString()) + quoteIdentifier(p.name)
                            + QStringLiteral(" := _args.") + quoteIdentifier(p.name);
    }
    return qualifiedName(m_function.name) + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace localbase::rest
