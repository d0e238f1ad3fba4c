// libFuzzer target. Any bytes as a picture file: the panel's and the viewer's decode,
// the EXIF orientation and the thumbnail reader. What must hold is in checks.h.
#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzzcheck::jpegFile({reinterpret_cast<const char*>(data), size})) {
        std::fprintf(stderr, "fuzz_jpeg: %s\n", fault);
        std::abort();
    }
    return 0;
}
