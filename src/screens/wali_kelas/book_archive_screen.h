#pragma once
// "/wali-kelas/book-archive": every textbook copy recorded for the homeroom class, newest first,
// with its return and condition. Loads the class and its students after the first frame, then the
// archive, which it reads again after every change and on pull-down. A tick changes the returned
// state at once; a tap on a row edits return, date, condition and notes; the delete icon removes
// the copy record without asking. One read of each at a time (a reload asked for meanwhile runs once
// after it). A failed class read shows its reason with "Coba Lagi"; a failed archive read is a
// notice over the copies shown, or with none shown its reason and "Coba Lagi" in the list.
#include "models/book_model.h"
#include "models/student_model.h"
#include "services/wali_kelas_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class CardList;
class LoadCycle;
class PageStates;
class QLabel;
class ScreenFrame;

namespace toolkit {
class DropDown;
}

class BookArchiveScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BookArchiveScreen(QWidget* parent = nullptr);
    ~BookArchiveScreen() override;

    bool isLoading() const;
    const QList<BookAssignmentModel>& archive() const { return m_archive; }
    // The row's second line: student, number, return date and a condition other than "baik".
    static QString rowLine(const BookAssignmentModel& row);
    static QString conditionLabel(const QString& condition);

    QCoro::Task<> _load();
    QCoro::Task<> _loadArchive();
    QCoro::Task<> _toggleReturned(BookAssignmentModel row);
    QCoro::Task<> _delete(BookAssignmentModel row);
    QCoro::Task<> _edit(BookAssignmentModel row);

private:
    void render();
    QWidget* archiveRow(const BookAssignmentModel& row);

    WaliKelasService m_service;
    bool m_deleting = false;
    bool m_returning = false;
    std::optional<QString> m_classId;
    std::optional<QString> m_studentFilter;
    QList<StudentModel> m_students;
    QList<BookAssignmentModel> m_archive;
    QList<BookAssignmentModel> m_shown;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;        // the class and its students
    LoadCycle* m_archiveLoads = nullptr; // the class's copies
    QLabel* m_message = nullptr;
    toolkit::DropDown* m_filter = nullptr;
    CardList* m_list = nullptr;
};
