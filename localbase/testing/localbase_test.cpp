#include "localbase/testing/localbase_test.h"

namespace localbase::testing {

void LocalbaseTest::SetUp() { m_server = std::make_unique<TestServer>(options()); }
void LocalbaseTest::TearDown() { m_server.reset(); }

} // namespace localbase::testing
