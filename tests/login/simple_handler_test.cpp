// The login browser's client in isolation: which handler is current.
#include <gtest/gtest.h>

#include "login_dialog_state.h"
#include "simple_handler.h"

// No page message reaches these handlers: they have no browser.
bool LoginDialogState::DeliverPageMessage(const std::wstring&, std::wstring*) { return false; }

namespace {

// Handlers come and go by reference: the newest is current, and an older one that goes leaves the
// newer one current; the current one going leaves none.
TEST(SimpleHandlerCurrent, TheNewestIsCurrentUntilItGoes) {
  EXPECT_EQ(SimpleHandler::Current(), nullptr);
  CefRefPtr<SimpleHandler> older(new SimpleHandler(false, nullptr));
  EXPECT_EQ(SimpleHandler::Current(), older);
  CefRefPtr<SimpleHandler> newer(new SimpleHandler(false, nullptr));
  EXPECT_EQ(SimpleHandler::Current(), newer);
  older = nullptr;
  EXPECT_EQ(SimpleHandler::Current(), newer);
  newer = nullptr;
  EXPECT_EQ(SimpleHandler::Current(), nullptr);
}

}  // namespace
