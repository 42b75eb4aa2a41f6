/*
 * Lets an administrator tick kinds of data in a grouped list and deletes the ticked ones after a
 * confirmation. One static table drives the groups, the cards, the keys given to the services and
 * the labels in both dialogs. The ticks live in m_selected, an ordered list without duplicates;
 * the handlers change it and then call render(), which redraws boxes, group buttons and the reset
 * button from it. _executeReset() copies the list, awaits the confirmation, runs the deletions
 * inside writeFlow, shows the counts and goes to the dashboard once the result dialog is accepted.
 */
#include "screens/admin/reset_data_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "widgets/app_drawer.h"
#include "widgets/badge.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/loading_widget.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/tone.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kPaleOrange(0xFF, 0xF3, 0xE0);
const QColor kDarkOrange(0xE6, 0x51, 0x00);
const QColor kDarkGrey(0x42, 0x42, 0x42);

// Re-reads the sheet's rules after a property that a rule matches has changed.
void repolish(QWidget* widget)
{
    // Qt does not evaluate property selectors again by itself when a dynamic property changes, so
    // the widget is taken out of the style and put back to pick up the rules that match now.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// The dialog's name and width and the column its content goes into.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& name, int minimumWidth)
{
    dialog->setObjectName(name);
    dialog->setMinimumWidth(minimumWidth);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(6);
    return column;
}

} // namespace

// The table is built on the first call and does not change afterwards, so pointers to its rows
// stay valid for the rest of the run; optionOf() relies on that. A key is also the stem of the
// name its count has in the answer: "kartu" is counted under "kartu_deleted".
const QList<ResetDataScreen::ResetOption>& ResetDataScreen::options()
{
    // Rows are grouped by comparing these strings, so a new row has to reuse one of them to join
    // its group. A different spelling would open a group of its own, with its own header and
    // button.
    static const QString students = QStringLiteral("Siswa & Kelas");
    static const QString attendance = QStringLiteral("Presensi & Ibadah");
    static const QString permits = QStringLiteral("Perizinan & BK");
    static const QString academic = QStringLiteral("Akademik & Lainnya");
    static const QString finance = QStringLiteral("Keuangan");
    static const QList<ResetOption> table = {
        {"students", "Siswa & Seluruh Data Terkait",
         "Siswa beserta presensi, izin, prestasi, pelanggaran, hafalan & kartu", toolkit::Icon("groups"),
         material::kBlue500, students},
        {"classes", "Kelas", "Kelas, kas kelas & aset kelas", toolkit::Icon("class"), material::kIndigo500, students},
        {"books", "Buku", "Seluruh data buku", toolkit::Icon("menu_book"), material::kBrown500, students},
        {"book_assignments", "Distribusi Buku", "Penyaluran buku ke masing-masing siswa",
         toolkit::Icon("assignment_ind"), material::kBlueGrey500, students},
        {"presensi_siswa", "Presensi Siswa", "Presensi harian & presensi per-jam (guru mapel)",
         toolkit::Icon("fact_check"), material::kGreen700, attendance},
        {"presensi_guru", "Presensi Guru", "Kehadiran guru mapel & piket", toolkit::Icon("co_present"),
         material::kTeal500, attendance},
        {"ibadah", "Sholat / Ibadah", "Presensi sholat 5 waktu siswa", toolkit::Icon("mosque"), material::kCyan500,
         attendance},
        {"ngaji_tahfidz", "Ngaji & Tahfidz", "Catatan mengaji harian & progres tahfidz per juz",
         toolkit::Icon("auto_stories"), material::kLightGreen400, attendance},
        {"hafalan", "Hafalan", "Setoran hafalan siswa", toolkit::Icon("bookmark_added"), material::kDeepPurple400,
         attendance},
        {"perizinan", "Perizinan", "Izin wali kelas & musrif/musrifah (beserta data pendamping)",
         toolkit::Icon("assignment_turned_in"), material::kOrange600, permits},
        {"prestasi_pelanggaran", "Prestasi & Pelanggaran", "Prestasi & catatan pelanggaran siswa",
         toolkit::Icon("emoji_events"), material::kAmber500, permits},
        {"bk", "Bimbingan & BK", "Layanan, program, bimbingan klasikal & skorsing BK", toolkit::Icon("psychology"),
         material::kPink500, permits},
        {"verifikasi", "Verifikasi", "Verifikasi wali kelas terhadap siswa", toolkit::Icon("verified_user"),
         material::kLightBlue800, permits},
        {"kartu", "Kartu Siswa", "Kartu identitas siswa", toolkit::Icon("badge"), material::kPurple500, permits},
        {"nilai", "Nilai & Kontrak", "Nilai rapor & kontrak belajar", toolkit::Icon("grade"), material::kOrange800,
         academic},
        {"jurnal", "Jurnal", "Jurnal siswa & jurnal guru (kepala madrasah)", toolkit::Icon("edit_note"),
         material::kTeal700, academic},
        {"kas_aset", "Kas & Aset Kelas", "Kas kelas & aset kelas", toolkit::Icon("account_balance_wallet"),
         material::kGreen800, academic},
        {"link_modules", "Link", "Modul link & tautan", toolkit::Icon("link"), material::kBlue700, academic},
        {"app_config", "Konfigurasi", "Pengaturan aplikasi", toolkit::Icon("settings"), material::kGrey600, academic},
        {"ranking", "Peringkat", "Konfigurasi, kategori & nilai peringkat siswa", toolkit::Icon("leaderboard"),
         material::kIndigo400, academic},
        {kSppPayments, "Pembayaran SPP", "Riwayat pembayaran SPP siswa per bulan", toolkit::Icon("payments"),
         material::kRed500, finance},
        {kTransactions, "Transaksi Keuangan", "Uang masuk, keluar & penyetoran bendahara",
         toolkit::Icon("receipt_long"), material::kRed800, finance},
    };
    return table;
}

