/*
 * Loads the homeroom class and its records, draws them as cards under two tabs, and lets the
 * teacher add, view and delete them. A load fills m_records; render() copies them sorted into
 * m_shown and gives the card list a builder and a filter that both work by index into that copy.
 * Tab, search and order changes only call render() again, without reading from the server. A
 * successful add or delete asks for a reload instead of editing m_records in place. User actions
 * run as coroutines that can outlast the screen, so they hold guarded pointers or their own copies
 * of the services.
 */
#include "screens/wali_kelas/student_records_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "providers/auth_provider.h"
#include "screens/shared/widgets/permission_cards.h"
#include "widgets/card_list.h"
#include "widgets/form_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/record_card.h"
#include "widgets/search_field.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_area.h"
#include "toolkit/widgets/text_field.h"

#include <QBuffer>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

const QString kBucket = QStringLiteral("misconduct");

// What each tab lists and how it names itself.
struct RecordKind {
    QString type;
    QString label;
    QString emptyText;
};
const RecordKind kKinds[] = {
    {QStringLiteral("prestasi"), QStringLiteral("Prestasi"), QStringLiteral("Belum ada prestasi")},
    {QStringLiteral("pelanggaran"), QStringLiteral("Pelanggaran"), QStringLiteral("Belum ada pelanggaran")},
};
// Any type other than "pelanggaran" counts as an achievement, so an unknown value gets the first
// entry and not an error.
const RecordKind& kindOf(const QString& type) { return type == kKinds[1].type ? kKinds[1] : kKinds[0]; }

// A photo's object path under "misconduct/" in the bucket; none for a reference outside it.
std::optional<QString> photoPath(const StorageService& storage, const std::optional<QString>& imageUrl)
{
    if (!imageUrl || imageUrl->isEmpty())
        return std::nullopt;
    const std::optional<QString> path = storage.objectPath(kBucket, *imageUrl);
    // The prefix alone would not do: "misconduct/../other.jpg" starts correctly but leaves the
    // folder, so a path with ".." gives none as well.
    if (!path || !path->startsWith(QStringLiteral("misconduct/")) || path->contains(QStringLiteral("..")))
        return std::nullopt;
    return path;
}

// The class (looked up once) and its records.
struct RecordsPage {
    bool signedIn = false;
    std::optional<QString> classId;
    QList<StudentRecordModel> records;
};

// Works on its own copy of the service and never touches the screen, so it can finish after the
// screen has closed. The result tells three cases apart: nobody signed in, signed in without a
// class, and a class with its records.
QCoro::Task<RecordsPage> readRecordsPage(WaliKelasService service, std::optional<QString> knownClass)
{
    RecordsPage page;
    page.classId = knownClass;
    // A class found by an earlier load is passed back in, which skips both the sign-in check and
    // the class lookup on a reload.
    if (!knownClass) {
        const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
        if (!user)
            co_return page;
        const std::optional<ClassModel> klass = co_await service.getMyClass(user->id);
        if (klass)
            page.classId = klass->id;
    }
    page.signedIn = true;
    // Without a class the records stay empty while signedIn is true, which _load() reads as "no
    // class assigned".
    if (page.classId)
        page.records = co_await service.getStudentRecords(*page.classId);
    co_return page;
}

// The photo held by the add form: the button, the drop button and a preview that fills the
// column's width at 120 high, cropped, corners rounded at 8.
class PhotoPreview : public QWidget {
public:
    // Empty or undecodable bytes give a null image and hide the preview, so clearing the photo
    // needs no method of its own.
    void setImage(const QByteArray& bytes)
    {
        m_image = QImage::fromData(bytes);
        setVisible(!m_image.isNull());
        update();
    }
    QSize sizeHint() const override { return QSize(200, 120); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 8, 8);
        painter.setClipPath(clip);
        // Scaling by expanding covers the whole area and lets one side overflow. In a 400 by 120
        // preview a 1024 by 768 photo becomes 400 by 300 and is drawn at y = (120 - 300) / 2 =
        // -90, which cuts 90 pixels off the top and the bottom.
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    }

