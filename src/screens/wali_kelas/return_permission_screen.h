#pragma once
// "/wali-kelas/return-permission" (argument: the permission's id): one leave permission. While
// the student is away the teacher corrects it ("Edit", which rewrites the trip's attendance) or
// records the return ("Kembali", at the clock's time of the press, judged against the stored
// expected return). Once the student is back it edits the whole permission and judges the
// return again on every save. Deleting works in either state.
#include "models/permission_request_model.h"
#include "services/wali_kelas_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class PermissionProvider;
class QLabel;
class QStackedLayout;
class TripTimeField;
class VerdictCard;

namespace toolkit {
class Button;
class DropDown;
class IconButton;
class TextArea;
class TextField;
} // namespace toolkit

class ReturnPermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit ReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent = nullptr);
    ~ReturnPermissionScreen() override;

    const std::optional<PermissionRequestModel>& permission() const { return m_permission; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool _isReturned() const;
    // Whether the working actual return is one whole minute or more after the working expected one.
    bool isLate() const;
    const QDateTime& departureTime() const { return m_departure; }
    const QDateTime& expectedReturnTime() const { return m_expected; }
    const QDateTime& actualReturnTime() const { return m_actual; }

    // "2 hari 3 jam 5 menit", "1 jam 15 menit", "45 menit" for a duration in milliseconds.
    static QString _formatDuration(qint64 msecs);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _pickDateTime(bool departure);
    QCoro::Task<> _pickExpectedReturnTime();
    QCoro::Task<> _saveReturn();
    QCoro::Task<> _saveEdit();
    QCoro::Task<> _saveFull();
    QCoro::Task<> _deletePermission();

    // One save: the buttons off while `store` runs; true closes the screen with the notice
    // `stored` (after `afterStored`, when given), false shows `refused`, and a failure
    // `failurePrefix` with its text.
    QCoro::Task<> save(std::function<QCoro::Task<bool>()> store, QString stored, QString refused, QString failurePrefix,
                       std::function<QCoro::Task<>()> afterStored = {});
    void buildView();
    // Brings the parts that follow the working values up to date (companion fields, times, the
    // verdict card and the colour of the save button).
    void render();
    void setSaving(bool saving);
    // The permission as the working copies and fields have it.
    PermissionRequestModel working() const;
    bool checkTimes();
    void closeScreen();

    std::optional<QString> m_id;
    WaliKelasService m_service;
    PermissionProvider& m_permissions;
    std::optional<PermissionRequestModel> m_permission;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_classId;
    QDateTime m_departure;
    QDateTime m_expected;
    QDateTime m_actual;
    QString m_reason;
    std::optional<QString> m_companionType;
    std::optional<QString> m_companionDetail;

    QStackedLayout* m_pages = nullptr;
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
