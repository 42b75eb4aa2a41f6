#include "screens/bendahara/fee_sheet.h"

#include "helpers/failure_text.h"
#include "helpers/snackbar_helper.h"
#include "providers/class_provider.h"
#include "services/bendahara_service.h"
#include "services/realtime_service.h"
#include "widgets/screen_frame.h"
#include "widgets/styled_label.h"

#include "supabase/supabase_client.h"
#include "toolkit/dialogs.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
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
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// "<student id>|<month>": the key of one changed cell.
QString feeCellKey(const QString& studentId, int month)
{
    return studentId + QLatin1Char('|') + QString::number(month);
}

} // namespace

QDialog* feeSaveDialogFrame(QVBoxLayout*& column)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("sppSaveDialog"));
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(styledLabel(QStringLiteral("Simpan Pembayaran SPP?"), toolkit::TextStyle::TitleLarge,
                                  QStringLiteral("dialogTitle")));
    return dialog;
}

void addFeeSaveAnswers(QDialog* dialog, QVBoxLayout* column)
{
    auto* answers = new QHBoxLayout;
    answers->addStretch(1);
    const struct {
        const char* text;
        const char* name;
        toolkit::Button::Kind kind;
        int code;
    } buttons[] = {
        {"Batal", "cancelButton", toolkit::Button::Kind::Text, kFeeSaveCancelled},
        {"Simpan Saja", "saveOnlyButton", toolkit::Button::Kind::Outlined, kFeeSaveOnly},
        {"Simpan & Catat Kas", "saveAndPostButton", toolkit::Button::Kind::Filled, kFeeSaveAndPost},
    };
    for (const auto& b : buttons) {
        // "&&" shows the ampersand rather than making it a shortcut marker.
        auto* button =
            new toolkit::Button(b.kind, QString::fromUtf8(b.text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QString::fromLatin1(b.name));
        const int code = b.code;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
        answers->addWidget(button);
    }
    column->addLayout(answers);
}

QCoro::Task<> showFeeSaveError(QWidget* context, QString text)
{
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("feeSaveErrorDialog"));
    dialog->setMinimumWidth(340);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(
        styledLabel(QStringLiteral("Error Simpan SPP"), toolkit::TextStyle::TitleLarge, QStringLiteral("dialogTitle")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* message = styledLabel(text, toolkit::TextStyle::BodyMedium, QStringLiteral("dialogText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(message);
    scroll->viewport()->setAutoFillBackground(false);
    message->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    toolkit::addCloseAnswer(column, dialog);
    co_await toolkit::showDialog(context, dialog);
}

FeeSheet::FeeSheet(QWidget* parent, Texts texts)
    : toolkit::Scaffold(parent)
    , m_service(std::make_unique<BendaharaService>(supabase::SupabaseClient::instance()))
    , m_classes(toolkit::read<ClassProvider>())
    , m_texts(std::move(texts))
{
    m_frame = std::make_unique<ScreenFrame>(setUpScreenFrame(this, m_texts.title, [this] {
        if (!m_baseLoaded)
            toolkit::fireAndForget(loadBase());
        else if (!m_loading)
            toolkit::fireAndForget(loadClass());
    }));
    RealtimeService::current().addListener(this, [this] { onMasterDataChanged(); });
}

FeeSheet::~FeeSheet() = default;

bool FeeSheet::isFresh(const QString& studentId, int month) const
{
    return isTicked(studentId, month) && !isLocked(studentId, month) && !m_storedPaid.value(studentId)[month];
}

double FeeSheet::netMonthlyFee(const StudentModel& student) const
{
    const double fee = BendaharaService::effectiveSpp(BendaharaService::classOf(student), m_prices);
    const auto scholarship = m_scholarships.constFind(student.id);
    return fee
           - (scholarship == m_scholarships.cend() ? 0.0 : BendaharaService::scholarshipDiscount(*scholarship, fee));
}

const StudentModel* FeeSheet::studentOf(const QString& id) const
{
    for (const StudentModel& s : m_students)
        if (s.id == id)
            return &s;
    return nullptr;
}

QList<FeeSheet::Change> FeeSheet::changes() const
{
    QList<Change> list;
    for (const QString& key : m_pending) {
        const int month = key.section(QLatin1Char('|'), 1, 1).toInt();
        if (const StudentModel* s = studentOf(key.section(QLatin1Char('|'), 0, 0)))
            list << Change{s, month, isTicked(s->id, month)};
    }
    return list;
}

// ---- Building -----------------------------------------------------------------------------

toolkit::Card* FeeSheet::addClassCard(QVBoxLayout*& box)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("pickerCard"));
    box = new QVBoxLayout(card);
    box->setContentsMargins(16, 12, 16, 12);
    m_classPicker = new toolkit::DropDown(QStringLiteral("Kelas"));
    m_classPicker->setObjectName(QStringLiteral("classPicker"));
    box->addWidget(m_classPicker);
    connect(m_classPicker, &toolkit::DropDown::currentIndexChanged, this, [this](int index) { chooseClass(index); });
    return card;
}

QWidget* FeeSheet::addContent(QWidget* body)
{
    auto* host = new QWidget;
    m_content = new QStackedLayout(host);
    m_message = styledLabel(QString(), toolkit::TextStyle::BodyMedium, m_texts.messageName);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_content->addWidget(m_message);
    m_body = body;
    m_content->addWidget(body);
    return host;
}

toolkit::FloatingActionButton* FeeSheet::addSaveButton()
{
    m_saveButton = new toolkit::FloatingActionButton(toolkit::Icon("save"), QStringLiteral("Simpan"), true);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    setFloatingActionButton(m_saveButton);
    return m_saveButton;
}

QString FeeSheet::saveText() const
{
    return m_loading ? QStringLiteral("Menyimpan...") : QStringLiteral("Simpan (%1)").arg(m_pending.size());
}

bool FeeSheet::showState()
{
    m_frame->refreshAction->setEnabled(!m_loading);
    m_saveButton->setVisible(!m_pending.isEmpty());
    m_saveButton->setText(saveText());
    if (m_loading) {
        m_frame->states->setCurrentWidget(m_frame->loadingView);
        return false;
    }
    m_frame->states->setCurrentIndex(1);
    if (!m_classId || m_students.isEmpty()) {
        m_message->setText(!m_classId ? m_texts.noClass : QStringLiteral("Belum ada siswa di kelas ini."));
        m_content->setCurrentWidget(m_message);
        return false;
    }
    m_content->setCurrentWidget(m_body);
    return true;
}

// ---- Loading ------------------------------------------------------------------------------

QCoro::Task<> FeeSheet::loadBase()
{
    QPointer<FeeSheet> self(this);
    m_loading = true;
    m_students.clear();
    render();
    try {
        if (!m_classes.hasData()) {
            co_await m_classes.loadClasses();
            if (!self)
                co_return;
        }
        BendaharaService service = *m_service;
        auto prices = service.getSppSettingsMap();
        auto scholarships = service.getScholarshipMapByStudent();
        QMap<int, double> priceMap = co_await std::move(prices);
        QHash<QString, SppScholarshipModel> scholarshipMap = co_await std::move(scholarships);
        if (!self)
            co_return;
        m_prices = std::move(priceMap);
        m_scholarships = std::move(scholarshipMap);
        m_baseLoaded = true;
        // The class list in the provider's order, keeping the chosen class.
        const QSignalBlocker blocker(m_classPicker);
        m_classPicker->clear();
        m_classPicker->comboBox()->setPlaceholderText(QStringLiteral("Pilih kelas"));
        for (const ClassModel& c : m_classes.classes())
            m_classPicker->addItem(c.name, c.id);
        m_classPicker->setCurrentIndex(m_classId ? m_classPicker->findData(*m_classId) : -1);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat: ") + failureText(e));
    }
    m_loading = false;
    render();
    if (m_classId)
        co_await loadClass();
}

QCoro::Task<> FeeSheet::loadClass()
{
    QPointer<FeeSheet> self(this);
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
    if (m_dropPendingOnLoad)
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
            m_storedPaid[p.studentId][p.month] = p.paid;
        }
        m_students = students;
        m_pending.clear();
    } catch (const std::exception& e) {
        if (!self || !m_loads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, m_texts.loadFailure + failureText(e));
    }
    m_loading = false;
    buildRows();
    render();
}

