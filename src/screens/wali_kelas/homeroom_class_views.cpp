/*
 * Finds the signed-in teacher's class, then lays a monitoring view for that class over a scaffold
 * that shows the wait or the no-class text. Two stacks do this: m_states switches inside the
 * scaffold, while m_pages switches from the whole scaffold to the view. The two screens at the end
 * differ in title, object name and the factory passed to the shared base.
 */
#include "screens/wali_kelas/homeroom_class_views.h"

#include "screens/shared/reporting_bk_program_screen.h"
#include "screens/shared/reporting_siswa_bermasalah_screen.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/widgets/scaffold.h"

#include <QLabel>
#include <QStackedLayout>

HomeroomClassView::HomeroomClassView(const QString& title, const QString& objectName,
                                     std::function<QWidget*(QString)> makeView, QWidget* parent)
    : QWidget(parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_makeView(std::move(makeView))
{
    setObjectName(objectName);
    m_pages = new QStackedLayout(this);
    auto* frame = new toolkit::Scaffold;
    m_frame = std::make_unique<ScreenFrame>(frame, ScreenFrameSetup{.title = title, .refreshName = QString()});
    // The loading view first, then the page of a teacher without a class.
    m_states = m_frame->setStackedBody();
    QLabel* none = styledLabel(QStringLiteral("Anda belum memiliki kelas."), toolkit::TextStyle::BodyLarge,
                               QStringLiteral("noClassText"));
    // Has to be the second page of m_states, because _load() selects it by index 1.
    none->setAlignment(Qt::AlignCenter);
    m_states->addWidget(none);
    m_pages->addWidget(frame);
    m_frame->setLoads(nullptr, [this] { return _load(); }, {});
}

// Defined here because destroying the unique_ptr needs the complete ScreenFrame, which the header
// only forward-declares.
HomeroomClassView::~HomeroomClassView() = default;

QCoro::Task<> HomeroomClassView::_load()
{
    const std::optional<permission_ui::ClassLookup> found =
        co_await m_frame->loads()->read(permission_ui::lookUpTeacherClass(m_service));
    if (!found)
        co_return;
    m_resolving = false;
    // Tests klass alone, so a result without a class lands here whatever its signedIn and failure
    // fields say.
    if (!found->klass) {
        m_states->setCurrentIndex(1);
        co_return;
    }
    m_classId = found->klass->id;
    m_view = m_makeView(*m_classId);
    // The factory's widget has no parent until this layout adopts it; adding it to a filled stack
    // does not raise it, hence the explicit switch.
    m_pages->addWidget(m_view);
    m_pages->setCurrentWidget(m_view);
}

WaliKelasSiswaBermasalahScreen::WaliKelasSiswaBermasalahScreen(QWidget* parent)
    : HomeroomClassView(
        QStringLiteral("Siswa Bermasalah"), QStringLiteral("waliKelasSiswaBermasalahScreen"),
        [](QString classId) { return new ReportingSiswaBermasalahScreen(classId); }, parent)
{
}

WaliKelasBkProgramScreen::WaliKelasBkProgramScreen(QWidget* parent)
    : HomeroomClassView(
        QStringLiteral("Pemetaan & Program BK"), QStringLiteral("waliKelasBkProgramScreen"),
        [](QString classId) { return new ReportingBkProgramScreen(classId); }, parent)
{
}
