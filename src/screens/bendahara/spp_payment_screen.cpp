/*
 * Records fee payments for one class and one fee month at a time, as ticks on a list of students
 * that FeeSheet keeps. A tick is pending until _save() hands it on; a click on a locked one leads
 * to _cancelPayment(), which asks first. Leaving the month first saves what is pending, without
 * asking. buildRows() makes the row widgets, updateRows() brings them in line with the ticks, and
 * render() sets the month bar, the save button and the summary; a change of ticks calls
 * updateRows() and then render().
 */
#include "screens/bendahara/spp_payment_screen.h"

#include "config/theme.h"
#include "helpers/fee_calendar.h"
#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "widgets/page_swap.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// "Simpan Pembayaran SPP?" with its three answers.
QDialog* feeSaveDialog(int count, double total)
{
    QVBoxLayout* column = nullptr;
    QDialog* dialog = feeSaveDialogFrame(column);
    auto* text = styledLabel(QStringLiteral("%1 siswa baru lunas — total %2\n\nPilih tindakan pencatatan:\n"
                                            "• \"Simpan & Catat Kas\" mencatat SPP ke Uang Masuk.\n"
                                            "• \"Simpan Saja\" mencatat SPP tanpa mengubah saldo kas.")
                                 .arg(count)
                                 .arg(formatMoney(total, MoneyForm::DottedRounded)),
                             toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText"));
    text->setWordWrap(true);
    column->addWidget(text);
    addFeeSaveAnswers(dialog, column);
    return dialog;
}

} // namespace

BendaharaSppPaymentScreen::BendaharaSppPaymentScreen(QWidget* parent)
    : FeeSheet(parent, {.title = QStringLiteral("Pembayaran SPP"),
                        .noClass = QStringLiteral("Pilih kelas dan bulan untuk mulai pencatatan."),
                        .loadFailure = QStringLiteral("Gagal memuat: "),
                        .messageName = QStringLiteral("sheetMessage"),
                        .failedPrefix = QStringLiteral("Gagal: "),
                        .cancelledText = QStringLiteral("Pembayaran dibatalkan")})
{
    setObjectName(QStringLiteral("bendaharaSppPaymentScreen"));
    // One reading of the date gives both the year and the month, so the two match. m_month is a
    // fee month from 1 to 12, not a calendar month; calendarYearForMonth() gives the calendar year
    // it falls in.
    const QDate today = platform::Services::clock().currentDate();
    m_year = academicStartYear(today);
    m_month = feeMonthOfCalendarMonth(today.month());

    // ---- Building ----
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);

    QVBoxLayout* pickerBox = nullptr;
    auto* picker = addClassCard(pickerBox);
    auto* months = new QHBoxLayout;
    m_previous = new toolkit::IconButton(toolkit::Icon("chevron_left"), QStringLiteral("Bulan sebelumnya"));
    m_previous->setObjectName(QStringLiteral("previousMonthButton"));
    m_next = new toolkit::IconButton(toolkit::Icon("chevron_right"), QStringLiteral("Bulan berikutnya"));
    m_next->setObjectName(QStringLiteral("nextMonthButton"));
    m_monthLabel = styledLabel(QString(), toolkit::TextStyle::TitleMedium, QStringLiteral("monthLabel"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    months->addWidget(m_previous);
    months->addWidget(m_monthLabel, 1);
    months->addWidget(m_next);
    pickerBox->addLayout(months);
    column->addWidget(picker);

    auto* sheet = new QWidget;
    auto* sheetBox = new QVBoxLayout(sheet);
    sheetBox->setContentsMargins(0, 0, 0, 0);
    auto* headingRow = new QHBoxLayout;
    m_heading = styledLabel(QString(), toolkit::TextStyle::TitleSmall, QStringLiteral("sheetHeading"));
    m_allButton = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Pilih Semua"));
    m_allButton->setObjectName(QStringLiteral("toggleAllButton"));
    headingRow->addWidget(m_heading, 1);
    headingRow->addWidget(m_allButton);
    sheetBox->addLayout(headingRow);
    auto* header = new QHBoxLayout;
    const struct {
        const char* text;
        Qt::Alignment align;
        int stretch;
    } headers[] = {{"Nama Siswa", Qt::AlignLeft, 1}, {"SPP", Qt::AlignRight, 0}, {"Bayar", Qt::AlignCenter, 0}};
    for (const auto& h : headers) {
        auto* label = styledLabel(QString::fromUtf8(h.text), toolkit::TextStyle::LabelMedium);
        label->setAlignment(h.align | Qt::AlignVCenter);
        // 96 and 48 are the minimum widths buildRows() gives the fee label and the tick, so the
        // headings stand over their columns; change them in both places.
        if (h.stretch == 0)
            label->setMinimumWidth(qstrcmp(h.text, "SPP") == 0 ? 96 : 48);
        header->addWidget(label, h.stretch);
    }
    sheetBox->addLayout(header);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("studentRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rowsHost = new QWidget;
    m_rowsBox = new QVBoxLayout(rowsHost);
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    m_rowsBox->setSpacing(0);
    scroll->setWidget(rowsHost);
    sheetBox->addWidget(scroll, 1);
    auto* summary = new toolkit::Card;
    summary->setObjectName(QStringLiteral("summaryCard"));
    auto* summaryBox = new QVBoxLayout(summary);
    summaryBox->setContentsMargins(16, 10, 16, 10);
    m_countLabel = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("paidCount"));
    summaryBox->addWidget(m_countLabel);
    summaryBox->addWidget(styledLabel(QStringLiteral("TOTAL SPP DITERIMA"), toolkit::TextStyle::LabelMedium));
    m_totalLabel =
        styledLabel(QString(), toolkit::TextStyle::TitleLarge, QStringLiteral("paidTotal"), AppTheme::primary());
    summaryBox->addWidget(m_totalLabel);
    // The floating save button stands over the card's empty right end, so the rows keep the
    // window's height down to the card.
    sheetBox->addWidget(summary);
    column->addWidget(addContent(sheet), 1);

    setSheetPage(page);
    addSaveButton();

    connect(m_previous, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_goToMonth(m_month - 1)); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_goToMonth(m_month + 1)); });
    connect(m_allButton, &QAbstractButton::clicked, this, [this] { toggleAll(); });
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    render();
}

