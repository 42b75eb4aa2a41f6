#include "screens/bendahara/spp_payment_screen.h"

#include "screens/shared/widgets/fee_sheet_common.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "helpers/fee_calendar.h"
#include "helpers/format_helpers.h"
#include "helpers/snackbar_helper.h"
#include "providers/auth_provider.h"
#include "providers/class_provider.h"
#include "services/bendahara_service.h"
#include "services/realtime_service.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "platform/clock.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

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
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_classes(toolkit::read<ClassProvider>())
{
    setObjectName(QStringLiteral("bendaharaSppPaymentScreen"));
    const QDate today = platform::Services::clock().currentDate();
    m_year = academicStartYear(today);
    m_month = feeMonthOfCalendarMonth(today.month());

    m_frame = std::make_unique<ScreenFrame>(setUpScreenFrame(this, QStringLiteral("Pembayaran SPP"), [this] {
        if (!m_loading || !m_baseLoaded)
            toolkit::fireAndForget(m_baseLoaded ? _loadClass() : _baseLoad());
    }));

    // ---- Building ----
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(12);

    auto* picker = new toolkit::Card;
    picker->setObjectName(QStringLiteral("pickerCard"));
    auto* pickerBox = new QVBoxLayout(picker);
    pickerBox->setContentsMargins(16, 12, 16, 12);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    pickerBox->addWidget(m_classPicker);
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

    auto* contentHost = new QWidget;
    m_content = new QStackedLayout(contentHost);
    m_message = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("sheetMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_content->addWidget(m_message);

    m_sheet = new QWidget;
    auto* sheetBox = new QVBoxLayout(m_sheet);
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
    sheetBox->addWidget(summary);
    sheetBox->addSpacing(72);
    m_content->addWidget(m_sheet);
    column->addWidget(contentHost, 1);

    m_frame->states->addWidget(page);
    m_saveButton = new toolkit::FloatingActionButton(toolkit::Icon("save"), QStringLiteral("Simpan"), true);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    setFloatingActionButton(m_saveButton);

    connect(m_classPicker, &toolkit::DropDown::currentIndexChanged, this, [this](int index) { chooseClass(index); });
    connect(m_previous, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_goToMonth(m_month - 1)); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_goToMonth(m_month + 1)); });
    connect(m_allButton, &QAbstractButton::clicked, this, [this] { toggleAll(); });
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { toolkit::fireAndForget(_save()); });
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
    render();
}

BendaharaSppPaymentScreen::~BendaharaSppPaymentScreen() = default;

