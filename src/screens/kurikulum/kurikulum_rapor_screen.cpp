/*
 * Manages report card configurations: a list of cards with filters, the form teachers' progress
 * and the outputs of a class. _load() reads configurations, classes and progress, then sets the
 * members together; render() rebuilds the list from them and the three filters, so a change of
 * state shows only after a render(). Locking, resetting and deleting ask first, write, then
 * reload. The outputs run through _runBusy(), share its busy state and take their cards from
 * _buildAll(). A coroutine that needs the screen after a wait checks a QPointer to it, as the
 * screen may have closed.
 */
#include "screens/kurikulum/kurikulum_rapor_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "screens/kurikulum/rapor_config_editor.h"
#include "screens/shared/rapor_screen_parts.h"
#include "screens/shared/widgets/rapor_class_outputs.h"
#include "services/rapor_pdf_page.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/even_row.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/tone.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

// One part of a student's report that the form teacher fills in: the key under which RaporProgress
// counts it and the label on its chip.
struct Aspect {
    const char* key;
    const char* label;
};
// The order matters: RaporProgress::of() pairs these entries by index with its own list of five
// results. A new aspect needs a place in both, and in the loop's bound.
const Aspect kAspects[] = {
    {"nilai", "Nilai"}, {"absen", "Absen"}, {"aktivitas", "Aktivitas"}, {"sikap", "Sikap"}, {"catatan", "Catatan"}};

// Semester 1 is "Ganjil"; every other number reads as "Genap".
QString termName(int semester) { return semester == 1 ? QStringLiteral("Ganjil") : QStringLiteral("Genap"); }

// Grades 7 to 12 are written in Roman numerals by their distance from 7: grade 7 takes index 0,
// "VII", and grade 12 takes index 5, "XII". A grade outside that range would miss the list, so it
// is written in digits, 6 as "6".
QString gradeName(int grade)
{
    static const QStringList romans{"VII", "VIII", "IX", "X", "XI", "XII"};
    return grade >= 7 && grade <= 12 ? romans.at(grade - 7) : QString::number(grade);
}

// A configuration without a class name still gets a full title, as in "Kelas • Ganjil •
// 2024/2025". The cards and the lock question share this text.
QString configTitle(const RaporConfig& c)
{
    return c.className.value_or(QStringLiteral("Kelas")) + QStringLiteral(" • ") + termName(c.semester)
           + QStringLiteral(" • ") + c.academicYear;
}

toolkit::Button* cardButton(toolkit::Button::Kind kind, toolkit::Icon icon, const QString& text, const QString& name)
{
    auto* button = new toolkit::Button(kind, icon, text);
    button->setObjectName(name);
    return button;
}

} // namespace

// Counts, student by student, which aspects are filled in and how many students are complete. It
// works only on the lists given and reads nothing itself, so the result is as fresh as the roster
// and extras handed in.
RaporProgress RaporProgress::of(const RaporConfig& config, const QList<StudentModel>& roster,
                                const QMap<QString, RaporExtra>& extras)
{
    // An empty class returns here, before the division by the roster's size further down. Its
    // aspekDone then has no keys at all, which is why _progressRow() reads the map with a default
    // of 0.
    RaporProgress progress;
    if (roster.isEmpty())
        return progress;
    // Only the subjects graded by hand are asked of the form teacher, so the other rows can't hold
    // a student back.
    QList<QString> manualKeys;
    for (const RaporSubjectRow& row : config.subjects)
        if (row.isManual())
            manualKeys << row.key;
    // Each aspect starts with an entry of 0, so one that no student has filled in is still found
    // in the map.
    for (const Aspect& a : kAspects)
        progress.aspekDone.insert(QString::fromLatin1(a.key), 0);
    for (const StudentModel& student : roster) {
        // A student for whom nothing was saved has no entry. The pointer is then null, and each
        // test below checks it before use; such a student passes only the tests that ask for
        // nothing.
        const auto found = extras.constFind(student.id);
        const RaporExtra* e = found == extras.cend() ? nullptr : &found.value();
        // Every manual subject needs a key in extraScores; the presence of the key counts, not its
        // value. With two manual subjects and one score the aspect is open, and with no manual
        // subject it is met even without saved extras.
        const bool nilai =
            manualKeys.isEmpty() || (e && std::all_of(manualKeys.cbegin(), manualKeys.cend(), [&](const QString& key) {
                                         return e->extraScores.contains(key);
                                     }));
        // All three manual attendance values have to be there; one or two of them leave the aspect
        // open.
        const bool absen = e && e->sakitManual && e->izinManual && e->alpaManual;
        // A configuration without activities asks for none, so the aspect starts out as met.
        // Otherwise each configured activity needs an entry with the same name and a grade that
        // isn't blank.
        bool aktivitas = config.activities.isEmpty();
        if (!aktivitas && e) {
            aktivitas = std::all_of(config.activities.cbegin(), config.activities.cend(), [&](const RaporActivity& a) {
                // The entries are matched by the activity's arab text. If that text is changed in
                // the configuration, entries saved under the former name no longer count here.
                return std::any_of(e->activities.cbegin(), e->activities.cend(), [&](const QMap<QString, QString>& m) {
                    return m.value(QStringLiteral("name")) == a.arab
                           && !m.value(QStringLiteral("nilai")).trimmed().isEmpty();
                });
            });
        }
        const bool sikap = e && e->sikap1 && e->sikap2 && e->sikap3;
        // A note of spaces alone counts as empty, as does an activity's grade.
        const bool catatan = e && e->catatan && !e->catatan->trimmed().isEmpty();
        // The decision is asked for in semester 2 only. It has no chip of its own, but without it
        // a student of that semester isn't complete.
        const bool keputusan = config.semester != 2 || (e && e->keputusan && !e->keputusan->isEmpty());
        // Same order as kAspects, since the loop below takes the key from there by this index.
        const bool states[] = {nilai, absen, aktivitas, sikap, catatan};
        for (int i = 0; i < 5; ++i)
            if (states[i])
                ++progress.aspekDone[QString::fromLatin1(kAspects[i].key)];
        // The activities are left out of this condition: they are counted on their own chip only.
        // With 20 of 20 students complete, that chip can therefore still show fewer than 20.
        if (nilai && absen && sikap && catatan && keputusan)
            ++progress.done;
    }
    progress.total = int(roster.size());
    // The unrounded share in percent: 3 complete students of 4 give 75.0. The total can't be 0
    // here, as an empty roster has returned above.
    progress.pct = double(progress.done) / double(progress.total) * 100.0;
    return progress;
}

