/*
 * Draws a money ledger and takes its new entries and removals. A filter choice, a stored entry and
 * a removal all end in a reload of the load cycle; _load() then reads the rows for the current
 * filter into m_rows, and render() rebuilds the totals and the row cards from that list. The entry
 * form works the same way on a smaller scale: what is typed goes into m_items, and the item cards
 * are rebuilt from it. On saving, the form passes itself to a callback that folds its items into
 * one ledger row. The database calls run on copies of the service, and the coroutines that wait
 * for a menu or dialog check that their widget still exists before touching it again.
 */
#include "screens/bendahara/transactions_screen.h"

#include "config/theme.h"
#include "helpers/format_helpers.h"
#include "helpers/thousand_separator.h"
#include "providers/auth_provider.h"
#include "screens/bendahara/ledger_entries.h"
#include "services/bendahara_service.h"
#include "widgets/badge.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/loading_widget.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/record_colors.h"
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
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Day and month are written without leading zeros and the time of day is dropped: 5 March 2024,
// 14:30 gives "5/3/2024".
QString ledgerDate(const QDateTime& moment)
{
    const QDate d = moment.date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// ---- The entry form ---------------------------------------------------------------------------

// Stores one entry on its own copy of the service, so the write outlives the form that asked.
QCoro::Task<> storeLedgerEntry(BendaharaService service, BendaharaTransactionModel entry, QString userId)
{
    // All three parameters are taken by value, so they live in the coroutine's own frame.
    // References to the form's or the screen's data could dangle while the request is still under
    // way.
    co_await service.createTransaction(std::move(entry), std::move(userId));
}

// "Tambah Transaksi": a direction, a date, one or more item rows, an intermediary and a note. Its
// "Simpan" checks that every item's unit amount is above 0, then runs the caller's write with the
// form open: the form closes accepted once the entry is stored, and a refused write is shown with
// everything typed still in place.
class LedgerEntryForm : public QDialog {
public:
    using Write = std::function<QCoro::Task<>(const LedgerEntryForm&)>;

    // The context is the screen behind the form: it is measured for the width and carries the
    // notices. It is not made the dialog's parent, so nothing owns a new form until it is handed
    // to toolkit::showDialog().
    LedgerEntryForm(QWidget* context, Write write) : m_context(context), m_write(std::move(write))
    {
        setObjectName(QStringLiteral("ledgerEntryForm"));
        // A window wider than 600 gets a fixed width of 560. A narrower one gets a minimum
        // instead: a 400 wide window gives min(368, 560) = 368, which leaves 16 free on each side
        // if the form is centred. Without a context the width is left to the layout.
        const int width = context && context->window()->width() > 600 ? 560 : 0;
        if (width > 0)
            setFixedWidth(width);
        else if (context)
            setMinimumWidth(std::min(context->window()->width() - 32, 560));
        m_date = platform::Services::clock().now();
        // The form opens with one blank item, and the remove button is built only from two items
        // up. The list therefore keeps at least one item, which _addTx() relies on when it takes
        // the first one.
        m_items << LedgerFormItem{};
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(width > 0 ? 40 : 16, 16, width > 0 ? 40 : 16, 12);
        outer->addWidget(styledLabel(QStringLiteral("Tambah Transaksi"), toolkit::TextStyle::TitleLarge,
                                     QStringLiteral("dialogTitle")));
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);

        auto* directions = new QHBoxLayout;
        const struct {
            const char* text;
            const char* value;
        } kinds[] = {{"Uang Masuk", "masuk"}, {"Uang Keluar", "keluar"}};
        for (const auto& k : kinds) {
            auto* button = new toolkit::Button(toolkit::Button::Kind::Outlined, QString::fromUtf8(k.text));
            // The ending of this name carries meaning: refresh() compares it with m_type to find
            // the button to check. A renamed button or a changed value would leave the chosen
            // direction unmarked.
            button->setObjectName(QStringLiteral("direction_") + QString::fromLatin1(k.value));
            button->setCheckable(true);
            // The chosen direction is filled, as a two-part switch shows it.
            button->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: %1; color: white; }")
                                      .arg(AppTheme::primary().name()));
            const QString value = QString::fromLatin1(k.value);
            // A click on a checkable button toggles it before this runs, so a second click on the
            // chosen direction would uncheck it. refresh() sets both buttons from m_type again,
            // which keeps exactly one checked without a button group.
            connect(button, &QAbstractButton::clicked, this, [this, value] {
                m_type = value;
                refresh();
            });
            directions->addWidget(button, 1);
            m_directions << button;
        }
        column->addLayout(directions);

        auto* dateLine = new QHBoxLayout;
        dateLine->addWidget(styledLabel(QStringLiteral("Tanggal"), toolkit::TextStyle::BodyMedium));
        m_dateButton = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("calendar_today"), QString());
        m_dateButton->setObjectName(QStringLiteral("dateButton"));
        connect(m_dateButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(pickDate()); });
        dateLine->addStretch(1);
        dateLine->addWidget(m_dateButton);
        column->addLayout(dateLine);

        auto* itemsHost = new QWidget;
        m_itemsBox = new QVBoxLayout(itemsHost);
        m_itemsBox->setContentsMargins(0, 0, 0, 0);
        column->addWidget(itemsHost);
        auto* add = new toolkit::Button(toolkit::Button::Kind::Text, toolkit::Icon("add"),
                                        QStringLiteral("Tambah Baris/Kategori"));
        add->setObjectName(QStringLiteral("addItemButton"));
        // Rebuilding every card loses nothing typed so far, because each field copies its text
        // into m_items on every change and the new cards are filled from there.
        connect(add, &QAbstractButton::clicked, this, [this] {
            m_items << LedgerFormItem{};
            rebuildItems();
        });
        column->addWidget(add);
        auto* totalLine = new QHBoxLayout;
        totalLine->addWidget(styledLabel(QStringLiteral("TOTAL"), toolkit::TextStyle::TitleSmall));
        m_total = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("formTotal"));
        totalLine->addStretch(1);
        totalLine->addWidget(m_total);
        column->addLayout(totalLine);
        m_withWho = new toolkit::TextField(QStringLiteral("Perantara / penyetor (opsional)"));
        m_withWho->setObjectName(QStringLiteral("withWhoField"));
        column->addWidget(m_withWho);
        m_note = new toolkit::TextField(QStringLiteral("Catatan (opsional)"));
        m_note->setObjectName(QStringLiteral("noteField"));
        column->addWidget(m_note);
        scroll->setWidget(body);
        // The title above and the answer buttons below stay outside the scroll area, so they
        // remain in view however many items are added.
        outer->addWidget(scroll, 1);

        auto* answers = new QHBoxLayout;
        answers->addStretch(1);
        auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
        m_save = new toolkit::Button(toolkit::Button::Kind::Filled, QStringLiteral("Simpan"));
        m_save->setObjectName(QStringLiteral("saveButton"));
        // The button goes through submit() and not straight to the write, so the amounts are
        // checked before anything is sent.
        connect(m_save, &QAbstractButton::clicked, this, [this] { submit(); });
        // One write at a time with the form open; a refusal is the screen's notice, over everything typed.
        m_submit = new FormSubmit(this, m_save, {cancel});
        m_submit->setFailureNotice(m_context);
        // The callback is given the form itself at the moment of writing, so it reads the values
        // as they stand then, not as they were when the form was built.
        m_submit->setWrite([this]() -> QCoro::Task<> { co_await m_write(*this); });
        answers->addWidget(cancel);
        answers->addWidget(m_save);
        outer->addLayout(answers);
        // This must come after all the other widgets are made: it ends in refresh(), which writes
        // to the total label, the date button and the direction buttons.
        rebuildItems();
    }

    QString type() const { return m_type; }
    QDateTime date() const { return m_date; }
    const QList<LedgerFormItem>& items() const { return m_items; }
    QString withWho() const { return m_withWho->text().trimmed(); }
    QString note() const { return m_note->text(); }
    // Adds up the items anew on each call, so no stored sum can fall behind the fields. refresh()
    // shows this figure and _addTx() stores it.
    double total() const
    {
        double sum = 0;
        for (const LedgerFormItem& item : m_items)
            sum += item.subtotal();
        return sum;
    }

