/*
 * Shows a month of attendance as one card per teacher with six counters and a fold-out part, adds
 * a footer of totals, and prints the month as a PDF. _groupByTeacher() makes the groups from the
 * records held by the base class; cardOrder() sorts them for the page, while the report takes them
 * unsorted. A tap on a card's head flips the teacher's id in m_expanded and calls render(), which
 * builds the page again, so the open state lives in that set and not in widgets. Two event filters
 * on the head handle the tap and the width of the counters.
 */
#include "screens/kurikulum/kurikulum_teacher_recap_screen.h"

#include "config/roles.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "models/teacher_status_table.h"
#include "screens/kurikulum/teacher_month_report.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/pdf_report_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/frame_states.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// A status counter on a card head: a count over its letter, and the gap between two.
constexpr int kRecapChipWidth = 30;
// teacherTile() builds the chips with these constants and RecapCounterFit computes with them. Six
// chips take 6 × 30 + 5 × 8 = 220, three take 3 × 30 + 2 × 8 = 106.
constexpr int kRecapChipGap = 8;

// In the card head's order.
const QList<TeacherStatusLook>& recapStatuses()
{
    // Built on first use and kept, so the returned reference stays valid between calls.
    static const QList<TeacherStatusLook> looks =
        teacherStatusesOf({"hadir", "absen", "sakit", "izin", "hadir_tidak_lengkap", "cuti"});
    return looks;
}
// The detail chips' order.
const char* const kRecapDetailOrder[] = {"hadir", "hadir_tidak_lengkap", "absen", "sakit", "izin", "cuti"};

// Runs `onTap` when the left button is pressed and released on the watched widget.
class RecapTapFilter : public QObject {
public:
    // The filter is a child of the widget it watches and is destroyed with it, so callers need not
    // keep the pointer.
    RecapTapFilter(QWidget* watched, std::function<void()> onTap) : QObject(watched), m_onTap(std::move(onTap))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Queued so that delivery of this event ends before the callback replaces the page
            // that holds the head and this filter. With `this` as context, the call is dropped if
            // the filter is destroyed first.
            QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection); // the tile is rebuilt by it
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onTap;
};

// Keeps a card head's six counters in one row while the name fits beside them on one line, and
// in two rows of three once it does not, so that the name keeps the room the counters leave.
class RecapCounterFit : public QObject {
public:
    // `texts` are the labels whose widest line must fit, `besides` the other widgets in the row,
    // and `gaps` the sum of the spacings. The pointers are not owned here; they belong to the
    // head, as this object does.
    RecapCounterFit(QWidget* head, QWidget* counters, QList<QLabel*> texts, QList<QWidget*> besides, int gaps)
        : QObject(head)
        , m_counters(counters)
        , m_texts(std::move(texts))
        , m_besides(std::move(besides))
        , m_gaps(gaps)
    {
        head->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            int textWidth = 0;
            // The labels stand under each other, so the widest one counts, measured as if
            // unwrapped and with one pixel to spare.
            for (const QLabel* text : m_texts)
                textWidth = std::max(textWidth, text->fontMetrics().horizontalAdvance(text->text()) + 1);
            const int oneRow = 6 * kRecapChipWidth + 5 * kRecapChipGap;
            // What is left for the counters. A head 400 wide with gaps of 24, text of 120 and
            // neighbours of 36 and 20 leaves 200, less than 220, so the counters get 106 and wrap.
            // At a width of 420 exactly 220 is left and they stay in one row.
            int room = static_cast<QWidget*>(watched)->width() - m_gaps - textWidth;
            for (const QWidget* beside : m_besides)
                room -= beside->sizeHint().width();
            const int three = 3 * kRecapChipWidth + 2 * kRecapChipGap;
            // The least width stays that of three, so that the head may still narrow.
            m_counters->setMinimumWidth(three);
            m_counters->setMaximumWidth(room >= oneRow ? oneRow : three);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_counters;
    QList<QLabel*> m_texts;
    QList<QWidget*> m_besides;
    int m_gaps;
};

} // namespace

KurikulumTeacherRecapScreen::KurikulumTeacherRecapScreen(QWidget* parent) : TeacherMonthScreen(parent)
{
    setObjectName(QStringLiteral("kurikulumTeacherRecapScreen"));
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Rekap Absensi Guru")});
    m_states = m_frame->setPage(
        {.noticePrefix = QStringLiteral("Gagal: ")}, [this] { return _load(); }, [this] { render(); });
    followMonthLoads();
    // Calendar, then refresh.
    addMonthAction(m_frame->refreshAction());
    addPrintButton();
    // Last, because render() uses both m_states and m_print.
    render();
}

