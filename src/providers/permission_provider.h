#pragma once
// The leave permissions of one class and the class's students for the homeroom teacher's
// permission screens, kept current through the channel "permission_realtime" on
// `permission_requests`. One object lives at the root for the signed-in user; it is dropped at
// sign-out, which closes the channel.
#include "models/permission_request_model.h"
#include "models/student_model.h"
#include "services/wali_kelas_service.h"
#include "toolkit/change_notifier.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

namespace supabase {
class RealtimeChannel;
class SupabaseClient;
struct PostgresChangePayload;
} // namespace supabase

class PermissionProvider : public toolkit::ChangeNotifier {
    Q_OBJECT
public:
    explicit PermissionProvider(QObject* parent = nullptr);
    explicit PermissionProvider(supabase::SupabaseClient& client, QObject* parent = nullptr);
    ~PermissionProvider() override;

    const QList<PermissionRequestModel>& permissions() const { return m_permissions; }
    const QList<StudentModel>& students() const { return m_students; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& currentClassId() const { return m_classId; }
    WaliKelasService& service() { return m_service; }
    // Whether the change channel is open.
    bool hasChannel() const { return !m_channel.isNull(); }
    supabase::RealtimeChannel* channel() const { return m_channel; }
    // How many loads have begun, and how many run now, the silent reloads a change set going too.
    int loadsBegun() const { return m_loadCounter; }
    int loadsRunning() const { return m_loadsRunning; }

    // Loads the class's permissions, then its students. A load that a newer one overtook drops
    // its results. Never throws: failures go to error().
    QCoro::Task<> loadPermissions(QString classId, bool silent = false);
    // Inserts the permission and puts it first. False with error() on failure; false with error()
    // unchanged when the backend returns no row. A second open permission of the student gives
    // the error "Siswa ini masih memiliki izin aktif yang belum kembali".
    QCoro::Task<bool> createPermission(PermissionRequestModel permission);
    // Updates the permission's row and re-reads its entry. True once the update is stored, even
    // when the re-read fails (that failure goes to error() and is notified on its own).
    // With `whileWaiting`, only while no return is stored (WaliKelasService::updatePermission).
    QCoro::Task<bool> updatePermission(QString id, QJsonObject values, bool whileWaiting = false);
    // Records the return at `actualReturn` with the verdict against the stored expected return,
    // and the late notes (none for an empty text), and re-reads the entry. A return stored already
    // (by another user) is left as it is and answered with `recorded` false. None with error() on
    // failure.
    QCoro::Task<std::optional<PermissionReturn>> recordReturn(QString id, QDateTime actualReturn,
                                                              std::optional<QString> lateNotes);
    QCoro::Task<bool> deletePermission(QString id);
    // Closes the channel; later changes are not heard. Idempotent.
    void dispose();

private:
    // Brings a listed entry up to date after its write; a failed read is the error, the write
    // stands.
    QCoro::Task<> rereadEntry(QString id);
    void ensureRealtime();
    // A write's failure: its text becomes the error, and the listeners hear of it.
    void keepFailure(std::exception_ptr failure);
    void onChange(const supabase::PostgresChangePayload& payload);

    supabase::SupabaseClient& m_client;
    WaliKelasService m_service;
    QList<PermissionRequestModel> m_permissions;
    QList<StudentModel> m_students;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_classId;
    int m_loadCounter = 0;
    int m_loadsRunning = 0;
    // Counts the writes this provider has applied to its list: a load that began before one of
    // them read the rows without it, and its answer would undo the write on screen.
    int m_writeCounter = 0;
    bool m_disposed = false;
    QPointer<supabase::RealtimeChannel> m_channel;
};
