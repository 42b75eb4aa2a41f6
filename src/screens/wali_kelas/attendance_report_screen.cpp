/*
 * Shows a homeroom teacher how often each student of the class was present, incomplete, absent,
 * sick or excused over a month or a date range, and prints the same figures as a PDF. Changing the
 * mode or the dates calls render() and then reloads; _loadData() reads the rows through
 * readRecap(), summarize() folds them into one summary per student, and render() draws totals and
 * list from m_summaries. The report is made from those summaries too, without reading the
 * attendance again. The five counts travel in the order of recapStatuses(), which heads, chips and
 * cells share by position.
 */
#include "screens/wali_kelas/attendance_report_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "models/attendance_status.h"
#include "models/student_model.h"
#include "providers/auth_provider.h"
#include "services/pdf_report_service.h"
#include "services/wali_kelas_service.h"
#include "widgets/elided_label.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <tuple>

namespace {

// A label in a text style, drawn in `color`, bold when asked.
QLabel* recapLabel(const QString& text, toolkit::TextStyle style, const QColor& color, bool bold = false)
{
    auto* l = styledLabel(text, style);
    l->setStyleSheet(
        QStringLiteral("color: %1;%2").arg(color.name(), bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return l;
}

// The statuses the recap counts, in its column order: hadir, HT, absen, sakit, izin.
const QList<AttendanceStatus>& recapStatuses()
{
    // Built once, on first use. The count arrays in render() and fillList() are matched to this
    // list by index, so a change of order or length here must be made there as well. The look-up
    // result is dereferenced without a test, so each key has to be one that attendanceStatus()
    // knows.
    static const QList<AttendanceStatus> statuses = [] {
        QList<AttendanceStatus> list;
        for (const char* key : {"hadir", "hadir_tidak_lengkap", "absen", "sakit", "izin"})
            list << *attendanceStatus(QString::fromLatin1(key));
        return list;
    }();
    return statuses;
}

// An equal-width box tinted with its colour: the value above the label.
class MiniChip : public QWidget {
public:
    MiniChip(const QString& labelText, int value, const QColor& color) : m_color(color)
    {
        setObjectName(QStringLiteral("miniChip"));
        setProperty("label", labelText);
        setProperty("value", value);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 4, 2, 4);
        column->setSpacing(0);
        auto* v = recapLabel(QString::number(value), toolkit::TextStyle::TitleSmall, color, true);
        v->setObjectName(QStringLiteral("miniChipValue"));
        v->setAlignment(Qt::AlignCenter);
        column->addWidget(v);
        auto* l = recapLabel(labelText, toolkit::TextStyle::LabelSmall, AppTheme::scheme().onSurfaceVariant);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        column->addWidget(l);
    }

protected:
    // Paints only the tinted background; the two labels are child widgets and draw themselves over
    // it. An alpha of 15 out of 255 is about 6 percent, which keeps the coloured figure readable
    // on its own colour.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = m_color;
        fill.setAlpha(15);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    QColor m_color;
};

QLabel* recapHeaderCell(const QString& text, const QColor& color)
{
    auto* cell = recapLabel(text, toolkit::TextStyle::LabelMedium, color, true);
    cell->setAlignment(Qt::AlignCenter);
    return cell;
}

// A zero is drawn in the pale outline colour, so the counts above zero stand out in the colour of
// their status.
QLabel* recapValueCell(int value, const QColor& color)
{
    auto* cell = recapLabel(QString::number(value), toolkit::TextStyle::BodyMedium,
                            value == 0 ? AppTheme::scheme().outlineVariant : color);
    cell->setObjectName(QStringLiteral("valueCell"));
    cell->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return cell;
}

QDateTime atMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)); }

// A read-only outlined field that opens a choice when tapped.
toolkit::TextField* tapField(const QString& labelText, toolkit::Icon icon, const QString& name, QObject* filter)
{
    auto* field = new toolkit::TextField(labelText);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setPrefixIcon(icon);
    field->lineEdit()->setCursor(Qt::PointingHandCursor);
    // The filter goes on both the field and its inner line edit, because a mouse event is
    // delivered to the child under the pointer and a click on the text would otherwise not reach
    // eventFilter() as one of the field.
    field->lineEdit()->installEventFilter(filter);
    field->installEventFilter(filter);
    return field;
}

} // namespace

