/*
 * Draws the lesson periods grouped under a heading per level, with a level filter above the list
 * and, for an administrator, controls to add, edit and delete. A load fetches levels and periods
 * together, keeps them in the screen's fields and calls `render()`, which flattens them into
 * entries that refer to periods by index. Picking a filter, saving the form or deleting a period
 * does not touch the loaded list; each leads to a reload that replaces it. Periods and entries
 * therefore have to change together, and code that runs across a suspension works on copies.
 */
#include "screens/kurikulum/period_settings_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_swap.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Entry 0 of the level filter. It is a label and not a level name: choosing it clears the selected
// level instead of storing this text.
const QString kAllLevels = QStringLiteral("Semua Level");

// The levels and the periods of the chosen level (all levels when it is gone), in sort order.
struct PeriodPage {
    QStringList levels;
    // Empty means that the periods of all levels were asked for.
    std::optional<QString> level;
    QList<PeriodSettingModel> periods;
};

// Both parameters are taken by value, so the coroutine owns them while it is suspended. The levels
// are read first because the wanted level is checked against them: if "Tingkat 7" was selected but
// is no longer among the levels, `level` becomes empty and the second call asks for all periods.
// The page returns the level really used, so the caller can correct its selection.
QCoro::Task<PeriodPage> readPeriodPage(KurikulumService service, std::optional<QString> level)
{
    PeriodPage page;
    page.levels = co_await service.getPeriodLevels();
    page.level = level && page.levels.contains(*level) ? level : std::nullopt;
    page.periods = co_await service.getPeriodSettings(page.level);
    // A stable sort, so periods with the same sort order stay in the order the service returned
    // them and do not swap places between loads.
    std::stable_sort(
        page.periods.begin(), page.periods.end(),
        [](const PeriodSettingModel& a, const PeriodSettingModel& b) { return a.sortOrder < b.sortOrder; });
    co_return page;
}

// The list's lines stand 4 apart, headings and cards alike.
QWidget* withGapAbove(QWidget* line)
{
    // Adding the line to the column makes the box its parent, so the two are deleted together.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(line);
    return box;
}

