#include "config/routes.h"

#include "screens/admin/admin_bos_anggaran_screen.h"
#include "screens/admin/admin_bos_template_screen.h"
#include "screens/admin/admin_credential_screen.h"
#include "screens/admin/admin_dashboard_screen.h"
#include "screens/admin/admin_manage_rooms_screen.h"
#include "screens/admin/admin_musrif_assignments_screen.h"
#include "screens/admin/admin_pemilu_screen.h"
#include "screens/admin/admin_piket_schedule_screen.h"
#include "screens/admin/admin_sk_tpm_screen.h"
#include "screens/admin/admin_teacher_assignments_screen.h"
#include "screens/admin/admin_version_screen.h"
#include "screens/admin/app_settings_screen.h"
#include "screens/admin/backup_screen.h"
#include "screens/admin/excel_student_screen.h"
#include "screens/admin/institution_settings_screen.h"
#include "screens/admin/manage_books_screen.h"
#include "screens/admin/manage_classes_screen.h"
#include "screens/admin/manage_links_screen.h"
#include "screens/admin/manual_card_screen.h"
#include "screens/admin/reset_data_screen.h"
#include "screens/admin/student_management_screen.h"
#include "screens/admin/student_transfer_screen.h"
#include "screens/admin/user_management_screen.h"
#include "screens/admin/verification_report_screen.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/role_selection_screen.h"
#include "screens/bendahara/bendahara_dashboard.h"
#include "screens/bendahara/kurang_mampu_screen.h"
#include "screens/bendahara/rekening_koran_screen.h"
#include "screens/bendahara/scholarship_screen.h"
#include "screens/bendahara/spp_archive_screen.h"
#include "screens/bendahara/spp_payment_screen.h"
#include "screens/bendahara/spp_payment_year_screen.h"
#include "screens/bendahara/spp_settings_screen.h"
#include "screens/bendahara/transactions_screen.h"
#include "screens/bk/bk_dashboard.h"
#include "screens/bk/bk_laporan_screen.h"
#include "screens/bk/bk_layanan_screen.h"
#include "screens/bk/bk_program_screen.h"
#include "screens/bk/bk_skorsing_screen.h"
#include "screens/bk/klasikal_screen.h"
#include "screens/guru_mapel/attendance_monitor_screen.h"
#include "screens/guru_mapel/grades_screen.h"
#include "screens/guru_mapel/guru_mapel_dashboard.h"
#include "screens/guru_mapel/journal_screen.h"
#include "screens/guru_mapel/schedule_screen.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_screen.h"
#include "screens/kepala_madrasah/kepala_madrasah_bos_template_screen.h"
#include "screens/kepala_madrasah/kepala_madrasah_dashboard.h"
#include "screens/kepala_madrasah/kepala_madrasah_guru_journal_screen.h"
#include "screens/kepala_madrasah/keputra_madrasah_permission_screen.h"
#include "screens/kepala_madrasah/keputra_madrasah_student_absent_screen.h"
#include "screens/kesiswaan/kesiswaan_skorsing_screen.h"
#include "screens/kurikulum/kurikulum_book_shortage_report_screen.h"
#include "screens/kurikulum/kurikulum_dashboard.h"
#include "screens/kurikulum/kurikulum_rapor_screen.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_report_screen.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_screen.h"
#include "screens/kurikulum/kurikulum_teacher_attendance_summary_screen.h"
#include "screens/kurikulum/kurikulum_teacher_leave_screen.h"
#include "screens/kurikulum/kurikulum_teacher_recap_screen.h"
#include "screens/kurikulum/period_settings_screen.h"
#include "screens/kurikulum/schedule_screen.h"
#include "screens/kurikulum/subjects_screen.h"
#include "screens/musrif/musrif_create_permission_screen.h"
#include "screens/musrif/musrif_dashboard.h"
#include "screens/musrif/musrif_memorization_screen.h"
#include "screens/musrif/musrif_pdf_report_screen.h"
#include "screens/musrif/musrif_permission_report_screen.h"
#include "screens/musrif/musrif_permission_screen.h"
#include "screens/musrif/musrif_prayer_attendance_screen.h"
#include "screens/musrif/musrif_return_permission_screen.h"
#include "screens/musrif/musrif_rooms_screen.h"
#include "screens/musrif/musrif_tahfidz_recap_screen.h"
#include "screens/piket/piket_absent_teacher_screen.h"
#include "screens/piket/piket_dashboard.h"
#include "screens/piket/piket_live_schedule_screen.h"
#include "screens/piket/piket_notes_screen.h"
#include "screens/piket/piket_report_screen.h"
#include "screens/piket/piket_teacher_attendance_screen.h"
#include "screens/reporting/kepala_asrama_dashboard.h"
#include "screens/reporting/kesiswaan_dashboard.h"
#include "screens/reporting/reporting_prayer_screen.h"
#include "screens/reporting/tata_usaha_dashboard.h"
#include "screens/reporting/yayasan_dashboard.h"
#include "screens/shared/asset_screen.h"
#include "screens/shared/attendance_monitoring_screen.h"
#include "screens/shared/bos_rekap_total_screen.h"
#include "screens/shared/cash_screen.h"
#include "screens/shared/panduan_screen.h"
#include "screens/shared/quran_room_screen.h"
#include "screens/shared/reporting_bk_program_screen.h"
#include "screens/shared/reporting_siswa_bermasalah_screen.h"
#include "screens/shared/route_wrappers.h"
#include "screens/shared/widgets/app_back_guard.h"
#include "screens/tata_usaha/collective_card_screen.h"
#include "screens/tata_usaha/tu_office_asset_screen.h"
#include "screens/tata_usaha/tu_student_card_screen.h"
#include "screens/tata_usaha/tu_teacher_attendance_sheet_screen.h"
#include "screens/wali_kelas/assign_books_screen.h"
#include "screens/wali_kelas/attendance_report_screen.h"
#include "screens/wali_kelas/attendance_screen.h"
#include "screens/wali_kelas/book_archive_screen.h"
#include "screens/wali_kelas/create_permission_screen.h"
#include "screens/wali_kelas/homeroom_class_views.h"
#include "screens/wali_kelas/memorization_screen.h"
#include "screens/wali_kelas/pdf_report_screen.h"
#include "screens/wali_kelas/permission_report_screen.h"
#include "screens/wali_kelas/permission_screen.h"
#include "screens/wali_kelas/return_permission_screen.h"
#include "screens/wali_kelas/student_records_screen.h"
#include "screens/wali_kelas/verification_screen.h"
#include "screens/wali_kelas/wali_kelas_dashboard.h"
#include "screens/wali_kelas/wali_kelas_monthly_wa_report_screen.h"
#include "screens/wali_kelas/wali_kelas_progress_report_screen.h"
#include "screens/wali_kelas/wali_kelas_ranking_screen.h"
#include "screens/wali_kelas/wali_kelas_rapor_screen.h"
#include "screens/wali_kelas/wali_kelas_spp_archive_screen.h"

