#pragma once
// Offers a newer application version: its version line, whether it is mandatory and what is new,
// then downloads its Windows installer with visible progress while watching the connection, and
// hands the finished installer to the operating system. The root view shows it with
//     toolkit::showDialog(context, dialog, {.barrierDismissible = !version.isCritical});
// Only one download runs in the whole application: a start in any update dialog is ignored while
// another start or download is under way. Closing the dialog cancels its running download (the
// partial file is deleted) and ends the connection watch.
#include "models/app_version_model.h"
#include "services/update_service.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace platform {
enum class ConnectionKind;
}
namespace toolkit {
class LinearProgress;
}

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    enum class DialogState { ready, downloading, downloaded, error, offline };
    Q_ENUM(DialogState)

    // `service` null: one over the process's backend client with the build's update settings.
    explicit UpdateDialog(AppVersionModel version, std::unique_ptr<UpdateService> service = nullptr,
                          QWidget* parent = nullptr);
    ~UpdateDialog() override;

    const AppVersionModel& version() const { return m_version; }
    DialogState state() const { return m_state; }

    // The progress line: received and total megabytes with one decimal and the percentage without
    // decimals ("5.0 MB / 10.0 MB (50%)").
    static QString progressLine(double progress, qint64 receivedBytes, qint64 totalBytes);

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class FileSizeLabel;

    QWidget* buildReadyPage();
    QWidget* buildDownloadingPage();
    QWidget* buildDownloadedPage();
    QWidget* buildProblemPage();

    QCoro::Task<> startDownload();
    QCoro::Task<> openInstaller();
    void reportProgress(double progress, qint64 receivedBytes, qint64 totalBytes);
    void connectionChanged(const QList<platform::ConnectionKind>& kinds);
    void showProblem(DialogState state, const QString& message);
    void render();
    void renderProgress();
    // Stops everything the open dialog runs: the connection watch and the download.
    void shutDown();
    bool isOpen() const { return !m_closed; }

    AppVersionModel m_version;
    // Shared with running tasks, which keep it until their transfer or process has ended.
    std::shared_ptr<UpdateService> m_service;
    DialogState m_state = DialogState::ready;
    double m_progress = 0;
    qint64 m_receivedBytes = 0;
    qint64 m_totalBytes = 0;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_downloadedFile;
    std::shared_ptr<DownloadCancellation> m_runningDownload;
    QMetaObject::Connection m_connectionWatch;
    bool m_closed = false;

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_readyPage = nullptr;
    QWidget* m_downloadingPage = nullptr;
    QWidget* m_downloadedPage = nullptr;
    QWidget* m_problemPage = nullptr;
    toolkit::LinearProgress* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_pathLabel = nullptr;
    FileSizeLabel* m_sizeLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_laterButton = nullptr;
    QPushButton* m_updateNowButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_installButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_retryButton = nullptr;
};
