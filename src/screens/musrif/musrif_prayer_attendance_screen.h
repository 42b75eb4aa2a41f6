#pragma once
// "/musrif/prayer-attendance": the boarding supervisor's sheet for prayers and other acts of
// worship, over every student of his rooms, one date and one prayer type at a time. The sheet
// itself lives in PrayerAttendanceProvider; the screen keeps the type list (the nine fixed types
// and the device's custom ones under "prayer_custom_types"), the chosen type ("Subuh" on every
// opening), the saving flag, a load counter and its own channel "musrif_prayer_student_rooms" on
// `prayer_attendance` and `students`. A change reloads the sheet only when it concerns a student
// on the sheet and is not the screen's own write (a saved mark of this user, a flag the sheet
// already shows); a burst gives one load in flight and at most one waiting. A save that stored
// rows reads the sheet once again, for their ids (and so the end of "mark all"). A failed lock query
// shows with a retry and keeps the sheet read-only. The rows and counters shown are always those of
// the date and prayer the screen names: while another prayer's sheet is still held (the load of the
// chosen one running, or failed, also on reopening) the page shows the loading view or the
// failure with "Coba Lagi", and nothing can be saved.
#include "providers/prayer_attendance_provider.h"
#include "services/musrif_service.h"
#include "widgets/reload_channel.h"

#include "toolkit/async.h"
#include "toolkit/widgets/scaffold.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLabel;
class CountChip;
class LoadErrorView;
class QStackedLayout;
class QVBoxLayout;
class ScreenFrame;

namespace attendance_sheet {
class DateSelector;
class TooltipMessage;
} // namespace attendance_sheet
namespace prayer_sheet {
class PrayerStudentTile;
}
namespace toolkit {
class Chip;
class FloatingActionButton;
} // namespace toolkit

class MusrifPrayerAttendanceScreen : public toolkit::Scaffold {
    Q_OBJECT
public:
    static const QStringList& fixedTypes();
    static inline const QString customTypesKey = QStringLiteral("prayer_custom_types");

    explicit MusrifPrayerAttendanceScreen(QWidget* parent = nullptr);
    ~MusrifPrayerAttendanceScreen() override;

    const QStringList& types() const { return m_types; }
    const QString& chosenType() const { return m_type; }
    bool isSaving() const { return m_saving; }
    ReloadChannel* reloadChannel() const { return m_channel; }

    QCoro::Task<> _load();
    void _onPrayerTypeChanged(const QString& type);
    // Adds (or chooses) a type; what the dialog "Tambah Ibadah Sunnah" hands over.
    QCoro::Task<> _addCustomType(QString name);
    QCoro::Task<> _save();

private:
    void buildPage();
    void render();
    void renderTypes();
    bool concernsSheet(const supabase::PostgresChangePayload& change) const;
    // Whether the sheet state holds the rows of the chosen prayer (and its own date).
    bool sheetShown() const;
    // Asks the channel for a load of the chosen date and prayer.
    void askLoad();
    QCoro::Task<> _pickDate();
    QCoro::Task<> _showAddCustomIbadahDialog();
    QCoro::Task<> _confirmReset();
    QCoro::Task<> _setStatus(QString studentId, QString status);

    PrayerAttendanceProvider& m_sheet;
    MusrifService m_service;
    // The bar over the sheet, whose loads come through the screen's own change channel.
    std::unique_ptr<ScreenFrame> m_frame;
    QStringList m_types;
    QString m_type = QStringLiteral("Subuh");
    bool m_saving = false;
    // A load runs or is about to (the first one after the first frame).
    bool m_reading = true;
    // Why the last load failed while no sheet of the chosen prayer was held.
    QString m_failure;
    toolkit::LoadCounter m_loads;
    QPointer<ReloadChannel> m_channel;

    QWidget* m_typeRow = nullptr;
    QList<toolkit::Chip*> m_typeChips;
    attendance_sheet::DateSelector* m_date = nullptr;
    QList<CountChip*> m_totals;
    QLabel* m_count = nullptr;
    attendance_sheet::TooltipMessage* m_lockHint = nullptr;
    QLabel* m_filled = nullptr;
    QWidget* m_summary = nullptr;
    QWidget* m_lockError = nullptr;
    QLabel* m_lockErrorText = nullptr;
    QStackedLayout* m_states = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_emptyView = nullptr;
    QWidget* m_listView = nullptr;
    LoadErrorView* m_errorView = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QHash<QString, prayer_sheet::PrayerStudentTile*> m_tiles;
    QStringList m_tileOrder;
    toolkit::FloatingActionButton* m_markAll = nullptr;
    toolkit::FloatingActionButton* m_reset = nullptr;
    toolkit::FloatingActionButton* m_saveButton = nullptr;
    QWidget* m_floating = nullptr;
};