// Built without a parent, since it is handed to the `ListScreen` constructor before the screen
// itself exists. The stretches above and below keep the texts in the vertical middle.
QWidget* periodEmptyView()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("access_time"), 64, AppTheme::secondaryText()), 0, Qt::AlignCenter);
    QLabel* title = styledLabel(QStringLiteral("Belum ada pengaturan jam"), toolkit::TextStyle::TitleMedium,
                                QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* hint = styledLabel(QStringLiteral("Tambahkan jam pelajaran per level/tingkat"),
                               toolkit::TextStyle::BodySmall, QStringLiteral("emptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(hint);
    column->addWidget(hint);
    column->addStretch(1);
    return empty;
}

// The add and edit form. "Simpan" closes it only for a complete form whose times are valid
// periods; the checks of a time's range and order say what is wrong under the times, an
// incomplete or malformed form stays open silently.
class PeriodFormDialog : public FormDialog {
public:
    // Whether `item` is set decides the mode. Editing creates a free text field filled with the
    // period's level, so the name can be changed; adding creates a drop-down of the known levels.
    // Just one of `m_levelText` and `m_levelChoice` is therefore non-null, and `level()` relies on
    // that.
    PeriodFormDialog(const std::optional<PeriodSettingModel>& item, const QStringList& levels)
        : FormDialog(item ? QStringLiteral("Edit Jam Pelajaran") : QStringLiteral("Tambah Jam Pelajaran"),
                     QStringLiteral("Simpan"), QStringLiteral("periodFormDialog"))
    {
        if (item) {
            m_levelText =
                addField(new toolkit::TextField(QStringLiteral("Level / Tingkat")), QStringLiteral("levelField"));
            m_levelText->setText(item->levelName);
        } else {
            m_levelChoice =
                addField(new toolkit::DropDown(QStringLiteral("Level / Tingkat")), QStringLiteral("levelField"));
            m_levelChoice->comboBox()->setPlaceholderText(QStringLiteral("Contoh: Tingkat 7-8-9"));
            m_levelChoice->addItems(levels);
            // Makes sure that nothing is selected, whatever adding the items did. The user has to
            // pick a level, because `level()` returns an empty string at index -1 and `check()`
            // then refuses the form.
            m_levelChoice->setCurrentIndex(-1);
        }

        auto* times = new QWidget;
        auto* timesRow = new QHBoxLayout(times);
        timesRow->setContentsMargins(0, 0, 0, 0);
        timesRow->setSpacing(8);
        m_start = timeField(QStringLiteral("Jam Mulai"), QStringLiteral("07:00"), QStringLiteral("startField"));
        m_end = timeField(QStringLiteral("Jam Selesai"), QStringLiteral("07:45"), QStringLiteral("endField"));
        if (item) {
            // The short form without seconds is what the field is made for: it takes five
            // characters, and `_showForm()` adds the seconds again when it writes.
            m_start->setText(item->startTimeShort());
            m_end->setText(item->endTimeShort());
        }
        timesRow->addWidget(m_start, 1);
        timesRow->addWidget(new QLabel(QStringLiteral("-")), 0, Qt::AlignVCenter);
        timesRow->addWidget(m_end, 1);
        addField(times, QStringLiteral("timesRow"));

        m_error =
            addField(styledLabel(QString(), toolkit::TextStyle::BodySmall, QString()), QStringLiteral("timeErrorText"));
        m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::error().name()));
        m_error->setWordWrap(true);
        m_error->hide();
        // The message judges the two times as a pair, so a change to either one makes it out of
        // date and hides it until the next check.
        connect(m_start, &toolkit::TextField::textChanged, m_error, &QWidget::hide);
        connect(m_end, &toolkit::TextField::textChanged, m_error, &QWidget::hide);

        auto* breakBox = new QWidget;
        auto* breakRow = new QHBoxLayout(breakBox);
        breakRow->setContentsMargins(0, 0, 0, 0);
        auto* breakTexts = new QVBoxLayout;
        breakTexts->setSpacing(2);
        breakTexts->addWidget(
            styledLabel(QStringLiteral("Istirahat"), toolkit::TextStyle::BodyLarge, QStringLiteral("breakTitle")));
        QLabel* breakHint = styledLabel(QStringLiteral("Tandai sebagai jam istirahat"), toolkit::TextStyle::BodySmall,
                                        QStringLiteral("breakSubtitle"));
        toolkit::setSecondaryText(breakHint);
        breakTexts->addWidget(breakHint);
        breakRow->addLayout(breakTexts, 1);
        m_break = new toolkit::Switch;
        m_break->setObjectName(QStringLiteral("breakSwitch"));
        // Must come before `setChecked()`, which a Qt button ignores while it is not checkable. A
        // new period starts as a lesson, an existing one with its stored state.
        m_break->setCheckable(true);
        m_break->setChecked(item && item->isBreak);
        breakRow->addWidget(m_break, 0, Qt::AlignVCenter);
        addField(breakBox, QStringLiteral("breakRow"));

        setCheck([this] { return check(); });
    }

    // Reads whichever level field the constructor made. Spaces around the name are cut, so "
    // Tingkat 7 " becomes "Tingkat 7" and a name of spaces alone counts as empty.
    QString level() const
    {
        return (m_levelText                          ? m_levelText->text()
                : m_levelChoice->currentIndex() >= 0 ? m_levelChoice->currentText()
                                                     : QString())
            .trimmed();
    }
    QString start() const { return m_start->text().trimmed(); }
    QString end() const { return m_end->text().trimmed(); }
    bool isBreak() const { return m_break->isChecked(); }

private:
    // Limits typing to digits and colons, five characters at most. The pattern has to accept
    // unfinished input such as "07:", so it cannot prove that a time is complete; `check()` does
    // that on the whole text. The validator belongs to the line edit and is deleted with it.
    static toolkit::TextField* timeField(const QString& label, const QString& hint, const QString& name)
    {
        auto* field = new toolkit::TextField(label);
        field->setObjectName(name);
        field->lineEdit()->setPlaceholderText(hint);
        field->lineEdit()->setMaxLength(5);
        field->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), field->lineEdit()));
        return field;
    }

    // The tests go from cheap to specific, so `periodTimeError()` receives two strings of the form
    // dd:dd. "7:00" fails the shape test and returns without a message, while "25:00" has the
    // right shape and is passed on to `periodTimeError()`.
    bool check()
    {
        static const QRegularExpression shape(QStringLiteral("^\\d{2}:\\d{2}$"));
        if (level().isEmpty() || start().isEmpty() || end().isEmpty())
            return false;
        if (!shape.match(start()).hasMatch() || !shape.match(end()).hasMatch())
            return false;
        if (const auto error = KurikulumService::periodTimeError(start(), end())) {
            m_error->setText(*error);
            m_error->show();
            return false;
        }
        return true;
    }

    // Set when editing; null when adding, where `m_levelChoice` is set instead.
    toolkit::TextField* m_levelText = nullptr;
    toolkit::DropDown* m_levelChoice = nullptr;
    toolkit::TextField* m_start = nullptr;
    toolkit::TextField* m_end = nullptr;
    toolkit::Switch* m_break = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace

