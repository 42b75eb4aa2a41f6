/*
 * Shows the students of one class against the twelve fee months, lets the user tick months as
 * paid, saves the new ticks and cancels stored ones. Ticks, locks and pending changes are state of
 * the FeeSheet base, read here through isTicked, isLocked and isFresh and changed through
 * setTicked. A click runs toggleMonth or bulkCheck, after which updateRows redraws cells and
 * figures and render sets the buttons. Saving turns changes() into totals for a question dialog; a
 * click on a lock goes through a reason dialog to cancelStored. Counts and sums are worked out
 * afresh from the ticks, so there is no running total to keep in step.
 */
#include "screens/bendahara/spp_payment_year_screen.h"

#include "config/theme.h"
#include "helpers/fee_calendar.h"
#include "helpers/format_helpers.h"
#include "providers/auth_provider.h"
#include "screens/bendahara/fee_sheet.h"
#include "services/bendahara_service.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Builds the question asked before a save. feeSaveDialogFrame hands back the column to fill, and
// addFeeSaveAnswers comes last so that the answers stand below the text. The student counts are
// printed only beside a total, so a group whose fees come to zero is left out even if it has
// students.
QDialog* yearSaveDialog(int regular, int scholarship, double regularTotal, double scholarshipTotal)
{
    QVBoxLayout* column = nullptr;
    QDialog* dialog = feeSaveDialogFrame(column);
    QString text = QStringLiteral("Ringkasan SPP yang akan dicatat:\n");
    // Rounding before the test keeps a line with a zero amount out of the text: 0.4 rounds to 0
    // and is skipped, 150000 is printed.
    if (std::round(regularTotal) > 0)
        text += QStringLiteral("• SPP reguler: %1 (%2 siswa)\n")
                    .arg(formatMoney(regularTotal, MoneyForm::DottedRounded))
                    .arg(regular);
    if (std::round(scholarshipTotal) > 0)
        text += QStringLiteral("• SPP beasiswa: %1 (%2 siswa)\n")
                    .arg(formatMoney(scholarshipTotal, MoneyForm::DottedRounded))
                    .arg(scholarship);
    text += QStringLiteral("\nPilih tindakan pencatatan:");
    auto* summary = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText"));
    summary->setWordWrap(true);
    column->addWidget(summary);
    auto* notes = styledLabel(
        QStringLiteral(
            "• \"Simpan & Catat Kas\" akan mengirim TOTAL di atas ke Uang Masuk sebagai 1 transaksi SPP utuh "
            "(reguler + beasiswa digabung).\n• \"Simpan Saja\" mencatat SPP tanpa mengubah saldo kas."),
        toolkit::TextStyle::BodySmall, QStringLiteral("dialogNotes"), material::kGrey600);
    notes->setWordWrap(true);
    column->addWidget(notes);
    addFeeSaveAnswers(dialog, column);
    return dialog;
}

