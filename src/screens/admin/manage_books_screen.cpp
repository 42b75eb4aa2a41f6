/*
 * Shows the textbooks as cards and carries out the changes on them: adding, editing, deleting one
 * or all, and importing from a spreadsheet. _load() fetches the books together with the classes,
 * because the form offers the classes as chips, and then draws the cards. Each action is a
 * coroutine started from a click and not waited for, so the ones that use the screen after a wait
 * hold a QPointer to it. Saving the form takes two writes, the book and then its classes, and the
 * form remembers between attempts how far it got. m_importing keeps a second import from starting
 * while one runs.
 */
#include "screens/admin/manage_books_screen.h"

#include "config/theme.h"
#include "screens/shared/inventory_flows.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/chip.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

namespace {

// An app-bar action drawn in its own colour.
void tintAction(toolkit::IconButton* button, const QColor& color)
{
    // In a Qt style sheet the "::" of a namespace is written "--", so this selector names
    // toolkit::IconButton. color.name() gives the "#rrggbb" form that the sheet understands.
    button->setStyleSheet(QStringLiteral("toolkit--IconButton { color: %1; }").arg(color.name()));
}

// A small tinted badge.
QWidget* noBooksView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("emptyText"));
    auto* column = new QVBoxLayout(box);
    // Centring the whole column keeps icon and text together in the middle, so no stretches are
    // needed around them.
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new IconView(toolkit::Icon("menu_book"), 64, AppTheme::secondaryText()), 0, Qt::AlignHCenter);
    column->addWidget(
        styledLabel(QStringLiteral("Belum ada buku"), toolkit::TextStyle::BodyLarge, QStringLiteral("noBooksText")), 0,
        Qt::AlignHCenter);
    return box;
}

} // namespace

// The handlers only start their coroutine and return, since a signal handler cannot wait for one.
// What an action needs to know about the current list it reads when it runs, not here.
ManageBooksScreen::ManageBooksScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("manageBooksScreen"),
                  .title = QStringLiteral("Kelola Buku Pelajaran"),
                  .listName = QStringLiteral("bookList"),
                  .emptyView = noBooksView(),
                  // The title bar holds the three catalogue actions alone; F5 reloads.
                  .refreshAction = false,
                  .refreshKey = true},
                 parent)
{
    toolkit::AppBar* bar = appBar();
    toolkit::IconButton* deleteAll = bar->addAction(toolkit::Icon("delete_sweep"), QStringLiteral("Hapus Semua Buku"));
    deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    toolkit::setTone(deleteAll, toolkit::Tone::Danger);
    connect(deleteAll, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_deleteAll()); });
    toolkit::IconButton* download =
        bar->addAction(toolkit::Icon("download"), QStringLiteral("Download Template Excel"));
    download->setObjectName(QStringLiteral("templateButton"));
    tintAction(download, material::kTeal500);
    connect(download, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_downloadTemplate()); });
    // Kept as a member, unlike the two actions before it, because _import() switches this button
    // off and on again.
    m_importAction = bar->addAction(toolkit::Icon("upload"), QStringLiteral("Import Excel"));
    m_importAction->setObjectName(QStringLiteral("importButton"));
    toolkit::setTone(m_importAction, toolkit::Tone::Info); // drawn off while an import runs
    connect(m_importAction, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_import()); });
    addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Buku"), QStringLiteral("addBookButton"),
                      [this] { toolkit::fireAndForget(_showForm()); });
    // Leaves room under the last card, so that it can be scrolled clear of the floating button.
    cards()->setBottomRoom(80);
}

