#pragma once
// The about box and the quick guide of the "Ohje" menu.

#include <QString>
#include <optional>

// The maker's contact address shown in the about box. The domain is one reserved for
// examples, so no stranger's mailbox is named; it is the one place to put the real
// address of whoever distributes the program.
inline constexpr char16_t kContactAddress[] = u"kokoelmo@example.org";

// The about text: "Versio 2.2", an empty line, then "Email: " and the contact address.
// Like every message of the program it breaks its lines with a line feed.
QString aboutText();

// The quick guide: "lueminut.txt" beside the program.
inline constexpr char16_t kReadmeFileName[] = u"lueminut.txt";
// Shown when the quick guide is missing.
inline constexpr char16_t kReadmeMissingMessage[] = u"Lueminut.txt tiedostoa ei voinut avata!";

// The steps of "Lyhyesti" before the shell is asked: the absolute path of lueminut.txt
// in the program's folder if that file exists, else nothing (the caller shows
// kReadmeMissingMessage). The current folder is left as it is.
std::optional<QString> readmeToOpen();
