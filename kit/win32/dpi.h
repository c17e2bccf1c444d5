#pragma once

namespace kit {

// The DPI of the primary display, for the monitor nearest the screen point (1, 1): its effective
// horizontal DPI (GetDpiForMonitor from Shcore.dll, looked up at run time) on Windows 8.1 and
// later, else the screen's LOGPIXELSX. When GetDpiForMonitor fails the kit says so in a message
// box ("GetDpiForMonitor failed", caption "Notification"); 96 whenever no value is had.
int QueryPrimaryMonitorDpi();

}  // namespace kit
