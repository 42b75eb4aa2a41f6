/*
 * Holds the pieces the budget screens share: small widget builders, the workbook import and
 * export, the budget form, and BosBudgetScreen, which switches between a list of budgets and the
 * detail of one. In that class m_selected decides the view: render() shows the detail while it is
 * set and the list otherwise. Selecting a budget clears m_rencana, draws at once and then loads
 * the plan, and lines that arrive for a budget no longer open are dropped. addBudgetActions() and
 * addBudgetViews() have to run before the first render(), which uses the widgets they create
 * without checking them.
 */
#include "screens/shared/bos_budget_parts.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "helpers/thousand_separator.h"
#include "services/bos_document_service.h"
#include "widgets/badge.h"
#include "widgets/busy_write.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/list_screen.h"
#include "widgets/load_cycle.h"
#include "widgets/open_record_read.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/record_colors.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Digits-only is a hint for on-screen keyboards and does not stop other characters from a hardware
// keyboard. The row becomes the field's parent, so the caller places the row and not the field.
QWidget* bosRupiahRow(toolkit::TextField* field)
{
    field->setPrefixText(QStringLiteral("Rp "));
    field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The row keeps its own name for the dialog; the field inside keeps the one tests find it by.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    return row;
}

QScrollArea* bosScroll(const QString& objectName)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar, content wider than the view is cut off, so what goes inside has to
    // wrap or shrink.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// Gives the local time in a form that can go into a file name. The ISO text with milliseconds is
// 10 characters of date, a "T" and 12 of time, so left(23) keeps just that and drops any zone
// suffix. Colons, which Windows forbids in file names, become hyphens: the time 07:08:09.123 turns
// into 07-08-09.123.
QString bosFileStamp()
{
    return platform::Services::clock()
        .now()
        .toLocalTime()
        .toString(Qt::ISODateWithMs)
        .left(23)
        .replace(QLatin1Char(':'), QLatin1Char('-'));
}

// Empty bytes stand for three outcomes: nothing was picked, the screen is gone, or the file could
// not be read. The last one has already been reported to the user here, so a caller can simply
// stop on an empty result.
QCoro::Task<QByteArray> bosPickWorkbook(QWidget* screen)
{
    QPointer<QWidget> self(screen);
    const QList<platform::PickedFile> files = co_await platform::Services::filePicker().openFiles(
        {QStringLiteral("xlsx"), QStringLiteral("xls")}, {.withBytes = true});
    // The screen may have been closed while the file chooser was open; testing the guard first
    // keeps the error message below from using a dead widget.
    if (!self || files.isEmpty())
        co_return QByteArray();
    QByteArray bytes = files.first().bytes;
    // Bytes were asked for, but an entry may come with its path alone; then the file is read from
    // disk. A file that really is empty ends in the same error as an unreadable one.
    if (bytes.isEmpty()) {
        QFile stored(files.first().path);
        if (stored.open(QIODevice::ReadOnly))
            bytes = stored.readAll();
    }
    if (bytes.isEmpty())
        SnackBarHelper::error(self, QStringLiteral("Gagal membaca file"));
    co_return bytes;
}

QVBoxLayout* bosScrollColumn(QScrollArea* scroll, int spacing, bool fitWidth)
{
    auto* page = new QWidget;
    // Ignored makes the layout disregard the page's own width wish, so a long line inside cannot
    // push the page wider than the view.
    if (fitWidth)
        page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    scroll->setWidget(page);
    return column;
}

