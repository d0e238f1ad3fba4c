#pragma once
// The desktop's "open" action on a file: the file is handed to the program the desktop
// associates with its type (a text viewer for lueminut.txt). The main window reaches it
// through this interface, so that tests can see the call without starting a program.

#include <QString>

class Shell {
public:
    virtual ~Shell() = default;
    // Asks the desktop to open the file; false when no program took it (a desktop
    // without a program for its type).
    virtual bool open(const QString& path) = 0;
};

// The real desktop: QDesktopServices, which runs xdg-open on Linux.
class QtShell : public Shell {
public:
    bool open(const QString& path) override;
};
