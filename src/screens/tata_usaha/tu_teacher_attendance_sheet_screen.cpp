/*
 * Builds a printable monthly sign-in sheet for one teacher. The state behind it is one row per day
 * of the chosen month: the free functions in sign_in_sheet create, change and convert those rows,
 * and the screen keeps them in m_rows. Edits in a day line write straight into its row, while bulk
 * actions change the rows first and then rebuild the day lines from them. Profile, teacher and
 * month come from dialogs run as coroutines, which check that the screen still exists after
 * waiting. Printing turns the rows into report days and hands the finished PDF to the options
 * dialog.
 */
#include "screens/tata_usaha/tu_teacher_attendance_sheet_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "services/pdf_report_service.h"
#include "services/storage_service.h"
#include "widgets/icon_view.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/switch.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Stands in wherever no other reason is given: new rows, a range marked with a blank reason, and a
// day switched to holiday while its reason is empty.
const QString kHolidayReason = QStringLiteral("Hari Libur Sekolah");

// The field is created without a parent; the layout it is added to gives it one, so each caller
// has to place it.
QLineEdit* sheetField(const QString& text, const QString& name, const QString& placeholder = QString())
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

// ---- The day lines ------------------------------------------------------------------------------

QList<SheetDayRow> sign_in_sheet::buildRows(const QDate& month)
{
    // Sundays start as holidays and Fridays end at 12.00. For March 2025 this gives 31 rows: day
    // 2, a Sunday, is a holiday, day 7, a Friday, runs 07.00 to 12.00, and day 10, a Monday, runs
    // 07.00 to 15.30. Row d - 1 holds day d, and markRange relies on that order.
    QList<SheetDayRow> rows;
    for (int d = 1; d <= month.daysInMonth(); ++d) {
        const QDate date(month.year(), month.month(), d);
        // Sundays get times and working days get a reason too, so switching a day either way
        // already has a value to show.
        rows.append({d, formatDate(date, QStringLiteral("dddd")), QStringLiteral("07.00"),
                     date.dayOfWeek() == 5 ? QStringLiteral("12.00") : QStringLiteral("15.30"), date.dayOfWeek() == 7,
                     kHolidayReason});
    }
    return rows;
}

// Each time is handled on its own: with "08.00" and a blank departure, only the arrivals change.
// Holidays keep the times they had. Returns false, with the rows untouched, when both texts are
// blank after trimming.
bool sign_in_sheet::applyBulkTimes(QList<SheetDayRow>& rows, const QString& arrival, const QString& departure)
{
    const QString in = arrival.trimmed();
    const QString out = departure.trimmed();
    if (in.isEmpty() && out.isEmpty())
        return false;
    for (SheetDayRow& r : rows) {
        if (r.holiday)
            continue;
        if (!in.isEmpty())
            r.arrival = in;
        if (!out.isEmpty())
            r.departure = out;
    }
    return true;
}

void sign_in_sheet::resetDefaults(QList<SheetDayRow>& rows)
{
    // Holidays are skipped, so their hidden times and their marks stay as they are; this resets
    // times only, not which days are holidays.
    for (SheetDayRow& r : rows)
        if (!r.holiday) {
            r.arrival = QStringLiteral("07.00");
            // Friday is recognised by the name buildRows stored, not by a date. If formatDate gave
            // another spelling than "Jumat", Fridays would fall through to 15.30 here while
            // buildRows still gave them 12.00.
            r.departure = r.weekdayName == QLatin1String("Jumat") ? QStringLiteral("12.00") : QStringLiteral("15.30");
        }
}