// ---- Building ------------------------------------------------------------------------------------

KurikulumRaporScreen::KurikulumRaporScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_excelService(supabase::SupabaseClient::instance())
{
    setObjectName(QStringLiteral("kurikulumRaporScreen"));
    // The frame comes first, as the actions and the load cycle below are added to it.
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Rapor Arab"), .refreshName = QString()});
    // The button is kept because it belongs to the bar and outlives each redraw of the list;
    // render() switches it off and on by hand.
    m_top3Button = m_frame->addAction(toolkit::Icon("emoji_events"), QStringLiteral("Top 3 Nilai"),
                                      QStringLiteral("top3Button"), [this] { toolkit::fireAndForget(_showTop3()); });
    m_frame->addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Buat Konfigurasi"),
                                       QStringLiteral("createConfigButton"),
                                       [this] { toolkit::fireAndForget(_openEditor()); });

    // The empty view and the list are built before the load cycle, which is given both, with
    // m_page to be set, and switches between them.
    m_emptyView = _empty();
    // m_loads isn't set yet at this point. The lambda reads it through the screen when the list is
    // pulled down, which can't happen before the constructor has ended.
    auto* scroll = new RefreshableScrollArea([this] { m_loads->reload(); });
    scroll->setObjectName(QStringLiteral("configList"));
    m_listView = new QWidget;
    m_listColumn = new QVBoxLayout(m_listView);
    m_listColumn->setContentsMargins(12, 12, 12, 96);
    m_listColumn->setSpacing(10);
    scroll->setWidget(m_listView);
    m_loads = raporPageLoads(
        *m_frame, this, &m_page, m_emptyView, scroll, [this] { return _load(); }, [this] { render(); });
}

KurikulumRaporScreen::~KurikulumRaporScreen() = default;

bool KurikulumRaporScreen::isLoading() const { return m_loads->isPending(); }

