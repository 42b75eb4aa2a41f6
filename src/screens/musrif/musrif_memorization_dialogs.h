#pragma once
// The boarding supervisor's two further Quran dialogs, beside the shared reading and memorisation
// entries:
// - AddDoaDialog, "Tambah Doa": one prayer text for the shared doa list (name, category,
//   description), written through MusrifService.createDoaItem.
// - TahfidzDialog, "Tandai Tahfidz": whole juz ticked as memorised for one student. Saving marks
//   the newly ticked juz first, then unmarks the unticked ones (their tahfidz rows and the
//   memorisations a mark filled in), one call after another; the first failure stops the rest and
//   keeps what was written.
// Both await the screen's completion work (reload and notice) before they close.
#include "models/student_model.h"
#include "screens/shared/quran_entry_dialogs.h"
#include "services/musrif_service.h"

#include <QList>
#include <QSet>

class QAbstractButton;

namespace toolkit {
class DropDown;
class TextArea;
class TextField;
} // namespace toolkit

class AddDoaDialog : public QuranEntryDialog {
    Q_OBJECT
public:
    using Done = std::function<QCoro::Task<>()>;
    AddDoaDialog(MusrifService service, Done done, QWidget* parent = nullptr);

    QCoro::Task<> save() override;

private:
    MusrifService m_service;
    Done m_done;
    toolkit::TextField* m_name;
    toolkit::DropDown* m_category;
    toolkit::TextArea* m_description;
};

class TahfidzDialog : public QuranEntryDialog {
    Q_OBJECT
public:
    using Done = std::function<QCoro::Task<>()>;
    TahfidzDialog(StudentModel student, MusrifService service, QList<int> marked, Done done, QWidget* parent = nullptr);

    // The juz ticked now, in the order they were ticked.
    const QList<int>& selected() const { return m_selected; }
    void toggle(int juz);

    QCoro::Task<> save() override;

private:
    StudentModel m_student;
    MusrifService m_service;
    QList<int> m_marked;
    QList<int> m_selected;
    Done m_done;
    QList<QAbstractButton*> m_chips;
};
