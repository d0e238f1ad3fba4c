// libFuzzer target. Any bytes as a worksheet file: the byte search for records, and the reading by
// position where the bytes happen to fit it. What must hold for every input is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::worksheetFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_worksheet: %s\n", fault);
        std::abort();
    }
    return 0;
}
