/*
 * Draws a checklist of spending template items grouped by template, narrows it by level, class and
 * an applied search text, and writes the ticked items into the plan of a chosen budget. The load
 * fills the lists; filter, tick and busy changes set members and then call render, which rebuilds
 * the chips and the list from them. Ticks are item ids kept apart from the filters, so filtering
 * neither drops nor limits them. Each filter narrows the choices offered by the other and may
 * clear its value. Adding goes through a confirmation dialog to one service call, and the ticks
 * are emptied after it.
 */
#include "screens/kepala_madrasah/kepala_madrasah_bos_template_screen.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "screens/shared/bos_budget_parts.h"
#include "widgets/busy_write.h"
#include "widgets/elided_label.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// An item marked with this text passes whichever level or class is chosen. The match is exact, so
// "semua" in lower case would count as an ordinary value.
const QString kSemua = QStringLiteral("Semua");

// The level rule: an item of the level, of "Semua", or without a level passes.
bool levelPasses(const BosTemplateItemModel& item, const std::optional<QString>& level)
{
    // The order matters: the tests for a missing filter and a missing level come before the
    // dereferences. With level "A", items of "A", "Semua" and no level pass, and an item of "B"
    // does not.
    return !level || !item.jenjang || item.jenjang->isEmpty() || *item.jenjang == *level || *item.jenjang == kSemua;
}

// The class rule on the whole class text: "7,8,9" is not class 7.
bool classPasses(const BosTemplateItemModel& item, const std::optional<QString>& kelas)
{
    // With class "7" chosen, an item of "7,8,9" is hidden. It shows when no class is chosen or
    // when the whole text "7,8,9" is.
    return !kelas || !item.kelas || item.kelas->isEmpty() || *item.kelas == *kelas || *item.kelas == kSemua;
}

// The distinct non-empty texts of `field` among the items that `passes` keeps, sorted as plain
// text; `filter` is cleared when it is not among them.
QStringList choicesOf(const QList<BosTemplateItemModel>& items,
                      const std::function<bool(const BosTemplateItemModel&)>& passes,
                      std::optional<QString> BosTemplateItemModel::*field, std::optional<QString>& filter)
{
    // `passes` carries the other filter, so a menu offers what still has items under it. `filter`
    // is the caller's own member and is changed in place.
    QStringList texts;
    for (const BosTemplateItemModel& item : items)
        if (passes(item) && !(item.*field).value_or(QString()).isEmpty())
            texts << *(item.*field);
    texts.removeDuplicates();
    // Plain text order compares character by character, so class "10" comes before class "7".
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // A value no longer on offer would go on hiding items while its menu had no entry for it, so
    // it is dropped together with the choice.
    if (filter && !texts.contains(*filter))
        filter.reset();
    return texts;
}

// The price cut to whole rupiah: 12500.75 → "Rp 12.500".
QString priceText(double harga) { return bos::fmt(std::trunc(harga)); }

// Level 'MTs', year 2024 and stage '1' give "MTs 2024 (1)". The selector and the confirmation
// dialog share this text, so the user reads the same budget name in both.
QString budgetText(const BosAnggaranModel& a)
{
    return QStringLiteral("%1 %2 (%3)").arg(a.tingkat).arg(a.tahun).arg(a.tahap);
}

// The badges of the counts beside a template's name and the summary, and of an item's unit.
BadgeLook bosPillLook(const QColor& fill) { return {.ground = fill, .radius = 10, .padX = 8, .padY = 2}; }

