#pragma once
// Fixture: every test of a suite derived from it gets its own localbase (see TestServer).
// Override options() to change the server's settings or to add setup SQL.
#include "localbase/testing/test_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace localbase::testing {

class LocalbaseTest : public ::testing::Test {
protected:
    virtual TestServerOptions options() const { return {}; }
    void SetUp() override;
    void TearDown() override;
    TestServer& localbase() { return *m_server; }

private:
    std::unique_ptr<TestServer> m_server;
};

} // namespace localbase::testing
