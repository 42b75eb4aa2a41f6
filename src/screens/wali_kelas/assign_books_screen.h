#pragma once
// "/wali-kelas/assign-books": the homeroom teacher records which numbered copy of one book of the
// class's list each student holds (`book_assignments`, one upsert per typed number on
// "book_id,student_id"). Loads the class, its students and its books once after the first frame
// (a failed load shows its reason with "Coba Lagi", which loads again); choosing a book reads that
// book's stored numbers. Book choices are numbered: the numbers shown
// and saved are always those of the book chosen last, and while they are not read (or could not
// be) "Simpan Arsip" stays off. Blank numbers are never sent; copies are deleted in the archive.
#include "models/book_model.h"
#include "models/student_model.h"
#include "services/excel_service.h"
#include "services/wali_kelas_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LoadCycle;
class PageStates;
class QLabel;
class QVBoxLayout;
class ScreenFrame;
class SearchField;

namespace toolkit {
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class AssignBooksScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit AssignBooksScreen(QWidget* parent = nullptr);
    ~AssignBooksScreen() override;

    bool isLoading() const;
    const std::optional<QString>& classId() const { return m_classId; }
    const QList<BookModel>& books() const { return m_books; }
    const std::optional<QString>& chosenBookId() const { return m_bookId; }
    bool copiesReady() const { return m_copiesReady; }
    // The typed number of each student, by student id.
    QString numberOf(const QString& studentId) const { return m_numbers.value(studentId); }
    // The distinct non-blank subjects, ascending.
    QStringList subjects() const;
    // The student ids shown, in their order.
    QStringList shownStudentIds() const;

    QCoro::Task<> _load();
    void chooseSubject(const std::optional<QString>& subject);
    QCoro::Task<> chooseBook(QString bookId);
    QCoro::Task<> _save();
    QCoro::Task<> _downloadTemplate();

private:
    void render();
    void renderRows();
    void fillBookChoice();

    WaliKelasService m_service;
    ExcelService m_excel;
    bool m_saving = false;
    bool m_copiesReady = false;
    bool m_ascending = true;
    std::optional<QString> m_classId;
    QList<BookModel> m_books;
    QList<StudentModel> m_students;
    QHash<QString, QString> m_numbers;
    std::optional<QString> m_bookId;
    std::optional<QString> m_subject;
    quint64 m_bookSerial = 0;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the page's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_content = nullptr;
    toolkit::DropDown* m_subjectChoice = nullptr;
    toolkit::DropDown* m_bookChoice = nullptr;
    QWidget* m_searchRow = nullptr;
    SearchField* m_search = nullptr;
    toolkit::IconButton* m_sort = nullptr;
    QWidget* m_scroller = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_noRows = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
};
