/*
 * Exercises the controls directly, without a window or a layout file. A typical test sets
 * attributes as a layout would, gives the control a position, switches its states and collects a
 * list of paint operations; the checks read that list rather than pixels. The position has to be
 * set before painting, since the operations carry rectangles derived from it. The closing tests
 * add children to containers and check selection and visibility.
 */
#include <gtest/gtest.h>

#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/check_box_ui.h"
#include "kit/core/controls/control_factory.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/controls/vertical_layout_ui.h"
#include "paint_inspect.h"

namespace kit {
namespace {

using kit_test::Candidates;
using kit_test::KindsOf;
using kit_test::OpsOfKind;

// Sets the attributes in the order given, which matters when two of them touch the same field, as
// pos and width do. The result of SetAttribute is dropped, so a name the control does not know
// passes without a failure; the pushtextcolor cases rely on that.
void Apply(CControlUI& control, std::vector<std::pair<std::string, std::string>> attributes) {
  for (const auto& [name, value] : attributes) control.SetAttribute(name, value);
}

// The rectangle reaches 10000 each way, far past the positions used in these tests, so it does not
// limit what is collected.
PaintList Paint(const CControlUI& control) {
  PaintList ops;
  control.CollectPaint(Rect{-10000, -10000, 10000, 10000}, ops);
  return ops;
}

// The text operation a control paints with some text at 10,10 100x30 (at 100 %).
TextOp PaintedText(CLabelUI& control) {
  control.SetText(L"x");
  control.SetPos(Rect{10, 10, 110, 40});
  const PaintList ops = Paint(control);
  const auto texts = OpsOfKind<TextOp>(ops, &control);
  // Returns a copy, as ops ends with the function. Without a text operation the result is a
  // default TextOp, so the caller's comparison decides and no empty vector is accessed.
  return texts.empty() ? TextOp{} : *texts.front();
}

// The element name is not the class name: Button creates a CButtonUI, while asking for CButtonUI
// creates nothing.
TEST(ControlFactoryTest, ClassesByElementNameWithoutCase) {
  const struct {
    const char* element;
    const char* className;
  } cases[] = {
      {"VerticalLayout", "CVerticalLayoutUI"}, {"verticallayout", "CVerticalLayoutUI"},
      {"TabLayout", "CTabLayoutUI"},           {"Container", "CContainerUI"},
      {"Control", "CControlUI"},               {"Label", "CLabelUI"},
      {"BUTTON", "CButtonUI"},                 {"Option", "COptionUI"},
      {"CheckBox", "CCheckBoxUI"},             {"Edit", "CEditUI"},
      {"Progress", "CProgressUI"},
  };
  for (const auto& c : cases) {
    auto control = CreateControl(c.element);
    ASSERT_TRUE(control) << c.element;
    EXPECT_STREQ(control->GetClass(), c.className);
  }
  for (const char* unknown : {"Include", "Font", "Window", "Slider", "", "CButtonUI"}) {
    EXPECT_FALSE(CreateControl(unknown)) << unknown;
  }
}

// pos gives left, top, right and bottom, and on its own it also sets the size: |12 - 572| is 560
// and |12 - 16| is 4. The same control goes through all the steps up to the negative one, so an
// explicit width replaces the derived one and a refused width leaves the 12 before it.
TEST(ControlAttributesTest, PosWidthHeightRules) {
  CControlUI c;
  Apply(c, {{"pos", "572,16,12,12"}});
  EXPECT_EQ(c.GetFloatPlacement().pos, (Point{572, 16}));
  EXPECT_EQ(c.GetFixedWidth(), 560) << "pos alone: |r - l|";
  EXPECT_EQ(c.GetFixedHeight(), 4);
  Apply(c, {{"width", "12"}, {"height", "12"}});
  EXPECT_EQ(c.GetFixedWidth(), 12);
  EXPECT_EQ(c.GetFixedHeight(), 12);
  Apply(c, {{"width", "-5"}, {"height", "-1"}});
  EXPECT_EQ(c.GetFixedWidth(), 12) << "negative ignored";
  EXPECT_EQ(c.GetFixedHeight(), 12);

  CControlUI negative;
  // The size is still the distance between the edges: |-5 + 20| is 15 and |-10 + 30| is 20. Only
  // the point moves to the other corner.
  Apply(negative, {{"pos", "-20,-30,-5,-10"}});
  EXPECT_EQ(negative.GetFloatPlacement().pos, (Point{-5, -10})) << "r and b when l and t < 0";
  EXPECT_EQ(negative.GetFixedWidth(), 15);
  EXPECT_EQ(negative.GetFixedHeight(), 20);
}

// The word true, in either case, turns floating on, while 1 and an empty value leave it off. Four
// numbers turn it on as well and are kept as anchors.
TEST(ControlAttributesTest, FloatValues) {
  const struct {
    const char* value;
    bool floating;
    bool anchors;
  } cases[] = {{"true", true, false},  {"TRUE", true, false}, {"false", false, false},
               {"1", false, false},     {"", false, false},    {"0.5,0,0.5,0", true, true}};
  for (const auto& c : cases) {
    CControlUI control;
    Apply(control, {{"float", c.value}});
    EXPECT_EQ(control.IsFloat(), c.floating) << c.value;
    EXPECT_EQ(control.GetFloatPlacement().hasAnchors, c.anchors) << c.value;
  }
}

TEST(ControlAttributesTest, TextLineBreakAndUnknownNames) {
  CButtonUI b;
  // The C++ escape leaves one backslash, so the value holds a brace, a backslash, an n and a
  // brace. Each such group becomes one line feed, also at the end of the text.
  EXPECT_TRUE(b.SetAttribute("TEXT", "a{\\n}b{\\n}"));
  EXPECT_EQ(b.GetText(), L"a\nb\n");
  EXPECT_TRUE(b.SetAttribute("Name", "btnAction"));
  EXPECT_EQ(b.GetName(), L"btnAction");
  // Neither name is known to any class: they change nothing the button paints.
  b.SetPos(Rect{0, 0, 80, 30});
  // Taken before the unknown names are tried, as the yardstick; the comparison covers the kinds of
  // operation and their order.
  const PaintList before = Paint(b);
  EXPECT_FALSE(b.SetAttribute("pushtextcolor", "0xFF1487FF"));
  EXPECT_FALSE(b.SetAttribute("bordervisible", "true"));
  EXPECT_EQ(KindsOf(Paint(b), &b), KindsOf(before, &b));
  // A class does not know its derived classes' names.
  CLabelUI label;
  EXPECT_FALSE(label.SetAttribute("hotimage", "x.png"));
  CControlUI plain;
  EXPECT_FALSE(plain.SetAttribute("textcolor", "#333333"));
}

// PaintedText puts each control at {10, 10, 110, 40}, and the rectangles expected here follow from
// that: 10 + 4, 10 + 3, 110 - 4 and 40 - 3 for the edit. GetTextRect is read afterwards and
// depends on the position left by that call.
TEST(ControlAttributesTest, Defaults) {
  CLabelUI label;
  EXPECT_EQ(PaintedText(label).align, HAlign::Left);
  EXPECT_FALSE(PaintedText(label).endEllipsis);
  EXPECT_EQ(label.GetFont(), -1);
  CButtonUI button;
  EXPECT_EQ(PaintedText(button).align, HAlign::Center);
  CCheckBoxUI box;
  EXPECT_EQ(PaintedText(box).align, HAlign::Center);
  EXPECT_FALSE(box.IsSelected());
  CEditUI edit;
  EXPECT_EQ(PaintedText(edit).align, HAlign::Left);
  EXPECT_EQ(edit.GetBkColor(), 0xFFFFFFFFu);
  EXPECT_EQ(PaintedText(edit).rect, (Rect{14, 13, 106, 37})) << "padding 4,3,4,3";
  EXPECT_EQ(edit.GetTextRect(), (Rect{14, 13, 106, 37}));
  EXPECT_EQ(edit.GetMaxChar(), 255);
  EXPECT_EQ(edit.GetNativeBkColor(), 0xFFFFFFFFu);
  // Longer text is cut to the limit, not refused: of 300 characters 255 stay.
  edit.SetText(std::wstring(300, L'x'));
  EXPECT_EQ(edit.GetText().size(), 255u);
  CProgressUI progress;
  EXPECT_EQ(progress.GetFixedHeight(), 12);
  EXPECT_EQ(progress.GetMinValue(), 0);
  EXPECT_EQ(progress.GetMaxValue(), 100);
  EXPECT_EQ(progress.GetValue(), 0);
}

// The list is in painting order, so a later operation covers an earlier one: the border lies over
// the text, and the state image between the background and the foreground image.
TEST(PaintTest, OrderFillBkimageStateForeTextBorder) {
  CButtonUI b;
  Apply(b, {{"bkcolor", "0xFF1C91FF"}, {"bkimage", "bk.png"}, {"normalimage", "n.png"},
            {"foreimage", "f.png"}, {"text", "x"}, {"bordersize", "1"},
            {"bordercolor", "#FFD8D8D8"}, {"borderround", "2,2"}});
  b.SetPos(Rect{10, 10, 90, 40});
  const PaintList ops = Paint(b);
  EXPECT_EQ(KindsOf(ops, &b), "fill,image,image,image,text,border");
  auto images = OpsOfKind<ImageOp>(ops, &b);
  EXPECT_EQ(Candidates(*images[0]), L"bk.png");
  EXPECT_EQ(Candidates(*images[1]), L"n.png");
  EXPECT_EQ(Candidates(*images[2]), L"f.png");
  for (const auto& op : ops) {
    EXPECT_EQ(op.roundClip, (Size{2, 2}));
    EXPECT_EQ(op.controlRect, (Rect{10, 10, 90, 40}));
  }
  EXPECT_EQ(OpsOfKind<BorderOp>(ops, &b)[0]->width, 1);
}

// Alpha decides whether the background is filled at all, but text ignores it: 0x00FF0000 has alpha
// 0 and still paints in 0xFF0000. Six digits leave alpha at 0 in the same way, which is why
// #333333 gives text and no fill.
TEST(PaintTest, FillAlphaAndTextColourRules) {
  const struct {
    const char* bkcolor;
    const char* textcolor;
    bool filled;
    uint32_t rgb;
  } cases[] = {
      {"#333333", "#333333", false, 0x333333},      // six digits: no fill, opaque text
      {"#FF333333", "#FF333333", true, 0x333333},
      {"0xFFFFFFFF", "#ffffff", true, 0xFFFFFF},
      {"", "#000000", false, 0x000000},            // 0: the window default, black
      {"0x80FF0000", "0x00FF0000", true, 0xFF0000},
  };
  for (const auto& c : cases) {
    CLabelUI label;
    Apply(label, {{"bkcolor", c.bkcolor}, {"textcolor", c.textcolor}, {"text", "t"}});
    label.SetPos(Rect{0, 0, 50, 20});
    const PaintList ops = Paint(label);
    EXPECT_EQ(OpsOfKind<FillOp>(ops, &label).size(), c.filled ? 1u : 0u) << c.bkcolor;
    ASSERT_EQ(OpsOfKind<TextOp>(ops, &label).size(), 1u);
    EXPECT_EQ(OpsOfKind<TextOp>(ops, &label)[0]->rgb, c.rgb) << c.textcolor;
  }
}

// A padding of 8 at the sides turns 92 and 472 into 100 and 464. Top and bottom stay at 426 and
// 456, because the given 0 replaces the edit's default of 3.
TEST(PaintTest, TextRectAlignmentAndPadding) {
  CEditUI edit;
  Apply(edit, {{"textpadding", "8,0,8,0"}, {"endellipsis", "true"}, {"font", "4"},
               {"text", "C:\\Program Files\\"}});
  edit.SetPos(Rect{92, 426, 472, 456});
  const PaintList ops = Paint(edit);
  auto texts = OpsOfKind<TextOp>(ops, &edit);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->rect, (Rect{100, 426, 464, 456}));
  EXPECT_TRUE(texts[0]->endEllipsis);
  EXPECT_TRUE(texts[0]->singleLine);
  EXPECT_TRUE(texts[0]->verticalCenter);
  EXPECT_EQ(texts[0]->fontId, 4);
  EXPECT_EQ(texts[0]->align, HAlign::Left);
  // While focused the system edit box shows the text instead.
  edit.SetFocused(true);
  EXPECT_TRUE(OpsOfKind<TextOp>(Paint(edit), &edit).empty());
}

// Shared by the button and check box tests. images joins the candidates with a bar, the state's
// own image ahead of normalimage. fill and rgb are 0 in the check box rows, which do not read
// them.
struct StateCase {
  const char* state;
  bool enabled, hot, pushed, focused, selected;
  const wchar_t* images;  // candidates of the state-image op
  uint32_t fill;
  uint32_t rgb;
};

// Does not apply c.selected: the check box test passes it as an attribute before calling this.
void SetStates(CButtonUI& b, const StateCase& c) {
  b.SetEnabled(c.enabled);
  b.SetHot(c.hot);
  b.SetPushed(c.pushed);
  b.SetFocused(c.focused);
}

// Focus changes nothing here, and disabled swaps the image but keeps bkcolor and textcolor.
// pushtextcolor is refused, so the pressed text takes hottextcolor, 0x999999, and not 0x333333.
TEST(ButtonStateTest, ImagesFillsAndTextColours) {
  // btnCancel of the warning dialog plus images: pushtextcolor is not the kit's name.
  const StateCase cases[] = {
      {"normal", true, false, false, false, false, L"n.png", 0xFF1C91FF, 0x666666},
      {"hot", true, true, false, false, false, L"h.png|n.png", 0xFF4AB0FF, 0x999999},
      {"pushed", true, true, true, false, false, L"p.png|n.png", 0xFF1487FF, 0x999999},
      {"focused", true, false, false, true, false, L"n.png", 0xFF1C91FF, 0x666666},
      {"disabled", false, false, false, false, false, L"d.png|n.png", 0xFF1C91FF, 0x666666},
  };
  for (const auto& c : cases) {
    CButtonUI b;
    Apply(b, {{"normalimage", "n.png"}, {"hotimage", "h.png"}, {"pushedimage", "p.png"},
              {"disabledimage", "d.png"}, {"bkcolor", "0xFF1C91FF"}, {"hotbkcolor", "0xFF4AB0FF"},
              {"pushedbkcolor", "0xFF1487FF"}, {"textcolor", "#ff666666"},
              {"hottextcolor", "#ff999999"}, {"pushtextcolor", "#ff333333"}, {"text", "x"}});
    b.SetPos(Rect{0, 0, 80, 30});
    SetStates(b, c);
    const PaintList ops = Paint(b);
    EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(ops, &b).at(0)), c.images) << c.state;
    EXPECT_EQ(OpsOfKind<FillOp>(ops, &b).at(0)->argb, c.fill) << c.state;
    EXPECT_EQ(OpsOfKind<TextOp>(ops, &b).at(0)->rgb, c.rgb) << c.state;
  }
}

