#include "screens/wali_kelas/homeroom_class_views.h"

#include "screens/shared/reporting_bk_program_screen.h"
#include "screens/shared/reporting_siswa_bermasalah_screen.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/app_drawer.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/scaffold.h"

#include <QLabel>
#include <QPointer>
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
    frame->setAppBar(new toolkit::AppBar(title));
    frame->setDrawer(new AppDrawer);
    auto* body = new QWidget;
    m_states = new QStackedLayout(body);
    m_states->addWidget(new LoadingWidget);
    QLabel* none = styledLabel(QStringLiteral("Anda belum memiliki kelas."), toolkit::TextStyle::BodyLarge,
                               QStringLiteral("noClassText"));
    none->setAlignment(Qt::AlignCenter);
    m_states->addWidget(none);
    frame->setBody(body);
    m_pages->addWidget(frame);
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(_load()); });
}

QCoro::Task<> HomeroomClassView::_load()
{
    QPointer<HomeroomClassView> self(this);
    const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(m_service);
    if (!self)
        co_return;
    m_resolving = false;
    if (!found.klass) {
        m_states->setCurrentIndex(1);
        co_return;
    }
    m_classId = found.klass->id;
    m_view = m_makeView(*m_classId);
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
