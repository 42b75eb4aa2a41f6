/*
 * Drives the headmaster's budget screen: a filtered list of BOS budgets and, once one is open, its
 * plan lines grouped by category, with dialogs to add, change, delete, copy and export them. What
 * is shown is drawn from member state, so a handler changes that state and calls render() rather
 * than touching single widgets. A change by the user runs as a coroutine: ask in a dialog, write
 * through a service, then read the affected data back from the store. The screen may close, or
 * another budget may be opened, during a wait. The coroutines therefore work on local copies and a
 * guarded pointer, and look at both again before they use the screen. Plan lines can be written
 * only while m_selected holds a budget.
 */
#include "screens/kepala_madrasah/kepala_madrasah_bos_screen.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "helpers/format_helpers.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_dialogs.h"
#include "screens/shared/bos_budget_parts.h"
#include "services/bos_document_service.h"
#include "services/pdf_report_service.h"
#include "widgets/busy_write.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/opener.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/even_row.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// The filter choices: "Semua" (none), then the options.
void fillChoice(toolkit::DropDown* choice, const QStringList& options, const QString& current)
{
    // The box is cleared and filled again on each draw. Its signals are held meanwhile, so nobody
    // listening to it sees the passing empty state as a choice.
    const QSignalBlocker block(choice->comboBox());
    choice->clear();
    choice->addItem(QStringLiteral("Semua"), QString());
    for (const QString& option : options)
        choice->addItem(option, option);
    // An empty current value means no filter and picks "Semua" at index 0. A value that is not
    // among the options gives a negative index, which the next line raises to 0, since a negative
    // one would leave the box blank.
    const int at = current.isEmpty() ? 0 : choice->findData(current);
    choice->setCurrentIndex(std::max(at, 0));
}

} // namespace

// ---- Building --------------------------------------------------------------------------------------

KepalaMadrasahBosScreen::KepalaMadrasahBosScreen(QWidget* parent)
    : BosBudgetScreen(parent, QStringLiteral("Rencana Pembelanjaan BOS"))
{
    setObjectName(QStringLiteral("kepalaMadrasahBosScreen"));
    m_pdfAction = appBar()->addAction(toolkit::Icon("picture_as_pdf"), QStringLiteral("Export PDF"));
    m_pdfAction->setObjectName(QStringLiteral("exportPdfAction"));
    // A click handler cannot wait for a coroutine, so the export is started here and left to run
    // by itself.
    connect(m_pdfAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_exportPdf()); });
    m_excelAction = appBar()->addAction(toolkit::Icon("table_chart"), QStringLiteral("Export Excel"));
    m_excelAction->setObjectName(QStringLiteral("exportExcelAction"));
    connect(m_excelAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_exportExcel()); });
    // One add button serves both views. Which action it starts is decided at the click: plan lines
    // while a budget is open, otherwise the form for a new budget.
    addBudgetActions([this] { toolkit::fireAndForget(m_selected ? _addRencana() : _showFormAnggaran()); });

    // The list view: the filter card over the budgets.
    QVBoxLayout* column = listColumn();
    auto* filterCard = new toolkit::Card;
    filterCard->setObjectName(QStringLiteral("filterCard"));
    auto* filterColumn = new QVBoxLayout(filterCard);
    filterColumn->setContentsMargins(28, 16, 28, 18);
    filterColumn->addWidget(
        bosBold(QStringLiteral("Filter Anggaran"), toolkit::TextStyle::TitleSmall, QStringLiteral("filterTitle")));
    // Side by side; one under another where the window is too narrow for three fields.
    auto* choices = new toolkit::EvenRow(nullptr, 8);
    m_levelChoice = new toolkit::DropDown(QStringLiteral("Tingkat"));
    m_levelChoice->setObjectName(QStringLiteral("levelFilter"));
    m_yearChoice = new toolkit::DropDown(QStringLiteral("Tahun"));
    m_yearChoice->setObjectName(QStringLiteral("yearFilter"));
    m_stageChoice = new toolkit::DropDown(QStringLiteral("Tahap"));
    m_stageChoice->setObjectName(QStringLiteral("stageFilter"));
    for (toolkit::DropDown* choice : {m_levelChoice, m_yearChoice, m_stageChoice})
        choices->addWidget(choice);
    filterColumn->addLayout(choices);
    column->addWidget(filterCard);
    // The three filters form a chain of level, year and stage. A new level drops the two after it,
    // because their old values may not occur in that level: with 2023 kept from level A, a level B
    // that has only 2024 would show an empty list.
    connect(m_levelChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QString value = m_levelChoice->comboBox()->itemData(index).toString();
        // "Semua" carries an empty string as its data, which becomes "no filter" here. The other
        // two boxes follow the same rule.
        m_levelFilter = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        m_yearFilter.reset();
        m_stageFilter.reset();
        render();
    });
    connect(m_yearChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QString value = m_yearChoice->comboBox()->itemData(index).toString();
        // The box holds the year as text, so it is turned back into the number that budgets are
        // compared by. The level before it in the chain stays; only the stage is dropped.
        m_yearFilter = value.isEmpty() ? std::nullopt : std::optional<int>(value.toInt());
        m_stageFilter.reset();
        render();
    });
    // The stage is last in the chain, so choosing one resets nothing.
    connect(m_stageChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QString value = m_stageChoice->comboBox()->itemData(index).toString();
        m_stageFilter = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        render();
    });
    // The plan view, drawn anew from the state.
    addBudgetViews(QStringLiteral("Tidak ada anggaran yang cocok"), QStringLiteral("planView"));
    // The first draw comes last because the drawing functions below use the export actions and
    // filter boxes created above.
    render();
}

