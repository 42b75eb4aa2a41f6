#pragma once
// "Absensi Bimbingan": the attendance of one classical guidance meeting, opened from the meetings
// of "/bk/klasikal" with the meeting and the class's students. Reads the stored rows
// (`bk_klasikal_absensi`) and writes the whole sheet in one save; a student without a stored row
// starts on "hadir". After a failed read nothing can be saved (it would overwrite the stored
// statuses and notes with the defaults) until "Coba Lagi" reads the sheet. Reads after the first
// frame, one read at a time.
#include "models/bk_klasikal_model.h"
#include "models/student_model.h"
#include "services/bk_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class LoadCycle;
class PageStates;
class ScreenFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
namespace toolkit {
class Chip;
class FloatingActionButton;
class TextField;
} // namespace toolkit

class BkKlasikalAbsensiScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    BkKlasikalAbsensiScreen(QString materiId, QString materi, QList<StudentModel> students, QWidget* parent = nullptr);
    ~BkKlasikalAbsensiScreen() override;

    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    // Whether the stored sheet was read (saving is possible only then).
    bool isLoaded() const { return m_loaded; }
    const QMap<QString, QString>& statuses() const { return m_statuses; }
    QString note(const QString& studentId) const;

    // Sets a student's status, as a tap on its chip does.
    void setStatus(const QString& studentId, const QString& status);
    void setNote(const QString& studentId, const QString& note);

    QCoro::Task<> _load();
    QCoro::Task<> _save();

private:
    void buildRows();
    void render();

    QString m_materiId;
    QString m_materi;
    QList<StudentModel> m_students;
    BkService m_service;
    QMap<QString, QString> m_statuses;
    QHash<QString, toolkit::TextField*> m_notes;
    QHash<QString, QList<toolkit::Chip*>> m_chips;
    bool m_saving = false;
    bool m_loaded = false;

    PageStates* m_page = nullptr;
    std::unique_ptr<ScreenFrame> m_frame; // the bar and the body's load cycle
    LoadCycle* m_loads = nullptr;
    QLabel* m_summary = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_saveAction = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
};
