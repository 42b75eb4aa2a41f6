/*
 * Builds the widgets that let a user choose a student and a day and look through that day's
 * reading and memorisation records. QuranRecordBook ties them together: show() takes a complete
 * Content, refills the picker, sets the date bar and narrows the records to the chosen day before
 * the card lists are rebuilt. User actions travel the other way as signals for picking a student,
 * choosing a date, refreshing, editing and deleting. Nothing here loads or stores a record, so
 * after such a signal the display stays on the old Content until show() is called again.
 */
#include "screens/shared/quran_screen_parts.h"

#include "config/theme.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "widgets/card_list.h"
#include "widgets/icon_view.h"
#include "widgets/page_states.h"
#include "widgets/record_card.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/tab_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

// A level starting with "juz_" qualifies by itself. Otherwise the student's id must be in
// readingSet; a missing level counts as an empty string, so it too falls through to that test.
bool isHafalanEligible(const StudentModel& student, const QSet<QString>& readingSet)
{
    if (student.quranLevel.value_or(QString()).startsWith(QStringLiteral("juz_")))
        return true;
    return readingSet.contains(student.id);
}

// Keeps the order of the input and the first accepted entry for each id. With eligibleOnly false,
// readingSet plays no part.
QList<StudentModel> quranPickerStudents(const QList<StudentModel>& students, bool eligibleOnly,
                                        const QSet<QString>& readingSet)
{
    QList<StudentModel> shown;
    QSet<QString> seen;
    for (const StudentModel& s : students) {
        // Eligibility is tested before the id is recorded as seen, so an entry that fails it does
        // not block a later entry with the same id that passes.
        if ((eligibleOnly && !isHafalanEligible(s, readingSet)) || seen.contains(s.id))
            continue;
        seen.insert(s.id);
        shown << s;
    }
    return shown;
}

// The id travels as item data beside the visible text, so two students with the same name stay
// distinct. The connection ends with context, which must therefore live as long as whatever
// onPicked uses.
toolkit::DropDown* idPicker(const QString& label, const QString& name, toolkit::Icon icon, QObject* context,
                            std::function<void(const QString&)> onPicked)
{
    auto* picker = new toolkit::DropDown(label);
    picker->setObjectName(name);
    picker->setPrefixIcon(icon);
    QObject::connect(picker, &toolkit::DropDown::activated, context, [picker, onPicked](int index) {
        const QVariant id = picker->comboBox()->itemData(index);
        // An index without item data gives an invalid QVariant, and onPicked is then not called.
        if (id.isValid())
            onPicked(id.toString());
    });
    return picker;
}

// Each pair is the visible text first and the id second. The old items are dropped first, so the
// selection has to be set again from selectedId after filling; without one, index -1 leaves
// nothing selected.
void fillIdPicker(toolkit::DropDown* picker, const QList<std::pair<QString, QString>>& items,
                  const std::optional<QString>& selectedId)
{
    picker->clear();
    for (const auto& [text, id] : items)
        picker->addItem(text, id);
    picker->setCurrentIndex(selectedId ? picker->findData(*selectedId) : -1);
}

// An empty surah marks an Iqro reading, whose juz field then holds the Iqro number; this is tested
// first, so juz 0 means Juz Amma only when a surah is present. Juz 2 without a surah gives "Iqro
// 2", and juz 3 with "Ali Imran" gives "Juz 3 • Ali Imran".
QString quranReadingTitle(const QuranReadingModel& r)
{
    if (r.surah.isEmpty())
        return QStringLiteral("Iqro ") + QString::number(r.juz);
    if (r.juz == 0)
        return QStringLiteral("Juz Amma");
    return QStringLiteral("Juz %1 \u2022 %2").arg(r.juz).arg(r.surah);
}

// Must branch in the same way as quranReadingTitle, because the two texts share one card. For Iqro
// the from and to fields are pages, otherwise verses. The Juz Amma title omits the surah, so it
// appears here: juz 0, "An-Naba", 1 to 5 gives "An-Naba • Ayat 1 - 5".
QString quranReadingDetail(const QuranReadingModel& r)
{
    if (r.surah.isEmpty())
        return QStringLiteral("Hal. %1 - %2").arg(r.fromAyat).arg(r.toAyat);
    if (r.juz == 0)
        return QStringLiteral("%1 \u2022 Ayat %2 - %3").arg(r.surah).arg(r.fromAyat).arg(r.toAyat);
    return QStringLiteral("Ayat %1 - %2").arg(r.fromAyat).arg(r.toAyat);
}