// Shown instead of the list when no configuration exists. It offers the same editor as the
// floating button, and as it is built once it holds nothing that depends on loaded data.
QWidget* KurikulumRaporScreen::_empty()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("menu_book"), 72, material::kGrey500), 0, Qt::AlignHCenter);
    auto* text = styledLabel(QStringLiteral("Belum ada konfigurasi rapor"), toolkit::TextStyle::TitleMedium,
                             QStringLiteral("emptyText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    auto* create = cardButton(toolkit::Button::Kind::Filled, toolkit::Icon("add"), QStringLiteral("Buat Konfigurasi"),
                              QStringLiteral("emptyCreateButton"));
    connect(create, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_openEditor()); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// ---- Loading ---------------------------------------------------------------------------------------

namespace {

// The first read, then every configuration's progress.
struct CoordinatorRaporRead {
    // The configurations and classes as first read; _load() moves both out of here into the
    // screen's members.
    RaporConfigsRead lists;
    QHash<QString, RaporProgress> progress;
};

// Every configuration's progress, read at once.
QCoro::Task<QHash<QString, RaporProgress>> readRaporProgress(RaporService service, QList<RaporConfig> configs)
{
    // Both arguments are taken by value: the coroutine goes on after the loop has moved to the
    // next configuration, so it needs copies of its own.
    auto one = [](RaporService service, RaporConfig config) -> QCoro::Task<RaporProgress> {
        // The failure is caught within each task, so that one unreadable class doesn't end the
        // wait for all the others and with it the whole load.
        try {
            const RaporClassRoster read = co_await loadRaporRoster(service, config);
            co_return RaporProgress::of(config, read.roster, read.extras);
        } catch (const std::exception&) {
            co_return RaporProgress{}; // one configuration's failure shows 0/0, no notice
        }
    };
    std::vector<QCoro::Task<RaporProgress>> tasks;
    for (const RaporConfig& c : configs)
        tasks.push_back(one(service, c));
    // The results come in the order of the tasks, which is that of the configurations, so the loop
    // below can pair the two lists by index.
    const std::vector<RaporProgress> results = co_await toolkit::whenAll(std::move(tasks));
    QHash<QString, RaporProgress> byId;
    for (int i = 0; i < configs.size(); ++i)
        byId.insert(configs.at(i).id, results.at(std::size_t(i)));
    co_return byId;
}

QCoro::Task<CoordinatorRaporRead> readCoordinatorRapor(RaporService service)
{
    // The progress needs the configurations, so this read comes second and can't run beside the
    // first. A failure of the first one isn't caught here and ends the load.
    CoordinatorRaporRead read{co_await readRaporConfigs(service), {}};
    read.progress = co_await readRaporProgress(service, read.lists.configs);
    co_return read;
}

} // namespace

// Runs one load and then takes over its result in one go. Nothing of the screen is changed before
// the read has come back, so until then the list goes on with the former data.
QCoro::Task<> KurikulumRaporScreen::_load()
{
    std::optional<CoordinatorRaporRead> read = co_await m_loads->read(readCoordinatorRapor(m_service));
    // Without a result the members, the filters and the drawing stay as they were.
    if (!read)
        co_return;
    // Set by the first read that arrives and not cleared here again. It lets render() tell "no
    // configurations exist" from "nothing has been read yet", both of which leave m_configs empty.
    m_configsRead = true;
    m_configs = std::move(read->lists.configs);
    m_classes = std::move(read->lists.classes);
    m_progress = std::move(read->progress);
    // A filter whose value is gone after the reload is dropped. Kept, it would hide every card
    // while its drop-down had no entry to select, for instance after the last configuration of the
    // chosen year was deleted. These checks need the new lists, so they follow the assignments
    // above.
    if (m_filterYear && !years().contains(*m_filterYear))
        m_filterYear.reset();
    // Checked against the classes rather than the configurations, because the class drop-down
    // lists every class, also one without a configuration.
    if (m_filterClassId && std::none_of(m_classes.cbegin(), m_classes.cend(), [&](const ClassModel& c) {
            return c.id == *m_filterClassId;
        }))
        m_filterClassId.reset();
    if (m_filterGrade && !grades().contains(*m_filterGrade))
        m_filterGrade.reset();
    render();
}

// Each school year once, sorted as text from high to low, so "2024/2025" stands before "2023/2024"
// and the latest is at the top.
QStringList KurikulumRaporScreen::years() const
{
    QStringList years;
    for (const RaporConfig& c : m_configs)
        if (!years.contains(c.academicYear))
            years << c.academicYear;
    std::sort(years.begin(), years.end(), std::greater<QString>());
    return years;
}

// The configuration's own grade wins; without one, its class is looked up in m_classes. The result
// stays empty when the class isn't in the list or has no grade either.
std::optional<int> KurikulumRaporScreen::gradeOf(const RaporConfig& config) const
{
    if (config.grade)
        return config.grade;
    for (const ClassModel& c : m_classes)
        if (c.id == config.classId)
            return c.grade;
    return std::nullopt;
}

// Only grades that occur in a configuration are offered. A configuration with no known grade adds
// no entry and is reached through "Semua".
QList<int> KurikulumRaporScreen::grades() const
{
    QList<int> grades;
    for (const RaporConfig& c : m_configs)
        if (const std::optional<int> g = gradeOf(c); g && !grades.contains(*g))
            grades << *g;
    std::sort(grades.begin(), grades.end());
    return grades;
}

// An unset filter lets everything through, and those that are set must all match. A configuration
// with no known grade never matches a chosen grade, since an empty optional is not equal to a
// filled one. The order of m_configs is kept.
QList<RaporConfig> KurikulumRaporScreen::_filtered() const
{
    QList<RaporConfig> kept;
    for (const RaporConfig& c : m_configs)
        if ((!m_filterYear || *m_filterYear == c.academicYear) && (!m_filterClassId || *m_filterClassId == c.classId)
            && (!m_filterGrade || m_filterGrade == gradeOf(c)))
            kept << c;
    return kept;
}

void KurikulumRaporScreen::_resetFilter()
{
    m_filterYear.reset();
    m_filterClassId.reset();
    m_filterGrade.reset();
    render();
}

// ---- Drawing ---------------------------------------------------------------------------------------

void KurikulumRaporScreen::render()
{
    // Runs before the early return below, so the button follows the busy state also while the list
    // is empty.
    m_top3Button->setEnabled(!m_busy.isBusy());
    // Before a first read the loading state or its failure stays; while a reload runs, its progress.
    if (m_configsRead && !m_loads->isLoading())
        m_page->showContentOr(!m_configs.isEmpty());
    // With no configurations the list isn't the page shown, so there is nothing to rebuild.
    if (m_configs.isEmpty())
        return;
    clearLayoutLater(m_listColumn); // gone at once, deleted once the event that drew it is over
    m_listColumn->addWidget(_filterBar());
    // The filter bar is drawn above in any case. If the filters leave nothing, it stays in reach
    // for another choice, with a line in place of the cards.
    const QList<RaporConfig> shown = _filtered();
    if (shown.isEmpty()) {
        QLabel* none = styledLabel(QStringLiteral("Tidak ada konfigurasi sesuai filter"),
                                   toolkit::TextStyle::BodyMedium, QStringLiteral("noMatchText"));
        toolkit::setSecondaryText(none);
        m_listColumn->addWidget(none, 0, Qt::AlignHCenter);
    }
    for (const RaporConfig& c : shown)
        m_listColumn->addWidget(_configCard(c));
    m_listColumn->addStretch(1);
}

// Built anew at each render, so that the choices follow the loaded data and the reset button is
// there only while a filter is set. Each drop-down has to be set back to the stored filter, as it
// keeps nothing from the one it replaces.
QWidget* KurikulumRaporScreen::_filterBar()
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("filterBar"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 12);
    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("filter_list"), 18, material::kGrey600));
    head->addWidget(styledLabel(QStringLiteral("Filter"), toolkit::TextStyle::TitleSmall), 1);
    if (m_filterYear || m_filterClassId || m_filterGrade) {
        auto* reset = new toolkit::TextButton(QStringLiteral("Atur ulang"));
        reset->setObjectName(QStringLiteral("resetFilterButton"));
        // The reset redraws the list and thereby removes this very button, so it waits until the
        // click has been dealt with. With the screen as context, the call is dropped if the screen
        // goes first.
        connect(reset, &QPushButton::clicked, this,
                [this] { QTimer::singleShot(0, this, [this] { _resetFilter(); }); });
        head->addWidget(reset);
    }
    column->addLayout(head);

    // Side by side, or one under the other on a phone's width, where three would not fit.
    auto* row = new toolkit::EvenRow(nullptr, 8);
    auto* year = new toolkit::DropDown(QStringLiteral("Tahun"));
    year->setObjectName(QStringLiteral("yearFilter"));
    // "Semua" carries an empty text as its data and stands at index 0. The handler below turns
    // that empty text back into "no filter", and index 0 is selected when no filter is set.
    year->addItem(QStringLiteral("Semua"), QString());
    for (const QString& y : years())
        year->addItem(y, y);
    year->setCurrentIndex(m_filterYear ? year->findData(*m_filterYear) : 0);
    connect(year, &toolkit::DropDown::activated, this, [this, year](int) {
        const QString y = year->currentData().toString();
        m_filterYear = y.isEmpty() ? std::nullopt : std::optional<QString>(y);
        // The filter is set at once but drawn later: render() replaces this drop-down, which is
        // still sending its signal.
        QTimer::singleShot(0, this, [this] { render(); });
    });
    row->addWidget(year);

    // A sorted copy, so that m_classes keeps the order it was read in. Classes go by grade and
    // then by name; one without a grade counts as 999 and comes last.
    QList<ClassModel> sorted = m_classes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(999), gb = b.grade.value_or(999);
        return ga != gb ? ga < gb : a.name < b.name;
    });
    auto* klass = new toolkit::DropDown(QStringLiteral("Kelas"));
    klass->setObjectName(QStringLiteral("classFilter"));
    klass->addItem(QStringLiteral("Semua"), QString());
    for (const ClassModel& c : sorted)
        klass->addItem(c.name, c.id);
    klass->setCurrentIndex(m_filterClassId ? klass->findData(*m_filterClassId) : 0);
    connect(klass, &toolkit::DropDown::activated, this, [this, klass](int) {
        const QString id = klass->currentData().toString();
        m_filterClassId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        QTimer::singleShot(0, this, [this] { render(); });
    });
    row->addWidget(klass);

    auto* grade = new toolkit::DropDown(QStringLiteral("Jenjang"));
    grade->setObjectName(QStringLiteral("gradeFilter"));
    // The data is a number here, so -1 stands for "no filter" where the other two drop-downs use
    // an empty text.
    grade->addItem(QStringLiteral("Semua"), -1);
    for (int g : grades())
        grade->addItem(gradeName(g), g);
    grade->setCurrentIndex(m_filterGrade ? grade->findData(*m_filterGrade) : 0);
    connect(grade, &toolkit::DropDown::activated, this, [this, grade](int) {
        const int g = grade->currentData().toInt();
        m_filterGrade = g < 0 ? std::nullopt : std::optional<int>(g);
        QTimer::singleShot(0, this, [this] { render(); });
    });
    row->addWidget(grade);
    column->addLayout(row);
    return card;
}