// Marks or reopens the days from a to b, both included, and returns the range really used so the
// caller can report it. The ends may come in either order: 20 and 5 become 5 to 20. Out-of-range
// days are pulled in, so 0 and 40 in a 30-day month become 1 to 30. The rows must not be empty,
// because the clamp needs an upper bound of at least 1.
std::pair<int, int> sign_in_sheet::markRange(QList<SheetDayRow>& rows, int a, int b, bool mark, const QString& reason)
{
    const int last = int(rows.size());
    a = std::clamp(a, 1, last);
    b = std::clamp(b, 1, last);
    const int from = std::min(a, b);
    const int to = std::max(a, b);
    const QString why = reason.trimmed().isEmpty() ? kHolidayReason : reason.trimmed();
    for (int d = from; d <= to; ++d) {
        SheetDayRow& r = rows[d - 1];
        r.holiday = mark;
        // Reopening a day leaves its reason and times alone, so the old times show again and a
        // later switch back to holiday reuses the old reason.
        if (mark)
            r.reason = why;
    }
    return {from, to};
}

QList<TeacherAttendanceSheetDay> sign_in_sheet::printedDays(const QList<SheetDayRow>& rows)
{
    QList<TeacherAttendanceSheetDay> days;
    // A holiday is passed on without times even though its row still holds them. The reason goes
    // along for working days as well, so the holiday flag is what tells the two apart.
    for (const SheetDayRow& r : rows)
        days.append({r.day, r.weekdayName, r.holiday ? std::nullopt : std::optional<QString>(r.arrival),
                     r.holiday ? std::nullopt : std::optional<QString>(r.departure), r.holiday, r.reason});
    return days;
}

QString sign_in_sheet::fileName(const QString& teacherName, const QDate& month)
{
    // Every character other than an ASCII letter or digit becomes one underscore, and runs are not
    // merged. "Guru A, S.Pd" for March 2025 gives "daftar_absen_Guru_A__S_Pd_202503.pdf".
    static const QRegularExpression outside(QStringLiteral("[^A-Za-z0-9]"));
    return QStringLiteral("daftar_absen_") + QString(teacherName).replace(outside, QStringLiteral("_")) + '_'
           + month.toString(QStringLiteral("yyyyMM")) + QStringLiteral(".pdf");
}

// ---- The screen ---------------------------------------------------------------------------------