namespace {

// The "Hari ini" button, its visibility and the picker's last date all take the time from here, so
// they agree on what today is.
QDateTime deviceNow() { return platform::Services::clock().now(); }

} // namespace

QWidget* quranReadingCard(const QuranReadingModel& r, const QColor& iconColor, std::function<void()> onEdit,
                          std::function<void()> onDelete)
{
    return makeRecordCard(
        {.name = QStringLiteral("ngajiCard"),
         .properties = {{"recordId", r.id}},
         .icon = toolkit::Icon("menu_book"),
         .iconColor = iconColor,
         .title = quranReadingTitle(r),
         .titleName = QStringLiteral("ngajiTitle"),
         .subtitle = quranReadingDetail(r),
         .subtitleName = QStringLiteral("ngajiDetail"),
         .chips = {styledLabel(r.date.toString(QStringLiteral("dd/MM/yyyy")), toolkit::TextStyle::LabelSmall,
                               QStringLiteral("recordDate"), material::kGrey600)},
         .actions = {RecordAction::edit(QStringLiteral("editNgajiButton"), std::move(onEdit)),
                     RecordAction::remove(QStringLiteral("deleteNgajiButton"), std::move(onDelete))}});
}

QWidget* quranMemorizationCard(const MemorizationModel& m, std::function<void()> onDelete)
{
    return makeRecordCard(
        {.name = QStringLiteral("memorizationCard"),
         .properties = {{"recordId", m.id}},
         .icon = toolkit::Icon("auto_stories"),
         .iconColor = material::kDeepPurple500,
         .title = QStringLiteral("Juz %1 \u2022 %2").arg(m.juz).arg(m.surah),
         .titleName = QStringLiteral("hafalanTitle"),
         .subtitle = QStringLiteral("Ayat %1 - %2").arg(m.fromAyat).arg(m.toAyat),
         .subtitleName = QStringLiteral("hafalanDetail"),
         .chips = {styledLabel(m.date.toString(QStringLiteral("dd/MM/yyyy")), toolkit::TextStyle::LabelSmall,
                               QStringLiteral("recordDate"), material::kGrey600)},
         .actions = {RecordAction::remove(QStringLiteral("deleteHafalanButton"), std::move(onDelete))}});
}

namespace {

// The framed box of the date bar: white, outlined like the fields, taking a click or Space/Enter.
class DateBox final : public TintedBox {
public:
    explicit DateBox(std::function<void()> onTap) : TintedBox(AppTheme::card(), 8), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("dateBox"));
        setBorder(material::kGrey400, 1);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // Accepting the left press makes Qt deliver the matching release to this box; other buttons
    // are left unaccepted and pass on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and only inside the box, so a press can be cancelled by dragging off it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_onTap();
        else
            TintedBox::keyPressEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QuranDateBar::QuranDateBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dateBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The calendar icon and the date are one framed box; a tap anywhere on it opens the picker.
    auto* box = new DateBox([this] { pick(); });
    auto* inside = new QHBoxLayout(box);
    inside->setContentsMargins(12, 8, 12, 8);
    inside->setSpacing(8);
    inside->addWidget(new IconView(toolkit::Icon("calendar_today"), 18, AppTheme::primary()));
    m_text = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("selectedDate"));
    inside->addWidget(m_text);
    row->addWidget(box);
    row->addStretch(1);
    m_today = new toolkit::TextButton(QStringLiteral("Hari ini"));
    m_today->setObjectName(QStringLiteral("todayButton"));
    connect(m_today, &QPushButton::clicked, this, [this] { emit dateChosen(deviceNow()); });
    row->addWidget(m_today);
}

// Sets the day shown without emitting dateChosen, so it can be called in answer to that signal
// without a loop. "Hari ini" is hidden when the calendar date is already today, whatever the time
// of day.
void QuranDateBar::setDate(const QDateTime& date)
{
    m_date = date;
    m_text->setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    m_today->setVisible(date.date() != deviceNow().date());
}

void QuranDateBar::pick()
{
    // The bar and the date are passed as parameters because a coroutine copies these into its
    // frame, whereas captures would die with the temporary lambda at the first suspension. The
    // QPointer turns null if the bar is destroyed while the picker is open.
    toolkit::fireAndForget([](QPointer<QuranDateBar> self, QDateTime current) -> QCoro::Task<> {
        const std::optional<QDate> day = co_await toolkit::showDatePicker(
            self, {.initialDate = current.date(), .firstDate = QDate(2020, 1, 1), .lastDate = deviceNow().date()});
        // A picker closed without a day emits nothing. Otherwise the old time of day is kept: 10
        // May 14:30 with 3 May picked becomes 3 May 14:30.
        if (self && day)
            emit self->dateChosen(QDateTime(*day, current.time()));
    }(this, m_date));
}