ManageBooksScreen::~ManageBooksScreen() = default;

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> ManageBooksScreen::_load()
{
    AdminService service = m_admin;
    // The lambda captures nothing and takes the service as a parameter: a coroutine copies its
    // parameters into its own frame, whereas captures would live in the lambda object. The two
    // reads run one after the other, and if either fails there is no pair at all, so books and
    // classes are replaced together or not at all.
    auto both = [](AdminService service) -> QCoro::Task<std::pair<QList<BookModel>, QList<ClassModel>>> {
        QList<BookModel> books = co_await service.getBooks();
        QList<ClassModel> classes = co_await service.getClasses();
        co_return std::pair{std::move(books), std::move(classes)};
    };
    // Without a result both lists and the cards on screen stay as they were.
    if (auto loaded = co_await loads()->read(both(service))) {
        m_books = std::move(loaded->first);
        m_classes = std::move(loaded->second);
        // Classes go by grade, then by name, and one without a grade counts as 0 and comes first:
        // grade 10 "B", no grade "Z" and grade 10 "A" end up as Z, A, B. The form shows its chips,
        // and submits the class ids, in this order.
        std::stable_sort(m_classes.begin(), m_classes.end(), [](const ClassModel& a, const ClassModel& b) {
            if (a.grade.value_or(0) != b.grade.value_or(0))
                return a.grade.value_or(0) < b.grade.value_or(0);
            return a.name < b.name;
        });
        render();
    }
}

// Cards are built by index into m_books, so this has to follow whenever that list is replaced.
void ManageBooksScreen::render()
{
    cards()->setRecords(int(m_books.size()), [this](int i) { return bookCard(m_books.at(i)); });
}

