#pragma once
// What the card screens (collective, manual, exam numbers, the student screen's cards) ask before
// a document: the academic-year choices, the institution profile, and the identity cards' own
// "Kartu Siswa" dialog.
#include "models/class_model.h"
#include "models/institution_profile.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QScrollArea;
class QWidget;

namespace toolkit {
class DropDown;
}

// Seven years, from three before to three after the start of the current academic year (the
// device clock's calendar year when that start is no number), oldest first: "2022/2023" ….
QStringList academicYearOptions();
// The year drop-down of the card screens ("yearField", labelled `label`) on those options,
// showing `current`.
toolkit::DropDown* academicYearField(const QString& label, const QString& current);

// Reads the school's classes; a failure shows "Gagal memuat kelas: " and its text on `context`
// (while it is open) and gives none.
QCoro::Task<std::optional<QList<ClassModel>>> loadCardClasses(QWidget* context);

// Reads the institution profiles; none: the error notice "Buat profil instansi dulu di menu
// Profil Instansi" and no profile; one: that one; several: the dialog "Pilih Profil Instansi"
// (each profile's name over its headmaster's name, "Batal"). No profile either when `context`
// closes meanwhile. A failed read passes to the caller. The profile given is remembered as the
// signed-in user's choice (RememberedChoices::kCardProfile).
QCoro::Task<std::optional<InstitutionProfile>> selectInstitutionProfile(QWidget* context);
// The profile the signed-in user chose last on a card screen, read anew, while it still exists;
// none without such a choice (nothing is read then), when it was deleted, when the read fails or
// when `context` closes meanwhile.
QCoro::Task<std::optional<InstitutionProfile>> rememberedInstitutionProfile(QWidget* context);

// The "Kartu Siswa" dialog with `message` ("3 kartu siap dicetak. Pilih tindakan:"): "Batal",
// "Download PDF", "Lihat & Cetak".
enum class CardAction { None, Download, Preview };
QCoro::Task<CardAction> chooseCardAction(QWidget* context, QString message);

// Runs the chosen action on a built card document: the print preview, or the save under
// `fileName` into the documents folder with the notice "Tersimpan di:\n" and the path.
QCoro::Task<> runCardAction(QWidget* context, CardAction action, QByteArray pdf, QString fileName);

// A print of the card screens: the profile choice, the document built for that profile, the
// "Kartu Siswa" dialog with `message` and the chosen action on the file `fileName`. Any failure
// shows "Gagal cetak kartu: " and its text; nothing happens once `context` has closed.
using CardDocumentBuild = std::function<QCoro::Task<QByteArray>(InstitutionProfile profile)>;
QCoro::Task<> printCardDocument(QWidget* context, CardDocumentBuild build, QString message, QString fileName);

// `content` in a frameless area ("name") that scrolls it up and down only, as wide as the area.
QScrollArea* cardScrollArea(QWidget* content, const QString& name);

// "<text in lower case with blanks as _>" for a card file name.
QString cardNamePart(const QString& text);
