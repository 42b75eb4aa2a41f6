/*
 * Builds and runs the form that creates or edits one rapor configuration. The constructor makes
 * the fixed widgets once; _load reads the choices, copies a given configuration into the members,
 * and render() shows them. From then on the widgets write changes back to the members, while the
 * place is read from its own field. Subject rows are redrawn as a whole, so timers, suggestions
 * and handlers know a row by its handle, not its index. Online translations are shown beside a row
 * but not saved. _save checks the state, refuses a term already taken, writes, and closes the page
 * with the stored configuration.
 */
#include "screens/kurikulum/rapor_config_editor.h"
#include "widgets/page_swap.h"

#include "config/arabic_rapor.h"
#include "helpers/academic_year.h"
#include "helpers/app_exception.h"
#include "services/arabic_online_service.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/scrolling_form.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/navigator.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/switch.h"
#include "toolkit/widgets/text_field.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {

const QString kOnlineKey = QStringLiteral("rapor_arabic_online");
const QString kYearMessage = QStringLiteral("Tulis tahun ajaran seperti 2025/2026");

QString semesterName(int semester) { return semester == 1 ? QStringLiteral("Ganjil") : QStringLiteral("Genap"); }

QString dayText(const QDate& date) { return date.toString(QStringLiteral("dd-MM-yyyy")); }

// Qt mirrors AlignRight to the left edge in a right-to-left widget. AlignAbsolute switches that
// off, so the text stays at the physical right.
QLabel* arabicLine(const QString& text, const QString& name)
{
    QLabel* label = styledLabel(text, toolkit::TextStyle::BodyMedium, name);
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* heading(const QString& text, const QString& name = {})
{
    return styledLabel(text, toolkit::TextStyle::TitleSmall, name);
}

// Decides whether a configuration is worth offering as a copy source. Class, term and lock state
// do not count, and neither does a place of blanks only, so a configuration with nothing but those
// is left out of the copy dialog.
bool hasContent(const RaporConfig& c)
{
    return !c.subjects.isEmpty() || !c.activities.isEmpty() || c.profileId || c.tanggalRapor
           || (c.tempatRapor && !c.tempatRapor->trimmed().isEmpty());
}

// Counts up from 1 for the whole run of the program and is shared by all editors. A handle is not
// given out twice, so a late timer or answer for a deleted row cannot hit a newer row by mistake.
int nextHandle()
{
    static int handle = 0;
    return ++handle;
}

} // namespace

// Makes the editing state of one subject row. A given key is kept, so a stored row is saved under
// the key it came with; without one a new key is generated. The handle is fresh in both cases and
// is not part of what _save writes.
SubjectRowEdit SubjectRowEdit::make(std::optional<QString> key, QString name, std::optional<QString> subjectId)
{
    static qint64 counter = 0;
    SubjectRowEdit row;
    if (key) {
        row.key = *key;
    } else {
        // The clock gives milliseconds, so the last three digits of this number are 0 and rows
        // made in one loop can share it. The counter tells them apart: at 1700000000123 ms with
        // the counter at 4 the key is "r_1700000000123000_4", and the next row ends in "_5".
        const qint64 micros = platform::Services::clock().now().toMSecsSinceEpoch() * 1000;
        row.key = QStringLiteral("r_%1_%2").arg(micros).arg(counter++);
    }
    row.name = std::move(name);
    row.subjectId = std::move(subjectId);
    row.handle = nextHandle();
    return row;
}

// ---- Building ------------------------------------------------------------------------------------

