/*
 * Fills a leave recap from two sources: the class's counts, read once per load into m_summary, and
 * the permissions and students, which stay in the shared PermissionProvider and are only passed
 * through. _load runs readClassRecap in the frame's load cycle, stores the class and counts,
 * draws, and then shows the content. Changes in the provider call render again, and page() chooses
 * between loading, recap and message from m_classId and the provider's state.
 */
#include "screens/wali_kelas/permission_report_screen.h"

#include "providers/permission_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/wali_kelas_service.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"

#include "toolkit/providers.h"

#include <QPointer>
#include <QScrollArea>
#include <stdexcept>

namespace {

// The teacher's class (none: no class), with the class's counts by state.
struct ClassRecapRead {
    std::optional<QString> classId;
    QHash<QString, int> summary;
};

// Looks up the class, loads the shared state's permissions of it, then reads its counts. The
// shared state keeps its own failure; here it fails the load, which then has nothing to list.
QCoro::Task<ClassRecapRead> readClassRecap(WaliKelasService service, QPointer<PermissionProvider> permissions)
{
    ClassRecapRead read;
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
    // The constructor gives the frame this same prefix for its errors, so it is cut off here to
    // keep it from appearing twice.
    if (!found.failure.isEmpty())
        throw std::runtime_error(found.failure.mid(QStringLiteral("Gagal memuat: ").size()).toStdString());
    // Without a class the read goes back empty, and page() then answers with the message.
    if (!found.klass || !permissions)
        co_return read;
    read.classId = found.klass->id;
    co_await permissions->loadPermissions(found.klass->id);
    // An error seen while the provider is loading again is not taken as the outcome of this load.
    // The pointer is tested again because the provider may have gone during the wait.
    if (permissions && permissions->error() && !permissions->isLoading())
        throw std::runtime_error(permissions->error()->toStdString());
    read.summary = co_await service.getPermissionSummary(found.klass->id);
    co_return read;
}

} // namespace

PermissionReportScreen::PermissionReportScreen(QWidget* parent)
    : PermissionRecapScreen({.objectName = QStringLiteral("permissionReportScreen"),
                             .title = QStringLiteral("Rekap Izin"),
                             .filterLabel = QStringLiteral("Filter Siswa"),
                             .allStudents = QStringLiteral("Semua Siswa"),
                             .totalsName = QStringLiteral("classTotals")},
                            new QScrollArea, parent)
    , m_service(std::make_unique<WaliKelasService>())
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] { render(); }))
{
    // Covers the time until the first load ends.
    pageStates()->showLoading();
    frame()
        .setLoads(
            pageStates(), [this] { return _load(); }, [this] { render(); })
        ->setErrorPrefix(QStringLiteral("Gagal memuat: "));
}

PermissionReportScreen::~PermissionReportScreen() = default;

bool PermissionReportScreen::isLoading() const { return frame().isLoading(); }

QCoro::Task<> PermissionReportScreen::_load()
{
    auto read =
        co_await frame().loads()->read(readClassRecap(*m_service, QPointer<PermissionProvider>(&m_permissions)));
    // Without a result the former class and counts stay as they are.
    if (!read)
        co_return;
    m_classId = read->classId;
    m_summary = std::move(read->summary);
    // Drawn before the content is shown, so the page does not appear with its former state.
    render();
    pageStates()->showContent();
}

PermissionRecapScreen::Page PermissionReportScreen::page() const
{
    // The class is asked first: a teacher without one gets the message even while the provider is
    // loading.
    if (m_classId && m_permissions.isLoading())
        return Page::Loading;
    return m_classId ? Page::Recap : Page::Message;
}

const QList<PermissionRequestModel>& PermissionReportScreen::allPermissions() const
{
    return m_permissions.permissions();
}

const QList<StudentModel>& PermissionReportScreen::filterStudents() const { return m_permissions.students(); }

QHash<QString, int> PermissionReportScreen::_computeStudentStats(const QList<PermissionRequestModel>& permissions)
{
    return permission_ui::studentStats(permissions);
}

QString PermissionReportScreen::_companionText(const PermissionRequestModel& permission)
{
    return permission_ui::companionText(permission);
}
