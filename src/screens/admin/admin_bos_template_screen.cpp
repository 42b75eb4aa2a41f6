/*
 * Edits shopping templates in two panes, the templates on the left and the chosen one's items,
 * grouped by category, on the right; a dialog class for the item form is defined here too. _load()
 * reads templates, categories and units together, and _loadItems() then reads the items of the
 * chosen template. render() throws both panes away and builds them again from the members, so a
 * change of state shows only after a call to it. User changes run as coroutines: a dialog, then
 * the write, then a reload inside busyChange(). m_items belongs to m_selected, and the two are
 * cleared together.
 */
#include "screens/admin/admin_bos_template_screen.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"
#include "screens/admin/admin_bos_vocabulary_dialogs.h"
#include "screens/shared/bos_budget_parts.h"
#include "widgets/busy_write.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/open_record_read.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "xlsx/reader.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

// Gives the class choices for a level, with "Semua" first: "MTs" gives Semua, 7, 8, 9. A level the
// table doesn't know, or an empty one, gives "Semua" alone. The result is a reference, valid for
// the rest of the process because both lists are static.
const QStringList& bosKelasByJenjang(const QString& jenjang)
{
    static const QHash<QString, QStringList> table{
        {QStringLiteral("RA"), {"Semua", "1", "2", "3", "4", "5", "6"}},
        {QStringLiteral("MI"), {"Semua", "1", "2", "3", "4", "5", "6"}},
        {QStringLiteral("MTs"), {"Semua", "7", "8", "9"}},
        {QStringLiteral("MA"), {"Semua", "10", "11", "12"}},
        {QStringLiteral("Semua"), {"Semua"}},
    };
    static const QStringList all{QStringLiteral("Semua")};
    // Looked up with constFind() and not value(), which would return a temporary copy that the
    // returned reference would outlive.
    const auto found = table.constFind(jenjang);
    return found == table.constEnd() ? all : *found;
}

namespace {

// The centred icon and texts of an empty pane.
QWidget* templateEmpty(toolkit::Icon icon, const QString& text, const QString& hint, const QString& name)
{
    // Made without a parent; the layout the caller adds it to takes it over. The equal stretches
    // above and below hold the icon and the texts in the middle.
    auto* box = new QWidget;
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new IconView(icon, 48, material::kGrey400), 0, Qt::AlignHCenter);
    auto* title = styledLabel(text, toolkit::TextStyle::TitleSmall, QStringLiteral("emptyTitle"), material::kGrey600);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* small = styledLabel(hint, toolkit::TextStyle::BodySmall, QStringLiteral("emptyHint"), material::kGrey500);
    small->setAlignment(Qt::AlignCenter);
    small->setWordWrap(true);
    column->addWidget(small);
    column->addStretch(1);
    return box;
}

} // namespace

// ---- The item form ---------------------------------------------------------------------------------

