/*
 * Builds a page of three cards, for saving a template, importing students and exporting them, with
 * one result box below. The two drop-downs list the class provider's classes, and their picks are
 * kept as optional class ids that the import and export handlers read. Each handler follows the
 * same path: setBusy(true) locks the buttons and clears the old result, a coroutine does the work,
 * then setBusy(false) and showResult report the outcome. The screen may close during an await, so
 * the coroutines hold it through a QPointer and test that before using it again.
 */
#include "screens/admin/excel_student_screen.h"

#include "config/theme.h"
#include "helpers/failure_text.h"
#include "models/class_model.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "services/excel_service.h"
#include "widgets/screen_frame.h"

#include "toolkit/async.h"
#include "toolkit/first_frame.h"
#include "toolkit/material_colors.h"
#include "toolkit/providers.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A feature card: a tinted icon square, a title, a grey description, an optional control and a
// filled button.
toolkit::Card* featureCard(const char* name, toolkit::Icon icon, const QColor& color, const QString& title,
                           const QString& description, QWidget* extra, toolkit::Button* button)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    auto* square = new QLabel;
    square->setFixedSize(44, 44);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(toolkit::iconPixmap(icon, color, 26));
    QColor tint = color;
    // 0x1F is 31 of 255, about 12 % opacity. The style sheet needs HexArgb to keep it, giving
    // "#1f" followed by the colour's six digits; the default name() would drop the alpha.
    tint.setAlpha(0x1F);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    head->addWidget(square);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("featureTitle"));
    toolkit::setTextStyle(heading, toolkit::TextStyle::TitleMedium);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    head->addWidget(heading, 1);
    column->addLayout(head);
    auto* text = new QLabel(description);
    text->setObjectName(QStringLiteral("featureDescription"));
    text->setWordWrap(true);
    toolkit::setSecondaryText(text);
    column->addWidget(text);
    if (extra)
        column->addWidget(extra);
    column->addWidget(button);
    return card;
}

QString classLabel(const ClassModel& c) { return c.name + QStringLiteral(" (") + c.code + QStringLiteral(")"); }

} // namespace

ExcelStudentScreen::ExcelStudentScreen(QWidget* parent)
    : toolkit::Scaffold(parent)
    , m_classes(toolkit::read<ClassProvider>())
    , m_excel(std::make_unique<ExcelService>())
{
    setObjectName(QStringLiteral("excelStudentScreen"));
    m_frame = std::make_unique<ScreenFrame>(
        this, ScreenFrameSetup{.title = QStringLiteral("Import/Export Excel"), .refreshName = QString()});

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // Makes a card's button and adds it to m_buttons, the list setBusy walks. A button created
    // without this helper would stay clickable while an action runs.
    const auto button = [this](const char* name, toolkit::Icon icon, const QString& label, auto action) {
        auto* b = new toolkit::Button(toolkit::Button::Kind::Filled, icon, label);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, action);
        m_buttons << b;
        return b;
    };

    column->addWidget(featureCard(
        "templateCard", toolkit::Icon("download"), material::kBlue700, QStringLiteral("Download Template"),
        QStringLiteral("Download file Excel yang sudah berisi seluruh siswa terdaftar. Tambahkan baris baru untuk "
                       "siswa yang belum ada — baris lama aman diimport ulang karena yang sudah terdaftar dilewati."),
        nullptr, button("templateButton", toolkit::Icon("download"), QStringLiteral("Download Template"), [this] {
            _downloadTemplate();
        })));

    m_targetChoice = new toolkit::DropDown(QStringLiteral("Kelas tujuan (opsional)"));
    m_targetChoice->setObjectName(QStringLiteral("targetClassChoice"));
    // The first entry is added without item data, so its QVariant is invalid and the choice
    // becomes nullopt; a class entry carries its id. The filter drop-down below works the same
    // way.
    connect(m_targetChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QVariant id = m_targetChoice->comboBox()->itemData(index);
        m_targetClassId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
    });
    column->addWidget(featureCard(
        "importCard", toolkit::Icon("upload_file"), material::kGreen700, QStringLiteral("Import Data Siswa"),
        QStringLiteral("Pilih file Excel (.xlsx) berisi data siswa. Hanya NISN yang belum terdaftar yang ditambahkan; "
                       "yang sudah ada dilewati tanpa ditimpa."),
        m_targetChoice, button("importButton", toolkit::Icon("upload"), QStringLiteral("Import dari Excel"), [this] {
            _importExcel();
        })));

    m_filterChoice = new toolkit::DropDown(QStringLiteral("Filter Kelas (opsional)"));
    m_filterChoice->setObjectName(QStringLiteral("filterClassChoice"));
    connect(m_filterChoice, &toolkit::DropDown::activated, this, [this](int index) {
        const QVariant id = m_filterChoice->comboBox()->itemData(index);
        m_filterClassId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
    });
    column->addWidget(featureCard("exportCard", toolkit::Icon("table_view"), material::kOrange700,
                                  QStringLiteral("Export Data Siswa"),
                                  QStringLiteral("Export semua data siswa ke file Excel."), m_filterChoice,
                                  button("exportButton", toolkit::Icon("file_download"),
                                         QStringLiteral("Export ke Excel"), [this] { _exportExcel(); })));

    m_resultBox = new QWidget;
    m_resultBox->setObjectName(QStringLiteral("resultBox"));
    // Lets this plain QWidget paint the background and border of the style sheet that showResult
    // sets.
    m_resultBox->setAttribute(Qt::WA_StyledBackground);
    auto* resultRow = new QHBoxLayout(m_resultBox);
    resultRow->setContentsMargins(14, 12, 14, 12);
    resultRow->setSpacing(10);
    m_resultIcon = new QLabel;
    m_resultIcon->setObjectName(QStringLiteral("resultIcon"));
    resultRow->addWidget(m_resultIcon, 0, Qt::AlignTop);
    m_resultText = new QLabel;
    m_resultText->setObjectName(QStringLiteral("resultText"));
    m_resultText->setWordWrap(true);
    m_resultText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultRow->addWidget(m_resultText, 1);
    m_resultBox->hide();
    auto* resultMargin = new QVBoxLayout;
    resultMargin->setContentsMargins(16, 0, 16, 0); // in line with the cards
    resultMargin->addWidget(m_resultBox);
    column->addLayout(resultMargin);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    // Kept so that showResult can scroll the result box into view.
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    m_frame->setBody(scroll);
    setScrollTarget(scroll);

    // Both drop-downs must exist by now, because rebuildClassChoices refills the two of them. The
    // direct call shows the classes the provider already holds, and the watch refills the lists
    // when the provider changes.
    toolkit::watch<ClassProvider>(this, [this] { rebuildClassChoices(); });
    rebuildClassChoices();
    // The load is started only after the first frame, so the page appears without waiting for it.
    toolkit::afterFirstFrame(this, [this] { toolkit::fireAndForget(m_classes.loadClasses()); });
}

