// The SDK root and its scenes at a remote debugger. Through a real loopback connection, the bytes decoded by
// the tool's side written here: a connection with no scene publishes the frame mark, the root with its
// version text, its three groups linked under it in order and the 23 named parameters as floats (the
// announcement answering 0 scenes); a parameter without a debug name is never published, a named one is; a
// change of the link's mask withdraws (height fields, meshes, groups, root) and announces again; a scene's
// announcement gives its statistics object, its objects and its values in their order, and one made while the
// scene is inside its step reports code 2 and announces it all the same; a frame after a step gives
// simulate's three values, the sub-step values, the awake actors' states and a pair marker per contact point
// (keys, point, normal, value); 1025 markers fill two blocks and a following frame of 10 removes the other
// 1015 entries as the peer reads them; compartments are announced with their five values under the scene,
// when it is announced and when they are made, and withdrawn before it. Through a recording link: nothing at
// all is published without a connection and no marker block is taken; 1025 markers take two blocks and a
// frame of 10 removes the other 1015; a pick of another scene's actor or of a static actor makes no drag
// anchor; a picked dynamic actor gets a kinematic anchor at the target, joined by a distance joint with a
// spring of its mass, is pulled to the target and lets go when the pick goes; a drag target that is not
// finite or lies too far is ignored (no NaN reaches a body) until a usable one comes; releasing the picked
// actor takes the drag joint with it; a ball of a compartment is dragged by an anchor in its compartment; the
// debug objects of a delivery (up to the first repeated key) are announced, updated or replaced; each frame
// shows the scene core's islands (position, body count) under the scene's objects group, updating them while
// they stay and taking a released ball's island out of it; the debug
// renderable holds only the scene core's geometry at visualization scale 0, and the actors, the world axes in
// their three colours and the scene core's geometry otherwise, and is refused (code 2) while another thread
// holds the write lock.
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/debugger/RemoteDebuggerConnection.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/DebuggerTestPeer.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kDebuggerTestStep = 1.0f / 60.0f;
constexpr float kDebuggerTestGravity = -9.81f;
// The SDK parameters that have a debug name, in ascending order.
constexpr uint32_t kDebuggerTestNamedIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  68, 69, 70,
                                              73, 74, 75, 76, 77, 78, 79, 97, 98, 99, 100};
// A parameter id without one.
constexpr uint32_t kDebuggerTestUnnamedId = 96;

uint32_t debuggerTestId(const void* identity) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(identity));
}

const void* debuggerTestOffset(const void* base, uintptr_t offset) {
    return static_cast<const uint8_t*>(base) + offset;
}

std::string debuggerTestFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%a", static_cast<double>(value));
    return text;
}

Matrix3x4 debuggerTestPose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

// The tool's reading of the link's messages: each message as one line of text. Object ids are shown by
// the names the test gives them (others in hex), properties as object.name=value when the name was sent
// (an initial report) and object.name~value otherwise, the name then known by its hash.
class DebuggerTestReader {
public:
    void nameObject(const void* identity, const std::string& name) {
        m_objects[debuggerTestId(identity)] = name;
    }
    void nameProperty(const std::string& name) { m_properties[hashDebuggerName(name.c_str())] = name; }

    std::string object(uint32_t id) const {
        const auto found = m_objects.find(id);
        if (found != m_objects.end()) {
            return found->second;
        }
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", id);
        return text;
    }

    std::string line(const DebuggerMessage& m) const {
        const std::vector<uint8_t>& b = m.body;
        switch (m.kind) {
        case kDebuggerStart:
            return "start " + std::to_string(debuggerU32At(b, 0));
        case kDebuggerCreateObject:
            return "create " + std::to_string(b[0]) + " " + object(debuggerU32At(b, 1));
        case kDebuggerPairFirst:
            return "child " + object(debuggerU32At(b, 0)) + " " + object(debuggerU32At(b, 4));
        case kDebuggerPairSecond:
            if (debuggerU32At(b, 4) == 0) {
                return "remove " + object(debuggerU32At(b, 0));
            }
            return "unchild " + object(debuggerU32At(b, 0)) + " " + object(debuggerU32At(b, 4));
        case kDebuggerObjectState:
            return "state " + object(debuggerU32At(b, 0));
        case kDebuggerProperty:
            return property(m);
        default:
            return "kind " + std::to_string(m.kind);
        }
    }

    std::vector<std::string> lines(const std::vector<DebuggerMessage>& messages) const {
        std::vector<std::string> out;
        for (const DebuggerMessage& m : messages) {
            out.push_back(line(m));
        }
        return out;
    }

    // The name of a create message's class.
    static std::string className(const DebuggerMessage& m) {
        const uint32_t length = debuggerU32At(m.body, 5);
        return std::string(m.body.begin() + 9, m.body.begin() + 9 + length);
    }

private:
    std::string property(const DebuggerMessage& m) const {
        const std::vector<uint8_t>& b = m.body;
        const uint32_t id = debuggerU32At(b, 0);
        const uint32_t hash = debuggerU32At(b, 4);
        const uint8_t type = b[8];
        size_t at = 9;
        std::string value;
        const auto floats = [&](size_t n) {
            std::string out;
            for (size_t i = 0; i < n; ++i) {
                float f;
                std::memcpy(&f, b.data() + at + 4 * i, 4);
                out += (i == 0 ? "" : ",") + debuggerTestFloat(f);
            }
            at += 4 * n;
            return out;
        };
        switch (type) {
        case kDebuggerPropertyInt:
            value = "i:" + std::to_string(static_cast<int32_t>(debuggerU32At(b, at)));
            at += 4;
            break;
        case kDebuggerPropertyFloat:
            value = "f:" + floats(1);
            break;
        case kDebuggerPropertyVector3:
            value = "v:" + floats(3);
            break;
        case kDebuggerPropertyMatrix3x4:
            value = "pose:" + floats(12);
            break;
        case kDebuggerPropertyBool:
            value = "b:" + std::to_string(b[at]);
            at += 1;
            break;
        case kDebuggerPropertyText: {
            const uint32_t length = debuggerU32At(b, at);
            value = "t:" + std::string(b.begin() + static_cast<long>(at + 4),
                                       b.begin() + static_cast<long>(at + 4 + length));
            at += 4 + length;
            break;
        }
        default:
            return "property type " + std::to_string(type);
        }
        const uint32_t nameLength = debuggerU32At(b, at);
        const std::string sent(b.begin() + static_cast<long>(at + 4),
                               b.begin() + static_cast<long>(at + 4 + nameLength));
        if (at + 4 + nameLength != b.size()) {
            return "property of a wrong size";
        }
        if (!sent.empty()) {
            return hashDebuggerName(sent.c_str()) == hash ? object(id) + "." + sent + "=" + value
                                                          : "property whose hash is not its name's";
        }
        const auto known = m_properties.find(hash);
        return object(id) + "." + (known != m_properties.end() ? known->second : "?") + "~" + value;
    }