double BendaharaSppPaymentScreen::priceFor(const StudentModel& student) const
{
    return netMonthlyFee(student, m_prices, m_scholarships);
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> BendaharaSppPaymentScreen::_baseLoad()
{
    QPointer<BendaharaSppPaymentScreen> self(this);
    m_loading = true;
    m_students.clear();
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
    if (m_classId)
        co_await _loadClass();
}

QCoro::Task<> BendaharaSppPaymentScreen::_loadClass()
{
    QPointer<BendaharaSppPaymentScreen> self(this);
    const int ticket = m_loads.begin();
    if (!m_classId) {
        m_students.clear();
        render();
        co_return;
    }
    const QString classId = *m_classId;
    const int month = m_month;
    m_loading = true;
    m_students.clear();
    m_ticked.clear();
    m_locked.clear();
    render();
    try {
        BendaharaService service = *m_service;
        auto studentsTask = service.getStudentsWithClass();
        auto paymentsTask = service.getPayments(m_year);
        const QList<StudentModel> all = co_await std::move(studentsTask);
        const QList<SppPaymentModel> payments = co_await std::move(paymentsTask);
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        QHash<QString, const SppPaymentModel*> byKey;
        for (const SppPaymentModel& p : payments)
            byKey.insert(feeCellKey(p.studentId, p.month), &p);
        QList<StudentModel> students;
        for (const StudentModel& s : all)
            if (s.classId == classId)
                students << s;
        std::stable_sort(students.begin(), students.end(), [](const StudentModel& a, const StudentModel& b) {
            return a.fullName.toLower() < b.fullName.toLower();
        });
        for (const StudentModel& s : students) {
            const SppPaymentModel* p = byKey.value(feeCellKey(s.id, month));
            m_ticked.insert(s.id, p && p->paid);
            m_locked.insert(s.id, p && p->locked);
        }
        m_students = students;
        m_pending.clear();
    } catch (const std::exception& e) {
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
    }
    m_loading = false;
    buildRows();
    render();
}

void BendaharaSppPaymentScreen::onMasterDataChanged()
{
    // A reload would drop unsaved ticks.
    if (m_saving || !m_pending.isEmpty() || m_loading)
        return;
    toolkit::fireAndForget(m_classId ? _loadClass() : _baseLoad());
}

// ---- Changes by the user ------------------------------------------------------------------

void BendaharaSppPaymentScreen::chooseClass(int index)
{
    const QVariant id = m_classPicker->comboBox()->itemData(index);
    if (!id.isValid())
        return;
    m_classId = id.toString();
    toolkit::fireAndForget(_loadClass());
}

void BendaharaSppPaymentScreen::markPending(const QString& studentId)
{
    const QString key = feeCellKey(studentId, m_month);
    if (!m_pending.contains(key))
        m_pending << key;
}

void BendaharaSppPaymentScreen::toggle(const QString& studentId)
{
    if (m_loading)
        return;
    if (m_locked.value(studentId)) {
        updateRows();
        toolkit::fireAndForget(_cancelPayment(studentId));
        return;
    }
    m_ticked[studentId] = !m_ticked.value(studentId);
    markPending(studentId);
    updateRows();
    render();
}

void BendaharaSppPaymentScreen::toggleAll()
{
    const bool allTicked = std::all_of(m_students.cbegin(), m_students.cend(),
                                       [this](const StudentModel& s) { return m_ticked.value(s.id); });
    const bool target = !allTicked;
    for (const StudentModel& s : m_students) {
        if (m_locked.value(s.id) || m_ticked.value(s.id) == target)
            continue;
        m_ticked[s.id] = target;
        markPending(s.id);
    }
    updateRows();
    render();
}

QCoro::Task<> BendaharaSppPaymentScreen::_goToMonth(int month)
{
    if (month < 1 || month > 12 || m_saving)
        co_return;
    QPointer<BendaharaSppPaymentScreen> self(this);
    if (!m_pending.isEmpty()) {
        co_await _save(true);
        if (!self || !m_pending.isEmpty())
            co_return; // a failed silent save keeps the month and its ticks
    }
    m_month = month;
    render();
    co_await _loadClass();
}

QCoro::Task<> BendaharaSppPaymentScreen::_save(bool silent)
{
    const auto& user = toolkit::read<AuthProvider>().user();
    if (m_saving || !user || m_pending.isEmpty())
        co_return;
    QPointer<BendaharaSppPaymentScreen> self(this);
    m_saving = true;
    render();
    int newlyPaid = 0;
    double newTotal = 0;
    for (const QString& key : m_pending) {
        const QString id = key.section(QLatin1Char('|'), 0, 0);
        if (!m_ticked.value(id))
            continue;
        for (const StudentModel& s : m_students)
            if (s.id == id) {
                ++newlyPaid;
                newTotal += priceFor(s);
            }
    }
    int choice = kFeeSaveOnly;
    if (newlyPaid > 0 && !silent)
        choice = co_await toolkit::showDialog(this, feeSaveDialog(newlyPaid, newTotal));
    if (!self)
        co_return;
    if (choice == kFeeSaveOnly || choice == kFeeSaveAndPost)
        co_await persist(choice == kFeeSaveAndPost);
    if (!self)
        co_return;
    m_saving = false;
    render();
    // Stored: the sheet shows what the database holds now, payments of other users included.
    if (!silent && (choice == kFeeSaveOnly || choice == kFeeSaveAndPost) && m_pending.isEmpty())
        co_await _loadClass();
}

QCoro::Task<> BendaharaSppPaymentScreen::syncPosting(bool onlyIfExists)
{
    BendaharaService service = *m_service;
    co_await service.syncSppTransaction(m_year, *m_classId, m_month, onlyIfExists);
}

QCoro::Task<> BendaharaSppPaymentScreen::persist(bool post)
{
    QPointer<BendaharaSppPaymentScreen> self(this);
    m_loading = true;
    render();
    const int count = int(m_pending.size());
    try {
        // Every pending change in one request: stored whole or not at all.
        QList<SppPaymentWrite> writes;
        for (const QString& key : m_pending) {
            const QString id = key.section(QLatin1Char('|'), 0, 0);
            const int month = key.section(QLatin1Char('|'), 1, 1).toInt();
            const bool paid = m_ticked.value(id);
            double amount = 0;
            for (const StudentModel& s : m_students)
                if (s.id == id && paid)
                    amount = priceFor(s);
            writes << SppPaymentWrite{id, month, amount, paid, paid};
        }
        BendaharaService service = *m_service;
        co_await service.upsertPayments(m_year, writes);
        if (!self)
            co_return;
        for (const SppPaymentWrite& w : writes)
            m_locked[w.studentId] = w.paid;
        // The changes stay pending until the posting is written too, so a failed posting is
        // posted again by the next save.
        if (post) {
            co_await syncPosting(false);
            if (!self)
                co_return;
        }
        m_pending.clear();
        SnackBarHelper::success(this, QString::number(count)
                                          + (post ? QStringLiteral(" data tersimpan & terekap ke transaksi")
                                                  : QStringLiteral(" data SPP tersimpan")));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal menyimpan: ") + failureText(e));
    }
    m_loading = false;
    updateRows();
    render();
}

QCoro::Task<> BendaharaSppPaymentScreen::_cancelPayment(QString studentId)
{
    if (!toolkit::read<AuthProvider>().user() || !m_classId)
        co_return;
    QPointer<BendaharaSppPaymentScreen> self(this);
    QString name;
    for (const StudentModel& s : m_students)
        if (s.id == studentId)
            name = s.fullName;
    const bool confirmed = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Batalkan Pembayaran SPP?"),
               .message = name + QLatin1Char('\n') + feeMonthLabel(m_year, m_month)
                          + QStringLiteral("\n\nSPP yang dibatalkan akan langsung dikurangi dari catatan Uang Masuk."),
               .confirmText = QStringLiteral("Batalkan"),
               .destructive = true});
    if (!self || !confirmed)
        co_return;
    m_loading = true;
    render();
    try {
        BendaharaService service = *m_service;
        co_await service.upsertPayment(studentId, m_year, m_month, 0, false, false);
        if (!self)
            co_return;
        // Only a posting that exists is rebuilt, from the payments stored as paid.
        co_await syncPosting(true);
        if (!self)
            co_return;
        m_ticked[studentId] = false;
        m_locked[studentId] = false;
        m_pending.removeAll(feeCellKey(studentId, m_month));
        SnackBarHelper::success(this, QStringLiteral("Pembayaran dibatalkan"));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal: ") + failureText(e));
    }
    m_loading = false;
    updateRows();
    render();
}

