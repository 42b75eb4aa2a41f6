#include "screens/shared/cash_screen.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/format_helpers.h"
#include "models/class_cash_model.h"
#include "providers/auth_provider.h"
#include "providers/cash_provider.h"
#include "providers/class_provider.h"
#include "services/wali_kelas_service.h"
#include "widgets/dashboard_widgets.h"
#include "widgets/form_dialog.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_card.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tile_grid.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {

QString cashMoney(qint64 amount) { return formatMoney(amount, MoneyForm::Comma); }

QColor cashColor(bool income) { return income ? AppTheme::moneyIn() : AppTheme::moneyOut(); }

// The first of two date pickers: the range's start, then its end (not before the start).
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickCashRange(QWidget* context,
                                                                  std::optional<std::pair<QDate, QDate>> current)
{
    QPointer<QWidget> guard(context);
    const QDate today = platform::Services::clock().currentDate();
    const QDate last = platform::Services::clock().now().addSecs(31536000).date();
    const std::optional<QDate> start =
        co_await toolkit::showDatePicker(context, {.initialDate = current ? current->first : today,
                                                   .firstDate = QDate(2020, 1, 1),
                                                   .lastDate = last,
                                                   .helpText = QStringLiteral("Tanggal mulai")});
    if (!guard || !start)
        co_return std::nullopt;
    const std::optional<QDate> end = co_await toolkit::showDatePicker(
        context, {.initialDate = current && current->second >= *start ? current->second : *start,
                  .firstDate = *start,
                  .lastDate = last,
                  .helpText = QStringLiteral("Tanggal akhir")});
    if (!guard || !end)
        co_return std::nullopt;
    co_return std::make_pair(*start, *end);
}

// "Tambah Transaksi" / "Edit Transaksi": a date, a type, an amount and a description. The
// screen gives it the write, which runs with the form open.
class CashEntryForm : public FormDialog {
public:
    CashEntryForm(const std::optional<ClassCashModel>& existing)
        : FormDialog(existing ? QStringLiteral("Edit Transaksi") : QStringLiteral("Tambah Transaksi"),
                     QStringLiteral("Simpan"), QStringLiteral("cashEntryForm"))
    {
        setMinimumWidth(320);
        m_date = existing ? existing->date : platform::Services::clock().now();
        m_dateField = addField(new toolkit::TextField(QStringLiteral("Tanggal")), QStringLiteral("dateField"));
        m_dateField->setReadOnly(true);
        m_dateField->setSuffixIcon(toolkit::Icon("calendar_today"));
        m_dateField->setText(m_date.date().toString(QStringLiteral("yyyy-MM-dd")));
        m_dateField->lineEdit()->installEventFilter(this);
        m_type = addField(new toolkit::DropDown(QStringLiteral("Jenis")), QStringLiteral("typePicker"));
        m_type->addItem(QStringLiteral("Pemasukan"), QStringLiteral("pemasukan"));
        m_type->addItem(QStringLiteral("Pengeluaran"), QStringLiteral("pengeluaran"));
        m_type->setCurrentIndex(existing && existing->type == QStringLiteral("pengeluaran") ? 1 : 0);
        m_amount = addField(new toolkit::TextField(QStringLiteral("Jumlah (Rp)")), QStringLiteral("amountField"));
        m_amount->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        if (existing)
            m_amount->setText(QString::number(existing->amount));
        m_description =
            addField(new toolkit::TextField(QStringLiteral("Keterangan")), QStringLiteral("descriptionField"));
        if (existing)
            m_description->setText(existing->description);
    }

    QDateTime date() const { return m_date; }
    QString type() const { return m_type->currentData().toString(); }
    QString amountText() const { return m_amount->text(); }
    QString description() const { return m_description->text().trimmed(); }
    // The amount as a whole number once the grouping dots are gone; none when it is no number.
    std::optional<qint64> amount() const
    {
        QString digits = amountText();
        digits.remove(QLatin1Char('.'));
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dateField->lineEdit() && event->type() == QEvent::MouseButtonRelease)
            toolkit::fireAndForget(pickDate());
        return FormDialog::eventFilter(watched, event);
    }

