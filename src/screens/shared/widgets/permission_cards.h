#pragma once
// The cards of the permission lists of the homeroom teacher and the boarding supervisor: one
// leave permission (its state's badge, the student, reason and departure, the companion, the
// lateness, the state chip and, once returned, a delete button) and one active suspension (class
// and number, the days, the reason, the "Skorsing" chip and the return button), and the companion
// text they share. The cards report through the callbacks they are given.
#include "models/permission_request_model.h"
#include "models/skorsing_model.h"

#include <QColor>
#include <QString>
#include <functional>

class QWidget;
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
// An icon button drawn in `colour`.
void colourIconButton(toolkit::IconButton* button, const QColor& colour);

} // namespace permission_ui
