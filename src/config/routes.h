#pragma once
// Every route name of the application, and the one table of the names and the screens they open.
// Screens, the role table's dashboards and the route table all use these constants, so a name
// cannot differ between the place that opens a route and the place that builds its screen. The
// root "/" is not in the table: the root view puts the login screen there itself. A name outside
// the table opens nothing.
#include "toolkit/navigator.h"

#include <QHash>
#include <QString>

class AppRoutes {
public:
    AppRoutes() = delete;

    static inline const QString root = QStringLiteral("/");
    static inline const QString login = QStringLiteral("/login");
    static inline const QString roleSelection = QStringLiteral("/role-selection");

    // The dashboards, one per role (Roles::all() names each role's).
    static inline const QString adminDashboard = QStringLiteral("/admin/dashboard");
    static inline const QString waliKelasDashboard = QStringLiteral("/wali-kelas/dashboard");
    static inline const QString kepalaMadrasahDashboard = QStringLiteral("/kepala-madrasah/dashboard");
    static inline const QString musrifDashboard = QStringLiteral("/musrif/dashboard");
    static inline const QString guruMapelDashboard = QStringLiteral("/guru-mapel/dashboard");
    static inline const QString kurikulumDashboard = QStringLiteral("/kurikulum/dashboard");
    static inline const QString piketDashboard = QStringLiteral("/piket/dashboard");
    static inline const QString bkDashboard = QStringLiteral("/bk/dashboard");
    static inline const QString yayasanDashboard = QStringLiteral("/yayasan/dashboard");
    static inline const QString kepalaAsramaDashboard = QStringLiteral("/kepala-asrama/dashboard");
    static inline const QString kesiswaanDashboard = QStringLiteral("/kesiswaan/dashboard");
    static inline const QString tataUsahaDashboard = QStringLiteral("/tata-usaha/dashboard");
    static inline const QString bendaharaDashboard = QStringLiteral("/bendahara/dashboard");

    // ---- Routes that the user guide's steps open, by role area, and the guide itself ----
    static inline const QString panduan = QStringLiteral("/panduan");

    static inline const QString adminUsers = QStringLiteral("/admin/users");
    static inline const QString adminClasses = QStringLiteral("/admin/classes");
    static inline const QString adminStudents = QStringLiteral("/admin/students");
    static inline const QString adminTeacherAssignments = QStringLiteral("/admin/teacher-assignments");
    static inline const QString adminPeriodSettings = QStringLiteral("/admin/period-settings");
    static inline const QString adminBooks = QStringLiteral("/admin/books");
    static inline const QString adminSettings = QStringLiteral("/admin/settings");
    static inline const QString adminBosAnggaran = QStringLiteral("/admin/bos-anggaran");
    static inline const QString adminBosTemplate = QStringLiteral("/admin/bos-template");
    static inline const QString adminCredentials = QStringLiteral("/admin/credentials");
    static inline const QString adminResetData = QStringLiteral("/admin/reset-data");
    static inline const QString adminPiketSchedule = QStringLiteral("/admin/piket-schedule");
    static inline const QString adminAssets = QStringLiteral("/admin/assets");
    static inline const QString adminManualCard = QStringLiteral("/admin/manual-card");

    static inline const QString waliKelasAttendance = QStringLiteral("/wali-kelas/attendance");
    static inline const QString waliKelasAttendanceMonitoring = QStringLiteral("/wali-kelas/attendance-monitoring");
    static inline const QString waliKelasPermissions = QStringLiteral("/wali-kelas/permissions");
    static inline const QString waliKelasCreatePermission = QStringLiteral("/wali-kelas/create-permission");
    // Argument: the permission's id (text).
    static inline const QString waliKelasReturnPermission = QStringLiteral("/wali-kelas/return-permission");
    static inline const QString waliKelasAttendanceReport = QStringLiteral("/wali-kelas/attendance-report");
    static inline const QString waliKelasMemorization = QStringLiteral("/wali-kelas/memorization");
    static inline const QString waliKelasAchievements = QStringLiteral("/wali-kelas/achievements");
    static inline const QString waliKelasSiswaBermasalah = QStringLiteral("/wali-kelas/siswa-bermasalah");
    static inline const QString waliKelasPdfReport = QStringLiteral("/wali-kelas/pdf-report");
    static inline const QString waliKelasRanking = QStringLiteral("/wali-kelas/ranking");