private:
    QCoro::Task<> pickDate()
    {
        // The form can be closed and destroyed while the picker is open. After the wait, members
        // may be touched only once this pointer is found to be still set.
        QPointer<LedgerEntryForm> self(this);
        const QDateTime now = platform::Services::clock().now();
        // Days from 1 January 2020 up to tomorrow are offered: on 10 May the last one is 11 May.
        const std::optional<QDate> day = co_await toolkit::showDatePicker(
            this, {.initialDate = m_date.date(), .firstDate = QDate(2020, 1, 1), .lastDate = now.addDays(1).date()});
        if (!self || !day)
            co_return;
        // Only the day changes and the time of day is kept: a form opened at 14:30 and set to 3
        // May holds 3 May, 14:30. Leaving the picker without a day returns above and keeps the old
        // date.
        m_date = QDateTime(*day, m_date.time());
        refresh();
    }

    // Stops at the first item whose unit amount is 0 or less, shows one notice and starts no
    // write. The form stays open, so the amount can be corrected in place.
    void submit()
    {
        for (const LedgerFormItem& item : m_items)
            if (item.unit() <= 0) {
                SnackBarHelper::error(m_context, QStringLiteral("Nominal tiap baris harus lebih dari 0"));
                return;
            }
        m_submit->run();
    }

    // Replaces all item cards with new ones made from m_items. The handlers below hold an item's
    // index, so adding or removing an item calls for new cards: with the first of three removed,
    // the old index 2 would point past the end. This can run inside a signal of a picker or button
    // that is itself being replaced, so the old widgets must not be deleted on the spot.
    void rebuildItems()
    {
        clearLayoutLater(m_itemsBox);
        // The old labels go away with their cards, so their pointers are dropped here. The loop
        // adds the new ones in item order, which makes position i here belong to m_items[i].
        m_subtotals.clear();
        for (int i = 0; i < m_items.size(); ++i) {
            auto* card = new toolkit::Card;
            card->setObjectName(QStringLiteral("itemRow"));
            auto* box = new QVBoxLayout(card);
            box->setContentsMargins(12, 8, 12, 8);
            auto* top = new QHBoxLayout;
            auto* category = new toolkit::DropDown(QStringLiteral("Kategori"));
            category->setObjectName(QStringLiteral("categoryPicker"));
            for (const LedgerCategory& c : manualLedgerCategories())
                category->addItem(QString::fromUtf8(c.label), QString::fromLatin1(c.key));
            category->addItem(QStringLiteral("Lainnya…"), LedgerFormItem::kCustom);
            // The stored category is selected before the signal is connected. The other way round,
            // selecting it could call rebuildItems() from within itself.
            category->setCurrentIndex(category->findData(m_items[i].key));
            // A change of category needs new cards and not just new figures, because the field for
            // a category name of one's own exists only while the custom key is chosen.
            connect(category, &toolkit::DropDown::currentIndexChanged, this, [this, i, category] {
                m_items[i].key = category->currentData().toString();
                rebuildItems();
            });
            top->addWidget(category, 1);
            if (m_items.size() >= 2) {
                auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus baris"));
                remove->setObjectName(QStringLiteral("removeItemButton"));
                toolkit::setTone(remove, toolkit::Tone::Danger);
                // The item goes first and the cards are rebuilt at once, so that no card with an
                // outdated index is left in the layout.
                connect(remove, &QAbstractButton::clicked, this, [this, i] {
                    m_items.removeAt(i);
                    rebuildItems();
                });
                top->addWidget(remove);
            }
            box->addLayout(top);
            // The typed name stays in the item when another category is picked, so it is there
            // again if the user comes back to the custom one.
            if (m_items[i].key == LedgerFormItem::kCustom) {
                auto* custom = new toolkit::TextField(QStringLiteral("Nama kategori baru"));
                custom->setObjectName(QStringLiteral("customCategoryField"));
                custom->setHint(QStringLiteral("Tulis kategori sesuai kebutuhan"));
                custom->setText(m_items[i].customText);
                // The name affects neither subtotal nor total, so it is stored without a refresh.
                connect(custom->lineEdit(), &QLineEdit::textChanged, this,
                        [this, i](const QString& text) { m_items[i].customText = text; });
                box->addWidget(custom);
            }
            auto* amounts = new QHBoxLayout;
            auto* unit = new toolkit::TextField(QStringLiteral("Nominal satuan (Rp)"));
            unit->setObjectName(QStringLiteral("unitField"));
            unit->setPrefixText(QStringLiteral("Rp "));
            // The stored text is what the field last held, so it is put back as it is, before the
            // formatter and the handler below are attached.
            unit->setText(m_items[i].unitText);
            ThousandSeparatorInputFormatter::attach(unit->lineEdit());
            // Read from the field: the formatter regroups the text inside the edit's own signal, so
            // the text a signal carries may already be replaced.
            connect(unit->lineEdit(), &QLineEdit::textChanged, this, [this, i, unit] {
                // Typing calls refresh() and not rebuildItems(): a rebuild would replace the very
                // field being typed in, and with it the focus and the cursor position.
                m_items[i].unitText = unit->lineEdit()->text();
                refresh();
            });
            auto* qty = new toolkit::TextField(QStringLiteral("Jumlah"));
            qty->setObjectName(QStringLiteral("qtyField"));
            qty->setText(m_items[i].qtyText);
            // The pattern takes digits alone, so a sign, a point or a separator cannot be typed.
            // Empty text passes too, which lets the field be cleared before a new number is
            // entered. The line edit owns the validator and deletes it with itself.
            qty->lineEdit()->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), qty->lineEdit()));
            connect(qty->lineEdit(), &QLineEdit::textChanged, this, [this, i](const QString& text) {
                m_items[i].qtyText = text;
                refresh();
            });
            amounts->addWidget(unit, 3);
            amounts->addWidget(qty, 2);
            box->addLayout(amounts);
            auto* subtotal = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("subtotal"));
            subtotal->setAlignment(Qt::AlignRight);
            box->addWidget(subtotal);
            m_subtotals << subtotal;
            m_itemsBox->addWidget(card);
        }
        // The subtotal labels were created empty, so their first text comes from this call.
        refresh();
    }

    // Brings all derived texts in line with the form's data without creating or deleting widgets,
    // so it can run on each keystroke. The loop is bounded by both lists, so a label without an
    // item, or an item without a label, is passed over.
    void refresh()
    {
        for (int i = 0; i < m_subtotals.size() && i < m_items.size(); ++i)
            m_subtotals[i]->setText(QStringLiteral("Subtotal: ")
                                    + formatMoney(m_items[i].subtotal(), MoneyForm::Dotted));
        m_total->setText(formatMoney(total(), MoneyForm::Dotted));
        m_dateButton->setText(ledgerDate(m_date));
        // setChecked() does not emit clicked(), so this does not call the direction handlers
        // again.
        for (toolkit::Button* button : m_directions)
            button->setChecked(button->objectName().endsWith(m_type));
    }

    // Not owned. It turns null by itself if the screen is destroyed before the form.
    QPointer<QWidget> m_context;
    Write m_write;
    toolkit::Button* m_save = nullptr;
    FormSubmit* m_submit = nullptr;
    // Holds "masuk" or "keluar", the same words that end the direction buttons' names, and is
    // stored unchanged as the row's type.
    QString m_type = QStringLiteral("masuk");
    QDateTime m_date;
    QList<LedgerFormItem> m_items;
    QList<toolkit::Button*> m_directions;
    toolkit::Button* m_dateButton = nullptr;
    QVBoxLayout* m_itemsBox = nullptr;
    // One label for each item card, in the order of m_items; the cards own them.
    QList<QLabel*> m_subtotals;
    QLabel* m_total = nullptr;
    toolkit::TextField* m_withWho = nullptr;
    toolkit::TextField* m_note = nullptr;
};

