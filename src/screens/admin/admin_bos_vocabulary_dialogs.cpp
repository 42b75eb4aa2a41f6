/*
 * Lets the user pick the category that a group of items moves to, and manage the lists of
 * categories and units. The move dialog only records a choice, which its caller reads through
 * chosen(). The management dialog works on its own copies of the lists, with its kind deciding
 * which one it shows. Changes go to the service first; then the copy is updated, renderList
 * rebuilds the rows and m_reload tells the owner. Export writes the copy to a workbook, and import
 * reads such a workbook back and creates the entries not yet known.
 */
#include "screens/admin/admin_bos_vocabulary_dialogs.h"

#include "config/theme.h"
#include "screens/shared/bos_budget_parts.h"
#include "services/bos_document_service.h"
#include "toolkit/widgets/color_scheme.h"
#include "widgets/icon_view.h"
#include "widgets/page_swap.h"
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
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/even_row.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <QValidator>
#include <exception>
#include <memory>

namespace {

// Makes an emptied field "no value" instead of an empty text. Callers trim first, so a description
// of blanks counts as empty as well.
std::optional<QString> vocabularyOptional(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Turns what is typed into capitals as it comes, so a code reads as it is stored.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // QValidator may change the text through the reference, and the line edit shows the changed
    // text. Acceptable is returned for everything, so no key is refused. The cursor position is
    // left as it came.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The form's check: a code (where the form has one) and a name, each told when blank.
std::function<bool()> vocabularyCheck(FormDialog* form, toolkit::TextField* code, toolkit::TextField* name)
{
    // The lambda keeps plain pointers to the form and its fields, so it must not be called once
    // the form is gone. A null code stands for the form of units, which has no code field.
    return [form, code, name] {
        // The code is looked at first, and the check stops at the first blank field: with both
        // blank only the code is told.
        if (code && code->text().trimmed().isEmpty()) {
            SnackBarHelper::error(form, QStringLiteral("Kode wajib diisi"));
            return false;
        }
        if (name->text().trimmed().isEmpty()) {
            SnackBarHelper::error(form, QStringLiteral("Nama wajib diisi"));
            return false;
        }
        return true;
    };
}

void showUpperCase(toolkit::TextField* field)
{
    // setValidator does not take ownership, so the line edit is made the parent and deletes the
    // validator with itself.
    field->lineEdit()->setValidator(new UpperCaseValidator(field->lineEdit()));
}

} // namespace

// ---- Moving a group ---------------------------------------------------------------------------------

BosMoveKategoriDialog::BosMoveKategoriDialog(QList<BosKategoriModel> candidates, int count, const QString& label,
                                             QWidget* parent)
    : FormDialog(QStringLiteral("Pindahkan Semua Item"), QStringLiteral("Pindahkan"),
                 QStringLiteral("moveKategoriDialog"), parent)
    , m_candidates(std::move(candidates))
{
    // The count and the label serve this prompt only. The dialog moves nothing itself.
    addField(styledLabel(QStringLiteral("Pindahkan %1 item dari \"%2\" ke:").arg(count).arg(label),
                         toolkit::TextStyle::BodyMedium, QStringLiteral("dialogMessage")),
             QStringLiteral("movePrompt"));
    // The cards follow the order of m_candidates, so the index given to fill and to chosen is also
    // the index into that list. m_chosen relies on this.
    QScrollArea* scroll = bosChoiceCards(
        {.cardName = QStringLiteral("moveCard"),
         .count = int(m_candidates.size()),
         .left = 10,
         .right = 10,
         .vertical = 6,
         .fill =
             [this](int i, toolkit::Card* card, QHBoxLayout* row) {
                 const BosKategoriModel& k = m_candidates.at(i);
                 // Ties the card to its category by id, which says more than its place in the
                 // list.
                 card->setProperty("kategoriId", k.id);
                 QLabel* code = badgeLabel(k.code, QStringLiteral("moveCode"), QColor(),
                                           {.ground = material::withAlpha(material::kIndigo500, 31),
                                            .padX = 6,
                                            .style = toolkit::TextStyle::LabelLarge,
                                            .bold = true});
                 row->addWidget(code);
                 row->addWidget(styledLabel(k.name, toolkit::TextStyle::BodyMedium, QStringLiteral("moveName")), 1);
                 auto* check = new IconView(toolkit::Icon("check_circle"), 20, material::kIndigo500);
                 check->setObjectName(QStringLiteral("moveCheck"));
                 // Every card carries its own hidden check mark; showChoice decides which one is
                 // seen.
                 check->hide();
                 row->addWidget(check);
             },
         .chosen = [this](int i) { choose(i); }},
        &m_cards);
    // A fixed size keeps the dialog the same for two categories or fifty; a longer list scrolls.
    scroll->setFixedSize(300, 350);
    addField(scroll, QStringLiteral("moveList"));
    // Has to come after the cards are built, since it goes through m_cards. It also sets the
    // confirm button for the state before any click.
    showChoice();
}

// Gives none as long as no card was clicked. The category is returned as a copy, so it stays valid
// after the dialog is gone.
std::optional<BosKategoriModel> BosMoveKategoriDialog::chosen() const
{
    if (m_chosen < 0)
        return std::nullopt;
    return m_candidates.at(m_chosen);
}

void BosMoveKategoriDialog::choose(int index)
{
    m_chosen = index;
    showChoice();
}

// Brings the cards, the check marks and the confirm button in line with m_chosen. It can be called
// at any time after the cards exist and is the one place that shows the choice, so m_chosen must
// not change without it.
void BosMoveKategoriDialog::showChoice()
{
    bosTintChosen(m_cards, m_chosen);
    // Each card needs a child named "moveCheck", as made in the constructor; the result of the
    // search is used without a test.
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->findChild<QWidget*>(QStringLiteral("moveCheck"))->setVisible(i == m_chosen);
    // A negative index means no choice, and the dialog cannot be confirmed without one.
    confirmButton()->setEnabled(m_chosen >= 0);
}

// ---- Categories and units --------------------------------------------------------------------------------

BosVocabularyDialog::BosVocabularyDialog(Kind kind, QList<BosKategoriModel> kategori, QList<BosSatuanModel> satuan,
                                         std::function<void()> reload, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_kategori(std::move(kategori))
    , m_satuan(std::move(satuan))
    , m_reload(std::move(reload))
{
    // Both lists are taken whatever the kind, but only the one that belongs to it is shown and
    // changed.
    const bool categories = kind == Kind::Kategori;
    setObjectName(categories ? QStringLiteral("kategoriManageDialog") : QStringLiteral("satuanManageDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(styledLabel(categories ? QStringLiteral("Kelola Kategori") : QStringLiteral("Kelola Satuan"),
                                  toolkit::TextStyle::HeadlineSmall, QStringLiteral("dialogTitle")));
    // Side by side, or one per line in a dialog too narrow for the three labels.
    auto* buttons = new toolkit::EvenRow(nullptr, 8);
    auto* add = new toolkit::FilledButton(QStringLiteral("Tambah"));
    add->setObjectName(QStringLiteral("addButton"));
    auto* import = new toolkit::OutlinedButton(QStringLiteral("Import"));
    import->setObjectName(QStringLiteral("importButton"));
    auto* exportButton = new toolkit::OutlinedButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    // The casts give the braces one common type; a list of two different button classes would not
    // compile in this loop.
    for (QPushButton* b :
         {static_cast<QPushButton*>(add), static_cast<QPushButton*>(import), static_cast<QPushButton*>(exportButton)})
        buttons->addWidget(b);
    // A click handler cannot wait for a coroutine, so each action is started and left to run by
    // itself.
    connect(add, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_add()); });
    connect(import, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_importFromExcel()); });
    connect(exportButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_exportToExcel()); });
    layout->addLayout(buttons);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the rows have to fit the width of the view.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As wide as the list's rows want up to its usual width, narrower in a narrow window: a
    // fixed width would cut the dialog's buttons and the rows' delete buttons there.
    scroll->setMinimumHeight(400);
    scroll->setMaximumWidth(categories ? 350 : 300);
    // The margins are added to the usual list width: 24 + 24 + 350 gives 398 for categories, and
    // 348 for units. The height of 0 is raised to what the layout needs at least.
    resize(layout->contentsMargins().left() + layout->contentsMargins().right() + (categories ? 350 : 300), 0);
    auto* inner = new QWidget;
    // Kept as a member because renderList empties and refills this layout after each change.
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    scroll->setWidget(inner);
    layout->addWidget(scroll, 1);
    toolkit::addCloseAnswer(layout, this);
    // Last, because it writes into m_rows.
    renderList();
}

