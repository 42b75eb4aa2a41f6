/*
 * Shows the archive of decrees and the form that writes them, as two pages of which m_formShown
 * picks one. A load fills m_docs and the logo members, and render draws the list from them; saving
 * and deleting go to the service and then reload, without touching m_docs. _openForm fills the
 * form from a decree, a copy or the template, and _buildDocFromForm checks it and reads it back
 * for both saving and printing. m_editingId tells an update from a new decree. The order of the
 * member rows is held in both m_members and m_memberList, so the two must change together.
 */
#include "screens/admin/admin_sk_tpm_screen.h"

#include "helpers/log_categories.h"
#include "screens/admin/admin_sk_tpm_parts.h"
#include "widgets/write_flow.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "services/pdf_report_service.h"
#include "widgets/app_drawer.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/pdf_report_actions.h"
#include "widgets/record_card.h"
#include "widgets/reorderable_list.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/color_scheme.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// What the archive list shows, top to bottom.
enum class ArchiveRow { LogoWarning, Empty, Doc };

// One of the form's single-line fields, with its hint.
toolkit::TextField* formField(const QString& label, const QString& hint, const QString& name)
{
    auto* field = new toolkit::TextField(label);
    field->setObjectName(name);
    field->setHint(hint);
    return field;
}

QLabel* sectionHeading(const QString& text, const QString& name)
{
    QLabel* heading = styledLabel(text, toolkit::TextStyle::TitleMedium, name, AppTheme::primary());
    // Appended to the label's own sheet, as setting a new one alone would drop its colour and size
    // rules.
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral(" font-weight: bold;"));
    return heading;
}

// Two fields in one row, the second `secondStretch` times as wide as the first.
QHBoxLayout* fieldPair(QWidget* first, int firstStretch, QWidget* second, int secondStretch)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(first, firstStretch);
    row->addWidget(second, secondStretch);
    return row;
}

} // namespace

const QList<SkTpmMember>& AdminSkTpmScreen::memberTemplate()
{
    // Each row is the position in the team, the name or NIP, and the position at school. The
    // middle text is empty in all twelve, as it is typed by hand, and sections b, c and d leave
    // the school position open too. The list is built once and lives on, so returning a reference
    // to it is fine.
    static const QList<SkTpmMember> rows = {
        {QStringLiteral("Pengarah/Penasehat"), {}, QStringLiteral("Kasi Pendis Kemenag Kota")},
        {QStringLiteral("Pengarah/Penasehat"), {}, QStringLiteral("Pengawas Madrasah")},
        {QStringLiteral("Pengarah/Penasehat"), {}, QStringLiteral("Ketua Komite")},
        {QStringLiteral("Penanggung Jawab"), {}, QStringLiteral("Kepala Madrasah")},
        {QStringLiteral("Ketua"), {}, QStringLiteral("Waka Kurikulum")},
        {QStringLiteral("Sekretaris"), {}, QStringLiteral("Salah satu anggota komite")},
        {QStringLiteral("Bendahara"), {}, QStringLiteral("Bendahara Madrasah")},
        {QStringLiteral("Seksi a. Aspek Kedisiplinan Warga Madrasah"), {}, QStringLiteral("Waka Kesiswaan")},
        {QStringLiteral("Seksi b. Aspek Pengembangan Diri Guru"), {}, {}},
        {QStringLiteral("Seksi c. Aspek Persiapan Pelaksanaan dan Penilaian Proses Pembelajaran"), {}, {}},
        {QStringLiteral("Seksi d. Aspek Penggunaan Materi Pembelajaran"), {}, {}},
        {QStringLiteral("Seksi e. Aspek Perencanaan Pembiayaan"), {}, QStringLiteral("Operator BOS")},
    };
    return rows;
}

QString AdminSkTpmScreen::pdfFileName(const SkTpmDoc& doc)
{
    // A whole run of other characters becomes one underscore: number "12/SK.a" of 2026 gives
    // "sk_tpm_2026_12_SK_a.pdf". The number is copied first because replace changes the string it
    // is called on.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    return QStringLiteral("sk_tpm_") + QString::number(doc.tahun) + QLatin1Char('_')
           + QString(doc.nomor).replace(others, QStringLiteral("_")) + QStringLiteral(".pdf");
}

