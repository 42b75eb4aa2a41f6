#pragma once
// The input helpers live in tests/support, where the libraries' own tests reach them too.
#include "support/user_input.h"
