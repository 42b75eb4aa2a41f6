#include "screens/bendahara/spp_payment_year_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/fee_calendar.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "screens/bendahara/fee_error_dialog.h"
#include "screens/shared/widgets/fee_sheet_common.h"
#include "services/bendahara_service.h"
#include "services/realtime_service.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"
#include "widgets/zoomable_scroll_view.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/flow_layout.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tone.h"

#include <QButtonGroup>
#include <QComboBox>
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

QDialog* yearSaveDialog(int regular, int scholarship, double regularTotal, double scholarshipTotal)
{
    QVBoxLayout* column = nullptr;
    QDialog* dialog = feeSaveDialogFrame(column);
    QString text = QStringLiteral("Ringkasan SPP yang akan dicatat:\n");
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
    auto* reasons = new QButtonGroup(dialog);
    for (const char* reason : {"Salah tekan", "Siswa menarik uang SPP", "Lainnya"}) {
        auto* choice = new QRadioButton(QString::fromUtf8(reason));
        choice->setObjectName(QStringLiteral("reasonChoice"));
        reasons->addButton(choice);
        column->addWidget(choice);
    }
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

toolkit::CheckBox* yearTickBox(bool fresh)
{
    auto* box = new toolkit::CheckBox;
    if (fresh) {
        box->setActiveColor(material::kAmber500);
        box->setCheckColor(Qt::white);
    }
    return box;
}

} // namespace

BendaharaSppPaymentYearScreen::BendaharaSppPaymentYearScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_classes(toolkit::read<ClassProvider>())
    , m_reference(platform::Services::clock().now())
{
    setObjectName(QStringLiteral("bendaharaSppPaymentYearScreen"));
    m_year = BendaharaService::getCurrentAcademicYear(m_reference);

    m_frame = std::make_unique<ScreenFrame>(setUpScreenFrame(this, QStringLiteral("Pembayaran SPP per Tahun"), [this] {
        if (!m_baseLoaded)
            toolkit::fireAndForget(_loadBase());
        else if (!m_loading)
            toolkit::fireAndForget(_loadClassStudents());
    }));

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);

    auto* pickerCard = new toolkit::Card;
    auto* pickerBox = new QVBoxLayout(pickerCard);
    pickerBox->setContentsMargins(16, 12, 16, 12);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    pickerBox->addWidget(m_classPicker);
    column->addWidget(pickerCard);

    m_summaryBox = new toolkit::Card;
    m_summaryBox->setObjectName(QStringLiteral("yearSummary"));
    auto* summary = new QVBoxLayout(m_summaryBox);
    summary->setContentsMargins(16, 10, 16, 10);
    summary->addWidget(styledLabel(QStringLiteral("Tahun Ajaran %1/%2").arg(m_year).arg(m_year + 1),
                                   toolkit::TextStyle::TitleSmall, QStringLiteral("yearLabel")));
    m_semesterLabel = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("semesterCount"));
    m_fullYearLabel = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("fullYearCount"));
    m_arrearsLabel =
        styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("arrearsCount"), AppTheme::error());
    summary->addWidget(m_semesterLabel);
    summary->addWidget(m_fullYearLabel);
    summary->addWidget(m_arrearsLabel);
    column->addWidget(m_summaryBox);

    auto* contentHost = new QWidget;
    m_content = new QStackedLayout(contentHost);
    m_message = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("gridMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_message);

    m_gridPage = new QWidget;
    auto* gridBox = new QVBoxLayout(m_gridPage);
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
    auto* freshSample = m_freshSample = yearTickBox(true);
    freshSample->setChecked(true);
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
    gridBox->addSpacing(72);
    m_content->addWidget(m_gridPage);
    column->addWidget(contentHost, 1);
    m_frame->states->addWidget(page);

    m_saveButton = new toolkit::FloatingActionButton(toolkit::Icon("save"), QStringLiteral("Simpan"), true);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    setFloatingActionButton(m_saveButton);

    connect(m_classPicker, &toolkit::DropDown::currentIndexChanged, this, [this](int index) { chooseClass(index); });
    connect(semester, &QAbstractButton::clicked, this, [this] { bulkCheck(6); });
    connect(wholeYear, &QAbstractButton::clicked, this, [this] { bulkCheck(12); });
    connect(m_cardSave, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
    render();
}

BendaharaSppPaymentYearScreen::~BendaharaSppPaymentYearScreen() = default;

double BendaharaSppPaymentYearScreen::netFee(const StudentModel& student) const
{
    return std::round(netMonthlyFee(student, m_prices, m_scholarships));
}

const StudentModel* BendaharaSppPaymentYearScreen::studentOf(const QString& id) const
{
    for (const StudentModel& s : m_students)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool BendaharaSppPaymentYearScreen::isDue(int month) const
{
    return m_reference >= QDateTime(feeMonthDueDate(m_year, month), QTime(0, 0));
}

int BendaharaSppPaymentYearScreen::paidCount(const QString& studentId) const
{
    const Marks marks = m_ticked.value(studentId);
    return int(std::count(marks.cbegin() + 1, marks.cend(), true));
}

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

int BendaharaSppPaymentYearScreen::fullYearPaidCount() const
{
    return int(std::count_if(m_students.cbegin(), m_students.cend(),
                             [this](const StudentModel& s) { return paidCount(s.id) == 12; }));
}

int BendaharaSppPaymentYearScreen::semesterPaidCount() const
{
    return int(std::count_if(m_students.cbegin(), m_students.cend(),
                             [this](const StudentModel& s) { return paidCount(s.id) >= 6; }));
}

double BendaharaSppPaymentYearScreen::totalReceived() const
{
    double total = 0;
    for (const StudentModel& s : m_students)
        total += netFee(s) * paidCount(s.id);
    return total;
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> BendaharaSppPaymentYearScreen::_loadBase()
{
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    m_loading = true;
    render();
    try {
        FeeBase base = co_await loadFeeBase(*m_service, m_classes);
        if (!self)
            co_return;
        m_prices = std::move(base.prices);
        m_scholarships = std::move(base.scholarships);
        m_baseLoaded = true;
        // The class list in the provider's order.
        fillClassPicker(m_classPicker, m_classes.classes(), m_classId.value_or(QString()));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
    }
    m_loading = false;
    render();
}

QCoro::Task<> BendaharaSppPaymentYearScreen::_loadClassStudents()
{
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    const int ticket = m_loads.begin();
    if (!m_classId) {
        m_students.clear();
        render();
        co_return;
    }
    const QString classId = *m_classId;
    m_loading = true;
    m_students.clear();
    m_ticked.clear();
    m_locked.clear();
    m_storedPaid.clear();
    m_pending.clear();
    render();
    try {
        BendaharaService service = *m_service;
        auto studentsTask = service.getStudentsWithClass();
        auto paymentsTask = service.getPayments(m_year);
        const QList<StudentModel> all = co_await std::move(studentsTask);
        const QList<SppPaymentModel> payments = co_await std::move(paymentsTask);
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        QList<StudentModel> students;
        for (const StudentModel& s : all)
            if (s.classId == classId)
                students << s;
        std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
            return a.fullName.toLower() < b.fullName.toLower();
        });
        for (const StudentModel& s : students)
            m_ticked.insert(s.id, Marks{});
        for (const SppPaymentModel& p : payments) {
            if (!m_ticked.contains(p.studentId) || p.month < 1 || p.month > 12)
                continue;
            m_ticked[p.studentId][p.month] = p.paid;
            m_locked[p.studentId][p.month] = p.locked;
            if (p.paid)
                m_storedPaid[p.studentId][p.month] = true;
        }
        m_students = students;
    } catch (const std::exception& e) {
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + failureText(e));
    }
    m_loading = false;
    buildGrid();
    render();
}

