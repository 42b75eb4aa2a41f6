#pragma once
// Remote procedure calls: chooses the function of schema public that the JSON body's keys name
// and generates the call, with the arguments converted by PostgreSQL from the JSON body.
#include "schema.h"
#include "sql_builder.h"

#include <QByteArray>
#include <QString>

namespace localbase::rest {

class RpcCall {
public:
    // Resolves `name` with the keys of `body` (an empty body counts as {}). Throws PGRST102 for a
    // body that is not a JSON object, PGRST202 (404) when no function fits, PGRST203 (300) when
    // several do.
    RpcCall(const Schema& schema, const QString& name, const QByteArray& body);

    const Function& function() const { return m_function; }

    // The FROM item that turns the body into typed arguments (alias _args), or empty when the
    // call takes no arguments from it. Adds the body parameter to `params`.
    QString argumentsItem(SqlParams& params);
    // The call expression, e.g. "public"."fn"("a" := _args."a"); call argumentsItem() first.
    QString callExpression() const;

private:
    Function m_function;
    QStringList m_arguments;  // names of the parameters the body gives, in parameter order
    bool m_wholeBody = false; // a single unnamed json/jsonb parameter receives the body
    QByteArray m_body;
    QString m_bodyParam;
};

} // namespace localbase::rest
