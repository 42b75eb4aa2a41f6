/*
 * Lets a user pick a class, or opens the user's own, and then lists that class's assets with
 * counts of good, damaged and lost units. _initLoad() settles which class applies, _selectClass()
 * stores it and starts reload(), and changes in the auth, class and asset providers all lead back
 * to render(), which shows a spinner, the class choice or the asset content. The asset content is
 * built once and then only updated. Adding, adjusting, reporting and deleting each run as a
 * coroutine that asks first, writes through the asset provider and checks that the screen still
 * exists before using it again.
 */
#include "screens/shared/asset_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "providers/asset_provider.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "screens/shared/inventory_flows.h"
#include "widgets/card_list.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tile_grid.h"
#include "toolkit/widgets/tone.h"

#include <QDate>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// Stands for "type the name yourself" in the asset picker's data. It must differ from every entry
// of fixedNames(), since the handlers compare the picked data with it.
const QString kTypedName = QStringLiteral("__manual__");

// A count field's text as a whole number, none when it is not one.
std::optional<int> wholeNumberOf(const QString& text)
{
    // Spaces around the number are ignored. " 12 " gives 12 and "-3" gives -3, so callers check
    // the sign themselves; "", "2.5", "abc" and a number too large for int give none.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// One condition of the card: its label, column, report kind, colour and icon.
struct ConditionKind {
    const char* label;
    const char* column;
    const char* kind; // "" for the good count, which is never reported
    QColor color;
    toolkit::Icon icon;
};

// The order is the order of the chips on a card, and the good count must stay first because
// conditionOf() falls back on it. Each report kind is its column without "qty_", which
// _reportDamage() puts in front again.
const ConditionKind kConditions[] = {
    {"Baik", "qty_baik", "", AppTheme::success(), toolkit::Icon("check_circle")},
    {"RR", "qty_rusak_ringan", "rusak_ringan", material::kOrange800, toolkit::Icon("warning")},
    {"RB", "qty_rusak_berat", "rusak_berat", material::kRed800, toolkit::Icon("error")},
    {"Hilang", "qty_hilang", "hilang", material::kGrey600, toolkit::Icon("help")},
};

// The condition of a count column, for the icons of the adjust dialog's fields.
const ConditionKind& conditionOf(const char* column)
{
    for (const ConditionKind& c : kConditions)
        if (qstrcmp(c.column, column) == 0)
            return c;
    return kConditions[0];
}

// A Material icon in its own colour at the start of a field (a QIcon, so the theme's icon colour
// does not paint over it).
void setColouredPrefix(toolkit::TextField* field, toolkit::Icon icon, const QColor& color)
{
    field->setPrefixIcon(QIcon(toolkit::iconPixmap(icon, color, 24, field->devicePixelRatioF())));
}

// An unknown column reads as the good count, so a new condition needs its branch here as well as
// its row in kConditions.
int countOf(const ClassAssetModel& a, const QString& column)
{
    if (column == QLatin1String("qty_rusak_ringan"))
        return a.qtyRusakRingan;
    if (column == QLatin1String("qty_rusak_berat"))
        return a.qtyRusakBerat;
    if (column == QLatin1String("qty_hilang"))
        return a.qtyHilang;
    return a.qtyBaik;
}

// One condition count: icon, the count in bold and the label under it; a count below 1 in the
// muted colours, any other in the condition's own. A tap (when given) works whatever the count.
class ConditionChip : public QPushButton {
public:
    // An empty `onTap` makes the chip inert: arrow cursor, no keyboard focus and no connection,
    // while its colours are the same as those of a tappable one with that count.
    ConditionChip(const ConditionKind& kind, int count, std::function<void()> onTap)
    {
        setObjectName(QStringLiteral("chip_") + QString::fromUtf8(kind.column));
        setProperty("count", count);
        setProperty("tappable", bool(onTap));
        setFlat(true);
        setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(onTap ? Qt::StrongFocus : Qt::NoFocus);
        const bool neutral = count < 1;
        const QColor color = neutral ? AppTheme::secondaryText() : kind.color;
        QColor fill = kind.color;
        // Alpha runs to 255, so the fill shows about 6 percent of the condition's colour and the
        // border, at 80, about 31 percent.
        fill.setAlpha(15);
        QColor border = kind.color;
        border.setAlpha(80);
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                          .arg(neutral ? material::kGrey50.name() : dashboardCss(fill),
                               neutral ? AppTheme::divider().name() : dashboardCss(border)));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 6, 4, 6);
        column->setSpacing(1);
        column->addWidget(new IconView(kind.icon, 16, color), 0, Qt::AlignHCenter);
        auto* value =
            styledLabel(QString::number(count), toolkit::TextStyle::TitleSmall, QStringLiteral("chipCount"), color);
        // Appended, because setStyleSheet() replaces the whole sheet and would drop whatever the
        // label already has.
        value->setStyleSheet(value->styleSheet() + QStringLiteral("font-weight: bold;"));
        column->addWidget(value, 0, Qt::AlignHCenter);
        column->addWidget(styledLabel(QString::fromUtf8(kind.label), toolkit::TextStyle::LabelSmall,
                                      QStringLiteral("chipLabel"), color),
                          0, Qt::AlignHCenter);
        // Presses on a label go straight to the button beneath. The loop stands after the
        // additions because only then are the labels children of the chip.
        for (QLabel* label : findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (onTap)
            connect(this, &QPushButton::clicked, this, std::move(onTap));
    }

    // As big as its icon, count and label need: a button does not measure the layout it holds.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 62)); }
    QSize minimumSizeHint() const override { return layout()->minimumSize().expandedTo(QSize(0, 62)); }

private:
    // QColor::name() gives no alpha, so translucent colours are written out: black at alpha 80
    // becomes "rgba(0, 0, 0, 80)".
    static QString dashboardCss(const QColor& c)
    {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    }
};

