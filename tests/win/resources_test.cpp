// Strings, accelerators and dialog templates read back through the Win32
// stand-in from compiled resources: the product's script as the plug-in
// library carries it, and this program's own test script for the edges.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "dialog_template.h"
#include "resource_ids.h"
#include "text.h"
#include "winapi.h"
#include "window_recorder.h"

namespace {

using testsupport::BuildBin;
using testsupport::LoadedLibrary;

// The module holding this function, which is the test program with its own test resources.
HMODULE ThisProgram() { return WinhostModuleOf(reinterpret_cast<const void*>(&ThisProgram)); }

// The plug-in library, loaded once: the module whose resources the product reads.
HMODULE PluginModule() {
  // Allocated once and kept for the whole process, so the plug-in stays loaded and its module
  // handle stays valid across tests; the module is found from the address of one of its exports.
  static auto* lib = new LoadedLibrary(BuildBin() / "max_ostrivel_2023.so");
  return WinhostModuleOf(dlsym(lib->handle(), "ReleaseAllMemory"));
}

// LoadStringW into a buffer of `size`, as UTF-8; the count it returned in `count`.
std::string Load(HMODULE module, UINT id, int size, int* count = nullptr) {
  // At least one element so data() is never null; the '#' fill shows through only where
  // LoadStringW wrote nothing.
  std::vector<wchar_t> buffer(static_cast<size_t>(std::max(size, 1)), L'#');
  const int n = LoadStringW(module, id, buffer.data(), size);
  if (count) *count = n;
  return ostrivel::Utf8FromWide(buffer.data());
}

// A module found by an address in it: pinned, it stays when unloaded; counted, it stays until
// given back; looked up only, it goes.
TEST(Modules, ModuleHandlesByAddressCountOrPinTheirLoad) {
  constexpr DWORD kAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  // The last two cases fail: without the address flag the symbol is not looked up as an address,
  // and pinning together with an unchanged count is refused.
  const struct {
    DWORD flags;
    BOOL result;
    bool stays;
  } cases[] = {
      {kAddress | GET_MODULE_HANDLE_EX_FLAG_PIN, TRUE, true},
      {kAddress | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, TRUE, false},
      {kAddress, TRUE, true},
      {GET_MODULE_HANDLE_EX_FLAG_PIN, FALSE, false},  // by name: not looked up here
      {kAddress | GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, FALSE, false},
  };
  PluginModule();  // the libraries it needs are loaded: its copies find them
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // Each case loads a fresh copy from a new directory, so its load count is its own and not the
    // plug-in's.
    const auto copy = testsupport::NewTempDir("module") / "max_ostrivel_2023.so";
    testsupport::fs::copy_file(BuildBin() / "max_ostrivel_2023.so", copy);
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    void* symbol = dlsym(handle, "ReleaseAllMemory");
    // Preset to a real module so a null result shows the failing call cleared it.
    HMODULE module = ThisProgram();  // overwritten by the call
    // The symbol's address goes in the name argument, as the address flag asks.
    EXPECT_EQ(GetModuleHandleExW(c.flags, static_cast<LPCWSTR>(symbol), &module), c.result);
    EXPECT_EQ(module, c.result ? WinhostModuleOf(symbol) : nullptr);
    dlclose(handle);
    // RTLD_NOLOAD only reports whether the copy is still loaded after this test's dlclose: a
    // counted lookup keeps an extra reference, a pin keeps it for good, and an unchanged count
    // lets it go.
    void* again = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(again != nullptr, c.stays);
    if (again) dlclose(again);
  }
  // A null output pointer makes the call fail.
  EXPECT_FALSE(GetModuleHandleExW(kAddress, nullptr, nullptr));
}

