#pragma once
// "/admin/excel": the student spreadsheets of the whole school. Three cards: the import template
// listing every registered student, the import of new students into the class each row names (or a
// chosen class), and the export of all students or of one class. The outcome of the last action
// shows in a result box below the cards.
#include "toolkit/widgets/scaffold.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class ClassModel;
class ClassProvider;
class ExcelService;
class QLabel;
class QPushButton;
class QScrollArea;
class ScreenFrame;
class QWidget;

namespace toolkit {
class DropDown;
}

class ExcelStudentScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ExcelStudentScreen(QWidget* parent = nullptr);
    ~ExcelStudentScreen() override;

    bool isBusy() const { return m_busy; }
    std::optional<QString> resultMessage() const { return m_resultMessage; }
    bool resultIsSuccess() const { return m_resultIsSuccess; }

private:
    void _downloadTemplate();
    void _importExcel();
    void _exportExcel();
    void rebuildClassChoices();
    void setBusy(bool busy);
    void showResult(const QString& message, bool success, bool partial = false);

    ClassProvider& m_classes;
    std::unique_ptr<ScreenFrame> m_frame;
    std::unique_ptr<ExcelService> m_excel;
    bool m_busy = false;
    std::optional<QString> m_resultMessage;
    bool m_resultIsSuccess = false;
    std::optional<QString> m_filterClassId;
    std::optional<QString> m_targetClassId;

    QList<QPushButton*> m_buttons;
    toolkit::DropDown* m_targetChoice;
    toolkit::DropDown* m_filterChoice;
    QScrollArea* m_scroll;
    QWidget* m_resultBox;
    QLabel* m_resultIcon;
    QLabel* m_resultText;
};