// The image and fill of a pressed button pass over the hot values and go straight to the normal
// ones. Text differs: it takes pushedtextcolor, else hottextcolor, else textcolor.
TEST(ButtonStateTest, NoFallBackBetweenStates) {
  CButtonUI b;
  Apply(b, {{"normalimage", "n.png"}, {"hotimage", "h.png"}, {"bkcolor", "0xFF000001"},
            {"hotbkcolor", "0xFF000002"}, {"textcolor", "#FF000003"}});
  b.SetPos(Rect{0, 0, 10, 10});
  // Hot stays on while pushed, so the hot image and fill are at hand and could be picked by
  // mistake.
  b.SetHot(true);
  b.SetPushed(true);
  const PaintList ops = Paint(b);
  // Pushed without pushedimage: normalimage, not hotimage; pushed without pushedbkcolor: bkcolor.
  EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(ops, &b).at(0)), L"n.png");
  EXPECT_EQ(OpsOfKind<FillOp>(ops, &b).at(0)->argb, 0xFF000001u);
  // The kit's own pushed text colour is honoured.
  CButtonUI known;
  Apply(known, {{"textcolor", "#FF000003"}, {"hottextcolor", "#FF000004"},
                {"pushedtextcolor", "#FF000005"}, {"text", "x"}});
  known.SetPos(Rect{0, 0, 10, 10});
  known.SetHot(true);
  known.SetPushed(true);
  EXPECT_EQ(OpsOfKind<TextOp>(Paint(known), &known).at(0)->rgb, 0x000005u);
  // pushtextcolor without hottextcolor: the text keeps textcolor while pressed.
  CButtonUI link;
  Apply(link, {{"textcolor", "#333333"}, {"pushtextcolor", "0xFF1487FF"}, {"text", "x"}});
  link.SetPos(Rect{0, 0, 10, 10});
  link.SetHot(true);
  link.SetPushed(true);
  EXPECT_EQ(OpsOfKind<TextOp>(Paint(link), &link).at(0)->rgb, 0x333333u);
}