RaporConfigEditor::RaporConfigEditor(std::optional<RaporConfig> existing, QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_existing(std::move(existing))
    , m_isEdit(m_existing.has_value())
    , m_service(supabase::SupabaseClient::instance())
    , m_year(academicYearOf(platform::Services::clock().currentDate()))
{
    setObjectName(QStringLiteral("raporConfigEditor"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = m_isEdit ? QStringLiteral("Edit Konfigurasi Rapor")
                                                 : QStringLiteral("Buat Konfigurasi Rapor"),
                               .refreshName = QString(),
                               .drawer = false});
    m_saveAction = m_frame->addAction(toolkit::Icon("check"), QStringLiteral("Simpan"), QStringLiteral("saveAction"),
                                      [this] { toolkit::fireAndForget(_save()); });

    // The order matters: buildForm() sets m_form, which PageStates wraps, and setLoads() needs
    // that page for its states. _loadOnlinePref() below needs the switch that buildForm() makes.
    buildForm();
    m_page = new PageStates(m_form);
    m_frame->setBody(m_page);
    m_loads = m_frame->setLoads(
        m_page, [this] { return _load(); }, [this] { render(); });
    m_loads->setErrorPrefix(QStringLiteral("Gagal memuat data: "));

    // The place has no member of its own: the text field holds it, and _save and _copyFromClass
    // read it from there. It is filled once here because _load and render() do not touch that
    // field.
    if (m_existing && m_existing->tempatRapor)
        m_tempatCtl->setText(*m_existing->tempatRapor);
    _loadOnlinePref();
}

bool RaporConfigEditor::isLoading() const { return m_loads->isPending(); }

// Leaving the page cancels every timer; answers that arrive later find the page gone.
RaporConfigEditor::~RaporConfigEditor() { cancelAll(); }

// Creates the fixed widgets and their handlers. Nothing loaded is shown yet: the class and profile
// boxes stay empty until render() fills them, and the subject and activity columns are filled by
// renderRows() and renderActivities().
void RaporConfigEditor::buildForm()
{
    ScrollingForm form(10);
    QVBoxLayout* col = form.column();

    col->addWidget(heading(QStringLiteral("Kelas")));
    m_classBox = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classBox->setObjectName(QStringLiteral("classBox"));
    // Index changes that render() causes while it refills the box are not the user's choice.
    // Without the m_filling test, emptying the box could overwrite m_classId before render() looks
    // it up in the new list.
    connect(m_classBox, &toolkit::DropDown::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            m_classId = m_classBox->currentData().toString();
    });
    col->addWidget(m_classBox);

    col->addWidget(heading(QStringLiteral("Semester & Tahun Ajaran")));
    auto* termRow = new QHBoxLayout;
    m_semesterBox = new toolkit::DropDown(QStringLiteral("Semester"));
    m_semesterBox->setObjectName(QStringLiteral("semesterBox"));
    m_semesterBox->addItem(QStringLiteral("Ganjil"), 1);
    m_semesterBox->addItem(QStringLiteral("Genap"), 2);
    connect(m_semesterBox, &toolkit::DropDown::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            m_semester = m_semesterBox->currentData().toInt();
    });
    termRow->addWidget(m_semesterBox, 1);
    m_yearField = new toolkit::TextField(QStringLiteral("Tahun Ajaran"));
    m_yearField->setObjectName(QStringLiteral("yearField"));
    m_yearField->lineEdit()->setPlaceholderText(QStringLiteral("2025/2026"));
    // A year the configuration can be found by: the school's two calendar years. A blank one is
    // named in the save's list of what is missing.
    m_yearField->setValidator([](const QString& text) {
        const QString year = text.trimmed();
        return year.isEmpty() || isAcademicYear(year) ? QString() : kYearMessage;
    });
    // m_year holds the text exactly as typed, spaces included; _save trims it before it compares
    // or stores it.
    connect(m_yearField, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        if (!m_filling)
            m_year = text;
    });
    termRow->addWidget(m_yearField, 1);
    col->addLayout(termRow);

    col->addWidget(heading(QStringLiteral("Profil (kop surat)")));
    m_profileBox = new toolkit::DropDown(QStringLiteral("Profil"));
    m_profileBox->setObjectName(QStringLiteral("profileBox"));
    connect(m_profileBox, &toolkit::DropDown::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        // "Tanpa profil" carries an empty id. Turning it into nullopt keeps one form of "no
        // profile", the one that _save and _copyFromClass test for.
        const QString id = m_profileBox->currentData().toString();
        m_profileId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    col->addWidget(m_profileBox);

    col->addWidget(heading(QStringLiteral("Tanggal Rapor (titimangsa global)")));
    m_dateButton = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("calendar_today"), QString());
    m_dateButton->setObjectName(QStringLiteral("dateButton"));
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        QPointer<RaporConfigEditor> self(this);
        // The lambda captures nothing and takes the pointer as a parameter. A coroutine keeps its
        // parameters in its own frame, while captures would live in the temporary lambda object,
        // which is gone at the end of this statement, long before the picker answers.
        toolkit::fireAndForget([](QPointer<RaporConfigEditor> self) -> QCoro::Task<> {
            const QDate today = platform::Services::clock().currentDate();
            const std::optional<QDate> day =
                co_await toolkit::showDatePicker(self, {.initialDate = self->m_date.value_or(today),
                                                        .firstDate = QDate(2000, 1, 1),
                                                        .lastDate = QDate(2100, 1, 1)});
            // The page may have closed while the picker was open, so self is tested before any
            // member is used. No day means that the picker gave no choice, and the old date stays.
            if (!self || !day)
                co_return;
            self->m_date = *day;
            self->m_dateButton->setText(self->dateText());
        }(self));
    });
    col->addWidget(m_dateButton, 0, Qt::AlignLeft);

    col->addWidget(heading(QStringLiteral("Tempat Terbit (titimangsa)")));
    // The hint is the field's label: a floating label and a placeholder would overlap.
    m_tempatCtl = new toolkit::TextField(QStringLiteral("cth. Marunggi — atau ketik Arab langsung (kosong = bawaan)"));
    m_tempatCtl->setObjectName(QStringLiteral("placeField"));
    col->addWidget(m_tempatCtl);
    m_placePreview = arabicLine(QString(), QStringLiteral("placePreview"));
    col->addWidget(m_placePreview);
    m_placePreview->hide();
    connect(m_tempatCtl, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        // Words are capitalised as typed, as a name of a town is.
        QString capital = text;
        // Only a lower-case letter at the start of the text or after a space is raised; the rest
        // stays as typed. "padang panjang" becomes "Padang Panjang", and "MARUNGGI" is left alone.
        // One character replaces one character, so the length does not change.
        for (int i = 0; i < capital.size(); ++i)
            if ((i == 0 || capital.at(i - 1).isSpace()) && capital.at(i).isLower())
                capital[i] = capital.at(i).toUpper();
        // setText() enters this handler again with the corrected text. That inner call finds
        // nothing more to raise and updates the preview, so the outer one just returns. The cursor
        // is put back because setText() moves it to the end, which would disturb typing in the
        // middle of a name; the equal length keeps the old position valid.
        if (capital != text) {
            QLineEdit* edit = m_tempatCtl->lineEdit();
            const int cursor = edit->cursorPosition();
            m_tempatCtl->setText(capital);
            edit->setCursorPosition(cursor);
            return;
        }
        m_placePreview->setVisible(!text.trimmed().isEmpty());
        m_placePreview->setText(ArabicRapor::arabicPlaceName(text.trimmed()));
    });

    auto* onlineRow = new QHBoxLayout;
    auto* onlineTexts = new QVBoxLayout;
    onlineTexts->addWidget(
        styledLabel(QStringLiteral("Terjemahan online (saran Arab)"), toolkit::TextStyle::BodyLarge));
    QLabel* onlineHint = styledLabel(
        QStringLiteral("Perlu internet; hanya sebagai saran gramatikal — PDF tetap memakai terjemahan lokal."),
        toolkit::TextStyle::BodySmall);
    onlineHint->setWordWrap(true);
    toolkit::setSecondaryText(onlineHint);
    onlineTexts->addWidget(onlineHint);
    onlineRow->addLayout(onlineTexts, 1);
    m_onlineSwitch = new toolkit::Switch;
    m_onlineSwitch->setObjectName(QStringLiteral("onlineSwitch"));
    // clicked is sent for the user's click but not for setChecked(). _loadOnlinePref() and
    // _setOnline() can therefore set the switch without starting _setOnline() again.
    connect(m_onlineSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { toolkit::fireAndForget(_setOnline(on)); });
    onlineRow->addWidget(m_onlineSwitch);
    col->addLayout(onlineRow);

    m_rowsHeading = heading(QString(), QStringLiteral("rowsHeading"));
    col->addWidget(m_rowsHeading);
    auto* rowButtons = new toolkit::FlowLayout;
    // The action number links each button to its branch in the handler below: 0 adds a row, 1
    // fills in the template, 2 copies a configuration. A new entry needs its own branch, since any
    // number other than 0 and 1 ends in the copy.
    const struct {
        const char* text;
        toolkit::Icon icon;
        const char* name;
        int action;
    } buttons[] = {{"Tambah", toolkit::Icon("add"), "addRowButton", 0},
                   {"Isi 26 Template", toolkit::Icon("playlist_add"), "templateButton", 1},
                   {"Salin konfigurasi", toolkit::Icon("content_copy"), "copyButton", 2}};
    for (const auto& b : buttons) {
        auto* button = new toolkit::Button(toolkit::Button::Kind::Outlined, b.icon, QString::fromUtf8(b.text));
        button->setObjectName(QString::fromLatin1(b.name));
        const int action = b.action;
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (action == 0)
                _addRow();
            else if (action == 1)
                _addTemplate();
            else
                toolkit::fireAndForget(_copyFromClass());
        });
        rowButtons->addWidget(button);
    }
    col->addLayout(rowButtons);
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setSpacing(8);
    col->addLayout(m_rowsColumn);

    m_activityHeading = heading(QString(), QStringLiteral("activityHeading"));
    col->addWidget(m_activityHeading);
    QLabel* activityHint =
        styledLabel(QStringLiteral("Hanya kurikulum yang menentukan jenis — wali kelas hanya mengisi "
                                   "nilai dan tidak bisa menambah jenis baru."),
                    toolkit::TextStyle::BodySmall);
    activityHint->setWordWrap(true);
    toolkit::setSecondaryText(activityHint);
    col->addWidget(activityHint);
    auto* presetRow = new QHBoxLayout;
    m_presetBox = new toolkit::DropDown(QStringLiteral("Preset / tulis sendiri"));
    m_presetBox->setObjectName(QStringLiteral("presetBox"));
    // The empty id marks free text. refreshActivityInput and _addActivity both take an empty
    // currentData() as "use the text field", so this entry must stay at index 0, where
    // _addActivity returns the box after adding.
    m_presetBox->addItem(QStringLiteral("— Tulis sendiri —"), QString());
    for (const ArabicActivity& a : ArabicRapor::builtInActivities())
        m_presetBox->addItem(a.id + QStringLiteral("  ·  ") + a.arab, a.id);
    presetRow->addWidget(m_presetBox, 1);
    auto* addActivity = new toolkit::IconButton(toolkit::Icon("add_circle"), QStringLiteral("Tambah jenis aktivitas"));
    addActivity->setObjectName(QStringLiteral("addActivityButton"));
    connect(addActivity, &QToolButton::clicked, this, [this] { _addActivity(); });
    presetRow->addWidget(addActivity);
    col->addLayout(presetRow);
    m_actCustomCtl = new toolkit::TextField(QStringLiteral("Nama aktivitas (Indonesia/Arab)"));
    m_actCustomCtl->setObjectName(QStringLiteral("customActivityField"));
    col->addWidget(m_actCustomCtl);
    m_activityPreview = arabicLine(QString(), QStringLiteral("activityPreview"));
    col->addWidget(m_activityPreview);
    // Keeps the text field and the preview in step with the preset box. A preset hides the text
    // field and is previewed by its id; otherwise the typed text is previewed, and blank text
    // hides the preview. Both signals run it, and the direct call below sets the first state.
    auto refreshActivityInput = [this] {
        const QString preset = m_presetBox->currentData().toString();
        const QString custom = m_actCustomCtl->text().trimmed();
        m_actCustomCtl->setVisible(preset.isEmpty());
        const bool show = !preset.isEmpty() || !custom.isEmpty();
        m_activityPreview->setVisible(show);
        m_activityPreview->setText(!preset.isEmpty() ? ArabicRapor::arabicActivityName(preset)
                                                     : ArabicRapor::arabicActivityText(custom));
    };
    connect(m_presetBox, &toolkit::DropDown::currentIndexChanged, this, refreshActivityInput);
    connect(m_actCustomCtl, &toolkit::TextField::textChanged, this, refreshActivityInput);
    refreshActivityInput();
    m_activityColumn = new QVBoxLayout;
    m_activityColumn->setSpacing(6);
    col->addLayout(m_activityColumn);

    m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, QStringLiteral("Simpan Konfigurasi"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    m_form = form.finish(m_saveButton);
}

