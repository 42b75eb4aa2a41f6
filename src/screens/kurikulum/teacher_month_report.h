#pragma once
// What the monthly teacher attendance screens (the grid, the summary, the recap) share around
// their month: the hand-over of a printed month through the report's own four-action dialog
// under `title`, and the parts of their pages: the month's title, the empty month, the tinted
// count chips and the footer with the head count that the chips and the attendance percentage
// follow. The month is picked through the frame's month picker (`pickMonth`).
#include "models/teacher_attendance_model.h"
#include "models/user_model.h"
#include "services/kurikulum_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/load_view.h"
#include "widgets/styled_label.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class QLabel;
class QVBoxLayout;
class QWidget;
class QStackedLayout;
class ScreenFrame;
namespace toolkit {
class FloatingActionButton;
class IconButton;
} // namespace toolkit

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

// The load states of a month page in a screen's stacked body views (`ScreenFrame::setStackedBody`,
// the loading indicator first): the loading indicator, the page drawn (or the page of a month with
// nothing loaded), or a failed load with its text and "Coba Lagi".
class MonthPageStates : public LoadView {
public:
    explicit MonthPageStates(QStackedLayout* states) : m_states(states) {}

    // `page` in place of the page before; `loaded` whether it shows a month read (not the page of
    // nothing read yet).
    void showPage(QWidget* page, bool loaded);
    bool showsError() const { return m_state == State::Error; }

    void showLoading() override;
    void showError(const QString& text) override;
    void setRetry(std::function<void()> retry) override { m_retry = std::move(retry); }
    bool showsContent() const override { return m_state == State::Content; }
    bool showsNothing() const override { return m_state == State::Loading || m_state == State::Empty; }

private:
    enum class State { Loading, Error, Empty, Content };
    void replacePage(QWidget* page);

    QStackedLayout* m_states;
    QPointer<QWidget> m_page;
    std::function<void()> m_retry;
    State m_state = State::Loading;
};

// A monthly teacher attendance screen (the grid, the summary, the recap): the month shown (this
// month at first), its records and the staff list, and their load cycle. Every load shows the
// loading state, reads the month (readMonth) and draws it, one at a time (a reload asked for
// meanwhile runs once after it; a month picked meanwhile drops the result read before). A failed
// load leaves the lists as they were with the notice "Gagal: " and the failure's text; with no
// month shown yet, its reason with "Coba Lagi", never "Tidak ada data absensi". The month action
// picks another month and loads it.
class TeacherMonthScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    ~TeacherMonthScreen() override;

    // A load runs, or none has ended yet.
    bool isLoading() const;
    const QDate& selectedMonth() const { return m_month; }
    int loadsBegun() const;

    QCoro::Task<> _load();
    // Asks for a load (the refresh action, F5, the retry, change feeds).
    void reload();
    QCoro::Task<> _pickMonth();
    virtual QCoro::Task<> _printPdf() = 0;

protected:
    explicit TeacherMonthScreen(QWidget* parent);

    // Starts the frame's load cycle over `view` (the screen's body states): the refresh is off and
    // the print button hidden while a load runs; the first load runs after the first frame.
    void startMonthLoads(LoadView* view);
    // The same over the stacked body views that showLoadingView and showPageView draw in.
    void startMonthLoads(QStackedLayout* states);
    // For a frame whose page body runs the cycle: the print button hides while a load runs.
    void followMonthLoads();
    // Whether the lists hold a month read (staff or records): what a failed load leaves showing.
    bool hasMonth() const { return m_monthRead; }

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
    // The body's loading indicator (the first of the stacked views), the print button hidden; a
    // failed load stays shown until the next load begins.
    void showLoadingView();
    // `page` in the stacked views in place of the page before (unless a failed load is shown).
    void showPageView(QWidget* page);

    std::unique_ptr<KurikulumService> m_service;
    QDate m_month;
    QList<TeacherAttendanceModel> m_records;
    QList<UserModel> m_teachers;
    toolkit::FloatingActionButton* m_print = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the body and the load cycle
    LoadCycle* m_loads = nullptr;         // the frame's

private:
    std::unique_ptr<MonthPageStates> m_pageStates; // the states of showPageView's stack
    bool m_monthRead = false;
};