// The selected image wins over the hot and pushed ones, with normalimage behind it. The doubled
// nor.png in the disabled row is disabledimage followed by normalimage, which name the same file;
// equal candidates are not merged.
TEST(CheckBoxStateTest, SelectedImageOverridesEveryState) {
  const StateCase cases[] = {
      {"normal", true, false, false, false, false, L"nor.png", 0, 0},
      {"hot", true, true, false, false, false, L"hov.png|nor.png", 0, 0},
      {"pushed", true, true, true, false, false, L"hov.png|nor.png", 0, 0},
      {"disabled", false, false, false, false, false, L"nor.png|nor.png", 0, 0},
      {"selected", true, false, false, false, true, L"sel.png|nor.png", 0, 0},
      {"selected hot", true, true, false, false, true, L"sel.png|nor.png", 0, 0},
      {"selected pushed", true, true, true, false, true, L"sel.png|nor.png", 0, 0},
  };
  for (const auto& c : cases) {
    CCheckBoxUI box;
    Apply(box, {{"normalimage", "nor.png"}, {"disabledimage", "nor.png"},
                {"pushedimage", "hov.png"}, {"hotimage", "hov.png"}, {"selectedimage", "sel.png"},
                {"selected", c.selected ? "true" : "false"}});
    box.SetPos(Rect{0, 0, 16, 16});
    SetStates(box, c);
    const PaintList ops = Paint(box);
    EXPECT_EQ(KindsOf(ops, &box), "image") << c.state;
    EXPECT_EQ(Candidates(*OpsOfKind<ImageOp>(ops, &box).at(0)), c.images) << c.state;
  }
}

