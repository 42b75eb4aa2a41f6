#pragma once
// "/admin/cash" and "/wali-kelas/cash": a class cash book. A user holding the homeroom role works
// on the class they homeroom; an administrator or headmaster (also one who holds the homeroom role
// but has no class) picks a class from a grid. Shows the balance, the income and spending totals,
// the entries with a type and date-range filter, and forms to add, change and remove entries.
// Everything is read and written through the shared CashProvider. The look-up of the homeroom
// class runs after the first frame, the class's book on its choice and on the refresh, one load at
// a time (a refresh during a load reloads once after it); the filters stay. A failed read is a red
// notice over the book shown; with nothing read yet (the homeroom class, or the chosen class's
// book), its reason with "Coba Lagi". No printout.
#include "models/class_cash_model.h"
#include "models/class_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class CashProvider;
class ClassProvider;
class LoadCycle;
class PageStates;
class QStackedLayout;
class QVBoxLayout;
class ScreenFrame;
class WaliKelasService;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class CashScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit CashScreen(QWidget* parent = nullptr);
    ~CashScreen() override;

    bool isLoading() const;
    const std::optional<ClassModel>& selectedClass() const { return m_class; }
    // The type filter ("pemasukan", "pengeluaran" or none) and the date range, both days included.
    void setFilters(std::optional<QString> type, std::optional<std::pair<QDate, QDate>> range);

    // The homeroom class first (with its book), then the chosen class's book.
    QCoro::Task<> _load();
    void _selectClass(const ClassModel& klass);
    QCoro::Task<> _showForm(std::optional<ClassCashModel> existing = std::nullopt);
    QCoro::Task<> _deleteTransaction(ClassCashModel entry);
    QCoro::Task<> _showFilterSheet();

private:
    QList<ClassCashModel> filtered() const;
    void render();
    QWidget* buildClassSelection();
    QWidget* buildCashContent();

    std::unique_ptr<WaliKelasService> m_service;
    CashProvider& m_cash;
    ClassProvider& m_classes;
    std::optional<ClassModel> m_class;
    // Whether the look-up of who works on which class has ended, and whether the chosen class's
    // book has been read.
    bool m_initDone = false;
    bool m_cashShown = false;
    std::optional<QString> m_typeFilter;
    std::optional<std::pair<QDate, QDate>> m_range;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the book's load cycle
    toolkit::IconButton* m_filterAction = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    QVBoxLayout* m_body = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
};
