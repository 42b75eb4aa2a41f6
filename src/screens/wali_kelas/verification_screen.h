#pragma once
// "/wali-kelas/verification": the homeroom teacher's check of each student's master data, one
// `student_verifications` row per student (verified, complete, wrong items). It loads the class,
// its students (A to Z) and then each student's row one request after another, after the first
// frame and on the pull-down refresh. A failed read of the class or the students shows
// "Gagal memuat: " with "Coba Lagi"; when a student's row fails to arrive the load stops there,
// the students whose row was not read are marked "Belum terbaca" with their switches off, and a
// notice names the failure. Every change is written at once as the whole seven-column row; the
// saves of one student run one at a time and the last one sends the state on screen then, so
// the stored row is never older than what the screen shows. It changes no student data.
#include "models/class_model.h"
#include "models/student_model.h"
#include "services/wali_kelas_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class SearchField;

namespace toolkit {
class IconButton;
}

class VerificationScreen : public ListScreen {
    Q_OBJECT
public:
    explicit VerificationScreen(QWidget* parent = nullptr);
    ~VerificationScreen() override;

    // The five wrong-item labels, as they are stored.
    static const QStringList& errorFieldLabels();

    // What the screen holds of one student.
    struct Check {
        bool read = false; // the student's row (or its absence) arrived
        bool verified = false;
        bool complete = false;
        bool hasErrors = false;
        QStringList errorFields;
    };
    const QList<StudentModel>& students() const { return m_students; }
    Check checkOf(const QString& studentId) const { return m_checks.value(studentId); }
    bool isSaving(const QString& studentId) const { return m_saving.contains(studentId); }

    // The students that match the search (name, else NISN, else NIS), by name in the chosen order.
    QList<StudentModel> _filteredStudents() const;
    // Writes the student's row as the screen holds it now.
    void _saveVerification(const QString& studentId, bool showSuccess = false);
    QCoro::Task<> _showErrorFieldsDialog(StudentModel student);

private:
    struct Page;
    QCoro::Task<> _load() override;
    void render() override;
    QWidget* studentCard(const StudentModel& student);
    void renderCounter();
    QCoro::Task<> saveRuns(QString studentId);

    WaliKelasService m_service;
    std::optional<ClassModel> m_class;
    bool m_noClass = false;
    QList<StudentModel> m_students;
    QList<StudentModel> m_shown;
    QHash<QString, Check> m_checks;
    // Students with a save under way, and those whose state changed again meanwhile.
    QSet<QString> m_saving;
    QSet<QString> m_pending;
    QSet<QString> m_successWanted;
    QString m_search;
    bool m_ascending = true;

    QWidget* m_header = nullptr;
    QLabel* m_classLine = nullptr;
    QLabel* m_counter = nullptr;
    QWidget* m_searchRow = nullptr;
    SearchField* m_searchField = nullptr;
    toolkit::IconButton* m_sortButton = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_noMatchText = nullptr;
};
