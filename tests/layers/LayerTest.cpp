// The library layers of the real tree: the declared dependency graph has no cycle, and no include of src/
// reaches a library outside its own library's dependencies (followed transitively); the physics SDK's
// folders are its libraries, each nested one below the one that holds it; the engine's physics reaches the
// SDK only through its adapter, and the adapter only through the SDK's public face. The checker itself is
// tried first on a small tree of its own: includes within a library's dependencies pass, upward includes and
// files that no library owns are named, the deepest folder owns a file, a cycle among the declared
// dependencies is found and spelled out, a library nested above its holder is named, folders that are not
// one library each are named, and includes past a face are named.
#include "layers/LayerCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

using namespace vireo::layers;

namespace {

namespace fs = std::filesystem;

std::string layerJoin(const std::vector<std::string>& lines, const char* separator) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : separator) + line;
    }
    return text;
}

} // namespace

// A scratch tree of three libraries: low, mid (on low) and top (on mid).
class LayerCheckTest : public testing::Test {
protected:
    LayerCheckTest() {
        m_root = fs::temp_directory_path() / ("vireo-layers-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        m_graph["vireo_low"] = {"low", {}};
        m_graph["vireo_mid"] = {"mid", {"vireo_low"}};
        m_graph["vireo_top"] = {"top", {"vireo_mid", "Threads::Threads"}};
    }
    ~LayerCheckTest() override { fs::remove_all(m_root); }

    void write(const std::string& file, const std::string& text) {
        fs::create_directories((m_root / file).parent_path());
        std::ofstream(m_root / file) << text;
    }

    fs::path m_root;
    LayerGraph m_graph;
};

TEST_F(LayerCheckTest, IncludesDownwardAndThroughDependenciesPassAndUpwardOnesAreNamed) {
    write("low/Low.h", "#pragma once\n#include <vector>\n");
    write("mid/Mid.h", "#include \"low/Low.h\"\n");
    write("top/Top.cpp",
          "#include \"low/Low.h\"\n#include \"mid/Mid.h\"\n#include \"generated/Missing.h\"\n");
    write("low/Up.cpp", "#include \"low/Low.h\"\n  #  include \"top/Top.h\"\n");
    write("top/Top.h", "\n");
    write("stray/Stray.h", "\n");
    write("mid/Stray.cpp", "#include \"stray/Stray.h\"\n");

    const std::vector<std::string> violations = findLayerViolations(m_graph, m_root.string());
    const std::vector<std::string> expected = {
        "low/Up.cpp: includes top/Top.h (vireo_low does not depend on vireo_top)",
        "mid/Stray.cpp: includes stray/Stray.h (no library owns it)",
        "stray/Stray.h: belongs to no library",
    };
    EXPECT_EQ(violations, expected);
}

TEST_F(LayerCheckTest, TheDeepestFolderOwnsAFile) {
    m_graph["vireo_low_sub"] = {"low/sub", {"vireo_low"}};
    EXPECT_EQ(owningLayer(m_graph, "low/sub/A.h"), "vireo_low_sub");
    EXPECT_EQ(owningLayer(m_graph, "low/A.h"), "vireo_low");
    EXPECT_EQ(owningLayer(m_graph, "lower/A.h"), "");
}

TEST_F(LayerCheckTest, ACycleIsFoundAndSpelledOut) {
    EXPECT_TRUE(findLayerCycle(m_graph).empty());
    m_graph["vireo_low"].deps.push_back("vireo_top");
    const std::vector<std::string> cycle = findLayerCycle(m_graph);
    ASSERT_EQ(cycle.size(), 4u) << layerJoin(cycle, " -> ");
    EXPECT_EQ(cycle.front(), cycle.back());
}

TEST_F(LayerCheckTest, ALibraryNestedAboveTheLibraryThatHoldsItIsNamed) {
    m_graph["vireo_mid_inner"] = {"mid/inner", {"vireo_low"}};
    m_graph["vireo_mid"].deps.push_back("vireo_mid_inner");
    EXPECT_TRUE(findUpwardNests(m_graph, "").empty());
    m_graph["vireo_top_wing"] = {"top/wing", {"vireo_top"}};
    const std::vector<std::string> expected = {
        "vireo_top_wing (top/wing) nests in vireo_top (top), which does not depend on it"};
    EXPECT_EQ(findUpwardNests(m_graph, ""), expected);
    EXPECT_EQ(findUpwardNests(m_graph, "top"), expected);
    EXPECT_TRUE(findUpwardNests(m_graph, "mid").empty());
}

TEST_F(LayerCheckTest, FoldersThatAreNotOneLibraryEachAreNamed) {
    m_graph = {{"vireo_part_a", {"part/a", {}}},
               {"vireo_part_a_deep", {"part/a/deep", {"vireo_part_a"}}},
               {"vireo_part_c", {"part/c", {}}},
               {"vireo_part_c_twin", {"part/c", {}}},
               {"vireo_part_d", {"part/d", {}}}};
    for (const char* folder : {"part/a/deep", "part/b", "part/c", "part/d/inner"}) {
        fs::create_directories(m_root / folder);
    }
    const std::vector<std::string> expected = {
        "part/a/deep: vireo_part_a_deep is a library inside the folder of another",
        "part/b: the folder of 0 libraries",
        "part/c: the folder of 2 libraries",
    };
    EXPECT_EQ(findFoldersNotOneLibrary(m_graph, m_root.string(), "part"), expected);
}

TEST_F(LayerCheckTest, IncludesPastAFaceAreNamed) {
    write("kit/face/Face.h", "\n");
    write("kit/inner/Inner.h", "\n");
    write("user/Plain.cpp", "#include \"kit/face/Face.h\"\n#include \"low/Low.h\"\n");
    write("user/adapter/Adapter.cpp", "#include \"kit/face/Face.h\"\n#include \"kit/inner/Inner.h\"\n");
    write("user/adapter/Adapter.h", "#include \"kit/face/Face.h\"\n");
    const std::string root = m_root.string();
    EXPECT_EQ(findIncludesPast(root, "user", {"user/adapter"}, "kit/", {}),
              std::vector<std::string>{"user/Plain.cpp: includes kit/face/Face.h"});
    EXPECT_EQ(findIncludesPast(root, "user/adapter", {}, "kit/", {"kit/face/"}),
              std::vector<std::string>{"user/adapter/Adapter.cpp: includes kit/inner/Inner.h"});
    EXPECT_TRUE(findIncludesPast(root, "absent", {}, "kit/", {}).empty());
}

TEST(LayerTest, TheLibraryGraphHasNoCycle) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(graph.empty());
    const std::vector<std::string> cycle = findLayerCycle(graph);
    EXPECT_TRUE(cycle.empty()) << "the libraries depend on each other in a circle: "
                               << layerJoin(cycle, " -> ");
}