// A row that a tap anywhere toggles, like the check box in it.
class TickRow : public QWidget {
public:
    explicit TickRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    // The tap counts on release and only while the pointer is still inside the row, so dragging
    // off the row before letting go cancels it. Calling `m_onTap` comes last because it redraws
    // the screen and replaces the list that holds this row.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// ---- Building --------------------------------------------------------------------------------------

KepalaMadrasahBosTemplateScreen::KepalaMadrasahBosTemplateScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("kepalaMadrasahBosTemplateScreen"));
    auto* page = new QWidget;
    // The frame sets `m_page` and receives the load and redraw callbacks. `m_page` and `m_loads`
    // must both be set before the first render or load, as those use them without a null check.
    m_frame = bosScreenFrame(
        this, QStringLiteral("Template Belanja BOS"), page, &m_page, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    // Created without a text: render writes the number of ticks into it and hides it while there
    // are none.
    auto* add = new toolkit::FilledButton(QString());
    add->setObjectName(QStringLiteral("addToPlanAction"));
    add->setMaterialIcon(toolkit::Icon("add_task"));
    connect(add, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_insertToRencana()); });
    appBar()->addActionWidget(add);
    m_addAction = add;

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The selector and the filter bar sit above the scroll area, not in it, so they stay in place
    // while the items scroll and are not rebuilt with the list.
    column->addWidget(_buildAnggaranSelector());
    column->addWidget(_buildFilterBar());
    m_list = bosScroll(QStringLiteral("templateList"));
    column->addWidget(m_list, 1);
    // Puts the add button into its starting state, hidden because nothing is ticked. The list
    // itself is drawn by the load once the content page is showing.
    render();
}

KepalaMadrasahBosTemplateScreen::~KepalaMadrasahBosTemplateScreen() = default;

bool KepalaMadrasahBosTemplateScreen::isLoading() const { return m_loads->isPending(); }