BosItemFormDialog::BosItemFormDialog(std::optional<BosTemplateItemModel> existing, QList<BosKategoriModel> categories,
                                     QList<BosSatuanModel> units, QWidget* parent)
    : FormDialog(existing ? QStringLiteral("Edit Item") : QStringLiteral("Tambah Item"), QStringLiteral("Simpan"),
                 QStringLiteral("itemFormDialog"), parent)
{
    setMinimumWidth(400);
    // The row shows code and name, but its data is the category's id, which is what the item
    // stores. Code "A1" with name "Buku" shows as "A1 - Buku".
    m_kategori = addField(new toolkit::DropDown(QStringLiteral("Kategori *")), QStringLiteral("kategoriField"));
    for (const BosKategoriModel& k : categories)
        m_kategori->addItem(k.code + QStringLiteral(" - ") + k.name, k.id);
    m_nama = addField(new toolkit::TextField(QStringLiteral("Nama Item *")), QStringLiteral("namaField"));
    m_nama->lineEdit()->setFocus(); // taken when the dialog opens
    m_jenjang = addField(new toolkit::DropDown(QStringLiteral("Jenjang")), QStringLiteral("jenjangField"));
    // The same words serve as label and as data, and they are the keys bosKelasByJenjang() looks
    // up. A level added here needs a row in that table, or it offers "Semua" only.
    for (const char* level : {"Semua", "RA", "MI", "MTs", "MA"})
        m_jenjang->addItem(QString::fromLatin1(level), QString::fromLatin1(level));
    m_kelas = addField(new toolkit::DropDown(QStringLiteral("Kelas")), QStringLiteral("kelasField"));
    m_satuan = addField(new toolkit::DropDown(QStringLiteral("Satuan")), QStringLiteral("satuanField"));
    // An item keeps its unit as text, so the unit's name is the data here, unlike the category's
    // id above.
    for (const BosSatuanModel& s : units)
        m_satuan->addItem(s.name, s.name);
    m_harga = new toolkit::TextField(QStringLiteral("Harga Satuan (opsional)"));
    // Named by hand, because addField() below receives the row around the field and not the field
    // itself.
    m_harga->setObjectName(QStringLiteral("hargaField"));
    m_harga->setHint(QStringLiteral("Contoh: 120000"));
    ThousandSeparatorInputFormatter::attach(m_harga->lineEdit());
    addField(bosRupiahRow(m_harga), QStringLiteral("hargaRow"));

    // An edit starts from the stored values. Each list is searched first and, where needed, given
    // an extra row, so that the search that follows finds the value.
    if (existing) {
        m_nama->setText(existing->namaItem);
        if (existing->harga > 0)
            m_harga->setText(groupThousandsDot(qint64(existing->harga)));
        // Stored values the lists no longer offer stay choices, so an unrelated edit keeps them.
        if (existing->kategoriId) {
            // The stored category isn't in the list, so its name is unknown here. The extra row
            // carries the stored id under "Lainnya", and saving without touching the field writes
            // that id back.
            if (m_kategori->findData(*existing->kategoriId) < 0)
                m_kategori->addItem(QStringLiteral("Lainnya"), *existing->kategoriId);
            m_kategori->setCurrentIndex(m_kategori->findData(*existing->kategoriId));
        } else {
            // An item stored without a category opens with none selected, and the check below then
            // asks for one before it can be saved.
            m_kategori->setCurrentIndex(-1);
        }
        if (existing->jenjang) {
            if (m_jenjang->findData(*existing->jenjang) < 0)
                m_jenjang->addItem(*existing->jenjang, *existing->jenjang);
            m_jenjang->setCurrentIndex(m_jenjang->findData(*existing->jenjang));
        } else {
            // No level stays no level: with nothing selected, values() leaves the field empty.
            m_jenjang->setCurrentIndex(-1);
        }
        m_storedKelas = existing->kelas;
        if (m_satuan->findData(existing->satuan) < 0)
            m_satuan->addItem(existing->satuan, existing->satuan);
        m_satuan->setCurrentIndex(m_satuan->findData(existing->satuan));
    } else {
        // A new item starts without category and level, so both are deliberate choices; the unit
        // starts at the first one offered.
        m_kategori->setCurrentIndex(-1);
        m_jenjang->setCurrentIndex(-1);
        // With no units at all nothing is selected, and values() falls back to "Buah".
        m_satuan->setCurrentIndex(units.isEmpty() ? -1 : 0);
    }
    // Has to follow the level's selection above, because fillKelas() reads it. For a new item no
    // level is selected, so the list holds "Semua" alone and that row is chosen.
    fillKelas(existing ? existing->kelas : std::optional<QString>(QStringLiteral("Semua")));
    // A new level makes the old class meaningless, so the list is rebuilt. Choosing "Semua"
    // selects "Semua Kelas" at once; choosing "MTs" offers Semua Kelas, Kelas 7, Kelas 8 and Kelas
    // 9 with none selected.
    connect(m_jenjang, &toolkit::DropDown::activated, this, [this](int) {
        m_storedKelas.reset();
        fillKelas(m_jenjang->currentData().toString() == QLatin1StringView("Semua")
                      ? std::optional<QString>(QStringLiteral("Semua"))
                      : std::nullopt);
    });
    // Only the name and the category are required; level, class and price may stay blank. The
    // first rule that fails shows its message and ends the check, so the user sees one message at
    // a time.
    setCheck([this] {
        if (m_nama->text().trimmed().isEmpty()) {
            SnackBarHelper::error(this, QStringLiteral("Nama item wajib diisi"));
            return false;
        }
        if (m_kategori->currentIndex() < 0) {
            SnackBarHelper::error(this, QStringLiteral("Kategori wajib dipilih"));
            return false;
        }
        return true;
    });
}

// Rebuilds the class list for the level now selected and then selects `chosen`, or nothing when it
// is empty.
void BosItemFormDialog::fillKelas(const std::optional<QString>& chosen)
{
    // Clearing and refilling moves the current index; the combo box stays silent about it until
    // the function returns.
    const QSignalBlocker block(m_kelas->comboBox());
    m_kelas->clear();
    // With no level selected the lookup gets an empty string and answers with the list that holds
    // only "Semua".
    const QString level = m_jenjang->currentIndex() >= 0 ? m_jenjang->currentData().toString() : QString();
    for (const QString& kelas : bosKelasByJenjang(level))
        m_kelas->addItem(kelas == QLatin1StringView("Semua") ? QStringLiteral("Semua Kelas")
                                                             : QStringLiteral("Kelas ") + kelas,
                         kelas);
    // An imported class list ("7,8") is offered as it stands, so saving keeps it.
    if (chosen && !chosen->isEmpty() && m_kelas->findData(*chosen) < 0)
        m_kelas->addItem(QStringLiteral("Kelas ") + *chosen, *chosen);
    // For "MTs" and a stored "7,8" the rows are Semua, 7, 8, 9 and the added "7,8", so index 4 is
    // selected. An empty text was not added above, is not found, and leaves the field without a
    // selection.
    m_kelas->setCurrentIndex(chosen ? m_kelas->findData(*chosen) : -1);
}