// A border needs both a width and a colour: either alone paints nothing. Four numbers are kept per
// side as left, top, right and bottom, so 0,1,0,2 means 1 above and 2 below.
TEST(BorderTest, FocusColourAndWidth) {
  CEditUI edit;
  Apply(edit, {{"bordersize", "1"}, {"bordercolor", "0xFFD8D8D8"},
               {"focusbordercolor", "0xFF2B9BFF"}});
  edit.SetPos(Rect{0, 0, 380, 30});
  EXPECT_EQ(OpsOfKind<BorderOp>(Paint(edit), &edit).at(0)->argb, 0xFFD8D8D8u);
  edit.SetFocused(true);
  EXPECT_EQ(OpsOfKind<BorderOp>(Paint(edit), &edit).at(0)->argb, 0xFF2B9BFFu);

  CControlUI noColour;
  Apply(noColour, {{"bordersize", "2"}});
  noColour.SetPos(Rect{0, 0, 10, 10});
  EXPECT_EQ(KindsOf(Paint(noColour), &noColour), "");
  CControlUI noWidth;
  Apply(noWidth, {{"bordercolor", "#FF000000"}});
  noWidth.SetPos(Rect{0, 0, 10, 10});
  EXPECT_EQ(KindsOf(Paint(noWidth), &noWidth), "");
  CControlUI sides;
  Apply(sides, {{"bordersize", "0,1,0,2"}, {"bordercolor", "#FF000000"}});
  sides.SetPos(Rect{0, 0, 10, 10});
  const PaintList sideOps = Paint(sides);
  auto border = OpsOfKind<BorderOp>(sideOps, &sides);
  ASSERT_EQ(border.size(), 1u);
  EXPECT_TRUE(border[0]->perSide);
  EXPECT_EQ(border[0]->sides, (Rect{0, 1, 0, 2}));
}

