/*
 * Draws one month of teacher attendance as a grid of teachers by days, and lets a user change one
 * cell, mark several teachers over a range of days, or print the month. m_records and m_teachers
 * hold what was read; each render() turns them into rows and builds a whole new page from them. An
 * edit is written through KurikulumService first, then rereadMonth() replaces m_records and draws
 * again, so the grid shows stored data and not the user's input. Days with status "cuti" cannot be
 * edited here: a cell edit refuses them and a collective marking skips them. Coroutines hold a
 * QPointer to the screen and test it after waiting, before touching members.
 */
#include "screens/kurikulum/kurikulum_teacher_attendance_report_screen.h"

#include "config/roles.h"
#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/format_helpers.h"
#include "models/teacher_status_table.h"
#include "providers/auth_provider.h"
#include "screens/kurikulum/teacher_month_report.h"
#include "screens/shared/teacher_attendance/teacher_day_sheet.h"
#include "services/pdf_report_service.h"
#include "services/realtime_service.h"
#include "widgets/icon_view.h"
#include "widgets/load_cycle.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/pickers.h"
#include "toolkit/widgets/text_area.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <functional>

namespace {

// The grid's thin cell lines, in the theme's outline variant.
const QColor& gridCellBorder()
{
    // Read from the scheme at the first call and kept from then on, so the hundreds of cells that
    // paint with it do not look it up each time.
    static const QColor border = AppTheme::scheme().outlineVariant;
    return border;
}
// For the row check box, the one kind of grid cell that is a stock widget and gets its border from
// a style sheet; the other cells paint theirs.
QString gridCellBorderSheet() { return QStringLiteral("border: 0.5px solid %1;").arg(gridCellBorder().name()); }

// One day of a teacher: a faded "-" without a record, the status's badge for one of the seven, an
// empty cell for any other status. A press reports the tap.
class GridDayCell : public QWidget {
public:
    // The record flag comes apart from the status because looking up a day without a record gives
    // an empty string, which alone could not be told from a record holding an unknown status.
    GridDayCell(const QString& status, bool hasRecord) : m_status(status), m_hasRecord(hasRecord)
    {
        setObjectName(QStringLiteral("dayCell"));
        // 40 high, or as high as its row where the row's notes take more lines: no band of
        // background under a cell.
        setFixedWidth(36);
        setMinimumHeight(40);
        setCursor(Qt::PointingHandCursor);
    }
    // Left unset by the legend's swatches, where a release then does nothing; _buildTable sets it
    // for the cells of the grid.
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Counts on release and only inside the cell, so a press can be called off by dragging out
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_bordered) {
            p.setPen(QPen(gridCellBorder(), 0.5));
            // Inset by 0.25, half the pen's width, so that the whole line falls inside the widget
            // and is not clipped at its edge.
            p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
        }
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_hasRecord) {
            p.setPen(material::kGrey400);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("-"));
            return;
        }
        const teacher_grid::GridStatus* s = teacher_grid::gridStatus(m_status);
        if (!s)
            return;
        // Centred at the cell's real size, since a row can be taller than 40: in a 36 by 40 cell
        // the badge starts at (7, 9), in a 24 by 24 legend swatch at (1, 1).
        const QRectF badge(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22);
        QPainterPath path;
        path.addRoundedRect(badge, 5, 5);
        p.fillPath(path, s->light);
        // The icon gets 16 by 16 of the 22 by 22 badge. A status without an icon shows a bold "-"
        // in its own colour on the tinted badge, which sets it apart from the plain grey "-" of a
        // day without a record.
        if (s->icon) {
            toolkit::paintIcon(&p, badge.adjusted(3, 3, -3, -3), *s->icon, s->color);
        } else {
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(s->color);
            p.drawText(badge, Qt::AlignCenter, QStringLiteral("-"));
        }
    }

public:
    // Turned off for the legend, which shows the badge without the grid line. Change it before the
    // cell is first painted, as setting it does not ask for a repaint.
    bool m_bordered = true;

private:
    QString m_status;
    bool m_hasRecord;
};

// A text cell of the grid with the cells' thin border, drawn by the label itself with a font, colour
// and background of its own: a month's grid holds hundreds of these, and a sheet of each cell's
// own made the screen slow to open.
class GridTextCell : public QLabel {
public:
    // An invalid text colour keeps the palette's own, and an invalid background, the default,
    // paints no fill.
    GridTextCell(const QString& text, toolkit::TextStyle style, bool bold, const QColor& color,
                 const QColor& background = QColor())
        : QLabel(text)
        , m_background(background)
    {
        QFont f = font();
        // LabelSmall is the one style told apart here (11 px, medium weight); any other gives 12
        // px and normal weight. The bold flag wins over both weights.
        f.setPixelSize(style == toolkit::TextStyle::LabelSmall ? 11 : 12);
        f.setWeight(bold ? QFont::Bold : style == toolkit::TextStyle::LabelSmall ? QFont::Medium : QFont::Normal);
        setFont(f);
        if (color.isValid()) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, color);
            setPalette(p);
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Painting goes in layers: fill, then the label's text, then the border on top. The first
        // painter lives inside this block so that it has ended before QLabel::paintEvent opens its
        // own on the same widget; two active painters on one widget are not allowed in Qt.
        if (m_background.isValid()) {
            QPainter p(this);
            p.fillRect(rect(), m_background);
        }
        QLabel::paintEvent(event);
        QPainter p(this);
        p.setPen(QPen(gridCellBorder(), 0.5));
        p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    QColor m_background;
};

