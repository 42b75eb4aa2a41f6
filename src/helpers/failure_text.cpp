#include "helpers/failure_text.h"

#include "helpers/app_exception.h"

#include "platform/file_picker.h"
#include "supabase/supabase_exception.h"
#include "xlsx/cell.h"

QString failureText(const std::exception& failure)
{
    if (const auto* wrapped = dynamic_cast<const AppException*>(&failure))
        return wrapped->reason();
    if (const auto* backend = dynamic_cast<const supabase::SupabaseException*>(&failure))
        return backend->message();
    if (dynamic_cast<const xlsx::Error*>(&failure))
        return QStringLiteral(
            "File tidak bisa dibaca sebagai Excel (.xlsx). Pastikan file template yang benar dan tidak rusak.");
    return QString::fromUtf8(failure.what());
}

QString failureMessage(const std::exception& failure)
{
    if (const auto* wrapped = dynamic_cast<const AppException*>(&failure))
        return wrapped->message();
    return failureText(failure);
}

QString failureLine(const QString& prefix, const std::exception& failure)
{
    return prefix.isEmpty() ? failureMessage(failure) : prefix + failureText(failure);
}

AppException keptFailure(const std::exception& failure)
{
    if (const auto* wrapped = dynamic_cast<const AppException*>(&failure))
        return *wrapped;
    return AppException(failureText(failure));
}
