/*
 * Holds the form dialogs for planning a school budget: choosing a category, entering item rows,
 * copying a plan from another period, and picking items from templates. Each dialog collects input
 * in its own members, and the caller reads the result from accessors such as chosen() or
 * entries(). Amounts stay as text in the fields and become numbers through the small parsers at
 * the top, which give 0 for empty input. In the rows dialog a row only emits signals, and the
 * dialog renumbers and totals in answer. In the template dialog one filter function decides what
 * is shown, counted and returned, while ticks and typed values live in maps by entry key, so cards
 * can be rebuilt freely.
 */
#include "screens/kepala_madrasah/kepala_madrasah_bos_dialogs.h"

#include "config/theme.h"
#include "helpers/bos_format.h"
#include "helpers/decimal_text.h"
#include "helpers/format_helpers.h"
#include "screens/shared/bos_budget_parts.h"
#include "widgets/badge.h"
#include "widgets/icon_view.h"
#include "widgets/page_swap.h"
#include "widgets/record_colors.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Regroups the price after each keystroke. It listens to textEdited, which setText() does not
// emit, so writing the text back inside the handler cannot call it again.
void bosAttachHargaFormatter(QLineEdit* field)
{
    // The field is also the context object, so the connection ends with the field and the captured
    // pointer is not used after that.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        if (text.isEmpty())
            return;
        // Whatever is not an ASCII digit is dropped, including the separators of the previous
        // grouping: "12.5007" becomes "125007" before it is grouped anew.
        QString digits;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        // Eighteen digits always fit in a qint64. A longer run could overflow, and toLongLong()
        // would then give 0 and wipe out the amount.
        digits.truncate(18);
        const QString next = digits.isEmpty() ? QString() : groupThousandsDot(digits.toLongLong());
        field->setText(next);
        field->setCursorPosition(int(next.size()));
    });
}

// Reads a price by its digits alone, so "12.500" and "12500" both give 12500. A comma is dropped
// as well, so this suits whole amounts only; quantities go through bosJumlahValue().
double bosHargaValue(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // The same limit of 18 digits as in the formatter, so a text set from code is read just like a
    // typed one. Without a digit the price is 0, which the rows dialog counts as not filled in.
    return digits.isEmpty() ? 0 : digits.left(18).toDouble();
}

// An unreadable quantity gives 0, and BosRencanaRowsDialog::entries() leaves out such a row. The
// template dialog parses by itself because there the fallback is 1.
double bosJumlahValue(const QString& text) { return parseDecimalText(text).value_or(0); }

// Every decimal a quantity column stores (three).
QString bosJumlahText(double jumlah) { return decimalText(jumlah, 3); }

// ---- The category choice -----------------------------------------------------------------------------

BosKategoriSelectionDialog::BosKategoriSelectionDialog(QList<BosKategoriModel> categories, QWidget* parent)
    : FormDialog(QStringLiteral("Pilih Kategori"), QStringLiteral("Pilih"), QStringLiteral("kategoriSelectionDialog"),
                 parent)
    , m_categories(std::move(categories))
{
    addField(styledLabel(QStringLiteral("Pilih kategori barang terlebih dahulu:"), toolkit::TextStyle::BodyMedium),
             QStringLiteral("kategoriPrompt"));
    // The cards are collected in m_cards in the order of m_categories, so one index serves for the
    // card, the category and m_chosen.
    QScrollArea* scroll = bosChoiceCards(
        {.cardName = QStringLiteral("kategoriCard"),
         .count = int(m_categories.size()),
         .fill =
             [this](int i, toolkit::Card* card, QHBoxLayout* row) {
                 // Reads the member, since the constructor's parameter has already been moved
                 // from.
                 const BosKategoriModel& k = m_categories.at(i);
                 card->setProperty("kategoriId", k.id);
                 auto* mark = new IconView(toolkit::Icon("radio_button_unchecked"), 22, material::kGrey600);
                 // showChoice() looks up the mark by this name in order to swap it; both places
                 // must use the same one.
                 mark->setObjectName(QStringLiteral("radioMark"));
                 row->addWidget(mark);
                 auto* texts = new QVBoxLayout;
                 texts->setSpacing(0);
                 texts->addWidget(styledLabel(k.code + QStringLiteral(" - ") + k.name, toolkit::TextStyle::TitleSmall,
                                              QStringLiteral("kategoriTitle")));
                 // The description is optional, and an empty one gets no label, so that no blank
                 // line is left under the title.
                 if (k.description && !k.description->isEmpty()) {
                     auto* description = styledLabel(*k.description, toolkit::TextStyle::BodySmall,
                                                     QStringLiteral("kategoriDescription"), material::kGrey600);
                     description->setMaximumWidth(260);
                     // Shortened with the label's own font metrics, hence after the label has its
                     // style. The limit is the same 260 pixels as the maximum width, so the text
                     // ends in an ellipsis and is not cut off.
                     description->setText(description->fontMetrics().elidedText(*k.description, Qt::ElideRight, 260));
                     texts->addWidget(description);
                 }
                 row->addLayout(texts, 1);
             },
         .chosen = [this](int i) { choose(i); }},
        &m_cards);
    scroll->setFixedSize(350, 350);
    addField(scroll, QStringLiteral("kategoriList"));
    // Brings the marks and the confirm button in line with m_chosen before the dialog is first
    // seen.
    showChoice();
}