void BendaharaSppPaymentYearScreen::onMasterDataChanged()
{
    // A reload would drop unsaved ticks.
    if (m_saving || m_loading || !m_pending.isEmpty())
        return;
    toolkit::fireAndForget(m_classId ? _loadClassStudents() : _loadBase());
}

// ---- Changes by the user ------------------------------------------------------------------

void BendaharaSppPaymentYearScreen::chooseClass(int index)
{
    const QVariant id = m_classPicker->comboBox()->itemData(index);
    if (!id.isValid())
        return;
    m_classId = id.toString();
    toolkit::fireAndForget(_loadClassStudents());
}

void BendaharaSppPaymentYearScreen::toggleMonth(const QString& studentId, int month, bool value)
{
    if (isLocked(studentId, month) || !m_ticked.contains(studentId))
        return;
    m_ticked[studentId][month] = value;
    const QString key = feeCellKey(studentId, month);
    if (!m_pending.contains(key))
        m_pending << key;
    updateGrid();
    render();
}

void BendaharaSppPaymentYearScreen::bulkCheck(int months)
{
    for (const StudentModel& s : m_students)
        for (int month = 1; month <= 12; ++month) {
            const bool target = month <= months;
            if (isLocked(s.id, month) || isTicked(s.id, month) == target)
                continue;
            m_ticked[s.id][month] = target;
            const QString key = feeCellKey(s.id, month);
            if (!m_pending.contains(key))
                m_pending << key;
        }
    updateGrid();
    render();
}

