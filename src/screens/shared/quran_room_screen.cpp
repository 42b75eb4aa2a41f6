/*
 * Shows one room's students with their Quran reading of a chosen day and a grid of the juz they
 * have memorised, and lets a supervisor change both. A user action sets the room, the day or a
 * reload flag and asks the load cycle for a load; _load turns these into a RoomAsk, readRoom
 * fetches into a RoomRead without touching the screen, and _load adopts the result and calls
 * render, which rebuilds both tabs. Writes never edit the shown lists: a finished write asks for a
 * reload, so the tabs follow the stored data. The reload flags have to be set before the load is
 * asked for, because _load takes and clears them at its start.
 */
#include "screens/shared/quran_room_screen.h"

#include "config/theme.h"
#include "data/quran_data.h"
#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "screens/shared/quran_screen_parts.h"
#include "widgets/form_submit.h"
#include "widgets/load_cycle.h"
#include "widgets/page_states.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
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
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The room's level and reading chips: the text on a light ground, rounded.
BadgeLook roomChip(const QColor& ground) { return {.ground = ground, .radius = 8, .padX = 8, .padY = 3}; }

const QColor kAmber(0xFF, 0x8F, 0x00);

// Returns a copy of the id, so that a coroutine can keep it across a wait whatever happens to the
// provider's user meanwhile; nullopt when nobody is signed in.
std::optional<QString> signedInId()
{
    const std::optional<UserModel>& user = toolkit::read<AuthProvider>().user();
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

// ---- the reading dialog -------------------------------------------------------------------------------

// "Ngaji <name>": the day's reading of one student, with a free-text surah and number fields; no
// check against the juz table. Accepted after a save; kDelete when "Hapus" was pressed.
class RoomReadingDialog : public QDialog {
public:
    // QDialog already uses 0 for Rejected and 1 for Accepted, so 2 is a result of its own. The
    // dialog deletes nothing itself; showReadingDialog sees this code and runs deleteReading.
    static constexpr int kDelete = 2;
    using Save = std::function<QCoro::Task<>(QuranReadingModel)>;

    // Builds the pages of all three kinds at once and lets setKind show one of them. The day is
    // fixed by the caller and has no field here.
    RoomReadingDialog(const StudentModel& student, std::optional<QuranReadingModel> existing, QDate day, Save save)
        : m_student(student)
        , m_existing(std::move(existing))
        , m_day(day)
        , m_save(std::move(save))
    {
        setObjectName(QStringLiteral("roomReadingDialog"));
        QVBoxLayout* column = quranDialogColumn(this, QStringLiteral("roomReadingDialog"), toolkit::Icon("menu_book"),
                                                material::kGreen700, QStringLiteral("Ngaji ") + student.fullName);
        if (student.isQuranLevelSet())
            column->addWidget(badgeLabel(QStringLiteral("Level santri: ") + student.quranLevelLabel(),
                                         QStringLiteral("levelChip"), {}, roomChip(material::kGreen50)),
                              0, Qt::AlignLeft);
        column->addWidget(styledLabel(QStringLiteral("Kategori Ngaji"), toolkit::TextStyle::LabelLarge));
        auto* chips = new QHBoxLayout;
        // The keys are the kind strings that setKind, save and QuranReadingModel::kind() compare
        // with, so a key changed here has to change there too.
        for (const auto& [key, label] :
             {std::pair{"iqro", "Iqro"}, {"juz_amma", "Juz Amma"}, {"alquran", "Al-Quran"}}) {
            auto* chip = new toolkit::Chip(QString::fromUtf8(label));
            chip->setObjectName(QStringLiteral("kind_") + QString::fromUtf8(key));
            chip->setCheckable(true);
            chip->setProperty("kind", QString::fromUtf8(key));
            // A click toggles a checkable button before this handler runs. setKind then sets the
            // state of every chip, so pressing the chosen kind again leaves it chosen.
            connect(chip, &QAbstractButton::clicked, this, [this, k = QString::fromUtf8(key)] { setKind(k); });
            chips->addWidget(chip);
            m_chips << chip;
        }
        chips->addStretch(1);
        column->addLayout(chips);

        // The stored reading decides the kind before the student's level does. A level such as
        // "juz_5", or no level at all, matches neither special case and opens the Al-Quran page.
        const QString level = student.quranLevel.value_or(QString());
        const QString kind = m_existing                            ? m_existing->kind()
                             : level == QStringLiteral("iqro")     ? QStringLiteral("iqro")
                             : level == QStringLiteral("juz_amma") ? QStringLiteral("juz_amma")
                                                                   : QStringLiteral("alquran");
        // The stored values fill the page of their own kind only, because the same fields mean
        // different things: juz holds the volume for Iqro but the juz for Al-Quran, and fromAyat
        // and toAyat hold pages for Iqro. The other two pages start from their defaults.
        const bool isIqro = m_existing && m_existing->kind() == QStringLiteral("iqro");
        const bool isAmma = m_existing && m_existing->kind() == QStringLiteral("juz_amma");
        const bool isQuran = m_existing && m_existing->kind() == QStringLiteral("alquran");

        // Iqro.
        m_volume = new toolkit::DropDown(QStringLiteral("Iqro ke-"));
        m_volume->setObjectName(QStringLiteral("iqroVolumeField"));
        for (int v = 1; v <= 6; ++v)
            m_volume->addItem(QStringLiteral("Iqro %1").arg(v), v);
        m_firstPage = new toolkit::DropDown(QStringLiteral("Halaman awal"));
        m_firstPage->setObjectName(QStringLiteral("firstPageField"));
        m_lastPage = new toolkit::DropDown(QStringLiteral("Halaman akhir"));
        m_lastPage->setObjectName(QStringLiteral("lastPageField"));
        m_pageNote = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("pageNote"));
        // A new reading starts with volume 1 and its whole page range, while an edit gets the
        // stored volume and pages back.
        const int volume = isIqro ? m_existing->juz : 1;
        m_volume->setCurrentIndex(m_volume->findData(volume));
        fillPages(volume, isIqro ? m_existing->fromAyat : 1, isIqro ? m_existing->toAyat : iqroPageCounts(volume));
        // Another volume may have another number of pages, so the old range is dropped and the
        // whole new volume is selected, from page 1 to its last page.
        connect(m_volume, &toolkit::DropDown::activated, this, [this](int index) {
            const int v = m_volume->comboBox()->itemData(index).toInt();
            fillPages(v, 1, iqroPageCounts(v));
        });
        auto* pages = new QHBoxLayout;
        pages->addWidget(m_firstPage);
        pages->addWidget(m_lastPage);
        m_iqro = page({m_volume}, pages, m_pageNote);

        // Juz Amma.
        m_ammaSurah = new toolkit::DropDown(QStringLiteral("Surah (Juz Amma)"));
        m_ammaSurah->setObjectName(QStringLiteral("ammaSurahField"));
        m_ammaSurah->addItems(JuzSurahData::getSurahNamesForJuz(30));
        // Index -1 means no surah is chosen. A new reading starts that way, and so does a stored
        // surah that findText does not find in the list; save then asks for a choice.
        m_ammaSurah->setCurrentIndex(isAmma ? m_ammaSurah->comboBox()->findText(m_existing->surah) : -1);
        m_ammaFrom = numberField(QStringLiteral("Ayat awal"), QStringLiteral("ammaFromField"),
                                 isAmma ? m_existing->fromAyat : 1);
        m_ammaTo =
            numberField(QStringLiteral("Ayat akhir"), QStringLiteral("ammaToField"), isAmma ? m_existing->toAyat : 1);
        auto* ammaAyat = new QHBoxLayout;
        ammaAyat->addWidget(m_ammaFrom);
        ammaAyat->addWidget(m_ammaTo);
        m_amma = page({m_ammaSurah}, ammaAyat);

        // Al-Quran.
        m_juz = new toolkit::DropDown(QStringLiteral("Juz"));
        m_juz->setObjectName(QStringLiteral("juzField"));
        for (int j = 1; j <= 30; ++j)
            m_juz->addItem(QStringLiteral("Juz %1").arg(j), j);
        // The juz comes from the stored Al-Quran reading, else from the student's level, else it
        // is 1. "juz_5" gives "5" after its four-character prefix and so juz 5; "juz_amma" gives
        // "amma", which toInt refuses, so levelIsJuz stays false and juz remains 1.
        int juz = 1;
        bool levelIsJuz = false;
        const int levelJuz = level.startsWith(QStringLiteral("juz_")) ? level.mid(4).toInt(&levelIsJuz) : 0;
        if (isQuran)
            juz = m_existing->juz;
        else if (levelIsJuz)
            juz = levelJuz;
        m_juz->setCurrentIndex(m_juz->findData(juz));
        m_surah = new toolkit::TextField(QStringLiteral("Surah"));
        m_surah->setObjectName(QStringLiteral("surahField"));
        m_surah->setText(isQuran ? m_existing->surah : QString());
        // save trims the text in the same way, so a surah of spaces only is refused here and is
        // not stored as an empty one.
        m_surah->setValidator(
            [](const QString& t) { return t.trimmed().isEmpty() ? QStringLiteral("Wajib") : QString(); });
        m_quranFrom = numberField(QStringLiteral("Ayat awal"), QStringLiteral("fromAyatField"),
                                  isQuran ? m_existing->fromAyat : 1);
        m_quranTo =
            numberField(QStringLiteral("Ayat akhir"), QStringLiteral("toAyatField"), isQuran ? m_existing->toAyat : 1);
        auto* quranAyat = new QHBoxLayout;
        quranAyat->addWidget(m_quranFrom);
        quranAyat->addWidget(m_quranTo);
        m_quran = page({m_juz, m_surah}, quranAyat);
        // All three pages sit in the column for the dialog's whole life and are only shown or
        // hidden. What was typed on one page is still there after a look at another kind.
        for (QWidget* p : {m_iqro, m_amma, m_quran})
            column->addWidget(p);

        auto* actions = new QHBoxLayout;
        if (m_existing) {
            auto* remove = new toolkit::TextButton(QStringLiteral("Hapus"));
            remove->setObjectName(QStringLiteral("deleteButton"));
            toolkit::setTone(remove, toolkit::Tone::Danger);
            // Closes the dialog with its own result code. The deletion and its failure notice then
            // belong to the screen, which outlives the dialog.
            connect(remove, &QPushButton::clicked, this, [this] { done(kDelete); });
            actions->addWidget(remove);
        }
        actions->addStretch(1);
        auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(cancel);
        m_saveButton = new toolkit::Button(toolkit::Button::Kind::Filled, QStringLiteral("Simpan"));
        m_saveButton->setObjectName(QStringLiteral("saveButton"));
        connect(m_saveButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(this->save()); });
        actions->addWidget(m_saveButton);
        column->addLayout(actions);
        // The reading is saved with the dialog open; a refusal is the plain notice over it.
        m_submit = new FormSubmit(this, m_saveButton);
        m_submit->setFailureNotice(this, [](QWidget* host, const QString& text) { SnackBarHelper::plain(host, text); });
        // Comes after the pages and chips are built, since setKind shows, hides and marks them
        // through their members.
        setKind(kind);
    }

    // These accessors read the current choice, not the stored reading: the kind follows the chips
    // and the juz follows its drop-down, also while the Al-Quran page is hidden.
    QString kind() const { return m_kind; }
    int juz() const { return m_juz->currentData().toInt(); }
    void setKind(const QString& kind)
    {
        // save branches on m_kind, so the member and the visible page have to change together;
        // this method is the one place that sets either.
        m_kind = kind;
        for (toolkit::Chip* chip : m_chips) {
            chip->setSelected(chip->property("kind").toString() == kind);
            chip->updateGeometry();
        }
        m_iqro->setVisible(kind == QStringLiteral("iqro"));
        m_amma->setVisible(kind == QStringLiteral("juz_amma"));
        m_quran->setVisible(kind == QStringLiteral("alquran"));
        // The pages differ in height, so the dialog is fitted again to the one now shown.
        adjustSize();
    }

    // Checks the visible page, builds the row from it and hands the write to FormSubmit. A failed
    // check returns before the write is set, leaving the dialog open with the errors on the
    // fields. Every press builds the row afresh, so a retry after a refusal sends what the fields
    // hold then.
    QCoro::Task<> save()
    {
        bool valid = true;
        const auto number = [&](toolkit::TextField* field) {
            // validate() stands before valid on purpose: with the operands swapped, the first bad
            // field would short-circuit the rest and their errors would not appear until it was
            // mended.
            valid = field->validate() && valid;
            return field->text().trimmed().toInt();
        };
        QuranReadingModel r;
        // An empty id marks a new reading; an edit keeps the id of the row it replaces.
        r.id = m_existing ? m_existing->id : QString();
        r.studentId = m_student.id;
        r.date = m_day;
        r.createdBy = signedInId();
        if (m_kind == QStringLiteral("iqro")) {
            // An Iqro reading puts the volume in juz and the pages in the two ayat fields, so
            // pages 5 to 9 of Iqro 3 become juz 3, fromAyat 5, toAyat 9. readingKeterangan reads
            // them back by the same rule.
            r.juz = m_volume->currentData().toInt();
            r.fromAyat = m_firstPage->currentData().toInt();
            r.toAyat = m_lastPage->currentData().toInt();
        } else if (m_kind == QStringLiteral("juz_amma")) {
            // Sets or clears the error on every press, so the message goes away once a surah is
            // chosen. The two ayat fields below are still validated when no surah is chosen.
            m_ammaSurah->setErrorText(m_ammaSurah->currentIndex() < 0 ? QStringLiteral("Pilih surah") : QString());
            valid = valid && m_ammaSurah->currentIndex() >= 0;
            r.surah = m_ammaSurah->currentText();
            r.fromAyat = number(m_ammaFrom);
            r.toAyat = number(m_ammaTo);
        } else {
            valid = m_surah->validate() && valid;
            r.juz = juz();
            r.surah = m_surah->text().trimmed();
            r.fromAyat = number(m_quranFrom);
            r.toAyat = number(m_quranTo);
        }
        if (!valid)
            co_return;
        // The write takes its own copies of the function and the row, so later changes to the
        // fields do not reach a save already running.
        m_submit->setWrite([write = m_save, r]() -> QCoro::Task<> { co_await write(r); },
                           QStringLiteral("Gagal menyimpan ngaji: "));
        co_await m_submit->submit();
    }