void FeeSheet::onMasterDataChanged()
{
    // A reload would drop unsaved ticks.
    if (m_saving || m_loading || !m_pending.isEmpty())
        return;
    toolkit::fireAndForget(m_classId ? loadClass() : loadBase());
}

// ---- Changes by the user ------------------------------------------------------------------

void FeeSheet::chooseClass(int index)
{
    const QVariant id = m_classPicker->comboBox()->itemData(index);
    if (!id.isValid())
        return;
    m_classId = id.toString();
    toolkit::fireAndForget(loadClass());
}

void FeeSheet::markPending(const QString& studentId, int month)
{
    const QString key = feeCellKey(studentId, month);
    if (!m_pending.contains(key))
        m_pending << key;
}

void FeeSheet::setTicked(const QString& studentId, int month, bool value)
{
    m_ticked[studentId][month] = value;
    markPending(studentId, month);
}

QCoro::Task<> FeeSheet::save(std::function<QDialog*()> ask, bool reload, QString cancelledText)
{
    if (m_saving || m_pending.isEmpty())
        co_return;
    QPointer<FeeSheet> self(this);
    m_saving = true;
    render();
    int choice = kFeeSaveOnly;
    if (QDialog* dialog = ask())
        choice = co_await toolkit::showDialog(this, dialog);
    if (!self)
        co_return;
    if (choice == kFeeSaveCancelled && !cancelledText.isEmpty())
        SnackBarHelper::info(this, cancelledText);
    if (choice != kFeeSaveCancelled)
        co_await persist(choice == kFeeSaveAndPost);
    if (!self)
        co_return;
    m_saving = false;
    render();
    // Stored: the sheet shows what the database holds now, payments of other users included.
    if (reload && choice != kFeeSaveCancelled && m_pending.isEmpty())
        co_await loadClass();
}

