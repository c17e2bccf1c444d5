// CControlUI: the base of every control. It holds the attributes common to all controls, the
// control's states and rectangle, and paints fill, bkimage, foreimage and border.
// Attributes are handed down the class chain: each class's SetAttribute handles the names it
// knows and passes the rest to its base; names nobody knows end here and change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/core/geometry.h"
#include "kit/core/layout.h"
#include "kit/core/paint_ops.h"
#include "kit/core/values.h"

namespace kit {

class CContainerUI;
class WindowModel;

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The class name that an element maps to ("C" + element + "UI"), e.g. "CControlUI".
  virtual const char* GetClass() const;

  // True when some class of the chain knows the name (compared without ASCII case).
  virtual bool SetAttribute(std::string_view name, std::string_view value);

  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetText() const { return m_text; }
  virtual void SetText(std::wstring text);
  // The layout's `tooltip`: also the name screen readers speak for a control without text.
  const std::wstring& GetToolTip() const { return m_toolTip; }

  // --- tree ---
  CContainerUI* GetParent() const { return m_parent; }
  WindowModel* GetManager() const { return m_manager; }
  // Attaches this control (and, for containers, its children) to a window and a parent.
  virtual void SetManager(WindowModel* manager, CContainerUI* parent);
  // Depth-first search of this subtree by exact name.
  virtual CControlUI* FindControl(std::wstring_view name);
  // The topmost visible control of this subtree containing pt, clipped by `clip` (what lies
  // outside an ancestor is not hit). nullptr when none.
  virtual CControlUI* FindControlAt(Point pt, const Rect& clip);

  // --- geometry ---
  // The device-pixel rectangle given by the last layout.
  const Rect& GetPos() const { return m_rcItem; }
  // Takes the rectangle; containers lay out their children in it.
  virtual void SetPos(const Rect& rc);
  bool IsFloat() const { return m_float; }
  const FloatPlacement& GetFloatPlacement() const { return m_placement; }
  int GetFixedWidth() const { return m_placement.width; }    // logical, 0 = none
  int GetFixedHeight() const { return m_placement.height; }  // logical, 0 = none
  void SetFixedWidth(int width);   // negative ignored
  void SetFixedHeight(int height); // negative ignored

  // --- states ---
  // Visible itself and all its ancestors (a control on a hidden page is not visible).
  bool IsVisible() const;
  bool IsOwnVisible() const { return m_visible; }
  virtual void SetVisible(bool visible);
  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool IsHot() const { return m_hot; }
  bool IsPushed() const { return m_pushed; }
  bool IsFocused() const { return m_focused; }
  // Driven by the window model's input handling.
  void SetHot(bool hot);
  void SetPushed(bool pushed);
  void SetFocused(bool focused);

  // --- kinds ---
  // Passive controls let the window's caption band through (Control, Label, containers).
  virtual bool IsPassive() const { return true; }
  // Takes the keyboard focus when clicked or reached by Tab.
  virtual bool IsFocusable() const { return false; }
  // A press and release over it, or Space/Enter while focused, is a click.
  virtual bool IsClickable() const { return false; }
  // What a click does (buttons notify, check boxes toggle).
  virtual void Activate() {}

  // --- painting ---
  // Appends this control's operations (fill, bkimage, state image, foreimage, text, border)
  // and then its children's, clipped to `clip`.
  virtual void CollectPaint(const Rect& clip, PaintList& out) const;

  uint32_t GetBkColor() const { return m_bkColor; }
  void SetBkColor(uint32_t argb);
  const ImageSpec& GetBkImage() const { return m_bkImage; }
  const ImageSpec& GetForeImage() const { return m_foreImage; }

  // Asks the window to repaint this control's rectangle.
  void Invalidate();
  // Asks the window for a new layout (and a repaint).
  void NeedUpdate();

 protected:
  // The window's scale in per cent; 100 for a control outside a window.
  int Scale() const;
  // Everything one control paints shares its clip and borderround clip.
  struct PaintTarget {
    PaintList& out;
    Rect clip;
    Rect rc;
    Size round;  // scaled borderround
    const CControlUI* control;
    void Add(FillOp op) const;
    void Add(ImageOp op) const;
    void Add(TextOp op) const;
    void Add(BorderOp op) const;
  };
  void CollectOwnPaint(const Rect& clip, PaintList& out) const;
  // The fill of the current state (buttons choose by state).
  virtual uint32_t CurrentFillColor() const { return m_bkColor; }
  virtual void PaintStatusImage(const PaintTarget&) const {}
  virtual void PaintForeImage(const PaintTarget& target) const;
  virtual void PaintText(const PaintTarget&) const {}
  void PaintBorder(const PaintTarget& target) const;
  // An image op for `imageSpec` over `rc` (its dest rectangle applied), or none when unset.
  static void AddImage(const PaintTarget& target, const Rect& rc,
                       std::vector<const ImageSpec*> preference);

 private:
  std::wstring m_name;
  std::wstring m_text;
  std::wstring m_toolTip;

  CContainerUI* m_parent = nullptr;
  WindowModel* m_manager = nullptr;

  Rect m_rcItem;
  bool m_float = false;
  FloatPlacement m_placement;

  bool m_visible = true;
  bool m_enabled = true;
  bool m_hot = false;
  bool m_pushed = false;
  bool m_focused = false;

  uint32_t m_bkColor = 0;
  ImageSpec m_bkImage;
  ImageSpec m_foreImage;
  Rect m_borderSize;
  bool m_borderPerSide = false;
  uint32_t m_borderColor = 0;
  uint32_t m_focusBorderColor = 0;
  Size m_borderRound;
};

}  // namespace kit
