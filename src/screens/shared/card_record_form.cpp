/*
 * Provides what the screens that keep student card records share: the add and edit form, the
 * delete, the screen's frame and the rows of the list. showCardForm collects the input, and on
 * submit its values go as one CardFormResult to writeCardForm, which writes the photo object and
 * the row in an order that keeps the row from naming a deleted image. The handlers of the photo
 * row, its redraw and the submit work on one shared PhotoState. setUpCardScreen joins the frame,
 * the pages and the load cycle, while cardRecordCard composes a list row from the thumbnail and
 * the text lines of a record.
 */
#include "screens/shared/card_record_form.h"

#include "config/theme.h"
#include "helpers/app_exception.h"
#include "helpers/failure_text.h"
#include "toolkit/material_colors.h"
#include "widgets/form_dialog.h"
#include "widgets/load_cycle.h"
#include "widgets/refreshable_scroll_area.h"
#include "widgets/screen_frame.h"
#include "widgets/snackbar_helper.h"
#include "widgets/storage_image.h"
#include "widgets/styled_label.h"
#include "widgets/write_flow.h"

#include "platform/clock.h"
#include "platform/file_picker.h"
#include "platform/services.h"
#include "toolkit/async.h"
#include "toolkit/dialogs.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/card.h"
#include "toolkit/widgets/confirm_dialog.h"
#include "toolkit/widgets/drop_down.h"
#include "toolkit/widgets/floating_action_button.h"
#include "toolkit/widgets/icon_button.h"
#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"
#include "toolkit/widgets/text_field.h"
#include "toolkit/widgets/tone.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

// Builds the object path from the typed NIS and a time. Characters that could act as separators
// are replaced, so the NIS cannot add a folder level: " 12/34 " with micros 5000 gives
// "student_cards/12_34_5000.jpg".
QString cardPhotoPath(const QString& nis, qint64 micros)
{
    QString safe = nis.trimmed();
    // isLetterOrNumber accepts letters of every script, so the bound of 128 narrows it to ASCII:
    // an "é" becomes an underscore, while dot, underscore and hyphen stay.
    for (QChar& c : safe)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_')
            && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return QStringLiteral("student_cards/") + safe + QLatin1Char('_') + QString::number(micros)
           + QStringLiteral(".jpg");
}

// Has three outcomes: a JPEG, none when nothing was picked or the file has no bytes, and an
// exception when the file is no image. The caller turns the last into a notice.
QCoro::Task<std::optional<QByteArray>> pickCardPhoto()
{
    const std::optional<platform::PickedFile> file = co_await platform::Services::filePicker().pickImage();
    if (!file || file->bytes.isEmpty())
        co_return std::nullopt;
    // The decoding serves as a test and its image is dropped; the compression below starts from
    // the picked bytes.
    if (QImage::fromData(file->bytes).isNull())
        throw std::runtime_error("File bukan gambar");
    co_return co_await StorageService::compressToJpeg(file->bytes, 512, 75);
}

