#include "config/drawer_menus.h"

#include "config/routes.h"
#include "config/theme.h"

namespace {

DrawerMenuEntry item(const QString& label, toolkit::Icon icon, const QString& route, const QColor& color)
{
    return {false, label, icon, color, {{label, icon, route}}};
}

DrawerMenuEntry group(const QString& title, toolkit::Icon icon, const QColor& color, QList<DrawerMenuItem> items)
{
    return {true, title, icon, color, std::move(items)};
}

} // namespace

QList<DrawerMenuEntry> drawerMenuFor(const QString& role)
{
    const QColor primary = AppTheme::primary();
    if (role == QLatin1String("admin"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::adminDashboard, primary),
            group(QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                  {
                      {QStringLiteral("Kelola Siswa"), "people", AppRoutes::adminStudents},
                      {QStringLiteral("Verifikasi Siswa"), "verified_user", AppRoutes::adminVerificationReport},
                      {QStringLiteral("Kartu Siswa"), "badge", AppRoutes::adminManualCard},
                      {QStringLiteral("Kartu Pelajar MTs"), "contact_page", AppRoutes::collectiveCardMts},
                      {QStringLiteral("Kartu Pelajar MA"), "contact_page", AppRoutes::collectiveCardMa},
                  }),
            group(QStringLiteral("Pengguna & Penugasan"), "manage_accounts", QColor(0x9C27B0),
                  {
                      {QStringLiteral("Kelola Users"), "manage_accounts", AppRoutes::adminUsers},
                      {QStringLiteral("Penugasan Guru Mapel"), "assignment_ind", AppRoutes::adminTeacherAssignments},
                      {QStringLiteral("Penugasan Musrif"), "assignment_ind", AppRoutes::adminMusrifAssignments},
                      {QStringLiteral("Kelola Kamar"), "meeting_room", AppRoutes::adminManageRooms},
                  }),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Kelola Kelas"), "class", AppRoutes::adminClasses},
                      {QStringLiteral("Jam Pelajaran"), "access_time", AppRoutes::adminPeriodSettings},
                      {QStringLiteral("Buku Pelajaran"), "menu_book", AppRoutes::adminBooks},
                      {QStringLiteral("Kekurangan Buku"), "report_problem", AppRoutes::adminBookShortageReport},
                  }),
            group(QStringLiteral("Keuangan & Aset"), "account_balance_wallet", QColor(0xFF9800),
                  {
                      {QStringLiteral("Kas Kelas"), "savings", AppRoutes::adminCash},
                      {QStringLiteral("Aset Kelas"), "chair", AppRoutes::adminAssets},
                      {QStringLiteral("Aset Kantor"), "business", AppRoutes::officeAssets},
                      {QStringLiteral("Anggaran BOS"), "account_balance", AppRoutes::adminBosAnggaran},
                      {QStringLiteral("Template Belanja"), "list_alt", AppRoutes::adminBosTemplate},
                      {QStringLiteral("Rekap Total BOS"), "summarize", AppRoutes::bosRekapTotal},
                  }),
            group(QStringLiteral("Lainnya"), "more_horiz", QColor(0x607D8B),
                  {
                      {QStringLiteral("Arsip Akun"), "key", AppRoutes::adminCredentials},
                      {QStringLiteral("Pemilu"), "how_to_vote", AppRoutes::adminPemilu},
                      {QStringLiteral("SK TPM"), "gavel", AppRoutes::adminSkTpm},
                  }),
            group(QStringLiteral("Sistem"), "settings", QColor(0x607D8B),
                  {
                      {QStringLiteral("Kelola Link"), "link", AppRoutes::adminLinks},
                      {QStringLiteral("Profil Institusi"), "apartment", AppRoutes::adminInstitution},
                      {QStringLiteral("Pengaturan"), "settings", AppRoutes::adminSettings},
                      {QStringLiteral("Backup Database"), "backup", AppRoutes::adminBackup},
                      {QStringLiteral("Versi Aplikasi"), "system_update", AppRoutes::adminVersions},
                  }),
            item(QStringLiteral("Reset Data"), "restart_alt", AppRoutes::adminResetData, QColor(0xD32F2F)),
        };
    if (role == QLatin1String("wali_kelas"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::waliKelasDashboard, primary),
            group(QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                  {
                      {QStringLiteral("Verifikasi Siswa"), "verified_user", AppRoutes::waliKelasVerification},
                      {QStringLiteral("Ngaji & Hafalan"), "auto_stories", AppRoutes::waliKelasMemorization},
                      {QStringLiteral("Prestasi & Pelanggaran"), "emoji_events", AppRoutes::waliKelasAchievements},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::waliKelasSiswaBermasalah},
                      {QStringLiteral("Pemetaan & Program BK"), "map", AppRoutes::waliKelasBkProgram},
                  }),
            group(
                QStringLiteral("Presensi & Izin"), "how_to_reg", QColor(0x009688),
                {
                    {QStringLiteral("Presensi"), "fact_check", AppRoutes::waliKelasAttendance},
                    {QStringLiteral("Rekap Presensi"), "assessment", AppRoutes::waliKelasAttendanceReport},
                    {QStringLiteral("Laporan Bulanan WA"), "chat", AppRoutes::waliKelasMonthlyWaReport},
                    {QStringLiteral("Absensi Siswa"), "how_to_reg", AppRoutes::waliKelasStudentAbsent},
                    {QStringLiteral("Monitoring Kehadiran"), "monitor_heart", AppRoutes::waliKelasAttendanceMonitoring},
                    {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::waliKelasPermissions},
                    {QStringLiteral("Rekap Izin"), "assessment", AppRoutes::waliKelasPermissionReport},
                }),
            group(QStringLiteral("Buku"), "menu_book", QColor(0x795548),
                  {
                      {QStringLiteral("Distribusi Buku"), "local_library", AppRoutes::waliKelasAssignBooks},
                      {QStringLiteral("Arsip Buku"), "inventory_2", AppRoutes::waliKelasBookArchive},
                  }),
            group(QStringLiteral("Kelas"), "meeting_room", QColor(0x4CAF50),
                  {
                      {QStringLiteral("Kas Kelas"), "savings", AppRoutes::waliKelasCash},
                      {QStringLiteral("Aset Kelas"), "chair", AppRoutes::waliKelasAssets},
                      {QStringLiteral("Peringkat Kelas"), "leaderboard", AppRoutes::waliKelasRanking},
                  }),
            group(QStringLiteral("SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", AppRoutes::waliKelasSppArchive},
                  }),
            group(QStringLiteral("Laporan"), "print", QColor(0x673AB7),
                  {
                      {QStringLiteral("Cetak Laporan"), "print", AppRoutes::waliKelasPdfReport},
                      {QStringLiteral("Perkembangan Siswa"), "trending_up", AppRoutes::waliKelasProgressReport},
                      {QStringLiteral("Rapor Pondok"), "workspace_premium", AppRoutes::waliKelasRapor},
                  }),
        };
    if (role == QLatin1String("kepala_madrasah"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::kepalaMadrasahDashboard, primary),
            group(QStringLiteral("Monitoring Siswa"), "groups", QColor(0x2196F3),
                  {
                      {QStringLiteral("Siswa Absen"), "person_off", AppRoutes::kepalaMadrasahStudentAbsent},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::kepalaMadrasahSiswaBermasalah},
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", AppRoutes::quranRoom},
                      {QStringLiteral("Pemetaan & Program BK"), "map", AppRoutes::reportingBkProgram},
                      {QStringLiteral("Aset Kelas"), "chair", AppRoutes::adminAssets},
                  }),
            group(QStringLiteral("Monitoring Guru & Izin"), "supervisor_account", QColor(0x009688),
                  {
                      {QStringLiteral("Absensi Guru"), "badge", AppRoutes::kepalaMadrasahTeacherAttendance},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::kepalaMadrasahPermission},
                      {QStringLiteral("Jurnal Guru"), "history_edu", AppRoutes::kepalaMadrasahGuruJournal},
                      {QStringLiteral("Jadwal Aktif"), "schedule", AppRoutes::piketLiveSchedule},
                  }),
            group(QStringLiteral("Keuangan SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", AppRoutes::bendaharaSppArchive},
                      {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism", AppRoutes::bendaharaKurangMampu},
                  }),
            group(QStringLiteral("Perencanaan BOS"), "request_quote", QColor(0xFF9800),
                  {
                      {QStringLiteral("Rencana Pembelanjaan"), "shopping_cart", AppRoutes::kepalaMadrasahBos},
                      {QStringLiteral("Rekap Total BOS"), "summarize", AppRoutes::bosRekapTotal},
                  }),
        };
    if (role == QLatin1String("musrif"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::musrifDashboard, primary),
            group(QStringLiteral("Santri"), "bedroom_parent", QColor(0x00BCD4),
                  {
                      {QStringLiteral("Kamar & Santri"), "bed", AppRoutes::musrifRooms},
                      {QStringLiteral("Hafalan"), "auto_stories", AppRoutes::musrifMemorization},
                      {QStringLiteral("Rekap Tahfidz"), "auto_stories", AppRoutes::musrifTahfidzRecap},
                  }),
            group(QStringLiteral("Kehadiran"), "fact_check", QColor(0x009688),
                  {
                      {QStringLiteral("Absensi Ibadah"), "mosque", AppRoutes::musrifPrayerAttendance},
                      {QStringLiteral("Rekap Absen Ibadah"), "mosque", AppRoutes::reportingPrayer},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::musrifPermission},
                      {QStringLiteral("Rekap Perizinan"), "assessment", AppRoutes::musrifPermissionReport},
                  }),
            group(QStringLiteral("Laporan"), "print", QColor(0x673AB7),
                  {
                      {QStringLiteral("Cetak Laporan"), "print", AppRoutes::musrifPdfReport},
                  }),
        };
    if (role == QLatin1String("guru_mapel"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::guruMapelDashboard, primary),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Nilai / Rapor"), "grading", AppRoutes::guruMapelGrades},
                      {QStringLiteral("Jurnal Siswa"), "edit_note", AppRoutes::guruMapelJournal},
                  }),
            group(QStringLiteral("Presensi & Jadwal"), "event_note", QColor(0x009688),
                  {
                      {QStringLiteral("Pantau Presensi"), "visibility", AppRoutes::guruMapelAttendance},
                      {QStringLiteral("Jadwal"), "calendar_month", AppRoutes::guruMapelSchedule},
                  }),
        };
    if (role == QLatin1String("kurikulum"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::kurikulumDashboard, primary),
            group(QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                  {
                      {QStringLiteral("Absensi Siswa"), "how_to_reg", AppRoutes::kurikulumStudentAttendanceReport},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::kurikulumSiswaBermasalah},
                      {QStringLiteral("Pemetaan & Program BK"), "map", AppRoutes::reportingBkProgram},
                  }),
            group(
                QStringLiteral("Guru & Kehadiran"), "co_present", QColor(0x009688),
                {
                    {QStringLiteral("Absensi Guru"), "badge", AppRoutes::kurikulumTeacherAttendance},
                    {QStringLiteral("Laporan Absensi Bulanan"), "calendar_view_month",
                     AppRoutes::kurikulumTeacherAttendanceReport},
                    {QStringLiteral("Rekap Absensi Tahunan"), "event_repeat",
                     AppRoutes::kurikulumTeacherAttendanceSummary},
                    {QStringLiteral("Rekap Per Guru"), "person_search", AppRoutes::kurikulumTeacherRecap},
                    {QStringLiteral("Cuti Guru"), "beach_access", AppRoutes::kurikulumTeacherLeave},
                    {QStringLiteral("Monitoring Kehadiran"), "monitor_heart", AppRoutes::kurikulumAttendanceMonitoring},
                    {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::kurikulumPermission},
                    {QStringLiteral("Jurnal Guru"), "history_edu", AppRoutes::kurikulumGuruJournal},
                }),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Mata Pelajaran"), "subject", AppRoutes::kurikulumSubjects},
                      {QStringLiteral("Jadwal"), "calendar_month", AppRoutes::kurikulumSchedule},
                      {QStringLiteral("Jam Pelajaran"), "access_time", AppRoutes::kurikulumPeriodSettings},
                      {QStringLiteral("Buku Paket"), "menu_book", AppRoutes::kurikulumBooks},
                      {QStringLiteral("Kekurangan Buku"), "report_problem", AppRoutes::kurikulumBookShortageReport},
                      {QStringLiteral("Rapor Pondok"), "workspace_premium", AppRoutes::kurikulumRapor},
                  }),
            group(QStringLiteral("Operasional"), "settings_suggest", QColor(0x795548),
                  {
                      {QStringLiteral("Jadwal Piket"), "event_available", AppRoutes::adminPiketSchedule},
                      {QStringLiteral("Jadwal Aktif"), "schedule", AppRoutes::piketLiveSchedule},
                  }),
        };
    if (role == QLatin1String("piket"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::piketDashboard, primary),
            group(QStringLiteral("Tugas Piket"), "assignment_ind", QColor(0xF44336),
                  {
                      {QStringLiteral("Absensi Guru"), "badge", AppRoutes::piketTeacherAttendance},
                      {QStringLiteral("Guru Tidak Hadir"), "person_off", AppRoutes::piketTeacherAbsent},
                      {QStringLiteral("Presensi Siswa"), "fact_check", AppRoutes::piketStudentAttendance},
                  }),
            group(QStringLiteral("Informasi"), "info", QColor(0x607D8B),
                  {
                      {QStringLiteral("Jadwal Aktif"), "schedule", AppRoutes::piketLiveSchedule},
                      {QStringLiteral("Catatan Piket"), "sticky_note_2", AppRoutes::piketNotes},
                  }),
            item(QStringLiteral("Generate Laporan"), "summarize", AppRoutes::piketReport, QColor(0xF44336)),
        };
    if (role == QLatin1String("bk"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::bkDashboard, primary),
            group(QStringLiteral("Bimbingan Konseling"), "psychology", QColor(0xE91E63),
                  {
                      {QStringLiteral("Layanan BK"), "support_agent", AppRoutes::bkLayanan},
                      {QStringLiteral("Bimbingan Klasikal"), "co_present", AppRoutes::bkKlasikal},
                      {QStringLiteral("Pemetaan & Program Siswa"), "map", AppRoutes::bkPotensi},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report", AppRoutes::bkSiswaBermasalah},
                      {QStringLiteral("Skorsing Santri"), "block", AppRoutes::bkSkorsing},
                      {QStringLiteral("Laporan BK"), "description", AppRoutes::bkLaporan},
                  }),
            group(QStringLiteral("Monitoring"), "monitor_heart", QColor(0xF44336),
                  {
                      {QStringLiteral("Siswa Absen"), "person_off", AppRoutes::bkStudentAbsent},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::bkPermission},
                  }),
        };
    if (role == QLatin1String("yayasan"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::yayasanDashboard, primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", AppRoutes::quranRoom},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::kepalaMadrasahPermission},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::reportingSiswaBermasalah},
                      {QStringLiteral("Absen Ibadah"), "mosque", AppRoutes::reportingPrayer},
                  }),
            group(QStringLiteral("Keuangan SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", AppRoutes::bendaharaSppArchive},
                      {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism", AppRoutes::bendaharaKurangMampu},
                      {QStringLiteral("Rekening Koran"), "receipt_long", AppRoutes::bendaharaRekeningKoran},
                  }),
        };
    if (role == QLatin1String("kepala_asrama"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::kepalaAsramaDashboard, primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", AppRoutes::quranRoom},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::kepalaMadrasahPermission},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::reportingSiswaBermasalah},
                      {QStringLiteral("Absen Ibadah"), "mosque", AppRoutes::reportingPrayer},
                  }),
        };
    if (role == QLatin1String("kesiswaan"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::kesiswaanDashboard, primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", AppRoutes::quranRoom},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", AppRoutes::kepalaMadrasahPermission},
                      {QStringLiteral("Kehadiran Siswa"), "how_to_reg", AppRoutes::kurikulumStudentAttendanceReport},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       AppRoutes::reportingSiswaBermasalah},
                      {QStringLiteral("Pemetaan & Program BK"), "map", AppRoutes::reportingBkProgram},
                  }),
            item(QStringLiteral("Persetujuan Skorsing"), "gavel", AppRoutes::kesiswaanSkorsing, QColor(0x03A9F4)),
        };
    if (role == QLatin1String("tata_usaha"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::tataUsahaDashboard, primary),
            group(QStringLiteral("Kelola Data"), "folder_shared", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Data Siswa"), "people", AppRoutes::tataUsahaStudents},
                      {QStringLiteral("Aset Kelas"), "chair", AppRoutes::adminAssets},
                      {QStringLiteral("Aset Kantor"), "business", AppRoutes::officeAssets},
                      {QStringLiteral("Kartu Pelajar"), "badge", AppRoutes::adminManualCard},
                      {QStringLiteral("Kartu Pelajar MTs"), "contact_page", AppRoutes::collectiveCardMts},
                      {QStringLiteral("Kartu Pelajar MA"), "contact_page", AppRoutes::collectiveCardMa},
                      {QStringLiteral("Daftar Absen Guru"), "list_alt", AppRoutes::tataUsahaTeacherAttendanceSheet},
                      {QStringLiteral("Kartu Peserta Sumatif"), "confirmation_number", AppRoutes::tataUsahaStudentCard},
                  }),
            group(QStringLiteral("Informasi"), "info", QColor(0x607D8B),
                  {
                      {QStringLiteral("Jadwal Aktif"), "schedule", AppRoutes::piketLiveSchedule},
                      {QStringLiteral("Arsip Akun"), "key", AppRoutes::adminCredentials},
                  }),
        };
    if (role == QLatin1String("bendahara"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", AppRoutes::bendaharaDashboard, primary),
            group(
                QStringLiteral("SPP"), "payments", QColor(0xFF5722),
                {
                    {QStringLiteral("Pembayaran SPP"), "payments", AppRoutes::bendaharaSppPayment},
                    {QStringLiteral("Pembayaran SPP per Tahun"), "date_range", AppRoutes::bendaharaSppPaymentYear},
                    {QStringLiteral("Atur Harga SPP per Jenjang"), "price_change", AppRoutes::bendaharaSppSettings},
                    {QStringLiteral("Arsip Rekap SPP"), "archive", AppRoutes::bendaharaSppArchive},
                    {QStringLiteral("Kurang Mampu & Beasiswa"), "volunteer_activism", AppRoutes::bendaharaScholarship},
                    {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism", AppRoutes::bendaharaKurangMampu},
                }),
            item(QStringLiteral("Transaksi Keuangan"), "swap_horiz", AppRoutes::bendaharaTransactions,
                 QColor(0xFF5722)),
            item(QStringLiteral("Rekening Koran"), "receipt_long", AppRoutes::bendaharaRekeningKoran, QColor(0xFF5722)),
        };
    return {};
}
