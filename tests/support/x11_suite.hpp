#pragma once
// For a suite of tests on a display: one private display for the whole suite, started
// before any fixture opens a connection, with Xlib made thread-safe and the process's X
// error handler in place, as the program itself does before gtk_init. `Base` is the
// fixture the suite builds on otherwise.

#include <gtest/gtest.h>

#include "platform/linux/x11/process.hpp"
#include "private_desktop.hpp"

namespace velto::test {

template <typename Base = ::testing::Test>
class X11Suite : public Base {
protected:
    static void SetUpTestSuite() {
        desktop_ = new PrivateDesktop();
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }

    static inline PrivateDesktop* desktop_ = nullptr;
};

}  // namespace velto::test