// Gives a copy of the category, or nothing while m_chosen is negative, which stands for no choice.
std::optional<BosKategoriModel> BosKategoriSelectionDialog::chosen() const
{
    if (m_chosen < 0)
        return std::nullopt;
    return m_categories.at(m_chosen);
}

// Only marks the card; the dialog stays open until it is confirmed, so the choice can still be
// changed.
void BosKategoriSelectionDialog::choose(int index)
{
    m_chosen = index;
    showChoice();
}

// Redraws each card from m_chosen, not just the two that changed, so it can be called at any time
// and gives the same picture.
void BosKategoriSelectionDialog::showChoice()
{
    bosTintChosen(m_cards, m_chosen);
    for (int i = 0; i < m_cards.size(); ++i) {
        const bool on = i == m_chosen;
        // Fetched before the replacement joins the card, because from then on two children would
        // carry the same name.
        auto* mark = m_cards.at(i)->findChild<IconView*>(QStringLiteral("radioMark"));
        auto* replacement =
            new IconView(on ? toolkit::Icon("radio_button_checked") : toolkit::Icon("radio_button_unchecked"), 22,
                         on ? material::kIndigo500 : material::kGrey600);
        replacement->setObjectName(QStringLiteral("radioMark"));
        replacement->setProperty("checked", on);
        // The new icon takes the exact place of the old one, so the texts beside it do not move.
        m_cards.at(i)->layout()->replaceWidget(mark, replacement);
        // Deleted at once and not later, so that the next call finds only the new mark under this
        // name.
        delete mark;
    }
    // Confirming needs a choice; this keeps chosen() from being empty after the confirm button is
    // used.
    confirmButton()->setEnabled(m_chosen >= 0);
}

// ---- One row --------------------------------------------------------------------------------------------

BosItemRowWidget::BosItemRowWidget(const QStringList& names, const std::vector<std::pair<QString, double>>& prices,
                                   const QStringList& units, QWidget* parent)
    : QWidget(parent)
    , m_prices(prices)
{
    setObjectName(QStringLiteral("itemRow"));
    auto* card = new toolkit::Card;
    card->setMarginHorizontal(0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(6);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    m_position = styledLabel(QString(), toolkit::TextStyle::LabelLarge, QStringLiteral("rowPosition"));
    first->addWidget(m_position);
    m_name = new toolkit::TextField;
    m_name->setObjectName(QStringLiteral("rowName"));
    m_name->setHint(QStringLiteral("Nama barang"));
    // Suggestions match anywhere in the name and ignore case: typing "tulis" also offers "Buku
    // Tulis".
    auto* completer = new QCompleter(new QStringListModel(names, this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->popup()->setMaximumHeight(150);
    m_name->lineEdit()->setCompleter(completer);
    // Taking a suggestion also fills in its known price. A name without a positive price leaves
    // the price field as it is, and if a name occurs more than once in m_prices, the last positive
    // price wins.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& chosen) {
        m_name->setText(chosen);
        for (const auto& [name, price] : m_prices)
            if (name == chosen && price > 0)
                m_harga->setText(groupThousandsDot(qint64(price)));
        // Emitted by hand, because filling the fields from code raises no textEdited and the
        // dialog would keep its old total.
        emit changed();
    });
    // textEdited reports typing only. Values set through setValues() therefore emit nothing, and
    // the caller has to refresh the total.
    connect(m_name->lineEdit(), &QLineEdit::textEdited, this, [this] { emit changed(); });
    first->addWidget(m_name, 1);
    auto* remove = new toolkit::IconButton(toolkit::Icon("close"), QStringLiteral("Hapus baris"));
    remove->setObjectName(QStringLiteral("removeRowButton"));
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::destructive().name()));
    // The row does not remove itself; the dialog owns the list and decides whether the row may go.
    connect(remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(); });
    m_remove = remove;
    first->addWidget(remove);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    m_jumlah = new toolkit::TextField(QStringLiteral("Jumlah"));
    m_jumlah->setObjectName(QStringLiteral("rowJumlah"));
    m_jumlah->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_jumlah->setText(QStringLiteral("1"));
    connect(m_jumlah->lineEdit(), &QLineEdit::textEdited, this, [this] { emit changed(); });
    m_satuan = new toolkit::DropDown;
    m_satuan->setObjectName(QStringLiteral("rowSatuan"));
    // The unit is both the text and the data of its line; setValues() and satuan() work with the
    // data.
    for (const QString& unit : units)
        m_satuan->addItem(unit, unit);
    // With no units nothing is selected, and satuan() then falls back to "Buah".
    m_satuan->setCurrentIndex(units.isEmpty() ? -1 : 0);
    m_harga = new toolkit::TextField(QStringLiteral("Harga"));
    m_harga->setObjectName(QStringLiteral("rowHarga"));
    m_harga->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Connected before the handler below. Qt calls slots in the order of connection, so changed()
    // goes out when the price has already been regrouped.
    bosAttachHargaFormatter(m_harga->lineEdit());
    connect(m_harga->lineEdit(), &QLineEdit::textEdited, this, [this] { emit changed(); });
    second->addWidget(m_jumlah, 1);
    second->addWidget(m_satuan, 2);
    second->addWidget(bosRupiahRow(m_harga), 1);
    column->addLayout(second);
}