private:
    static toolkit::TextField* numberField(const QString& label, const QString& name, int value)
    {
        auto* field = new toolkit::TextField(label);
        field->setObjectName(name);
        field->setText(QString::number(value));
        // The whole trimmed text has to be an integer: " 12 " passes, while "12a" and an empty
        // field give "Angka". The number helper in save trims likewise, so text accepted here
        // converts there too.
        field->setValidator([](const QString& t) {
            bool ok = false;
            t.trimmed().toInt(&ok);
            return ok ? QString() : QStringLiteral("Angka");
        });
        return field;
    }
    // Lays out one kind's page: the fields stacked, the pair of range fields side by side, then an
    // optional note. Adding the row to the column also gives the row's widgets this page as their
    // parent, so hiding or deleting the page takes them along.
    static QWidget* page(std::initializer_list<QWidget*> fields, QHBoxLayout* row, QWidget* after = nullptr)
    {
        auto* w = new QWidget;
        auto* column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (QWidget* f : fields)
            column->addWidget(f);
        row->setSpacing(12);
        column->addLayout(row);
        if (after)
            column->addWidget(after);
        return w;
    }
    // Refills both page lists for the volume and then selects the range. The lists have to be
    // filled first, as findData searches the items just added; item p carries the number p as its
    // data, which is what save reads.
    void fillPages(int volume, int first, int last)
    {
        const int count = iqroPageCounts(volume);
        for (toolkit::DropDown* field : {m_firstPage, m_lastPage}) {
            field->clear();
            for (int p = 1; p <= count; ++p)
                field->addItem(QString::number(p), p);
        }
        m_firstPage->setCurrentIndex(m_firstPage->findData(first));
        m_lastPage->setCurrentIndex(m_lastPage->findData(last));
        m_pageNote->setText(QStringLiteral("Iqro %1 terdiri dari %2 halaman.").arg(volume).arg(count));
    }

    StudentModel m_student;
    // Empty for a new reading. Its presence brings the "Hapus" button and decides whether save
    // reuses an id.
    std::optional<QuranReadingModel> m_existing;
    QDate m_day;
    Save m_save;
    // Holds "iqro", "juz_amma" or "alquran", and is set through setKind only, so that it agrees
    // with the visible page.
    QString m_kind;
    QList<toolkit::Chip*> m_chips;
    QWidget* m_iqro;
    QWidget* m_amma;
    QWidget* m_quran;
    toolkit::DropDown* m_volume;
    toolkit::DropDown* m_firstPage;
    toolkit::DropDown* m_lastPage;
    QLabel* m_pageNote;
    // A choice from the surahs of juz 30, unlike m_surah further down, which takes free text and
    // is only checked for not being empty.
    toolkit::DropDown* m_ammaSurah;
    toolkit::TextField* m_ammaFrom;
    toolkit::TextField* m_ammaTo;
    toolkit::DropDown* m_juz;
    toolkit::TextField* m_surah;
    toolkit::TextField* m_quranFrom;
    toolkit::TextField* m_quranTo;
    toolkit::Button* m_saveButton;
    FormSubmit* m_submit;
};

