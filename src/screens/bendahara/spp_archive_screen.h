#pragma once
// "/bendahara/spp-archive": the current academic year's fee payments of every student, read only:
// one row per student with the due months not paid, one column per fee month, and the school's
// counters (some over every student, some over the class filter). The table's column widths are
// dragged by the user and kept on the device ("spp_archive_col_widths"). Loads when it opens, on
// its refresh button and on every master-data notice; writes nothing.
#include "models/spp_models.h"
#include "models/student_model.h"
#include "screens/shared/widgets/fee_archive_grid.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BendaharaService;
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

    bool isLoading() const { return m_loading; }
    int academicYear() const { return m_year; }
    ResizableTable* table() const { return m_table; }
    bool isDue(int month) const;
    bool isPaid(const QString& studentId, int month) const;
    int tunggakanCount(const QString& studentId) const;
    // None: every student; "": students without a class; else a class id.
    void setClassFilter(std::optional<QString> classId);
    QList<StudentModel> filteredStudents() const;
    // Rows drawn so far: the table grows by a batch as the view nears its end, so a school of
    // thousands draws its first rows at once.
    int builtRows() const { return m_built; }
    int shownRows() const { return int(m_shown.size()); }

    QCoro::Task<> _load();

private:
    void render();
    void buildRows(int upTo);
    void buildMoreIfNearEnd();

    std::unique_ptr<BendaharaService> m_service;
    int m_year = 0;
    QDateTime m_reference;
    QList<StudentModel> m_students;
    FeeArchiveBook m_book;
    std::optional<QString> m_filter;
    QList<StudentModel> m_shown;
    int m_built = 0;
    bool m_loading = true;
    // A load overtaken by a newer one (the refresh, a master-data notice) is dropped.
    toolkit::LoadCounter m_loads;

    toolkit::IconButton* m_refresh = nullptr;
    QStackedLayout* m_states = nullptr;
    QWidget* m_loadingView = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_arrears = nullptr;
    toolkit::DropDown* m_classFilter = nullptr;
    QStackedLayout* m_tableStates = nullptr;
    ResizableTable* m_table = nullptr;
    ZoomableScrollView* m_view = nullptr;
};
