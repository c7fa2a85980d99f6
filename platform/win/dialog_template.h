#pragma once
// A dialog template (DIALOG or DIALOGEX) as a module's compiled resources hold it.
#include "winapi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace winhost {

struct DialogControlTemplate {
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  std::wstring className;  // empty when the class is given by atom
  uint16_t classAtom = 0;  // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box
  std::wstring title;      // empty when the title is given by ordinal
  uint16_t titleOrdinal = 0;
};

struct DialogTemplate {
  bool extended = false;  // DIALOGEX
  uint32_t helpId = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::wstring menu;
  std::wstring className;
  std::wstring caption;
  uint16_t pointSize = 0;  // only with DS_SETFONT
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::wstring faceName;
  std::vector<DialogControlTemplate> controls;
};

// Dialog `id` of the module's embedded compiled resources; nothing when the
// module has no such dialog or its template is malformed.
__attribute__((visibility("default"))) std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module,
                                                                                         int id);

}  // namespace winhost