QWidget* KepalaMadrasahBosTemplateScreen::_buildAnggaranSelector()
{
    QColor tint = AppTheme::primary();
    tint.setAlphaF(0.05);
    auto* strip = new TintedBox(tint, 0);
    strip->setObjectName(QStringLiteral("budgetBar"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(toolkit::Icon("account_balance"), 20, AppTheme::primary()));
    row->addWidget(bosBold(QStringLiteral("Anggaran:"), toolkit::TextStyle::BodyMedium,
                           QStringLiteral("budgetBarLabel"), QFont::DemiBold));
    m_budgetChoice = new toolkit::DropDown;
    m_budgetChoice->setObjectName(QStringLiteral("budgetChoice"));
    m_budgetChoice->setHint(QStringLiteral("Pilih anggaran..."));
    m_budgetChoice->setContentPaddingVertical(8);
    m_budgetChoice->setFillColor(AppTheme::card());
    row->addWidget(m_budgetChoice, 1);
    connect(m_budgetChoice, &toolkit::DropDown::activated, this, [this](int index) {
        // The entry carries the budget's id, set during the load. The matching budget is copied
        // whole into `m_chosenAnggaran`, so the choice does not point into `m_anggaran`, which a
        // reload replaces. An id that matches no budget leaves the earlier choice as it was.
        const QString id = m_budgetChoice->comboBox()->itemData(index).toString();
        for (const BosAnggaranModel& a : m_anggaran)
            if (a.id == id)
                m_chosenAnggaran = a;
    });
    return strip;
}

QWidget* KepalaMadrasahBosTemplateScreen::_buildFilterBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("filterBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(6);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    m_searchField = new SearchField(QStringLiteral("Cari nama item..."), QStringLiteral("Hapus pencarian"));
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setContentPaddingVertical(8);
    m_searchField->setContentPaddingHorizontal(10);
    m_searchField->setHintPixelSize(13);
    // Typing filters nothing: the text applies on Enter or "Cari", and the clear button shows
    // while a search is applied.
    connect(m_searchField, &toolkit::TextField::returnPressed, this, [this] { applySearch(m_searchField->text()); });
    connect(m_searchField, &toolkit::TextField::textChanged, this,
            [this] { m_searchField->clearButton()->setVisible(!m_search.isEmpty()); });
    connect(m_searchField->clearButton(), &QAbstractButton::clicked, this, [this] { applySearch(QString()); });
    searchRow->addWidget(m_searchField, 1);
    auto* find = new toolkit::FilledButton(QStringLiteral("Cari"));
    find->setObjectName(QStringLiteral("searchButton"));
    // Narrower than the theme's, so the field keeps room for its hint on a phone.
    find->setStyleSheet(QStringLiteral("padding-left: 14px; padding-right: 14px;"));
    find->setMaterialIcon(toolkit::Icon("search"));
    connect(find, &QPushButton::clicked, this, [this] { applySearch(m_searchField->text()); });
    searchRow->addWidget(find);
    auto* selectAll = new toolkit::TextButton(QString());
    selectAll->setObjectName(QStringLiteral("selectAllButton"));
    selectAll->setMaterialIcon(toolkit::Icon("select_all"));
    selectAll->setStyleSheet(QStringLiteral("padding-left: 6px; padding-right: 6px;"));
    m_selectAll = selectAll;
    connect(m_selectAll, &QPushButton::clicked, this, [this] { _toggleSelectAll(); });
    searchRow->addWidget(m_selectAll);
    column->addLayout(searchRow);
    // Left empty here; renderChips fills it anew on each render, since the chip texts depend on
    // the filters.
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(8);
    column->addLayout(m_chipRow);
    return bar;
}

QWidget* KepalaMadrasahBosTemplateScreen::_buildFilterChip(const QString& label, const std::optional<QString>& value,
                                                           const QStringList& choices,
                                                           std::function<void(std::optional<QString>)> choose)
{
    // The chosen value is part of the label: "Kelas" without a filter, "Kelas: 7" with one.
    auto* chip = new toolkit::Chip(value ? label + QStringLiteral(": ") + *value : label);
    chip->setObjectName(QStringLiteral("filterChip") + label);
    chip->setToolTip(QStringLiteral("Filter ") + label);
    chip->setCheckable(true);
    chip->setChecked(value.has_value());
    chip->setShowCheckmark(false);
    chip->setTrailingIcon(toolkit::Icon("arrow_drop_down"));
    // The chip's own sheet, so that the theme's chip colours do not replace these.
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    // Qt style sheets write the `::` of a namespaced class as `--`, hence `toolkit--Chip`. The
    // `%1` stands twice and both places get the container colour, so the border of a chosen chip
    // matches its fill.
    chip->setStyleSheet(QStringLiteral("toolkit--Chip { qproperty-cornerRadius: 16; qproperty-selectedColor: %1;"
                                       " qproperty-selectedLabelColor: %2; qproperty-selectedBorderColor: %1; }")
                            .arg(scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    // `value` and `choices` are captured as copies because the parameters refer to members that a
    // filter change or a reload overwrites while this chip can still be clicked.
    connect(chip, &QAbstractButton::clicked, this, [self, chip, label, value, choices, choose] {
        if (!self)
            return;
        // The chip shows the filter, not the press: the menu sets it.
        chip->setChecked(value.has_value());
        // The first entry passes no value, which removes this filter alone; the other filter and
        // the search stay.
        QList<RecordMenuItem> entries{{QStringLiteral("Semua ") + label, toolkit::Icon("clear_all"),
                                       [choose] { choose(std::nullopt); }, toolkit::Tone::Primary}};
        // Each entry holds its own copy of `c`, since the loop is long over when the entry is
        // picked.
        for (const QString& c : choices)
            entries << RecordMenuItem{c, {}, [choose, c] { choose(c); }};
        toolkit::fireAndForget(openRecordMenu(chip, QStringLiteral("filterMenu"), entries));
    });
    return chip;
}

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosTemplateScreen::_load()
{
    // The coroutine works on its own copies of the services, so the reads do not depend on members
    // of a screen that may close while they run.
    BosService service = m_service;
    BosTemplateService templates = m_templateService;
    auto loaded = co_await m_loads->read(
        toolkit::whenAll(service.getAnggaranList(), templates.fetchTemplates(), templates.fetchAllItems()));
    // Nothing arrives once the screen has closed or a newer load began.
    if (!loaded)
        co_return;
    // The tuple follows the order of the calls passed to `whenAll`: budgets, templates, items.
    // Changing one order means changing the other.
    std::tie(m_anggaran, m_templates, m_items) = std::move(*loaded);
    {
        // Emptying and refilling the box would otherwise send selection signals as if a budget had
        // been picked. The block ends with this scope.
        const QSignalBlocker block(m_budgetChoice->comboBox());
        m_budgetChoice->clear();
        for (const BosAnggaranModel& a : m_anggaran)
            m_budgetChoice->addItem(budgetText(a), a.id);
        m_budgetChoice->setCurrentIndex(-1);
    }
    // Filters survive a reload, but the new items may lack a value still chosen. Both lists of
    // choices are rebuilt here, which also clears a filter whose value is gone.
    _updateKelasFilter();
    _updateJenjangFilter();
    // Must come before render, which stops early while the page does not show its content.
    m_page->showContent();
    render();
}

// ---- Filters and ticks -------------------------------------------------------------------------------

QList<BosTemplateItemModel> KepalaMadrasahBosTemplateScreen::_filteredItems() const
{
    // Lowered once here and compared with each lowered name, so "buku" finds "Paket Buku" anywhere
    // in the name. The text is not trimmed: a typed trailing space has to match too.
    const QString search = m_search.toLower();
    QList<BosTemplateItemModel> kept;
    for (const BosTemplateItemModel& item : m_items)
        if (levelPasses(item, m_level) && classPasses(item, m_kelas)
            && (search.isEmpty() || item.namaItem.toLower().contains(search)))
            kept << item;
    return kept;
}

QHash<QString, QList<BosTemplateItemModel>> KepalaMadrasahBosTemplateScreen::_itemsByTemplate() const
{
    // Items keep their loaded order within a group, but a hash has no order of its own. The order
    // of the cards therefore comes from walking `m_templates` in _buildTemplateList.
    QHash<QString, QList<BosTemplateItemModel>> groups;
    for (const BosTemplateItemModel& item : _filteredItems())
        groups[item.templateId] << item;
    return groups;
}

void KepalaMadrasahBosTemplateScreen::_updateKelasFilter()
{
    // Offers the classes found among items that pass the level filter. The search text plays no
    // part, so a class can be on offer though the current search leaves it without hits.
    m_classChoices = choicesOf(
        m_items, [this](const auto& item) { return levelPasses(item, m_level); }, &BosTemplateItemModel::kelas,
        m_kelas);
}

void KepalaMadrasahBosTemplateScreen::_updateJenjangFilter()
{
    // The mirror of _updateKelasFilter: levels are taken from items that pass the class filter,
    // and the level is cleared when it is no longer among them.
    m_levelChoices = choicesOf(
        m_items, [this](const auto& item) { return classPasses(item, m_kelas); }, &BosTemplateItemModel::jenjang,
        m_level);
}

void KepalaMadrasahBosTemplateScreen::setLevelFilter(const std::optional<QString>& level)
{
    // The level has to be stored first, because the class choices are worked out from it. With
    // class "7" chosen, moving to a level whose passing items have no class text "7" clears the
    // class as well.
    m_level = level;
    _updateKelasFilter();
    render();
}

void KepalaMadrasahBosTemplateScreen::setClassFilter(const std::optional<QString>& kelas)
{
    m_kelas = kelas;
    _updateJenjangFilter();
    render();
}

void KepalaMadrasahBosTemplateScreen::applySearch(const QString& text)
{
    // Stored before the field is touched: emptying the field sends `textChanged`, and its handler
    // reads `m_search` to decide whether the clear button shows.
    m_search = text;
    if (text.isEmpty())
        m_searchField->setText(QString());
    render();
}

void KepalaMadrasahBosTemplateScreen::resetFilters()
{
    // Both filters are cleared before either list of choices is rebuilt, so each list is built
    // without a restriction and offers all values again. The ticks are left alone.
    m_level.reset();
    m_kelas.reset();
    m_search.clear();
    m_searchField->setText(QString());
    _updateKelasFilter();
    _updateJenjangFilter();
    render();
}

void KepalaMadrasahBosTemplateScreen::_toggleItem(const QString& id)
{
    // `remove` reports whether the id was there, so a ticked item is unticked in one step and an
    // unticked one falls through to the insert.
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    render();
}

void KepalaMadrasahBosTemplateScreen::_toggleSelectAll()
{
    // Ticks the rest unless all shown items are ticked already. With three shown and two ticked,
    // the first press ticks the third and the next press unticks all three. `all` is settled
    // before the loop, so changing ticks cannot flip the direction halfway.
    const QList<BosTemplateItemModel> shown = _filteredItems();
    const bool all = std::all_of(shown.begin(), shown.end(),
                                 [this](const BosTemplateItemModel& item) { return m_ticked.contains(item.id); });
    // Ticks of items outside the filter stay either way.
    for (const BosTemplateItemModel& item : shown)
        if (all)
            m_ticked.remove(item.id);
        else
            m_ticked.insert(item.id);
    render();
}

// ---- Drawing ---------------------------------------------------------------------------------------

QString KepalaMadrasahBosTemplateScreen::_buildItemSubtitle(const BosTemplateItemModel& item)
{
    // Level "MTs", class "7" and price 12500.75 give "MTs Kelas 7 • Rp 12.500". A class without a
    // level is left out, as is a price of zero or less. With no parts the text is empty and
    // itemRow adds no second line.
    QStringList parts;
    if (item.jenjang && !item.jenjang->isEmpty())
        parts << *item.jenjang
                     + (item.kelas && !item.kelas->isEmpty() ? QStringLiteral(" Kelas ") + *item.kelas : QString());
    if (item.harga > 0)
        parts << priceText(item.harga);
    return parts.join(QStringLiteral(" • "));
}

void KepalaMadrasahBosTemplateScreen::setBusy(bool busy)
{
    // Handed to the busy write in _insertToRencana. Render turns the flag into the enabled state
    // of the add button, so the button cannot start a second insert while one runs.
    m_busy = busy;
    render();
}

void KepalaMadrasahBosTemplateScreen::render()
{
    // The add button is settled before the early return, so it is right whatever the page shows.
    // Its number counts every tick, also those hidden by filters.
    m_addAction->setVisible(!m_ticked.isEmpty());
    m_addAction->setText(QStringLiteral("Tambah (%1)").arg(m_ticked.size()));
    m_addAction->setEnabled(!m_busy);
    // Nothing is drawn before the lists have arrived.
    if (!m_page->showsContent())
        return;
    // Repeats the test of _toggleSelectAll, so that the button's text names what the next press
    // will do. The two must be changed together.
    const QList<BosTemplateItemModel> shown = _filteredItems();
    const bool all = std::all_of(shown.begin(), shown.end(),
                                 [this](const BosTemplateItemModel& item) { return m_ticked.contains(item.id); });
    m_selectAll->setVisible(!m_ticked.isEmpty() || !shown.isEmpty());
    m_selectAll->setText(all ? QStringLiteral("Batal Pilih") : QStringLiteral("Pilih Semua (%1)").arg(shown.size()));
    m_searchField->clearButton()->setVisible(!m_search.isEmpty());
    renderChips();
    // The list is built anew each time and no row is updated in place. Whatever has to outlast a
    // render belongs in a member, as the ticks do, not in a row widget.
    swapScrollPage(m_list, _buildTemplateList());
}

void KepalaMadrasahBosTemplateScreen::renderChips()
{
    // A chip's own click can lead here, as with the reset chip, so the old chips must not be
    // destroyed while their signal is still being handled.
    clearLayoutLater(m_chipRow);
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    m_chipRow->addWidget(
        _buildFilterChip(QStringLiteral("Jenjang"), m_level, m_levelChoices, [self](std::optional<QString> level) {
            if (self)
                self->setLevelFilter(level);
        }));
    m_chipRow->addWidget(
        _buildFilterChip(QStringLiteral("Kelas"), m_kelas, m_classChoices, [self](std::optional<QString> kelas) {
            if (self)
                self->setClassFilter(kelas);
        }));
    // The applied search counts as a filter here, while text that is typed but not yet applied
    // does not bring up the reset chip.
    if (m_level || m_kelas || !m_search.isEmpty()) {
        auto* reset = new toolkit::Chip(QStringLiteral("Reset Filter"));
        reset->setObjectName(QStringLiteral("resetFilterChip"));
        reset->setCheckable(false);
        reset->setAvatarIcon(toolkit::Icon("close"));
        reset->setStyleSheet(QStringLiteral("toolkit--Chip { qproperty-cornerRadius: 16; }"));
        connect(reset, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->resetFilters();
        });
        m_chipRow->addWidget(reset);
    }
    m_chipRow->addStretch(1);
}

QWidget* KepalaMadrasahBosTemplateScreen::_buildTemplateList()
{
    const QList<BosTemplateItemModel> shown = _filteredItems();
    auto* inner = new QWidget;
    // With the width hint ignored, a long item name wraps or is cut to the space there is instead
    // of widening the page beyond the scroll area.
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(8);
    if (shown.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("emptyView"));
        auto* lines = new QVBoxLayout(empty);
        lines->setContentsMargins(16, 48, 16, 16);
        lines->addWidget(new IconView(toolkit::Icon("receipt_long"), 64, material::kGrey400), 0, Qt::AlignHCenter);
        auto* title = styledLabel(QStringLiteral("Tidak ada item ditemukan"), toolkit::TextStyle::BodyLarge,
                                  QStringLiteral("emptyTitle"), material::kGrey600);
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        // Tells apart two empty cases: no item was loaded at all, or items exist and the filters
        // or the search hide them.
        auto* hint = styledLabel(m_items.isEmpty() ? QStringLiteral("Admin belum membuat template belanja")
                                                   : QStringLiteral("Coba ubah filter pencarian"),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("emptyHint"), material::kGrey500);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        lines->addWidget(hint);
        column->addWidget(empty);
        column->addStretch(1);
        return inner;
    }

    // Counts ticks among the shown items only, unlike the add button. With five ticked and two of
    // them shown, the badge says "2 dipilih" while the button says "Tambah (5)".
    int shownTicked = 0;
    for (const BosTemplateItemModel& item : shown)
        shownTicked += m_ticked.contains(item.id) ? 1 : 0;
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    auto* summary = new QHBoxLayout;
    summary->setContentsMargins(4, 0, 4, 0);
    summary->setSpacing(6);
    summary->addWidget(new IconView(toolkit::Icon("filter_list"), 18, material::kGrey600));
    summary->addWidget(styledLabel(QStringLiteral("%1 item ditemukan").arg(shown.size()), toolkit::TextStyle::BodySmall,
                                   QStringLiteral("foundCount"), material::kGrey600),
                       1);
    if (shownTicked > 0)
        summary->addWidget(badgeLabel(QStringLiteral("%1 dipilih").arg(shownTicked), QStringLiteral("tickedPill"),
                                      scheme.onPrimaryContainer, bosPillLook(scheme.primaryContainer)));
    column->addLayout(summary);

    const QHash<QString, QList<BosTemplateItemModel>> byTemplate = _itemsByTemplate();
    for (const BosTemplateModel& t : m_templates) {
        // A template without passing items yields an empty list here and gets no card.
        const QList<BosTemplateItemModel> mine = byTemplate.value(t.id);
        if (mine.isEmpty())
            continue;
        auto* card = new toolkit::Card;
        card->setProperty("templateId", t.id);
        QVBoxLayout* rows = bosCardColumn(card, QStringLiteral("templateCard"), {12, 10, 12, 8}, 2);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new IconView(toolkit::Icon("folder"), 20, AppTheme::primary()));
        head->addWidget(bosBold(t.name, toolkit::TextStyle::TitleSmall, QStringLiteral("templateName")), 1);
        head->addWidget(badgeLabel(QStringLiteral("%1 item").arg(mine.size()), QStringLiteral("templateCount"),
                                   scheme.onSecondaryContainer, bosPillLook(scheme.secondaryContainer)));
        rows->addLayout(head);
        for (const BosTemplateItemModel& item : mine)
            rows->addWidget(itemRow(item));
        column->addWidget(card);
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    column->addStretch(1);
    return inner;
}

QWidget* KepalaMadrasahBosTemplateScreen::itemRow(const BosTemplateItemModel& item)
{
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    // One handler serves the row and its check box. It keeps the id by value because `item` refers
    // to a list that lives only while the page is being built.
    const auto toggle = [self, id = item.id] {
        if (self)
            self->_toggleItem(id);
    };
    const bool ticked = m_ticked.contains(item.id);
    auto* row = new TickRow(toggle);
    row->setObjectName(QStringLiteral("itemRow"));
    row->setProperty("itemId", item.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto* check = new toolkit::CheckBox;
    check->setObjectName(QStringLiteral("itemCheck"));
    check->setProperty("itemId", item.id);
    check->setCheckable(true);
    check->setChecked(ticked);
    // `clicked` comes from a press and not from `setChecked`, so setting the starting state above
    // does not toggle the item.
    connect(check, &QAbstractButton::clicked, this, toggle);
    layout->addWidget(check);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A ticked item is greyed and struck through, in addition to the filled check box.
    auto* name = styledLabel(item.namaItem, toolkit::TextStyle::BodyMedium, QStringLiteral("itemName"),
                             ticked ? AppTheme::scheme().outline : QColor());
    QFont font = name->font();
    font.setWeight(QFont::Medium);
    font.setStrikeOut(ticked);
    name->setFont(font);
    name->setWordWrap(true);
    texts->addWidget(name);
    const QString subtitle = _buildItemSubtitle(item);
    if (!subtitle.isEmpty()) {
        auto* line = new ElidedLabel(subtitle, 1);
        line->setObjectName(QStringLiteral("itemSubtitle"));
        toolkit::setTextStyle(line, toolkit::TextStyle::BodySmall);
        toolkit::setSecondaryText(line);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    // The badge names a unit only when it differs from "Buah", so a row without a badge is counted
    // in "Buah".
    if (item.satuan != QLatin1StringView("Buah"))
        layout->addWidget(
            badgeLabel(item.satuan, QStringLiteral("unitChip"), material::kGrey600, bosPillLook(material::kGrey100)), 0,
            Qt::AlignVCenter);
    return row;
}

// ---- Adding to a plan --------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosTemplateScreen::_insertToRencana()
{
    // Taken before the first suspension, because the screen can be closed while the dialog or the
    // write is pending.
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    if (!m_chosenAnggaran) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih anggaran terlebih dahulu"));
        co_return;
    }
    if (m_ticked.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih minimal 1 item"));
        co_return;
    }
    // Every ticked item in loaded order, those the filters hide as well.
    QList<BosTemplateItemModel> chosen;
    // Walks the loaded items because the tick set holds bare ids without an order. An id that is
    // no longer among the loaded items adds nothing.
    for (const BosTemplateItemModel& item : m_items)
        if (m_ticked.contains(item.id))
            chosen << item;
    // A copy, so the write goes to the budget named in the dialog even if the chosen one changes
    // while the dialog is open.
    const BosAnggaranModel anggaran = *m_chosenAnggaran;

    // The minimum width set below keeps 48 free: a screen 360 wide gives 312, and from 448 upwards
    // the width stays at 400.
    auto* dialog = new FormDialog(QStringLiteral("Tambah ke Rencana"), QStringLiteral("Tambahkan"),
                                  QStringLiteral("addToPlanDialog"));
    // 400 wide, or the window's width on a phone.
    dialog->setMinimumWidth(std::min(400, width() - 48));
    dialog->addField(bosBold(QStringLiteral("%1 item akan ditambahkan ke rencana:").arg(chosen.size()),
                             toolkit::TextStyle::BodyMedium, QString(), QFont::DemiBold),
                     QStringLiteral("confirmCount"));
    dialog->addField(styledLabel(QStringLiteral("Anggaran: ") + budgetText(anggaran), toolkit::TextStyle::BodyMedium,
                                 QString(), material::kGrey600),
                     QStringLiteral("confirmBudget"));
    auto* box = new TintedBox(Qt::transparent, 8);
    box->setBorder(AppTheme::scheme().outlineVariant, 1);
    auto* boxLayout = new QVBoxLayout(box);
    // The margin of 1 keeps the scroll area off the border, which it would otherwise cover.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    QScrollArea* scroll = bosScroll();
    // A long selection scrolls inside the box, so the note and the buttons below it stay within
    // reach.
    scroll->setMaximumHeight(200);
    // The area, its viewport and the content widget each paint a background of their own, so the
    // sheet has to make all three transparent.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    lines->setContentsMargins(12, 6, 12, 6);
    lines->setSpacing(6);
    for (const BosTemplateItemModel& item : chosen) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("confirmRow"));
        auto* entryLines = new QVBoxLayout(entry);
        entryLines->setContentsMargins(0, 0, 0, 0);
        entryLines->setSpacing(0);
        entryLines->addWidget(
            styledLabel(item.namaItem, toolkit::TextStyle::BodyMedium, QStringLiteral("confirmName")));
        // Unlike the list rows, the unit is written out here even when it is "Buah". A price of
        // zero or less is left out.
        entryLines->addWidget(
            styledLabel(QStringLiteral("Satuan: ") + item.satuan
                            + (item.harga > 0 ? QStringLiteral(" • Harga: ") + priceText(item.harga) : QString()),
                        toolkit::TextStyle::LabelSmall, QStringLiteral("confirmDetail"), material::kGrey600));
        lines->addWidget(entry);
    }
    lines->addStretch(1);
    scroll->setWidget(inner);
    boxLayout->addWidget(scroll);
    dialog->addField(box, QStringLiteral("confirmList"));
    auto* note = styledLabel(QStringLiteral("Harga mengikuti template admin dan dapat diedit di Perencanaan BOS."),
                             toolkit::TextStyle::BodySmall, QString(), material::kGrey600);
    note->setWordWrap(true);
    dialog->addField(note, QStringLiteral("confirmNote"));
    const int answer = co_await toolkit::showDialog(this, dialog);
    // `self` is tested first: after the wait the screen may be gone, and no member may be touched
    // then.
    if (!self || answer != QDialog::Accepted)
        co_return;

    BosTemplateService service = m_templateService;
    // The lambdas borrow `service`, `anggaran` and `chosen` by reference. That holds because this
    // coroutine waits for the write, which keeps its locals alive until it ends.
    co_await busyWrite(
        this, [this](bool busy) { setBusy(busy); },
        [&]() -> QCoro::Task<> {
            // All chosen items go in one call. If it throws, the notice and the clearing below are
            // skipped, so the ticks are still there for another try.
            co_await service.insertItemsToRencana(anggaran.id, chosen);
            if (!self)
                co_return;
            SnackBarHelper::success(this, QStringLiteral("%1 item berhasil ditambahkan ke rencana").arg(chosen.size()));
            // The budget, the filters and the search stay; adding again needs new ticks.
            m_ticked.clear();
            // Takes the add button away and removes the strike-through from the added items, now
            // that no ticks are left.
            render();
        });
}