// "Kategori Ngaji": the student's Quran level. A press while a change is saved is ignored; after a
// refusal the dialog stays open and takes the next press.
class LevelDialog : public QDialog {
public:
    using Save = std::function<QCoro::Task<>(QString)>;
    // The save function receives just the level's value; the caller has already bound the student
    // to it. Options come from the model as label and value pairs, the label being shown and the
    // value written.
    LevelDialog(const StudentModel& student, Save save) : m_save(std::move(save))
    {
        QVBoxLayout* column = quranDialogColumn(this, QStringLiteral("levelDialog"), toolkit::Icon("school"),
                                                material::kGreen700, QStringLiteral("Kategori Ngaji"));
        m_level = new toolkit::DropDown(QStringLiteral("Level"));
        m_level->setObjectName(QStringLiteral("levelField"));
        for (const QVariantMap& option : StudentModel::quranLevelOptions())
            m_level->addItem(option.value(QStringLiteral("label")).toString(), option.value(QStringLiteral("value")));
        // A level that is not among the options leaves nothing selected, and the confirm handler
        // below then does nothing until one is chosen.
        m_level->setCurrentIndex(m_level->findData(student.quranLevel.value_or(QString())));
        column->addWidget(m_level);
        QPushButton* confirm =
            toolkit::addDialogAnswers(column, this, QStringLiteral("Batal"), QStringLiteral("Simpan"));
        // The answer row accepts at once; the save decides when the dialog closes.
        confirm->disconnect(this);
        m_submit = new FormSubmit(this, confirm);
        m_submit->setFailureNotice(this, [](QWidget* host, const QString& text) { SnackBarHelper::plain(host, text); });
        m_submit->setWrite(
            [this]() -> QCoro::Task<> {
                // The copy lives in the coroutine's own frame, and the level is read before the
                // wait begins, so nothing after the wait needs the dialog's members.
                const Save write = m_save;
                co_await write(m_level->currentData().toString());
            },
            QStringLiteral("Gagal mengubah level ngaji: "));
        // Has to come after the disconnect above: that call drops every connection from the button
        // to this dialog, and this one, with the dialog as its context, would go with them.
        connect(confirm, &QPushButton::clicked, this, [this] {
            if (m_level->currentIndex() >= 0)
                m_submit->run();
        });
    }
    toolkit::DropDown* levelField() const { return m_level; }

private:
    Save m_save;
    toolkit::DropDown* m_level;
    FormSubmit* m_submit;
};

