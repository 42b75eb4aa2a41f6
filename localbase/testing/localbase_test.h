#pragma once
// Fixture: every test of a suite derived from it gets its own localbase (see TestServer), made
// when the case first asks for it. Override options() to change the server's settings or to add
// setup SQL. A case that only reads can use sharedLocalbase() instead: one server with the same
// options for every such case of the process, so the case itself clones and starts nothing.
#include "localbase/testing/test_server.h"

#include <gtest/gtest.h>
#include <memory>

namespace localbase::testing {

class LocalbaseTest : public ::testing::Test {
protected:
    virtual TestServerOptions options() const { return {}; }
    void SetUp() override;
    void TearDown() override;
    TestServer& localbase();
    TestServer& sharedLocalbase();

private:
    std::unique_ptr<TestServer> m_server;
};

} // namespace localbase::testing
