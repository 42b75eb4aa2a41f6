#include "screens/admin/student_management_screen.h"

#include "config/routes.h"
#include "config/theme.h"
#include "helpers/snackbar_helper.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "screens/admin/excel_student_screen.h"
#include "screens/admin/student_bulk_update_dialog.h"
#include "screens/admin/student_form.h"
#include "services/admin_service.h"
#include "services/excel_service.h"
#include "services/realtime_service.h"
#include "widgets/app_drawer.h"
#include "widgets/initial_avatar.h"
#include "widgets/loading_widget.h"
#include "widgets/search_field.h"

#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/first_frame.h"
#include "toolkit/navigator.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/app_bar.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// A header action: a 20-point icon on a lightly tinted rounded square of the button's colour.
class TintedIconButton : public QToolButton {
public:
    TintedIconButton(toolkit::Icon icon, const QColor& color, const QString& toolTip, QWidget* parent = nullptr)
        : QToolButton(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setToolTip(toolTip);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(36, 36);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = m_color;
        tint.setAlpha(underMouse() ? 0x33 : 0x1F);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, tint);
        const QRectF iconRect(QPointF(width() / 2.0 - 10, height() / 2.0 - 10), QSizeF(20, 20));
        toolkit::paintIcon(&painter, iconRect, m_icon, m_color);
    }

private:
    toolkit::Icon m_icon;
    QColor m_color;
};