// The teacher's cell: the name above the role, on white (lilac while the row is chosen).
class GridNameCell : public QWidget {
public:
    explicit GridNameCell(const QColor& background) : m_background(background) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Fills the full height the row gives the cell; the name and role labels are child widgets
        // and are painted over it afterwards.
        p.fillRect(rect(), m_background);
        p.setPen(QPen(gridCellBorder(), 0.5));
        p.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    QColor m_background;
};

// Makes a centred cell for the header, the row numbers and the status counts. The width is fixed
// so that header and body columns line up, while the height may grow with the row.
QLabel* gridCellLabel(const QString& text, int width, bool bold = false, const QColor& color = QColor(),
                      const QColor& background = QColor())
{
    auto* label = new GridTextCell(text, toolkit::TextStyle::BodySmall, bold, color, background);
    label->setFixedWidth(width);
    label->setMinimumHeight(40); // and as high as its row
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString gridStatusLabel(const QString& key) { return attendanceStatusLabel(key); }

// The cell dialog's statuses, in its order.
const QStringList& gridCellStatuses()
{
    // The drop-down is filled in this order, so an index in this list is also an index in the
    // field. "cuti" is absent because _editCell turns such days away before the dialog is built.
    static const QStringList keys{QStringLiteral("hadir"), QStringLiteral("hadir_tidak_lengkap"),
                                  QStringLiteral("sakit"), QStringLiteral("izin"),
                                  QStringLiteral("absen"), QStringLiteral("libur")};
    return keys;
}

// The collective marking's statuses, in its order, with their button labels.
const struct {
    // The key is the status looked up and stored, the label is only what the button and the dialog
    // title show: "absen" appears as "Alpha". The first entry is also the one _bulkDialog falls
    // back on.
    const char* key;
    const char* label;
} kGridBulkStyles[] = {{"hadir", "Hadir"}, {"izin", "Izin"}, {"sakit", "Sakit"}, {"absen", "Alpha"}};

// The name becomes the widget's object name. Without a style the button keeps the look of the
// application's own theme.
QPushButton* gridDialogButton(const QString& text, const QString& name, const QString& style = QString())
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    if (!style.isEmpty())
        b->setStyleSheet(style);
    return b;
}

} // namespace

KurikulumTeacherAttendanceReportScreen::KurikulumTeacherAttendanceReportScreen(QWidget* parent)
    : TeacherMonthScreen(parent)
{
    setObjectName(QStringLiteral("kurikulumTeacherAttendanceReportScreen"));
    // The frame has to exist first: it hands out m_states, on which the month loads start, and
    // m_refresh, in front of which the other actions are inserted.
    m_frame = std::make_unique<ScreenFrame>(this, ScreenFrameSetup{.title = QStringLiteral("Laporan Absensi Guru"),
                                                                   .refreshName = QStringLiteral("refreshAction")});
    m_states = m_frame->setStackedBody();
    m_refresh = m_frame->refreshAction();
    // The selection switch, the month picker, then the reload.
    m_selectAction = appBar()->insertAction(m_refresh, toolkit::Icon("checklist"),
                                            QStringLiteral("Pilih guru (izin/sakit kolektif)"));
    m_selectAction->setObjectName(QStringLiteral("selectModeButton"));
    connect(m_selectAction, &QToolButton::clicked, this, [this] { _toggleSelectMode(); });
    m_monthAction = addMonthAction(m_refresh);
    addPrintButton();
    startMonthLoads(m_states);
    // Comes after startMonthLoads() because it needs the load cycle in m_loads. _toggleSelectMode
    // tests isLoading() as well, so the mode cannot change in the middle of a load.
    m_loads->disableWhileLoading(m_selectAction);
    // Not while an edit or the collective dialog is under way: they read the month again themselves.
    RealtimeService::current().addListener(this, [this] {
        // An event that arrives while m_busy is set is dropped, not queued. _bulkDialog raises the
        // flag for as long as its dialog is open, and rereadMonth raises it while it reads.
        if (!m_busy)
            reload();
    });
    render();
}

KurikulumTeacherAttendanceReportScreen::~KurikulumTeacherAttendanceReportScreen() = default;

// Reads a month's records and teachers together. The service is a by-value parameter, so the
// coroutine owns its copy and does not depend on the caller's object while it waits.
QCoro::Task<KurikulumService::TeacherMonth> KurikulumTeacherAttendanceReportScreen::readMonth(KurikulumService service,
                                                                                              QDate month)
{
    // The month's approved leave is written as "cuti" before the month is shown.
    co_return co_await service.getTeacherMonthWithLeaves(month);
}

int KurikulumTeacherAttendanceReportScreen::_daysInMonth() const
{
    return teacher_grid::daysInMonth(m_month.year(), m_month.month());
}

QList<teacher_grid::TeacherRow> KurikulumTeacherAttendanceReportScreen::_buildRows() const
{
    // Nothing is cached: the rows are worked out again from the two members at each call, so
    // replacing m_records and calling render() is enough to bring the grid up to date.
    return teacher_grid::buildRows(m_records, m_teachers);
}

// ---- Loading ------------------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherAttendanceReportScreen::rereadMonth()
{
    // Run after a stored write. It reads the attendance records alone and keeps the teacher list
    // of the last full read. On failure it shows the reason itself and throws again, so a caller
    // need not report the error but can still stop what it was doing.
    QPointer<KurikulumTeacherAttendanceReportScreen> self(this);
    // Service and month are copied before the wait: the screen may be gone, or on another month,
    // by the time the records arrive.
    KurikulumService service = *m_service;
    const QDate month = m_month;
    m_busy = true;
    try {
        QList<TeacherAttendanceModel> records =
            co_await service.getTeacherAttendanceMonthly(month.year(), month.month());
        if (!self)
            co_return;
        // Records of a month that is no longer shown are thrown away; stored in m_records they
        // would be drawn under another month's title.
        if (month == m_month)
            m_records = std::move(records);
        // Lowered on success and on failure alike. Left set, it would make the realtime listener
        // ignore each later change.
        m_busy = false;
        render();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_busy = false;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat ulang: ") + failureText(e));
        // The throw tells _bulkDialog to keep the selection mode and the chosen teachers. When the
        // screen itself is gone the coroutine returns normally instead, so callers must test their
        // own pointer as well.
        throw;
    }
}