// Takes everything by value. The parameters live in the coroutine's frame, so the write can go on
// after the dialog and the lambda that started it are gone.
QCoro::Task<> saveLevelWith(MusrifService service, QString studentId, QString level)
{
    co_await service.updateStudentQuranLevel(studentId, level);
}

} // namespace

// Groups the marks made on the given day by student, in the order in which the students first
// appear. Marks of A for juz 30, B for juz 29 and A for juz 28 give A with {30, 28} and then B
// with {29}. The juz are not sorted here; buildTahfidzTab does that.
QList<TahfidzDayEntry> tahfidzOfDay(const QList<TahfidzMarkModel>& marks, const QDate& day,
                                    const QHash<QString, QString>& names)
{
    QList<TahfidzDayEntry> entries;
    for (const TahfidzMarkModel& mark : marks) {
        // The mark's time is turned into local time before its date is taken, so a mark made
        // shortly after local midnight counts for the local day even where UTC still has the day
        // before. Marks without a time belong to no day.
        if (!mark.markedAt || mark.markedAt->toLocalTime().date() != day)
            continue;
        auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const TahfidzDayEntry& e) { return e.studentId == mark.studentId; });
        if (entry != entries.end()) {
            entry->juz << mark.juz;
            continue;
        }
        // The name comes from the student's first mark of the day, then from the names given by
        // the caller, and is "Santri" when neither has one.
        QString name = mark.studentName.value_or(QString());
        if (name.isEmpty())
            name = names.value(mark.studentId, QStringLiteral("Santri"));
        entries.append({mark.studentId, name, {mark.juz}});
    }
    return entries;
}

// Puts a reading into one line for its card. Al-Quran and Juz Amma are tested by name and whatever
// is left takes the Iqro form, where juz is the volume and the ayat fields are pages: juz 3 from 5
// to 9 reads "Iqro 3 • Hal. 5-9".
QString readingKeterangan(const std::optional<QuranReadingModel>& r)
{
    if (!r)
        return QStringLiteral("Belum ngaji");
    const QString kind = r->kind();
    if (kind == QStringLiteral("alquran"))
        return QStringLiteral("Juz %1 \u2022 %2 \u2022 Ayat %3-%4")
            .arg(r->juz)
            .arg(r->surah)
            .arg(r->fromAyat)
            .arg(r->toAyat);
    if (kind == QStringLiteral("juz_amma"))
        return QStringLiteral("Juz Amma \u2022 %1 \u2022 Ayat %2-%3").arg(r->surah).arg(r->fromAyat).arg(r->toAyat);
    return QStringLiteral("Iqro %1 \u2022 Hal. %2-%3").arg(r->juz).arg(r->fromAyat).arg(r->toAyat);
}

// ---- building ---------------------------------------------------------------------------------------