const QStringList& ResetDataScreen::groups()
{
    // Takes a group at its first row and skips it on later ones: the rows from "students" to
    // "book_assignments" give one name, "presensi_siswa" gives the second, and the whole table
    // ends as five names.
    static const QStringList names = [] {
        QStringList found;
        for (const ResetOption& option : options())
            if (!found.contains(option.group))
                found << option.group;
        return found;
    }();
    return names;
}

namespace {

// An unknown key gives nullptr. The two dialogs dereference the result directly, so the selection
// and the keys from resetRemovesWith() must all be keys of the options table.
const ResetDataScreen::ResetOption* optionOf(const QString& key)
{
    // The map holds addresses of rows in the static table, not copies. Iterating by reference is
    // what makes this work: the address of a loop copy would dangle after its turn.
    static const QHash<QString, const ResetDataScreen::ResetOption*> byKey = [] {
        QHash<QString, const ResetDataScreen::ResetOption*> map;
        for (const ResetDataScreen::ResetOption& option : ResetDataScreen::options())
            map.insert(option.key, &option);
        return map;
    }();
    return byKey.value(key);
}

// Gives the group's keys in table order; a name that no row carries gives an empty list.
QStringList keysOfGroup(const QString& group)
{
    QStringList keys;
    for (const ResetDataScreen::ResetOption& option : ResetDataScreen::options())
        if (option.group == group)
            keys << option.key;
    return keys;
}

// True for an empty key list as well, since std::all_of finds nothing that fails. Names from
// groups() have at least one row, so that case does not arise for the group buttons.
bool allSelected(const QStringList& selection, const QStringList& keys)
{
    return std::all_of(keys.begin(), keys.end(), [&selection](const QString& k) { return selection.contains(k); });
}

} // namespace

// ---- Building -----------------------------------------------------------------------------------

