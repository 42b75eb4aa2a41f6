#include "screens/admin/student_transfer_screen.h"

#include "config/theme.h"
#include "helpers/snackbar_helper.h"
#include "models/class_model.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "services/admin_service.h"
#include "widgets/app_drawer.h"
#include "widgets/initial_avatar.h"
#include "widgets/loading_widget.h"
#include "widgets/search_field.h"

#include "helpers/format_helpers.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_box.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/divider.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/tab_bar.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum ListState { ListLoading, ListEmpty, ListShown };

QScrollArea* transferScrollArea(QWidget* content, const char* name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QWidget* transferMessageView(toolkit::Icon icon, const QString& text, const char* name)
{
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* picture = new QLabel;
    picture->setPixmap(toolkit::iconPixmap(icon, material::kGrey400, 64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(label);
    layout->addWidget(label);
    layout->addStretch(1);
    return view;
}

// A tinted box with an icon and a text, for the notes under the fields and in the question.
QWidget* noteBox(toolkit::Icon icon, const QString& text, const QColor& color, int pixelSize, const char* name)
{
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_StyledBackground, true);
    QPalette palette = box->palette();
    QColor tint = color;
    tint.setAlpha(0x1A);
    palette.setColor(QPalette::Window, tint);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* picture = new QLabel;
    picture->setPixmap(toolkit::iconPixmap(icon, color, 20));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("noteText"));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    row->addWidget(label, 1);
    return box;
}

void clearTransferLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// The question before a transfer: a large swap icon, the count and the target, and the note that
// the student's records follow.
class TransferQuestion : public QDialog {
public:
    TransferQuestion(qsizetype count, const QString& className)
    {
        setObjectName(QStringLiteral("transferQuestion"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(14);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("swap_horiz"), AppTheme::primary(), 56));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
        auto* title = new QLabel(QStringLiteral("Konfirmasi Pindah Kelas"));
        title->setObjectName(QStringLiteral("dialogTitle"));
        title->setAlignment(Qt::AlignCenter);
        QFont titleFont = title->font();
        titleFont.setPixelSize(20);
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        layout->addWidget(title);
        auto* message = new QLabel(QString::number(count) + QStringLiteral(" siswa akan dipindahkan ke ") + className);
        message->setObjectName(QStringLiteral("dialogMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        QFont messageFont = message->font();
        messageFont.setWeight(QFont::DemiBold);
        message->setFont(messageFont);
        layout->addWidget(message);
        layout->addWidget(noteBox(toolkit::Icon("check_circle"),
                                  QStringLiteral("Hafalan, sholat & absensi mengikuti siswa"), material::kGreen800, 13,
                                  "followsBox"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new toolkit::TextButton(QStringLiteral("Batal"));
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
        auto* accept = new toolkit::FilledButton(QStringLiteral("Pindahkan"));
        accept->setObjectName(QStringLiteral("confirmButton"));
        connect(accept, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(accept);
        layout->addLayout(buttons);
        setMinimumWidth(360);
    }
};

// The student's name of a history row, in title case as student names are shown.
std::optional<QString> shownName(const StudentTransferModel& t)
{
    if (!t.studentName)
        return std::nullopt;
    return StudentModel::toTitleCase(*t.studentName);
}

// One history entry: the student, the two classes, the reason, when and by whom, and the undo.
QWidget* historyTile(const StudentTransferModel& t, std::function<void()> onUndo)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("historyTile"));
    tile->setProperty("transferId", t.id);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new InitialAvatar(t.studentName.value_or(QString()), 40), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(orDash(shownName(t)));
    name->setObjectName(QStringLiteral("historyName"));
    toolkit::setTextStyle(name, toolkit::TextStyle::TitleSmall);
    texts->addWidget(name);
    auto* classes = new QLabel(orDash(t.fromClassName) + QStringLiteral(" → ") + orDash(t.toClassName));
    classes->setObjectName(QStringLiteral("historyClasses"));
    texts->addWidget(classes);
    if (t.reason && !t.reason->isEmpty()) {
        auto* reason = new QLabel;
        reason->setObjectName(QStringLiteral("historyReason"));
        const QString text = QStringLiteral("Alasan: ") + *t.reason;
        reason->setToolTip(text);
        reason->setText(QFontMetrics(reason->font()).elidedText(text, Qt::ElideRight, 260));
        toolkit::setSecondaryText(reason);
        texts->addWidget(reason);
    }
    // Stored in UTC; the reader's own clock is what the time means to them.
    static const QLocale indonesian(QLocale::Indonesian, QLocale::Indonesia);
    QString when = t.createdAt ? indonesian.toString(t.createdAt->toLocalTime(), QStringLiteral("dd MMM yyyy, HH:mm"))
                               : QStringLiteral("-");
    if (t.transferredByName && !t.transferredByName->isEmpty())
        when += QStringLiteral(" • ") + *t.transferredByName;
    auto* time = new QLabel(when);
    time->setObjectName(QStringLiteral("historyTime"));
    QFont small = time->font();
    small.setPixelSize(11);
    time->setFont(small);
    toolkit::setSecondaryText(time);
    texts->addWidget(time);
    row->addLayout(texts, 1);
    auto* undo = new toolkit::IconButton(toolkit::Icon("undo"), QStringLiteral("Batalkan"));
    undo->setObjectName(QStringLiteral("undoButton"));
    QObject::connect(undo, &QToolButton::clicked, tile, std::move(onUndo));
    row->addWidget(undo);
    return tile;
}

} // namespace

StudentTransferScreen::StudentTransferScreen(std::optional<QString> studentId, std::optional<QString> classId,
                                             QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_studentId(std::move(studentId))
    , m_classId(std::move(classId))
    , m_classes(toolkit::read<ClassProvider>())
    , m_students(toolkit::read<StudentProvider>())
    , m_service(std::make_unique<AdminService>())
{
    setObjectName(QStringLiteral("studentTransferScreen"));
    auto* bar = new toolkit::AppBar(QStringLiteral("Pindah Kelas"));
    m_tabs = new toolkit::TabBar;
    m_tabs->setObjectName(QStringLiteral("transferTabs"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("swap_horiz"), Qt::white), QStringLiteral("Pindah Kelas"));
    m_tabs->addTab(toolkit::iconIcon(toolkit::Icon("history"), Qt::white), QStringLiteral("Riwayat"));
    bar->setBottom(m_tabs);
    setAppBar(bar);
    setDrawer(new AppDrawer);

    auto* pages = new QStackedWidget;
    m_tabs->bindTo(pages);
    setBody(pages);

    // ---- Tab "Pindah Kelas" ----
    auto* transferPage = new QWidget;
    auto* column = new QVBoxLayout(transferPage);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_target = new toolkit::DropDown(QStringLiteral("Kelas Tujuan"));
    m_target->setObjectName(QStringLiteral("targetClassField"));
    m_target->setPrefixIcon(toolkit::Icon("school"));
    connect(m_target, &toolkit::DropDown::currentIndexChanged, this, [this](int index) {
        const QVariant id = m_target->comboBox()->itemData(index);
        m_targetClassId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
        rebuildSelection();
    });
    column->addWidget(m_target);
    m_reason = new toolkit::TextField(QStringLiteral("Alasan (opsional)"));
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setPrefixIcon(toolkit::Icon("note"));
    column->addWidget(m_reason);
    column->addWidget(noteBox(toolkit::Icon("info"),
                              QStringLiteral("Hafalan, sholat & absensi akan otomatis mengikuti siswa ke kelas baru."),
                              material::kBlue700, 13, "infoBox"));
    m_search = new SearchField(QStringLiteral("Cari nama atau NIS/NISN..."), QStringLiteral("Hapus pencarian"));
    m_search->setObjectName(QStringLiteral("studentSearch"));
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) { _filterStudents(text); });
    column->addWidget(m_search);

    m_selectionBar = new QWidget;
    m_selectionBar->setObjectName(QStringLiteral("selectionBar"));
    auto* selectionRow = new QHBoxLayout(m_selectionBar);
    selectionRow->setContentsMargins(4, 0, 0, 0);
    auto* check = new QLabel;
    check->setPixmap(toolkit::iconPixmap(toolkit::Icon("check_circle"), AppTheme::primary(), 20));
    selectionRow->addWidget(check);
    m_selectionCount = new QLabel;
    m_selectionCount->setObjectName(QStringLiteral("selectionCount"));
    toolkit::setTextStyle(m_selectionCount, toolkit::TextStyle::TitleSmall);
    selectionRow->addWidget(m_selectionCount, 1);
    auto* clear = new toolkit::TextButton(QStringLiteral("Hapus Pilihan"));
    clear->setObjectName(QStringLiteral("clearSelectionButton"));
    connect(clear, &QPushButton::clicked, this, [this] {
        m_selected.clear();
        rebuildStudents();
        rebuildSelection();
    });
    selectionRow->addWidget(clear);
    column->addWidget(m_selectionBar);

    m_studentStates = new QStackedWidget;
    m_studentStates->setObjectName(QStringLiteral("studentStates"));
    m_studentStates->addWidget(new LoadingWidget);
    m_studentStates->addWidget(
        transferMessageView(toolkit::Icon("person_off"), QStringLiteral("Tidak ada siswa ditemukan"), "noStudents"));
    auto* listContent = new QWidget;
    m_studentColumn = new QVBoxLayout(listContent);
    m_studentColumn->setContentsMargins(0, 0, 0, 0);
    m_studentColumn->setSpacing(0);
    m_studentStates->addWidget(transferScrollArea(listContent, "studentList"));
    column->addWidget(m_studentStates, 1);

    auto* buttonRow = new QHBoxLayout;
    m_transferButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("swap_horiz"), QString());
    m_transferButton->setObjectName(QStringLiteral("transferButton"));
    m_transferButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_transferButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(_executeTransfer()); });
    m_transferProgress = new toolkit::CircularProgress;
    m_transferProgress->setObjectName(QStringLiteral("transferProgress"));
    m_transferProgress->setDiameter(18);
    m_transferProgress->setStrokeWidth(2);
    m_transferProgress->hide();
    buttonRow->addWidget(m_transferProgress);
    buttonRow->addWidget(m_transferButton, 1);
    column->addLayout(buttonRow);
    pages->addWidget(transferPage);

    // ---- Tab "Riwayat" ----
    auto* historyPage = new QWidget;
    auto* historyColumn = new QVBoxLayout(historyPage);
    historyColumn->setContentsMargins(0, 12, 0, 0);
    historyColumn->setSpacing(8);
    m_historySearchField = new SearchField(QStringLiteral("Cari nama siswa atau kelas..."));
    m_historySearchField->setObjectName(QStringLiteral("historySearch"));
    connect(m_historySearchField, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        m_historySearch = text;
        rebuildHistory();
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_historySearchField);
    historyColumn->addLayout(searchRow);
    m_historyStates = new QStackedWidget;
    m_historyStates->setObjectName(QStringLiteral("historyStates"));
    m_historyStates->addWidget(new LoadingWidget);
    m_historyStates->addWidget(
        transferMessageView(toolkit::Icon("history"), QStringLiteral("Belum ada riwayat pindah kelas"), "noHistory"));
    auto* historyContent = new QWidget;
    m_historyColumn = new QVBoxLayout(historyContent);
    m_historyColumn->setContentsMargins(0, 0, 0, 0);
    m_historyColumn->setSpacing(0);
    m_historyScroll = transferScrollArea(historyContent, "historyList");
    connect(m_historyScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadNextPage(); });
    m_historyStates->addWidget(m_historyScroll);
    historyColumn->addWidget(m_historyStates, 1);
    pages->addWidget(historyPage);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { _onTabChanged(index); });
    // The pull-down refresh of the history, as the keyboard gives it.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_tabs->currentIndex() == 1)
            toolkit::fireAndForget(_loadHistory());
    });

    toolkit::watch<ClassProvider>(this, [this] { rebuildTargets(); });
    rebuildTargets();
    rebuildStudents();
    rebuildSelection();
    rebuildHistory();

    toolkit::afterFirstFrame(this, [this] {
        toolkit::fireAndForget(m_classes.loadClasses());
        toolkit::fireAndForget(_loadAllStudents());
        toolkit::fireAndForget(_loadHistory());
    });
}