// Reads the fields as they stand at the moment of the call. A list with nothing selected leaves
// its optional empty, which keeps "not given" apart from the value "Semua".
BosTemplateItemWrite BosItemFormDialog::values() const
{
    BosTemplateItemWrite item;
    // Trimmed as in the check, so the name that was tested is the name that is written.
    item.namaItem = m_nama->text().trimmed();
    if (m_jenjang->currentIndex() >= 0)
        item.jenjang = m_jenjang->currentData().toString();
    if (m_kelas->currentIndex() >= 0)
        item.kelas = m_kelas->currentData().toString();
    // The unit is plain text and not optional, so it needs a value even with nothing selected.
    // _buildItemSubtitle() leaves this same word out.
    item.satuan = m_satuan->currentIndex() >= 0 ? m_satuan->currentData().toString() : QStringLiteral("Buah");
    if (m_kategori->currentIndex() >= 0)
        item.kategoriId = m_kategori->currentData().toString();
    // The text carries the separators that the formatter attached to the field puts in, so a plain
    // number conversion won't do.
    item.harga = parseFormattedNumber(m_harga->text());
    return item;
}

// ---- The screen: building and loading ----------------------------------------------------------------

AdminBosTemplateScreen::AdminBosTemplateScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("adminBosTemplateScreen"));
    m_panesScroll = new QScrollArea;
    // Sets m_page and supplies the load cycle taken from it on the next line; _load() and render()
    // use both. The two callbacks give the frame its way back to this screen's loading and
    // drawing.
    m_frame = bosScreenFrame(
        this, QStringLiteral("Template Belanja BOS"), m_panesScroll, &m_page, [this] { return _load(); },
        [this] { render(); });
    m_loads = m_frame->loads();
    auto* importAction = appBar()->addAction(toolkit::Icon("upload"), QStringLiteral("Import dari Excel"));
    importAction->setObjectName(QStringLiteral("importAction"));
    // A click only starts the coroutine and returns to the event loop; the work goes on from
    // there. The other two actions do the same.
    connect(importAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_importFromExcel()); });
    auto* exportAction = appBar()->addAction(toolkit::Icon("download"), QStringLiteral("Export Semua Template"));
    exportAction->setObjectName(QStringLiteral("exportAllAction"));
    connect(exportAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_exportAllTemplates()); });
    auto* add = appBar()->addAction(toolkit::Icon("add"), QStringLiteral("Template Baru"));
    add->setObjectName(QStringLiteral("newTemplateAction"));
    connect(add, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_showFormTemplate()); });
    // This widget and its row layout stay for the life of the screen, while render() replaces what
    // is inside them.
    m_panes = new QWidget;
    auto* row = new QHBoxLayout(m_panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The two panes stand side by side however narrow the window: where it is narrower than both,
    // they scroll sideways, the list on the left and the chosen template's items on the right. The
    // strip scrolls sideways only: the panes take the window's height and each list scrolls down
    // inside its own pane.
    m_panesScroll->setObjectName(QStringLiteral("panesScroll"));
    m_panesScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panesScroll->setFrameShape(QFrame::NoFrame);
    // The panes grow with the window but never shrink below their minimum: 300 for the left one
    // and 320 for the right one, without margin or spacing. Below 620 pixels the strip scrolls
    // sideways.
    m_panesScroll->setWidgetResizable(true);
    m_panesScroll->setWidget(m_panes);
}

AdminBosTemplateScreen::~AdminBosTemplateScreen() = default;

// Tells about the read of the three lists only; the reading of a template's items is tracked by
// m_itemLoads.
bool AdminBosTemplateScreen::isLoading() const { return m_loads->isPending(); }

QCoro::Task<> AdminBosTemplateScreen::_load()
{
    // The requests are made on copies held in the coroutine's frame, not on the members.
    BosTemplateService templates = m_templateService;
    BosKategoriService kategori = m_kategoriService;
    BosSatuanService satuan = m_satuanService;
    auto loaded = co_await m_loads->read(
        toolkit::whenAll(templates.fetchTemplates(), kategori.fetchKategoriList(), satuan.fetchSatuanList()));
    // Nothing arrives once the screen has closed or a newer load began.
    if (!loaded)
        co_return;
    // The order of the members follows the order of the three reads above, so both must change
    // together.
    std::tie(m_templates, m_kategori, m_satuan) = std::move(*loaded);
    // Has to come before render(), which returns at once while the page shows something else.
    m_page->showContent();
    // The chosen template anew (a changed name shows), or none when it is gone.
    if (m_selected) {
        // Copied out first, because the reset on the next line destroys the object that holds it.
        const QString id = m_selected->id;
        m_selected.reset();
        for (const BosTemplateModel& t : m_templates)
            if (t.id == id)
                m_selected = t;
        // Items without their template must not stay behind, or they would appear under the next
        // one chosen.
        if (!m_selected)
            m_items.clear();
    }
    // Shows the new lists at once. The items already held stay in view under their template until
    // the second read below has replaced them.
    render();
    if (m_selected)
        co_await _loadItems(m_selected->id);
}

// The id is taken by value, since m_selected can be replaced or cleared during the wait, and the
// answer must still be compared with the template it was asked for.
QCoro::Task<> AdminBosTemplateScreen::_loadItems(QString templateId)
{
    BosTemplateService service = m_templateService;
    // Items of a template no longer chosen, or of an overtaken load, are dropped.
    auto items = co_await readForOpenRecord(
        this, m_itemLoads, [this, templateId] { return m_selected && m_selected->id == templateId; },
        service.fetchItems(templateId), QStringLiteral("Gagal load item: "));
    // An empty answer leaves m_items and the drawing untouched.
    if (items) {
        m_items = std::move(*items);
        render();
    }
}

