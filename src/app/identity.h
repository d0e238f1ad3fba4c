#pragma once
// How the desktop knows the program. The desktop entry data/fi.kokoelmo.Kokoelmo.desktop
// is named by the desktop file name, which Wayland compositors and the desktop portals
// take as the program's id; on X11 the window's class is the program's name
// ("kokoelmo"), and the entry names that class in StartupWMClass, so that the taskbar
// puts the window under the entry's name and icon either way.

inline constexpr char16_t kDesktopFileName[] = u"fi.kokoelmo.Kokoelmo";

// Tells Qt the name of the program's desktop entry; before the first window is shown.
void setDesktopIdentity();