    std::map<uint32_t, std::string> m_objects;
    std::map<uint32_t, std::string> m_properties;
};

// The lines of the messages from the first one equal to from (the whole list when absent).
std::vector<std::string> debuggerTestFrom(const std::vector<std::string>& lines, const std::string& from) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == from) {
            return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
        }
    }
    return {};
}

// ---- through a real connection ----

class SceneDebuggerWireTest : public SdkSceneFixture {
protected:
    static RemoteDebuggerConnection* connection() { return getPhysicsServices()->getDebuggerLink(); }
    void connect(uint32_t mask = 0xFFFFFFFFu) {
        ASSERT_TRUE(connection()->connect("127.0.0.1", m_peer.port, mask));
        m_peer.accept();
    }
    // Disconnects and reads everything the link sent.
    std::vector<DebuggerMessage> finish() {
        connection()->disconnect();
        const std::vector<uint8_t> bytes = m_peer.receiveAll();
        std::vector<DebuggerMessage> messages;
        EXPECT_GE(bytes.size(), 4u);
        if (bytes.size() >= 4) {
            EXPECT_EQ(debuggerU32At(bytes, 0), kRemoteDebuggerMagic);
            EXPECT_TRUE(debuggerSplit(bytes, messages)) << "a message runs past the end";
        }
        return messages;
    }
    void nameRoot() {
        m_reader.nameObject(m_root, "root");
        m_reader.nameObject(debuggerTestOffset(m_root, kRootDebugGroupTriangleMeshes), "root+1");
        m_reader.nameObject(debuggerTestOffset(m_root, kRootDebugGroupHeightFields), "root+2");
        m_reader.nameObject(debuggerTestOffset(m_root, kRootDebugGroupConvexMeshes), "root+3");
    }
    // What the root sends when it is announced without meshes: the frame mark, itself with its version,
    // its groups, its named parameters.
    std::vector<std::string> rootAnnouncement() const {
        const uint32_t version = kPhysicsSdkVersion;
        const std::string text = std::to_string(version >> 24) + "." +
                                 std::to_string((version >> 16) & 0xFF) + "." +
                                 std::to_string((version >> 8) & 0xFF);
        std::vector<std::string> lines = {"start 1", "create 0 root",
                                          std::string("root.") + kRootDebugVersion + "=t:" + text};
        for (const char* group : {"root+1", "root+2", "root+3"}) {
            lines.push_back(std::string("create 0 ") + group);
            lines.push_back(std::string("child root ") + group);
        }
        for (const uint32_t id : kDebuggerTestNamedIds) {
            lines.push_back(std::string("root.") + parameterDebugName(id) +
                            "=f:" + debuggerTestFloat(m_root->getParameter(id)));
        }
        return lines;
    }
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kDebuggerTestGravity, 0.0f);
        return createScene(descriptor);
    }

    DebuggerTestPeer m_peer;
    DebuggerTestReader m_reader;
};

TEST_F(SceneDebuggerWireTest, AConnectionPublishesTheRootItsVersionItsGroupsAndItsNamedParameters) {
    nameRoot();
    connect();
    // Announcing again while connected sends the same and counts no scene.
    EXPECT_EQ(m_root->announceToDebugger(), 0u);
    const std::vector<DebuggerMessage> messages = finish();
    std::vector<std::string> expected = rootAnnouncement();
    const std::vector<std::string> once = expected;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(m_reader.lines(messages), expected);
    // Each of the four objects has a class of its own.
    std::vector<std::string> classes;
    for (const DebuggerMessage& m : messages) {
        if (m.kind == kDebuggerCreateObject && classes.size() < 4) {
            classes.push_back(DebuggerTestReader::className(m));
        }
    }
    ASSERT_EQ(classes.size(), 4u);
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_FALSE(classes[i].empty());
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(classes[i], classes[j]);
        }
    }
    // The 23 names are 23 distinct non-empty texts.
    for (size_t i = 0; i < std::size(kDebuggerTestNamedIds); ++i) {
        EXPECT_NE(parameterDebugName(kDebuggerTestNamedIds[i])[0], '\0');
        for (size_t j = 0; j < i; ++j) {
            EXPECT_STRNE(parameterDebugName(kDebuggerTestNamedIds[i]),
                         parameterDebugName(kDebuggerTestNamedIds[j]));
        }
    }
    EXPECT_EQ(m_root->announceToDebugger(), 0u) << "not connected";
}

TEST_F(SceneDebuggerWireTest, OnlyParametersWithADebugNameArePublishedWhenSet) {
    EXPECT_STREQ(parameterDebugName(kDebuggerTestUnnamedId), "");
    EXPECT_STREQ(parameterDebugName(0), "");
    EXPECT_STREQ(parameterDebugName(101), "");
    nameRoot();
    connect();
    const size_t announced = rootAnnouncement().size();
    m_root->setParameter(kDebuggerTestUnnamedId, 1.0f);
    m_root->setParameter(kSdkParameterVisualizationScale, 2.0f);
    m_reader.nameProperty(parameterDebugName(kSdkParameterVisualizationScale));
    const std::vector<std::string> lines = m_reader.lines(finish());
    ASSERT_EQ(lines.size(), announced + 1);
    EXPECT_EQ(lines.back(), std::string("root.") + parameterDebugName(kSdkParameterVisualizationScale) +
                                "~f:" + debuggerTestFloat(2.0f));
}

