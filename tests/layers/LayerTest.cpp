// The library layers of the real tree: the declared dependency graph has no cycle, and no include of src/
// reaches a library outside its own library's dependencies (followed transitively). The checker itself is
// tried first on a small tree of its own: includes within a library's dependencies pass, upward includes and
// files that no library owns are named, the deepest folder owns a file, and a cycle among the declared
// dependencies is found and spelled out.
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