// ---- Drawing ---------------------------------------------------------------------------------------

QString AdminBosTemplateScreen::kategoriLabel(const QString& key) const
{
    // An item without a category has an empty key and skips the search. It ends at "Lainnya", just
    // as an id that isn't in the list does.
    if (!key.isEmpty())
        for (const BosKategoriModel& k : m_kategori)
            if (k.id == key)
                return k.code + QStringLiteral(" - ") + k.name;
    return QStringLiteral("Lainnya");
}

// Joins only the parts that tell something. Level "MTs", class "7" and unit "Rim" without a price
// give "MTs Kelas 7 • per Rim". With no level, the unit "Buah" and price 0 the result is an empty
// text.
QString AdminBosTemplateScreen::_buildItemSubtitle(const BosTemplateItemModel& item)
{
    QStringList parts;
    // A class is named only together with its level; an item with a class but no level shows
    // neither.
    if (item.jenjang && !item.jenjang->isEmpty())
        parts << *item.jenjang
                     + (item.kelas && !item.kelas->isEmpty() ? QStringLiteral(" Kelas ") + *item.kelas : QString());
    if (item.satuan != QLatin1StringView("Buah"))
        parts << QStringLiteral("per ") + item.satuan;
    if (item.harga > 0)
        parts << bos::fmt(item.harga);
    return parts.join(QStringLiteral(" • "));
}

void AdminBosTemplateScreen::render()
{
    // Nothing is drawn before the lists have arrived.
    if (!m_page->showsContent())
        return;
    // The cast relies on the constructor, which gave m_panes a QHBoxLayout; another kind of layout
    // there would have to be changed here too.
    auto* row = static_cast<QHBoxLayout*>(m_panes->layout());
    // A redraw can start from a tap on one of the cards being replaced, through _select() or
    // toggleGroup(). _select() still reads the template held by that card's callback after
    // render() returns, so the old cards must not be destroyed on the spot.
    clearLayoutLater(row);
    row->addWidget(leftPane());
    QWidget* right = rightPane();
    // Room for the item cards and the two buttons over them.
    right->setMinimumWidth(320);
    // The right pane takes all the width the fixed left one leaves.
    row->addWidget(right, 1);
}

QWidget* AdminBosTemplateScreen::leftPane()
{
    // The tap callback of a card is a plain function without a receiver that could disconnect it,
    // so it tests this pointer before it touches the screen.
    QPointer<AdminBosTemplateScreen> self(this);
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("templatePane"));
    pane->setFixedWidth(300);
    // The selector names this pane, so the border rule applies to it alone and isn't inherited by
    // the cards and buttons inside.
    pane->setStyleSheet(
        QStringLiteral("#templatePane { border-right: 1px solid %1; }").arg(AppTheme::divider().name()));
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 8, 0, 8);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(12, 0, 12, 0);
    head->addWidget(new IconView(toolkit::Icon("folder"), 20, material::kIndigo500));
    head->addWidget(bosBold(QStringLiteral("Template (%1)").arg(m_templates.size()), toolkit::TextStyle::TitleSmall,
                            QStringLiteral("templateCount")),
                    1);
    column->addLayout(head);
    if (m_templates.isEmpty()) {
        column->addWidget(templateEmpty(toolkit::Icon("folder_off"), QStringLiteral("Belum ada template"),
                                        QStringLiteral("Tap tombol + untuk buat template baru"),
                                        QStringLiteral("noTemplates")),
                          1);
    } else {
        QScrollArea* scroll = bosScroll();
        QVBoxLayout* list = bosScrollColumn(scroll, 0);
        for (const BosTemplateModel& t : m_templates) {
            // Compared by id, because m_selected is a copy and not a pointer into the list.
            const bool chosen = m_selected && m_selected->id == t.id;
            // The callbacks keep their own copy of the template. A load may replace m_templates
            // while a menu is open, and the action must still concern the card it was opened on.
            QWidget* card = makeRecordCard({
                .name = QStringLiteral("templateCard"),
                .properties = {{"templateId", t.id}},
                .icon = toolkit::Icon("folder"),
                .iconColor = chosen ? material::kIndigo500 : material::kGrey500,
                .title = t.name,
                .titleName = QStringLiteral("templateName"),
                .wrapTitle = true,
                .elideSubtitle = true,
                .subtitle = t.description.value_or(QString()),
                .subtitleName = QStringLiteral("templateDescription"),
                .actions = {RecordAction::menuOf(
                    QStringLiteral("templateMenuButton"), QStringLiteral("templateMenu"),
                    {{QStringLiteral("Edit"), toolkit::Icon("edit"),
                      bosStart(this, [this, t] { return _showFormTemplate(t); })},
                     {QStringLiteral("Export ke Excel"), toolkit::Icon("file_download"),
                      bosStart(this, [this, t] { return _exportSingleTemplate(t); })},
                     RecordMenuItem::remove(bosStart(this, [this, t] { return _deleteTemplate(t); }))})},
                .onTap =
                    [self, t] {
                        if (self)
                            self->_select(t);
                    },
            });
            // The tint goes on only if the record card is in fact a toolkit card; otherwise the
            // icon's colour alone marks the choice.
            if (chosen)
                if (auto* surface = qobject_cast<toolkit::Card*>(card))
                    surface->setTintColor(material::withAlpha(material::kIndigo500, 0x18));
            list->addWidget(card);
        }
        // Takes up the spare height, so a few cards stay at the top instead of spreading over the
        // pane.
        list->addStretch(1);
        column->addWidget(scroll, 1);
    }
    // The settings stand below the list in both cases, so categories and units can be set up
    // before the first template exists.
    column->addWidget(
        bosBold(QStringLiteral("Pengaturan"), toolkit::TextStyle::LabelLarge, QStringLiteral("settingsTitle")));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    // The count is that of the last load. A change made in the dialog reaches it through _load(),
    // which draws this button anew.
    auto* kategori = new toolkit::OutlinedButton(QStringLiteral("Kategori (%1)").arg(m_kategori.size()));
    kategori->setObjectName(QStringLiteral("kategoriButton"));
    connect(kategori, &QPushButton::clicked, this, [self] {
        if (self)
            toolkit::fireAndForget(self->_showKategoriDialog());
    });
    auto* satuan = new toolkit::OutlinedButton(QStringLiteral("Satuan (%1)").arg(m_satuan.size()));
    satuan->setObjectName(QStringLiteral("satuanButton"));
    connect(satuan, &QPushButton::clicked, this, [self] {
        if (self)
            toolkit::fireAndForget(self->_showSatuanDialog());
    });
    buttons->addWidget(kategori, 1);
    buttons->addWidget(satuan, 1);
    column->addLayout(buttons);
    return pane;
}