TEST_F(SceneDebuggerWireTest, AMaskChangeWithdrawsEverythingAndAnnouncesItAgain) {
    nameRoot();
    connect();
    connection()->setEventMask(0xFFFFu);
    const std::vector<std::string> lines = m_reader.lines(finish());
    std::vector<std::string> expected = rootAnnouncement();
    for (const char* removed : {"remove root+1", "remove root+2", "remove root+3", "remove root"}) {
        expected.push_back(removed);
    }
    const std::vector<std::string> again = rootAnnouncement();
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(SceneDebuggerWireTest, ASceneIsAnnouncedWithItsStatisticsItsObjectsAndItsValuesInOrder) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    nameRoot();
    m_reader.nameObject(scene, "scene");
    m_reader.nameObject(debuggerTestOffset(scene, 1), "scene+1");
    m_reader.nameObject(debuggerTestOffset(scene, 2), "scene+2");
    connect();
    EXPECT_EQ(m_root->announceToDebugger(), 1u);
    const std::vector<DebuggerMessage> messages = finish();
    const std::vector<std::string> lines = m_reader.lines(messages);
    const std::vector<std::string> root = rootAnnouncement();
    ASSERT_GT(lines.size(), root.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(root.size())), root);
    // The statistics object comes first, then the scene links it: the statistics' id is the child's.
    const std::vector<std::string> fromScene = debuggerTestFrom(lines, "create 0 scene");
    ASSERT_GE(fromScene.size(), 2u);
    const std::string statistics = fromScene[1].substr(std::string("child scene ").size());
    const std::vector<std::string> sceneStart = debuggerTestFrom(lines, "create 0 " + statistics);
    ASSERT_FALSE(sceneStart.empty());
    std::vector<std::string> expected = {"create 0 " + statistics};
    for (const char* counter :
         {"actorCount", "actorMax", "dynamicActorCount", "dynamicActorMax", "jointCount", "jointMax"}) {
        expected.push_back(statistics + "." + counter + "=i:0");
    }
    expected.push_back("create 0 scene");
    expected.push_back("child scene " + statistics);
    expected.push_back("create 0 scene+1");
    expected.push_back("create 0 scene+2");
    // The materials group: the one object created and linked under the scene before the pose.
    const size_t materialsAt = expected.size();
    expected.push_back("");
    expected.push_back("");
    std::string pose = "scene.pose=pose:";
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        pose += (i == 0 ? "" : ",") + debuggerTestFloat(identity[i]);
    }
    expected.push_back(pose);
    const std::string zero = debuggerTestFloat(0.0f);
    expected.push_back("scene.gravity=v:" + zero + "," + debuggerTestFloat(kDebuggerTestGravity) + "," +
                       zero);
    expected.push_back("scene.lastElapsedTime=f:" + zero);
    expected.push_back("scene.totalSimulatedTime=f:" + zero);
    expected.push_back("scene.materialCount=i:1");
    expected.push_back("scene.stepCount=i:0");
    expected.push_back("scene.simulationKind=t:software");
    expected.push_back("scene.subStepSize=f:" + zero);
    expected.push_back("scene.subStepCount=i:0");
    const uint32_t readBacks[8] = {scene->getFlags(),
                                   scene->getPairStructureLevels(),
                                   scene->getPairStructureAxes(),
                                   scene->getPairStructureKind(),
                                   scene->getPairModeDetail(),
                                   scene->getBackgroundThreadCount(),
                                   scene->getWorkerAffinity(),
                                   scene->getWorkerThreadCount()};
    const char* readBackNames[8] = {
        "flags",          "pairStructureLevels",   "pairStructureAxes", "pairStructureKind",
        "pairModeDetail", "backgroundThreadCount", "workerAffinity",    "workerThreadCount"};
    for (int i = 0; i < 8; ++i) {
        expected.push_back(std::string("scene.") + readBackNames[i] +
                           "=i:" + std::to_string(static_cast<int32_t>(readBacks[i])));
    }
    ASSERT_GE(sceneStart.size(), expected.size());
    const std::string materials = sceneStart[materialsAt].substr(std::string("create 0 ").size());
    expected[materialsAt] = "create 0 " + materials;
    expected[materialsAt + 1] = "child scene " + materials;
    EXPECT_EQ(
        std::vector<std::string>(sceneStart.begin(), sceneStart.begin() + static_cast<long>(expected.size())),
        expected);
    // Then its one material, the default, announces itself and goes under the materials group; that ends
    // the scene, and the second announcement (the call's) repeats the first (the connection's).
    std::vector<std::string> rest(sceneStart.begin() + static_cast<long>(expected.size()), sceneStart.end());
    const auto next = std::find(rest.begin(), rest.end(), "start 1");
    ASSERT_NE(next, rest.end());
    rest.erase(next, rest.end());
    ASSERT_GE(rest.size(), 2u);
    ASSERT_EQ(rest.front().rfind("create ", 0), 0u);
    const std::string material = rest.front().substr(rest.front().rfind(' ') + 1);
    EXPECT_EQ(rest.back(), "child " + materials + " " + material);
    EXPECT_EQ(lines.size(), 2 * (root.size() + expected.size() + rest.size()));
}

