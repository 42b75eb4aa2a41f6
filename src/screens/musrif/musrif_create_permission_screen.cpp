#include "screens/musrif/musrif_create_permission_screen.h"

#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "services/app_exception.h"
#include "services/realtime_service.h"
#include "services/wali_kelas_service.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"

#include <QPointer>

MusrifCreatePermissionScreen::MusrifCreatePermissionScreen(QWidget* parent)
    : PermissionFormScreen(QStringLiteral("musrifCreatePermissionScreen"), parent)
    , m_service(supabase::SupabaseClient::instance())
{
    // The students follow the master data while the form is not saving.
    RealtimeService::current().addListener(this, [this] {
        if (!m_saving)
            toolkit::fireAndForget(_loadStudents());
    });
    QPointer<MusrifCreatePermissionScreen> self(this);
    toolkit::afterFirstFrame(this, [self] {
        if (self)
            toolkit::fireAndForget(self->_loadStudents());
    });
}

MusrifCreatePermissionScreen::~MusrifCreatePermissionScreen() = default;

QCoro::Task<> MusrifCreatePermissionScreen::_loadStudents()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    QPointer<MusrifCreatePermissionScreen> self(this);
    MusrifService service = m_service;
    try {
        QList<StudentModel> students = co_await service.getMyStudents(user->id);
        if (!self)
            co_return;
        m_students = std::move(students);
    } catch (const std::exception&) {
        co_return; // the form keeps what it showed
    }
    fillStudents(m_students);
    showForm();
}

QCoro::Task<bool> MusrifCreatePermissionScreen::hasActivePermission(QString studentId)
{
    MusrifService service = m_service;
    co_return co_await service.hasActivePermission(studentId);
}

QString MusrifCreatePermissionScreen::activeCheckFailure(const std::exception& failure) const
{
    // The service words its failure itself ("Gagal memeriksa izin aktif: …").
    const auto* wrapped = dynamic_cast<const AppException*>(&failure);
    return wrapped ? wrapped->message() : failureText(failure);
}

QCoro::Task<std::optional<QString>> MusrifCreatePermissionScreen::storePermission(PermissionRequestModel permission)
{
    MusrifService service = m_service;
    co_await service.savePermission(permission);
    co_return std::nullopt;
}

void MusrifCreatePermissionScreen::showSaveFailure(const std::exception& failure)
{
    if (const auto* open = dynamic_cast<const ActivePermissionException*>(&failure)) {
        SnackBarHelper::error(this, open->message());
        return;
    }
    const auto* wrapped = dynamic_cast<const AppException*>(&failure);
    SnackBarHelper::error(this,
                          QStringLiteral("Gagal menyimpan: ") + (wrapped ? wrapped->message() : failureText(failure)));
}
