#pragma once
// The counselling service form ("Tambah Layanan BK" / "Edit Layanan BK"), opened over the
// counselling service list: kind and form, title, classes of a group service, the case and warning
// of individual counselling, the students (through the student picker), a note, and the three
// stages with their texts, times and, in stage 2, the involved roles and the person chosen for
// each. The stage header follows the texts. Saving writes the record and its students in one
// request and closes the form with true; a refused or failed save keeps everything entered
// (including the stage times it set) and says why.
#include "screens/bk/layanan_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class FormSubmit;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
namespace toolkit {
class Button;
class Chip;
class CircularProgress;
class DropDown;
class TextArea;
class TextField;
} // namespace toolkit

class BkLayananFormDialog : public QDialog {
    Q_OBJECT
public:
    BkLayananFormDialog(BkLayananFormState::Input input, QWidget* parent = nullptr);

    BkLayananFormState& state() { return *m_state; }
    bool isSaving() const { return m_saving; }
    // Runs when a save has gone through, also when the dialog was closed while it ran.
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    QCoro::Task<> _pickStudents();
    QCoro::Task<> _pickDateTime(int stage);
    QCoro::Task<> _simpan();

private:
    QWidget* stageTitle(const QString& text);
    QWidget* waktuTile(int stage);
    void render();
    void renderStages();

    BkLayananFormState* m_state;
    FormSubmit* m_submit = nullptr;
    bool m_saving = false;
    std::function<void()> m_onSaved;

    QList<QWidget*> m_segments;
    toolkit::DropDown* m_kind = nullptr;
    toolkit::DropDown* m_form = nullptr;
    toolkit::TextField* m_title = nullptr;
    QWidget* m_classPart = nullptr;
    QVBoxLayout* m_classChips = nullptr;
    QWidget* m_casePart = nullptr;
    toolkit::DropDown* m_warning = nullptr;
    toolkit::TextField* m_case = nullptr;
    toolkit::Button* m_students = nullptr;
    toolkit::TextArea* m_note = nullptr;
    toolkit::TextArea* m_orientasi = nullptr;
    toolkit::TextArea* m_inti = nullptr;
    toolkit::TextArea* m_analisis = nullptr;
    toolkit::TextArea* m_evaluasi = nullptr;
    QList<QLabel*> m_times;
    QHash<QString, toolkit::Chip*> m_roleChips;
    QHash<QString, toolkit::DropDown*> m_persons;
    QPushButton* m_save = nullptr;
    toolkit::CircularProgress* m_progress = nullptr;
};

// Opens the form over `context`; true after a save.
// `onSaved` runs once a save has gone through, whether or not the dialog is still open then.
QCoro::Task<bool> showLayananForm(QWidget* context, BkLayananFormState::Input input,
                                  std::function<void()> onSaved = {});