private:
    QCoro::Task<> pickDate()
    {
        QPointer<CashEntryForm> self(this);
        const std::optional<QDate> day =
            co_await toolkit::showDatePicker(this, {.initialDate = m_date.date(),
                                                    .firstDate = QDate(2020, 1, 1),
                                                    .lastDate = platform::Services::clock().now().addDays(365).date()});
        if (!self || !day)
            co_return;
        m_date = QDateTime(*day, m_date.time());
        m_dateField->setText(day->toString(QStringLiteral("yyyy-MM-dd")));
    }

    QDateTime m_date;
    toolkit::TextField* m_dateField;
    toolkit::DropDown* m_type;
    toolkit::TextField* m_amount;
    toolkit::TextField* m_description;
};

QWidget* cashCentred(QWidget* child)
{
    auto* host = new QWidget;
    auto* box = new QVBoxLayout(host);
    box->addStretch(1);
    box->addWidget(child, 0, Qt::AlignCenter);
    box->addStretch(1);
    return host;
}

} // namespace

CashScreen::CashScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<WaliKelasService>(supabase::SupabaseClient::instance()))
    , m_cash(toolkit::read<CashProvider>())
    , m_classes(toolkit::read<ClassProvider>())
{
    setObjectName(QStringLiteral("cashScreen"));
    // The refresh reads the chosen class's book again, and does nothing before a class is chosen.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Kas Kelas"),
                                                                   .refreshName = QStringLiteral("refreshAction"),
                                                                   .refreshOffWhileLoading = false,
                                                                   .refresh = [this] {
                                                                       if (m_class)
                                                                           m_loads->reload();
                                                                   }});
    m_filterAction = m_frame->addAction(
        toolkit::Icon("filter_list"), QStringLiteral("Filter"), QStringLiteral("filterAction"),
        [this] { toolkit::fireAndForget(_showFilterSheet()); }, true);
    auto* body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_page = new PageStates(body);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat: "));
    m_loads->setRetryWhenNothingShown(true);
    m_addButton =
        m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah"), QStringLiteral("addButton"),
                                   [this] { toolkit::fireAndForget(_showForm()); });

    toolkit::watch<AuthProvider>(this, [this] { render(); });
    toolkit::watch<ClassProvider>(this, [this] { render(); });
    toolkit::watch<CashProvider>(this, [this] { render(); });
    render();
}

CashScreen::~CashScreen() = default;

bool CashScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading ------------------------------------------------------------------------------

namespace {

// Reads the book of `classId` into `cash`; a failed read is thrown, for the screen's cycle.
QCoro::Task<> readCashBook(CashProvider& cash, QString classId)
{
    co_await cash.loadCash(std::move(classId));
    if (cash.error())
        throw *cash.failure();
}

// The homeroom class of `userId` and, when there is one, its book read into `cash`.
QCoro::Task<std::optional<ClassModel>> readHomeroomBook(WaliKelasService service, CashProvider& cash, QString userId)
{
    std::optional<ClassModel> mine = co_await service.getMyClass(userId);
    if (mine)
        co_await readCashBook(cash, mine->id);
    co_return mine;
}

// Starts the class list's load, not waited for: the grid shows its own progress.
QCoro::Task<> startClassLoad(ClassProvider& classes)
{
    toolkit::fireAndForget(classes.loadClasses());
    co_return;
}

} // namespace

QCoro::Task<> CashScreen::_load()
{
    if (m_class) {
        if (co_await m_loads->read(readCashBook(m_cash, m_class->id))) {
            m_cashShown = true;
            render();
        }
        co_return;
    }
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    const bool picksClasses =
        user
        && (user->roles.contains(QStringLiteral("admin")) || user->roles.contains(QStringLiteral("kepala_madrasah")));
    if (!user || !user->roles.contains(QStringLiteral("wali_kelas"))) {
        if (co_await m_loads->read(startClassLoad(m_classes))) {
            m_initDone = true;
            render();
        }
        co_return;
    }
    const auto mine = co_await m_loads->read(readHomeroomBook(*m_service, m_cash, user->id));
    if (!mine)
        co_return;
    m_initDone = true;
    if (*mine) {
        m_class = **mine;
        m_cashShown = true;
    } else if (picksClasses) {
        toolkit::fireAndForget(m_classes.loadClasses());
    }
    render();
}

