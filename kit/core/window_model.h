// The platform-free half of a window's paint manager: it builds the control tree from a layout
// member, holds the window's attributes and fonts, lays the tree out at the window's scale,
// answers hit tests and the caption test, turns mouse and key input into control states and
// notifications, and describes the painting. The Win32 half owns the native window and
// implements IWindowHost.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/controls/control_ui.h"
#include "kit/core/fonts.h"
#include "kit/core/geometry.h"
#include "kit/core/notify.h"
#include "kit/core/paint_ops.h"
#include "kit/core/values.h"

namespace kit {

class ResourceStore;
struct XmlElement;

// What changed about a control, for screen readers.
enum class AccessibleChange {
  State,       // a check box's selected state
  Value,       // a progress bar's value
  Text,        // a control's text (a label's name, an edit's value)
  Visibility,  // shown or hidden (a page selected or left)
};

// What the model asks of the native window.
class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  // Repaint this device-pixel rectangle of the client area.
  virtual void Invalidate(const Rect& rc) { (void)rc; }
  // A new layout is needed (NeedUpdate); the host relays out before its next paint.
  virtual void LayoutNeeded() {}
  // The keyboard focus moved between controls (either may be nullptr). An Edit gaining the
  // focus is the cue to show the system edit box.
  virtual void FocusChanged(CControlUI* oldFocus, CControlUI* newFocus) {
    (void)oldFocus;
    (void)newFocus;
  }
  // Capture the mouse while a control is pressed, release it afterwards.
  virtual void SetCapture(bool capture) { (void)capture; }
  // Something that screen readers announce changed.
  virtual void AccessibleChanged(CControlUI* control, AccessibleChange change) {
    (void)control;
    (void)change;
  }
  // A page of a TabLayout was selected (after the focus moved into it).
  virtual void PageShown(CControlUI* page) { (void)page; }
};

// The root `Window` element's attributes, as read; empty when the layout does not set them.
// Logical values unless noted.
struct WindowAttributes {
  std::optional<Size> size;  // device pixels: scaled once, at the scale in force when read
  std::optional<Rect> caption;
  std::optional<Size> roundCorner;
  std::optional<Size> minInfo;
  std::optional<Size> maxInfo;  // a component of 0: the monitor's work area
  bool showShadow = false;
  ImageSpec shadowImage;
  int shadowSize = 0;  // device pixels, -35..35
  std::optional<Rect> shadowCorner;  // image pixels, never scaled
};

enum class Key { Space, Enter, Tab, Escape };

// The buttons that keys press when the focus is on no button: Enter the window's main button,
// Escape its cancel button. By control name, in order of preference: the first one that is
// shown and enabled counts (a window of several pages names the main button of each).
struct KeyButtons {
  std::vector<std::wstring> enter;
  std::vector<std::wstring> escape;
};

class WindowModel {
 public:
  explicit WindowModel(IWindowHost* host = nullptr);
  ~WindowModel();
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  void SetHost(IWindowHost* host) { m_host = host; }

  // Reads the layout member and builds the window from it. False when the member cannot be read
  // or parsed, or yields no control; the model is then left empty.
  bool BuildFromLayout(const ResourceStore& store, std::wstring_view layoutName);
  // The same from a parsed document; includes are read from `store`.
  bool BuildFromDocument(const ResourceStore& store, const XmlElement& document);

  const WindowAttributes& GetWindowAttributes() const { return m_attributes; }
  CControlUI* GetRoot() const { return m_root.get(); }

  // --- scale (per cent) ---
  void SetScale(int scale);  // values below 1 are ignored; a change asks for a new layout
  int GetScale() const { return m_scale; }
  // Window attributes scaled at the current scale; zero when the layout does not set them.
  Rect GetCaption() const;
  Size GetRoundCorner() const;
  Size GetMinInfo() const;
  Size GetMaxInfo() const;

  // --- fonts ---
  // The window's font with this id, else a shared font with it, else the window's default
  // font; nullptr means the system's default GUI font.
  const FontSpec* ResolveFont(int id) const;
  const FontSpec* GetDefaultFont() const;
  uint32_t GetDefaultTextColor() const { return m_defaultTextColor; }  // 0x00RRGGBB

