#include "providers/class_provider.h"

#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "services/admin_service.h"

#include <QPointer>
#include <algorithm>
#include <exception>

ClassProvider::ClassProvider(QObject* parent)
    : FailureKeepingNotifier(parent)
    , m_service(std::make_unique<AdminService>())
{
}

ClassProvider::~ClassProvider() = default;

QCoro::Task<> ClassProvider::loadClasses()
{
    QPointer<ClassProvider> self(this);
    const quint64 serial = ++m_loadSerial;
    m_isLoading = !m_isLoaded;
    notifyListeners();
    // The service is copied into this frame so that the request outlives nothing it needs.
    AdminService service = *m_service;
    std::optional<QList<ClassModel>> loaded;
    std::optional<AppException> failure;
    try {
        loaded = co_await service.getClasses();
    } catch (const std::exception& e) {
        failure = keptFailure(e);
    }
    if (!self || serial != m_loadSerial)
        co_return;
    if (loaded) {
        std::stable_sort(loaded->begin(), loaded->end(), [](const ClassModel& a, const ClassModel& b) {
            const int gradeA = a.grade.value_or(9999);
            const int gradeB = b.grade.value_or(9999);
            if (gradeA != gradeB)
                return gradeA < gradeB;
            return a.name < b.name;
        });
        m_classes = std::move(*loaded);
        m_failure.reset();
        m_isLoaded = true;
    } else {
        m_failure = failure;
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<bool> ClassProvider::createClass(ClassModel classModel)
{
    co_return co_await runWrite<AdminService>(
        *m_service, [classModel](AdminService& service) { return service.createClass(classModel); },
        [this] { return loadClasses(); });
}

QCoro::Task<bool> ClassProvider::updateClass(QString classId, QJsonObject data)
{
    co_return co_await runWrite<AdminService>(
        *m_service, [classId, data](AdminService& service) { return service.updateClass(classId, data); },
        [this] { return loadClasses(); });
}

QCoro::Task<bool> ClassProvider::deleteClass(QString classId)
{
    co_return co_await runWrite<AdminService>(
        *m_service, [classId](AdminService& service) { return service.deleteClass(classId); },
        [this] { return loadClasses(); });
}
