#pragma once
// The beginnings of the messages a failed write ends with; the backend's reason follows.
#include "helpers/app_exception.h"

#include "supabase/supabase_exception.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <exception>

inline const QString kSaveFailed = QStringLiteral("Gagal menyimpan data: ");
inline const QString kUpdateFailed = QStringLiteral("Gagal mengubah data: ");
inline const QString kDeleteFailed = QStringLiteral("Gagal menghapus data: ");

// The write guard, called from a catch block: a REST error of the backend becomes an AppException
// with the operation's prefix and the backend's message alone (or `duplicateText`, when given, for
// a refused duplicate); the client's other failures and already-wrapped ones pass unchanged; a
// program error becomes "Terjadi kesalahan: ".
[[noreturn]] inline void rethrowGuarded(const QString& prefix, const QString& duplicateText = QString())
{
    try {
        throw;
    } catch (const supabase::PostgrestException& e) {
        if (!duplicateText.isEmpty() && e.code() == QStringLiteral("23505"))
            throw AppException(prefix, duplicateText);
        throw AppException(prefix, e.message());
    } catch (const supabase::SupabaseException&) {
        throw;
    } catch (const AppException&) {
        throw;
    } catch (const std::exception& e) {
        throw AppException(QStringLiteral("Terjadi kesalahan: "), QString::fromUtf8(e.what()));
    } catch (...) {
        throw AppException(QStringLiteral("Terjadi kesalahan: "), QStringLiteral("kegagalan tak dikenal"));
    }
}

// An update or delete asks for the rows it changed (`select`) and passes the reply here. No row
// back means nothing was written: the row was changed or removed by someone else meanwhile, or the
// access rules keep it from this user (they hide it without an error). That is a refusal, raised
// like the backend's own so that each write guard gives it its operation's prefix.
inline QString noRowChangedText(const QString& subject = QStringLiteral("data"))
{
    return subject + QStringLiteral(" sudah diubah atau dihapus pengguna lain, atau Anda tidak berhak mengubahnya");
}

inline void requireWritten(const QJsonValue& returned, const QString& subject = QStringLiteral("data"))
{
    if (returned.toArray().isEmpty())
        throw supabase::PostgrestException(noRowChangedText(subject), QStringLiteral("42501"), QString(), QString(),
                                           403);
}