// ---- Loading ---------------------------------------------------------------------------------------

namespace {

// What the form offers: every class, subject, letterhead profile and configuration.
struct EditorChoices {
    QList<ClassModel> classes;
    QList<SubjectModel> subjects;
    QList<InstitutionProfile> profiles;
    QList<RaporConfig> configs;
};

// Reads the four lists one after another and hands them over together. If one read throws, the
// others are dropped too, so the form does not get a partial set. It takes the service by value
// and uses no editor member, so it does not depend on the page while it waits.
QCoro::Task<EditorChoices> readEditorChoices(RaporService service)
{
    EditorChoices read;
    read.classes = co_await service.getClasses();
    read.subjects = co_await service.getSubjects();
    read.profiles = co_await service.getProfiles();
    read.configs = co_await service.getConfigs();
    co_return read;
}

} // namespace

QCoro::Task<> RaporConfigEditor::_load()
{
    // Without a result nothing below runs: the members keep their values and the form is not
    // redrawn.
    auto read = co_await m_loads->read(readEditorChoices(m_service));
    if (!read)
        co_return;
    // The working copy starts from the configuration that was passed in, not from the list just
    // read. Each row keeps its stored key, unlike in _copyFromClass, so that saving an edit writes
    // the same keys back.
    if (m_existing) {
        m_classId = m_existing->classId;
        m_semester = m_existing->semester;
        m_year = m_existing->academicYear;
        m_profileId = m_existing->profileId;
        m_date = m_existing->tanggalRapor;
        m_rows.clear();
        for (const RaporSubjectRow& row : m_existing->subjects)
            m_rows.push_back(SubjectRowEdit::make(row.key, row.name, row.ref));
        m_activities = m_existing->activities;
    }
    QList<ClassModel> classes = std::move(read->classes);
    // Sorts by grade, then by name; a class without a grade counts as 999 and comes last. For
    // example "B" (7), "A" (no grade) and "A" (7) become "A" (7), "B" (7), "A" (no grade). Classes
    // equal in both keep the order they were read in.
    std::stable_sort(classes.begin(), classes.end(), [](const ClassModel& a, const ClassModel& b) {
        const int ga = a.grade.value_or(999), gb = b.grade.value_or(999);
        return ga != gb ? ga < gb : a.name < b.name;
    });
    m_classes = std::move(classes);
    m_subjects = std::move(read->subjects);
    m_profiles = std::move(read->profiles);
    m_configs = std::move(read->configs);
    // A new configuration starts on the first class in the sorted order, so this has to follow the
    // sort. A class already chosen is kept.
    if (!m_isEdit && !m_classId && !m_classes.isEmpty())
        m_classId = m_classes.first().id;
    render();
}