TEST_F(SceneDebuggerWireTest, AFrameAfterAStepCarriesTheStepsValuesTheAwakeActorsAndAMarkerPerContactPoint) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // A ball resting on a static box.
    BoxShapeDescriptor box;
    box.dimensions.set(5.0f, 0.5f, 5.0f);
    ActorDescriptor groundActor;
    groundActor.worldPose = debuggerTestPose(Vector3{0.0f, -0.5f, 0.0f});
    groundActor.shapes.pushBack(&box);
    PhysicsActor* ground = scene->createActor(groundActor);
    const float radius = 0.5f;
    SphereShapeDescriptor sphere;
    sphere.radius = radius;
    BodyDescriptor body;
    body.wakeCountdown = 1e9f;
    ActorDescriptor ballActor;
    ballActor.worldPose = debuggerTestPose(Vector3{0.0f, radius, 0.0f});
    ballActor.shapes.pushBack(&sphere);
    ballActor.body = &body;
    ballActor.density = 1.0f;
    PhysicsActor* ball = scene->createActor(ballActor);
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ball, nullptr);
    stepScene(scene, kDebuggerTestStep);
    m_reader.nameObject(scene, "scene");
    m_reader.nameObject(ball, "ball");
    m_reader.nameObject(ground, "ground");
    for (const char* name : {"lastElapsedTime", "totalSimulatedTime", "stepCount", "subStepSize",
                             "subStepCount", "firstObject", "secondObject", "point", "normal", "value"}) {
        m_reader.nameProperty(name);
    }
    connect();
    stepScene(scene, kDebuggerTestStep);
    const std::vector<DebuggerMessage> messages = finish();
    // The markers' entries: the objects of the marker class.
    for (const DebuggerMessage& m : messages) {
        if (m.kind == kDebuggerCreateObject && DebuggerTestReader::className(m) == "PairMarker") {
            m_reader.nameObject(
                reinterpret_cast<const void*>(static_cast<uintptr_t>(debuggerU32At(m.body, 1))), "marker");
        }
    }
    const std::vector<std::string> frame = debuggerTestFrom(
        m_reader.lines(messages), "scene.lastElapsedTime~f:" + debuggerTestFloat(kDebuggerTestStep));
    ASSERT_FALSE(frame.empty());
    // A ball resting on a face touches it at one point, straight below its centre, along the face's normal.
    ASSERT_EQ(scene->getDebuggerBlockItems(), 1u);
    const DebuggerBlockEntry* entry = scene->getDebuggerEntry(0);
    ASSERT_NE(entry, nullptr);
    const std::vector<std::string> markerKeys = {m_reader.object(entry->firstKey),
                                                 m_reader.object(entry->secondKey)};
    EXPECT_TRUE((markerKeys == std::vector<std::string>{"ball", "ground"}) ||
                (markerKeys == std::vector<std::string>{"ground", "ball"}));
    std::vector<std::string> expected = {
        "scene.lastElapsedTime~f:" + debuggerTestFloat(kDebuggerTestStep),
        "scene.totalSimulatedTime~f:" + debuggerTestFloat(2.0f * kDebuggerTestStep),
        "scene.stepCount~i:2",
        "scene.subStepSize~f:" + debuggerTestFloat(scene->getSubStepSize()),
        "scene.subStepCount~i:1",
        "state ball",
        "create 0 marker",
        "child " + markerKeys[0] + " marker",
        "child " + markerKeys[1] + " marker",
        "marker.firstObject=i:" + std::to_string(static_cast<int32_t>(entry->firstKey)),
        "marker.secondObject=i:" + std::to_string(static_cast<int32_t>(entry->secondKey)),
    };
    // Every line about the scene, the ball or the marker, in order; the point and normal come after the
    // keys, then the value.
    std::vector<std::string> ours;
    for (const std::string& line : frame) {
        if (line.rfind("scene.", 0) == 0 || line.find("ball") != std::string::npos ||
            line.find("marker") != std::string::npos) {
            ours.push_back(line);
        }
    }
    ASSERT_EQ(ours.size(), expected.size() + 3) << ::testing::PrintToString(ours);
    EXPECT_EQ(std::vector<std::string>(ours.begin(), ours.begin() + static_cast<long>(expected.size())),
              expected);
    EXPECT_EQ(ours[expected.size()].rfind("marker.point=v:", 0), 0u);
    EXPECT_EQ(ours[expected.size() + 1].rfind("marker.normal=v:", 0), 0u);
    EXPECT_EQ(ours[expected.size() + 2].rfind("marker.value=f:", 0), 0u);
    // The point lies on the face straight below the ball's centre, the normal is the face's (either way).
    const uint32_t markerId = debuggerTestId(entry);
    std::map<uint32_t, Vector3> vectors;
    for (const DebuggerMessage& m : messages) {
        if (m.kind == kDebuggerProperty && debuggerU32At(m.body, 0) == markerId &&
            m.body[8] == kDebuggerPropertyVector3) {
            Vector3 v;
            std::memcpy(&v, m.body.data() + 9, sizeof(v));
            vectors[debuggerU32At(m.body, 4)] = v;
        }
    }
    const Vector3 point = vectors[hashDebuggerName("point")];
    const Vector3 normal = vectors[hashDebuggerName("normal")];
    EXPECT_NEAR(point.x, 0.0f, 1e-4f);
    EXPECT_NEAR(point.y, 0.0f, 0.02f);
    EXPECT_NEAR(point.z, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-5f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
}

TEST_F(SceneDebuggerWireTest, PairMarkersFillTwoBlocksAndAFrameOfTenRemovesTheOtherEntriesAtThePeer) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor box;
    box.dimensions.set(40.0f, 0.5f, 40.0f);
    ActorDescriptor groundActor;
    groundActor.worldPose = debuggerTestPose(Vector3{0.0f, -0.5f, 0.0f});
    groundActor.shapes.pushBack(&box);
    ASSERT_NE(scene->createActor(groundActor), nullptr);
    constexpr uint32_t kBalls = 1025;
    constexpr uint32_t kKept = 10;
    const float radius = 0.25f;
    std::vector<PhysicsActor*> balls;
    for (uint32_t i = 0; i < kBalls; ++i) {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        BodyDescriptor body;
        body.wakeCountdown = 1e9f;
        ActorDescriptor ballActor;
        ballActor.worldPose = debuggerTestPose(Vector3{-32.0f + 0.625f * static_cast<float>(i % 64), radius,
                                                       -32.0f + 0.625f * static_cast<float>(i / 64)});
        ballActor.shapes.pushBack(&sphere);
        ballActor.body = &body;
        ballActor.density = 1.0f;
        balls.push_back(scene->createActor(ballActor));
        ASSERT_NE(balls.back(), nullptr);
    }
    connect();
    // One contact point for each ball on the ground's face: two blocks of entries.
    stepScene(scene, kDebuggerTestStep);
    ASSERT_EQ(scene->getDebuggerBlockItems(), kBalls);
    ASSERT_EQ(scene->getDebuggerBlockCount(), 2u);
    std::map<uint32_t, uint32_t> entryOf;
    for (uint32_t n = 0; n < kBalls; ++n) {
        entryOf[debuggerTestId(scene->getDebuggerEntry(n))] = n;
    }
    for (uint32_t i = kKept; i < kBalls; ++i) {
        scene->releaseActor(balls[i]);
    }
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getDebuggerBlockItems(), kKept);
    EXPECT_EQ(scene->getDebuggerBlockCount(), 2u) << "the blocks stay for later frames";
    const std::vector<DebuggerMessage> messages = finish();
    // What the peer read of the entries: created once each in the first frame, the ones past the kept
    // markers removed once in the second, the kept ones neither removed nor created again.
    std::vector<uint32_t> created(kBalls, 0);
    std::vector<uint32_t> removed(kBalls, 0);
    for (const DebuggerMessage& m : messages) {
        if (m.kind == kDebuggerCreateObject) {
            const auto found = entryOf.find(debuggerU32At(m.body, 1));
            if (found != entryOf.end()) {
                ++created[found->second];
                EXPECT_EQ(DebuggerTestReader::className(m), "PairMarker");
            }
        } else if (m.kind == kDebuggerPairSecond && debuggerU32At(m.body, 4) == 0) {
            const auto found = entryOf.find(debuggerU32At(m.body, 0));
            if (found != entryOf.end()) {
                ++removed[found->second];
            }
        }
    }
    for (uint32_t n = 0; n < kBalls; ++n) {
        ASSERT_EQ(created[n], 1u) << n;
        ASSERT_EQ(removed[n], n < kKept ? 0u : 1u) << n;
        const DebuggerBlockEntry* entry = scene->getDebuggerEntry(n);
        ASSERT_EQ(entry->firstKey != 0 && entry->secondKey != 0, n < kKept) << "a removed entry is zeroed";
    }
}

