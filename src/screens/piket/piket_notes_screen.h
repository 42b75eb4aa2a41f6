#pragma once
// "/piket/notes": the duty notes of a school day, inside the back guard. The signed-in officer's
// own notes of the chosen date in a panel of their own (add, and edit or delete through each
// card's menu), then every officer's notes of that date, the own ones highlighted; other officers'
// notes carry no menu. Only a user on the roster of the chosen date's weekday sees them; everybody
// else sees the "Tidak Ada Jadwal Piket" panel. The date is picked among the last 30 days (device
// clock). It reloads on its refresh button, the pull-down, a picked date and after every change;
// it does not follow the master-data notifier; a reload asked for during a load runs once after it.
// A failed load is a notice over the notes shown, or with none shown its reason and "Coba Lagi".
// Times show in the device's local time.
#include "models/piket_note_model.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FrameStates;
class LoadCycle;
class ScreenFrame;
class PiketService;
class QWidget;

class PiketNotesScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit PiketNotesScreen(QWidget* parent = nullptr);
    ~PiketNotesScreen() override;

    bool isLoading() const;
    bool isOnDuty() const { return m_onDuty; }
    const QDateTime& selectedDate() const { return m_date; }
    const QList<PiketNoteModel>& notes() const { return m_all; }

    QCoro::Task<> _load();
    // The chosen date becomes the selected one and a reload starts.
    QCoro::Task<> _pickDate();
    QCoro::Task<> _add();
    QCoro::Task<> _edit(PiketNoteModel note);
    QCoro::Task<> _delete(PiketNoteModel note);

private:
    // The add or edit dialog, whose "Simpan" runs `write` with the trimmed text and the saving flag
    // on while the dialog stays open; once stored, the `success` notice and a load. A refusal is
    // `failurePrefix` and its text, with the dialog still open over what was typed.
    QCoro::Task<> writeNote(QString title, QString text, std::function<QCoro::Task<>(QString)> write, QString success,
                            QString failurePrefix);
    void render();
    QWidget* buildPage();
    QWidget* noteCard(const PiketNoteModel& note, bool inAllNotes);
    bool isToday() const;

    std::unique_ptr<PiketService> m_service;
    std::unique_ptr<ScreenFrame> m_frame; // the bar, the page and its load cycle
    FrameStates* m_states = nullptr;      // the frame's
    LoadCycle* m_loads = nullptr;         // the frame's
    QDateTime m_date;
    bool m_saving = false;
    bool m_onDuty = false;
    QList<PiketNoteModel> m_all;
    QList<PiketNoteModel> m_own;
};