// ---- Building ------------------------------------------------------------------------------------

AdminSkTpmScreen::AdminSkTpmScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_pdf(std::make_shared<PdfReportService>())
{
    setObjectName(QStringLiteral("adminSkTpmScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("SK TPM"), .refreshName = QString()});

    auto* body = new QWidget;
    // The order of the two addWidget calls matters: renderMode picks the list as page 0 and the
    // form as page 1.
    m_pages = new QStackedLayout(body);
    m_list = new CardList(emptyArchive(), QStringLiteral("skTpmList"));
    m_pages->addWidget(m_list);
    m_pages->addWidget(buildForm());
    m_frame->setBody(body);
    // The cycle gets the read and the redraw as two callbacks; _loadAll in turn reads through
    // m_loads, so it can run only once this assignment is done.
    m_loads = m_frame->setLoads(
        m_list, [this] { return _loadAll(); }, [this] { render(); });
    m_loads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat arsip: "));
    m_loads->setLoadingHidesCards(true);
    m_list->setRefreshKey([this] { m_loads->reload(); });

    m_newButton = m_frame->addLabelledFloatingAction(toolkit::Icon("add"), QStringLiteral("SK Baru"),
                                                     QStringLiteral("newSkTpmButton"), [this] { _openForm(); });

    // Has to wait until here: renderMode uses the list, the form's scroll area, the save and print
    // buttons and m_newButton, all of which were created above.
    renderMode();
    m_list->showLoading();
}

// Defaulted here, where ScreenFrame is a complete type, which its owning pointer needs to delete
// it.
AdminSkTpmScreen::~AdminSkTpmScreen() = default;

// Creates the fields once and keeps them for every later use of the form. They hold no decree yet;
// _openForm fills them each time the form is shown.
QWidget* AdminSkTpmScreen::buildForm()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("skTpmForm"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    column->addWidget(sectionHeading(QStringLiteral("Data SK"), QStringLiteral("dataHeading")));
    m_nomor = formField(QStringLiteral("Nomor SK"), QStringLiteral("mis. 001"), QStringLiteral("nomorField"));
    column->addWidget(m_nomor);
    m_tahun = formField(QStringLiteral("Tahun"), QStringLiteral("mis. 2026"), QStringLiteral("tahunField"));
    // Lets only digits be typed, but an empty text or "0" still passes; _buildDocFromForm turns
    // those down. The input hint below merely asks an on-screen keyboard for digits.
    m_tahun->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_tahun));
    m_tahun->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_periode = formField(QStringLiteral("Periode"), QStringLiteral("mis. 2026/2027 - 2027/2028"),
                          QStringLiteral("periodeField"));
    column->addLayout(fieldPair(m_tahun, 1, m_periode, 2));
    m_tempat =
        formField(QStringLiteral("Tempat ditetapkan"), QStringLiteral("mis. Marunggi"), QStringLiteral("tempatField"));
    column->addWidget(m_tempat);
    m_tanggalDitetapkan =
        new DecreeDateField(QStringLiteral("Tanggal ditetapkan"), QStringLiteral("tanggalDitetapkan"));
    m_tanggalMusyawarah = new DecreeDateField(QStringLiteral("Tanggal musyawarah (butir Memperhatikan)"),
                                              QStringLiteral("tanggalMusyawarah"));
    // Both date fields share one handler; the captured field tells _pickDate which of them to
    // fill.
    for (DecreeDateField* field : {m_tanggalDitetapkan, m_tanggalMusyawarah}) {
        connect(field, &DecreeDateField::tapped, this, [this, field] { toolkit::fireAndForget(_pickDate(field)); });
        column->addWidget(field);
    }
    m_namaKepala = formField(QStringLiteral("Nama Kepala Madrasah"), {}, QStringLiteral("namaKepalaField"));
    m_nipKepala = formField(QStringLiteral("NIP Kepala (opsional)"), {}, QStringLiteral("nipKepalaField"));
    m_namaMadrasah =
        formField(QStringLiteral("Nama Madrasah"), QStringLiteral("mis. Madrasah Aliyah Swasta Lestara Wiramani"),
                  QStringLiteral("namaMadrasahField"));
    column->addWidget(m_namaKepala);
    column->addWidget(m_nipKepala);
    column->addWidget(m_namaMadrasah);
    m_namaSingkat = formField(QStringLiteral("Nama Singkat"), QStringLiteral("mis. MAS Lestara Wiramani"),
                              QStringLiteral("namaSingkatField"));
    m_namaPendek =
        formField(QStringLiteral("Singkatan"), QStringLiteral("mis. MAS LE"), QStringLiteral("namaPendekField"));
    column->addLayout(fieldPair(m_namaSingkat, 2, m_namaPendek, 1));

    column->addSpacing(8);
    column->addWidget(sectionHeading(QStringLiteral("Susunan Tim (Lampiran I)"), QStringLiteral("membersHeading")));
    QLabel* note =
        styledLabel(QStringLiteral("Kolom Nama/NIP diketik manual. Baris jabatan mengikuti template dan bisa diubah."),
                    toolkit::TextStyle::BodySmall, QStringLiteral("membersNote"), material::kGrey600);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* dragHint = new QHBoxLayout;
    dragHint->setSpacing(6);
    dragHint->addWidget(new IconView(toolkit::Icon("drag_indicator"), 18, material::kGrey600));
    QLabel* hint = styledLabel(QStringLiteral("Tahan ikon gagang lalu geser untuk mengubah urutan."),
                               toolkit::TextStyle::BodySmall, QStringLiteral("dragHint"), material::kGrey600);
    hint->setWordWrap(true);
    dragHint->addWidget(hint, 1);
    column->addLayout(dragHint);

    m_memberList = new ReorderableList;
    m_memberList->setObjectName(QStringLiteral("memberList"));
    // Repeats the move in m_members, because saving reads the rows in that order. Moving 0 to 2
    // turns A, B, C into B, C, A, after which the badges are numbered 1 to 3 again.
    connect(m_memberList, &ReorderableList::rowMoved, this, [this](int from, int to) {
        m_members.move(from, to);
        renumberMembers();
    });
    column->addWidget(m_memberList);

    auto* add =
        new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("add"), QStringLiteral("Tambah baris"));
    add->setObjectName(QStringLiteral("addMemberButton"));
    // The size is read at the click, so the new row goes behind the last one at that moment.
    connect(add, &QPushButton::clicked, this, [this] { addMember(int(m_members.size())); });
    column->addWidget(add);

    column->addSpacing(8);
    // Created without a text: renderButtons writes it, as it depends on whether a save is running
    // and whether a decree is being edited. The print button below works the same way.
    m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("save"), QString());
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    column->addWidget(m_saveButton);
    m_printButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("picture_as_pdf"), QString());
    m_printButton->setObjectName(QStringLiteral("printButton"));
    connect(m_printButton, &QPushButton::clicked, this, [this] { _printCurrentForm(); });
    column->addWidget(m_printButton);
    column->addStretch(1);

    m_formScroll = new QScrollArea;
    m_formScroll->setObjectName(QStringLiteral("skTpmFormScroll"));
    m_formScroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so with the horizontal bar off the long notes
    // wrap instead of running out of sight.
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setWidget(content);
    return m_formScroll;
}