ResetDataScreen::ResetDataScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("resetDataScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Reset Data")));
    setDrawer(new AppDrawer);
    m_selectAllAction =
        new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("select_all"), QStringLiteral("Pilih Semua"));
    m_selectAllAction->setObjectName(QStringLiteral("selectAllAction"));
    // Qt style sheets write the namespace separator as two hyphens, so this selector means
    // toolkit::Button.
    m_selectAllAction->setStyleSheet(QStringLiteral("toolkit--Button { color: white; }"));
    connect(m_selectAllAction, &QPushButton::clicked, this, [this] { _selectAll(); });
    appBar()->addActionWidget(m_selectAllAction);

    auto* body = new QWidget;
    m_states = new QStackedLayout(body);
    // The order of the two pages is fixed by render(): index 0 is this loading page and index 1
    // the scrolling list added further down.
    m_states->addWidget(new LoadingWidget);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("resetList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(0);

    auto* notice = new TintedBox(kPaleOrange, 12);
    notice->setObjectName(QStringLiteral("resetNotice"));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    noticeRow->setSpacing(8);
    noticeRow->addWidget(new IconView(toolkit::Icon("info_outline"), 18, kDarkOrange));
    auto* noticeText = styledLabel(QStringLiteral("Pilih data untuk dihapus permanen. Akun tetap aman."),
                                   toolkit::TextStyle::BodySmall, QStringLiteral("resetNoticeText"), kDarkOrange);
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    column->addWidget(notice);
    column->addSpacing(8);

    // The inner loop goes through the whole table for each group, so a row lands under its own
    // header even if it does not stand next to its group's other rows in the table.
    for (const QString& group : groups()) {
        column->addWidget(_buildGroupHeader(group));
        for (const ResetOption& option : options())
            if (option.group == group)
                column->addWidget(_buildCheckboxCard(option));
        column->addSpacing(8);
    }

    m_resetButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("delete_forever"), QString());
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setFixedHeight(40);
    // A click handler cannot await, so the coroutine is started here and left to run;
    // _executeReset() must itself cope with the screen going away in the meantime.
    connect(m_resetButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_executeReset()); });
    column->addSpacing(4);
    column->addWidget(m_resetButton);
    column->addStretch(1);
    scroll->setWidget(list);
    m_states->addWidget(scroll);
    setBody(body);
    // Has to come last: render() uses both pages, the action, the reset button and the maps filled
    // by the two build methods. It also writes the first texts of the reset button and the group
    // buttons, which were created empty.
    render();
}

ResetDataScreen::~ResetDataScreen() = default;

QWidget* ResetDataScreen::_buildGroupHeader(const QString& group)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("groupHeader"));
    header->setProperty("group", group);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 4, 0, 2);
    auto* name = styledLabel(group, toolkit::TextStyle::TitleSmall, QStringLiteral("groupName"), kDarkGrey);
    // setStyleSheet() replaces the whole sheet, so the bold rule is appended to what styledLabel()
    // has set instead of wiping it out.
    name->setStyleSheet(name->styleSheet() + QStringLiteral("font-weight: bold;"));
    row->addWidget(name, 1);
    auto* toggle = new toolkit::TextButton(QString());
    toggle->setObjectName(QStringLiteral("groupToggle"));
    toggle->setStyleSheet(QStringLiteral("toolkit--Button { padding: 4px 10px; }"));
    // The group is captured by value because the parameter is a reference that need not outlive
    // this call, while the click comes later.
    connect(toggle, &QPushButton::clicked, this, [this, group] { _toggleGroup(group); });
    row->addWidget(toggle);
    // render() looks the button up by group name without testing for null, so a header must be
    // built for every name in groups().
    m_groupButtons.insert(group, toggle);
    return header;
}

QWidget* ResetDataScreen::_buildCheckboxCard(const ResetOption& option)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("optionCard"));
    card->setProperty("key", option.key);
    card->setProperty("flush", true);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    // The option's icon on a small square of its colour.
    row->addWidget(iconTile(option.icon, 18, QStringLiteral("optionIcon"), option.accent,
                            {.groundAlpha = 25, .radius = 6, .pad = 7}),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* label = styledLabel(option.label, toolkit::TextStyle::BodyMedium, QStringLiteral("optionLabel"));
    label->setStyleSheet(label->styleSheet() + QStringLiteral("font-weight: 600;"));
    texts->addWidget(label);
    auto* description = styledLabel(option.description, toolkit::TextStyle::BodySmall,
                                    QStringLiteral("optionDescription"), AppTheme::secondaryText());
    description->setWordWrap(true);
    texts->addWidget(description);
    row->addLayout(texts, 1);
    auto* box = new toolkit::CheckBox;
    box->setObjectName(QStringLiteral("optionCheck"));
    box->setCheckable(true);
    // A copy of the key for the handler, which then does not depend on the option reference after
    // this method returns.
    const QString key = option.key;
    // Listens to clicked, which QAbstractButton emits for an activation but not for setChecked().
    // The ticks that render() sets therefore do not come back here as changes.
    connect(box, &QAbstractButton::clicked, this, [this, key](bool ticked) { _toggle(key, ticked); });
    row->addWidget(box, 0, Qt::AlignVCenter);
    // Registers the box so that render() can set its tick from the selection; a box left out of
    // the map would no longer follow the group buttons or "Pilih Semua".
    m_boxes.insert(key, box);
    return card;
}