TEST_F(SceneDebuggerWireTest, CompartmentsAreAnnouncedWithTheirValuesUnderTheSceneAndWithdrawnWithIt) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    CompartmentDescriptor descriptor;
    descriptor.pagingCellSize = 2.5f;
    descriptor.pagingBucketBits = 5;
    descriptor.timeScale = 0.5f;
    SceneCompartment* before = scene->createCompartment(descriptor);
    ASSERT_NE(before, nullptr);
    m_reader.nameObject(scene, "scene");
    m_reader.nameObject(before, "before");
    connect();
    descriptor.setToDefault();
    descriptor.type = kCompartmentTypeCloth;
    descriptor.deviceCode = kDeviceCodeAnyDevice;
    SceneCompartment* after = scene->createCompartment(descriptor);
    ASSERT_NE(after, nullptr);
    m_reader.nameObject(after, "after");
    connection()->setEventMask(0xFFFFu);
    const std::vector<std::string> lines = m_reader.lines(finish());
    const auto values = [](const std::string& name, int32_t type, uint32_t code, float cell, int32_t bits,
                           float scale) {
        return std::vector<std::string>{
            "create 0 " + name,
            name + ".type=i:" + std::to_string(type),
            name + ".deviceCode=i:" + std::to_string(static_cast<int32_t>(code)),
            name + ".pagingCellSize=f:" + debuggerTestFloat(cell),
            name + ".pagingBucketBits=i:" + std::to_string(bits),
            name + ".timeScale=f:" + debuggerTestFloat(scale),
            "child scene " + name,
        };
    };
    const std::vector<std::string> first = values("before", 0, kDeviceCodeSoftware, 2.5f, 5, 0.5f);
    const std::vector<std::string> second =
        values("after", 2, 0, kCompartmentDefaultCellSize, kCompartmentDefaultBucketBits,
               kCompartmentInitialTimeScale);
    // At the connection, at creation, then withdrawn and announced again at the mask change.
    const auto countOf = [&](const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    EXPECT_EQ(countOf("create 0 before"), 2);
    EXPECT_EQ(countOf("create 0 after"), 2);
    EXPECT_EQ(countOf("remove before"), 1);
    EXPECT_EQ(countOf("remove after"), 1);
    for (const std::vector<std::string>* expected : {&first, &second}) {
        const std::vector<std::string> from = debuggerTestFrom(lines, expected->front());
        ASSERT_GE(from.size(), expected->size());
        EXPECT_EQ(std::vector<std::string>(from.begin(), from.begin() + static_cast<long>(expected->size())),
                  *expected);
    }
    // Withdrawn before the scene itself.
    const auto removeBefore = std::find(lines.begin(), lines.end(), "remove before");
    const auto removeScene = std::find(lines.begin(), lines.end(), "remove scene");
    ASSERT_NE(removeScene, lines.end());
    EXPECT_LT(removeBefore, removeScene);
}

// ---- through a recording link ----

class SceneDebuggerTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        installObjectDebuggerLink(&m_link);
        SdkSceneFixture::SetUp();
    }
    void TearDown() override {
        SdkSceneFixture::TearDown();
        installObjectDebuggerLink(nullptr);
    }
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kDebuggerTestGravity, 0.0f);
        return createScene(descriptor);
    }
    static PhysicsActor* addGround(SdkScene* scene, float halfWidth) {
        BoxShapeDescriptor box;
        box.dimensions.set(halfWidth, 0.5f, halfWidth);
        ActorDescriptor actor;
        actor.worldPose = debuggerTestPose(Vector3{0.0f, -0.5f, 0.0f});
        actor.shapes.pushBack(&box);
        return scene->createActor(actor);
    }
    // A ball of the radius and density 1 with its centre at position, never falling asleep.
    static PhysicsActor* addBall(SdkScene* scene, const Vector3& position, float radius) {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        BodyDescriptor body;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose = debuggerTestPose(position);
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        return scene->createActor(actor);
    }
    static uint32_t keyOf(const PhysicsActor* actor) {
        return debuggerLinkId(static_cast<const api::ActorObject*>(actor)->identity());
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getWorldPosition(out);
    }
    size_t callCount(const std::string& operation, const void* identity) const {
        size_t n = 0;
        for (const auto& call : m_link.calls) {
            n += call.operation == operation && call.identity == identity ? 1 : 0;
        }
        return n;
    }

    RecordingDebuggerLink m_link;
};

TEST_F(SceneDebuggerTest, WithoutADebuggerAWholeFramePublishesNothingAndTakesNoMarkerBlock) {
    m_link.connected = false;
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ground = addGround(scene, 5.0f);
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, 0.5f, 0.0f}, 0.5f);
    // A compartment with a ball of its own publishes nothing either.
    SceneCompartment* compartment = scene->createCompartment(CompartmentDescriptor());
    ASSERT_NE(compartment, nullptr);
    SphereShapeDescriptor sphere;
    BodyDescriptor body;
    ActorDescriptor inCompartment;
    inCompartment.worldPose = debuggerTestPose(Vector3{3.0f, 0.5f, 0.0f});
    inCompartment.shapes.pushBack(&sphere);
    inCompartment.body = &body;
    inCompartment.density = 1.0f;
    inCompartment.compartment = compartment;
    ASSERT_NE(scene->createActor(inCompartment), nullptr);
    m_link.pickedObject = keyOf(ball);
    for (int i = 0; i < 5; ++i) {
        stepScene(scene, kDebuggerTestStep);
    }
    PairMarkerRecord record{{keyOf(ball), keyOf(ground)}, {}, {}, 0.0f, {}};
    scene->receivePairMarkers(&record, 1);
    const DebugObjectRecord object{7, 1, {}, 0.0f};
    scene->receiveDebugObjects(&object, 1);
    EXPECT_TRUE(m_link.calls.empty());
    EXPECT_EQ(scene->getDebuggerBlockItems(), 0u);
    EXPECT_EQ(scene->getDebuggerBlockCount(), 0u);
    EXPECT_EQ(scene->getDebuggerObjectCount(), 0u);
    EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
}

