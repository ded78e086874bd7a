// Tests that use images run after the programs' start-up step: the default
// codec allocation callbacks (used by heap bitmaps, blurs and decoders) are
// installed before the first test. Linked into a test folder's executables
// with nf_add_tests(... HELPERS ...), not into nf_testsupport, whose unused
// objects the linker would drop.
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
