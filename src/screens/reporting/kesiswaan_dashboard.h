#pragma once
// "/kesiswaan/dashboard": the home of student affairs. Under the greeting, "Ringkasan" with the
// figures student affairs watches (misconduct first) and "Rekap & Monitoring" with permissions,
// the suspension approvals, the class attendance grid and the problem students recap.
#include "screens/reporting/role_home_dashboard.h"

class KesiswaanDashboard : public RoleHomeDashboard {
    Q_OBJECT
public:
    explicit KesiswaanDashboard(QWidget* parent = nullptr);
};
