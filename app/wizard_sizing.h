// The wizard's sizing rules: which DPI step the skin is drawn at and how large the window is at a
// given kit scale. Plain arithmetic, shared by the window code and its tests.
#pragma once

namespace ph {

// The window's logical size (the layout's coordinates before the kit's scale).
inline constexpr int kWizardLogicalWidth = 600;
inline constexpr int kWizardFoldedHeight = 400;
inline constexpr int kWizardUnfoldedHeight = 560;

// The skin carries its images for 96, 144 and 192 DPI only, so any reported DPI is drawn at the
// nearest of them; halfway (120, 168) takes the larger step.
int SnapDpiToStep(int dpi);

// The step the wizard is drawn at on a work area of `workWidth` x `workHeight` device pixels:
// the snapped step of `dpi`, unless the unfolded window (600 x 560 at the step's scale) does not
// fit the work area there; then the largest smaller step at which it fits, or the smallest step
// when none does. A window that cannot be seen whole would hide its last options.
int FittingDpiStep(int dpi, int workWidth, int workHeight);

// The kit's scale in per cent for a DPI step (96 DPI is 100 per cent).
unsigned ScaleForDpiStep(int step);

// A window rectangle in screen pixels.
struct ScreenRect {
  int left, top, right, bottom;
};

// Where a dragged wizard goes so that its close icon (12 x 12 at 16 from the top and 16 from the
// right edge, at the kit's scale) stays inside the work area: the window is moved back just
// enough, never resized; the rest of it may leave the screen.
ScreenRect KeepCloseIconOnScreen(ScreenRect window, unsigned scalePercent, ScreenRect workArea);

// A logical length at the kit's scale in per cent: the quotient scale / 100 and the product are
// both taken in single precision, then truncated, so that every build gives the same pixels.
int ScaledWindowLength(unsigned scalePercent, int logicalLength);

// The logical height for a page: the custom-install panel is unfolded only on the options page
// (page 0); the other pages are always folded, whatever the panel's check box still says.
int WizardLogicalHeight(int page, bool customInstallSelected);

}  // namespace ph