// ---- Drawing ------------------------------------------------------------------------------

void BendaharaSppPaymentScreen::buildRows()
{
    for (const Row& row : m_rows)
        if (QWidget* host = row.tick ? row.tick->parentWidget() : nullptr)
            host->deleteLater();
    m_rows.clear();
    while (QLayoutItem* item = m_rowsBox->takeAt(0))
        delete item;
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
        auto* fee = styledLabel(formatMoney(priceFor(s), MoneyForm::DottedRounded), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("studentFee"));
        fee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fee->setMinimumWidth(96);
        row.tick = new toolkit::CheckBox;
        row.tick->setObjectName(QStringLiteral("paidTick"));
        row.tick->setMinimumWidth(48);
        const QString id = s.id;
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
        const bool locked = m_locked.value(row.studentId);
        const QSignalBlocker blocker(row.tick);
        row.tick->setChecked(m_ticked.value(row.studentId));
        row.lock->setVisible(locked);
        row.name->setStyleSheet(locked ? QStringLiteral("color: %1;").arg(AppTheme::primary().name()) : QString());
    }
    updateSummary();
}

void BendaharaSppPaymentScreen::updateSummary()
{
    int ticked = 0;
    double total = 0;
    for (const StudentModel& s : m_students)
        if (m_ticked.value(s.id)) {
            ++ticked;
            total += priceFor(s);
        }
    m_countLabel->setText(QStringLiteral("%1 dari %2 siswa").arg(ticked).arg(m_students.size()));
    m_totalLabel->setText(formatMoney(total, MoneyForm::DottedRounded));
    const bool allTicked = !m_students.isEmpty() && ticked == m_students.size();
    m_allButton->setText(allTicked ? QStringLiteral("Batal Semua") : QStringLiteral("Pilih Semua"));
    m_allButton->setMaterialIcon(allTicked ? toolkit::Icon("check_box_outline_blank") : toolkit::Icon("check_box"));
}

void BendaharaSppPaymentScreen::render()
{
    m_frame->refreshAction->setEnabled(!m_loading);
    m_monthLabel->setText(feeMonthShortName(m_month) + QStringLiteral(" (")
                          + QString::number(calendarYearForMonth(m_year, m_month)) + QLatin1Char(')'));
    m_previous->setEnabled(m_month > 1);
    m_next->setEnabled(m_month < 12);
    m_saveButton->setVisible(!m_pending.isEmpty());
    m_saveButton->setText(m_loading ? QStringLiteral("Menyimpan...")
                                    : QStringLiteral("Simpan (%1)").arg(m_pending.size()));
    m_saveButton->setEnabled(!m_loading && !m_saving);
    if (m_loading) {
        m_frame->states->setCurrentWidget(m_frame->loadingView);
        return;
    }
    m_frame->states->setCurrentIndex(1);
    if (!m_classId) {
        m_message->setText(QStringLiteral("Pilih kelas dan bulan untuk mulai pencatatan."));
        m_content->setCurrentWidget(m_message);
    } else if (m_students.isEmpty()) {
        m_message->setText(QStringLiteral("Belum ada siswa di kelas ini."));
        m_content->setCurrentWidget(m_message);
    } else {
        m_heading->setText(QStringLiteral("Daftar Siswa — ") + feeMonthShortName(m_month));
        m_content->setCurrentWidget(m_sheet);
        updateSummary();
    }
}
