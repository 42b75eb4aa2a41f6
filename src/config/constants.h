#pragma once
// Status colours that users read on leave permissions and textbook loans.
#include <QColor>
#include <QHash>
#include <QString>

class AppConstants {
public:
    AppConstants() = delete;

    // State of a leave permission (`permission_requests.status`): "menunggu", "tepat_waktu",
    // "terlambat". Each call gives a new map; a key outside it has no colour.
    static QHash<QString, QColor> permissionStatusColors();
    // Condition of a lent textbook: "baik", "rusak", "hilang".
    static QHash<QString, QColor> bookConditionColors();
};