QuranRoomScreen::QuranRoomScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_supervisor(toolkit::read<AuthProvider>().effectiveRole() == QStringLiteral("musrif"))
    , m_day(platform::Services::clock().now())
{
    // The role was read once in the initialiser above, so the screen keeps its rights as they were
    // when it was opened. The day starts as the clock's present moment, of which only the date is
    // used.
    setObjectName(QStringLiteral("quranRoomScreen"));
    // The refresh (and F5) reads everything again, also while a load runs (it then follows it).
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Ngaji & Tahfidz per Kamar"),
                                                                   .refreshName = QStringLiteral("refreshAction"),
                                                                   .refreshOffWhileLoading = false,
                                                                   .refreshKey = true,
                                                                   .refresh = [this] { reload(); }});
    m_frame->addAction(
        toolkit::Icon("calendar_today"), QStringLiteral("Pilih tanggal"), QStringLiteral("pickDayAction"),
        [this] { toolkit::fireAndForget(pickDay()); }, true);
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("quranRoomTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("menu_book"), AppTheme::scheme().onPrimary),
                   QStringLiteral("Ngaji"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("military_tech"), AppTheme::scheme().onPrimary),
                   QStringLiteral("Tahfidz"));
    m_frame->bar()->setBottom(m_tabs);

    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 12, 16, 0);
    m_roomField = idPicker(QStringLiteral("Pilih Kamar"), QStringLiteral("roomField"), toolkit::Icon("meeting_room"),
                           this, [this](const QString& id) { chooseRoom(id); });
    column->addWidget(m_roomField);
    m_noRooms =
        styledLabel(QStringLiteral("Belum ada kamar."), toolkit::TextStyle::BodyMedium, QStringLiteral("noRooms"));
    column->addWidget(m_noRooms);
    m_dayText = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("dayText"));
    column->addWidget(m_dayText);
    m_pages = new QStackedWidget;
    m_tabs->bindTo(m_pages);
    column->addWidget(m_pages, 1);
    // Every load shows the loading view in place of the body; a failed one its text and "Coba Lagi".
    m_page = new PageStates(main);
    m_frame->setBody(m_page);
    // render reads m_loads, the tab bar, the stack and the room field, so its first call has to
    // come after all of them are set.
    m_loads = m_frame->setLoads(m_page, [this] { return _load(); }, {});
    m_loads->setLoadingHidesCards(true);
    render();
}

// Defined here, where screen_frame.h is included, because deleting the frame through its
// unique_ptr needs the complete type.
QuranRoomScreen::~QuranRoomScreen() = default;

// ---- loading ------------------------------------------------------------------------------------------

namespace {

// What one load asks for: the rooms (choosing the room again when the one asked for is gone), the
// room's students, and the day's readings and marks.
struct RoomAsk {
    bool supervisor = false;
    std::optional<QString> user;
    // True to read the room list again. Without it the students are read for roomId as it stands,
    // with no check that the room still exists.
    bool rooms = false;
    // True to read the day's readings and the marks as well. A change of level leaves it false,
    // since neither depends on the level.
    bool day = false;
    // The room chosen when the load began. _load compares it with the choice at the end to notice
    // a change made in between; date serves the same purpose.
    std::optional<QString> roomId;
    QDate date;
};

// What depends on the day or the marks, adopted as a whole or not at all.
struct RoomDay {
    QHash<QString, QuranReadingModel> readings;
    // The juz marked per student, on whatever date, for the grid's cells. dayTahfidz below holds
    // only the marks of the asked day, for the box above the grid.
    QHash<QString, QSet<int>> marks;
    QList<TahfidzDayEntry> dayTahfidz;
};

// An empty rooms or day means that part was not asked for and the screen keeps what it has. An
// empty roomId, by contrast, is a result: there is no room to show.
struct RoomRead {
    std::optional<QList<RoomModel>> rooms;
    std::optional<QString> roomId;
    QList<StudentModel> students;
    std::optional<RoomDay> day;
};

// Runs on its own copies of the service and the request and knows nothing of the screen, so it may
// finish after the screen has closed. The order matters: the rooms settle which room is read, the
// room gives the students, and their ids select the readings and marks.
QCoro::Task<RoomRead> readRoom(MusrifService service, RoomAsk ask)
{
    RoomRead read;
    read.roomId = ask.roomId;
    if (ask.rooms) {
        // A supervisor gets the rooms tied to the signed-in user; without a user id, or for
        // another role, all rooms are read.
        read.rooms =
            ask.supervisor && ask.user ? co_await service.getMyRooms(*ask.user) : co_await service.getAllRooms();
        // A room no longer listed gives way to the first one.
        const bool listed = read.roomId && std::any_of(read.rooms->begin(), read.rooms->end(), [&](const RoomModel& r) {
                                return r.id == *read.roomId;
                            });
        // Also the path of a first load, when no room has been chosen yet. If the list is empty,
        // roomId becomes nullopt and the students stay empty.
        if (!listed)
            read.roomId = read.rooms->isEmpty() ? std::nullopt : std::optional<QString>(read.rooms->first().id);
    }
    if (read.roomId)
        read.students = co_await service.getRoomStudents(*read.roomId);
    if (!ask.day)
        co_return read;
    QStringList ids;
    QHash<QString, QString> names;
    for (const StudentModel& s : std::as_const(read.students)) {
        ids << s.id;
        names.insert(s.id, s.fullName);
    }
    const QList<QuranReadingModel> readings = co_await service.getQuranReadingsByStudentsOnDate(ids, ask.date);
    // The marks are read without a date, because the grid shows all that was ever memorised;
    // tahfidzOfDay then picks those of the asked day from the same list.
    QList<TahfidzMarkModel> marks;
    const QList<QJsonObject> rows = co_await service.getTahfidzByStudents(ids);
    for (const QJsonObject& row : rows)
        marks << TahfidzMarkModel::fromMap(row);
    RoomDay day;
    // At most one reading per student is kept, so if a student has two rows on the day, the card
    // and the edit dialog work with the later one in the returned list.
    for (const QuranReadingModel& r : readings)
        day.readings.insert(r.studentId, r); // the last one returned wins
    for (const TahfidzMarkModel& mark : marks)
        day.marks[mark.studentId].insert(mark.juz);
    day.dayTahfidz = tahfidzOfDay(marks, ask.date, names);
    read.day = std::move(day);
    co_return read;
}

} // namespace

