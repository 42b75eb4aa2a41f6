#pragma once
// "/tata-usaha/dashboard": the administrative office's home. Under the greeting: "Kelola Data"
// with the student list, the class assets and the manual student card; "Ringkasan" with the
// office's summary of students and class assets per class; "Demografi Siswa" over every student;
// "Aset Kantor" with the office inventory's summary.
// Each block loads its own figures once, when the home is made.
#include "screens/reporting/role_home_dashboard.h"

class TataUsahaDashboard : public RoleHomeDashboard {
    Q_OBJECT
public:
    explicit TataUsahaDashboard(QWidget* parent = nullptr);
};