// Builds one of three views: a hint when no template is chosen, the heading and buttons with a
// notice when it has no items, or the grouped items. The later parts read m_selected freely
// because the first case has already returned.
QWidget* AdminBosTemplateScreen::rightPane()
{
    QPointer<AdminBosTemplateScreen> self(this);
    if (!m_selected)
        return templateEmpty(toolkit::Icon("receipt_long"), QStringLiteral("Pilih template di sebelah kiri"),
                             QStringLiteral("atau buat template baru dengan tombol +"),
                             QStringLiteral("noTemplateChosen"));
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(bosBold(m_selected->name, toolkit::TextStyle::TitleMedium, QStringLiteral("chosenName")), 1);
    head->addWidget(styledLabel(QStringLiteral("%1 item").arg(m_items.size()), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("itemCount"), material::kGrey600));
    column->addLayout(head);
    if (m_selected->description && !m_selected->description->isEmpty())
        column->addWidget(styledLabel(*m_selected->description, toolkit::TextStyle::BodySmall,
                                      QStringLiteral("chosenDescription"), material::kGrey600));
    auto* add = new toolkit::FilledButton(QStringLiteral("Tambah Item"));
    add->setObjectName(QStringLiteral("addItemButton"));
    add->setMaterialIcon(toolkit::Icon("add"));
    // Takes effect through redrawing: setBusy() rebuilds the pane, so the button is disabled when
    // a change starts and enabled again when it ends.
    add->setEnabled(!m_busy);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            toolkit::fireAndForget(self->_showFormItem());
    });
    auto* exportOne = new toolkit::OutlinedButton(QStringLiteral("Export"));
    exportOne->setObjectName(QStringLiteral("exportTemplateButton"));
    exportOne->setMaterialIcon(toolkit::Icon("download"));
    // Keeps a copy of the template, so the export is for the one whose heading stands above this
    // button.
    connect(exportOne, &QPushButton::clicked, this, [self, chosen = *m_selected] {
        if (self)
            toolkit::fireAndForget(self->_exportSingleTemplate(chosen));
    });
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(exportOne);
    actions->addWidget(add);
    column->addLayout(actions);
    if (m_items.isEmpty()) {
        column->addWidget(templateEmpty(toolkit::Icon("list"), QStringLiteral("Belum ada item"),
                                        QStringLiteral("Tap \"Tambah Item\" untuk menambah item belanja"),
                                        QStringLiteral("noItems")),
                          1);
        return pane;
    }
    // Groups by category name; a category no longer listed counts as no name, items without one last.
    QList<QString> keys;
    // The hash has no order of its own, so the keys are kept beside it in the order of their first
    // item.
    QHash<QString, QList<BosTemplateItemModel>> grouped;
    for (const BosTemplateItemModel& item : m_items) {
        const QString key = item.kategoriId.value_or(QString());
        if (!grouped.contains(key))
            keys << key;
        grouped[key] << item;
    }
    // Collected once for the sort, so each comparison is a lookup and not a walk through the
    // categories.
    QHash<QString, QString> names;
    for (const BosKategoriModel& k : m_kategori)
        names.insert(k.id, k.name);
    // The empty key is put last before any names are compared. An id without a known name compares
    // as an empty text and so comes before the named ones. Keys for "Buku", none, "Alat" and an
    // unlisted id end as unlisted, Alat, Buku, none. The sort is stable, so equal names keep the
    // order of their first items.
    std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return names.value(a).compare(names.value(b)) < 0;
    });
    QScrollArea* scroll = bosScroll(QStringLiteral("itemScroll"));
    QVBoxLayout* list = bosScrollColumn(scroll, 8, true);
    for (const QString& key : keys)
        list->addWidget(groupCard(key, grouped.value(key)));
    list->addStretch(1);
    column->addWidget(scroll, 1);
    return pane;
}

