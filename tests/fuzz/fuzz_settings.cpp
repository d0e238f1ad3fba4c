// libFuzzer target. Any bytes as the settings file "asetukset.txt".
// What must hold for every input is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::settingsFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_settings: %s\n", fault);
        std::abort();
    }
    return 0;
}