// Drawn by render while m_logoPath is empty. The button only opens the settings page; the card
// goes once a later load brings a logo path.
QWidget* AdminSkTpmScreen::logoWarningCard()
{
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("kemenagLogoWarning"));
    card->setTintColor(scheme.errorContainer);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(28, 12, 20, 12);
    row->setSpacing(12);
    row->addWidget(new IconView(toolkit::Icon("warning"), 24, scheme.onErrorContainer), 0, Qt::AlignVCenter);
    QLabel* text = styledLabel(QStringLiteral("Logo Kemenag belum di-upload. Upload sekali agar kop SK tampil."),
                               toolkit::TextStyle::BodyMedium, QStringLiteral("warningText"), scheme.onErrorContainer);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* upload = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Upload"));
    upload->setObjectName(QStringLiteral("uploadLogoButton"));
    connect(upload, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at the click and may be absent, in which case the button does
        // nothing.
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pushNamed(AppRoutes::adminSettings);
    });
    row->addWidget(upload, 0, Qt::AlignVCenter);
    return card;
}

// Builds a new widget on each call, since it serves in two places: as the list's own empty page,
// handed over in the constructor, and as a row under the logo warning.
QWidget* AdminSkTpmScreen::emptyArchive()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("emptyArchive"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(16, 48, 16, 24);
    column->setSpacing(12);
    column->addWidget(new IconView(toolkit::Icon("description"), 72, material::kGrey400), 0, Qt::AlignHCenter);
    column->addWidget(styledLabel(QStringLiteral("Belum ada arsip SK"), toolkit::TextStyle::BodyLarge,
                                  QStringLiteral("emptyText"), material::kGrey600),
                      0, Qt::AlignHCenter);
    auto* create =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("add"), QStringLiteral("Buat SK TPM"));
    create->setObjectName(QStringLiteral("createSkTpmButton"));
    connect(create, &QPushButton::clicked, this, [this] { _openForm(); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    return view;
}

// The callbacks hold their own copy of the decree, not an index into m_docs, so they still act on
// the decree the card shows after a reload has replaced the list.
QWidget* AdminSkTpmScreen::docCard(const SkTpmDoc& doc)
{
    auto* badge = new QWidget;
    badge->setFixedSize(40, 40);
    // The colour is written with its alpha (40 of 255), which a plain name() would leave out. The
    // radius of 20 is half the badge's 40.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                             .arg(material::withAlpha(material::kGreen500, 40).name(QColor::HexArgb)));
    auto* centre = new QHBoxLayout(badge);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new IconView(toolkit::Icon("check"), 22, material::kGreen700), 0, Qt::AlignCenter);

    // One action for both the tap on the card and the menu's "Cetak PDF".
    const auto print = [this, doc] { toolkit::fireAndForget(_printDoc(doc)); };
    return makeRecordCard({
        .name = QStringLiteral("skTpmCard"),
        .properties = {{"docId", doc.id}},
        .leading = badge,
        .title = QStringLiteral("SK Nomor ") + doc.nomor + QStringLiteral(" Tahun ") + QString::number(doc.tahun),
        .titleName = QStringLiteral("skTpmTitle"),
        .wrapTitle = true,
        .subtitle = QStringLiteral("Periode ") + doc.periode + QLatin1Char('\n') + doc.tempat + QStringLiteral(", ")
                    + DecreeDateField::dateText(doc.tanggalDitetapkan),
        .subtitleName = QStringLiteral("skTpmSubtitle"),
        .wrapSubtitle = true,
        .actions = {RecordAction::menuOf(
            QStringLiteral("skTpmMenuButton"), QStringLiteral("skTpmMenu"),
            {{QStringLiteral("Cetak PDF"), toolkit::Icon("picture_as_pdf"), print},
             {QStringLiteral("Edit"), toolkit::Icon("edit"), [this, doc] { _openForm(doc); }},
             {QStringLiteral("Salin periode"), toolkit::Icon("content_copy"),
              [this, doc] { _openForm(std::nullopt, SkTpmService::copyAsNew(doc)); }},
             RecordMenuItem::remove([this, doc] { toolkit::fireAndForget(_delete(doc)); })})},
        .onTap = print,
    });
}

