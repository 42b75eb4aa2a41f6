#include "supabase/error_text.h"

#include <QRegularExpression>
#include <optional>

namespace supabase::error_text {

namespace {

const QString kAccessDenied = QStringLiteral("Anda tidak memiliki akses untuk melakukan tindakan ini.");
const QString kSessionEnded = QStringLiteral("Sesi login telah berakhir. Silakan masuk kembali.");
const QString kServerTrouble = QStringLiteral("Server sedang mengalami gangguan. Coba lagi beberapa saat lagi.");
const QString kServerBusy = QStringLiteral("Server sedang sibuk. Coba lagi.");
const QString kSchemaMismatch =
    QStringLiteral("Server belum mendukung permintaan ini; basis data mungkin belum diperbarui.");
const QString kRequestRefused = QStringLiteral("Permintaan ditolak oleh server.");
const QString kUnreachable =
    QStringLiteral("Tidak dapat terhubung ke server. Periksa koneksi internet, lalu coba lagi.");

// A PostgreSQL message of its own wording, recognised by how it begins: the procedures of this
// system raise the same codes with Indonesian messages, which stay.
struct Wording {
    const char* code;
    const char* begins; // the PostgreSQL message begins so (case-insensitive)
    const char* sentence;
};

// clang-format off
const Wording kWordings[] = {
    {"23505", "duplicate key value violates unique constraint", "Data yang sama sudah tersimpan."},
    {"23503", "update or delete on table", "Data ini masih dipakai oleh data lain, sehingga tidak dapat dihapus atau diubah."},
    {"23503", "insert or update on table", "Data yang dirujuk tidak ditemukan; mungkin sudah dihapus."},
    {"23514", "new row for relation", "Isian tidak memenuhi aturan data."},
    {"23514", "check constraint", "Isian tidak memenuhi aturan data."},
    {"23502", "null value in column", "Ada isian wajib yang masih kosong."},
    {"23P01", "conflicting key value violates exclusion constraint", "Data bentrok dengan data yang sudah tersimpan."},
    {"42501", "permission denied", "Anda tidak memiliki akses untuk melakukan tindakan ini."},
    {"42501", "new row violates row-level security policy", "Anda tidak memiliki akses untuk melakukan tindakan ini."},
    {"22P02", "invalid input syntax", "Format isian tidak valid."},
    {"22P02", "invalid input value", "Format isian tidak valid."},
    {"22007", "invalid input syntax", "Format tanggal atau waktu tidak valid."},
    {"22008", "date/time field value out of range", "Tanggal atau waktu di luar rentang yang diizinkan."},
    {"22003", "", "Angka di luar rentang yang diizinkan."},
    {"22001", "value too long", "Isian terlalu panjang."},
    {"22023", "invalid input", "Isian tidak valid."},
};
// clang-format on

bool startsWithText(const QString& message, const char* begins)
{
    return message.startsWith(QLatin1String(begins), Qt::CaseInsensitive);
}

// Codes whose messages are always the server's own technical wording, never the system's.
std::optional<QString> alwaysTechnical(const QString& code, const QString& details)
{
    if (code == QLatin1String("PGRST116")) {
        static const QRegularExpression none(QStringLiteral("\\b0 rows\\b"));
        return none.match(details).hasMatch()
                   ? QStringLiteral("Data yang dicari tidak ditemukan.")
                   : QStringLiteral("Ditemukan lebih dari satu data, padahal hanya satu yang diminta.");
    }
    if (code == QLatin1String("PGRST301") || code == QLatin1String("PGRST302") || code == QLatin1String("PGRST303"))
        return kSessionEnded;
    if (code.startsWith(QLatin1String("PGRST0")))
        return kServerTrouble;
    if (code.startsWith(QLatin1String("PGRST2")) || code == QLatin1String("42P01") || code == QLatin1String("42703")
        || code == QLatin1String("42883"))
        return kSchemaMismatch;
    if (code.startsWith(QLatin1String("PGRST")))
        return kRequestRefused;
    if (code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03"))
        return kServerBusy;
    if (code == QLatin1String("57014"))
        return QStringLiteral("Server terlalu lama memproses permintaan. Coba lagi.");
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("53"))
        || code.startsWith(QLatin1String("57")) || code.startsWith(QLatin1String("58"))
        || code.startsWith(QLatin1String("XX")))
        return kServerTrouble;
    return std::nullopt;
}

// A reply without a readable error body: what its HTTP status says.
QString statusMessage(int status)
{
    if (status == 401)
        return kSessionEnded;
    if (status == 403)
        return kAccessDenied;
    if (status == 404)
        return QStringLiteral("Data atau layanan tidak ditemukan di server.");
    if (status == 408 || status == 504)
        return timeoutMessage();
    if (status == 413)
        return QStringLiteral("Data yang dikirim terlalu besar.");
    if (status == 429)
        return kServerBusy;
    if (status >= 500)
        return kServerTrouble;
    return kRequestRefused;
}

} // namespace

QString restMessage(const QString& code, const QString& message, const QString& details, int status)
{
    if (code.isEmpty()) {
        // No JSON error body: an empty reply ("HTTP 502") or a proxy's page.
        static const QRegularExpression bare(QStringLiteral("^HTTP \\d+$"));
        if (message.isEmpty() || bare.match(message).hasMatch() || message.startsWith(u'<'))
            return statusMessage(status);
        return message;
    }
    for (const Wording& wording : kWordings)
        if (code == QLatin1String(wording.code) && startsWithText(message, wording.begins))
            return QString::fromUtf8(wording.sentence);
    if (const std::optional<QString> sentence = alwaysTechnical(code, details))
        return *sentence;
    return message;
}

QString storageMessage(const QString& message, int status)
{
    if (message.contains(QLatin1String("row-level security"), Qt::CaseInsensitive))
        return kAccessDenied;
    if (status == 404 || message.compare(QLatin1String("not_found"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Berkas tidak ditemukan di penyimpanan.");
    if (status == 409)
        return QStringLiteral("Berkas dengan nama yang sama sudah ada.");
    if (status == 413)
        return QStringLiteral("Berkas terlalu besar.");
    if (status == 400 && !message.isEmpty() && !message.startsWith(QLatin1String("HTTP ")))
        return QStringLiteral("Berkas ditolak oleh penyimpanan.");
    return statusMessage(status);
}

QString networkMessage(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return timeoutMessage();
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Sambungan aman ke server gagal. Periksa tanggal dan jam komputer, lalu coba lagi.");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Permintaan ke server dibatalkan.");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Sambungan ke server terputus. Coba lagi.");
    default:
        return kUnreachable;
    }
}

QString timeoutMessage()
{
    return QStringLiteral("Server tidak menjawab tepat waktu. Periksa koneksi internet, lalu coba lagi.");
}

QString unreadableAnswerMessage() { return QStringLiteral("Jawaban server tidak dapat dibaca. Coba lagi."); }

} // namespace supabase::error_text