KepalaMadrasahBosScreen::~KepalaMadrasahBosScreen() = default;

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosScreen::_load()
{
    // The services are copied into the coroutine's own frame, so the calls do not reach into
    // members of a screen that may be gone before they finish.
    BosService service = m_service;
    BosTemplateService templates = m_templateService;
    BosKategoriService kategori = m_kategoriService;
    BosSatuanService satuan = m_satuanService;
    // The seven reads are waited for as one result. Their order here must match the order of the
    // members in the std::tie below; a read added here needs its member at the same place there.
    auto loaded = co_await m_loads->read(toolkit::whenAll(
        service.getAnggaranList(), service.getUniqueItemNames(), service.getUniqueItemNamesWithPrice(),
        templates.fetchTemplates(), templates.fetchAllItems(), kategori.fetchKategoriList(), satuan.fetchSatuanList()));
    // Nothing arrives once the screen has closed or a newer load began.
    if (!loaded)
        co_return;
    // All seven lists change in one statement with no wait in between, so a draw cannot mix old
    // lists with new ones. m_selected and m_rencana are not among them: the open budget is
    // refreshed by refreshSelected and its lines by _loadRencana.
    std::tie(m_anggaran, m_itemNames, m_itemPrices, m_templates, m_templateItems, m_kategori, m_satuan) =
        std::move(*loaded);
    m_page->showContent();
    render();
}

// Reads the open budget again after its plan has changed. m_selected is a copy apart from
// m_anggaran, so its figures do not follow a write by themselves. The id is taken by value because
// a reference could dangle while the coroutine is suspended.
QCoro::Task<> KepalaMadrasahBosScreen::refreshSelected(QString anggaranId)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    BosService service = m_service;
    std::optional<BosAnggaranModel> fresh = co_await service.getAnggaranById(anggaranId);
    // The answer is used only if the screen still exists, the budget was found and it is still the
    // open one. Without the last test a slow answer could replace a budget the user opened in the
    // meantime.
    if (self && fresh && isOpen(anggaranId)) {
        m_selected = std::move(fresh);
        render();
    }
}

// Reads the name suggestions and last prices again after lines were stored. Nothing is redrawn,
// because in this code these lists are only handed to the row dialog when it is created.
QCoro::Task<> KepalaMadrasahBosScreen::refreshNames()
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    BosService service = m_service;
    auto [names, prices] =
        co_await toolkit::whenAll(service.getUniqueItemNames(), service.getUniqueItemNamesWithPrice());
    if (!self)
        co_return;
    m_itemNames = std::move(names);
    m_itemPrices = std::move(prices);
}

// ---- Filters and groups ------------------------------------------------------------------------------

QList<BosAnggaranModel> KepalaMadrasahBosScreen::_filteredAnggaran() const
{
    // A filter that is not set lets everything through, and those that are set must all match.
    // With level A and year 2024 chosen, a budget of level A for 2023 is dropped at the second
    // test. The loaded order is kept.
    QList<BosAnggaranModel> kept;
    for (const BosAnggaranModel& a : m_anggaran) {
        if (m_levelFilter && a.tingkat != *m_levelFilter)
            continue;
        if (m_yearFilter && a.tahun != *m_yearFilter)
            continue;
        if (m_stageFilter && a.tahap != *m_stageFilter)
            continue;
        kept << a;
    }
    return kept;
}

// Gives the heading of a category, for example "01 - Buku" for code "01" and name "Buku". Both an
// empty id and an id that is not in the loaded categories come out as "Lainnya".
QString KepalaMadrasahBosScreen::kategoriLabel(const QString& kategoriId) const
{
    if (!kategoriId.isEmpty())
        for (const BosKategoriModel& k : m_kategori)
            if (k.id == kategoriId)
                return k.code + QStringLiteral(" - ") + k.name;
    return QStringLiteral("Lainnya");
}

