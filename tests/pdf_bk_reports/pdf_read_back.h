#pragma once
// A generated PDF read back by poppler (pdftotext, pdfinfo, pdffonts), kept with pictures of its
// pages under /tmp/shots/rep4/ to look at; and the fixture the counselling and decree tests share
// (a signed-in report service on one shared localbase, a fixed clock).
#include "services/pdf_report_service.h"

#include "localbase/testing/test_server.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/services.h"
#include "supabase/supabase_client.h"
#include "support/async.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace pdf_bk_tests {

struct ReadBack {
    QString text;      // pdftotext -layout, runs of blanks squeezed to one space
    QString flat;      // the same with every run of white space (line ends too) as one space
    QStringList pages; // the text of each page, squeezed
    QString pageSize;  // "595 x 842"
    QStringList fonts; // pdffonts: "name embedded" per font
    int pageCount() const { return int(pages.size()); }
    // Page `index`'s text with every run of white space as one space.
    QString flatPage(int index) const;
    // The first line of the text that starts with `start`, trimmed.
    QString line(const QString& start) const;
};

// `shot` names the pictures of the pages (/tmp/shots/rep4/<shot>-<n>.png); empty: none.
ReadBack readBack(const QByteArray& pdf, const QString& shot = {});

class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    template <typename T> T wait(QCoro::Task<T> task) { return testing_support::waitFor(std::move(task), 60000); }

    platform::ScopedOverride<platform::ManualClock> clock{QDateTime(QDate(2026, 3, 16), QTime(9, 0))};
    localbase::testing::TestServer* server = nullptr;
    platform::MemoryCredentialStore sessionStore;
    std::unique_ptr<supabase::SupabaseClient> client;
    std::unique_ptr<PdfReportService> service;
};

} // namespace pdf_bk_tests