// Builds all rows anew from the dialog's own list, without asking the service. Whoever changes
// m_kategori or m_satuan has to call it afterwards, or the rows keep showing and passing on the
// old entries.
void BosVocabularyDialog::renderList()
{
    clearLayoutLater(m_rows);
    QPointer<BosVocabularyDialog> self(this);
    const bool categories = m_kind == Kind::Kategori;
    if ((categories && m_kategori.isEmpty()) || (!categories && m_satuan.isEmpty())) {
        auto* empty =
            styledLabel(categories ? QStringLiteral("Belum ada kategori") : QStringLiteral("Belum ada satuan"),
                        toolkit::TextStyle::BodyMedium, QStringLiteral("emptyText"), material::kGrey600);
        empty->setAlignment(Qt::AlignCenter);
        m_rows->addWidget(empty, 1);
        // Returns before the stretch at the end, so the text has the whole height and stands in
        // its middle.
        return;
    }
    // Returns the card together with its row, so the caller can put its buttons behind the
    // content. The content takes all spare width, which keeps the buttons at the right edge.
    const auto rowCard = [](QWidget* content) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("vocabularyRow"));
        card->setMarginHorizontal(0);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 6, 4, 6);
        row->addWidget(content, 1);
        return std::pair{card, row};
    };
    if (categories) {
        for (const BosKategoriModel& k : m_kategori) {
            auto* texts = new QWidget;
            auto* column = new QVBoxLayout(texts);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            // The code's badge, then the name a little apart from it.
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            const toolkit::ColorScheme& scheme = AppTheme::scheme();
            QLabel* code = badgeLabel(
                k.code, QStringLiteral("kategoriCode"), scheme.onPrimaryContainer,
                {.ground = scheme.primaryContainer, .padX = 6, .style = toolkit::TextStyle::LabelMedium, .bold = true});
            top->addWidget(code);
            top->addWidget(styledLabel(k.name, toolkit::TextStyle::TitleSmall, QStringLiteral("kategoriName")), 1);
            column->addLayout(top);
            // Both forms of "no description" are tested: the value may be absent, and _edit hands
            // an empty text to copyWith when the field was cleared.
            if (k.description && !k.description->isEmpty())
                column->addWidget(styledLabel(*k.description, toolkit::TextStyle::BodySmall,
                                              QStringLiteral("kategoriDescription"), material::kGrey600));
            auto [card, row] = rowCard(texts);
            auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit"));
            edit->setObjectName(QStringLiteral("editButton"));
            // The entry is captured by value. The loop variable refers into m_kategori, and such a
            // reference would not survive a change of that list. The copy stays current because
            // each change rebuilds the rows.
            connect(edit, &QAbstractButton::clicked, this, [self, k] {
                if (self)
                    toolkit::fireAndForget(self->_edit(k));
            });
            auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
            remove->setObjectName(QStringLiteral("deleteButton"));
            toolkit::setTone(remove, toolkit::Tone::Danger);
            connect(remove, &QAbstractButton::clicked, this, [self, k] {
                if (self)
                    toolkit::fireAndForget(self->_deleteKategori(k));
            });
            row->addWidget(edit);
            row->addWidget(remove);
            m_rows->addWidget(card);
        }
    } else {
        // Units have a name and nothing else to show, and their rows offer deletion but no
        // editing.
        for (const BosSatuanModel& s : m_satuan) {
            auto [card, row] =
                rowCard(styledLabel(s.name, toolkit::TextStyle::TitleSmall, QStringLiteral("satuanName")));
            auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
            remove->setObjectName(QStringLiteral("deleteButton"));
            toolkit::setTone(remove, toolkit::Tone::Danger);
            // Captured by value for the same reason as the categories above.
            connect(remove, &QAbstractButton::clicked, this, [self, s] {
                if (self)
                    toolkit::fireAndForget(self->_deleteSatuan(s));
            });
            row->addWidget(remove);
            m_rows->addWidget(card);
        }
    }
    // Takes the height left over, so a few rows stay together at the top instead of spreading out.
    m_rows->addStretch(1);
}