// ---- Drawing parts --------------------------------------------------------------------------

// A wrapped text of a ledger row. A label that wraps works its height out anew, shaping its text,
// every time a layout asks, and the ledger's nested layouts ask for each row's texts again and again
// while the list is first shown (with and without its scroll bar, for the least and the wanted
// height): the height at each width is kept until the text, font or margins change.
class LedgerText : public QLabel {
public:
    LedgerText(const QString& text, toolkit::TextStyle style, const QString& name) : QLabel(text)
    {
        toolkit::setTextStyle(this, style);
        setObjectName(name);
        setWordWrap(true);
    }

    // Called by layouts many times for the same few widths. The first request for a width of 300
    // measures the text and stores the height; the next one for 300 is a lookup, while 280 is
    // measured and stored beside it.
    int heightForWidth(int width) const override
    {
        // QLabel::setText() is not virtual, so a new text cannot be caught when it is set. It is
        // noticed here, by comparing with the text the stored heights were measured for.
        if (m_for != text()) {
            m_heights.clear();
            m_for = text();
        }
        const auto kept = m_heights.constFind(width);
        if (kept != m_heights.cend())
            return *kept;
        const int height = QLabel::heightForWidth(width);
        m_heights.insert(width, height);
        return height;
    }

protected:
    // These events can change the height while the text stays the same, which the comparison in
    // heightForWidth() would miss. The heights are dropped before the base class handles the
    // event, so a layout pass it sets off measures afresh.
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ContentsRectChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // Both members are mutable because heightForWidth() is const and still has to fill them.
    mutable QString m_for;
    mutable QHash<int, int> m_heights;
};