// Adds one attendance row to the student's counts. "hadir_mulai" counts as "hadir", and a status
// not listed here changes nothing. Only "hadir_tidak_lengkap" also leaves a detail: with the date
// 05/03 and the note "Izin pulang" it is "05/03: Izin pulang", and without a note just "05/03".
void AttendanceReportScreen::StudentAttendanceSummary::add(const QString& status, const QString& dateText,
                                                           const std::optional<QString>& notes)
{
    if (status == QStringLiteral("hadir") || status == QStringLiteral("hadir_mulai")) {
        ++hadir;
    } else if (status == QStringLiteral("hadir_tidak_lengkap")) {
        ++hadirTidakLengkap;
        htDetails << (notes && !notes->isEmpty() ? dateText + QStringLiteral(": ") + *notes : dateText);
    } else if (status == QStringLiteral("absen")) {
        ++absen;
    } else if (status == QStringLiteral("sakit")) {
        ++sakit;
    } else if (status == QStringLiteral("izin")) {
        ++izin;
    }
}

// Folds the rows into one summary per student. Rows for students A, B, A give two summaries, with
// A at position 0 counted twice. Students without a row in the period do not appear, since `names`
// only supplies names.
QList<AttendanceReportScreen::StudentAttendanceSummary>
AttendanceReportScreen::summarize(const QList<AttendanceModel>& rows, const QHash<QString, QString>& names)
{
    QList<StudentAttendanceSummary> summaries;
    // Holds positions rather than pointers, because appending to the list may move its elements.
    QHash<QString, qsizetype> index;
    for (const AttendanceModel& row : rows) {
        auto it = index.constFind(row.studentId);
        if (it == index.constEnd()) {
            // The name is settled by the student's first row: the row's own name if not blank,
            // else the one from `names`, else "-". Later rows add counts only.
            QString name = row.studentName.value_or(QString()).trimmed();
            if (name.isEmpty())
                name = names.value(row.studentId);
            if (name.isEmpty())
                name = QStringLiteral("-");
            summaries.append({row.studentId, name});
            it = index.insert(row.studentId, summaries.size() - 1);
        }
        summaries[*it].add(row.status, formatDate(row.date.date(), QStringLiteral("dd/MM")), row.notes);
    }
    // Sorted last, since sorting makes the positions in `index` stale. The comparison goes by
    // character code, so "Zaki" comes before "andi"; equal names stay in the order of their first
    // rows.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const StudentAttendanceSummary& a, const StudentAttendanceSummary& b) {
                         return a.studentName < b.studentName;
                     });
    return summaries;
}

// Sets the default period, builds the page and hands the load cycle its two callbacks.
// buildContent() has to run before m_content and m_list are used, and the print button must exist
// before the closing render(), which shows or hides it.
AttendanceReportScreen::AttendanceReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<WaliKelasService>())
    , m_pdf(std::make_unique<PdfReportService>())
{
    setObjectName(QStringLiteral("attendanceReportScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rekap Presensi"), .refreshName = QString()});

    const QDateTime now = platform::Services::clock().now();
    m_selectedMonth = atMidnight(QDate(now.date().year(), now.date().month(), 1));
    // Thirty days back with both ends counted makes a default range of 31 days: on 31 March it
    // starts on 1 March. Both ends carry the current time of day until a range is picked, so users
    // of these values that mean days take the date part.
    m_rangeStart = now.addDays(-30);
    m_rangeEnd = now;

    auto* noClass = new QLabel(QStringLiteral("Anda belum ditugaskan ke kelas"));
    noClass->setObjectName(QStringLiteral("noClassText"));
    noClass->setAlignment(Qt::AlignCenter);
    m_content = buildContent();
    m_page = new PageStates(m_content, noClass);
    m_frame->setBody(m_page);
    setScrollTarget(m_list);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _loadData(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);

    m_printButton = m_frame->addLabelledFloatingAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                                       QStringLiteral("printPdfButton"),
                                                       [this] { toolkit::fireAndForget(_printPdf()); });

    render();
}

