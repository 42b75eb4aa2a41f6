#pragma once
// The bulk update dialog of the student screen: download the class's update workbook, edit it in a
// spreadsheet program, import the edits. Its state lives for one opening; a step that finishes
// after the dialog or the screen has closed changes nothing.
#include "services/excel_service.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

class ClassProvider;
class QLabel;
class StudentProvider;

namespace toolkit {
class Button;
class CircularProgress;
} // namespace toolkit

class StudentBulkUpdateDialog : public QDialog {
    Q_OBJECT
public:
    StudentBulkUpdateDialog(QWidget* screen, ExcelService excel, StudentProvider& students, ClassProvider& classes,
                            QString classId, QString className);

    bool isDownloading() const { return m_downloading; }
    bool isImporting() const { return m_importing; }
    std::optional<QString> savedPath() const { return m_savedPath; }
    std::optional<QString> resultMessage() const { return m_resultMessage; }
    bool resultIsFailure() const { return m_resultIsFailure; }

    // "3 diupdate • 0 tidak berubah • 2 tidak ditemukan (111, 222) (dari 5 baris)".
    static QString resultText(const StudentUpdateResult& result, int rowCount);

    void doDownload();
    void doImport();

protected:
    void done(int result) override;

private:
    // Runs `change` and redraws, only while the dialog and its screen are open.
    template <typename Change> void safeSet(Change change);
    void render();
    // `label` hidden at first, keeping the room of `lines` lines and `padding` meanwhile.
    static void keepRoom(QLabel* label, int lines, int padding = 0);

    QPointer<QWidget> m_screen;
    ExcelService m_excel;
    StudentProvider& m_students;
    ClassProvider& m_classes;
    QString m_classId;
    QString m_className;
    bool m_open = true;
    bool m_downloading = false;
    bool m_importing = false;
    std::optional<QString> m_savedPath;
    std::optional<QString> m_resultMessage;
    bool m_resultIsFailure = false;

    toolkit::Button* m_downloadButton;
    toolkit::CircularProgress* m_downloadProgress;
    QLabel* m_savedLabel;
    toolkit::Button* m_importButton;
    toolkit::CircularProgress* m_importProgress;
    QLabel* m_resultLabel;
};