// Builds the card of one row with the balance that render() worked out for it. For a fee row the
// delete callback is dropped, since such a card has a lock in place of the button.
QWidget* ledgerRowCard(const BendaharaTransactionModel& row, double balance, std::function<void()> onDelete)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("ledgerRow"));
    // Its content keeps clear of the corners: painted by the card itself, not re-painted whole
    // through a shape effect on each paint of the ledger.
    card->setSelfPainted(true);
    card->setProperty("rowId", row.id);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 8, 10);
    line->setSpacing(12);
    const QColor color = ledgerTypeColor(row.type);
    auto* avatar = new QLabel;
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 20 is half of the fixed side of 40, which makes the square label a circle;
    // change the two together.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(color.name()));
    avatar->setPixmap(
        toolkit::iconPixmap(row.isMasuk() ? toolkit::Icon("arrow_downward") : toolkit::Icon("arrow_upward"),
                            AppTheme::scheme().onPrimary, 22));
    line->addWidget(avatar, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title and the date line wrap beside the amounts, as the note does, so that a long
    // category or depositor never pushes the card past the window.
    texts->addWidget(new LedgerText(ledgerTitle(row), toolkit::TextStyle::TitleSmall, QStringLiteral("rowTitle")));
    QString when = ledgerDate(row.txDate);
    // Both checks are needed: the value can be absent, and the entry form stores an empty text
    // when its field is left blank. Without the second one the line would end in a bare dot.
    if (row.withWho && !row.withWho->isEmpty())
        when += QStringLiteral(" · ") + *row.withWho;
    auto* date = new LedgerText(when, toolkit::TextStyle::BodySmall, QStringLiteral("rowDate"));
    toolkit::setSecondaryText(date);
    texts->addWidget(date);
    texts->addWidget(styledLabel(QStringLiteral("Sisa: ") + formatMoney(balance, MoneyForm::Dotted),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("rowBalance"), AppTheme::primary()));
    if (row.note && !row.note->isEmpty()) {
        auto* note = new LedgerText(*row.note, toolkit::TextStyle::BodySmall, QStringLiteral("rowNote"));
        note->setStyleSheet(QStringLiteral("color: %1;").arg(material::kGrey600.name()));
        texts->addWidget(note);
    }
    // The texts take all spare width, while the amount column beside them keeps to the width its
    // content needs.
    line->addLayout(texts, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* amount = styledLabel(formatMoney(row.total(), MoneyForm::Dotted), toolkit::TextStyle::TitleSmall,
                               QStringLiteral("rowAmount"), color);
    // The weight is appended to the label's present style sheet, because setting a new one would
    // throw away whatever styledLabel() put there.
    amount->setStyleSheet(amount->styleSheet() + QStringLiteral("font-weight: bold;"));
    amount->setAlignment(Qt::AlignRight);
    right->addWidget(amount);
    // The breakdown appears from a quantity of 2 up, for example "3 × " followed by the formatted
    // amount of one. Rows stored by the entry form have quantity 1 and do not show it.
    if (row.qty > 1) {
        auto* each = styledLabel(QStringLiteral("%1 × %2").arg(row.qty).arg(formatMoney(row.amount, MoneyForm::Dotted)),
                                 toolkit::TextStyle::LabelSmall, QStringLiteral("rowQty"), material::kGrey600);
        each->setAlignment(Qt::AlignRight);
        right->addWidget(each);
    }
    if (row.isFeeCategory()) {
        auto* lock = new QLabel;
        lock->setObjectName(QStringLiteral("rowLock"));
        lock->setPixmap(toolkit::iconPixmap(toolkit::Icon("lock"), material::kGrey600, 18));
        lock->setToolTip(QStringLiteral("Transaksi SPP otomatis, tidak dapat diubah"));
        right->addWidget(lock, 0, Qt::AlignRight);
    } else {
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deleteButton"));
        // The card is the connection's context, so the callback is disconnected when the card is
        // destroyed.
        QObject::connect(remove, &QAbstractButton::clicked, card, std::move(onDelete));
        right->addWidget(remove, 0, Qt::AlignRight);
    }
    right->addStretch(1);
    line->addLayout(right);
    return card;
}

} // namespace