BendaharaSppPaymentScreen::~BendaharaSppPaymentScreen() = default;

QString BendaharaSppPaymentScreen::savedText(int count, bool posted) const
{
    return QString::number(count)
           + (posted ? QStringLiteral(" data tersimpan & terekap ke transaksi")
                     : QStringLiteral(" data SPP tersimpan"));
}

// ---- Changes by the user ------------------------------------------------------------------

void BendaharaSppPaymentScreen::toggle(const QString& studentId)
{
    if (isLoading())
        return;
    // The click has already flipped the check box, so updateRows() first puts it back to what
    // isTicked() says. The box then shows the unchanged state while the question is open.
    if (isLocked(studentId, m_month)) {
        updateRows();
        toolkit::fireAndForget(_cancelPayment(studentId));
        return;
    }
    setTicked(studentId, m_month, !isTicked(studentId, m_month));
    updateRows();
    render();
}

void BendaharaSppPaymentScreen::toggleAll()
{
    // Locked students count too. With 10 students, 4 locked and ticked and 3 others ticked, not
    // all are ticked, so the target is true and the last 3 are set. Pressed again, all 10 are
    // ticked and only the 6 unlocked ones are cleared. With no students all_of gives true, and the
    // loop has nothing to do.
    const bool allTicked = std::all_of(m_students.cbegin(), m_students.cend(),
                                       [this](const StudentModel& s) { return isTicked(s.id, m_month); });
    const bool target = !allTicked;
    for (const StudentModel& s : m_students)
        if (!isLocked(s.id, m_month) && isTicked(s.id, m_month) != target)
            setTicked(s.id, m_month, target);
    updateRows();
    render();
}

QCoro::Task<> BendaharaSppPaymentScreen::_goToMonth(int month)
{
    // Months outside 1 to 12 are refused, so the arrows never leave the academic year. A move
    // during a save is refused as well, so that the month does not change under it.
    if (month < 1 || month > 12 || m_saving)
        co_return;
    QPointer<BendaharaSppPaymentScreen> self(this);
    if (!m_pending.isEmpty()) {
        // Saved while m_month still names the month the ticks were made in. The screen may be
        // destroyed during the wait, so self is tested before m_pending is read. Ticks still
        // pending afterwards stop the move; that also happens with no user signed in, as _save()
        // then returns at once.
        co_await _save(true);
        if (!self || !m_pending.isEmpty())
            co_return; // a failed silent save keeps the month and its ticks
    }
    m_month = month;
    render();
    reload();
}

QCoro::Task<> BendaharaSppPaymentScreen::_save(bool silent)
{
    if (!toolkit::read<AuthProvider>().user())
        co_return;
    // The function passed to save() builds the question, or returns none. Only changes to paid are
    // counted: 3 new ticks at 150000 each give 3 students and 450000. Changes that only take ticks
    // away, and silent saves, return nullptr and so no dialog.
    co_await save(
        [this, silent]() -> QDialog* {
            int newlyPaid = 0;
            double newTotal = 0;
            for (const Change& c : changes())
                if (c.paid) {
                    ++newlyPaid;
                    newTotal += priceFor(*c.student);
                }
            return newlyPaid > 0 && !silent ? feeSaveDialog(newlyPaid, newTotal) : nullptr;
        },
        !silent);
}