TuTeacherAttendanceSheetScreen::TuTeacherAttendanceSheetScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("tuTeacherAttendanceSheetScreen"));
    const QDate today = platform::Services::clock().currentDate();
    // The month is held as its first day; the range pickers use that date as their lower limit.
    m_month = QDate(today.year(), today.month(), 1);
    m_rows = sign_in_sheet::buildRows(m_month);
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Daftar Absen Guru"), .refreshName = QString()});
    m_frame->addAction(toolkit::Icon("calendar_month"), QStringLiteral("Pilih Bulan"), QStringLiteral("monthButton"),
                       [this] { toolkit::fireAndForget(_pickMonth()); });

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sheetPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 96);
    column->setSpacing(10);

    m_pickers = new toolkit::Card;
    m_pickers->setObjectName(QStringLiteral("pickerCard"));
    // Left empty on purpose: render() fetches this layout from the card and fills it, so it must
    // exist, and be a QVBoxLayout, before the first render.
    new QVBoxLayout(m_pickers);
    column->addWidget(m_pickers);

    auto* bulk = new toolkit::Card;
    auto* bulkColumn = new QVBoxLayout(bulk);
    bulkColumn->setContentsMargins(14, 12, 14, 12);
    bulkColumn->addWidget(styledLabel(QStringLiteral("Terapan Kolektif"), toolkit::TextStyle::TitleSmall));
    auto* times = new QHBoxLayout;
    m_bulkArrival = sheetField(QString(), QStringLiteral("bulkArrival"), QStringLiteral("Jam Datang"));
    m_bulkDeparture = sheetField(QString(), QStringLiteral("bulkDeparture"), QStringLiteral("Jam Pulang"));
    auto* apply = new QPushButton(QStringLiteral("Terapkan"));
    apply->setObjectName(QStringLiteral("applyTimesButton"));
    connect(apply, &QPushButton::clicked, this, [this] { _applyBulkTimes(); });
    times->addWidget(m_bulkArrival);
    times->addWidget(m_bulkDeparture);
    times->addWidget(apply);
    bulkColumn->addLayout(times);
    // A text button whose long label wraps onto a second line where the card is narrow (a phone's
    // width) instead of widening the page; the label is drawn by a label inside the button, in the
    // text buttons' colour, and lets the clicks through to the button.
    const QString resetText = QStringLiteral("Reset ke Default (07.00 / 15.30, Jumat 12.00)");
    auto* reset = new QPushButton;
    reset->setObjectName(QStringLiteral("resetTimesButton"));
    reset->setFlat(true);
    reset->setAccessibleName(resetText);
    // As high as the label needs at its width (a push button is otherwise as high as one line).
    reset->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* resetLabel =
        styledLabel(resetText, toolkit::TextStyle::LabelLarge, QStringLiteral("resetTimesLabel"), AppTheme::primary());
    resetLabel->setWordWrap(true);
    resetLabel->setAlignment(Qt::AlignCenter);
    resetLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* resetInside = new QHBoxLayout(reset);
    resetInside->setContentsMargins(12, 10, 12, 10);
    resetInside->addWidget(resetLabel);
    connect(reset, &QPushButton::clicked, this, [this] { _resetDefaults(); });
    bulkColumn->addWidget(reset);
    bulkColumn->addWidget(styledLabel(QStringLiteral("Tandai Libur (Rentang)"), toolkit::TextStyle::TitleSmall));
    auto* range = new QHBoxLayout;
    // One pass builds the start button and the next the end button; the flag decides the caption,
    // the object name and which member the pick is stored in.
    for (const bool start : {true, false}) {
        auto* b = new QPushButton(start ? QStringLiteral("Tanggal Mulai") : QStringLiteral("Tanggal Selesai"));
        b->setObjectName(start ? QStringLiteral("rangeStartButton") : QStringLiteral("rangeEndButton"));
        connect(b, &QPushButton::clicked, this, [this, b, start] {
            // The coroutine captures nothing and takes what it needs as parameters, because
            // parameters are copied into its frame. Captures would live in the temporary lambda,
            // which is gone by the time the date dialog returns.
            toolkit::fireAndForget([](QPointer<TuTeacherAttendanceSheetScreen> self, QPushButton* button,
                                      bool isStart) -> QCoro::Task<> {
                const QDate first = self->m_month;
                // Stepping one month on and one day back finds the last day for any month length:
                // 1 February 2025 goes to 1 March and back to 28 February.
                const QDate last = first.addMonths(1).addDays(-1);
                const std::optional<QDate> current = isStart ? self->m_rangeStart : self->m_rangeEnd;
                // Picks are confined to the shown month, since only their day numbers are used
                // later. The dialog opens on the earlier pick, or else on the first day for the
                // start and the last day for the end.
                const auto picked = co_await toolkit::showDatePicker(
                    self,
                    {.initialDate = current.value_or(isStart ? first : last), .firstDate = first, .lastDate = last});
                // The screen may have been destroyed while the dialog was open, so self is tested
                // before any member or the button is touched; a cancelled dialog keeps the earlier
                // pick.
                if (!self || !picked)
                    co_return;
                if (isStart)
                    self->m_rangeStart = *picked;
                else
                    self->m_rangeEnd = *picked;
                button->setText(formatDate(*picked, QStringLiteral("d MMM")));
            }(this, b, start));
        });
        range->addWidget(b);
    }
    bulkColumn->addLayout(range);
    m_reason = sheetField(kHolidayReason, QStringLiteral("holidayReason"), QStringLiteral("Keterangan Libur"));
    bulkColumn->addWidget(m_reason);
    auto* marks = new QHBoxLayout;
    auto* mark = new QPushButton(QStringLiteral("Tandai Libur"));
    mark->setObjectName(QStringLiteral("markHolidayButton"));
    connect(mark, &QPushButton::clicked, this, [this] { _applyRangeLibur(true); });
    auto* clear = new QPushButton(QStringLiteral("Hapus Libur"));
    clear->setObjectName(QStringLiteral("clearHolidayButton"));
    connect(clear, &QPushButton::clicked, this, [this] { _applyRangeLibur(false); });
    marks->addWidget(mark);
    marks->addWidget(clear);
    bulkColumn->addLayout(marks);
    column->addWidget(bulk);

    auto* days = new toolkit::Card;
    days->setObjectName(QStringLiteral("dayCard"));
    m_days = new QVBoxLayout(days);
    m_days->setContentsMargins(10, 8, 10, 8);
    m_days->setSpacing(2);
    column->addWidget(days);
    column->addStretch(1);
    scroll->setWidget(page);
    m_frame->setBody(scroll);

    // The button has to exist before the render() below, which sets its visibility.
    m_printButton = m_frame->addLabelledFloatingAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Cetak PDF"),
                                                       QStringLiteral("printButton"),
                                                       [this] { toolkit::fireAndForget(_buildPdf()); });
    render();
    renderDays();
}