// Builds one card with its own copy of the configuration. The handlers act on the values as drawn,
// not on later ones, and a reload replaces the card together with its handlers.
QWidget* KurikulumRaporScreen::_configCard(const RaporConfig& config)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("configCard"));
    card->setProperty("configId", config.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 8, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->addWidget(new IconView(toolkit::Icon("menu_book"), 20, AppTheme::scheme().primary));
    QLabel* title = styledLabel(configTitle(config), toolkit::TextStyle::TitleSmall, QStringLiteral("configTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    head->addWidget(title, 1);
    if (config.isLocked) {
        auto* lock = new IconView(toolkit::Icon("lock"), 18, material::kGreen700);
        lock->setObjectName(QStringLiteral("lockIcon"));
        head->addWidget(lock);
    }
    auto* menu = new toolkit::IconButton(toolkit::Icon("more_vert"), QStringLiteral("Menu"));
    menu->setObjectName(QStringLiteral("configMenuButton"));
    // The coroutine lambda captures nothing and is given its values as arguments. Captures live in
    // the lambda object, which is gone when this handler returns, while arguments are copied into
    // the coroutine and last through its waits.
    connect(menu, &QToolButton::clicked, this, [this, menu, config] {
        QPointer<KurikulumRaporScreen> self(this);
        toolkit::fireAndForget(
            [](QPointer<KurikulumRaporScreen> self, QPointer<QWidget> anchor, RaporConfig config) -> QCoro::Task<> {
                auto* popup = new toolkit::PopupMenu(self);
                popup->setObjectName(QStringLiteral("configMenu"));
                popup->addItem(QStringLiteral("Edit"), toolkit::Icon("edit"));
                popup->addItem(QStringLiteral("Hapus"), toolkit::Icon("delete"));
                // The popup is a child of the screen, so closing the screen while the menu is open
                // deletes it as well; the guard prevents a second deletion.
                QPointer<toolkit::PopupMenu> guard(popup);
                const int chosen = co_await popup->open(anchor);
                if (guard)
                    guard->deleteLater();
                if (!self)
                    co_return;
                // The numbers follow the order in which the items were added: 0 is "Edit", 1 is
                // "Hapus". Any other answer does nothing.
                if (chosen == 0)
                    co_await self->_openEditor(config);
                else if (chosen == 1)
                    co_await self->_delete(config);
            }(self, menu, config));
    });
    head->addWidget(menu);
    column->addLayout(head);
    column->addWidget(new toolkit::Divider);

    // Adds one line of icon and text to the card's column; the lines appear in the order of the
    // calls.
    auto info = [&](toolkit::Icon icon, const QString& text, const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new IconView(icon, 16, material::kGrey600));
        QLabel* label = styledLabel(text, toolkit::TextStyle::BodySmall, name);
        toolkit::setSecondaryText(label);
        // A long profile name goes on over a second line on a phone's width, not past the card.
        label->setWordWrap(true);
        row->addWidget(label, 1);
        column->addLayout(row);
    };
    info(toolkit::Icon("list"), QStringLiteral("%1 mapel").arg(config.subjects.size()), QStringLiteral("subjectCount"));
    info(toolkit::Icon("badge"),
         QStringLiteral("Profil: ") + config.profileName.value_or(QStringLiteral("Tanpa profil")),
         QStringLiteral("profileLine"));
    if (config.isLocked)
        info(toolkit::Icon("lock"), QStringLiteral("Terkunci — wali kelas tidak bisa mengubah"),
             QStringLiteral("lockedLine"));
    column->addWidget(_progressRow(config));

    auto* buttons = new toolkit::FlowLayout;
    // Makes a click handler out of one of the output methods. Each handler gets its own copy of
    // the configuration, because the reference passed to this method need not outlive it.
    const auto run = [this, config](QCoro::Task<> (KurikulumRaporScreen::*action)(RaporConfig)) {
        return [this, config, action] { toolkit::fireAndForget((this->*action)(config)); };
    };
    addRaporClassActions(
        buttons,
        {{"PDF", toolkit::Icon("picture_as_pdf"), "pdfButton", run(&KurikulumRaporScreen::_exportPdf)},
         {"Excel", toolkit::Icon("table_view"), "excelButton", run(&KurikulumRaporScreen::_exportExcel)},
         {"Legger", toolkit::Icon("table_chart"), "leggerButton", run(&KurikulumRaporScreen::_exportLegger)},
         {"Peringkat", toolkit::Icon("leaderboard"), "rankingButton", run(&KurikulumRaporScreen::_showRanking)}},
        !m_busy.isBusy());
    auto* lock = cardButton(
        toolkit::Button::Kind::Outlined, config.isLocked ? toolkit::Icon("lock_open") : toolkit::Icon("lock"),
        config.isLocked ? QStringLiteral("Buka") : QStringLiteral("Kunci"), QStringLiteral("lockButton"));
    // The enabled state is fixed when the card is drawn, here and for the other buttons, so a
    // change of m_busy shows only after the next render().
    lock->setEnabled(!m_busy.isBusy());
    connect(lock, &QPushButton::clicked, this, [this, config] { toolkit::fireAndForget(_toggleLock(config)); });
    buttons->addWidget(lock);
    auto* reset = cardButton(toolkit::Button::Kind::Outlined, toolkit::Icon("restart_alt"),
                             QStringLiteral("Reset Nilai"), QStringLiteral("resetButton"));
    toolkit::setTone(reset, toolkit::Tone::Danger);
    reset->setEnabled(!m_busy.isBusy());
    connect(reset, &QPushButton::clicked, this, [this, config] { toolkit::fireAndForget(_resetExtras(config)); });
    buttons->addWidget(reset);
    column->addLayout(buttons);
    return card;
}

// Draws what RaporProgress::of() counted. A configuration that isn't in the map gets a default
// progress, just like one whose read failed.
QWidget* KurikulumRaporScreen::_progressRow(const RaporConfig& config)
{
    const RaporProgress p = m_progress.value(config.id);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("progressRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    // The percentage is rounded for the text only: 29 of 30 students are 96.67 percent and read as
    // 97%.
    column->addWidget(styledLabel(
        QStringLiteral("Progress wali kelas: %1/%2 siswa lengkap (%3%)").arg(p.done).arg(p.total).arg(qRound(p.pct)),
        toolkit::TextStyle::BodySmall, QStringLiteral("progressLine")));
    auto* bar = new toolkit::LinearProgress;
    bar->setObjectName(QStringLiteral("progressBar"));
    // The bar runs from 0 to 1, not to 100: 3 of 4 students set it to 0.75. An empty class sets 0
    // without dividing.
    bar->setValue(p.total > 0 ? std::clamp(double(p.done) / double(p.total), 0.0, 1.0) : 0.0);
    // Done, half way, behind: the theme's colours of those tones.
    toolkit::setTone(bar, p.pct >= 100  ? toolkit::Tone::Success
                          : p.pct >= 50 ? toolkit::Tone::Warning
                                        : toolkit::Tone::Danger);
    column->addWidget(bar);
    auto* chips = new toolkit::FlowLayout;
    for (const Aspect& a : kAspects) {
        const int count = p.aspekDone.value(QString::fromLatin1(a.key), 0);
        // Without students 0 equals 0, so a total of at least 1 is required; otherwise an empty
        // class would show all its chips as complete.
        const bool complete = p.total >= 1 && count == p.total;
        auto* chip = new QWidget;
        chip->setObjectName(QStringLiteral("aspectChip"));
        // The property tells the chip's state without reading its colours or its text.
        chip->setProperty("complete", complete);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(complete ? QStringLiteral("QWidget#aspectChip { background: %1; border: 1px solid %2; "
                                                      "border-radius: 8px; }")
                                           .arg(material::kGreen50.name(), material::kGreen500.name())
                                     : QStringLiteral("QWidget#aspectChip { background: %1; border-radius: 8px; }")
                                           .arg(material::kGrey200.name()));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(6, 2, 8, 2);
        row->setSpacing(4);
        row->addWidget(new IconView(complete ? toolkit::Icon("check_circle") : toolkit::Icon("radio_button_unchecked"),
                                    14, complete ? material::kGreen700 : material::kGrey600));
        row->addWidget(styledLabel(QString::fromLatin1(a.label) + QStringLiteral(" %1/%2").arg(count).arg(p.total),
                                   toolkit::TextStyle::LabelSmall, QStringLiteral("aspectText"),
                                   complete ? material::kGreen900 : material::kGrey600));
        chips->addWidget(chip);
    }
    column->addLayout(chips);
    return box;
}

// ---- Changes by the user ---------------------------------------------------------------------------

QCoro::Task<> KurikulumRaporScreen::_openEditor(std::optional<RaporConfig> existing)
{
    QPointer<KurikulumRaporScreen> self(this);
    toolkit::Navigator* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        co_return;
    const QVariant result = co_await navigator->push(new RaporConfigEditor(existing),
                                                     toolkit::RouteSettings{QStringLiteral("rapor-config-editor"), {}});
    // Only a saved configuration comes back as a RaporConfig. Leaving the editor without one gives
    // some other value, and then there is neither a notice nor a reload.
    if (!self || !result.canConvert<RaporConfig>())
        co_return;
    SnackBarHelper::success(this, QStringLiteral("Konfigurasi tersimpan"));
    m_loads->reload();
}

// Asks and then turns the lock to the opposite of what the card showed when it was drawn.
QCoro::Task<> KurikulumRaporScreen::_toggleLock(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    const bool lock = !config.isLocked;
    const bool confirmed = co_await toolkit::confirm(
        this, {.title = lock ? QStringLiteral("Kunci Rapor") : QStringLiteral("Buka Kunci Rapor"),
               .message = configTitle(config) + QStringLiteral("\n\n")
                          + (lock ? QStringLiteral("Wali kelas tidak bisa mengubah isian.")
                                  : QStringLiteral("Wali kelas bisa mengubah isian kembali.")),
               .confirmText = lock ? QStringLiteral("Kunci") : QStringLiteral("Buka")});
    if (!confirmed || !self)
        co_return;
    // A local copy, so that the write doesn't depend on the screen's own service while it runs.
    RaporService service = m_service;
    // The lock alone: the rest of the row may have changed since this screen loaded it.
    co_await writeAndReload(service.setLocked(config.id, lock),
                            lock ? QStringLiteral("Rapor dikunci") : QStringLiteral("Rapor dibuka"));
}

// The shared end of the writes for locking and deleting: waits for the write, then gives the
// success text and the reload to writeFlow(). The task has started by the time it is passed in, as
// QCoro tasks run from the call on, so a caller must have its confirmation first.
QCoro::Task<> KurikulumRaporScreen::writeAndReload(QCoro::Task<> write, QString done)
{
    co_await writeFlow(this, {.success = done, .then = [this] { m_loads->reload(); }},
                       [&]() -> QCoro::Task<> { co_await std::move(write); });
}

// Clears the entries of a whole class after a question that lists what goes. Unlike the lock and
// the deletion it runs through _runBusy(), so the card buttons are off meanwhile.
QCoro::Task<> KurikulumRaporScreen::_resetExtras(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    const QString message =
        QStringLiteral("Reset seluruh isian rapor untuk ") + config.className.value_or(QStringLiteral("kelas ini"))
        + QStringLiteral(" (") + termName(config.semester) + QStringLiteral(" • ") + config.academicYear
        + QStringLiteral(")?\n\nYang akan dihapus:\n• Nilai mapel manual\n• Sikap/Karakter\n• Aktivitas\n• Catatan\n"
                         "• Keputusan naik/lulus\n• Absensi manual\n\nNilai dari sistem (rapor otomatis) tidak "
                         "dihapus. Tindakan ini tidak bisa dibatalkan.");
    const bool confirmed = co_await toolkit::confirm(this, {.title = QStringLiteral("Reset Nilai Rapor Kelas"),
                                                            .message = message,
                                                            .confirmText = QStringLiteral("Reset"),
                                                            .destructive = true});
    if (!confirmed || !self)
        co_return;
    // Set only once the reset has got through; a failure on the way leaves it false and no success
    // is announced. Capturing it by reference works because this coroutine waits until the action
    // has ended.
    bool done = false;
    RaporService service = m_service;
    co_await _runBusy(QStringLiteral("Mereset nilai rapor..."), [service, id = config.id, &done]() -> QCoro::Task<> {
        // Captured values are const within the lambda, so the call is made on a copy that the
        // coroutine itself holds.
        RaporService s = service;
        co_await s.resetExtrasByConfig(id);
        done = true;
    });
    if (!self || !done)
        co_return;
    SnackBarHelper::success(this, QStringLiteral("Nilai rapor kelas berhasil direset"));
    m_loads->reload();
}

// The question warns that the students' entries go too, so it is marked as destructive. The card
// leaves the list with the reload after the write, not before.
QCoro::Task<> KurikulumRaporScreen::_delete(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    const bool confirmed = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Hapus Konfigurasi"),
               .message = QStringLiteral("Hapus rapor ") + config.className.value_or(QString()) + QLatin1Char(' ')
                          + termName(config.semester) + QLatin1Char(' ') + config.academicYear
                          + QStringLiteral("?\nSemua isian siswa ikut terhapus."),
               .confirmText = QStringLiteral("Hapus"),
               .destructive = true});
    if (!confirmed || !self)
        co_return;
    RaporService service = m_service;
    co_await writeAndReload(service.deleteConfig(config.id), QStringLiteral("Konfigurasi dihapus"));
}

