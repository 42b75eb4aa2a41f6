/*
 * Shows a homeroom teacher the class's attendance for one month as student lines and copies the
 * same lines as text for WhatsApp. A load finds the class if it is not yet known, reads its
 * students and the month's attendance, and tallies them into m_lines, from which both the list and
 * the message are made. The category chips change m_shownSlots, which both use as well, so a chip
 * redraws the list without a new read. A picked month waits in m_askedMonth and becomes m_month
 * once its read has succeeded.
 */
#include "screens/wali_kelas/wali_kelas_monthly_wa_report_screen.h"
#include "widgets/page_swap.h"
#include "widgets/write_flow.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_widgets.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clipboard.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>
#include <tuple>

namespace {

QLabel* centred(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyLarge, name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- Building -----------------------------------------------------------------------------------

WaliKelasMonthlyWaReportScreen::WaliKelasMonthlyWaReportScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("monthlyWaReportScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Laporan Bulanan WhatsApp"), .refreshName = QString()});
    // The school's month, like the message's "per tanggal" date.
    const QDate today = wibCurrentDateTime().date();
    // m_month is kept on the first day of a month, because _loadData() gets the month's end by
    // adding one month and taking off one day. From 17 March that sum would give 16 April.
    m_month = QDate(today.year(), today.month(), 1);
    for (const MonthlyWaSlot& slot : monthlyWaSlots())
        m_shownSlots.insert(QString::fromLatin1(slot.key));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 0);
    auto* card = new toolkit::Card;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 12, 16, 12);
    m_monthField = new toolkit::OutlinedButton(QString());
    m_monthField->setObjectName(QStringLiteral("monthField"));
    m_monthField->setMaterialIcon(toolkit::Icon("calendar_month"));
    connect(m_monthField, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_pickMonth()); });
    cardColumn->addWidget(styledLabel(QStringLiteral("Bulan"), toolkit::TextStyle::LabelMedium));
    cardColumn->addWidget(m_monthField);
    cardColumn->addWidget(styledLabel(QStringLiteral("Kategori yang ditampilkan:"), toolkit::TextStyle::LabelMedium));
    auto* chips = new QWidget;
    auto* flow = new toolkit::FlowLayout(chips, 6, 6);
    for (const MonthlyWaSlot& slot : monthlyWaSlots()) {
        auto* chip = new toolkit::Chip(QString::fromLatin1(slot.label));
        chip->setObjectName(QStringLiteral("slot_") + QString::fromLatin1(slot.key));
        chip->setCheckable(true);
        // Selected before toggled is connected, so setting the initial state cannot run
        // renderLines(), which needs m_summary, m_listPages and m_rows, created further down. It
        // matches m_shownSlots, which starts with every slot in it.
        chip->setSelected(true);
        const QString key = QString::fromLatin1(slot.key);
        connect(chip, &QAbstractButton::toggled, this, [this, key](bool on) {
            if (on)
                m_shownSlots.insert(key);
            else
                m_shownSlots.remove(key);
            // Redrawing is enough here: m_lines is tallied without regard to the chips, and each
            // line works out its detail for the shown slots when it is drawn.
            renderLines();
        });
        flow->addWidget(chip);
    }
    cardColumn->addWidget(chips);
    m_summary = styledLabel({}, toolkit::TextStyle::BodySmall, QStringLiteral("summary"), AppTheme::secondaryText());
    cardColumn->addWidget(m_summary);
    column->addWidget(card);

    // The order of the pages matters: renderLines() picks them by index, 0 for the list and 1 for
    // the text that there are no students.
    m_listPages = new QStackedWidget;
    auto* scroller = new RefreshableScrollArea([this] { m_loads->reload(); });
    scroller->setObjectName(QStringLiteral("lineList"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 8, 0, 88);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    innerColumn->addLayout(m_rows);
    // Takes up the spare height, so that a short list stays at the top instead of spreading over
    // the page.
    innerColumn->addStretch(1);
    scroller->setWidget(inner);
    m_listPages->addWidget(scroller);
    m_listPages->addWidget(centred(QStringLiteral("Belum ada data siswa"), QStringLiteral("noLinesText")));
    column->addWidget(m_listPages, 1);
    m_page = new PageStates(content,
                            centred(QStringLiteral("Anda belum ditugaskan ke kelas"), QStringLiteral("noClassText")));
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _loadData(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);

    m_copyButton =
        m_frame->addLabelledFloatingAction(toolkit::Icon("chat"), QStringLiteral("Salin untuk WhatsApp"),
                                           QStringLiteral("copyButton"), [this] { toolkit::fireAndForget(_copy()); });
    toolkit::setTone(m_copyButton, toolkit::Tone::Success); // drawn off while it copies
    // Must come after m_copyButton is set, as render() uses it at once. With no lines yet and the
    // class unknown, this call hides the button and leaves the page as it is.
    render();
}