QCoro::Task<> BendaharaSppPaymentScreen::_cancelPayment(QString studentId)
{
    // student is used only before the wait, to build the message. A reload while the dialog is
    // open could replace the list it points into, so afterwards the id is used, which the
    // coroutine holds as its own copy.
    const StudentModel* student = studentOf(studentId);
    if (!toolkit::read<AuthProvider>().user() || !m_classId || !student)
        co_return;
    QPointer<BendaharaSppPaymentScreen> self(this);
    const bool confirmed = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Batalkan Pembayaran SPP?"),
               .message = student->fullName + QLatin1Char('\n') + feeMonthLabel(m_year, m_month)
                          + QStringLiteral("\n\nSPP yang dibatalkan akan langsung dikurangi dari catatan Uang Masuk."),
               .confirmText = QStringLiteral("Batalkan"),
               .destructive = true});
    if (self && confirmed)
        co_await cancelStored(studentId, m_month);
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaSppPaymentScreen::buildRows()
{
    // m_rows holds bare pointers to the widgets in the layout, so it is emptied along with it;
    // otherwise updateRows() could reach rows already removed.
    m_rows.clear();
    clearLayoutLater(m_rowsBox);
    for (const StudentModel& s : m_students) {
        auto* host = new QWidget;
        host->setObjectName(QStringLiteral("studentRow"));
        host->setProperty("studentId", s.id);
        auto* line = new QHBoxLayout(host);
        line->setContentsMargins(0, 4, 0, 4);
        Row row;
        row.studentId = s.id;
        row.name = styledLabel(s.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("studentName"));
        row.lock = new QLabel;
        row.lock->setObjectName(QStringLiteral("lockIcon"));
        row.lock->setPixmap(toolkit::iconPixmap(toolkit::Icon("lock"), AppTheme::primary(), 14));
        row.lock->setToolTip(QStringLiteral("Terkunci — tap untuk batalkan"));
        // The amount is fixed when the row is built. The label is not kept in Row, so updateRows()
        // cannot refresh it and a changed fee needs buildRows() again.
        auto* fee = styledLabel(formatMoney(priceFor(s), MoneyForm::DottedRounded), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("studentFee"));
        fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fee->setMinimumWidth(96);
        row.tick = new toolkit::CheckBox;
        row.tick->setObjectName(QStringLiteral("paidTick"));
        row.tick->setMinimumWidth(48);
        // A copy, because the connection outlives the loop and the list s refers to may be
        // replaced.
        const QString id = s.id;
        // clicked is sent for a user's click but not for setChecked(), so updateRows() does not
        // call back into toggle().
        connect(row.tick, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
        line->addWidget(row.name);
        line->addWidget(row.lock);
        line->addStretch(1);
        line->addWidget(fee);
        line->addWidget(row.tick, 0, Qt::AlignCenter);
        m_rowsBox->addWidget(host);
        m_rows << row;
    }
    m_rowsBox->addStretch(1);
    updateRows();
}

void BendaharaSppPaymentScreen::updateRows()
{
    for (const Row& row : m_rows) {
        const bool locked = isLocked(row.studentId, m_month);
        const QSignalBlocker blocker(row.tick);
        row.tick->setChecked(isTicked(row.studentId, m_month));
        row.lock->setVisible(locked);
        row.name->setStyleSheet(locked ? QStringLiteral("color: %1;").arg(AppTheme::primary().name()) : QString());
    }
    updateSummary();
}

void BendaharaSppPaymentScreen::updateSummary()
{
    // Ticks on locked students count as well, unlike in the save dialog, which counts only new
    // ones. With 4 locked, ticked students and 3 new ticks at 150000 each, the card shows 7
    // students and 1050000, the dialog 3 and 450000.
    int ticked = 0;
    double total = 0;
    for (const StudentModel& s : m_students)
        if (isTicked(s.id, m_month)) {
            ++ticked;
            total += priceFor(s);
        }
    m_countLabel->setText(QStringLiteral("%1 dari %2 siswa").arg(ticked).arg(m_students.size()));
    m_totalLabel->setText(formatMoney(total, MoneyForm::DottedRounded));
    // Without the empty test, 0 == 0 would offer "Batal Semua" for a list with no students.
    // Otherwise this is the test toggleAll() makes, so the text and the press go the same way.
    const bool allTicked = !m_students.isEmpty() && ticked == m_students.size();
    m_allButton->setText(allTicked ? QStringLiteral("Batal Semua") : QStringLiteral("Pilih Semua"));
    m_allButton->setMaterialIcon(allTicked ? toolkit::Icon("check_box_outline_blank") : toolkit::Icon("check_box"));
}

void BendaharaSppPaymentScreen::render()
{
    m_monthLabel->setText(feeMonthShortName(m_month) + QStringLiteral(" (")
                          + QString::number(calendarYearForMonth(m_year, m_month)) + QLatin1Char(')'));
    m_previous->setEnabled(m_month > 1);
    m_next->setEnabled(m_month < 12);
    // Depends on loading and saving only; the button stays enabled with nothing pending.
    m_saveButton->setEnabled(!isLoading() && !m_saving);
    // Row ticks are not updated here, so code that changes them calls updateRows() as well.
    if (showState()) {
        m_heading->setText(QStringLiteral("Daftar Siswa — ") + feeMonthShortName(m_month));
        updateSummary();
    }
}