BendaharaTransactionsScreen::BendaharaTransactionsScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("bendaharaTransactionsScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Transaksi Keuangan"), .refreshName = QString()});
    // The handler reads m_filterAction when it is clicked, not when it is created here, so the
    // member is set by the time the menu needs it as its anchor.
    m_filterAction =
        m_frame->addAction(toolkit::Icon("filter_list"), QStringLiteral("Filter"), QStringLiteral("filterAction"),
                           [this] { toolkit::fireAndForget(openFilterMenu(m_filterAction)); });

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("summaryStrip"));
    QColor tint = AppTheme::primary();
    tint.setAlphaF(0.06);
    // The tint is almost transparent, and HexArgb is what keeps its alpha; the plain colour name
    // would leave it out and paint the strip solid. The name selector keeps the background off the
    // captions and values inside.
    strip->setStyleSheet(QStringLiteral("#summaryStrip { background: %1; }").arg(tint.name(QColor::HexArgb)));
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(16, 12, 16, 12);
    // Each total: a small grey caption over its bold value in the total's colour.
    const auto total = [chips](const QString& caption, const QColor& ink, const QString& name) {
        const SummaryChipParts parts = summaryChip({.caption = caption, .valueName = name, .ink = ink});
        chips->addWidget(parts.chip, 1);
        return parts.value;
    };
    m_totalIn = total(QStringLiteral("Total Masuk"), AppTheme::moneyIn(), QStringLiteral("totalIn"));
    m_totalOut = total(QStringLiteral("Total Keluar"), AppTheme::moneyOut(), QStringLiteral("totalOut"));
    m_left = total(QStringLiteral("Sisa Uang"), AppTheme::primary(), QStringLiteral("moneyLeft"));
    column->addWidget(strip);
    auto* listHost = new QWidget;
    m_listStates = new QStackedLayout(listHost);
    auto* empty =
        styledLabel(QStringLiteral("Belum ada transaksi"), toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"));
    empty->setAlignment(Qt::AlignCenter);
    // The order of the two pages matters: the empty text is page 0 and the list page 1, and
    // render() picks between them by number.
    m_listStates->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ledgerList"));
    scroll->setWidgetResizable(true);
    // Long notes wrap within the window rather than widening the cards.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsHost = new QWidget;
    // The layout installs itself on m_rowsHost and belongs to it. render() fetches it back with a
    // static_cast to QVBoxLayout, so a different layout type here would break that cast.
    new QVBoxLayout(m_rowsHost);
    scroll->setWidget(m_rowsHost);
    m_listStates->addWidget(scroll);
    column->addWidget(listHost, 1);
    m_page = new PageStates(page);
    m_frame->setBody(m_page);
    // The load cycle gets both halves of the work: _load() to fetch the rows and render() to draw
    // those already held in m_rows.
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    // While the ledger loads the progress indicator fills the body.
    m_loads->setLoadingHidesCards(true);
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    m_loads->disableWhileLoading(m_filterAction);

    m_frame->addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("Transaksi"), QStringLiteral("addButton"),
                                       [this] { toolkit::fireAndForget(_addTx()); });
}

