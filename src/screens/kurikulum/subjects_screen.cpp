/*
 * Shows the list of subjects as cards and lets users with the right role add, edit, delete and
 * import them from a workbook. Loading fills m_subjects, and render() derives the header, the
 * count and the cards from it; changes are written through the service and followed by a reload
 * instead of patching the list. Each user action is a coroutine started from a button or the menu.
 * The screen may be closed while one is suspended, so several of them hold a QPointer and test it
 * before touching members again.
 */
#include "screens/kurikulum/subjects_screen.h"

#include "config/theme.h"
#include "providers/auth_provider.h"
#include "services/kurikulum_service.h"
#include "widgets/card_list.h"
#include "widgets/elided_label.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/initial_avatar.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/popup_menu.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {

// The roles whose members may change subjects; the database's write rule names the same two.
bool mayEditSubjects()
{
    // Answers no whenever the question can't be settled: no providers, no registered AuthProvider
    // or no signed-in user. The checks run in this order because read() is only reached once the
    // provider is known to be registered.
    toolkit::Providers* providers = toolkit::Providers::current();
    if (!providers || !providers->isRegistered<AuthProvider>())
        return false;
    const std::optional<UserModel>& user = providers->read<AuthProvider>().user();
    return user && (user->roles.contains(QStringLiteral("kurikulum")) || user->roles.contains(QStringLiteral("admin")));
}

toolkit::Button* iconButton(toolkit::Button::Kind kind, toolkit::Icon icon, const QString& text, const QString& name)
{
    auto* button = new toolkit::Button(kind, icon, text);
    button->setObjectName(name);
    return button;
}

} // namespace

// ---- Building ------------------------------------------------------------------------------------

KurikulumSubjectsScreen::KurikulumSubjectsScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<KurikulumService>(supabase::SupabaseClient::instance()))
    , m_canEdit(mayEditSubjects())
{
    setObjectName(QStringLiteral("kurikulumSubjectsScreen"));
    // The frame comes first because the actions, the cards and the load cycle are all obtained
    // from it. The role was read once in the initialiser list, before any button is built, so a
    // role that changes later doesn't affect an open screen.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Mata Pelajaran")});
    m_menuButton = m_frame->addAction(
        toolkit::Icon("more_vert"), QStringLiteral("Menu"), QStringLiteral("subjectMenuButton"),
        [this] { toolkit::fireAndForget(openMenu()); }, true);
    m_refreshButton = m_frame->refreshAction();

    if (m_canEdit)
        m_frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Mapel"),
                                   QStringLiteral("addSubjectButton"), [this] { toolkit::fireAndForget(_showForm()); });

    m_header = _buildHeader();
    m_header->hide(); // shown over the cards only
    // The list gets two callbacks, one that loads and one that draws. The header and the empty
    // view are made beforehand, since render() writes to m_header and m_countLabel.
    m_cards = m_frame->setCards(
        {.listName = QStringLiteral("subjectList"), .emptyView = _buildEmpty()}, [this] { return _load(); },
        [this] { render(); });
    m_frame->setCardsHeader(m_header);
    // m_loads is taken from the frame and used by _load() and by each reload after a change.
    m_loads = m_frame->loads();
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice);
}

KurikulumSubjectsScreen::~KurikulumSubjectsScreen() = default;

bool KurikulumSubjectsScreen::isLoading() const
{
    // Either source counts: a running read of the load cycle or a card list that is still in its
    // loading state.
    return m_loads->isLoading() || m_cards->state() == CardList::State::Loading;
}