void RaporConfigEditor::_loadOnlinePref()
{
    m_online = platform::Services::settings().getBool(kOnlineKey).value_or(false);
    m_onlineSwitch->setChecked(m_online);
}

// ---- Drawing ---------------------------------------------------------------------------------------

QString RaporConfigEditor::dateText() const
{
    return m_date ? dayText(*m_date) : QStringLiteral("Pilih tanggal (kosong = tanggal hari ini saat cetak)");
}

// Puts the whole state on the form: after the load and after a copy replaced it.
void RaporConfigEditor::render()
{
    m_page->showContent();
    // From here to the matching reset, the class, semester, year and profile handlers ignore
    // changes. Any new box or field that writes to a member and is filled here needs the same test
    // in its handler.
    m_filling = true;
    m_classBox->clear();
    for (const ClassModel& c : m_classes)
        m_classBox->addItem(c.name, c.id);
    // Without a class the index is -1, so the box shows no choice instead of suggesting the first
    // class.
    m_classBox->setCurrentIndex(m_classId ? m_classBox->findData(*m_classId) : -1);
    m_semesterBox->setCurrentIndex(m_semester == 2 ? 1 : 0);
    // The text is set only when it differs, because setting it moves the cursor.
    if (m_yearField->text() != m_year)
        m_yearField->setText(m_year);
    m_profileBox->clear();
    m_profileBox->addItem(QStringLiteral("Tanpa profil"), QString());
    for (const InstitutionProfile& p : m_profiles)
        m_profileBox->addItem(p.name, p.id);
    m_profileBox->setCurrentIndex(m_profileId ? std::max(0, m_profileBox->findData(*m_profileId)) : 0);
    m_dateButton->setText(dateText());
    m_filling = false;
    renderRows();
    renderActivities();
}

void RaporConfigEditor::updateHeader()
{
    m_rowsHeading->setText(QStringLiteral("Daftar Mapel (%1/%2)").arg(m_rows.size()).arg(kMaxRows));
    m_activityHeading->setText(QStringLiteral("Jenis Aktivitas (%1)").arg(m_activities.size()));
}

void RaporConfigEditor::renderRows()
{
    // A redraw can start from a widget inside these cards, such as a row's delete button whose
    // click is still being handled. The old cards must therefore outlive the running handler and
    // may not be destroyed on the spot.
    clearLayoutLater(m_rowsColumn);
    // Cards are added in the order of m_rows and the column holds nothing else, because
    // updateRowLabels() and setRowName() find a card by its row's index. The labels are filled in
    // a second pass, as updateRowLabels() looks for the card in the column.
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rowsColumn->addWidget(_rowEditor(i));
    for (int i = 0; i < int(m_rows.size()); ++i)
        updateRowLabels(i);
    updateHeader();
}

void RaporConfigEditor::renderActivities()
{
    clearLayoutLater(m_activityColumn);
    for (int i = 0; i < m_activities.size(); ++i) {
        const RaporActivity activity = m_activities.at(i);
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("activityCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 6, 6, 6);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus"));
        remove->setObjectName(QStringLiteral("deleteActivityButton"));
        // Capturing the index is enough here, unlike for subject rows: each change of m_activities
        // is followed by a redraw, which replaces all buttons and their indices. Code that changes
        // the list without calling renderActivities() would leave these buttons pointing at the
        // wrong entries.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_activities.removeAt(i);
            renderActivities();
        });
        row->addWidget(remove);
        auto* texts = new QVBoxLayout;
        texts->addWidget(arabicLine(activity.arab, QStringLiteral("activityArab")));
        if (!activity.id.isEmpty()) {
            QLabel* id = styledLabel(activity.id, toolkit::TextStyle::BodySmall, QStringLiteral("activityId"));
            id->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            toolkit::setSecondaryText(id);
            texts->addWidget(id);
        }
        row->addLayout(texts, 1);
        m_activityColumn->addWidget(card);
    }
    updateHeader();
}