AttendanceReportScreen::~AttendanceReportScreen() = default;

bool AttendanceReportScreen::isLoading() const { return m_loads->isPending(); }

// The mode is "month" or, for any other value, the range. Reading, counting and printing all take
// the period from here and from _effectiveEnd(), so they agree on it.
QDateTime AttendanceReportScreen::_effectiveStart() const
{
    return m_mode == QStringLiteral("month") ? m_selectedMonth : m_rangeStart;
}

QDateTime AttendanceReportScreen::_effectiveEnd() const
{
    if (m_mode == QStringLiteral("month")) {
        const QDate first = m_selectedMonth.date();
        // One month on and one day back gives the last day whatever the month's length: from 1
        // February 2024 to 1 March, then to 29 February.
        return atMidnight(first.addMonths(1).addDays(-1));
    }
    return m_rangeEnd;
}

int AttendanceReportScreen::periodDays() const
{
    // Both ends count, hence the added 1: from 1 to 31 March is 30 days apart and gives 31. Taking
    // the dates first keeps the time of day out of the result.
    return int(_effectiveStart().date().daysTo(_effectiveEnd().date())) + 1;
}

// Creates the fixed parts of the page once: period card, totals card, column heads and list area.
// The texts, chips and rows that depend on data are filled in by render() and fillList().
QWidget* AttendanceReportScreen::buildContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The period: the two segments and the month or range field.
    auto* periodCard = new toolkit::Card;
    periodCard->setObjectName(QStringLiteral("periodCard"));
    periodCard->setMarginHorizontal(12);
    periodCard->setMarginVertical(0);
    auto* periodBox = new QVBoxLayout(periodCard);
    periodBox->setContentsMargins(12, 12, 12, 12);
    periodBox->setSpacing(12);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Two segments across the width; the chosen one is filled, without a check mark.
    segments->setSpacing(4);
    m_monthSegment = new toolkit::Chip(QStringLiteral("Per Bulan"));
    m_monthSegment->setObjectName(QStringLiteral("segmentMonth"));
    m_rangeSegment = new toolkit::Chip(QStringLiteral("Rentang Tgl"));
    m_rangeSegment->setObjectName(QStringLiteral("segmentRange"));
    // A checkable button toggles itself when clicked, so clicking the chosen segment would uncheck
    // it; render() sets both segments again from m_mode.
    for (toolkit::Chip* segment : {m_monthSegment, m_rangeSegment}) {
        segment->setCheckable(true);
        segment->setShowCheckmark(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setMinimumHeight(40);
        segments->addWidget(segment, 1);
    }
    connect(m_monthSegment, &QAbstractButton::clicked, this, [this] { setMode(QStringLiteral("month")); });
    connect(m_rangeSegment, &QAbstractButton::clicked, this, [this] { setMode(QStringLiteral("range")); });
    periodBox->addLayout(segments);
    m_monthField =
        tapField(QStringLiteral("Bulan"), toolkit::Icon("calendar_month"), QStringLiteral("monthField"), this);
    m_rangeField =
        tapField(QStringLiteral("Rentang Tanggal"), toolkit::Icon("date_range"), QStringLiteral("rangeField"), this);
    periodBox->addWidget(m_monthField);
    periodBox->addWidget(m_rangeField);
    auto* periodWrap = new QWidget;
    auto* periodWrapBox = new QVBoxLayout(periodWrap);
    periodWrapBox->setContentsMargins(0, 8, 0, 0);
    periodWrapBox->addWidget(periodCard);
    column->addWidget(periodWrap);

    // The totals.
    auto* chipsCard = new toolkit::Card;
    chipsCard->setObjectName(QStringLiteral("totalsCard"));
    chipsCard->setMarginHorizontal(12);
    chipsCard->setMarginVertical(0);
    auto* chipsBox = new QHBoxLayout(chipsCard);
    chipsBox->setContentsMargins(12, 8, 12, 8);
    m_chips = new QWidget;
    // The layout installs itself on m_chips, so the pointer need not be kept. render() casts it
    // back to QHBoxLayout, so it must stay of that type.
    new QHBoxLayout(m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    m_chips->layout()->setSpacing(4);
    chipsBox->addWidget(m_chips);
    auto* chipsWrap = new QWidget;
    auto* chipsWrapBox = new QVBoxLayout(chipsWrap);
    chipsWrapBox->setContentsMargins(0, 8, 0, 0);
    chipsWrapBox->addWidget(chipsCard);
    column->addWidget(chipsWrap);

    // The column heads.
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("recapHeader"));
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(12, 8, 12, 0);
    head->setSpacing(0);
    m_countLabel = recapLabel(QString(), toolkit::TextStyle::BodySmall, material::kGrey500);
    m_countLabel->setObjectName(QStringLiteral("studentCount"));
    // The stretches 3, 5 and 5 and the side margins of 12 are repeated in the rows of fillList().
    // They have to change together, or the heads no longer stand over their columns.
    head->addWidget(m_countLabel, 3);
    auto* letters = new QHBoxLayout;
    letters->setSpacing(0);
    for (const AttendanceStatus& status : recapStatuses())
        letters->addWidget(recapHeaderCell(status.letter, status.countColor), 1);
    head->addLayout(letters, 5);
    auto* notesHead = recapLabel(QStringLiteral("Keterangan"), toolkit::TextStyle::LabelSmall,
                                 AppTheme::scheme().onSurfaceVariant, true);
    head->addWidget(notesHead, 5);
    column->addWidget(m_header);

    // The list, or the empty page.
    auto* listArea = new QWidget;
    // Shows either the list or the empty page. render() reaches this layout through the parent of
    // m_list, so the list must stay a direct child of this widget.
    auto* listStack = new QStackedLayout(listArea);
    m_list = new RefreshableScrollArea([this] { m_loads->reload(); });
    m_list->setObjectName(QStringLiteral("recapList"));
    listStack->addWidget(m_list);
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("emptyRecap"));
    auto* emptyBox = new QVBoxLayout(m_empty);
    emptyBox->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("event_busy"), AppTheme::scheme().outline, 48));
    icon->setAlignment(Qt::AlignCenter);
    emptyBox->addWidget(icon);
    emptyBox->addSpacing(12);
    auto* emptyText = new QLabel(QStringLiteral("Belum ada data presensi"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyBox->addWidget(emptyText);
    emptyBox->addStretch(1);
    listStack->addWidget(m_empty);
    column->addWidget(listArea, 1);
    return content;
}

// Opens the matching picker when the mouse is released on one of the two fields, and consumes the
// event. `tap` is tested first, so other events, which may already arrive while the page is being
// built, never dereference a field that is not set yet.
bool AttendanceReportScreen::eventFilter(QObject* watched, QEvent* event)
{
    const bool tap = event->type() == QEvent::MouseButtonRelease;
    if (tap && (watched == m_monthField || watched == m_monthField->lineEdit())) {
        toolkit::fireAndForget(_pickMonth());
        return true;
    }
    if (tap && (watched == m_rangeField || watched == m_rangeField->lineEdit())) {
        toolkit::fireAndForget(_pickDateRange());
        return true;
    }
    return toolkit::Scaffold::eventFilter(watched, event);
}

// Draws the page from the members in three cases: nothing certain yet, where only the print button
// is hidden; no class, which shows the empty view; and a class with figures, which fills
// everything. It starts no load itself, so it can be called after any change of state.
void AttendanceReportScreen::render()
{
    // While a load runs, and before one has said who the class is or brought its figures, the
    // page stays as the load cycle shows it (loading, or the failure with its retry).
    if (m_loads->isLoading() || !m_classKnown || (m_classId && !m_hasFigures)) {
        m_printButton->hide();
        return;
    }
    if (!m_classId) {
        m_page->showEmpty();
        m_printButton->hide();
        return;
    }
    const bool month = m_mode == QStringLiteral("month");
    m_monthSegment->setChecked(month);
    m_rangeSegment->setChecked(!month);
    m_monthField->setVisible(month);
    m_rangeField->setVisible(!month);
    m_monthField->setText(formatDate(m_selectedMonth.date(), QStringLiteral("MMMM yyyy")));
    m_rangeField->setText(m_rangeStart.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" — ")
                          + m_rangeEnd.date().toString(QStringLiteral("dd/MM/yyyy")));

    int hadir = 0, ht = 0, absen = 0, sakit = 0, izin = 0;
    for (const StudentAttendanceSummary& s : m_summaries) {
        hadir += s.hadir;
        ht += s.hadirTidakLengkap;
        absen += s.absen;
        sakit += s.sakit;
        izin += s.izin;
    }
    clearLayoutLater(m_chips->layout());
    // The days, then each counted status under its report label.
    QList<std::tuple<QString, int, QColor>> chips{{QStringLiteral("Hari"), periodDays(), material::kGrey500}};
    // Same order as recapStatuses(); the loop below pairs them by index.
    const int totals[] = {hadir, ht, absen, sakit, izin};
    for (qsizetype k = 0; k < recapStatuses().size(); ++k)
        chips.append({recapStatuses()[k].longLabel, totals[k], recapStatuses()[k].countColor});
    for (const auto& [text, value, color] : chips) {
        auto* box = new MiniChip(text, value, color);
        static_cast<QHBoxLayout*>(m_chips->layout())->addWidget(box, 1);
        // Shown at once, not on the layout's next turn: the totals never flicker away on a reload.
        box->show();
    }

    // A class without a row in the period still shows the period and the totals, all zero, but the
    // heads and the print button go and the empty page takes the place of the list.
    const bool any = !m_summaries.isEmpty();
    m_header->setVisible(any);
    m_countLabel->setText(QStringLiteral("%1 siswa").arg(m_summaries.size()));
    static_cast<QStackedLayout*>(m_list->parentWidget()->layout())->setCurrentWidget(any ? m_list : m_empty);
    fillList();
    m_printButton->setVisible(any);
    m_page->showContent();
}