// ---- Loading and drawing -------------------------------------------------------------------------

namespace {

// Gathers the result of one read, so the screen takes over decrees and logo in one go and not
// piece by piece while the read is still waiting.
struct Archive {
    QList<SkTpmDoc> docs;
    std::optional<QString> logoPath;
    std::optional<QByteArray> logoBytes;
};

// The decrees, then the ministry logo's path and bytes; the logo's failures only leave it out.
QCoro::Task<Archive> readArchive(SkTpmService service, AdminService admin, StorageService storage)
{
    // The services come in by value, so the coroutine owns its copies and does not depend on the
    // screen staying open.
    Archive archive;
    // Stands outside the try on purpose: without the decrees there is nothing to show, so this
    // failure travels on to the caller.
    archive.docs = co_await service.getDocs();
    try {
        // The path is stored before the download. If only the download fails, the path stays set
        // and the bytes stay empty: no upload warning appears, and printing goes on without logo
        // bytes.
        archive.logoPath = co_await admin.getKemenagLogoUrl();
        if (archive.logoPath)
            archive.logoBytes = co_await storage.download(QStringLiteral("logos"), *archive.logoPath);
    } catch (const std::exception& e) {
        qCDebug(lcData) << "[SkTpm] logo not read:" << e.what();
    }
    co_return archive;
}

} // namespace