// A centred message with an optional icon above it, for the empty and failure states.
QWidget* messageView(toolkit::Icon icon, const QString& text, const char* name)
{
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    if (!icon.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(toolkit::iconPixmap(icon, QColor(0xBD, 0xBD, 0xBD), 64));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("messageText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    toolkit::setTextStyle(label, toolkit::TextStyle::TitleMedium);
    layout->addWidget(label);
    layout->addStretch(1);
    return view;
}

QScrollArea* scrollArea(QWidget* content, const char* name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// A class tile, 1.2 times wider than tall: its height follows the width the grid gives it.
class ClassTile : public toolkit::Card {
public:
    using toolkit::Card::Card;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        toolkit::Card::resizeEvent(event);
        const int height = int(width() / 1.2);
        if (minimumHeight() != height)
            setFixedHeight(height);
    }
};

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

enum ClassState { ClassLoading, ClassEmpty, ClassGrid };
enum StudentState { StudentLoading, StudentError, StudentEmpty, StudentNotFound, StudentList };

} // namespace

ManageStudentsScreen::ManageStudentsScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classes(toolkit::read<ClassProvider>())
    , m_students(toolkit::read<StudentProvider>())
    , m_service(std::make_unique<AdminService>())
    , m_excel(std::make_unique<ExcelService>())
{
    setObjectName(QStringLiteral("manageStudentsScreen"));
    setAppBar(new toolkit::AppBar(QStringLiteral("Kelola Siswa")));
    setDrawer(new AppDrawer);

    m_pages = new QStackedWidget;
    setBody(m_pages);

    // The class grid.
    m_classStates = new QStackedWidget;
    m_classStates->setObjectName(QStringLiteral("classStates"));
    m_classStates->addWidget(new LoadingWidget);
    m_classStates->addWidget(messageView(toolkit::Icon("class"), QStringLiteral("Belum ada kelas"), "noClasses"));
    auto* gridContent = new QWidget;
    auto* gridColumn = new QVBoxLayout(gridContent);
    gridColumn->setContentsMargins(16, 16, 16, 16);
    m_classGrid = new QGridLayout;
    m_classGrid->setSpacing(12);
    gridColumn->addLayout(m_classGrid);
    gridColumn->addStretch(1);
    m_classStates->addWidget(scrollArea(gridContent, "classGrid"));
    m_pages->addWidget(m_classStates);

    // The students of the selected class.
    auto* studentPage = new QWidget;
    auto* column = new QVBoxLayout(studentPage);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->setSpacing(6);
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("studentHeader"));
    toolkit::setTextStyle(m_header, toolkit::TextStyle::TitleMedium);
    headerRow->addWidget(m_header, 1);
    const auto addHeaderButton = [&](toolkit::Icon icon, const QColor& color, const QString& tip, const char* name,
                                     auto action) {
        auto* button = new TintedIconButton(icon, color, tip);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QToolButton::clicked, this, action);
        headerRow->addWidget(button);
    };
    addHeaderButton(toolkit::Icon("delete_sweep"), AppTheme::error(), QStringLiteral("Hapus Semua Siswa"),
                    "deleteAllButton", [this] { _deleteAllStudents(); });
    addHeaderButton(toolkit::Icon("download"), QColor(0x19, 0x76, 0xD2), QStringLiteral("Download Template Excel"),
                    "downloadTemplateButton", [this] { _downloadTemplate(); });
    addHeaderButton(toolkit::Icon("badge"), QColor(0x00, 0x79, 0x6B), QStringLiteral("Kartu Manual (dengan Foto)"),
                    "manualCardButton", [this] {
                        if (auto* navigator = toolkit::Navigator::of(this))
                            navigator->pushNamed(AppRoutes::adminManualCard);
                    });
    addHeaderButton(toolkit::Icon("upload_file"), QColor(0x38, 0x8E, 0x3C), QStringLiteral("Import dari Excel"),
                    "importExcelButton", [this] { _importExcel(); });
    addHeaderButton(toolkit::Icon("table_view"), QColor(0xF5, 0x7C, 0x00), QStringLiteral("Export ke Excel"),
                    "exportExcelButton", [this] { _exportExcel(); });
    addHeaderButton(toolkit::Icon("edit_note"), QColor(0x8E, 0x24, 0xAA),
                    QStringLiteral("Update Massal Nama/NIS/NISN/TTL via Excel"), "bulkUpdateButton",
                    [this] { _showBulkUpdateDialog(); });
    addHeaderButton(toolkit::Icon("swap_horiz"), QColor(0x3F, 0x51, 0xB5), QStringLiteral("Pindah Kelas"),
                    "transferClassButton", [this] { _openTransfer(std::nullopt); });
    column->addLayout(headerRow);

    m_search = new SearchField(QStringLiteral("Cari nama, NIS, NISN..."), QStringLiteral("Hapus pencarian"));
    m_search->setObjectName(QStringLiteral("studentSearch"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    connect(m_search, &toolkit::TextField::textChanged, this, [this](const QString& text) {
        m_query = text;
        rebuildStudents();
    });

    m_studentStates = new QStackedWidget;
    m_studentStates->setObjectName(QStringLiteral("studentStates"));
    m_studentStates->addWidget(new LoadingWidget);

    auto* errorView = new QWidget;
    errorView->setObjectName(QStringLiteral("studentError"));
    auto* errorLayout = new QVBoxLayout(errorView);
    errorLayout->addStretch(1);
    auto* errorIcon = new QLabel;
    errorIcon->setPixmap(toolkit::iconPixmap(toolkit::Icon("error_outline"), AppTheme::error(), 64));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon);
    auto* errorTitle = new QLabel(QStringLiteral("Gagal memuat data"));
    errorTitle->setAlignment(Qt::AlignCenter);
    toolkit::setTextStyle(errorTitle, toolkit::TextStyle::TitleMedium);
    errorLayout->addWidget(errorTitle);
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    toolkit::setSecondaryText(m_errorText);
    errorLayout->addWidget(m_errorText);
    auto* retry =
        new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("refresh"), QStringLiteral("Coba Lagi"));
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, [this] { _reloadStudents(); });
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    m_studentStates->addWidget(errorView);

    auto* emptyView =
        messageView(toolkit::Icon("people_outline"), QStringLiteral("Belum ada siswa di kelas ini"), "noStudents");
    auto* emptyHint = new QLabel(QStringLiteral("Import Excel atau tambah manual"));
    emptyHint->setAlignment(Qt::AlignCenter);
    toolkit::setSecondaryText(emptyHint);
    static_cast<QVBoxLayout*>(emptyView->layout())->insertWidget(3, emptyHint);
    m_studentStates->addWidget(emptyView);

    auto* notFound = messageView(toolkit::Icon("search_off"), QString(), "notFound");
    m_notFoundText = notFound->findChild<QLabel*>(QStringLiteral("messageText"));
    auto* clearSearch = new toolkit::TextButton(QStringLiteral("Hapus Pencarian"));
    clearSearch->setObjectName(QStringLiteral("clearSearchAction"));
    connect(clearSearch, &QPushButton::clicked, this, [this] { m_search->setText(QString()); });
    static_cast<QVBoxLayout*>(notFound->layout())->insertWidget(3, clearSearch, 0, Qt::AlignCenter);
    m_studentStates->addWidget(notFound);

    auto* listContent = new QWidget;
    m_studentColumn = new QVBoxLayout(listContent);
    m_studentColumn->setContentsMargins(0, 0, 0, 80); // room for the add button under the last card
    m_studentColumn->setSpacing(0);
    m_studentScroll = scrollArea(listContent, "studentList");
    m_studentStates->addWidget(m_studentScroll);
    column->addWidget(m_studentStates, 1);
    m_pages->addWidget(studentPage);

    // The pull-down refresh of the list, as the keyboard gives it.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_selectedClassId)
            _reloadStudents();
    });

    toolkit::watch<ClassProvider>(this, [this] { rebuildClasses(); });
    toolkit::watch<StudentProvider>(this, [this] { rebuildStudents(); });
    RealtimeService::current().addListener(this, [this] { _onMasterDataChanged(); });
    rebuildClasses();

    toolkit::afterFirstFrame(this, [this] {
        toolkit::fireAndForget(m_classes.loadClasses());
        _loadClassCounts();
    });
}