bool QuranRoomScreen::isLoading() const { return m_loads->isPending(); }

// Raises both flags before asking for the load, as _load reads them at its very start; a flag
// raised afterwards would wait for the load after that.
void QuranRoomScreen::reload()
{
    m_roomsAgain = true;
    m_dayAgain = true;
    m_loads->reload();
}

// Leaves the room list alone, but the students are read again too, because readRoom does so on
// every load that has a room.
void QuranRoomScreen::reloadDay()
{
    m_dayAgain = true;
    m_loads->reload();
}

// One pass of the load cycle: takes the pending flags, room and day as a snapshot, waits for
// readRoom, and adopts the result only if the room and day are still the ones asked for.
QCoro::Task<> QuranRoomScreen::_load()
{
    // Turns null when the screen is destroyed during the wait, so it is checked before any member
    // is touched again.
    QPointer<QuranRoomScreen> self(this);
    const RoomAsk ask{.supervisor = m_supervisor,
                      .user = signedInId(),
                      .rooms = std::exchange(m_roomsAgain, false),
                      .day = std::exchange(m_dayAgain, false),
                      .roomId = m_roomId,
                      .date = m_day.date()};
    std::optional<RoomRead> read = co_await m_loads->read(readRoom(m_service, ask));
    if (!self)
        co_return;
    if (!read) {
        // The failure stands until a load brings what this one asked for.
        m_roomsAgain = m_roomsAgain || ask.rooms;
        // Joined with "or", so that a flag raised again during the wait is not lost when this load
        // had not asked for that part.
        m_dayAgain = m_dayAgain || ask.day;
        co_return;
    }
    // Adopted before the check below, because the list does not depend on the chosen room or day
    // and is still good when the rest of the result is out of date.
    if (read->rooms)
        m_rooms = std::move(*read->rooms);
    // A room or a day chosen meanwhile keeps its choice, and the loading view: the load asked for
    // since reads it.
    if (m_roomId != ask.roomId || m_day.date() != ask.date)
        co_return;
    // May differ from the room asked for: readRoom puts the first listed room in place of a
    // missing one, and the picker then follows in render.
    m_roomId = read->roomId;
    m_students = std::move(read->students);
    // Absent after a change of level, in which case the readings and marks already held stay in
    // use.
    if (read->day) {
        m_readings = std::move(read->day->readings);
        m_marks = std::move(read->day->marks);
        m_dayTahfidz = std::move(read->day->dayTahfidz);
    }
    render();
}

// ---- changes by the user ------------------------------------------------------------------------------

void QuranRoomScreen::chooseRoom(const QString& roomId)
{
    // The choice is stored before the load is asked for, since _load copies it at its start. A
    // load already running for the former room then finds the two unequal and drops its students
    // and day.
    m_roomId = roomId;
    reloadDay();
    render();
}

void QuranRoomScreen::chooseDay(const QDate& day)
{
    // The time is set to midnight as a filler; the code here takes only the date from m_day.
    m_day = QDateTime(day, QTime(0, 0));
    reloadDay();
    render();
}

QCoro::Task<> QuranRoomScreen::pickDay()
{
    QPointer<QuranRoomScreen> self(this);
    const std::optional<QDate> day =
        co_await toolkit::showDatePicker(this, {.initialDate = m_day.date(),
                                                .firstDate = QDate(2020, 1, 1),
                                                .lastDate = platform::Services::clock().currentDate()});
    // No day comes back when the picker is dismissed, and nothing is then loaded.
    if (self && day)
        self->chooseDay(*day);
}

// Opens the day's reading for one student and acts on how the dialog ended: after a save the day
// is read again, after "Hapus" the row is deleted, and a cancel changes nothing. Other roles are
// turned away first, as the status mark on a card calls this for everybody.
QCoro::Task<> QuranRoomScreen::showReadingDialog(StudentModel student)
{
    if (!m_supervisor)
        co_return;
    QPointer<QuranRoomScreen> self(this);
    // The reading is copied out of the map before the dialog opens. A load that ends meanwhile
    // replaces m_readings, yet the id to delete remains the one the user was shown.
    const std::optional<QuranReadingModel> existing =
        m_readings.contains(student.id) ? std::optional<QuranReadingModel>(m_readings.value(student.id)) : std::nullopt;
    const int result = co_await toolkit::showDialog(
        this, new RoomReadingDialog(student, existing, m_day.date(), readingSaver(m_service)));
    if (!self)
        co_return;
    if (result == QDialog::Accepted)
        reloadDay();
    else if (result == RoomReadingDialog::kDelete && existing)
        co_await deleteReading(existing->id);
}

QCoro::Task<> QuranRoomScreen::deleteReading(QString id)
{
    // m_deleting is raised by the write flow while a deletion runs, so a second request during
    // that time is dropped.
    if (m_deleting || !m_supervisor)
        co_return;
    // The write below refers to this copy and to id, both in this coroutine's frame. The frame
    // lasts until writeFlow has ended, so the references hold even if the screen closes first.
    MusrifService service = m_service;
    co_await writeFlow(this,
                       {.busy = busyFlag(m_deleting),
                        .failurePrefix = QStringLiteral("Gagal menghapus: "),
                        .plainFailure = true,
                        .then = [this] { reloadDay(); }},
                       [&]() -> QCoro::Task<> { co_await service.deleteQuranReading(id); });
}