void CashScreen::_selectClass(const ClassModel& klass)
{
    m_class = klass;
    m_cashShown = false;
    m_loads->reload();
    render();
}

void CashScreen::setFilters(std::optional<QString> type, std::optional<std::pair<QDate, QDate>> range)
{
    m_typeFilter = std::move(type);
    m_range = std::move(range);
    render();
}

QList<ClassCashModel> CashScreen::filtered() const
{
    QList<ClassCashModel> shown;
    for (const ClassCashModel& entry : m_cash.transactions()) {
        if (m_typeFilter && entry.type != *m_typeFilter)
            continue;
        const QDate day = entry.date.toLocalTime().date();
        if (m_range && (day < m_range->first || day > m_range->second))
            continue;
        shown << entry;
    }
    return shown;
}

// ---- Changes by the user ------------------------------------------------------------------

QCoro::Task<> CashScreen::_showForm(std::optional<ClassCashModel> existing)
{
    QPointer<CashScreen> self(this);
    auto* form = new CashEntryForm(existing);
    // An amount that is no whole number above 0 keeps the form open with what was typed.
    form->setCheck([this, form] {
        if (form->amountText().isEmpty())
            return true;
        const std::optional<qint64> amount = form->amount();
        if (amount && *amount >= 1)
            return true;
        SnackBarHelper::error(this, QStringLiteral("Jumlah harus angka positif"), 4000);
        return false;
    });
    // The write runs with the form open; a refusal is the cash book's notice and the form keeps its
    // values. An empty amount (or no class) closes the form and stores nothing, without a word.
    auto written = std::make_shared<bool>(false);
    form->setFailureNotice(this);
    form->setSubmit(
        [this, self, form, existing, written]() -> QCoro::Task<> {
            if (form->amountText().isEmpty() || !m_class)
                co_return;
            const QString classId = m_class->id;
            const qint64 amount = form->amount().value_or(0);
            CashProvider& cash = m_cash;
            bool done = false;
            if (!existing) {
                ClassCashModel entry;
                entry.classId = classId;
                entry.date = form->date();
                entry.type = form->type();
                entry.amount = amount;
                entry.description = form->description();
                done = co_await cash.createTransaction(entry);
            } else {
                done = co_await cash.updateTransaction(
                    existing->id, {{QStringLiteral("date"), form->date().date().toString(QStringLiteral("yyyy-MM-dd"))},
                                   {QStringLiteral("type"), form->type()},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("description"), form->description()}});
            }
            if (!self)
                co_return;
            if (!done) {
                const QString fallback = existing ? QStringLiteral("Gagal memperbarui transaksi")
                                                  : QStringLiteral("Gagal menambah transaksi");
                throw cash.failure().value_or(AppException(fallback));
            }
            *written = true;
            if (existing)
                co_await cash.loadCash(classId);
        },
        QString());
    const int answer = co_await toolkit::showDialog(this, form);
    if (!self || answer != QDialog::Accepted || !*written)
        co_return;
    SnackBarHelper::success(this, existing ? QStringLiteral("Transaksi berhasil diperbarui")
                                           : QStringLiteral("Transaksi berhasil ditambahkan"));
}

QCoro::Task<> CashScreen::_deleteTransaction(ClassCashModel entry)
{
    QPointer<CashScreen> self(this);
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Transaksi"),
                                            .message = QStringLiteral("Yakin ingin menghapus transaksi %1 %2?")
                                                           .arg(entry.isPemasukan() ? QStringLiteral("pemasukan")
                                                                                    : QStringLiteral("pengeluaran"),
                                                                cashMoney(entry.amount)),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .canStart = [this] { return m_class.has_value(); },
         .failurePrefix = {},
         .success = QStringLiteral("Transaksi berhasil dihapus")},
        [&]() -> QCoro::Task<> {
            const QString classId = m_class->id;
            const bool done = co_await m_cash.deleteTransaction(entry.id);
            if (!self)
                co_return;
            throwUnlessWritten(done, m_cash.failure(), QStringLiteral("Gagal menghapus transaksi"));
            co_await m_cash.loadCash(classId);
        });
}