// Draws one category: a head that folds and unfolds it, and its items only while it is open. `key`
// is the category's id, empty for items that have none.
QWidget* AdminBosTemplateScreen::groupCard(const QString& key, const QList<BosTemplateItemModel>& items)
{
    QPointer<AdminBosTemplateScreen> self(this);
    const QString label = kategoriLabel(key);
    auto* card = new toolkit::Card;
    card->setProperty("kategoriId", key);
    QVBoxLayout* column = bosCardColumn(card, QStringLiteral("itemGroup"), {12, 8, 8, 8}, 2);
    // Both menu actions keep a copy of the items, so they work on the list as this card showed it,
    // even after a reload. The move also needs the key, to leave the group's own category out of
    // the choices.
    QWidget* head = makeRecordCard({
        .name = QStringLiteral("groupHead"),
        .icon = toolkit::Icon("category"),
        .iconColor = material::kIndigo500,
        .title = label,
        .titleName = QStringLiteral("groupTitle"),
        .subtitle = QStringLiteral("%1 item").arg(items.size()),
        .subtitleName = QStringLiteral("groupSubtitle"),
        .actions = {RecordAction::menuOf(
            QStringLiteral("groupMenuButton"), QStringLiteral("groupMenu"),
            {{QStringLiteral("Pindahkan Semua"), toolkit::Icon("drive_file_move"),
              bosStart(this, [this, key, label, items] { return _moveItemsToKategori(key, label, items); })},
             {QStringLiteral("Hapus Semua"), toolkit::Icon("delete_sweep"),
              bosStart(this, [this, label, items] { return _deleteItemsByKategori(label, items); }),
              toolkit::Tone::Danger}})},
        .onTap =
            [self, key] {
                if (self)
                    self->toggleGroup(key);
            },
    });
    column->addWidget(head);
    // The open groups are remembered by category id in the screen, since the cards don't outlive a
    // redraw. Choosing another template doesn't clear the set, so a category opened in one is open
    // in the next as well.
    if (!m_open.contains(key))
        return card;
    for (const BosTemplateItemModel& item : items)
        column->addWidget(makeRecordCard({
            .name = QStringLiteral("itemCard"),
            .properties = {{"itemId", item.id}},
            .title = item.namaItem,
            .titleName = QStringLiteral("itemName"),
            .subtitle = _buildItemSubtitle(item),
            .subtitleName = QStringLiteral("itemSubtitle"),
            .actions = {RecordAction::menuOf(
                QStringLiteral("itemMenuButton"), QStringLiteral("itemMenu"),
                {{QStringLiteral("Edit"), toolkit::Icon("edit"),
                  bosStart(this, [this, item] { return _showFormItem(item); })},
                 RecordMenuItem::remove(bosStart(this, [this, item] { return _deleteItem(item); }))})},
        }));
    return card;
}

void AdminBosTemplateScreen::toggleGroup(const QString& key)
{
    // Only the set changes here; the card itself is folded or unfolded by being built again.
    if (m_open.contains(key))
        m_open.remove(key);
    else
        m_open.insert(key);
    render();
}

void AdminBosTemplateScreen::setBusy(bool busy)
{
    // The flag is set before the redraw, because rightPane() reads it while it builds the add
    // button.
    m_busy = busy;
    render();
}

// The common path of this screen's writes: busyWrite() gets the switch for the busy state and the
// steps to run. Callers pass lambdas that refer to their own locals, so they must await the
// returned task and not let it run on by itself.
QCoro::Task<> AdminBosTemplateScreen::busyChange(std::function<QCoro::Task<>()> steps)
{
    return busyWrite(
        this, [this](bool busy) { setBusy(busy); }, std::move(steps));
}

// ---- Changes by the user: templates -------------------------------------------------------------------

void AdminBosTemplateScreen::_select(const BosTemplateModel& chosen)
{
    // Set before the two calls below: render() draws from it, and _loadItems() keeps an answer
    // only if its id matches.
    m_selected = chosen;
    render();
    toolkit::fireAndForget(_loadItems(chosen.id));
}

namespace {

// The forms' writes: the changes of the record `id` names, or a new one.
QCoro::Task<> writeTemplate(BosTemplateService service, std::optional<QString> id, QString name,
                            std::optional<QString> description)
{
    // The id decides between the two writes: an edit passes the stored one, a new template passes
    // none.
    if (id)
        co_await service.updateTemplate(*id, name, description);
    else
        co_await service.createTemplate(name, description);
}

// The template's id matters only for a new item; an update finds its row by the item's own id and
// leaves it in its template.
QCoro::Task<> writeItem(BosTemplateService service, std::optional<QString> id, QString templateId,
                        BosTemplateItemWrite values)
{
    if (id)
        co_await service.updateItem(*id, values);
    else
        co_await service.createItem(templateId, values);
}

} // namespace