// A summary box: an icon, a label and a large number, tinted in the colours of its tone.
QWidget* summaryBox(const QString& name, const QString& label, toolkit::Icon icon, QLabel** valueOut)
{
    // The parts are named after the box, as in "totalBoxIcon" and "totalBoxValue". `valueOut`
    // receives the number's label, which belongs to the box, so that render() can rewrite the text
    // later.
    auto* box = new TintedBox(AppTheme::card(), 12);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* iconView = new IconView(icon, 26, AppTheme::secondaryText());
    iconView->setObjectName(name + QStringLiteral("Icon"));
    row->addWidget(iconView);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* caption = styledLabel(label, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(caption);
    texts->addWidget(caption);
    auto* value = styledLabel(QStringLiteral("0"), toolkit::TextStyle::HeadlineSmall, name + QStringLiteral("Value"));
    texts->addWidget(value);
    row->addLayout(texts, 1);
    *valueOut = value;
    return box;
}

// Box, icon and number of a summary box in the colours of `tone`.
void toneSummaryBox(QWidget* box, QLabel* value, toolkit::Tone tone)
{
    toolkit::setTone(box, tone);
    toolkit::setTone(box->findChild<IconView*>(), tone);
    toolkit::setTone(value, tone);
}

} // namespace

// ---- Building ------------------------------------------------------------------------------------

AssetScreen::AssetScreen(bool ownClassMode, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_ownClassMode(ownClassMode)
    , m_periodLabel(platform::Services::clock().currentDate().toString(QStringLiteral("yyyy-MM")))
    , m_assets(toolkit::read<AssetProvider>())
    , m_classes(toolkit::read<ClassProvider>())
{
    setObjectName(QStringLiteral("assetScreen"));
    // The refresh reads the chosen class's assets again; the opening's look-up leaves it usable.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Aset Kelas"),
                                                                   .refreshOffWhileLoading = false,
                                                                   .refresh = [this] { reload(); }});
    m_refresh = m_frame->refreshAction();
    m_add = m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Aset"),
                                       QStringLiteral("addAssetButton"),
                                       [this] { toolkit::fireAndForget(_createAsset()); });

    // The stack holds one page at a time. It starts with the spinner as m_current, so a render()
    // during the opening finds one in place and need not make another.
    auto* body = new QWidget;
    m_body = new QStackedLayout(body);
    m_current = new LoadingWidget;
    m_body->addWidget(m_current);
    m_page = new PageStates(body);
    m_frame->setBody(m_page);
    m_opening = m_frame->setLoads(
        m_page, [this] { return _initLoad(); }, [this] { render(); });
    m_opening->setErrorPrefix(QStringLiteral("Gagal memuat kelas: "));

    // Any change in the signed-in user, the class list or the assets redraws from the providers,
    // so the methods below that start a read need not draw its result themselves.
    toolkit::watch<AuthProvider>(this, [this] { render(); });
    toolkit::watch<ClassProvider>(this, [this] { render(); });
    toolkit::watch<AssetProvider>(this, [this] { render(); });
    render();
}

AssetScreen::~AssetScreen() = default;

const QStringList& AssetScreen::fixedNames()
{
    static const QStringList names{
        QStringLiteral("Papan Tulis"), QStringLiteral("Penghapus"),     QStringLiteral("Kursi"),
        QStringLiteral("Meja"),        QStringLiteral("Infocus"),       QStringLiteral("Sapu"),
        QStringLiteral("Pel"),         QStringLiteral("Tong Sampah"),   QStringLiteral("Kipas Angin"),
        QStringLiteral("Lemari"),      QStringLiteral("Rak Buku"),      QStringLiteral("Jam Dinding"),
        QStringLiteral("Stop Kontak"), QStringLiteral("Tiang Bendera"), QStringLiteral("Tempat Cuci Tangan")};
    return names;
}