    static inline const QString kepalaMadrasahStudentAbsent = QStringLiteral("/kepala-madrasah/student-absent");
    static inline const QString kepalaMadrasahSiswaBermasalah = QStringLiteral("/kepala-madrasah/siswa-bermasalah");
    static inline const QString kepalaMadrasahTeacherAttendance = QStringLiteral("/kepala-madrasah/teacher-attendance");
    static inline const QString kepalaMadrasahPermission = QStringLiteral("/kepala-madrasah/permission");
    static inline const QString kepalaMadrasahGuruJournal = QStringLiteral("/kepala-madrasah/guru-journal");
    static inline const QString kepalaMadrasahBos = QStringLiteral("/kepala-madrasah/bos");
    static inline const QString kepalaMadrasahBosTemplate = QStringLiteral("/kepala-madrasah/bos-template");

    static inline const QString musrifRooms = QStringLiteral("/musrif/rooms");
    static inline const QString musrifMemorization = QStringLiteral("/musrif/memorization");
    static inline const QString musrifPrayerAttendance = QStringLiteral("/musrif/prayer-attendance");
    static inline const QString musrifPermission = QStringLiteral("/musrif/permission");
    static inline const QString musrifPermissionReport = QStringLiteral("/musrif/permission-report");
    static inline const QString musrifCreatePermission = QStringLiteral("/musrif/create-permission");
    // Argument: the permission's id (text).
    static inline const QString musrifReturnPermission = QStringLiteral("/musrif/return-permission");
    static inline const QString musrifPdfReport = QStringLiteral("/musrif/pdf-report");

    static inline const QString guruMapelSchedule = QStringLiteral("/guru-mapel/schedule");
    static inline const QString guruMapelAttendance = QStringLiteral("/guru-mapel/attendance");
    static inline const QString guruMapelGrades = QStringLiteral("/guru-mapel/grades");
    static inline const QString guruMapelJournal = QStringLiteral("/guru-mapel/journal");

    static inline const QString kurikulumSubjects = QStringLiteral("/kurikulum/subjects");
    static inline const QString kurikulumSchedule = QStringLiteral("/kurikulum/schedule");
    static inline const QString kurikulumTeacherAttendance = QStringLiteral("/kurikulum/teacher-attendance");
    static inline const QString kurikulumStudentAttendanceReport =
        QStringLiteral("/kurikulum/student-attendance-report");
    static inline const QString kurikulumTeacherLeave = QStringLiteral("/kurikulum/teacher-leave");
    static inline const QString kurikulumBooks = QStringLiteral("/kurikulum/books");

    static inline const QString piketLiveSchedule = QStringLiteral("/piket/live-schedule");
    static inline const QString piketTeacherAttendance = QStringLiteral("/piket/teacher-attendance");
    static inline const QString piketStudentAttendance = QStringLiteral("/piket/student-attendance");
    static inline const QString piketNotes = QStringLiteral("/piket/notes");
    static inline const QString piketReport = QStringLiteral("/piket/report");

    static inline const QString bkLayanan = QStringLiteral("/bk/layanan");
    static inline const QString bkKlasikal = QStringLiteral("/bk/klasikal");
    static inline const QString bkPotensi = QStringLiteral("/bk/potensi");
    static inline const QString bkSkorsing = QStringLiteral("/bk/skorsing");
    static inline const QString bkStudentAbsent = QStringLiteral("/bk/student-absent");
    static inline const QString bkLaporan = QStringLiteral("/bk/laporan");

    static inline const QString kesiswaanSkorsing = QStringLiteral("/kesiswaan/skorsing");

    static inline const QString tataUsahaStudents = QStringLiteral("/tata-usaha/students");

    static inline const QString bendaharaSppPayment = QStringLiteral("/bendahara/spp-payment");
    static inline const QString bendaharaSppPaymentYear = QStringLiteral("/bendahara/spp-payment-year");
    static inline const QString bendaharaSppSettings = QStringLiteral("/bendahara/spp-settings");
    static inline const QString bendaharaScholarship = QStringLiteral("/bendahara/scholarship");
    static inline const QString bendaharaTransactions = QStringLiteral("/bendahara/transactions");
    static inline const QString bendaharaRekeningKoran = QStringLiteral("/bendahara/rekening-koran");
    static inline const QString bendaharaSppArchive = QStringLiteral("/bendahara/spp-archive");

    // Shared by several roles, under a neutral prefix or none.
    static inline const QString quranRoom = QStringLiteral("/quran-room");
    static inline const QString reportingSiswaBermasalah = QStringLiteral("/reporting/siswa-bermasalah");
    static inline const QString reportingPrayer = QStringLiteral("/reporting/prayer");
    // ---- end of the user guide's routes ----

