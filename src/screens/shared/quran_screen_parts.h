#pragma once
// The parts the homeroom teacher's and the boarding supervisor's memorisation screens share: who
// may get memorisation entries, the student picker's list, the cards of a reading and of a
// memorisation, and the date bar that chooses the day the lists show.
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"

#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class CardList;
class PageStates;
class QLabel;
class QStackedWidget;

namespace toolkit {
class Button;
class DropDown;
class TabBar;
} // namespace toolkit

// A student may get memorisation entries at the Juz Amma or a juz level ("juz_…"), or with a
// reading that names a surah (a Juz Amma or Al-Quran reading) among `readingSet`.
bool isHafalanEligible(const StudentModel& student, const QSet<QString>& readingSet);
// `students` in their order, each id once; with `eligibleOnly` only the eligible.
QList<StudentModel> quranPickerStudents(const QList<StudentModel>& students, bool eligibleOnly,
                                        const QSet<QString>& readingSet);

// A chooser of records by id (a student, a room): `onPicked` gets the id the user picks; refilling
// it with fillIdPicker chooses nothing.
toolkit::DropDown* idPicker(const QString& label, const QString& name, toolkit::Icon icon, QObject* context,
                            std::function<void(const QString&)> onPicked);
// Items of (text, id), showing `selectedId` when it is among them, else no choice.
void fillIdPicker(toolkit::DropDown* picker, const QList<std::pair<QString, QString>>& items,
                  const std::optional<QString>& selectedId);

// The ids of `students` that have a reading naming a surah, read through `service` (a copy, as the
// screen may close meanwhile); none without students or when the read fails, so that the caller
// keeps the set it has.
template <typename Service>
QCoro::Task<std::optional<QSet<QString>>> readingSetOf(Service service, QList<StudentModel> students)
{
    QStringList ids;
    for (const StudentModel& s : students)
        ids << s.id;
    if (ids.isEmpty())
        co_return std::nullopt;
    try {
        co_return co_await service.getQuranReadingStudentIds(ids);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Deletes the reading (`reading`) or the memorisation `id` through `service` (a copy, as the
// screen may close meanwhile).
template <typename Service> QCoro::Task<> removeQuranRecord(Service service, QString id, bool reading)
{
    if (reading)
        co_await service.deleteQuranReading(std::move(id));
    else
        co_await service.deleteMemorization(std::move(id));
}

// The card texts of a reading after its stored kind: "Iqro 3" / "Hal. 5 - 12", "Juz Amma" /
// "An-Naba • Ayat 1 - 10", "Juz 2 • Al-Baqarah" / "Ayat 142 - 150".
QString quranReadingTitle(const QuranReadingModel& reading);
QString quranReadingDetail(const QuranReadingModel& reading);

// "ngajiCard": the reading with its date, a pencil ("editNgajiButton") and a red bin
// ("deleteNgajiButton").
QWidget* quranReadingCard(const QuranReadingModel& reading, const QColor& iconColor, std::function<void()> onEdit,
                          std::function<void()> onDelete);
// "memorizationCard": "Juz 30 • An-Naba", "Ayat 1 - 5", the date and a red bin
// ("deleteHafalanButton").
QWidget* quranMemorizationCard(const MemorizationModel& memorization, std::function<void()> onDelete);

// The day of the lists ("dateBar"): a framed box ("dateBox") holding a calendar icon and the date
// as "dd/MM/yyyy", whose tap picks a day from 1 January 2020 to today, and beside it "Hari ini"
// ("todayButton") while the day is not today.
class QuranDateBar : public QWidget {
    Q_OBJECT
public:
    explicit QuranDateBar(QWidget* parent = nullptr);
    void setDate(const QDateTime& date);

signals:
    void dateChosen(const QDateTime& date);

private:
    void pick();

    QDateTime m_date;
    QLabel* m_text;
    toolkit::Button* m_today;
};

// The body of both memorisation screens, in the load states of its page (`states()`, which the
// screen's load cycle drives): the student picker ("studentField") over either the prompt to
// choose a student or the chosen student's day: the date bar and the tab pages, the day's readings
// ("ngajiList") and memorisations ("hafalanList") and whatever further pages the screen adds. It
// shows what the screen hands it and reports the user's actions; the screen keeps the state.
class QuranRecordBook : public QWidget {
    Q_OBJECT
public:
    QuranRecordBook(const QString& pickerLabel, const QString& noStudentText, const QColor& readingColor,
                    QWidget* parent = nullptr);

    // Shows each of the tab bar's pages: the two lists, then the pages added.
    void bindTo(toolkit::TabBar* tabs);
    void addPage(QWidget* page);
    // The lists the pull-down refreshes (the screen may add its own).
    void addRefreshable(CardList* list);

    PageStates* states() const { return m_states; }

    struct Content {
        QList<StudentModel> choices;
        std::optional<QString> selectedId;
        QDateTime date;
        // Every date's records; the day's are shown.
        QList<QuranReadingModel> readings;
        QList<MemorizationModel> memorizations;
    };
    void show(const Content& content);

signals:
    void studentPicked(const QString& studentId);
    void dateChosen(const QDateTime& date);
    void refreshRequested();
    void editReading(const QuranReadingModel& reading);
    void deleteReading(const QString& id);
    void deleteMemorization(const QString& id);

private:
    PageStates* m_states;
    toolkit::DropDown* m_picker;
    QStackedWidget* m_content;
    QuranDateBar* m_dateBar;
    QStackedWidget* m_pages;
    CardList* m_ngajiList;
    CardList* m_hafalanList;
    QColor m_readingColor;
    QList<QuranReadingModel> m_dayReadings;
    QList<MemorizationModel> m_dayMemorizations;
};
