#pragma once
// "/musrif/return-permission" (argument: the permission's id): one boarding leave permission.
// While the student is away the supervisor records the return ("Kembali", at the clock's time of
// the press, judged against the stored expected return) or corrects the trip ("Edit", stored with
// its attendance days in one call, which also takes back the days the trip no longer covers).
// Once the student is back the whole permission is edited and the return judged again on every
// save. Deleting works in either state (the days the permission wrote go with it). An expected
// return before the departure is a field message.
#include "models/permission_request_model.h"
#include "services/musrif_service.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class TripTimeField;

namespace toolkit {
class Button;
class DropDown;
class TextField;
} // namespace toolkit

class MusrifReturnPermissionScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    explicit MusrifReturnPermissionScreen(std::optional<QString> permissionId, QWidget* parent = nullptr);
    ~MusrifReturnPermissionScreen() override;

    const std::optional<PermissionRequestModel>& permission() const { return m_permission; }
    bool isLoading() const { return m_loading; }
    bool _isReturned() const { return m_permission && m_permission->status != QStringLiteral("menunggu"); }
    // "1 hari 2 jam 5 menit", "2 jam 0 menit", "45 menit" for a duration in milliseconds.
    static QString _formatDuration(qint64 msecs);

    QCoro::Task<> _saveReturn();
    QCoro::Task<> _saveEdit();
    QCoro::Task<> _saveFull();
    QCoro::Task<> _deletePermission();
    // The trip's times as the pickers leave them.
    void setTimes(const QDateTime& departure, const QDateTime& expected, const QDateTime& actual);

private:
    QCoro::Task<> _load();
    void buildView();
    void render();
    QCoro::Task<> _pick(int which);
    PermissionRequestModel edited() const;
    QCoro::Task<> save(std::function<QCoro::Task<>()> store, QString stored, QString failed);

    MusrifService m_service;
    std::optional<QString> m_id;
    std::optional<PermissionRequestModel> m_permission;
    bool m_loading = true;
    bool m_saving = false;
    QDateTime m_departure;
    QDateTime m_expected;
    QDateTime m_actual;
    std::optional<QString> m_reason;
    std::optional<QString> m_companionType;
    std::optional<QString> m_companionDetail;

    QStackedLayout* m_pages = nullptr;
    toolkit::DropDown* m_reasonField = nullptr;
    toolkit::DropDown* m_companionTypeField = nullptr;
    toolkit::DropDown* m_companionDetailField = nullptr;
    toolkit::TextField* m_companionName = nullptr;
    toolkit::TextField* m_description = nullptr;
    toolkit::TextField* m_lateNotes = nullptr;
    TripTimeField* m_departureField = nullptr;
    TripTimeField* m_expectedField = nullptr;
    TripTimeField* m_actualField = nullptr;
    QLabel* m_verdict = nullptr;
    QList<toolkit::Button*> m_buttons;
};