// ---- Changes by the user ------------------------------------------------------------------------

void ResetDataScreen::_toggle(const QString& key, bool ticked)
{
    // Adding tests for presence first, so a key stands in the list once and the list's size is the
    // number of chosen options. Unticking and ticking again moves a key to the end: from A, B,
    // dropping and re-adding A gives B, A.
    if (ticked && !m_selected.contains(key))
        m_selected << key;
    else if (!ticked)
        m_selected.removeAll(key);
    render();
}

// Clears the group when all of it is ticked and otherwise fills in what is missing. With one of
// the two "Keuangan" options ticked, the first click adds the other and the next click removes
// both.
void ResetDataScreen::_toggleGroup(const QString& group)
{
    const QStringList keys = keysOfGroup(group);
    // Decided once before the loop changes the selection; testing again inside it would give a
    // different answer after the first key was removed.
    const bool allTicked = allSelected(m_selected, keys);
    for (const QString& key : keys) {
        if (allTicked)
            m_selected.removeAll(key);
        else if (!m_selected.contains(key))
            m_selected << key;
    }
    render();
}

// Adds and does not clear: options ticked earlier keep their places at the front, and the missing
// ones follow in table order. A second call changes nothing.
void ResetDataScreen::_selectAll()
{
    for (const ResetOption& option : options())
        if (!m_selected.contains(option.key))
            m_selected << option.key;
    render();
}

// The screen can be destroyed during any wait in here. Members are therefore touched after a wait
// only once the guarded pointer has been tested, and what the deletions need is held in the
// coroutine's own frame.
QCoro::Task<> ResetDataScreen::_executeReset()
{
    // The button is disabled for an empty selection, but the method is public and can be called
    // without it.
    if (!_hasSelection())
        co_return;
    QPointer<ResetDataScreen> self(this);
    // One copy serves the question, the deletions and the result, so what is deleted is what was
    // confirmed even if the ticks change in between.
    const QStringList selection = _selectedTables();
    const bool confirmed = co_await confirmReset(selection);
    if (!self || !confirmed)
        co_return;
    // Copies: the screen may close while the deletions run.
    AdminService admin = m_admin;
    BendaharaService finance = m_finance;
    // Set by the body below and read by leave, both through a reference into this coroutine's
    // frame. It stays false when a deletion throws, the screen is gone or the result dialog is
    // dismissed, and then no navigation takes place.
    bool finished = false;
    // A run does not clear the ticks, so when the list page returns it shows the same selection as
    // before.
    const auto busy = [this](bool on) {
        m_loading = on;
        render();
    };
    const auto leave = [this, &finished] {
        if (!finished)
            return;
        // Replaces this screen with the dashboard instead of stacking the dashboard on top, so
        // going back does not lead to the finished reset.
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pushReplacementNamed(AppRoutes::adminDashboard);
    };
    // The body captures by reference, which holds because the call is awaited: this frame and the
    // temporary lambda live until the flow has ended. Starting it without awaiting would leave
    // those references dangling.
    co_await writeFlow(this, {.busy = busy, .then = leave}, [&]() -> QCoro::Task<> {
        // Splits off the two finance keys and keeps the order of the rest: "kartu",
        // "spp_payments", "nilai" becomes "kartu", "nilai".
        QStringList keys;
        for (const QString& key : selection)
            if (key != kSppPayments && key != kTransactions)
                keys << key;
        // Collects the counts of all steps under names ending in "_deleted". The finance steps
        // below write into the same object, so showResult() can treat all options alike.
        QJsonObject details;
        QJsonObject removedWith;
        // With finance options alone there is nothing to send, and the call is skipped; both
        // objects then stay empty.
        if (!keys.isEmpty()) {
            const QJsonObject answer = co_await admin.resetData(keys);
            // A missing part of the answer reads as an empty object, which leads to fewer result
            // lines and not to an error.
            details = answer.value(QStringLiteral("details")).toObject();
            removedWith = answer.value(QStringLiteral("removed_with")).toObject();
        }
        if (selection.contains(kSppPayments)) {
            co_await finance.resetSppPayments();
            // The finance call gives no count here, so -1 stands for done but not counted;
            // showResult() then prints the label alone. Without this entry the option would have
            // no line at all.
            details.insert(QString(kSppPayments + QStringLiteral("_deleted")), -1);
        }
        if (selection.contains(kTransactions)) {
            co_await finance.resetTransactions();
            details.insert(QString(kTransactions + QStringLiteral("_deleted")), -1);
        }
        // The deletions above use the copied services and finish without the screen, but the
        // result dialog is shown by a member, so the screen must still exist.
        if (!self)
            co_return;
        finished = co_await showResult(selection, details, removedWith);
    });
}