TEST_F(SceneDebuggerTest, AnAnnouncementWhileASceneIsInsideItsStepReportsCodeTwoAndStillAnnouncesIt) {
    m_link.connected = false;
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, kDebuggerTestGravity, 0.0f);
    descriptor.flags = kSceneFlagOwnStepThread;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    addSphereBody(scene->getLowLevelScene(), Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    HoldingStepController controller;
    scene->getLowLevelScene()->setStepController(&controller);
    scene->simulate(kDebuggerTestStep);
    while (!controller.entered.load()) {
    }
    const size_t before = reportCount();
    m_link.connect();
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(callCount("createObject", scene), 1u) << "announced all the same";
    // A mask change withdraws and announces again: once more for each.
    m_link.setGroupMask(0xFFFFu);
    EXPECT_EQ(reportCount(), before + 3);
    EXPECT_EQ(callCount("removeObject", scene), 1u);
    EXPECT_EQ(callCount("createObject", scene), 2u);
    controller.released.store(true);
    EXPECT_TRUE(scene->completeStep(kStepStatusFinished, true, nullptr));
    scene->getLowLevelScene()->setStepController(nullptr);
}

TEST_F(SceneDebuggerTest, AThousandAndTwentyFiveMarkersTakeTwoBlocksAndAFrameOfTenRemovesTheRest) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    constexpr uint32_t kBalls = 1025;
    constexpr uint32_t kKept = 10;
    const float radius = 0.25f;
    PhysicsActor* ground = addGround(scene, 40.0f);
    ASSERT_NE(ground, nullptr);
    std::vector<PhysicsActor*> balls;
    for (uint32_t i = 0; i < kBalls; ++i) {
        const Vector3 at{-32.0f + 2.0f * radius * 1.25f * static_cast<float>(i % 64), radius,
                         -32.0f + 2.0f * radius * 1.25f * static_cast<float>(i / 64)};
        balls.push_back(addBall(scene, at, radius));
        ASSERT_NE(balls.back(), nullptr);
    }
    // One contact point for each ball resting on the ground's face.
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getDebuggerBlockItems(), kBalls);
    EXPECT_EQ(scene->getDebuggerBlockCount(), 2u);
    for (uint32_t n = 0; n < kBalls; ++n) {
        const DebuggerBlockEntry* entry = scene->getDebuggerEntry(n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(callCount("createObject", entry), 1u) << n;
        EXPECT_TRUE(entry->firstKey == keyOf(ground) || entry->secondKey == keyOf(ground)) << n;
    }
    for (uint32_t i = kKept; i < kBalls; ++i) {
        scene->releaseActor(balls[i]);
    }
    m_link.calls.clear();
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getDebuggerBlockItems(), kKept);
    EXPECT_EQ(scene->getDebuggerBlockCount(), 2u) << "blocks stay for the next frames";
    for (uint32_t n = 0; n < kBalls; ++n) {
        const DebuggerBlockEntry* entry = scene->getDebuggerEntry(n);
        const bool kept = n < kKept;
        EXPECT_EQ(callCount("removeObject", entry), kept ? 0u : 1u) << n;
        EXPECT_EQ(callCount("createObject", entry), 0u) << n;
        EXPECT_EQ(entry->firstKey != 0, kept) << n;
    }
    // A kept entry leaves its old keys and is published again.
    for (uint32_t n = 0; n < kKept; ++n) {
        const DebuggerBlockEntry* entry = scene->getDebuggerEntry(n);
        size_t detached = 0;
        for (const auto& call : m_link.calls) {
            detached += call.operation == "detachObject" && call.other == entry ? 1 : 0;
        }
        EXPECT_EQ(detached, 2u) << n;
    }
}

TEST_F(SceneDebuggerTest, APickOfAnotherScenesActorOrOfAStaticActorMakesNoDragAnchor) {
    SdkScene* scene = makeScene();
    SdkScene* other = makeScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(other, nullptr);
    PhysicsActor* ground = addGround(scene, 5.0f);
    PhysicsActor* stranger = addBall(other, Vector3{0.0f, 3.0f, 0.0f}, 0.5f);
    m_link.dragTarget = Vector3{1.0f, 2.0f, 3.0f};
    m_link.pickedObject = keyOf(stranger);
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getPickedActor(), nullptr);
    EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
    m_link.pickedObject = keyOf(ground);
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getPickedActor(), ground);
    EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
    EXPECT_EQ(scene->getDragJoint(), nullptr);
    EXPECT_EQ(scene->getActorCount(), 1u);
}

TEST_F(SceneDebuggerTest, APickedDynamicActorIsPulledToTheTargetByASpringJointToAKinematicAnchor) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    ASSERT_NE(ball, nullptr);
    const Vector3 target{2.0f, 6.0f, -1.0f};
    m_link.dragTarget = target;
    m_link.pickedObject = keyOf(ball);
    stepScene(scene, kDebuggerTestStep);
    ASSERT_EQ(scene->getPickedActor(), ball);
    PhysicsActor* anchor = scene->getDragAnchorActor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->isDynamic());
    EXPECT_STREQ(anchor->getName(), kDragAnchorName);
    const Vector3 anchorAt = positionOf(anchor);
    EXPECT_FLOAT_EQ(anchorAt.x, target.x);
    EXPECT_FLOAT_EQ(anchorAt.y, target.y);
    EXPECT_FLOAT_EQ(anchorAt.z, target.z);
    // The pick of the anchor itself counts as none: the drag goes on.
    PhysicsJoint* joint = scene->getDragJoint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->getType(), kJointTypeDistance);
    EXPECT_STREQ(joint->getName(), kDragJointName);
    PhysicsActor* actors[2];
    joint->getActors(actors[0], actors[1]);
    EXPECT_EQ(actors[0], ball);
    EXPECT_EQ(actors[1], anchor);
    DistanceJointDescriptor d;
    joint->writeDescriptor(d);
    EXPECT_EQ(d.distanceFlags, kDistanceJointFlagMax | kDistanceJointFlagMin | kDistanceJointFlagSpring);
    const float mass = ball->getMass();
    EXPECT_FLOAT_EQ(d.spring.stiffness, mass * kDragSpringPerMass);
    EXPECT_FLOAT_EQ(d.spring.damping, 2.0f * mass);
    // The anchors are the target in each actor's frame (where the ball was when the joint was made).
    Matrix3x4 anchorPose;
    anchor->getWorldPose(anchorPose);
    EXPECT_NEAR(d.localAnchors[1].length(), 0.0f, 1e-6f);
    EXPECT_NEAR(d.localAnchors[0].x, target.x, 1e-4f);
    EXPECT_NEAR(d.localAnchors[0].z, target.z, 1e-4f);
    // Pulled for a few seconds (free, it would have fallen over a hundred metres), the ball hangs by the
    // point it was picked at: that point stays at the target, give or take the spring's sag.
    for (int i = 0; i < 300; ++i) {
        stepScene(scene, kDebuggerTestStep);
    }
    Matrix3x4 pose;
    ball->getWorldPose(pose);
    Vector3 held;
    pose.transformPointInto(d.localAnchors[0], held);
    Vector3 offset;
    held.subtractInto(offset, target);
    EXPECT_LT(offset.length(), 0.25f);
    EXPECT_LT(positionOf(ball).y, target.y) << "the ball hangs below the point it is held by";
    // The tool picks the anchor: as no pick, the drag lets go.
    m_link.pickedObject = keyOf(anchor);
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getPickedActor(), nullptr);
    EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
    EXPECT_EQ(scene->getDragJoint(), nullptr);
    EXPECT_EQ(scene->getActorCount(), 1u);
    EXPECT_EQ(scene->getJointCount(), 0u);
}

