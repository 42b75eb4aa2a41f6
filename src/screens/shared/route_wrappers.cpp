/*
 * Holds a route's place with a progress page while a coroutine finds out what the real screen
 * needs, then swaps that screen in. Each base constructor installs a margin-free layout, shows the
 * progress page and starts resolve() or check() once the first frame is out. After the await, both
 * coroutines first make sure the wrapper still exists, then report a failure, record the answer
 * and call replaceContent. A failed look-up still ends on a page, never on the progress indicator:
 * the homeroom factory gets no class, and the duty check falls to the no-duty page.
 */
#include "screens/shared/route_wrappers.h"

#include "helpers/failure_text.h"
#include "screens/shared/widgets/no_piket_schedule_panel.h"

#include "config/theme.h"
#include "models/class_model.h"
#include "models/user_model.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "providers/auth_provider.h"
#include "services/wali_kelas_service.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

namespace {

// The page shown while a wrapper looks its answer up: no title bar, no drawer, a circular
// progress indicator in the centre.
QWidget* progressPage()
{
    // The page has no parent yet; it gets one when replaceContent adds it to the wrapper's layout.
    // The pages from the factories are taken over in the same way.
    auto* page = new toolkit::Scaffold;
    page->setObjectName(QStringLiteral("wrapperProgressPage"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addWidget(new toolkit::CircularProgress, 0, Qt::AlignCenter);
    page->setBody(body);
    return page;
}

QVBoxLayout* fillingLayout(QWidget* wrapper)
{
    // Constructing the layout with the wrapper installs it there, so widgets added later become
    // the wrapper's children. Zero margins let the page inside cover the whole wrapper.
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Puts `next` where `current` was; `current` goes.
void replaceContent(QVBoxLayout* layout, QPointer<QWidget>& current, QWidget* next)
{
    // The pointer is null on the first call, and also if the page was destroyed elsewhere, so
    // there may be nothing to take out. deleteLater only deletes once control is back in the event
    // loop; without hide() the old page would stay visible beside the new one until then.
    if (current) {
        layout->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    // A null `next` is allowed: the wrapper is then empty and content() returns null.
    current = next;
    if (next) {
        layout->addWidget(next);
        next->show();
    }
}

// "Presensi Siswa" for a user off today's duty roster: the frame's bar and drawer over the panel
// that says so.
class NoPiketSchedulePage : public toolkit::Scaffold {
public:
    NoPiketSchedulePage()
        : m_frame(std::make_unique<ScreenFrame>(
            this, ScreenFrameSetup{.title = QStringLiteral("Presensi Siswa"), .refreshName = QString()}))
    {
        setObjectName(QStringLiteral("noPiketSchedulePage"));
        m_frame->setBody(noPiketSchedulePanel());
    }

private:
    std::unique_ptr<ScreenFrame> m_frame;
};

// "Gagal: " and the failure's text, as the screens around the wrappers report failures.
QString routeFailureText(const std::exception& failure) { return QStringLiteral("Gagal: ") + failureText(failure); }

} // namespace

HomeroomRouteWrapper::HomeroomRouteWrapper(ContentFactory content, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(content))
    , m_layout(fillingLayout(this))
{
    // The progress page goes in first, so the first frame already has something to draw. Nobody
    // awaits the task started here, which is why resolve() catches the look-up's exceptions
    // itself.
    replaceContent(m_layout, m_content, progressPage());
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(resolve()); });
}

QCoro::Task<> HomeroomRouteWrapper::resolve()
{
    // The wrapper can be destroyed while the coroutine is suspended, so its members may be touched
    // after the await only once this pointer has been tested.
    QPointer<HomeroomRouteWrapper> self(this);
    // Read once: the wrapper decides when it opens and does not follow later changes.
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Both stay empty when nobody is signed in; the factory is then still called, with no class.
    std::optional<QString> classId;
    std::optional<QString> failure;
    if (user) {
        try {
            WaliKelasService service;
            const std::optional<ClassModel> found = co_await service.getMyClass(user->id);
            if (found)
                classId = found->id;
        } catch (const std::exception& e) {
            failure = routeFailureText(e);
        }
    }
    if (!self)
        co_return; // closed meanwhile: the answer changes nothing
    if (failure)
        SnackBarHelper::error(this, *failure);
    // The answer and the loading flag are set before the factory runs, so code it calls already
    // sees the final classId() and isLoading().
    m_classId = classId;
    m_loading = false;
    replaceContent(m_layout, m_content, m_factory ? m_factory(classId) : nullptr);
}

WaliKelasAttendanceMonitoringWrapper::WaliKelasAttendanceMonitoringWrapper(ContentFactory content, QWidget* parent)
    : HomeroomRouteWrapper(std::move(content), parent)
{
    setObjectName(QStringLiteral("waliKelasAttendanceMonitoringWrapper"));
}

WaliKelasStudentAbsentWrapper::WaliKelasStudentAbsentWrapper(ContentFactory content, QWidget* parent)
    : HomeroomRouteWrapper(std::move(content), parent)
{
    setObjectName(QStringLiteral("waliKelasStudentAbsentWrapper"));
}

PiketStudentAttendanceWrapper::PiketStudentAttendanceWrapper(ContentFactory content, QWidget* parent)
    : QWidget(parent)
    , m_factory(std::move(content))
    , m_layout(fillingLayout(this))
{
    setObjectName(QStringLiteral("piketStudentAttendanceWrapper"));
    replaceContent(m_layout, m_content, progressPage());
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(check()); });
}

QCoro::Task<> PiketStudentAttendanceWrapper::check()
{
    QPointer<PiketStudentAttendanceWrapper> self(this);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    bool scheduled = false;
    std::optional<QString> failure;
    if (user) {
        // The roster day is the weekday of the device's local date.
        PiketService service = m_piketService;
        // The call goes through the local copy of the service, which lives in the coroutine's
        // frame. The member would be gone if the wrapper were destroyed during the await.
        try {
            scheduled = co_await service.isUserScheduledForPiket(user->id, platform::Services::clock().now());
        } catch (const std::exception& e) {
            failure = routeFailureText(e);
        }
    }
    if (!self)
        co_return;
    if (failure)
        SnackBarHelper::error(this, *failure);
    m_scheduled = scheduled;
    m_loading = false;
    // Only the attendance sheet depends on the factory: a scheduled user without a factory gets an
    // empty wrapper, while the no-duty page is built here in either case.
    QWidget* next = scheduled ? (m_factory ? m_factory() : nullptr) : buildNoDutyPage();
    replaceContent(m_layout, m_content, next);
}

QWidget* PiketStudentAttendanceWrapper::buildNoDutyPage() const { return new NoPiketSchedulePage; }