// Builds the card of one row from its state in m_rows. The handlers hold the row's handle and look
// up the index when they run, since deleting a row above shifts the indices. They also must not
// use rowState, a reference into m_rows that holds only while the card is being built.
QWidget* RaporConfigEditor::_rowEditor(int index)
{
    const SubjectRowEdit& rowState = m_rows.at(std::size_t(index));
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("subjectRowCard"));
    card->setProperty("rowKey", rowState.key);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 8, 8, 8);
    col->setSpacing(4);

    auto* nameRow = new QHBoxLayout;
    auto* name = new toolkit::TextField(QStringLiteral("Nama mapel (Indonesia)"));
    name->setObjectName(QStringLiteral("rowNameField"));
    name->setToolTip(rowState.subjectId ? QStringLiteral("Mapel biasa — nilai otomatis dari grades")
                                        : QStringLiteral("Mapel tambahan — nilainya diisi wali kelas"));
    // The text is set before the handler is connected, so drawing a row does not count as an edit
    // and starts no translation.
    name->setText(rowState.name);
    const int handle = rowState.handle;
    connect(name, &toolkit::TextField::textChanged, this, [this, handle](const QString& text) {
        const int i = indexOf(handle);
        // A handle that is no longer in m_rows means that the row was deleted while its old card
        // still existed. An unchanged name is skipped so that it does not drop the suggestion and
        // start a new wait.
        if (i < 0 || m_rows.at(std::size_t(i)).name == text)
            return;
        m_rows[std::size_t(i)].name = text;
        _onRowChanged(i);
    });
    nameRow->addWidget(name, 1);
    auto* remove = new toolkit::IconButton(toolkit::Icon("delete"), QStringLiteral("Hapus mapel"));
    remove->setObjectName(QStringLiteral("deleteRowButton"));
    connect(remove, &QToolButton::clicked, this, [this, handle] {
        const int i = indexOf(handle);
        if (i < 0)
            return;
        // The timer and the suggestion are filed under the handle, so they are removed together
        // with the row. A request already under way is not stopped; translateRow() finds no row
        // for the handle and drops the answer.
        cancelTranslation(handle);
        m_suggestions.remove(handle);
        m_rows.erase(m_rows.begin() + i);
        renderRows();
    });
    nameRow->addWidget(remove);
    col->addLayout(nameRow);

    // Both lines stay empty here and are found again by their object names in updateRowLabels(),
    // so the names must match there.
    col->addWidget(arabicLine(QString(), QStringLiteral("rowArab")));
    col->addWidget(arabicLine(QString(), QStringLiteral("rowOnline")));

    auto* kind = new toolkit::DropDown(QStringLiteral("Jenis"));
    kind->setObjectName(QStringLiteral("rowKindBox"));
    kind->addItem(QStringLiteral("Mapel tambahan (diisi manual)"), QStringLiteral("extra"));
    kind->addItem(QStringLiteral("Mapel biasa (nilai otomatis)"), QStringLiteral("subject"));
    kind->setCurrentIndex(rowState.subjectId ? 1 : 0);
    connect(kind, &toolkit::DropDown::activated, this, [this, handle, kind](int) {
        const int i = indexOf(handle);
        if (i < 0)
            return;
        SubjectRowEdit& row = m_rows[std::size_t(i)];
        // Whether subjectId is set is the row's whole kind. Switching to "subject" takes the first
        // subject as a start, and the redraw then shows the box to change it. With no subjects
        // loaded the id stays empty, so the redraw shows the row as an extra one again.
        if (kind->currentData().toString() == QStringLiteral("subject"))
            row.subjectId = m_subjects.isEmpty() ? std::nullopt : std::optional<QString>(m_subjects.first().id);
        else
            row.subjectId.reset();
        // The redraw removes the very box whose signal is being handled, so it waits until control
        // is back in the event loop. The editor is the timer's context object, so nothing runs if
        // the page is gone by then.
        QTimer::singleShot(0, this, [this] { renderRows(); });
    });
    col->addWidget(kind);

    if (rowState.subjectId) {
        auto* subject = new toolkit::DropDown(QStringLiteral("Pilih mapel"));
        subject->setObjectName(QStringLiteral("rowSubjectBox"));
        // By default a combo box can grow with its longest entry. Here its width follows a minimum
        // of 20 characters, so a long subject name does not stretch the form.
        subject->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        subject->comboBox()->setMinimumContentsLength(20);
        for (const SubjectModel& s : m_subjects)
            subject->addItem(s.name, s.id);
        subject->setCurrentIndex(subject->findData(*rowState.subjectId));
        connect(subject, &toolkit::DropDown::activated, this, [this, handle, subject](int) {
            const int i = indexOf(handle);
            if (i < 0)
                return;
            SubjectRowEdit& row = m_rows[std::size_t(i)];
            row.subjectId = subject->currentData().toString();
            // Choosing a subject names a row that is still blank; a name the user typed is kept.
            // The redraw is needed only in the first case, to show the new name, and is delayed
            // for the same reason as above.
            if (row.name.trimmed().isEmpty()) {
                row.name = subject->currentText();
                QTimer::singleShot(0, this, [this] { renderRows(); });
            }
        });
        col->addWidget(subject);
    }
    return card;
}

// Refreshes the two Arabic lines of one card without rebuilding it, so the name field keeps its
// focus and cursor while the user types. The first line is worked out locally from the trimmed
// name and is hidden when that is blank. The second shows the stored suggestion, or a dash until
// there is one, and only while the switch is on.
void RaporConfigEditor::updateRowLabels(int index)
{
    if (index < 0 || index >= m_rowsColumn->count())
        return;
    QWidget* card = m_rowsColumn->itemAt(index)->widget();
    if (!card)
        return;
    const SubjectRowEdit& row = m_rows.at(std::size_t(index));
    const QString trimmed = row.name.trimmed();
    auto* arab = card->findChild<QLabel*>(QStringLiteral("rowArab"));
    arab->setVisible(!trimmed.isEmpty());
    arab->setText(ArabicRapor::latinLabelFirst(QStringLiteral("Arab: "), ArabicRapor::arabicSubjectName(trimmed)));
    auto* online = card->findChild<QLabel*>(QStringLiteral("rowOnline"));
    online->setVisible(m_online);
    online->setText(ArabicRapor::latinLabelFirst(QStringLiteral("Arab online: "),
                                                 m_suggestions.value(row.handle, QStringLiteral("—"))));
}

