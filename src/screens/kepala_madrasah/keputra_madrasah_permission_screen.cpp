/*
 * Shows one month of student leave permissions together with the active suspensions, both turned
 * into the common Row so that filtering, counting and drawing treat them alike. A month change
 * sets m_month and starts a reload; _load() reads through readMonth(), stores the rows with the
 * month they belong to and calls render(). A filter change skips the read and only renders again.
 * Each render builds a new page from m_rows, m_filters and the current date, so no widget has to
 * be kept in step with the data.
 */
#include "screens/kepala_madrasah/keputra_madrasah_permission_screen.h"

#include "config/constants.h"
#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/timezone_helper.h"
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"
#include "services/bk_service.h"
#include "widgets/app_drawer.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

using Row = KeputraMadrasahPermissionScreen::Row;

// A permission stores its reason as a key ("acara_keluarga"), shown by its label; a suspension's
// reason is the counsellor's own text.
QString reasonText(const Row& row)
{
    // The missing reason is settled first, since both branches below dereference it. Suspension
    // text bypasses the label lookup because it is free text and not a key.
    if (!row.reason)
        return QStringLiteral("-");
    return row.isSkorsing ? *row.reason : PermissionRequestModel::reasonLabel(*row.reason);
}

QString dayText(const QDate& day) { return formatDate(day, QStringLiteral("dd MMM yyyy")); }
QString dayTimeText(const QDateTime& time)
{
    // Date and clock time are both taken from the converted value, so they belong to the same
    // moment even when the conversion moves the time past midnight.
    const QDateTime school = toWib(time);
    return dayText(school.date()) + QStringLiteral(", ") + formatDateTime(school, QStringLiteral("HH:mm"));
}

// The filters: chip name, icon, and the options (label → value).
struct FilterOption {
    QString label;
    QString value;
};
// Ties a chip to the filter it controls. The member pointer lets the drawing and the choosing code
// reach the right field of m_filters from an index, without a branch per filter.
struct FilterKind {
    const char* name;
    const char* objectName;
    toolkit::Icon icon;
    std::optional<QString> KeputraMadrasahPermissionScreen::Filters::*value;
};
// The position in this table is the filter's number everywhere: buildFilterChips() passes it to
// chooseFilter(), and fixedOptions() switches on it. Reordering the entries means changing the
// cases there and the test for 0 in chooseFilter().
const FilterKind kFilterKinds[] = {
    {"Musrif", "musrifChip", toolkit::Icon("person_search"), &KeputraMadrasahPermissionScreen::Filters::musrif},
    {"Gender", "genderChip", toolkit::Icon("wc"), &KeputraMadrasahPermissionScreen::Filters::gender},
    {"Status", "returnChip", toolkit::Icon("login"), &KeputraMadrasahPermissionScreen::Filters::returnState},
    {"Est. Kembali", "expectedChip", toolkit::Icon("event"), &KeputraMadrasahPermissionScreen::Filters::expected},
};
// Gives the choices known in advance for filters 1 to 3. Filter 0 falls to the default and gets an
// empty list, because its choices are the names found in the loaded rows.
QList<FilterOption> fixedOptions(int which)
{
    switch (which) {
    case 1:
        return {{QStringLiteral("Laki-laki"), QStringLiteral("L")}, {QStringLiteral("Perempuan"), QStringLiteral("P")}};
    case 2:
        return {{QStringLiteral("Belum Kembali"), QStringLiteral("belum_kembali")},
                {QStringLiteral("Sudah Kembali"), QStringLiteral("sudah_kembali")}};
    case 3:
        return {{QStringLiteral("Hari Ini"), QStringLiteral("hari_ini")},
                {QStringLiteral("Besok"), QStringLiteral("besok")},
                {QStringLiteral("Minggu Ini"), QStringLiteral("minggu_ini")}};
    default:
        return {};
    }
}