// The one way into m_busy for the long actions. render() is handed along because the buttons take
// their state only when drawn; without it they would not follow the start and end of the work.
QCoro::Task<> KurikulumRaporScreen::_runBusy(QString text, std::function<QCoro::Task<>()> action)
{
    co_await m_busy.run(this, std::move(text), std::move(action), [this] { render(); });
}

// ---- Class outputs ---------------------------------------------------------------------------------

QCoro::Task<QList<RaporData>> KurikulumRaporScreen::_buildAll(RaporConfig config)
{
    // Everything of the screen is read before the first wait: the screen may close meanwhile.
    RaporService service = m_service;
    // The form teacher's name is looked up in the loaded classes and stays empty if the class
    // isn't there or has no teacher.
    QString wali;
    for (const ClassModel& c : m_classes)
        if (c.id == config.classId)
            wali = c.waliKelasName.value_or(QString());
    const RaporClassRoster read = co_await loadRaporRoster(service, config);
    // A class without students throws instead of giving an empty list, so no caller goes on to
    // make an output without cards.
    if (read.roster.isEmpty())
        throw AppException(QStringLiteral("Kelas tidak memiliki siswa"));
    // One read of each graded line's grades for the whole class; the cards equal buildRapor's.
    co_return co_await service.buildRoster(read.extras, config, read.roster, wali);
}