ManageStudentsScreen::~ManageStudentsScreen() = default;

std::optional<QString> ManageStudentsScreen::selectedClassId() const { return m_selectedClassId; }

void ManageStudentsScreen::_onMasterDataChanged()
{
    toolkit::fireAndForget(m_classes.loadClasses());
    _loadClassCounts();
    if (m_selectedClassId)
        _reloadStudents();
}

void ManageStudentsScreen::_reloadStudents()
{
    if (m_selectedClassId)
        toolkit::fireAndForget(m_students.loadStudents(*m_selectedClassId));
}

void ManageStudentsScreen::_loadClassCounts()
{
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self) -> QCoro::Task<> {
        try {
            auto counts = co_await self->m_service->getStudentCountByClass();
            if (!self)
                co_return;
            self->m_classCounts.clear();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                self->m_classCounts.insert(it.key(), int(it.value()));
            self->rebuildClasses();
        } catch (...) {
            // The counts stay as they were.
        }
    }(this));
}

void ManageStudentsScreen::_selectClass(const QString& classId)
{
    m_search->setText(QString());
    m_query.clear();
    m_selectedClassId = classId;
    m_selectedClassName.clear();
    for (const ClassModel& c : m_classes.classes())
        if (c.id == classId)
            m_selectedClassName = c.name;
    appBar()->setTitle(QStringLiteral("Siswa ") + m_selectedClassName);
    if (!floatingActionButton()) {
        auto* add = new toolkit::FloatingActionButton(toolkit::Icon("add"));
        add->setObjectName(QStringLiteral("addStudentButton"));
        connect(add, &QPushButton::clicked, this, [this] { _openForm(std::nullopt); });
        setFloatingActionButton(add);
    }
    m_pages->setCurrentIndex(1);
    setScrollTarget(m_studentScroll);
    rebuildStudents();
    _reloadStudents();
}

QList<StudentModel> ManageStudentsScreen::_filteredStudents() const
{
    const QString query = m_query.trimmed().toLower();
    const QList<StudentModel>& all = m_students.students();
    if (query.isEmpty())
        return all;
    QList<StudentModel> kept;
    for (const StudentModel& s : all) {
        if (s.fullName.toLower().contains(query) || s.nis.toLower().contains(query)
            || s.nisn.value_or(QString()).toLower().contains(query) || s.tempatTanggalLahir.toLower().contains(query))
            kept << s;
    }
    return kept;
}

