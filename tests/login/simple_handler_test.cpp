// The login browser's client in isolation: which handler is current, and its open test.
#include <gtest/gtest.h>

#include <thread>

#include "login/login_dialog_state.h"
#include "login/simple_handler.h"

using namespace ostrivel;

// No page message reaches these handlers: they have no browser.
bool ostrivel::LoginDialogState::DeliverPageMessage(const std::wstring&, std::wstring*) { return false; }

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

// A browser as the framework hands it to the client: only its identity matters here.
class FakeBrowser : public CefBrowser {
 public:
  explicit FakeBrowser(int id) : id_(id) {}
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that && that->GetIdentifier() == id_; }
  bool IsPopup() override { return id_ != 1; }
  bool IsLoading() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64_t) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64_t>&) override {}

 private:
  const int id_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// Open: the first browser has come and no close was asked; a pop-up is never the main browser, and
// the main browser goes only with the last listed one.
TEST(SimpleHandlerOpen, FirstBrowserUntilCloseOrLastGone) {
  CefRefPtr<SimpleHandler> handler(new SimpleHandler(false, nullptr));
  CefRefPtr<CefBrowser> main(new FakeBrowser(1)), popup(new FakeBrowser(2));
  EXPECT_FALSE(handler->HasOpenMainBrowser());
  handler->OnAfterCreated(main);
  handler->OnAfterCreated(popup);
  EXPECT_TRUE(handler->HasOpenMainBrowser());
  handler->OnBeforeClose(main);
  EXPECT_TRUE(handler->HasOpenMainBrowser()) << "the pop-up still lists";
  handler->OnBeforeClose(popup);
  EXPECT_FALSE(handler->HasOpenMainBrowser());
  EXPECT_TRUE(handler->CopyBrowserList().empty());

  CefRefPtr<SimpleHandler> closing(new SimpleHandler(false, nullptr));
  closing->OnAfterCreated(main);
  EXPECT_FALSE(closing->DoClose(main)) << "the framework goes on closing the window";
  EXPECT_FALSE(closing->HasOpenMainBrowser());
  closing->OnBeforeClose(main);
}

// The dialog done with its handler: an older handler stopping leaves the newer one current, and
// the current one stopping leaves none, the slot's reference let go.
TEST(SimpleHandlerCurrent, StoppingLeavesANewerOneCurrent) {
  CefRefPtr<SimpleHandler> older(new SimpleHandler(false, nullptr));
  CefRefPtr<SimpleHandler> newer(new SimpleHandler(false, nullptr));
  older->StopBeingCurrent();
  EXPECT_EQ(SimpleHandler::Current(), newer);
  newer->StopBeingCurrent();
  EXPECT_EQ(SimpleHandler::Current(), nullptr);
  EXPECT_TRUE(newer->HasOneRef());
}

// The browser's UI thread lets go of the current handler last: the handler does not go there,
// under a look-up, but stays until the next look-up finds only the slot holding it and lets it go.
// Its listed browser shows whether it still exists.
TEST(SimpleHandlerCurrent, TheLastReleaseElsewhereLeavesItToTheSlot) {
  CefRefPtr<CefBrowser> listed(new FakeBrowser(1));
  CefRefPtr<SimpleHandler> handler(new SimpleHandler(false, nullptr));
  handler->OnAfterCreated(listed);
  std::thread([h = std::move(handler)]() mutable { h = nullptr; }).join();
  EXPECT_FALSE(listed->HasOneRef()) << "the handler still lists it";
  EXPECT_EQ(SimpleHandler::Current(), nullptr);
  EXPECT_TRUE(listed->HasOneRef()) << "the handler has gone";
}

}  // namespace
