#pragma once
// What the monthly teacher attendance screens (the grid, the summary, the recap) share around
// their month: the month picker (any day from 1 January 2020 to today; its month is taken), the
// hand-over of a printed month through the report's own four-action dialog under `title`, and the
// parts of their pages: the month's title, the empty month, the tinted count chips and the
// footer with the head count that the chips and the attendance percentage follow.
#include "models/teacher_attendance_model.h"
#include "models/user_model.h"
#include "services/kurikulum_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/styled_label.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;
class QStackedLayout;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

// The first day of the picked day's month; none when cancelled or `context` closed meanwhile.
QCoro::Task<std::optional<QDate>> pickReportMonth(QWidget* context, QDate shown);
// Asks what to do with `pdf` and does it ("Tersimpan di …" after a save); nothing when the dialog
// is closed without a choice or `context` closed. Failures pass to the caller.
QCoro::Task<> offerMonthReport(QWidget* context, QString title, QByteArray pdf, QString fileName);

// Awaits the printout `pdf` and offers it under `title` as "<fileStem>_<yyyyMM>.pdf"; a failure
// shows "Gagal membuat PDF: " and the failure's text.
QCoro::Task<> printMonthReport(QWidget* context, QString title, QString fileStem, QDate month,
                               QCoro::Task<QByteArray> pdf);
// "MMMM yyyy" in Indonesian ("monthText").
QLabel* monthTitle(const QDate& month);
// A month without records: the event-busy icon and "Tidak ada data absensi" ("emptyText"), centred
// between stretches, or `topGap` below the header when it is given.
void addNoMonthData(QVBoxLayout* column, std::optional<int> topGap = std::nullopt);
// The month screens' chips: a small label in its colour on a light tint of it.
inline const BadgeLook kMonthChip{.groundAlpha = 25, .padX = 6};
// "Kehadiran <percent>%" in the percentage's colour.
QString attendancePercentText(int percent);
// The month's footer ("name"), wrapping on a narrow window: "Total: <n> guru" ("totalText"),
// then `items`.
QWidget* monthFooter(const QString& name, int teachers, const QList<QWidget*>& items);

// A monthly teacher attendance screen (the grid, the summary, the recap): the month shown (this
// month at first), its records and the staff list, and their load. A load shows the loading state,
// reads the month (readMonth) and draws it; only the newest load shows, and a failure of it
// leaves the lists as they were with "Gagal: " and the failure's text. The month action picks
// another month and loads it.
class TeacherMonthScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~TeacherMonthScreen() override;

    bool isLoading() const { return m_loading; }
    const QDate& selectedMonth() const { return m_month; }
    int loadsBegun() const { return m_loadsBegun; }

    QCoro::Task<> _load();
    QCoro::Task<> _pickMonth();
    virtual QCoro::Task<> _printPdf() = 0;

protected:
    explicit TeacherMonthScreen(QWidget* parent);

    // A load's read; the month and the staff list side by side unless the screen says more.
    virtual QCoro::Task<KurikulumService::TeacherMonth> readMonth(KurikulumService service, QDate month);
    // Whether the month may change now.
    virtual bool monthPickable() const { return true; }
    virtual void render() = 0;
    // The month action ("monthButton", "Pilih Bulan"), before `refresh`.
    toolkit::IconButton* addMonthAction(toolkit::IconButton* refresh);
    // The floating "Cetak PDF" ("printButton"), hidden until a page with rows shows it.
    void addPrintButton();
    // Reads the shown month again before printing; on failure the lists stay as they are. False
    // when the screen closed meanwhile.
    QCoro::Task<bool> rereadForPrint();
    // The body's loading indicator (the first view of `states`), the print button hidden.
    void showLoadingView(QStackedLayout* states);
    // `page` in `states` in place of the page before.
    void showPageView(QStackedLayout* states, QWidget* page);

    std::unique_ptr<KurikulumService> m_service;
    QDate m_month;
    bool m_loading = true;
    QList<TeacherAttendanceModel> m_records;
    QList<UserModel> m_teachers;
    toolkit::FloatingActionButton* m_print = nullptr;

private:
    QPointer<QWidget> m_page;
    toolkit::LoadCounter m_loads;
    int m_loadsBegun = 0;
};