// Defined here, where screen_frame.h is included, so that the unique_ptr m_frame deletes a
// complete type.
WaliKelasMonthlyWaReportScreen::~WaliKelasMonthlyWaReportScreen() = default;

bool WaliKelasMonthlyWaReportScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ------------------------------------------------------------------------------------

namespace {

// The class (looked up when `classId` is none), then its students and the month's rows side by
// side.
struct MonthlyWaRead {
    std::optional<ClassModel> klass; // the class looked up, when it was
    std::optional<QString> classId;  // none: the teacher homerooms no class (or nobody signed in)
    QList<StudentModel> students;
    QList<AttendanceModel> rows;
};

// The service, the id and the callback are taken by value, so they live in the coroutine's frame
// across the awaits. The result is handed back whole and the screen's members are left to
// _loadData(), so a read that throws halfway changes none of them.
QCoro::Task<MonthlyWaRead> readMonthlyWa(WaliKelasService service, std::optional<QString> classId, QDate first,
                                         QDate last, std::function<void()> classKnown)
{
    MonthlyWaRead read;
    read.classId = std::move(classId);
    if (!read.classId) {
        const permission_ui::ClassLookup found = co_await permission_ui::lookUpTeacherClass(service);
        // The look-up's message must begin with "Gagal memuat: ", since that many characters are
        // cut off without a check: "Gagal memuat: timeout" is thrown as "timeout". The load cycle
        // has a prefix of its own for the notice.
        if (!found.failure.isEmpty())
            throw std::runtime_error(found.failure.mid(QStringLiteral("Gagal memuat: ").size()).toStdString());
        read.klass = found.klass;
        if (read.klass)
            read.classId = read.klass->id;
    }
    // Having no class is a result, not a failure: the read returns with empty lists and without
    // calling classKnown(). As the screen's m_classId then stays none, the next reload looks the
    // class up again.
    if (!read.classId)
        co_return read;
    // Called before the two reads start, so that a failure in either of them already counts as one
    // with the class known.
    classKnown();
    // Both lists are assigned together after both reads are done; if one throws, neither is set.
    std::tie(read.students, read.rows) = co_await toolkit::whenAll(
        service.getStudentsByClass(*read.classId), service.getAttendanceRange(*read.classId, first, last));
    co_return read;
}

} // namespace