TEST(StringTable, ProductStringsByteForByte) {
  const std::string description = "连接Halvory与3ds Max";
  const struct {
    UINT id;
    std::string text;
  } cases[] = {
      {IDS_PRODUCT_TITLE, "Halvory for 3ds Max"},
      {IDS_LIB_DESCRIPTION, description},
      {IDS_CATEGORY, "Global Utility Plug-In"},
      {IDS_ACTION_TABLE_NAME, "Ostrivel"},
      {IDS_SHOW_TOOLBAR, "Show Ostrivel Toolbar"},
      {IDS_ABOUT_ACTION, "关于..."},
      {IDS_ABOUT_TEXT,
       "Halvory for 3ds Max\n" + description + "\n用户许可协议详见：\n" OSTRIVEL_AGREEMENT_URL},
      {IDS_CLASS_NAME, "Ostrivel"},
      {IDS_ABOUT, "关于"},
      {IDS_HELP_ACTION, "帮助..."},
      {IDS_MENU_TITLE, "Ostrivel (&W)"},
      {IDS_QUADRANGULATE, "四边化已选择模型"},
      {IDS_MATERIAL_EDITOR, "实时材质编辑器"},
  };
  for (const auto& c : cases) {
    int count = -1;
    // Compared as UTF-8 bytes while the count is in wide characters, so for the Chinese strings
    // the count is below the byte length.
    EXPECT_EQ(Load(PluginModule(), c.id, 256, &count), c.text) << "string " << c.id;
    EXPECT_EQ(count, static_cast<int>(ostrivel::WideFromUtf8(c.text).size())) << "string " << c.id;
  }
}

TEST(StringTable, MissingStringsAndUnusableBuffers) {
  // Strings live in blocks of 16 ids, so id 16 starts the program's second block though only 17
  // and 18 are defined there; an id above 16 bits finds nothing rather than the string its low
  // bits name.
  const struct {
    HMODULE module;
    UINT id;
    const char* what;
  } missing[] = {
      {PluginModule(), 0, "id 0 of the first block"},
      {PluginModule(), 14, "after the last string"},
      {PluginModule(), 100, "a block that does not exist"},
      {PluginModule(), 0x10001, "beyond 16 bits"},
      {WinhostModuleOf(reinterpret_cast<const void*>(&LoadStringW)), 1, "a module without resources"},
      {reinterpret_cast<HMODULE>(0x1000), 1, "no module at all"},
      {ThisProgram(), 16, "a gap before the second block's string"},
  };
  for (const auto& m : missing) {
    int count = -1;
    // Every miss gives an empty string and a count of 0.
    EXPECT_EQ(Load(m.module, m.id, 256, &count), "") << m.what;
    EXPECT_EQ(count, 0) << m.what;
  }
  wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
  // A null buffer, or a size of 0 or below, returns 0 and leaves the buffer as it was.
  EXPECT_EQ(LoadStringW(PluginModule(), IDS_CLASS_NAME, nullptr, 256), 0);
  EXPECT_EQ(LoadStringW(PluginModule(), IDS_CLASS_NAME, buffer, 0), 0);
  EXPECT_EQ(LoadStringW(PluginModule(), IDS_CLASS_NAME, buffer, -5), 0);
  EXPECT_EQ(buffer[0], L'x') << "no room means nothing written";
}

TEST(StringTable, LongStringsAreCutToTheBuffer) {
  // The program's string 1 is 300 characters; a buffer of 1000 holds it whole.
  const std::string full = Load(ThisProgram(), 1, 1000);
  ASSERT_EQ(full.size(), 300u);
  const struct {
    int size;
    int expected;
  } cases[] = {{256, 255}, {301, 300}, {300, 299}, {2, 1}, {1, 0}};
  for (const auto& c : cases) {
    int count = -1;
    EXPECT_EQ(Load(ThisProgram(), 1, c.size, &count), full.substr(0, static_cast<size_t>(c.expected)))
        << "buffer of " << c.size;
    EXPECT_EQ(count, c.expected) << "buffer of " << c.size;
  }
}

TEST(StringTable, OtherBlocksAndThePrograms) {
  EXPECT_EQ(Load(ThisProgram(), 17, 64), "second block");
  EXPECT_EQ(Load(nullptr, 17, 64), "second block") << "a null module is the program";
  int count = 0;
  EXPECT_EQ(Load(ThisProgram(), 18, 64, &count), "😀 beyond the basic plane");
  // 24 is one for the emoji and 23 for the text after it.
  EXPECT_EQ(count, 24) << "a surrogate pair is one character";
}

TEST(Accelerators, FiveShiftEntriesInOrder) {
  const HACCEL table = LoadAcceleratorsW(PluginModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr);
  // Loading the same table again gives back the same handle.
  EXPECT_EQ(LoadAcceleratorsW(PluginModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS)), table);
  // With no destination the call returns the table's length, 5.
  ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 5);
  ACCEL entries[5] = {};
  ASSERT_EQ(CopyAcceleratorTableW(table, entries, 5), 5);
  const struct {
    WORD key;
    WORD cmd;
  } expected[] = {{'A', ID_ABOUT},
                  {'H', ID_HELP},
                  {'W', ID_SHOW_TOOLBAR},
                  {'Q', ID_QUADRANGULATE},
                  {'P', ID_MATERIAL_EDITOR}};
  for (int i = 0; i < 5; ++i) {
    // Every entry is a virtual key with Shift and FNOINVERT.
    EXPECT_EQ(entries[i].fVirt, FVIRTKEY | FSHIFT | FNOINVERT) << "entry " << i;
    EXPECT_EQ(entries[i].key, expected[i].key) << "entry " << i;
    EXPECT_EQ(entries[i].cmd, expected[i].cmd) << "entry " << i;
  }
}

