#include "screens/shared/skorsing_states.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "services/realtime_service.h"
#include "toolkit/async.h"

#include <QPointer>
#include <QSet>
#include <exception>
#include <tuple>
#include <utility>

SkorsingListState::SkorsingListState(QString waitingHeading, QObject* parent)
    : QObject(parent)
    , m_waitingHeading(std::move(waitingHeading))
{
}

QList<SkorsingListState::Group> SkorsingListState::groups() const
{
    QList<Group> groups{
        {m_waitingHeading, {}}, {QStringLiteral("Sedang Skorsing"), {}}, {QStringLiteral("Riwayat"), {}}};
    // By status alone: an approved suspension is running ("Sedang Skorsing") from its approval on,
    // also before its first day (its card says "Disetujui" until then), and takes its return there.
    for (const SkorsingModel& s : m_items) {
        if (s.isDiajukan())
            groups[0].items << s;
        else if (s.isAktif())
            groups[1].items << s;
        else if (s.isSelesai())
            groups[2].items << s;
    }
    if (groups[0].items.isEmpty() && groups[1].items.isEmpty() && groups[2].items.isEmpty())
        return {};
    return groups;
}

QCoro::Task<QList<SkorsingModel>> SkorsingListState::read() const
{
    // A copy: the state may be gone when the answer comes.
    BkService service = m_service;
    co_return co_await service.getSkorsing(false);
}

SkorsingFormState::SkorsingFormState(QObject* parent)
    : QObject(parent)
    , tanggalMulai(platform::Services::clock().now())
    , tanggalSelesai(tanggalMulai.addSecs(72 * 3600))
{
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
}

QList<StudentModel> SkorsingFormState::studentsOfClass(const QString& classId) const
{
    QList<StudentModel> students;
    QSet<QString> seen;
    for (const StudentModel& s : m_students)
        if (s.classId == classId && !seen.contains(s.id)) {
            seen.insert(s.id);
            students << s;
        }
    return students;
}

QCoro::Task<> SkorsingFormState::loadData()
{
    QPointer<SkorsingFormState> self(this);
    BkService service = m_service;
    auto [students, classes] = co_await toolkit::whenAll(service.getStudents(), service.getClasses());
    if (!self)
        co_return;
    m_students = std::move(students);
    m_classes = std::move(classes);
    emit changed();
}

QCoro::Task<> SkorsingFormState::loadQuietly()
{
    try {
        co_await loadData();
    } catch (const std::exception&) {
        // Not shown: the lists keep what they held; the next master-data change tries again.
    }
}

void SkorsingFormState::onMasterDataChanged()
{
    if (!saving)
        toolkit::fireAndForget(loadQuietly());
}
