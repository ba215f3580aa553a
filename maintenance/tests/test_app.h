// The application object of one test. The language lives in the program's
// resource descriptor, which outlives every application object, so it goes
// back to English when the test's object goes.
#pragma once

#include "maintenance/src/app.h"

namespace servicetool::testing {

class TestApp : public CServicetoolApp {
public:
    ~TestApp() override { SetLanguage(1033); }
};

}  // namespace servicetool::testing
