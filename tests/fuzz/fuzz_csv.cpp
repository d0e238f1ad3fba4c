// libFuzzer target. Any bytes as a ".csv" file.
// What must hold for every input is in sheetchecks.h.
#include "sheetchecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::csvFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_csv: %s\n", fault);
        std::abort();
    }
    return 0;
}