StudentTransferScreen::~StudentTransferScreen() = default;

void StudentTransferScreen::rebuildTargets()
{
    const QSignalBlocker block(m_target);
    m_target->clear();
    int current = -1;
    for (const ClassModel& c : m_classes.classes()) {
        if (m_classId && c.id == *m_classId)
            continue;
        m_target->addItem(c.name + QStringLiteral(" (") + c.code + QStringLiteral(")"), c.id);
        if (m_targetClassId && c.id == *m_targetClassId)
            current = m_target->count() - 1;
    }
    if (current < 0)
        m_targetClassId.reset();
    m_target->setCurrentIndex(current);
    rebuildSelection();
}

QCoro::Task<> StudentTransferScreen::_loadAllStudents()
{
    QPointer<StudentTransferScreen> self(this);
    const int ticket = m_studentLoads.begin();
    m_loadingStudents = true;
    rebuildStudents();
    try {
        QList<StudentModel> loaded =
            m_classId ? co_await m_service->getStudentsByClass(*m_classId) : co_await m_service->getStudents();
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        m_allStudents = loaded;
        m_shownStudents = loaded;
        if (m_studentId && !m_selected.contains(*m_studentId))
            m_selected << *m_studentId;
    } catch (const std::exception& e) {
        if (!self || !m_studentLoads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat siswa: ") + QString::fromUtf8(e.what()));
    }
    m_loadingStudents = false;
    rebuildStudents();
    rebuildSelection();
}

void StudentTransferScreen::_filterStudents(const QString& text)
{
    const QString query = text.toLower();
    m_shownStudents.clear();
    for (const StudentModel& s : m_allStudents)
        if (s.fullName.toLower().contains(query) || s.identifier().toLower().contains(query))
            m_shownStudents << s;
    rebuildStudents();
}

void StudentTransferScreen::rebuildStudents()
{
    if (m_loadingStudents) {
        m_studentStates->setCurrentIndex(ListLoading);
        return;
    }
    if (m_shownStudents.isEmpty()) {
        m_studentStates->setCurrentIndex(ListEmpty);
        return;
    }
    clearTransferLayout(m_studentColumn);
    for (const StudentModel& s : m_shownStudents) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("studentRow"));
        row->setProperty("studentId", s.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 6, 4, 6);
        layout->setSpacing(12);
        auto* box = new toolkit::CheckBox;
        box->setObjectName(QStringLiteral("studentCheck"));
        box->setCheckable(true);
        box->setChecked(m_selected.contains(s.id));
        const QString id = s.id;
        connect(box, &QAbstractButton::toggled, this, [this, id](bool on) {
            if (on && !m_selected.contains(id))
                m_selected << id;
            else if (!on)
                m_selected.removeAll(id);
            rebuildSelection();
        });
        layout->addWidget(box);
        layout->addWidget(new InitialAvatar(s.fullName, 36));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(s.fullName);
        name->setObjectName(QStringLiteral("studentName"));
        toolkit::setTextStyle(name, toolkit::TextStyle::TitleSmall);
        texts->addWidget(name);
        QString detail = QStringLiteral("NISN: ") + s.identifier();
        if (s.className && !s.className->isEmpty())
            detail += QStringLiteral(" • ") + *s.className;
        auto* subtitle = new QLabel(detail);
        subtitle->setObjectName(QStringLiteral("studentDetail"));
        toolkit::setSecondaryText(subtitle);
        toolkit::setTextStyle(subtitle, toolkit::TextStyle::BodySmall);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        m_studentColumn->addWidget(row);
    }
    m_studentColumn->addStretch(1);
    m_studentStates->setCurrentIndex(ListShown);
}