void ManageStudentsScreen::rebuildClasses()
{
    if (m_classes.isLoading() && !m_classes.isLoaded()) {
        m_classStates->setCurrentIndex(ClassLoading);
        return;
    }
    const QList<ClassModel>& classes = m_classes.classes();
    if (classes.isEmpty()) {
        m_classStates->setCurrentIndex(ClassEmpty);
        return;
    }
    clearLayout(m_classGrid);
    int index = 0;
    for (const ClassModel& c : classes) {
        auto* tile = new ClassTile;
        tile->setObjectName(QStringLiteral("classTile"));
        tile->setProperty("classId", c.id);
        tile->setMarginHorizontal(0);
        tile->setMarginVertical(0);
        tile->setClickable(true);
        auto* layout = new QVBoxLayout(tile);
        layout->setContentsMargins(14, 14, 14, 14);
        layout->setSpacing(4);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("school"), AppTheme::primary(), 32));
        layout->addWidget(icon);
        auto* name = new QLabel(c.name);
        name->setObjectName(QStringLiteral("classTileName"));
        toolkit::setTextStyle(name, toolkit::TextStyle::TitleMedium);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        layout->addWidget(name);
        auto* count = new QLabel(QString::number(m_classCounts.value(c.id, 0)) + QStringLiteral(" siswa"));
        count->setObjectName(QStringLiteral("classTileCount"));
        layout->addWidget(count);
        auto* code = new QLabel(c.code);
        code->setObjectName(QStringLiteral("classTileCode"));
        toolkit::setSecondaryText(code);
        toolkit::setTextStyle(code, toolkit::TextStyle::BodySmall);
        layout->addWidget(code);
        if (c.waliKelasName) {
            auto* wali = new QLabel(QStringLiteral("Wali: ") + *c.waliKelasName);
            wali->setObjectName(QStringLiteral("classTileWali"));
            wali->setWordWrap(true);
            toolkit::setSecondaryText(wali);
            toolkit::setTextStyle(wali, toolkit::TextStyle::BodySmall);
            layout->addWidget(wali);
        }
        layout->addStretch(1);
        const QString id = c.id;
        connect(tile, &toolkit::Card::clicked, this, [this, id] { _selectClass(id); });
        m_classGrid->addWidget(tile, index / 2, index % 2);
        ++index;
    }
    m_classStates->setCurrentIndex(ClassGrid);
}