// ---- Editing ------------------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherAttendanceReportScreen::_editCell(teacher_grid::TeacherRow row, int day)
{
    // The row is a copy taken when the grid was drawn, so the dialog starts from what the user saw
    // in the tapped cell. A day without a record gives an empty string here.
    const QString stored = row.statuses.value(day);
    if (stored == QLatin1String("cuti")) {
        SnackBarHelper::error(this,
                              QStringLiteral("Status Cuti berasal dari persetujuan cuti — ubah via menu Cuti Guru"));
        co_return;
    }
    QPointer<KurikulumTeacherAttendanceReportScreen> self(this);
    const QDate date(m_month.year(), m_month.month(), day);
    // Decides whether "Kosongkan" is offered: with no record on that day there is nothing to
    // delete, and the clear button stays null.
    const bool hasRecord = row.statuses.contains(day);
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // Stays empty when no user is signed in; the write then goes out without the name of who
    // changed it.
    const std::optional<QString> updater = user ? std::optional<QString>(user->id) : std::nullopt;

    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("cellDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(styledLabel(row.fullName, toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    QLabel* dateLabel = styledLabel(formatDate(date, QStringLiteral("dddd, dd MMMM yyyy")),
                                    toolkit::TextStyle::BodyMedium, QStringLiteral("dateText"));
    toolkit::setSecondaryText(dateLabel);
    column->addWidget(dateLabel);
    auto* status = new toolkit::DropDown(QStringLiteral("Status"));
    status->setObjectName(QStringLiteral("statusField"));
    for (const QString& key : gridCellStatuses())
        status->addItem(gridStatusLabel(key), key);
    // The search gives -1 for a day without a record or a status outside the list, and the maximum
    // turns that into 0, "hadir". A stored "sakit" is found at index 2 and preselected.
    status->setCurrentIndex(std::max(0, int(gridCellStatuses().indexOf(stored))));
    column->addWidget(status);
    auto* notes = new toolkit::TextArea(QStringLiteral("Keterangan (opsional)"), 2);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setHint(QStringLiteral("cth: Kelas: 7A, 7B (untuk HT)"));
    // Two kinds of absence end as an empty field: no entry for the day, and an entry without a
    // note.
    notes->setText(row.notes.value(day).value_or(QString()));
    column->addWidget(notes);
    auto* actions = new QHBoxLayout;
    QPushButton* clear = nullptr;
    if (hasRecord) {
        clear = gridDialogButton(QStringLiteral("Kosongkan"), QStringLiteral("clearButton"),
                                 QStringLiteral("color: %1;").arg(material::kRed800.name()));
        clear->setFlat(true);
        actions->addWidget(clear);
    }
    actions->addStretch(1);
    QPushButton* cancel = gridDialogButton(QStringLiteral("Batal"), QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    QPushButton* save = gridDialogButton(QStringLiteral("Simpan"), QStringLiteral("confirmButton"));
    save->setProperty("filled", true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // The handlers below work on copies and on the dialog's widgets, not on the screen's members,
    // so a write under way does not need the screen to stay alive.
    KurikulumService service = *m_service;
    const QString teacherId = row.teacherId;
    // Disables the fields and buttons during a write, which keeps a second press from sending it
    // twice and the input from changing under it. The clear button is missing on an empty day,
    // hence the test.
    auto setBusy = [=](bool busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{status, notes, cancel, save})
            w->setEnabled(!busy);
        if (clear)
            clear->setEnabled(!busy);
        save->setText(busy ? QStringLiteral("…") : QStringLiteral("Simpan"));
    };
    // Shared by saving and clearing. The inner lambda is a coroutine and captures nothing: its
    // closure is a temporary that is gone once the call returns, whereas parameters are moved into
    // the coroutine's frame and last across the waits.
    auto run = [=](std::function<QCoro::Task<>()> write, QString failurePrefix) {
        // The dialog closes once the write is stored; a refusal keeps it open with what was chosen.
        toolkit::fireAndForget([](QPointer<QDialog> d, std::function<QCoro::Task<>()> w, QString prefix,
                                  std::function<void(bool)> busy) -> QCoro::Task<> {
            // accept() is what ends showDialog with Accepted, the one result after which _editCell
            // reads the month again.
            co_await writeFlow(
                d, {.busy = std::move(busy), .failurePrefix = std::move(prefix), .then = [d] { d->accept(); }},
                std::move(w));
        }(dialog, std::move(write), std::move(failurePrefix), setBusy));
    };
    connect(save, &QPushButton::clicked, dialog, [=] {
        // Blanks around the note are dropped, and a note of blanks alone is stored as no note at
        // all. The status comes from the item's data, so it is the key and not the translated
        // label.
        const QString text = notes->text().trimmed();
        const QString chosen = status->currentData().toString();
        run(
            [=]() -> QCoro::Task<> {
                // A capture is const inside this lambda, so the call is made on a local copy,
                // which also stays in the coroutine's frame until the write has finished.
                KurikulumService s = service;
                co_await s.upsertTeacherAttendance(QDateTime(date, QTime(0, 0)),
                                                   text.isEmpty() ? std::nullopt : std::optional<QString>(text), chosen,
                                                   teacherId, updater);
            },
            QStringLiteral("Gagal menyimpan: "));
    });
    if (clear)
        connect(clear, &QPushButton::clicked, dialog, [=] {
            // Clearing deletes the record instead of storing some empty status, so after the
            // re-read the day shows the faded "-" again.
            run(
                [=]() -> QCoro::Task<> {
                    KurikulumService s = service;
                    co_await s.deleteTeacherAttendance(QDateTime(date, QTime(0, 0)), teacherId);
                },
                QStringLiteral("Gagal mengosongkan: "));
        });
    const int result = co_await toolkit::showDialog(this, dialog);
    // The pointer is tested first because the screen can be destroyed while the dialog is open.
    // Any result but Accepted means nothing was stored here, so no re-read is needed.
    if (!self || result != QDialog::Accepted)
        co_return;
    // A failure has already been shown by rereadMonth and nothing follows that depends on it. The
    // exception is stopped here because the caller started this coroutine without waiting for it.
    try {
        co_await rereadMonth();
    } catch (const std::exception&) {
    }
}

void KurikulumTeacherAttendanceReportScreen::_toggleSelectMode()
{
    if (isLoading())
        return;
    m_selecting = !m_selecting;
    // Emptied on entering and on leaving the mode, so a selection from an earlier round cannot
    // slip into the next collective marking.
    m_selected.clear();
    render();
}

void KurikulumTeacherAttendanceReportScreen::_toggleSelectRow(const QString& teacherId, bool add)
{
    // Removing before adding keeps each id in the list at most once, even when an already chosen
    // teacher is added again. _buildSelectionBar compares list sizes and relies on this.
    m_selected.removeAll(teacherId);
    if (add)
        m_selected << teacherId;
    render();
}

// Asks for a range of days and a shared note, then stores one status for each chosen teacher on
// each day of the range, apart from "cuti" days. The rows are those of the grid as drawn when the
// button was pressed; both the counts shown and the days skipped are taken from them.
QCoro::Task<> KurikulumTeacherAttendanceReportScreen::_bulkDialog(QList<teacher_grid::TeacherRow> rows, QString status)
{
    if (m_selected.isEmpty())
        co_return;
    QPointer<KurikulumTeacherAttendanceReportScreen> self(this);
    // Starting at the first entry means the pointer is never null, whatever status is passed. It
    // decides the title, icon and colour only; the records carry the status parameter itself.
    const auto* bulk = &kGridBulkStyles[0];
    for (const auto& b : kGridBulkStyles)
        if (status == QLatin1String(b.key))
            bulk = &b;
    const TeacherStatusLook* style = &teacherStatus(QString::fromLatin1(bulk->key));
    // Fixed before the dialog opens, like the month below, so that the question the user confirms
    // and the records written speak of the same teachers.
    const QStringList ids = m_selected;
    const int last = _daysInMonth();
    const QDate today = platform::Services::clock().currentDate();
    // Both ends start on today when the current month is shown, otherwise on the month's last day:
    // on the 12th that is 12 to 12, and for an earlier month of 30 days it is 30 to 30.
    const int initial =
        (today.year() == m_month.year() && today.month() == m_month.month()) ? std::clamp(today.day(), 1, last) : last;
    const QDate month = m_month;
    const std::optional<UserModel> user = toolkit::read<AuthProvider>().user();
    // JSON null when no user is signed in, so the "updated_by" field is still present in each
    // record.
    const QJsonValue updater = user ? QJsonValue(user->id) : QJsonValue();
    // First and last day of the range, shared because each lambda below captures by value: they
    // all have to see the days last picked. The first is never later than the second; the picking
    // code keeps it so.
    auto range = std::make_shared<std::pair<int, int>>(initial, initial);
    // Stops realtime reloads from here on. Each way out has to lower it again: a cancelled dialog
    // does so itself below, an accepted one leaves it to rereadMonth.
    m_busy = true;

    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("bulkDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new IconView(*style->icon, 22, style->color));
    titleRow->addWidget(styledLabel(QString::fromLatin1(bulk->label) + QStringLiteral(" kolektif"),
                                    toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")),
                        1);
    column->addLayout(titleRow);
    QLabel* scope = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("scopeText"));
    toolkit::setSecondaryText(scope);
    column->addWidget(scope);
    auto* dates = new QHBoxLayout;
    QPushButton* from = gridDialogButton(QString(), QStringLiteral("startButton"));
    QPushButton* to = gridDialogButton(QString(), QStringLiteral("endButton"));
    dates->addWidget(from, 1);
    dates->addWidget(styledLabel(QStringLiteral("s/d"), toolkit::TextStyle::BodySmall));
    dates->addWidget(to, 1);
    column->addLayout(dates);
    auto* notes = new toolkit::TextArea(QStringLiteral("Keterangan bersama (opsional)"), 2);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setHint(QStringLiteral("cth: Pelatihan guru"));
    column->addWidget(notes);
    auto* confirmBox = new TintedBox(material::withAlpha(style->color, 25), 8);
    auto* confirmColumn = new QVBoxLayout(confirmBox);
    QLabel* question = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("confirmText"));
    question->setWordWrap(true);
    confirmColumn->addWidget(question);
    column->addWidget(confirmBox);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = gridDialogButton(QStringLiteral("Batal"), QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    QPushButton* apply =
        gridDialogButton(QStringLiteral("Ya, saya yakin"), QStringLiteral("confirmButton"),
                         QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; "
                                        "padding: 8px 16px; }")
                             .arg(style->color.name()));
    actions->addWidget(cancel);
    actions->addWidget(apply);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    const QString label = QString::fromLatin1(bulk->label);
    // Writes the dialog's changing texts from the current range. It runs once before the dialog is
    // shown and again after each picked date, so the number of cells in the question fits the
    // dates on the buttons.
    auto redraw = [=] {
        const QDate a(month.year(), month.month(), range->first);
        const QDate b(month.year(), month.month(), range->second);
        const QString span = formatDate(a, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" – ")
                             + formatDate(b, QStringLiteral("dd MMM yyyy"));
        scope->setText(QStringLiteral("%1 guru dipilih • %2").arg(ids.size()).arg(span));
        from->setText(formatDate(a, QStringLiteral("dd MMM")));
        to->setText(formatDate(b, QStringLiteral("dd MMM")));
        const teacher_grid::BulkCounts c = teacher_grid::bulkCounts(rows, ids, range->first, range->second);
        // Label and span go in through one two-argument call, which replaces %2 and %3 in a single
        // pass, so neither text is searched for further place markers; %4 is filled last.
        QString text = QStringLiteral("Apakah Anda yakin menandai %1 guru sebagai %2 pada %3?\n%4 sel akan ditimpa")
                           .arg(ids.size())
                           .arg(label, span)
                           .arg(c.overwrite);
        if (c.skipped > 0)
            text += QStringLiteral(", %1 cuti dilewati").arg(c.skipped);
        question->setText(text + QLatin1Char('.'));
    };
    redraw();
    // Serves both date buttons. The picker is confined to the month shown, which is why the range
    // can be kept as bare day numbers. As in the cell dialog, the coroutine gets what it needs as
    // parameters, not captures.
    auto pick = [=](bool start) {
        toolkit::fireAndForget([](QPointer<QDialog> d, std::shared_ptr<std::pair<int, int>> r, QDate m, int lastDay,
                                  bool start, std::function<void()> again) -> QCoro::Task<> {
            const auto picked = co_await toolkit::showDatePicker(
                d, {.initialDate = QDate(m.year(), m.month(), start ? r->first : r->second),
                    .firstDate = QDate(m.year(), m.month(), 1),
                    .lastDate = QDate(m.year(), m.month(), lastDay)});
            // Nothing changes when the picker is cancelled or the dialog has gone in the meantime.
            if (!d || !picked)
                co_return;
            // The end that was picked wins and pulls the other along if they would cross. From 10
            // to 12, picking 15 as the start gives 15 to 15, and picking 8 as the end gives 8 to
            // 8.
            if (start) {
                r->first = picked->day();
                r->second = std::max(r->second, r->first);
            } else {
                r->second = picked->day();
                r->first = std::min(r->first, r->second);
            }
            again();
        }(dialog, range, month, last, start, redraw));
    };
    connect(from, &QPushButton::clicked, dialog, [=] { pick(true); });
    connect(to, &QPushButton::clicked, dialog, [=] { pick(false); });

    KurikulumService service = *m_service;
    // Carries the counts from the apply handler to the message after the dialog. It is filled only
    // once the batch has been stored, and is shared because the handler and this coroutine both
    // hold it.
    auto outcome = std::make_shared<teacher_grid::BulkCounts>();
    connect(apply, &QPushButton::clicked, dialog, [=] {
        const teacher_grid::BulkCounts c = teacher_grid::bulkCounts(rows, ids, range->first, range->second);
        // With nothing but "cuti" cells in the range there is no record to send, so the dialog
        // stays open for other dates.
        if (c.overwrite == 0) {
            SnackBarHelper::error(dialog, QStringLiteral("Tidak ada sel yang bisa diubah (semua cuti)"));
            return;
        }
        const QString text = notes->text().trimmed();
        QJsonArray records;
        // Builds one record per teacher and day. Three teachers over the 10th to the 12th make 9
        // cells; if one of them is "cuti", 8 records are sent.
        for (int day = range->first; day <= range->second; ++day)
            for (const QString& id : ids) {
                // The current status is looked up by id in the drawn rows. The test against the
                // end comes first because the iterator may not be read when no row has that id.
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&](const teacher_grid::TeacherRow& r) { return r.teacherId == id; });
                if (row != rows.end() && row->statuses.value(day) == QLatin1String("cuti"))
                    continue;
                // Each record names its teacher and its day, the date as an ISO string such as
                // 2024-03-05, so the whole range can travel in one batch. An empty note is sent as
                // JSON null.
                records.append(
                    QJsonObject{{QStringLiteral("teacher_id"), id},
                                {QStringLiteral("date"), QDate(month.year(), month.month(), day).toString(Qt::ISODate)},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("notes"), text.isEmpty() ? QJsonValue() : QJsonValue(text)},
                                {QStringLiteral("updated_by"), updater}});
            }
        toolkit::fireAndForget([](QPointer<QDialog> d, KurikulumService s, QJsonArray recs,
                                  teacher_grid::BulkCounts counts, std::shared_ptr<teacher_grid::BulkCounts> out,
                                  QList<QWidget*> controls) -> QCoro::Task<> {
            // The list of controls is copied into this helper because it is handed over to
            // writeFlow, unlike the write itself, which is only used while this frame waits.
            const auto busy = [controls](bool on) {
                for (QWidget* w : controls)
                    w->setEnabled(!on);
            };
            // The write lambda may capture by reference: what it refers to are this coroutine's
            // own parameters, and they stay alive while it is suspended here. The counts are
            // copied out after the batch call returns, so a refused write leaves them untouched.
            co_await writeFlow(
                d, {.busy = busy, .failurePrefix = QStringLiteral("Gagal menyimpan: "), .then = [d] { d->accept(); }},
                [&]() -> QCoro::Task<> {
                    co_await s.upsertTeacherAttendanceBatch(recs);
                    *out = counts;
                });
        }(dialog, service, records, c, outcome, {from, to, notes, cancel, apply}));
    });
    const int result = co_await toolkit::showDialog(this, dialog);
    if (!self)
        co_return;
    // No re-read follows a cancelled dialog, so the flag has to be lowered here for realtime
    // reloads to work again. The selection is kept and another marking can be tried at once.
    if (result != QDialog::Accepted) {
        m_busy = false;
        co_return;
    }
    try {
        co_await rereadMonth();
    } catch (const std::exception&) {
        co_return; // selection mode and the selection stay
    }
    // Needed a second time: rereadMonth returns without an exception when the screen was destroyed
    // while it was reading.
    if (!self)
        co_return;
    // The mode ends only when the write and the re-read have both gone through. rereadMonth has
    // already drawn the new records, but still with the check boxes, hence one more render().
    m_selecting = false;
    m_selected.clear();
    render();
    QString done = QStringLiteral("%1 kolektif: %2 sel ditimpa").arg(label).arg(outcome->overwrite);
    if (outcome->skipped > 0)
        done += QStringLiteral(", %1 cuti dilewati").arg(outcome->skipped);
    SnackBarHelper::success(this, done);
}