// Defined here, where ScreenFrame is a complete type, as deleting the frame held by m_frame
// requires.
TuTeacherAttendanceSheetScreen::~TuTeacherAttendanceSheetScreen() = default;

void TuTeacherAttendanceSheetScreen::render()
{
    // Printing is offered once both a profile and a teacher are chosen; _buildPdf checks the same
    // two again before it reads them.
    m_printButton->setVisible(m_profile && m_teacher);
    auto* column = static_cast<QVBoxLayout*>(m_pickers->layout());
    clearLayoutLater(column);
    // This table lives only for the duration of the call. That is enough because connect stores
    // its own copy of each tap function.
    const struct {
        const char* name;
        toolkit::Icon icon;
        QString label;
        QString value;
        std::function<void()> tap;
    } tiles[] = {
        {"profileTile", toolkit::Icon("apartment"), QStringLiteral("Profil Instansi"),
         m_profile ? m_profile->name : QStringLiteral("Pilih profil"),
         [this] { toolkit::fireAndForget(_pickProfile()); }},
        {"teacherTile", toolkit::Icon("person"), QStringLiteral("Guru"),
         m_teacher ? m_teacher->fullName : QStringLiteral("Pilih guru"),
         [this] { toolkit::fireAndForget(_pickTeacher()); }},
        {"monthTile", toolkit::Icon("calendar_month"), QStringLiteral("Bulan"),
         formatDate(m_month, QStringLiteral("MMMM yyyy")), [this] { toolkit::fireAndForget(_pickMonth()); }},
    };
    bool first = true;
    for (const auto& t : tiles) {
        if (!first)
            column->addWidget(new toolkit::Divider);
        first = false;
        // A line of its own: the icon, the label small over the value in semi-bold, and at its end a
        // chevron, or a small progress indicator while the profile's logo loads.
        auto* tile = new QPushButton;
        tile->setObjectName(QString::fromLatin1(t.name));
        tile->setFlat(true);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setAccessibleName(t.label + QStringLiteral(": ") + t.value);
        tile->setProperty("value", t.value);
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(12);
        line->addWidget(new IconView(t.icon, 22, material::kPurple800), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledLabel(t.label, toolkit::TextStyle::BodySmall, QStringLiteral("pickerLabel"),
                                     AppTheme::secondaryText()));
        QLabel* value = styledLabel(t.value, toolkit::TextStyle::BodyMedium, QStringLiteral("pickerValue"));
        // Appended to the existing style sheet, since setting a new one alone would drop the
        // styling the label already has.
        value->setStyleSheet(value->styleSheet() + QStringLiteral("font-weight: 600;"));
        value->setWordWrap(true);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        // Only the profile tile can show progress; _loadLogo renders once with the flag set and
        // once more after clearing it.
        const bool loading = QLatin1String(t.name) == QLatin1String("profileTile") && m_logoLoading;
        if (loading) {
            auto* busy = new toolkit::CircularProgress;
            busy->setObjectName(QStringLiteral("logoProgress"));
            busy->setDiameter(18);
            line->addWidget(busy, 0, Qt::AlignVCenter);
        } else {
            auto* chevron = new IconView(toolkit::Icon("chevron_right"), 22, AppTheme::secondaryText());
            chevron->setObjectName(QStringLiteral("pickerChevron"));
            line->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        // The labels and icons cover most of the button, so they let mouse events through;
        // otherwise a click on the text would not reach the tile.
        for (QWidget* child : tile->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button sizes itself from its own text and icon, not from a layout placed inside
        // it, so the height the line needs is set by hand.
        tile->setMinimumHeight(line->sizeHint().height());
        connect(tile, &QPushButton::clicked, this, t.tap);
        column->addWidget(tile);
    }
}

// Rebuilds the day lines from m_rows. It must run after any change made to the rows from outside
// the lines, or the fields would go on showing the old values.
void TuTeacherAttendanceSheetScreen::renderDays()
{
    clearLayoutLater(m_days);
    for (int i = 0; i < m_rows.size(); ++i) {
        const SheetDayRow& r = m_rows.at(i);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("dayRow"));
        line->setProperty("day", r.day);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(
            styledLabel(QString::number(r.day), toolkit::TextStyle::LabelMedium, QStringLiteral("dayNumber")));
        QLabel* weekday = styledLabel(r.weekdayName, toolkit::TextStyle::BodySmall, QStringLiteral("weekdayName"));
        weekday->setMinimumWidth(60);
        row->addWidget(weekday, 1);
        QLineEdit* in = sheetField(r.arrival, QStringLiteral("arrivalField"));
        QLineEdit* out = sheetField(r.departure, QStringLiteral("departureField"));
        for (QLineEdit* e : {in, out}) {
            e->setFixedWidth(64);
            e->setAlignment(Qt::AlignCenter);
            e->setEnabled(!r.holiday);
        }
        // The handlers capture the row's index, not a reference, because m_rows can be replaced as
        // a whole. textEdited fires for the user's typing only, so filling a field from code does
        // not write back.
        connect(in, &QLineEdit::textEdited, this, [this, i](const QString& t) { m_rows[i].arrival = t; });
        connect(out, &QLineEdit::textEdited, this, [this, i](const QString& t) { m_rows[i].departure = t; });
        row->addWidget(in);
        row->addWidget(out);
        auto* holiday = new toolkit::Switch;
        holiday->setObjectName(QStringLiteral("holidaySwitch"));
        holiday->setChecked(r.holiday);
        // Connected after setChecked, so showing the stored state does not count as a change. The
        // handler updates the row and the two fields in place, with no rebuild, and the times stay
        // in the row while their fields are disabled.
        connect(holiday, &QAbstractButton::toggled, this, [this, i, in, out](bool on) {
            m_rows[i].holiday = on;
            if (on && m_rows[i].reason.isEmpty())
                m_rows[i].reason = kHolidayReason;
            in->setEnabled(!on);
            out->setEnabled(!on);
        });
        row->addWidget(holiday);
        m_days->addWidget(line);
    }
}

void TuTeacherAttendanceSheetScreen::_applyBulkTimes()
{
    // Two blank fields end the action silently, with neither a rebuild nor a notice.
    if (!sign_in_sheet::applyBulkTimes(m_rows, m_bulkArrival->text(), m_bulkDeparture->text()))
        return;
    renderDays();
    SnackBarHelper::success(this, QStringLiteral("Jam diterapkan ke hari kerja"));
}

void TuTeacherAttendanceSheetScreen::_resetDefaults()
{
    sign_in_sheet::resetDefaults(m_rows);
    renderDays();
}

// Sets both ends without the date dialogs and leaves the button captions alone. The order of the
// dates does not matter, because markRange sorts them.
void TuTeacherAttendanceSheetScreen::setRange(std::optional<QDate> start, std::optional<QDate> end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
}

void TuTeacherAttendanceSheetScreen::_applyRangeLibur(bool mark)
{
    if (!m_rangeStart || !m_rangeEnd) {
        SnackBarHelper::error(this, QStringLiteral("Pilih Tanggal Mulai & Tanggal Selesai"));
        return;
    }
    // Only the day numbers are passed on, so the range always applies to the month now shown,
    // whatever month the dates belong to.
    const auto [from, to] =
        sign_in_sheet::markRange(m_rows, m_rangeStart->day(), m_rangeEnd->day(), mark, m_reason->text());
    renderDays();
    // The notice uses the range markRange returned, so a start of 20 and an end of 5 reads
    // "Tanggal 5–20".
    SnackBarHelper::success(this, QStringLiteral("Tanggal %1\u2013%2").arg(from).arg(to)
                                      + (mark ? QStringLiteral(" ditandai libur") : QStringLiteral(" dibuka kembali")));
}

QCoro::Task<> TuTeacherAttendanceSheetScreen::_pickMonth()
{
    QPointer<TuTeacherAttendanceSheetScreen> self(this);
    const std::optional<QDate> picked =
        co_await toolkit::showDatePicker(this, {.initialDate = m_month,
                                                .firstDate = QDate(2020, 1, 1),
                                                .lastDate = platform::Services::clock().currentDate()});
    if (!self || !picked)
        co_return;
    // Whatever day is picked, only its month and year count.
    m_month = QDate(picked->year(), picked->month(), 1);
    // The old range must go with the old month: since only day numbers are used, it would
    // otherwise mark the same days in the new one.
    m_rangeStart.reset();
    m_rangeEnd.reset();
    // The captions still show the dropped dates, so both buttons are looked up by the object names
    // given in the constructor and get their first texts back.
    for (const char* name : {"rangeStartButton", "rangeEndButton"})
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name)))
            b->setText(qstrcmp(name, "rangeStartButton") == 0 ? QStringLiteral("Tanggal Mulai")
                                                              : QStringLiteral("Tanggal Selesai"));
    // New rows replace the old ones entirely, so times and holidays entered for the previous month
    // are lost, even when the same month is picked again.
    m_rows = sign_in_sheet::buildRows(m_month);
    render();
    renderDays();
}

