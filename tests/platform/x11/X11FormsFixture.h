#pragma once
// A test on the X11 backend with the component classes: skipped without an X server, otherwise the
// backend installed, the executable's units started (UnitsSetup.cpp names them) and a peer connection for
// screenshots and synthetic input. The units finish before the backend goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "UnitsEnvironment.h"
#include "X11Peer.h"
#include "forms/Forms.h"
#include "winapi/X11Backend.h"

namespace x11steps {

class FormsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    display_ = std::getenv("VORN_X11_DISPLAY");
    if (!display_ || !*display_) GTEST_SKIP() << "no X server for the tests (VORN_X11_DISPLAY is not set)";
    peer_ = std::make_unique<x11peer::Peer>(display_);
    ASSERT_TRUE(peer_->Ok());
    ASSERT_TRUE(winapi::InstallX11Backend(display_));
    units_test::StartCaseUnits();
  }
  void TearDown() override {
    if (!peer_) return;
    units_test::FinishCaseUnits();
    winapi::UninstallX11Backend();
    peer_.reset();
  }

  const char* display_ = nullptr;
  std::unique_ptr<x11peer::Peer> peer_;
};

}  // namespace x11steps