void StudentTransferScreen::rebuildSelection()
{
    const qsizetype n = m_selected.size();
    m_selectionBar->setVisible(n > 0);
    m_selectionCount->setText(QString::number(n) + QStringLiteral(" siswa dipilih"));
    m_transferButton->setVisible(n > 0 && m_targetClassId.has_value());
    m_transferButton->setEnabled(!m_transferring);
    m_transferProgress->setVisible(m_transferring && m_transferButton->isVisible());
    m_transferButton->setMaterialIcon(m_transferring ? toolkit::Icon() : toolkit::Icon("swap_horiz"));
    m_transferButton->setText(m_transferring ? QStringLiteral("Memindahkan...")
                                             : QStringLiteral("Pindahkan %1 Siswa").arg(n));
}

QCoro::Task<> StudentTransferScreen::_executeTransfer()
{
    if (m_selected.isEmpty() || !m_targetClassId || m_transferring)
        co_return;
    QPointer<StudentTransferScreen> self(this);
    const QString targetId = *m_targetClassId;
    QString targetName;
    for (const ClassModel& c : m_classes.classes())
        if (c.id == targetId)
            targetName = c.name;
    const QStringList selected = m_selected;
    const int answer = co_await toolkit::showDialog(this, new TransferQuestion(selected.size(), targetName));
    if (answer != QDialog::Accepted || !self)
        co_return;
    m_transferring = true;
    rebuildSelection();

    // The reason trimmed; an empty one records none.
    const QString reason = m_reason->text().trimmed();
    StudentProvider& students = m_students;
    bool ok = false;
    if (selected.size() == 1) {
        // The class left is the student's loaded class; a selected student that the list no
        // longer holds is moved from wherever the backend has him.
        std::optional<QString> fromClass;
        for (const StudentModel& s : m_allStudents)
            if (s.id == selected.first())
                fromClass = s.classId;
        ok = co_await students.transferStudent(selected.first(), fromClass, targetId, reason);
    } else {
        ok = co_await students.bulkTransferStudents(reason, selected, targetId);
    }
    if (!self)
        co_return;
    m_transferring = false;
    rebuildSelection();
    if (!ok) {
        SnackBarHelper::error(this, students.error().value_or(QStringLiteral("Gagal memindahkan siswa")));
        co_return;
    }
    SnackBarHelper::success(this, QString::number(selected.size()) + QStringLiteral(" siswa berhasil dipindahkan"));
    m_selected.clear();
    m_targetClassId.reset();
    m_target->setCurrentIndex(-1);
    m_reason->setText(QString());
    rebuildSelection();
    toolkit::fireAndForget(_loadAllStudents());
    toolkit::fireAndForget(_loadHistory());
}

