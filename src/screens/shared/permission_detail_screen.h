#pragma once
// One leave permission, opened from a permission list with the permission's id ("Detail Izin").
// While the student is away it is corrected ("Edit") or the return recorded ("Kembali", at the
// clock's time of the press, judged against the stored expected return). Once the student is back
// ("Edit Izin") the whole permission is edited and the return judged again on every save. Deleting
// works in either state. Every successful save or delete closes the screen; a failure keeps it
// open with the working values. The permission is read after the first frame (`LoadCycle`); none
// found reads "Izin tidak ditemukan", a failed read is a notice and its reason with "Coba Lagi".
// How the permission is read and stored is the role's screen's.
#include "models/permission_request_model.h"
#include "widgets/write_flow.h"

#include "toolkit/widgets/icons.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class LoadCycle;
class PageStates;
class QVBoxLayout;
class ScreenFrame;
class TripTimeField;
class VerdictCard;

namespace toolkit {
class Button;
class DropDown;
class IconButton;
class TextArea;
class TextField;
} // namespace toolkit

class PermissionDetailScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    // What sets the two screens apart besides their reads and writes.
    struct Kind {
        QString objectName;
        QString deleteActionName;
        toolkit::Icon deleteIcon = toolkit::Icon("delete_outline");
        // Whether the verdict hides while the return is on time and at the departure itself.
        bool verdictNeedsTrip = false;
    };

    ~PermissionDetailScreen() override;

    const std::optional<PermissionRequestModel>& permission() const { return m_permission; }
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool _isReturned() const;
    // Whether the working actual return is one whole minute or more after the working expected one.
    bool isLate() const;
    const QDateTime& departureTime() const { return m_departure; }
    const QDateTime& expectedReturnTime() const { return m_expected; }
    const QDateTime& actualReturnTime() const { return m_actual; }

    // "2 hari 3 jam 5 menit", "1 jam 15 menit", "45 menit" for a duration in milliseconds.
    static QString _formatDuration(qint64 msecs);

    QCoro::Task<> _saveReturn();
    QCoro::Task<> _saveEdit();
    QCoro::Task<> _saveFull();
    QCoro::Task<> _deletePermission();
    // The trip's times as the pickers leave them.
    void setTimes(const QDateTime& departure, const QDateTime& expected, const QDateTime& actual);

protected:
    PermissionDetailScreen(Kind kind, std::optional<QString> permissionId, QWidget* parent);

    // The permission with its student, or none.
    virtual QCoro::Task<std::optional<PermissionRequestModel>> readPermission(QString id) = 0;
    // What "Kembali" came to: the refusal's text, or the return as stored (by this press, or
    // already by another user, which it leaves as it is).
    using ReturnOutcome = std::variant<QString, PermissionReturn>;
    // The writes: each gives none when stored and the refusal's text when refused; a failure
    // throws.
    virtual QCoro::Task<ReturnOutcome> storeReturn(PermissionRequestModel permission, QDateTime back,
                                                   std::optional<QString> lateNotes) = 0;
    // A waiting permission's corrected trip, with the attendance it covers.
    virtual QCoro::Task<std::optional<QString>> storeTrip(PermissionRequestModel edited) = 0;
    virtual QCoro::Task<std::optional<QString>> storeValues(QString id, QJsonObject values) = 0;
    virtual QCoro::Task<std::optional<QString>> removePermission(QString id) = 0;
    // How a write that threw reads here (the flow's failurePrefix and plainFailure): `failed` is
    // the fixed text of the write ("Gagal menyimpan", …) and `prefix` the one that leads a
    // failure's text ("Gagal mengubah izin: ", …).
    virtual WriteFlow writeFailure(const QString& failed, const QString& prefix) const = 0;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _pickDateTime(bool departure);
    QCoro::Task<> _pickExpectedReturnTime();

    // One write: the buttons off while `store` runs; stored closes the screen with the notice
    // `stored`, a refusal shows `failed` with its text, a failure as writeFailure has it.
    QCoro::Task<> save(std::function<QCoro::Task<std::optional<QString>>()> store, QString stored, QString failed,
                       QString failurePrefix);
    // The write flow of `store`: the buttons off while it runs, a failure as writeFailure has it.
    // True once it stored, while the screen is there.
    QCoro::Task<bool> runWrite(std::function<QCoro::Task<>()> store, const QString& failed,
                               const QString& failurePrefix);
    // A stored write's notice, and the screen closes.
    void closeWith(const QString& stored);
    void buildView();
    // Brings the parts that follow the working values up to date (companion fields, times, the
    // verdict card and the colour of the save button).
    void render();
    void setSaving(bool saving);
    // The permission as the working copies and fields have it.
    PermissionRequestModel edited() const;
    bool checkTimes();

    Kind m_kind;
    std::optional<QString> m_id;
    std::optional<PermissionRequestModel> m_permission;
    bool m_saving = false;
    QDateTime m_departure;
    QDateTime m_expected;
    QDateTime m_actual;
    QString m_reason;
    std::optional<QString> m_companionType;
    std::optional<QString> m_companionDetail;

    std::unique_ptr<ScreenFrame> m_frame; // the bar and the permission's load cycle
    PageStates* m_page = nullptr;
    LoadCycle* m_loads = nullptr;
    QVBoxLayout* m_viewHost = nullptr;
    QWidget* m_view = nullptr;
    toolkit::IconButton* m_deleteAction = nullptr;
    toolkit::DropDown* m_reasonField = nullptr;
    toolkit::TextArea* m_description = nullptr;
    toolkit::DropDown* m_companionTypeField = nullptr;
    toolkit::DropDown* m_companionDetailField = nullptr;
    toolkit::TextField* m_companionName = nullptr;
    toolkit::TextArea* m_lateNotes = nullptr;
    TripTimeField* m_departureField = nullptr;
    TripTimeField* m_expectedField = nullptr;
    TripTimeField* m_actualField = nullptr;
    VerdictCard* m_verdictCard = nullptr;
    toolkit::Button* m_editButton = nullptr;
    toolkit::Button* m_returnButton = nullptr;
    toolkit::Button* m_saveButton = nullptr;
};
