// A base of the view and browser fixtures whose cases share one program application: it is made
// (on the GUI application the drawing layer needs) before the suite's first case and destroyed
// after its last; each case makes its own browsers and views. `Base` is ::testing::Test or
// ::testing::TestWithParam<...>. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/qtdraw/HostDrawTesting.h"
#include "testing/FfTestApplication.h"

namespace bbviewtest {

template <typename Base = ::testing::Test>
class SuiteApplicationTest : public Base {
  protected:
    static void SetUpTestSuite() {
        HostDrawTesting::EnsureGuiApplication();
        app_ = std::make_unique<FfTestApplication>();
        ASSERT_NE(app_->Create(), nullptr);
    }
    static void TearDownTestSuite() { app_.reset(); }

  private:
    static inline std::unique_ptr<FfTestApplication> app_;
};

}  // namespace bbviewtest