QCoro::Task<> StudentTransferScreen::_loadHistory(bool append)
{
    QPointer<StudentTransferScreen> self(this);
    const int ticket = m_historyLoads.begin();
    m_loadingHistory = true;
    rebuildHistory();
    const int offset = append ? int(m_history.size()) : 0;
    try {
        QList<StudentTransferModel> page = co_await m_service->getTransferHistory(offset);
        if (!self || !m_historyLoads.isCurrent(ticket))
            co_return;
        m_moreHistory = page.size() == kHistoryPageSize;
        if (append)
            m_history += page;
        else
            m_history = std::move(page);
    } catch (const std::exception& e) {
        if (!self || !m_historyLoads.isCurrent(ticket))
            co_return;
        SnackBarHelper::error(this, QStringLiteral("Gagal memuat riwayat: ") + QString::fromUtf8(e.what()));
    }
    m_loadingHistory = false;
    rebuildHistory();
}

void StudentTransferScreen::_onTabChanged(int index)
{
    if (index == 1 && m_history.isEmpty() && !m_loadingHistory)
        toolkit::fireAndForget(_loadHistory());
}

void StudentTransferScreen::rebuildHistory()
{
    if (m_loadingHistory && m_history.isEmpty()) {
        m_historyStates->setCurrentIndex(ListLoading);
        return;
    }
    const QString query = m_historySearch.toLower();
    QList<StudentTransferModel> shown;
    for (const StudentTransferModel& t : m_history) {
        if (query.isEmpty() || t.studentName.value_or(QString()).toLower().contains(query)
            || t.fromClassName.value_or(QString()).toLower().contains(query)
            || t.toClassName.value_or(QString()).toLower().contains(query))
            shown << t;
    }
    if (shown.isEmpty()) {
        m_moreEntry = nullptr;
        clearTransferLayout(m_historyColumn);
        m_historyStates->setCurrentIndex(ListEmpty);
        return;
    }
    const int scrolled = m_historyScroll->verticalScrollBar()->value();
    clearTransferLayout(m_historyColumn);
    m_moreEntry = nullptr;
    bool first = true;
    for (const StudentTransferModel& t : shown) {
        if (!first)
            m_historyColumn->addWidget(new toolkit::Divider);
        first = false;
        QPointer<StudentTransferScreen> self(this);
        m_historyColumn->addWidget(historyTile(t, [self, t] {
            if (self)
                toolkit::fireAndForget(self->_undoTransfer(t));
        }));
    }
    if (m_moreHistory) {
        m_moreEntry = new QWidget;
        m_moreEntry->setObjectName(QStringLiteral("moreHistory"));
        auto* layout = new QHBoxLayout(m_moreEntry);
        layout->setContentsMargins(0, 12, 0, 12);
        auto* progress = new toolkit::CircularProgress;
        progress->setDiameter(24);
        layout->addWidget(progress, 0, Qt::AlignCenter);
        m_historyColumn->addWidget(m_moreEntry);
    }
    m_historyColumn->addStretch(1);
    m_historyStates->setCurrentIndex(ListShown);
    m_historyScroll->widget()->adjustSize();
    m_historyScroll->verticalScrollBar()->setValue(scrolled);
    // The progress entry asks for the next page once it is in view.
    QTimer::singleShot(0, this, [this] { maybeLoadNextPage(); });
}