QWidget* ManageBooksScreen::bookCard(const BookModel& book)
{
    QList<QWidget*> chips;
    // A book that is not compulsory gets the "Tambahan" badge, whatever its stored type says;
    // there is no third badge.
    if (book.isWajib())
        chips << badgeLabel(QStringLiteral("Wajib"), QStringLiteral("typeBadge"), material::kRed700,
                            {.ground = material::kRed50, .padX = 6, .padY = 1});
    else
        chips << badgeLabel(QStringLiteral("Tambahan"), QStringLiteral("typeBadge"), material::kBlue700,
                            {.ground = material::kBlue50, .padX = 6, .padY = 1});
    if (!book.abbreviation.isEmpty())
        chips << badgeLabel(book.abbreviation, QStringLiteral("abbreviationBadge"), material::kIndigo500,
                            {.ground = material::kIndigo50, .padX = 6, .padY = 1});
    // The edit and delete actions each hold their own copy of the book. The parameter refers to an
    // entry of m_books, which the next load replaces while a form or question may still be open.
    return makeRecordCard({
        .name = QStringLiteral("bookCard"),
        .properties = {{"bookId", book.id}},
        .icon = toolkit::Icon("menu_book"),
        .iconColor = material::kIndigo500,
        .title = book.name,
        .titleName = QStringLiteral("bookTitle"),
        .wrapTitle = true, // a long book name runs over lines in a narrow window
        .subtitle = book.subject.value_or(QString()),
        .subtitleName = book.subject ? QStringLiteral("bookSubject") : QString(), // no line without a subject
        .chips = chips,
        .actions = {RecordAction::edit(QStringLiteral("editBookButton"),
                                       [this, book] { toolkit::fireAndForget(_showForm(book)); }),
                    RecordAction::remove(QStringLiteral("deleteBookButton"),
                                         [this, book] { toolkit::fireAndForget(_delete(book)); })},
    });
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> ManageBooksScreen::_showForm(std::optional<BookModel> book)
{
    QPointer<ManageBooksScreen> self(this);
    const bool editing = book.has_value();
    // Shared by pointer because the chip handlers, the drawing step and the submit step must all
    // see the same set. Captured by value, each lambda would hold a set of its own and a click
    // would never reach the submit step.
    auto chosen = std::make_shared<QSet<QString>>();
    if (editing) {
        // The form opens on the book's stored classes; without them it does not open.
        AdminService service = m_admin;
        const std::optional<QStringList> ids =
            co_await readForWrite(this, QStringLiteral("Gagal: "), service.getClassIdsForBook(book->id));
        // Opening anyway would show no class as ticked, and saving would then submit an empty
        // class list for a book that may have several.
        if (!ids)
            co_return;
        *chosen = QSet<QString>(ids->begin(), ids->end());
    }
    // Held like the class set, so that the chip handlers can change what the submit step later
    // reads. A new book starts as compulsory.
    auto type = std::make_shared<QString>(editing ? book->type : QStringLiteral("wajib"));
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Buku") : QStringLiteral("Tambah Buku"),
                                  QStringLiteral("Simpan"), QStringLiteral("bookFormDialog"));
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Buku")), QStringLiteral("nameField"));
    auto* subject =
        dialog->addField(new toolkit::TextField(QStringLiteral("Mata Pelajaran")), QStringLiteral("subjectField"));
    auto* abbreviation =
        dialog->addField(new toolkit::TextField(QStringLiteral("Singkatan")), QStringLiteral("abbreviationField"));
    abbreviation->setHint(QStringLiteral("Mi, QH, SBd..."));
    if (editing) {
        name->setText(book->name);
        subject->setText(book->subject.value_or(QString()));
        abbreviation->setText(book->abbreviation);
    }

    auto* typeRow = new QWidget;
    auto* typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(styledLabel(QStringLiteral("Jenis: "), toolkit::TextStyle::BodyMedium));
    auto* wajib = new toolkit::Chip(QStringLiteral("Wajib"));
    wajib->setObjectName(QStringLiteral("wajibChip"));
    auto* tambahan = new toolkit::Chip(QStringLiteral("Tambahan"));
    tambahan->setObjectName(QStringLiteral("tambahanChip"));
    // The two chips behave like radio buttons: a click sets the type, and this redraws both from
    // it. Clicking the selected chip again therefore leaves it selected.
    auto showType = [=] {
        wajib->setSelected(*type == QLatin1String("wajib"));
        tambahan->setSelected(*type == QLatin1String("tambahan"));
    };
    connect(wajib, &QAbstractButton::clicked, dialog, [=] {
        *type = QStringLiteral("wajib");
        showType();
    });
    connect(tambahan, &QAbstractButton::clicked, dialog, [=] {
        *type = QStringLiteral("tambahan");
        showType();
    });
    showType();
    typeLayout->addWidget(wajib);
    typeLayout->addWidget(tambahan);
    typeLayout->addStretch(1);
    dialog->addField(typeRow, QStringLiteral("typeRow"));

    auto* classBox = new QWidget;
    auto* classColumn = new QVBoxLayout(classBox);
    classColumn->setContentsMargins(0, 0, 0, 0);
    auto* classHead = new QHBoxLayout;
    classHead->addWidget(styledLabel(QStringLiteral("Rombel: "), toolkit::TextStyle::BodyMedium), 1);
    auto* all = new toolkit::TextButton(QStringLiteral("Semua"));
    all->setObjectName(QStringLiteral("allClassesButton"));
    classHead->addWidget(all);
    classColumn->addLayout(classHead);
    QList<toolkit::Chip*> classChips;
    // A copy, because the form may stay open while a reload replaces m_classes. Chips and
    // submitted ids thus come from one and the same list.
    const QList<ClassModel> classes = m_classes;
    if (classes.isEmpty()) {
        auto* none = styledLabel(QStringLiteral("Belum ada rombel"), toolkit::TextStyle::BodySmall,
                                 QStringLiteral("noClassesText"));
        toolkit::setSecondaryText(none);
        classColumn->addWidget(none);
        // With no classes there is nothing to choose, so the button goes away and only the text
        // remains.
        all->hide();
    } else {
        auto* flowBox = new QWidget;
        auto* flow = new toolkit::FlowLayout(flowBox, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ClassModel& klass : classes) {
            auto* chip = new toolkit::Chip(klass.name);
            chip->setObjectName(QStringLiteral("classChip"));
            // The id travels with the chip, and the handlers read it from here; the name is only
            // for display and need not be unique.
            chip->setProperty("classId", klass.id);
            chip->setSelectedColor(material::kIndigo700);
            chip->setSelectedLabelColor(AppTheme::scheme().onPrimary);
            flow->addWidget(chip);
            classChips << chip;
        }
        classColumn->addWidget(flowBox);
    }
    // Draws the chips and the button from the set. The test for an empty chip list is needed
    // because zero chosen of zero chips would otherwise count as all of them. With three classes,
    // three chosen read "Batal" and two read "Semua".
    auto showClasses = [=] {
        for (toolkit::Chip* chip : classChips)
            chip->setSelected(chosen->contains(chip->property("classId").toString()));
        const bool every = !classChips.isEmpty() && chosen->size() == classChips.size();
        all->setText(every ? QStringLiteral("Batal") : QStringLiteral("Semua"));
    };
    for (toolkit::Chip* chip : classChips)
        connect(chip, &QAbstractButton::clicked, dialog, [=] {
            const QString id = chip->property("classId").toString();
            if (chosen->contains(id))
                chosen->remove(id);
            else
                chosen->insert(id);
            showClasses();
        });
    connect(all, &QAbstractButton::clicked, dialog, [=] {
        // One button for both directions: with one of three classes ticked, the first press adds
        // the other two and the next one clears the set. Inserting an id that is already there
        // changes nothing, so there is no need to test for it.
        if (chosen->size() == classChips.size())
            chosen->clear();
        else
            for (toolkit::Chip* chip : classChips)
                chosen->insert(chip->property("classId").toString());
        showClasses();
    });
    showClasses();
    dialog->addField(classBox, QStringLiteral("classRow"));

    // The book and its classes are written with the form open: a refusal is the notice over the
    // form as filled. A book stored before its classes were refused is not stored twice when the
    // form is confirmed again: the second press changes that book. A blank name closes the form
    // and writes nothing.
    AdminService service = m_admin;
    // Both values live outside the submit lambda because each press runs it afresh. Say a new book
    // is created as "b7" and its classes are refused: storedId is now "b7", so the next press
    // updates that book instead of creating another.
    auto storedId = std::make_shared<QString>(editing ? book->id : QString());
    auto written = std::make_shared<bool>(false);
    const bool closed = co_await showWritingDialog(this, dialog, [=]() mutable -> QCoro::Task<> {
        const QString nameText = name->text().trimmed();
        // Returning without an error counts as a finished write, which is why the form closes here
        // rather than staying open.
        if (nameText.isEmpty())
            co_return;
        const QString subjectText = subject->text().trimmed();
        const QString abbreviationText = abbreviation->text().trimmed();
        QStringList classIds;
        // Walking the class list instead of the set gives the ids a fixed order, since a QSet has
        // none, and limits them to classes the form actually offered.
        for (const ClassModel& klass : classes)
            if (chosen->contains(klass.id))
                classIds << klass.id;
        if (!storedId->isEmpty()) {
            // A blank subject is sent as JSON null, not as "", so that it clears the stored one.
            // The card then shows no subject line. On creation the same is reached by leaving the
            // optional unset.
            QJsonObject values{
                {QStringLiteral("name"), nameText},
                {QStringLiteral("subject"), subjectText.isEmpty() ? QJsonValue() : QJsonValue(subjectText)},
                {QStringLiteral("type"), *type},
                {QStringLiteral("abbreviation"), abbreviationText}};
            co_await service.updateBook(*storedId, values);
        } else {
            BookModel created;
            created.name = nameText;
            if (!subjectText.isEmpty())
                created.subject = subjectText;
            created.type = *type;
            created.abbreviation = abbreviationText;
            *storedId = co_await service.createBook(created);
        }
        // The notice belongs to the book's own write and comes before the classes are stored. The
        // flag keeps it to a single showing: a second press after refused classes does not
        // announce the book again.
        if (!*written && self)
            SnackBarHelper::success(self, editing ? QStringLiteral("Buku berhasil diperbarui")
                                                  : QStringLiteral("Buku berhasil ditambahkan"));
        *written = true;
        // When editing, the classes are sent even if none is left, as otherwise unticking the last
        // one would have no effect. A new book without classes has nothing to assign, so the call
        // is skipped.
        if (editing || !classIds.isEmpty())
            co_await service.syncBookClassAssignments(*storedId, classIds);
    });
    // `closed` alone is not enough. If the book was stored, its classes were refused and the user
    // then cancelled, the form reports false, yet the list has a new or changed book to show.
    if (self && (closed || *written))
        loads()->reload();
}