// Collects the plan lines into one group per category id, then sorts the groups by category name.
// Lines in the order k2, none, k1, k2, with k1 named "Alat" and k2 "Buku", first give the groups
// k2, none, k1 and end as k1, k2, none. Inside a group the lines keep their order from m_rencana.
std::vector<std::pair<QString, QList<BosRencanaModel>>> KepalaMadrasahBosScreen::groupedRencana() const
{
    std::vector<std::pair<QString, QList<BosRencanaModel>>> groups;
    // Maps a category id to its group's index. An index stays right while the vector grows,
    // whereas a pointer or reference to a group could be left dangling by emplace_back.
    QHash<QString, std::size_t> at;
    for (const BosRencanaModel& line : m_rencana) {
        // Lines without a category share the empty key, so they form one group of their own.
        const QString key = line.kategoriId.value_or(QString());
        if (!at.contains(key)) {
            at.insert(key, groups.size());
            groups.emplace_back(key, QList<BosRencanaModel>());
        }
        groups[at.value(key)].second << line;
    }
    QHash<QString, QString> names;
    for (const BosKategoriModel& k : m_kategori)
        names.insert(k.id, k.name);
    // The sort is stable, so groups whose names compare equal stay in the order in which they
    // first appeared.
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        // When just one of the two has no category, it goes last: for a = "k1" and b = "" this
        // returns true, which puts "k1" first.
        if (a.first.isEmpty() != b.first.isEmpty())
            return b.first.isEmpty();
        // An id missing from the categories has an empty name here and sorts ahead of the named
        // groups. The comparison is case-sensitive by character code, so "Zat" comes before
        // "alat".
        return names.value(a.first).compare(names.value(b.first)) < 0;
    });
    return groups;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void KepalaMadrasahBosScreen::renderActions(bool planning)
{
    // The exports belong to the plan view and need at least one line. _exportPdf and _exportExcel
    // test for the lines again themselves.
    for (toolkit::IconButton* action : {m_pdfAction, m_excelAction}) {
        action->setVisible(planning);
        action->setEnabled(!m_rencana.isEmpty());
    }
    m_addButton->setToolTip(planning ? QString() : QStringLiteral("Tambah Anggaran BOS"));
}

// Fills the three boxes from the loaded budgets. Levels come from all budgets, so another level
// can be picked directly. Years and stages come from what the filters leave. With A/2023/T1,
// A/2024/T2 and B/2022/T1, choosing level A offers 2024 and 2023 with T1 and T2; choosing 2024 as
// well leaves 2024 and T2 beside "Semua".
void KepalaMadrasahBosScreen::renderFilters()
{
    QStringList levels;
    for (const BosAnggaranModel& a : m_anggaran)
        if (!levels.contains(a.tingkat))
            levels << a.tingkat;
    const QList<BosAnggaranModel> filtered = _filteredAnggaran();
    QList<int> years;
    QStringList stages;
    for (const BosAnggaranModel& a : filtered) {
        if (!years.contains(a.tahun))
            years << a.tahun;
        if (!stages.contains(a.tahap))
            stages << a.tahap;
    }
    // Newest year first; levels and stages stay in the order in which they are first met.
    std::sort(years.begin(), years.end(), std::greater<>());
    QStringList yearTexts;
    for (int year : years)
        yearTexts << QString::number(year);
    // A filter that is not set is passed as an empty string, which fillChoice shows as "Semua".
    fillChoice(m_levelChoice, levels, m_levelFilter.value_or(QString()));
    fillChoice(m_yearChoice, yearTexts, m_yearFilter ? QString::number(*m_yearFilter) : QString());
    fillChoice(m_stageChoice, stages, m_stageFilter.value_or(QString()));
}

QString KepalaMadrasahBosScreen::cardSubtitle(const BosAnggaranModel& anggaran) const
{
    return QStringLiteral("Anggaran: ") + bos::fmt(anggaran.nominal) + QStringLiteral(" | Sisa: ")
           + bos::fmt(anggaran.sisa);
}

// Builds the plan view for the open budget: the header with its buttons, the heading, then one
// card per category or the hint for an empty plan. m_selected must be set, since it is
// dereferenced for the header.
void KepalaMadrasahBosScreen::fillDetail(QVBoxLayout* column)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    auto* buttons = new QWidget;
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    auto* fromTemplate = new toolkit::FilledButton(QStringLiteral("Pilih dari Template"));
    fromTemplate->setObjectName(QStringLiteral("fromTemplateButton"));
    // The buttons take the busy state as it is when they are built, so a second change cannot be
    // started from a view drawn during a write.
    fromTemplate->setEnabled(!m_busy);
    connect(fromTemplate, &QPushButton::clicked, this, [self] {
        if (self)
            toolkit::fireAndForget(self->_showTemplateSelectionDialog());
    });
    buttonColumn->addWidget(fromTemplate);
    // Taking over another period's lines is offered only while the plan has none, so it starts a
    // plan rather than adding to one.
    if (m_rencana.isEmpty()) {
        auto* carry = new toolkit::OutlinedButton(QStringLiteral("Ambil dari Periode Sebelumnya"));
        carry->setMaterialIcon(toolkit::Icon("history"));
        carry->setObjectName(QStringLiteral("carryOverButton"));
        carry->setEnabled(!m_busy);
        connect(carry, &QPushButton::clicked, this, [self] {
            if (self)
                toolkit::fireAndForget(self->_showCarryOverDialog());
        });
        buttonColumn->addWidget(carry);
    }
    column->addWidget(bosBudgetHeaderBox({.anggaran = *m_selected, .spent = spent(), .showProgress = true}, buttons));
    addPlanHeading(column, QStringLiteral("Rencana (%1 item)").arg(m_rencana.size()), toolkit::TextStyle::TitleSmall);
    if (m_rencana.isEmpty())
        addEmptyPlan(column, QStringLiteral("Belum ada rencana pembelanjaan.\nTekan tombol + untuk menambah item."));
    else
        for (const auto& [key, lines] : groupedRencana())
            column->addWidget(groupCard(key, lines));
}