// Defaulted here, where ExcelService and ScreenFrame are complete types, as destroying them
// through unique_ptr requires.
ExcelStudentScreen::~ExcelStudentScreen() = default;

void ExcelStudentScreen::rebuildClassChoices()
{
    // Clears and refills one drop-down, then selects the entry whose id equals the stored choice,
    // so a refill caused by the provider keeps what the user picked.
    const auto refill = [this](toolkit::DropDown* choice, const QString& none, const std::optional<QString>& chosen) {
        // Clearing and adding entries changes the combo box's current index; its signals are
        // blocked so that a refill is not taken for a choice by the user.
        const QSignalBlocker block(choice->comboBox());
        choice->clear();
        choice->addItem(none);
        int current = 0;
        for (const ClassModel& c : m_classes.classes()) {
            choice->addItem(classLabel(c), c.id);
            // The entry just added is the last one, so its index is count() - 1. With classes A
            // and B and B chosen, the count is 3 after adding B and index 2 is selected; index 0
            // is the entry for no class. An empty optional equals no id, so it leaves 0.
            if (chosen == c.id)
                current = choice->count() - 1;
        }
        choice->setCurrentIndex(current);
    };
    refill(m_targetChoice, QStringLiteral("Sesuai kolom Kelas di Excel"), m_targetClassId);
    refill(m_filterChoice, QStringLiteral("Semua Kelas"), m_filterClassId);
}

// One flag covers the three actions: while any of them runs, all the buttons are disabled and a
// second action cannot start. The drop-downs stay usable.
void ExcelStudentScreen::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton* b : m_buttons)
        b->setEnabled(!busy);
    // Only the start of an action clears the previous outcome; ending one leaves the box to
    // showResult.
    if (busy) {
        m_resultMessage.reset();
        m_resultBox->hide();
    }
}

