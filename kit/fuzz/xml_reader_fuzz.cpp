// libFuzzer target: the layout reader must neither crash, hang nor recurse without bound, and a
// document it accepts must build a window without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"
#include "kit/core/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = kit::ReadXmlDocument(text);
  if (document) {
    static const kit::ResourceStore empty;
    kit::WindowModel model;
    if (model.BuildFromDocument(empty, *document)) {
      model.Layout(600, 400);
      model.OnMouseMove({300, 200});
      model.OnLButtonDown({300, 200});
      model.OnLButtonUp({300, 200});
      model.OnKeyDown(kit::Key::Tab);
      model.OnKeyDown(kit::Key::Space);
      (void)model.CollectPaint(kit::Rect{0, 0, 600, 400});
    }
  }
  return 0;
}