// ---- Changes by the user ---------------------------------------------------------------------------

int RaporConfigEditor::indexOf(int handle) const
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows.at(std::size_t(i)).handle == handle)
            return i;
    return -1;
}

// Gives the online suggestion for a row index. An index out of range and a row without an answer
// both give nullopt, so the dash drawn on the card does not come back as a suggestion.
std::optional<QString> RaporConfigEditor::suggestion(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || !m_suggestions.contains(m_rows.at(std::size_t(row)).handle))
        return std::nullopt;
    return m_suggestions.value(m_rows.at(std::size_t(row)).handle);
}

// Sets the name through the card's field, so the change takes the same path as typing: the field's
// handler updates m_rows and calls _onRowChanged(). The row must be the index of a card that is
// already drawn.
void RaporConfigEditor::setRowName(int row, const QString& name)
{
    QWidget* card = m_rowsColumn->itemAt(row)->widget();
    card->findChild<toolkit::TextField*>(QStringLiteral("rowNameField"))->setText(name);
}

// take() removes the entry from the map before the timer is deleted, so the map holds no dangling
// pointer. A handle without a waiting timer gives null, and nothing happens.
void RaporConfigEditor::cancelTranslation(int handle)
{
    if (QTimer* timer = m_pending.take(handle))
        delete timer;
}

void RaporConfigEditor::cancelAll()
{
    for (QTimer* timer : std::as_const(m_pending))
        delete timer;
    m_pending.clear();
}

// Follows up a new name that is already stored in m_rows. With the switch on, the row's old timer
// and suggestion go at once, since they belong to the previous name, and a new wait starts. With
// the switch off only the labels change.
void RaporConfigEditor::_onRowChanged(int index)
{
    if (m_online) {
        const SubjectRowEdit& row = m_rows.at(std::size_t(index));
        const int handle = row.handle;
        cancelTranslation(handle);
        m_suggestions.remove(handle);
        const QString text = row.name.trimmed();
        if (!text.isEmpty()) {
            // Each edit replaces the timer, so a request goes out only after kDebounceMs without a
            // change. Typing the five letters of "Fiqih" without such a pause starts five timers
            // but sends one request, for the full name. A blank name starts none.
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setInterval(kDebounceMs);
            connect(timer, &QTimer::timeout, this, [this, handle, text] {
                cancelTranslation(handle);
                toolkit::fireAndForget(translateRow(handle, text));
            });
            m_pending.insert(handle, timer);
            timer->start();
        }
    }
    updateRowLabels(index);
}

// Asks for the Arabic of one name and stores the answer under the row's handle. A missing or empty
// answer is dropped quietly, and the card keeps its dash.
QCoro::Task<> RaporConfigEditor::translateRow(int handle, QString text)
{
    QPointer<RaporConfigEditor> self(this);
    const std::optional<QString> answer = co_await ArabicOnlineService::translateIdAr(text);
    // Only an answer for the name the line still has, while the switch is on, is shown.
    if (!self || !m_online || !answer || answer->isEmpty())
        co_return;
    // The row is looked up again after the wait, since rows may have been added, deleted or
    // replaced meanwhile. If "Fiqi" was sent and the row now reads "Fiqih", the texts differ and
    // the answer is dropped; the later edit has its own timer.
    const int index = indexOf(handle);
    if (index < 0 || m_rows.at(std::size_t(index)).name.trimmed() != text)
        co_return;
    m_suggestions.insert(handle, *answer);
    updateRowLabels(index);
}

