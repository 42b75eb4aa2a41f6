/*
 * Runs a round trip for one class: its students are exported to a spreadsheet, the user edits that
 * outside the application, and the edited file is read back and applied. Both steps run as
 * detached coroutines that hold a guarded pointer to the dialog. They keep their state in two
 * running flags, a saved path and a result message, change these through safeSet(), and render()
 * redraws from them. Closing the dialog does not cancel a running step; its outcome is just no
 * longer shown.
 */
#include "screens/admin/student_bulk_update_dialog.h"

#include "helpers/failure_text.h"
#include "providers/class_provider.h"
#include "providers/student_provider.h"
#include "widgets/form_submit.h"
#include "widgets/snackbar_helper.h"
#include "widgets/write_flow.h"

#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/circular_progress.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A step button with the small progress indicator that stands in for its icon while it runs.
QHBoxLayout* stepRow(toolkit::Button* button, toolkit::CircularProgress* progress)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    progress->setDiameter(18);
    progress->setStrokeWidth(2);
    // An explicit hide() keeps the indicator hidden when the dialog is shown; after that render()
    // decides by the step's running flag.
    progress->hide();
    row->addWidget(progress);
    row->addWidget(button, 1);
    return row;
}

} // namespace

// The screen is the dialog's parent and also the place where notices appear. The two providers
// come by reference and must outlive the dialog.
StudentBulkUpdateDialog::StudentBulkUpdateDialog(QWidget* screen, ExcelService excel, StudentProvider& students,
                                                 ClassProvider& classes, QString classId, QString className)
    : QDialog(screen)
    , m_screen(screen)
    , m_excel(std::move(excel))
    , m_students(students)
    , m_classes(classes)
    , m_classId(std::move(classId))
    , m_className(std::move(className))
{
    setObjectName(QStringLiteral("bulkUpdateDialog"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("edit_note"), material::kIndigo500, 26));
    titleRow->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Update Massal — ") + m_className);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setWordWrap(true);
    toolkit::setTextStyle(title, toolkit::TextStyle::TitleLarge);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    m_downloadButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("download"),
                                           QStringLiteral("1. Download Data Kelas Ini"));
    m_downloadButton->setObjectName(QStringLiteral("bulkDownloadButton"));
    m_downloadProgress = new toolkit::CircularProgress;
    m_downloadProgress->setObjectName(QStringLiteral("bulkDownloadProgress"));
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { doDownload(); });
    layout->addLayout(stepRow(m_downloadButton, m_downloadProgress));

    m_savedLabel = new QLabel;
    m_savedLabel->setObjectName(QStringLiteral("bulkSavedPath"));
    m_savedLabel->setWordWrap(true);
    m_savedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    toolkit::setTextStyle(m_savedLabel, toolkit::TextStyle::BodySmall);
    // The saved path's lines and the result's box keep their room while they are empty, and
    // the dialog keeps its width: nothing moves under the pointer between the steps (the
    // import button stays where the download left it).
    keepRoom(m_savedLabel, 3); // "Tersimpan:" and a path over up to two lines
    layout->addWidget(m_savedLabel);

    auto* instructions = new QLabel(QStringLiteral("2. Edit file di Excel: ubah kolom Nama / NIS / NISN Baru / TTL.\n"
                                                   "JANGAN ubah kolom Identifier (kunci pencocokan).\n"
                                                   "Kolom Kelas boleh diganti bila siswa pindah kelas."));
    instructions->setObjectName(QStringLiteral("bulkInstructions"));
    instructions->setWordWrap(true);
    instructions->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 10px;")
            .arg(material::kAmber50.name(), material::kAmber200.name()));
    layout->addWidget(instructions);

    m_importButton = new toolkit::Button(toolkit::Button::Kind::Filled, toolkit::Icon("upload"),
                                         QStringLiteral("3. Import Hasil Edit"));
    m_importButton->setObjectName(QStringLiteral("bulkImportButton"));
    m_importProgress = new toolkit::CircularProgress;
    m_importProgress->setObjectName(QStringLiteral("bulkImportProgress"));
    connect(m_importButton, &QPushButton::clicked, this, [this] { doImport(); });
    layout->addLayout(stepRow(m_importButton, m_importProgress));

    m_resultLabel = new QLabel;
    m_resultLabel->setObjectName(QStringLiteral("bulkResult"));
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keepRoom(m_resultLabel, 2, 20);
    layout->addWidget(m_resultLabel);

    toolkit::addCloseAnswer(layout, this, false);
    // Puts the buttons and labels into their idle state before the width is measured on the next
    // line.
    render();
    // Fixes the width between 420 and 560: a hint of 380 becomes 420, 500 stays and 700 becomes
    // 560. Longer texts that come later wrap and do not widen the dialog.
    setFixedWidth(std::clamp(sizeHint().width(), 420, 560));
}

