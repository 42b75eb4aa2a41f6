#pragma once
// "/bk/klasikal": the counsellor's classical guidance of a chosen class. Reads the classes
// (`classes`), then for the chosen class its students (`students`) and the counsellor's own record
// with its meetings (`bk_klasikal`, `bk_klasikal_materi`); adds a meeting through the dialog
// "Tambah Materi Bimbingan", deletes one without asking, and opens a meeting's attendance and the
// class's recap. Reloads the chosen class on the master-data notifier (the class list when none is
// chosen). One load at a time, after the first frame, on the refresh action, a class choice and the
// notifier (one asked for meanwhile runs after it); a failed load shows its reason with "Coba Lagi"
// in place of the page, never an empty class. The class's silent reloads (after a meeting is added
// or its attendance closes) are numbered, so the screen only shows the chosen class's data.
#include "models/bk_klasikal_model.h"
#include "models/class_model.h"
#include "models/student_model.h"
#include "services/bk_service.h"
#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"
#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class LoadCycle;
class ScreenFrame;
class PageStates;
class QPushButton;
class QVBoxLayout;
namespace toolkit {
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

// A meeting's date as the screens show it: "Senin, 03 Maret 2025".
QString bkKlasikalDate(const QDate& date);
// Hour and minute as "HH:mm".
QString bkFmtTime(const QTime& time);

// "Tambah Materi Bimbingan": the day, the topic (blanks alone are no topic) and the two times of a
// new meeting of the class; saves with the dialog open and closes accepted once it is stored.
class KlasikalMateriDialog : public FormDialog {
    Q_OBJECT
public:
    KlasikalMateriDialog(QString classId, QWidget* parent = nullptr);

    QDate date() const { return m_date; }
    const std::optional<QTime>& start() const { return m_start; }
    const std::optional<QTime>& end() const { return m_end; }
    void setDate(const QDate& date);
    void setStart(const QTime& time);
    void setEnd(const QTime& time);

private:
    QCoro::Task<> pickDate();
    QCoro::Task<> pickTime(bool start);
    void showValues();

    QString m_classId;
    QDate m_date;
    std::optional<QTime> m_start;
    std::optional<QTime> m_end;
    QPushButton* m_dateButton;
    QPushButton* m_startButton;
    QPushButton* m_endButton;
    toolkit::TextField* m_topic;
};

class BkBimbinganKlasikalScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit BkBimbinganKlasikalScreen(QWidget* parent = nullptr);
    ~BkBimbinganKlasikalScreen() override;

    bool isLoading() const;
    bool isDeleting() const { return m_deleting; }
    const std::optional<QString>& selectedClassId() const { return m_classId; }
    const std::optional<BkKlasikalModel>& record() const { return m_record; }
    const QList<StudentModel>& students() const { return m_students; }

    QCoro::Task<> _load();
    void _onSelectClass(QString classId);
    QCoro::Task<> _openForm();
    QCoro::Task<> _deleteMateri(QString materiId);
    // Opens the meeting's attendance; the class reloads when it closes.
    void openAbsensi(const BkKlasikalMateri& materi);

private:
    // The chosen class's students and record; false when a newer load overtook it.
    QCoro::Task<bool> _loadKlasikal();
    // The classes, then the chosen class's students and record.
    QCoro::Task<> readAll();
    void render();
    void showActions();
    QWidget* materiCard(const BkKlasikalMateri& materi);

    BkService m_service;
    QList<ClassModel> m_classes;
    QList<StudentModel> m_students;
    std::optional<BkKlasikalModel> m_record;
    bool m_deleting = false;
    std::optional<QString> m_classId;
    toolkit::LoadCounter m_classReads;

    std::unique_ptr<ScreenFrame> m_frame; // the bar, the body's load cycle
    LoadCycle* m_loads = nullptr;
    PageStates* m_states = nullptr;
    toolkit::IconButton* m_recapAction = nullptr;
    toolkit::FloatingActionButton* m_addButton = nullptr;
    toolkit::DropDown* m_classPicker = nullptr;
    QWidget* m_page = nullptr;
    QVBoxLayout* m_content = nullptr;
};