// Success is tested before `partial`, so `partial` matters only when `success` is false: it then
// selects the orange warning look instead of the red error look. The template and export handlers
// pass no `partial`.
void ExcelStudentScreen::showResult(const QString& message, bool success, bool partial)
{
    m_resultMessage = message;
    m_resultIsSuccess = success;
    // An import that added students but left rows out is no success, nor a plain failure.
    const QColor tone = success ? material::kGreen800 : partial ? material::kOrange900 : AppTheme::error();
    const QColor pale = success ? material::kGreen50 : partial ? material::kOrange50 : material::kRed50;
    m_resultBox->setProperty("success", success);
    // The #resultBox selector keeps the border and background on the box itself; without it the
    // labels inside would inherit the rule and draw frames of their own.
    m_resultBox->setStyleSheet(
        QStringLiteral("#resultBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(pale.name(), tone.lighter(150).name()));
    m_resultIcon->setPixmap(toolkit::iconPixmap(success   ? toolkit::Icon("check_circle")
                                                : partial ? toolkit::Icon("warning")
                                                          : toolkit::Icon("error"),
                                                tone, 24));
    m_resultText->setText(message);
    m_resultBox->show();
    // The box has only just been shown, so its place in the layout is not settled until the event
    // loop runs; scrolling is put off to that moment. With `this` as context, the call is dropped
    // if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { m_scroll->ensureWidgetVisible(m_resultBox); });
}

void ExcelStudentScreen::_downloadTemplate()
{
    setBusy(true);
    // The lambda captures nothing and takes the screen as a parameter. Parameters are copied into
    // the coroutine's frame, whereas captures live in the lambda object, which is a temporary gone
    // once this statement ends, while the coroutine may still be suspended.
    toolkit::fireAndForget([](QPointer<ExcelStudentScreen> self) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel; // a copy: the screen may close while it works
        QString message;
        bool success = false;
        try {
            const QString path = co_await excel.downloadTemplate();
            message = QStringLiteral("Template tersimpan di:\n") + path;
            success = true;
        } catch (const std::exception& e) {
            message = QStringLiteral("Gagal: ") + failureText(e);
        }
        // The awaited work may end after the screen has closed; the QPointer is then null and the
        // outcome is dropped, though the file has already been written.
        if (!self)
            co_return;
        self->setBusy(false);
        self->showResult(message, success);
    }(this));
}

// Runs in two awaited steps, reading the rows from a file and then storing them, with the classes
// resolved in between. The screen is tested after each step, so closing it during the read means
// nothing is imported, while closing it during the second step only loses the report.
void ExcelStudentScreen::_importExcel()
{
    setBusy(true);
    toolkit::fireAndForget([](QPointer<ExcelStudentScreen> self) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel; // a copy: the screen may close while it works
        QString message;
        bool success = false;
        bool partial = false;
        try {
            StudentImportRows read = co_await excel.importFromFile();
            if (!self)
                co_return;
            // No rows means nothing was picked or the file held none. Both `success` and `partial`
            // stay false, so the message appears in the error look, with the reader's warnings on
            // lines of their own below it.
            if (read.rows.isEmpty()) {
                message = QStringLiteral("Tidak ada data yang dipilih atau file kosong");
                if (!read.warnings.isEmpty())
                    message += QStringLiteral("\n") + read.warnings.join(QStringLiteral("\n"));
            } else {
                // Counted before `read` is handed to resolveRowClasses, so the summary refers to
                // the number of rows read from the file.
                const int rowCount = int(read.rows.size());
                // The target class is read here, after the file has been read, so a choice changed
                // in the meantime still counts. This must come before importStudents, which
                // receives the rows.
                ExcelService::resolveRowClasses(read, self->m_classes.classes(), self->m_targetClassId);
                const StudentImportResult result = co_await excel.importStudents(read.rows);
                if (!self)
                    co_return;
                // Started without waiting, so the result appears before the student list has
                // reloaded. It also runs when some rows failed, but not when importStudents
                // throws.
                toolkit::fireAndForget(toolkit::read<StudentProvider>().forceReload());
                message = result.summary(rowCount, read.warnings);
                // Full success needs no failed row and no warning from reading. With failed at 0
                // and one warning, `success` is false and `partial` true, so the box turns orange.
                success = result.failed == 0 && read.warnings.isEmpty();
                partial = !success;
            }
        } catch (const std::exception& e) {
            message = QStringLiteral("Gagal import: ") + failureText(e);
        }
        if (!self)
            co_return;
        self->setBusy(false);
        self->showResult(message, success, partial);
    }(this));
}

void ExcelStudentScreen::_exportExcel()
{
    setBusy(true);
    toolkit::fireAndForget([](QPointer<ExcelStudentScreen> self) -> QCoro::Task<> {
        ExcelService excel = *self->m_excel; // a copy: the screen may close while it works
        // Copied before the first await, so the export uses the filter chosen at the click even if
        // the drop-down changes while it runs; nullopt is the choice for all classes.
        const std::optional<QString> classId = self->m_filterClassId;
        QString message;
        bool success = false;
        try {
            const QString path = co_await excel.exportToExcel(classId);
            message = QStringLiteral("Data siswa tersimpan di:\n") + path;
            success = true;
        } catch (const std::exception& e) {
            message = QStringLiteral("Gagal export: ") + failureText(e);
        }
        // Reached after success and failure alike, because the catch block only sets the message.
        // The buttons are therefore released on both paths as long as the screen is still open.
        if (!self)
            co_return;
        self->setBusy(false);
        self->showResult(message, success);
    }(this));
}