QuranRecordBook::QuranRecordBook(const QString& pickerLabel, const QString& noStudentText, const QColor& readingColor,
                                 QWidget* parent)
    : QWidget(parent)
    , m_readingColor(readingColor)
{
    setObjectName(QStringLiteral("quranRecordBook"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    m_picker = idPicker(pickerLabel, QStringLiteral("studentField"), toolkit::Icon("person"), this,
                        [this](const QString& id) { emit studentPicked(id); });
    column->addWidget(m_picker);

    m_content = new QStackedWidget;
    // This message is page 0 and the records added below are page 1; show() switches between them
    // by these numbers.
    m_content->addWidget(
        quranMessageView(toolkit::Icon("menu_book"), noStudentText, QStringLiteral("noStudentChosen")));
    auto* records = new QWidget;
    auto* recordColumn = new QVBoxLayout(records);
    recordColumn->setContentsMargins(0, 0, 0, 0);
    recordColumn->setSpacing(8);
    m_dateBar = new QuranDateBar;
    connect(m_dateBar, &QuranDateBar::dateChosen, this, &QuranRecordBook::dateChosen);
    recordColumn->addWidget(m_dateBar);
    m_pages = new QStackedWidget;
    m_ngajiList = new CardList(quranMessageView(toolkit::Icon("menu_book"),
                                                QStringLiteral("Belum ada catatan ngaji pada tanggal ini"),
                                                QStringLiteral("noReadings")),
                               QStringLiteral("ngajiList"));
    m_hafalanList = new CardList(quranMessageView(toolkit::Icon("military_tech"),
                                                  QStringLiteral("Belum ada catatan hafalan pada tanggal ini"),
                                                  QStringLiteral("noMemorizations")),
                                 QStringLiteral("hafalanList"));
    // The reading list becomes page 0 and the memorisation list page 1. Pages from addPage()
    // follow them, so the tabs given to bindTo() need the same order.
    for (CardList* list : {m_ngajiList, m_hafalanList}) {
        addRefreshable(list);
        m_pages->addWidget(list);
    }
    recordColumn->addWidget(m_pages, 1);
    m_content->addWidget(records);
    column->addWidget(m_content, 1);
    m_states = new PageStates(main);
    outer->addWidget(m_states);
}

void QuranRecordBook::bindTo(toolkit::TabBar* tabs) { tabs->bindTo(m_pages); }

void QuranRecordBook::addPage(QWidget* page) { m_pages->addWidget(page); }

// The callback holds the book by a plain pointer, so a list passed in must not outlive it.
void QuranRecordBook::addRefreshable(CardList* list)
{
    list->setRefreshKey([this] { emit refreshRequested(); });
}

// Replaces everything displayed. Without a selectedId the message page is shown, though the date
// and both lists are still updated behind it.
void QuranRecordBook::show(const Content& content)
{
    QList<std::pair<QString, QString>> students;
    for (const StudentModel& s : content.choices)
        students.append({s.fullName, s.id});
    fillIdPicker(m_picker, students, content.selectedId);
    m_content->setCurrentIndex(content.selectedId ? 1 : 0);
    m_dateBar->setDate(content.date);

    const QDate day = content.date.date();
    // The day's records are kept in members because the card builders below look them up by index;
    // they must be filled before setRecords() gets their count.
    m_dayReadings.clear();
    for (const QuranReadingModel& r : content.readings)
        if (r.date == day)
            m_dayReadings << r;
    m_dayMemorizations.clear();
    for (const MemorizationModel& m : content.memorizations)
        if (m.date == day)
            m_dayMemorizations << m;
    QPointer<QuranRecordBook> self(this);
    m_ngajiList->setRecords(int(m_dayReadings.size()), [this, self](int index) {
        // The buttons capture a copy of the record, not its index, so a click still refers to the
        // record on its card after a later show() has replaced the list. The QPointer check drops
        // a click that arrives once the book is gone.
        const QuranReadingModel r = m_dayReadings.at(index);
        return quranReadingCard(
            r, m_readingColor,
            [self, r] {
                if (self)
                    emit self->editReading(r);
            },
            [self, id = r.id] {
                if (self)
                    emit self->deleteReading(id);
            });
    });
    m_hafalanList->setRecords(int(m_dayMemorizations.size()), [this, self](int index) {
        return quranMemorizationCard(m_dayMemorizations.at(index), [self, id = m_dayMemorizations.at(index).id] {
            if (self)
                emit self->deleteMemorization(id);
        });
    });
}