void StudentTransferScreen::maybeLoadNextPage()
{
    if (!m_moreEntry || m_loadingHistory || !m_moreHistory || !m_historyScroll->isVisible())
        return;
    const QRect entry(m_moreEntry->mapTo(m_historyScroll->viewport(), QPoint(0, 0)), m_moreEntry->size());
    if (entry.intersects(m_historyScroll->viewport()->rect()))
        toolkit::fireAndForget(_loadHistory(true));
}

QCoro::Task<> StudentTransferScreen::_undoTransfer(StudentTransferModel transfer)
{
    QPointer<StudentTransferScreen> self(this);
    const QString name = shownName(transfer).value_or(QString());
    const QString from = transfer.fromClassName && !transfer.fromClassName->isEmpty() ? *transfer.fromClassName
                                                                                      : QStringLiteral("kelas asal");
    const bool yes = co_await toolkit::confirm(
        this, {.title = QStringLiteral("Batalkan Perpindahan"),
               .message = QStringLiteral("Kembalikan ") + name + QStringLiteral(" ke ") + from + QStringLiteral("?"),
               .cancelText = QStringLiteral("Tidak"),
               .confirmText = QStringLiteral("Ya, Kembalikan"),
               .icon = toolkit::Icon("undo")});
    if (!yes || !self)
        co_return;
    StudentProvider& students = m_students;
    const bool ok = co_await students.undoTransfer(transfer.studentId, transfer.fromClassId,
                                                   transfer.toClassId.value_or(QString()));
    if (!self)
        co_return;
    if (!ok) {
        SnackBarHelper::error(this, students.error().value_or(QStringLiteral("Gagal membatalkan perpindahan")));
        co_return;
    }
    SnackBarHelper::success(this, name + QStringLiteral(" berhasil dikembalikan"));
    toolkit::fireAndForget(_loadHistory());
    toolkit::fireAndForget(_loadAllStudents());
}