// ---- Printing -----------------------------------------------------------------------------------

QCoro::Task<> KurikulumTeacherAttendanceReportScreen::_printPdf()
{
    // Prints from a fresh read, not from what is on screen: approved leave is written into the
    // month, the month is read, the grid is updated, and the report is made from those same rows.
    QPointer<KurikulumTeacherAttendanceReportScreen> self(this);
    KurikulumService service = *m_service;
    const QDate month = m_month;
    try {
        // Has to come before the read below, which would otherwise miss leave approved since the
        // month was last loaded.
        co_await service.applyApprovedLeavesToMonth(month.year(), month.month());
    } catch (const std::exception&) {
        // printing goes on with the month as stored
    }
    try {
        auto [records, teachers] = co_await service.getTeacherMonth(month);
        if (!self)
            co_return;
        // Set before _buildRows() is called, since that works from the members; the grid on screen
        // and the printed report then show the same data.
        m_records = std::move(records);
        m_teachers = std::move(teachers);
        render();
    } catch (const std::exception& e) {
        if (self)
            SnackBarHelper::error(this, QStringLiteral("Gagal memuat data: ") + failureText(e));
        co_return;
    }
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    // The print button is hidden for an empty month, but this read is newer than the one the
    // button was drawn from and may have come back empty.
    if (rows.isEmpty()) {
        SnackBarHelper::error(this, QStringLiteral("Tidak ada data absensi"));
        co_return;
    }
    const int days = teacher_grid::daysInMonth(month.year(), month.month());
    PdfReportService reports;
    co_await printMonthReport(this, QStringLiteral("Laporan Absensi Guru"), QStringLiteral("laporan_absensi_guru"),
                              month,
                              reports.generateTeacherAttendanceDetailReport(
                                  days, month.month(), teacher_grid::reportRows(rows, days), month.year()));
}