QCoro::Task<> FeeSheet::syncMonth(int month, bool onlyIfExists)
{
    BendaharaService service = *m_service;
    co_await service.syncSppTransaction(m_year, *m_classId, month, onlyIfExists);
}

QCoro::Task<> FeeSheet::persist(bool post)
{
    QPointer<FeeSheet> self(this);
    m_loading = true;
    render();
    std::optional<QString> failure;
    try {
        // Every pending change in one request: stored whole or not at all.
        QList<SppPaymentWrite> writes;
        QList<int> months;
        for (const Change& c : changes()) {
            writes << SppPaymentWrite{c.student->id, c.month, c.paid ? feeOf(*c.student) : 0.0, c.paid, c.paid};
            if (!months.contains(c.month))
                months << c.month;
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
        SnackBarHelper::success(this, savedText(int(writes.size()), post));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        failure = failureText(e);
    }
    m_loading = false;
    updateRows();
    render();
    if (failure) {
        SnackBarHelper::error(this, QStringLiteral("Gagal menyimpan: ") + *failure);
        if (m_failureDialog)
            co_await showFeeSaveError(this, *failure);
    }
}

QCoro::Task<> FeeSheet::cancelStored(QString studentId, int month)
{
    QPointer<FeeSheet> self(this);
    m_loading = true;
    render();
    try {
        BendaharaService service = *m_service;
        co_await service.upsertPayment(studentId, m_year, month, 0, false, false);
        if (!self)
            co_return;
        // Only a posting that exists is rebuilt, from the payments stored as paid.
        co_await syncMonth(month, true);
        if (!self)
            co_return;
        m_ticked[studentId][month] = false;
        m_locked[studentId][month] = false;
        m_storedPaid[studentId][month] = false;
        m_pending.removeAll(feeCellKey(studentId, month));
        SnackBarHelper::success(this, m_texts.cancelledText);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SnackBarHelper::error(this, m_texts.failedPrefix + failureText(e));
    }
    m_loading = false;
    updateRows();
    render();
}