// Builds a complete new widget with one row per summary and swaps it into the scroll area, so rows
// are never updated one by one.
void AttendanceReportScreen::fillList()
{
    auto* items = new QWidget;
    items->setObjectName(QStringLiteral("recapItems"));
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(12, 4, 12, 80);
    box->setSpacing(0);
    const QColor divider = AppTheme::scheme().outlineVariant;
    for (qsizetype i = 0; i < m_summaries.size(); ++i) {
        const StudentAttendanceSummary& s = m_summaries[i];
        // The line goes before each row except the first, so three students have two lines.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background-color: %1;").arg(divider.name()));
            box->addWidget(line);
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("recapRow"));
        row->setProperty("studentId", s.studentId);
        auto* cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 8, 0, 8);
        cells->setSpacing(0);
        auto* name = recapLabel(s.studentName, toolkit::TextStyle::BodyMedium, AppTheme::scheme().onSurface);
        name->setObjectName(QStringLiteral("recapName"));
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        cells->addWidget(name, 3);
        auto* counts = new QHBoxLayout;
        counts->setSpacing(0);
        // Same order as recapStatuses(), as in render().
        const int values[] = {s.hadir, s.hadirTidakLengkap, s.absen, s.sakit, s.izin};
        for (qsizetype k = 0; k < recapStatuses().size(); ++k)
            counts->addWidget(recapValueCell(values[k], recapStatuses()[k].countColor), 1);
        cells->addLayout(counts, 5);
        QLabel* details = nullptr;
        // Only incomplete attendance leaves details, so a student with other statuses alone shows
        // "-".
        if (s.htDetails.isEmpty()) {
            details = recapLabel(QStringLiteral("-"), toolkit::TextStyle::LabelSmall, material::kGrey500);
            details->setWordWrap(true);
        } else {
            // At most three lines; what is cut ends in an ellipsis, the whole text is the tooltip.
            details = new ElidedLabel(s.htDetails.join(QStringLiteral("; ")), 3);
            toolkit::setTextStyle(details, toolkit::TextStyle::LabelSmall);
            details->setStyleSheet(QStringLiteral("color: %1;").arg(material::kYellow800.name()));
            details->setToolTip(details->text());
        }
        details->setObjectName(QStringLiteral("recapDetails"));
        details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        cells->addWidget(details, 5);
        box->addWidget(row);
    }
    box->addStretch(1);
    swapScrollPage(m_list, items);
}