// Has no need of a screen, so _showRanking() may call it before it checks whether the screen is
// still there.
QList<RaporData> KurikulumRaporScreen::ranked(QList<RaporData> cards) { return raporRankingOrder(std::move(cards)); }

QString KurikulumRaporScreen::outputFileName(const QString& prefix, const RaporConfig& config)
{
    return raporClassFileName(prefix, config);
}

// Builds the cards of the class, ranks them and shows the table in a dialog. The dialog is awaited
// inside the busy action, so the busy state lasts until it is closed.
QCoro::Task<> KurikulumRaporScreen::_showRanking(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    co_await _runBusy(QStringLiteral("Menghitung peringkat..."), [self, config]() -> QCoro::Task<> {
        const QList<RaporData> cards = ranked(co_await self->_buildAll(config));
        if (!self)
            co_return;
        co_await toolkit::showDialog(
            self, raporResultDialog(QStringLiteral("Peringkat Rapor — ") + config.className.value_or(QString()),
                                    raporRankingTable(cards, QStringLiteral("Belum ada data.")),
                                    QStringLiteral("rankingDialog")));
    });
}

// The cards are taken unranked here, in the order _buildAll() gives them.
QCoro::Task<> KurikulumRaporScreen::_exportLegger(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    co_await _runBusy(QStringLiteral("Membuat PDF Legger..."), [self, config]() -> QCoro::Task<> {
        const QList<RaporData> cards = co_await self->_buildAll(config);
        if (self)
            co_await raporLeggerOutput(self.data(), cards, config);
    });
}