// Stores the choice and applies it to the rows on the form. Switching on sends every row through
// _onRowChanged() as if it had just been typed, so each named row gets its own timer. Switching
// off drops the waiting timers and all suggestions; an answer that arrives while it is off is
// stopped by the m_online test in translateRow().
QCoro::Task<> RaporConfigEditor::_setOnline(bool on)
{
    m_online = on;
    m_onlineSwitch->setChecked(on);
    platform::Services::settings().setBool(kOnlineKey, on);
    if (on) {
        for (int i = 0; i < int(m_rows.size()); ++i)
            _onRowChanged(i);
    } else {
        cancelAll();
        m_suggestions.clear();
        for (int i = 0; i < int(m_rows.size()); ++i)
            updateRowLabels(i);
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine, so that it
    // can return a QCoro::Task.
    co_return;
}

void RaporConfigEditor::_addRow()
{
    if (int(m_rows.size()) >= kMaxRows) {
        SnackBarHelper::warning(this, QStringLiteral("Maksimal 26 mapel"));
        return;
    }
    // The new row is blank, has a generated key and counts as an extra subject. The redraw
    // rebuilds all cards, but no typed name is lost, as the name fields write to m_rows on every
    // change.
    m_rows.push_back(SubjectRowEdit::make());
    renderRows();
}

void RaporConfigEditor::_addTemplate()
{
    // The template goes only into an empty list, so it cannot double subjects already entered or
    // push the list past its limit. The rows it adds have no subject id and so start as extra
    // subjects.
    if (!m_rows.empty()) {
        SnackBarHelper::warning(this,
                                QStringLiteral("Hapus mapel yang sudah ada dulu untuk memakai template (26 mapel)"));
        return;
    }
    for (const QString& name : ArabicRapor::templateSubjectsIndonesian())
        m_rows.push_back(SubjectRowEdit::make(std::nullopt, name));
    renderRows();
}

void RaporConfigEditor::_addActivity()
{
    const QString preset = m_presetBox->currentData().toString();
    RaporActivity activity;
    if (!preset.isEmpty()) {
        activity.id = preset;
        activity.arab = ArabicRapor::arabicActivityName(preset);
    } else {
        activity.id = m_actCustomCtl->text().trimmed();
        if (activity.id.isEmpty()) {
            SnackBarHelper::warning(this, QStringLiteral("Pilih preset atau tulis nama aktivitas"));
            return;
        }
        activity.arab = ArabicRapor::arabicActivityText(activity.id);
    }
    // Duplicates are judged by the Arabic text, not by the id. A typed name that gives the same
    // Arabic as an entry added from a preset is therefore refused as well. The inputs are cleared
    // only after this check, so a refused entry can still be corrected.
    for (const RaporActivity& a : std::as_const(m_activities))
        if (a.arab == activity.arab) {
            SnackBarHelper::warning(this, QStringLiteral("Jenis aktivitas sudah ada"));
            return;
        }
    m_activities << activity;
    m_presetBox->setCurrentIndex(0);
    m_actCustomCtl->setText(QString());
    renderActivities();
}

// Joins the filled parts of a configuration into one line for the copy dialog. With 12 subjects, 3
// activities, no profile name, the date 5 June 2025 and the place Marunggi it gives "12 mapel • 3
// aktivitas • Titimangsa 05-06-2025, Marunggi"; without the date, a dash stands in its place.
QString RaporConfigEditor::_configSummary(const RaporConfig& c)
{
    QStringList parts{QStringLiteral("%1 mapel").arg(c.subjects.size())};
    if (!c.activities.isEmpty())
        parts << QStringLiteral("%1 aktivitas").arg(c.activities.size());
    if (c.profileName)
        parts << QStringLiteral("Profil ") + *c.profileName;
    if (c.tanggalRapor || c.tempatRapor) {
        QString t = QStringLiteral("Titimangsa ") + (c.tanggalRapor ? dayText(*c.tanggalRapor) : QStringLiteral("—"));
        if (c.tempatRapor)
            t += QStringLiteral(", ") + *c.tempatRapor;
        parts << t;
    }
    return parts.join(QStringLiteral(" • "));
}

QCoro::Task<> RaporConfigEditor::_copyFromClass()
{
    QPointer<RaporConfigEditor> self(this);
    // The copy replaces all of these parts, so it refuses to start while any of them is filled.
    // Class, semester and year are not tested: the class is not changed by the copy, and the other
    // two have a value from the start.
    if (!m_rows.empty() || !m_activities.isEmpty() || m_profileId || m_date
        || !m_tempatCtl->text().trimmed().isEmpty()) {
        SnackBarHelper::warning(
            this, QStringLiteral(
                      "Kosongkan dulu isian (mapel, aktivitas, profil, tanggal & tempat) sebelum salin konfigurasi"));
        co_return;
    }
    QList<RaporConfig> candidates;
    // The configuration being edited is no source for itself. The candidates are copies, so the
    // index chosen below stays right even if m_configs changes while the dialog is open.
    for (const RaporConfig& c : std::as_const(m_configs))
        if ((!m_existing || c.id != m_existing->id) && hasContent(c))
            candidates << c;
    if (candidates.isEmpty()) {
        SnackBarHelper::warning(this, QStringLiteral("Belum ada konfigurasi kelas lain"));
        co_return;
    }

    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("copyDialog"));
    dialog->setWindowTitle(QStringLiteral("Salin konfigurasi dari kelas"));
    auto* col = new QVBoxLayout(dialog);
    col->addWidget(styledLabel(QStringLiteral("Salin konfigurasi dari kelas"), toolkit::TextStyle::TitleLarge));
    QLabel* intro = styledLabel(QStringLiteral("Semua bagian ikut tersalin: mapel, aktivitas, profil kop, titimangsa, "
                                               "semester & tahun ajaran. Kelas tujuan tidak berubah."),
                                toolkit::TextStyle::BodyMedium);
    intro->setWordWrap(true);
    col->addWidget(intro);
    int chosen = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        const RaporConfig& c = candidates.at(i);
        auto* entry = new toolkit::Button(toolkit::Button::Kind::Text,
                                          c.className.value_or(QStringLiteral("Kelas")) + QStringLiteral(" • ")
                                              + semesterName(c.semester) + QStringLiteral(" • ") + c.academicYear
                                              + QStringLiteral("\n") + _configSummary(c));
        entry->setObjectName(QStringLiteral("copyCandidate"));
        // chosen may be captured by reference because it lives in this coroutine's frame, which
        // waits for the dialog to finish. The loop's i changes and ends, so it is captured by
        // value.
        connect(entry, &QPushButton::clicked, dialog, [dialog, &chosen, i] {
            chosen = i;
            dialog->accept();
        });
        col->addWidget(entry);
    }
    auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    col->addWidget(cancel, 0, Qt::AlignRight);
    const int answer = co_await toolkit::showDialog(this, dialog);
    if (!self || answer != QDialog::Accepted || chosen < 0)
        co_return;

    const RaporConfig source = candidates.at(chosen);
    // Timers and suggestions are dropped before the rows are replaced, since they are filed under
    // the handles of the old rows.
    cancelAll();
    m_suggestions.clear();
    m_rows.clear();
    // The rows take over name and subject but get new keys, so the copy does not share its row
    // keys with the source.
    for (const RaporSubjectRow& row : source.subjects)
        m_rows.push_back(SubjectRowEdit::make(std::nullopt, row.name, row.ref));
    m_activities = source.activities;
    // A profile is taken over only if it is among those just loaded, because the box could not
    // show any other. Otherwise the copy has none, the notice at the end says so, and _save will
    // ask for one.
    const bool profileKnown = source.profileId
                              && std::any_of(m_profiles.cbegin(), m_profiles.cend(),
                                             [&](const InstitutionProfile& p) { return p.id == *source.profileId; });
    m_profileId = profileKnown ? source.profileId : std::nullopt;
    m_date = source.tanggalRapor;
    // Setting the text runs the field's handler, which capitalises the words and refreshes the
    // Arabic preview. This is why render() does not have to deal with the place.
    m_tempatCtl->setText(source.tempatRapor.value_or(QString()));
    m_semester = source.semester;
    m_year = source.academicYear;
    render();

    // For 12 subjects and 3 activities with a profile, a date and the first semester, the list
    // reads "12 mapel, 3 aktivitas, profil, titimangsa, Ganjil 2025/2026". Profile and date are
    // taken from the form after the copy, so a profile that was not found is not listed as copied.
    QStringList parts{QStringLiteral("%1 mapel").arg(source.subjects.size()),
                      QStringLiteral("%1 aktivitas").arg(source.activities.size())};
    if (m_profileId)
        parts << QStringLiteral("profil");
    if (m_date || !m_tempatCtl->text().trimmed().isEmpty())
        parts << QStringLiteral("titimangsa");
    parts << semesterName(source.semester) + QLatin1Char(' ') + source.academicYear;
    QString notice = QStringLiteral("Konfigurasi disalin dari ") + source.className.value_or(QStringLiteral("kelas"))
                     + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
    if (source.profileId && !profileKnown)
        notice += QStringLiteral(" (profil asal tidak ditemukan)");
    SnackBarHelper::success(this, notice);
}

