// The start-up plug-in as 3ds Max loads it: copies of the .gup in
// installation-like trees, loaded and driven through the stand-in's MaxHost_
// calls, and its class descriptor bound by name as the host binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "ostrivel_gup_exports.h"

namespace {

using testsupport::BuildBin;
using testsupport::fs::path;

// SDK versions the 2023 and 2024 builds must report from LibVersion; the SDK test shows kSdk2023
// with low bits 0x07 set still accepts the 2023 build.
constexpr unsigned int kSdk2023 = 0x61A83E00;
constexpr unsigned int kSdk2024 = 0x65904000;
// Id under which the plug-in registers its action table with the host's action manager; tests find
// the table by it.
constexpr ActionTableId kTableId = 0x3E933E13;
// Submenu title as MaxHost_DescribeMenuBar prints it, unindented, with the submenu's items on
// following lines indented by two spaces.
const std::string kMenuTitle = "Ostrivel (&W)";

// A fresh copy of a build's .gup at <temp>/<folder>/, so every test gets a
// module of its own (dlopen shares a module loaded from the same path).
path CopyOfGup(const std::string& folder, int year = 2023) {
  // The build year picks the file, so year 2024 copies ostrivel_2024.gup from the build's binary
  // folder.
  const std::string name = "ostrivel_" + std::to_string(year) + ".gup";
  // folder may span several levels, such as tools/ext_c/plugins, hence create_directories rather
  // than a single mkdir.
  const path dir = testsupport::NewTempDir("gup") / folder;
  testsupport::fs::create_directories(dir);
  testsupport::fs::copy_file(BuildBin() / name, dir / name);
  return dir / name;
}

// Splits the host's text dump of the menu bar into lines, one per bar item or submenu entry.
std::vector<std::string> MenuBarLines() {
  std::vector<std::string> lines;
  std::istringstream text(MaxHost_DescribeMenuBar());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Index of the first equal line, or -1 when absent; tests use -1 to check that the submenu is
// gone.
int LineOf(const std::vector<std::string>& lines, const std::string& line) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == line) return static_cast<int>(i);
  }
  return -1;
}

// Paths the plug-in asked the host to file in, in the order of the calls.
std::vector<std::string> FileIns() {
  std::vector<std::string> paths;
  for (int i = 0; i < MaxHost_FileInCount(); ++i) paths.push_back(MaxHost_FileIn(i));
  return paths;
}

class StartupPlugin : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { Fresh(); }
  static void Fresh() {
    MaxHost_ShutDown();
    MaxHost_SetSdkVersion(kSdk2023);
    MaxHost_Reset();
  }
  // The plug-in's class descriptor, bound by name from the loaded module.
  static ClassDesc* ClassDescOf(const path& gup) {
    // RTLD_NOLOAD only finds the module MaxHost_LoadPlugin already loaded from this path and
    // returns null otherwise, so nothing is loaded a second time.
    void* module = dlopen(gup.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) return nullptr;
    auto* libClassDesc = reinterpret_cast<decltype(&LibClassDesc)>(dlsym(module, "LibClassDesc"));
    // dlclose drops only the reference this dlopen took; the host's own load keeps the module
    // mapped, so the descriptor stays usable.
    dlclose(module);
    return libClassDesc ? libClassDesc(0) : nullptr;
  }
};