// Defined here because the header only declares BendaharaService and ScreenFrame, and the
// unique_ptr members need the complete types to delete them.
BendaharaTransactionsScreen::~BendaharaTransactionsScreen() = default;

bool BendaharaTransactionsScreen::isLoading() const { return m_loads->isPending(); }

QCoro::Task<> BendaharaTransactionsScreen::openFilterMenu(QWidget* anchor)
{
    // The menu is a child of the screen and goes with it, so if the screen is destroyed while the
    // menu is open, neither may be touched afterwards.
    QPointer<BendaharaTransactionsScreen> self(this);
    auto* menu = new toolkit::PopupMenu(this);
    menu->setObjectName(QStringLiteral("filterMenu"));
    const struct {
        const char* text;
        const char* value;
    } entries[] = {{"Semua", "semua"}, {"Uang Masuk", "masuk"}, {"Uang Keluar", "keluar"}};
    // Items are added in the order of the table, so the number the menu returns is also the index
    // into entries: 1 leads to "masuk".
    for (const auto& e : entries)
        menu->addItem(QString::fromUtf8(e.text));
    const int chosen = co_await menu->open(anchor);
    if (!self)
        co_return;
    menu->deleteLater();
    // A result outside 0 to 2 picks no entry, so the filter stays as it was and nothing is
    // reloaded.
    if (chosen >= 0 && chosen < int(std::size(entries)))
        chooseFilter(QString::fromLatin1(entries[chosen].value));
}

