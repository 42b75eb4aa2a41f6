#pragma once
// "/wali-kelas/spp-archive": the current academic year's fee payments of the homeroom teacher's
// class, read only: the band of counts and one grid row per student with the due months not paid
// and a box per fee month. The year and the reference time for due months are taken once when
// the screen opens; it loads after the first frame and on its refresh button (the grid stays until
// the new data arrives). A failed load is a red notice over what was shown; with nothing shown yet,
// its reason with "Coba Lagi" (never the text of a teacher without a class). It writes nothing.
#include "models/student_model.h"
#include "screens/shared/widgets/fee_archive_grid.h"
#include "services/bendahara_service.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class ScreenFrame;
class PageStates;
class QLabel;
class QStackedLayout;
class ResizableTable;

namespace toolkit {
class IconButton;
}

class WaliKelasSppArchiveScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit WaliKelasSppArchiveScreen(QWidget* parent = nullptr);
    ~WaliKelasSppArchiveScreen() override;

    bool isLoading() const;
    int academicYear() const { return m_book.year(); }
    const FeeArchiveBook& book() const { return m_book; }
    const QList<StudentModel>& students() const { return m_students; }

    QCoro::Task<> _load();

private:
    void render();

    BendaharaService m_fees;
    WaliKelasService m_service;
    FeeArchiveBook m_book;
    std::optional<QString> m_classId;
    QString m_className;
    QList<StudentModel> m_students;

    std::unique_ptr<ScreenFrame> m_frame; // the bar, the body's load cycle
    toolkit::IconButton* m_refresh = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QLabel* m_band = nullptr;
    QLabel* m_arrears = nullptr;
    QStackedLayout* m_tableStates = nullptr;
    ResizableTable* m_table = nullptr;
};