// ---- Dialogs ------------------------------------------------------------------------------------

QCoro::Task<bool> ResetDataScreen::confirmReset(QStringList selection)
{
    // The selection is taken by value, so the coroutine owns its copy while it waits for the
    // dialog.
    auto* dialog = new QDialog;
    QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("resetConfirmDialog"), 300);
    column->addWidget(
        styledLabel(QStringLiteral("Reset Data"), toolkit::TextStyle::TitleSmall, QStringLiteral("dialogTitle")));
    column->addWidget(styledLabel(QStringLiteral("Hapus permanen:"), toolkit::TextStyle::BodySmall,
                                  QStringLiteral("confirmLead"), AppTheme::secondaryText()));

    auto* items = new QWidget;
    auto* itemColumn = new QVBoxLayout(items);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(4);
    for (const QString& key : selection) {
        const ResetOption* option = optionOf(key);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("confirmItem"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new IconView(option->icon, 12, AppTheme::destructive()));
        auto* label = new ElidedLabel(option->label, 1);
        label->setObjectName(QStringLiteral("confirmItemLabel"));
        toolkit::setTextStyle(label, toolkit::TextStyle::LabelSmall);
        row->addWidget(label, 1);
        itemColumn->addWidget(line);
        // Rows of other options that go with this one, unless those options are chosen too.
        QStringList others;
        // For example, if an option takes the rows of two others with it and one of those is
        // chosen too, the line names just the other one; the chosen one already has its own row in
        // the list.
        for (const QString& other : AdminService::resetRemovesWith(key))
            if (!selection.contains(other))
                others << optionOf(other)->label;
        if (!others.isEmpty()) {
            auto* also = styledLabel(QStringLiteral("Ikut terhapus: ") + others.join(QStringLiteral(", ")),
                                     toolkit::TextStyle::BodySmall, QStringLiteral("confirmItemAlso"),
                                     AppTheme::secondaryText());
            also->setWordWrap(true);
            // Aligns the line with the label above it: 12 for the icon plus 6 of spacing.
            also->setContentsMargins(18, 0, 0, 0);
            itemColumn->addWidget(also);
        }
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("confirmItems"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(items);
    scroll->viewport()->setAutoFillBackground(false);
    items->setAutoFillBackground(false);
    const int windowHeight = window() ? window()->height() : 800;
    // Caps the list at two fifths of the window's height so that a long selection scrolls and the
    // warning and buttons stay in view; a window 800 high gives 320.
    scroll->setMaximumHeight(windowHeight * 2 / 5);
    // The minimum follows the content up to the same cap. With a cap of 320, content of 150 is
    // shown whole at 150, and content of 600 is held at 320 and scrolls.
    scroll->setMinimumHeight(std::min(items->sizeHint().height(), windowHeight * 2 / 5));
    column->addWidget(scroll);
    column->addWidget(new toolkit::Divider);
    auto* warning =
        styledLabel(QStringLiteral("Akun Admin & Wali Kelas aman. Tidak dapat dibatalkan!"),
                    toolkit::TextStyle::BodySmall, QStringLiteral("confirmWarning"), AppTheme::destructive());
    warning->setStyleSheet(warning->styleSheet() + QStringLiteral("font-weight: 600;"));
    warning->setWordWrap(true);
    column->addWidget(warning);
    QPushButton* confirm = toolkit::addDialogAnswers(column, dialog, QStringLiteral("Batal"),
                                                     QStringLiteral("Reset %1").arg(selection.size()));
    toolkit::setTone(confirm, toolkit::Tone::Danger);
    repolish(confirm);
    // Anything but an accepted dialog counts as a refusal, so dismissing it with Escape deletes
    // nothing.
    const int answer = co_await toolkit::showDialog(this, dialog);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<bool> ResetDataScreen::showResult(QStringList selection, QJsonObject details, QJsonObject removedWith)
{
    auto* dialog = new QDialog;
    QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("resetResultDialog"), 280);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new IconView(toolkit::Icon("check_circle"), 18, AppTheme::success()));
    title->addWidget(
        styledLabel(QStringLiteral("Berhasil"), toolkit::TextStyle::TitleSmall, QStringLiteral("dialogTitle")), 1);
    column->addLayout(title);
    column->addSpacing(4);
    // _buildResultContent: one line per chosen option that the details count, in selection order.
    for (const QString& key : selection) {
        // An option without an entry reads as undefined and gets no line, so the dialog lists what
        // was reported and not simply what was asked for.
        const QJsonValue count = details.value(QString(key + QStringLiteral("_deleted")));
        if (count.isUndefined())
            continue;
        // _resultItem: the label, with ": " and the count unless the count is negative.
        const qint64 rows = count.toInteger(-1);
        // A count of 12 gives "Kartu Siswa: 12" and 0 gives "Kelas: 0", while the -1 of a finance
        // step gives "Pembayaran SPP". A value that is not a whole number also falls back to -1.
        const QString text =
            rows >= 0 ? QStringLiteral("%1: %2").arg(optionOf(key)->label).arg(rows) : optionOf(key)->label;
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new IconView(toolkit::Icon("check_circle"), 12, AppTheme::success()));
        line->addWidget(styledLabel(text, toolkit::TextStyle::LabelSmall, QStringLiteral("resultItem")), 1);
        column->addLayout(line);
        // The rows of other options that went with it, in option order.
        const QJsonObject with = removedWith.value(key).toObject();
        // Goes by the service's list because a QJsonObject keeps its keys sorted by name and would
        // lose the intended order. Unlike the confirmation, this does not leave out options that
        // were chosen themselves.
        for (const QString& other : AdminService::resetRemovesWith(key)) {
            const QJsonValue removed = with.value(QString(other + QStringLiteral("_deleted")));
            if (removed.isUndefined())
                continue;
            auto* also =
                styledLabel(QStringLiteral("Ikut terhapus %1: %2").arg(optionOf(other)->label).arg(removed.toInteger()),
                            toolkit::TextStyle::BodySmall, QStringLiteral("resultItemAlso"), AppTheme::secondaryText());
            also->setContentsMargins(18, 0, 0, 0);
            column->addWidget(also);
        }
    }
    column->addSpacing(4);
    column->addWidget(styledLabel(QStringLiteral("Akun aman."), toolkit::TextStyle::BodySmall,
                                  QStringLiteral("resultNote"), AppTheme::secondaryText()));
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    auto* done = new toolkit::TextButton(QStringLiteral("Selesai"));
    done->setObjectName(QStringLiteral("doneButton"));
    // Accepting is what sends the user on to the dashboard; dismissing the dialog another way
    // gives false, and the screen stays where it is.
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    answers->addWidget(done);
    column->addLayout(answers);
    const int answer = co_await toolkit::showDialog(this, dialog);
    co_return answer == QDialog::Accepted;
}