// One form serves both kinds: code and description exist only for categories and stay null for
// units, so each use of them has to be behind the test of the kind or of the pointer.
QCoro::Task<> BosVocabularyDialog::_add()
{
    QPointer<BosVocabularyDialog> self(this);
    const bool categories = m_kind == Kind::Kategori;
    auto* form = new FormDialog(categories ? QStringLiteral("Tambah Kategori") : QStringLiteral("Tambah Satuan"),
                                QStringLiteral("Simpan"), QStringLiteral("vocabularyFormDialog"));
    form->setMinimumWidth(categories ? 350 : 300);
    toolkit::TextField* code = nullptr;
    toolkit::TextField* description = nullptr;
    if (categories) {
        code = form->addField(new toolkit::TextField(QStringLiteral("Kode Kategori *")), QStringLiteral("codeField"));
        code->setHint(QStringLiteral("Contoh: ATK"));
        showUpperCase(code);
    }
    auto* name = form->addField(
        new toolkit::TextField(categories ? QStringLiteral("Nama Kategori *") : QStringLiteral("Nama Satuan *")),
        QStringLiteral("nameField"));
    // The first field takes the focus when the dialog opens.
    (code ? code : name)->lineEdit()->setFocus();
    if (categories) {
        name->setHint(QStringLiteral("Contoh: Alat Tulis Kantor"));
        description = form->addField(new toolkit::TextField(QStringLiteral("Deskripsi (opsional)")),
                                     QStringLiteral("descriptionField"));
    }
    form->setCheck(vocabularyCheck(form, code, name));
    // The entry is written with the form open: a refusal is the notice over the form as typed.
    BosKategoriService kategoriService = m_kategoriService;
    BosSatuanService satuanService = m_satuanService;
    // The submit lambda captures by copy, so a plain local set inside it would not change here.
    // Both sides share these holders instead, and the one for the other kind stays empty.
    auto storedKategori = std::make_shared<std::optional<BosKategoriModel>>();
    auto storedSatuan = std::make_shared<std::optional<BosSatuanModel>>();
    const bool written = co_await showWritingDialog(this, form, [=]() mutable -> QCoro::Task<> {
        if (categories)
            *storedKategori =
                co_await kategoriService.createKategori(code->text().trimmed().toUpper(), name->text().trimmed(),
                                                        vocabularyOptional(description->text().trimmed()));
        else
            *storedSatuan = co_await satuanService.createSatuan(name->text().trimmed());
    });
    // A form closed without a write changes nothing. The second test covers the dialog itself
    // having gone while the form was open.
    if (!written || !self)
        co_return;
    // The entry as the service returned it is kept, not the typed text, because its id is needed
    // for a later edit or deletion. It goes to the end of the list until the owner hands over a
    // newly ordered one.
    if (*storedKategori)
        m_kategori << **storedKategori;
    if (*storedSatuan)
        m_satuan << **storedSatuan;
    renderList();
    m_reload();
}