QCoro::Task<> TuTeacherAttendanceSheetScreen::_pickTeacher()
{
    QPointer<TuTeacherAttendanceSheetScreen> self(this);
    QList<UserModel> users;
    try {
        users = co_await m_admin.getUsers();
    } catch (const std::exception&) {
        co_return; // no dialog, no notice
    }
    if (!self)
        co_return;
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("teacherDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(
        styledLabel(QStringLiteral("Pilih Guru"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* list = new QScrollArea;
    list->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    // Holds the index of the clicked line, with -1 for none. It is shared between the click
    // handlers and this coroutine, so it can still be read after the dialog has closed.
    auto chosen = std::make_shared<int>(-1);
    for (int i = 0; i < users.size(); ++i) {
        const UserModel& u = users.at(i);
        // The list is not filtered by role; the second line shows the user's first role, or "-"
        // for a user without one.
        auto* line = new QPushButton(u.fullName + QStringLiteral("\n")
                                     + (u.roles.isEmpty() ? QStringLiteral("-") : Roles::label(u.roles.first())));
        line->setObjectName(QStringLiteral("teacherChoice"));
        line->setIcon(toolkit::iconIcon(toolkit::Icon("person"), material::kGrey700));
        line->setFlat(true);
        line->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        connect(line, &QPushButton::clicked, dialog, [dialog, chosen, i] {
            *chosen = i;
            dialog->accept();
        });
        lines->addWidget(line);
    }
    list->setWidget(inner);
    column->addWidget(list);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted || *chosen < 0)
        co_return;
    // The index fits because the buttons were built from this same list, which the coroutine keeps
    // unchanged across the dialog. The day rows are kept when the teacher changes.
    m_teacher = users.at(*chosen);
    render();
}

QCoro::Task<> TuTeacherAttendanceSheetScreen::_pickProfile()
{
    QPointer<TuTeacherAttendanceSheetScreen> self(this);
    QList<InstitutionProfile> profiles;
    try {
        profiles = co_await m_admin.getInstitutionProfiles();
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    if (profiles.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Belum ada profil instansi. Buat di menu Profil Instansi (Admin)."));
        co_return;
    }
    // A single profile is taken at once, without a dialog; index 0 is replaced only when there are
    // several to choose from.
    int index = 0;
    if (profiles.size() > 1) {
        auto* dialog = new QDialog;
        dialog->setObjectName(QStringLiteral("profileDialog"));
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(styledLabel(QStringLiteral("Pilih Profil Instansi"), toolkit::TextStyle::TitleLarge,
                                      QStringLiteral("dialogTitle")));
        auto chosen = std::make_shared<int>(-1);
        for (int i = 0; i < profiles.size(); ++i) {
            auto* line = new QPushButton(profiles.at(i).name + QStringLiteral("\n") + profiles.at(i).headmasterName);
            line->setObjectName(QStringLiteral("profileChoice"));
            line->setIcon(toolkit::iconIcon(toolkit::Icon("school"), material::kGrey700));
            line->setFlat(true);
            line->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
            connect(line, &QPushButton::clicked, dialog, [dialog, chosen, i] {
                *chosen = i;
                dialog->accept();
            });
            column->addWidget(line);
        }
        auto* cancel = new QPushButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        column->addWidget(cancel, 0, Qt::AlignRight);
        const int result = co_await toolkit::showDialog(this, dialog);
        if (!self || result != QDialog::Accepted || *chosen < 0)
            co_return;
        index = *chosen;
    }
    m_profile = profiles.at(index);
    // Shows the new name before the logo is fetched, so the choice is visible however long the
    // download takes.
    render();
    co_await _loadLogo();
}

QCoro::Task<> TuTeacherAttendanceSheetScreen::_loadLogo()
{
    QPointer<TuTeacherAttendanceSheetScreen> self(this);
    m_logoLoading = true;
    render();
    try {
        // The call runs on a copy kept in the coroutine's frame, so the service object outlives
        // the screen if that is closed during the wait.
        AdminService admin = m_admin;
        const std::optional<QString> reference = co_await admin.getLogoUrl();
        // With no reference, or an empty one, nothing is downloaded and m_logo keeps what it held
        // before.
        if (self && reference && !reference->isEmpty()) {
            StorageService storage;
            std::optional<QByteArray> bytes = co_await storage.download(QStringLiteral("logos"), *reference);
            // The download was another wait, so the screen is checked once more before the result
            // is stored. A result without bytes clears the earlier logo.
            if (self)
                m_logo = std::move(bytes);
        }
    } catch (const std::exception&) {
        // no logo: the report's own default
    }
    // Reached after success and failure alike, so the progress indicator cannot stay on while the
    // screen exists.
    if (!self)
        co_return;
    m_logoLoading = false;
    render();
}

QCoro::Task<> TuTeacherAttendanceSheetScreen::_buildPdf()
{
    // Both optionals are dereferenced below, so this check has to come first.
    if (!m_profile || !m_teacher) {
        SnackBarHelper::error(this, QStringLiteral("Pilih Profil Instansi & Guru terlebih dahulu"));
        co_return;
    }
    QPointer<TuTeacherAttendanceSheetScreen> self(this);
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal membuat PDF: ")}, [&]() -> QCoro::Task<> {
        PdfReportService reports;
        // The days are built from the rows as they stand at this moment, including times typed by
        // hand, which are not checked for format. Without a logo the report is still made.
        const QByteArray pdf =
            co_await reports.generateTeacherAttendanceSheet(sign_in_sheet::printedDays(m_rows), m_logo, m_month.month(),
                                                            *m_profile, m_teacher->fullName, m_month.year());
        // Generating the PDF may outlast the screen; the teacher's name and the month for the file
        // name are read from members, so the check must precede them.
        if (!self)
            co_return;
        co_await PdfReportActions::showPdfOptions(this, pdf, sign_in_sheet::fileName(m_teacher->fullName, m_month));
    });
}
