/*
 * Keeps a student list read through AdminService and runs the writes that change it. loadStudents
 * is the one place that replaces the list; forceReload goes through it, and each write hands
 * runWrite the service call and a reload. Loads are numbered by m_loadSerial, so with several
 * under way only the latest changes the list, the failure and the progress state.
 */
#include "providers/student_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/admin_service.h"

#include <QPointer>
#include <exception>
#include <utility>

namespace {

// Awaits a write whose answer the state does not keep.
template <typename T> QCoro::Task<> withoutAnswer(QCoro::Task<T> task) { co_await std::move(task); }

} // namespace

StudentProvider::StudentProvider(QObject* parent)
    : FailureKeepingNotifier(parent)
    , m_service(std::make_unique<AdminService>())
{
}

// Defined here because the header only declares AdminService, and unique_ptr needs the complete
// type to delete it.
StudentProvider::~StudentProvider() = default;

QCoro::Task<> StudentProvider::loadStudents(std::optional<QString> classId)
{
    QPointer<StudentProvider> self(this);
    // A call without a class leaves the remembered one in place, so once a class has been named,
    // such a call loads that class and not all students.
    if (classId)
        m_classId = classId;
    const std::optional<QString> target = m_classId;
    const quint64 serial = ++m_loadSerial;
    // Progress shows only while no list counts as loaded; an ordinary reload keeps the old list on
    // view without it.
    m_isLoading = !m_isLoaded;
    notifyListeners();
    // The service is copied into this frame so that the request outlives nothing it needs.
    AdminService service = *m_service;
    std::optional<QList<StudentModel>> loaded;
    // The outcome waits in locals until the serial is checked, so an overtaken load can neither
    // replace the list nor report its failure.
    std::optional<AppException> failure;
    try {
        if (target)
            loaded = co_await service.getStudentsByClass(*target);
        else
            loaded = co_await service.getStudents();
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    if (!self || serial != m_loadSerial)
        co_return;
    if (loaded) {
        m_students = std::move(*loaded);
        m_failure.reset();
        m_isLoaded = true;
    } else {
        // m_isLoaded is left as it was: after a failed forceReload it stays false, so the next
        // load shows progress again.
        m_failure = failure;
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> StudentProvider::forceReload(std::optional<QString> classId)
{
    // Lowering this makes loadStudents raise m_isLoading; hasData() is false until a load
    // succeeds, though the old list is still held.
    m_isLoaded = false;
    co_await loadStudents(std::move(classId));
}

QCoro::Task<bool> StudentProvider::createStudent(StudentModel student)
{
    // The lambda captures the student by value, so the write does not refer to this coroutine's
    // parameter.
    co_return co_await runWrite<AdminService>(
        *m_service, [student](AdminService& service) { return service.createStudent(student); },
        [this] { return forceReload(); });
}

QCoro::Task<bool> StudentProvider::updateStudent(QString studentId, QJsonObject data)
{
    co_return co_await runWrite<AdminService>(
        *m_service, [studentId, data](AdminService& service) { return service.updateStudent(studentId, data); },
        [this] { return forceReload(); });
}

QCoro::Task<bool> StudentProvider::deleteStudent(QString studentId)
{
    co_return co_await runWrite<AdminService>(
        *m_service, [studentId](AdminService& service) { return service.deleteStudent(studentId); },
        [this] { return forceReload(); });
}

QCoro::Task<bool> StudentProvider::deleteAllStudentsInClass(QString classId)
{
    // The reload names the class, so the list moves to the class just emptied even if another was
    // shown before.
    co_return co_await runWrite<AdminService>(
        *m_service, [classId](AdminService& service) { return service.deleteStudentsByClass(classId); },
        [this, classId] { return forceReload(classId); });
}

QCoro::Task<bool> StudentProvider::transferStudent(QString studentId, std::optional<QString> fromClassId,
                                                   QString toClassId, QString reason)
{
    co_return co_await runWrite<AdminService>(
        *m_service,
        [studentId, fromClassId, toClassId, reason](AdminService& service) {
            // Only completion matters here: the answer is dropped, while an exception from the
            // service still passes through the wrapper.
            return withoutAnswer(service.transferStudent(studentId, fromClassId, toClassId, reason));
        },
        [this] { return forceReload(); });
}

QCoro::Task<bool> StudentProvider::bulkTransferStudents(QString reason, QStringList studentIds, QString toClassId)
{
    co_return co_await runWrite<AdminService>(
        *m_service,
        [reason, studentIds, toClassId](AdminService& service) {
            // One service call carries all the ids, so a single reload follows the whole group.
            return withoutAnswer(service.bulkTransferStudents(reason, studentIds, toClassId));
        },
        [this] { return forceReload(); });
}

QCoro::Task<bool> StudentProvider::undoTransfer(QString studentId, std::optional<QString> fromClassId,
                                                QString toClassId)
{
    co_return co_await runWrite<AdminService>(
        *m_service,
        [studentId, fromClassId, toClassId](AdminService& service) {
            // Both class ids go to the service in the order received; nothing is swapped here.
            return withoutAnswer(service.undoTransfer(studentId, fromClassId, toClassId));
        },
        [this] { return forceReload(); });
}