// ---- Building ---------------------------------------------------------------------------------------

KurikulumPeriodSettingsScreen::KurikulumPeriodSettingsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("periodSettingsScreen"),
                  .title = QStringLiteral("Pengaturan Jam Pelajaran"),
                  .listName = QStringLiteral("periodList"),
                  .emptyView = periodEmptyView()},
                 parent)
{
    // A failed load is reported as a notice with this prefix in front.
    loads()->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));

    m_addButton = frame().addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Jam"),
                                                    QStringLiteral("addPeriodButton"),
                                                    [this] { toolkit::fireAndForget(_showForm()); });

    // One container serves as the list header for the whole life of the screen; `renderHeader()`
    // changes what is inside it. The layout must exist before the first call below.
    m_header = new QWidget;
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    setListHeader(m_header);
    // Drawn before the first load so that a reader sees the read-only banner at once. `m_levels`
    // is still empty here, so the filter is left out until `render()` runs.
    renderHeader(isAdministrator());
}

KurikulumPeriodSettingsScreen::~KurikulumPeriodSettingsScreen() = default;

// `position` counts from 0 within the level, and a break takes up a position too. For lesson,
// break, lesson at positions 0, 1 and 2 the titles are "Jam ke-1", "Istirahat" and "Jam ke-3".
QString KurikulumPeriodSettingsScreen::periodTitle(const PeriodSettingModel& period, int position)
{
    return period.isBreak ? QStringLiteral("Istirahat") : QStringLiteral("Jam ke-") + QString::number(position + 1);
}

// Answers false when there are no providers or no `AuthProvider` is registered, so the screen
// falls back to its read-only form. The registration is tested before `read()` is called.
bool KurikulumPeriodSettingsScreen::isAdministrator()
{
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    return providers->read<AuthProvider>().effectiveRole() == QLatin1String("admin");
}

// ---- Loading ----------------------------------------------------------------------------------------

QCoro::Task<> KurikulumPeriodSettingsScreen::_load()
{
    // An empty result leaves the fields and the drawn list as they were. Otherwise the three
    // fields are replaced and drawn with no suspension in between, so no other code on this thread
    // meets new periods with old entries.
    if (auto page = co_await loads()->read(readPeriodPage(m_service, m_selectedLevel))) {
        m_levels = std::move(page->levels);
        // Replaces the user's choice by the level really read. If that level has vanished, the
        // filter goes back to the entry for all levels.
        m_selectedLevel = std::move(page->level);
        m_periods = std::move(page->periods);
        render();
    }
}