// Adds a template when `existing` is empty and edits it otherwise. The dialog is built here, does
// its own writing through writeTemplate(), and is followed by a full reload.
QCoro::Task<> AdminBosTemplateScreen::_showFormTemplate(std::optional<BosTemplateModel> existing)
{
    QPointer<AdminBosTemplateScreen> self(this);
    auto* dialog = new FormDialog(existing ? QStringLiteral("Edit Template") : QStringLiteral("Buat Template Baru"),
                                  QStringLiteral("Simpan"), QStringLiteral("templateFormDialog"));
    dialog->setMinimumWidth(400);
    auto* name =
        dialog->addField(new toolkit::TextField(QStringLiteral("Nama Template *")), QStringLiteral("nameField"));
    name->setHint(QStringLiteral("Contoh: Buku Paket 2024"));
    auto* description = dialog->addField(new toolkit::TextField(QStringLiteral("Deskripsi (opsional)")),
                                         QStringLiteral("descriptionField"));
    description->setHint(QStringLiteral("Deskripsi singkat template"));
    if (existing) {
        name->setText(existing->name);
        description->setText(existing->description.value_or(QString()));
    }
    // The check belongs to the dialog and the name field sits inside it, so the plain pointers are
    // valid whenever it runs. A name of blanks only counts as empty.
    dialog->setCheck([dialog, name] {
        if (!name->text().trimmed().isEmpty())
            return true;
        SnackBarHelper::error(dialog, QStringLiteral("Nama wajib diisi"));
        return false;
    });
    // The form writes before it closes, so a refused template keeps what was typed.
    const std::optional<QString> id = existing ? std::optional<QString>(existing->id) : std::nullopt;
    const bool written = co_await showWritingDialog(this, dialog, [service = m_templateService, id, name, description] {
        // The fields are read when the write starts, not when the form opens. A description that
        // is blank after trimming is passed as none, not as an empty text.
        const QString descriptionText = description->text().trimmed();
        return writeTemplate(service, id, name->text().trimmed(),
                             descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText));
    });
    // The first test covers a screen closed while the form was open; the second covers a form left
    // without saving, where nothing needs reloading.
    if (!self || !written)
        co_return;
    co_await busyChange([&]() -> QCoro::Task<> {
        SnackBarHelper::success(this, existing ? QStringLiteral("Template berhasil diupdate")
                                               : QStringLiteral("Template berhasil dibuat"));
        // The full load and not just the templates' list: it also finds the chosen template again
        // by its id and reads its items.
        co_await _load();
    });
}

// Takes the template by value, because the list it came from can be replaced while the question is
// open.
QCoro::Task<> AdminBosTemplateScreen::_deleteTemplate(BosTemplateModel chosen)
{
    QPointer<AdminBosTemplateScreen> self(this);
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Hapus Template"),
               .message = QStringLiteral("Hapus template \"%1\" beserta semua itemnya?").arg(chosen.name),
               .confirmText = QStringLiteral("Hapus"),
               .destructive = true});
    if (!self || !yes)
        co_return;
    BosTemplateService service = m_templateService;
    co_await busyChange([&]() -> QCoro::Task<> {
        // The template row alone: its items go with it.
        co_await service.deleteTemplate(chosen.id);
        // The request may end after the screen has closed. The template is deleted all the same;
        // only the message and the reload are dropped.
        if (!self)
            co_return;
        SnackBarHelper::success(this, QStringLiteral("Template dihapus"));
        // Deleting a template other than the open one leaves the right pane as it is. For the open
        // one, the choice is cleared before the reload, so _load() has nothing to look for.
        if (m_selected && m_selected->id == chosen.id) {
            m_selected.reset();
            m_items.clear();
        }
        co_await _load();
    });
}

// ---- Changes by the user: items --------------------------------------------------------------------------

QCoro::Task<> AdminBosTemplateScreen::_showFormItem(std::optional<BosTemplateItemModel> existing)
{
    // An item needs a template to belong to, so without a chosen one no form opens.
    if (!m_selected)
        co_return;
    QPointer<AdminBosTemplateScreen> self(this);
    // The form gets the categories and units of the last load to fill its lists; it reads none
    // itself.
    auto* dialog = new BosItemFormDialog(existing, m_kategori, m_satuan);
    // The form writes before it closes, so a refused item keeps what was typed.
    const QString templateId = m_selected->id;
    const std::optional<QString> id = existing ? std::optional<QString>(existing->id) : std::nullopt;
    const bool written =
        co_await showWritingDialog(this, dialog, [service = m_templateService, id, templateId, dialog] {
            // values() is called at the moment of writing, so it returns what the check has just
            // accepted. The template's id was fixed before the form opened, so a new item goes to
            // that template whatever is chosen later.
            return writeItem(service, id, templateId, dialog->values());
        });
    if (!self || !written)
        co_return;
    co_await busyChange([&]() -> QCoro::Task<> {
        SnackBarHelper::success(this, existing ? QStringLiteral("Item diupdate") : QStringLiteral("Item ditambahkan"));
        // Only the items are read again, since the lists haven't changed. If another template has
        // been chosen meanwhile, the answer is dropped.
        co_await _loadItems(templateId);
    });
}