// ---- Drawing ------------------------------------------------------------------------------------

void KurikulumTeacherAttendanceReportScreen::render()
{
    // Brings the bar's actions in line with the mode, then shows either the loading view or a
    // newly built page. As no page survives a render, anything that must outlast one belongs in a
    // member, as the selection does.
    m_selectAction->setToolTip(m_selecting ? QStringLiteral("Batal pilih")
                                           : QStringLiteral("Pilih guru (izin/sakit kolektif)"));
    // Switched off while teachers are being chosen, so the month cannot be changed from the bar
    // underneath a selection.
    m_monthAction->setEnabled(!m_selecting);
    if (isLoading()) {
        showLoadingView();
        return;
    }
    showPageView(buildPage());
}

// Builds the page for the current state. The rows are made once here and passed to the table and
// to the bar beneath it, so the parts of one page cannot disagree.
QWidget* KurikulumTeacherAttendanceReportScreen::buildPage()
{
    const QList<teacher_grid::TeacherRow> rows = _buildRows();
    m_print->setVisible(!rows.isEmpty());
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gridPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 10, 12, 80); // room for "Cetak PDF" under the footer
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->addWidget(monthTitle(m_month), 1);
    auto* badge = new TintedBox(material::withAlpha(AppTheme::scheme().primary, 25), 10);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 3, 10, 3);
    // The second number counts stored records, not cells: days without a record do not add to it.
    badgeRow->addWidget(styledLabel(QStringLiteral("%1 guru • %2 catatan").arg(rows.size()).arg(m_records.size()),
                                    toolkit::TextStyle::LabelSmall, QStringLiteral("countBadge")));
    header->addWidget(badge);
    column->addLayout(header);

    auto* legend = new QWidget;
    auto* legendRow = new toolkit::FlowLayout(legend, 6, 4); // wraps on a narrow window
    legendRow->setContentsMargins(0, 0, 0, 0);
    for (const teacher_grid::GridStatus& s : teacher_grid::gridStatuses()) {
        // The legend uses the grid's own cell, so a badge looks the same in both. It is marked as
        // having a record, since otherwise it would draw the faded "-".
        auto* swatch = new GridDayCell(s.key, true);
        // Replaces the fixed width of 36 and the minimum height of 40 set by the constructor.
        swatch->setFixedSize(24, 24);
        swatch->setCursor(Qt::ArrowCursor);
        swatch->m_bordered = false;
        auto* entry = new QWidget;
        auto* entryRow = new QHBoxLayout(entry);
        entryRow->setContentsMargins(0, 0, 0, 0);
        entryRow->setSpacing(4);
        entryRow->addWidget(swatch);
        entryRow->addWidget(styledLabel(gridStatusLabel(s.key), toolkit::TextStyle::LabelSmall));
        legendRow->addWidget(entry);
    }
    column->addWidget(legend);
    QLabel* hint = styledLabel(
        m_selecting ? QStringLiteral("Mode pilih: centang guru lalu pakai tombol Hadir/Izin/Sakit/Alpha di bawah • "
                                     "ketuk sel tanggal untuk ikut memilih barisnya")
                    : QStringLiteral("Ketuk sel tanggal untuk ubah manual • Cuti via menu Cuti Guru"),
        toolkit::TextStyle::LabelSmall, QStringLiteral("hintText"));
    hint->setWordWrap(true);
    toolkit::setSecondaryText(hint);
    column->addWidget(hint);
    column->addWidget(sheetRule());

    // Title, counts and legend are already in place at this point, so an empty month still says
    // which month it is.
    if (rows.isEmpty()) {
        addNoMonthData(column);
        return page;
    }
    auto* zoom = new ZoomableScrollView(_buildTable(rows), 0.5, 4.0, 0.25);
    zoom->setObjectName(QStringLiteral("gridView"));
    column->addWidget(zoom, 1);
    // The two bars take turns in the same place: marking buttons while choosing teachers, totals
    // otherwise.
    column->addWidget(m_selecting ? _buildSelectionBar(rows) : _buildSummaryFooter(rows));
    return page;
}

