#pragma once
// A local backend with a signed-in administrator as the process's backend client, a documents
// folder in a temporary folder, a scripted file picker, a fixed clock and a recording opener; and
// workbooks made and read back for the spreadsheet tests.
#include "app_support/staff_session.h"
#include "localbase/testing/localbase_test.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/file_picker.h"
#include "platform/folders.h"
#include "platform/opener.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "xlsx/reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace excel_tests {

class ExcelFixture : public localbase::testing::LocalbaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql) { localbase().db().exec(sql); }
    QString scalar(const QString& sql) { return localbase().db().scalar(sql); }
    QList<QStringList> rows(const QString& sql) { return localbase().db().query(sql); }

    // A workbook of one sheet holding `cells` (row by row; every cell a text cell) written to a
    // file in the temporary folder; the file's path.
    QString workbookFile(const QString& sheetName, const QList<QStringList>& cells, const QString& fileName = {});
    static QByteArray workbookBytes(const QString& sheetName, const QList<QStringList>& cells);
    QString bytesFile(const QByteArray& bytes, const QString& fileName);
    // The picker's next open request chooses `path`.
    void choose(const QString& path) { picker->enqueuePaths({path}); }
    // The file at `path` read back.
    static xlsx::WorkbookReader readBack(const QString& path);
    // Every cell of a sheet as display texts, row by row.
    static QList<QStringList> texts(const xlsx::Sheet& sheet);
    QString documents() const { return folders->documents(); }

    std::unique_ptr<supabase::SupabaseClient> client;
    QString adminId;
    QTemporaryDir temp;
    platform::ScopedOverride<platform::TempFolders> folders{temp.path()};
    platform::ScopedOverride<platform::ScriptedFilePicker> picker;
    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7, 123))};
    platform::ScopedOverride<platform::RecordingOpener> opener;
    static inline const QString kAdminEmail = QStringLiteral("admin@sekolah.test");

private:
    platform::MemoryCredentialStore m_sessionStore;
    std::unique_ptr<supabase::SupabaseClient::ScopedInstance> m_instance;
};

QString literal(QString text);
// Every cell of a sheet as display texts, row by row.
QList<QStringList> sheetTexts(const xlsx::Sheet& sheet);

} // namespace excel_tests