void ManageStudentsScreen::rebuildStudents()
{
    if (!m_selectedClassId)
        return;
    const QList<StudentModel>& all = m_students.students();
    m_header->setText(m_selectedClassName + QStringLiteral(" (") + QString::number(all.size())
                      + QStringLiteral(" siswa)"));
    if (m_students.isLoading() && !m_students.isLoaded()) {
        m_studentStates->setCurrentIndex(StudentLoading);
        return;
    }
    if (const std::optional<QString> error = m_students.error()) {
        m_errorText->setText(*error);
        m_studentStates->setCurrentIndex(StudentError);
        return;
    }
    if (all.isEmpty()) {
        m_studentStates->setCurrentIndex(StudentEmpty);
        return;
    }
    const QList<StudentModel> kept = _filteredStudents();
    if (kept.isEmpty()) {
        m_notFoundText->setText(QStringLiteral("Tidak ditemukan untuk \"") + m_query + QStringLiteral("\""));
        m_studentStates->setCurrentIndex(StudentNotFound);
        return;
    }
    clearLayout(m_studentColumn);
    int position = 0;
    for (const StudentModel& s : kept) {
        auto* card = new toolkit::Card;
        card->setObjectName(QStringLiteral("studentCard"));
        card->setProperty("studentId", s.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 8, 10);
        row->setSpacing(10);
        auto* number = new QLabel(QString::number(++position));
        number->setObjectName(QStringLiteral("studentNumber"));
        number->setMinimumWidth(22);
        toolkit::setSecondaryText(number);
        row->addWidget(number);
        row->addWidget(new InitialAvatar(s.fullName, 40));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(s.fullName);
        name->setObjectName(QStringLiteral("studentName"));
        toolkit::setTextStyle(name, toolkit::TextStyle::TitleSmall);
        texts->addWidget(name);
        QString detail = QStringLiteral("NISN: ") + s.identifier();
        if (!s.tempatTanggalLahir.isEmpty())
            detail += QStringLiteral(" • ") + s.tempatTanggalLahir;
        auto* subtitle = new QLabel(detail);
        subtitle->setObjectName(QStringLiteral("studentDetail"));
        toolkit::setSecondaryText(subtitle);
        toolkit::setTextStyle(subtitle, toolkit::TextStyle::BodySmall);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);

        auto* transfer = new toolkit::IconButton(toolkit::Icon("swap_horiz"), QStringLiteral("Pindah Kelas"));
        transfer->setObjectName(QStringLiteral("studentTransferButton"));
        const QString id = s.id;
        connect(transfer, &QToolButton::clicked, this, [this, id] { _openTransfer(id); });
        row->addWidget(transfer);
        auto* edit = new toolkit::IconButton(toolkit::Icon("edit"));
        edit->setObjectName(QStringLiteral("studentEditButton"));
        connect(edit, &QToolButton::clicked, this, [this, s] { _openForm(s); });
        row->addWidget(edit);
        auto* remove = new toolkit::IconButton(toolkit::Icon("delete"));
        remove->setObjectName(QStringLiteral("studentDeleteButton"));
        remove->setProperty("tone", QStringLiteral("danger"));
        remove->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::error().name()));
        connect(remove, &QToolButton::clicked, this, [this, s] { _deleteStudent(s); });
        row->addWidget(remove);
        m_studentColumn->addWidget(card);
    }
    m_studentColumn->addStretch(1);
    m_studentStates->setCurrentIndex(StudentList);
}

void ManageStudentsScreen::_openForm(const std::optional<StudentModel>& student)
{
    if (!m_selectedClassId)
        return;
    toolkit::fireAndForget(showStudentForm(this, m_students, *m_service, *m_selectedClassId, student));
}

void ManageStudentsScreen::_openTransfer(const std::optional<QString>& studentId)
{
    auto* navigator = toolkit::Navigator::of(this);
    if (!navigator)
        return;
    QVariantMap arguments;
    if (m_selectedClassId)
        arguments.insert(QStringLiteral("classId"), *m_selectedClassId);
    if (studentId)
        arguments.insert(QStringLiteral("studentId"), *studentId);
    navigator->pushNamed(AppRoutes::adminStudentTransfer, arguments);
}

void ManageStudentsScreen::_deleteStudent(const StudentModel& student)
{
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, StudentModel s) -> QCoro::Task<> {
        const bool yes = co_await toolkit::confirm(
            self, {.title = QStringLiteral("Hapus Siswa"),
                   .message = QStringLiteral("Yakin ingin menghapus ") + s.fullName + QStringLiteral("?"),
                   .confirmText = QStringLiteral("Hapus"),
                   .destructive = true});
        if (!yes || !self)
            co_return;
        StudentProvider& students = self->m_students;
        const bool ok = co_await students.deleteStudent(s.id);
        if (!self)
            co_return;
        if (ok)
            SnackBarHelper::success(self, s.fullName + QStringLiteral(" berhasil dihapus"));
        else
            SnackBarHelper::error(self, students.error().value_or(QStringLiteral("Gagal menghapus siswa")));
    }(this, student));
}

