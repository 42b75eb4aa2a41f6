#pragma once
// The application's debug log, by area. Its lines (with their bracketed tags: "[AttendanceProv]",
// "[Update]" …) are off unless asked for, so that normal use prints nothing on standard error;
// warnings stay on. To see them: QT_LOGGING_RULES="wiramani.*.debug=true" (or one area, e.g.
// "wiramani.attendance.debug=true").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)       // "wiramani.auth": sign-in, session, profile
Q_DECLARE_LOGGING_CATEGORY(lcAttendance) // "wiramani.attendance": attendance and leave permissions
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)     // "wiramani.update": the update check and download
Q_DECLARE_LOGGING_CATEGORY(lcBackup)     // "wiramani.backup": backup requests and the agent
Q_DECLARE_LOGGING_CATEGORY(lcExcel)      // "wiramani.excel": spreadsheets read and written
Q_DECLARE_LOGGING_CATEGORY(lcData)       // "wiramani.data": other reads that failed quietly
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)  // "wiramani.documents": PDF rendering
