// Dialog templates (DIALOG and DIALOGEX) read from a module's compiled resources.
#include "dialog_template.h"

#include "module_resources.h"
#include "text.h"

namespace winhost {
namespace {

std::wstring Wide(const std::u16string& text) { return ostrivel::WideFromUtf16(text); }

// A menu or class field of the dialog header: none, a number (given as "#n",
// the text form of a numbered resource) or a text.
std::wstring TextOrNumber(ResourceReader& in) {
  ResourceReader probe = in;
  const uint16_t first = probe.U16();
  if (first == 0) {
    in.Skip(2);
    return {};
  }
  if (first == 0xFFFF) {
    in.Skip(2);
    return L"#" + std::to_wstring(in.U16());
  }
  return Wide(in.Text());
}

// A control's class or title: a number (0xFFFF first) or a text.
void ControlField(ResourceReader& in, std::wstring& text, uint16_t& number) {
  ResourceReader probe = in;
  if (probe.U16() == 0xFFFF) {
    in.Skip(2);
    number = in.U16();
  } else {
    text = Wide(in.Text());
  }
}

// Position and size, in dialog units.
template <class T>
void ReadBox(ResourceReader& in, T& item) {
  item.x = static_cast<int16_t>(in.U16());
  item.y = static_cast<int16_t>(in.U16());
  item.cx = static_cast<int16_t>(in.U16());
  item.cy = static_cast<int16_t>(in.U16());
}

DialogControlTemplate ReadControl(ResourceReader& in, bool extended) {
  in.AlignTo(4);
  DialogControlTemplate control;
  if (extended) {
    control.helpId = in.U32();
    control.exStyle = in.U32();
    control.style = in.U32();
  } else {
    control.style = in.U32();
    control.exStyle = in.U32();
  }
  ReadBox(in, control);
  control.id = extended ? in.U32() : in.U16();
  ControlField(in, control.className, control.classAtom);
  ControlField(in, control.title, control.titleOrdinal);
  in.Skip(in.U16());  // creation data
  return control;
}

std::optional<DialogTemplate> Parse(std::span<const uint8_t> bytes) {
  ResourceReader in(bytes);
  DialogTemplate dialog;
  ResourceReader probe = in;
  dialog.extended = probe.U16() == 1 && probe.U16() == 0xFFFF;
  if (dialog.extended) {
    in.Skip(4);
    dialog.helpId = in.U32();
    dialog.exStyle = in.U32();
    dialog.style = in.U32();
  } else {
    dialog.style = in.U32();
    dialog.exStyle = in.U32();
  }
  const uint16_t controls = in.U16();
  ReadBox(in, dialog);
  dialog.menu = TextOrNumber(in);
  dialog.className = TextOrNumber(in);
  dialog.caption = Wide(in.Text());
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = in.U16();
    if (dialog.extended) {
      dialog.weight = in.U16();
      dialog.italic = in.U8();
      dialog.charset = in.U8();
    }
    dialog.faceName = Wide(in.Text());
  }
  for (uint16_t i = 0; i < controls && in.ok(); ++i) dialog.controls.push_back(ReadControl(in, dialog.extended));
  if (!in.ok()) return std::nullopt;
  return dialog;
}

}  // namespace

std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module, int id) {
  if (id <= 0 || id > 0xFFFF) return std::nullopt;
  const auto bytes = FindModuleResource(module, kResourceDialog, ResourceName{static_cast<uint16_t>(id), {}});
  if (!bytes) return std::nullopt;
  return Parse(*bytes);
}

}  // namespace winhost
