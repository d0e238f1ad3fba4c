// libFuzzer target. Any bytes as the file list "asetukset2.txt".
// What must hold for every input is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::fileListFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_filelist: %s\n", fault);
        std::abort();
    }
    return 0;
}