// Lays out the header in row 0 and one row per teacher below it. The header and the rows each
// count col upwards from 0, so both must add their cells in the same order and with the same
// widths. Day d sits in column d + 1: in a month of 30 days the days take columns 2 to 31 and the
// status counts start at 32.
QWidget* KurikulumTeacherAttendanceReportScreen::_buildTable(const QList<teacher_grid::TeacherRow>& rows)
{
    const int days = _daysInMonth();
    const toolkit::ColorScheme& scheme = AppTheme::scheme();
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("gridTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    int col = 0;
    auto header = [&](const QString& text, int width) {
        QLabel* h = gridCellLabel(text, width, true, QColor(), scheme.surfaceContainerHighest);
        h->setObjectName(QStringLiteral("headerCell"));
        grid->addWidget(h, 0, col++);
    };
    header(QStringLiteral("No"), 36);
    header(QStringLiteral("Nama Guru"), 150);
    for (int d = 1; d <= days; ++d)
        header(QString::number(d), 36);
    for (const teacher_grid::GridStatus& s : teacher_grid::gridStatuses())
        header(s.letter, 32);
    header(QStringLiteral("Keterangan"), 200);

    for (int i = 0; i < rows.size(); ++i) {
        const teacher_grid::TeacherRow& row = rows.at(i);
        // Row 0 is the header, so the first teacher goes into row 1; the same number is printed in
        // the "No" column.
        const int r = i + 1;
        col = 0;
        const bool selected = m_selected.contains(row.teacherId);
        if (m_selecting) {
            auto* box = new QCheckBox;
            box->setObjectName(QStringLiteral("rowCheck"));
            box->setProperty("teacherId", row.teacherId);
            // Set before the signal is connected below. The other way round, building the box of a
            // chosen teacher would fire toggled, which renders the page, which builds the box
            // again.
            box->setChecked(selected);
            box->setFixedWidth(36);
            box->setMinimumHeight(40);
            box->setStyleSheet(QStringLiteral("QCheckBox { padding-left: 9px; %1 }").arg(gridCellBorderSheet()));
            // Copied out because row refers into a list that need not exist any more when the box
            // is clicked.
            const QString id = row.teacherId;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { _toggleSelectRow(id, on); });
            grid->addWidget(box, r, col++);
        } else {
            grid->addWidget(gridCellLabel(QString::number(r), 36), r, col++);
        }
        auto* name = new GridNameCell(selected ? material::kDeepPurple50 : AppTheme::card());
        name->setObjectName(QStringLiteral("nameCell"));
        name->setProperty("teacherId", row.teacherId);
        name->setFixedWidth(150);
        name->setMinimumHeight(40);
        auto* nameColumn = new QVBoxLayout(name);
        nameColumn->setContentsMargins(4, 2, 4, 2);
        nameColumn->setSpacing(0);
        // Cut to 140 pixels with an ellipsis, just under the 142 that the side margins of 4 leave
        // in the 150 wide cell.
        QLabel* fullName = styledLabel(fontMetrics().elidedText(row.fullName, Qt::ElideRight, 140),
                                       toolkit::TextStyle::LabelMedium, QStringLiteral("teacherName"));
        nameColumn->addWidget(fullName);
        QLabel* role = styledLabel(Roles::label(row.role), toolkit::TextStyle::LabelSmall);
        toolkit::setSecondaryText(role);
        nameColumn->addWidget(role);
        grid->addWidget(name, r, col++);
        for (int d = 1; d <= days; ++d) {
            auto* cell = new GridDayCell(row.statuses.value(d), row.statuses.contains(d));
            cell->setProperty("teacherId", row.teacherId);
            cell->setProperty("day", d);
            // The row is captured by value, as the tap comes long after the list of rows has gone.
            // While choosing, a tap on a day turns the whole teacher on or off; otherwise it opens
            // the dialog for that day.
            cell->onTap = [this, row, d] {
                if (m_selecting)
                    _toggleSelectRow(row.teacherId, !m_selected.contains(row.teacherId));
                else
                    toolkit::fireAndForget(_editCell(row, d));
            };
            grid->addWidget(cell, r, col++);
        }
        for (const teacher_grid::GridStatus& s : teacher_grid::gridStatuses()) {
            QLabel* count = gridCellLabel(QString::number(row.count(s.key)), 32, true, s.color);
            count->setObjectName(QStringLiteral("count_") + s.letter);
            grid->addWidget(count, r, col++);
        }
        // One line of text for each entry, wrapped at the fixed width. This is the cell that can
        // make a row higher than 40, and the reason why the other cells set a minimum height and
        // not a fixed one.
        auto* notes = new GridTextCell(teacher_grid::keteranganLines(row, days).join(QLatin1Char('\n')),
                                       toolkit::TextStyle::LabelSmall, false,
                                       teacherStatus(QStringLiteral("hadir_tidak_lengkap")).color);
        notes->setObjectName(QStringLiteral("keteranganCell"));
        notes->setFixedWidth(200);
        notes->setMargin(2);
        notes->setMinimumHeight(40);
        notes->setWordWrap(true);
        grid->addWidget(notes, r, col++);
    }
    return table;
}

