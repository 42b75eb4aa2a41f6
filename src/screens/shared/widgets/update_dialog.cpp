/*
 * Leads the user through an application update: the offer, the download, the finished file and its
 * installer, or a problem with a retry. One state value decides what is visible, and render()
 * derives the icon, title, page and buttons from it. The download and the installer run as
 * coroutines that may outlive the dialog, so they hold the service themselves and check that the
 * dialog is still open after waiting. One flag shared by all update dialogs lets a single start
 * run at a time. Closing the dialog or losing the connection cancels the running transfer.
 */
#include "screens/shared/widgets/update_dialog.h"

#include "config/theme.h"

#include "helpers/failure_text.h"
#include "platform/connectivity.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "toolkit/async.h"
#include "toolkit/material_colors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/linear_progress.h"
#include "toolkit/widgets/text_style.h"
#include "widgets/icon_view.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The orange of text on the orange tint, dark enough to read.
// The box under the downloaded file's path: a grey lighter than any named swatch.
const QColor kPathBoxFill = material::kGrey100;
constexpr int kStateIconSize = 48;
constexpr double kBytesPerMegabyte = 1048576.0;

// Whether a start is under way or a download runs in any update dialog of the application.
bool g_downloadBusy = false;

// Counts 1024 × 1024 bytes to the megabyte and keeps one decimal: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / kBytesPerMegabyte, 'f', 1); }

// Takes the application's one download for the whole of a start (the link, the connection check
// and the transfer) and gives it back when the start ends, however it ends.
class DownloadSlot {
public:
    // Takes the flag without testing it, so the caller must have seen it false just before, with
    // no wait in between.
    DownloadSlot() { g_downloadBusy = true; }
    ~DownloadSlot() { g_downloadBusy = false; }
    // A copy would give the download back when it is destroyed, while the first holder is still
    // running.
    DownloadSlot(const DownloadSlot&) = delete;
    DownloadSlot& operator=(const DownloadSlot&) = delete;
};

// Keeps the service alive for a task that may outlive its dialog. The last reference goes from
// the event loop, never from inside the network or process report that ended the task.
class ServiceHold {
public:
    explicit ServiceHold(std::shared_ptr<UpdateService> service) : m_service(std::move(service)) {}
    ~ServiceHold()
    {
        // The timer's function takes over the reference and drops it once the event loop has run
        // it. If the dialog is gone by then, this is what destroys the service, after the calls
        // that ended the task have returned.
        QTimer::singleShot(0, qApp, [service = std::move(m_service)] {});
    }
    // Holding is tied to one task; each task makes its own from m_service.
    ServiceHold(const ServiceHold&) = delete;
    ServiceHold& operator=(const ServiceHold&) = delete;
    UpdateService* operator->() const { return m_service.get(); }

private:
    std::shared_ptr<UpdateService> m_service;
};

// Grey small print under the main content (the file size is a label of its own kind).
template <typename Label> Label* smallPrint(Label* label, const char* name)
{
    label->setObjectName(QString::fromLatin1(name));
    toolkit::setTextStyle(label, toolkit::TextStyle::BodySmall);
    toolkit::setSecondaryText(label);
    return label;
}

// Page margins are zero because the dialog's own layout already has them.
QVBoxLayout* pageColumn(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

} // namespace

// "Ukuran: x.x MB" of the downloaded file, read from the file each time the label is drawn.
class UpdateDialog::FileSizeLabel : public QLabel {
public:
    void setFile(std::optional<QString> path)
    {
        m_path = std::move(path);
        readSize();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The size is read again before painting, so a file that changed or vanished after the
        // download is shown as it is now.
        readSize();
        QLabel::paintEvent(event);
    }

private:
    void readSize()
    {
        // No path, or a path whose file does not exist, gives 0 bytes and so "Ukuran: 0.0 MB".
        const qint64 bytes = m_path ? QFileInfo(*m_path).size() : 0;
        const QString text = QStringLiteral("Ukuran: ") + megabytes(bytes) + QStringLiteral(" MB");
        // Setting a text asks for another paint, and painting reads the size again; skipping equal
        // texts keeps this from going round without end.
        if (text != this->text())
            setText(text);
    }

    std::optional<QString> m_path;
};