QString AssetScreen::reportTitle(const QString& kind)
{
    // Only "hilang" gets the title for lost units; every other kind is reported as damage.
    return kind == QLatin1String("hilang") ? QStringLiteral("Lapor Hilang") : QStringLiteral("Lapor Rusak");
}

bool AssetScreen::isOwnClass() const
{
    const auto& user = toolkit::read<AuthProvider>().user();
    // The mode decides before the user's roles are looked at, so it holds for any of them. Outside
    // it only a user with isWaliKelas() who is neither admin nor kepala madrasah counts; somebody
    // with both roles is treated as an overseer and chooses a class.
    if (m_ownClassMode)
        return true;
    return user && user->isWaliKelas() && !user->isAdmin() && !user->isKepalaMadrasah();
}

bool AssetScreen::isReadOnly() const
{
    const auto& user = toolkit::read<AuthProvider>().user();
    // Admins and the kepala madrasah only look on, except in own-class mode, where they can edit.
    // render() hides the add button by this, and assetCard() leaves out the menu and the chips'
    // taps.
    return user && (user->isAdmin() || user->isKepalaMadrasah()) && !m_ownClassMode;
}

bool AssetScreen::mayChooseClass() const
{
    const auto& user = toolkit::read<AuthProvider>().user();
    // Admins and the kepala madrasah pass even in own-class mode, where isOwnClass() is true; for
    // everyone else this is the opposite of isOwnClass().
    return (user && (user->isAdmin() || user->isKepalaMadrasah())) || !isOwnClass();
}

// ---- Loading -------------------------------------------------------------------------------------

QCoro::Task<> AssetScreen::_initLoad()
{
    const auto user = toolkit::read<AuthProvider>().user();
    if (!isOwnClass()) {
        // The grid shows at once and follows the shared class list, which has its own loading.
        m_initializing = false;
        // The flag is cleared before drawing, and both come before the await, so render() shows
        // the class choice with its own spinner while the list is still on its way.
        m_page->showContent();
        render();
        co_await m_opening->read(m_classes.loadClasses());
        co_return;
    }
    if (user) {
        // A copy held by the coroutine, so the request does not lean on the screen's member while
        // it is suspended.
        WaliKelasService service = m_service;
        // Two layers: no outer value means the read brought no result, and the opening stops with
        // m_initializing still set; an outer value without an inner one means the user has no
        // class.
        const auto mine = co_await m_opening->read(service.getMyClass(user->id));
        if (!mine)
            co_return;
        // Starts the asset read already here. m_initializing is still set, so the render() inside
        // keeps the spinner, and the content appears with the call at the end.
        if (*mine)
            _selectClass(**mine);
    }
    m_initializing = false;
    m_page->showContent();
    render();
}

void AssetScreen::_selectClass(const ClassModel& klass)
{
    // Stored first: render() needs it to build the asset content, and reload() takes the id from
    // it.
    m_selectedClass = klass;
    render();
    reload();
}

void AssetScreen::reload()
{
    // Does nothing while no class is chosen. The result is not awaited; the provider's change
    // brings it to render().
    if (m_selectedClass)
        toolkit::fireAndForget(m_assets.loadAssets(m_selectedClass->id));
}

// ---- Drawing -------------------------------------------------------------------------------------