// The book is a parameter by value and so stays valid while the question is open. The write lambda
// may capture by reference, because this coroutine is suspended until writeFlow() has finished and
// its locals live on until then.
QCoro::Task<> ManageBooksScreen::_delete(BookModel book)
{
    QPointer<ManageBooksScreen> self(this);
    AdminService service = m_admin;
    const bool deleted =
        co_await writeFlow(this,
                           {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Buku"),
                                                               .message = QStringLiteral("Yakin ingin menghapus \"")
                                                                          + book.name + QStringLiteral("\"?"),
                                                               .confirmText = QStringLiteral("Hapus"),
                                                               .destructive = true},
                            .failurePrefix = QStringLiteral("Gagal hapus: ")},
                           [&]() -> QCoro::Task<> { co_await service.deleteBook(book.id); });
    if (!deleted)
        co_return;
    co_await _load();
    if (self)
        SnackBarHelper::success(this, QStringLiteral("Buku berhasil dihapus"));
}

QCoro::Task<> ManageBooksScreen::_deleteAll()
{
    QPointer<ManageBooksScreen> self(this);
    // With nothing to delete, the user gets a plain notice instead of a question about 0 books.
    if (m_books.isEmpty()) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada buku untuk dihapus"));
        co_return;
    }
    // Counted before the deletion, because the reload inside the write replaces m_books; read
    // afterwards, the size would no longer be the number the user agreed to.
    const qsizetype n = m_books.size();
    AdminService service = m_admin;
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Semua Buku"),
                                                           .message = QStringLiteral("Yakin ingin menghapus ")
                                                                      + QString::number(n) + QStringLiteral(" buku?"),
                                                           .confirmText = QStringLiteral("Hapus Semua"),
                                                           .destructive = true},
                        .success = QString::number(n) + QStringLiteral(" buku berhasil dihapus")},
                       [&]() -> QCoro::Task<> {
                           // C++ does not allow co_await inside a catch block, so the exception is
                           // only stored there and the list is read after the block has ended.
                           std::exception_ptr failure;
                           try {
                               co_await service.deleteAllBooks();
                           } catch (const std::exception&) {
                               failure = std::current_exception();
                           }
                           // If the screen has gone, there is neither a list to reload nor a place
                           // for a notice, so a stored failure is dropped as well.
                           if (!self)
                               co_return;
                           // The deletion stops at the first book it cannot delete; what went stays gone, so the
                           // list is read again either way, before the outcome is told.
                           co_await _load();
                           // Passes the refusal on to writeFlow(). Returning normally instead
                           // would make it report all the books as deleted.
                           if (failure)
                               std::rethrow_exception(failure);
                       });
}

