#pragma once
// The cards of the permission lists of the homeroom teacher and the boarding supervisor: one
// leave permission (its state's badge, the student, reason and departure, the companion, the
// lateness, the state chip and, once returned, a delete button) and one active suspension (class
// and number, the days, the reason, the "Skorsing" chip and the return button), and the companion
// text they share, the lists' search row, and the parts of the permission recaps. The cards report through the
// callbacks they are given.
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QHBoxLayout;
class QObject;
class QWidget;
class SearchField;
namespace toolkit {
class IconButton;
}

namespace permission_ui {

// The companion as the cards show it: the type, the parent for "orang_tua", the name, joined with
// " - "; "" without a type.
QString companionText(const PermissionRequestModel& permission);
// A tap opens the permission; the delete button (only once it is no longer waiting) runs `remove`.
QWidget* permissionCard(const PermissionRequestModel& permission, std::function<void()> open,
                        std::function<void()> remove);
// The return button runs `back`.
QWidget* skorsingCard(const SkorsingModel& skorsing, std::function<void()> back);
// The lists' search row: the field "Cari Siswa" (dense when asked) whose every change goes to
// `searched`, and the A-Z sort button that runs `sorted`; both live as long as `context`.
struct SearchRow {
    QHBoxLayout* layout;
    SearchField* field;
    toolkit::IconButton* sort;
};
SearchRow searchRow(QObject* context, bool dense, std::function<void(const QString&)> searched,
                    std::function<void()> sorted);
// The dense search row of a student list whose search text and order are `search` and
// `ascending` (members of `context`): a change stores itself there, then `changed` runs.
SearchRow studentSearchRow(QObject* context, QString& search, bool& ascending, std::function<void()> changed);
// The sort button after the order: its tool tip "Urut A-Z" or "Urut Z-A", blue while Z to A.
void showSortOrder(toolkit::IconButton* sort, bool ascending);
// The recap's parts: the four counts by state, one student's punctuality record ("total",
// "tepat_waktu", "terlambat", the distinct departure days of each, the late minutes as
// "jam_terlambat" and "menit_terlambat") and its card, and one permission as a dense line.
QHash<QString, int> permissionSummary(const QList<PermissionRequestModel>& permissions);
QHash<QString, int> studentStats(const QList<PermissionRequestModel>& permissions);
QWidget* summaryRow(const QHash<QString, int>& summary);
QWidget* studentStatsCard(const QString& name, const QHash<QString, int>& stats);
QWidget* reportItem(const PermissionRequestModel& permission);
// An icon button drawn in `colour`.
void colourIconButton(toolkit::IconButton* button, const QColor& colour);

} // namespace permission_ui