void AssetScreen::render()
{
    const bool readOnly = isReadOnly();
    m_frame->bar()->setTitle(m_selectedClass ? QStringLiteral("Aset ") + m_selectedClass->name
                                             : QStringLiteral("Aset Kelas"));
    m_refresh->setVisible(m_selectedClass.has_value());
    m_add->setVisible(m_selectedClass.has_value() && !readOnly && !m_initializing);

    QWidget* next = nullptr;
    if (m_initializing) {
        if (qobject_cast<LoadingWidget*>(m_current))
            return;
        next = new LoadingWidget;
    } else if (!m_selectedClass) {
        // Built anew on each call until a class is chosen, so the choice follows the class list
        // from loading to filled.
        next = _buildClassSelection();
    } else if (!m_list) {
        // m_list is set by the first build and marks the content as done; later calls only refresh
        // the numbers and cards below.
        next = _buildAssetContent();
    }
    if (next) {
        // The new page is shown before the old one leaves the stack. The old one is deleted later,
        // not at once, because this can run inside a click on one of its class cards.
        m_body->addWidget(next);
        m_body->setCurrentWidget(next);
        if (m_current) {
            m_body->removeWidget(m_current);
            m_current->deleteLater();
        }
        m_current = next;
    }
    if (!m_list)
        return;

    m_totalValue->setText(QString::number(m_assets.totalItems()));
    // Green while nothing is damaged or lost, orange from one up: box, icon and number.
    const bool troubled = m_assets.damagedCount() >= 1;
    m_damagedValue->setText(QString::number(m_assets.damagedCount()));
    m_damagedBox->setProperty("troubled", troubled);
    toneSummaryBox(m_damagedBox, m_damagedValue, troubled ? toolkit::Tone::Warning : toolkit::Tone::Success);
    // Loading is shown ahead of an error, and an error takes the place of the list only when there
    // are no assets to show; otherwise the cards stay.
    if (m_assets.isLoading()) {
        m_list->showLoading();
    } else if (m_assets.error() && m_assets.assets().isEmpty()) {
        m_list->showError(QStringLiteral("Gagal memuat data\n") + m_assets.failure()->reason());
    } else {
        m_list->setRecords(int(m_assets.assets().size()), [this](int i) { return assetCard(m_assets.assets().at(i)); });
    }
}

QWidget* AssetScreen::_buildClassSelection()
{
    auto centred = [](const QString& text, const QString& name) {
        auto* label = styledLabel(text, toolkit::TextStyle::BodyLarge, name);
        label->setAlignment(Qt::AlignCenter);
        toolkit::setSecondaryText(label);
        return label;
    };
    if (!mayChooseClass())
        return centred(QStringLiteral("Anda belum memiliki kelas"), QStringLiteral("noClassText"));
    // Loading is tested before emptiness, or a list still on its way would be announced as having
    // no classes.
    if (m_classes.isLoading())
        return new LoadingWidget;
    if (m_classes.classes().isEmpty())
        return centred(QStringLiteral("Belum ada kelas"), QStringLiteral("noClassesText"));

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("classGrid"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    auto* grid = new QWidget;
    auto* layout =
        new toolkit::TileGrid(grid, {.columns = 2, .maxTileWidth = toolkit::kClassTileMaxWidth, .spacing = 12});
    layout->setContentsMargins(16, 16, 16, 16);
    const QList<ClassModel>& classes = m_classes.classes();
    for (int i = 0; i < classes.size(); ++i) {
        const ClassModel klass = classes.at(i);
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("classCard"));
        card->setProperty("classId", klass.id);
        card->setMarginHorizontal(0);
        card->setClickable(true);
        card->setMinimumHeight(110);
        auto* column = new QVBoxLayout(card);
        column->setAlignment(Qt::AlignCenter);
        column->addWidget(new IconView(toolkit::Icon("inventory_2"), 32, AppTheme::primary()), 0, Qt::AlignHCenter);
        auto* name = styledLabel(klass.name, toolkit::TextStyle::TitleSmall, QStringLiteral("className"));
        name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        column->addWidget(name, 0, Qt::AlignHCenter);
        auto* code = styledLabel(klass.code, toolkit::TextStyle::BodySmall, QStringLiteral("classCode"));
        toolkit::setSecondaryText(code);
        column->addWidget(code, 0, Qt::AlignHCenter);
        // The guard lets only the first click choose: the old grid lives on until its deferred
        // deletion, and a second click must not switch the class.
        connect(card, &toolkit::Card::clicked, this, [this, klass] {
            if (!m_selectedClass)
                _selectClass(klass);
        });
        layout->addWidget(card);
    }
    scroller->setWidget(grid);
    return scroller;
}

QWidget* AssetScreen::_buildToolbar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("assetToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 0);
    auto* period = styledLabel(QStringLiteral("Periode: ") + m_periodLabel, toolkit::TextStyle::BodySmall,
                               QStringLiteral("periodLabel"));
    toolkit::setSecondaryText(period);
    row->addWidget(period, 1);
    row->addWidget(styledLabel(QStringLiteral("Auto-hitung"), toolkit::TextStyle::BodySmall));
    auto* toggle = new toolkit::Switch;
    toggle->setObjectName(QStringLiteral("autoCountSwitch"));
    // Set before connecting, so that showing the stored value does not count as a change by the
    // user. The adjust dialog takes its starting position from m_autoCount, and the report dialog
    // uses it to decide whether units leave the good count.
    toggle->setChecked(m_autoCount);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_autoCount = on; });
    row->addWidget(toggle);
    return bar;
}