void ManageStudentsScreen::_deleteAllStudents()
{
    if (!m_selectedClassId)
        return;
    const qsizetype n = m_students.students().size();
    if (n == 0) {
        SnackBarHelper::info(this, QStringLiteral("Tidak ada siswa untuk dihapus"));
        return;
    }
    toolkit::fireAndForget(
        [](QPointer<ManageStudentsScreen> self, qsizetype n, QString classId, QString className) -> QCoro::Task<> {
            const bool yes = co_await toolkit::confirm(
                self, {.title = QStringLiteral("Hapus Semua Siswa"),
                       .message = QStringLiteral("Yakin ingin menghapus %1 siswa dari %2?").arg(n).arg(className),
                       .confirmText = QStringLiteral("Hapus Semua"),
                       .destructive = true});
            if (!yes || !self)
                co_return;
            StudentProvider& students = self->m_students;
            const bool ok = co_await students.deleteAllStudentsInClass(classId);
            if (!self)
                co_return;
            if (ok)
                SnackBarHelper::success(self, QString::number(n) + QStringLiteral(" siswa berhasil dihapus"));
            else
                SnackBarHelper::error(self, students.error().value_or(QStringLiteral("Gagal menghapus siswa")));
        }(this, n, *m_selectedClassId, m_selectedClassName));
}

// ---- Workbooks of the class ---------------------------------------------------------------------------

void ManageStudentsScreen::_downloadTemplate()
{
    if (!m_selectedClassId)
        return;
    toolkit::fireAndForget(
        [](QPointer<ManageStudentsScreen> self, QString classId, QString className) -> QCoro::Task<> {
            ExcelService excel = *self->m_excel; // a copy: the screen may close while it works
            try {
                const QString path = co_await excel.downloadTemplate(classId, className);
                if (self)
                    SnackBarHelper::success(self, QStringLiteral("Template tersimpan: ") + path);
            } catch (const std::exception& e) {
                if (self)
                    SnackBarHelper::error(self, QStringLiteral("Gagal: ") + QString::fromUtf8(e.what()));
            }
        }(this, *m_selectedClassId, m_selectedClassName));
}

void ManageStudentsScreen::_exportExcel()
{
    if (!m_selectedClassId)
        return;
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QString classId) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel;
        try {
            const QString path = co_await excel.exportToExcel(classId);
            if (self)
                SnackBarHelper::success(self, QStringLiteral("Tersimpan: ") + path);
        } catch (const std::exception& e) {
            if (self)
                SnackBarHelper::error(self, QStringLiteral("Gagal export: ") + QString::fromUtf8(e.what()));
        }
    }(this, *m_selectedClassId));
}

void ManageStudentsScreen::_importExcel()
{
    if (m_importing || !m_selectedClassId)
        return;
    m_importing = true;
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QString classId) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel;
        StudentProvider& students = self->m_students;
        try {
            StudentImportRows read = co_await excel.importFromFile();
            if (!self)
                co_return;
            if (read.rows.isEmpty()) {
                if (read.warnings.isEmpty())
                    SnackBarHelper::info(self, QStringLiteral("Tidak ada data diimport"));
                else
                    SnackBarHelper::warning(self, QStringLiteral("Tidak ada data diimport\n")
                                                      + read.warnings.join(QStringLiteral("\n")));
            } else {
                const int rowCount = int(read.rows.size());
                ExcelStudentScreen::resolveRowClasses(read.rows, self->m_classes.classes(), classId);
                const StudentImportResult result = co_await excel.importStudents(read.rows);
                if (!self)
                    co_return;
                co_await students.forceReload(classId);
                if (!self)
                    co_return;
                const QString text = result.summary(rowCount, read.warnings);
                if (result.failed > 0 || !read.warnings.isEmpty())
                    SnackBarHelper::warning(self, text);
                else
                    SnackBarHelper::success(self, text);
            }
        } catch (const std::exception& e) {
            if (self)
                SnackBarHelper::error(self, QStringLiteral("Gagal import: ") + QString::fromUtf8(e.what()));
        }
        if (self)
            self->m_importing = false;
    }(this, *m_selectedClassId));
}

void ManageStudentsScreen::_showBulkUpdateDialog()
{
    if (!m_selectedClassId)
        return;
    auto* dialog =
        new StudentBulkUpdateDialog(this, *m_excel, m_students, m_classes, *m_selectedClassId, m_selectedClassName);
    toolkit::fireAndForget([](QPointer<ManageStudentsScreen> self, QDialog* d) -> QCoro::Task<> {
        co_await toolkit::showDialog(self, d);
    }(this, dialog));
}