TEST_F(StartupPlugin, ExportsAndClassDescriptor) {
  // Each build is checked against the SDK version of its own year.
  for (const auto& [year, version] : {std::pair{2023, kSdk2023}, std::pair{2024, kSdk2024}}) {
    testsupport::LoadedLibrary gup(CopyOfGup("plugins", year));
    EXPECT_EQ(gup.Get<decltype(LibVersion)>("LibVersion")(), version) << year;
    EXPECT_EQ(gup.Get<decltype(LibNumberClasses)>("LibNumberClasses")(), 1);
    EXPECT_EQ(std::wstring(gup.Get<decltype(LibDescription)>("LibDescription")()),
              L"连接Halvory与3ds Max");
    auto* libClassDesc = gup.Get<decltype(LibClassDesc)>("LibClassDesc");
    // Only index 0 names a class; any other index, negative included, gives null.
    EXPECT_EQ(libClassDesc(1), nullptr);
    EXPECT_EQ(libClassDesc(-1), nullptr);
    ClassDesc* desc = libClassDesc(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(libClassDesc(0), desc) << "the same object on every call";
    EXPECT_EQ(desc->IsPublic(), 1);
    EXPECT_EQ(std::wstring(desc->ClassName()), L"Ostrivel");
    EXPECT_EQ(std::wstring(desc->NonLocalizedClassName()), L"Ostrivel");
    EXPECT_EQ(std::wstring(desc->Category()), L"Global Utility Plug-In");
    EXPECT_EQ(desc->SuperClassID(), GUP_CLASS_ID);
    EXPECT_EQ(desc->ClassID(), Class_ID(0x55395F3F, 0x37FC3779));
    EXPECT_EQ(desc->NumActionTables(), 1);
  }
}

TEST_F(StartupPlugin, ActionTableFromTheResources) {
  // A zero result means the host loaded the module and started it, which registers the action
  // table looked up next.
  ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("plugins").c_str()), 0);
  ActionTable* table = GetCOREInterface()->GetActionManager()->FindTable(kTableId);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetContextId(), 0x43600383u);
  EXPECT_EQ(std::wstring(table->GetName().data()), L"Ostrivel");
  // Expected actions in table order; each key is pressed together with Shift.
  const struct {
    int id;
    const wchar_t* text;
    WORD key;
  } actions[] = {{40001, L"Show Ostrivel Toolbar", 'W'},
                 {40013, L"实时材质编辑器", 'P'},
                 {40008, L"四边化已选择模型", 'Q'},
                 {40006, L"帮助...", 'H'},
                 {40004, L"关于...", 'A'}};
  ASSERT_EQ(table->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    ActionItem* item = (*table)[i];
    MSTR description, menu, category;
    item->GetDescriptionText(description);
    item->GetMenuText(menu);
    item->GetCategoryText(category);
    EXPECT_EQ(item->GetId(), actions[i].id);
    EXPECT_EQ(std::wstring(description.data()), actions[i].text);
    EXPECT_EQ(std::wstring(menu.data()), actions[i].text);
    EXPECT_EQ(std::wstring(category.data()), L"Ostrivel");
    bool keyed = false;
    // A default key counts only when command, letter and the virtual-key, Shift and no-invert
    // flags all match.
    for (const ACCEL& accel : table->DefaultKeys()) {
      keyed = keyed || (accel.cmd == actions[i].id && accel.key == actions[i].key &&
                        accel.fVirt == (FVIRTKEY | FSHIFT | FNOINVERT));
    }
    EXPECT_TRUE(keyed) << "Shift+" << static_cast<char>(actions[i].key);
  }
  // Start activates the table by setting its callback; Stop and shutdown clear it again.
  EXPECT_EQ(table->GetCallback() != nullptr, true) << "active after Start";
}

TEST_F(StartupPlugin, SubmenuThreePlacesBeforeTheEnd) {
  const struct {
    int barItems;
    int position;
  } cases[] = {{0, 0}, {2, 0}, {3, 0}, {4, 1}, {10, 7}};
  for (const auto& c : cases) {
    Fresh();
    MaxHost_SetMenuBarItems(c.barItems);
    ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("plugins").c_str()), 0);
    const std::vector<std::string> lines = MenuBarLines();
    // The submenu adds exactly two lines: its title and its single item.
    ASSERT_EQ(lines.size(), static_cast<size_t>(c.barItems + 2)) << MaxHost_DescribeMenuBar();
    EXPECT_EQ(lines[static_cast<size_t>(c.position)], kMenuTitle) << "bar of " << c.barItems;
    EXPECT_EQ(lines[static_cast<size_t>(c.position) + 1], "  Show Ostrivel Toolbar");
  }
  Fresh();
  ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("plugins").c_str()), 0);
  // With no item count set, the host's bar has thirteen items, so the title lands at 13 - 3 = 10.
  EXPECT_EQ(LineOf(MenuBarLines(), kMenuTitle), 10) << "the usual bar of thirteen items";
}

TEST_F(StartupPlugin, RegisteredMenuOfTheSameTitleIsReplaced) {
  MaxHost_SetMenuBarItems(4);
  IMenuManager* menus = GetCOREInterface()->GetMenuManager();
  // A menu registered beforehand under the plug-in's own title and placed first on a four-item
  // bar.
  IMenu* old = GetIMenu();
  old->SetTitle(L"Ostrivel (&W)");
  ASSERT_TRUE(menus->RegisterMenu(old, 0));
  IMenuItem* oldItem = GetIMenuItem();
  oldItem->SetSubMenu(old);
  static_cast<IMenuBarContext*>(menus->GetContext(kMainMenuBar))->GetMenu()->AddItem(oldItem, 0);

  ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("plugins").c_str()), 0);
  IMenu* current = menus->FindMenu(L"Ostrivel (&W)");
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, old);
  EXPECT_EQ(current->NumItems(), 1);
  // The old entry at the front is gone and the plug-in's own menu sits at 4 - 3 = 1.
  EXPECT_EQ(MenuBarLines(), (std::vector<std::string>{"Menu 1", kMenuTitle, "  Show Ostrivel Toolbar",
                                                       "Menu 2", "Menu 3", "Menu 4"}));
}