QCoro::Task<> AdminSkTpmScreen::_loadAll()
{
    // The screen can be closed while the read is waiting. The pointer turns null then, and it has
    // to be checked before any member is touched.
    QPointer<AdminSkTpmScreen> self(this);
    std::optional<Archive> archive = co_await m_loads->read(readArchive(m_service, m_admin, m_storage));
    // Without a result the members stay as they are, so the archive already shown is kept.
    if (!self || !archive)
        co_return;
    m_docs = std::move(archive->docs);
    m_logoPath = std::move(archive->logoPath);
    m_logoBytes = std::move(archive->logoBytes);
    render();
}

// Lays out the rows from m_logoPath and m_docs alone, so it can run again at any time. Whoever
// replaces m_docs must call it, because the row builder looks decrees up by index.
void AdminSkTpmScreen::render()
{
    QList<ArchiveRow> rows;
    if (!m_logoPath)
        rows << ArchiveRow::LogoWarning;
    if (m_docs.isEmpty())
        rows << ArchiveRow::Empty;
    // Number of rows ahead of the first decree. Without a logo and with two decrees the rows are
    // LogoWarning, Doc, Doc and this is 1, so row 2 shows m_docs.at(1).
    const qsizetype firstDoc = rows.size();
    for (qsizetype i = 0; i < m_docs.size(); ++i)
        rows << ArchiveRow::Doc;
    // With a logo and no decree the list is empty and shows its own empty page; otherwise the
    // empty page is a row under the warning, as both scroll (and pull) together.
    if (rows == QList<ArchiveRow>{ArchiveRow::Empty})
        rows.clear();
    // rows and firstDoc are captured by value because the builder is kept by the list and outlives
    // this call; m_docs is read through the screen when a card is built.
    m_list->setRecords(int(rows.size()), [this, rows, firstDoc](int i) -> QWidget* {
        switch (rows.at(i)) {
        case ArchiveRow::LogoWarning:
            return logoWarningCard();
        case ArchiveRow::Empty:
            return emptyArchive();
        case ArchiveRow::Doc:
            break;
        }
        return docCard(m_docs.at(i - firstDoc));
    });
}

// Brings title, drawer, leading button, page and scroll target in line with m_formShown. Change
// the flag first, then call this; setting the flag alone shows nothing.
void AdminSkTpmScreen::renderMode()
{
    m_frame->bar()->setTitle(m_formShown ? QStringLiteral("Form SK TPM") : QStringLiteral("SK TPM"));
    // The form gives up the drawer so that the leading button can be the way back. On the archive
    // a drawer is made only when there is none, so repeated calls do not build a second one.
    if (m_formShown) {
        setDrawer(nullptr);
        m_frame->bar()->setLeading(toolkit::AppBar::Leading::Back);
    } else if (!drawer()) {
        setDrawer(new AppDrawer);
        m_frame->bar()->setLeading(toolkit::AppBar::Leading::Automatic);
    }
    m_newButton->setVisible(!m_formShown);
    m_pages->setCurrentIndex(m_formShown ? 1 : 0);
    // The two pages scroll in different areas, so the scaffold has to be told which one is in
    // view.
    setScrollTarget(m_formShown ? static_cast<QAbstractScrollArea*>(m_formScroll) : m_list->scrollArea());
    renderButtons();
}