// The fill's width is the value's share of the bar: 50 of 100 on 520 pixels is 260. Values out of
// range are refused, not clamped, so after 150 the bar still holds 50.
TEST(ProgressTest, ValuesAndFill) {
  CProgressUI bar;
  Apply(bar, {{"bkimage", "track.png"}, {"foreimage", "fill.png"}, {"min", "0"}, {"max", "100"},
              {"value", "0"}, {"text", "ignored"}});
  bar.SetPos(Rect{40, 342, 560, 350});
  EXPECT_EQ(KindsOf(Paint(bar), &bar), "image") << "no fill part at 0, no text";
  // The steps run on one bar in this order, and a refused value expects what the step before it
  // left. A filledWidth of -1 means that no fill image is painted.
  const struct {
    int set;
    bool taken;
    int value;
    int filledWidth;
  } steps[] = {{50, true, 50, 260}, {150, false, 50, 260}, {-1, false, 50, 260},
               {100, true, 100, 520}, {0, true, 0, -1}, {101, false, 0, -1}};
  for (const auto& s : steps) {
    EXPECT_EQ(bar.SetValue(s.set), s.taken) << s.set;
    EXPECT_EQ(bar.GetValue(), s.value);
    const PaintList ops = Paint(bar);
    auto images = OpsOfKind<ImageOp>(ops, &bar);
    if (s.filledWidth < 0) {
      EXPECT_EQ(images.size(), 1u);
    } else {
      ASSERT_EQ(images.size(), 2u);
      EXPECT_EQ(Candidates(*images[1]), L"fill.png");
      EXPECT_EQ(images[1]->rect, (Rect{40, 342, 40 + s.filledWidth, 350}));
    }
  }
  // No min or max is given, so 150 is measured against the default range of 0 to 100.
  CProgressUI attributeOrder;
  Apply(attributeOrder, {{"value", "150"}});
  EXPECT_EQ(attributeOrder.GetValue(), 0) << "value attribute out of range is ignored too";
}