// The position counts from 0 and is shown from 1, so position 0 reads "#1".
void BosItemRowWidget::setPosition(int position, bool removable)
{
    m_position->setText(QStringLiteral("#%1").arg(position + 1));
    m_remove->setVisible(removable);
}

// Takes texts that are already formatted and puts them in unchanged. It emits no changed(), so
// whoever calls it must update the total afterwards.
void BosItemRowWidget::setValues(const QString& name, const QString& jumlah, const QString& satuan,
                                 const QString& harga)
{
    m_name->setText(name);
    m_jumlah->setText(jumlah);
    // A unit no longer listed stays a choice, so the row keeps it.
    if (!satuan.isEmpty() && m_satuan->findData(satuan) < 0)
        m_satuan->addItem(satuan, satuan);
    // An empty unit keeps the current selection, which in a new row is the first unit of the list.
    if (!satuan.isEmpty())
        m_satuan->setCurrentIndex(m_satuan->findData(satuan));
    m_harga->setText(harga);
}

// Returned as typed, with any blanks around it; entries() does the trimming.
QString BosItemRowWidget::name() const { return m_name->text(); }
double BosItemRowWidget::jumlah() const { return bosJumlahValue(m_jumlah->text()); }
double BosItemRowWidget::harga() const { return bosHargaValue(m_harga->text()); }
// Without a selection the unit is "Buah", so a row's unit is not empty just because nothing was
// selected.
QString BosItemRowWidget::satuan() const
{
    return m_satuan->currentIndex() >= 0 ? m_satuan->currentData().toString() : QStringLiteral("Buah");
}

// ---- The row dialog --------------------------------------------------------------------------------------

BosRencanaRowsDialog::BosRencanaRowsDialog(BosRowsDialogSetup setup, QWidget* parent)
    : FormDialog((setup.editing ? QStringLiteral("Edit Barang - ") : QStringLiteral("Tambah Barang - "))
                     + setup.kategori.code + QStringLiteral(" - ") + setup.kategori.name,
                 QStringLiteral("Simpan Semua"), QStringLiteral("rencanaRowsDialog"), parent)
    , m_setup(std::move(setup))
{
    // From here on only m_setup may be read: the title was built from the parameter in the base
    // initializer, and then the parameter was moved into the member.
    for (const BosSatuanModel& unit : m_setup.units)
        m_unitNames << unit.name;
    setMinimumWidth(560);

    QColor tint = material::kIndigo500;
    tint.setAlphaF(0.08);
    auto* info = new TintedBox(tint, 8);
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 8, 12, 8);
    infoRow->addWidget(new IconView(toolkit::Icon("category"), 20, material::kIndigo500));
    infoRow->addWidget(styledLabel(QStringLiteral("Kategori: ") + m_setup.kategori.name, toolkit::TextStyle::BodyMedium,
                                   QStringLiteral("kategoriInfo")),
                       1);
    addField(info, QStringLiteral("kategoriBox"));

    QScrollArea* scroll = bosScroll();
    scroll->setMinimumSize(500, 300);
    auto* inner = new QWidget;
    m_rowsColumn = new QVBoxLayout(inner);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(6);
    // The stretch keeps the rows at the top and must remain the last item, because appendRow()
    // inserts right before it.
    m_rowsColumn->addStretch(1);
    scroll->setWidget(inner);
    addField(scroll, QStringLiteral("rowsArea"));

    auto* add = new toolkit::TextButton(QStringLiteral("Tambah Barang"));
    add->setMaterialIcon(toolkit::Icon("add"));
    connect(add, &QPushButton::clicked, this, [this] { _addRow(); });
    addField(add, QStringLiteral("addRowButton"));

    const QColor& blue = material::kBlue50;
    auto* totalBox = new TintedBox(blue, 8);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 8, 12, 8);
    m_totalLabel = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("totalLabel"));
    QFont bold = m_totalLabel->font();
    bold.setBold(true);
    m_totalLabel->setFont(bold);
    m_totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(m_totalLabel, 1);
    addField(totalBox, QStringLiteral("totalBox"));

    // Existing lines come back as text: the quantity with its decimals, the price cut to a whole
    // number by the cast to qint64.
    for (const BosRencanaModel& line : m_setup.lines)
        appendRow()->setValues(line.namaItem, bosJumlahText(line.jumlah), line.satuan,
                               groupThousandsDot(qint64(line.hargaSatuan)));
    // The dialog opens with at least one row, and _removeRow() keeps it that way.
    if (m_rows.isEmpty())
        appendRow();
    // Needed once after the filling, since setValues() emits no changed(): it sets the numbers,
    // the remove buttons and the first total.
    renumber();

    // One complete row is enough to pass. Incomplete rows beside it raise no error; entries()
    // simply leaves them out.
    setCheck([this] {
        if (!entries().isEmpty())
            return true;
        SnackBarHelper::error(this, QStringLiteral("Minimal 1 item dengan jumlah dan harga valid"));
        return false;
    });
}

