#pragma once
// "/admin/books" and "/kurikulum/books": the textbook catalogue (`books`) with the classes each
// book is meant for (`book_class_assignments`; a book without any is meant for every class), the
// spreadsheet template and the import. Loads the books and the classes after the first frame, on
// the refresh action and pull-down, and after every write; a failed load shows the list's error
// with its retry. A new book's classes go to the row its insert created, never to an older book of
// the same name.
#include "models/book_model.h"
#include "models/class_model.h"
#include "services/admin_service.h"
#include "services/excel_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <optional>

namespace toolkit {
class IconButton;
}

class ManageBooksScreen : public ListScreen {
    Q_OBJECT
public:
    explicit ManageBooksScreen(QWidget* parent = nullptr);
    ~ManageBooksScreen() override;

    const QList<BookModel>& books() const { return m_books; }
    // By grade (none counting 0, so first), then name in plain character order.
    const QList<ClassModel>& classes() const { return m_classes; }
    bool isImporting() const { return m_importing; }

    QCoro::Task<> _showForm(std::optional<BookModel> book = std::nullopt);
    QCoro::Task<> _delete(BookModel book);
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _downloadTemplate();
    QCoro::Task<> _import();

protected:
    QCoro::Task<> _load() override;
    void render() override;

private:
    QWidget* bookCard(const BookModel& book);

    AdminService m_admin;
    ExcelService m_excel;
    QList<BookModel> m_books;
    QList<ClassModel> m_classes;
    bool m_importing = false;
    toolkit::IconButton* m_importAction = nullptr;
};