// ---- Changes by the user ----------------------------------------------------------------------------

QCoro::Task<> KurikulumPeriodSettingsScreen::_showForm(std::optional<PeriodSettingModel> item)
{
    // The screen may be destroyed while the dialog is open, which leaves `this` dangling; the
    // guarded pointer turns null in that case.
    QPointer<KurikulumPeriodSettingsScreen> self(this);
    auto* dialog = new PeriodFormDialog(item, m_levels);
    // The period is written with the form open: a refusal is the plain notice over the form as
    // it was filled.
    KurikulumService service = m_service;
    // A new period is placed after the loaded ones: sort orders 1, 2 and 5 give 6, and an empty
    // list gives 1.
    int highest = 0;
    for (const PeriodSettingModel& period : m_periods)
        highest = std::max(highest, period.sortOrder);
    dialog->setFailureNotice(this, [](QWidget* host, const QString& text) { SnackBarHelper::plain(host, text); });
    // Captures copies of the service, the item and the highest order, and uses no member of the
    // screen. `mutable` keeps the copied service non-const inside the lambda.
    dialog->setSubmit(
        [=]() mutable -> QCoro::Task<> {
            // The form is read in full before the first suspension, so what is sent is one
            // consistent state of its fields.
            const QString level = dialog->level();
            // The form holds hours and minutes, the stored time has seconds: "07:45" is sent as
            // "07:45:00".
            const QString start = dialog->start() + QStringLiteral(":00");
            const QString end = dialog->end() + QStringLiteral(":00");
            const bool isBreak = dialog->isBreak();
            if (item) {
                // The sort order is not among the fields sent, so this call does not ask for the
                // period to be moved.
                co_await service.updatePeriodSetting(item->id, {{QStringLiteral("level_name"), level},
                                                                {QStringLiteral("start_time"), start},
                                                                {QStringLiteral("end_time"), end},
                                                                {QStringLiteral("is_break"), isBreak}});
            } else {
                PeriodSettingModel period;
                period.levelName = level;
                period.startTime = start;
                period.endTime = end;
                period.sortOrder = highest + 1;
                period.isBreak = isBreak;
                co_await service.createPeriodSetting(period);
            }
        },
        QStringLiteral("Gagal menyimpan: "));
    const int result = co_await toolkit::showDialog(this, dialog);
    // `self` is tested before `loads()` is reached, because the screen may have gone during the
    // wait. A cancelled form changes nothing and causes no reload.
    if (result == QDialog::Accepted && self)
        loads()->reload();
}

// The period is taken by value because the row whose button started the deletion may be redrawn
// before it ends. The copy lives in this coroutine's frame, which stays suspended during
// `writeFlow()`, so the lambda at the end may hold it by reference. The question reads, for
// example, "Hapus 07:00 - 07:45 (Pelajaran)?".
QCoro::Task<> KurikulumPeriodSettingsScreen::_delete(PeriodSettingModel period)
{
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Jam Pelajaran"),
                                                           .message = QStringLiteral("Hapus ") + period.startTimeShort()
                                                                      + QStringLiteral(" - ") + period.endTimeShort()
                                                                      + QStringLiteral(" (")
                                                                      + (period.isBreak ? QStringLiteral("Istirahat")
                                                                                        : QStringLiteral("Pelajaran"))
                                                                      + QStringLiteral(")?"),
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .failurePrefix = QStringLiteral("Gagal menghapus: "),
                        .plainFailure = true,
                        .then = [this] { loads()->reload(); }},
                       [&]() -> QCoro::Task<> { co_await m_service.deletePeriodSetting(period.id); });
}