// Opens the level dialog with a save bound to copies of the service and the student's id. The
// dialog runs the write itself, so an accepted result means the level is already stored and only a
// new read is left to do.
QCoro::Task<> QuranRoomScreen::editLevel(StudentModel student)
{
    if (!m_supervisor)
        co_return;
    QPointer<QuranRoomScreen> self(this);
    const MusrifService service = m_service;
    const QString id = student.id;
    const int result = co_await toolkit::showDialog(
        this, new LevelDialog(student, [service, id](QString level) { return saveLevelWith(service, id, level); }));
    // The rooms and their students again; the day's readings and marks stay.
    if (self && result == QDialog::Accepted) {
        self->m_roomsAgain = true;
        self->m_loads->reload();
    }
}

// Flips one juz of one student. Cells react to a press for every role, and this check is what
// keeps the others from writing.
QCoro::Task<> QuranRoomScreen::toggleTahfidz(QString studentId, int juz)
{
    if (!m_supervisor)
        co_return;
    // The direction comes from the marks last loaded, which are what the pressed cell shows, and
    // is fixed before the first wait. The failure text uses the same value, so it names the action
    // that was tried.
    const bool marked = m_marks.value(studentId).contains(juz);
    MusrifService service = m_service;
    const auto by = signedInId();
    co_await writeFlow(this,
                       {.failurePrefix = marked ? QStringLiteral("Gagal membatalkan hafalan: ")
                                                : QStringLiteral("Gagal menandai hafalan: "),
                        .plainFailure = true,
                        .then = [this] { reloadDay(); }},
                       [&]() -> QCoro::Task<> {
                           // Memorisations go first and the mark second. If the first call fails,
                           // the second is not reached, the mark stands, and another press tries
                           // both again.
                           if (marked) {
                               co_await service.removeMemorizationsForJuz(studentId, juz);
                               co_await service.unmarkTahfidz(studentId, juz);
                           } else {
                               co_await service.markTahfidzWithMemorizations(studentId, juz, by);
                           }
                       });
}

// ---- drawing ------------------------------------------------------------------------------------------

void QuranRoomScreen::render()
{
    // Works in two stages. The room field, the note for no rooms and the day line are refreshed on
    // every call, so a choice shows at once; the tabs are rebuilt only when no load is pending,
    // and are otherwise left for the render that ends a load.
    QList<std::pair<QString, QString>> rooms;
    for (const RoomModel& room : m_rooms)
        rooms.append({room.name, room.id});
    fillIdPicker(m_roomField, rooms, m_roomId);
    m_roomField->setVisible(!m_rooms.isEmpty());
    m_noRooms->setVisible(m_rooms.isEmpty());
    m_dayText->setText(formatDate(m_day.date(), QStringLiteral("dddd, dd MMM yyyy")));
    // The tab pages are drawn from what a load brought, once it has ended.
    if (m_loads->isPending())
        return;
    // Remembered because taking the pages out of the stack changes its current one; without it a
    // reload could throw the user back from "Tahfidz" to "Ngaji". An index of -1 is raised to 0
    // below.
    const int tab = m_tabs->currentIndex();
    for (QWidget* old : {m_ngaji, m_tahfidz})
        if (old) {
            // removeWidget takes the page out of the stack without deleting it. deleteLater leaves
            // the deletion to the event loop, so a button whose handler is still running is not
            // destroyed under it.
            m_pages->removeWidget(old);
            old->deleteLater();
        }
    m_ngaji = buildNgajiTab();
    m_tahfidz = buildTahfidzTab();
    m_pages->addWidget(m_ngaji);
    m_pages->addWidget(m_tahfidz);
    m_pages->setCurrentIndex(std::max(tab, 0));
    m_page->showContent();
}

QWidget* QuranRoomScreen::buildNgajiTab()
{
    if (m_students.isEmpty())
        return quranMessageView(toolkit::Icon("meeting_room"), QStringLiteral("Pilih kamar terlebih dahulu."),
                                QStringLiteral("noRoomChosen"));
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    QPointer<QuranRoomScreen> self(this);
    for (int i = 0; i < m_students.size(); ++i) {
        // A copy, because the button handlers below keep the student after a load has replaced
        // m_students.
        const StudentModel s = m_students.at(i);
        const std::optional<QuranReadingModel> reading =
            m_readings.contains(s.id) ? std::optional<QuranReadingModel>(m_readings.value(s.id)) : std::nullopt;
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("studentReadingCard"));
        card->setProperty("studentId", s.id);
        auto* row = new QHBoxLayout(card);
        row->addWidget(styledLabel(QString::number(i + 1), toolkit::TextStyle::LabelMedium));
        auto* mark = new toolkit::IconButton(
            reading ? toolkit::Icon("check_circle") : toolkit::Icon("radio_button_unchecked"), QString());
        mark->setObjectName(QStringLiteral("statusMark"));
        mark->setProperty("done", reading.has_value());
        mark->setStyleSheet(
            QStringLiteral("color: %1;").arg((reading ? material::kGreen700 : material::kGrey500).name()));
        // The mark is a button for every role; showReadingDialog returns at once for those who may
        // not edit.
        connect(mark, &QToolButton::clicked, this, [self, s] {
            if (self)
                toolkit::fireAndForget(self->showReadingDialog(s));
        });
        row->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->addWidget(styledLabel(s.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("studentName")));
        auto* chipRow = new QHBoxLayout;
        const QString keterangan = readingKeterangan(reading);
        // The chip holds the level when there is one, and the reading moves to a line of its own
        // below. Without a level the chip holds the reading itself, blue when there is one and
        // grey for "Belum ngaji".
        if (s.isQuranLevelSet())
            chipRow->addWidget(
                badgeLabel(s.quranLevelLabel(), QStringLiteral("readingChip"), {}, roomChip(material::kGreen50)));
        else
            chipRow->addWidget(badgeLabel(keterangan, QStringLiteral("readingChip"), {},
                                          roomChip(reading ? material::kBlue50 : material::kGrey200)));
        if (m_supervisor) {
            auto* level = new toolkit::IconButton(toolkit::Icon("edit"), QStringLiteral("Ubah kategori"));
            level->setObjectName(QStringLiteral("levelButton"));
            connect(level, &QToolButton::clicked, this, [self, s] {
                if (self)
                    toolkit::fireAndForget(self->editLevel(s));
            });
            chipRow->addWidget(level);
        }
        chipRow->addStretch(1);
        texts->addLayout(chipRow);
        if (s.isQuranLevelSet())
            texts->addWidget(styledLabel(keterangan, toolkit::TextStyle::BodySmall, QStringLiteral("readingText")));
        row->addLayout(texts, 1);
        if (m_supervisor) {
            auto* open =
                new toolkit::IconButton(reading ? toolkit::Icon("edit") : toolkit::Icon("add"),
                                        reading ? QStringLiteral("Ubah ngaji") : QStringLiteral("Tambah ngaji"));
            open->setObjectName(QStringLiteral("readingButton"));
            connect(open, &QToolButton::clicked, this, [self, s] {
                if (self)
                    toolkit::fireAndForget(self->showReadingDialog(s));
            });
            row->addWidget(open);
        }
        column->addWidget(card);
    }
    // The stretch takes the spare height, so a few cards stay at the top at their own size.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    return scroll;
}