QWidget* KurikulumSubjectsScreen::_buildEmpty()
{
    // The view for a list without subjects. Readers get only the template button; editors also get
    // the import and a way to the form. The stretches above and below keep the content in the
    // middle of the free height.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new IconView(toolkit::Icon("menu_book"), 72, material::kGrey500), 0, Qt::AlignHCenter);
    auto* text = styledLabel(QStringLiteral("Belum ada mata pelajaran"), toolkit::TextStyle::TitleMedium,
                             QStringLiteral("emptyText"));
    toolkit::setSecondaryText(text);
    column->addWidget(text, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* templateButton = iconButton(toolkit::Button::Kind::Outlined, toolkit::Icon("download"),
                                      QStringLiteral("Template"), QStringLiteral("emptyTemplateButton"));
    connect(templateButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_downloadTemplate()); });
    buttons->addWidget(templateButton);
    // The button exists for editors only, which is why setImporting() tests the pointer first. The
    // header has an import button of its own, and both are switched together.
    if (m_canEdit) {
        m_emptyImportButton = iconButton(toolkit::Button::Kind::Filled, toolkit::Icon("upload"),
                                         QStringLiteral("Import Excel"), QStringLiteral("emptyImportButton"));
        connect(m_emptyImportButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_importExcel()); });
        buttons->addWidget(m_emptyImportButton);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    if (m_canEdit) {
        auto* manual = new toolkit::TextButton(QStringLiteral("Tambah Manual"));
        manual->setObjectName(QStringLiteral("addManualButton"));
        connect(manual, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_showForm()); });
        column->addWidget(manual, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return empty;
}

// The number of subjects and the workbook buttons, with the divider under them.
QWidget* KurikulumSubjectsScreen::_buildHeader()
{
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("subjectHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(toolkit::Icon("menu_book"), 20, scheme.primary), 0, Qt::AlignVCenter);
    // Created without text; render() writes the count each time the list is drawn.
    m_countLabel = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("subjectCount"));
    QPalette palette = m_countLabel->palette();
    palette.setColor(QPalette::WindowText, scheme.primary);
    m_countLabel->setPalette(palette);
    row->addWidget(m_countLabel, 1);
    auto* templateButton = iconButton(toolkit::Button::Kind::Text, toolkit::Icon("download"),
                                      QStringLiteral("Template"), QStringLiteral("listTemplateButton"));
    connect(templateButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_downloadTemplate()); });
    row->addWidget(templateButton);
    if (m_canEdit) {
        m_listImportButton = iconButton(toolkit::Button::Kind::Text, toolkit::Icon("upload"), QStringLiteral("Import"),
                                        QStringLiteral("listImportButton"));
        connect(m_listImportButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_importExcel()); });
        row->addWidget(m_listImportButton);
    }
    column->addWidget(header);
    column->addWidget(new toolkit::Divider);
    return block;
}

// ---- Loading and drawing -------------------------------------------------------------------------

QCoro::Task<> KurikulumSubjectsScreen::_load()
{
    // When read() yields no value, m_subjects is left as it was and nothing is redrawn, so a
    // failed reload doesn't empty a list that is already on the screen.
    if (auto subjects = co_await m_loads->read(m_service->getSubjects())) {
        m_subjects = std::move(*subjects);
        render();
    }
}

void KurikulumSubjectsScreen::render()
{
    // With no subjects the header disappears, and with it the second set of workbook buttons,
    // which the empty view already offers.
    m_header->setVisible(!m_subjects.isEmpty());
    m_countLabel->setText(QString::number(m_subjects.size()) + QStringLiteral(" Mata Pelajaran"));
    // Cards are made from an index into m_subjects, so the count and the list have to be from the
    // same state. Call render() after every change of m_subjects.
    m_cards->setRecords(int(m_subjects.size()), [this](int i) { return subjectCard(m_subjects.at(i)); });
}

