#include "config/drawer_menus.h"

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
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/admin/dashboard"), primary),
            group(
                QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                {
                    {QStringLiteral("Kelola Siswa"), "people", QStringLiteral("/admin/students")},
                    {QStringLiteral("Verifikasi Siswa"), "verified_user", QStringLiteral("/admin/verification-report")},
                    {QStringLiteral("Kartu Siswa"), "badge", QStringLiteral("/admin/manual-card")},
                    {QStringLiteral("Kartu Pelajar MTs"), "contact_page", QStringLiteral("/collective-card/mts")},
                    {QStringLiteral("Kartu Pelajar MA"), "contact_page", QStringLiteral("/collective-card/ma")},
                }),
            group(
                QStringLiteral("Pengguna & Penugasan"), "manage_accounts", QColor(0x9C27B0),
                {
                    {QStringLiteral("Kelola Users"), "manage_accounts", QStringLiteral("/admin/users")},
                    {QStringLiteral("Penugasan Guru Mapel"), "assignment_ind",
                     QStringLiteral("/admin/teacher-assignments")},
                    {QStringLiteral("Penugasan Musrif"), "assignment_ind", QStringLiteral("/admin/musrif-assignments")},
                    {QStringLiteral("Kelola Kamar"), "meeting_room", QStringLiteral("/admin/manage-rooms")},
                }),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Kelola Kelas"), "class", QStringLiteral("/admin/classes")},
                      {QStringLiteral("Jam Pelajaran"), "access_time", QStringLiteral("/admin/period-settings")},
                      {QStringLiteral("Buku Pelajaran"), "menu_book", QStringLiteral("/admin/books")},
                      {QStringLiteral("Kekurangan Buku"), "report_problem",
                       QStringLiteral("/admin/book-shortage-report")},
                  }),
            group(QStringLiteral("Keuangan & Aset"), "account_balance_wallet", QColor(0xFF9800),
                  {
                      {QStringLiteral("Kas Kelas"), "savings", QStringLiteral("/admin/cash")},
                      {QStringLiteral("Aset Kelas"), "chair", QStringLiteral("/admin/assets")},
                      {QStringLiteral("Aset Kantor"), "business", QStringLiteral("/office-assets")},
                      {QStringLiteral("Anggaran BOS"), "account_balance", QStringLiteral("/admin/bos-anggaran")},
                      {QStringLiteral("Template Belanja"), "list_alt", QStringLiteral("/admin/bos-template")},
                      {QStringLiteral("Rekap Total BOS"), "summarize", QStringLiteral("/bos-rekap-total")},
                  }),
            group(QStringLiteral("Lainnya"), "more_horiz", QColor(0x607D8B),
                  {
                      {QStringLiteral("Arsip Akun"), "key", QStringLiteral("/admin/credentials")},
                      {QStringLiteral("Pemilu"), "how_to_vote", QStringLiteral("/admin/pemilu")},
                      {QStringLiteral("SK TPM"), "gavel", QStringLiteral("/admin/sk-tpm")},
                  }),
            group(QStringLiteral("Sistem"), "settings", QColor(0x607D8B),
                  {
                      {QStringLiteral("Kelola Link"), "link", QStringLiteral("/admin/links")},
                      {QStringLiteral("Profil Institusi"), "apartment", QStringLiteral("/admin/institution")},
                      {QStringLiteral("Pengaturan"), "settings", QStringLiteral("/admin/settings")},
                      {QStringLiteral("Backup Database"), "backup", QStringLiteral("/admin/backup")},
                      {QStringLiteral("Versi Aplikasi"), "system_update", QStringLiteral("/admin/versions")},
                  }),
            item(QStringLiteral("Reset Data"), "restart_alt", QStringLiteral("/admin/reset-data"), QColor(0xD32F2F)),
        };
    if (role == QLatin1String("wali_kelas"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/wali-kelas/dashboard"), primary),
            group(QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                  {
                      {QStringLiteral("Verifikasi Siswa"), "verified_user", QStringLiteral("/wali-kelas/verification")},
                      {QStringLiteral("Ngaji & Hafalan"), "auto_stories", QStringLiteral("/wali-kelas/memorization")},
                      {QStringLiteral("Prestasi & Pelanggaran"), "emoji_events",
                       QStringLiteral("/wali-kelas/achievements")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/wali-kelas/siswa-bermasalah")},
                      {QStringLiteral("Pemetaan & Program BK"), "map", QStringLiteral("/wali-kelas/bk-program")},
                  }),
            group(QStringLiteral("Presensi & Izin"), "how_to_reg", QColor(0x009688),
                  {
                      {QStringLiteral("Presensi"), "fact_check", QStringLiteral("/wali-kelas/attendance")},
                      {QStringLiteral("Rekap Presensi"), "assessment", QStringLiteral("/wali-kelas/attendance-report")},
                      {QStringLiteral("Laporan Bulanan WA"), "chat", QStringLiteral("/wali-kelas/monthly-wa-report")},
                      {QStringLiteral("Absensi Siswa"), "how_to_reg", QStringLiteral("/wali-kelas/student-absent")},
                      {QStringLiteral("Monitoring Kehadiran"), "monitor_heart",
                       QStringLiteral("/wali-kelas/attendance-monitoring")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", QStringLiteral("/wali-kelas/permissions")},
                      {QStringLiteral("Rekap Izin"), "assessment", QStringLiteral("/wali-kelas/permission-report")},
                  }),
            group(QStringLiteral("Buku"), "menu_book", QColor(0x795548),
                  {
                      {QStringLiteral("Distribusi Buku"), "local_library", QStringLiteral("/wali-kelas/assign-books")},
                      {QStringLiteral("Arsip Buku"), "inventory_2", QStringLiteral("/wali-kelas/book-archive")},
                  }),
            group(QStringLiteral("Kelas"), "meeting_room", QColor(0x4CAF50),
                  {
                      {QStringLiteral("Kas Kelas"), "savings", QStringLiteral("/wali-kelas/cash")},
                      {QStringLiteral("Aset Kelas"), "chair", QStringLiteral("/wali-kelas/assets")},
                      {QStringLiteral("Peringkat Kelas"), "leaderboard", QStringLiteral("/wali-kelas/ranking")},
                  }),
            group(QStringLiteral("SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", QStringLiteral("/wali-kelas/spp-archive")},
                  }),
            group(QStringLiteral("Laporan"), "print", QColor(0x673AB7),
                  {
                      {QStringLiteral("Cetak Laporan"), "print", QStringLiteral("/wali-kelas/pdf-report")},
                      {QStringLiteral("Perkembangan Siswa"), "trending_up",
                       QStringLiteral("/wali-kelas/progress-report")},
                      {QStringLiteral("Rapor Pondok"), "workspace_premium", QStringLiteral("/wali-kelas/rapor")},
                  }),
        };
    if (role == QLatin1String("kepala_madrasah"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/kepala-madrasah/dashboard"), primary),
            group(QStringLiteral("Monitoring Siswa"), "groups", QColor(0x2196F3),
                  {
                      {QStringLiteral("Siswa Absen"), "person_off", QStringLiteral("/kepala-madrasah/student-absent")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/kepala-madrasah/siswa-bermasalah")},
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", QStringLiteral("/quran-room")},
                      {QStringLiteral("Pemetaan & Program BK"), "map", QStringLiteral("/reporting/bk-program")},
                      {QStringLiteral("Aset Kelas"), "chair", QStringLiteral("/admin/assets")},
                  }),
            group(QStringLiteral("Monitoring Guru & Izin"), "supervisor_account", QColor(0x009688),
                  {
                      {QStringLiteral("Absensi Guru"), "badge", QStringLiteral("/kepala-madrasah/teacher-attendance")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in",
                       QStringLiteral("/kepala-madrasah/permission")},
                      {QStringLiteral("Jurnal Guru"), "history_edu", QStringLiteral("/kepala-madrasah/guru-journal")},
                      {QStringLiteral("Jadwal Aktif"), "schedule", QStringLiteral("/piket/live-schedule")},
                  }),
            group(QStringLiteral("Keuangan SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", QStringLiteral("/bendahara/spp-archive")},
                      {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism",
                       QStringLiteral("/bendahara/kurang-mampu")},
                  }),
            group(QStringLiteral("Perencanaan BOS"), "request_quote", QColor(0xFF9800),
                  {
                      {QStringLiteral("Rencana Pembelanjaan"), "shopping_cart", QStringLiteral("/kepala-madrasah/bos")},
                      {QStringLiteral("Rekap Total BOS"), "summarize", QStringLiteral("/bos-rekap-total")},
                  }),
        };
    if (role == QLatin1String("musrif"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/musrif/dashboard"), primary),
            group(QStringLiteral("Santri"), "bedroom_parent", QColor(0x00BCD4),
                  {
                      {QStringLiteral("Kamar & Santri"), "bed", QStringLiteral("/musrif/rooms")},
                      {QStringLiteral("Hafalan"), "auto_stories", QStringLiteral("/musrif/memorization")},
                      {QStringLiteral("Rekap Tahfidz"), "auto_stories", QStringLiteral("/musrif/tahfidz-recap")},
                  }),
            group(QStringLiteral("Kehadiran"), "fact_check", QColor(0x009688),
                  {
                      {QStringLiteral("Absensi Ibadah"), "mosque", QStringLiteral("/musrif/prayer-attendance")},
                      {QStringLiteral("Rekap Absen Ibadah"), "mosque", QStringLiteral("/reporting/prayer")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", QStringLiteral("/musrif/permission")},
                      {QStringLiteral("Rekap Perizinan"), "assessment", QStringLiteral("/musrif/permission-report")},
                  }),
            group(QStringLiteral("Laporan"), "print", QColor(0x673AB7),
                  {
                      {QStringLiteral("Cetak Laporan"), "print", QStringLiteral("/musrif/pdf-report")},
                  }),
        };
    if (role == QLatin1String("guru_mapel"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/guru-mapel/dashboard"), primary),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Nilai / Rapor"), "grading", QStringLiteral("/guru-mapel/grades")},
                      {QStringLiteral("Jurnal Siswa"), "edit_note", QStringLiteral("/guru-mapel/journal")},
                  }),
            group(QStringLiteral("Presensi & Jadwal"), "event_note", QColor(0x009688),
                  {
                      {QStringLiteral("Pantau Presensi"), "visibility", QStringLiteral("/guru-mapel/attendance")},
                      {QStringLiteral("Jadwal"), "calendar_month", QStringLiteral("/guru-mapel/schedule")},
                  }),
        };
    if (role == QLatin1String("kurikulum"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/kurikulum/dashboard"), primary),
            group(QStringLiteral("Siswa"), "people", QColor(0x2196F3),
                  {
                      {QStringLiteral("Absensi Siswa"), "how_to_reg",
                       QStringLiteral("/kurikulum/student-attendance-report")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/kurikulum/siswa-bermasalah")},
                      {QStringLiteral("Pemetaan & Program BK"), "map", QStringLiteral("/reporting/bk-program")},
                  }),
            group(QStringLiteral("Guru & Kehadiran"), "co_present", QColor(0x009688),
                  {
                      {QStringLiteral("Absensi Guru"), "badge", QStringLiteral("/kurikulum/teacher-attendance")},
                      {QStringLiteral("Laporan Absensi Bulanan"), "calendar_view_month",
                       QStringLiteral("/kurikulum/teacher-attendance-report")},
                      {QStringLiteral("Rekap Absensi Tahunan"), "event_repeat",
                       QStringLiteral("/kurikulum/teacher-attendance-summary")},
                      {QStringLiteral("Rekap Per Guru"), "person_search", QStringLiteral("/kurikulum/teacher-recap")},
                      {QStringLiteral("Cuti Guru"), "beach_access", QStringLiteral("/kurikulum/teacher-leave")},
                      {QStringLiteral("Monitoring Kehadiran"), "monitor_heart",
                       QStringLiteral("/kurikulum/attendance-monitoring")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", QStringLiteral("/kurikulum/permission")},
                      {QStringLiteral("Jurnal Guru"), "history_edu", QStringLiteral("/kurikulum/guru-journal")},
                  }),
            group(QStringLiteral("Akademik"), "school", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Mata Pelajaran"), "subject", QStringLiteral("/kurikulum/subjects")},
                      {QStringLiteral("Jadwal"), "calendar_month", QStringLiteral("/kurikulum/schedule")},
                      {QStringLiteral("Jam Pelajaran"), "access_time", QStringLiteral("/kurikulum/period-settings")},
                      {QStringLiteral("Buku Paket"), "menu_book", QStringLiteral("/kurikulum/books")},
                      {QStringLiteral("Kekurangan Buku"), "report_problem",
                       QStringLiteral("/kurikulum/book-shortage-report")},
                      {QStringLiteral("Rapor Pondok"), "workspace_premium", QStringLiteral("/kurikulum/rapor")},
                  }),
            group(QStringLiteral("Operasional"), "settings_suggest", QColor(0x795548),
                  {
                      {QStringLiteral("Jadwal Piket"), "event_available", QStringLiteral("/admin/piket-schedule")},
                      {QStringLiteral("Jadwal Aktif"), "schedule", QStringLiteral("/piket/live-schedule")},
                  }),
        };
    if (role == QLatin1String("piket"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/piket/dashboard"), primary),
            group(QStringLiteral("Tugas Piket"), "assignment_ind", QColor(0xF44336),
                  {
                      {QStringLiteral("Absensi Guru"), "badge", QStringLiteral("/piket/teacher-attendance")},
                      {QStringLiteral("Guru Tidak Hadir"), "person_off", QStringLiteral("/piket/teacher-absent")},
                      {QStringLiteral("Presensi Siswa"), "fact_check", QStringLiteral("/piket/student-attendance")},
                  }),
            group(QStringLiteral("Informasi"), "info", QColor(0x607D8B),
                  {
                      {QStringLiteral("Jadwal Aktif"), "schedule", QStringLiteral("/piket/live-schedule")},
                      {QStringLiteral("Catatan Piket"), "sticky_note_2", QStringLiteral("/piket/notes")},
                  }),
            item(QStringLiteral("Generate Laporan"), "summarize", QStringLiteral("/piket/report"), QColor(0xF44336)),
        };
    if (role == QLatin1String("bk"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/bk/dashboard"), primary),
            group(QStringLiteral("Bimbingan Konseling"), "psychology", QColor(0xE91E63),
                  {
                      {QStringLiteral("Layanan BK"), "support_agent", QStringLiteral("/bk/layanan")},
                      {QStringLiteral("Bimbingan Klasikal"), "co_present", QStringLiteral("/bk/klasikal")},
                      {QStringLiteral("Pemetaan & Program Siswa"), "map", QStringLiteral("/bk/potensi")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/bk/siswa-bermasalah")},
                      {QStringLiteral("Skorsing Santri"), "block", QStringLiteral("/bk/skorsing")},
                      {QStringLiteral("Laporan BK"), "description", QStringLiteral("/bk/laporan")},
                  }),
            group(QStringLiteral("Monitoring"), "monitor_heart", QColor(0xF44336),
                  {
                      {QStringLiteral("Siswa Absen"), "person_off", QStringLiteral("/bk/student-absent")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in", QStringLiteral("/bk/permission")},
                  }),
        };
    if (role == QLatin1String("yayasan"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/yayasan/dashboard"), primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", QStringLiteral("/quran-room")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in",
                       QStringLiteral("/kepala-madrasah/permission")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/reporting/siswa-bermasalah")},
                      {QStringLiteral("Absen Ibadah"), "mosque", QStringLiteral("/reporting/prayer")},
                  }),
            group(QStringLiteral("Keuangan SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Arsip Rekap SPP"), "archive", QStringLiteral("/bendahara/spp-archive")},
                      {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism",
                       QStringLiteral("/bendahara/kurang-mampu")},
                      {QStringLiteral("Rekening Koran"), "receipt_long", QStringLiteral("/bendahara/rekening-koran")},
                  }),
        };
    if (role == QLatin1String("kepala_asrama"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/kepala-asrama/dashboard"), primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", QStringLiteral("/quran-room")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in",
                       QStringLiteral("/kepala-madrasah/permission")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/reporting/siswa-bermasalah")},
                      {QStringLiteral("Absen Ibadah"), "mosque", QStringLiteral("/reporting/prayer")},
                  }),
        };
    if (role == QLatin1String("kesiswaan"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/kesiswaan/dashboard"), primary),
            group(QStringLiteral("Rekap & Monitoring"), "insights", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Ngaji & Tahfidz"), "auto_stories", QStringLiteral("/quran-room")},
                      {QStringLiteral("Perizinan"), "assignment_turned_in",
                       QStringLiteral("/kepala-madrasah/permission")},
                      {QStringLiteral("Kehadiran Siswa"), "how_to_reg",
                       QStringLiteral("/kurikulum/student-attendance-report")},
                      {QStringLiteral("Rekap Siswa Bermasalah & Prestasi"), "report",
                       QStringLiteral("/reporting/siswa-bermasalah")},
                      {QStringLiteral("Pemetaan & Program BK"), "map", QStringLiteral("/reporting/bk-program")},
                  }),
            item(QStringLiteral("Persetujuan Skorsing"), "gavel", QStringLiteral("/kesiswaan/skorsing"),
                 QColor(0x03A9F4)),
        };
    if (role == QLatin1String("tata_usaha"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/tata-usaha/dashboard"), primary),
            group(QStringLiteral("Kelola Data"), "folder_shared", QColor(0x3F51B5),
                  {
                      {QStringLiteral("Data Siswa"), "people", QStringLiteral("/tata-usaha/students")},
                      {QStringLiteral("Aset Kelas"), "chair", QStringLiteral("/admin/assets")},
                      {QStringLiteral("Aset Kantor"), "business", QStringLiteral("/office-assets")},
                      {QStringLiteral("Kartu Pelajar"), "badge", QStringLiteral("/admin/manual-card")},
                      {QStringLiteral("Kartu Pelajar MTs"), "contact_page", QStringLiteral("/collective-card/mts")},
                      {QStringLiteral("Kartu Pelajar MA"), "contact_page", QStringLiteral("/collective-card/ma")},
                      {QStringLiteral("Daftar Absen Guru"), "list_alt",
                       QStringLiteral("/tata-usaha/teacher-attendance-sheet")},
                      {QStringLiteral("Kartu Peserta Sumatif"), "confirmation_number",
                       QStringLiteral("/tata-usaha/student-card")},
                  }),
            group(QStringLiteral("Informasi"), "info", QColor(0x607D8B),
                  {
                      {QStringLiteral("Jadwal Aktif"), "schedule", QStringLiteral("/piket/live-schedule")},
                      {QStringLiteral("Arsip Akun"), "key", QStringLiteral("/admin/credentials")},
                  }),
        };
    if (role == QLatin1String("bendahara"))
        return {
            item(QStringLiteral("Dashboard"), "dashboard", QStringLiteral("/bendahara/dashboard"), primary),
            group(QStringLiteral("SPP"), "payments", QColor(0xFF5722),
                  {
                      {QStringLiteral("Pembayaran SPP"), "payments", QStringLiteral("/bendahara/spp-payment")},
                      {QStringLiteral("Pembayaran SPP per Tahun"), "date_range",
                       QStringLiteral("/bendahara/spp-payment-year")},
                      {QStringLiteral("Atur Harga SPP per Jenjang"), "price_change",
                       QStringLiteral("/bendahara/spp-settings")},
                      {QStringLiteral("Arsip Rekap SPP"), "archive", QStringLiteral("/bendahara/spp-archive")},
                      {QStringLiteral("Kurang Mampu & Beasiswa"), "volunteer_activism",
                       QStringLiteral("/bendahara/scholarship")},
                      {QStringLiteral("Arsip Kurang Mampu"), "volunteer_activism",
                       QStringLiteral("/bendahara/kurang-mampu")},
                  }),
            item(QStringLiteral("Transaksi Keuangan"), "swap_horiz", QStringLiteral("/bendahara/transactions"),
                 QColor(0xFF5722)),
            item(QStringLiteral("Rekening Koran"), "receipt_long", QStringLiteral("/bendahara/rekening-koran"),
                 QColor(0xFF5722)),
        };
    return {};
}