QWidget* AssetScreen::_buildSummaryRow()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // Fills m_totalValue, m_damagedBox and m_damagedValue, which render() writes to as soon as
    // m_list exists, so this row has to be part of the content.
    QWidget* total = summaryBox(QStringLiteral("totalBox"), QStringLiteral("Total Barang"),
                                toolkit::Icon("inventory_2"), &m_totalValue);
    toneSummaryBox(total, m_totalValue, toolkit::Tone::Info);
    row->addWidget(total, 1);
    m_damagedBox = summaryBox(QStringLiteral("damagedBox"), QStringLiteral("Bermasalah"), toolkit::Icon("warning"),
                              &m_damagedValue);
    toneSummaryBox(m_damagedBox, m_damagedValue, toolkit::Tone::Success);
    row->addWidget(m_damagedBox, 1);
    return box;
}

QWidget* AssetScreen::emptyAssetsView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyAssets"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new IconView(toolkit::Icon("inventory_2"), 56, AppTheme::secondaryText()), 0, Qt::AlignHCenter);
    auto* text = styledLabel(QStringLiteral("Belum ada aset tercatat"), toolkit::TextStyle::BodyLarge,
                             QStringLiteral("emptyText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (!isReadOnly()) {
        auto* add = new toolkit::FilledButton(QStringLiteral("Tambah Aset"));
        add->setObjectName(QStringLiteral("emptyAddButton"));
        connect(add, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_createAsset()); });
        column->addWidget(add, 0, Qt::AlignHCenter);
    }
    return box;
}

QWidget* AssetScreen::_buildAssetContent()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("assetContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildToolbar());
    column->addWidget(_buildSummaryRow());
    column->addWidget(new toolkit::Divider);
    // Setting m_list tells render() that the content stands. Retry and the refresh key both call
    // reload(), which reads the class chosen at that moment.
    m_list = new CardList(emptyAssetsView(), QStringLiteral("assetList"));
    m_list->setRetry([this] { reload(); });
    m_list->setBottomRoom(80);
    m_list->setRefreshKey([this] { reload(); });
    column->addWidget(m_list, 1);
    return content;
}