// Called when the mode changes and when a save or print starts or ends. A running save wins over
// the other labels; otherwise m_editingId picks "Simpan Perubahan" for a stored decree and "Simpan
// Arsip" for a new one.
void AdminSkTpmScreen::renderButtons()
{
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving      ? QStringLiteral("Menyimpan...")
                          : m_editingId ? QStringLiteral("Simpan Perubahan")
                                        : QStringLiteral("Simpan Arsip"));
    m_printButton->setEnabled(!m_printing);
    m_printButton->setText(m_printing ? QStringLiteral("Membuat PDF...") : QStringLiteral("Cetak PDF (Pratinjau)"));
}

// Index 0 gets badge 1. To be called after every insert, move or removal, since a row cannot tell
// that its position has changed.
void AdminSkTpmScreen::renumberMembers()
{
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_members[i]->setNumber(int(i) + 1);
}

// ---- Changes by the user -------------------------------------------------------------------------

bool AdminSkTpmScreen::handleBack()
{
    // True means the back step was used up by closing the form, false leaves it to the caller.
    // Nothing is saved on this way out.
    if (!m_formShown)
        return false;
    _closeForm();
    return true;
}

// Three ways in: an existing decree fills everything; a copy brings the year, the place, the names
// and the members but leaves number, period and both dates blank; with neither, the defaults, the
// current year and the member template are used. If both are given, the existing decree wins.
void AdminSkTpmScreen::_openForm(const std::optional<SkTpmDoc>& existing, const std::optional<SkTpmDoc>& copyFrom)
{
    // The rows of the last use are taken out of the list and of m_members alike; otherwise the new
    // indexes would not match between the two.
    while (m_memberList->count() > 0)
        m_memberList->removeRow(0);
    m_members.clear();

    const SkTpmDoc defaults;
    // Refers to one of three objects without copying, so defaults has to be declared before it and
    // live as long.
    const SkTpmDoc& source = existing ? *existing : copyFrom ? *copyFrom : defaults;
    m_nomor->setText(existing ? existing->nomor : QString());
    m_periode->setText(existing ? existing->periode : QString());
    m_tahun->setText(
        QString::number(existing || copyFrom ? source.tahun : platform::Services::clock().currentDate().year()));
    m_tempat->setText(source.tempat);
    m_namaKepala->setText(source.namaKepala);
    m_nipKepala->setText(source.nipKepala);
    m_namaMadrasah->setText(source.namaMadrasah);
    m_namaSingkat->setText(source.namaSingkat);
    m_namaPendek->setText(source.namaPendek);
    m_tanggalDitetapkan->setDate(existing ? existing->tanggalDitetapkan : std::nullopt);
    m_tanggalMusyawarah->setDate(existing ? existing->tanggalMusyawarah : std::nullopt);

    // A decree or copy without members opens without rows; the template is only for a blank form.
    // Inserting at the current size keeps the order of the source.
    for (const SkTpmMember& member : existing || copyFrom ? source.members : memberTemplate())
        addMember(int(m_members.size()), member);

    // Stays empty for a copy, so saving it creates a new decree and leaves the one copied from
    // alone. It must be set before renderMode, which labels the save button by it.
    m_editingId = existing ? std::optional<QString>(existing->id) : std::nullopt;
    m_formShown = true;
    m_formScroll->verticalScrollBar()->setValue(0);
    renderMode();
}

void AdminSkTpmScreen::_closeForm()
{
    // Forgetting the id along with the page keeps a later form from being taken for an edit of
    // this decree.
    m_formShown = false;
    m_editingId.reset();
    renderMode();
}

