/*
 * Translates a finished paint list into the system scheme, one operation at a time, leaving
 * positions and clips as they were. KindOf sorts the operation's control into a role, and the role
 * together with the enabled, hot and pushed state selects the colour. Pictures are kept, replaced
 * by fills or dropped. Plates and boxes also get an outline, held back until their last operation
 * is out; this relies on a control's operations standing next to each other in the list.
 */
#include "kit/core/high_contrast.h"

#include <algorithm>
#include <cwctype>

#include "kit/core/accessibility.h"
#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/container_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/values.h"
#include "kit/core/window_model.h"

namespace kit {
namespace {

enum class Kind { Background, Rule, Plate, Link, Check, Edit, Bar, Text };

Kind KindOf(const CControlUI& control, const WindowModel& model) {
  // Derived classes are tested before their bases: a progress bar is also a label and an option is
  // also a button, so a later test would claim them first.
  if (dynamic_cast<const CProgressUI*>(&control) != nullptr) return Kind::Bar;
  if (dynamic_cast<const CEditUI*>(&control) != nullptr) return Kind::Edit;
  if (dynamic_cast<const COptionUI*>(&control) != nullptr) return Kind::Check;
  if (const auto* button = dynamic_cast<const CButtonUI*>(&control)) {
    if (LooksLikeLink(*button, model)) return Kind::Link;
    // A button with no fill of its own, and not link-like, is treated like a check box: its
    // outline depends on a picture being drawn.
    return AlphaOf(button->GetBkColor()) != 0 ? Kind::Plate : Kind::Check;
  }
  if (dynamic_cast<const CContainerUI*>(&control) != nullptr) return Kind::Background;
  // A thin filled strip is a rule between parts of the window.
  const Rect& rc = control.GetPos();
  // Positions are device pixels, so the limit is scaled too, and it never falls under 2.
  const int thin = std::max(2, ScaleValue(2, model.GetScale()));
  if (AlphaOf(control.GetBkColor()) != 0 && (rc.Height() <= thin || rc.Width() <= thin)) {
    return Kind::Rule;
  }
  return dynamic_cast<const CLabelUI*>(&control) != nullptr ? Kind::Text : Kind::Background;
}

std::wstring Normalised(std::wstring name) {
  for (wchar_t& c : name) c = c == L'\\' ? L'/' : static_cast<wchar_t>(std::towlower(c));
  return name;
}

bool IsContent(const ImageOp& image, const HighContrastOptions& options) {
  for (const std::wstring& kept : options.contentImages) {
    for (const ImageSpec& candidate : image.candidates) {
      // One matching candidate is enough, whichever of them is finally drawn.
      if (Normalised(candidate.file) == Normalised(kept)) return true;
    }
  }
  return false;
}

// Tells the bar's background picture from its filled part by the first candidate's file name,
// compared exactly.
bool IsTrack(const CProgressUI& bar, const ImageOp& image) {
  return !image.candidates.empty() && bar.GetBkImage().IsSet() &&
         image.candidates.front().file == bar.GetBkImage().file;
}

uint32_t TextColour(const CControlUI& control, Kind kind, const SystemColours& c) {
  // Unavailable comes before the role, so a disabled link is grey and not link-coloured.
  if (!control.IsEnabled()) return c.grayText;
  switch (kind) {
    case Kind::Link:
      return c.hotLight;
    case Kind::Plate:
      return control.IsHot() || control.IsPushed() ? c.highlightText : c.buttonText;
    default:
      return c.windowText;
  }
}

// Copies the clip, rounded corners and owner of the old operation and swaps only what is drawn, so
// the replacement stays within the same bounds.
PaintOp With(const PaintOp& like, FillOp fill) {
  PaintOp op = like;
  op.op = std::move(fill);
  return op;
}

PaintOp With(const PaintOp& like, BorderOp border) {
  PaintOp op = like;
  op.op = std::move(border);
  return op;
}

BorderOp Outline(const Rect& rc, Size round, int width, uint32_t argb) {
  BorderOp border;
  border.rect = rc;
  border.width = width;
  border.argb = argb;
  border.round = round;
  return border;
}

}  // namespace

uint32_t HighContrastCueColour(bool onPlate, const SystemColours& colours) {
  return onPlate ? colours.buttonText : colours.windowText;
}

void ApplyHighContrast(PaintList& ops, const WindowModel& model, const SystemColours& c,
                       const HighContrastOptions& options) {
  const int line = std::max(1, ScaleValue(1, model.GetScale()));
  PaintList out;
  out.reserve(ops.size() + 8);
  // A plate or a box gets an outline after its last operation: in the scheme its face may be
  // the window's own colour.
  const CControlUI* outlined = nullptr;
  size_t lastOfOutlined = 0;
  auto flushOutline = [&]() {
    if (outlined == nullptr) return;
    // The outline borrows the clipping of the control's last operation. An index is kept because
    // the output vector may move its elements as it grows.
    const PaintOp like = out[lastOfOutlined];
    const uint32_t colour = !outlined->IsEnabled()                      ? c.grayText
                            : KindOf(*outlined, model) == Kind::Plate ? c.buttonText
                                                                        : c.windowText;
    out.push_back(With(like, Outline(outlined->GetPos(), like.roundClip, line, colour)));
    outlined = nullptr;
  };
  for (const PaintOp& op : ops) {
    // A change of owner means the outlined control is finished. Flushing before the new operation
    // is added keeps the outline beneath whatever is painted later.
    if (outlined != nullptr && op.control != outlined) flushOutline();
    // Operations without a control have no role to go by and pass through unchanged.
    if (op.control == nullptr) {
      out.push_back(op);
      continue;
    }
    const CControlUI& control = *op.control;
    const Kind kind = KindOf(control, model);
    if (const auto* fill = std::get_if<FillOp>(&op.op)) {
      FillOp f = *fill;
      switch (kind) {
        case Kind::Rule:
          f.argb = c.windowText;
          break;
        case Kind::Plate:
          f.argb = control.IsPushed() || control.IsHot() ? c.highlight : c.buttonFace;
          outlined = &control;
          break;
        default:
          f.argb = c.window;
          break;
      }
      out.push_back(With(op, f));
    } else if (const auto* image = std::get_if<ImageOp>(&op.op)) {
      if (kind == Kind::Bar) {
        const auto& bar = static_cast<const CProgressUI&>(control);
        if (IsTrack(bar, *image)) {
          // The track becomes a window-coloured fill with an outline, as the fill alone could
          // vanish against the window; the filled part is a plain highlight.
          out.push_back(With(op, FillOp{image->rect, c.window, {}}));
          out.push_back(With(op, Outline(image->rect, {}, line, c.windowText)));
        } else {
          out.push_back(With(op, FillOp{image->rect, c.highlight, {}}));
        }
      } else if (IsContent(*image, options) || !control.IsPassive()) {
        // The pictures that say something stay: a banner, a button's icon, a box's tick.
        out.push_back(op);
        // The box is outlined only once a picture of it has been kept, so a check-type control
        // that draws none gets no frame.
        if (kind == Kind::Check) outlined = &control;
      } else {
        continue;  // decoration is left out
      }
    } else if (const auto* text = std::get_if<TextOp>(&op.op)) {
      TextOp t = *text;
      // Text colours carry no alpha, so the scheme's top byte is cleared: 0xFFFFFF00 becomes
      // 0x00FFFF00.
      t.rgb = TextColour(control, kind, c) & 0x00FFFFFFu;
      PaintOp changed = op;
      changed.op = std::move(t);
      out.push_back(std::move(changed));
    } else if (const auto* border = std::get_if<BorderOp>(&op.op)) {
      BorderOp b = *border;
      b.argb = !control.IsEnabled() ? c.grayText
               : kind == Kind::Plate ? c.buttonText
                                     : c.windowText;
      out.push_back(With(op, b));
      if (outlined == &control) {
        // Cancelling the pending outline avoids a second frame over the recoloured border.
        outlined = nullptr;  // it has an outline of its own
        continue;
      }
    }
    // Runs after the operation is stored, so the index is valid from the moment a control is first
    // marked for outlining.
    if (outlined == &control) lastOfOutlined = out.size() - 1;
  }
  // The last control has no successor to trigger its outline.
  flushOutline();
  ops = std::move(out);
}

}  // namespace kit