// The category is taken by value, since it is still needed after the form closes and the row whose
// button started the edit may have been rebuilt by then.
QCoro::Task<> BosVocabularyDialog::_edit(BosKategoriModel kategori)
{
    QPointer<BosVocabularyDialog> self(this);
    auto* form = new FormDialog(QStringLiteral("Edit Kategori"), QStringLiteral("Simpan"),
                                QStringLiteral("vocabularyFormDialog"));
    form->setMinimumWidth(350);
    auto* code = form->addField(new toolkit::TextField(QStringLiteral("Kode Kategori *")), QStringLiteral("codeField"));
    auto* name = form->addField(new toolkit::TextField(QStringLiteral("Nama Kategori *")), QStringLiteral("nameField"));
    auto* description = form->addField(new toolkit::TextField(QStringLiteral("Deskripsi (opsional)")),
                                       QStringLiteral("descriptionField"));
    // Set before the stored code is filled in. The save applies toUpper once more, so the stored
    // form does not depend on the validator: " atk " is written as "ATK".
    showUpperCase(code);
    code->setText(kategori.code);
    name->setText(kategori.name);
    description->setText(kategori.description.value_or(QString()));
    form->setCheck(vocabularyCheck(form, code, name));
    // The change is written with the form open: a refusal is the notice over the form as typed.
    BosKategoriService service = m_kategoriService;
    const bool written = co_await showWritingDialog(this, form, [=]() mutable -> QCoro::Task<> {
        co_await service.updateKategori(kategori.id, code->text().trimmed().toUpper(), name->text().trimmed(),
                                        vocabularyOptional(description->text().trimmed()));
    });
    if (!written || !self)
        co_return;
    const QString newCode = code->text().trimmed().toUpper();
    const QString newName = name->text().trimmed();
    const QString newDescription = description->text().trimmed();
    // The entry is found by id, because the list may have changed while the form was open; if it
    // is no longer there, nothing is changed. copyWith takes code, description and name in this
    // order, unlike updateKategori, and all three are texts, so a swap would compile unnoticed.
    for (BosKategoriModel& k : m_kategori)
        if (k.id == kategori.id)
            k = k.copyWith(newCode, newDescription, newName);
    renderList();
    m_reload();
}