// Checks in steps and stops at the first that fails, showing its message and returning nothing, so
// the user sees one message at a time. forPrint waives only the date of the decree.
std::optional<SkTpmDoc> AdminSkTpmScreen::_buildDocFromForm(bool forPrint)
{
    SkTpmDoc doc;
    doc.nomor = m_nomor->text().trimmed();
    doc.periode = m_periode->text().trimmed();
    doc.namaKepala = m_namaKepala->text().trimmed();
    bool isNumber = false;
    // "2026" gives 2026. An empty text, or one too large for an int such as "99999999999", fails
    // to convert and becomes 0, which the check below refuses just like a typed 0.
    const int year = m_tahun->text().trimmed().toInt(&isNumber);
    doc.tahun = isNumber ? year : 0;
    if (doc.nomor.isEmpty() || doc.periode.isEmpty() || doc.namaKepala.isEmpty() || doc.tahun <= 0) {
        SnackBarHelper::error(this, QStringLiteral("Lengkapi Nomor, Tahun, Periode, dan Nama Kepala"));
        return std::nullopt;
    }
    doc.namaMadrasah = m_namaMadrasah->text().trimmed();
    doc.namaSingkat = m_namaSingkat->text().trimmed();
    doc.namaPendek = m_namaPendek->text().trimmed();
    if (doc.namaMadrasah.isEmpty() || doc.namaSingkat.isEmpty() || doc.namaPendek.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Lengkapi Nama Madrasah, Nama Singkat, dan Singkatan"));
        return std::nullopt;
    }
    // A preview may go without the date, but a stored decree may not. The date of the deliberation
    // is optional in both cases.
    if (!forPrint && !m_tanggalDitetapkan->date()) {
        SnackBarHelper::error(this, QStringLiteral("Isi tanggal ditetapkan"));
        return std::nullopt;
    }
    // Starts from an empty list so that just the form's rows count, in the order of m_members. A
    // row is kept by its position in the team: when that is blank the row is left out, whatever
    // its other fields hold.
    doc.members.clear();
    for (const MemberForm* row : m_members) {
        const SkTpmMember member = row->toMember();
        if (!member.jabatan.isEmpty())
            doc.members << member;
    }
    if (doc.members.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Isi minimal 1 baris anggota tim"));
        return std::nullopt;
    }
    // Empty for a new decree or a copy; otherwise the id of the decree being edited.
    doc.id = m_editingId.value_or(QString());
    doc.nipKepala = m_nipKepala->text().trimmed();
    doc.tempat = m_tempat->text().trimmed();
    // A blank place is not an error: it falls back to the default one.
    if (doc.tempat.isEmpty())
        doc.tempat = SkTpmDoc::kDefaultTempat;
    doc.tanggalDitetapkan = m_tanggalDitetapkan->date();
    doc.tanggalMusyawarah = m_tanggalMusyawarah->date();
    return doc;
}

QCoro::Task<> AdminSkTpmScreen::_save()
{
    QPointer<AdminSkTpmScreen> self(this);
    const std::optional<SkTpmDoc> doc = _buildDocFromForm(false);
    if (!doc)
        co_return;
    // Taken before the write, because the user can leave the form meanwhile and _closeForm resets
    // m_editingId. The same value later picks the message, so it always fits the call that was
    // made.
    const std::optional<QString> editing = m_editingId;
    // A copy of its own, so the call does not reach into the screen while it waits. The lambda may
    // refer to these locals, since this coroutine awaits writeFlow and keeps them alive.
    SkTpmService service = m_service;
    co_await writeFlow(
        this,
        {.busy = busyFlag(m_saving, [this] { renderButtons(); }), .failurePrefix = QStringLiteral("Gagal menyimpan: ")},
        [&]() -> QCoro::Task<> {
            if (editing)
                co_await service.updateDoc(*editing, *doc);
            else
                co_await service.createDoc(*doc);
            // The write may finish after the screen is gone; then message, closing and reload are
            // all skipped.
            if (self) {
                SnackBarHelper::success(this, editing ? QStringLiteral("Arsip SK diperbarui")
                                                      : QStringLiteral("Arsip SK tersimpan"));
                _closeForm();
                m_loads->reload();
            }
        });
}

