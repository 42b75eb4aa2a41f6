#include "config/portal_flows.h"

#include "config/routes.h"

namespace {

using toolkit::Icon;
using R = AppRoutes;

PortalFlowStep step(Icon icon, const char* title, const char* description, const QString& route)
{
    return {icon, QString::fromUtf8(title), QString::fromUtf8(description), route};
}

// Every "Dashboard" step shares one icon.
constexpr Icon dashboardIcon("dashboard");

QHash<QString, PortalFlow> buildFlows()
{
    // Steps that several roles share are one entry, used in each of their lists.
    const PortalFlowStep ngajiTahfidz =
        step(Icon("auto_stories"), "Ngaji & Tahfidz", "Lihat progress hafalan santri", R::quranRoom);
    const PortalFlowStep siswaBermasalah = step(Icon("report_problem"), "Siswa Bermasalah",
                                                "Pantau siswa bermasalah dan prestasi", R::reportingSiswaBermasalah);
    const PortalFlowStep keuanganSpp =
        step(Icon("payments"), "Keuangan SPP", "Arsip rekap SPP dan kurang mampu", R::bendaharaSppArchive);
    const PortalFlowStep rekeningKoran =
        step(Icon("account_balance"), "Rekening Koran", "Lihat rekap arus keuangan", R::bendaharaRekeningKoran);

    QHash<QString, PortalFlow> flows;
    flows.insert(
        QStringLiteral("admin"),
        {QStringLiteral("Setup dan konfigurasi seluruh sistem madrasah"),
         {
             step(dashboardIcon, "Dashboard", "Lihat ringkasan data dan aktivitas sistem", R::adminDashboard),
             step(Icon("manage_accounts"), "Kelola Users", "Buat akun guru/staf dan tetapkan role", R::adminUsers),
             step(Icon("class"), "Kelola Kelas", "Buat kelas dan tetapkan wali kelas", R::adminClasses),
             step(Icon("school"), "Kelola Siswa", "Daftarkan siswa dan tetapkan ke kelas", R::adminStudents),
             step(Icon("assignment_ind"), "Penugasan", "Tetapkan guru mapel dan musrif ke kelas/kamar",
                  R::adminTeacherAssignments),
             step(Icon("schedule"), "Jam Pelajaran", "Atur jadwal jam pelajaran per kelas", R::adminPeriodSettings),
             step(Icon("library_books"), "Buku Pelajaran", "Kelola data buku dan pantau kekurangan", R::adminBooks),
             step(Icon("settings"), "Pengaturan", "Konfigurasi link, institusi, backup, versi", R::adminSettings),
             step(Icon("account_balance_wallet"), "Anggaran BOS", "Kelola anggaran BOS per tingkat dan tahap",
                  R::adminBosAnggaran),
             step(Icon("shopping_cart"), "Template Belanja", "Buat template item belanja BOS untuk dipilih KM",
                  R::adminBosTemplate),
             step(Icon("vpn_key"), "Arsip Akun", "Simpan username & password aplikasi penting", R::adminCredentials),
             step(Icon("delete_sweep"), "Reset Data",
                  "Hapus data operasional secara massal (presensi, nilai, peringkat, dll)", R::adminResetData),
         }});
    flows.insert(
        QStringLiteral("wali_kelas"),
        {QStringLiteral("Pengelolaan harian kelas dan siswa"),
         {
             step(dashboardIcon, "Dashboard", "Lihat ringkasan kelas hari ini", R::waliKelasDashboard),
             step(Icon("fact_check"), "Presensi", "Absen kehadiran siswa untuk kelas Anda", R::waliKelasAttendance),
             step(Icon("person_search"), "Monitoring Kehadiran", "Pantau siswa yang tidak hadir di seluruh sekolah",
                  R::waliKelasAttendanceMonitoring),
             step(Icon("assignment"), "Perizinan", "Proses izin dan sakit siswa", R::waliKelasPermissions),
             step(Icon("summarize"), "Rekap Presensi & Izin", "Lihat rekap kehadiran dan perizinan",
                  R::waliKelasAttendanceReport),
             step(Icon("auto_stories"), "Ngaji & Hafalan", "Input dan pantau hafalan Al-Quran siswa",
                  R::waliKelasMemorization),
             step(Icon("emoji_events"), "Prestasi & Pelanggaran", "Catat pencapaian dan pelanggaran siswa",
                  R::waliKelasAchievements),
             step(Icon("report"), "Rekap Siswa Bermasalah & Prestasi",
                  "Lihat laporan pemetaan & program BK untuk siswa kelas Anda", R::waliKelasSiswaBermasalah),
             step(Icon("picture_as_pdf"), "Cetak Laporan", "Generate laporan PDF untuk kelas", R::waliKelasPdfReport),
             step(Icon("leaderboard"), "Peringkat Kelas", "Input & hitung peringkat siswa, export PDF & Excel",
                  R::waliKelasRanking),
         }});
    flows.insert(
        QStringLiteral("kepala_madrasah"),
        {QStringLiteral("Monitoring dan pengawasan seluruh operasional"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan data seluruh madrasah", R::kepalaMadrasahDashboard),
             step(Icon("person_off"), "Siswa Absen", "Pantau siswa yang tidak hadir hari ini",
                  R::kepalaMadrasahStudentAbsent),
             step(Icon("auto_stories"), "Ngaji & Tahfidz", "Lihat progress hafalan seluruh asrama", R::quranRoom),
             step(Icon("report_problem"), "Siswa Bermasalah", "Review siswa bermasalah dan prestasi",
                  R::kepalaMadrasahSiswaBermasalah),
             step(Icon("how_to_reg"), "Absensi Guru", "Pantau kehadiran guru hari ini",
                  R::kepalaMadrasahTeacherAttendance),
             step(Icon("assignment"), "Perizinan", "Review izin siswa dan guru", R::kepalaMadrasahPermission),
             step(Icon("book"), "Jurnal Guru", "Baca jurnal aktivitas mengajar guru", R::kepalaMadrasahGuruJournal),
             keuanganSpp,
             step(Icon("account_balance_wallet"), "Perencanaan BOS", "Rencana pembelanjaan BOS", R::kepalaMadrasahBos),
             step(Icon("shopping_cart"), "Template Belanja", "Ambil item dari template belanja admin",
                  R::kepalaMadrasahBosTemplate),
         }});
    flows.insert(
        QStringLiteral("musrif"),
        {QStringLiteral("Pengelolaan harian asrama dan santri"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan kondisi asrama hari ini", R::musrifDashboard),
             step(Icon("bed"), "Kamar & Santri", "Kelola data kamar dan daftar santri", R::musrifRooms),
             step(Icon("auto_stories"), "Hafalan", "Input progress hafalan santri", R::musrifMemorization),
             step(Icon("mosque"), "Absensi Ibadah", "Absen sholat wajib dan sunnah santri", R::musrifPrayerAttendance),
             step(Icon("exit_to_app"), "Perizinan", "Proses izin keluar santri dari asrama", R::musrifPermission),
             step(Icon("summarize"), "Rekap Perizinan", "Lihat rekap izin santri", R::musrifPermissionReport),
             step(Icon("picture_as_pdf"), "Cetak Laporan", "Generate laporan PDF asrama", R::musrifPdfReport),
         }});
    flows.insert(
        QStringLiteral("guru_mapel"),
        {QStringLiteral("Tugas mengajar harian: presensi, nilai, jurnal"),
         {
             step(dashboardIcon, "Dashboard", "Lihat jadwal mengajar hari ini", R::guruMapelDashboard),
             step(Icon("calendar_month"), "Jadwal", "Cek jadwal pelajaran yang diampu", R::guruMapelSchedule),
             step(Icon("fact_check"), "Pantau Presensi", "Lihat kehadiran siswa per jam pelajaran",
                  R::guruMapelAttendance),
             step(Icon("grade"), "Nilai / Rapor", "Input, kelola nilai siswa, isi semua nilai & export Excel",
                  R::guruMapelGrades),
             step(Icon("edit_note"), "Jurnal Siswa", "Catat catatan aktivitas siswa per kelas", R::guruMapelJournal),
         }});
    flows.insert(
        QStringLiteral("kurikulum"),
        {QStringLiteral("Pengelolaan akademik dan kehadiran guru"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan operasional akademik", R::kurikulumDashboard),
             step(Icon("subject"), "Mata Pelajaran", "Kelola daftar mata pelajaran", R::kurikulumSubjects),
             step(Icon("calendar_month"), "Jadwal", "Buat dan atur jadwal pelajaran", R::kurikulumSchedule),
             step(Icon("how_to_reg"), "Absensi Guru", "Pantau dan rekam kehadiran guru", R::kurikulumTeacherAttendance),
             step(Icon("person_off"), "Absensi Siswa", "Monitor siswa yang tidak hadir",
                  R::kurikulumStudentAttendanceReport),
             step(Icon("event_busy"), "Cuti Guru", "Kelola pengajuan cuti guru", R::kurikulumTeacherLeave),
             step(Icon("library_books"), "Buku Paket", "Kelola buku dan pantau kekurangan", R::kurikulumBooks),
             step(Icon("co_present"), "Jadwal Piket", "Atur jadwal piket guru", R::adminPiketSchedule),
         }});
    flows.insert(
        QStringLiteral("piket"),
        {QStringLiteral("Tugas harian piket guru"),
         {
             step(dashboardIcon, "Dashboard", "Lihat tugas piket hari ini", R::piketDashboard),
             step(Icon("schedule"), "Jadwal Aktif", "Cek jadwal pelajaran yang berlangsung", R::piketLiveSchedule),
             step(Icon("how_to_reg"), "Absensi Guru", "Catat kehadiran guru hari ini", R::piketTeacherAttendance),
             step(Icon("fact_check"), "Presensi Siswa", "Absen siswa (jika ada jadwal piket)",
                  R::piketStudentAttendance),
             step(Icon("note_alt"), "Catatan Piket", "Tulis catatan kejadian hari ini", R::piketNotes),
             step(Icon("picture_as_pdf"), "Generate Laporan", "Buat laporan PDF piket harian", R::piketReport),
         }});
    flows.insert(
        QStringLiteral("bk"),
        {QStringLiteral("Layanan bimbingan dan konseling siswa"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan aktivitas BK", R::bkDashboard),
             step(Icon("support_agent"), "Layanan BK", "Catat sesi konsultasi dan rujukan", R::bkLayanan),
             step(Icon("groups"), "Bimbingan Klasikal", "Jadwalkan dan catat bimbingan kelompok", R::bkKlasikal),
             step(Icon("insights"), "Pemetaan & Program", "Pantau pemetaan siswa dan program intervensi", R::bkPotensi),
             step(Icon("gavel"), "Skorsing", "Ajukan skorsing siswa (otomatis lock presensi)", R::bkSkorsing),
             step(Icon("person_off"), "Siswa Absen", "Monitor ketidakhadiran siswa", R::bkStudentAbsent),
             step(Icon("picture_as_pdf"), "Laporan BK", "Generate laporan PDF bimbingan konseling", R::bkLaporan),
         }});
    flows.insert(QStringLiteral("yayasan"),
                 {QStringLiteral("Monitoring dan pengawasan yayasan (read-only)"),
                  {
                      step(dashboardIcon, "Dashboard", "Ringkasan data seluruh madrasah", R::yayasanDashboard),
                      ngajiTahfidz,
                      step(Icon("assignment"), "Perizinan", "Review data perizinan siswa", R::kepalaMadrasahPermission),
                      siswaBermasalah,
                      step(Icon("mosque"), "Absen Ibadah", "Lihat rekap kehadiran ibadah", R::reportingPrayer),
                      keuanganSpp,
                      rekeningKoran,
                  }});
    flows.insert(
        QStringLiteral("kepala_asrama"),
        {QStringLiteral("Monitoring asrama dan santri (read-only)"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan kondisi seluruh asrama", R::kepalaAsramaDashboard),
             step(Icon("auto_stories"), "Ngaji & Tahfidz", "Lihat progress hafalan per asrama", R::quranRoom),
             step(Icon("assignment"), "Perizinan", "Review data perizinan santri", R::kepalaMadrasahPermission),
             step(Icon("report_problem"), "Siswa Bermasalah", "Pantau santri bermasalah dan prestasi",
                  R::reportingSiswaBermasalah),
             step(Icon("mosque"), "Absen Ibadah", "Lihat rekap kehadiran ibadah santri", R::reportingPrayer),
         }});
    flows.insert(QStringLiteral("kesiswaan"),
                 {QStringLiteral("Monitoring siswa dan persetujuan skorsing"),
                  {
                      step(dashboardIcon, "Dashboard", "Ringkasan data kesiswaan", R::kesiswaanDashboard),
                      ngajiTahfidz,
                      step(Icon("person_off"), "Kehadiran Siswa", "Monitor siswa yang tidak hadir",
                           R::kurikulumStudentAttendanceReport),
                      siswaBermasalah,
                      step(Icon("gavel"), "Persetujuan Skorsing", "Setujui/tolak pengajuan skorsing dari BK",
                           R::kesiswaanSkorsing),
                  }});
    flows.insert(QStringLiteral("tata_usaha"),
                 {QStringLiteral("Pengelolaan data dan administrasi"),
                  {
                      step(dashboardIcon, "Dashboard", "Lihat ringkasan data", R::tataUsahaDashboard),
                      step(Icon("school"), "Data Siswa", "Kelola data siswa (terhubung admin)", R::tataUsahaStudents),
                      step(Icon("inventory_2"), "Aset Kelas", "Kelola inventaris aset kelas", R::adminAssets),
                      step(Icon("badge"), "Kartu Pelajar", "Cetak kartu pelajar siswa", R::adminManualCard),
                      step(Icon("schedule"), "Jadwal Aktif", "Lihat jadwal pelajaran hari ini", R::piketLiveSchedule),
                  }});
    flows.insert(
        QStringLiteral("bendahara"),
        {QStringLiteral("Pengelolaan keuangan dan SPP"),
         {
             step(dashboardIcon, "Dashboard", "Ringkasan keuangan hari ini", R::bendaharaDashboard),
             step(Icon("payments"), "Pembayaran SPP", "Catat pembayaran SPP per siswa", R::bendaharaSppPayment),
             step(Icon("date_range"), "SPP per Tahun", "Lihat rekap pembayaran SPP per tahun",
                  R::bendaharaSppPaymentYear),
             step(Icon("price_change"), "Atur Harga SPP", "Tetapkan harga SPP per jenjang (MTs/MA)",
                  R::bendaharaSppSettings),
             step(Icon("volunteer_activism"), "Kurang Mampu & Beasiswa", "Kelola diskon dan beasiswa siswa",
                  R::bendaharaScholarship),
             step(Icon("receipt_long"), "Transaksi Keuangan", "Catat pemasukan dan pengeluaran",
                  R::bendaharaTransactions),
             rekeningKoran,
         }});
    return flows;
}

} // namespace

const QHash<QString, PortalFlow>& portalFlows()
{
    static const QHash<QString, PortalFlow> flows = buildFlows();
    return flows;
}