// Builds one category's card from the lines it is given; the count and the sum in its subtitle
// come from these lines and not from the budget.
QWidget* KepalaMadrasahBosScreen::groupCard(const QString& kategoriId, const QList<BosRencanaModel>& lines)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    double sum = 0;
    for (const BosRencanaModel& line : lines)
        sum += line.total;
    auto* card = new toolkit::Card;
    // The id is kept as a property because groupCard is the object name of all these cards and
    // cannot tell them apart.
    card->setProperty("kategoriId", kategoriId);
    QVBoxLayout* column = bosCardColumn(card, QStringLiteral("groupCard"), {14, 10, 8, 10}, 6);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new IconView(toolkit::Icon("category"), 22, material::kIndigo500));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(bosBold(kategoriLabel(kategoriId), toolkit::TextStyle::TitleSmall, QStringLiteral("groupTitle")));
    texts->addWidget(styledLabel(QStringLiteral("%1 item • %2").arg(lines.size()).arg(bos::fmt(sum)),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("groupSubtitle"), material::kGrey600));
    top->addLayout(texts, 1);
    auto* editAll = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit semua item"));
    editAll->setObjectName(QStringLiteral("editGroupButton"));
    editAll->setEnabled(!m_busy);
    // The id and the lines are captured by value. The references passed in point into the
    // temporary result of groupedRencana(), which is gone by the time somebody clicks.
    connect(editAll, &QAbstractButton::clicked, this, [self, kategoriId, lines] {
        if (self)
            toolkit::fireAndForget(self->_editByKategori(kategoriId, lines));
    });
    top->addWidget(editAll);
    auto* removeAll = new toolkit::IconButton(toolkit::Icon("delete_sweep"), QStringLiteral("Hapus semua item"));
    removeAll->setObjectName(QStringLiteral("deleteGroupButton"));
    removeAll->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::destructive().name()));
    removeAll->setEnabled(!m_busy);
    connect(removeAll, &QAbstractButton::clicked, this, [self, kategoriId, lines] {
        if (self)
            toolkit::fireAndForget(self->_deleteByKategori(kategoriId, lines));
    });
    top->addWidget(removeAll);
    // The open groups are remembered by category id in the screen and not in the card, since cards
    // are built anew on a draw. A group thus stays open after its lines are reloaded, and the
    // empty id works as a key for lines without a category.
    const bool expanded = m_expanded.contains(kategoriId);
    auto* expand = new toolkit::IconButton(expanded ? toolkit::Icon("expand_less") : toolkit::Icon("expand_more"),
                                           expanded ? QStringLiteral("Tutup") : QStringLiteral("Buka"));
    expand->setObjectName(QStringLiteral("expandGroupButton"));
    connect(expand, &QAbstractButton::clicked, this, [self, kategoriId] {
        if (!self)
            return;
        // The click only flips the id in the set; the redraw then builds the card with or without
        // its rows and with the matching arrow.
        if (self->m_expanded.contains(kategoriId))
            self->m_expanded.remove(kategoriId);
        else
            self->m_expanded.insert(kategoriId);
        self->render();
    });
    top->addWidget(expand);
    column->addLayout(top);
    // The rows exist only while the group is open; a closed card shows just its count and sum.
    if (expanded)
        for (const BosRencanaModel& line : lines)
            column->addWidget(lineRow(line));
    return card;
}

// Builds the row of one line. A quantity of 2 with the unit "rim" reads "2 rim × " and then the
// unit price. The amount at the right is the line's own total, not worked out again here.
QWidget* KepalaMadrasahBosScreen::lineRow(const BosRencanaModel& line)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("lineRow"));
    row->setProperty("lineId", line.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(32, 2, 0, 2);
    layout->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(styledLabel(line.namaItem, toolkit::TextStyle::BodyMedium, QStringLiteral("lineTitle")));
    texts->addWidget(styledLabel(bos::fmtNum(line.jumlah) + QLatin1Char(' ') + line.satuan + QStringLiteral(" × ")
                                     + bos::fmt(line.hargaSatuan),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("lineSubtitle"), material::kGrey600));
    layout->addLayout(texts, 1);
    layout->addWidget(bosBold(bos::fmt(line.total), toolkit::TextStyle::BodyMedium, QStringLiteral("lineTotal")));
    auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit item"));
    edit->setObjectName(QStringLiteral("editLineButton"));
    edit->setEnabled(!m_busy);
    // The line is copied into the handler, so the edit starts with the values that were on the row
    // even if m_rencana has been replaced since.
    connect(edit, &QAbstractButton::clicked, this, [self, line] {
        if (self)
            toolkit::fireAndForget(self->_editRencana(line));
    });
    layout->addWidget(edit);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"));
    remove->setObjectName(QStringLiteral("deleteLineButton"));
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::destructive().name()));
    remove->setEnabled(!m_busy);
    connect(remove, &QAbstractButton::clicked, this, [self, line] {
        if (self)
            toolkit::fireAndForget(self->_deleteRencana(line));
    });
    layout->addWidget(remove);
    return row;
}

// ---- Changes by the user: budgets ----------------------------------------------------------------------