// ---- Drawing ----------------------------------------------------------------------------------------

void KurikulumPeriodSettingsScreen::render()
{
    // The role is asked again at each drawing, so title, add button, banner and row buttons follow
    // one answer, and a changed role shows with the next load.
    const bool isAdmin = isAdministrator();
    appBar()->setTitle(isAdmin ? QStringLiteral("Pengaturan Jam Pelajaran")
                               : QStringLiteral("Jam Pelajaran (Lihat Saja)"));
    m_addButton->setVisible(isAdmin);
    renderHeader(isAdmin);

    // QMap orders the level names by plain text comparison; each keeps its ascending sort order.
    QMap<QString, QList<int>> groups;
    // Stores indices and not copies. `m_periods` is already sorted, so appending keeps the order
    // within each level.
    for (qsizetype i = 0; i < m_periods.size(); ++i)
        groups[m_periods.at(i).levelName].append(int(i));
    // Flattens the groups into one list, a heading followed by its periods. With a lesson of A at
    // index 0, a lesson of B at 1 and a break of A at 2, the groups are A: 0, 2 and B: 1. That
    // gives five entries: heading A with 1 lesson, period 0 at position 0, period 2 at position 1,
    // heading B with 1 lesson, period 1 at position 0.
    m_entries.clear();
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const auto lessons =
            std::count_if(group->cbegin(), group->cend(), [this](int i) { return !m_periods.at(i).isBreak; });
        // A heading leaves `period` at its default, and `entryCard()` tells the two kinds of entry
        // apart by whether `period` is negative.
        m_entries.append({.level = group.key(), .lessons = int(lessons)});
        for (qsizetype position = 0; position < group->size(); ++position)
            m_entries.append({.level = group.key(), .period = group->at(position), .position = int(position)});
    }
    // The builder looks its entry up by index when it is called, so `m_entries` and `m_periods`
    // must not change without a new `setRecords()`. The first entry gets no gap, as nothing stands
    // above it.
    cards()->setRecords(int(m_entries.size()), [this, isAdmin](int i) {
        QWidget* card = entryCard(m_entries.at(i), isAdmin);
        return i == 0 ? card : withGapAbove(card);
    });
}