// Creates the row and wires it up but does not refresh the list. Each caller must end with
// renumber(), or the new row has no number and the total is stale; this lets the constructor add
// many rows and refresh once.
BosItemRowWidget* BosRencanaRowsDialog::appendRow()
{
    QStringList units = m_unitNames;
    // A row needs some unit to offer, so an empty unit list is replaced by "Buah".
    if (units.isEmpty())
        units << QStringLiteral("Buah");
    auto* row = new BosItemRowWidget(m_setup.names, m_setup.prices, units);
    connect(row, &BosItemRowWidget::changed, this, [this] { renumber(); });
    // The position is looked up at the time of the click, because earlier removals shift the rows.
    // A fixed index taken here would soon point to another row.
    connect(row, &BosItemRowWidget::removeRequested, this, [this, row] { _removeRow(int(m_rows.indexOf(row))); });
    // count() - 1 is the place before the closing stretch. With only the stretch present count()
    // is 1, so the first row goes in at 0.
    m_rowsColumn->insertWidget(m_rowsColumn->count() - 1, row);
    m_rows << row;
    return row;
}

void BosRencanaRowsDialog::_addRow()
{
    appendRow();
    renumber();
}

// Does nothing for the last remaining row or for a position out of range, such as the -1 that
// indexOf() gives for a row already taken out.
void BosRencanaRowsDialog::_removeRow(int position)
{
    if (m_rows.size() < 2 || position < 0 || position >= m_rows.size())
        return;
    BosItemRowWidget* row = m_rows.takeAt(position);
    // Hidden right away so that the rows below close up, since the deletion itself waits for the
    // event loop.
    row->hide();
    // This runs inside a signal of the row's own button; deleting the row directly would destroy
    // the sender while it is still emitting.
    row->deleteLater();
    renumber();
}

// Brings everything that depends on the list up to date: numbers, remove buttons and total. It
// also runs on each edit of a row, because the total changes with it.
void BosRencanaRowsDialog::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setPosition(i, m_rows.size() >= 2);
    m_totalLabel->setText(QStringLiteral("Total: ") + bos::fmt(_total()));
}

// Adds up the rows as they stand, without the filter that entries() applies.
double BosRencanaRowsDialog::_total() const
{
    double total = 0;
    for (const BosItemRowWidget* row : m_rows)
        total += row->total();
    return total;
}

// Returns the complete rows in the order shown: a name that is not blank, and a quantity and price
// above 0. A row with "Kertas", "2" and an empty price is left out, because the price reads as 0.
QList<BosRencanaRow> BosRencanaRowsDialog::entries() const
{
    QList<BosRencanaRow> kept;
    for (const BosItemRowWidget* row : m_rows) {
        const QString name = row->name().trimmed();
        if (name.isEmpty() || row->jumlah() <= 0 || row->harga() <= 0)
            continue;
        kept << BosRencanaRow{name, row->jumlah(), row->satuan(), row->harga()};
    }
    return kept;
}

// ---- Carry-over ------------------------------------------------------------------------------------------