namespace {

// A new budget of the signed-in headmaster.
QCoro::Task<> createBudget(BosService service, BosBudgetFormValues values)
{
    // The session may have no user. The two ids below are then left as bosNewBudget made them,
    // rather than being set to an empty id.
    const auto user = supabase::SupabaseClient::instance().auth().currentUser();
    BosAnggaranModel a = bosNewBudget(values);
    if (user && !user->id.isEmpty()) {
        a.kepalaMadrasahId = user->id;
        a.createdBy = user->id;
    }
    co_await service.createAnggaran(a);
}

// Sends just the four values the form can change. The owner and creator set by createBudget are
// not part of the update. The parameters are taken by value because the coroutine may outlive the
// caller's variables.
QCoro::Task<> updateBudget(BosService service, QString id, BosBudgetFormValues values)
{
    co_await service.updateAnggaran(id, {{QStringLiteral("tingkat"), values.tingkat},
                                         {QStringLiteral("tahun"), values.tahun},
                                         {QStringLiteral("tahap"), values.tahap},
                                         {QStringLiteral("nominal"), values.nominal}});
}

} // namespace

// The forms write before they close, so a refused budget keeps what was typed.
QCoro::Task<> KepalaMadrasahBosScreen::_showFormAnggaran()
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    const bool written = co_await showBosBudgetForm(this, {}, [service = m_service](BosBudgetFormValues values) {
        return createBudget(service, std::move(values));
    });
    // The form has stored the budget by now, so an empty write is passed and writeAndReload is
    // left with the reload and the message. A form closed without a write ends here.
    if (self && written)
        co_await writeAndReload({}, QStringLiteral("Anggaran BOS berhasil dibuat"));
}

// Works like _showFormAnggaran, but fills the form from the given budget. The budget is taken by
// value, so a reload of m_anggaran while the form is open cannot change it.
QCoro::Task<> KepalaMadrasahBosScreen::_editAnggaran(BosAnggaranModel anggaran)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    const bool written = co_await showBosBudgetForm(
        this, {.existing = anggaran, .editStageLabel = QStringLiteral("Tahap"), .fallbackYear = anggaran.tahun},
        [service = m_service, id = anggaran.id](BosBudgetFormValues values) {
            return updateBudget(service, id, std::move(values));
        });
    if (self && written)
        co_await writeAndReload({}, QStringLiteral("Anggaran berhasil diperbarui"));
}

// Deletes a budget after a question that says how many plan lines go with it. The lines are read
// for this from the store, because the budget need not be the open one and m_rencana may belong to
// another.
QCoro::Task<> KepalaMadrasahBosScreen::_deleteAnggaran(BosAnggaranModel anggaran)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    BosService service = m_service;
    const std::optional<QList<BosRencanaModel>> read =
        co_await readForWrite(this, QStringLiteral("Gagal: "), service.getRencanaList(anggaran.id));
    // Without the list the question could not state what will be lost, so nothing is asked and
    // nothing is deleted.
    if (!read)
        co_return;
    const QList<BosRencanaModel>& lines = *read;
    const QString first =
        lines.isEmpty()
            ? QStringLiteral("Tidak ada rencana belanja di anggaran ini.")
            : QStringLiteral("Anggaran ini memiliki %1 item rencana yang juga akan dihapus.").arg(lines.size());
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Hapus Anggaran?"),
               .message = first + QStringLiteral("\n\nHapus anggaran ") + bosBudgetTitle(anggaran) + QLatin1Char('?'),
               .confirmText = QStringLiteral("Hapus"),
               .destructive = true});
    // The write below borrows service and anggaran by reference. Both live in this coroutine's
    // frame, which stays until the awaited write has finished. The empty text passed with it means
    // no success message.
    if (!self || !yes)
        co_return;
    // The budget row alone: its lines go with it in the same statement.
    co_await writeAndReload([&] { return service.deleteAnggaran(anggaran.id); }, QString());
}

// Shared tail of the budget changes: write, reload the lists, then report. A write that throws
// leaves the block at once, so neither the reload nor the success message follows it.
QCoro::Task<> KepalaMadrasahBosScreen::writeAndReload(std::function<QCoro::Task<>()> write, QString done)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    co_await busyChange([&]() -> QCoro::Task<> {
        // No write of its own: a form that has written already.
        if (write)
            co_await write();
        // The write may have taken longer than the screen lived. It is stored by then, and only
        // the reload and the message are left out.
        if (!self)
            co_return;
        co_await _load();
        if (self && !done.isEmpty())
            SnackBarHelper::success(this, done);
    });
}

// ---- Changes by the user: plan lines --------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosScreen::planWrite(QString anggaranId, std::function<QCoro::Task<>()> write, bool names,
                                                 QString done)
{
    // Shared tail of most plan changes: write, then read the lines, the suggestions if `names` is
    // set, and the open budget. Edits set `names` because they can store a new name or price; the
    // deletions pass false. The screen is tested before each step, as it may close during the one
    // before. A write that throws skips all that follows.
    QPointer<KepalaMadrasahBosScreen> self(this);
    co_await busyChange([&]() -> QCoro::Task<> {
        // No write of its own: a form that has written already.
        if (write)
            co_await write();
        if (self)
            co_await _loadRencana(anggaranId);
        if (self && names)
            co_await refreshNames();
        if (self)
            co_await refreshSelected(anggaranId);
        if (self && !done.isEmpty())
            SnackBarHelper::success(this, done);
    });
}