private:
    QImage m_image;
};

} // namespace

// ---- Building -----------------------------------------------------------------------------------

StudentRecordsScreen::StudentRecordsScreen(QWidget* parent)
    : ListScreen({.objectName = QStringLiteral("studentRecordsScreen"),
                  .title = QStringLiteral("Prestasi & Pelanggaran"),
                  .listName = QStringLiteral("recordList"),
                  .emptyView = centredListText(QStringLiteral("emptyText"), false),
                  .refreshKey = true},
                 parent)
    , m_service(supabase::SupabaseClient::instance())
    , m_storage(supabase::SupabaseClient::instance())
{
    loads()->setErrorPrefix(QStringLiteral("Gagal memuat: "));
    // The empty view is created inside the base class initializer, before this class has members
    // to hold it, so its label is fetched by name for render() to change its text.
    m_emptyText = findChild<QLabel*>(QStringLiteral("emptyText"));
    m_noMatchText = centredListText(QStringLiteral("noMatchText"), true);
    cards()->setNoMatchView(m_noMatchText);

    m_tabs = new toolkit::TabBar({kKinds[0].label, kKinds[1].label});
    m_tabs->setObjectName(QStringLiteral("recordTabs"));
    m_tabs->setTabIcon(0, toolkit::iconIcon(toolkit::Icon("emoji_events"), AppTheme::scheme().onPrimary, QColor(), 18));
    m_tabs->setTabIcon(1, toolkit::iconIcon(toolkit::Icon("warning"), AppTheme::scheme().onPrimary, QColor(), 18));
    appBar()->setBottom(m_tabs);
    // Both tabs share the records already loaded, so a change of tab only draws again.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { render(); });

    m_header = new QWidget;
    const permission_ui::SearchRow bar =
        permission_ui::studentSearchRow(this, m_search, m_ascending, [this] { render(); });
    m_header->setLayout(bar.layout);
    m_searchField = bar.field;
    m_sortButton = bar.sort;
    // The search row and the add button stay hidden until render() knows a class; before that
    // there is nothing to search or to add to.
    m_header->hide();
    setListHeader(m_header);

    m_add = addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah"), QStringLiteral("addRecordButton"),
                              [this] { toolkit::fireAndForget(_showAddForm()); });
    m_add->hide();
}

StudentRecordsScreen::~StudentRecordsScreen() = default;

// An index other than 1, including -1 for no current tab, counts as the first tab.
QString StudentRecordsScreen::_currentType() const { return kKinds[m_tabs->currentIndex() == 1 ? 1 : 0].type; }

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> StudentRecordsScreen::_load()
{
    QPointer<StudentRecordsScreen> self(this);
    auto page = co_await loads()->read(readRecordsPage(m_service, m_classId));
    // Nothing is assigned before this check, so a read that gives no page leaves the earlier
    // records and class in place.
    if (!self || !page || !page->signedIn)
        co_return; // nobody signed in: the loading view stays
    m_classId = page->classId;
    // m_classId is also empty before the first load, so this flag is what lets render() tell "no
    // class" from "not loaded yet".
    m_noClass = !m_classId;
    m_records = std::move(page->records);
    render();
}

// ---- Drawing ------------------------------------------------------------------------------------

