#pragma once
// "Ngaji & Hafalan Santri", the Quran book that the homeroom teacher ("/wali-kelas/memorization")
// and the boarding supervisor ("/musrif/memorization") keep: the student picker over the chosen
// student's day, its readings ("Ngaji": add, edit, delete) and memorisations ("Hafalan": add,
// delete), and whatever further tabs the role adds. Memorisation is open only to students who have
// reached the Quran proper (a Juz Amma or juz level, or a reading from a surah). Which students the
// picker offers, which service reads and writes, the texts and the extra tabs are the role's scope.
//
// One load cycle reads what the screen lacks or was asked for: the role's students with the set of
// those who read from a surah (after the first frame, and on the role's change feed), and the
// chosen student's records of every date (when a student is chosen, on a pull-down or F5 of a list,
// after each save or delete; the tabs filter them by day). A records load shows the loading view in
// place of the book; a roster reload keeps the book standing. A request made during a load runs
// once more after it. A failed load is a notice ("Gagal memuat: ") over what is kept; a student's
// records are never shown under another student: when the chosen student's records failed to
// arrive, the book gives way to the failure and "Coba Lagi", and the add buttons are hidden.
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"
#include "screens/shared/quran_entry_dialogs.h"

#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class QuranRecordBook;
class ScreenFrame;

namespace toolkit {
class FloatingActionButton;
class TabBar;
} // namespace toolkit

class MemorizationBookScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // A tab of the book: the readings (the first), the memorisations (the second), then the
    // role's own pages. `addName` names the floating button the tab shows and `addLabel` its text;
    // tabs that name one button share it, its text following the tab.
    struct Tab {
        toolkit::Icon icon;
        QString label;
        QString addName;
        QString addLabel;
    };
    struct Scope {
        QString objectName;
        QList<Tab> tabs;
        QString pickerLabel;   // "Pilih Siswa"
        QString noStudentText; // "Pilih siswa untuk melihat catatan"
        QString chooseFirst;   // the warning of an add without a student
        QColor readingColor;
        QuranDialogVariant variant = QuranDialogVariant::Homeroom;
    };
    // The records of one student that a load brings; `alsoKeep` stores what the role reads beside
    // them, when they are kept.
    struct Records {
        QList<MemorizationModel> memorizations;
        QList<QuranReadingModel> readings;
        std::function<void()> alsoKeep;
    };

    ~MemorizationBookScreen() override;

    // Whether a load runs or the first has not ended yet.
    bool isLoading() const;
    const std::optional<StudentModel>& selectedStudent() const { return m_selected; }
    const QSet<QString>& readingSet() const { return m_readingSet; }
    QDateTime selectedDate() const { return m_selectedDate; }
    const QList<QuranReadingModel>& readings() const { return m_readings; }
    const QList<MemorizationModel>& memorizations() const { return m_memorizations; }

    bool isHafalanEligible(const StudentModel& student) const;
    // The role's students, on "Hafalan" only the eligible, each student once.
    QList<StudentModel> studentsForDropdown() const;

    void selectStudent(const QString& studentId);
    void setSelectedDate(const QDateTime& date);

protected:
    MemorizationBookScreen(Scope scope, QWidget* parent);

    // The students the picker draws from.
    virtual QList<StudentModel> roster() const = 0;
    // Reads the role's students (the role keeps what it must before the read ends).
    virtual QCoro::Task<QList<StudentModel>> readRoster() = 0;
    // Keeps the students a load brought.
    virtual void keepRoster(const QList<StudentModel>& students) { Q_UNUSED(students); }
    // The ids of `students` with a reading from a surah; none leaves the set as it is.
    virtual QCoro::Task<std::optional<QSet<QString>>> readReadingSet(QList<StudentModel> students) = 0;
    // Whether a chosen student's records can be read (the homeroom teacher needs his class).
    virtual bool recordsReadable() const { return true; }
    virtual QCoro::Task<Records> readRecords(QString studentId) = 0;
    virtual QCoro::Task<> removeRecord(QString id, bool reading) = 0;
    virtual AddReadingDialog::Save readingSave() const = 0;
    virtual AddMemorizationDialog::Create memorizationCreate() const = 0;
    // The floating button on one of the role's own tabs.
    virtual void addOnOwnTab(int tab) { Q_UNUSED(tab); }
    // The tab that the user settled on (after the selection was checked).
    virtual void tabSettled(int tab) { Q_UNUSED(tab); }
    // Draws the role's own parts; `recordsShown` tells whether the chosen student's records are
    // the ones held.
    virtual void renderOwn(bool recordsShown) { Q_UNUSED(recordsShown); }

    void render();
    // The chosen student's records, and with `readingSet` the surah readers, read again.
    void reloadRecords(bool readingSet = false);
    // The students read again (a change feed).
    void reloadRoster();
    // Asks (`title`, `message`), removes through `remove`, reloads the records and says `done`;
    // "Gagal menghapus: " and the failure when the removal fails.
    QCoro::Task<> confirmRemoval(QString title, QString message, QString done, std::function<QCoro::Task<>()> remove);
    // Whether the records held are the chosen student's (or there is nothing to read).
    bool recordsShown() const;

    int currentTab() const { return m_tab; }
    toolkit::TabBar* tabs() const { return m_tabs; }
    QuranRecordBook* book() const { return m_book; }
    const Scope& scope() const { return m_scope; }

private:
    struct Wanted {
        bool roster = false;
        bool readingSet = false;
        std::optional<QString> recordsOf;
    };
    struct BookRead {
        std::optional<QList<StudentModel>> roster;
        std::optional<QSet<QString>> readingSet;
        std::optional<QString> recordsOf;
        Records records;
    };

    QCoro::Task<> _load();
    QCoro::Task<BookRead> readBook(Wanted wanted);
    void onTabChanged(int index);
    void addOnTab();
    void showAddHafalanDialog();
    QCoro::Task<> showAddNgajiDialog(std::optional<QuranReadingModel> existing);

    Scope m_scope;
    int m_tab = 0;
    bool m_rosterHeld = false;
    bool m_rosterAgain = false;
    bool m_readingSetAgain = false;
    bool m_recordsAgain = false;
    bool m_readsRecords = false;
    std::optional<StudentModel> m_selected;
    // The student whose records are held.
    std::optional<QString> m_recordsOf;
    QList<MemorizationModel> m_memorizations;
    QList<QuranReadingModel> m_readings;
    QSet<QString> m_readingSet;
    QDateTime m_selectedDate;

    std::unique_ptr<ScreenFrame> m_frame; // the bar with the tabs, and the book's load cycle
    toolkit::TabBar* m_tabs;
    QuranRecordBook* m_book;
    LoadCycle* m_loads;
    QList<toolkit::FloatingActionButton*> m_adds;
};
