#pragma once
// What the treasurer's two fee sheets (the month sheet and the year grid) stand on: one class of
// the current academic year, its students sorted by name, their paid marks by fee month, the
// pending changes, the flows that read and write them, the save dialog's frame and the error
// dialog of a failed save.
//
// Loading, one load at a time after the first frame, on the refresh, a class chosen and every
// master-data notice (one asked for during a load runs after it): the prices and scholarships
// until they have been read (after the classes when the root has none yet), then the chosen
// class's students and every payment of the year, filtered on the device; the students of a class
// no longer chosen are dropped. A failed read is the notice of its prefix and, as nothing of the
// class is then shown, its reason with "Coba Lagi" in place of the sheet. Saving: every pending change in one request
// (all or none), which locks the paid ones; with a posting, the fee posting of every touched month is then rebuilt in
// the database from the payments stored as paid there (so payments other users stored count too). The changes stay
// pending until the postings are written too, so a failed posting is retried by the next save. A cancellation writes
// one month back unpaid and rebuilds an existing posting of it, never a new one; the marks change only once both are
// written, so a failed cancellation is retried from the still locked cell.
#include "models/spp_models.h"
#include "models/student_model.h"

#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class BendaharaService;
class ClassProvider;
class LoadCycle;
class ScreenFrame;
class PageStates;
class QDialog;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
namespace toolkit {
class Card;
class DropDown;
class FloatingActionButton;
class IconButton;
} // namespace toolkit

// What "Simpan Pembayaran SPP?" answers.
enum FeeSaveChoice { kFeeSaveCancelled = 0, kFeeSaveOnly = 1, kFeeSaveAndPost = 2 };

// The dialog "Simpan Pembayaran SPP?" with its title; the caller adds its text to `column` and
// then the answers with addFeeSaveAnswers.
QDialog* feeSaveDialogFrame(QVBoxLayout*& column);
// "Batal", "Simpan Saja" and "Simpan & Catat Kas", closing the dialog with their FeeSaveChoice.
void addFeeSaveAnswers(QDialog* dialog, QVBoxLayout* column);

// "Error Simpan SPP": the whole text of a failed fee save, scrollable, closed with "Tutup".
QCoro::Task<> showFeeSaveError(QWidget* context, QString text);

class FeeSheet : public toolkit::Scaffold {
    Q_OBJECT
public:
    using Marks = std::array<bool, 13>; // by fee month 1 to 12; [0] unused

    ~FeeSheet() override;

    int academicYear() const { return m_year; }
    // While a load or a write runs (the sheet shows the loading indicator).
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    const QList<StudentModel>& students() const { return m_students; }
    // The pending changes as "<student id>|<month>", in the order they were first made.
    const QStringList& pending() const { return m_pending; }
    bool isTicked(const QString& studentId, int month) const { return m_ticked.value(studentId)[month]; }
    bool isLocked(const QString& studentId, int month) const { return m_locked.value(studentId)[month]; }
    // Ticked here and not yet stored as paid.
    bool isFresh(const QString& studentId, int month) const;
    // The fee rule for the student's class less the current scholarship, not rounded.
    double netMonthlyFee(const StudentModel& student) const;

protected:
    // The texts in which the sheets differ.
    struct Texts {
        QString title;
        QString noClass;       // the message while no class is chosen
        QString loadFailure;   // the notice before the error of a failed class load
        QString messageName;   // the object name of the message
        QString failedPrefix;  // the notice before the error of a failed cancellation
        QString cancelledText; // the notice of a cancellation
    };
    // The screen sets the academic start year.
    FeeSheet(QWidget* parent, Texts texts);

    // The fee that a paid month of the student is stored with and posted at.
    virtual double feeOf(const StudentModel& student) const = 0;
    // Draws the students anew after a class load, and their marks after they changed.
    virtual void buildRows() = 0;
    virtual void updateRows() = 0;
    // The notice of a stored save of `count` changes.
    virtual QString savedText(int count, bool posted) const = 0;
    // Shows the state of the screen; calls showState.
    virtual void render() = 0;
    // The refresh action, then the loading view, the message for no class or no students, or the
    // body; true when the body shows.
    bool showState();
    // The screen's page, under the title bar.
    void setSheetPage(QWidget* page);

    // The card with the class chooser "Kelas" ("classPicker"); the caller may add to its column.
    toolkit::Card* addClassCard(QVBoxLayout*& box);
    // The message and `body` stacked; which shows is render's choice.
    QWidget* addContent(QWidget* body);
    // The floating save button ("saveButton"); hidden while nothing is pending.
    toolkit::FloatingActionButton* addSaveButton();
    // "Simpan (<pending>)", or "Menyimpan..." while loading.
    QString saveText() const;

    // One pending change: its student, month and whether it is ticked now.
    struct Change {
        const StudentModel* student = nullptr;
        int month = 0;
        bool paid = false;
    };
    // The pending changes of the shown students, in their order.
    QList<Change> changes() const;

    // The load: the base until it has been read, then the chosen class.
    QCoro::Task<> _load();
    // Reads the sheet again (once more after a running load).
    void reload();
    void markPending(const QString& studentId, int month);
    void setTicked(const QString& studentId, int month, bool value);
    const StudentModel* studentOf(const QString& id) const;

    // The save once the screen checked who saves: nothing while a save runs or nothing is
    // pending; else `ask` gives the dialog (none: stored at once without a posting), and the
    // changes are stored as answered; a stored save reloads the class when `reload`.
    // `cancelledText`, when given, is the notice of "Batal".
    QCoro::Task<> save(std::function<QDialog*()> ask, bool reload, QString cancelledText = {});
    // Writes the month of the student back unpaid and rebuilds its existing posting.
    QCoro::Task<> cancelStored(QString studentId, int month);

    std::unique_ptr<BendaharaService> m_service;
    ClassProvider& m_classes;
    Texts m_texts;
    int m_year = 0;
    std::optional<QString> m_classId;
    QList<StudentModel> m_students;
    QHash<QString, Marks> m_ticked;
    QHash<QString, Marks> m_locked;
    QHash<QString, Marks> m_storedPaid;
    QStringList m_pending;
    QMap<int, double> m_prices;
    QHash<QString, SppScholarshipModel> m_scholarships;
    // A failed save also shows its whole text in "Error Simpan SPP".
    bool m_failureDialog = false;
    // A class load drops the pending changes as it starts (else once it has succeeded).
    bool m_dropPendingOnLoad = false;
    bool m_baseLoaded = false;
    // Whether the chosen class's students have been read.
    bool m_classRead = false;
    // A write's busy flag (a save or a cancellation stored): the sheet shows the loading indicator.
    bool m_writing = false;
    bool m_saving = false;

    std::unique_ptr<ScreenFrame> m_frame; // the bar, the body's load cycle
    toolkit::IconButton* m_refresh = nullptr;
    toolkit::DropDown* m_classPicker = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;

private:
    void chooseClass(int index);
    void onMasterDataChanged();
    QCoro::Task<> persist(bool post);
    // Rebuilds the month's posting from the payments stored in the database.
    QCoro::Task<> syncMonth(int month, bool onlyIfExists);

    QWidget* m_sheetHost = nullptr;
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QStackedLayout* m_content = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_body = nullptr;
};