QCoro::Task<> BendaharaSppPaymentYearScreen::_save()
{
    if (m_saving)
        co_return;
    if (!toolkit::read<AuthProvider>().user()) {
        SnackBarHelper::error(this, QStringLiteral("Sesi tidak ditemukan, silakan login ulang."));
        co_return;
    }
    if (m_pending.isEmpty())
        co_return;
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    m_saving = true;
    render();
    const QList<QString> keys = m_pending;
    QSet<QString> regular, scholarship;
    double regularTotal = 0, scholarshipTotal = 0;
    for (const QString& key : keys) {
        const QString id = key.section(QLatin1Char('|'), 0, 0);
        const int month = key.section(QLatin1Char('|'), 1, 1).toInt();
        const StudentModel* s = studentOf(id);
        // A locked pending cell was stored by a save whose posting failed: it is posted again.
        if (!s || !isTicked(id, month))
            continue;
        if (m_scholarships.contains(id)) {
            scholarship.insert(id);
            scholarshipTotal += netFee(*s);
        } else {
            regular.insert(id);
            regularTotal += netFee(*s);
        }
    }
    int choice = kFeeSaveOnly;
    if (regularTotal > 0 || scholarshipTotal > 0)
        choice = co_await toolkit::showDialog(
            this, yearSaveDialog(int(regular.size()), int(scholarship.size()), regularTotal, scholarshipTotal));
    if (!self)
        co_return;
    if (choice == kFeeSaveCancelled)
        SnackBarHelper::info(this, QStringLiteral("Simpan dibatalkan, tidak ada data yang diubah"));
    else
        co_await persist(keys, choice == kFeeSaveAndPost);
    if (!self)
        co_return;
    m_saving = false;
    render();
    // Stored: the grid shows what the database holds now, payments of other users included.
    if (choice != kFeeSaveCancelled && m_pending.isEmpty())
        co_await _loadClassStudents();
}

QCoro::Task<> BendaharaSppPaymentYearScreen::syncMonth(int month, bool onlyIfExists)
{
    BendaharaService service = *m_service;
    co_await service.syncSppTransaction(m_year, *m_classId, month, onlyIfExists);
}