// Draws before reloading, because render() returns early while a load runs and the segments and
// fields would then not follow the new mode until it ended.
void AttendanceReportScreen::setMode(const QString& mode)
{
    m_mode = mode;
    render();
    m_loads->reload();
}

namespace {

// The class (looked up when `classId` is none), then the period's rows and the class's students.
struct RecapRead {
    std::optional<QString> classId; // none: the teacher homerooms no class (or nobody signed in)
    QList<AttendanceModel> rows;
    QList<StudentModel> students;
};

// The class is looked up only when the caller does not know it yet, so a reload for another period
// skips that request. With neither a class nor a user the result comes back empty and `classKnown`
// is not called. The parameters are copies, so the screen's members may change while the reads are
// under way.
QCoro::Task<RecapRead> readRecap(WaliKelasService service, std::optional<QString> userId,
                                 std::optional<QString> classId, QDate first, QDate last,
                                 std::function<void()> classKnown)
{
    RecapRead read;
    read.classId = std::move(classId);
    if (!read.classId && userId) {
        const std::optional<ClassModel> found = co_await service.getMyClass(*userId);
        if (found)
            read.classId = found->id;
    }
    if (!read.classId)
        co_return read;
    // Called between the look-up and the two reads, as this is the point from which a failure is
    // reported differently.
    classKnown();
    // Neither read needs the other's result, so they are awaited together; the pair of results is
    // unpacked into the two fields.
    std::tie(read.rows, read.students) = co_await toolkit::whenAll(
        service.getAttendanceRange(*read.classId, first, last), service.getStudentsByClass(*read.classId));
    co_return read;
}

} // namespace