// The segment starts outside the left end and leaves past the right one, so in a sweep of 2000 ms
// it travels 520 + 130 = 650 pixels. At 500 ms its left edge is at 40 - 130 + 162, which is 72,
// and its right edge at 202. The phase wraps, for negative values too: 2500 and -1500 both act as
// 500.
TEST(ProgressTest, IndeterminateSweepsASegmentAndKeepsTheValue) {
  const Rect bar{40, 342, 560, 350};  // 520 wide: a 130 wide segment
  const struct {
    int phaseMs;
    Rect segment;
  } sweep[] = {
      {0, Rect{}},                       // just outside the left end
      {100, Rect{40, 342, 72, 350}},     // entering: cut to the bar
      {500, Rect{72, 342, 202, 350}},
      {1000, Rect{235, 342, 365, 350}},  // the middle
      {1800, Rect{495, 342, 560, 350}},  // leaving
      {1999, Rect{}},
      {2500, Rect{72, 342, 202, 350}},   // the next sweep
      {-1500, Rect{72, 342, 202, 350}},
  };
  for (const auto& s : sweep) {
    const Rect got = CProgressUI::MarqueeRect(bar, s.phaseMs);
    // Close to the end of a sweep a sliver may remain: at 1999 ms the segment starts at about 559
    // of 560. A width below 2 therefore passes as empty.
    if (s.segment.IsEmpty()) {
      EXPECT_TRUE(got.IsEmpty() || got.Width() < 2) << s.phaseMs;
    } else {
      EXPECT_EQ(got, s.segment) << s.phaseMs;
    }
  }

  CProgressUI progress;
  Apply(progress, {{"bkimage", "track.png"}, {"foreimage", "fill.png"}, {"value", "30"}});
  progress.SetPos(bar);
  progress.SetIndeterminate(true);
  progress.AdvanceMarquee(1000);
  PaintList ops = Paint(progress);
  auto images = OpsOfKind<ImageOp>(ops, &progress);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(Candidates(*images[1]), L"fill.png");
  EXPECT_EQ(images[1]->rect, (Rect{235, 342, 365, 350}));
  // Advances add up: 1000 + 3000 is 4000, two whole sweeps, which leaves the segment outside the
  // bar and just the track painted.
  progress.AdvanceMarquee(3000);  // a period and a half on: past the right end
  EXPECT_EQ(OpsOfKind<ImageOp>(Paint(progress), &progress).size(), 1u);
  EXPECT_EQ(progress.GetValue(), 30);
  progress.SetIndeterminate(false);
  ops = Paint(progress);
  images = OpsOfKind<ImageOp>(ops, &progress);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1]->rect, (Rect{40, 342, 40 + 156, 350})) << "the value again";
}

