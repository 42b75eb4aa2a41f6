/*
 * Keeps the administrator's list of BOS budgets, with one budget open at a time to show its plan
 * lines. A load reads the budgets of the chosen year, the headmasters and the open budget side by
 * side, stores them in the members, and draws from those. The year filter, the budget form and the
 * delete each end in that same load, so the screen shows what the service returned and not a local
 * edit. The chosen year and the open budget are set or cleared before a load starts, because the
 * load builds its requests from them.
 */
#include "screens/admin/admin_bos_anggaran_screen.h"

#include "helpers/bos_format.h"
#include "helpers/failure_text.h"
#include "screens/shared/bos_budget_parts.h"
#include "widgets/busy_write.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

// Lets the open budget join the side-by-side read of _load() even when none is open. Both
// parameters are values, so they live in the coroutine's own frame across the wait.
QCoro::Task<std::optional<BosAnggaranModel>> freshBudget(BosService service, std::optional<QString> id)
{
    // With no id there is no request: the answer is an empty optional, and the other two reads go
    // on as usual.
    if (!id)
        co_return std::nullopt;
    co_return co_await service.getAnggaranById(*id);
}

} // namespace

// ---- Building --------------------------------------------------------------------------------------

AdminBosAnggaranScreen::AdminBosAnggaranScreen(QWidget* parent)
    : BosBudgetScreen(parent, QStringLiteral("Anggaran BOS"))
{
    setObjectName(QStringLiteral("adminBosAnggaranScreen"));
    // Started without an argument, the form has no existing budget and so creates one.
    addBudgetActions([this] { toolkit::fireAndForget(_showFormAnggaran()); });

    QVBoxLayout* column = listColumn();
    auto* yearRow = new QHBoxLayout;
    yearRow->setContentsMargins(16, 4, 16, 4);
    yearRow->addWidget(styledLabel(QStringLiteral("Filter Tahun: "), toolkit::TextStyle::BodyMedium));
    m_yearChoice = new toolkit::DropDown;
    m_yearChoice->setObjectName(QStringLiteral("yearFilter"));
    yearRow->addWidget(m_yearChoice, 1);
    column->addLayout(yearRow);
    // The first row carries an invalid QVariant and stands for every year, so choosing it passes
    // an empty optional. A row made for 2024 carries the number 2024 and passes that.
    connect(m_yearChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QVariant value = m_yearChoice->comboBox()->itemData(index);
        _setYear(value.isValid() && !value.isNull() ? std::optional<int>(value.toInt()) : std::nullopt);
    });
    addBudgetViews(QStringLiteral("Belum ada data anggaran BOS"), QStringLiteral("detailView"));
    // Drawn from this constructor and not from the base's, since only now do virtual calls reach
    // this class's overrides, and renderFilters() needs m_yearChoice to exist.
    render();
}

AdminBosAnggaranScreen::~AdminBosAnggaranScreen() = default;

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> AdminBosAnggaranScreen::_load()
{
    BosService service = m_service;
    // Noted before the wait, because the user may open another budget or go back to the list while
    // the requests run. The answer is compared with the budget open at that later time.
    const std::optional<QString> openId = m_selected ? std::optional<QString>(m_selected->id) : std::nullopt;
    // A load for a year no longer chosen is dropped.
    auto loaded = co_await m_loads->read(toolkit::whenAll(
        service.getAnggaranList(m_year), service.getKepalaMadrasahUsers(), freshBudget(service, openId)));
    // Nothing arrives once the screen has closed or a newer load began.
    if (!loaded)
        co_return;
    // The order of the tie follows the order of the three reads in whenAll(); changing one means
    // changing the other.
    std::optional<BosAnggaranModel> fresh;
    std::tie(m_anggaran, m_headmasters, fresh) = std::move(*loaded);
    m_page->showContent();
    // The open budget anew, with its lines, while it is still the one open.
    const bool reopen = fresh && isOpen(fresh->id);
    // Replaced before the drawing, so the header already shows the new amounts. If the user has
    // moved from budget A to budget B meanwhile, the fresh A is ignored and B stays.
    if (reopen)
        m_selected = std::move(fresh);
    // Drawn once before the plan lines are read, so the new list and header don't wait for that
    // second request.
    render();
    if (reopen)
        co_await _loadRencana(m_selected->id);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void AdminBosAnggaranScreen::renderActions(bool detail) { m_addButton->setVisible(!detail); }

// Rebuilds the year choice from the budgets last loaded, each year once. Budgets of 2023, 2024 and
// 2024 give "Semua Tahun", 2024, 2023. A chosen year that none of them has goes in front, outside
// the sorting.
void AdminBosAnggaranScreen::renderFilters()
{
    QList<int> years;
    for (const BosAnggaranModel& a : m_anggaran)
        if (!years.contains(a.tahun))
            years << a.tahun;
    std::sort(years.begin(), years.end(), std::greater<>());
    // The chosen year stays offered while its last budget is gone, so the choice reads true.
    if (m_year && !years.contains(*m_year))
        years.prepend(*m_year);
    // Clearing and refilling the combo box changes its current index. Its signals are held back
    // until the function returns, so a redraw isn't mistaken for a choice.
    const QSignalBlocker block(m_yearChoice->comboBox());
    m_yearChoice->clear();
    m_yearChoice->addItem(QStringLiteral("Semua Tahun"), QVariant());
    for (int year : years)
        m_yearChoice->addItem(QString::number(year), year);
    // Row 0 is "Semua Tahun", so with 2024 and 2023 offered a chosen 2023 gives index 2. A failed
    // search would give -1, which is raised to row 0.
    m_yearChoice->setCurrentIndex(m_year ? std::max(0, m_yearChoice->findData(*m_year)) : 0);
}

// One line with the amount and the remainder, and a second line only for a budget that has a
// headmaster's name.
QString AdminBosAnggaranScreen::cardSubtitle(const BosAnggaranModel& anggaran) const
{
    QString subtitle = bos::fmt(anggaran.nominal) + QStringLiteral(" | Sisa: ") + bos::fmt(anggaran.sisa);
    if (anggaran.kepalaMadrasahName)
        subtitle += QStringLiteral("\nKM: ") + *anggaran.kepalaMadrasahName;
    return subtitle;
}

// Needs an open budget: m_selected is read without a test. The lines come from m_rencana, which
// has to belong to that same budget.
void AdminBosAnggaranScreen::fillDetail(QVBoxLayout* column)
{
    column->addWidget(bosBudgetHeaderBox({.anggaran = *m_selected, .spent = spent(), .showHeadmaster = true}));
    addPlanHeading(column, QStringLiteral("Rencana Pembelanjaan"), toolkit::TextStyle::TitleMedium,
                   styledLabel(QStringLiteral("%1 item").arg(m_rencana.size()), toolkit::TextStyle::BodyMedium,
                               QStringLiteral("planCount"), material::kGrey600));
    if (m_rencana.isEmpty())
        addEmptyPlan(column, QStringLiteral("Belum ada rencana pembelanjaan"));
    for (const BosRencanaModel& line : m_rencana) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("lineCard"));
        card->setMarginHorizontal(0);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 10, 16, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(line.namaItem, toolkit::TextStyle::TitleSmall, QStringLiteral("lineTitle")));
        // A quantity of 5 with the unit "rim" reads "5 rim × " followed by the unit price. The
        // line's total stands apart at the right and is taken from the record, not multiplied
        // here.
        texts->addWidget(styledLabel(bos::fmtNum(line.jumlah) + QLatin1Char(' ') + line.satuan + QStringLiteral(" × ")
                                         + bos::fmt(line.hargaSatuan),
                                     toolkit::TextStyle::BodySmall, QStringLiteral("lineSubtitle"),
                                     material::kGrey600));
        row->addLayout(texts, 1);
        row->addWidget(bosBold(bos::fmt(line.total), toolkit::TextStyle::BodyMedium, QStringLiteral("lineTotal")));
        column->addWidget(card);
    }
}

