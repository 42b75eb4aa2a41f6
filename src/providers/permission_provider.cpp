#include "providers/permission_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "helpers/log_categories.h"
#include "supabase/realtime_channel.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"

#include <QDebug>
#include <QJsonValue>
#include <QScopeGuard>
#include <algorithm>
#include <exception>

namespace {

QString permissionFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ActivePermissionException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("kegagalan tak dikenal");
    }
}

} // namespace

PermissionProvider::PermissionProvider(QObject* parent)
    : PermissionProvider(supabase::SupabaseClient::instance(), parent)
{
}

PermissionProvider::PermissionProvider(supabase::SupabaseClient& client, QObject* parent)
    : toolkit::ChangeNotifier(parent)
    , m_client(client)
    , m_service(client)
{
}

PermissionProvider::~PermissionProvider() { dispose(); }

void PermissionProvider::dispose()
{
    m_disposed = true;
    if (m_channel) {
        supabase::RealtimeChannel* channel = m_channel;
        m_channel.clear();
        toolkit::fireAndForget(m_client.removeChannel(channel));
    }
}

void PermissionProvider::ensureRealtime()
{
    if (m_channel || m_disposed)
        return;
    m_channel = m_client.channel(QStringLiteral("permission_realtime"));
    QPointer<PermissionProvider> self(this);
    m_channel
        ->onPostgresChanges(supabase::PostgresChangeEvent::All, QStringLiteral("public"),
                            QStringLiteral("permission_requests"),
                            [self](const supabase::PostgresChangePayload& payload) {
                                if (self)
                                    self->onChange(payload);
                            })
        .subscribe();
}

void PermissionProvider::onChange(const supabase::PostgresChangePayload& payload)
{
    if (m_disposed || !m_classId)
        return;
    const QJsonValue studentId = payload.newRecord.value(QStringLiteral("student_id"));
    if (studentId.isString() && !m_students.isEmpty()
        && std::none_of(m_students.begin(), m_students.end(),
                        [&](const StudentModel& s) { return s.id == studentId.toString(); }))
        return; // a permission of another class
    toolkit::fireAndForget(loadPermissions(*m_classId, true));
}

QCoro::Task<> PermissionProvider::loadPermissions(QString classId, bool silent)
{
    const int token = ++m_loadCounter;
    const int writes = m_writeCounter;
    QPointer<PermissionProvider> self(this);
    ++m_loadsRunning;
    const auto ended = qScopeGuard([self] {
        if (self)
            --self->m_loadsRunning;
    });
    m_classId = classId;
    ensureRealtime();
    if (!silent) {
        m_isLoading = true;
        notifyListeners();
    }
    std::optional<QString> failure;
    try {
        QList<PermissionRequestModel> permissions = co_await m_service.getPermissions(classId);
        if (!self || token != m_loadCounter)
            co_return;
        if (writes != m_writeCounter) {
            // Read before a write of ours was applied: the list keeps the write, and a read that
            // follows it brings the rest.
            toolkit::fireAndForget(loadPermissions(classId, true));
            co_return;
        }
        m_permissions = permissions;
        QList<StudentModel> students = co_await m_service.getStudentsByClass(classId);
        if (!self || token != m_loadCounter)
            co_return;
        m_students = students;
    } catch (...) {
        failure = permissionFailureText(std::current_exception());
    }
    if (!self || token != m_loadCounter)
        co_return;
    m_error = failure;
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<bool> PermissionProvider::createPermission(PermissionRequestModel permission)
{
    QPointer<PermissionProvider> self(this);
    try {
        const std::optional<QJsonObject> row = co_await m_service.createPermission(permission);
        if (!self)
            co_return false;
        if (!row)
            co_return false;
        PermissionRequestModel added = permission;
        const QJsonValue id = row->value(QStringLiteral("id"));
        if (id.isString()) {
            std::optional<QString> name;
            for (const StudentModel& s : m_students) {
                if (s.id == permission.studentId)
                    name = s.fullName;
            }
            added = permission.copyWith(id.toString(), name);
        }
        // A realtime reload may already have listed it.
        m_permissions.removeIf([&](const PermissionRequestModel& p) { return !p.id.isEmpty() && p.id == added.id; });
        m_permissions.prepend(added);
        ++m_writeCounter;
        notifyListeners();
        co_return true;
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> PermissionProvider::updatePermission(QString id, QJsonObject values, bool whileWaiting)
{
    QPointer<PermissionProvider> self(this);
    try {
        co_await m_service.updatePermission(id, values, whileWaiting);
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
        co_return false;
    }
    if (self)
        co_await rereadEntry(id);
    co_return true;
}

QCoro::Task<std::optional<PermissionReturn>> PermissionProvider::recordReturn(QString id, QDateTime actualReturn,
                                                                              std::optional<QString> lateNotes)
{
    QPointer<PermissionProvider> self(this);
    std::optional<PermissionReturn> stored;
    try {
        stored = co_await m_service.recordPermissionReturn(id, actualReturn, lateNotes);
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
        co_return std::nullopt;
    }
    if (self)
        co_await rereadEntry(id);
    co_return stored;
}

QCoro::Task<> PermissionProvider::rereadEntry(QString id)
{
    QPointer<PermissionProvider> self(this);
    const bool listed = std::any_of(m_permissions.begin(), m_permissions.end(),
                                    [&](const PermissionRequestModel& p) { return p.id == id; });
    if (listed) {
        try {
            const std::optional<PermissionRequestModel> fresh = co_await m_service.getPermissionById(id);
            if (self && fresh) {
                for (PermissionRequestModel& p : m_permissions) {
                    if (p.id == id)
                        p = *fresh;
                }
                ++m_writeCounter;
            }
        } catch (...) {
            // The write is stored; only the list could not be brought up to date.
            const QString text = permissionFailureText(std::current_exception());
            qCDebug(lcAttendance) << "[PermissionProv] membaca ulang izin gagal:" << text;
            if (self)
                m_error = QStringLiteral("Izin tersimpan, tetapi daftar belum diperbarui: ") + text;
        }
    }
    if (self)
        notifyListeners();
}

QCoro::Task<bool> PermissionProvider::deletePermission(QString id)
{
    QPointer<PermissionProvider> self(this);
    try {
        co_await m_service.deletePermission(id);
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
        co_return false;
    }
    if (self) {
        m_permissions.removeIf([&](const PermissionRequestModel& p) { return p.id == id; });
        ++m_writeCounter;
        notifyListeners();
    }
    co_return true;
}

void PermissionProvider::keepFailure(std::exception_ptr failure)
{
    m_error = permissionFailureText(failure);
    notifyListeners();
}
