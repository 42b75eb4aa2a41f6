#include "helpers/failure_text.h"

#include "services/app_exception.h"

#include "platform/file_picker.h"
#include "supabase/supabase_exception.h"
#include "xlsx/cell.h"

QString failureText(const std::exception& failure)
{
    if (dynamic_cast<const AppException*>(&failure) || dynamic_cast<const platform::FilePickerError*>(&failure))
        return QString::fromUtf8(failure.what());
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