void KurikulumPeriodSettingsScreen::renderHeader(bool isAdmin)
{
    // The contents are rebuilt from nothing each time; without this, every drawing would add
    // another banner and filter below the old ones.
    clearLayoutLater(m_headerLayout);

    if (!isAdmin) {
        auto* banner = new TintedBox(material::kBlue50, 0);
        banner->setObjectName(QStringLiteral("readOnlyBanner"));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        row->addWidget(new IconView(toolkit::Icon("info_outline"), 20, material::kBlue800), 0, Qt::AlignVCenter);
        QLabel* text = styledLabel(QStringLiteral("Anda hanya dapat melihat. Hubungi admin untuk mengubah."),
                                   toolkit::TextStyle::BodyMedium, QStringLiteral("readOnlyText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(material::kBlue900.name()));
        row->addWidget(text, 1);
        m_headerLayout->addWidget(banner);
    }

    // With no levels there is nothing to choose from, so the filter is left out.
    if (!m_levels.isEmpty()) {
        auto* filterBox = new QWidget;
        auto* filterRow = new QHBoxLayout(filterBox);
        filterRow->setContentsMargins(16, 12, 16, 4);
        auto* filter = new toolkit::DropDown(QStringLiteral("Filter Level"));
        filter->setObjectName(QStringLiteral("levelFilter"));
        filter->addItem(kAllLevels);
        for (const QString& level : m_levels)
            filter->addItem(level, level);
        // Entry 0 stands for all levels, so a level sits one place below its index in `m_levels`:
        // with A, B, C and B selected, index 1 becomes entry 2. A level that is not found gives -1
        // + 1 = 0, the entry for all levels.
        filter->setCurrentIndex(m_selectedLevel ? int(m_levels.indexOf(*m_selectedLevel)) + 1 : 0);
        // Undoes the shift by one: entry 2 is `m_levels` index 1. The choice is stored first,
        // because the reload passes `m_selectedLevel` to the service, which does the filtering.
        connect(filter, &toolkit::DropDown::activated, this, [this](int index) {
            if (index <= 0)
                m_selectedLevel.reset();
            else
                m_selectedLevel = m_levels.value(index - 1);
            loads()->reload();
        });
        filterRow->addWidget(filter);
        m_headerLayout->addWidget(filterBox);
    }
}

// Turns one flattened entry into its widget: a period row when `period` is an index, otherwise the
// heading of a level with its number of lessons, breaks not counted.
QWidget* KurikulumPeriodSettingsScreen::entryCard(const Entry& entry, bool isAdmin)
{
    if (entry.period >= 0)
        return periodRow(m_periods.at(entry.period), entry.position, isAdmin);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("levelSection"));
    // The object name is the same for each heading, so the property is what identifies the level.
    header->setProperty("levelName", entry.level);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(new IconView(toolkit::Icon("school"), 22, AppTheme::primary()), 0, Qt::AlignVCenter);
    QLabel* name = styledLabel(entry.level, toolkit::TextStyle::TitleMedium, QStringLiteral("levelTitle"));
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::primary().name()));
    headerRow->addWidget(name, 0, Qt::AlignVCenter);
    auto* chip = new toolkit::Chip(QString::number(entry.lessons) + QStringLiteral(" jam"));
    chip->setObjectName(QStringLiteral("lessonCountChip"));
    chip->setCheckable(false);
    // The chip merely shows a number; without focus the keyboard does not stop at it.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setPaddingVertical(2);
    headerRow->addWidget(chip, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    return header;
}

// Draws one period with its title and times. Without `isAdmin` the row has no buttons, so it
// offers no way into `_showForm()` or `_delete()`.
QWidget* KurikulumPeriodSettingsScreen::periodRow(const PeriodSettingModel& period, int position, bool isAdmin)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("periodRow"));
    card->setProperty("periodId", period.id);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 10, 16, 10); // the card's own margin included
    row->setSpacing(12);
    // Breaks are marked in orange, lessons in the primary colour.
    const QColor tone = period.isBreak ? material::kOrange600 : AppTheme::primary();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("periodBar"));
    // The width is fixed but the height is just a minimum, so the bar can grow with the row.
    bar->setFixedWidth(4);
    bar->setMinimumHeight(36);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(tone.name()));
    row->addWidget(bar);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title =
        styledLabel(periodTitle(period, position), toolkit::TextStyle::TitleSmall, QStringLiteral("periodTitle"));
    if (period.isBreak)
        title->setStyleSheet(QStringLiteral("color: %1;").arg(material::kOrange600.name()));
    texts->addWidget(title);
    QLabel* times = styledLabel(period.startTimeShort() + QStringLiteral(" - ") + period.endTimeShort(),
                                toolkit::TextStyle::BodyMedium, QStringLiteral("periodTimes"));
    toolkit::setSecondaryText(times);
    texts->addWidget(times);
    row->addLayout(texts, 1);

    if (isAdmin) {
        auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editPeriodButton"));
        // The lambda keeps its own copy of the period. `period` refers into `m_periods`, which the
        // next load replaces, so a captured reference could dangle.
        connect(edit, &QToolButton::clicked, this, [this, period] { toolkit::fireAndForget(_showForm(period)); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deletePeriodButton"));
        // Style sheets write the `::` of a namespace as `--`. Naming the class limits the colour
        // to the button, where a bare rule would also reach its child widgets and tooltip.
        remove->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(AppTheme::error().name()));
        connect(remove, &QToolButton::clicked, this, [this, period] { toolkit::fireAndForget(_delete(period)); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return card;
}