KurikulumTeacherRecapScreen::~KurikulumTeacherRecapScreen() = default;

QList<teacher_grid::RecapGroup> KurikulumTeacherRecapScreen::_groupByTeacher() const
{
    // No groups while a load runs, so neither cards nor report use records that are being
    // replaced.
    return isLoading() ? QList<teacher_grid::RecapGroup>{} : teacher_grid::recapGroups(m_records, m_teachers);
}

QList<teacher_grid::RecapGroup> KurikulumTeacherRecapScreen::cardOrder() const
{
    QList<teacher_grid::RecapGroup> groups = _groupByTeacher();
    // Compares without regard to case: "budi" comes before "Citra", which plain code order would
    // reverse. The stable sort leaves teachers with equal names in the order recapGroups() gave.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const teacher_grid::RecapGroup& a, const teacher_grid::RecapGroup& b) {
                         return a.name.toLower() < b.name.toLower();
                     });
    return groups;
}

QCoro::Task<> KurikulumTeacherRecapScreen::_printPdf()
{
    // Copied before the first await, so heading and file name keep the month that was chosen when
    // printing began.
    const QDate month = m_month;
    if (!co_await rereadForPrint())
        co_return;
    // Grouped anew after the reread, since groups made earlier would hold the old records.
    const QList<teacher_grid::RecapGroup> groups = _groupByTeacher();
    if (isLoading() || groups.isEmpty())
        co_return;
    PdfReportService reports;
    co_await printMonthReport(
        this, QStringLiteral("Rekap Absensi Guru"), QStringLiteral("rekap_absensi_guru"), month,
        reports.generateTeacherRecapReport(month.month(), teacher_grid::recapReportRows(groups), month.year()));
}

void KurikulumTeacherRecapScreen::render()
{
    // While a load runs the frame shows its indicator; after a failure, the failure.
    if (isLoading() || m_states->showsError()) {
        m_print->hide();
        return;
    }
    // A month with nothing read has nothing to keep over a failure.
    if (hasMonth())
        m_states->showPage(buildPage());
    else
        m_states->showEmpty(buildPage());
}