// The shared course of both deletions. remove is the call to the service and forget takes the
// entry out of the dialog's list; they are passed apart so that the list change can be the
// follow-up of the write and not part of it.
QCoro::Task<> BosVocabularyDialog::deleteEntry(QString title, QString message, std::function<QCoro::Task<>()> remove,
                                               std::function<void()> forget)
{
    // The order counts: forget changes the list first, so that renderList draws it without the
    // entry, and the owner is told last.
    const auto forgotten = [this, forget = std::move(forget)] {
        forget();
        renderList();
        m_reload();
    };
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = title,
                                                           .message = message,
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .then = forgotten},
                       std::move(remove));
}

QCoro::Task<> BosVocabularyDialog::_deleteKategori(BosKategoriModel kategori)
{
    // The lambdas hold their own copies of the service and the id and do not depend on this
    // function's variables. Passing both texts in one arg call replaces them in a single pass, so
    // a code that contains "%2" is shown as it is.
    co_await deleteEntry(
        QStringLiteral("Hapus Kategori"),
        QStringLiteral("Hapus kategori \"%1 - %2\"?").arg(kategori.code, kategori.name),
        [service = m_kategoriService, id = kategori.id]() mutable { return service.deleteKategori(id); },
        [this, id = kategori.id] { m_kategori.removeIf([&](const BosKategoriModel& k) { return k.id == id; }); });
}

QCoro::Task<> BosVocabularyDialog::_deleteSatuan(BosSatuanModel satuan)
{
    // As for categories, with the unit's list: the entry is removed by id, not by name or
    // position.
    co_await deleteEntry(
        QStringLiteral("Hapus Satuan"), QStringLiteral("Hapus satuan \"%1\"?").arg(satuan.name),
        [service = m_satuanService, id = satuan.id]() mutable { return service.deleteSatuan(id); },
        [this, id = satuan.id] { m_satuan.removeIf([&](const BosSatuanModel& s) { return s.id == id; }); });
}

// ---- Workbooks ------------------------------------------------------------------------------------------

