/*
 * Turns a layout element name into a new control. A table pairs class names with instances of one
 * template function, and CreateControl walks the table and calls the function of the matching row.
 * Supporting another class takes one more row and its include.
 */
#include "kit/core/controls/control_factory.h"

#include <string>

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/check_box_ui.h"
#include "kit/core/controls/container_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/controls/vertical_layout_ui.h"
#include "kit/core/text.h"

namespace kit {
namespace {

template <typename T>
std::unique_ptr<CControlUI> Make() {
  return std::make_unique<T>();
}

struct ClassEntry {
  const char* className;
  std::unique_ptr<CControlUI> (*create)();
};

constexpr ClassEntry kClasses[] = {
    {"CControlUI", &Make<CControlUI>},
    {"CContainerUI", &Make<CContainerUI>},
    {"CVerticalLayoutUI", &Make<CVerticalLayoutUI>},
    {"CTabLayoutUI", &Make<CTabLayoutUI>},
    {"CLabelUI", &Make<CLabelUI>},
    {"CButtonUI", &Make<CButtonUI>},
    {"COptionUI", &Make<COptionUI>},
    {"CCheckBoxUI", &Make<CCheckBoxUI>},
    {"CEditUI", &Make<CEditUI>},
    {"CProgressUI", &Make<CProgressUI>},
};

}  // namespace

std::unique_ptr<CControlUI> CreateControl(std::string_view elementName) {
  // For "button" this builds "CbuttonUI", which matches "CButtonUI" because case is ignored; an
  // empty name gives "CUI", which is in no row and ends in nullptr.
  const std::string className = "C" + std::string(elementName) + "UI";
  for (const ClassEntry& entry : kClasses) {
    if (EqualsIgnoreAsciiCase(className, entry.className)) return entry.create();
  }
  return nullptr;
}

}  // namespace kit