QWidget* KurikulumTeacherRecapScreen::buildPage()
{
    const QList<teacher_grid::RecapGroup> groups = cardOrder();
    m_print->setVisible(!groups.isEmpty());
    // Computed once, so the badge at the top and the chip in the footer show the same figure.
    const int percent = teacher_grid::recapPercent(groups);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("recapPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 96);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(monthTitle(m_month), 1);
    header->addWidget(badgeLabel(QStringLiteral("%1 guru • Kehadiran %2%").arg(groups.size()).arg(percent),
                                 QStringLiteral("countBadge"), material::kPurple800, kMonthChip));
    column->addLayout(header);
    column->addWidget(sheetRule());
    if (groups.isEmpty()) {
        addNoMonthData(column, 40);
        return page;
    }
    for (const teacher_grid::RecapGroup& g : groups)
        column->addWidget(teacherTile(g));
    // The footer over all records.
    QList<QWidget*> chips;
    for (const TeacherStatusLook& s : recapStatuses()) {
        // Sums one status over the groups: counts of 4, 0 and 2 give 6. A status with no days
        // still gets its chip.
        int n = 0;
        for (const teacher_grid::RecapGroup& g : groups)
            n += g.count(s.key);
        chips << badgeLabel(QStringLiteral("%1 %2").arg(s.label).arg(n), QStringLiteral("footer_") + s.label, s.color,
                            kMonthChip);
    }
    chips << badgeLabel(attendancePercentText(percent), QStringLiteral("percentText"), attendancePercentColor(percent),
                        kMonthChip);
    column->addWidget(monthFooter(QStringLiteral("recapFooter"), int(groups.size()), chips));
    column->addStretch(1);
    return page;
}

QWidget* KurikulumTeacherRecapScreen::teacherTile(const teacher_grid::RecapGroup& group)
{
    // Looked up by id on each build, which is how an open card stays open when the page is
    // replaced.
    const bool expanded = m_expanded.contains(group.teacherId);
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("teacherTile"));
    card->setProperty("teacherId", group.teacherId);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("tileHead"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(8);
    auto* avatar = new InitialAvatar(group.name, 36);
    avatar->setText(group.name.isEmpty() ? QStringLiteral("-") : InitialAvatar::initialOf(group.name));
    avatar->setColor(Roles::color(group.role));
    headRow->addWidget(avatar);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    QLabel* name = styledLabel(group.name.isEmpty() ? QStringLiteral("-") : group.name, toolkit::TextStyle::TitleSmall,
                               QStringLiteral("teacherName"));
    name->setWordWrap(true);
    who->addWidget(name);
    QLabel* role = styledLabel(Roles::label(group.role), toolkit::TextStyle::LabelSmall, QStringLiteral("roleLabel"),
                               Roles::color(group.role));
    who->addWidget(role);
    headRow->addLayout(who, 1);
    // The six counters stand in one row beside the name; where the card is too narrow for the name
    // and all six, they stand in two rows of three, set at the right.
    auto* counters = new QWidget;
    counters->setObjectName(QStringLiteral("statusChips"));
    auto* counterFlow = new toolkit::FlowLayout(counters, kRecapChipGap, 4);
    counterFlow->setRowsAtEnd(true);
    QHBoxLayout* three = nullptr;
    for (const TeacherStatusLook& s : recapStatuses()) {
        // Starts a new box at the first counter and whenever the current one holds three, so six
        // statuses make two boxes. The flow layout moves whole boxes, so a row can break only
        // between the third and fourth counter.
        if (!three || three->count() == 3) {
            auto* threeBox = new QWidget;
            three = new QHBoxLayout(threeBox);
            three->setContentsMargins(0, 0, 0, 0);
            three->setSpacing(kRecapChipGap);
            counterFlow->addWidget(threeBox);
        }
        const int n = group.count(s.key);
        // A zero gets a fainter ground and, below, a secondary text colour, yet keeps its place,
        // so the counters line up from card to card.
        auto* chip = new TintedBox(material::withAlpha(s.color, n ? 28 : 10), 6);
        chip->setObjectName(QStringLiteral("chip_") + s.letter);
        chip->setFixedWidth(kRecapChipWidth);
        auto* chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(0, 2, 0, 2);
        chipColumn->setSpacing(0);
        QLabel* count =
            n ? styledLabel(QString::number(n), toolkit::TextStyle::LabelMedium, QStringLiteral("chipCount"), s.color)
              : styledLabel(QString::number(n), toolkit::TextStyle::LabelMedium, QStringLiteral("chipCount"));
        if (!n)
            toolkit::setSecondaryText(count);
        count->setAlignment(Qt::AlignHCenter);
        chipColumn->addWidget(count);
        QLabel* letter = styledLabel(s.letter, toolkit::TextStyle::LabelSmall, QString(), s.color);
        letter->setAlignment(Qt::AlignHCenter);
        chipColumn->addWidget(letter);
        three->addWidget(chip);
    }
    headRow->addWidget(counters);
    auto* arrow =
        new IconView(expanded ? toolkit::Icon("expand_less") : toolkit::Icon("expand_more"), 20, material::kGrey600);
    headRow->addWidget(arrow);
    // Beside the name and the counters: the avatar, the arrow and the row's three gaps.
    new RecapCounterFit(head, counters, {name, role}, {avatar, arrow}, 3 * headRow->spacing());
    // Copied because `group` refers to an element of a list local to buildPage(), which is gone by
    // the time of a tap.
    const QString id = group.teacherId;
    new RecapTapFilter(head, [this, id] {
        // remove() reports whether the id was in the set: an open card is closed by that call
        // alone, a closed one is inserted and so opened.
        if (!m_expanded.remove(id))
            m_expanded.insert(id);
        render();
    });
    column->addWidget(head);
    // The details are built only for an open card, so closed ones add no hidden widgets.
    if (expanded) {
        auto* chipBox = new QWidget;
        auto* chips = new toolkit::FlowLayout(chipBox, 4, 4);
        for (const char* key : kRecapDetailOrder) {
            const int n = group.count(QString::fromLatin1(key));
            // Zero counts are left out here, unlike in the head, where all six counters show.
            if (n > 0) {
                const TeacherStatusLook& s = teacherStatus(QString::fromLatin1(key));
                chips->addWidget(badgeLabel(QStringLiteral("%1: %2").arg(s.label).arg(n), QStringLiteral("detailChip"),
                                            s.color, kMonthChip));
            }
        }
        column->addWidget(chipBox);
        for (const QString& line : teacher_grid::recapDetails(group)) {
            QLabel* detail =
                styledLabel(QStringLiteral("• ") + line, toolkit::TextStyle::BodySmall, QStringLiteral("detailLine"));
            detail->setWordWrap(true);
            column->addWidget(detail);
        }
    }
    return card;
}
