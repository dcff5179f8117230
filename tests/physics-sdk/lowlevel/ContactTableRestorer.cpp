// Gives every test of this binary the low level's contact-function table it started with: tests install
// bare kernels or stand-ins into the process-wide table, and a later test in the same process (a whole
// binary run, not one test a process) would otherwise step its scenes through them.
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk::lowleveltest {

namespace {

class ContactTableRestorer : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        for (uint32_t a = 0; a < kShapeKindCount; ++a) {
            for (uint32_t b = 0; b < kShapeKindCount; ++b) {
                m_saved[a][b] = contactFunction(a, b);
            }
        }
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (uint32_t a = 0; a < kShapeKindCount; ++a) {
            for (uint32_t b = a; b < kShapeKindCount; ++b) {
                setContactFunction(a, b, m_saved[a][b]);
            }
        }
    }

private:
    NarrowPhaseFunction m_saved[kShapeKindCount][kShapeKindCount] = {};
};

// Appended before the tests run (gtest's main runs them after every static constructor).
const bool g_contactTableRestorerInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContactTableRestorer());
    return true;
}();

} // namespace

} // namespace vireo::physicssdk::lowleveltest