  // --- layout ---
  void Layout(int clientWidth, int clientHeight);
  // Lays out again at the last client size when something asked for it.
  void LayoutIfNeeded();
  bool IsLayoutNeeded() const { return m_layoutNeeded; }
  Size GetClientSize() const { return m_clientSize; }

  // --- lookup ---
  CControlUI* FindControl(std::wstring_view name) const;  // exact, case-sensitive
  CControlUI* FindControlAt(Point pt) const;              // topmost visible, clips respected
  // The caption rule: inside the scaled caption band and over passive controls only.
  bool IsCaption(Point pt, Size clientSize) const;

  // --- input (client device pixels) ---
  void OnMouseMove(Point pt);
  void OnMouseLeave();
  void OnLButtonDown(Point pt);
  void OnLButtonUp(Point pt);
  // Space or Enter on a focused button is its click, Space on a focused check box too; Enter
  // elsewhere (a check box included) presses the main button, Escape the cancel button; Tab
  // moves the focus.
  void OnKeyDown(Key key, bool shift = false);
  void SetKeyButtons(KeyButtons buttons) { m_keyButtons = std::move(buttons); }
  void SetFocus(CControlUI* control);  // nullptr clears the focus
  CControlUI* GetFocus() const { return m_focus; }

  // --- notifications ---
  void AddNotifier(INotifyUI* notifier);
  void RemoveNotifier(INotifyUI* notifier);
  // Sends synchronously to every notifier registered at the time of the call, in order.
  void SendNotify(CControlUI* sender, std::wstring_view type, uintptr_t wParam = 0,
                  intptr_t lParam = 0);

  // --- painting ---
  // Every operation of the visible tree that touches `clip`, parents before children, in
  // document order.
  PaintList CollectPaint(const Rect& clip) const;

  // --- called by controls ---
  void Invalidate(const Rect& rc);
  void NeedUpdate();
  void AccessibleChanged(CControlUI* control, AccessibleChange change);
  // A page was selected: the focus, if it was left behind on the hidden page, goes to the new
  // page's main button (KeyButtons::enter), else its first control that takes it, else
  // nowhere; and the host is told.
  void PageShown(CControlUI* page);
  // A control became hidden, disabled or is going away: drop the states that point into it.
  void ForgetControl(const CControlUI* control);
  // Expires when the model is destroyed: code that calls out to notifiers checks it before
  // touching the model again.
  std::weak_ptr<bool> AliveToken() const { return m_alive; }

  // Guards against runaway layouts: nesting of controls and includes, include expansions, and
  // controls per window. Deeper or further elements are not built.
  static constexpr int kMaxBuildDepth = 256;
  static constexpr int kMaxIncludeExpansions = 1024;
  static constexpr int kMaxControls = 65536;

 private:
  struct BuildState;
  void ReadResources(const XmlElement& document);
  void ApplyWindowAttributes(const XmlElement& root);
  // Builds the control elements among `element`'s children into `parent` (or, at the top of the
  // window's own file, into `topLevel`). `rootLevel`: the children of a document's root, where
  // resource elements live.
  void BuildChildren(BuildState& state, const XmlElement& element, bool rootLevel,
                     CContainerUI* parent, std::vector<std::unique_ptr<CControlUI>>* topLevel,
                     int depth);
  void BuildInclude(BuildState& state, const XmlElement& include, CContainerUI* parent,
                    std::vector<std::unique_ptr<CControlUI>>* topLevel, int depth);
  void Clear();
  void SetHot(CControlUI* control);
  // The first of `names` that is shown, enabled and clickable; nullptr when none is.
  CControlUI* FirstPressable(const std::vector<std::wstring>& names) const;

  IWindowHost* m_host = nullptr;
  int m_scale = 100;
  WindowAttributes m_attributes;
  std::map<int, FontSpec> m_fonts;
  std::optional<FontSpec> m_defaultFont;
  uint32_t m_defaultTextColor = 0x000000;
  std::unique_ptr<CControlUI> m_root;
  Size m_clientSize;
  bool m_layoutNeeded = false;

  CControlUI* m_hot = nullptr;
  CControlUI* m_pressed = nullptr;
  CControlUI* m_focus = nullptr;
  std::vector<INotifyUI*> m_notifiers;
  KeyButtons m_keyButtons;
  bool m_clearing = false;
  // Shared with input handlers so they notice when a notifier destroyed the model.
  std::shared_ptr<bool> m_alive;
};

}  // namespace kit