BosCarryOverDialog::BosCarryOverDialog(QList<BosAnggaranModel> candidates, const QString& tingkat, QWidget* parent)
    : QDialog(parent)
    , m_candidates(std::move(candidates))
{
    setObjectName(QStringLiteral("carryOverDialog"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new IconView(toolkit::Icon("history"), 24, material::kIndigo500));
    titleRow->addWidget(styledLabel(QStringLiteral("Ambil dari Periode Sebelumnya"), toolkit::TextStyle::TitleLarge,
                                    QStringLiteral("dialogTitle")),
                        1);
    layout->addLayout(titleRow);
    auto* prompt = styledLabel(QStringLiteral("Pilih periode sumber untuk menyalin semua item rencana ke ") + tingkat
                                   + QLatin1Char(':'),
                               toolkit::TextStyle::BodySmall, QStringLiteral("dialogMessage"), material::kGrey600);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    // No list of cards is asked for here: a click picks the source and closes the dialog, so there
    // is no marked state to draw.
    QScrollArea* scroll = bosChoiceCards(
        {.cardName = QStringLiteral("candidateCard"),
         .count = int(m_candidates.size()),
         .right = 8,
         .fill =
             [this](int i, toolkit::Card* card, QHBoxLayout* row) {
                 const BosAnggaranModel& a = m_candidates.at(i);
                 card->setProperty("budgetId", a.id);
                 row->addWidget(roundBadge(
                     a.tingkat, QStringLiteral("levelBadge"), bos::levelColor(a.tingkat),
                     {.style = toolkit::TextStyle::TitleSmall, .filled = true, .sizeFor = bos::levelCodes()}));
                 auto* texts = new QVBoxLayout;
                 texts->setSpacing(0);
                 texts->addWidget(styledLabel(QStringLiteral("%1 (%2)").arg(a.tahap).arg(a.tahun),
                                              toolkit::TextStyle::TitleSmall, QStringLiteral("candidateTitle")));
                 texts->addWidget(styledLabel(bos::fmt(a.nominal) + QStringLiteral(" anggaran • ")
                                                  + bos::fmt(a.totalBelanja) + QStringLiteral(" terencana"),
                                              toolkit::TextStyle::BodySmall, QStringLiteral("candidateSubtitle"),
                                              material::kGrey600));
                 row->addLayout(texts, 1);
                 row->addWidget(new IconView(toolkit::Icon("arrow_forward"), 20, material::kGrey600));
             },
         .chosen = [this](int i) { choose(i); }});
    // Room for 64 pixels a card plus 8, at most 360: three candidates give 200, while six would
    // give 392 and are held at 360, with the rest reached by scrolling.
    scroll->setMinimumHeight(std::min(360, 64 * int(m_candidates.size()) + 8));
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// The choice is stored before accept(), so it is in place when the dialog reports that it has
// finished. Cancelling goes through reject() and does not touch m_chosen.
void BosCarryOverDialog::choose(int index)
{
    m_chosen = m_candidates.at(index);
    accept();
}

// ---- Template selection ---------------------------------------------------------------------------------

QStringList BosTemplateSelectionDialog::_parseKelas(const std::optional<QString>& kelas)
{
    // Turns the stored class text into single classes. A missing or blank text gives an empty
    // list, which the constructor treats as an entry without a class.
    if (!kelas || kelas->trimmed().isEmpty())
        return {};
    if (*kelas == QLatin1StringView("Semua"))
        return {QStringLiteral("Semua")};
    QStringList classes;
    // Blanks and empty pieces are dropped: "7, 8,,9" gives "7", "8" and "9".
    for (const QString& piece : kelas->split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty())
            classes << piece.trimmed();
    return classes;
}

BosTemplateSelectionDialog::BosTemplateSelectionDialog(QList<BosTemplateModel> templates,
                                                       QList<BosTemplateItemModel> items,
                                                       QList<BosKategoriModel> categories, QWidget* parent)
    : FormDialog(QStringLiteral("Pilih dari Template"), QStringLiteral("Tambahkan (0)"),
                 QStringLiteral("templateSelectionDialog"), parent)
    , m_templates(std::move(templates))
    , m_categories(std::move(categories))
{
    setMinimumWidth(540);
    // One item becomes one entry for each of its classes, so "7,8" can be ticked and priced
    // separately for 7 and 8. An item without classes still gets one entry, with an empty class,
    // or it would not appear at all.
    for (const BosTemplateItemModel& item : items) {
        const QStringList classes = _parseKelas(item.kelas);
        if (classes.isEmpty())
            m_expanded << BosExpandedItem{item, QString()};
        for (const QString& kelas : classes)
            m_expanded << BosExpandedItem{item, kelas};
    }
    m_templateChoice =
        addField(new toolkit::DropDown(QStringLiteral("Pilih Template")), QStringLiteral("templateFilter"));
    // The "all" line carries an empty string as its data, which dataOf below turns into "no
    // filter". The other filter boxes follow the same convention.
    m_templateChoice->addItem(QStringLiteral("Semua Template"), QString());
    for (const BosTemplateModel& t : m_templates)
        m_templateChoice->addItem(t.name, t.id);
    m_kategoriChoice = addField(new toolkit::DropDown(QStringLiteral("Kategori")), QStringLiteral("kategoriFilter"));
    m_kategoriChoice->addItem(QStringLiteral("Semua Kategori"), QString());
    for (const BosKategoriModel& k : m_categories)
        m_kategoriChoice->addItem(k.code + QStringLiteral(" - ") + k.name, k.id);
    auto* pair = new QWidget;
    auto* pairRow = new QHBoxLayout(pair);
    pairRow->setContentsMargins(0, 0, 0, 0);
    m_levelChoice = new toolkit::DropDown(QStringLiteral("Jenjang"));
    m_levelChoice->setObjectName(QStringLiteral("levelFilter"));
    m_levelChoice->addItem(QStringLiteral("Semua"), QString());
    // Only levels that occur among the entries are offered, each once.
    QStringList levels;
    for (const BosExpandedItem& e : m_expanded)
        if (e.item.jenjang && !e.item.jenjang->isEmpty() && !levels.contains(*e.item.jenjang))
            levels << *e.item.jenjang;
    std::sort(levels.begin(), levels.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (const QString& level : levels)
        m_levelChoice->addItem(level, level);
    // Left empty here, as its lines depend on the chosen level; refill() puts them in.
    m_kelasChoice = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_kelasChoice->setObjectName(QStringLiteral("kelasFilter"));
    pairRow->addWidget(m_levelChoice, 1);
    pairRow->addWidget(m_kelasChoice, 1);
    addField(pair, QStringLiteral("levelClassRow"));
    auto* search = addField(new toolkit::TextField, QStringLiteral("searchField"));
    search->setHint(QStringLiteral("Cari nama item..."));
    auto* countRow = new QWidget;
    auto* count = new QHBoxLayout(countRow);
    count->setContentsMargins(0, 0, 0, 0);
    m_found = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("foundCount"), material::kGrey600);
    count->addWidget(m_found, 1);
    m_badge = badgeLabel(QString(), QStringLiteral("selectedBadge"), QColor(),
                         {.ground = material::withAlpha(material::kIndigo500, 31), .radius = 8});
    count->addWidget(m_badge);
    m_selectAll = new toolkit::TextButton(QStringLiteral("Pilih Semua"));
    m_selectAll->setObjectName(QStringLiteral("selectAllButton"));
    count->addWidget(m_selectAll);
    addField(countRow, QStringLiteral("countRow"));
    // The entries scroll in the room the window leaves under the filters, so that "Batal" and the add
    // button stay in view whatever the window's height.
    QScrollArea* scroll = bosScroll();
    scroll->setMinimumSize(500, 160);
    auto* inner = new QWidget;
    // Ignoring the width hint keeps a long item name from setting the width of the whole list.
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    scroll->setWidget(inner);
    addFillingField(scroll, QStringLiteral("entryList"));

    const auto dataOf = [](toolkit::DropDown* box) {
        const QString value = box->currentData().toString();
        return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    };
    connect(m_templateChoice, &toolkit::DropDown::activated, this,
            [this, dataOf](int) { setTemplateFilter(dataOf(m_templateChoice)); });
    // Changing the category drops the ticks and typed values, just as changing the template does.
    // Level, class and search keep them.
    connect(m_kategoriChoice, &toolkit::DropDown::activated, this, [this, dataOf](int) {
        m_kategori = dataOf(m_kategoriChoice);
        // Cleared before the rendering, because showTick() reads these three to decide which cards
        // get value fields.
        m_selected.clear();
        m_jumlah.clear();
        m_harga.clear();
        renderEntries();
    });
    connect(m_levelChoice, &toolkit::DropDown::activated, this,
            [this, dataOf](int) { setLevelFilter(dataOf(m_levelChoice)); });
    connect(m_kelasChoice, &toolkit::DropDown::activated, this,
            [this, dataOf](int) { setClassFilter(dataOf(m_kelasChoice)); });
    connect(search->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { _toggleSelectAll(); });
    // Refuses zero and negative quantities among the entries to be returned. An emptied quantity
    // passes, since entries() has already read it as 1; "0" is readable and stops here.
    setCheck([this] {
        for (const BosExpandedEntry& entry : entries())
            if (entry.jumlah && *entry.jumlah <= 0) {
                // The database refuses such a line, and with it the whole insert.
                SnackBarHelper::error(this, QStringLiteral("Jumlah harus lebih dari 0"));
                return false;
            }
        return true;
    });
    // Comes last because it renders the entries, which needs the filters, the counters and the
    // list layout to exist.
    refill();
}

QString BosTemplateSelectionDialog::fmtHarga(double price) const
{
    // Cuts off any fraction; a price of zero or below reads "0".
    return price > 0 ? groupThousandsDot(qint64(price)) : QStringLiteral("0");
}

QStringList BosTemplateSelectionDialog::_availableKelas() const
{
    QStringList classes;
    for (const BosExpandedItem& e : m_expanded) {
        // "Semua" is skipped because the box has a line of that name already, and an entry without
        // a class has nothing to offer.
        if (e.kelas.isEmpty() || e.kelas == QLatin1StringView("Semua") || classes.contains(e.kelas))
            continue;
        // With a level chosen, only entries of that level or of "Semua" contribute classes. An
        // absent level differs from both, so such an entry contributes none.
        if (m_level && e.item.jenjang != *m_level && e.item.jenjang != QStringLiteral("Semua"))
            continue;
        classes << e.kelas;
    }
    // Two numeric classes are compared by value, so "7" comes before "10"; compared as text, "10"
    // would come first.
    std::sort(classes.begin(), classes.end(), [](const QString& a, const QString& b) {
        bool okA = false;
        bool okB = false;
        const int na = a.toInt(&okA);
        const int nb = b.toInt(&okB);
        return okA && okB ? na < nb : a.compare(b) < 0;
    });
    return classes;
}

// The one place that decides what is visible. Filters combine with "and", and an unset one lets
// everything through. Rendering, counting, selecting all and entries() all go through it, so a new
// filter belongs here.
QList<BosExpandedItem> BosTemplateSelectionDialog::_filteredItems() const
{
    QList<BosExpandedItem> shown;
    for (const BosExpandedItem& e : m_expanded) {
        if (m_template && e.item.templateId != *m_template)
            continue;
        // An entry without a level, or one marked "Semua", fits whichever level is chosen.
        if (m_level && e.item.jenjang && e.item.jenjang != *m_level && *e.item.jenjang != QLatin1StringView("Semua"))
            continue;
        // The class has to match exactly: with "7" chosen, entries for "8", for "Semua" or without
        // a class are hidden.
        if (m_kelas && e.kelas != *m_kelas)
            continue;
        if (m_kategori && e.item.kategoriId != *m_kategori)
            continue;
        // Both sides are lowered, so the search ignores case; it looks at the item name only.
        if (!m_search.isEmpty() && !e.item.namaItem.toLower().contains(m_search.toLower()))
            continue;
        shown << e;
    }
    return shown;
}

// Counts ticks among the visible entries only. A tick hidden by the search stays in m_selected but
// is not counted, which matches what entries() returns.
int BosTemplateSelectionDialog::selectedCount() const
{
    int count = 0;
    for (const BosExpandedItem& e : _filteredItems())
        if (m_selected.contains(e.key()))
            ++count;
    return count;
}

void BosTemplateSelectionDialog::_toggleItem(const QString& key)
{
    // Unticking throws the typed quantity and price away; ticking again starts from the defaults.
    if (m_selected.contains(key)) {
        m_selected.remove(key);
        m_jumlah.remove(key);
        m_harga.remove(key);
    } else {
        m_selected.insert(key);
        // The defaults go into the maps before showTick() runs, because the new fields take their
        // text from there.
        m_jumlah.insert(key, QStringLiteral("1"));
        double price = 0;
        // Looked up among all entries, since only the key is passed in and the price belongs to
        // the item.
        for (const BosExpandedItem& e : m_expanded)
            if (e.key() == key)
                price = e.item.harga;
        m_harga.insert(key, fmtHarga(price));
    }
    // Only the entry's own card changes: the list stays where it is under the pointer.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* card = m_rows->itemAt(i)->widget(); card && card->property("entryKey").toString() == key)
            showTick(card, key);
    renderCounts();
}

// Unticks everything shown if all of it is ticked, otherwise ticks what is missing. With 5 shown
// and 3 ticked, the first press adds 2 and the next clears all 5. Ticks hidden by a filter are
// left alone.
void BosTemplateSelectionDialog::_toggleSelectAll()
{
    const QList<BosExpandedItem> shown = _filteredItems();
    bool all = true;
    for (const BosExpandedItem& e : shown)
        all = all && m_selected.contains(e.key());
    for (const BosExpandedItem& e : shown) {
        const QString key = e.key();
        if (all) {
            m_selected.remove(key);
            m_jumlah.remove(key);
            m_harga.remove(key);
        } else if (!m_selected.contains(key)) {
            // Only entries not yet ticked get the defaults, so values already typed in the others
            // are kept.
            m_selected.insert(key);
            m_jumlah.insert(key, QStringLiteral("1"));
            m_harga.insert(key, fmtHarga(e.item.harga));
        }
    }
    // The shown entries stay the same: each card follows its tick where it stands.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* card = m_rows->itemAt(i)->widget(); card && card->property("entryKey").isValid())
            showTick(card, card->property("entryKey").toString());
    renderCounts();
}

// A new template starts a new selection: ticks and typed values are dropped before the list is
// drawn again.
void BosTemplateSelectionDialog::setTemplateFilter(const std::optional<QString>& id)
{
    m_template = id;
    m_selected.clear();
    m_jumlah.clear();
    m_harga.clear();
    renderEntries();
}

void BosTemplateSelectionDialog::setLevelFilter(const std::optional<QString>& level)
{
    m_level = level;
    // The chosen class may not exist at the new level, so it is reset before refill() rebuilds the
    // class box.
    m_kelas.reset();
    refill();
}

// Ticks survive this filter: an entry that is hidden and later shown again comes back ticked with
// its typed values.
void BosTemplateSelectionDialog::setClassFilter(const std::optional<QString>& kelas)
{
    m_kelas = kelas;
    renderEntries();
}

void BosTemplateSelectionDialog::setSearch(const QString& text)
{
    m_search = text;
    renderEntries();
}

// Rebuilds the class box for the current level and then the list. It is needed whenever the level
// changes; for the other filters renderEntries() is enough.
void BosTemplateSelectionDialog::refill()
{
    // Clearing and refilling would make the combo box signal index changes that nobody chose; they
    // stay blocked until the function ends.
    const QSignalBlocker block(m_kelasChoice->comboBox());
    m_kelasChoice->clear();
    m_kelasChoice->addItem(QStringLiteral("Semua"), QString());
    for (const QString& kelas : _availableKelas())
        m_kelasChoice->addItem(QStringLiteral("Kelas ") + kelas, kelas);
    // findData() gives -1 for a class no longer listed, and max() turns that into 0, the "Semua"
    // line.
    m_kelasChoice->setCurrentIndex(m_kelas ? std::max(0, m_kelasChoice->findData(*m_kelas)) : 0);
    renderEntries();
}

// Must follow each change of the ticks or filters, since the badge, both buttons and the number
// found depend on them. Adding is possible only with at least one visible tick.
void BosTemplateSelectionDialog::renderCounts()
{
    const QList<BosExpandedItem> shown = _filteredItems();
    const int count = selectedCount();
    m_found->setText(QStringLiteral("%1 item ditemukan").arg(shown.size()));
    m_badge->setText(QStringLiteral("%1 dipilih").arg(count));
    m_badge->setVisible(count > 0);
    bool all = true;
    for (const BosExpandedItem& e : shown)
        all = all && m_selected.contains(e.key());
    m_selectAll->setText(all ? QStringLiteral("Batal Pilih") : QStringLiteral("Pilih Semua"));
    confirmButton()->setText(QStringLiteral("Tambahkan (%1)").arg(count));
    confirmButton()->setEnabled(count > 0);
}

// Makes one card agree with m_selected: sets the check mark and adds or removes the two value
// fields. Calling it again without a change does nothing, so it serves both for new cards and for
// toggles.
void BosTemplateSelectionDialog::showTick(QWidget* card, const QString& key)
{
    const bool ticked = m_selected.contains(key);
    // setChecked() does not emit clicked(), the signal _toggleItem() hangs on, so this does not
    // toggle the entry back.
    if (auto* check = card->findChild<QCheckBox*>(QStringLiteral("entryCheck")))
        check->setChecked(ticked);
    QWidget* values = card->findChild<QWidget*>(QStringLiteral("entryValues"), Qt::FindDirectChildrenOnly);
    if (!ticked) {
        if (values) {
            values->hide();
            // Deferred because this may run during a click on the same card.
            values->deleteLater();
        }
        return;
    }
    // Fields already there are kept, so that selecting all does not replace a field the user has
    // typed in.
    if (values)
        return;
    values = new QWidget;
    values->setObjectName(QStringLiteral("entryValues"));
    auto* line = new QHBoxLayout(values);
    line->setContentsMargins(0, 0, 0, 0);
    auto* jumlah = new toolkit::TextField(QStringLiteral("Jumlah"));
    jumlah->setObjectName(QStringLiteral("entryJumlah"));
    jumlah->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The stored text is set before the connection below, so filling the field does not write back
    // into the map.
    jumlah->setText(m_jumlah.value(key));
    // Each change goes straight into the map, because the field itself vanishes when a filter
    // rebuilds the list. The key is captured by value and outlives the loop that made the card.
    connect(jumlah->lineEdit(), &QLineEdit::textChanged, this,
            [this, key](const QString& text) { m_jumlah[key] = text; });
    auto* harga = new toolkit::TextField(QStringLiteral("Harga Satuan"));
    harga->setObjectName(QStringLiteral("entryHarga"));
    harga->setText(m_harga.value(key));
    bosAttachHargaFormatter(harga->lineEdit());
    // The map may hold the price grouped or ungrouped; bosHargaValue() reads only the digits, so
    // both give the same amount.
    connect(harga->lineEdit(), &QLineEdit::textChanged, this,
            [this, key](const QString& text) { m_harga[key] = text; });
    line->addWidget(jumlah, 1);
    line->addWidget(bosRupiahRow(harga), 1);
    card->layout()->addWidget(values);
}

// Builds the list anew from the filters. Ticks and typed values survive because showTick()
// restores them from m_selected and the two maps.
void BosTemplateSelectionDialog::renderEntries()
{
    clearLayoutLater(m_rows);
    // Done before the branch below, so that the counters and buttons are also right when nothing
    // is found.
    renderCounts();
    const QList<BosExpandedItem> shown = _filteredItems();
    if (shown.isEmpty()) {
        m_rows->addWidget(styledLabel(QStringLiteral("Tidak ada item ditemukan"), toolkit::TextStyle::BodyMedium,
                                      QStringLiteral("noEntries"), material::kGrey600));
        return;
    }
    for (const BosExpandedItem& e : shown) {
        const QString key = e.key();
        auto* card = new toolkit::Card;
        // _toggleItem() and _toggleSelectAll() find the card by this property. The notice for an
        // empty list has none and is passed over.
        card->setProperty("entryKey", key);
        QVBoxLayout* column = bosCardColumn(card, QStringLiteral("entryCard"), {10, 6, 10, 6}, 4);
        // Shows the class if the entry has one, otherwise the item's level. The price is added
        // only above 0, so class 7 with the unit "Rim" and no price reads "Kelas 7 • Rim".
        QString detail = !e.kelas.isEmpty() ? QStringLiteral("Kelas ") + e.kelas : e.item.jenjang.value_or(QString());
        detail += QStringLiteral(" • ") + e.item.satuan;
        if (e.item.harga > 0)
            detail += QStringLiteral(" • Rp ") + fmtHarga(e.item.harga);
        auto* check = new QCheckBox(e.item.namaItem + QLatin1Char('\n') + detail);
        check->setObjectName(QStringLiteral("entryCheck"));
        // Uses clicked, which only the user's action raises; with toggled, the setChecked() in
        // showTick() would call back into _toggleItem().
        connect(check, &QCheckBox::clicked, this, [this, key] { _toggleItem(key); });
        column->addWidget(check);
        // The whole line ticks, not only the box and its text.
        card->setClickable(true);
        connect(card, &toolkit::Card::clicked, this, [this, key] { _toggleItem(key); });
        // Comes after the check box and the column are in place, as it looks for the one and adds
        // the value fields to the other.
        showTick(card, key);
        m_rows->addWidget(card);
    }
    m_rows->addStretch(1);
}

// Returns entries that are both ticked and visible, in list order. One that is ticked but hidden
// by the level, class or search is not returned, so the result agrees with the number on the
// confirm button.
QList<BosExpandedEntry> BosTemplateSelectionDialog::entries() const
{
    QList<BosExpandedEntry> chosen;
    for (const BosExpandedItem& e : _filteredItems()) {
        const QString key = e.key();
        if (!m_selected.contains(key))
            continue;
        // An emptied or unreadable quantity gives 1.
        const double jumlah = parseDecimalText(m_jumlah.value(key)).value_or(1.0);
        // An emptied price gives 0 and the entry is still returned, unlike in the rows dialog,
        // where a price of 0 drops the row.
        chosen << BosExpandedEntry{e.item, jumlah, bosHargaValue(m_harga.value(key)), e.item.kategoriId};
    }
    return chosen;
}
