/*
 * Supplies the shared permission form with its students and its two service calls, the check for
 * an open permission and the save. A load goes from the signed-in user through readFormStudents
 * into m_students and then into the form. Service calls run on a copy of m_service held by the
 * coroutine, and a QPointer is tested after a wait before the screen is touched again.
 */
#include "screens/musrif/musrif_create_permission_screen.h"

#include "helpers/app_exception.h"
#include "providers/auth_provider.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/providers.h"

#include <QPointer>

namespace {

// The supervisor's students; with `keepOnFailure` a failed read gives nothing instead of failing.
QCoro::Task<std::optional<QList<StudentModel>>> readFormStudents(MusrifService service, QString userId,
                                                                 bool keepOnFailure)
{
    try {
        co_return co_await service.getMyStudents(userId);
    } catch (const std::exception&) {
        if (!keepOnFailure)
            throw;
    }
    // Nothing differs from an empty list: a supervisor without students is a valid answer and
    // still reaches the form.
    co_return std::nullopt;
}

} // namespace

MusrifCreatePermissionScreen::MusrifCreatePermissionScreen(QWidget* parent)
    : PermissionFormScreen(QStringLiteral("musrifCreatePermissionScreen"), parent)
    , m_service(supabase::SupabaseClient::instance())
{
    loads()->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // The students follow the master data while the form is not saving.
    RealtimeService::current().addListener(this, [this] {
        if (!m_saving)
            loads()->reload();
    });
}

MusrifCreatePermissionScreen::~MusrifCreatePermissionScreen() = default;

QCoro::Task<> MusrifCreatePermissionScreen::_load()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifCreatePermissionScreen> self(this);
    // showsForm() is evaluated before the read starts. While it is false a failure is rethrown
    // into loads(); once it is true the failure arrives here as an empty inner optional, hence the
    // double test below.
    const auto read = co_await loads()->read(readFormStudents(m_service, user->id, showsForm()));
    if (!self || !read || !*read)
        co_return; // the form keeps what it showed
    m_students = std::move(**read);
    fillStudents(m_students);
    showForm();
}

QCoro::Task<bool> MusrifCreatePermissionScreen::hasActivePermission(QString studentId)
{
    MusrifService service = m_service;
    co_return co_await service.hasActivePermission(studentId);
}

QCoro::Task<std::optional<QString>> MusrifCreatePermissionScreen::storePermission(PermissionRequestModel permission)
{
    QPointer<MusrifCreatePermissionScreen> self(this);
    MusrifService service = m_service;
    try {
        co_await service.savePermission(permission);
    } catch (const ActivePermissionException& open) {
        // A second open permission reads in its own words, without the save's prefix.
        if (self)
            SnackBarHelper::error(this, open.message());
        // Thrown even when the screen is gone, so a refused save never ends as a stored one. Other
        // exceptions pass through unchanged.
        throw ShownRefusal();
    }
    co_return std::nullopt;
}

WriteFlow MusrifCreatePermissionScreen::saveFailure() const
{
    return {.failurePrefix = QStringLiteral("Gagal menyimpan: ")};
}
