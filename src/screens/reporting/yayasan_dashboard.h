#pragma once
// "/yayasan/dashboard": the home of the foundation. Under the greeting, "Ringkasan" with the figures the foundation
// watches and "Rekap & Monitoring" with the four recaps and monitors that the foundation and the
// boarding head both open (Quran room, permissions, problem students, prayer recap).
#include "screens/reporting/role_home_dashboard.h"

class YayasanDashboard : public RoleHomeDashboard {
    Q_OBJECT
public:
    explicit YayasanDashboard(QWidget* parent = nullptr);
};