// Sums the statuses over all rows and shows a figure for each, followed by the attendance
// percentage in a box tinted with that percentage's colour.
QWidget* KurikulumTeacherAttendanceReportScreen::_buildSummaryFooter(const QList<teacher_grid::TeacherRow>& rows)
{
    const QHash<QString, int> totals = teacher_grid::totalsOf(rows);
    int all = 0;
    // Adds up each status found in the totals, so the base of the percentage is the marked days
    // and not the days of the month.
    for (int total : totals)
        all += total;
    QList<QWidget*> items;
    for (const TeacherStatusLook& c : teacher_grid::gridStatuses()) {
        const int total = totals.value(c.key);
        // Left out at zero to save room; the other statuses are shown even when their total is 0.
        if (c.key == QLatin1String("hadir_tidak_lengkap") && total == 0)
            continue;
        items << styledLabel(QStringLiteral("%1 %2").arg(c.label).arg(total), toolkit::TextStyle::LabelSmall,
                             QStringLiteral("footer_") + c.label, c.color);
    }
    // Only "hadir" counts as attendance, while "hadir_tidak_lengkap" still adds to the base: 45
    // "hadir" and 5 incomplete days with nothing else are passed on as 45 of 50.
    const int percent = teacher_grid::attendancePercent(totals.value(QStringLiteral("hadir")), all);
    const QColor color = attendancePercentColor(percent);
    auto* box = new TintedBox(material::withAlpha(color, 25), 8);
    box->setObjectName(QStringLiteral("percentBox"));
    box->setProperty("color", color);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 3, 8, 3);
    boxRow->addWidget(styledLabel(attendancePercentText(percent), toolkit::TextStyle::LabelMedium,
                                  QStringLiteral("percentText"), color));
    items << box;
    return monthFooter(QStringLiteral("summaryFooter"), int(rows.size()), items);
}