TEST_F(SceneDebuggerTest, ABallOfACompartmentIsDraggedByAnAnchorInTheSameCompartment) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* compartment = scene->createCompartment(CompartmentDescriptor());
    ASSERT_NE(compartment, nullptr);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    BodyDescriptor body;
    body.wakeCountdown = 1e9f;
    ActorDescriptor descriptor;
    descriptor.worldPose = debuggerTestPose(Vector3{0.0f, 5.0f, 0.0f});
    descriptor.shapes.pushBack(&sphere);
    descriptor.body = &body;
    descriptor.density = 1.0f;
    descriptor.compartment = compartment;
    PhysicsActor* ball = scene->createActor(descriptor);
    ASSERT_NE(ball, nullptr);
    const Vector3 target{1.0f, 6.0f, 0.0f};
    m_link.dragTarget = target;
    m_link.pickedObject = keyOf(ball);
    stepScene(scene, kDebuggerTestStep);
    PhysicsActor* anchor = scene->getDragAnchorActor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(static_cast<api::ActorObject*>(anchor)->getCompartment(), compartment);
    ASSERT_NE(scene->getDragJoint(), nullptr) << "both ends in one scene core";
    EXPECT_NE(compartment->getLowLevelScene()->jointListHead, nullptr);
    for (int i = 0; i < 300; ++i) {
        stepScene(scene, kDebuggerTestStep);
    }
    // Held by the point it was picked at, (1, 1, 0) from its centre: the centre hangs about that far from
    // the target instead of having fallen for five seconds.
    Vector3 offset;
    positionOf(ball).subtractInto(offset, target);
    EXPECT_LT(offset.length(), std::sqrt(2.0f) + 0.25f);
    EXPECT_GT(positionOf(ball).y, 4.0f);
}

TEST_F(SceneDebuggerTest, ADragTargetThatIsNotFiniteOrTooFarIsIgnoredUntilAUsableOneComes) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    ASSERT_NE(ball, nullptr);
    m_link.pickedObject = keyOf(ball);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const size_t reports = reportCount();
    const float beyond = 2.0f * kDragTargetLimit;
    for (const Vector3& target : {Vector3{nan, 0.0f, 0.0f}, Vector3{0.0f, infinity, 0.0f},
                                  Vector3{0.0f, 0.0f, -nan}, Vector3{0.0f, -beyond, 0.0f}}) {
        m_link.dragTarget = target;
        for (int i = 0; i < 10; ++i) {
            stepScene(scene, kDebuggerTestStep);
            const Vector3 at = positionOf(ball);
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        }
        EXPECT_EQ(scene->getPickedActor(), ball);
        EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
    }
    EXPECT_EQ(reportCount(), reports + 1) << "one warning while the target stays unusable";
    // A finite target: the drag starts there; a NaN one later leaves the anchor where it was.
    m_link.dragTarget = Vector3{1.0f, 5.0f, 0.0f};
    stepScene(scene, kDebuggerTestStep);
    PhysicsActor* anchor = scene->getDragAnchorActor();
    ASSERT_NE(anchor, nullptr);
    m_link.dragTarget = Vector3{nan, nan, nan};
    for (int i = 0; i < 30; ++i) {
        stepScene(scene, kDebuggerTestStep);
        for (const PhysicsActor* actor : {ball, anchor}) {
            const Vector3 at = positionOf(actor);
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
        }
    }
    const Vector3 kept = positionOf(anchor);
    EXPECT_EQ(kept.x, 1.0f);
    EXPECT_EQ(kept.y, 5.0f);
    EXPECT_EQ(kept.z, 0.0f);
}

TEST_F(SceneDebuggerTest, ReleasingThePickedActorTakesTheDragJointWithIt) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* ball = addBall(scene, Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    m_link.pickedObject = keyOf(ball);
    m_link.dragTarget = Vector3{0.0f, 6.0f, 0.0f};
    stepScene(scene, kDebuggerTestStep);
    ASSERT_NE(scene->getDragJoint(), nullptr);
    scene->releaseActor(ball);
    EXPECT_EQ(scene->getDragJoint(), nullptr);
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->getPickedActor(), nullptr);
    // The next frame finds no pick and lets the anchor go.
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(scene->getDragAnchorActor(), nullptr);
    EXPECT_EQ(scene->getActorCount(), 0u);
}

