#pragma once
// "/bendahara/spp-archive": the current academic year's fee payments of every student, read only:
// one row per student with the due months not paid, one column per fee month, and the school's
// counters (some over every student, some over the class filter). The table's column widths are
// dragged by the user and kept on the device ("spp_archive_col_widths"); its rows, all of them at
// once, are painted by one view under the header. Loads after the first frame, on its refresh
// button and on every master-data notice, one load at a time (one asked for during a load runs
// after it); the class chosen stays. A failed load is a red notice over what was shown; with
// nothing read yet, its reason with "Coba Lagi". Writes nothing.
#include "models/spp_models.h"
#include "models/student_model.h"
#include "screens/shared/widgets/fee_archive_grid.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BendaharaService;
class LoadCycle;
class ScreenFrame;
class PageStates;
class QLabel;
class QStackedLayout;
class ResizableTable;
class ZoomableScrollView;
namespace toolkit {
class DropDown;
class IconButton;
} // namespace toolkit

class BendaharaSppArchiveScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BendaharaSppArchiveScreen(QWidget* parent = nullptr);
    ~BendaharaSppArchiveScreen() override;

    bool isLoading() const;
    int academicYear() const { return m_year; }
    ResizableTable* table() const { return m_table; }
    bool isDue(int month) const;
    bool isPaid(const QString& studentId, int month) const;
    int tunggakanCount(const QString& studentId) const;
    // None: every student; "": students without a class; else a class id.
    void setClassFilter(std::optional<QString> classId);
    QList<StudentModel> filteredStudents() const;
    int shownRows() const { return int(m_shown.size()); }

    QCoro::Task<> _load();

private:
    void render();

    std::unique_ptr<BendaharaService> m_service;
    int m_year = 0;
    QDateTime m_reference;
    QList<StudentModel> m_students;
    FeeArchiveBook m_book;
    std::optional<QString> m_filter;
    QList<StudentModel> m_shown;
    // Whether a load has ended well: no counters or rows are shown before.
    bool m_read = false;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the register's load cycle
    toolkit::IconButton* m_refresh = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_arrears = nullptr;
    toolkit::DropDown* m_classFilter = nullptr;
    QStackedLayout* m_tableStates = nullptr;
    ResizableTable* m_table = nullptr;
    ZoomableScrollView* m_view = nullptr;
};
