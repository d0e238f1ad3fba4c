// A command that fails shows its error in the error box, in the program's words: a
// library's own English text ("std::bad_alloc") never reaches the user.
#include "common/scripteddialogs.h"
#include "platform/handler.h"

#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

TEST(RunCommand, AnErrorEndsTheCommandWithItsTextAndRunningOutOfMemoryIsToldInFinnish) {
    struct Case {
        const char* what;
        void (*handler)();
        QString shown;
    } cases[] = {
        {"the program's own error", [] { throw PlatformError("Tiedostoa ei voinut lukea."); },
         "Tiedostoa ei voinut lukea."},
        {"memory refused", [] { throw std::bad_alloc(); },
         "Muisti ei riittänyt, ja toiminto keskeytettiin."},
        {"a container asked past its size",
         [] {
             std::string text;
             text.reserve(text.max_size() + 1);
         },
         "Muisti ei riittänyt, ja toiminto keskeytettiin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs d;
        d.expectError(c.shown);
        EXPECT_FALSE(runCommand(d, c.handler));
        EXPECT_TRUE(d.allConsumed());
    }
    ScriptedDialogs quiet;
    EXPECT_TRUE(runCommand(quiet, [] {}));
}

} // namespace