// ---- Drawing ------------------------------------------------------------------------------------

void ResetDataScreen::render()
{
    // Shows the loading page or the list, by the order in which the constructor added them.
    m_states->setCurrentIndex(m_loading ? 0 : 1);
    // The action sits in the app bar, outside the stacked pages, so switching to the loading page
    // does not cover it and it has to be hidden separately.
    m_selectAllAction->setVisible(!m_loading);
    // The boxes hold no state of their own that counts: they are set from m_selected, which brings
    // them in line after a group toggle or "Pilih Semua".
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
        // Keeps setChecked() from emitting signals while the drawing follows the selection; the
        // blocker ends with each turn of the loop.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(m_selected.contains(it.key()));
    }
    for (const QString& group : groups()) {
        // Uses the same test as _toggleGroup(), so the text tells what a click will do: a partly
        // ticked group offers "Pilih" and a full one "Batal".
        const bool allTicked = allSelected(m_selected, keysOfGroup(group));
        m_groupButtons.value(group)->setText(allTicked ? QStringLiteral("Batal") : QStringLiteral("Pilih"));
    }
    const bool any = _hasSelection();
    m_resetButton->setText(any ? QStringLiteral("Reset %1 Item").arg(_selectedCount())
                               : QStringLiteral("Pilih data yang akan direset"));
    m_resetButton->setEnabled(any);
    toolkit::setTone(m_resetButton, any ? toolkit::Tone::Danger : toolkit::Tone::None);
    // Needed after the tone has changed, or the button could keep the look of its former state.
    repolish(m_resetButton);
}