    // ---- Routes that the navigation drawer's menus open (besides those above) ----
    static inline const QString adminVerificationReport = QStringLiteral("/admin/verification-report");
    static inline const QString collectiveCardMts = QStringLiteral("/collective-card/mts");
    static inline const QString collectiveCardMa = QStringLiteral("/collective-card/ma");
    static inline const QString adminMusrifAssignments = QStringLiteral("/admin/musrif-assignments");
    static inline const QString adminManageRooms = QStringLiteral("/admin/manage-rooms");
    static inline const QString adminBookShortageReport = QStringLiteral("/admin/book-shortage-report");
    static inline const QString adminCash = QStringLiteral("/admin/cash");
    static inline const QString officeAssets = QStringLiteral("/office-assets");
    static inline const QString bosRekapTotal = QStringLiteral("/bos-rekap-total");
    static inline const QString adminPemilu = QStringLiteral("/admin/pemilu");
    static inline const QString adminSkTpm = QStringLiteral("/admin/sk-tpm");
    static inline const QString adminLinks = QStringLiteral("/admin/links");
    static inline const QString adminInstitution = QStringLiteral("/admin/institution");
    static inline const QString adminBackup = QStringLiteral("/admin/backup");
    static inline const QString adminVersions = QStringLiteral("/admin/versions");
    static inline const QString waliKelasVerification = QStringLiteral("/wali-kelas/verification");
    static inline const QString waliKelasBkProgram = QStringLiteral("/wali-kelas/bk-program");
    static inline const QString waliKelasMonthlyWaReport = QStringLiteral("/wali-kelas/monthly-wa-report");
    static inline const QString waliKelasStudentAbsent = QStringLiteral("/wali-kelas/student-absent");
    static inline const QString waliKelasPermissionReport = QStringLiteral("/wali-kelas/permission-report");
    static inline const QString waliKelasMisconduct = QStringLiteral("/wali-kelas/misconduct");
    static inline const QString waliKelasAssignBooks = QStringLiteral("/wali-kelas/assign-books");
    static inline const QString waliKelasBookArchive = QStringLiteral("/wali-kelas/book-archive");
    static inline const QString waliKelasCash = QStringLiteral("/wali-kelas/cash");
    static inline const QString waliKelasAssets = QStringLiteral("/wali-kelas/assets");
    static inline const QString waliKelasSppArchive = QStringLiteral("/wali-kelas/spp-archive");
    static inline const QString waliKelasProgressReport = QStringLiteral("/wali-kelas/progress-report");
    static inline const QString waliKelasRapor = QStringLiteral("/wali-kelas/rapor");
    static inline const QString reportingBkProgram = QStringLiteral("/reporting/bk-program");
    static inline const QString bendaharaKurangMampu = QStringLiteral("/bendahara/kurang-mampu");
    static inline const QString musrifTahfidzRecap = QStringLiteral("/musrif/tahfidz-recap");
    static inline const QString kurikulumSiswaBermasalah = QStringLiteral("/kurikulum/siswa-bermasalah");
    static inline const QString kurikulumTeacherAttendanceReport =
        QStringLiteral("/kurikulum/teacher-attendance-report");
    static inline const QString kurikulumTeacherAttendanceSummary =
        QStringLiteral("/kurikulum/teacher-attendance-summary");
    static inline const QString kurikulumTeacherRecap = QStringLiteral("/kurikulum/teacher-recap");
    static inline const QString kurikulumAttendanceMonitoring = QStringLiteral("/kurikulum/attendance-monitoring");
    static inline const QString kurikulumPermission = QStringLiteral("/kurikulum/permission");
    static inline const QString kurikulumGuruJournal = QStringLiteral("/kurikulum/guru-journal");
    static inline const QString kurikulumPeriodSettings = QStringLiteral("/kurikulum/period-settings");
    static inline const QString kurikulumBookShortageReport = QStringLiteral("/kurikulum/book-shortage-report");
    static inline const QString kurikulumRapor = QStringLiteral("/kurikulum/rapor");
    static inline const QString piketTeacherAbsent = QStringLiteral("/piket/teacher-absent");
    static inline const QString bkSiswaBermasalah = QStringLiteral("/bk/siswa-bermasalah");
    static inline const QString bkPermission = QStringLiteral("/bk/permission");
    static inline const QString bkGuruJournal = QStringLiteral("/bk/guru-journal");
    static inline const QString tataUsahaTeacherAttendanceSheet =
        QStringLiteral("/tata-usaha/teacher-attendance-sheet");
    static inline const QString tataUsahaStudentCard = QStringLiteral("/tata-usaha/student-card");
    // ---- end of the drawer's routes ----

    // Opened from the student screen with the arguments "classId" and "studentId" (each optional).
    static inline const QString adminStudentTransfer = QStringLiteral("/admin/student-transfer");
    static inline const QString adminExcel = QStringLiteral("/admin/excel");

    // The route the navigator starts on, above the login screen at the root.
    static QString initialRoute() { return login; }

    // A new table on every call: each push builds a fresh screen.
    static QHash<QString, toolkit::RouteFactory> routes();
};