namespace {

// The photo row's state inside an open form.
struct PhotoState {
    // The new JPEG, which takes precedence over the stored photo in the preview and in the write.
    std::optional<QByteArray> picked;
    // The photo reference of the record being edited, cleared by "Hapus" and none for a new card.
    std::optional<QString> stored;
    // Stays set when another photo is picked after the removal; writeCardForm looks at the pick
    // first, so the new photo is still the one written.
    bool removed = false;
    bool hasPhoto() const { return picked || (stored && !stored->isEmpty()); }
};

// What the form holds when "Simpan" is pressed.
struct CardFormResult {
    QString nis, nisn, fullName, tempatTanggalLahir; // trimmed
    // None is written as JSON null, unlike the class and the year below.
    std::optional<QString> gender;
    std::optional<QByteArray> pickedPhoto; // a new JPEG
    bool photoRemoved = false;             // "Hapus" on the stored photo
    // None leaves the class_id column out of the write instead of setting it to null.
    std::optional<QString> classId;
    // None when the form has no year field; the academic_year column is then left out unless the
    // screen's extra columns bring it.
    std::optional<QString> year;
};

// A failed step of the save, read as `prefix` and the failure's text.
AppException cardSaveRefusal(const QString& prefix, const std::exception& e)
{
    return AppException(prefix, failureText(e));
}

// Writes the form's values: the photo first (a new object, or the stored one, or none), then the
// row; only then the object the row named before goes. A failed write removes the new object.
QCoro::Task<> writeCardForm(CardFormWrite write, std::optional<StudentCardRecord> stored, CardFormResult form)
{
    StorageService storage = write.storage;
    // Kept from before the write, because the old object can be deleted only after the row has
    // stopped naming it.
    const std::optional<QString> before = stored ? stored->photo : std::nullopt;
    // An empty reference names no object, so there is nothing to delete for it at the end.
    const bool hadPhoto = before && !before->isEmpty();
    // Starts from what the row already holds, so a save that leaves the photo alone writes the
    // same reference back; a new card starts with null.
    QJsonValue photo = stored && before ? QJsonValue(*before) : QJsonValue();
    std::optional<QString> uploaded;
    if (form.pickedPhoto) {
        try {
            // The clock gives milliseconds, scaled here to the microseconds the path takes. A
            // later moment gives another path even for the same NIS, so deleting the old object
            // afterwards does not hit the new one.
            const qint64 micros = platform::Services::clock().now().toMSecsSinceEpoch() * 1000;
            uploaded = co_await storage.uploadImage(QStringLiteral("cards"), cardPhotoPath(form.nis, micros),
                                                    *form.pickedPhoto);
            photo = *uploaded;
        } catch (const std::exception& e) {
            // Thrown before the row is touched, so the record and its old photo stay as they were.
            throw cardSaveRefusal(QStringLiteral("Gagal upload foto: "), e);
        }
    } else if (form.photoRemoved) {
        // Reached just when no new photo was picked: "Hapus" followed by a pick takes the upload
        // branch above.
        photo = QJsonValue();
    }

    // Gender and photo are always among the columns, as null when absent, so that taking them away
    // reaches the row too.
    QJsonObject columns{{QStringLiteral("nis"), form.nis},
                        {QStringLiteral("nisn"), form.nisn},
                        {QStringLiteral("full_name"), form.fullName},
                        {QStringLiteral("tempat_tanggal_lahir"), form.tempatTanggalLahir},
                        {QStringLiteral("gender"), form.gender ? QJsonValue(*form.gender) : QJsonValue()},
                        {QStringLiteral("photo"), photo}};
    if (form.classId)
        columns.insert(QStringLiteral("class_id"), *form.classId);
    if (form.year)
        columns.insert(QStringLiteral("academic_year"), *form.year);
    // These come last, and insert replaces the value of an existing key, so a column given by the
    // screen wins over the form's column of the same name.
    for (auto it = write.extra.begin(); it != write.extra.end(); ++it)
        columns.insert(it.key(), it.value());
    // A coroutine cannot co_await inside a catch handler, and removing the uploaded object needs
    // an await. The failure is therefore carried out of the handler and thrown once that removal
    // is done.
    std::optional<AppException> refusal;
    try {
        AdminService admin = write.admin;
        if (stored)
            co_await admin.updateStudentCard(stored->id, columns);
        else
            co_await admin.createStudentCard(columns);
    } catch (const std::exception& e) {
        refusal.emplace(cardSaveRefusal(QStringLiteral("Gagal: "), e));
    }
    if (refusal) {
        // The row was not written: the object uploaded for it names nothing.
        if (uploaded)
            co_await storage.deleteByUrl(QStringLiteral("cards"), uploaded);
        throw *refusal;
    }
    // The row no longer names the object it named before.
    if (hadPhoto && (uploaded || form.photoRemoved))
        co_await storage.deleteByUrl(QStringLiteral("cards"), before);
}

} // namespace