TEST(Accelerators, PartialCopiesNamesAndMissingTables) {
  const HACCEL table = LoadAcceleratorsW(PluginModule(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ACCEL entries[5] = {};
  EXPECT_EQ(CopyAcceleratorTableW(table, entries, 2), 2);
  EXPECT_EQ(entries[1].key, 'H');
  EXPECT_EQ(entries[2].key, 0) << "nothing beyond the count is written";
  // A negative count, a pointer that is no table and a null table each copy nothing.
  EXPECT_EQ(CopyAcceleratorTableW(table, entries, -1), 0);
  EXPECT_EQ(CopyAcceleratorTableW(reinterpret_cast<HACCEL>(entries), entries, 5), 0);
  EXPECT_EQ(CopyAcceleratorTableW(nullptr, nullptr, 0), 0);

  // Id 102 has no accelerator table, and the module without resources has none at all.
  EXPECT_EQ(LoadAcceleratorsW(PluginModule(), MAKEINTRESOURCEW(102)), nullptr);
  EXPECT_EQ(LoadAcceleratorsW(WinhostModuleOf(reinterpret_cast<const void*>(&LoadStringW)),
                              MAKEINTRESOURCEW(IDR_ACCELERATORS)),
            nullptr);
  // Looked up by name rather than number; the match ignores case.
  const HACCEL named = LoadAcceleratorsW(ThisProgram(), L"keys");
  ASSERT_NE(named, nullptr) << "names compare without regard to case";
  ASSERT_EQ(CopyAcceleratorTableW(named, entries, 5), 1);
  // Its one entry is Ctrl+Alt+K sending command 7.
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL | FALT);
  EXPECT_EQ(entries[0].key, 'K');
  EXPECT_EQ(entries[0].cmd, 7);
}

TEST(DialogTemplates, LoginDialog) {
  const auto dialog = winhost::FindDialogTemplate(PluginModule(), IDD_LOGIN);
  ASSERT_TRUE(dialog.has_value());
  // The extended form, which also carries helpId, weight, italic and charset.
  EXPECT_TRUE(dialog->extended);
  EXPECT_EQ(dialog->style, 0x90CF0040u);
  EXPECT_EQ(dialog->exStyle, 0u);
  EXPECT_EQ(dialog->helpId, 0u);
  EXPECT_EQ(dialog->x, 0);
  EXPECT_EQ(dialog->y, 0);
  EXPECT_EQ(dialog->cx, 800);
  EXPECT_EQ(dialog->cy, 525);
  EXPECT_EQ(ostrivel::Utf8FromWide(dialog->caption), "登录");
  EXPECT_EQ(dialog->faceName, L"MS Sans Serif");
  EXPECT_EQ(dialog->pointSize, 8);
  EXPECT_EQ(dialog->weight, 400);
  EXPECT_EQ(dialog->italic, 0);
  EXPECT_EQ(dialog->charset, 0);
  // An empty menu and class name mean none was given, and the dialog has no controls of its own.
  EXPECT_EQ(dialog->menu, L"");
  EXPECT_EQ(dialog->className, L"");
  EXPECT_TRUE(dialog->controls.empty());
}

TEST(DialogTemplates, AboutAndMaterialEditor) {
  const auto about = winhost::FindDialogTemplate(PluginModule(), IDD_ABOUT);
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(ostrivel::Utf8FromWide(about->caption), "关于");
  std::vector<std::string> texts;
  for (const auto& control : about->controls) {
    // 0x82 is the predefined static class atom, as 0x80 below is the button.
    EXPECT_EQ(control.classAtom, 0x82) << "static texts";
    texts.push_back(ostrivel::Utf8FromWide(control.title));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Halvory for 3ds Max", "连接Halvory与3ds Max",
                                             "用户许可协议详见", OSTRIVEL_AGREEMENT_URL}));

  const auto editor = winhost::FindDialogTemplate(PluginModule(), IDD_MATERIAL_EDITOR);
  ASSERT_TRUE(editor.has_value());
  EXPECT_EQ(ostrivel::Utf8FromWide(editor->caption), "实时材质编辑器");
  EXPECT_TRUE(editor->controls.empty());
}