// A given service is taken over; with null the dialog makes its own on the shared Supabase client.
// Either way it is held by a shared pointer, because a running task keeps a second reference to
// it.
UpdateDialog::UpdateDialog(AppVersionModel version, std::unique_ptr<UpdateService> service, QWidget* parent)
    : QDialog(parent)
    , m_version(std::move(version))
    , m_service(service ? std::shared_ptr<UpdateService>(std::move(service))
                        : std::make_shared<UpdateService>(supabase::SupabaseClient::instance()))
{
    setObjectName(QStringLiteral("updateDialog"));
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("stateIcon"));
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = styledLabel(QString(), toolkit::TextStyle::HeadlineSmall, QStringLiteral("titleLabel"));
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);

    // All four pages are built once and stay in the layout; render() shows one of them. It also
    // writes into labels of the hidden ones, so every page must exist before it first runs.
    m_readyPage = buildReadyPage();
    m_downloadingPage = buildDownloadingPage();
    m_downloadedPage = buildDownloadedPage();
    m_problemPage = buildProblemPage();
    for (QWidget* page : {m_readyPage, m_downloadingPage, m_downloadedPage, m_problemPage})
        layout->addWidget(page);

    // One row in the order every state lists its buttons; each state shows its own.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Names the button, puts it in the row and returns it, so that the order of the calls below is
    // the order on screen.
    const auto add = [&](QPushButton* button, const char* name) {
        button->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(button);
        return button;
    };
    m_laterButton = add(new toolkit::TextButton(QStringLiteral("Nanti")), "laterButton");
    m_updateNowButton = add(new toolkit::FilledButton(QStringLiteral("Update Sekarang")), "updateNowButton");
    m_cancelButton = add(new toolkit::TextButton(QStringLiteral("Batalkan")), "cancelButton");
    m_installButton = add(new toolkit::FilledButton(QStringLiteral("Install Sekarang")), "installButton");
    m_closeButton = add(new toolkit::TextButton(QStringLiteral("Tutup")), "closeButton");
    m_retryButton = add(new toolkit::FilledButton(QStringLiteral("Coba Lagi")), "retryButton");
    // Closing cancels a running download, so "Batalkan" is a plain close.
    for (QPushButton* close : {m_laterButton, m_cancelButton, m_closeButton})
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Retry is the same as a first start: startDownload() asks for the link and checks the
    // connection again.
    for (QPushButton* start : {m_updateNowButton, m_retryButton})
        connect(start, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(startDownload()); });
    connect(m_installButton, &QPushButton::clicked, this, [this] { toolkit::fireAndForget(openInstaller()); });

    platform::Connectivity& connectivity = platform::Services::connectivity();
    // The connection is kept so that shutDown() can end it before the dialog is destroyed. The
    // kinds are read from the source when the signal comes.
    m_connectionWatch = connect(&connectivity, &platform::Connectivity::connectivityChanged, this,
                                [this, source = &connectivity] { connectionChanged(source->connectionKinds()); });
    render();
}

// Covers a dialog destroyed without passing through done(), for example together with its parent.
UpdateDialog::~UpdateDialog() { shutDown(); }

QWidget* UpdateDialog::buildReadyPage()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    const QString from = QStringLiteral("v") + UpdateService::currentVersionName();
    auto* versionLine = styledLabel(from + QStringLiteral(" → v") + m_version.versionName,
                                    toolkit::TextStyle::TitleMedium, QStringLiteral("versionLabel"));
    versionLine->setStyleSheet(QStringLiteral("font-weight: 700;")); // bold over the theme's style
    column->addWidget(versionLine);

    // Decided while the page is built, which is enough because the page takes its version once, in
    // the constructor.
    if (m_version.isCritical) {
        QColor tint = material::kOrange500;
        // 0x1A is 26 of 255, about a tenth of full opacity.
        tint.setAlpha(0x1A);
        auto* notice = new TintedBox(tint, 8);
        notice->setObjectName(QStringLiteral("criticalNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("warning"), material::kOrange500, 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = styledLabel(QStringLiteral("Update ini wajib. Anda harus update untuk melanjutkan."),
                                 toolkit::TextStyle::BodyMedium, QStringLiteral("criticalText"));
        text->setWordWrap(true);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, material::kOrange800);
        text->setPalette(palette);
        toolkit::setTextStyle(text, toolkit::TextStyle::BodySmall);
        row->addWidget(text, 1);
        column->addSpacing(4);
        column->addWidget(notice);
    }

    // Without a changelog the heading is left out as well. The text "A\n\nB" gives three lines,
    // the middle one a bullet alone.
    if (m_version.changelog) {
        column->addSpacing(4);
        auto* heading = new QLabel(QStringLiteral("Yang baru:"));
        heading->setObjectName(QStringLiteral("changelogTitle"));
        toolkit::setTextStyle(heading, toolkit::TextStyle::TitleSmall);
        column->addWidget(heading);
        // One line per part, empty parts included and nothing trimmed.
        for (const QString& part : m_version.changelog->split(u'\n')) {
            QLabel* line = styledLabel(QStringLiteral("• ") + part, toolkit::TextStyle::BodyMedium,
                                       QStringLiteral("changelogLine"));
            line->setWordWrap(true);
            column->addWidget(line);
        }
    }
    return page;
}