#include "providers/auth_provider.h"
#include "toolkit/providers.h"

namespace {

// A route whose screen takes no arguments and ignores the route's.
template <typename Screen> toolkit::RouteFactory screen()
{
    return [](const QVariant&) -> QWidget* { return new Screen; };
}

// A text entry of a route's argument map, none when the map or the entry is absent.
std::optional<QString> argumentText(const QVariant& arguments, const QString& key)
{
    const QVariant value = arguments.toMap().value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// A start screen whose back action asks before leaving the application.
template <typename Screen> toolkit::RouteFactory guardedScreen()
{
    return [](const QVariant&) -> QWidget* { return new AppBackGuard(new Screen); };
}

// A duty screen: the duty teacher's start screens, whose back action asks before leaving the
// application as on his dashboard. Opened in another role (the office's, the coordinator's or the
// headmaster's "Jadwal Aktif"), it is an ordinary screen above that role's dashboard, with a back
// arrow that returns there.
template <typename Screen> toolkit::RouteFactory dutyScreen()
{
    return [](const QVariant&) -> QWidget* {
        toolkit::Providers* providers = toolkit::Providers::current();
        const bool dutyRole = providers && providers->isRegistered<AuthProvider>()
                              && providers->read<AuthProvider>().effectiveRole() == QLatin1String("piket");
        if (dutyRole)
            return new AppBackGuard(new Screen);
        return new Screen;
    };
}

} // namespace

QHash<QString, toolkit::RouteFactory> AppRoutes::routes()
{
    return {
        {login, screen<LoginScreen>()},
        {roleSelection, screen<RoleSelectionScreen>()},
        {panduan, screen<PanduanScreen>()},
        {quranRoom, screen<QuranRoomScreen>()},
        {adminStudents, screen<ManageStudentsScreen>()},
        {tataUsahaStudents, screen<ManageStudentsScreen>()},
        {adminStudentTransfer,
         [](const QVariant& arguments) -> QWidget* {
             return new StudentTransferScreen(argumentText(arguments, QStringLiteral("studentId")),
                                              argumentText(arguments, QStringLiteral("classId")));
         }},
        {adminDashboard, guardedScreen<AdminDashboard>()},
        {adminUsers, screen<ManageUsersScreen>()},
        {adminVerificationReport, screen<VerificationReportScreen>()},
        {adminClasses, screen<ManageClassesScreen>()},
        {adminManageRooms, screen<AdminManageRoomsScreen>()},
        {adminLinks, screen<ManageLinksScreen>()},
        {adminInstitution, screen<InstitutionSettingsScreen>()},
        {adminSettings, screen<AppSettingsScreen>()},
        {adminVersions, screen<AdminVersionScreen>()},
        {adminResetData, screen<ResetDataScreen>()},
        {adminBackup, screen<BackupScreen>()},
        {adminPemilu, screen<AdminPemiluScreen>()},
        {adminSkTpm, screen<AdminSkTpmScreen>()},
        {adminCredentials, screen<AdminCredentialScreen>()},
        {collectiveCardMts,
         [](const QVariant&) -> QWidget* { return new CollectiveCardScreen(QStringLiteral("mts")); }},
        {tataUsahaStudentCard, screen<TuStudentCardScreen>()},
        {adminManualCard, screen<ManualCardScreen>()},
        {collectiveCardMa, [](const QVariant&) -> QWidget* { return new CollectiveCardScreen(QStringLiteral("ma")); }},
        {adminBosAnggaran, screen<AdminBosAnggaranScreen>()},
        {adminBosTemplate, screen<AdminBosTemplateScreen>()},
        {bosRekapTotal, screen<BosRekapTotalScreen>()},
        {adminTeacherAssignments, screen<AdminTeacherAssignmentsScreen>()},
        {adminMusrifAssignments, screen<AdminMusrifAssignmentsScreen>()},
        {adminPeriodSettings, screen<KurikulumPeriodSettingsScreen>()},
        {kurikulumPeriodSettings, screen<KurikulumPeriodSettingsScreen>()},
        {waliKelasDashboard, guardedScreen<WaliKelasDashboard>()},
        {waliKelasAttendanceReport, screen<AttendanceReportScreen>()},
        {waliKelasPermissionReport, screen<PermissionReportScreen>()},
        {waliKelasAttendance, [](const QVariant&) -> QWidget* { return new AttendanceScreen(false); }},
        {piketStudentAttendance,
         [](const QVariant&) -> QWidget* {
             return new PiketStudentAttendanceWrapper([] { return new AttendanceScreen(true); });
         }},
        {waliKelasPermissions, screen<PermissionScreen>()},
        {waliKelasMemorization, screen<MemorizationScreen>()},
        {waliKelasAchievements, screen<StudentRecordsScreen>()},
        {waliKelasMisconduct, screen<StudentRecordsScreen>()},
        {waliKelasVerification, screen<VerificationScreen>()},
        {waliKelasRanking, screen<WaliKelasRankingScreen>()},
        {waliKelasRapor, screen<WaliKelasRaporScreen>()},
        {waliKelasMonthlyWaReport, screen<WaliKelasMonthlyWaReportScreen>()},
        {waliKelasPdfReport, screen<PdfReportScreen>()},
        {waliKelasProgressReport, screen<WaliKelasProgressReportScreen>()},
        {waliKelasSiswaBermasalah, screen<WaliKelasSiswaBermasalahScreen>()},
        {waliKelasBkProgram, screen<WaliKelasBkProgramScreen>()},
        {waliKelasSppArchive, screen<WaliKelasSppArchiveScreen>()},
        {waliKelasCreatePermission, screen<CreatePermissionScreen>()},
        {waliKelasReturnPermission,
         [](const QVariant& arguments) -> QWidget* {
             // The permission's id, as text.
             std::optional<QString> id;
             if (arguments.isValid() && !arguments.isNull() && !arguments.toString().isEmpty())
                 id = arguments.toString();
             return new ReturnPermissionScreen(id);
         }},
        {adminExcel, screen<ExcelStudentScreen>()},
        {guruMapelAttendance, screen<GuruMapelAttendanceScreen>()},
        {guruMapelJournal, screen<GuruMapelJournalScreen>()},
        {guruMapelDashboard, guardedScreen<GuruMapelDashboard>()},
        {guruMapelSchedule, screen<GuruMapelScheduleScreen>()},
        {guruMapelGrades, screen<GuruMapelGradesScreen>()},
        {kurikulumDashboard, guardedScreen<KurikulumDashboard>()},
        {kurikulumSubjects, screen<KurikulumSubjectsScreen>()},
        {kurikulumRapor, screen<KurikulumRaporScreen>()},
        {kurikulumSchedule, screen<KurikulumScheduleScreen>()},
        {kurikulumTeacherAttendance, screen<KurikulumTeacherAttendanceScreen>()},
        {kurikulumTeacherLeave, screen<KurikulumTeacherLeaveScreen>()},
        {kurikulumTeacherAttendanceReport, screen<KurikulumTeacherAttendanceReportScreen>()},
        {kepalaMadrasahTeacherAttendance, screen<KurikulumTeacherAttendanceReportScreen>()},
        {kurikulumTeacherAttendanceSummary, screen<KurikulumTeacherAttendanceSummaryScreen>()},
        {kurikulumTeacherRecap, screen<KurikulumTeacherRecapScreen>()},
        {tataUsahaTeacherAttendanceSheet, screen<TuTeacherAttendanceSheetScreen>()},
        {kepalaMadrasahDashboard, guardedScreen<KepalaMadrasahDashboard>()},
        {kepalaMadrasahGuruJournal, screen<KepalaMadrasahGuruJournalScreen>()},
        {kepalaMadrasahBos, screen<KepalaMadrasahBosScreen>()},
        {kepalaMadrasahBosTemplate, screen<KepalaMadrasahBosTemplateScreen>()},
        {kurikulumGuruJournal, screen<KepalaMadrasahGuruJournalScreen>()},
        {bkGuruJournal, screen<KepalaMadrasahGuruJournalScreen>()},
        {kepalaMadrasahPermission, screen<KeputraMadrasahPermissionScreen>()},
        {kepalaMadrasahStudentAbsent, screen<KeputraMadrasahStudentAbsentScreen>()},
        {bkStudentAbsent, screen<KeputraMadrasahStudentAbsentScreen>()},
        {kurikulumStudentAttendanceReport, screen<KeputraMadrasahStudentAbsentScreen>()},
        {waliKelasStudentAbsent,
         [](const QVariant&) -> QWidget* {
             return new WaliKelasStudentAbsentWrapper([](std::optional<QString> classId) -> QWidget* {
                 return new KeputraMadrasahStudentAbsentScreen(classId, true);
             });
         }},
        {reportingSiswaBermasalah, screen<ReportingSiswaBermasalahScreen>()},
        {reportingBkProgram, screen<ReportingBkProgramScreen>()},
        {reportingPrayer, screen<ReportingPrayerScreen>()},
        {kepalaMadrasahSiswaBermasalah, screen<ReportingSiswaBermasalahScreen>()},
        {kurikulumSiswaBermasalah, screen<ReportingSiswaBermasalahScreen>()},
        {kurikulumAttendanceMonitoring,
         [](const QVariant&) -> QWidget* {
             return new AttendanceMonitoringScreen(std::nullopt, WaliKelasAttendanceMonitoringWrapper::screenTitle);
         }},
        {waliKelasAttendanceMonitoring,
         [](const QVariant&) -> QWidget* {
             return new WaliKelasAttendanceMonitoringWrapper([](std::optional<QString> classId) -> QWidget* {
                 return new AttendanceMonitoringScreen(classId, WaliKelasAttendanceMonitoringWrapper::screenTitle);
             });
         }},
        {kurikulumPermission, screen<KeputraMadrasahPermissionScreen>()},
        {bkPermission, screen<KeputraMadrasahPermissionScreen>()},
        {yayasanDashboard, guardedScreen<YayasanDashboard>()},
        {kepalaAsramaDashboard, guardedScreen<KepalaAsramaDashboard>()},
        {kesiswaanDashboard, guardedScreen<KesiswaanDashboard>()},
        {tataUsahaDashboard, guardedScreen<TataUsahaDashboard>()},
        {piketDashboard, guardedScreen<PiketDashboard>()},
        {piketNotes, dutyScreen<PiketNotesScreen>()},
        {musrifDashboard, guardedScreen<MusrifDashboard>()},
        {musrifPrayerAttendance, screen<MusrifPrayerAttendanceScreen>()},
        // The treasurer's home has no back guard.
        {bendaharaDashboard, screen<BendaharaDashboard>()},
        {bendaharaSppPayment, screen<BendaharaSppPaymentScreen>()},
        {bendaharaSppPaymentYear, screen<BendaharaSppPaymentYearScreen>()},
        {bendaharaSppSettings, screen<BendaharaSppSettingsScreen>()},
        {bkDashboard, guardedScreen<BkDashboard>()},
        {bkSiswaBermasalah,
         [](const QVariant&) -> QWidget* { return new BkLayananScreen(BkLayananRoute::siswaBermasalah()); }},
        {bkLayanan, [](const QVariant&) -> QWidget* { return new BkLayananScreen(BkLayananRoute::layanan()); }},
        {bkKlasikal, screen<BkBimbinganKlasikalScreen>()},
        {bkLaporan, screen<BkLaporanScreen>()},
        {bkSkorsing, screen<BkSkorsingScreen>()},
        {bkPotensi, screen<BkProgramScreen>()},
        {kesiswaanSkorsing, screen<KesiswaanSkorsingScreen>()},
        {musrifRooms, screen<MusrifRoomsScreen>()},
        {musrifMemorization, screen<MusrifMemorizationScreen>()},
        {musrifTahfidzRecap, screen<MusrifTahfidzRecapScreen>()},
        {musrifPermission, screen<MusrifPermissionScreen>()},
        {musrifPermissionReport, screen<MusrifPermissionReportScreen>()},
        {musrifPdfReport, screen<MusrifPdfReportScreen>()},
        {musrifCreatePermission, screen<MusrifCreatePermissionScreen>()},
        {musrifReturnPermission,
         [](const QVariant& arguments) -> QWidget* {
             // The permission's id, as text.
             std::optional<QString> id;
             if (arguments.isValid() && !arguments.isNull() && !arguments.toString().isEmpty())
                 id = arguments.toString();
             return new MusrifReturnPermissionScreen(id);
         }},
        {bendaharaTransactions, screen<BendaharaTransactionsScreen>()},
        {bendaharaScholarship, screen<BendaharaScholarshipScreen>()},
        {bendaharaSppArchive, screen<BendaharaSppArchiveScreen>()},
        {bendaharaRekeningKoran, screen<BendaharaRekeningKoranScreen>()},
        {bendaharaKurangMampu, screen<BendaharaKurangMampuScreen>()},
        {adminCash, screen<CashScreen>()},
        {waliKelasCash, screen<CashScreen>()},
        {piketReport, dutyScreen<PiketReportScreen>()},
        {piketLiveSchedule, dutyScreen<PiketLiveScheduleScreen>()},
        {piketTeacherAbsent, dutyScreen<PiketAbsentTeacherScreen>()},
        {piketTeacherAttendance, screen<PiketTeacherAttendanceScreen>()},
        {adminPiketSchedule, screen<AdminPiketScheduleScreen>()},
        {officeAssets, screen<OfficeAssetScreen>()},
        {adminBooks, screen<ManageBooksScreen>()},
        {kurikulumBooks, screen<ManageBooksScreen>()},
        {waliKelasAssignBooks, screen<AssignBooksScreen>()},
        {waliKelasBookArchive, screen<BookArchiveScreen>()},
        {adminBookShortageReport, screen<BookShortageReportScreen>()},
        {kurikulumBookShortageReport, screen<BookShortageReportScreen>()},
        {waliKelasAssets, [](const QVariant&) -> QWidget* { return new AssetScreen(true); }},
        {adminAssets, [](const QVariant&) -> QWidget* { return new AssetScreen(false); }},
    };
}
