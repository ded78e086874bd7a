// Capture tests run after the programs' start-up step: the default codec
// allocation callbacks (used by heap bitmaps) are installed first.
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