// "Batalkan Pembayaran SPP" with its three reasons; accepted by "Batalkan".
QDialog* yearReverseDialog(const QString& line)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("reverseDialog"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(styledLabel(QStringLiteral("Batalkan Pembayaran SPP"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle")));
    column->addWidget(styledLabel(line, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText")));
    column->addWidget(styledLabel(QStringLiteral("Pilih alasan pembatalan:"), toolkit::TextStyle::BodyMedium));
    // The group makes the radio buttons exclude one another and is a child of the dialog, so it is
    // destroyed with it.
    auto* reasons = new QButtonGroup(dialog);
    for (const char* reason : {"Salah tekan", "Siswa menarik uang SPP", "Lainnya"}) {
        auto* choice = new QRadioButton(QString::fromUtf8(reason));
        choice->setObjectName(QStringLiteral("reasonChoice"));
        reasons->addButton(choice);
        column->addWidget(choice);
    }
    // One reason is chosen from the start, and a click cannot empty an exclusive group, so the
    // dialog is not confirmed without a choice.
    reasons->buttons().constFirst()->setChecked(true);
    auto* note = styledLabel(
        QStringLiteral(
            "Sistem akan mengurangi langsung catatan Uang Masuk SPP (tanpa menambah baris uang keluar baru)."),
        toolkit::TextStyle::BodySmall, QStringLiteral("dialogNotes"), material::kGrey600);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    auto* cancel = new toolkit::Button(toolkit::Button::Kind::Text, QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = new toolkit::Button(toolkit::Button::Kind::Filled, QStringLiteral("Batalkan"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    toolkit::setTone(confirm, toolkit::Tone::Danger);
    // _reverseMonth goes on only after Accepted, so "Batal" and closing the dialog with Escape
    // both leave the payment as it is.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    answers->addWidget(cancel);
    answers->addWidget(confirm);
    column->addLayout(answers);
    return dialog;
}

QWidget* yearLegendItem(QWidget* icon, const QString& text)
{
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(icon);
    row->addWidget(styledLabel(text, toolkit::TextStyle::BodySmall, QString(), material::kGrey600));
    return item;
}

// Makes the boxes of both the legend and the grid. Cells are created plain because updateRows
// colours them by their state; the amber variant is asked for only by the legend sample.
toolkit::CheckBox* yearTickBox(bool fresh)
{
    auto* box = new toolkit::CheckBox;
    if (fresh) {
        box->setActiveColor(material::kAmber500);
        box->setCheckColor(AppTheme::scheme().onPrimary);
    }
    return box;
}

} // namespace

// Builds the fixed parts once: class card, summary, title buttons, legend, an empty zoom view and
// the totals card. The student table is not made here; buildRows puts it into m_zoom. The clock is
// read once in the initialiser list, so the academic year and the due tests all rest on the same
// moment.
BendaharaSppPaymentYearScreen::BendaharaSppPaymentYearScreen(QWidget* parent)
    : FeeSheet(parent, {.title = QStringLiteral("Pembayaran SPP per Tahun"),
                        .noClass = QStringLiteral("Pilih kelas untuk mulai pencatatan."),
                        .loadFailure = QStringLiteral("Gagal memuat siswa: "),
                        .messageName = QStringLiteral("gridMessage"),
                        .failedPrefix = QStringLiteral("Gagal membatalkan: "),
                        .cancelledText = QStringLiteral("Pembatalan SPP: transaksi diperbarui")})
    , m_reference(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("bendaharaSppPaymentYearScreen"));
    m_year = BendaharaService::getCurrentAcademicYear(m_reference);
    m_failureDialog = true;
    m_dropPendingOnLoad = true;

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);

    QVBoxLayout* pickerBox = nullptr;
    column->addWidget(addClassCard(pickerBox));

    m_summaryBox = new toolkit::Card;
    m_summaryBox->setObjectName(QStringLiteral("yearSummary"));
    auto* summary = new QVBoxLayout(m_summaryBox);
    summary->setContentsMargins(16, 10, 16, 10);
    // The year is held as its first half: an m_year of 2024 reads "Tahun Ajaran 2024/2025".
    summary->addWidget(styledLabel(QStringLiteral("Tahun Ajaran %1/%2").arg(m_year).arg(m_year + 1),
                                   toolkit::TextStyle::TitleSmall, QStringLiteral("yearLabel")));
    // These labels start empty; updateRows writes their text together with the cells, so figures
    // and ticks change at the same time.
    m_semesterLabel = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("semesterCount"));
    m_fullYearLabel = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("fullYearCount"));
    m_arrearsLabel =
        styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("arrearsCount"), AppTheme::error());
    summary->addWidget(m_semesterLabel);
    summary->addWidget(m_fullYearLabel);
    summary->addWidget(m_arrearsLabel);
    column->addWidget(m_summaryBox);

    auto* gridPage = new QWidget;
    auto* gridBox = new QVBoxLayout(gridPage);
    gridBox->setContentsMargins(0, 0, 0, 0);
    // The title with its two buttons, and the legend: each in one line where the window is wide
    // enough, wrapped onto further lines where it is not.
    auto* titleArea = new QWidget;
    auto* titleRow = new toolkit::FlowLayout(titleArea, 12, 6);
    titleRow->setItemsCentred(true);
    titleRow->addWidget(
        styledLabel(QStringLiteral("Daftar Siswa — Centang Bulan Dibayar"), toolkit::TextStyle::TitleSmall));
    auto* semester = new toolkit::Button(toolkit::Button::Kind::Outlined, QStringLiteral("Pilih Semester"));
    semester->setObjectName(QStringLiteral("semesterButton"));
    auto* wholeYear = new toolkit::Button(toolkit::Button::Kind::Outlined, QStringLiteral("Pilih 1 Tahun"));
    wholeYear->setObjectName(QStringLiteral("wholeYearButton"));
    titleRow->addWidget(semester);
    titleRow->addWidget(wholeYear);
    gridBox->addWidget(titleArea);
    auto* legendArea = new QWidget;
    auto* legend = new toolkit::FlowLayout(legendArea, 12, 4);
    legend->setItemsCentred(true);
    // Kept as a member because updateRows has to set its colour again later.
    auto* freshSample = m_freshSample = yearTickBox(true);
    freshSample->setChecked(true);
    // The samples are real check boxes, so mouse events are passed through them; otherwise a click
    // would untick the legend.
    freshSample->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* storedSample = yearTickBox(false);
    storedSample->setChecked(true);
    storedSample->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lockSample = new QLabel;
    lockSample->setPixmap(toolkit::iconPixmap(toolkit::Icon("lock"), AppTheme::success(), 16));
    legend->addWidget(yearLegendItem(freshSample, QStringLiteral("Baru di-checklist (belum tersimpan)")));
    legend->addWidget(yearLegendItem(storedSample, QStringLiteral("Sudah tersimpan")));
    legend->addWidget(yearLegendItem(lockSample, QStringLiteral("Terkunci (sudah disimpan & uang terekap)")));
    gridBox->addWidget(legendArea);
    m_zoom = new ZoomableScrollView(nullptr, 0.5, 4.0, 0.25);
    m_zoom->setObjectName(QStringLiteral("yearGrid"));
    gridBox->addWidget(m_zoom, 1);
    auto* totals = new toolkit::Card;
    auto* totalsBox = new QHBoxLayout(totals);
    totalsBox->setContentsMargins(16, 10, 16, 10);
    auto* totalsText = new QVBoxLayout;
    m_countLabel = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("studentCount"));
    totalsText->addWidget(m_countLabel);
    totalsText->addWidget(styledLabel(QStringLiteral("TOTAL SPP DITERIMA"), toolkit::TextStyle::LabelMedium));
    m_totalLabel =
        styledLabel(QString(), toolkit::TextStyle::TitleLarge, QStringLiteral("paidTotal"), AppTheme::primary());
    totalsText->addWidget(m_totalLabel);
    totalsBox->addLayout(totalsText, 1);
    m_cardSave = new toolkit::Button(toolkit::Button::Kind::Filled, QString());
    m_cardSave->setObjectName(QStringLiteral("cardSaveButton"));
    totalsBox->addWidget(m_cardSave);
    gridBox->addWidget(totals);
    column->addWidget(addContent(gridPage), 1);
    setSheetPage(page);
    addSaveButton();

    // The argument is the last month to tick, counted from month 1: 6 covers months 1 to 6, 12
    // covers the whole year.
    connect(semester, &QAbstractButton::clicked, this, [this] { bulkCheck(6); });
    connect(wholeYear, &QAbstractButton::clicked, this, [this] { bulkCheck(12); });
    // The card's button and the floating one start the same coroutine, so both get the same
    // session check and the same question.
    connect(m_cardSave, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    // Has to come last: render touches the save buttons and the summary card, which must exist by
    // then. Called from this constructor, it runs this class's override.
    render();
}

BendaharaSppPaymentYearScreen::~BendaharaSppPaymentYearScreen() = default;

// Rounds the fee of one month before it is multiplied, so that the fee column, the row totals and
// the grand total agree. A net fee of 83333.33 counts as 83333, and three months come to 249999,
// not 250000. Halves are rounded away from zero.
double BendaharaSppPaymentYearScreen::netFee(const StudentModel& student) const
{
    return std::round(netMonthlyFee(student));
}

// The count appears only when nothing was posted to the cash book; after a posting the text is
// fixed and count is ignored.
QString BendaharaSppPaymentYearScreen::savedText(int count, bool posted) const
{
    return posted ? QStringLiteral("SPP tersimpan & terekap ke Uang Masuk")
                  : QString::number(count) + QStringLiteral(" data SPP tersimpan");
}

// A month is due from the first moment of its due date. With a due date on the 10th, a reference
// of 00:00 on the 10th is already due, and 23:59 on the 9th is not. Since m_reference is not moved
// on, the answer stays the same while the screen is open.
bool BendaharaSppPaymentYearScreen::isDue(int month) const
{
    return m_reference >= QDateTime(feeMonthDueDate(m_year, month), QTime(0, 0));
}

// Counts the ticked months of one student. Months are numbered from 1, so the count starts one
// element in and leaves out index 0.
int BendaharaSppPaymentYearScreen::paidCount(const QString& studentId) const
{
    const Marks marks = m_ticked.value(studentId);
    return int(std::count(marks.cbegin() + 1, marks.cend(), true));
}

// Counts students, not months: the break after the first due month without a tick means that a
// student with three such months adds 1. Months not yet due are ignored, even when unticked.
int BendaharaSppPaymentYearScreen::studentsInArrears() const
{
    int count = 0;
    for (const StudentModel& s : m_students)
        for (int month = 1; month <= 12; ++month)
            if (isDue(month) && !isTicked(s.id, month)) {
                ++count;
                break;
            }
    return count;
}

// Full means that all twelve months are ticked, whether or not they are due yet.
int BendaharaSppPaymentYearScreen::fullYearPaidCount() const
{
    return int(std::count_if(m_students.cbegin(), m_students.cend(),
                             [this](const StudentModel& s) { return paidCount(s.id) == 12; }));
}

// Six ticked months are enough, whichever they are: months 1, 2, 3, 7, 8 and 9 count just like 1
// to 6. Students with all twelve are included, so this figure is at least as high as
// fullYearPaidCount.
int BendaharaSppPaymentYearScreen::semesterPaidCount() const
{
    return int(std::count_if(m_students.cbegin(), m_students.cend(),
                             [this](const StudentModel& s) { return paidCount(s.id) >= 6; }));
}

// Adds up the same product that updateRows shows at the end of each row. Two students at 150000
// and 100000 with 3 and 2 ticked months give 450000 + 200000 = 650000.
double BendaharaSppPaymentYearScreen::totalReceived() const
{
    double total = 0;
    for (const StudentModel& s : m_students)
        total += netFee(s) * paidCount(s.id);
    return total;
}

// ---- Changes by the user ------------------------------------------------------------------

void BendaharaSppPaymentYearScreen::toggleMonth(const QString& studentId, int month, bool value)
{
    // Locked months are changed through _reverseMonth instead, and a student without an entry in
    // m_ticked has no marks to change.
    if (isLocked(studentId, month) || !m_ticked.contains(studentId))
        return;
    setTicked(studentId, month, value);
    // Cells and figures are redrawn first, then render adjusts the save buttons to the pending
    // changes.
    updateRows();
    render();
}

// Brings the unlocked months of the whole class to one pattern: ticked up to the given month,
// unticked after it. With 6, an unlocked tick in month 9 is therefore removed, while a locked one
// stays.
void BendaharaSppPaymentYearScreen::bulkCheck(int months)
{
    for (const StudentModel& s : m_students)
        for (int month = 1; month <= 12; ++month) {
            const bool target = month <= months;
            // Cells already at their target are passed over, so setTicked is called only for a
            // real change. Redrawing waits until the loops are done, once for the whole class.
            if (!isLocked(s.id, month) && isTicked(s.id, month) != target)
                setTicked(s.id, month, target);
        }
    updateRows();
    render();
}

// Hands the base's save a function that builds the question, so the totals come from the changes
// as they stand when it is called.
QCoro::Task<> BendaharaSppPaymentYearScreen::_save()
{
    // A second click while a save is under way ends here, before any dialog opens.
    if (m_saving)
        co_return;
    if (!toolkit::read<AuthProvider>().user()) {
        SnackBarHelper::error(this, QStringLiteral("Sesi tidak ditemukan, silakan login ulang."));
        co_return;
    }
    co_await save(
        [this]() -> QDialog* {
            // Sets, because a student can have several changed months: three months at 150000 add
            // 450000 to the total but only one student to the count.
            QSet<QString> regular, scholarship;
            double regularTotal = 0, scholarshipTotal = 0;
            // A locked pending cell was stored by a save whose posting failed: it is posted again.
            for (const Change& c : changes()) {
                // A removed tick brings in no money, so it is left out of both the counts and the
                // totals.
                if (!c.paid)
                    continue;
                // The split follows the scholarship entry alone, so a student who has one is
                // counted there even if the fee is not lowered by it.
                const bool withScholarship = m_scholarships.contains(c.student->id);
                (withScholarship ? scholarship : regular).insert(c.student->id);
                (withScholarship ? scholarshipTotal : regularTotal) += netFee(*c.student);
            }
            // With no amount in either group there is nothing to post, so no question is built,
            // for example when the changes are all removed ticks.
            if (regularTotal <= 0 && scholarshipTotal <= 0)
                return nullptr;
            return yearSaveDialog(int(regular.size()), int(scholarship.size()), regularTotal, scholarshipTotal);
        },
        true, QStringLiteral("Simpan dibatalkan, tidak ada data yang diubah"));
}

// Takes the id by value: the coroutine is suspended while the dialog is open, and its own copy
// stays valid even if the table and its lambdas are replaced in the meantime.
QCoro::Task<> BendaharaSppPaymentYearScreen::_reverseMonth(QString studentId, int month)
{
    if (!toolkit::read<AuthProvider>().user()) {
        SnackBarHelper::error(this, QStringLiteral("Sesi tidak ditemukan, silakan login ulang."));
        co_return;
    }
    // The pointer is used only before the dialog opens. It must not be used after the co_await,
    // since the list of students may have been loaded again by then.
    const StudentModel* student = studentOf(studentId);
    if (!student || !m_classId)
        co_return;
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    const QString line = student->fullName + QStringLiteral(" — ") + feeMonthShortName(month) + QStringLiteral(" (")
                         + formatMoney(netFee(*student), MoneyForm::DottedRounded) + QLatin1Char(')');
    // The screen can be destroyed while the dialog is open, so self is tested before cancelStored
    // is called on it.
    const int answer = co_await toolkit::showDialog(this, yearReverseDialog(line));
    if (self && answer == QDialog::Accepted)
        co_await cancelStored(studentId, month);
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaSppPaymentYearScreen::buildRows()
{
    // The lists hold plain pointers to widgets of the previous table. They are emptied before that
    // table is replaced, so that updateRows does not reach widgets that are gone.
    m_cells.clear();
    m_lines.clear();
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("yearTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    auto header = [&](const QString& text, int col) {
        auto* label = styledLabel(text, toolkit::TextStyle::LabelMedium);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 0, col);
    };
    header(QStringLiteral("No"), 0);
    header(QStringLiteral("Nama Siswa"), 1);
    // Columns 0 and 1 hold the number and the name, so month m stands in column 1 + m: month 1 in
    // column 2, month 12 in column 13. Fee and total follow in 14 and 15, and the cells below use
    // the same sums.
    for (int month = 1; month <= 12; ++month)
        header(feeMonthShortName(month), 1 + month);
    header(QStringLiteral("SPP/\nbln"), 14);
    header(QStringLiteral("Total\nBayar"), 15);
    // Grid row 0 holds the headers. Starting at 1 lets the same variable serve as the grid row and
    // as the number shown to the user.
    int row = 1;
    for (const StudentModel& s : m_students) {
        grid->addWidget(styledLabel(QString::number(row), toolkit::TextStyle::BodySmall), row, 0);
        auto* nameBox = new QWidget;
        nameBox->setObjectName(QStringLiteral("studentName"));
        nameBox->setProperty("studentId", s.id);
        auto* nameColumn = new QVBoxLayout(nameBox);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(0);
        nameColumn->addWidget(styledLabel(s.fullName, toolkit::TextStyle::BodyMedium, QStringLiteral("nameText")));
        // The total label is made only after the month cells, so it starts as null and is filled
        // in before the line is stored in m_lines.
        Line lineWidgets{s.id, styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("statusBadge")),
                         nullptr};
        nameColumn->addWidget(lineWidgets.badge);
        // The badge needs a scholarship that really lowers the fee. With a class fee of 150000, a
        // net fee of 100000 shows it, and a net fee of 150000 does not.
        const double effective = BendaharaService::effectiveSpp(BendaharaService::classOf(s), m_prices);
        if (m_scholarships.contains(s.id) && netFee(s) < effective)
            nameColumn->addWidget(styledLabel(QStringLiteral("Beasiswa"), toolkit::TextStyle::LabelSmall,
                                              QStringLiteral("scholarshipBadge"), material::kBlue700));
        grid->addWidget(nameBox, row, 1);
        for (int month = 1; month <= 12; ++month) {
            // Each cell holds both a tick box and a lock button in the same place; updateRows
            // shows one of the two, so a change of state needs no new widgets.
            Cell cell{s.id, month, nullptr, nullptr};
            auto* host = new QWidget;
            auto* stack = new QHBoxLayout(host);
            stack->setContentsMargins(0, 0, 0, 0);
            cell.tick = yearTickBox(false);
            cell.tick->setObjectName(QStringLiteral("monthTick"));
            cell.lock = new toolkit::IconButton(toolkit::Icon("lock"),
                                                QStringLiteral("Terkunci — tap untuk batalkan (wajib alasan)"));
            cell.lock->setObjectName(QStringLiteral("monthLock"));
            cell.lock->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::success().name()));
            // A copy for the lambdas: s refers into m_students and cannot be relied on once the
            // loop is over, while the clicks come much later.
            const QString id = s.id;
            connect(cell.tick, &QAbstractButton::clicked, this,
                    [this, id, month](bool checked) { toggleMonth(id, month, checked); });
            connect(cell.lock, &QAbstractButton::clicked, this,
                    [this, id, month] { toolkit::fireAndForget(_reverseMonth(id, month)); });
            stack->addWidget(cell.tick, 0, Qt::AlignCenter);
            stack->addWidget(cell.lock, 0, Qt::AlignCenter);
            host->setProperty("studentId", s.id);
            host->setProperty("month", month);
            host->setObjectName(QStringLiteral("monthCell"));
            grid->addWidget(host, row, 1 + month);
            m_cells << cell;
        }
        auto* fee = styledLabel(formatMoney(netFee(s), MoneyForm::DottedRounded), toolkit::TextStyle::BodySmall,
                                QStringLiteral("studentFee"));
        fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(fee, row, 14);
        lineWidgets.total = styledLabel(QString(), toolkit::TextStyle::BodySmall, QStringLiteral("studentTotal"));
        lineWidgets.total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(lineWidgets.total, row, 15);
        m_lines << lineWidgets;
        ++row;
    }
    // The table is handed over only when complete, and the cells are filled afterwards: until
    // updateRows has run, badges and totals are empty and both widgets of a cell are unhidden.
    m_zoom->setChild(table);
    updateRows();
}

