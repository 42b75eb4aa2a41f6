#pragma once
// The counsellor's mapping and programmes on "/bk/potensi" ("Pemetaan & Program"): a class is
// chosen, its programmes listed (or the three category cards offered when it has none), a
// programme opened to its students' plan entries with a preview line each; programmes are created
// from the cards or the category picker (which offers the categories the class has none of yet;
// with all three there, no new programme is offered) and deleted with their entries, entries are added and
// edited in the plan dialog and deleted, and the programmes of every class are exported as one
// PDF ("pemetaan_program_bk.pdf"). Tables `classes`, `students`, `bk_program`,
// `bk_program_siswa`; reloads the chosen class on the master-data notifier (the programme tables
// are not among those it watches). It loads after the first frame, one load at a time
// (`LoadCycle`); a chosen class shows the loading view until its programmes are read. A class
// chosen while another loads shows only its own data. A failed load is a notice, and with nothing
// shown its reason with "Coba Lagi".
#include "models/bk_layanan_model.h"
#include "screens/bk/program_state.h"
#include "services/bk_service.h"

#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QColor>
#include <memory>

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class FormSubmit;
class LoadCycle;
class PageStates;
class ScreenFrame;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

class BkProgramScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkProgramScreen(QWidget* parent = nullptr);
    ~BkProgramScreen() override;

    BkProgramState& state() { return *m_state; }
    bool isLoading() const;
    bool isExporting() const { return m_exporting; }

    QCoro::Task<> _onSelectClass(QString classId);
    QCoro::Task<> _showKategoriPicker();
    QCoro::Task<> _createProgram(QString kategori);
    QCoro::Task<> _openForm(std::optional<BkProgramSiswaModel> existing = std::nullopt);
    QCoro::Task<> _deleteProgram(BkProgramModel program);
    QCoro::Task<> _deleteSiswa(BkProgramSiswaModel entry);
    QCoro::Task<> _export();

private:
    QCoro::Task<> _load();
    void render();
    QWidget* programCard(const BkProgramModel& program);
    QWidget* entryCard(const BkProgramModel& program, const BkProgramSiswaModel& entry);
    // The opened programme as the reloaded list has it; none when it is gone.
    void reselect();
    // The categories the chosen class has no programme of, in the picker's order: the database
    // holds one programme of a category per class, so only these are offered.
    QStringList missingKategori() const;

    BkProgramState* m_state;
    bool m_exporting = false;
    PageStates* m_page = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the body's load cycle
    LoadCycle* m_loads = nullptr;
    toolkit::DropDown* m_classPicker = nullptr;
    QVBoxLayout* m_content = nullptr;
    toolkit::IconButton* m_deleteProgram = nullptr;
    toolkit::IconButton* m_exportAction = nullptr;
    toolkit::FloatingActionButton* m_add = nullptr;
};

// The plan of one student in a programme ("Tambah Siswa" / "Edit Siswa"), which redraws its fields
// as choices change; "Simpan" saves it with the dialog open and closes it accepted once saved.
class BkProgramSiswaDialog : public QDialog {
    Q_OBJECT
public:
    BkProgramSiswaDialog(BkProgramModel program, QList<StudentModel> students,
                         std::optional<BkProgramSiswaModel> existing, QWidget* parent = nullptr);

    BkProgramSiswaFormState& state() { return m_state; }
    QCoro::Task<> _simpan();

private:
    void render();

    BkProgramModel m_program;
    BkProgramSiswaFormState m_state;
    bool m_editing;
    QVBoxLayout* m_fields = nullptr;
    QWidget* m_save = nullptr;
    FormSubmit* m_submit = nullptr;
};

// The category's label, description, colour and icon; any key other than "peminatan" and "studi"
// looks like "karier".
struct BkKategoriLook {
    QString label;
    QString description;
    QColor colour;
    toolkit::Icon icon;
};
BkKategoriLook bkKategoriLook(const QString& kategori);