TEST(DialogTemplates, OlderFormAndControls) {
  const auto plain = winhost::FindDialogTemplate(ThisProgram(), 201);
  ASSERT_TRUE(plain.has_value());
  // The older form has none of the extended fields; its coordinates, caption and font are read as
  // stored.
  EXPECT_FALSE(plain->extended);
  EXPECT_EQ(plain->x, 10);
  EXPECT_EQ(plain->y, 20);
  EXPECT_EQ(plain->caption, L"Plain");
  EXPECT_EQ(plain->faceName, L"Tahoma");
  EXPECT_EQ(plain->pointSize, 9);
  ASSERT_EQ(plain->controls.size(), 2u);
  EXPECT_EQ(plain->controls[0].classAtom, 0x80) << "a button";
  EXPECT_EQ(plain->controls[0].title, L"OK");
  EXPECT_EQ(plain->controls[0].id, 1u);
  // A class given by name is kept as a string, in the upper case the resource compiler stores.
  EXPECT_EQ(plain->controls[1].className, L"CUSTOMCLASS") << "as the compiler stores it";
  EXPECT_EQ(plain->controls[1].id, 1001u);
  EXPECT_EQ(plain->controls[1].cx, 110);

  const auto fontless = winhost::FindDialogTemplate(ThisProgram(), 202);
  ASSERT_TRUE(fontless.has_value());
  // Without DS_SETFONT the template carries no font, so the face name is empty while the controls
  // still read.
  EXPECT_EQ(fontless->style & DS_SETFONT, 0u);
  EXPECT_EQ(fontless->faceName, L"");
  ASSERT_EQ(fontless->controls.size(), 1u);
  EXPECT_EQ(fontless->controls[0].title, L"x");
}

// CreateDialogParamW makes dialog 103 of the plug-in library a dialog:
// initialised before it returns, then shown, sized from the template.
TEST(DialogTemplates, LoginDialogIsCreatedFromTheLibrarysResources) {
  testsupport::DialogLog log;
  const HWND hwnd = CreateDialogParamW(PluginModule(), MAKEINTRESOURCEW(IDD_LOGIN), nullptr,
                                       testsupport::DialogLog::Proc, 0x103);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_FALSE(log.seen.empty());
  // WM_INITDIALOG comes before the dialog is shown, with the creation parameter 0x103 both as
  // lParam and already set as the window's user data.
  EXPECT_EQ(log.seen[0], "INITDIALOG lParam=103 visible=0 userdata=103");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  RECT client;
  GetClientRect(hwnd, &client);
  // 800x525 dialog units give a 1200x853 client: 1.5 pixels per unit across and about 1.625 down.
  EXPECT_EQ(client.right, 1200);
  EXPECT_EQ(client.bottom, 853);
  wchar_t caption[8];
  // Eight wide characters hold the two-character caption and its terminator.
  GetWindowTextW(hwnd, caption, 8);
  EXPECT_EQ(ostrivel::Utf8FromWide(caption), "登录");
  DestroyWindow(hwnd);
  // An unknown number and a name both fail; the dialog is found only by its number.
  for (LPCWSTR name : {static_cast<LPCWSTR>(MAKEINTRESOURCEW(999)), L"LOGIN"}) {
    SetLastError(0);
    EXPECT_EQ(CreateDialogParamW(PluginModule(), name, nullptr, testsupport::DialogLog::Proc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  }
}

TEST(DialogTemplates, MissingDialogs) {
  // 0x10067 has 0x67, which is 103, in its low 16 bits, yet finds nothing: ids are not cut to 16
  // bits.
  for (int id : {0, -1, 102, 106, 0x10067}) {
    EXPECT_FALSE(winhost::FindDialogTemplate(PluginModule(), id).has_value()) << id;
  }
  // A null module means the program, which has no dialog with this id.
  EXPECT_FALSE(winhost::FindDialogTemplate(nullptr, IDD_LOGIN).has_value()) << "not the program's";
  // 0x1000 is no module, so nothing is found.
  EXPECT_FALSE(winhost::FindDialogTemplate(reinterpret_cast<HMODULE>(0x1000), IDD_LOGIN).has_value());
}

}  // namespace