// Reserves height for a label that starts hidden. The height is measured with the label's current
// font, so its text style must be set before this call. With a line spacing of 16, two lines and a
// padding of 20 reserve 52. It is a minimum, so longer text can still make the label grow.
void StudentBulkUpdateDialog::keepRoom(QLabel* label, int lines, int padding)
{
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->setMinimumHeight(lines * label->fontMetrics().lineSpacing() + padding);
    label->hide();
}

// QDialog's accept(), reject() and close handling come through here, so one override notices them
// all. The flag drops before the base call, so anything that runs because the dialog finished
// already sees it as closed.
void StudentBulkUpdateDialog::done(int result)
{
    m_open = false;
    QDialog::done(result);
}

// Applies a change and redraws, or does neither once the dialog has closed or its screen is gone.
// As a member it needs a living dialog, so the coroutines test their guarded pointer before
// calling it.
template <typename Change> void StudentBulkUpdateDialog::safeSet(Change change)
{
    if (!m_open || !m_screen)
        return;
    change();
    render();
}

void StudentBulkUpdateDialog::render()
{
    // Either step blocks both buttons, so a download and an import cannot overlap; each indicator
    // follows its own flag.
    const bool busy = m_downloading || m_importing;
    m_downloadButton->setEnabled(!busy);
    m_importButton->setEnabled(!busy);
    m_downloadProgress->setVisible(m_downloading);
    m_importProgress->setVisible(m_importing);
    // The path is not reset by a later step, so it stays readable during and after the import.
    m_savedLabel->setVisible(m_savedPath.has_value());
    if (m_savedPath)
        m_savedLabel->setText(QStringLiteral("Tersimpan:\n") + *m_savedPath);
    m_resultLabel->setVisible(m_resultMessage.has_value());
    if (m_resultMessage) {
        m_resultLabel->setText(*m_resultMessage);
        m_resultLabel->setProperty("failure", m_resultIsFailure);
        const QColor& fill = m_resultIsFailure ? material::kRed50 : material::kGreen50;
        const QColor& ink = m_resultIsFailure ? material::kRed900 : material::kGreen900;
        m_resultLabel->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                                         .arg(fill.name(), ink.name()));
    }
}

// The first two counts appear even when zero, the others just when positive. For 30 rows with 25
// updated, 3 unchanged and 2 not found (A and B) the text is "25 diupdate • 3 tidak berubah • 2
// tidak ditemukan (A, B) (dari 30 baris)".
QString StudentBulkUpdateDialog::resultText(const StudentUpdateResult& result, int rowCount)
{
    QStringList lines;
    lines << QString::number(result.updated) + QStringLiteral(" diupdate");
    lines << QString::number(result.unchanged) + QStringLiteral(" tidak berubah");
    if (result.notFound > 0) {
        QString line = QString::number(result.notFound) + QStringLiteral(" tidak ditemukan");
        if (!result.notFoundSamples.isEmpty())
            line += QStringLiteral(" (") + result.notFoundSamples.join(QStringLiteral(", ")) + QStringLiteral(")");
        lines << line;
    }
    if (result.failed > 0) {
        QString line = QString::number(result.failed) + QStringLiteral(" gagal");
        if (!result.failedSamples.isEmpty())
            line += QStringLiteral(" (") + result.failedSamples.join(QStringLiteral("; ")) + QStringLiteral(")");
        if (!result.lastError.isEmpty())
            line += QStringLiteral(": ") + result.lastError;
        lines << line;
    }
    return lines.join(QStringLiteral(" • ")) + QStringLiteral(" (dari ") + QString::number(rowCount)
           + QStringLiteral(" baris)");
}