// Checks the form, writes it through the service and closes the page with the stored result. The
// checks run from the class to the missing parts, the form of the year, the number of rows and the
// term, and the first failing step ends the save with its message. m_saving stops a second click
// while a write is running.
QCoro::Task<> RaporConfigEditor::_save()
{
    // Nothing is saved from a form that is not loaded (still loading, or its read failed).
    if (m_saving || m_page->state() != PageStates::State::Content)
        co_return;
    QPointer<RaporConfigEditor> self(this);
    if (!m_classId || m_classId->isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Pilih kelas"));
        co_return;
    }
    const QString year = m_year.trimmed();
    const QString place = m_tempatCtl->text().trimmed();
    QList<RaporSubjectRow> subjects;
    // Rows with a blank name are left out without a message and do not count toward the limit or
    // as the one subject required. The others keep their order and their keys.
    for (const SubjectRowEdit& row : m_rows)
        if (!row.name.trimmed().isEmpty())
            subjects << RaporSubjectRow{row.key, row.subjectId, row.name.trimmed()};
    // Checked before the list of missing parts can end the save, so that a malformed year is
    // marked under its field at the same time as the list is shown.
    const bool yearValid = m_yearField->validate();
    QStringList missing;
    if (!m_profileId)
        missing << QStringLiteral("• Pilih profil");
    if (year.isEmpty())
        missing << QStringLiteral("• Isi tahun pelajaran");
    if (!m_date)
        missing << QStringLiteral("• Pilih tanggal rapor");
    if (place.isEmpty())
        missing << QStringLiteral("• Isi tempat terbit");
    if (subjects.isEmpty())
        missing << QStringLiteral("• Tambahkan minimal satu mapel");
    if (!missing.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Lengkapi dulu:\n") + missing.join(QLatin1Char('\n')));
        co_return;
    }
    // Its message stands under the field.
    if (!yearValid)
        co_return;
    if (subjects.size() > kMaxRows) {
        SnackBarHelper::error(this, QStringLiteral("Maksimal 26 mapel"));
        co_return;
    }
    // Another configuration on this class and term would lose its manual parts to this one.
    const QString ownId = m_existing ? m_existing->id : QString();
    // An edit skips its own entry by id, so saving it again on the same class and term is allowed.
    // For a new configuration ownId is empty. The list dates from the load, so a configuration
    // stored since then is not seen here; that case is caught when the service refuses the write
    // below.
    for (const RaporConfig& c : std::as_const(m_configs))
        if (c.id != ownId && c.classId == *m_classId && c.semester == m_semester && c.academicYear == year) {
            SnackBarHelper::error(this, kConfigExists);
            co_return;
        }

    RaporConfig config;
    config.id = ownId;
    config.classId = *m_classId;
    config.semester = m_semester;
    config.academicYear = year;
    config.subjects = subjects;
    config.activities = m_activities;
    config.tanggalRapor = m_date;
    config.tempatRapor = place;
    // The form has no control for the lock, so an edit carries the stored value over and a new
    // configuration starts unlocked.
    config.isLocked = m_existing && m_existing->isLocked;
    config.profileId = m_profileId;

    const std::optional<supabase::User> user = supabase::SupabaseClient::instance().auth().currentUser();
    // The service is copied into this coroutine's frame, like config, so the write itself does not
    // read members of a page that may have closed meanwhile.
    RaporService service = m_service;
    const auto saving = [this](bool on) {
        m_saving = on;
        m_saveButton->setEnabled(!on);
        m_saveAction->setEnabled(!on);
        m_saveButton->setText(on ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan Konfigurasi"));
    };
    std::optional<RaporConfig> stored;
    // Hands the stored configuration to whoever opened the page. It dereferences stored, so it may
    // run only after saveConfig() has returned a value.
    const auto close = [this, &stored] {
        if (toolkit::Navigator* navigator = toolkit::Navigator::of(this))
            navigator->pop(QVariant::fromValue(*stored));
    };
    // The lambdas capture locals by reference. That holds because _save waits here until writeFlow
    // is done, which keeps config, service and stored alive in its frame.
    co_await writeFlow(this, {.busy = saving, .failurePrefix = QStringLiteral("Gagal menyimpan: "), .then = close},
                       [&]() -> QCoro::Task<> {
                           try {
                               stored = co_await service.saveConfig(config, user ? user->id : QString());
                           } catch (const AppException& e) {
                               // The term taken meanwhile by another configuration reads as it does above.
                               if (e.message() != kConfigExists)
                                   throw;
                               if (self)
                                   SnackBarHelper::error(this, kConfigExists);
                               // The message is already on screen, so the refusal goes on as
                               // ShownRefusal instead of the original exception. It still has to
                               // be thrown: returning normally would tell writeFlow that the write
                               // had succeeded, while stored is empty.
                               throw ShownRefusal();
                           }
                       });
}