QLabel* bosBold(const QString& text, toolkit::TextStyle style, const QString& objectName, int weight)
{
    QLabel* label = styledLabel(text, style, objectName);
    // font() gives a read-only reference, so the weight is set on a copy that is then put back;
    // the size and family chosen by the text style stay as they were.
    QFont font = label->font();
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// Turns a coroutine into a plain callback for buttons and menus. The screen is held weakly and
// tested at the moment of the call, so a click that arrives after the screen is gone starts
// nothing.
std::function<void()> bosStart(QWidget* screen, std::function<QCoro::Task<>()> flow)
{
    return [guard = QPointer<QWidget>(screen), flow = std::move(flow)] {
        if (guard)
            toolkit::fireAndForget(flow());
    };
}

QCoro::Task<> bosExportWorkbook(QWidget* screen, std::function<QByteArray()> build, QString fileName)
{
    // Filled by the write step and read by the success message, both by reference; it lives in
    // this coroutine's frame, which waits until the flow is over.
    QString path;
    co_await writeFlow(
        screen,
        {.failurePrefix = QStringLiteral("Gagal export Excel: "),
         .then = [screen, &path] { SnackBarHelper::success(screen, QStringLiteral("File tersimpan: ") + path); }},
        [&]() -> QCoro::Task<> {
            path = bos::saveToDocuments(build(), fileName);
            // Building, saving and opening share one step, so a failure in any of them is reported
            // under the same prefix. Throwing here also keeps the success message from appearing
            // when the file was written but did not open.
            if (!platform::Services::opener().openFile(path))
                throw std::runtime_error("Berkas tidak dapat dibuka: " + path.toStdString());
            co_return;
        });
}

// Creates the page states around `views`, hands them back through `page`, and returns the frame,
// which the caller has to keep for as long as the screen uses its load cycle.
std::unique_ptr<ScreenFrame> bosScreenFrame(toolkit::Scaffold* screen, const QString& title, QWidget* views,
                                            PageStates** page, std::function<QCoro::Task<>()> load,
                                            std::function<void()> render)
{
    auto frame = std::make_unique<ScreenFrame>(screen, ScreenFrameSetup{.title = title, .refreshName = QString()});
    *page = new PageStates(views);
    // The body and the out parameter are both set before the loads are attached, so a render
    // callback that goes through the caller's page pointer finds it filled.
    frame->setBody(*page);
    LoadCycle* cycle = frame->setLoads(*page, std::move(load), std::move(render));
    cycle->setOnFailure(LoadCycle::OnFailure::Notice);
    cycle->setRetryWhenNothingShown(true);
    return frame;
}

// Builds `count` clickable cards in a scroll area. `fill` is called at once for each index to put
// content into the card's row, whereas `chosen` is kept for later clicks.
QScrollArea* bosChoiceCards(const BosChoiceCards& setup, QList<toolkit::Card*>* cards)
{
    QScrollArea* scroll = bosScroll();
    QVBoxLayout* column = bosScrollColumn(scroll, 4);
    for (int i = 0; i < setup.count; ++i) {
        auto* card = new toolkit::Card;
        card->setObjectName(setup.cardName);
        card->setMarginHorizontal(0);
        card->setClickable(true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(setup.left, setup.vertical, setup.right, setup.vertical);
        row->setSpacing(10);
        setup.fill(i, card, row);
        // Copies the callback and the index, because `setup` is a reference that need not outlive
        // this call. With the scroll area as context, the connection ends together with it.
        QObject::connect(card, &toolkit::Card::clicked, scroll, [chosen = setup.chosen, i] { chosen(i); });
        column->addWidget(card);
        // The list is optional and receives the cards in index order, which is the order
        // bosTintChosen() relies on.
        if (cards)
            *cards << card;
    }
    column->addStretch(1);
    return scroll;
}

QVBoxLayout* bosCardColumn(toolkit::Card* card, const QString& name, const QMargins& margins, int spacing)
{
    card->setObjectName(name);
    card->setMarginHorizontal(0);
    // The card must not have a layout yet: Qt refuses to replace an existing one, and the returned
    // column would then not belong to the card.
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

void bosTintChosen(const QList<toolkit::Card*>& cards, int chosen)
{
    // Sets each card and not just the new choice, since the earlier one has to lose its tint;
    // alpha 0 is what clears it. An index outside the list, such as -1, leaves no card tinted.
    for (int i = 0; i < cards.size(); ++i) {
        QColor tint = material::kIndigo500;
        tint.setAlphaF(i == chosen ? 0.08 : 0);
        cards.at(i)->setTintColor(tint);
    }
}

// The card and its menu outlive this call, so the callbacks given to them hold copies of the
// functions and a weak pointer to the screen, never a reference to the parameter.
QWidget* bosBudgetCard(const BosBudgetCard& card)
{
    const auto open = [screen = QPointer<QWidget>(card.screen), open = card.open] {
        if (screen)
            open();
    };
    // Captures the parameter by reference, which is fine as the helper is used just while the card
    // is being built; what it returns owns its own copies.
    const auto start = [&card](std::function<QCoro::Task<>()> flow) { return bosStart(card.screen, std::move(flow)); };
    return makeRecordCard({
        .name = QStringLiteral("budgetCard"),
        .properties = {{"budgetId", card.anggaran.id}},
        .leading =
            roundBadge(card.anggaran.tingkat, QStringLiteral("levelBadge"), bos::levelColor(card.anggaran.tingkat),
                       {.style = toolkit::TextStyle::TitleMedium, .filled = true, .sizeFor = bos::levelCodes()}),
        .title = bosBudgetTitle(card.anggaran),
        .titleName = QStringLiteral("budgetTitle"),
        .subtitle = card.subtitle,
        .subtitleName = QStringLiteral("budgetSubtitle"),
        .wrapSubtitle = true,
        .actions = {RecordAction::menuOf(QStringLiteral("budgetMenuButton"), QStringLiteral("budgetMenu"),
                                         {{QStringLiteral("Lihat Rencana"), toolkit::Icon("visibility"), open},
                                          {QStringLiteral("Edit"), toolkit::Icon("edit"), start(card.edit)},
                                          RecordMenuItem::remove(start(card.remove))})},
        .onTap = open,
    });
}

QString bosBudgetTitle(const BosAnggaranModel& anggaran)
{
    // The two texts go in together and the year in a second step: the level "X", the stage "Tahap
    // 1" and the year 2030 give "X - Tahap 1 (2030)".
    return QStringLiteral("%1 - %2 (%3)").arg(anggaran.tingkat, anggaran.tahap).arg(anggaran.tahun);
}

QWidget* bosInfoBox(const QString& caption, const QString& value, const QString& objectName)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(styledLabel(caption, toolkit::TextStyle::LabelSmall, QString(), material::kGrey600));
    auto* amount = styledLabel(value, toolkit::TextStyle::TitleSmall, objectName);
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    column->addWidget(amount);
    return box;
}

QWidget* bosBudgetHeaderBox(const BosBudgetHeader& header, QWidget* below)
{
    const BosAnggaranModel& a = header.anggaran;
    const QColor color = bos::levelColor(a.tingkat);
    QColor tint = color;
    tint.setAlphaF(0.1);
    auto* box = new TintedBox(tint, 12);
    box->setObjectName(QStringLiteral("budgetHeader"));
    box->setBorder(color, 1);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(
        roundBadge(a.tingkat, QStringLiteral("levelBadge"), color,
                   {.style = toolkit::TextStyle::LabelMedium, .filled = true, .sizeFor = bos::levelCodes()}));
    auto* title = styledLabel(bosBudgetTitle(a), toolkit::TextStyle::TitleMedium, QStringLiteral("budgetTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    // Needs both the caller's wish and a stored name; a budget without a name gets no line instead
    // of an empty caption.
    if (header.showHeadmaster && a.kepalaMadrasahName)
        column->addWidget(styledLabel(QStringLiteral("Kepala Madrasah: ") + *a.kepalaMadrasahName,
                                      toolkit::TextStyle::BodyMedium, QStringLiteral("budgetHeadmaster"),
                                      material::kGrey700));

    // Computed from the amount and the spending passed in, not taken from the record's own `sisa`.
    // It goes below zero when more was spent than granted: 1,000,000 granted and 1,200,000 spent
    // leave -200,000.
    const double remainder = a.nominal - header.spent;
    auto* amounts = new QHBoxLayout;
    amounts->addWidget(bosInfoBox(QStringLiteral("Anggaran"), bos::fmt(a.nominal), QStringLiteral("nominalValue")), 1);
    amounts->addWidget(bosInfoBox(QStringLiteral("Direalisasi"), bos::fmt(header.spent), QStringLiteral("spentValue")),
                       1);
    amounts->addWidget(bosInfoBox(QStringLiteral("Sisa"), bos::fmt(remainder), QStringLiteral("remainderValue")), 1);
    column->addLayout(amounts);

    if (header.showProgress) {
        auto* bar = new toolkit::LinearProgress;
        bar->setObjectName(QStringLiteral("spendingBar"));
        bar->setThickness(8);
        bar->setRoundedEnds(true);
        // Its own sheet: the theme's would paint it in the primary colour.
        bar->setStyleSheet(QStringLiteral("toolkit--LinearProgress { qproperty-color: %1; qproperty-trackColor: %2; }")
                               .arg(AppTheme::moneyLeft(remainder).name(), AppTheme::divider().name()));
        // The share spent, held within 0 and 1: in the overspent case 1.2 becomes a full bar. A
        // budget of zero shows an empty bar and avoids the division by zero.
        bar->setValue(a.nominal > 0 ? std::clamp(header.spent / a.nominal, 0.0, 1.0) : 0.0);
        column->addWidget(bar);
    }
    // An optional extra widget that goes last in the box; the layout makes the box its parent.
    if (below)
        column->addWidget(below);
    return box;
}

// ---- The budget form ---------------------------------------------------------------------------

BosAnggaranModel bosNewBudget(const BosBudgetFormValues& values)
{
    BosAnggaranModel a;
    a.tingkat = values.tingkat;
    a.tahun = values.tahun;
    a.tahap = values.tahap;
    a.nominal = values.nominal;
    // A new budget has no spending yet, so its remainder starts out equal to the full amount.
    a.sisa = values.nominal;
    a.kepalaMadrasahId = values.kepalaMadrasahId;
    return a;
}

// Opens the form for a new budget, or for editing when `existing` is set, and calls `write` with
// the values read from the fields. The arguments are taken by value because the coroutine goes on
// using them while the dialog is open.
QCoro::Task<bool> showBosBudgetForm(QWidget* context, BosBudgetFormSetup setup,
                                    std::function<QCoro::Task<>(BosBudgetFormValues)> write)
{
    const bool editing = setup.existing.has_value();
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Anggaran BOS") : QStringLiteral("Tambah Anggaran BOS"),
                                  QStringLiteral("Simpan"), QStringLiteral("budgetFormDialog"));
    auto* level = dialog->addField(new toolkit::DropDown(QStringLiteral("Tingkat")), QStringLiteral("levelField"));
    level->addItems(bos::levelCodes());
    auto* year = dialog->addField(new toolkit::TextField(QStringLiteral("Tahun")), QStringLiteral("yearField"));
    year->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto* stage = dialog->addField(
        new toolkit::TextField(editing ? setup.editStageLabel : QStringLiteral("Tahap (contoh: Tahap 1, Tahap 2)")),
        QStringLiteral("stageField"));
    auto* nominal = new toolkit::TextField(QStringLiteral("Nominal Anggaran (Rp)"));
    nominal->setObjectName(QStringLiteral("nominalField"));
    // The dialog is given the row with its own name, so the field inside has to be named
    // separately and kept in a variable for reading later.
    dialog->addField(bosRupiahRow(nominal), QStringLiteral("nominalRow"));
    ThousandSeparatorInputFormatter::attach(nominal->lineEdit());

    toolkit::DropDown* head = nullptr;
    if (setup.chooseHeadmaster) {
        head = dialog->addField(new toolkit::DropDown(QStringLiteral("Kepala Madrasah Penerima")),
                                QStringLiteral("headmasterField"));
        // The first entry carries an empty id, which the reading step below takes as no headmaster
        // chosen.
        head->addItem(QStringLiteral("-- Pilih Kepala Madrasah --"), QString());
        for (const BosKepalaMadrasah& user : setup.headmasters) {
            // Falls back from the full name to the e-mail address and then to "-", so no entry is
            // blank; the id behind it is what gets stored.
            const QString name = user.fullName && !user.fullName->isEmpty() ? *user.fullName
                                 : user.email && !user.email->isEmpty()     ? *user.email
                                                                            : QStringLiteral("-");
            head->addItem(name, user.id);
        }
    }

    const int currentYear = platform::Services::clock().currentDate().year();
    if (editing) {
        const BosAnggaranModel& a = *setup.existing;
        // indexOf() gives -1 for a level that is not on the list, and max() turns that into the
        // first entry, so the field is not left without a selection.
        level->setCurrentIndex(std::max<qsizetype>(0, bos::levelCodes().indexOf(a.tingkat)));
        year->setText(QString::number(a.tahun));
        stage->setText(a.tahap);
        // Rounded to a whole number and written as an integer, because QString::number() on the
        // double itself would give "1.5e+06" for 1500000.
        nominal->setText(QString::number(qint64(std::llround(a.nominal))));
        if (head && a.kepalaMadrasahId) {
            // A stored headmaster who is no longer offered stays chosen, under the stored name.
            if (head->findData(*a.kepalaMadrasahId) < 0)
                head->addItem(a.kepalaMadrasahName.value_or(QStringLiteral("-")), *a.kepalaMadrasahId);
            // Looked up again after the possible addition above, so the index is right in both
            // cases.
            head->setCurrentIndex(head->findData(*a.kepalaMadrasahId));
        }
    } else {
        level->setCurrentIndex(0);
        year->setText(QString::number(currentYear));
    }

    // Reads the fields when it is called, not now, so it returns what the user has typed by the
    // time of saving. It captures by copy: the widget pointers, the setup and the current year.
    const auto values = [=] {
        BosBudgetFormValues values;
        values.tingkat = level->currentText();
        bool ok = false;
        values.tahun = year->text().trimmed().toInt(&ok);
        // Text that is no whole number, an empty field included, does not stop the save: the
        // setup's fallback year is used, or the current year when that is 0.
        if (!ok)
            values.tahun = setup.fallbackYear ? setup.fallbackYear : currentYear;
        values.tahap = stage->text().trimmed();
        values.nominal = parseFormattedNumber(nominal->text());
        if (head) {
            const QString chosen = head->currentData().toString();
            // Leaves the id unset for the placeholder entry, so "none chosen" is stored as no
            // value and not as an empty text.
            if (!chosen.isEmpty())
                values.kepalaMadrasahId = chosen;
        }
        return values;
    };
    // Asks for some text in the stage and the amount; the level has a selection from the start and
    // the year has its fallback, so neither is checked. The message goes to the screen behind the
    // dialog.
    dialog->setCheck([=] {
        if (!stage->text().trimmed().isEmpty() && !nominal->text().trimmed().isEmpty())
            return true;
        SnackBarHelper::error(context, QStringLiteral("Tahap dan Nominal wajib diisi"));
        return false;
    });
    // The values are collected anew each time the write is started, so a second try after a
    // failure sends the corrected fields.
    co_return co_await showWritingDialog(context, dialog,
                                         [write = std::move(write), values] { return write(values()); });
}

// ---- The budget screens ------------------------------------------------------------------------------

BosBudgetScreen::BosBudgetScreen(QWidget* parent, const QString& title) : toolkit::Scaffold(parent)
{
    auto* views = new QWidget;
    m_views = new QStackedLayout(views);
    // Also fills m_page, which render() consults before drawing; m_loads then comes from the frame
    // and stays valid as long as m_frame does.
    m_frame = bosScreenFrame(
        this, title, views, &m_page, [this] { return _load(); }, [this] { render(); });
    m_loads = m_frame->loads();
    // Only the list's container is made here. addBudgetViews() adds the list to it later, so
    // whatever a screen puts into the column before that call stands above the list.
    m_listView = new QWidget;
    m_listColumn = new QVBoxLayout(m_listView);
    m_listColumn->setContentsMargins(0, 8, 0, 0);
    m_listColumn->setSpacing(4);
}

BosBudgetScreen::~BosBudgetScreen() = default;

bool BosBudgetScreen::isLoading() const { return m_loads->isPending(); }

void BosBudgetScreen::addBudgetActions(std::function<void()> add)
{
    // Visible only while a budget is open; render() switches it, so it needs no handling where the
    // selection changes.
    m_backAction = appBar()->addAction(toolkit::Icon("arrow_back"), QStringLiteral("Kembali ke daftar"));
    m_backAction->setObjectName(QStringLiteral("backToListAction"));
    connect(m_backAction, &QAbstractButton::clicked, this, [this] { _backToList(); });
    m_addButton = m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Anggaran BOS"),
                                             QStringLiteral("addButton"), std::move(add));
}

void BosBudgetScreen::addBudgetViews(const QString& emptyText, const QString& detailName)
{
    m_list = new CardList(emptyListText(emptyText), QStringLiteral("budgetList"));
    m_listColumn->addWidget(m_list, 1);
    // Added first, so the stacked layout starts on the list view; render() later switches by
    // widget and does not depend on the order.
    m_views->addWidget(m_listView);
    m_detailView = bosScroll(detailName);
    m_views->addWidget(m_detailView);
}

// ---- Loading ---------------------------------------------------------------------------------------

QCoro::Task<> BosBudgetScreen::_loadRencana(QString anggaranId)
{
    // A copy in the coroutine's frame, so the running request does not depend on a member of a
    // screen that may be closed while it waits.
    BosService service = m_service;
    auto read = co_await readForOpenRecord(
        this, m_planLoads, [this, anggaranId] { return isOpen(anggaranId); }, service.getRencanaList(anggaranId),
        QStringLiteral("Gagal load rencana: "));
    // Lines of a budget no longer open are dropped, so they never show (nor are edited) under another.
    if (!read)
        co_return;
    // Reached when the read returned lines for the budget still open; the redraw is needed because
    // the totals come from these lines.
    m_rencana = std::move(*read);
    render();
}

// False while the list is showing, since nothing is selected then; a late answer is therefore
// refused there too.
bool BosBudgetScreen::isOpen(const QString& anggaranId) const { return m_selected && m_selected->id == anggaranId; }

// Sums the plan lines in memory, so it gives 0 between selecting a budget and the arrival of its
// plan.
double BosBudgetScreen::spent() const
{
    double total = 0;
    for (const BosRencanaModel& line : m_rencana)
        total += line.total;
    return total;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void BosBudgetScreen::render()
{
    const bool detail = m_selected.has_value();
    // The actions are brought up to date before the early return below, so the buttons are right
    // even while the page shows a loading or error view.
    m_backAction->setVisible(detail);
    m_addButton->setEnabled(!m_busy);
    renderActions(detail);
    // Nothing is drawn before the lists have arrived.
    if (!m_page->showsContent())
        return;
    // The detail is filled before it becomes the current view, and the list is not rebuilt while
    // hidden; it is drawn again once the selection is cleared.
    if (detail) {
        renderDetail();
        m_views->setCurrentWidget(m_detailView);
        return;
    }
    renderFilters();
    const QList<BosAnggaranModel> shown = shownAnggaran();
    // The callback owns a copy of the filtered list, so it can build a card at any later time
    // although m_selected or the filters have changed by then. The card's actions copy the record
    // once more, because the reference taken inside ends with the callback.
    m_list->setRecords(int(shown.size()), [this, shown](int i) {
        const BosAnggaranModel& anggaran = shown.at(i);
        return bosBudgetCard({.screen = this,
                              .anggaran = anggaran,
                              .subtitle = cardSubtitle(anggaran),
                              .open = [this, anggaran] { _selectAnggaran(anggaran); },
                              .edit = [this, anggaran] { return _editAnggaran(anggaran); },
                              .remove = [this, anggaran] { return _deleteAnggaran(anggaran); }});
    });
    m_views->setCurrentWidget(m_listView);
}

void BosBudgetScreen::renderDetail()
{
    auto* page = new QWidget;
    // Paired with the missing horizontal bar of bosScroll(): the page takes the width of the view,
    // and long texts wrap instead of being cut off.
    page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    fillDetail(column);
    column->addStretch(1);
    // The page is complete, its stretch included, before it replaces the old one in the scroll
    // area.
    swapScrollPage(m_detailView, page);
}

void BosBudgetScreen::addPlanHeading(QVBoxLayout* column, const QString& title, toolkit::TextStyle style,
                                     QWidget* after) const
{
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(toolkit::Icon("receipt_long"), 20, material::kGrey700));
    heading->addWidget(bosBold(title, style, QStringLiteral("planHeading")), 1);
    // `after` is an optional widget at the right end of the row; the title takes the stretch and
    // keeps it there.
    if (after)
        heading->addWidget(after);
    column->addLayout(heading);
}

void BosBudgetScreen::addEmptyPlan(QVBoxLayout* column, const QString& text) const
{
    auto* empty =
        styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("emptyPlanText"), material::kGrey600);
    empty->setAlignment(Qt::AlignCenter);
    column->addSpacing(40);
    column->addWidget(empty);
}

void BosBudgetScreen::setBusy(bool busy)
{
    // The flag has to be set before the redraw, which reads it to decide whether the add button is
    // enabled.
    m_busy = busy;
    render();
}

// ---- Changes by the user ---------------------------------------------------------------------------

void BosBudgetScreen::_selectAnggaran(const BosAnggaranModel& anggaran)
{
    // The order matters: the selection is set before the load starts because isOpen() compares
    // against it, and the old lines are cleared before drawing so they do not appear under the new
    // budget. The header is thus visible at once, with its plan following.
    m_selected = anggaran;
    m_rencana.clear();
    render();
    toolkit::fireAndForget(_loadRencana(anggaran.id));
}

void BosBudgetScreen::_backToList()
{
    // The selection is cleared before render(), which would otherwise draw the detail again.
    m_selected.reset();
    m_rencana.clear();
    m_planLoads.begin(); // a plan still loading is of no budget now
    render();
}

QCoro::Task<> BosBudgetScreen::busyChange(std::function<QCoro::Task<>()> steps)
{
    // Passes on the task of busyWrite() without waiting itself, so the caller has to await or
    // start it. The steps report through setBusy(), which redraws the screen on each change of the
    // flag.
    return busyWrite(
        this, [this](bool busy) { setBusy(busy); }, std::move(steps));
}