void StudentBulkUpdateDialog::doDownload()
{
    if (m_downloading || m_importing)
        return;
    // Clears an earlier import's message, so it cannot be mistaken for the outcome of this step.
    safeSet([this] {
        m_downloading = true;
        m_resultMessage.reset();
    });
    // The dialog is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while captures would live in the temporary lambda, which is gone after
    // this statement.
    toolkit::fireAndForget([](QPointer<StudentBulkUpdateDialog> self) -> QCoro::Task<> {
        // Taken before the first wait, while the dialog surely exists, so the export can go on
        // after it has closed.
        ExcelService excel = self->m_excel;
        const QString classId = self->m_classId;
        const QString className = self->m_className;
        // The failure shows over the screen behind the dialog, and only while the dialog is open.
        const auto stopped = [self] {
            if (self && self->m_open)
                self->safeSet([&] { self->m_downloading = false; });
        };
        co_await writeFlow(self->m_screen, {.failurePrefix = QStringLiteral("Gagal download: "), .failed = stopped},
                           [&]() -> QCoro::Task<> {
                               QString path;
                               try {
                                   path = co_await excel.exportForUpdate(classId, className);
                               } catch (const std::exception&) {
                                   // A failure after closing is swapped for ShownRefusal so that
                                   // no message appears over the screen; while the dialog is open,
                                   // the original exception goes on with its own text.
                                   if (!self || !self->m_open)
                                       throw ShownRefusal();
                                   throw;
                               }
                               // The file may be finished after the dialog was destroyed, hence
                               // the test; a dialog that is closed but still exists is handled by
                               // safeSet().
                               if (self)
                                   self->safeSet([&] {
                                       self->m_downloading = false;
                                       self->m_savedPath = path;
                                   });
                           });
    }(this));
}

void StudentBulkUpdateDialog::doImport()
{
    if (m_downloading || m_importing)
        return;
    safeSet([this] {
        m_importing = true;
        m_resultMessage.reset();
    });
    // Handles its own exceptions instead of using writeFlow, because a failed import is reported
    // in the dialog's result box and not over the screen.
    toolkit::fireAndForget([](QPointer<StudentBulkUpdateDialog> self) -> QCoro::Task<> {
        ExcelService excel = self->m_excel;
        StudentProvider& students = self->m_students;
        const QString classId = self->m_classId;
        // Asked again after every wait below, since the dialog or the screen can go away during
        // each one. The guarded pointer comes first because the other two tests read through it.
        const auto stillOpen = [&] { return self && self->m_open && self->m_screen; };
        try {
            const QList<QMap<QString, QString>> rows = co_await excel.importUpdateFile();
            if (!stillOpen())
                co_return;
            // An empty list is taken as no file chosen: the buttons come back, a notice appears
            // over the screen and the result box stays empty.
            if (rows.isEmpty()) {
                self->safeSet([&] { self->m_importing = false; });
                SnackBarHelper::info(self->m_screen, QStringLiteral("Tidak ada file dipilih"));
                co_return;
            }
            const StudentUpdateResult result = co_await excel.importStudentsUpdate(rows, self->m_classes.classes());
            if (!stillOpen())
                co_return;
            // Awaited before the result is shown, so the buttons stay disabled until the class's
            // students have been loaded again.
            co_await students.forceReload(classId);
            if (!stillOpen())
                co_return;
            self->safeSet([&] {
                self->m_resultMessage = resultText(result, int(rows.size()));
                // Red is kept for an import that changed nothing and had missing or failed rows.
                // No updates with 3 not found is a failure; 1 update with 9 failed is not, and
                // neither is a file whose rows are all unchanged.
                self->m_resultIsFailure = result.updated == 0 && (result.notFound > 0 || result.failed > 0);
                self->m_importing = false;
            });
        } catch (const std::exception& e) {
            // An error that arrives after closing is dropped, as there is no result box left to
            // show it in.
            if (!stillOpen())
                co_return;
            self->safeSet([&] {
                self->m_importing = false;
                self->m_resultMessage = QStringLiteral("Gagal import: ") + failureText(e);
                self->m_resultIsFailure = true;
            });
        }
    }(this));
}