QWidget* AssetScreen::assetCard(const ClassAssetModel& asset)
{
    const bool readOnly = isReadOnly();
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("assetCard"));
    card->setProperty("assetId", asset.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 8, 12);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(
        dashboardIconTile(toolkit::Icon("inventory_2"), 18, 32, 8, AppTheme::primary(), material::kPurple50));
    auto* name = styledLabel(asset.assetName, toolkit::TextStyle::TitleSmall, QStringLiteral("assetName"));
    head->addWidget(name, 1);
    QLabel* badge = badgeLabel(QString::number(asset.total()) + QStringLiteral(" unit"), QStringLiteral("totalBadge"),
                               AppTheme::primary(), {.ground = material::kPurple50, .radius = 8});
    head->addWidget(badge);
    if (!readOnly) {
        auto* menuButton = new toolkit::IconButton(toolkit::Icon("more_vert"), QStringLiteral("Aksi"));
        menuButton->setObjectName(QStringLiteral("assetMenuButton"));
        // The button goes away when the list redraws its cards, so the coroutine holds a pointer
        // that turns null, and a copy of the asset as it was drawn.
        QPointer<toolkit::IconButton> anchor(menuButton);
        connect(menuButton, &QAbstractButton::clicked, this, [this, anchor, asset] {
            // The lambda captures nothing and takes what it needs as parameters. Those are copied
            // into the coroutine's frame, whereas captures would die with the temporary lambda at
            // the end of this statement, while the menu is still open.
            toolkit::fireAndForget([](QPointer<AssetScreen> self, QPointer<toolkit::IconButton> anchor,
                                      ClassAssetModel asset) -> QCoro::Task<> {
                if (!self || !anchor)
                    co_return;
                auto* menu = new toolkit::PopupMenu(self);
                menu->setObjectName(QStringLiteral("assetMenu"));
                menu->addItem(QStringLiteral("Sesuaikan"), toolkit::Icon("tune"));
                QAction* remove =
                    menu->addItem(QStringLiteral("Hapus"), toolkit::Icon("delete"), toolkit::Tone::Danger);
                remove->setProperty("destructive", true);
                QPointer<toolkit::PopupMenu> guard(menu);
                // The result is the position of the item in the order added: 0 adjusts, 1 deletes,
                // and any other value does nothing.
                const int chosen = co_await menu->open(anchor);
                if (guard)
                    guard->deleteLater();
                if (!self)
                    co_return;
                if (chosen == 0)
                    co_await self->_resetAsset(asset);
                else if (chosen == 1)
                    co_await self->_deleteAsset(asset);
            }(this, anchor, asset));
        });
        head->addWidget(menuButton);
    }
    column->addLayout(head);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const ConditionKind& kind : kConditions) {
        std::function<void()> tap;
        const QString kindText = QString::fromUtf8(kind.kind);
        // The good count has an empty kind and so never gets a tap; in read-only use none of the
        // four does.
        if (!readOnly && !kindText.isEmpty())
            tap = [this, asset, kindText] { toolkit::fireAndForget(_reportDamage(asset, kindText)); };
        chips->addWidget(new ConditionChip(kind, countOf(asset, QString::fromUtf8(kind.column)), tap), 1);
    }
    column->addLayout(chips);
    if (!asset.notes.isEmpty()) {
        auto* notes = styledLabel(asset.notes, toolkit::TextStyle::BodySmall, QStringLiteral("assetNotes"));
        notes->setStyleSheet(notes->styleSheet() + QStringLiteral("font-style: italic;"));
        toolkit::setSecondaryText(notes);
        notes->setWordWrap(true);
        column->addWidget(notes);
    }
    return card;
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AssetScreen::_createAsset()
{
    // Set before the dialog, because the screen can be closed while it is awaited; the pointer is
    // then null and nothing of the screen is used.
    QPointer<AssetScreen> self(this);
    auto* dialog =
        new FormDialog(QStringLiteral("Tambah Aset"), QStringLiteral("Simpan"), QStringLiteral("addAssetDialog"));
    auto* pick = dialog->addField(new toolkit::DropDown(QStringLiteral("Pilih Aset")), QStringLiteral("assetPicker"));
    pick->addItem(QStringLiteral("— Lainnya (ketik manual) —"), kTypedName);
    for (const QString& name : fixedNames())
        pick->addItem(name, name);
    pick->setCurrentIndex(0);
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Aset")), QStringLiteral("nameField"));
    auto* quantity =
        dialog->addField(new toolkit::TextField(QStringLiteral("Jumlah Total")), QStringLiteral("quantityField"));
    quantity->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // A fixed name is copied into the hidden text field, so saving reads one field in both cases.
    // Picking "Kursi" hides the field with "Kursi" in it; going back to typing shows it again with
    // that text.
    connect(pick, &toolkit::DropDown::currentIndexChanged, name, [pick, name](int) {
        const QString chosen = pick->currentData().toString();
        name->setVisible(chosen == kTypedName);
        if (!chosen.isEmpty() && chosen != kTypedName)
            name->setText(chosen);
    });
    // A count that is no whole number of 0 or more keeps the form open with what was typed.
    dialog->setCheck([this, quantity] {
        // An empty count passes here and is dealt with on saving. "0" and "25" pass too; "-1",
        // "abc" and a lone space are refused, the space because the text is not empty but holds no
        // number.
        const QString quantityText = quantity->text();
        if (quantityText.isEmpty())
            return true;
        const std::optional<int> n = wholeNumberOf(quantityText);
        if (n && *n >= 0)
            return true;
        SnackBarHelper::error(this, QStringLiteral("Jumlah harus angka positif"), 4000);
        return false;
    });
    // The asset is written with the form open: a refusal is the notice over the form as typed. A
    // blank name or count (or no class) closes the form and writes nothing.
    AssetProvider& assets = m_assets;
    const std::optional<ClassModel> klass = m_selectedClass;
    // A form closed with blanks is accepted just like a saved one; this shared flag tells the two
    // apart for the notice at the end.
    auto written = std::make_shared<bool>(false);
    dialog->setFailureNotice(this);
    dialog->setSubmit(
        [&assets, klass, name, quantity, written]() -> QCoro::Task<> {
            const QString nameText = name->text().trimmed();
            const QString quantityText = quantity->text();
            if (nameText.isEmpty() || quantityText.isEmpty() || !klass)
                co_return;
            ClassAssetModel record;
            record.classId = klass->id;
            record.assetName = nameText;
            // All units of a new asset start as good: a count of 25 sets qtyBaik to 25 and leaves
            // the other three at their defaults.
            record.qtyBaik = wholeNumberOf(quantityText).value_or(0);
            // The provider reports a refusal as false; throwing turns it into the failure that the
            // form shows while it stays open.
            if (!co_await assets.createAsset(record))
                throw assets.failure().value_or(AppException(QStringLiteral("Gagal menambah aset")));
            *written = true;
        },
        QString());
    const int result = co_await toolkit::showDialog(this, dialog);
    if (self && result == QDialog::Accepted && *written)
        SnackBarHelper::success(this, QStringLiteral("Aset berhasil ditambahkan"));
}

