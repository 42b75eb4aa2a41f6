#pragma once
// The two entry dialogs of the Quran screens, used by the homeroom teacher's and the boarding
// supervisor's memorisation screens alike; each writes through the function its caller gives, so
// the same form sits in front of `WaliKelasService` or `MusrifService`.
//
// - AddMemorizationDialog, "Catat Hafalan": one memorised ayat range of one surah inside one juz.
//   What the student has memorised already (the coverage the caller builds from all the student's
//   rows) is marked: a juz or surah memorised whole carries " ✓" and cannot be chosen, an ayat
//   memorised carries " (sudah)" and cannot be chosen, and a range around such an ayat is refused
//   naming the lowest one. The boarding variant stamps the signed-in user as the author and shows
//   a hint line once the chosen juz has rows; the homeroom variant sends no author (the database
//   stamps the teacher).
// - AddReadingDialog, "Catat Ngaji" / "Ubah Ngaji": one daily reading of one of three kinds: Iqro
//   (a volume and pages), Juz Amma (a surah of juz 30) or Al-Quran (a juz and a surah in it). A new
//   reading starts from the student's Quran level, an edit from the stored row. Readings repeat,
//   so nothing is marked as read.
//
// Both keep their choices when a save fails ("Gagal menyimpan: …") and close only after the write
// (and, for the memorisation, the caller's after-save work) has ended.
#include "data/quran_data.h"
#include "models/memorization_model.h"
#include "models/quran_reading_model.h"
#include "models/student_model.h"

#include "toolkit/widgets/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class FormSubmit;
class QVBoxLayout;

namespace toolkit {
class Button;
class Chip;
class DropDown;
class TextField;
} // namespace toolkit

enum class QuranDialogVariant { Homeroom, Boarding };

// The dialog's column, opened by `icon` in `iconColor` and the bold `title` ("dialogTitle") and,
// when given, the student's name under them.
QVBoxLayout* quranDialogColumn(QDialog* dialog, const QString& name, toolkit::Icon icon, const QColor& iconColor,
                               const QString& title, const QString& studentName = {});

// The page of an empty or unchosen list on the Quran screens: a large grey icon over the text
// ("messageText"), centred.
QWidget* quranMessageView(toolkit::Icon icon, const QString& text, const QString& name);

// Gives `widget` a font that draws "✓" from the bundled Symbola face after the interface family,
// so that the mark never comes from whatever system font a machine has.
void useSymbolFallback(QWidget* widget);

// What the Quran entry dialogs share: the full-width "Simpan" button that shows "Menyimpan..." and
// stays disabled while a save runs, and, for a dated record, the read-only "Tanggal" field (a tap
// picks a day from 1 January 2020 to today).
class QuranEntryDialog : public QDialog {
    Q_OBJECT
public:
    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    bool isSaving() const;

protected:
    explicit QuranEntryDialog(QDateTime date, QWidget* parent);
    // Adds the date field and the button under what the dialog has laid out; the button runs save.
    void addDateAndSave(QVBoxLayout* column);
    // The button alone, for a record without a date.
    void addSaveButton(QVBoxLayout* column);
    void setSaving(bool saving);
    // Runs `write` with the button busy; closes the dialog after it, or shows "Gagal menyimpan: "
    // and the failure's text over the dialog and keeps every entry. `write` holds copies: the
    // dialog may close while it runs.
    QCoro::Task<> runSave(std::function<QCoro::Task<>()> write);
    virtual QCoro::Task<> save() = 0;

    QDateTime m_date;
    toolkit::TextField* m_dateField = nullptr;
    toolkit::Button* m_saveButton = nullptr;

private:
    QCoro::Task<> pickDate();
    FormSubmit* m_submit = nullptr;
};

class AddMemorizationDialog : public QuranEntryDialog {
    Q_OBJECT
public:
    using Create = std::function<QCoro::Task<>(MemorizationModel)>;
    using AfterSave = std::function<QCoro::Task<>()>;

    AddMemorizationDialog(StudentModel student, QuranDialogVariant variant, Create create,
                          MemorizationCoverage coverage, AfterSave afterSave, QDateTime initialDate,
                          QWidget* parent = nullptr);

    std::optional<int> juz() const { return m_juz; }
    std::optional<QString> surah() const { return m_surah; }
    std::optional<int> fromAyat() const { return m_fromAyat; }
    std::optional<int> toAyat() const { return m_toAyat; }
    QDateTime selectedDate() const { return date(); }