QWidget* UpdateDialog::buildDownloadingPage()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    column->setSpacing(12);
    auto* what = styledLabel(QStringLiteral("Mengunduh v") + m_version.versionName + QStringLiteral("..."),
                             toolkit::TextStyle::BodyMedium, QStringLiteral("downloadingLabel"));
    what->setWordWrap(true);
    column->addWidget(what);
    // The bar and the text below it get their values from renderProgress().
    m_progressBar = new toolkit::LinearProgress;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setThickness(8);
    m_progressBar->setRoundedEnds(true);
    column->addWidget(m_progressBar);
    m_progressText = smallPrint(styledLabel(QString(), toolkit::TextStyle::BodySmall), "progressText");
    column->addWidget(m_progressText);
    return page;
}

QWidget* UpdateDialog::buildDownloadedPage()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    auto* savedAt = styledLabel(QStringLiteral("File tersimpan di:"), toolkit::TextStyle::BodyMedium,
                                QStringLiteral("savedAtLabel"));
    savedAt->setWordWrap(true);
    column->addWidget(savedAt);
    auto* box = new TintedBox(kPathBoxFill, 8);
    box->setObjectName(QStringLiteral("pathBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    // Not a text style: the style's sheet would replace the family. The bundled monospaced face (an
    // interface font, registered at start), never the system's, at the small print's 12 pixels.
    m_pathLabel = new QLabel;
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setWordWrap(true);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_pathLabel->setFont(mono);
    boxLayout->addWidget(m_pathLabel);
    column->addWidget(box);
    // The size label gets its file from render(), together with the path above it.
    m_sizeLabel = smallPrint(new FileSizeLabel, "sizeLabel");
    column->addWidget(m_sizeLabel);
    return page;
}

// Serves both the error and the offline state; render() fills in the message and picks the hint
// that goes with the state.
QWidget* UpdateDialog::buildProblemPage()
{
    auto* page = new QWidget;
    auto* column = pageColumn(page);
    m_messageLabel = styledLabel(QString(), toolkit::TextStyle::BodyMedium, QStringLiteral("messageLabel"));
    m_hintLabel = smallPrint(styledLabel(QString(), toolkit::TextStyle::BodySmall), "hintLabel");
    for (QLabel* label : {m_messageLabel, m_hintLabel}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    return page;
}

// `progress` is a share from 0 to 1: 0.5 with 5242880 of 10485760 bytes reads "5.0 MB / 10.0 MB
// (50%)".
QString UpdateDialog::progressLine(double progress, qint64 receivedBytes, qint64 totalBytes)
{
    return megabytes(receivedBytes) + QStringLiteral(" MB / ") + megabytes(totalBytes) + QStringLiteral(" MB (")
           + QString::number(progress * 100, 'f', 0) + QStringLiteral("%)");
}

// Accepting and rejecting a QDialog both come through here, so the download is cancelled on either
// way out, before the dialog reports its result.
void UpdateDialog::done(int result)
{
    shutDown();
    QDialog::done(result);
}

void UpdateDialog::keyPressEvent(QKeyEvent* event)
{
    // A mandatory update is not put off by Escape any more than by a tap outside.
    if (m_version.isCritical && event->matches(QKeySequence::Cancel)) {
        // Accepting the event without passing it on keeps QDialog from rejecting the dialog, which
        // is its usual answer to Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void UpdateDialog::shutDown()
{
    // done() and the destructor both call this, so the second call has to do nothing.
    if (m_closed)
        return;
    // Set before the cancellation, so that whatever cancel() triggers already finds the dialog
    // closed.
    m_closed = true;
    disconnect(m_connectionWatch);
    // The member is emptied before cancel() runs, so a call that comes back here finds nothing
    // left to cancel, while the local reference keeps the object alive until cancel() returns.
    if (const auto running = std::exchange(m_runningDownload, nullptr))
        running->cancel();
}

// Runs in the order link, connection check, transfer. After each wait the dialog may be gone, so
// members are touched only once stillOpen() has said yes; what the task needs meanwhile lives in
// its own locals.
QCoro::Task<> UpdateDialog::startDownload()
{
    // Tested before the slot is made: a refused start must not create one, or its end would free
    // the download of another dialog. A second click during the connection check ends here too, as
    // the buttons are still showing then.
    if (g_downloadBusy || !isOpen())
        co_return;
    const DownloadSlot slot;
    const ServiceHold service(m_service);
    const QPointer<UpdateDialog> self(this);
    const auto stillOpen = [&self] { return self && self->isOpen(); };

    // Nothing has been waited for yet, so the dialog's members can be read without a check.
    const std::optional<QString> url = service->resolvedDownloadUrl(m_version.exeUrl);
    if (!url) {
        showProblem(DialogState::error, QStringLiteral("URL download tidak tersedia untuk platform ini."));
        co_return;
    }
    const bool online = co_await service->isOnline();
    if (!stillOpen())
        co_return;
    if (!online) {
        showProblem(DialogState::offline, QStringLiteral("Tidak ada koneksi internet. Silakan coba lagi."));
        co_return;
    }

    m_state = DialogState::downloading;
    // A retry comes here with the figures of the earlier attempt; clearing them puts the bar back
    // to its indeterminate look and hides the old byte counts.
    m_progress = 0;
    m_receivedBytes = 0;
    m_totalBytes = 0;
    render();
    // Each attempt gets a new object, since one cancelled earlier would end the retry as well. The
    // local reference keeps it alive for the transfer, which receives a bare pointer, even after
    // shutDown() has dropped the member's.
    const auto cancellation = std::make_shared<DownloadCancellation>();
    m_runningDownload = cancellation;
    try {
        // Holds the guarded pointer and not `this`, because a report may come after the dialog has
        // been closed or destroyed.
        auto onProgress = [self](double progress, qint64 received, qint64 total) {
            if (self && self->isOpen())
                self->reportProgress(progress, received, total);
        };
        const QString fileName = UpdateService::filenameFor(m_version);
        auto download = service->downloadUpdate(*url, fileName, std::move(onProgress), cancellation.get());
        QString path = co_await std::move(download);
        // A transfer can still finish after it was cancelled. Its file is then ignored, so the
        // offline message set by connectionChanged() is not replaced by the finished page.
        if (!stillOpen() || cancellation->isCancelled())
            co_return;
        // The transfer is over, so closing the dialog from now on has nothing to cancel.
        m_runningDownload.reset();
        m_downloadedFile = std::move(path);
        m_state = DialogState::downloaded;
        render();
    } catch (const std::exception& e) {
        // The dialog's own cancellation (a lost connection, closing) has already said what happens.
        if (cancellation->isCancelled() || !stillOpen())
            co_return;
        // Dropped before the problem is shown, as after a success; a retry sets a new one.
        m_runningDownload.reset();
        // A failed download is named once ("Gagal download: HTTP 404"), its reason after the prefix.
        showProblem(DialogState::error, QStringLiteral("Gagal download: ") + failureText(e));
    }
}

// Starts the installer for the downloaded file. Only a failure changes the dialog: it moves to the
// error page, whose retry button downloads the file again.
QCoro::Task<> UpdateDialog::openInstaller()
{
    // The file is set only by a completed download, and it is dereferenced below.
    if (!m_downloadedFile || !isOpen())
        co_return;
    const ServiceHold service(m_service);
    const QPointer<UpdateDialog> self(this);
    try {
        auto install = service->installUpdate(*m_downloadedFile);
        co_await std::move(install);
        // The installer runs on its own; the dialog stays as it is.
    } catch (const std::exception& e) {
        // The guarded pointer is tested before any member is used, because the dialog may have
        // been destroyed while the installer was being started.
        if (self && self->isOpen())
            showProblem(DialogState::error, QStringLiteral("Gagal install: ") + failureText(e));
    }
}

// Refreshes the bar and its text alone; the state does not change during a transfer, so the icon,
// pages and buttons need no update for each report.
void UpdateDialog::reportProgress(double progress, qint64 receivedBytes, qint64 totalBytes)
{
    m_progress = progress;
    m_receivedBytes = receivedBytes;
    m_totalBytes = totalBytes;
    renderProgress();
}

// The connection counts as lost when the list holds none of the four kinds below, an empty list
// included. One of them is enough, so going from WiFi to mobile data does not stop the download.
void UpdateDialog::connectionChanged(const QList<platform::ConnectionKind>& kinds)
{
    using platform::ConnectionKind;
    // A report the system could not make (Unknown) is no news of a lost connection.
    const bool connected = kinds.contains(ConnectionKind::Mobile) || kinds.contains(ConnectionKind::WiFi)
                           || kinds.contains(ConnectionKind::Ethernet) || kinds.contains(ConnectionKind::Unknown);
    // Outside a running transfer a lost connection changes nothing on screen; startDownload()
    // makes its own check before it begins.
    if (connected || m_state != DialogState::downloading)
        return;
    // Cancelled before the message is shown: the ending task sees the cancellation and stays
    // silent, so the offline text is not overwritten by a download error.
    if (const auto running = std::exchange(m_runningDownload, nullptr))
        running->cancel();
    showProblem(DialogState::offline, QStringLiteral("Koneksi terputus. Download dijeda."));
}

// `state` is expected to be error or offline, the two for which render() shows the problem page
// with this message.
void UpdateDialog::showProblem(DialogState state, const QString& message)
{
    m_state = state;
    m_errorMessage = message;
    render();
}

// Sets every visible part from the current state and not from the one before, so it can be called
// after any change and as often as needed. Whoever changes m_state has to call it, or the old page
// stays on screen.
void UpdateDialog::render()
{
    const bool critical = m_version.isCritical;
    switch (m_state) {
    case DialogState::ready:
    case DialogState::downloading:
        m_icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("system_update"), AppTheme::primary(), kStateIconSize));
        m_title->setText(QStringLiteral("Update Tersedia!"));
        break;
    case DialogState::downloaded:
        m_icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("check_circle"), material::kGreen500, kStateIconSize));
        m_title->setText(QStringLiteral("Download Selesai!"));
        break;
    case DialogState::error:
    case DialogState::offline:
        m_icon->setPixmap(toolkit::iconPixmap(toolkit::Icon("error"), material::kOrange500, kStateIconSize));
        m_title->setText(QStringLiteral("Terjadi Kesalahan"));
        break;
    }
    const bool problem = m_state == DialogState::error || m_state == DialogState::offline;
    m_readyPage->setVisible(m_state == DialogState::ready);
    m_downloadingPage->setVisible(m_state == DialogState::downloading);
    m_downloadedPage->setVisible(m_state == DialogState::downloaded);
    m_problemPage->setVisible(problem);

    // Filled in every state; until a file has been downloaded the hidden page holds "-" and a size
    // of zero.
    m_pathLabel->setText(m_downloadedFile.value_or(QStringLiteral("-")));
    m_sizeLabel->setFile(m_downloadedFile);
    m_messageLabel->setText(m_errorMessage.value_or(QStringLiteral("Terjadi kesalahan.")));
    m_hintLabel->setText(m_state == DialogState::offline ? QStringLiteral("Periksa koneksi internet Anda.")
                                                         : QStringLiteral("Coba lagi atau periksa koneksi."));
    renderProgress();

    // The offer can be put off only when the update is not mandatory; once the file is there, the
    // button shows for both kinds.
    m_laterButton->setVisible((m_state == DialogState::ready && !critical) || m_state == DialogState::downloaded);
    m_updateNowButton->setVisible(m_state == DialogState::ready);
    m_cancelButton->setVisible(m_state == DialogState::downloading);
    m_installButton->setVisible(m_state == DialogState::downloaded);
    // With a mandatory update the problem page offers the retry alone.
    m_closeButton->setVisible(problem && !critical);
    m_retryButton->setVisible(problem);
}

void UpdateDialog::renderProgress()
{
    // Indeterminate until the first share is known.
    m_progressBar->setValue(m_progress > 0 ? m_progress : -1);
    // The server may not have told the total size; the line is then hidden, as it would read "/
    // 0.0 MB". The bar does not depend on the total and follows the share by itself.
    m_progressText->setVisible(m_totalBytes > 0);
    if (m_totalBytes > 0)
        m_progressText->setText(progressLine(m_progress, m_receivedBytes, m_totalBytes));
}