QCoro::Task<> CashScreen::_showFilterSheet()
{
    if (!m_class)
        co_return;
    QPointer<CashScreen> self(this);
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("cashFilterSheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 16, 20, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(styledLabel(QStringLiteral("Filter Transaksi"), toolkit::TextStyle::TitleMedium), 1);
    auto* reset = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("resetButton"));
    head->addWidget(reset);
    column->addLayout(head);
    column->addWidget(styledLabel(QStringLiteral("Jenis"), toolkit::TextStyle::LabelLarge));
    auto* chips = new QHBoxLayout;
    const struct {
        const char* label;
        const char* value;
    } kinds[] = {{"Semua", ""}, {"Pemasukan", "pemasukan"}, {"Pengeluaran", "pengeluaran"}};
    QList<toolkit::Chip*> chipList;
    for (const auto& k : kinds) {
        auto* chip = new toolkit::Chip(QString::fromUtf8(k.label));
        chip->setObjectName(QStringLiteral("typeChip_") + QString::fromLatin1(k.value));
        chip->setCheckable(true);
        chips->addWidget(chip);
        chipList << chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);
    const auto showChips = [this, chipList] {
        for (toolkit::Chip* chip : chipList) {
            const QString value = chip->objectName().section(QLatin1Char('_'), 1);
            chip->setSelected(value.isEmpty() ? !m_typeFilter : m_typeFilter == value);
        }
    };
    showChips();
    for (toolkit::Chip* chip : chipList)
        connect(chip, &QAbstractButton::clicked, sheet, [this, chip, showChips] {
            const QString value = chip->objectName().section(QLatin1Char('_'), 1);
            m_typeFilter = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
            showChips();
        });
    column->addWidget(styledLabel(QStringLiteral("Rentang Tanggal"), toolkit::TextStyle::LabelLarge));
    auto* rangeButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("date_range"), QString());
    rangeButton->setObjectName(QStringLiteral("rangeButton"));
    const auto showRange = [this, rangeButton] {
        rangeButton->setText(m_range ? m_range->first.toString(QStringLiteral("dd/MM")) + QStringLiteral(" - ")
                                           + m_range->second.toString(QStringLiteral("dd/MM/yyyy"))
                                     : QStringLiteral("Pilih rentang tanggal"));
    };
    showRange();
    connect(rangeButton, &QAbstractButton::clicked, sheet, [this, sheet, showRange] {
        QPointer<QDialog> alive(sheet);
        toolkit::fireAndForget(
            [](QPointer<CashScreen> screen, QPointer<QDialog> host, std::function<void()> shown) -> QCoro::Task<> {
                const auto range = co_await pickCashRange(host, screen->m_range);
                if (screen && host && range) {
                    screen->m_range = range;
                    shown();
                }
            }(QPointer<CashScreen>(this), alive, showRange));
    });
    column->addWidget(rangeButton);
    auto* apply = new toolkit::Button(toolkit::Button::Kind::Filled, QStringLiteral("Terapkan Filter"));
    apply->setObjectName(QStringLiteral("applyButton"));
    column->addWidget(apply);
    connect(reset, &QAbstractButton::clicked, sheet, [this, sheet] {
        m_typeFilter.reset();
        m_range.reset();
        sheet->accept();
    });
    connect(apply, &QAbstractButton::clicked, sheet, &QDialog::accept);
    co_await toolkit::showBottomSheet(this, sheet);
    if (self)
        render();
}

// ---- Drawing ------------------------------------------------------------------------------

void CashScreen::render()
{
    m_frame->bar()->setTitle(m_class ? QStringLiteral("Kas ") + m_class->name : QStringLiteral("Kas Kelas"));
    m_filterAction->setVisible(m_class.has_value());
    m_addButton->setVisible(m_class.has_value());
    // Before the look-up has ended, or over a failed read, the page shows its own state; a reload
    // replaces it.
    if (!m_initDone || m_page->state() == PageStates::State::Error)
        return;
    if (m_class && !m_cashShown && !m_cash.isLoading() && !m_loads->isLoading()) {
        // The chosen class's book could not be read: nothing of it stands for an empty book.
        m_page->showLoading();
        return;
    }
    m_page->showContent();
    clearLayoutLater(m_body);
    m_body->addWidget(m_class ? buildCashContent() : buildClassSelection());
}

