#pragma once
// "/admin/book-shortage-report" and "/kurikulum/book-shortage-report": per class, the students who
// still lack a mandatory textbook (AdminService::getBookShortageReport), one ledger per class with
// a mark per subject, the three totals over the classes shown, and the same ledgers printed
// through the system's print preview as "Laporan_Kekurangan_Buku". Loads after the first frame and
// on F5 (which shows every class again), one load at a time; a failed load ends with its text and
// a retry.
#include "models/book_shortage_report.h"
#include "services/admin_service.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class CardList;
class LoadCycle;
class ScreenFrame;

namespace toolkit {
class DropDown;
class IconButton;
} // namespace toolkit

class BookShortageReportScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BookShortageReportScreen(QWidget* parent = nullptr);
    ~BookShortageReportScreen() override;

    bool isLoading() const;
    const QList<BookShortageClass>& report() const { return m_report; }
    // The whole report, or the chosen class alone.
    QList<BookShortageClass> displayed() const;
    void chooseClass(const std::optional<QString>& classId);

    QCoro::Task<> _load();
    QCoro::Task<> _exportPdf();

private:
    void render();
    QWidget* summaryChips();

    AdminService m_service;
    QList<BookShortageClass> m_report;
    QList<BookShortageClass> m_shown;
    std::optional<QString> m_classId;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the list's load cycle
    toolkit::IconButton* m_pdfAction = nullptr;
    toolkit::DropDown* m_filter = nullptr;
    QWidget* m_filterBox = nullptr;
    CardList* m_list = nullptr;
    LoadCycle* m_loads = nullptr;
};
