#include "helpers/log_categories.h"

// Debug and info lines of every area are off by default; warnings and worse are shown.
Q_LOGGING_CATEGORY(lcAuth, "wiramani.auth", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAttendance, "wiramani.attendance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "wiramani.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBackup, "wiramani.backup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExcel, "wiramani.excel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcData, "wiramani.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDocuments, "wiramani.documents", QtWarningMsg)
