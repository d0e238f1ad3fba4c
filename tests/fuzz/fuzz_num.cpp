// libFuzzer target. Any bytes as a ".num" file.
// What must hold for every input is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::numFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_num: %s\n", fault);
        std::abort();
    }
    return 0;
}