QWidget* CashScreen::buildClassSelection()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    const bool picksClasses =
        user
        && (user->roles.contains(QStringLiteral("admin")) || user->roles.contains(QStringLiteral("kepala_madrasah")));
    if (!picksClasses)
        return cashCentred(styledLabel(QStringLiteral("Anda belum memiliki kelas"), toolkit::TextStyle::BodyMedium,
                                       QStringLiteral("emptyText")));
    if (m_classes.isLoading())
        return new LoadingWidget;
    if (m_classes.classes().isEmpty())
        return cashCentred(styledLabel(QStringLiteral("Belum ada kelas"), toolkit::TextStyle::BodyMedium,
                                       QStringLiteral("emptyText")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("classGrid"));
    auto* cells = new toolkit::TileGrid(
        grid, {.columns = 2, .maxTileWidth = toolkit::kClassTileMaxWidth, .aspectRatio = 1.3, .spacing = 12});
    cells->setContentsMargins(16, 16, 16, 16);
    for (const ClassModel& klass : m_classes.classes()) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("classCard"));
        card->setProperty("classId", klass.id);
        card->setCursor(Qt::PointingHandCursor);
        auto* box = new QVBoxLayout(card);
        box->setAlignment(Qt::AlignCenter);
        auto* icon = new QLabel;
        // A large icon fills the 1.3-shaped card with content rather than empty room.
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("account_balance"), AppTheme::primary(), 40));
        icon->setAlignment(Qt::AlignCenter);
        box->addWidget(icon);
        auto* name = styledLabel(klass.name, toolkit::TextStyle::TitleSmall, QStringLiteral("className"));
        name->setAlignment(Qt::AlignCenter);
        box->addWidget(name);
        auto* code =
            styledLabel(klass.code, toolkit::TextStyle::BodySmall, QStringLiteral("classCode"), material::kGrey600);
        code->setAlignment(Qt::AlignCenter);
        box->addWidget(code);
        auto* tap = new QPushButton(card);
        tap->setObjectName(QStringLiteral("classCardButton"));
        tap->setFlat(true);
        tap->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        tap->setGeometry(0, 0, 2000, 2000);
        const ClassModel chosen = klass;
        connect(tap, &QPushButton::clicked, this, [this, chosen] { _selectClass(chosen); });
        cells->addWidget(card);
    }
    scroll->setWidget(grid);
    return scroll;
}