// Edits one plan line in a small form that is built here. It needs an open budget, and the line is
// a copy, so a redraw behind the form does not affect it.
QCoro::Task<> KepalaMadrasahBosScreen::_editRencana(BosRencanaModel line)
{
    if (!m_selected)
        co_return;
    QPointer<KepalaMadrasahBosScreen> self(this);
    // The id is taken before the form opens, so the later refresh is for the budget the line was
    // opened from, even if m_selected has changed by then.
    const QString anggaranId = m_selected->id;
    auto* dialog =
        new FormDialog(QStringLiteral("Edit Item"), QStringLiteral("Simpan"), QStringLiteral("editItemDialog"));
    // 400 for the fields, or what a phone's window leaves beside the dialog's margins of 40.
    dialog->setMinimumWidth(std::min(440, width() - 80));
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Barang")), QStringLiteral("nameField"));
    name->setText(line.namaItem);
    auto* pair = new QWidget;
    auto* pairRow = new QHBoxLayout(pair);
    pairRow->setContentsMargins(0, 0, 0, 0);
    pairRow->setSpacing(8);
    auto* jumlah = new toolkit::TextField(QStringLiteral("Jumlah"));
    jumlah->setObjectName(QStringLiteral("jumlahField"));
    jumlah->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The quantity is shown in the form that bosJumlahValue reads back: 2.5 opens as "2,5" and is
    // 2.5 again when saved.
    jumlah->setText(bosJumlahText(line.jumlah));
    auto* satuan = new toolkit::DropDown(QStringLiteral("Satuan"));
    satuan->setObjectName(QStringLiteral("satuanField"));
    for (const BosSatuanModel& s : m_satuan)
        satuan->addItem(s.name, s.name);
    // A unit no longer listed stays a choice, so an unrelated edit keeps it.
    if (satuan->findData(line.satuan) < 0)
        satuan->addItem(line.satuan, line.satuan);
    // The lookup succeeds for a listed unit as well as for one just added, so the box opens on the
    // line's own unit.
    satuan->setCurrentIndex(satuan->findData(line.satuan));
    pairRow->addWidget(jumlah, 1);
    pairRow->addWidget(satuan, 1);
    dialog->addField(pair, QStringLiteral("jumlahSatuanRow"));
    auto* harga = new toolkit::TextField(QStringLiteral("Harga Satuan"));
    harga->setObjectName(QStringLiteral("hargaField"));
    // The price opens grouped, 12500 as "12.500", and bosHargaValue takes the digits back to 12500
    // on saving.
    harga->setText(groupThousandsDot(qint64(line.hargaSatuan)));
    bosAttachHargaFormatter(harga->lineEdit());
    dialog->addField(bosRupiahRow(harga), QStringLiteral("hargaRow"));
    // Decides whether "Simpan" may go on. A name of spaces counts as empty. A quantity or price
    // that is no number is read as 0 and so fails the same test as a typed 0. The message appears
    // over the form, which stays open.
    dialog->setCheck([dialog, name, jumlah, harga] {
        if (!name->text().trimmed().isEmpty() && bosJumlahValue(jumlah->text()) > 0 && bosHargaValue(harga->text()) > 0)
            return true;
        SnackBarHelper::error(dialog, QStringLiteral("Lengkapi data dengan benar"));
        return false;
    });
    // The form writes before it closes, so a refused edit keeps what was typed.
    const bool written = co_await showWritingDialog(
        this, dialog, [service = m_service, id = line.id, name, jumlah, satuan, harga]() mutable {
            // The fields are read when the write runs and not when the form is built, so a second
            // try after a refusal sends what they hold by then. The name is trimmed as in the
            // check, so the stored text is the one that was tested.
            return service.updateRencana(id, {{QStringLiteral("nama_item"), name->text().trimmed()},
                                              {QStringLiteral("jumlah"), bosJumlahValue(jumlah->text())},
                                              {QStringLiteral("satuan"), satuan->currentData().toString()},
                                              {QStringLiteral("harga_satuan"), bosHargaValue(harga->text())}});
        });
    if (self && written)
        co_await planWrite(anggaranId, {}, true, QStringLiteral("Item berhasil diperbarui"));
}

QCoro::Task<> KepalaMadrasahBosScreen::_deleteRencana(BosRencanaModel line)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    const bool yes =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Hapus Item?"),
                                         .message = line.namaItem + QStringLiteral(" akan dihapus dari rencana."),
                                         .confirmText = QStringLiteral("Hapus"),
                                         .destructive = true});
    // The question may stay open for long, so the budget is tested again after the answer and not
    // only before it.
    if (!self || !yes || !m_selected)
        co_return;
    const QString anggaranId = m_selected->id;
    BosService service = m_service;
    co_await planWrite(
        anggaranId, [&] { return service.deleteRencana(line.id); }, false, QString());
}