QByteArray BosVocabularyDialog::kategoriWorkbook(const QList<BosKategoriModel>& list)
{
    // The headings matter to the import, which looks for "kode", "nama" and "deskripsi" in the
    // first row. With these an exported workbook can be read back; a renamed heading has to keep
    // those words.
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Kategori"));
    sheet.appendRow({QStringLiteral("Kode"), QStringLiteral("Nama"), QStringLiteral("Deskripsi")});
    for (const BosKategoriModel& k : list)
        sheet.appendRow({k.code, k.name, k.description.value_or(QString())});
    sheet.setColumnWidth(0, 15);
    sheet.setColumnWidth(1, 30);
    sheet.setColumnWidth(2, 40);
    return book.toBytes();
}

QByteArray BosVocabularyDialog::satuanWorkbook(const QList<BosSatuanModel>& list)
{
    // One column is enough, and the import relies on that: for units it skips the first row and
    // reads the first column, whatever the heading says.
    xlsx::WorkbookWriter book;
    xlsx::SheetWriter& sheet = book.addSheet(QStringLiteral("Satuan"));
    sheet.appendRow({QStringLiteral("Nama Satuan")});
    for (const BosSatuanModel& s : list)
        sheet.appendRow({s.name});
    sheet.setColumnWidth(0, 25);
    return book.toBytes();
}

QCoro::Task<> BosVocabularyDialog::_exportToExcel()
{
    const bool categories = m_kind == Kind::Kategori;
    const int count = int(categories ? m_kategori.size() : m_satuan.size());
    // Stops before the flow starts, so an empty list leaves no file with headings alone.
    if (count == 0) {
        SnackBarHelper::warning(this, categories ? QStringLiteral("Tidak ada kategori untuk di-export")
                                                 : QStringLiteral("Tidak ada satuan untuk di-export"));
        co_return;
    }
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal export: ")}, [&]() -> QCoro::Task<> {
        // Written from the dialog's own list, so the workbook holds what the rows show, without a
        // new request to the service.
        const QString path = categories
                                 ? bos::saveToDocuments(kategoriWorkbook(m_kategori),
                                                        QStringLiteral("kategori_bos_") + bosFileStamp() + ".xlsx")
                                 : bos::saveToDocuments(satuanWorkbook(m_satuan),
                                                        QStringLiteral("satuan_bos_") + bosFileStamp() + ".xlsx");
        // Told before the file is opened: the save has succeeded by now, and a failure to open it
        // is a separate message with the path.
        SnackBarHelper::success(this, QStringLiteral("%1 %2 berhasil di-export")
                                          .arg(count)
                                          .arg(categories ? QStringLiteral("kategori") : QStringLiteral("satuan")));
        if (!platform::Services::opener().openFile(path))
            throw std::runtime_error("Berkas tidak dapat dibuka: " + path.toStdString());
        // Nothing is awaited in this lambda, so this statement is what makes it a coroutine;
        // without it the function would end without returning its task.
        co_return;
    });
}

