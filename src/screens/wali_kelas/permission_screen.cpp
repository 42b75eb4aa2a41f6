#include "screens/wali_kelas/permission_screen.h"

#include "config/routes.h"
#include "providers/permission_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "services/bk_service.h"
#include "supabase/realtime_channel.h" // the state object's channel pointer
#include "widgets/card_list.h"
#include "widgets/load_cycle.h"
#include "widgets/snackbar_helper.h"

#include "toolkit/providers.h"
#include "toolkit/widgets/floating_action_button.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <stdexcept>

namespace {

// The class (looked up on the first load only), then its permissions and its suspensions.
struct PermissionPage {
    permission_ui::ClassLookup lookup;
    std::optional<QList<SkorsingModel>> skorsing; // none when their read failed
};

QCoro::Task<PermissionPage> readPermissionPage(WaliKelasService service, PermissionProvider* permissions,
                                               std::optional<QString> knownClass)
{
    PermissionPage page;
    if (knownClass) {
        page.lookup.signedIn = true;
        page.lookup.klass = ClassModel();
        page.lookup.klass->id = *knownClass;
    } else {
        page.lookup = co_await permission_ui::lookUpTeacherClass(service);
    }
    if (!page.lookup.signedIn || !page.lookup.failure.isEmpty() || !page.lookup.klass)
        co_return page;
    const QString classId = page.lookup.klass->id;
    co_await permissions->loadPermissions(classId);
    if (permissions->error())
        throw std::runtime_error(permissions->error()->toStdString());
    try {
        const QList<StudentModel> students = co_await service.getStudentsByClass(classId);
        QStringList ids;
        for (const StudentModel& s : students)
            ids << s.id;
        BkService bk(service.client());
        page.skorsing = co_await bk.getSkorsingAktifForStudents(ids);
    } catch (const std::exception&) {
        // The suspension list keeps what it had.
    }
    co_return page;
}

} // namespace

PermissionScreen::PermissionScreen(QWidget* parent)
    : PermissionListScreen({.objectName = QStringLiteral("permissionScreen"),
                            .title = QStringLiteral("Perizinan Siswa"),
                            .createRoute = AppRoutes::waliKelasCreatePermission,
                            .returnRoute = AppRoutes::waliKelasReturnPermission,
                            .denseSearch = true,
                            .emptyTextAlpha = 180,
                            .plainDeleteFailure = true},
                           parent)
    , m_permissions(toolkit::watch<PermissionProvider>(this, [this] {
        // A change heard on the channel (or a write of this screen) redraws the list; a load of
        // this screen draws when it ends.
        if (!loads()->isLoading() && !m_permissions.isLoading())
            render();
    }))
{
    floatingActionButton()->hide();
    auto* body = new QWidget;
    m_pages = new QStackedLayout(body);
    m_pages->addWidget(listContent());
    m_message = new QLabel(QStringLiteral("Anda belum ditugaskan ke kelas"));
    m_message->setObjectName(QStringLiteral("noClassText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_pages->addWidget(m_message);
    setBody(body);
}

PermissionScreen::~PermissionScreen() = default;

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> PermissionScreen::_load()
{
    QPointer<PermissionScreen> self(this);
    auto page = co_await loads()->read(readPermissionPage(m_service, &m_permissions, m_classId));
    if (!self || !page || !page->lookup.signedIn)
        co_return; // nobody signed in: the loading view stays
    m_classLookedUp = true;
    if (!page->lookup.failure.isEmpty()) {
        // The screen gives no text of its own for this; the failure replaces the spinner.
        m_message->setText(page->lookup.failure);
        render();
        SnackBarHelper::error(this, page->lookup.failure);
        co_return;
    }
    m_classId = page->lookup.klass ? std::optional<QString>(page->lookup.klass->id) : std::nullopt;
    if (page->skorsing)
        m_skorsing = std::move(*page->skorsing);
    render();
}

QCoro::Task<> PermissionScreen::refresh()
{
    if (!m_classId)
        co_return;
    if (loads()->isLoading()) {
        loads()->reload(); // runs once more after the load under way
        co_return;
    }
    co_await _load();
}

const QList<PermissionRequestModel>& PermissionScreen::shownPermissions() const { return m_permissions.permissions(); }

QCoro::Task<std::optional<QString>> PermissionScreen::removePermission(QString id)
{
    if (co_await m_permissions.deletePermission(id))
        co_return std::nullopt;
    co_return m_permissions.error().value_or(QStringLiteral("-"));
}

// ---- Drawing ------------------------------------------------------------------------------------

void PermissionScreen::render()
{
    if (!m_classLookedUp)
        return; // the list's loading state, or its error, stays
    if (!m_classId) {
        floatingActionButton()->hide();
        m_pages->setCurrentWidget(m_message);
        return;
    }
    floatingActionButton()->show();
    m_pages->setCurrentIndex(0);
    if (cards()->state() == CardList::State::Error && m_permissions.error())
        return; // the failed load stays shown until a load succeeds
    _buildList();
}

QString PermissionScreen::_companionText(const PermissionRequestModel& permission)
{
    return permission_ui::companionText(permission);
}