// Deletes the lines that were on the card when its button was clicked. The question counts these
// same lines, so a line that joins the category while it is open is neither counted nor deleted.
QCoro::Task<> KepalaMadrasahBosScreen::_deleteByKategori(QString kategoriId, QList<BosRencanaModel> lines)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    const bool yes =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Hapus Semua Item?"),
                                         .message = QStringLiteral("%1 item di kategori \"%2\" akan dihapus semua.")
                                                        .arg(lines.size())
                                                        .arg(kategoriLabel(kategoriId)),
                                         .confirmText = QStringLiteral("Hapus Semua"),
                                         .destructive = true});
    if (!self || !yes || !m_selected)
        co_return;
    const QString anggaranId = m_selected->id;
    QStringList ids;
    // The delete goes by line ids rather than by the category, which also makes it work for the
    // group without one.
    for (const BosRencanaModel& line : lines)
        ids << line.id;
    BosService service = m_service;
    // One delete: the whole group goes, or none of it.
    co_await planWrite(
        anggaranId, [&] { return service.deleteRencanaBatch(anggaranId, ids); }, false,
        QStringLiteral("%1 item dihapus").arg(lines.size()));
}

// Tells whether lines can be added at all. Without an open budget it fails silently; without
// categories it explains why, since a new line needs one to go under.
bool KepalaMadrasahBosScreen::canAddLines()
{
    if (!m_selected)
        return false;
    if (m_kategori.isEmpty())
        SnackBarHelper::warning(this, QStringLiteral("Belum ada kategori. Hubungi admin untuk membuat kategori."));
    return !m_kategori.isEmpty();
}

// Adds lines in two dialogs, first the category and then the rows for it. Giving up in either one
// ends the flow with nothing written.
QCoro::Task<> KepalaMadrasahBosScreen::_addRencana()
{
    if (!canAddLines())
        co_return;
    QPointer<KepalaMadrasahBosScreen> self(this);
    auto* choice = new BosKategoriSelectionDialog(m_kategori);
    const int chosen = co_await toolkit::showDialog(this, choice);
    // The order of the tests matters: the dialog is asked for its choice only once the screen is
    // known to exist and the dialog was accepted. The budget is tested last, as it may have been
    // closed meanwhile.
    if (!self || chosen != QDialog::Accepted || !choice->chosen() || !m_selected)
        co_return;
    // The category is copied out of the first dialog, so the second one and the write do not
    // depend on that dialog any longer.
    const BosKategoriModel kategori = *choice->chosen();
    const QString anggaranId = m_selected->id;
    auto* rows = new BosRencanaRowsDialog(
        {.kategori = kategori, .names = m_itemNames, .prices = m_itemPrices, .units = m_satuan});
    // The rows are written before the dialog closes, so a refused insert keeps every row typed.
    const bool written = co_await showWritingDialog(
        this, rows, [service = m_service, anggaranId, kategoriId = kategori.id, rows]() mutable {
            // Turns the valid rows into plan lines. entries() leaves out rows without a name or
            // without a quantity and price above 0, so three rows with one left blank give two
            // lines. They all get the budget and category fixed before the dialog opened.
            QList<BosRencanaModel> lines;
            for (const BosRencanaRow& entry : rows->entries()) {
                BosRencanaModel line;
                line.anggaranId = anggaranId;
                line.namaItem = entry.namaItem;
                line.jumlah = entry.jumlah;
                line.satuan = entry.satuan;
                line.hargaSatuan = entry.hargaSatuan;
                line.kategoriId = kategoriId;
                lines << line;
            }
            // One insert: every entered line is stored, or none.
            return service.createRencanaBatch(lines);
        });
    if (!self || !written)
        co_return;
    // Rereads more than planWrite does: _load also brings the list of budgets up to date. The
    // screen is tested between the steps, since each of them waits.
    co_await busyChange([&]() -> QCoro::Task<> {
        co_await refreshNames();
        if (self)
            co_await _loadRencana(anggaranId);
        if (self)
            co_await _load();
        if (self)
            co_await refreshSelected(anggaranId);
    });
}

// Edits all lines of one category in the row dialog. The group is replaced as a whole rather than
// line by line, so rows can be added and removed in the same edit.
QCoro::Task<> KepalaMadrasahBosScreen::_editByKategori(QString kategoriId, QList<BosRencanaModel> lines)
{
    QPointer<KepalaMadrasahBosScreen> self(this);
    std::optional<BosKategoriModel> kategori;
    // The category is looked up again by its id because the dialog needs its code and name. Lines
    // without a category, or with one that is not loaded, find no match, and the flow ends before
    // a dialog is made.
    for (const BosKategoriModel& k : m_kategori)
        if (!kategoriId.isEmpty() && k.id == kategoriId)
            kategori = k;
    if (!kategori || !m_selected)
        co_return;
    auto* rows = new BosRencanaRowsDialog({.kategori = *kategori,
                                           .names = m_itemNames,
                                           .prices = m_itemPrices,
                                           .units = m_satuan,
                                           .lines = lines,
                                           .editing = true});
    const QString anggaranId = m_selected->id;
    QStringList oldIds;
    for (const BosRencanaModel& line : lines)
        oldIds << line.id;
    // The old lines go and the new come in one transaction, so a failure leaves the group whole;
    // the rows are written before the dialog closes, so a refusal keeps every row typed.
    const bool written = co_await showWritingDialog(
        this, rows, [service = m_service, anggaranId, kategoriId, oldIds, rows]() mutable -> QCoro::Task<> {
            co_await service.replaceRencanaGroup(anggaranId, kategoriId, oldIds, rows->entries());
        });
    // The group is already replaced, so planWrite gets no write. It does reread the suggestions,
    // as the rows may have brought new names and prices.
    if (self && written)
        co_await planWrite(anggaranId, {}, true, QStringLiteral("Rencana berhasil diperbarui"));
}

