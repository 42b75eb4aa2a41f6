#pragma once
// "/kepala-madrasah/guru-journal", "/kurikulum/guru-journal", "/bk/guru-journal": the notes of the
// headmaster's office on individual teachers (`km_guru_journals`), newest first, each with its
// teacher's name and main role. Every keeper of the notes who opens it adds, edits and deletes any
// note (the database admits the headmaster, the coordinator, the counsellors and the
// administrator; the author stays the one who wrote it). An edit changes a note's text alone: its
// form shows the note's teacher without offering another. It loads the notes and the teaching staff
// side by side after the first frame and after every save or delete; a failed load is a notice
// over the notes held before. "Tambah" is off until the first load ends, while a write runs and
// while there is no teacher to choose.
#include "models/km_guru_journal_model.h"
#include "services/kepala_madrasah_service.h"
#include "widgets/list_screen.h"

#include <QCoroTask>
#include <QList>
#include <optional>

namespace toolkit {
class FloatingActionButton;
}

class KepalaMadrasahGuruJournalScreen : public ListScreen {
    Q_OBJECT
public:
    explicit KepalaMadrasahGuruJournalScreen(QWidget* parent = nullptr);
    ~KepalaMadrasahGuruJournalScreen() override;

    const QList<KmGuruJournalModel>& notes() const { return m_notes; }
    const QList<KmTeacher>& teachers() const { return m_teachers; }

    QCoro::Task<> _showForm(std::optional<KmGuruJournalModel> existing = std::nullopt);
    QCoro::Task<> _delete(KmGuruJournalModel note);

private:
    QCoro::Task<> _load() override;
    void render() override;
    void startWrite();
    void endWrite();
    QWidget* noteCard(const KmGuruJournalModel& note);
    void updateAddButton();

    KepalaMadrasahService m_service;
    QList<KmGuruJournalModel> m_notes;
    QList<KmTeacher> m_teachers;
    bool m_busy = true; // until the first load ends, and while a write runs
    toolkit::FloatingActionButton* m_add = nullptr;
};