// The filter is set before the reload because _load() reads it when it starts. Choosing the
// current filter again reloads as well.
void BendaharaTransactionsScreen::chooseFilter(const QString& filter)
{
    m_filter = filter;
    m_loads->reload();
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> BendaharaTransactionsScreen::_load()
{
    // "semua" is a word of this screen and not a row type, so it becomes an absent type, which
    // asks for both directions. The other two values are passed on as they are.
    const std::optional<QString> type =
        m_filter == QStringLiteral("semua") ? std::nullopt : std::optional<QString>(m_filter);
    // The copy lives in the coroutine's frame, so the request does not depend on m_service, which
    // is destroyed with the screen.
    BendaharaService service = *m_service;
    // m_rows is replaced only when the read yields a list. Otherwise the rows held so far stay
    // untouched and nothing is drawn from here.
    if (auto rows = co_await m_loads->read(service.getTransactionsSafe(std::nullopt, std::nullopt, type))) {
        m_rows = std::move(*rows);
        render();
    }
}

// ---- Changes by the user ------------------------------------------------------------------

QCoro::Task<> BendaharaTransactionsScreen::_addTx()
{
    QPointer<BendaharaTransactionsScreen> self(this);
    const auto& user = toolkit::read<AuthProvider>().user();
    // An entry is stored under the user's id, so without a signed-in user the form does not open
    // at all.
    if (!user)
        co_return;
    // The form writes before it closes, so a refused entry keeps what was typed.
    auto* form = new LedgerEntryForm(this, [service = *m_service, userId = user->id](const LedgerEntryForm& f) {
        // This lambda is an ordinary function and not a coroutine: it copies everything it needs
        // out of the form before it returns the task. The write that follows holds no reference to
        // the form. Its own captures, the service and the user id, are copies as well.
        BendaharaTransactionModel entry;
        entry.type = f.type();
        // A ledger row has a single category, so the first item's stands for the whole entry. The
        // note is built from all items together with the typed note.
        entry.category = f.items().first().effectiveCategory();
        // The whole sum is stored as one unit: items with subtotals of 100000 and 25000 become a
        // row with amount 125000 and quantity 1.
        entry.amount = f.total();
        entry.qty = 1;
        entry.txDate = f.date();
        entry.withWho = f.withWho();
        entry.note = ledgerFormNote(f.items(), f.note());
        return storeLedgerEntry(service, std::move(entry), userId);
    });
    const int answer = co_await toolkit::showDialog(this, form);
    // A cancelled form ends here, with no reload and no notice. An accepted one has already stored
    // its entry, so nothing is left to write.
    if (!self || answer != QDialog::Accepted)
        co_return;
    // This reads the form after it has closed, so the form must still exist when the wait ends.
    // Keep this line ahead of any further wait.
    const int itemCount = int(form->items().size());
    m_loads->reload();
    SnackBarHelper::success(this, QStringLiteral("1 transaksi tersimpan (%1 rincian)").arg(itemCount));
}

// The row is taken by value, because the list it came from can be replaced while the question is
// open or the request is under way.
QCoro::Task<> BendaharaTransactionsScreen::_delete(BendaharaTransactionModel row)
{
    // The row card offers no delete button for fee rows, but this method is public, so the rule is
    // enforced here as well.
    if (row.isFeeCategory()) {
        SnackBarHelper::error(this, QStringLiteral("Transaksi SPP otomatis tidak dapat dihapus"));
        co_return;
    }
    // The write below captures this copy and the row by reference. That holds because both live in
    // this coroutine's frame, which stays in place until writeFlow() has finished.
    BendaharaService service = *m_service;
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus transaksi?"),
                                            .message = ledgerCategoryLabel(row.category) + QStringLiteral(" · ")
                                                       + formatMoney(row.amount, MoneyForm::Dotted),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .success = QStringLiteral("Transaksi dihapus"),
         .then = [this] { m_loads->reload(); }},
        [&]() -> QCoro::Task<> { co_await service.deleteTransaction(row.id); });
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaTransactionsScreen::render()
{
    // Both sums start from zero on each drawing and come from m_rows alone. Amounts of 500000 in
    // and 200000 out leave 300000; a row of any other type counts towards neither side.
    double in = 0;
    double out = 0;
    for (const BendaharaTransactionModel& row : m_rows) {
        if (row.type == QStringLiteral("masuk"))
            in += row.amount;
        else if (row.type == QStringLiteral("keluar"))
            out += row.amount;
    }
    m_totalIn->setText(formatMoney(in, MoneyForm::Dotted));
    m_totalOut->setText(formatMoney(out, MoneyForm::Dotted));
    m_left->setText(formatMoney(in - out, MoneyForm::Dotted));

    auto* box = static_cast<QVBoxLayout*>(m_rowsHost->layout());
    clearLayoutLater(box);
    box->setContentsMargins(16, 12, 16, 88);
    box->setSpacing(8);
    // The balances are matched to the rows by position, so this list must have an entry for each
    // row, in the same order as m_rows.
    const QList<double> balances = ledgerRunningBalances(m_rows);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // A copy and not a reference: the delete handler keeps it for as long as the card exists,
        // and a later load may have replaced m_rows by then.
        const BendaharaTransactionModel row = m_rows.at(i);
        box->addWidget(ledgerRowCard(row, balances.at(i), [this, row] { toolkit::fireAndForget(_delete(row)); }));
    }
    // Takes up the space left below a short list, so the cards stay at the top and are not spread
    // over the full height.
    box->addStretch(1);
    m_listStates->setCurrentIndex(m_rows.isEmpty() ? 0 : 1);
    // Comes last, so the page is switched to the ledger once its totals and cards are in place.
    m_page->showContent();
}
