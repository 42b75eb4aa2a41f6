/*
 * Draws the recap page as a new widget on each render() and swaps it into the scroll area, while
 * the filter drop-down is one object made in the constructor and carried from page to page. A pick
 * in the filter goes to selectStudent(), which stores the choice and renders again; render() gets
 * the page kind, totals, students and permissions from the subclass through virtual getters. Those
 * getters are pure virtual in this class, so the constructor does not render and the first draw
 * has to come after construction.
 */
#include "screens/shared/permission_recap_screen.h"

#include "config/theme.h"
#include "screens/shared/widgets/permission_cards.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

PermissionRecapScreen::PermissionRecapScreen(Kind kind, QScrollArea* scroll, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_kind(std::move(kind))
    , m_scroll(scroll)
{
    // Reads m_kind and not `kind`, which was moved from in the initialiser list.
    setObjectName(m_kind.objectName);
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = m_kind.title, .refreshName = QString()});
    m_scroll->setObjectName(QStringLiteral("permissionReportList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_states = new PageStates(m_scroll);
    m_states->showContent();
    m_frame->setBody(m_states);
    setScrollTarget(m_scroll);

    m_filter = new toolkit::DropDown(m_kind.filterLabel);
    m_filter->setObjectName(QStringLiteral("studentFilter"));
    m_filter->setPrefixIcon(toolkit::Icon("person_search"));
    m_filter->setContentPaddingHorizontal(12);
    m_filter->setContentPaddingVertical(8);
    connect(m_filter, &toolkit::DropDown::currentIndexChanged, this, [this](int) {
        // Refilling the field changes its index; without this guard that change would call
        // render() again from inside render().
        if (m_fillingFilter)
            return;
        const QVariant data = m_filter->currentData();
        // The first entry carries an empty string, which becomes no selection; a student's entry
        // carries the id.
        selectStudent(data.isValid() && !data.toString().isEmpty() ? std::optional<QString>(data.toString())
                                                                   : std::nullopt);
    });
}

PermissionRecapScreen::~PermissionRecapScreen()
{
    // The filter is kept across redraws; the scroll area must not delete it twice.
    if (m_filter && m_filter->parent())
        m_filter->setParent(nullptr);
    delete m_filter;
}

// Does not move the field itself: render() does so through fillFilter().
void PermissionRecapScreen::selectStudent(const std::optional<QString>& studentId)
{
    m_selected = studentId;
    render();
}

QList<PermissionRequestModel> PermissionRecapScreen::_filtered() const
{
    const QList<PermissionRequestModel>& all = allPermissions();
    if (!m_selected)
        return all;
    QList<PermissionRequestModel> chosen;
    for (const PermissionRequestModel& p : all)
        if (p.studentId == *m_selected)
            chosen << p;
    return chosen;
}

void PermissionRecapScreen::fillFilter()
{
    m_fillingFilter = true;
    m_filter->clear();
    m_filter->addItem(m_kind.allStudents, QString());
    for (const StudentModel& s : filterStudents())
        m_filter->addItem(s.fullName + QStringLiteral(" (") + s.identifier() + QStringLiteral(")"), s.id);
    // findData() gives -1 for an id that is not among the entries; max() turns that into 0, the
    // first entry.
    const int index = m_selected ? m_filter->findData(*m_selected) : 0;
    m_filter->setCurrentIndex(std::max(0, index));
    m_fillingFilter = false;
}

void PermissionRecapScreen::render()
{
    // The filter survives the page being drawn afresh.
    if (m_filter->parent())
        m_filter->setParent(nullptr);
    // With the filter detached, the old page can be deleted without taking it along. On a Loading
    // or Message page it stays without a parent until the next recap adopts it.
    QWidget* shown = nullptr;
    switch (page()) {
    case Page::Loading:
        shown = new LoadingWidget;
        break;
    case Page::Message: {
        auto* text = new QLabel(message());
        text->setObjectName(QStringLiteral("noClassText"));
        text->setAlignment(Qt::AlignCenter);
        shown = text;
        break;
    }
    case Page::Recap: {
        shown = new QWidget;
        shown->setObjectName(QStringLiteral("permissionReportContent"));
        auto* column = new QVBoxLayout(shown);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        QWidget* counts = permission_ui::summaryRow(totals());
        counts->setObjectName(m_kind.totalsName);
        column->addWidget(counts);
        column->addSpacing(16);
        fillFilter();
        column->addWidget(m_filter);
        QString name;
        // Taken once, so that the statistics, the check for an empty history and the items below
        // all use the same list.
        const QList<PermissionRequestModel> history = _filtered();
        if (m_selected) {
            for (const StudentModel& s : filterStudents())
                if (s.id == *m_selected)
                    name = s.fullName;
            column->addSpacing(16);
            column->addWidget(permission_ui::studentStatsCard(name, permission_ui::studentStats(history)));
        }
        column->addSpacing(16);
        column->addWidget(
            styledLabel(m_selected ? QStringLiteral("Riwayat Izin (%1)").arg(name) : QStringLiteral("Riwayat Izin"),
                        toolkit::TextStyle::TitleMedium, QStringLiteral("historyTitle")));
        column->addSpacing(8);
        if (history.isEmpty() && m_kind.emptyHistory) {
            auto* none = styledLabel(*m_kind.emptyHistory, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"),
                                     AppTheme::secondaryText());
            none->setAlignment(Qt::AlignCenter);
            column->addWidget(none);
        }
        for (const PermissionRequestModel& p : history)
            column->addWidget(permission_ui::reportItem(p));
        // Takes up the spare height, so a short history stays at the top of the page.
        column->addStretch(1);
        break;
    }
    }
    swapScrollPage(m_scroll, shown);
}