TEST_F(StartupPlugin, SecondStartReusesTheCallback) {
  const path gup = CopyOfGup("plugins");
  ASSERT_EQ(MaxHost_LoadPlugin(gup.c_str()), 0);
  ClassDesc* desc = ClassDescOf(gup);
  ASSERT_NE(desc, nullptr);
  // A second plug-in object made straight from the descriptor; its Start meets the table and menu
  // that the host-started object already set up.
  auto* plugin = static_cast<GUP*>(desc->Create(FALSE));
  ActionTable* table = GetCOREInterface()->GetActionManager()->FindTable(kTableId);
  ASSERT_EQ(plugin->Start(), GUPRESULT_KEEP);
  ActionCallback* first = table->GetCallback();
  ASSERT_NE(first, nullptr);
  // Starting again keeps the same callback and adds no second submenu.
  ASSERT_EQ(plugin->Start(), GUPRESULT_KEEP);
  EXPECT_EQ(table->GetCallback(), first);
  const std::vector<std::string> lines = MenuBarLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), kMenuTitle), 1) << "one submenu";
  EXPECT_EQ(plugin->Control(7), 0u);
  plugin->Stop();
  // Stop clears the callback even though the host's object was started too.
  EXPECT_EQ(table->GetCallback(), nullptr) << "Stop deactivates the table";
  plugin->DeleteThis();
}

TEST_F(StartupPlugin, HotkeysAndTheMenuItem) {
  ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("tools/ext_c/plugins").c_str()), 0);
  const struct {
    const char* keys;
    int result;
    int fileIns;
  } presses[] = {
      {"Shift+P", 0, 0}, {"Shift+Q", 0, 0}, {"Shift+H", 0, 0}, {"Shift+A", 0, 0},
      {"Shift+X", -1, 0}, {"W", -1, 0},    {"Ctrl+W", -1, 0}, {"Shift+Alt+W", -1, 0},
      {"", -1, 0},        {"Shift+", -1, 0}, {"Hyper+W", -1, 0}, {"Shift+F13", -1, 0},
      {"shift+w", 1, 1},  {"Shift+W", 1, 2},
  };
  // The file-in count grows across presses, so the two Shift+W presses raise it to 1 and then 2.
  for (const auto& p : presses) {
    EXPECT_EQ(MaxHost_PressHotkey(p.keys), p.result) << p.keys;
    EXPECT_EQ(MaxHost_FileInCount(), p.fileIns) << p.keys;
  }
  EXPECT_EQ(MaxHost_PressHotkey(nullptr), -1);
  // Item 0 is the toolbar entry and files in the script a third time; other indices, other menus,
  // the title without its ampersand and null all give -1.
  EXPECT_EQ(MaxHost_RunMenuItem(kMenuTitle.c_str(), 0), 1);
  EXPECT_EQ(MaxHost_FileInCount(), 3);
  EXPECT_EQ(MaxHost_RunMenuItem(kMenuTitle.c_str(), 1), -1);
  EXPECT_EQ(MaxHost_RunMenuItem(kMenuTitle.c_str(), -1), -1);
  EXPECT_EQ(MaxHost_RunMenuItem("&File", 0), -1);
  EXPECT_EQ(MaxHost_RunMenuItem("Ostrivel", 0), -1);
  EXPECT_EQ(MaxHost_RunMenuItem(nullptr, 0), -1);
}

TEST_F(StartupPlugin, StartScriptBesideTheExtCFolder) {
  const struct {
    const char* folder;
    const char* script;  // below the tree's root; null when nothing is filed in
  } cases[] = {
      {"tools/ext_c/plugins", "tools//ostrivel_start.py"},
      {"ext_c", "/ostrivel_start.py"},
      {"a/ext_c/b/ext_c/plugins", "a//ostrivel_start.py"},
      // The marker inside another folder's name counts for nothing, above or below.
      {"next_chapter/ext_c/plugins", "next_chapter//ostrivel_start.py"},
      {"next_chapter/plugins", nullptr},
      {"myext_c", nullptr},
      {"tools/ext_c_old/plugins", nullptr},
      {"tools/EXT_C/plugins", nullptr},
      {"plugins", nullptr},
  };
  for (const auto& c : cases) {
    Fresh();
    const path gup = CopyOfGup(c.folder);
    ASSERT_EQ(MaxHost_LoadPlugin(gup.c_str()), 0);
    // Shift+W returns 1 even where no script is filed in.
    EXPECT_EQ(MaxHost_PressHotkey("Shift+W"), 1) << c.folder;
    std::string root = gup.string();
    // root keeps its trailing separator, so adding the expected suffix rebuilds the plug-in's
    // text, such as <root>tools//ostrivel_start.py for tools/ext_c/plugins.
    root = root.substr(0, root.size() - (std::string(c.folder) + "/ostrivel_2023.gup").size());
    EXPECT_EQ(FileIns(), c.script ? std::vector<std::string>{root + c.script} : std::vector<std::string>{})
        << c.folder;
  }
}