// The subject's initial in a circle, its name and code, and the edit and delete buttons for those
// who may change subjects. The initial is no icon, so the card is the screen's own.
QWidget* KurikulumSubjectsScreen::subjectCard(const SubjectModel& subject)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("subjectCard"));
    // The id and the name are also set as properties, so a card can be matched to its subject from
    // outside.
    card->setProperty("subjectId", subject.id);
    card->setProperty("subjectName", subject.name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 12, 16, 12);
    row->setSpacing(14);
    auto* avatar = new InitialAvatar(subject.name, 40);
    avatar->setObjectName(QStringLiteral("subjectAvatar"));
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Two lines at most, broken between words; a word longer than a line, and a longer name, end
    // in "…" (the whole name in the tooltip) instead of running off the card.
    auto* title = styledElidedLabel(subject.name, toolkit::TextStyle::TitleMedium, QStringLiteral("subjectName"), 2);
    title->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    // A subject without a code gets no second line, not even an empty one.
    if (subject.code) {
        auto* code = styledElidedLabel(*subject.code, toolkit::TextStyle::BodyMedium, QStringLiteral("subjectCode"));
        toolkit::setSecondaryText(code);
        texts->addWidget(code);
    }
    row->addLayout(texts, 1);

    if (m_canEdit) {
        auto* edit = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Edit"));
        edit->setObjectName(QStringLiteral("editSubjectButton"));
        // The handlers capture the subject by value. A reload replaces m_subjects, and a reference
        // into the old list would dangle.
        connect(edit, &QToolButton::clicked, this, [this, subject] { toolkit::fireAndForget(_showForm(subject)); });
        row->addWidget(edit, 0, Qt::AlignVCenter);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deleteSubjectButton"));
        toolkit::setTone(remove, toolkit::Tone::Danger);
        connect(remove, &QToolButton::clicked, this, [this, subject] { toolkit::fireAndForget(_delete(subject)); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }
    return card;
}

void KurikulumSubjectsScreen::setImporting(bool importing)
{
    // The flag is kept next to the disabled buttons because the menu entry isn't disabled:
    // _importExcel() tests the flag and so stops a second import from there.
    m_importing = importing;
    if (m_emptyImportButton)
        m_emptyImportButton->setEnabled(!importing);
    if (m_listImportButton)
        m_listImportButton->setEnabled(!importing);
}

// ---- Changes by the user -------------------------------------------------------------------------

QCoro::Task<> KurikulumSubjectsScreen::openMenu()
{
    // open() suspends until the menu is done, and the screen may be gone by then. Both the screen
    // and the menu, its child, are therefore watched by a QPointer.
    QPointer<KurikulumSubjectsScreen> self(this);
    auto* menu = new toolkit::PopupMenu(this);
    menu->setObjectName(QStringLiteral("subjectMenu"));
    menu->addItem(QStringLiteral("Download Template"), toolkit::Icon("download"));
    if (m_canEdit)
        menu->addItem(QStringLiteral("Import dari Excel"), toolkit::Icon("upload"));
    QPointer<toolkit::PopupMenu> guard(menu);
    // The result is compared with the positions in which the items were added: 0 is the template,
    // 1 the import. A new item placed above them would shift these numbers. Any other value does
    // nothing.
    const int chosen = co_await menu->open(m_menuButton);
    // The menu must be tested on its own, before the screen: if the screen was destroyed, its
    // child menu went with it.
    if (guard)
        guard->deleteLater();
    if (!self)
        co_return;
    if (chosen == 0)
        co_await _downloadTemplate();
    else if (chosen == 1 && m_canEdit)
        co_await _importExcel();
}

// One form serves both cases: with a subject it is filled in and updates that row, without one it
// creates a new row. The subject is taken by value, so it lives in the coroutine's frame for as
// long as the dialog is open.
QCoro::Task<> KurikulumSubjectsScreen::_showForm(std::optional<SubjectModel> subject)
{
    QPointer<KurikulumSubjectsScreen> self(this);
    const bool editing = subject.has_value();
    auto* dialog = new FormDialog(editing ? QStringLiteral("Edit Mapel") : QStringLiteral("Tambah Mapel"),
                                  QStringLiteral("Simpan"), QStringLiteral("subjectFormDialog"));
    auto* name = dialog->addField(new toolkit::TextField(QStringLiteral("Nama Mapel")), QStringLiteral("nameField"));
    auto* code =
        dialog->addField(new toolkit::TextField(QStringLiteral("Kode (opsional)")), QStringLiteral("codeField"));
    if (editing) {
        name->setText(subject->name);
        code->setText(subject->code.value_or(QString()));
    }
    // The subject is written with the form open: a refusal is the notice over the form as typed.
    // A blank name closes the form without a word and writes nothing.
    KurikulumService service = *m_service;
    // The lambda refers to the fields and the subject in this frame, which stays alive while the
    // dialog is awaited. The service is its own copy, so the write doesn't go through m_service,
    // which belongs to the screen.
    const bool written = co_await showWritingDialog(this, dialog, [&, service]() mutable -> QCoro::Task<> {
        const QString nameText = name->text().trimmed();
        const QString codeText = code->text().trimmed();
        if (nameText.isEmpty())
            co_return;
        if (editing) {
            // An emptied code is sent as JSON null and not as "", so removing the text clears the
            // value. With " MTK " typed the update carries "MTK", with only spaces it carries
            // null.
            co_await service.updateSubject(
                subject->id, QJsonObject{{QStringLiteral("name"), nameText},
                                         {QStringLiteral("code"), codeText.isEmpty() ? QJsonValue() : codeText}});
        } else {
            SubjectModel created;
            created.name = nameText;
            // The same rule for a new subject: a blank code stays unset, and subjectCard() then
            // leaves out its line.
            if (!codeText.isEmpty())
                created.code = codeText;
            co_await service.createSubject(created);
        }
    });
    // m_loads may only be used while the screen exists, and the dialog can end after it has
    // closed.
    if (written && self)
        m_loads->reload();
}

QCoro::Task<> KurikulumSubjectsScreen::_delete(SubjectModel subject)
{
    // The subject is a parameter by value because the card whose button started this may be
    // replaced during the wait. The message and the delete call both use that copy. The reload is
    // handed over as the follow-up step, so the list is read again instead of the card being
    // removed by hand.
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Mapel?"),
                                                           .message = subject.name + QStringLiteral(" akan dihapus."),
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .then = [this] { m_loads->reload(); }},
                       [&]() -> QCoro::Task<> { co_await m_service->deleteSubject(subject.id); });
}

