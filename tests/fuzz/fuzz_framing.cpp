// libFuzzer entry for the framing decoder (built by scripts/fuzz).
#include "tds_fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tdsfuzz::run("framing", data, size);
    return 0;
}