// The summary boxes: label, colour, and whether a row counts.
struct SummaryBox {
    const char* label;
    QColor color;
    // A plain function pointer is enough because the lambdas in the table capture nothing;
    // std::count_if() takes it directly.
    bool (*counts)(const Row&);
};
// One box per status a permission takes (waiting for the return, back on time, back late,
// refused) and one for the suspension rows, so that the boxes add up to the rows of the month.
const SummaryBox kSummaryBoxes[] = {
    {"Menunggu", material::kOrange500,
     [](const Row& r) {
         // A permission without a status counts as waiting, the same reading rowColor() and
         // rowLabel() use. The comparisons in the next boxes are false for an empty status, so
         // such a row is not counted twice.
         return !r.isSkorsing && r.status.value_or(QStringLiteral("menunggu")) == QStringLiteral("menunggu");
     }},
    {"Tepat Waktu", material::kGreen500, [](const Row& r) { return r.status == QStringLiteral("tepat_waktu"); }},
    {"Terlambat", material::kRed500, [](const Row& r) { return r.status == QStringLiteral("terlambat"); }},
    {"Ditolak", material::kGrey600, [](const Row& r) { return r.status == QStringLiteral("ditolak"); }},
    {"Skorsing", material::kDeepOrange500, [](const Row& r) { return r.isSkorsing; }},
};

QColor rowColor(const Row& row)
{
    // Suspensions are decided before the status is looked at: their status "skorsing" is set by
    // fromSkorsing() and is not one of the permission statuses. A status the colour table does not
    // hold gives grey.
    if (row.isSkorsing)
        return material::kDeepOrange500;
    return AppConstants::permissionStatusColors().value(row.status.value_or(QStringLiteral("menunggu")),
                                                        material::kGrey500);
}

QString rowLabel(const Row& row)
{
    if (row.isSkorsing)
        return QStringLiteral("Skorsing");
    const QString status = row.status.value_or(QStringLiteral("menunggu"));
    if (status == QStringLiteral("menunggu"))
        return QStringLiteral("Menunggu Kembali");
    if (status == QStringLiteral("tepat_waktu"))
        return QStringLiteral("Tepat Waktu");
    if (status == QStringLiteral("terlambat"))
        return QStringLiteral("Terlambat");
    // A status without a wording of its own is shown as stored; "ditolak" takes this path.
    return status;
}