// ---- Documents -------------------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosScreen::_exportPdf()
{
    // The same condition that enables the action, tested again because the code below dereferences
    // m_selected.
    if (!m_selected || m_rencana.isEmpty())
        co_return;
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal generate PDF: ")}, [this]() -> QCoro::Task<> {
        // The document is built in memory before the options are shown, so what the user then does
        // with it is the plan as it was at the click.
        const QByteArray bytes = bos::rencanaPdf(*m_selected, m_rencana, m_kategori);
        co_await PdfReportActions::showPdfOptions(this, bytes,
                                                  bos::rencanaFileName(*m_selected, QStringLiteral(".pdf")));
    });
}

QCoro::Task<> KepalaMadrasahBosScreen::_exportExcel()
{
    if (!m_selected || m_rencana.isEmpty())
        co_return;
    // The workbook is built inside the lambda, when the export helper calls it, while the file
    // name is already worked out here.
    co_await bosExportWorkbook(
        this, [this] { return bos::rencanaWorkbook(*m_selected, m_rencana); },
        bos::rencanaFileName(*m_selected, QStringLiteral(".xlsx")));
}

// ---- Carry-over ------------------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosScreen::_showCarryOverDialog()
{
    // Copies the plan of another budget of the same level into the open one: read the candidates,
    // let the user choose, copy, then reread.
    if (!m_selected)
        co_return;
    QPointer<KepalaMadrasahBosScreen> self(this);
    // The whole budget is copied, so the lines go to the one the user started from even if another
    // is opened during the waits below.
    const BosAnggaranModel target = *m_selected;
    BosService service = m_service;
    // The periods to take from, then the one chosen; the screen is busy from the copy on.
    const std::optional<QList<BosAnggaranModel>> read = co_await readForWrite(
        this, QStringLiteral("Gagal: "), service.getAnggaranForCarryOver(target.id, target.tingkat));
    if (!read)
        co_return;
    const QList<BosAnggaranModel>& candidates = *read;
    // An empty list is a normal case, for instance for the first budget of a level. It gets a
    // plain notice instead of an empty dialog.
    if (candidates.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada periode sebelumnya untuk ") + target.tingkat);
        co_return;
    }
    auto* dialog = new BosCarryOverDialog(candidates, target.tingkat);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted || !dialog->chosen())
        co_return;
    const BosAnggaranModel source = *dialog->chosen();
    // The screen turns busy only here, so it is not blocked while the user is still choosing.
    // `source` and `target` are borrowed by reference and live in this coroutine's frame until the
    // flow ends.
    co_await writeFlow(this, {.busy = [this](bool on) { setBusy(on); }}, [&]() -> QCoro::Task<> {
        // The service returns how many lines it copied, and that number goes into the message: 3
        // lines from stage "Tahap 1" of 2024 read "3 item diambil dari Tahap 1 2024".
        const int copied = co_await service.carryOverRencana(source.id, target.id);
        if (!self)
            co_return;
        SnackBarHelper::success(
            this, QStringLiteral("%1 item diambil dari %2 %3").arg(copied).arg(source.tahap).arg(source.tahun));
        // The lines are read before the budget, as in planWrite, and both only for the target.
        co_await _loadRencana(target.id);
        if (self)
            co_await refreshSelected(target.id);
    });
}

// ---- From templates --------------------------------------------------------------------------------------

QCoro::Task<> KepalaMadrasahBosScreen::_showTemplateSelectionDialog()
{
    if (!canAddLines())
        co_return;
    QPointer<KepalaMadrasahBosScreen> self(this);
    // The dialog works on the templates, items and categories that _load has read; nothing is
    // fetched when it opens.
    auto* dialog = new BosTemplateSelectionDialog(m_templates, m_templateItems, m_kategori);
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted || !m_selected)
        co_return;
    // The entries are copied out of the dialog before the write begins, so the insert and the
    // count in the message use the same list.
    const QList<BosExpandedEntry> entries = dialog->entries();
    // With nothing ticked there is nothing to store, so neither a write nor a message follows.
    if (entries.isEmpty())
        co_return;
    const QString anggaranId = m_selected->id;
    BosTemplateService service = m_templateService;
    co_await busyChange([&]() -> QCoro::Task<> {
        // Each line under its own item's category, all in one insert.
        co_await service.insertExpandedItemsToRencana(anggaranId, entries, std::nullopt);
        if (!self)
            co_return;
        // The count is of entries and not of template items: one item ticked for two classes
        // counts as 2. The message comes before the rereads because the lines are stored by now.
        SnackBarHelper::success(this, QStringLiteral("%1 item ditambahkan ke rencana").arg(entries.size()));
        co_await _loadRencana(anggaranId);
        if (self)
            co_await refreshSelected(anggaranId);
    });
}