QCoro::Task<bool> showCardForm(QWidget* context, CardFormSetup setup, CardFormWrite write)
{
    QPointer<QWidget> guard(context);
    // Refers into the by-value parameter, which lives in the coroutine frame until the dialog has
    // been answered.
    const std::optional<StudentCardRecord>& record = setup.record;
    auto* dialog = new FormDialog(setup.title, QStringLiteral("Simpan"), QStringLiteral("cardFormDialog"));
    dialog->setMinimumWidth(400);
    auto* nis = dialog->addRequiredField(QStringLiteral("NIS *"), QStringLiteral("NIS wajib diisi"),
                                         QStringLiteral("nisField"));
    auto* nisn = dialog->addRequiredField(QStringLiteral("NISN *"), QStringLiteral("NISN wajib diisi"),
                                          QStringLiteral("nisnField"));
    auto* name = dialog->addRequiredField(QStringLiteral("Nama Lengkap *"), QStringLiteral("Nama wajib diisi"),
                                          QStringLiteral("nameField"));
    auto* gender =
        dialog->addField(new toolkit::DropDown(QStringLiteral("Jenis Kelamin")), QStringLiteral("genderField"));
    gender->addItem(QStringLiteral("Laki-laki (L)"), QStringLiteral("L"));
    gender->addItem(QStringLiteral("Perempuan (P)"), QStringLiteral("P"));
    // A QComboBox makes the first item added to it the current one, so the choice is cleared;
    // otherwise an unanswered gender would be saved as "L". The check below does not ask for a
    // gender.
    gender->setCurrentIndex(-1);
    auto* ttl =
        dialog->addField(new toolkit::TextField(QStringLiteral("Tempat, Tanggal Lahir")), QStringLiteral("ttlField"));
    ttl->setHint(QStringLiteral("Cth: Jakarta, 2005-01-15"));
    toolkit::DropDown* klass = nullptr;
    // Without classes the field is not made and klass stays null, which the check and the
    // collecting of the values both allow for.
    if (!setup.classes.isEmpty()) {
        klass = dialog->addField(new toolkit::DropDown(QStringLiteral("Kelas")), QStringLiteral("classField"));
        for (const ClassModel& c : setup.classes)
            klass->addItem(c.name, c.id);
        klass->setCurrentIndex(-1);
    }
    toolkit::DropDown* year = nullptr;
    // A stored year outside the options shows no choice and is kept unless another is chosen.
    const QString startYear = record ? record->academicYear : setup.year;
    if (!setup.years.isEmpty()) {
        year = dialog->addField(new toolkit::DropDown(QStringLiteral("Tahun Ajaran *")), QStringLiteral("yearField"));
        year->addItems(setup.years);
        // indexOf gives -1 for a year that is not offered, which shows the field without a choice.
        year->setCurrentIndex(int(setup.years.indexOf(startYear)));
    }
    // The fallback for a field without a choice: a record of "2015/2016" with options from
    // "2022/2023" on has index -1, so "2015/2016" is returned, passes the check and is written
    // again. Once an option is chosen, its text is used instead.
    const auto chosenYear = [year, startYear] {
        return (year && year->currentIndex() >= 0 ? year->currentText() : startYear).trimmed();
    };
    // Shared because the handlers, the redraw and the picking coroutine each hold it, and that
    // coroutine may still be running when the dialog is gone.
    auto state = std::make_shared<PhotoState>();
    if (record) {
        nis->setText(record->nis);
        nisn->setText(record->nisn.value_or(QString()));
        name->setText(record->fullName);
        // A missing gender, or one that matches neither code, gives -1 and so shows no choice.
        gender->setCurrentIndex(gender->comboBox()->findData(record->gender.value_or(QString())));
        ttl->setText(record->tempatTanggalLahir.value_or(QString()));
        state->stored = record->photo;
        // A class that is no longer in the list gives -1, and the check then asks for a new choice
        // before the save.
        if (klass && record->classId)
            klass->setCurrentIndex(klass->comboBox()->findData(*record->classId));
    }
    // Both fields are examined before the answer, so both can show their message in one attempt,
    // and a field that now passes loses the message of an earlier attempt.
    dialog->setCheck([klass, year, chosenYear] {
        bool ok = true;
        if (klass) {
            klass->setErrorText(klass->currentIndex() < 0 ? QStringLiteral("Kelas wajib dipilih") : QString());
            ok = klass->currentIndex() >= 0;
        }
        if (year) {
            year->setErrorText(chosenYear().isEmpty() ? QStringLiteral("Tahun Ajaran wajib diisi") : QString());
            ok = ok && !chosenYear().isEmpty();
        }
        return ok;
    });

    // The photo row and its preview.
    auto* photoRow = new QWidget;
    auto* photoLayout = new QVBoxLayout(photoRow);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto* take = new toolkit::Button(toolkit::Button::Kind::Outlined, toolkit::Icon("photo_camera"),
                                     QStringLiteral("Ambil Foto"));
    take->setObjectName(QStringLiteral("photoButton"));
    auto* remove = new toolkit::TextButton(QStringLiteral("Hapus"));
    remove->setObjectName(QStringLiteral("removePhotoButton"));
    toolkit::setTone(remove, toolkit::Tone::Danger);
    buttons->addWidget(take);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    photoLayout->addLayout(buttons);
    auto* picked = new QLabel;
    picked->setObjectName(QStringLiteral("pickedPreview"));
    picked->setFixedSize(100, 120);
    picked->setScaledContents(true);
    auto* stored = new StorageImage;
    stored->setObjectName(QStringLiteral("storedPreview"));
    stored->setImageSize(100, 120);
    stored->setFit(StorageImage::Fit::Cover);
    photoLayout->addWidget(picked);
    photoLayout->addWidget(stored);
    dialog->addField(photoRow, QStringLiteral("photoRow"));
    // The picker may return after the form has closed; this pointer is null by then, where the raw
    // one would dangle.
    QPointer<FormDialog> open(dialog);
    // Copied out so that the redraw lambda captures one flag and not the whole setup.
    const bool anyStored = setup.removeForAnyStored;
    // Derives the whole photo row from the state, so a handler first changes the state and then
    // calls this. At most one of the two previews shows, as a picked image hides the stored one.
    const auto redraw = [=] {
        const bool has = state->hasPhoto();
        take->setText(has ? QStringLiteral("Ganti Foto") : QStringLiteral("Ambil Foto"));
        take->setMaterialIcon(has ? toolkit::Icon("check") : toolkit::Icon("photo_camera"));
        // With removeForAnyStored, "Hapus" is also offered for a stored reference that is present
        // but empty, although hasPhoto is false for it.
        remove->setVisible(has || (anyStored && state->stored));
        picked->setVisible(bool(state->picked));
        if (state->picked)
            picked->setPixmap(QPixmap::fromImage(QImage::fromData(*state->picked)));
        stored->setVisible(!state->picked && has);
        if (!state->picked && has)
            stored->setReference(state->stored, QStringLiteral("cards"));
    };
    redraw();
    // Drops the pick and the stored reference together, so one press empties the row even when a
    // new photo covers a stored one.
    QObject::connect(remove, &QPushButton::clicked, dialog, [=] {
        state->picked.reset();
        // Only a photo the record really had counts as removed. Picking and then dropping an image
        // on a card without a photo leaves the flag false, and nothing is deleted from the
        // storage.
        if (state->stored && !state->stored->isEmpty())
            state->removed = true;
        state->stored.reset();
        redraw();
    });
    QObject::connect(take, &QPushButton::clicked, dialog, [=] {
        // A click handler cannot await, so the picking runs detached. What it needs is passed as
        // arguments and not captured: the lambda object is a temporary that is gone after the
        // first suspension, whereas parameters are copied into the coroutine's frame.
        toolkit::fireAndForget([](QPointer<FormDialog> open, std::shared_ptr<PhotoState> state,
                                  std::function<void()> redraw) -> QCoro::Task<> {
            try {
                std::optional<QByteArray> jpeg = co_await pickCardPhoto();
                // Has to come before redraw, which uses raw pointers to widgets that die with the
                // dialog. A dismissed picker leaves the present photo as it is.
                if (!open || !jpeg)
                    co_return;
                state->picked = std::move(jpeg);
                redraw();
            } catch (const std::exception& e) {
                if (open)
                    SnackBarHelper::error(open, QStringLiteral("Gagal mengambil foto: ") + failureText(e));
            }
        }(open, state, redraw));
    });

    // Reads the widgets at the moment of the call, so it must run while the dialog still exists.
    // The class and the gender come from the item data, the id and the code, and not from the text
    // shown.
    const auto values = [=] {
        CardFormResult form;
        form.nis = nis->text().trimmed();
        form.nisn = nisn->text().trimmed();
        form.fullName = name->text().trimmed();
        form.tempatTanggalLahir = ttl->text().trimmed();
        if (gender->currentIndex() >= 0)
            form.gender = gender->currentData().toString();
        form.pickedPhoto = state->picked;
        form.photoRemoved = state->removed;
        if (klass && klass->currentIndex() >= 0)
            form.classId = klass->currentData().toString();
        // Also passes on a stored year outside the options, because chosenYear falls back to it.
        if (year)
            form.year = chosenYear();
        return form;
    };
    dialog->setFailureNotice(context);
    // Calls values() on submitting and not now, so the write gets what the fields hold at that
    // time. writeCardForm takes its arguments by value and thus works on its own snapshot while it
    // is suspended.
    dialog->setSubmit([write, stored = setup.record, values] { return writeCardForm(write, stored, values()); },
                      QString());
    const int result = co_await toolkit::showDialog(context, dialog);
    // False does not prove that nothing was written: it is also the answer when the save was
    // accepted but the context has closed.
    if (result != QDialog::Accepted || !guard)
        co_return false;
    SnackBarHelper::success(context, write.successText);
    co_return true;
}

