#pragma once
// The card record form of the collective and manual card screens, which saves while it is open.
//
// The form: "NIS *", "NISN *", "Nama Lengkap *" (each required: "NIS wajib diisi", "NISN wajib
// diisi", "Nama wajib diisi"), "Jenis Kelamin", "Tempat, Tanggal Lahir", the photo row ("Ambil
// Foto" / "Ganti Foto", "Hapus", the preview) and, where the screen asks for them, a required
// "Kelas" ("Kelas wajib dipilih") and "Tahun Ajaran *".
//
// The save keeps every row pointing at an object that exists: a new photo is uploaded first, the
// row written, and only then the replaced object removed (best effort); a failed write removes the
// new object; a removed photo is written as null before its object goes.
#include "models/class_model.h"
#include "models/student_card_model.h"
#include "services/admin_service.h"
#include "services/storage_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LoadCycle;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
class ScreenFrame;

namespace toolkit {
class Card;
class FloatingActionButton;
class Scaffold;
} // namespace toolkit

struct CardFormSetup {
    QString title;
    std::optional<StudentCardRecord> record; // the values the fields start from
    QList<ClassModel> classes;               // not empty: the required "Kelas" drop-down
    QStringList years;                       // not empty: the required "Tahun Ajaran *" drop-down
    QString year;                            // its value for a new record (a record starts from its own)
    bool removeForAnyStored = false;         // "Hapus" also for a stored photo value that is empty
};

// What the form writes: an update of the setup's record (its class and year unchanged unless the
// form has them) or, without one, an insert with `extra` columns (class, year); `successText` is
// the notice once written.
struct CardFormWrite {
    AdminService admin;
    StorageService storage;
    QJsonObject extra;
    QString successText;
};

// Shows the form over `context` and writes it while it is open: "Simpan" checks the required
// fields, then uploads a picked photo and writes the row with the buttons off. The form closes
// once the row is written (the notice `successText`); a refusal ("Gagal upload foto: " or
// "Gagal: " and the failure, a notice over `context`) leaves it open over what was typed, to be
// mended and saved again. True once written while `context` is still open.
QCoro::Task<bool> showCardForm(QWidget* context, CardFormSetup setup, CardFormWrite write);

// The picker, the JPEG at 512 / 75. Refuses a file that is no image (std::runtime_error "File bukan
// gambar").
QCoro::Task<std::optional<QByteArray>> pickCardPhoto();

// Asks "Hapus Kartu" ("Hapus kartu <name>?", the red "Hapus"), then deletes the row and its photo
// (best effort) with the notice "Kartu dihapus", or "Gagal: " and the failure. True when deleted
// and `context` is still open.
QCoro::Task<bool> confirmDeleteCardRecord(QWidget* context, AdminService admin, StorageService storage,
                                          StudentCardRecord record);

// A record's thumbnail 52 x 64 (the stored photo cropped to fill, with a green camera dot, else
// the name's initial or "?") and its lines "NISN: <identifier>" and, without a NISN, "NIS: <nis>".
QWidget* cardRecordThumbnail(const StudentCardRecord& record);
QList<QWidget*> cardRecordLines(const StudentCardRecord& record);

// A record's card: `leading` (a tick, or none), the thumbnail, the record's lines over `lastLine`,
// and at the right the buttons of the actions given, one above the other: print ("Cetak Kartu"),
// edit and the red delete.
struct CardRecordActions {
    std::function<void()> print; // none: no print button
    std::function<void()> edit;
    std::function<void()> remove;
};
toolkit::Card* cardRecordCard(const StudentCardRecord& record, QWidget* leading, QWidget* lastLine,
                              CardRecordActions actions);

// The print button after the records: "Cetak <count> Kartu" running `onPrint`; with no card to
// print it reads `noneText` and is off.
QPushButton* cardPrintButton(QObject* context, int count, const QString& noneText, std::function<void()> onPrint);
// The records' scrolling list ("recordList") holding `list`, pulled down to run `onPull`.
QScrollArea* cardRecordList(QWidget* list, std::function<void()> onPull);

// A card screen on the screen frame: the title bar (titled as the screen draws, without a drawer),
// the body's pages (the class grid or the records), the floating "Tambah Kartu Siswa" button
// running `onAdd`, and the frame's load cycle of the records, which runs `load` (a read through
// the cycle's read()) when the screen asks and, with `loadAfterFirstFrame`, once the first frame
// is drawn: `render` draws the screen when a load begins and ends;
// a load asked for during another runs after it; a failure is the notice "Gagal memuat data: "
// over the records kept.
struct CardScreenFrame {
    std::unique_ptr<ScreenFrame> frame;
    QStackedWidget* pages = nullptr;
    toolkit::FloatingActionButton* add = nullptr;
    LoadCycle* recordLoads = nullptr; // the frame's
};
CardScreenFrame setUpCardScreen(toolkit::Scaffold* screen, std::function<void()> onAdd,
                                std::function<QCoro::Task<>()> load, std::function<void()> render,
                                bool loadAfterFirstFrame = false);

// The object path of a photo: "student_cards/<NIS>_<µs>.jpg" with the NIS kept to [A-Za-z0-9._-].
QString cardPhotoPath(const QString& nis, qint64 micros);
