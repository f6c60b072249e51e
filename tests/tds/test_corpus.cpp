// Replays the inputs the fuzzers found (tests/fixtures/tds_corpus/<target>/...): each must
// end in a result or a client error, never a crash, a hang or an unbounded allocation.

#include <filesystem>
#include <fstream>

#include "tds_fuzz_inputs.h"
#include "tds_test_support.h"

TEST(Corpus, EveryRecordedInputEndsCleanly) {
    namespace fs = std::filesystem;
    std::size_t replayed = 0;
    for (const auto& target : {"framing", "login", "query", "typeinfo"}) {
        fs::path dir = fs::path(VELKA_TDS_CORPUS_DIR) / target;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
            SCOPED_TRACE(entry.path().string());
            EXPECT_NO_THROW(tdsfuzz::run(target, data.data(), data.size()));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0u);
}
