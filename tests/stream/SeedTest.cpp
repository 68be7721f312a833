// The fuzzer's committed seed is the password window's stream as written now.
#include "StreamTestData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

TEST(FuzzSeed, CommittedPasswordWindowSeedIsTheWrittenStream)
{
    std::ifstream file(STREAM_SEED_DIR "/password-window.stream", std::ios::binary);
    ASSERT_TRUE(file) << "missing " STREAM_SEED_DIR "/password-window.stream";
    std::vector<std::uint8_t> seed { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    EXPECT_EQ(seed, streamtest::passwordWindowStream()) << "rewrite it with write_stream_seeds";
}