void BendaharaSppPaymentYearScreen::updateRows()
{
    // Set again once shown: the theme's sheet puts its own colour back when a box is first shown.
    m_freshSample->setActiveColor(material::kAmber500);
    for (const Cell& cell : m_cells) {
        const bool ticked = isTicked(cell.studentId, cell.month);
        const bool locked = isLocked(cell.studentId, cell.month);
        const bool fresh = isFresh(cell.studentId, cell.month);
        // Setting the tick from code must not look like a change by the user, so the box's signals
        // are held back until the end of this pass of the loop.
        const QSignalBlocker blocker(cell.tick);
        // The lock takes the place of the box only when the month is both locked and ticked. A
        // locked month without a tick still shows its box, which is disabled below.
        cell.lock->setVisible(locked && ticked);
        cell.lock->setEnabled(!isLoading());
        cell.tick->setVisible(!(locked && ticked));
        cell.tick->setChecked(ticked);
        cell.tick->setEnabled(!locked);
        cell.tick->setProperty("fresh", fresh);
        // Amber marks a tick that is not stored yet, as in the legend; the colour is set on each
        // pass because a save or a cancellation can change the state of an existing cell.
        cell.tick->setActiveColor(fresh ? material::kAmber500 : AppTheme::primary());
    }
    for (const Line& line : m_lines) {
        const int count = paidCount(line.studentId);
        // Up to 5 months show no badge, 6 to 11 the semester badge in orange, and 12 the full-year
        // badge in green's place, the theme's success colour.
        line.badge->setVisible(count >= 6);
        line.badge->setText(count == 12 ? QStringLiteral("Lunas 1 Tahun") : QStringLiteral("Lunas 1 Semester"));
        line.badge->setStyleSheet(
            QStringLiteral("color: %1;").arg((count == 12 ? AppTheme::success() : material::kOrange700).name()));
        // The student is looked up again by id, as the line stores no pointer into m_students; if
        // the lookup finds nobody, the old text is left alone.
        if (const StudentModel* s = studentOf(line.studentId))
            line.total->setText(formatMoney(netFee(*s) * count, MoneyForm::DottedRounded));
    }
    m_semesterLabel->setText(QStringLiteral("Siswa lunas SPP 1 semester (≥6 bln): ")
                             + QString::number(semesterPaidCount()));
    m_fullYearLabel->setText(QStringLiteral("Siswa lunas SPP sepenuhnya (12/12): ")
                             + QString::number(fullYearPaidCount()));
    m_arrearsLabel->setText(QStringLiteral("Siswa menunggak (jatuh tempo): ") + QString::number(studentsInArrears()));
    m_countLabel->setText(QString::number(m_students.size()) + QStringLiteral(" siswa"));
    m_totalLabel->setText(formatMoney(totalReceived(), MoneyForm::DottedRounded));
}

void BendaharaSppPaymentYearScreen::render()
{
    m_saveButton->setEnabled(!isLoading());
    m_cardSave->setText(saveText());
    m_cardSave->setEnabled(!m_pending.isEmpty() && !isLoading() && !m_saving);
    // One "Simpan (n)" at a time: while changes are pending the floating button saves them, and
    // the card's stands in for it (disabled) only while there is nothing to save.
    m_cardSave->setVisible(m_pending.isEmpty());
    // Repeated from updateRows because render can run without it when loading starts or ends, and
    // no cancellation should be started during a load.
    for (const Cell& cell : m_cells)
        cell.lock->setEnabled(!isLoading());
    // During a load the summary keeps the visibility it had, so it does not vanish and come back;
    // afterwards it is shown only together with the grid.
    const bool grid = showState();
    if (!isLoading())
        m_summaryBox->setVisible(grid);
}