QWidget* KurikulumTeacherAttendanceReportScreen::_buildSelectionBar(const QList<teacher_grid::TeacherRow>& rows)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("selectionBar"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 4, 0, 4);
    auto* top = new QHBoxLayout;
    QStringList allIds;
    // Each id is taken once, so that the size of this list can be compared with the selection.
    for (const teacher_grid::TeacherRow& r : rows)
        if (!allIds.contains(r.teacherId))
            allIds << r.teacherId;
    // Compares sizes, not contents. With 12 teachers, 3 chosen gives "Pilih semua" and 12 chosen
    // gives "Batal semua". The first test keeps an empty selection from counting as complete when
    // there are no ids.
    const bool everyone = !m_selected.isEmpty() && m_selected.size() == allIds.size();
    auto* toggle = gridDialogButton(everyone ? QStringLiteral("Batal semua") : QStringLiteral("Pilih semua"),
                                    QStringLiteral("selectAllButton"));
    toggle->setFlat(true);
    // The flag is captured as it was when the button was labelled. Each change of the selection
    // renders a new bar, so what the button says and what it does stay together.
    connect(toggle, &QPushButton::clicked, this, [this, everyone, allIds] {
        if (everyone) {
            m_selected.clear();
        } else {
            // Adds just the missing ids, which keeps those already chosen in place and the list
            // free of duplicates.
            for (const QString& id : allIds)
                if (!m_selected.contains(id))
                    m_selected << id;
        }
        render();
    });
    top->addWidget(toggle);
    top->addWidget(styledLabel(QStringLiteral("%1 dipilih").arg(m_selected.size()), toolkit::TextStyle::LabelMedium,
                               QStringLiteral("selectedCount")));
    top->addStretch(1);
    column->addLayout(top);
    auto* buttons = new QHBoxLayout;
    for (const auto& bulk : kGridBulkStyles) {
        const TeacherStatusLook& s = teacherStatus(QString::fromLatin1(bulk.key));
        auto* b = gridDialogButton(QString::fromLatin1(bulk.label), QStringLiteral("bulk_") + s.key,
                                   QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; "
                                                  "padding: 6px 8px; } QPushButton:disabled { color: %2; "
                                                  "border-color: %3; }")
                                       .arg(s.color.name(), material::kGrey400.name(), material::kGrey300.name()));
        // The icon pointer is read without a test, here and in the dialog's title, so a status
        // added to kGridBulkStyles must have an icon; day cells, by contrast, cope with one that
        // has none.
        b->setIcon(toolkit::iconIcon(*s.icon, s.color, material::kGrey400, 16));
        // Follows the selection because the bar is built again on each change; the sheet's
        // disabled rule and the grey icon show the state.
        b->setEnabled(!m_selected.isEmpty());
        const QString key = s.key;
        // Rows and key are captured by value and then copied into the coroutine's parameters, so
        // the dialog keeps its data even when this bar is replaced while it is open.
        connect(b, &QPushButton::clicked, this, [this, rows, key] { toolkit::fireAndForget(_bulkDialog(rows, key)); });
        buttons->addWidget(b, 1);
    }
    column->addLayout(buttons);
    return bar;
}