QCoro::Task<> AssetScreen::_resetAsset(ClassAssetModel asset)
{
    QPointer<AssetScreen> self(this);
    auto* dialog = new FormDialog(QStringLiteral("Sesuaikan ") + asset.assetName, QStringLiteral("Simpan"),
                                  QStringLiteral("adjustAssetDialog"));
    auto* autoRow = new QWidget;
    auto* autoLayout = new QHBoxLayout(autoRow);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    autoLayout->addWidget(styledLabel(QStringLiteral("Auto-hitung"), toolkit::TextStyle::BodyMedium), 1);
    auto* toggle = new toolkit::Switch;
    toggle->setObjectName(QStringLiteral("dialogAutoCount"));
    // Starts from the toolbar's switch but is the dialog's own: turning it here does not change
    // m_autoCount.
    toggle->setChecked(m_autoCount);
    autoLayout->addWidget(toggle);
    dialog->addField(autoRow, QStringLiteral("autoCountRow"));
    // Each count's field carries its condition's icon and colour, as the card's chips do.
    auto field = [&](const QString& label, const QString& objectName, const char* column, int value) {
        auto* f = dialog->addField(new toolkit::TextField(label), objectName);
        // This is a hint to on-screen keyboards and restricts nothing; a text that is no number
        // can still arrive and is read as 0 further down.
        f->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        f->setText(QString::number(value));
        const ConditionKind& condition = conditionOf(column);
        setColouredPrefix(f, condition.icon, condition.color);
        return f;
    };
    auto* baik = field(QStringLiteral("Baik"), QStringLiteral("baikField"), "qty_baik", asset.qtyBaik);
    auto* preview =
        styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("baikPreview"), material::kGreen900);
    dialog->addField(preview, QStringLiteral("baikPreviewRow"));
    auto* rr = field(QStringLiteral("Rusak Ringan"), QStringLiteral("rusakRinganField"), "qty_rusak_ringan",
                     asset.qtyRusakRingan);
    auto* rb =
        field(QStringLiteral("Rusak Berat"), QStringLiteral("rusakBeratField"), "qty_rusak_berat", asset.qtyRusakBerat);
    auto* hilang = field(QStringLiteral("Hilang"), QStringLiteral("hilangField"), "qty_hilang", asset.qtyHilang);
    const int total = asset.total();
    auto others = [=] {
        return wholeNumberOf(rr->text()).value_or(0) + wholeNumberOf(rb->text()).value_or(0)
               + wholeNumberOf(hilang->text()).value_or(0);
    };
    auto refresh = [=] {
        // With the switch on, the good count is derived and its field locked: of 30 units with 2,
        // 1 and 3 in the other fields the preview reads "Baik: 24". While typing it can fall below
        // 0; the check refuses such counts on saving.
        const bool on = toggle->isChecked();
        baik->setEnabled(!on);
        preview->setVisible(on);
        preview->setText(QStringLiteral("Baik: ") + QString::number(total - others()));
    };
    for (toolkit::TextField* f : {rr, rb, hilang})
        connect(f, &toolkit::TextField::textChanged, preview, refresh);
    connect(toggle, &QAbstractButton::toggled, preview, refresh);
    // Called once by hand, because no signal has been sent yet for the opening state.
    refresh();
    // The counts must stay the units that were counted: no negative field and no more than the
    // total together.
    dialog->setCheck([=, this] {
        const bool on = toggle->isChecked();
        QList<toolkit::TextField*> fields{rr, rb, hilang};
        // The good field counts only when it is typed by hand. With the switch on it is the
        // remainder, and keeping the other three within the total keeps that at 0 or more.
        if (!on)
            fields.prepend(baik);
        int sum = 0;
        for (toolkit::TextField* f : fields) {
            const int value = wholeNumberOf(f->text()).value_or(0);
            if (value < 0) {
                SnackBarHelper::error(this, QStringLiteral("Jumlah tidak boleh negatif"), 4000);
                return false;
            }
            sum += value;
        }
        // Fewer than the total is accepted: for 30 units 20 + 2 + 1 + 3 = 26 passes with the
        // switch off, while 31 is refused.
        if (sum > total) {
            SnackBarHelper::error(
                this, QStringLiteral("Jumlah melebihi total ") + QString::number(total) + QStringLiteral(" unit"),
                4000);
            return false;
        }
        return true;
    });
    // The counts are written with the form open: a refusal is the plain notice over the counts as
    // typed.
    AssetProvider& assets = m_assets;
    dialog->setFailureNotice(this, [](QWidget* host, const QString& text) { SnackBarHelper::plain(host, text); });
    dialog->setSubmit(
        [=, &assets]() -> QCoro::Task<> {
            const bool on = toggle->isChecked();
            const int rrValue = wholeNumberOf(rr->text()).value_or(0);
            const int rbValue = wholeNumberOf(rb->text()).value_or(0);
            const int hilangValue = wholeNumberOf(hilang->text()).value_or(0);
            const int baikValue =
                on ? std::max(0, total - rrValue - rbValue - hilangValue) : wholeNumberOf(baik->text()).value_or(0);
            // All four counts go in one update, so the derived good count is written together with
            // the numbers it came from.
            const QJsonObject changes{{QStringLiteral("qty_baik"), baikValue},
                                      {QStringLiteral("qty_rusak_ringan"), rrValue},
                                      {QStringLiteral("qty_rusak_berat"), rbValue},
                                      {QStringLiteral("qty_hilang"), hilangValue}};
            if (!co_await assets.updateAsset(asset.id, changes))
                throw assets.failure().value_or(AppException(QStringLiteral("data tidak tersimpan")));
        },
        QStringLiteral("Gagal menyimpan: "));
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Read again so that cards and totals show what is stored. The screen may have gone during
    // this wait too, hence the second test.
    if (m_selectedClass)
        co_await m_assets.loadAssets(m_selectedClass->id);
    if (self)
        SnackBarHelper::success(this, QStringLiteral("Data aset berhasil disesuaikan"));
}