// ---- Changes by the user ---------------------------------------------------------------------------

void AdminBosAnggaranScreen::_setYear(std::optional<int> year)
{
    // Stored before the load starts, since _load() puts m_year into its request.
    m_year = year;
    toolkit::fireAndForget(_load());
}

namespace {

// The form's write: the budget's changes, or a new budget.
QCoro::Task<> writeBudget(BosService service, std::optional<BosAnggaranModel> existing, BosBudgetFormValues values)
{
    if (existing) {
        // An update sends all five fields, changed or not. Without a headmaster the key still goes
        // out with a JSON null, so an earlier assignment is overwritten and not left as it was.
        co_await service.updateAnggaran(
            existing->id, {{QStringLiteral("tingkat"), values.tingkat},
                           {QStringLiteral("tahun"), values.tahun},
                           {QStringLiteral("tahap"), values.tahap},
                           {QStringLiteral("nominal"), values.nominal},
                           {QStringLiteral("kepala_madrasah_id"),
                            values.kepalaMadrasahId ? QJsonValue(*values.kepalaMadrasahId) : QJsonValue()}});
        co_return;
    }
    co_await service.createAnggaran(bosNewBudget(values));
}

} // namespace

// Adds a budget when `existing` is empty and edits that budget otherwise. The form does the
// writing through writeBudget(); this method only reloads after a successful write.
QCoro::Task<> AdminBosAnggaranScreen::_showFormAnggaran(std::optional<BosAnggaranModel> existing)
{
    // The screen can be destroyed while the form is open, so no member is touched after the wait
    // until this pointer has been tested.
    QPointer<AdminBosAnggaranScreen> self(this);
    const int currentYear = platform::Services::clock().currentDate().year();
    // The form writes before it closes, so a refused budget keeps what was typed.
    const bool written = co_await showBosBudgetForm(
        this,
        {.existing = existing, .fallbackYear = currentYear, .chooseHeadmaster = true, .headmasters = m_headmasters},
        [service = m_service, existing](BosBudgetFormValues values) {
            // The closure holds its own copies of the service and the budget, and writeBudget()
            // takes them by value, so the write doesn't reach back into the screen.
            return writeBudget(service, existing, std::move(values));
        });
    if (!self || !written)
        co_return;
    // Capturing by reference is valid because this coroutine waits here until the steps have
    // ended, which keeps its frame in place.
    co_await busyChange([&]() -> QCoro::Task<> { co_await _load(); });
}

QCoro::Task<> AdminBosAnggaranScreen::_deleteAnggaran(BosAnggaranModel anggaran)
{
    QPointer<AdminBosAnggaranScreen> self(this);
    const bool yes =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Hapus Anggaran?"),
                                         .message = QStringLiteral("Anggaran ") + bosBudgetTitle(anggaran)
                                                    + QStringLiteral(" akan dihapus beserta semua rencana belanjanya."),
                                         .confirmText = QStringLiteral("Hapus"),
                                         .destructive = true});
    if (!self || !yes)
        co_return;
    // A copy in the coroutine's frame, so the request doesn't depend on the screen's member.
    BosService service = m_service;
    co_await busyChange([&]() -> QCoro::Task<> {
        // If this throws, the steps below are skipped and the budget stays open with its lines.
        co_await service.deleteAnggaran(anggaran.id);
        if (self) {
            // Closed before the reload: _load() would otherwise ask for the deleted budget again
            // as the open one.
            m_selected.reset();
            m_rencana.clear();
            co_await _load();
        }
    });
}