QList<StudentRecordModel> StudentRecordsScreen::_filteredRecords() const
{
    const QString type = _currentType();
    // Both sides are lowered, so the search ignores case. A record without a student name is
    // matched as an empty text and drops out as soon as something is typed.
    const QString q = m_search.toLower();
    QList<StudentRecordModel> kept;
    for (const StudentRecordModel& r : m_records)
        if (r.type == type && (q.isEmpty() || r.studentName.value_or(QString()).toLower().contains(q)))
            kept << r;
    // Records of the same student keep their loaded order in both directions, because the sort is
    // stable and equal names compare as neither before nor after. The comparison has to stay
    // strict, as the sort requires. render() sorts by the same rule, so a change here belongs
    // there too.
    std::stable_sort(kept.begin(), kept.end(), [this](const StudentRecordModel& a, const StudentRecordModel& b) {
        const int order =
            QString::compare(a.studentName.value_or(QString()).toLower(), b.studentName.value_or(QString()).toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    return kept;
}

void StudentRecordsScreen::render()
{
    permission_ui::showSortOrder(m_sortButton, m_ascending);
    // With no class the tabs are disabled too, and zero records bring up the empty view with its
    // own text.
    if (m_noClass) {
        m_header->hide();
        m_add->hide();
        m_tabs->setEnabled(false);
        m_emptyText->setText(QStringLiteral("Anda belum ditugaskan ke kelas"));
        cards()->setRecords(0, nullptr);
        return;
    }
    // A render before the first load has ended, for example from a tab change, stops here and
    // leaves the header and button hidden.
    if (!m_classId)
        return;
    m_header->show();
    m_add->show();
    const RecordKind& kind = kindOf(_currentType());
    m_emptyText->setText(kind.emptyText);
    // The no-match view serves two cases. A class with three achievements and no misconduct shows
    // "Belum ada pelanggaran" on the second tab, while a search for "ani" that finds nothing shows
    // "Tidak ada data untuk "ani"".
    m_noMatchText->setText(
        m_search.isEmpty() ? kind.emptyText : QStringLiteral("Tidak ada data untuk \"") + m_search + QLatin1Char('"'));
    // Every record of the class is a card, sorted by name; the tab and the search only filter, so
    // a class without records shows the empty page and a filter that keeps nothing the no-match one.
    m_shown = m_records;
    std::stable_sort(m_shown.begin(), m_shown.end(), [this](const StudentRecordModel& a, const StudentRecordModel& b) {
        const int order =
            QString::compare(a.studentName.value_or(QString()).toLower(), b.studentName.value_or(QString()).toLower());
        return m_ascending ? order < 0 : order > 0;
    });
    // The builder and the filter read m_shown by card index, so m_shown must be filled and sorted
    // first and must not be reordered without setting the records again.
    cards()->setRecords(int(m_shown.size()), [this](int i) { return recordCard(m_shown.at(i)); });
    const QString type = kind.type;
    const QString q = m_search.toLower();
    // Type and search text are captured as values, so the filter keeps judging by the state of
    // this render until the next one replaces it.
    cards()->setFilter([this, type, q](int i) {
        const StudentRecordModel& r = m_shown.at(i);
        return r.type == type && (q.isEmpty() || r.studentName.value_or(QString()).toLower().contains(q));
    });
}

// Builds one card from a record. The handlers keep copies of what they need, since m_shown is
// replaced at the next render while a dialog may still be open.
QWidget* StudentRecordsScreen::recordCard(const StudentRecordModel& record)
{
    const bool achievement = record.isPrestasi();
    const QColor colour = achievement ? material::kAmber700 : material::kRed500;
    QColor tile = achievement ? material::kAmber500 : material::kRed500;
    // 36 of 255 is about 14 percent opacity, which leaves a pale tile behind the fully coloured
    // icon.
    tile.setAlpha(36);
    QString subtitle = record.studentName.value_or(QString()) + QStringLiteral(" — ")
                       + record.date.toString(QStringLiteral("dd/MM/yyyy"));
    QList<QWidget*> lines, chips;
    if (record.description && !record.description->isEmpty()) {
        QLabel* description =
            styledLabel(*record.description, toolkit::TextStyle::BodySmall, QStringLiteral("recordDescription"));
        description->setWordWrap(true);
        lines << description;
    }
    if (record.hasImage()) {
        auto* photo = new QWidget;
        photo->setObjectName(QStringLiteral("recordPhotoMark"));
        auto* row = new QHBoxLayout(photo);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(new IconView(toolkit::Icon("image"), 14, AppTheme::secondaryText()));
        QLabel* text =
            styledLabel(QStringLiteral("Ada foto"), toolkit::TextStyle::LabelSmall, {}, AppTheme::secondaryText());
        row->addWidget(text);
        chips << photo;
    }
    // The achievement test comes first, so an achievement with a photo keeps the trophy; the
    // camera icon is for misconduct with a photo.
    const toolkit::Icon icon = achievement         ? toolkit::Icon("emoji_events")
                               : record.hasImage() ? toolkit::Icon("photo_camera")
                                                   : toolkit::Icon("warning");
    // The image reference is dereferenced only in the branch where the record has an image. The
    // other branch passes an empty function, so the card gets no tap action.
    return makeRecordCard({
        .name = QStringLiteral("recordCard"),
        .properties = {{"recordId", record.id}},
        .icon = icon,
        .iconColor = colour,
        .iconTile = tile,
        .title = record.title,
        .titleName = QStringLiteral("recordTitle"),
        .wrapTitle = true,
        .subtitle = subtitle,
        .subtitleName = QStringLiteral("recordSubtitle"),
        .lines = lines,
        .chips = chips,
        .actions = {RecordAction::remove(QStringLiteral("deleteRecordButton"),
                                         [this, record] { toolkit::fireAndForget(_confirmDelete(record)); })},
        .onTap = record.hasImage() ? std::function<void()>(
                     [this, url = *record.imageUrl] { toolkit::fireAndForget(_viewImage(url)); })
                                   : std::function<void()>(),
    });
}

// ---- Changes by the user ------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> StudentRecordsScreen::_pickAndCompressImage()
{
    QPointer<StudentRecordsScreen> self(this);
    try {
        const std::optional<platform::PickedFile> file = co_await platform::Services::filePicker().pickImage();
        // A cancelled pick and an empty file both end quietly, without a notice.
        if (!file || file->bytes.isEmpty())
            co_return std::nullopt;
        // A file whose header names no picture, or whose pixels do not decode (the compression
        // then gives its bytes back as they were), is no photo.
        QByteArray header = file->bytes;
        QBuffer buffer(&header);
        QImageReader reader(&buffer);
        // canRead() looks at the start of the data only, so it turns away other file types before
        // the costlier compression but does not prove that the pixels decode.
        if (!reader.canRead())
            throw std::runtime_error("File bukan gambar");
        QByteArray jpeg = co_await StorageService::compressToJpeg(file->bytes, 1024, 60);
        // Unchanged bytes are accepted only if they start with the JPEG marker FF D8. A JPEG
        // returned as it was is kept, while a PNG returned as it was is refused.
        if (jpeg == file->bytes && !jpeg.startsWith("\xFF\xD8"))
            throw std::runtime_error("File bukan gambar");
        co_return jpeg;
    } catch (const std::exception& e) {
        // The picker and the compression can outlast the screen, which the notice needs as its
        // context.
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal mengambil foto: ") + failureText(e));
    }
    co_return std::nullopt;
}

// Fetches the students, builds the form, waits while it is open and writes the record from inside
// it. The handlers share the type, day and photo declared below, and each change redraws the
// widgets that depend on it.
QCoro::Task<> StudentRecordsScreen::_showAddForm()
{
    QPointer<StudentRecordsScreen> self(this);
    QList<StudentModel> students;
    try {
        // The students are read before the form is built, so a failed read shows a notice and no
        // form with an empty choice opens.
        students = co_await m_service.getStudentsByClass(m_classId.value_or(QString()));
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
        co_return;
    }
    if (!self)
        co_return;

    // These three values are the form's state. They live in this coroutine, and the handlers
    // change them by reference; the two pickers first check that the dialog still exists.
    QString type = _currentType();
    QDate day = platform::Services::clock().currentDate();
    std::optional<QByteArray> photo;

    auto* dialog = new FormDialog(QStringLiteral("Tambah ") + kindOf(type).label, QStringLiteral("Simpan"),
                                  QStringLiteral("recordFormDialog"));
    dialog->setMinimumWidth(400);
    dialog->setMaximumWidth(400);
    QPointer<FormDialog> open(dialog);
    auto* student = dialog->addRequiredChoice(new toolkit::DropDown(QStringLiteral("Siswa")),
                                              QStringLiteral("Pilih siswa"), QStringLiteral("studentField"));
    for (const StudentModel& s : students) {
        // The number tells students of the same name apart: the NISN when there is one, otherwise
        // the NIS.
        const QString number = s.nisn && !s.nisn->isEmpty() ? *s.nisn : s.nis;
        student->addItem(s.fullName + QStringLiteral(" (") + number + QLatin1Char(')'), s.id);
    }
    // Nothing is chosen at first, so the required check makes the teacher pick a student and no
    // record lands on whoever is first in the list.
    student->setCurrentIndex(-1);
    auto* kind = dialog->addField(new toolkit::DropDown(QStringLiteral("Jenis")), QStringLiteral("typeField"));
    for (const RecordKind& k : kKinds)
        kind->addItem(k.label, k.type);
    // Set before the change handler is connected, so preselecting the tab's type does not trigger
    // it while the form is half built.
    kind->setCurrentIndex(kind->findData(type));
    toolkit::TextField* title = dialog->addRequiredField(QStringLiteral("Judul"), QStringLiteral("Judul wajib diisi"),
                                                         QStringLiteral("titleField"));
    auto* description = dialog->addField(new toolkit::TextArea(QStringLiteral("Keterangan (opsional)"), 2),
                                         QStringLiteral("descriptionField"));
    auto* dateButton = dialog->addField(new toolkit::OutlinedButton(QString()), QStringLiteral("dateField"));
    dateButton->setMaterialIcon(toolkit::Icon("calendar_today"));
    auto showDay = [dateButton, &day] {
        dateButton->setText(QStringLiteral("Tanggal: ") + day.toString(QStringLiteral("dd/MM/yyyy")));
    };
    showDay();

    auto* photoRow = new QWidget;
    auto* photoColumn = new QVBoxLayout(photoRow);
    photoColumn->setContentsMargins(0, 0, 0, 0);
    auto* photoButtons = new QHBoxLayout;
    auto* take = new toolkit::OutlinedButton(QStringLiteral("Ambil Foto"));
    take->setObjectName(QStringLiteral("takePhotoButton"));
    take->setMaterialIcon(toolkit::Icon("camera_alt"));
    auto* drop = new toolkit::IconButton(toolkit::Icon("close"), QStringLiteral("Hapus foto"));
    drop->setObjectName(QStringLiteral("dropPhotoButton"));
    permission_ui::colourIconButton(drop, material::kRed500);
    photoButtons->addWidget(take, 1);
    photoButtons->addWidget(drop);
    photoColumn->addLayout(photoButtons);
    auto* preview = new PhotoPreview;
    preview->setObjectName(QStringLiteral("photoPreview"));
    preview->setFixedHeight(120);
    photoColumn->addWidget(preview);
    dialog->addField(photoRow, QStringLiteral("photoRow"));

    // Draws the button, the drop button and the preview from the one photo value, so they cannot
    // disagree. Without a photo the empty bytes hide the preview.
    auto showPhoto = [take, drop, preview, &photo] {
        take->setText(photo ? QStringLiteral("Foto tersimpan") : QStringLiteral("Ambil Foto"));
        take->setMaterialIcon(photo ? toolkit::Icon("check") : toolkit::Icon("camera_alt"));
        drop->setVisible(photo.has_value());
        preview->setImage(photo.value_or(QByteArray()));
    };
    showPhoto();
    // Hides the photo row for an achievement but keeps a photo already taken, so switching to
    // "Prestasi" and back shows it again. The write therefore checks the type once more.
    auto showType = [dialog, photoRow, &type] {
        dialog->setWindowTitle(QStringLiteral("Tambah ") + kindOf(type).label);
        if (auto* heading = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle")))
            heading->setText(QStringLiteral("Tambah ") + kindOf(type).label);
        photoRow->setVisible(type == kKinds[1].type);
    };
    showType();
    connect(kind, &toolkit::DropDown::currentIndexChanged, dialog, [kind, &type, showType] {
        type = kind->currentData().toString();
        showType();
    });
    // The inner coroutine takes everything as parameters. They are copied into its frame, while
    // captures would vanish with the temporary lambda at its first suspension.
    connect(dateButton, &QPushButton::clicked, dialog, [dialog, open, &day, showDay] {
        toolkit::fireAndForget(
            [](QPointer<FormDialog> open, QWidget* context, QDate* day, std::function<void()> shown) -> QCoro::Task<> {
                toolkit::DatePickerOptions options;
                options.initialDate = *day;
                options.firstDate = QDate(2020, 1, 1);
                options.lastDate = QDate(2030, 1, 1);
                const std::optional<QDate> picked = co_await toolkit::showDatePicker(context, options);
                // A cancelled picker leaves the day as it was, and a form that has closed
                // meanwhile is not touched.
                if (picked && open) {
                    *day = *picked;
                    shown();
                }
            }(open, dialog, &day, showDay));
    });
    // Passed as parameters for the same reason as with the date. A cancelled or refused pick keeps
    // the photo taken before instead of clearing it.
    connect(take, &QPushButton::clicked, dialog, [this, open, &photo, showPhoto] {
        toolkit::fireAndForget([](StudentRecordsScreen* screen, QPointer<FormDialog> open,
                                  std::optional<QByteArray>* held, std::function<void()> shown) -> QCoro::Task<> {
            QPointer<StudentRecordsScreen> self(screen);
            std::optional<QByteArray> picked = co_await screen->_pickAndCompressImage();
            if (self && open && picked) {
                *held = std::move(picked);
                shown();
            }
        }(this, open, &photo, showPhoto));
    });
    connect(drop, &QToolButton::clicked, dialog, [&photo, showPhoto] {
        photo.reset();
        showPhoto();
    });
    // The form stays open, its input kept, until a student is chosen and the title holds; what is
    // missing shows under each field at once. The record (with its photo) is then written with the
    // form open: a refusal is the notice over the form as it was filled.
    StorageService storage = m_storage;
    // The write uses its own copies of both services, so it does not reach through the screen
    // while it is waiting for the server.
    WaliKelasService service = m_service;
    const bool written = co_await showWritingDialog(this, dialog, [&, storage, service]() mutable -> QCoro::Task<> {
        StudentRecordModel record;
        record.studentId = student->currentData().toString();
        record.type = type;
        record.title = title->text().trimmed();
        const QString text = description->text().trimmed();
        if (!text.isEmpty())
            record.description = text;
        // Only a day is chosen, so the record is dated at local midnight.
        record.date = QDateTime(day, QTime(0, 0));
        // A photo taken before the type was switched to "Prestasi" is not uploaded.
        const bool withPhoto = photo && type == kKinds[1].type;
        const QByteArray bytes = photo.value_or(QByteArray());
        std::optional<QString> uploaded;
        // C++ does not allow co_await inside a catch block, so the failure is kept here and the
        // photo is removed after the handler has ended.
        std::exception_ptr failure;
        try {
            if (withPhoto) {
                // The folder is the one photoPath() accepts, so a later delete can find the photo.
                // The time keeps names apart: student "7" at 1700000000000 ms gives
                // "misconduct/7_1700000000000000.jpg".
                const QString path = QStringLiteral("misconduct/") + record.studentId + QLatin1Char('_')
                                     + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)
                                     + QStringLiteral(".jpg");
                // The upload comes before the insert because the record has to carry the reference
                // it returns. If the upload itself fails, uploaded stays empty and there is
                // nothing to remove.
                uploaded = co_await storage.uploadImage(kBucket, path, bytes);
                record.imageUrl = uploaded;
            }
            co_await service.createStudentRecord(record);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        // A photo whose record was refused would lie in storage with nothing naming it.
        if (uploaded)
            co_await storage.deleteByUrl(kBucket, uploaded);
        // Passed on after the clean-up so that the writing dialog learns of the failure and does
        // not treat the record as written.
        std::rethrow_exception(failure);
    });
    if (!written || !self)
        co_return;
    loads()->reload();
    // Names the type chosen in the form, which may differ from the open tab: a misconduct added
    // from "Prestasi" is announced as "Pelanggaran" while the tab stays where it is.
    SnackBarHelper::success(this, kindOf(type).label + QStringLiteral(" berhasil ditambahkan"));
}

QCoro::Task<> StudentRecordsScreen::_viewImage(QString imageUrl)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("photoDialog"));
    dialog->setStyleSheet(QStringLiteral("QDialog { background: black; }"));
    // Leaves a margin around the photo but never goes below 320 either way: a 400 by 800 screen
    // gives 368 by 704, and one 300 wide still gives 320.
    dialog->resize(std::max(320, width() - 32), std::max(320, height() - 96));
    auto* image = new StorageImage(dialog);
    image->setObjectName(QStringLiteral("recordPhoto"));
    image->setFit(StorageImage::Fit::Contain);
    image->setReference(imageUrl, kBucket, imageUrl, StorageService::kSignedUrlLifetime);
    // The photo fills the dialog; the close button lies over its top right corner, 8 in from both
    // edges at whatever size the dialog is given.
    auto* stack = new QGridLayout(dialog);
    stack->setContentsMargins(0, 0, 0, 0);
    // The photo and the button's column are placed in the same grid cell, which is what makes them
    // overlap.
    stack->addWidget(image, 0, 0);
    auto* corner = new QVBoxLayout;
    corner->setContentsMargins(0, 8, 8, 0);
    auto* close = new toolkit::IconButton(toolkit::Icon("close"), QStringLiteral("Tutup"));
    close->setObjectName(QStringLiteral("closePhotoButton"));
    permission_ui::colourIconButton(close, AppTheme::scheme().onPrimary);
    corner->addWidget(close, 0, Qt::AlignRight);
    corner->addStretch(1);
    stack->addLayout(corner, 0, 0);
    // Siblings are stacked in order, so the button is raised to stay visible and clickable above
    // the photo.
    close->raise();
    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    co_await toolkit::showDialog(this, dialog);
}

QCoro::Task<> StudentRecordsScreen::_confirmDelete(StudentRecordModel record)
{
    // Copies again, since the delete and the photo's removal go on across several waits.
    StorageService storage = m_storage;
    WaliKelasService service = m_service;
    // Once the row is gone its photo follows, and only a photo of this bucket's own folder; a
    // photo left behind does not undo the delete.
    const auto removePhoto = [storage, url = record.imageUrl]() mutable -> QCoro::Task<> {
        // A record without a photo, or with a reference outside the folder, gives no path and
        // nothing is removed from storage.
        if (const std::optional<QString> path = photoPath(storage, url))
            co_await storage.deleteByUrl(kBucket, path);
    };
    // The flow asks first, runs the delete given as its last argument, and has the photo's removal
    // and the reload as follow-up steps. The closing lambda refers to this coroutine's locals,
    // which stay alive because the flow is awaited here.
    co_await writeFlow(this,
                       {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Catatan"),
                                                           .message = QStringLiteral("Yakin ingin menghapus \"")
                                                                      + record.title + QStringLiteral("\"?"),
                                                           .confirmText = QStringLiteral("Hapus"),
                                                           .destructive = true},
                        .cleanUp = removePhoto,
                        .then =
                            [this] {
                                // The card disappears through a fresh read of the records, not by
                                // removing it from the list on the device.
                                loads()->reload();
                                SnackBarHelper::success(this, QStringLiteral("Catatan berhasil dihapus"));
                            }},
                       [&]() -> QCoro::Task<> { co_await service.deleteStudentRecord(record.id); });
}