// Hands the question, the delete of the row and the clean-up to writeFlow and returns its answer.
// The services and the record are by-value parameters, so the body's captures by reference stay
// valid during the wait.
QCoro::Task<bool> confirmDeleteCardRecord(QWidget* context, AdminService admin, StorageService storage,
                                          StudentCardRecord record)
{
    co_return co_await writeFlow(context,
                                 {.confirm = toolkit::ConfirmOptions{.title = QStringLiteral("Hapus Kartu"),
                                                                     .message = QStringLiteral("Hapus kartu ")
                                                                                + record.fullName + QStringLiteral("?"),
                                                                     .confirmText = QStringLiteral("Hapus"),
                                                                     .destructive = true},
                                  // The photo goes with the card; one left behind does not undo the delete.
                                  .cleanUp = [storage, photo = record.photo]() mutable -> QCoro::Task<> {
                                      // A card without a photo has no object to delete.
                                      if (photo && !photo->isEmpty())
                                          co_await storage.deleteByUrl(QStringLiteral("cards"), photo);
                                  },
                                  .success = QStringLiteral("Kartu dihapus")},
                                 [&]() -> QCoro::Task<> { co_await admin.deleteStudentCard(record.id); });
}

// The text and the enabled state are fixed from the count at creation: 5 gives "Cetak 5 Kartu", 0
// gives noneText on a disabled button. Nothing here follows a later change of the count.
QPushButton* cardPrintButton(QObject* context, int count, const QString& noneText, std::function<void()> onPrint)
{
    auto* print = new toolkit::FilledButton(count == 0 ? noneText : QStringLiteral("Cetak %1 Kartu").arg(count));
    print->setObjectName(QStringLiteral("printButton"));
    print->setEnabled(count > 0);
    // With context as the receiver the connection ends when it is destroyed, so onPrint is not run
    // for a closed screen.
    QObject::connect(print, &QPushButton::clicked, context, [onPrint = std::move(onPrint)] { onPrint(); });
    return print;
}