QCoro::Task<> AdminBosTemplateScreen::_deleteItem(BosTemplateItemModel item)
{
    QPointer<AdminBosTemplateScreen> self(this);
    const bool yes =
        co_await toolkit::confirm(this, {.title = QStringLiteral("Hapus Item"),
                                         .message = QStringLiteral("Hapus item \"%1\"?").arg(item.namaItem),
                                         .confirmText = QStringLiteral("Hapus"),
                                         .destructive = true});
    // The choice is tested again after the question, because a load that ended meanwhile may have
    // cleared it, and the next line reads its id.
    if (!self || !yes || !m_selected)
        co_return;
    const QString templateId = m_selected->id;
    BosTemplateService service = m_templateService;
    co_await busyChange([&]() -> QCoro::Task<> {
        co_await service.deleteItem(item.id);
        if (self)
            SnackBarHelper::success(this, QStringLiteral("Item dihapus"));
        if (self)
            co_await _loadItems(templateId);
    });
}

// Deletes the items of one group after a single question. The list is the copy made when the
// group's card was drawn, so the number in the question is the number of requests.
QCoro::Task<> AdminBosTemplateScreen::_deleteItemsByKategori(QString label, QList<BosTemplateItemModel> items)
{
    QPointer<AdminBosTemplateScreen> self(this);
    // The count is filled in before the label. A category name that itself contains "%1" is
    // therefore inserted as it stands and not taken for a place to fill.
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Hapus Semua Item"),
               .message = QStringLiteral("Hapus %1 item dalam kategori \"%2\"?\n\nTindakan ini tidak dapat dibatalkan.")
                              .arg(items.size())
                              .arg(label),
               .confirmText = QStringLiteral("Hapus %1 Item").arg(items.size()),
               .destructive = true});
    if (!self || !yes || !m_selected)
        co_return;
    const QString templateId = m_selected->id;
    BosTemplateService service = m_templateService;
    co_await busyChange([&]() -> QCoro::Task<> {
        // One request at a time; a failure stops the run, and the items deleted before it stay deleted.
        int deleted = 0;
        // The loop uses only the coroutine's own service and items, so it needs no test of the
        // screen between the requests.
        for (const BosTemplateItemModel& item : items) {
            co_await service.deleteItem(item.id);
            ++deleted;
        }
        // Reached only when no request failed, so the number shown equals the number of items in
        // the group.
        if (self) {
            SnackBarHelper::success(this, QStringLiteral("%1 item dihapus dari \"%2\"").arg(deleted).arg(label));
            co_await _loadItems(templateId);
        }
    });
}

QCoro::Task<> AdminBosTemplateScreen::_moveItemsToKategori(QString key, QString label,
                                                           QList<BosTemplateItemModel> items)
{
    QPointer<AdminBosTemplateScreen> self(this);
    // All categories but the group's own. For the items without a category the key is empty and
    // matches no id, so the whole list is offered.
    QList<BosKategoriModel> candidates;
    for (const BosKategoriModel& k : m_kategori)
        if (k.id != key)
            candidates << k;
    // When the group's own category is the only one, there is nowhere to move to, and the user is
    // told so instead of getting an empty dialog.
    if (candidates.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Tidak ada kategori lain untuk dipindahkan"));
        co_return;
    }
    auto* dialog = new BosMoveKategoriDialog(candidates, int(items.size()), label);
    const int result = co_await toolkit::showDialog(this, dialog);
    // The order of the tests matters: the screen first, since m_selected is its member, and the
    // dialog's choice only after it was accepted.
    if (!self || result != QDialog::Accepted || !dialog->chosen() || !m_selected)
        co_return;
    // Copied out of the dialog before the writes begin, as the requests and the message below
    // still need it.
    const BosKategoriModel target = *dialog->chosen();
    const QString templateId = m_selected->id;
    BosTemplateService service = m_templateService;
    co_await busyChange([&]() -> QCoro::Task<> {
        // Each item keeps everything but its category.
        int moved = 0;
        for (const BosTemplateItemModel& item : items) {
            // The values are given by position: name, level, class, unit, category, price. The
            // target's id stands in the fifth place; a change in the field order of
            // BosTemplateItemWrite has to be repeated here.
            co_await service.updateItem(item.id,
                                        {item.namaItem, item.jenjang, item.kelas, item.satuan, target.id, item.harga});
            ++moved;
        }
        // As with deleting a group, the message and the reload come only after the last item; a
        // failure on the way skips both.
        if (self) {
            SnackBarHelper::success(this, QStringLiteral("%1 item dipindahkan ke \"%2\"").arg(moved).arg(target.name));
            co_await _loadItems(templateId);
        }
    });
}

QCoro::Task<> AdminBosTemplateScreen::_showKategoriDialog()
{
    return showVocabulary(BosVocabularyDialog::Kind::Kategori);
}

QCoro::Task<> AdminBosTemplateScreen::_showSatuanDialog() { return showVocabulary(BosVocabularyDialog::Kind::Satuan); }

// One path for both lists, with `kind` telling the dialog which of them to edit. It is handed the
// lists as the screen holds them now, and the callback that runs _load() is the only thing here
// that brings its changes back; nothing is read again when it closes.
QCoro::Task<> AdminBosTemplateScreen::showVocabulary(BosVocabularyDialog::Kind kind)
{
    // The dialog reloads the lists after each change it makes.
    co_await toolkit::showDialog(
        this, new BosVocabularyDialog(kind, m_kategori, m_satuan, bosStart(this, [this] { return _load(); })));
}
