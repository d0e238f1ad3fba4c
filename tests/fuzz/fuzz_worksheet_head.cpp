// libFuzzer target. The template head of our own files followed by any bytes: the reading by
// position. What must hold for every input is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault =
            fuzzcheck::worksheetAfterHead({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_worksheet_head: %s\n", fault);
        std::abort();
    }
    return 0;
}