TEST_F(SceneDebuggerTest, DebugObjectsUpToTheFirstRepeatedKeyAreAnnouncedUpdatedOrReplaced) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    const auto key = [](uint32_t k) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(k)); };
    const DebugObjectRecord first[] = {
        {11, 3, {1, 2, 3}, 0.5f}, {12, 3, {}, 1.0f}, {13, 4, {}, 2.0f}, {11, 3, {}, 9.0f}};
    m_link.calls.clear();
    scene->receiveDebugObjects(first, 4);
    EXPECT_EQ(scene->getDebuggerObjectCount(), 3u) << "the fourth repeats the first key";
    const auto created = m_link.callsOf("createObject");
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].identity, key(11));
    EXPECT_EQ(created[2].typeCode, 4u);
    EXPECT_EQ(callCount("attachObject", scene), 3u);
    const auto positions = m_link.callsOf("sendVector");
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0].floats, (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(positions[0].initial);

    // The same keys again: their values only.
    m_link.calls.clear();
    const DebugObjectRecord same[] = {{11, 3, {}, 4.0f}, {12, 3, {}, 5.0f}, {13, 4, {}, 6.0f}};
    scene->receiveDebugObjects(same, 3);
    EXPECT_TRUE(m_link.callsOf("createObject").empty());
    EXPECT_TRUE(m_link.callsOf("removeObject").empty());
    const auto values = m_link.callsOf("sendFloat");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2].floats[0], 6.0f);
    EXPECT_FALSE(values[2].initial);

    // A key changed in place: that object alone is replaced.
    m_link.calls.clear();
    const DebugObjectRecord changed[] = {{11, 3, {}, 0.0f}, {21, 5, {}, 0.0f}, {13, 4, {}, 0.0f}};
    scene->receiveDebugObjects(changed, 3);
    EXPECT_EQ(m_link.callsOf("removeObject").size(), 1u);
    EXPECT_EQ(callCount("removeObject", key(12)), 1u);
    ASSERT_EQ(m_link.callsOf("createObject").size(), 1u);
    EXPECT_EQ(m_link.callsOf("createObject")[0].identity, key(21));

    // Another count: every old object goes and the new ones are announced.
    m_link.calls.clear();
    const DebugObjectRecord fewer[] = {{31, 1, {}, 0.0f}};
    scene->receiveDebugObjects(fewer, 1);
    EXPECT_EQ(m_link.callsOf("removeObject").size(), 3u);
    EXPECT_EQ(m_link.callsOf("createObject").size(), 1u);
    EXPECT_EQ(scene->getDebuggerObjectCount(), 1u);
}

TEST_F(SceneDebuggerTest, EachFrameShowsTheSceneCoresIslandsUnderTheScenesObjectsGroup) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* balls[3] = {addBall(scene, Vector3{0.0f, 5.0f, 0.0f}, 0.5f),
                              addBall(scene, Vector3{10.0f, 5.0f, 0.0f}, 0.5f),
                              addBall(scene, Vector3{20.0f, 5.0f, 0.0f}, 0.5f)};
    // Three balls far apart: three islands, each its ball's body as the root.
    uint32_t keys[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(balls[i], nullptr);
        keys[i] = uint32_t(reinterpret_cast<uintptr_t>(scene->lowLevelActorOf(balls[i])->getBody()));
    }
    const uint32_t objectsGroup = debuggerLinkId(scene) + 1u;
    const auto islandsCreated = [&] {
        std::vector<uint32_t> created;
        for (const auto& call : m_link.callsOf("createObject")) {
            if (call.typeCode == kIslandDebugKind) {
                created.push_back(debuggerLinkId(call.identity));
            }
        }
        return created;
    };
    const auto countersOf = [&](const std::string& operation) {
        std::vector<uint32_t> children;
        for (const auto& call : m_link.callsOf(operation)) {
            if (call.group == kDebugCounterGroup) {
                EXPECT_EQ(debuggerLinkId(call.identity), objectsGroup);
                children.push_back(debuggerLinkId(call.other));
            }
        }
        return children;
    };

    m_link.calls.clear();
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(islandsCreated(), (std::vector<uint32_t>{keys[0], keys[1], keys[2]}));
    EXPECT_EQ(countersOf("attachObject"), (std::vector<uint32_t>{keys[0], keys[1], keys[2]}));
    const auto positions = m_link.callsOf("sendVector", "position");
    ASSERT_EQ(positions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Vector3 at = positionOf(balls[i]);
        EXPECT_EQ(debuggerLinkId(positions[size_t(i)].identity), keys[i]);
        EXPECT_NEAR(positions[size_t(i)].floats[0], at.x, 1e-5f);
        EXPECT_NEAR(positions[size_t(i)].floats[1], at.y, 1e-5f);
        EXPECT_NEAR(positions[size_t(i)].floats[2], at.z, 1e-5f);
    }
    for (const auto& value : m_link.callsOf("sendFloat", "value")) {
        EXPECT_EQ(value.floats[0], 1.0f) << "one body in each island";
    }

    // The same islands again: their values only.
    m_link.calls.clear();
    stepScene(scene, kDebuggerTestStep);
    EXPECT_TRUE(islandsCreated().empty());
    EXPECT_TRUE(countersOf("attachObject").empty());
    EXPECT_EQ(m_link.callsOf("sendVector", "position").size(), 3u);

    // A ball goes: its island leaves the group, and the two left are shown anew and put under it again.
    scene->releaseActor(balls[2]);
    m_link.calls.clear();
    stepScene(scene, kDebuggerTestStep);
    EXPECT_EQ(countersOf("detachObject"), (std::vector<uint32_t>{keys[2]}));
    EXPECT_EQ(islandsCreated(), (std::vector<uint32_t>{keys[0], keys[1]}));
    EXPECT_EQ(countersOf("attachObject"), (std::vector<uint32_t>{keys[0], keys[1]}));
}

TEST_F(SceneDebuggerTest, TheDebugRenderableHoldsTheSceneCoresGeometryAndTheWorldAxesWhenAsked) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    const Vector3 a{1.0f, 2.0f, 3.0f};
    const Vector3 b{4.0f, 5.0f, 6.0f};
    scene->getLowLevelScene()->debugRenderable.addLine(a, b, 0xFF123456u);
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 0.0f));
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizeWorldAxes, 2.0f));
    const DebugRenderableView* view = scene->getDebugRenderable();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->lineCount, 1u) << "at scale 0 only the scene core's own geometry";
    EXPECT_EQ(view->lines[0].start.x, a.x);
    EXPECT_EQ(view->lines[0].end.z, b.z);
    EXPECT_EQ(view->lines[0].colour, 0xFF123456u);
    EXPECT_EQ(view->pointCount, 0u);
    EXPECT_EQ(view->triangleCount, 0u);

    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 1.0f));
    view = scene->getDebugRenderable();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->lineCount, 4u);
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const DebugRenderableLine& line = view->lines[axis];
        EXPECT_EQ(line.colour, colours[axis]);
        EXPECT_EQ(line.start.length(), 0.0f);
        const float end[3] = {line.end.x, line.end.y, line.end.z};
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(end[c], c == axis ? 2.0f : 0.0f) << axis;
        }
    }
    EXPECT_EQ(view->lines[3].colour, 0xFF123456u) << "the scene core's geometry comes last";

    WriteLockHolder holder(*scene->getWriteLock());
    ASSERT_TRUE(holder.acquired());
    EXPECT_EQ(scene->getDebugRenderable(), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
}

} // namespace
} // namespace vireo::physicssdk
