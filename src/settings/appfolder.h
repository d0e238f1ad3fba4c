#pragma once
// Where the program finds the files that live "beside the executable".
//
// A portable copy keeps everything in its own folder: the program, lueminut.txt,
// asetukset.txt, asetukset2.txt and the picture folder kuvat/. An installed copy
// (its folder not writable by the user, e.g. /usr/bin) cannot write there, so its
// settings, file list and fallback picture folder go to the user's configuration
// folder instead (~/.config/kokoelmo/ on Linux). The rule, decided afresh at each call:
//   settingsFolder() = programFolder()     when that folder can be written,
//                      the configuration folder otherwise (created when missing).

#include <QString>

// The longest path the system takes (PATH_MAX, its NUL included): a line of the
// settings or of the file list longer than this names no file.
inline constexpr qsizetype kMostPathBytes = 4096;

// The folder of the running program, ending in "/".
QString programFolder();
// Tests stand a program folder of their own (ending in "/"); empty: the real one.
void setProgramFolderOverride(const QString& folder);

// The folder of asetukset.txt and asetukset2.txt, ending in "/" (rule above).
QString settingsFolder();
// Tests keep their settings files in a folder of their own (ending in "/"); empty: the
// rule below.
void setSettingsFolderOverride(const QString& folder);
// The rule itself, for a program kept in `folder` (ending in "/").
QString settingsFolderFor(const QString& folder);

// The picture folder used when the chosen one does not exist: settingsFolder() +
// "kuvat/". Neither tested nor created.
QString pictureFallbackFolder();

// A folder of the user's desktop given by an environment variable (XDG_CACHE_HOME,
// XDG_STATE_HOME), or home + `belowHome` when the variable is unset or not an absolute
// path, which the desktop's folders always are. No trailing "/".
QString desktopFolder(const char* variable, const QString& belowHome);