QCoro::Task<> AssetScreen::_reportDamage(ClassAssetModel asset, QString kind)
{
    QPointer<AssetScreen> self(this);
    auto* dialog = new FormDialog(reportTitle(kind), QStringLiteral("Lapor"), QStringLiteral("reportAssetDialog"));
    auto* amount =
        dialog->addField(new toolkit::TextField(QStringLiteral("Jumlah unit")), QStringLiteral("amountField"));
    amount->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    amount->setPrefixIcon(toolkit::Icon("numbers"));
    const QString limit = QStringLiteral("Maks: ") + QString::number(asset.qtyBaik) + QStringLiteral(" unit tersedia");
    auto* hint = styledLabel(limit, toolkit::TextStyle::BodySmall, QStringLiteral("amountHint"));
    toolkit::setSecondaryText(hint);
    dialog->addField(hint, QStringLiteral("amountHintRow"));
    // Taken once at the opening, so the check and the saving follow the same rule even if the
    // toolbar's switch changes meanwhile.
    const bool fromGood = m_autoCount;
    dialog->setCheck([=, this] {
        // With 5 good units, 6 is refused while units leave the good count, but accepted when the
        // switch is off, because the good count is then no limit. A blank, 0 or a negative number
        // is refused either way.
        const std::optional<int> n = wholeNumberOf(amount->text());
        if (!n || *n < 1) {
            SnackBarHelper::error(this, QStringLiteral("Masukkan jumlah yang valid"), 4000);
            return false;
        }
        // Moved out of the good count, no more units can go than it holds.
        if (fromGood && *n > asset.qtyBaik) {
            SnackBarHelper::error(this, limit, 4000);
            return false;
        }
        return true;
    });
    // The report is written with the form open: a refusal is the notice over the count as typed.
    AssetProvider& assets = m_assets;
    dialog->setFailureNotice(this);
    dialog->setSubmit(
        [=, &assets]() -> QCoro::Task<> {
            const int n = wholeNumberOf(amount->text()).value_or(0);
            // Rebuilds the column from the kind, "rusak_berat" becoming "qty_rusak_berat", which
            // is why the kinds in kConditions must match the column names.
            if (!co_await assets.reportUnits(asset.id, QStringLiteral("qty_") + kind, n, fromGood))
                throw assets.failure().value_or(AppException(QStringLiteral("Gagal melaporkan kerusakan")));
        },
        QString());
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    co_await m_assets.loadAssets(asset.classId);
    if (self)
        SnackBarHelper::success(this, QStringLiteral("Laporan kerusakan berhasil disimpan"));
}

QCoro::Task<> AssetScreen::_deleteAsset(ClassAssetModel asset)
{
    QPointer<AssetScreen> self(this);
    // The question, the writing and the notice of the outcome are left to writeFlow(). The body
    // may capture by reference because this coroutine, with `asset` and `self` in its frame, stays
    // suspended until the flow ends.
    co_await writeFlow(this,
                       {.confirm = assetDeletionQuestion(asset.assetName),
                        .failurePrefix = {},
                        .success = QStringLiteral("Aset berhasil dihapus")},
                       [&]() -> QCoro::Task<> {
                           const bool ok = co_await m_assets.deleteAsset(asset.id);
                           // Tested before m_assets and m_selectedClass are touched again, since
                           // both are reached through the screen.
                           if (!self)
                               co_return;
                           // What stands is read again either way, before the outcome is told.
                           if (m_selectedClass)
                               co_await m_assets.loadAssets(m_selectedClass->id);
                           // `ok` was kept from before the reload, so the outcome told is that of
                           // the deletion.
                           if (self)
                               throwUnlessWritten(ok, m_assets.failure(), QStringLiteral("Gagal menghapus aset"));
                       });
}