// An icon and a text side by side, the text wrapping; without a colour the icon is the outline
// colour and the text muted.
QWidget* infoRow(toolkit::Icon icon, const QString& text, const QString& name, const std::optional<QColor>& color = {})
{
    auto* row = new QWidget;
    row->setObjectName(name);
    row->setProperty("text", text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(6);
    layout->addWidget(new IconView(icon, 14, color.value_or(material::kGrey500)), 0, Qt::AlignTop);
    auto* label = styledLabel(text, toolkit::TextStyle::BodySmall, QString(), color.value_or(material::kGrey600));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

QWidget* permissionCard(const Row& row)
{
    // Avatar and badge share this colour, so the card's state can be read from either.
    const QColor color = rowColor(row);
    const QString name = row.studentName.value_or(QStringLiteral("-"));
    const QString className = row.className.value_or(QStringLiteral("-"));
    // A flat card with a grey outline, as wide as its day's card and 6 apart above and below as a
    // card is, drawn by a box of its own: a card's shape effect painted the whole of its content
    // into a picture again each time its day's card (itself such a card) was painted, which held
    // the interface for a second over a month's rows.
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("permissionCard"));
    card->setProperty("studentName", name);
    card->setProperty("label", rowLabel(row));
    auto* frame = new QVBoxLayout(card);
    frame->setContentsMargins(0, 6, 0, 6);
    auto* outline = new TintedBox(AppTheme::card(), 16);
    outline->setBorder(material::kGrey300, 1);
    frame->addWidget(outline);
    auto* column = new QVBoxLayout(outline);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* avatar = new InitialAvatar(name, 36);
    avatar->setColor(color);
    top->addWidget(avatar, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    auto* title = styledLabel(name, toolkit::TextStyle::TitleSmall, QStringLiteral("permissionName"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    who->addWidget(title);
    QString sub = className;
    // Without a gender the line is the class name alone in grey. Suspension rows are drawn this
    // way, as fromSkorsing() leaves the gender unset.
    if (row.gender)
        sub += *row.gender == QStringLiteral("L") ? QStringLiteral("  ♂ Laki-laki") : QStringLiteral("  ♀ Perempuan");
    auto* subLabel =
        styledLabel(sub, toolkit::TextStyle::BodySmall, QStringLiteral("permissionClass"),
                    row.gender ? (*row.gender == QStringLiteral("L") ? material::kBlue500 : material::kPink500)
                               : material::kGrey600);
    who->addWidget(subLabel);
    top->addLayout(who, 1);
    QLabel* badge =
        badgeLabel(rowLabel(row), QStringLiteral("permissionBadge"), color, {.groundAlpha = 31, .radius = 8});
    top->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(top);

    column->addWidget(
        infoRow(toolkit::Icon("class"), QStringLiteral("Kelas: ") + className, QStringLiteral("infoClass")));
    if (row.musrifName)
        column->addWidget(infoRow(toolkit::Icon("person"), QStringLiteral("Musrif: ") + *row.musrifName,
                                  QStringLiteral("infoMusrif")));
    column->addWidget(infoRow(toolkit::Icon("info_outline"), reasonText(row), QStringLiteral("infoReason")));
    // The same two times carry different words by kind of row: leaving and expected return for a
    // permission, first and last day for a suspension, whose end is shown as a date without a
    // clock time.
    if (row.departureTime)
        column->addWidget(infoRow(toolkit::Icon("logout"),
                                  (row.isSkorsing ? QStringLiteral("Mulai: ") : QStringLiteral("Pergi: "))
                                      + dayTimeText(*row.departureTime),
                                  QStringLiteral("infoDeparture")));
    if (row.expectedReturnTime)
        column->addWidget(infoRow(toolkit::Icon("schedule"),
                                  row.isSkorsing
                                      ? QStringLiteral("Selesai: ") + dayText(row.expectedReturnTime->date())
                                      : QStringLiteral("Perkiraan Kembali: ") + dayTimeText(*row.expectedReturnTime),
                                  QStringLiteral("infoExpected"), AppTheme::tertiary()));
    // A return still ahead (a suspension carries its last day here) has not happened yet.
    if (row.actualReturnTime && *row.actualReturnTime <= platform::Services::clock().now())
        column->addWidget(infoRow(toolkit::Icon("login"),
                                  QStringLiteral("Kembali Aktual: ") + dayTimeText(*row.actualReturnTime),
                                  QStringLiteral("infoActual"), material::kGreen500));
    // lateText() decides whether the line exists at all: it answers nothing for a missing count or
    // one below a minute, so a punctual return adds no row.
    if (const auto late = KeputraMadrasahPermissionScreen::lateText(row.lateMinutes))
        column->addWidget(infoRow(toolkit::Icon("access_time"), *late, QStringLiteral("infoLate"), material::kRed500));
    return card;
}

// A bottom sheet headed "Pilih <name>": "Semua <name>" (answers 1) and one entry per option
// (answers 2 + its index).
class FilterSheet : public QDialog {
public:
    // Entries answer from 1 upwards because 0 is QDialog's own result for a rejected dialog, which
    // is what closing the sheet without a choice gives. With the two gender options the answers
    // are 1 for everyone, 2 for the first and 3 for the second.
    FilterSheet(const QString& name, toolkit::Icon icon, const QList<FilterOption>& options)
    {
        setObjectName(QStringLiteral("filterSheet"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(4);
        auto* heading =
            styledLabel(QStringLiteral("Pilih ") + name, toolkit::TextStyle::TitleMedium, QStringLiteral("sheetTitle"));
        heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
        column->addWidget(heading);
        addEntry(column, toolkit::Icon("clear_all"), QStringLiteral("Semua ") + name, 1);
        for (qsizetype i = 0; i < options.size(); ++i)
            addEntry(column, icon, options[i].label, int(2 + i));
    }

private:
    void addEntry(QVBoxLayout* column, toolkit::Icon icon, const QString& label, int answer)
    {
        auto* entry = new QPushButton(label);
        entry->setObjectName(QStringLiteral("sheetOption"));
        entry->setProperty("label", label);
        entry->setFlat(true);
        entry->setIcon(toolkit::iconIcon(icon, AppTheme::primary(), QColor(), 18));
        entry->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 4px;"));
        connect(entry, &QPushButton::clicked, this, [this, answer] { done(answer); });
        column->addWidget(entry);
    }
};

} // namespace

// ---- Rows and filters ------------------------------------------------------------------------------

Row Row::fromPermission(const KmPermission& entry)
{
    // The entry wraps the permission proper; gender and supervisor names come from the wrapper,
    // the remaining fields from the permission inside it.
    const PermissionRequestModel& p = entry.permission;
    Row row;
    row.studentName = p.studentName;
    row.className = p.className;
    row.gender = entry.gender;
    // Takes the first name that is not empty and ignores the later ones. When there is none,
    // musrifName stays unset, which drops the line from the card and keeps an empty choice out of
    // the filter sheet.
    for (const QString& name : entry.musrifNames)
        if (!name.isEmpty()) {
            row.musrifName = name;
            break;
        }
    row.reason = p.reason;
    row.status = p.status;
    // The model holds the times in the device's local time already.
    row.departureTime = p.departureTime;
    row.expectedReturnTime = p.expectedReturnTime;
    row.actualReturnTime = p.actualReturnTime;
    row.lateMinutes = p.lateMinutes;
    return row;
}

// Fits a suspension into the permission's fields: its start becomes the departure, its end both
// the expected and the actual return. Gender, supervisor and late minutes stay unset, so a gender
// or supervisor filter leaves these rows out.
Row Row::fromSkorsing(const SkorsingModel& s)
{
    Row row;
    row.isSkorsing = true;
    row.studentName = s.studentName;
    row.className = s.className;
    row.reason = s.alasan && !s.alasan->isEmpty() ? *s.alasan : QStringLiteral("Skorsing");
    row.status = QStringLiteral("skorsing");
    row.departureTime = s.tanggalMulai.toLocalTime();
    row.expectedReturnTime = s.tanggalSelesai.toLocalTime();
    // The end date may still lie ahead. For a suspension ending on the 20th and viewed on the
    // 18th, the card hides the actual return, while filtered() already counts the row as returned.
    row.actualReturnTime = s.tanggalSelesai.toLocalTime();
    return row;
}

// Keeps the rows that pass every filter set, in their original order; an unset filter lets
// everything through. The date is a parameter, so the result depends on the arguments alone.
QList<Row> KeputraMadrasahPermissionScreen::filtered(const QList<Row>& rows, const Filters& filters, const QDate& today)
{
    QList<Row> kept;
    for (const Row& row : rows) {
        // Two optionals are compared: a row without a supervisor differs from any chosen name and
        // is dropped. The gender test below works the same way.
        if (filters.musrif && row.musrifName != filters.musrif)
            continue;
        if (filters.gender && row.gender != filters.gender)
            continue;
        if (filters.returnState) {
            const bool back = row.actualReturnTime.has_value() || row.isSkorsing;
            // The row is dropped when the wish for "not yet back" equals being back. Wanting
            // "belum_kembali" with back true gives true == true and skips the row; wanting
            // "sudah_kembali" with back false gives false == false and skips it too.
            if ((*filters.returnState == QStringLiteral("belum_kembali")) == back)
                continue;
        }
        if (filters.expected) {
            // Without a usable expected time the row cannot fall on any day, so it fails whichever
            // of the three choices is set.
            if (!row.expectedReturnTime || !row.expectedReturnTime->isValid())
                continue;
            const QDate day = row.expectedReturnTime->toLocalTime().date();
            const QString& e = *filters.expected;
            // The last branch serves "minggu_ini" and means seven days counted from today, not a
            // calendar week: with today the 10th, the 10th to the 16th pass. An expected return
            // already past fails all three choices.
            const bool pass = e == QStringLiteral("hari_ini") ? day == today
                              : e == QStringLiteral("besok")  ? day == today.addDays(1)
                                                              : day >= today && day <= today.addDays(6);
            if (!pass)
                continue;
        }
        kept << row;
    }
    return kept;
}

std::optional<QString> KeputraMadrasahPermissionScreen::lateText(const std::optional<int>& minutes)
{
    // Missing, zero and negative counts all mean there is nothing to report, so the division below
    // works on at least one minute.
    if (!minutes || *minutes < 1)
        return std::nullopt;
    // Splits the minutes so that a zero part is left out: 45 gives 0 and 45 and reads "45 menit",
    // 120 gives 2 and 0 and reads "2 jam", 135 gives 2 and 15 and reads "2 jam 15 menit".
    const int hours = *minutes / 60;
    const int rest = *minutes % 60;
    if (hours == 0)
        return QStringLiteral("Terlambat %1 menit").arg(rest);
    if (rest == 0)
        return QStringLiteral("Terlambat %1 jam").arg(hours);
    return QStringLiteral("Terlambat %1 jam %2 menit").arg(hours).arg(rest);
}

// ---- Building and loading --------------------------------------------------------------------------

KeputraMadrasahPermissionScreen::KeputraMadrasahPermissionScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("permissionMonitorScreen"));
    const QDate today = platform::Services::clock().currentDate();
    // m_month is kept on the first day of its month, here and in showMonth(); the code uses its
    // year and month alone.
    m_month = QDate(today.year(), today.month(), 1);
    m_frame =
        std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Perizinan Siswa"),
                                                             .calendar = ScreenFrameSetup::Calendar::Month,
                                                             .pick = [this] { toolkit::fireAndForget(_pickMonth()); },
                                                             .refreshKey = true});

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("permissionList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_page = new PageStates(m_scroll);
    m_frame->setBody(m_page);
    setScrollTarget(m_scroll);
    // The load cycle gets both halves of the work: _load() to read and render() to draw. That is
    // why showMonth() needs no more than a reload() to bring in another month.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    m_loads->setLoadingHidesCards(true);
}

KeputraMadrasahPermissionScreen::~KeputraMadrasahPermissionScreen() = default;

bool KeputraMadrasahPermissionScreen::isLoading() const { return m_loads->isPending(); }

namespace {

// One read's complete result, handed over as a unit so that the names offered in the filter always
// belong to the rows beside them.
struct MonthRows {
    QList<KeputraMadrasahPermissionScreen::Row> rows;
    QStringList musrifNames;
};

// The month's permissions, then the suspensions active now, as rows with the supervisors named.
QCoro::Task<MonthRows> readMonth(KepalaMadrasahService service, QDate month)
{
    using Row = KeputraMadrasahPermissionScreen::Row;
    // The two requests run one after the other, and an exception from either ends the coroutine
    // before any row is returned, so a month is never delivered with one kind missing.
    const QList<KmPermission> permissions = co_await service.getPermissionsMonthly(month.year(), month.month());
    BkService bk(supabase::SupabaseClient::instance());
    // No month is passed here, so the suspensions returned are listed whichever month is being
    // viewed.
    const QList<SkorsingModel> suspensions = co_await bk.getSkorsing(true);
    MonthRows read;
    for (const KmPermission& p : permissions)
        read.rows << Row::fromPermission(p);
    for (const SkorsingModel& s : suspensions)
        read.rows << Row::fromSkorsing(s);
    // The set removes repeats, since one supervisor can stand on many permissions. Its order is
    // arbitrary, so the names are sorted afterwards to give the filter sheet a steady order.
    QSet<QString> names;
    for (const Row& row : read.rows)
        if (row.musrifName)
            names.insert(*row.musrifName);
    read.musrifNames = QStringList(names.begin(), names.end());
    std::sort(read.musrifNames.begin(), read.musrifNames.end());
    co_return read;
}

} // namespace

QCoro::Task<> KeputraMadrasahPermissionScreen::_load()
{
    // The month is fixed before the wait because showMonth() may change m_month while the read
    // runs. Storing this copy in m_shownMonth keeps the heading matched to the rows that arrived.
    const QDate month = m_month;
    // An empty result skips the whole block, so rows, names and shown month keep their last good
    // values together.
    if (auto read = co_await m_loads->read(readMonth(m_service, month))) {
        m_rows = std::move(read->rows);
        m_musrifNames = std::move(read->musrifNames);
        m_shownMonth = month;
        render();
    }
}

void KeputraMadrasahPermissionScreen::showMonth(QDate day)
{
    // The month has to be set before the reload, because _load() copies m_month as its first step.
    // Any day will do: the 17th becomes the 1st of the same month.
    m_month = QDate(day.year(), day.month(), 1);
    m_loads->reload();
}

QCoro::Task<> KeputraMadrasahPermissionScreen::_pickMonth()
{
    QPointer<KeputraMadrasahPermissionScreen> self(this);
    // The picker opens on the month last asked for. A dismissed picker gives no date, and then
    // nothing is reloaded.
    const std::optional<QDate> picked = co_await pickMonth(this, m_month);
    if (!self || !picked)
        co_return;
    showMonth(*picked);
}

void KeputraMadrasahPermissionScreen::_clearFilters()
{
    m_filters = Filters{};
    render();
}

QCoro::Task<> KeputraMadrasahPermissionScreen::chooseFilter(int which)
{
    QPointer<KeputraMadrasahPermissionScreen> self(this);
    const FilterKind& kind = kFilterKinds[which];
    // Used only before the wait. It refers into this object, so after the sheet the field is
    // looked up again, once the QPointer has shown that the screen still exists.
    std::optional<QString>& value = m_filters.*(kind.value);
    if (value) {
        // A chosen filter is cleared at once.
        value.reset();
        render();
        co_return;
    }
    // The choices are copied into a local list, so a reload that replaces m_musrifNames while the
    // sheet is open cannot shift what an answer's index points to.
    QList<FilterOption> options = fixedOptions(which);
    if (which == 0)
        for (const QString& name : m_musrifNames)
            options << FilterOption{name, name};
    const int answer =
        co_await toolkit::showBottomSheet(this, new FilterSheet(QString::fromUtf8(kind.name), kind.icon, options));
    if (!self || answer < 1)
        co_return;
    std::optional<QString>& target = m_filters.*(kind.value);
    // Undoes FilterSheet's numbering: 1 removes the filter, and from 2 on the option's index is
    // the answer minus 2. For the gender filter an answer of 3 picks options[1], the value "P".
    // The bound check keeps the index inside the list.
    if (answer == 1)
        target.reset();
    else if (answer - 2 < options.size())
        target = options[answer - 2].value;
    render();
}

// ---- Drawing ---------------------------------------------------------------------------------------

void KeputraMadrasahPermissionScreen::render()
{
    // Until a month has loaded there is nothing to draw: the loading view or the failure stays.
    if (!m_shownMonth)
        return;
    // The new page is built in full before the swap, and only then is the content view brought
    // forward in place of the loading or failure view.
    swapScrollPage(m_scroll, buildPage());
    m_page->showContent();
}

QWidget* KeputraMadrasahPermissionScreen::buildFilterChips()
{
    auto* strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("filterChips"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the chips and, on a narrow window, the scroll bar under them.
    strip->setFixedHeight(56);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    for (int i = 0; i < int(std::size(kFilterKinds)); ++i) {
        const FilterKind& kind = kFilterKinds[i];
        const std::optional<QString>& value = m_filters.*(kind.value);
        QString label = QString::fromUtf8(kind.name);
        // A set filter names its choice instead of its kind: the stored value "belum_kembali" is
        // looked up and the chip reads "Belum Kembali".
        if (value) {
            label = *value; // a supervisor's name is its own label
            for (const FilterOption& o : fixedOptions(i))
                if (o.value == *value)
                    label = o.label;
        }
        auto* chip = new toolkit::Chip(label);
        chip->setObjectName(QString::fromLatin1(kind.objectName));
        chip->setCheckable(true);
        chip->setChecked(value.has_value());
        chip->setShowCheckmark(false);
        chip->setAvatarIcon(kind.icon);
        // The chip shows the filter, not the tap: it stays as it is while its sheet is open (and
        // after the sheet is dismissed) until a choice changes the filter.
        connect(chip, &QAbstractButton::clicked, this, [this, i, chip, chosen = value.has_value()] {
            // A checkable button has already toggled itself when clicked is emitted, so this puts
            // the drawn state back. It comes before chooseFilter(), which redraws the page within
            // the call when it clears a filter.
            chip->setChecked(chosen);
            toolkit::fireAndForget(chooseFilter(i));
        });
        row->addWidget(chip);
    }
    if (m_filters.any()) {
        auto* reset = new toolkit::Chip(QStringLiteral("Reset"));
        reset->setObjectName(QStringLiteral("resetChip"));
        reset->setAvatarIcon(toolkit::Icon("close"));
        connect(reset, &QAbstractButton::clicked, this, [this] { _clearFilters(); });
        row->addWidget(reset);
    }
    row->addStretch(1);
    strip->setWidget(line);
    return strip;
}

QWidget* KeputraMadrasahPermissionScreen::buildPage()
{
    // Today is read anew for each drawing, so a day filter such as "hari_ini" follows the date
    // from one render to the next.
    const QList<Row> shown = filtered(m_rows, m_filters, platform::Services::clock().currentDate());
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("permissionPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(8);

    // The band names the month of the rows shown: a failed load leaves it as it was.
    auto* band = new QWidget;
    band->setObjectName(QStringLiteral("monthBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    QColor tint = AppTheme::primary();
    tint.setAlphaF(0.08);
    // The id selector limits the tint to the band; without it the labels and icon inside would
    // inherit the background rule.
    band->setStyleSheet(QStringLiteral("#monthBand { background: %1; }").arg(dashboardCssColor(tint)));
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 10, 16, 10);
    bandRow->addWidget(new IconView(toolkit::Icon("view_agenda"), 20, AppTheme::primary()));
    const QString monthText = formatDate(m_shownMonth.value_or(m_month), QStringLiteral("MMMM yyyy"));
    band->setProperty("month", monthText);
    auto* monthLabel = styledLabel(monthText, toolkit::TextStyle::TitleSmall, QStringLiteral("monthText"));
    bandRow->addWidget(monthLabel, 1);
    const QString entries = QString::number(shown.size()) + QStringLiteral(" entri");
    band->setProperty("entries", entries);
    bandRow->addWidget(styledLabel(entries, toolkit::TextStyle::LabelMedium, QStringLiteral("entryCount")));
    column->addWidget(band);

    // Tests the month's rows and not the filtered ones: when the filters leave nothing over, the
    // chips are still drawn and a filter can be taken back.
    if (!m_rows.isEmpty()) {
        auto* summary = new QWidget;
        summary->setObjectName(QStringLiteral("statusSummary"));
        auto* boxes = new QHBoxLayout(summary);
        boxes->setContentsMargins(16, 0, 16, 0);
        boxes->setSpacing(6);
        for (const SummaryBox& box : kSummaryBoxes) {
            // Counted over all rows of the month, so the boxes stay the same while filters change;
            // the entry count in the band above follows the filters.
            const int count = int(std::count_if(m_rows.begin(), m_rows.end(), box.counts));
            auto* cell = new QWidget;
            cell->setObjectName(QStringLiteral("summaryBox"));
            cell->setProperty("label", QString::fromUtf8(box.label));
            cell->setProperty("count", count);
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 6, 0, 6);
            cellColumn->setSpacing(0);
            auto* number = styledLabel(QString::number(count), toolkit::TextStyle::TitleMedium, QString(), box.color);
            // Appended to the existing sheet, because setStyleSheet() replaces the old text and
            // would drop whatever styledLabel() had put there.
            number->setStyleSheet(number->styleSheet() + QStringLiteral(" font-weight: bold;"));
            number->setAlignment(Qt::AlignCenter);
            cellColumn->addWidget(number);
            auto* label =
                styledLabel(QString::fromUtf8(box.label), toolkit::TextStyle::LabelSmall, QString(), box.color);
            label->setAlignment(Qt::AlignCenter);
            cellColumn->addWidget(label);
            boxes->addWidget(cell, 1);
        }
        column->addWidget(summary);
        column->addWidget(buildFilterChips());
    }
    column->addWidget(new toolkit::Divider);

    if (shown.isEmpty()) {
        auto* empty = new QWidget;
        auto* emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(16, 48, 16, 16);
        emptyColumn->addWidget(new IconView(toolkit::Icon("check_circle"), 48, material::kGrey400), 0,
                               Qt::AlignHCenter);
        auto* text = styledLabel(m_filters.any() ? QStringLiteral("Tidak ada data yang cocok dengan filter")
                                                 : QStringLiteral("Tidak ada izin bulan ini"),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), material::kGrey600);
        text->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(text);
        column->addWidget(empty);
        column->addStretch(1);
        return page;
    }

    // Days newest first, rows by lower-cased name; the day is the local date of the departure.
    QMap<QString, QList<Row>> days;
    // Rows are grouped under the departure day as year-month-day text, which sorts as text in date
    // order. A row without a departure goes under the empty key.
    for (const Row& row : shown)
        days[row.departureTime ? row.departureTime->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                               : QString()]
            << row;
    QStringList keys = days.keys();
    // When exactly one key is empty, the other one comes first, so undated rows end up last.
    // Otherwise the greater text wins: "2024-05-10" stands before "2024-05-09".
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return a > b;
    });
    for (const QString& key : keys) {
        QList<Row> dayRows = days.value(key);
        // The sort is stable, so rows with equal names keep their order from readMonth(), where
        // permissions come before suspensions. A missing name compares as empty and goes to the
        // top.
        std::stable_sort(dayRows.begin(), dayRows.end(), [](const Row& a, const Row& b) {
            return a.studentName.value_or(QString()).toLower() < b.studentName.value_or(QString()).toLower();
        });
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("dayCard"));
        // Its content keeps clear of the corners: painted by the card itself, not re-painted
        // whole through a shape effect on each paint of the month's list.
        card->setSelfPainted(true);
        card->setProperty("day", key);
        card->setProperty("count", int(dayRows.size()));
        auto* dayColumn = new QVBoxLayout(card);
        dayColumn->setContentsMargins(24, 12, 24, 12);
        dayColumn->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->addWidget(new IconView(toolkit::Icon("calendar_today"), 16, AppTheme::primary()));
        // The key is turned back into a date for the heading. The empty key gives an invalid date,
        // in which case the key itself is used instead of a formatted day.
        const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
        auto* dayLabel = styledLabel(date.isValid() ? dayText(date) : key, toolkit::TextStyle::TitleSmall,
                                     QStringLiteral("dayTitle"));
        header->addWidget(dayLabel, 1);
        header->addWidget(styledLabel(QString::number(dayRows.size()) + QStringLiteral(" izin"),
                                      toolkit::TextStyle::LabelMedium, QStringLiteral("dayCount")));
        dayColumn->addLayout(header);
        for (const Row& row : dayRows)
            dayColumn->addWidget(permissionCard(row));
        column->addWidget(card);
    }
    column->addStretch(1);
    return page;
}
