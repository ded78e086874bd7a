// Every skin test runs after the start-up step of the programs: the default
// codec allocation callbacks are installed before the first test (heap
// bitmaps, blurs and image loads need them).
#include <gtest/gtest.h>

#include "image/XCodecConfig.h"

namespace {

class CodecInitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { XCodecInstallDefaultAllocator(); }
};

const ::testing::Environment* const g_codecInit =
    ::testing::AddGlobalTestEnvironment(new CodecInitEnvironment);

}  // namespace