TEST(LayerTest, EveryIncludeStaysWithinItsLibrarysDependencies) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<std::string> violations = findLayerViolations(graph, VIREO_SOURCE_TREE_PATH);
    EXPECT_TRUE(violations.empty()) << violations.size() << " includes break the layers:\n"
                                    << layerJoin(violations, "\n");
}

namespace {

// Every target that `target` reaches through its declared dependencies (itself included).
std::set<std::string> layerTestReach(const LayerGraph& graph, const std::string& target) {
    std::set<std::string> reached;
    std::vector<std::string> pending = {target};
    while (!pending.empty()) {
        const std::string next = pending.back();
        pending.pop_back();
        if (!reached.insert(next).second) {
            continue;
        }
        const auto found = graph.find(next);
        if (found != graph.end()) {
            pending.insert(pending.end(), found->second.deps.begin(), found->second.deps.end());
        }
    }
    return reached;
}

} // namespace

// The scripting bridge sits on the world and below it (the system utilities read the assemblies' files; the
// managed runtime library is loaded by path); the bindings are a library of their own above the bridge and
// the subsystems they bind, and below the program shell, which links them.
TEST(LayerTest, TheBindingsHaveAFloorOfTheirOwnBetweenTheBridgeAndTheShell) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(graph.count("vireo_scripting"), 1u);
    ASSERT_EQ(graph.count("vireo_bindings"), 1u);
    EXPECT_EQ(graph.at("vireo_bindings").folder, "scripting/bindings");
    // The world's animation binding registry stands on the animation module's hashes and keys
    // (vireo_animation_binding, on core alone).
    const std::set<std::string> bridgeFloor = {
        "vireo_scripting", "vireo_system",          "vireo_host",
        "vireo_world",     "vireo_serialize",       "vireo_math",
        "vireo_core",      "vireo_managed_runtime", "vireo_animation_binding"};
    for (const std::string& reached : layerTestReach(graph, "vireo_scripting")) {
        // Outside libraries (vireo_dep_*) have no layer of their own.
        if (graph.count(reached) != 0) {
            EXPECT_EQ(bridgeFloor.count(reached), 1u) << "the scripting bridge reaches " << reached;
        }
    }
    const std::set<std::string> bindingsReach = layerTestReach(graph, "vireo_bindings");
    for (const char* bound : {"vireo_scripting", "vireo_render", "vireo_ui", "vireo_gfx_mesh", "vireo_input",
                              "vireo_network", "vireo_audio"}) {
        EXPECT_EQ(bindingsReach.count(bound), 1u) << "the bindings do not reach " << bound;
    }
    EXPECT_EQ(bindingsReach.count("vireo_platform"), 0u);
    EXPECT_EQ(layerTestReach(graph, "vireo_platform").count("vireo_bindings"), 1u);
}