QCoro::Task<> KurikulumSubjectsScreen::_importExcel()
{
    // Leaves at once when an import is already running; m_importing is set and cleared through the
    // busy callback below.
    if (m_importing)
        co_return;
    QPointer<KurikulumSubjectsScreen> self(this);
    // The service works on in this frame should the screen close meanwhile.
    ExcelService excel = m_excel;
    co_await writeFlow(this, {.busy = [this](bool on) { setImporting(on); }}, [&]() -> QCoro::Task<> {
        // No rows means there is nothing to import: the flow then ends without a message or a
        // reload. The screen is tested after each wait, before its members are used.
        const QList<QJsonObject> rows = co_await excel.importSubjectsFromFile();
        if (self && !rows.isEmpty()) {
            const SubjectImportResult result = co_await excel.importSubjects(rows);
            if (!self)
                co_return;
            // Rows the backend refused are named with their reason, never reported as a success.
            if (result.failed > 0)
                SnackBarHelper::warning(this, result.summary());
            else
                SnackBarHelper::success(this, result.summary());
            // Reloads after a partly failed import too, since the rows that were accepted should
            // appear in the list.
            m_loads->reload();
        }
    });
}

QCoro::Task<> KurikulumSubjectsScreen::_downloadTemplate()
{
    QPointer<KurikulumSubjectsScreen> self(this);
    ExcelService excel = m_excel;
    // The file is fetched and then opened, and the notice comes last, so an exception from either
    // step skips the success message. If the screen closes during the download, the file isn't
    // opened; if it closes during the opening, only the notice is dropped.
    co_await writeFlow(this, {}, [&]() -> QCoro::Task<> {
        const QString path = co_await excel.downloadSubjectTemplate();
        if (!self)
            co_return;
        co_await excel.openFile(path);
        if (self)
            SnackBarHelper::success(this, QStringLiteral("Template berhasil diunduh"));
    });
}