// Reads the first sheet into entries, then creates them one at a time and counts what was added
// and what was skipped. A problem with the file as a whole stops the import before anything is
// written, while a problem with a single row only skips that row.
QCoro::Task<> BosVocabularyDialog::_importFromExcel()
{
    QPointer<BosVocabularyDialog> self(this);
    const bool categories = m_kind == Kind::Kategori;
    // One prefix for the whole import: the file picked, read and its rows written.
    co_await writeFlow(this, {.failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        const QByteArray bytes = co_await bosPickWorkbook(this);
        // No bytes means nothing to read; the import ends without a notice.
        if (bytes.isEmpty())
            co_return;
        // The rows to add, read before anything is written.
        struct Entry {
            QString code;
            QString name;
            QString description;
        };
        QList<Entry> entries;
        const xlsx::WorkbookReader reader(bytes);
        if (reader.sheetCount() == 0) {
            SnackBarHelper::error(this, QStringLiteral("File Excel kosong"));
            co_return;
        }
        // Further sheets are ignored, unlike in the import of templates.
        const xlsx::Sheet sheet = reader.sheet(0);
        if (sheet.rowCount() < 2) {
            SnackBarHelper::error(this, QStringLiteral("File tidak memiliki data"));
            co_return;
        }
        // -1 means not found. A missing description column is allowed and leaves the descriptions
        // empty; the other two are required for categories.
        int codeColumn = -1;
        int nameColumn = -1;
        int descriptionColumn = -1;
        if (categories) {
            // Columns may come in any order and with longer headings, as a heading only has to
            // contain the word, and the first match is kept. "No", "Kode Kategori", "Nama
            // Kategori" gives code 1, name 2 and no description.
            for (int c = 0; c < sheet.columnCount(); ++c) {
                const QString head = sheet.displayText(0, c).trimmed().toLower();
                if (codeColumn < 0
                    && (head.contains(QLatin1StringView("kode")) || head.contains(QLatin1StringView("code"))))
                    codeColumn = c;
                if (nameColumn < 0
                    && (head.contains(QLatin1StringView("nama")) || head.contains(QLatin1StringView("name"))))
                    nameColumn = c;
                if (descriptionColumn < 0
                    && (head.contains(QLatin1StringView("deskripsi"))
                        || head.contains(QLatin1StringView("description"))))
                    descriptionColumn = c;
            }
            if (codeColumn < 0 || nameColumn < 0) {
                SnackBarHelper::error(this,
                                      QStringLiteral("Header harus mengandung minimal kolom \"Kode\" dan \"Nama\""));
                co_return;
            }
        }
        for (int r = 1; r < sheet.rowCount(); ++r) {
            // Codes are put in capitals here, so the comparison with known and the value written
            // are the same text. Blank rows are kept as entries and are counted as skipped later.
            if (categories)
                entries << Entry{
                    sheet.displayText(r, codeColumn).trimmed().toUpper(), sheet.displayText(r, nameColumn).trimmed(),
                    descriptionColumn >= 0 ? sheet.displayText(r, descriptionColumn).trimmed() : QString()};
            else
                entries << Entry{QString(), sheet.displayText(r, 0).trimmed(), QString()};
        }

        // The keys that count as present: the code for categories, the name for units, both in
        // capitals. Two categories may therefore share a name as long as their codes differ.
        QSet<QString> known;
        if (categories)
            for (const BosKategoriModel& k : m_kategori)
                known.insert(k.code.toUpper());
        else
            for (const BosSatuanModel& s : m_satuan)
                known.insert(s.name.toUpper());
        int added = 0;
        int skipped = 0;
        BosKategoriService kategoriService = m_kategoriService;
        BosSatuanService satuanService = m_satuanService;
        for (const Entry& entry : entries) {
            // The code is in capitals already; a unit's name is raised only for the comparison and
            // is written as typed in the sheet.
            const QString key = categories ? entry.code : entry.name.toUpper();
            // With PRC in the list, the rows ATK, atk and PRC give one added and two skipped: the
            // second repeats the first, the third is present already.
            if (entry.name.isEmpty() || key.isEmpty() || known.contains(key)) {
                ++skipped;
                continue;
            }
            // Caught for each row, so one refused entry does not end the import; it is counted
            // with the skipped ones.
            try {
                if (categories) {
                    BosKategoriModel stored = co_await kategoriService.createKategori(
                        entry.code, entry.name, vocabularyOptional(entry.description));
                    // The entry is created whether or not the dialog is still there, but the list
                    // belongs to the dialog and may be touched only while it exists.
                    if (self)
                        m_kategori << stored;
                } else {
                    BosSatuanModel stored = co_await satuanService.createSatuan(entry.name);
                    if (self)
                        m_satuan << stored;
                }
                // Noted only after the service accepted the entry. If it was refused, a later row
                // with the same key is still tried.
                known.insert(key);
                ++added;
            } catch (const std::exception&) {
                ++skipped;
            }
            // With the dialog closed the remaining rows are not written; those created so far
            // stay.
            if (!self)
                co_return;
        }
        // Once after the loop, so the rows are rebuilt and the owner told a single time however
        // many entries came in.
        renderList();
        m_reload();
        SnackBarHelper::success(this, QStringLiteral("Import selesai: %1 %2 ditambahkan, %3 dilewati")
                                          .arg(added)
                                          .arg(categories ? QStringLiteral("kategori") : QStringLiteral("satuan"))
                                          .arg(skipped));
    });
}
