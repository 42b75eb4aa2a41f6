#pragma once
// "/kepala-asrama/dashboard": the home of the boarding head. Under the greeting, "Ringkasan" with the figures the
// boarding head watches and "Rekap & Monitoring" with the four recaps and monitors that the foundation and the boarding
// head both open (Quran room, permissions, problem students, prayer recap).
#include "screens/reporting/role_home_dashboard.h"

class KepalaAsramaDashboard : public RoleHomeDashboard {
    Q_OBJECT
public:
    explicit KepalaAsramaDashboard(QWidget* parent = nullptr);
};
