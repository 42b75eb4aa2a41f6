/*
 * Lets a homeroom teacher pick one book and type the copy number each student of the class holds,
 * then saves the typed numbers together. _load() brings the class, its students and its books.
 * chooseBook() then reads the stored numbers of one book into m_numbers, which the row fields
 * write to and _save() reads back. The widgets are built once in the constructor, and render()
 * sets what shows and what is enabled from the members, so a change of state is followed by a call
 * to it. Saving needs a class, a chosen book and m_copiesReady, which chooseBook() sets only after
 * a successful read for the latest choice.
 */
#include "screens/wali_kelas/assign_books_screen.h"

#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/shared/inventory_flows.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

// Builds all widgets once; later calls only fill, show or hide them. The order matters: the frame
// comes first because actions and the body are added to it, and the save button must exist before
// the closing render(), which shows and enables it.
AssignBooksScreen::AssignBooksScreen(QWidget* parent) : toolkit::Scaffold(parent)
{
    setObjectName(QStringLiteral("assignBooksScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Distribusi Buku"), .refreshName = QString()});
    m_frame->addAction(toolkit::Icon("download"), QStringLiteral("Download Template Excel"),
                       QStringLiteral("templateButton"), [this] { toolkit::fireAndForget(_downloadTemplate()); });

    m_message = styledLabel(QString(), toolkit::TextStyle::BodyLarge, QStringLiteral("messageText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    toolkit::setSecondaryText(m_message);

    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    m_subjectChoice = new toolkit::DropDown(QStringLiteral("Filter Mapel"));
    m_subjectChoice->setObjectName(QStringLiteral("subjectFilter"));
    // Entry 0 is "Semua Mapel", so index 0 or below means no filter, and from 1 on the entry's
    // text is the subject itself.
    connect(m_subjectChoice, &toolkit::DropDown::activated, this, [this](int index) {
        chooseSubject(index <= 0 ? std::nullopt : std::optional<QString>(m_subjectChoice->currentText()));
    });
    column->addWidget(m_subjectChoice);
    m_bookChoice = new toolkit::DropDown(QStringLiteral("Pilih Buku"));
    m_bookChoice->setObjectName(QStringLiteral("bookChoice"));
    connect(m_bookChoice, &toolkit::DropDown::activated, this, [this](int) {
        const QString id = m_bookChoice->currentData().toString();
        if (!id.isEmpty())
            toolkit::fireAndForget(chooseBook(id));
    });
    column->addWidget(m_bookChoice);

    m_searchRow = new QWidget;
    auto* searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new SearchField(QStringLiteral("Ketik nama siswa..."), QStringLiteral("Hapus"));
    m_search->setObjectName(QStringLiteral("studentSearch"));
    m_search->setLabel(QStringLiteral("Cari Siswa"));
    // Each change of the search text rebuilds the rows. Numbers already typed survive this because
    // they live in m_numbers, not in the fields.
    connect(m_search, &toolkit::TextField::textChanged, this, [this] { renderRows(); });
    searchLayout->addWidget(m_search, 1);
    m_sort = new toolkit::IconButton(toolkit::Icon("sort_by_alpha"), QStringLiteral("Urut A-Z"));
    m_sort->setObjectName(QStringLiteral("sortButton"));
    connect(m_sort, &QAbstractButton::clicked, this, [this] {
        m_ascending = !m_ascending;
        m_sort->setToolTip(m_ascending ? QStringLiteral("Urut A-Z") : QStringLiteral("Urut Z-A"));
        m_sort->setStyleSheet(
            m_ascending ? QString()
                        : QStringLiteral("toolkit--IconButton { color: %1; }").arg(material::kBlue800.name()));
        renderRows();
    });
    searchLayout->addWidget(m_sort);
    column->addWidget(m_searchRow);

    auto* scroller = new QScrollArea;
    m_scroller = scroller;
    scroller->setObjectName(QStringLiteral("studentRows"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    m_rowsBox = new QWidget;
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 80);
    m_rows->setSpacing(6);
    // The stretch stays the last item of the layout: renderRows() inserts its cards from index 0
    // on, ahead of it, so a few rows sit at the top instead of spreading over the height.
    m_rows->addStretch(1);
    scroller->setWidget(m_rowsBox);
    column->addWidget(scroller, 1);
    m_noRows = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("noRowsText"));
    m_noRows->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(m_noRows);
    column->addWidget(m_noRows, 1);
    // Before a book is chosen neither the rows nor their empty text show: the choices stay at the
    // top and the free space stays below them.
    column->addStretch(0);
    m_page = new PageStates(m_content, m_message);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat data: "));

    m_saveButton =
        m_frame->addLabelledFloatingAction(toolkit::Icon("save"), QStringLiteral("Simpan Arsip"),
                                           QStringLiteral("saveButton"), [this] { toolkit::fireAndForget(_save()); });
    render();
}

AssignBooksScreen::~AssignBooksScreen() = default;

bool AssignBooksScreen::isLoading() const { return m_loads->isPending(); }

// ---- Loading -------------------------------------------------------------------------------------

namespace {

// The homeroom teacher's class with its students and books; no class when the user homerooms none.
struct ClassBooks {
    std::optional<ClassModel> klass;
    QList<StudentModel> students;
    QList<BookModel> books;
};

// Reads in sequence, since the students and books are asked for by the id of the class found
// first. The parameters are taken by value, so the coroutine works on its own copies while it is
// suspended. Without a class both lists stay empty.
QCoro::Task<ClassBooks> readClassBooks(WaliKelasService service, QString userId)
{
    ClassBooks read;
    read.klass = co_await service.getMyClass(userId);
    if (read.klass) {
        read.students = co_await service.getStudentsByClass(read.klass->id);
        read.books = co_await service.getBooks(read.klass->id);
    }
    co_return read;
}

} // namespace

QCoro::Task<> AssignBooksScreen::_load()
{
    const auto user = toolkit::read<AuthProvider>().user();
    if (!user)
        co_return;
    // An empty result ends the method here, before a member is touched, so the lists already held
    // stay as they are.
    auto read = co_await m_loads->read(readClassBooks(m_service, user->id));
    if (!read)
        co_return;
    if (read->klass) {
        m_classId = read->klass->id;
        m_students = std::move(read->students);
        m_books = std::move(read->books);
        m_numbers.clear();
    }
    fillBookChoice();
    render();
}

// The set drops duplicates but has no fixed order, hence the sort, which goes by character code:
// "IPA" comes before "fisika". Only the blank test trims; the subject is kept as stored because
// fillBookChoice() compares it with the book's own value for equality.
QStringList AssignBooksScreen::subjects() const
{
    QSet<QString> seen;
    for (const BookModel& b : m_books)
        if (b.subject && !b.subject->trimmed().isEmpty())
            seen.insert(*b.subject);
    QStringList list(seen.begin(), seen.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Refills both drop-downs from m_books, m_subject and m_bookId, so those members must be set
// before the call.
void AssignBooksScreen::fillBookChoice()
{
    const QStringList subjectList = subjects();
    m_subjectChoice->clear();
    m_subjectChoice->addItem(QStringLiteral("Semua Mapel"));
    for (const QString& s : subjectList)
        m_subjectChoice->addItem(s, s);
    // The added 1 skips "Semua Mapel": the subject at list position 2 is entry 3 of the drop-down.
    m_subjectChoice->setCurrentIndex(m_subject ? int(subjectList.indexOf(*m_subject)) + 1 : 0);
    m_subjectChoice->setVisible(!subjectList.isEmpty());
    m_bookChoice->clear();
    for (const BookModel& b : m_books) {
        // With a filter set, a book that has no subject is left out too, as an empty optional
        // never equals a filled one.
        if (m_subject && b.subject != m_subject)
            continue;
        m_bookChoice->addItem(b.subject ? b.name + QStringLiteral(" (") + *b.subject + QStringLiteral(")") : b.name,
                              b.id);
    }
    // Without a chosen book the index is -1, which leaves the drop-down with nothing selected.
    m_bookChoice->setCurrentIndex(m_bookId ? m_bookChoice->comboBox()->findData(*m_bookId) : -1);
}

// Changing the filter also drops the chosen book, since it may not belong to the new subject. With
// no book chosen render() hides the rows and the save button, so the user has to choose again.
void AssignBooksScreen::chooseSubject(const std::optional<QString>& subject)
{
    m_subject = subject;
    m_bookId.reset();
    m_copiesReady = false;
    ++m_bookSerial; // an answer for the book left behind no longer counts
    fillBookChoice();
    render();
}

// Reads the stored numbers of one book. Choices can overlap, so each takes a serial: if book A
// takes 5 and book B takes 6 before A's answer arrives, A finds 5 against 6 and stops without
// touching the numbers. The id is passed by value because it is still needed after the coroutine
// has been suspended.
QCoro::Task<> AssignBooksScreen::chooseBook(QString bookId)
{
    QPointer<AssignBooksScreen> self(this);
    const quint64 serial = ++m_bookSerial;
    m_bookId = bookId;
    m_copiesReady = false;
    m_bookChoice->setCurrentIndex(m_bookChoice->comboBox()->findData(bookId));
    // Drawn before the read starts, so that the save button is already disabled while the numbers
    // are on their way.
    render();
    if (!m_classId)
        co_return;
    // A local copy of the service lives in the coroutine's frame, so the call does not depend on
    // the screen still existing while it is awaited.
    WaliKelasService service = m_service;
    std::optional<QList<BookAssignmentModel>> copies;
    std::optional<QString> failure;
    try {
        copies = co_await service.getAssignments(*m_classId, bookId);
    } catch (const std::exception& e) {
        // Only the text is kept here. Showing it needs a living screen and a choice that is still
        // current, and both are tested after the try block.
        failure = failureText(e);
    }
    if (!self || serial != m_bookSerial)
        co_return;
    m_numbers.clear();
    if (copies) {
        // A copy stored without a number becomes an empty string, which reads the same as a
        // student who has no entry at all.
        for (const BookAssignmentModel& copy : *copies)
            m_numbers.insert(copy.studentId, copy.bookNumber.value_or(QString()));
        m_copiesReady = true;
    } else {
        // No numbers of another book may stay under this one: the rows are cleared and the save
        // stays off until the book is chosen again.
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat nomor buku: ") + *failure);
    }
    render();
}

// ---- Drawing -------------------------------------------------------------------------------------

void AssignBooksScreen::render()
{
    // Until a load has ended the page shows what the load cycle gives it (loading, a failure).
    const bool loaded = !m_loads->isPending() && m_page->state() != PageStates::State::Error;
    // The page is ready only with both a class and at least one book; the message text tells which
    // of the two is absent.
    const bool ready = loaded && m_classId && !m_books.isEmpty();
    if (loaded && !ready)
        m_message->setText(m_classId ? QStringLiteral("Belum ada buku. Hubungi admin.")
                                     : QStringLiteral("Anda belum ditugaskan ke kelas"));
    if (loaded)
        m_page->showContentOr(ready);
    const bool chosen = ready && m_bookId.has_value();
    m_searchRow->setVisible(chosen);
    m_scroller->setVisible(chosen);
    m_saveButton->setVisible(chosen);
    m_saveButton->setEnabled(chosen && m_copiesReady && !m_saving);
    m_saveButton->setText(m_saving ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Arsip"));
    // Comes after the visibility calls above because renderRows() has the last word: when no
    // student matches it hides the scroll area again and shows m_noRows in its place.
    if (chosen)
        renderRows();
    else
        m_noRows->hide();
}

// A student is shown when the search text occurs in the name, the NISN or the NIS, ignoring case.
// An empty search keeps everyone.
QStringList AssignBooksScreen::shownStudentIds() const
{
    const QString needle = m_search->text().toLower();
    QList<StudentModel> shown;
    for (const StudentModel& s : m_students) {
        if (!needle.isEmpty() && !s.fullName.toLower().contains(needle)
            && !s.nisn.value_or(QString()).toLower().contains(needle) && !s.nis.toLower().contains(needle))
            continue;
        shown << s;
    }
    // Descending order swaps the operands instead of negating the comparison, so equal names still
    // compare as equal, as the sort requires. Names that differ only in case keep their order from
    // m_students.
    std::stable_sort(shown.begin(), shown.end(), [this](const StudentModel& a, const StudentModel& b) {
        return m_ascending ? a.fullName.toLower() < b.fullName.toLower() : b.fullName.toLower() < a.fullName.toLower();
    });
    QStringList ids;
    for (const StudentModel& s : shown)
        ids << s.id;
    return ids;
}

// Throws the cards away and builds them anew from m_students and m_numbers. The map holds pointers
// into m_students, so they serve only within this call, while the list does not change.
void AssignBooksScreen::renderRows()
{
    clearLayoutAtOnce(m_rows, 1);
    QHash<QString, const StudentModel*> byId;
    for (const StudentModel& s : m_students)
        byId.insert(s.id, &s);
    const QStringList ids = shownStudentIds();
    int at = 0;
    for (const QString& id : ids) {
        // The look-up cannot miss: the ids come from the same m_students the map was filled from.
        const StudentModel& student = *byId.value(id);
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("studentRow"));
        card->setProperty("studentId", id);
        card->setMarginHorizontal(0);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(styledLabel(student.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("studentName")));
        // A student without a NISN shows the NIS under the same label.
        auto* nisn = styledLabel(QStringLiteral("NISN: ") + student.nisn.value_or(student.nis),
                                 toolkit::TextStyle::BodySmall, QStringLiteral("studentNisn"));
        toolkit::setSecondaryText(nisn);
        texts->addWidget(nisn);
        row->addLayout(texts, 1);
        auto* number = new QLineEdit(m_numbers.value(id));
        number->setObjectName(QStringLiteral("bookNumberField"));
        number->setPlaceholderText(QStringLiteral("No. Buku"));
        number->setFixedWidth(90);
        // textEdited fires for typing only, not for text set by code, so filling a field never
        // writes back. Each edit goes straight to the map, and the next rebuild or save finds it
        // there.
        connect(number, &QLineEdit::textEdited, this, [this, id](const QString& text) { m_numbers.insert(id, text); });
        row->addWidget(number);
        m_rows->insertWidget(at++, card);
    }
    if (ids.isEmpty()) {
        m_noRows->setText(m_search->text().isEmpty() ? QStringLiteral("Belum ada siswa di kelas ini")
                                                     : QStringLiteral("Tidak ada siswa dengan nama \"")
                                                           + m_search->text() + QStringLiteral("\""));
        m_noRows->show();
        m_scroller->hide();
    } else {
        m_noRows->hide();
        m_scroller->show();
    }
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> AssignBooksScreen::_save()
{
    // Repeats the conditions of the save button, because the method is public and can be called
    // without it. The m_saving test stops a second save while one runs.
    if (!m_bookId || !m_classId || !m_copiesReady || m_saving)
        co_return;
    // Every row counts, also the ones a search hides; blank numbers are not sent.
    QList<QJsonObject> rows;
    for (const StudentModel& s : m_students) {
        const QString number = m_numbers.value(s.id).trimmed();
        if (number.isEmpty())
            continue;
        rows << QJsonObject{{QStringLiteral("book_id"), *m_bookId},
                            {QStringLiteral("student_id"), s.id},
                            {QStringLiteral("class_id"), *m_classId},
                            {QStringLiteral("book_number"), number}};
    }
    WaliKelasService service = m_service;
    // The lambda refers to `rows` and `service` in this coroutine's frame, which stays alive
    // because the flow is awaited. The busy flag calls render(), which turns the button to
    // "Menyimpan..." and disables it.
    co_await writeFlow(
        this, {.busy = busyFlag(m_saving, [this] { render(); }), .success = QStringLiteral("Berhasil disimpan")},
        [&]() -> QCoro::Task<> { co_await service.saveAssignments(rows); });
}

QCoro::Task<> AssignBooksScreen::_downloadTemplate() { co_await downloadBookTemplateFor(this, m_excel); }