TEST_F(StartupPlugin, MissingManagersEndStartQuietly) {
  MaxHost_SetMenuBarItems(5);
  const std::vector<std::string> bare = MenuBarLines();

  // First argument the action manager, second the menu manager, going by the cases below.
  MaxHost_SetManagers(0, 1);
  const path withoutActions = CopyOfGup("plugins");
  // Without an action manager the load still succeeds, but neither menu nor hotkey appears.
  EXPECT_EQ(MaxHost_LoadPlugin(withoutActions.c_str()), 0);
  EXPECT_EQ(MenuBarLines(), bare);
  EXPECT_EQ(MaxHost_PressHotkey("Shift+W"), -1);
  MaxHost_SetManagers(1, 1);
  // With the manager back, the descriptor still hands out a table, so the failed start cached
  // nothing in its place.
  EXPECT_NE(ClassDescOf(withoutActions)->GetActionTable(0), nullptr) << "no table was cached without a manager";
  // Ends the first plug-in so the second half loads on its own; the bar is set to five items again
  // before comparing it with bare.
  MaxHost_ShutDown();

  MaxHost_SetMenuBarItems(5);
  // Without a menu manager the bar stays bare, yet the action table still answers its hotkey.
  MaxHost_SetManagers(1, 0);
  EXPECT_EQ(MaxHost_LoadPlugin(CopyOfGup("ext_c").c_str()), 0);
  EXPECT_EQ(MenuBarLines(), bare);
  EXPECT_EQ(MaxHost_PressHotkey("Shift+W"), 1) << "the table is active without menus";
}

TEST_F(StartupPlugin, OnlyPluginsOfTheHostsSdkLoad) {
  const struct {
    unsigned int host;
    int year;
    bool loads;
  } cases[] = {
      {kSdk2023, 2023, true},  {kSdk2024, 2024, true},      {kSdk2024, 2023, false},
      {kSdk2023, 2024, false}, {kSdk2023 | 0x07, 2023, true},  // another SDK revision
  };
  for (const auto& c : cases) {
    Fresh();
    MaxHost_SetMenuBarItems(3);
    MaxHost_SetSdkVersion(c.host);
    EXPECT_EQ(MaxHost_LoadPlugin(CopyOfGup("ext_c", c.year).c_str()) == 0, c.loads)
        << std::hex << c.host << " " << std::dec << c.year;
    // With three bar items a loaded submenu goes to 3 - 3 = 0, so a refused build leaves no title
    // there.
    EXPECT_EQ(LineOf(MenuBarLines(), kMenuTitle) == 0, c.loads);
    EXPECT_EQ(MaxHost_PressHotkey("Shift+W"), c.loads ? 1 : -1);
  }
  for (const std::string& bad :
       std::vector<std::string>{"", "/nonexistent/ostrivel_2023.gup", (BuildBin() / "libwinhost.so").string()}) {
    EXPECT_NE(MaxHost_LoadPlugin(bad.c_str()), 0) << bad;
  }
  EXPECT_NE(MaxHost_LoadPlugin(nullptr), 0);
}

// Shutdown stops the plug-in, clears the callback, unregisters the table, disables the hotkey and
// removes the submenu.
TEST_F(StartupPlugin, ShutDownStopsAndForgets) {
  MaxHost_SetMenuBarItems(2);
  ASSERT_EQ(MaxHost_LoadPlugin(CopyOfGup("ext_c").c_str()), 0);
  ActionTable* table = GetCOREInterface()->GetActionManager()->FindTable(kTableId);
  ASSERT_NE(table->GetCallback(), nullptr);
  MaxHost_ShutDown();
  EXPECT_EQ(table->GetCallback(), nullptr);
  EXPECT_EQ(GetCOREInterface()->GetActionManager()->FindTable(kTableId), nullptr);
  EXPECT_EQ(MaxHost_PressHotkey("Shift+W"), -1);
  EXPECT_EQ(LineOf(MenuBarLines(), kMenuTitle), -1);
  MaxHost_ShutDown();  // twice is harmless
}

}  // namespace