QWidget* CashScreen::buildCashContent()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);

    const bool positive = m_cash.saldo() >= 0;
    auto* saldo = new toolkit::Card;
    saldo->setObjectName(QStringLiteral("saldoCard"));
    saldo->setProperty("positive", positive);
    QColor tint = cashColor(positive);
    tint.setAlphaF(0.12);
    saldo->setTintColor(tint);
    auto* saldoBox = new QHBoxLayout(saldo);
    saldoBox->setContentsMargins(16, 14, 16, 14);
    auto* wallet = new QLabel;
    wallet->setPixmap(toolkit::iconPixmap(toolkit::Icon("account_balance_wallet"), cashColor(positive), 32));
    saldoBox->addWidget(wallet);
    auto* saldoTexts = new QVBoxLayout;
    saldoTexts->addWidget(styledLabel(QStringLiteral("Saldo Kas"), toolkit::TextStyle::BodySmall));
    auto* value = styledLabel(cashMoney(m_cash.saldo()), toolkit::TextStyle::HeadlineSmall,
                              QStringLiteral("saldoValue"), cashColor(positive));
    value->setStyleSheet(value->styleSheet() + QStringLiteral("font-weight: bold;"));
    saldoTexts->addWidget(value);
    saldoBox->addLayout(saldoTexts, 1);
    column->addWidget(saldo);

    auto* summary = new QHBoxLayout;
    const struct {
        bool income;
        qint64 amount;
        const char* label;
        const char* name;
    } totals[] = {{true, m_cash.totalPemasukan(), "Pemasukan", "totalPemasukan"},
                  {false, m_cash.totalPengeluaran(), "Pengeluaran", "totalPengeluaran"}};
    for (const auto& t : totals) {
        auto* box = new toolkit::Card;
        QColor boxTint = cashColor(t.income);
        boxTint.setAlphaF(0.08);
        box->setTintColor(boxTint);
        auto* inside = new QHBoxLayout(box);
        inside->setContentsMargins(12, 10, 12, 10);
        auto* arrow = new QLabel;
        arrow->setPixmap(toolkit::iconPixmap(t.income ? toolkit::Icon("arrow_downward") : toolkit::Icon("arrow_upward"),
                                             cashColor(t.income), 20));
        inside->addWidget(arrow);
        auto* texts = new QVBoxLayout;
        texts->addWidget(styledLabel(cashMoney(t.amount), toolkit::TextStyle::TitleSmall, QString::fromLatin1(t.name),
                                     cashColor(t.income)));
        texts->addWidget(styledLabel(QString::fromLatin1(t.label), toolkit::TextStyle::BodySmall));
        inside->addLayout(texts, 1);
        summary->addWidget(box, 1);
    }
    column->addLayout(summary);

    if (m_cash.isLoading()) {
        column->addWidget(new LoadingWidget, 1);
        return page;
    }
    if (m_cash.transactions().isEmpty()) {
        auto* box = new QWidget;
        auto* inside = new QVBoxLayout(box);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("account_balance_wallet"), material::kGrey600, 48));
        icon->setAlignment(Qt::AlignCenter);
        inside->addWidget(icon);
        inside->addWidget(styledLabel(QStringLiteral("Belum ada transaksi"), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("emptyText")),
                          0, Qt::AlignCenter);
        auto* add = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("add"),
                                        QStringLiteral("Tambah Transaksi"));
        add->setObjectName(QStringLiteral("emptyAddButton"));
        connect(add, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_showForm()); });
        inside->addWidget(add, 0, Qt::AlignCenter);
        column->addWidget(cashCentred(box), 1);
        return page;
    }
    const QList<ClassCashModel> shown = filtered();
    if (shown.isEmpty()) {
        column->addWidget(cashCentred(styledLabel(QStringLiteral("Tidak ada transaksi sesuai filter"),
                                                  toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"))),
                          1);
        return page;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cashList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(0, 0, 0, 88);
    list->setSpacing(8);
    for (const ClassCashModel& entry : shown) {
        const bool income = entry.isPemasukan();
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("cashEntry"));
        card->setProperty("entryId", entry.id);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(12, 8, 4, 8);
        QColor iconTint = cashColor(income);
        iconTint.setAlphaF(0.12);
        line->addWidget(dashboardIconTile(income ? toolkit::Icon("arrow_downward") : toolkit::Icon("arrow_upward"), 20,
                                          36, 8, cashColor(income), iconTint));
        auto* texts = new QVBoxLayout;
        // A long description wraps within the card, beside the amount, rather than widening the list.
        QLabel* title = styledLabel(entry.description.isEmpty()
                                        ? (income ? QStringLiteral("Pemasukan") : QStringLiteral("Pengeluaran"))
                                        : entry.description,
                                    toolkit::TextStyle::TitleSmall, QStringLiteral("entryTitle"));
        title->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(styledLabel(formatDate(entry.date.date(), QStringLiteral("dd MMM yyyy")),
                                     toolkit::TextStyle::BodySmall, QStringLiteral("entryDate"), material::kGrey600));
        line->addLayout(texts, 1);
        auto* amount = styledLabel(cashMoney(entry.amount), toolkit::TextStyle::TitleSmall,
                                   QStringLiteral("entryAmount"), cashColor(income));
        amount->setStyleSheet(amount->styleSheet() + QStringLiteral("font-weight: bold;"));
        line->addWidget(amount);
        // The entry's menu: "Edit", and "Hapus" in red.
        QPointer<CashScreen> self(this);
        QWidget* more =
            recordActionButton(RecordAction::menuOf(QStringLiteral("entryMenuButton"), QStringLiteral("entryMenu"),
                                                    {{QStringLiteral("Edit"), toolkit::Icon("edit"),
                                                      [self, entry] {
                                                          if (self)
                                                              toolkit::fireAndForget(self->_showForm(entry));
                                                      }},
                                                     RecordMenuItem::remove([self, entry] {
                                                         if (self)
                                                             toolkit::fireAndForget(self->_deleteTransaction(entry));
                                                     })}));
        line->addWidget(more);
        list->addWidget(card);
    }
    list->addStretch(1);
    scroll->setWidget(host);
    column->addWidget(scroll, 1);
    return page;
}