QCoro::Task<> ManageBooksScreen::_downloadTemplate() { co_await downloadBookTemplateFor(this, m_excel); }

QCoro::Task<> ManageBooksScreen::_import()
{
    QPointer<ManageBooksScreen> self(this);
    // The flag is tested in addition to the disabled button, so that a call arriving by another
    // way while an import runs ends here too.
    if (m_importing)
        co_return;
    ExcelService excel = m_excel;
    // Flag and button change together. writeFlow() is given this function to mark the import as
    // running, so both need to be reset through it and not separately.
    const auto busy = [this](bool on) {
        m_importing = on;
        m_importAction->setEnabled(!on);
    };
    co_await writeFlow(this, {.busy = busy, .failurePrefix = QStringLiteral("Gagal import: ")}, [&]() -> QCoro::Task<> {
        const QList<QJsonObject> rows = co_await excel.importBooksFromFile();
        // Choosing and reading the file can take any length of time, so the screen is tested
        // before it is used, and again after each of the later waits.
        if (!self)
            co_return;
        // A file without usable rows ends with a notice; nothing is sent and the list is not read
        // again.
        if (rows.isEmpty()) {
            SnackBarHelper::info(this, QStringLiteral("Tidak ada data buku"));
        } else {
            const BookImportResult result = co_await excel.importBooks(rows);
            if (!self)
                co_return;
            // The list is read again before the outcome is told, so that the notice appears over
            // the imported books.
            co_await _load();
            if (!self)
                co_return;
            // Gives the imported count against the rows read, so a partial import shows: 18 of 20
            // means two rows did not become books.
            SnackBarHelper::success(this, QStringLiteral("Berhasil import ") + QString::number(result.imported)
                                              + QStringLiteral(" dari ") + QString::number(rows.size())
                                              + QStringLiteral(" buku"));
        }
    });
}