QWidget* QuranRoomScreen::buildTahfidzTab()
{
    if (m_students.isEmpty())
        return quranMessageView(toolkit::Icon("meeting_room"), QStringLiteral("Pilih kamar terlebih dahulu."),
                                QStringLiteral("noRoomChosen"));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 0);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tahfidzToday"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The style is bound to the box by its object name; without the selector the labels inside
    // would inherit the border as well.
    box->setStyleSheet(QStringLiteral("#tahfidzToday { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(material::kAmber50.name(), kAmber.name()));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(styledLabel(QStringLiteral("Tahfidz hari ini"), toolkit::TextStyle::TitleSmall));
    if (m_dayTahfidz.isEmpty())
        boxColumn->addWidget(styledLabel(QStringLiteral("Belum ada yang tahfidz pada tanggal ini."),
                                         toolkit::TextStyle::BodySmall, QStringLiteral("tahfidzTodayLine")));
    for (int i = 0; i < m_dayTahfidz.size(); ++i) {
        // Sorted in a copy, since tahfidzOfDay keeps the order of the marks: {30, 28} is shown as
        // "Juz 28, 30".
        QList<int> juz = m_dayTahfidz.at(i).juz;
        std::sort(juz.begin(), juz.end());
        QStringList numbers;
        for (int j : juz)
            numbers << QString::number(j);
        // The name and the numbers go in through one arg call, which fills %2 and %3 in a single
        // pass, so a percent sign with a digit inside a name is not taken for a placeholder.
        boxColumn->addWidget(styledLabel(QStringLiteral("%1. %2: Juz %3")
                                             .arg(i + 1)
                                             .arg(m_dayTahfidz.at(i).name, numbers.join(QStringLiteral(", "))),
                                         toolkit::TextStyle::BodySmall, QStringLiteral("tahfidzTodayLine")));
    }
    column->addWidget(box);

    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(4);
    grid->addWidget(styledLabel(QStringLiteral("#"), toolkit::TextStyle::LabelSmall), 0, 0);
    grid->addWidget(styledLabel(QStringLiteral("Santri"), toolkit::TextStyle::LabelSmall), 0, 1);
    // Columns 0 and 1 hold the number and the name, so juz n stands in column n + 1: juz 1 in
    // column 2 and juz 30 in column 31. The cells below use the same sum and have to change with
    // it.
    for (int juz = 1; juz <= 30; ++juz)
        grid->addWidget(styledLabel(QString::number(juz), toolkit::TextStyle::LabelSmall), 0, 1 + juz, Qt::AlignCenter);
    QPointer<QuranRoomScreen> self(this);
    for (int i = 0; i < m_students.size(); ++i) {
        const StudentModel& s = m_students.at(i);
        // Row 0 is the header, so the student at index i stands in row i + 1.
        grid->addWidget(styledLabel(QString::number(i + 1), toolkit::TextStyle::LabelSmall), i + 1, 0);
        grid->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodySmall), i + 1, 1);
        for (int juz = 1; juz <= 30; ++juz) {
            // value() gives an empty set for a student without marks and, unlike operator[], adds
            // no entry to the hash.
            const bool marked = m_marks.value(s.id).contains(juz);
            auto* cell = new QPushButton;
            cell->setObjectName(QStringLiteral("tahfidzCell"));
            cell->setProperty("studentId", s.id);
            cell->setProperty("juz", juz);
            cell->setProperty("marked", marked);
            cell->setFixedSize(26, 26);
            cell->setIcon(QIcon(toolkit::iconPixmap(marked ? toolkit::Icon("check") : toolkit::Icon("close"),
                                                    marked ? kAmber : material::kGrey400, 16)));
            cell->setStyleSheet(
                marked ? QStringLiteral("background: %1; border: none; border-radius: 4px;")
                             .arg(material::kAmber100.name())
                       : QStringLiteral("background: transparent; border: 1px solid %1; border-radius: 4px;")
                             .arg(material::kGrey300.name()));
            // Holds the id and the juz by value, as the loop variables and the student reference
            // are gone by the time of a press.
            connect(cell, &QPushButton::clicked, this, [self, id = s.id, juz] {
                if (self)
                    toolkit::fireAndForget(self->toggleTahfidz(id, juz));
            });
            grid->addWidget(cell, i + 1, 1 + juz);
        }
    }
    // The first row after the last student, which is empty, takes the spare height, so that the
    // cells' rows are not pulled apart.
    grid->setRowStretch(int(m_students.size()) + 1, 1);
    column->addWidget(new ZoomableScrollView(table), 1);
    return page;
}