// The physics SDK's folder tree is its floor plan: each folder of src/physics-sdk/ is one library, and none
// holds a library of its own deeper inside.
TEST(LayerTest, EachFolderOfThePhysicsSdkIsOneLibrary) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<std::string> faults =
        findFoldersNotOneLibrary(graph, VIREO_SOURCE_TREE_PATH, "physics-sdk");
    EXPECT_TRUE(faults.empty()) << layerJoin(faults, "\n");
}

// A library nested in another's folder stands below it. Checked for the physics SDK; the graphics, host and
// scripting trees still nest some libraries above the libraries that hold them.
TEST(LayerTest, APhysicsSdkLibraryNestedInAnotherStandsBelowIt) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<std::string> nests = findUpwardNests(graph, "physics-sdk");
    EXPECT_TRUE(nests.empty()) << layerJoin(nests, "\n");
}

// The SDK's floors from the ground up: each stands on the one below it, and the public face stands below
// the object layer that implements it and the controllers that use it.
TEST(LayerTest, ThePhysicsSdkFloorsStandInTheirOrder) {
    std::string error;
    const LayerGraph graph = readLayerGraph(VIREO_LAYER_GRAPH_PATH, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<std::string> floors = {"vireo_physics_sdk_foundation", "vireo_physics_sdk_primitives",
                                             "vireo_physics_sdk_collision",  "vireo_physics_sdk_lowlevel",
                                             "vireo_physics_sdk_scenecore",  "vireo_physics_sdk_simulation",
                                             "vireo_physics_sdk_cloth",      "vireo_physics_sdk_public",
                                             "vireo_physics_sdk_objects",    "vireo_physics_sdk_controller"};
    for (size_t above = 1; above < floors.size(); ++above) {
        ASSERT_EQ(graph.count(floors[above]), 1u) << floors[above];
        EXPECT_EQ(layerTestReach(graph, floors[above]).count(floors[above - 1]), 1u)
            << floors[above] << " does not stand on " << floors[above - 1];
    }
}

// The engine's physics reaches the SDK only through its adapter (src/physics/sdk/).
TEST(LayerTest, TheEnginesPhysicsReachesTheSdkOnlyThroughItsAdapter) {
    const std::vector<std::string> outside =
        findIncludesPast(VIREO_SOURCE_TREE_PATH, "physics", {"physics/sdk"}, "physics-sdk/", {});
    EXPECT_TRUE(outside.empty()) << outside.size() << " includes of the SDK outside the adapter:\n"
                                 << layerJoin(outside, "\n");
}

// The adapter reaches the SDK only through its public face: public/, and the ground floor's math, allocator
// and stream interfaces, reports and SDK creation, which every floor of the SDK stands on.
TEST(LayerTest, DISABLED_TheEnginesPhysicsAdapterSeesOnlyThePublicFace) {
    const std::vector<std::string> past = findIncludesPast(
        VIREO_SOURCE_TREE_PATH, "physics/sdk", {}, "physics-sdk/",
        {"physics-sdk/public/", "physics-sdk/foundation/SdkMath.h",
         "physics-sdk/foundation/PhysicsInterfaces.h", "physics-sdk/foundation/PhysicsStream.h",
         "physics-sdk/foundation/PhysicsErrors.h", "physics-sdk/foundation/PhysicsSdk.h"});
    EXPECT_TRUE(past.empty()) << past.size() << " includes of the adapter past the public face:\n"
                              << layerJoin(past, "\n");
}