// The scroll area takes ownership of the list and keeps it as wide as its viewport; onPull is what
// the area gets to run for a refresh.
QScrollArea* cardRecordList(QWidget* list, std::function<void()> onPull)
{
    auto* scroll = new RefreshableScrollArea(std::move(onPull));
    scroll->setObjectName(QStringLiteral("recordList"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    return scroll;
}

// Returns the parts the screen goes on working with; the page stack comes back empty for the
// caller to fill. card.frame owns the ScreenFrame, so the result has to be kept as long as the
// screen needs it.
CardScreenFrame setUpCardScreen(toolkit::Scaffold* screen, std::function<void()> onAdd,
                                std::function<QCoro::Task<>()> load, std::function<void()> render,
                                bool loadAfterFirstFrame)
{
    CardScreenFrame card;
    card.frame = std::make_unique<ScreenFrame>(screen, ScreenFrameSetup{.refreshName = QString(), .drawer = false});
    card.pages = new QStackedWidget;
    card.frame->setBody(card.pages);
    card.add = card.frame->addFloatingAction(toolkit::Icon("add"), QStringLiteral("Tambah Kartu Siswa"),
                                             QStringLiteral("addCardButton"), std::move(onAdd));
    // render is copied here while load is moved, because the connection below needs render once
    // more.
    card.recordLoads = card.frame->setLoads(nullptr, std::move(load), render, loadAfterFirstFrame);
    card.recordLoads->setOnFailure(LoadCycle::OnFailure::Notice, QStringLiteral("Gagal memuat data: "));
    // Runs render on each change of the loading state too, so that the screen can show a load that
    // has begun or ended. The connection ends with the screen.
    QObject::connect(card.recordLoads, &LoadCycle::loadingChanged, screen, [render] { render(); });
    return card;
}

// Lays out from left to right the optional leading widget, the thumbnail, the text lines closed by
// lastLine, and the column of buttons. leading may be null; lastLine is added untested, so the
// caller has to supply it.
toolkit::Card* cardRecordCard(const StudentCardRecord& record, QWidget* leading, QWidget* lastLine,
                              CardRecordActions actions)
{
    auto* card = new toolkit::Card;
    card->setObjectName(QStringLiteral("recordCard"));
    card->setProperty("recordId", record.id);
    auto* row = new QHBoxLayout(card);
    if (leading)
        row->addWidget(leading);
    row->addWidget(cardRecordThumbnail(record));
    auto* texts = new QVBoxLayout;
    for (QWidget* line : cardRecordLines(record))
        texts->addWidget(line);
    texts->addWidget(lastLine);
    row->addLayout(texts, 1);
    auto* buttons = new QVBoxLayout;
    // The action is copied into the connection, since the actions parameter is gone when a button
    // is clicked.
    const auto addButton = [&](const std::function<void()>& run, toolkit::Icon icon, const QString& tip,
                               const QString& name) {
        auto* button = new toolkit::IconButton(icon, tip);
        button->setObjectName(name);
        QObject::connect(button, &QAbstractButton::clicked, card, [run] { run(); });
        buttons->addWidget(button);
        return button;
    };
    // An empty print action leaves its button out. The edit and remove buttons are made without
    // such a test, and calling an empty std::function throws, so both have to be set.
    if (actions.print)
        addButton(actions.print, toolkit::Icon("badge"), QStringLiteral("Cetak Kartu"),
                  QStringLiteral("printRecordButton"));
    addButton(actions.edit, toolkit::Icon("edit"), QStringLiteral("Edit"), QStringLiteral("editRecordButton"));
    toolkit::setTone(addButton(actions.remove, toolkit::Icon("delete"), QStringLiteral("Hapus"),
                               QStringLiteral("deleteRecordButton")),
                     toolkit::Tone::Danger);
    row->addLayout(buttons);
    return card;
}

// Shows the photo with a small camera mark in the corner, or the initial of the name when the
// record has no photo. Both fill the same fixed 52 by 64 box, so the texts of the rows line up.
QWidget* cardRecordThumbnail(const StudentCardRecord& record)
{
    auto* thumb = new QWidget;
    thumb->setFixedSize(52, 64);
    thumb->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(material::kGrey200.name()));
    auto* layout = new QVBoxLayout(thumb);
    layout->setContentsMargins(0, 0, 0, 0);
    if (record.photo && !record.photo->isEmpty()) {
        auto* photo = new StorageImage;
        photo->setObjectName(QStringLiteral("recordPhoto"));
        photo->setImageSize(52, 64);
        photo->setFit(StorageImage::Fit::Cover);
        photo->setReference(record.photo, QStringLiteral("cards"));
        layout->addWidget(photo);
        // A child of the thumbnail outside its layout, so it can overlap the photo; created after
        // the photo, it is stacked above it.
        auto* dot = new QLabel(thumb);
        dot->setObjectName(QStringLiteral("photoDot"));
        dot->setPixmap(toolkit::iconPixmap(toolkit::Icon("photo_camera"), AppTheme::scheme().onPrimary, 10));
        // The radius of 7 is half the side of 14 set below, which makes the mark a circle.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(material::kGreen600.name()));
        dot->setAlignment(Qt::AlignCenter);
        // Placed flush with the top right corner: 38 plus the width of 14 gives the thumbnail's
        // 52.
        dot->setGeometry(38, 0, 14, 14);
    } else {
        // "budi" shows "B"; a record without a name shows a question mark.
        layout->addWidget(
            styledLabel(record.fullName.isEmpty() ? QStringLiteral("?") : record.fullName.left(1).toUpper(),
                        toolkit::TextStyle::TitleLarge, QStringLiteral("recordInitial")),
            0, Qt::AlignCenter);
    }
    return thumb;
}

// Returns the labels without a parent, in the order they are shown; the caller's layout takes them
// over.
QList<QWidget*> cardRecordLines(const StudentCardRecord& record)
{
    QList<QWidget*> lines{styledLabel(record.fullName, toolkit::TextStyle::TitleSmall, QStringLiteral("recordName")),
                          styledLabel(QStringLiteral("NISN: ") + record.identifier(), toolkit::TextStyle::BodySmall,
                                      QStringLiteral("recordNisn"))};
    // A record without a NISN gets a third line with its NIS; with one it has two lines.
    if (!record.nisn || record.nisn->isEmpty())
        lines << styledLabel(QStringLiteral("NIS: ") + record.nis, toolkit::TextStyle::BodySmall,
                             QStringLiteral("recordNis"));
    return lines;
}