QCoro::Task<> AttendanceReportScreen::_loadData()
{
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // A failed look-up of the class shows its reason with "Coba Lagi" and no notice, as the screen
    // tells nothing of it otherwise; once the class is known a failed read is the notice.
    const std::function<void()> classKnown = m_loads->errorViewUntil();
    // The period is taken once, as the read starts, so both ends belong to the same choice even if
    // the user changes it meanwhile.
    auto read =
        co_await m_loads->read(readRecap(*m_service, user ? std::optional<QString>(user->id) : std::nullopt, m_classId,
                                         _effectiveStart().date(), _effectiveEnd().date(), classKnown));
    // Without a result the earlier class, summaries and rows stay as they were.
    if (!read)
        co_return;
    // Tells "looked up, no class" apart from "not looked up yet": m_classId is empty in both
    // cases, but render() shows the no-class view only in the first. A class once found is passed
    // to the next read, while an empty one is looked up again.
    m_classKnown = true;
    m_classId = read->classId;
    if (m_classId) {
        QHash<QString, QString> names;
        for (const StudentModel& student : std::as_const(read->students))
            names.insert(student.id, student.fullName);
        // Has to come before the rows are moved into m_rows on the next line, since it still reads
        // them.
        m_summaries = summarize(read->rows, names);
        m_rows = std::move(read->rows);
        m_hasFigures = true;
    }
    render();
}