// Takes the decree by value, as the card that started it may be rebuilt while the question is
// open. Nothing here edits m_docs: the reload is what makes the card disappear.
QCoro::Task<> AdminSkTpmScreen::_delete(SkTpmDoc doc)
{
    SkTpmService service = m_service;
    co_await writeFlow(
        this,
        {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Arsip"),
                                            .message = QStringLiteral("Hapus SK Nomor ") + doc.nomor
                                                       + QStringLiteral(" Tahun ") + QString::number(doc.tahun)
                                                       + QStringLiteral(" (") + doc.periode + QStringLiteral(")?"),
                                            .confirmText = QStringLiteral("Hapus"),
                                            .destructive = true},
         .failurePrefix = QStringLiteral("Gagal menghapus: "),
         .success = QStringLiteral("Arsip dihapus"),
         .then = [this] { m_loads->reload(); }},
        [&]() -> QCoro::Task<> { co_await service.deleteDoc(doc.id); });
}

QCoro::Task<> AdminSkTpmScreen::_printDoc(SkTpmDoc doc)
{
    QPointer<AdminSkTpmScreen> self(this);
    // Shares ownership of the PDF service, so it lives until the document is done even if the
    // screen is closed first.
    const std::shared_ptr<PdfReportService> pdf = m_pdf;
    co_await writeFlow(this,
                       {.busy = busyFlag(m_printing, [this] { renderButtons(); }),
                        .failurePrefix = QStringLiteral("Gagal membuat PDF: ")},
                       [&]() -> QCoro::Task<> {
                           // Passes the logo as last loaded; it is empty when none was uploaded or
                           // its download failed.
                           const QByteArray bytes = co_await pdf->generateSkTpmPdf(doc, m_logoBytes);
                           // The options are shown on this screen, so the finished bytes are
                           // dropped when it no longer exists.
                           if (self)
                               co_await PdfReportActions::showPdfOptions(this, bytes, pdfFileName(doc));
                       });
}

// Prints what is typed at the moment without storing it, so an unsaved decree can be looked at
// first. When a check fails, _buildDocFromForm has already shown why.
void AdminSkTpmScreen::_printCurrentForm()
{
    if (const std::optional<SkTpmDoc> doc = _buildDocFromForm(true))
        toolkit::fireAndForget(_printDoc(*doc));
}

// Looks the row up at the click, because its index changes as rows move. The row with badge 3 is
// at index 2, so the new one goes in at index 3 and gets badge 4.
void AdminSkTpmScreen::_insertMemberBelow(MemberForm* row)
{
    const int at = int(m_members.indexOf(row));
    if (at >= 0)
        addMember(at + 1);
}

// The index runs from 0 to the number of rows, the latter meaning the end. The signals carry the
// row itself and not its index, which would be out of date after the next move or removal.
void AdminSkTpmScreen::addMember(int index, const SkTpmMember& member)
{
    auto* row = new MemberForm(member);
    connect(row, &MemberForm::removeRequested, this, [this, row] { removeMember(row); });
    connect(row, &MemberForm::insertBelowRequested, this, [this, row] { _insertMemberBelow(row); });
    m_members.insert(index, row);
    m_memberList->insertRow(index, row, row->handle());
    renumberMembers();
}

// One index serves both lists, which works because they hold the same order. A request for a row
// no longer in m_members finds -1 and changes nothing.
void AdminSkTpmScreen::removeMember(MemberForm* row)
{
    const int at = int(m_members.indexOf(row));
    if (at < 0)
        return;
    m_members.removeAt(at);
    m_memberList->removeRow(at);
    renumberMembers();
}

QCoro::Task<> AdminSkTpmScreen::_pickDate(DecreeDateField* field)
{
    // Guards the field to be written, as it may be destroyed while the picker is open.
    QPointer<DecreeDateField> guard(field);
    // Opens on the field's date, or on today when it has none. Cancelling returns nothing, and the
    // field then keeps what it had.
    const std::optional<QDate> picked = co_await toolkit::showDatePicker(
        this, {.initialDate = field->date().value_or(platform::Services::clock().currentDate()),
               .firstDate = QDate(2000, 1, 1),
               .lastDate = QDate(2100, 1, 1)});
    if (picked && guard)
        guard->setDate(*picked);
}