// The error colour replaces the fill image and takes over its extent: 50 gives 260 pixels, from 40
// to 300. At 0 or while indeterminate there is no such extent to take over, and it covers the
// whole bar.
TEST(ProgressTest, ErrorLookFillsWhatWasFilledOrTheWholeBar) {
  CProgressUI progress;
  Apply(progress, {{"bkimage", "track.png"}, {"foreimage", "fill.png"}, {"value", "50"},
                   {"errorcolor", "#FFC00000"}});
  progress.SetPos(Rect{40, 342, 560, 350});
  progress.SetError(true);
  PaintList ops = Paint(progress);
  EXPECT_EQ(KindsOf(ops, &progress), "image,fill") << "the track, then the error fill";
  auto fills = OpsOfKind<FillOp>(ops, &progress);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect, (Rect{40, 342, 300, 350}));
  EXPECT_EQ(fills[0]->argb, 0xFFC00000u);
  // Nothing filled (or no value at all): the whole bar.
  progress.SetValue(0);
  ops = Paint(progress);
  fills = OpsOfKind<FillOp>(ops, &progress);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect, (Rect{40, 342, 560, 350}));
  // Back to 50 first, so that the full width comes from the indeterminate state and not from a
  // value of 0.
  progress.SetValue(50);
  progress.SetIndeterminate(true);
  ops = Paint(progress);
  fills = OpsOfKind<FillOp>(ops, &progress);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect, (Rect{40, 342, 560, 350}));
  progress.SetIndeterminate(false);
  progress.SetError(false);
  EXPECT_EQ(KindsOf(Paint(progress), &progress), "image,image") << "the normal look again";
}

// Add takes ownership and returns a plain pointer, usable while tab keeps the child. One page is
// visible at a time, and a refused index, 3 or -1, leaves the selection at 2.
TEST(TabLayoutTest, FirstVisibleShownAndSelectItem) {
  CTabLayoutUI tab;
  auto* first = tab.Add(std::make_unique<CVerticalLayoutUI>());
  auto* second = tab.Add(std::make_unique<CVerticalLayoutUI>());
  auto* third = tab.Add(std::make_unique<CVerticalLayoutUI>());
  EXPECT_EQ(tab.GetCurSel(), 0);
  EXPECT_EQ(tab.GetCount(), 3);
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(third->IsVisible());
  EXPECT_TRUE(tab.SelectItem(2));
  EXPECT_EQ(tab.GetCurSel(), 2);
  EXPECT_FALSE(first->IsVisible());
  EXPECT_TRUE(third->IsVisible());
  EXPECT_FALSE(tab.SelectItem(3));
  EXPECT_FALSE(tab.SelectItem(-1));
  EXPECT_EQ(tab.GetCurSel(), 2);

  CTabLayoutUI hiddenFirst;
  auto hidden = std::make_unique<CControlUI>();
  // Hidden before it is added, because a child that is visible when added would become the
  // selected one.
  hidden->SetVisible(false);
  hiddenFirst.Add(std::move(hidden));
  hiddenFirst.Add(std::make_unique<CControlUI>());
  EXPECT_EQ(hiddenFirst.GetCurSel(), 1) << "the first child added visible";
}

// IsVisible takes the parent into account, while IsOwnVisible reads the control's own flag. Hiding
// root therefore hides the child without touching that flag.
TEST(ContainerTest, ChildrenOfHiddenParentAreNotVisibleAndNotPainted) {
  CVerticalLayoutUI root;
  auto* child = root.Add(std::make_unique<CLabelUI>());
  child->SetAttribute("bkcolor", "0xFF000000");
  // Placing the root also places its children: a single child without a size of its own gets the
  // whole rectangle.
  root.SetPos(Rect{0, 0, 100, 100});
  EXPECT_EQ(child->GetPos(), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(KindsOf(Paint(root), child), "fill");
  root.SetVisible(false);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_TRUE(child->IsOwnVisible());
}

}  // namespace
}  // namespace kit