QCoro::Task<> WaliKelasMonthlyWaReportScreen::_loadData()
{
    // A failed look-up of the class shows its reason with "Coba Lagi" and no notice, as the screen
    // tells nothing of it otherwise; once the class is known a failed read is the notice.
    const std::function<void()> classKnown = m_loads->errorViewUntil();
    // The month asked for becomes the screen's month only with its lines: a failed read keeps the
    // lines shown and the month they count, for the field and the message alike.
    const QDate month = m_askedMonth.value_or(m_month);
    // The range runs from the first to the last day of the month, whatever its length: for 1
    // February 2024, one month on is 1 March and a day back is 29 February.
    auto read =
        co_await m_loads->read(readMonthlyWa(m_service, m_classId, month, month.addMonths(1).addDays(-1), classKnown));
    // The request is dropped whether the read succeeded or failed, but only if it is still the one
    // this load served. If March is picked while January is being read, March stays in
    // m_askedMonth for the next load.
    if (m_askedMonth == month)
        m_askedMonth.reset();
    if (!read)
        co_return;
    m_month = month;
    // Says that a read has settled the question of the class, also when the answer is none.
    // render() needs it to tell "no class" from "not known yet", as m_classId is empty in both.
    m_classKnown = true;
    // klass is filled only when this load looked the class up; otherwise the id and name from the
    // earlier look-up stay.
    if (read->klass) {
        m_classId = read->klass->id;
        m_className = read->klass->name;
    }
    if (m_classId) {
        m_lines = MonthlyWaLine::tally(read->students, read->rows);
        // Kept apart from m_lines being empty: a class without students has had its lines loaded
        // and must show the empty text, not the loading view.
        m_hasLines = true;
    }
    render();
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<> WaliKelasMonthlyWaReportScreen::_pickMonth()
{
    // The screen may be destroyed while a picker is open, so this pointer is tested after each
    // await before a member is touched.
    QPointer<WaliKelasMonthlyWaReportScreen> self(this);
    toolkit::DatePickerOptions years;
    years.helpText = QStringLiteral("Pilih bulan & tahun");
    years.startWithYears = true;
    years.initialDate = m_month;
    years.firstDate = QDate(2020, 1, 1);
    // January 2030 is the last month that can be picked, as the range ends on its first day.
    years.lastDate = QDate(2030, 1, 1);
    const std::optional<QDate> year = co_await toolkit::showDatePicker(this, years);
    if (!year || !self)
        co_return;
    // The second picker keeps the date range of the first and opens on the month chosen there.
    // Cancelling either one leaves the month and the lines as they were.
    toolkit::DatePickerOptions months = years;
    months.helpText = QStringLiteral("Pilih bulan");
    months.startWithYears = false;
    months.initialDate = QDate(year->year(), year->month(), 1);
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(this, months);
    if (!picked || !self)
        co_return;
    // The picked day is dropped, so 17 May 2025 asks for 1 May 2025. m_month is left alone here,
    // because the lines held still count the old month.
    m_askedMonth = QDate(picked->year(), picked->month(), 1);
    m_loads->reload();
}

QString WaliKelasMonthlyWaReportScreen::_text() const
{
    // The label stays empty without a class name, so that "Kelas " does not stand alone. The date
    // passed below is today's in the school's time zone, whichever month is reported.
    const QString classLabel = m_className.isEmpty() ? QString() : QStringLiteral("Kelas ") + m_className;
    return buildMonthlyWaText(classLabel, formatDate(wibCurrentDateTime().date(), QStringLiteral("dd/MM/yyyy")),
                              m_shownSlots, m_lines, _monthLabel());
}

QCoro::Task<> WaliKelasMonthlyWaReportScreen::_copy()
{
    // Does nothing without lines or while an earlier copy is still running.
    if (m_lines.isEmpty() || m_copying)
        co_return;
    co_await writeFlow(this,
                       {.busy =
                            [this](bool on) {
                                m_copying = on;
                                m_copyButton->setEnabled(!on);
                            },
                        .failurePrefix = QStringLiteral("Gagal menyalin: "),
                        .success = QStringLiteral("Teks laporan tersalin! Tempel di WhatsApp.")},
                       [this]() -> QCoro::Task<> {
                           // The text is built at the moment of copying, from the lines, chips and
                           // month held then.
                           platform::Services::clipboard().setText(_text());
                           co_return;
                       });
}

// ---- Drawing ------------------------------------------------------------------------------------

void WaliKelasMonthlyWaReportScreen::render()
{
    // The copy button follows the lines held, also while a reload runs.
    m_copyButton->setVisible(!m_lines.isEmpty());
    // While a load runs, and before one has said who the class is or brought its lines, the page
    // stays as the load cycle shows it (loading, or the failure with its retry).
    if (m_loads->isLoading() || !m_classKnown || (m_classId && !m_hasLines))
        return;
    // Past the check above the class question is settled, so an empty m_classId means that the
    // teacher has no class.
    if (!m_classId) {
        m_page->showEmpty();
        return;
    }
    // The field is set from m_month, not from the month asked for, so it names the month that the
    // lines below it count.
    m_monthField->setText(formatDate(m_month, QStringLiteral("MMMM yyyy")));
    renderLines();
    m_page->showContent();
}

// Rebuilds all rows from m_lines, after a load as well as after a chip is toggled, and sets the
// summary and the list page to match.
void WaliKelasMonthlyWaReportScreen::renderLines()
{
    clearLayoutLater(m_rows);
    int flagged = 0;
    int number = 0;
    for (const MonthlyWaLine& line : std::as_const(m_lines)) {
        const QString detail = line.detail(m_shownSlots);
        // Compares with the exact text that MonthlyWaLine::detail() gives; a change of that
        // wording on one side alone would turn every row red and count it as flagged.
        const bool aman = detail == QStringLiteral("Aman");
        flagged += aman ? 0 : 1;
        const QColor colour = aman ? material::kGreen700 : material::kRed700;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("lineRow"));
        row->setProperty("studentId", line.studentId);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 8, 12, 8);
        QLabel* badge = styledLabel(QString::number(++number), toolkit::TextStyle::LabelSmall, {}, colour);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(26, 26);
        QColor tint = colour;
        tint.setAlpha(30);
        // Appended to the label's own style sheet, since setStyleSheet() replaces the old one.
        // HexArgb keeps the alpha of 30 in the colour name, as a leading "#1e", and a radius of 13
        // makes the 26 by 26 badge a circle.
        badge->setStyleSheet(badge->styleSheet()
                             + QStringLiteral("background: %1; border-radius: 13px;").arg(tint.name(QColor::HexArgb)));
        layout->addWidget(badge);
        layout->addWidget(styledLabel(line.name, toolkit::TextStyle::BodyMedium, QStringLiteral("lineName")), 1);
        QLabel* text = styledLabel(detail, toolkit::TextStyle::LabelMedium, QStringLiteral("lineDetail"), colour);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(text);
        m_rows->addWidget(row);
        m_rows->addWidget(new toolkit::Divider);
    }
    // The second number follows the chips: with 30 lines, 27 of them "Aman" for the shown slots,
    // it reads "30 siswa • 3 tercatat absensi".
    m_summary->setText(QString::number(m_lines.size()) + QStringLiteral(" siswa • ") + QString::number(flagged)
                       + QStringLiteral(" tercatat absensi"));
    m_listPages->setCurrentIndex(m_lines.isEmpty() ? 1 : 0);
}
