#include "screens/kepala_madrasah/kepala_madrasah_bos_template_screen.h"

#include "helpers/bos_format.h"
#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QStringList browserSorted(QStringList texts)
{
    texts.removeDuplicates();
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return texts;
}

bool browserLevelPasses(const BosTemplateItemModel& item, const std::optional<QString>& level)
{
    return !level || !item.jenjang || item.jenjang->isEmpty() || *item.jenjang == *level
           || *item.jenjang == QLatin1StringView("Semua");
}

bool browserClassPasses(const BosTemplateItemModel& item, const std::optional<QString>& kelas)
{
    return !kelas || !item.kelas || item.kelas->isEmpty() || *item.kelas == *kelas
           || *item.kelas == QLatin1StringView("Semua");
}

void browserFill(toolkit::DropDown* box, const QString& all, const QStringList& choices,
                 const std::optional<QString>& current)
{
    const QSignalBlocker block(box->comboBox());
    box->clear();
    box->addItem(all, QString());
    for (const QString& c : choices)
        box->addItem(c, c);
    box->setCurrentIndex(current ? std::max(0, box->findData(*current)) : 0);
}

} // namespace

KepalaMadrasahBosTemplateScreen::KepalaMadrasahBosTemplateScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("kepalaMadrasahBosTemplateScreen"));
    m_frame =
        setUpScreenFrame(this, QStringLiteral("Template Belanja BOS"), [this] { toolkit::fireAndForget(_load()); });
    m_frame.refreshAction->hide();
    m_addAction = new toolkit::FilledButton(QString());
    m_addAction->setObjectName(QStringLiteral("addToPlanAction"));
    connect(m_addAction, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_insertToRencana()); });
    appBar()->addActionWidget(m_addAction);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto* budgetRow = new QHBoxLayout;
    budgetRow->addWidget(new IconView(toolkit::Icon("account_balance"), 20, material::kIndigo500));
    budgetRow->addWidget(styledLabel(QStringLiteral("Anggaran:"), toolkit::TextStyle::LabelLarge));
    m_budgetChoice = new toolkit::DropDown;
    m_budgetChoice->setObjectName(QStringLiteral("budgetChoice"));
    m_budgetChoice->setHint(QStringLiteral("Pilih anggaran..."));
    budgetRow->addWidget(m_budgetChoice, 1);
    column->addLayout(budgetRow);
    connect(m_budgetChoice, &toolkit::DropDown::activated, this,
            [this](int index) { m_budgetId = m_budgetChoice->comboBox()->itemData(index).toString(); });

    auto* searchRow = new QHBoxLayout;
    m_searchField = new toolkit::TextField;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setHint(QStringLiteral("Cari nama item..."));
    connect(m_searchField->lineEdit(), &QLineEdit::returnPressed, this, [this] { applySearch(m_searchField->text()); });
    searchRow->addWidget(m_searchField, 1);
    auto* find = new toolkit::FilledButton(QStringLiteral("Cari"));
    find->setObjectName(QStringLiteral("searchButton"));
    connect(find, &QPushButton::clicked, this, [this] { applySearch(m_searchField->text()); });
    searchRow->addWidget(find);
    m_selectAll = new toolkit::TextButton(QString());
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] { _toggleSelectAll(); });
    searchRow->addWidget(m_selectAll);
    column->addLayout(searchRow);

    auto* filterRow = new QHBoxLayout;
    m_levelChoice = new toolkit::DropDown(QStringLiteral("Jenjang"));
    m_levelChoice->setObjectName(QStringLiteral("levelFilter"));
    m_classChoice = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classChoice->setObjectName(QStringLiteral("classFilter"));
    connect(m_levelChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QString value = m_levelChoice->comboBox()->itemData(index).toString();
        setLevelFilter(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    connect(m_classChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QString value = m_classChoice->comboBox()->itemData(index).toString();
        setClassFilter(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    m_reset = new toolkit::TextButton(QStringLiteral("Reset Filter"));
    m_reset->setObjectName(QStringLiteral("resetFilterButton"));
    connect(m_reset, &QPushButton::clicked, this, [this] { resetFilters(); });
    filterRow->addWidget(m_levelChoice, 1);
    filterRow->addWidget(m_classChoice, 1);
    filterRow->addWidget(m_reset);
    column->addLayout(filterRow);
    m_summary = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("foundCount"), material::kGrey600);
    column->addWidget(m_summary);
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("templateList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_list, 1);
    m_frame.states->addWidget(page);
    render();
}

KepalaMadrasahBosTemplateScreen::~KepalaMadrasahBosTemplateScreen() = default;

QCoro::Task<> KepalaMadrasahBosTemplateScreen::_load()
{
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    BosService service = m_service;
    BosTemplateService templates = m_templateService;
    try {
        auto [anggaran, templateList, items] =
            co_await toolkit::whenAll(service.getAnggaranList(), templates.fetchTemplates(), templates.fetchAllItems());
        if (!self)
            co_return;
        m_anggaran = std::move(anggaran);
        m_templates = std::move(templateList);
        m_items = std::move(items);
        {
            const QSignalBlocker block(m_budgetChoice->comboBox());
            m_budgetChoice->clear();
            for (const BosAnggaranModel& a : m_anggaran)
                m_budgetChoice->addItem(QStringLiteral("%1 %2 (%3)").arg(a.tingkat).arg(a.tahun).arg(a.tahap), a.id);
            m_budgetChoice->setCurrentIndex(-1);
        }
        resetFilters();
        m_loading = false;
        render();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_loading = false;
        render();
        SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e));
    }
}

QList<BosTemplateItemModel> KepalaMadrasahBosTemplateScreen::_filteredItems() const
{
    QList<BosTemplateItemModel> kept;
    for (const BosTemplateItemModel& item : m_items)
        if (browserLevelPasses(item, m_level) && browserClassPasses(item, m_kelas)
            && (m_search.isEmpty() || item.namaItem.toLower().contains(m_search.toLower())))
            kept << item;
    return kept;
}

void KepalaMadrasahBosTemplateScreen::fillChoices()
{
    browserFill(m_levelChoice, QStringLiteral("Semua Jenjang"), m_levelChoices, m_level);
    browserFill(m_classChoice, QStringLiteral("Semua Kelas"), m_classChoices, m_kelas);
}

void KepalaMadrasahBosTemplateScreen::setLevelFilter(const std::optional<QString>& level)
{
    m_level = level;
    QStringList classes;
    for (const BosTemplateItemModel& item : m_items)
        if (browserLevelPasses(item, m_level) && item.kelas && !item.kelas->isEmpty())
            classes << *item.kelas;
    m_classChoices = browserSorted(classes);
    if (m_kelas && !m_classChoices.contains(*m_kelas))
        m_kelas.reset();
    fillChoices();
    render();
}

void KepalaMadrasahBosTemplateScreen::setClassFilter(const std::optional<QString>& kelas)
{
    m_kelas = kelas;
    QStringList levels;
    for (const BosTemplateItemModel& item : m_items)
        if (browserClassPasses(item, m_kelas) && item.jenjang && !item.jenjang->isEmpty())
            levels << *item.jenjang;
    m_levelChoices = browserSorted(levels);
    if (m_level && !m_levelChoices.contains(*m_level))
        m_level.reset();
    fillChoices();
    render();
}

void KepalaMadrasahBosTemplateScreen::applySearch(const QString& text)
{
    m_search = text;
    render();
}

void KepalaMadrasahBosTemplateScreen::resetFilters()
{
    m_level.reset();
    m_kelas.reset();
    m_search.clear();
    m_searchField->setText(QString());
    QStringList levels;
    QStringList classes;
    for (const BosTemplateItemModel& item : m_items) {
        if (item.jenjang && !item.jenjang->isEmpty())
            levels << *item.jenjang;
        if (item.kelas && !item.kelas->isEmpty())
            classes << *item.kelas;
    }
    m_levelChoices = browserSorted(levels);
    m_classChoices = browserSorted(classes);
    fillChoices();
    render();
}

void KepalaMadrasahBosTemplateScreen::_toggleItem(const QString& id)
{
    if (m_ticked.contains(id))
        m_ticked.remove(id);
    else
        m_ticked.insert(id);
    render();
}

void KepalaMadrasahBosTemplateScreen::_toggleSelectAll()
{
    const QList<BosTemplateItemModel> shown = _filteredItems();
    bool all = true;
    for (const BosTemplateItemModel& item : shown)
        all = all && m_ticked.contains(item.id);
    for (const BosTemplateItemModel& item : shown) {
        if (all)
            m_ticked.remove(item.id);
        else
            m_ticked.insert(item.id);
    }
    render();
}

void KepalaMadrasahBosTemplateScreen::render()
{
    m_addAction->setVisible(!m_ticked.isEmpty());
    m_addAction->setText(QStringLiteral("Tambah (%1)").arg(m_ticked.size()));
    if (m_loading) {
        m_frame.states->setCurrentWidget(m_frame.loadingView);
        return;
    }
    m_frame.states->setCurrentIndex(1);
    const QList<BosTemplateItemModel> shown = _filteredItems();
    int shownTicked = 0;
    bool all = true;
    for (const BosTemplateItemModel& item : shown) {
        shownTicked += m_ticked.contains(item.id) ? 1 : 0;
        all = all && m_ticked.contains(item.id);
    }
    m_selectAll->setVisible(!m_ticked.isEmpty() || !shown.isEmpty());
    m_selectAll->setText(all ? QStringLiteral("Batal Pilih") : QStringLiteral("Pilih Semua (%1)").arg(shown.size()));
    m_reset->setVisible(m_level || m_kelas || !m_search.isEmpty());
    m_summary->setText(QStringLiteral("%1 item ditemukan").arg(shown.size())
                       + (shownTicked > 0 ? QStringLiteral(" • %1 dipilih").arg(shownTicked) : QString()));

    auto* inner = new QWidget;
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (shown.isEmpty()) {
        auto* empty = styledLabel(QStringLiteral("Tidak ada item ditemukan\n")
                                      + (m_items.isEmpty() ? QStringLiteral("Admin belum membuat template belanja")
                                                           : QStringLiteral("Coba ubah filter pencarian")),
                                  toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), material::kGrey600);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
    }
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    for (const BosTemplateModel& t : m_templates) {
        QList<BosTemplateItemModel> mine;
        for (const BosTemplateItemModel& item : shown)
            if (item.templateId == t.id)
                mine << item;
        if (mine.isEmpty())
            continue;
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("templateCard"));
        card->setMarginHorizontal(0);
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(12, 8, 12, 8);
        auto* head = new QHBoxLayout;
        head->addWidget(new IconView(toolkit::Icon("folder"), 20, material::kIndigo500));
        head->addWidget(styledLabel(t.name, toolkit::TextStyle::TitleSmall, QStringLiteral("templateName")), 1);
        head->addWidget(styledLabel(QStringLiteral("%1 item").arg(mine.size()), toolkit::TextStyle::LabelSmall,
                                    QStringLiteral("templateCount")));
        rows->addLayout(head);
        for (const BosTemplateItemModel& item : mine) {
            QStringList parts;
            if (item.jenjang && !item.jenjang->isEmpty())
                parts << *item.jenjang
                             + (item.kelas && !item.kelas->isEmpty() ? QStringLiteral(" Kelas ") + *item.kelas
                                                                     : QString());
            if (item.harga > 0)
                parts << bos::fmt(std::trunc(item.harga));
            QString text = item.namaItem;
            if (!parts.isEmpty())
                text += QLatin1Char('\n') + parts.join(QStringLiteral(" • "));
            if (item.satuan != QLatin1StringView("Buah"))
                text += QStringLiteral("  [") + item.satuan + QLatin1Char(']');
            auto* check = new QCheckBox(text);
            check->setObjectName(QStringLiteral("itemCheck"));
            check->setProperty("itemId", item.id);
            check->setChecked(m_ticked.contains(item.id));
            connect(check, &QCheckBox::clicked, this, [self, id = item.id] {
                if (self)
                    self->_toggleItem(id);
            });
            rows->addWidget(check);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    if (QWidget* old = m_list->takeWidget())
        old->deleteLater();
    m_list->setWidget(inner);
}

QCoro::Task<> KepalaMadrasahBosTemplateScreen::_insertToRencana()
{
    QPointer<KepalaMadrasahBosTemplateScreen> self(this);
    if (!m_budgetId || m_budgetId->isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih anggaran terlebih dahulu"));
        co_return;
    }
    if (m_ticked.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Pilih minimal 1 item"));
        co_return;
    }
    QList<BosTemplateItemModel> chosen;
    QStringList listed;
    for (const BosTemplateItemModel& item : m_items)
        if (m_ticked.contains(item.id)) {
            chosen << item;
            listed << item.namaItem + QStringLiteral(" — Satuan: ") + item.satuan
                          + (item.harga > 0 ? QStringLiteral(" • Harga: ") + bos::fmt(std::trunc(item.harga))
                                            : QString());
        }
    QString budget;
    for (const BosAnggaranModel& a : m_anggaran)
        if (a.id == *m_budgetId)
            budget = QStringLiteral("%1 %2 (%3)").arg(a.tingkat).arg(a.tahun).arg(a.tahap);
    const bool yes = co_await toolkit::confirm(
        this,
        {.title = QStringLiteral("Tambah ke Rencana"),
         .message =
             QStringLiteral("%1 item akan ditambahkan ke rencana:\nAnggaran: %2\n\n").arg(chosen.size()).arg(budget)
             + listed.join(QLatin1Char('\n'))
             + QStringLiteral("\n\nHarga mengikuti template admin dan dapat diedit di Perencanaan BOS."),
         .confirmText = QStringLiteral("Tambahkan")});
    if (!self || !yes)
        co_return;
    BosTemplateService service = m_templateService;
    try {
        co_await service.insertItemsToRencana(*m_budgetId, chosen);
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("%1 item berhasil ditambahkan ke rencana").arg(chosen.size()));
        m_ticked.clear();
        render();
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e));
    }
}