QCoro::Task<> KurikulumRaporScreen::_exportExcel(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    co_await _runBusy(QStringLiteral("Mengekspor Excel..."), [self, config]() -> QCoro::Task<> {
        const QList<RaporData> cards = co_await self->_buildAll(config);
        // The Excel service is a member of the screen, so it is reached only after the check that
        // the screen still exists.
        if (self)
            co_await raporExcelOutput(self.data(), self->m_excelService, cards, config);
    });
}

QCoro::Task<> KurikulumRaporScreen::_exportPdf(RaporConfig config)
{
    QPointer<KurikulumRaporScreen> self(this);
    co_await _runBusy(QStringLiteral("Membuat PDF Rapor Kelas..."), [self, config]() -> QCoro::Task<> {
        // Copied while the screen is known to be there; the reads below may go on after it has
        // closed.
        RaporService service = self->m_service;
        // The decisions are checked first, so that a refused class costs no logo and no assembly.
        if (config.semester == 2) {
            // This check reads the roster for itself and _buildAll() reads it again later, so the
            // cards rest on the entries as they are at that moment. Semester 1 has no decisions
            // and skips the check.
            const RaporClassRoster read = co_await loadRaporRoster(service, config);
            const QStringList missing = RaporService::missingKeputusan(config, read.extras, read.roster);
            if (!missing.isEmpty()) {
                if (self)
                    SnackBarHelper::error(self,
                                          QStringLiteral("Wajib keputusan (genap): %1 siswa belum dipilih wali kelas")
                                              .arg(missing.size()));
                // A single student without a decision stops the whole class. The notice needs the
                // screen, but the export ends here either way.
                co_return;
            }
        }
        if (!self)
            co_return;
        // The logo is optional: an empty result is passed on to the output as it is and doesn't
        // stop the export.
        const std::optional<QByteArray> logo = co_await service.getLogoBytes();
        if (!self)
            co_return;
        const QList<RaporData> cards = co_await self->_buildAll(config);
        if (self)
            co_await raporClassPdfOutput(self.data(), logo, cards, config);
    });
}