// Asks in two steps, first a date starting from the years, then one starting from the month just
// picked. Only year and month of the second answer count: 17 May 2025 is stored as 1 May 2025.
// Cancelling either dialog leaves the period as it was.
QCoro::Task<> AttendanceReportScreen::_pickMonth()
{
    QPointer<AttendanceReportScreen> self(this);
    const QDate first(2020, 1, 1);
    const QDate last(2030, 1, 1);
    const std::optional<QDate> year =
        co_await toolkit::showDatePicker(this, {.initialDate = m_selectedMonth.date(),
                                                .firstDate = first,
                                                .lastDate = last,
                                                .helpText = QStringLiteral("Pilih bulan & tahun"),
                                                .startWithYears = true});
    if (!year || !self)
        co_return;
    // Opening on day 1 keeps the date within the limits whatever was picked first, because both
    // limits are themselves the first of a month.
    const std::optional<QDate> month =
        co_await toolkit::showDatePicker(this, {.initialDate = QDate(year->year(), year->month(), 1),
                                                .firstDate = first,
                                                .lastDate = last,
                                                .helpText = QStringLiteral("Pilih bulan")});
    if (!month || !self)
        co_return;
    m_selectedMonth = atMidnight(QDate(month->year(), month->month(), 1));
    render();
    m_loads->reload();
}

// Asks for the start, then the end. The start cannot lie after the present end, and the end cannot
// lie before the new start, so the stored range is never reversed. Both members are written only
// after both answers, so cancelling the second dialog keeps the old range whole.
QCoro::Task<> AttendanceReportScreen::_pickDateRange()
{
    QPointer<AttendanceReportScreen> self(this);
    const std::optional<QDate> start =
        co_await toolkit::showDatePicker(this, {.initialDate = m_rangeStart.date(),
                                                .firstDate = QDate(2020, 1, 1),
                                                .lastDate = m_rangeEnd.date(),
                                                .helpText = QStringLiteral("Pilih tanggal mulai")});
    if (!start || !self)
        co_return;
    // The second dialog opens on the present end, or on the new start if that is later, so its
    // initial date never lies before its first date. With an end of 31 March and a new start of 10
    // March it opens on 31 March.
    const QDate initialEnd = m_rangeEnd.date() > *start ? m_rangeEnd.date() : *start;
    const std::optional<QDate> end =
        co_await toolkit::showDatePicker(this, {.initialDate = initialEnd,
                                                .firstDate = *start,
                                                .lastDate = QDate(2030, 1, 1),
                                                .helpText = QStringLiteral("Pilih tanggal selesai")});
    if (!end || !self)
        co_return;
    // Midnight replaces the time of day the default range was created with.
    m_rangeStart = atMidnight(*start);
    m_rangeEnd = atMidnight(*end);
    render();
    m_loads->reload();
}

// Makes the PDF first and then asks what to do with it. The screen may be closed during either
// wait, so `self` is tested after each before `this` or a member is used again.
QCoro::Task<> AttendanceReportScreen::_printPdf()
{
    if (m_summaries.isEmpty())
        co_return;
    QPointer<AttendanceReportScreen> self(this);
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal cetak: ")}, [&]() -> QCoro::Task<> {
        // The rows are copied out of m_summaries before the first wait, so a reload that ends
        // meanwhile does not change the report being made.
        QList<QVariantMap> rows;
        for (const StudentAttendanceSummary& s : m_summaries)
            rows.append({{QStringLiteral("student_name"), s.studentName},
                         {QStringLiteral("hadir"), s.hadir},
                         {QStringLiteral("hadir_tidak_lengkap"), s.hadirTidakLengkap},
                         {QStringLiteral("absen"), s.absen},
                         {QStringLiteral("sakit"), s.sakit},
                         {QStringLiteral("izin"), s.izin},
                         {QStringLiteral("ht_details"), s.htDetails}});
        // Kept in a local because the file name is formed after the dialog: it then matches the
        // start printed in the report even if another period has been chosen by then.
        const QDateTime first = _effectiveStart();
        QByteArray bytes = co_await m_pdf->generateAttendanceReport(rows, first, _effectiveEnd());
        if (!self)
            co_return;
        const QString action = co_await PdfReportActions::chooseReportAction(this, QStringLiteral("Laporan Presensi"));
        // An empty action means that nothing was chosen, and the finished bytes are simply
        // dropped.
        if (!self || action.isEmpty())
            co_return;
        co_await PdfReportActions::runReportAction(*m_pdf, this, action, std::move(bytes),
                                                   PdfReportService::attendanceReportFileName(first.date()));
    });
}