QCoro::Task<> BendaharaSppPaymentYearScreen::persist(QList<QString> keys, bool post)
{
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    m_loading = true;
    render();
    std::optional<QString> failure;
    try {
        // Every changed cell in one request: stored whole or not at all.
        QList<SppPaymentWrite> writes;
        QList<int> months;
        for (const QString& key : keys) {
            const QString id = key.section(QLatin1Char('|'), 0, 0);
            const int month = key.section(QLatin1Char('|'), 1, 1).toInt();
            const StudentModel* s = studentOf(id);
            if (!s)
                continue;
            const bool paid = isTicked(id, month);
            writes << SppPaymentWrite{id, month, paid ? netFee(*s) : 0.0, paid, paid};
            if (!months.contains(month))
                months << month;
        }
        BendaharaService service = *m_service;
        co_await service.upsertPayments(m_year, writes);
        if (!self)
            co_return;
        for (const SppPaymentWrite& w : writes) {
            m_locked[w.studentId][w.month] = w.paid;
            m_storedPaid[w.studentId][w.month] = w.paid;
        }
        // The changes stay pending until every posting is written too, so a failed posting is
        // posted again by the next save.
        if (post)
            for (int month : months) {
                co_await syncMonth(month, false);
                if (!self)
                    co_return;
            }
        m_pending.clear();
        SnackBarHelper::success(this, post ? QStringLiteral("SPP tersimpan & terekap ke Uang Masuk")
                                           : QString::number(writes.size()) + QStringLiteral(" data SPP tersimpan"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        failure = failureText(e);
    }
    m_loading = false;
    updateGrid();
    render();
    if (failure) {
        SnackBarHelper::error(this, QStringLiteral("Gagal menyimpan: ") + *failure);
        co_await showFeeSaveError(this, *failure);
    }
}

QCoro::Task<> BendaharaSppPaymentYearScreen::_reverseMonth(QString studentId, int month)
{
    if (!toolkit::read<AuthProvider>().user()) {
        SnackBarHelper::error(this, QStringLiteral("Sesi tidak ditemukan, silakan login ulang."));
        co_return;
    }
    const StudentModel* student = studentOf(studentId);
    if (!student || !m_classId)
        co_return;
    QPointer<BendaharaSppPaymentYearScreen> self(this);
    const QString line = student->fullName + QStringLiteral(" — ") + feeMonthShortName(month) + QStringLiteral(" (")
                         + formatMoney(netFee(*student), MoneyForm::DottedRounded) + QLatin1Char(')');
    const int answer = co_await toolkit::showDialog(this, yearReverseDialog(line));
    if (!self || answer != QDialog::Accepted)
        co_return;
    m_loading = true;
    render();
    try {
        BendaharaService service = *m_service;
        co_await service.upsertPayment(studentId, m_year, month, 0, false, false);
        if (!self)
            co_return;
        m_storedPaid[studentId][month] = false;
        m_locked[studentId][month] = false;
        // Only an existing posting is rebuilt, from the students stored as paid in the month.
        co_await syncMonth(month, true);
        if (!self)
            co_return;
        m_ticked[studentId][month] = false;
        m_pending.removeAll(feeCellKey(studentId, month));
        SnackBarHelper::success(this, QStringLiteral("Pembatalan SPP: transaksi diperbarui"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal membatalkan: ") + failureText(e));
    }
    m_loading = false;
    updateGrid();
    render();
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaSppPaymentYearScreen::buildGrid()
{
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
    for (int month = 1; month <= 12; ++month)
        header(feeMonthShortName(month), 1 + month);
    header(QStringLiteral("SPP/\nbln"), 14);
    header(QStringLiteral("Total\nBayar"), 15);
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
        Line lineWidgets{s.id, styledLabel(QString(), toolkit::TextStyle::LabelSmall, QStringLiteral("statusBadge")),
                         nullptr};
        nameColumn->addWidget(lineWidgets.badge);
        const double effective = BendaharaService::effectiveSpp(BendaharaService::classOf(s), m_prices);
        if (m_scholarships.contains(s.id) && netFee(s) < effective)
            nameColumn->addWidget(styledLabel(QStringLiteral("Beasiswa"), toolkit::TextStyle::LabelSmall,
                                              QStringLiteral("scholarshipBadge"), material::kBlue700));
        grid->addWidget(nameBox, row, 1);
        for (int month = 1; month <= 12; ++month) {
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
    m_zoom->setChild(table);
    updateGrid();
}

void BendaharaSppPaymentYearScreen::updateGrid()
{
    // Set again once shown: the theme's sheet puts its own colour back when a box is first shown.
    m_freshSample->setActiveColor(material::kAmber500);
    for (const Cell& cell : m_cells) {
        const bool ticked = isTicked(cell.studentId, cell.month);
        const bool locked = isLocked(cell.studentId, cell.month);
        const bool fresh = ticked && !locked && !m_storedPaid.value(cell.studentId)[cell.month];
        const QSignalBlocker blocker(cell.tick);
        cell.lock->setVisible(locked && ticked);
        cell.lock->setEnabled(!m_loading);
        cell.tick->setVisible(!(locked && ticked));
        cell.tick->setChecked(ticked);
        cell.tick->setEnabled(!locked);
        cell.tick->setProperty("fresh", fresh);
        cell.tick->setActiveColor(fresh ? material::kAmber500 : AppTheme::primary());
    }
    for (const Line& line : m_lines) {
        const int count = paidCount(line.studentId);
        line.badge->setVisible(count >= 6);
        line.badge->setText(count == 12 ? QStringLiteral("Lunas 1 Tahun") : QStringLiteral("Lunas 1 Semester"));
        line.badge->setStyleSheet(
            QStringLiteral("color: %1;").arg((count == 12 ? AppTheme::success() : material::kOrange700).name()));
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
    m_frame->refreshAction->setEnabled(!m_loading);
    const QString label =
        m_loading ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan (%1)").arg(m_pending.size());
    m_saveButton->setText(label);
    m_saveButton->setVisible(!m_pending.isEmpty());
    m_saveButton->setEnabled(!m_loading);
    m_cardSave->setText(label);
    m_cardSave->setEnabled(!m_pending.isEmpty() && !m_loading && !m_saving);
    for (const Cell& cell : m_cells)
        cell.lock->setEnabled(!m_loading);
    if (m_loading) {
        m_frame->states->setCurrentWidget(m_frame->loadingView);
        return;
    }
    m_frame->states->setCurrentIndex(1);
    m_summaryBox->setVisible(m_classId && !m_students.isEmpty());
    if (!m_classId) {
        m_message->setText(QStringLiteral("Pilih kelas untuk mulai pencatatan."));
        m_content->setCurrentWidget(m_message);
    } else if (m_students.isEmpty()) {
        m_message->setText(QStringLiteral("Belum ada siswa di kelas ini."));
        m_content->setCurrentWidget(m_message);
    } else {
        m_content->setCurrentWidget(m_gridPage);
    }
}