// Asks for a year and a semester, builds the cards of every matching configuration and shows the
// best three of each class. The filters of the list play no part: all loaded configurations are
// searched.
QCoro::Task<> KurikulumRaporScreen::_showTop3()
{
    QPointer<KurikulumRaporScreen> self(this);
    QStringList allYears;
    for (const RaporConfig& c : m_configs)
        if (!allYears.contains(c.academicYear))
            allYears << c.academicYear;
    std::sort(allYears.begin(), allYears.end(), std::greater<QString>());
    // Without a year the dialog would have nothing to choose from, so a warning takes its place.
    if (allYears.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Belum ada konfigurasi rapor"));
        co_return;
    }
    auto* ask = new QDialog;
    ask->setObjectName(QStringLiteral("top3Dialog"));
    auto* col = new QVBoxLayout(ask);
    col->addWidget(styledLabel(QStringLiteral("Top 3 Nilai Rapor"), toolkit::TextStyle::TitleLarge));
    auto* yearBox = new toolkit::DropDown(QStringLiteral("Tahun Ajaran"));
    yearBox->setObjectName(QStringLiteral("top3Year"));
    for (const QString& y : allYears)
        yearBox->addItem(y, y);
    col->addWidget(yearBox);
    auto* semesterBox = new toolkit::DropDown(QStringLiteral("Semester"));
    semesterBox->setObjectName(QStringLiteral("top3Semester"));
    semesterBox->addItem(QStringLiteral("Ganjil"), 1);
    semesterBox->addItem(QStringLiteral("Genap"), 2);
    col->addWidget(semesterBox);
    auto* answers = new QHBoxLayout;
    col->addLayout(answers);
    toolkit::addDialogAnswers(answers, ask, QStringLiteral("Batal"), QStringLiteral("Lihat"));
    QPointer<QDialog> askGuard(ask);
    QString year;
    int semester = 1;
    // The choice is copied out at the moment of acceptance, so no drop-down has to be read after
    // the dialog has closed. The references hold because this coroutine keeps both variables while
    // it waits.
    connect(ask, &QDialog::accepted, ask, [&year, &semester, yearBox, semesterBox] {
        year = yearBox->currentData().toString();
        semester = semesterBox->currentData().toInt();
    });
    const int answer = co_await toolkit::showDialog(this, ask);
    if (!self || answer != QDialog::Accepted)
        co_return;

    // Year and semester are captured by value, as the action is a coroutine with waits of its own.
    co_await _runBusy(QStringLiteral("Menghitung top 3..."), [self, year, semester]() -> QCoro::Task<> {
        QList<RaporConfig> chosen;
        for (const RaporConfig& c : self->m_configs)
            if (c.academicYear == year && c.semester == semester)
                chosen << c;
        QHash<QString, QList<RaporData>> byClass;
        // The classes are built one after the other, so the time taken grows with their number.
        // The screen is checked after each one, since self is used again for the next.
        for (const RaporConfig& c : chosen) {
            const QList<RaporData> cards = co_await self->_buildAll(c);
            if (!self)
                co_return;
            byClass[c.classId] << cards;
        }
        QList<RaporConfig> shown;
        // A class without cards gets no heading. If that leaves none, the dialog shows one line of
        // text instead.
        for (const RaporConfig& c : chosen)
            if (!byClass.value(c.classId).isEmpty())
                shown << c;
        // By grade, then by class name. Only the configuration's own grade is used here, not
        // gradeOf(); one without a grade counts as 0 and comes first.
        std::stable_sort(shown.begin(), shown.end(), [](const RaporConfig& a, const RaporConfig& b) {
            const int ga = a.grade.value_or(0), gb = b.grade.value_or(0);
            return ga != gb ? ga < gb : a.className.value_or(QString()) < b.className.value_or(QString());
        });
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        if (shown.isEmpty())
            column->addWidget(styledLabel(QStringLiteral("Belum ada data nilai."), toolkit::TextStyle::BodyMedium,
                                          QStringLiteral("noRankingText")));
        for (const RaporConfig& c : shown) {
            QLabel* name = styledLabel(c.className.value_or(QStringLiteral("Kelas")), toolkit::TextStyle::TitleSmall,
                                       QStringLiteral("top3Class"));
            name->setStyleSheet(QStringLiteral("font-weight: bold;"));
            column->addWidget(name);
            // Ranked first and cut to three afterwards; the other way round would rank whichever
            // three cards came first. mid() gives what there is when a class has fewer than three.
            column->addWidget(
                raporRankingTable(ranked(byClass.value(c.classId)).mid(0, 3), QStringLiteral("Belum ada data nilai.")));
        }
        column->addStretch(1);
        co_await toolkit::showDialog(self, raporResultDialog(QStringLiteral("Top 3 Nilai Per Kelas — ")
                                                                 + termName(semester) + QLatin1Char(' ') + year,
                                                             content, QStringLiteral("top3ResultDialog")));
    });
}
