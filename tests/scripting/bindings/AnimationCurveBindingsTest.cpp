// The float curve's script bindings: keys added (refused at a taken time), read, moved (a move onto a
// taken time keeps the key at its old time), removed and smoothed; all keys set in any order come back
// sorted and an empty or null set leaves no keys; the wrap modes as scripts see them; indices outside the
// keys raise the index error before anything changes.
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class AnimationCurveBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
    }

    static std::string probe(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AnimationCurveBindingProbe", method, 0), nullptr));
    }
};

TEST_F(AnimationCurveBindingsTest, KeysAreAddedMovedRemovedAndSmoothed) {
    // Keys 0 and 2; 1 added (index 1), refused again; 3 added (index 3), refused again; the move of key 3
    // onto time 0 keeps it at 3 with its new value; the move of key 0 to 2.5 lands at index 2; removing key
    // 0 leaves 2, 2.5, 3 (values 4, 8, 9): 9 at 3, and the first key's smoothed slope (8 - 4) / 0.5.
    EXPECT_EQ(probe("Edit"), "0,2, 1 -1 3 -1 5 0,1,2,3, 3 9 0,1,2,3, 2 1,2,2.5,3, 2,2.5,3, 9 8");
}

TEST_F(AnimationCurveBindingsTest, AllKeysComeBackSortedAndWrapModesAsScriptsSeeThem) {
    EXPECT_EQ(probe("SetKeysAndWrap"), "0 0,1,2, 0 4 8 2");
}

TEST_F(AnimationCurveBindingsTest, IndicesOutsideTheKeysRaiseBeforeAnythingChanges) {
    EXPECT_EQ(probe("Errors"), "IndexOutOfRangeException IndexOutOfRangeException IndexOutOfRangeException "
                               "IndexOutOfRangeException 1 0");
}

} // namespace vireo