    // Choices as a pick in the fields makes them (tests and the fields' handlers).
    void chooseJuz(int juz);
    void chooseSurah(const QString& surah);
    void chooseFromAyat(int ayat);
    void chooseToAyat(int ayat);

    QCoro::Task<> save() override;

private:
    bool isCovered(int ayat) const;
    bool isSurahFullyMemorized(const QString& surah, int juz) const;
    bool isJuzFullyMemorized(int juz) const;
    std::optional<SurahInfo> currentSegment() const;
    bool hasCoveredHint() const;
    void render();

    StudentModel m_student;
    QuranDialogVariant m_variant;
    Create m_create;
    MemorizationCoverage m_coverage;
    AfterSave m_afterSave;
    std::optional<int> m_juz;
    std::optional<QString> m_surah;
    std::optional<int> m_fromAyat;
    std::optional<int> m_toAyat;

    toolkit::DropDown* m_juzField;
    toolkit::DropDown* m_surahField;
    toolkit::DropDown* m_fromField;
    toolkit::DropDown* m_toField;
    QLabel* m_hint;
};

class AddReadingDialog : public QuranEntryDialog {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QuranReadingModel)>;

    AddReadingDialog(StudentModel student, Save save, std::optional<QuranReadingModel> existing,
                     std::optional<QDateTime> initialDate, QWidget* parent = nullptr);

    QString kind() const { return m_kind; }
    // The row the current kind's values make (what "Simpan" writes, author aside).
    QuranReadingModel reading() const;
    int iqroPageCount() const { return m_iqroPageCount; }

    void chooseKind(const QString& kind);
    void chooseIqroVolume(int volume);
    void chooseIqroFirstPage(int page);
    void chooseIqroLastPage(int page);
    void chooseJuz(int juz);
    void chooseSurah(const QString& surah);
    void chooseFromAyat(int ayat);
    void chooseToAyat(int ayat);

    QCoro::Task<> save() override;

private:
    std::optional<SurahInfo> currentSurahInfo() const;
    void render();

    StudentModel m_student;
    Save m_save;
    std::optional<QuranReadingModel> m_existing;
    QString m_kind = QStringLiteral("alquran");
    int m_iqroVolume = 1;
    int m_iqroPageCount = 25;
    int m_iqroFrom = 1;
    int m_iqroTo = 1;
    std::optional<QString> m_ammaSurah;
    int m_ammaFrom = 1;
    int m_ammaTo = 1;
    int m_quranJuz = 1;
    QString m_quranSurah;
    int m_quranFrom = 1;
    int m_quranTo = 1;

    QList<toolkit::Chip*> m_kindChips;
    QWidget* m_iqroPage;
    QWidget* m_ammaPage;
    QWidget* m_quranPage;
    toolkit::DropDown* m_volumeField;
    toolkit::DropDown* m_firstPageField;
    toolkit::DropDown* m_lastPageField;
    QLabel* m_pageNote;
    toolkit::DropDown* m_ammaSurahField;
    toolkit::DropDown* m_ammaFromField;
    toolkit::DropDown* m_ammaToField;
    toolkit::DropDown* m_juzField;
    toolkit::DropDown* m_quranSurahField;
    toolkit::DropDown* m_quranFromField;
    toolkit::DropDown* m_quranToField;
};

// The dialogs' writes through a data service (WaliKelasService or MusrifService), each call on its
// own copy of the service, which the dialog may outlive.
template <typename Service> QCoro::Task<> saveReadingWith(Service service, QuranReadingModel reading)
{
    co_await service.saveQuranReading(std::move(reading));
}
template <typename Service> QCoro::Task<> createMemorizationWith(Service service, MemorizationModel memorization)
{
    co_await service.createMemorization(std::move(memorization));
}
template <typename Service> AddReadingDialog::Save readingSaver(Service service)
{
    return [service](QuranReadingModel r) { return saveReadingWith(service, std::move(r)); };
}
template <typename Service> AddMemorizationDialog::Create memorizationCreator(Service service)
{
    return [service](MemorizationModel m) { return createMemorizationWith(service, std::move(m)); };
}

// Opens the dialog over `context` without waiting for it (the caller learns of a save through the
// after-save function).
void showAddMemorizationDialog(QWidget* context, AddMemorizationDialog* dialog);
// Opens the dialog over `context`; true after a save, false when it was dismissed.
QCoro::Task<bool> showAddReadingDialog(QWidget* context, AddReadingDialog* dialog);
