// Covers the transform-changed notices of the animator frame, which the write jobs work out and the main
// thread delivers: every listening transform of every animated hierarchy gets each notice exactly once, in
// the order and with the flags of a walk over the hierarchies after all writes (an independent model of
// the hierarchy flush computes them), on the calling thread alone and with one and eight workers. Also
// what listeners do while the notices go out: a listener that removes itself, one that destroys a later
// listening node, one that moves a later node out of its hierarchy, and one that deactivates a later
// animator (whose notices are kept for a later flush, not lost), one that samples a clip on a later
// animator or updates it by hand (whose frame and that write then share one notice per transform); and an
// animator whose hierarchy hangs below another animator's, so that two jobs touch the same transforms, from
// the start or moved there between frames.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "support/AnimatorTestCharacter.h"
#include "support/EntityTestWorld.h"
#include "support/JobQueueWorkers.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kNoticeListenerClassId = 226;
constexpr uint32_t kNoticeNodes = 15;
constexpr int32_t kNoticeFrames = 11;
constexpr float kNoticeRate = 30.0f;
constexpr float kNoticeDelta = 1.0f / 60.0f;

struct NoticeRecord {
    int32_t transformId;
    int32_t flags;
    bool operator==(const NoticeRecord& other) const {
        return transformId == other.transformId && flags == other.flags;
    }
};

std::vector<NoticeRecord> g_notices;
// What a listener does when its transform's notice arrives (after it is recorded).
std::function<void(Component&)> g_noticeAction;

class NoticeListener : public Component {
public:
    NoticeListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kNoticeListenerClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(NoticeListener, label, label, mode);
    }
};

int noticeListenerRecord(Object* object, int, MessageData* data) {
    auto* component = static_cast<Component*>(object);
    g_notices.push_back({component->getEntity()->getTransform()->getInstanceId(), data->getInt()});
    if (g_noticeAction) {
        g_noticeAction(*component);
    }
    return 0;
}

void noticeNoHook(int, AnimatorFrameHook) {}

// ---- the model of the hierarchy flush ----

// A transform as the model sees it: its children in order, whether the frame wrote it, whether its owner
// listens.
struct ModelNode {
    Transform* transform = nullptr;
    std::vector<int> children;
    bool written = false;
    bool listens = false;
};

struct FlushModel {
    std::vector<ModelNode> nodes;
    std::vector<uint32_t> pending;

    int add(Transform* transform, int parent, bool written, bool listens) {
        nodes.push_back({transform, {}, written, listens});
        const int index = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) {
            nodes[static_cast<size_t>(parent)].children.push_back(index);
        }
        return index;
    }
    void send(int n, uint32_t changeFlags, std::vector<NoticeRecord>& out) {
        const uint32_t own = pending[static_cast<size_t>(n)];
        uint32_t flags = changeFlags | own;
        const uint32_t childFlags = flags | kTransformChangedInherited | kTransformChangedPosition;
        if (own != 0) {
            flags &= ~kTransformChangedInherited;
        }
        pending[static_cast<size_t>(n)] = 0;
        const ModelNode& node = nodes[static_cast<size_t>(n)];
        if (node.listens) {
            out.push_back({node.transform->getInstanceId(), static_cast<int32_t>(flags)});
        }
        for (int child : node.children) {
            send(child, childFlags, out);
        }
    }
    void flush(int n, std::vector<NoticeRecord>& out) {
        if (pending[static_cast<size_t>(n)] != 0) {
            send(n, pending[static_cast<size_t>(n)], out);
            return;
        }
        for (int child : nodes[static_cast<size_t>(n)].children) {
            flush(child, out);
        }
    }
    // Every written node pending a position change, then the given roots flushed in order.
    std::vector<NoticeRecord> frame(const std::vector<int>& roots) {
        pending.assign(nodes.size(), 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            pending[i] = nodes[i].written ? kTransformChangedPosition : 0;
        }
        std::vector<NoticeRecord> out;
        for (int root : roots) {
            flush(root, out);
        }
        return out;
    }
};

// ---- the scene ----

class AnimatorChangeNoticeTest : public testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(noticeNoHook);
                addClassRecord(kNoticeListenerClassId, Component::kClassId, "NoticeListener",
                               sizeof(NoticeListener), &NoticeListener::create, false);
            },
            [] {
                runClassInitCallbacks();
                registerMessageHandler(kNoticeListenerClassId, kTransformChangedMessage, noticeListenerRecord,
                                       kMessageParameterValueKindBase);
            });
        g_notices.clear();
        g_noticeAction = nullptr;
        destroyJobQueue();
        startJobQueueWithWorkers(GetParam());
    }
    void TearDown() override {
        g_noticeAction = nullptr;
        destroyJobQueue();
        stopEntityTestWorld(&runClassCleanupCallbacks);
    }

    AnimationClipAsset* makeClip(uint32_t nodes) {
        auto* clip = static_cast<AnimationClipAsset*>(
            produceObject(AnimationClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // Values that change every frame, so that every write raises the node's flag.
        fillAnimatorTestClip(
            *clip, "walk", nodes, kNoticeFrames, kNoticeRate, [](uint32_t curve, int32_t frame) {
                return std::sin(0.3f * static_cast<float>(frame) + 0.1f * static_cast<float>(curve));
            });
        return clip;
    }

    // One layer, one state playing the clip.
    AnimationControllerAsset* makeController(AnimationClipAsset* clip) {
        auto* asset = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        const uint32_t kinds[] = {kValueKindFloat};
        AnimationValueLayout* layout = createValueLayoutFromKinds(kinds, 1, arena);
        layout->descriptors[0].words[kValueSlotIdWord] = 0x61;
        AnimationValueSet* defaults = createValueSet(*layout, arena);
        BlendNodeBlob* node = blobAllocateRecords<BlendNodeBlob>(arena, 1);
        node->motionId = 101;
        node->durationScale = 1.0f;
        BlendGraphBlob* graph = blobAllocateRecords<BlendGraphBlob>(arena, 1);
        blobResizeRecords(graph->nodes.data, graph->nodes.count, 1, arena);
        graph->nodes[0].set(node);
        MachineStateBlob* state =
            buildMachineState(nullptr, 0, 1.0f, true, false, 0.0f, &graph, 1, 10, 10, 0, false, arena);
        StateMachineBlob* machine = buildStateMachine(&state, 1, 0, nullptr, 0, 1, arena);
        ControllerLayerBlob* layer = createLayerBlob(0, 0, arena);
        layer->defaultWeight = 1.0f;
        asset->controller = buildControllerBlob(1, &layer, 1, &machine, layout, defaults, arena);
        asset->animationClips.pushBack(ObjectReference{clip->getInstanceId()});
        return asset;
    }

    // An animated binary-tree hierarchy with listeners on the given nodes and, below node 3, an extra
    // listening child that no curve writes (it only inherits). Returns the model index of its root.
    int addCharacter(const std::vector<uint32_t>& listening, Transform* parent = nullptr,
                     int modelParent = -1) {
        std::vector<Transform*> nodes;
        Entity* root = buildAnimatorTestHierarchy(kNoticeNodes, nodes);
        if (parent != nullptr) {
            nodes[0]->setParent(parent);
        }
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        root->attachComponent(animator);
        animator->setController(ObjectReference{makeController(clip)->getInstanceId()});
        Entity* extra =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        extra->setName("extra");
        auto* extraTransform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        extraTransform->reset();
        extra->attachComponent(extraTransform);
        extraTransform->setParent(nodes[3]);
        nodes.push_back(extraTransform);
        for (uint32_t n : listening) {
            nodes[n]->getEntity()->attachComponent(static_cast<Component*>(
                produceObject(kNoticeListenerClassId, 0, kMemLabelObject, kCreateRegistered)));
        }
        activateAnimatorTestHierarchy(nodes);
        // Model indices: node i of this character is modelFirst + i (the extra one last).
        const int modelFirst = static_cast<int>(model.nodes.size());
        for (uint32_t n = 0; n < nodes.size(); ++n) {
            const bool listens = std::find(listening.begin(), listening.end(), n) != listening.end();
            const int up =
                n == 0 ? modelParent
                       : (n == kNoticeNodes ? modelFirst + 3 : modelFirst + static_cast<int>((n - 1) / 2));
            model.add(nodes[n], up, n != 0 && n != kNoticeNodes, listens);
        }
        characters.push_back(nodes);
        animators.push_back(animator);
        modelRoots.push_back(modelFirst);
        return modelFirst;
    }

    void runFrame() {
        updateAnimatorsParallel(animators.data(), static_cast<uint32_t>(animators.size()), kNoticeDelta, true,
                                true, 0.0f);
    }
    // A frame whose notices are returned (the first frame's own start-up notices are left out).
    std::vector<NoticeRecord> recordFrame() {
        g_notices.clear();
        runFrame();
        std::vector<NoticeRecord> got = g_notices;
        g_notices.clear();
        return got;
    }
    // The model's notices of a frame over the roots flushed in order.
    std::vector<NoticeRecord> expected(const std::vector<int>& roots) { return model.frame(roots); }

    AnimationClipAsset* clip = nullptr;
    FlushModel model;
    std::vector<std::vector<Transform*>> characters;
    std::vector<AnimatorComponent*> animators;
    std::vector<int> modelRoots;
};

TEST_P(AnimatorChangeNoticeTest, EveryListeningTransformHearsOnceInWalkOrderWithTheWalksFlags) {
    clip = makeClip(kNoticeNodes);
    const std::vector<uint32_t> listening = {0, 1, 4, 9, 14, kNoticeNodes};
    for (int i = 0; i < 3; ++i) {
        addCharacter(listening);
    }
    runFrame();
    for (int frame = 0; frame < 4; ++frame) {
        const std::vector<NoticeRecord> got = recordFrame();
        EXPECT_EQ(got, expected(modelRoots)) << "frame " << frame;
        // Written nodes hear of their own position change, the extra child of an inherited one.
        EXPECT_EQ(got.size(), 3u * (listening.size() - 1));
    }
}

TEST_P(AnimatorChangeNoticeTest, ListenersThatRemoveThemselvesOrDestroyALaterNodeAreHonouredInTheSameFrame) {
    clip = makeClip(kNoticeNodes);
    addCharacter({1, 4, 9, 14});
    addCharacter({1, 4, 9, 14});
    runFrame();
    // The first character's node 4 removes its listener; its node 9 destroys the second character's node 14.
    Transform* selfRemoving = characters[0][4];
    Transform* destroyer = characters[0][9];
    Transform* doomed = characters[1][14];
    g_noticeAction = [&](Component& listener) {
        Entity* entity = listener.getEntity();
        if (entity->getTransform() == selfRemoving) {
            entity->removeComponentAt(entity->indexOfComponent(&listener));
        } else if (entity->getTransform() == destroyer && doomed != nullptr) {
            destroyEntityHierarchy(doomed->getEntity());
            doomed = nullptr;
        }
    };
    const int32_t doomedId = doomed->getInstanceId();
    std::vector<NoticeRecord> want = expected(modelRoots);
    const auto isDoomed = [&](const NoticeRecord& r) { return r.transformId == doomedId; };
    want.erase(std::remove_if(want.begin(), want.end(), isDoomed), want.end());
    std::vector<NoticeRecord> got = recordFrame();
    // The destroyed node may hear of its detachment, never of the animation after it.
    for (const NoticeRecord& r : got) {
        if (isDoomed(r)) {
            EXPECT_NE(r.flags & static_cast<int32_t>(kTransformChangedParent), 0);
        }
    }
    got.erase(std::remove_if(got.begin(), got.end(), isDoomed), got.end());
    EXPECT_EQ(got, want);
    // From then on neither the removed listener nor the destroyed node hears anything.
    model.nodes[static_cast<size_t>(modelRoots[0] + 4)].listens = false;
    model.nodes[static_cast<size_t>(modelRoots[1] + 14)].listens = false;
    model.nodes[static_cast<size_t>(modelRoots[1] + 6)].children.clear();
    EXPECT_EQ(recordFrame(), expected(modelRoots));
}

TEST_P(AnimatorChangeNoticeTest, ANodeMovedOutOfItsHierarchyByAListenerHearsOnlyOfItsNewParent) {
    clip = makeClip(kNoticeNodes);
    addCharacter({1, 9, 14});
    addCharacter({1, 9, 14});
    runFrame();
    Transform* mover = characters[0][9];
    Transform* moved = characters[1][14];
    bool done = false;
    g_noticeAction = [&](Component& listener) {
        if (!done && listener.getEntity()->getTransform() == mover) {
            done = true;
            moved->setParent(nullptr);
        }
    };
    std::vector<NoticeRecord> want = expected(modelRoots);
    // The moved node's animated notice is replaced by the one of its re-parenting, sent at the mover's turn.
    const int32_t movedId = moved->getInstanceId();
    want.erase(std::remove_if(want.begin(), want.end(),
                              [&](const NoticeRecord& r) { return r.transformId == movedId; }),
               want.end());
    const auto at =
        std::find(want.begin(), want.end(), NoticeRecord{mover->getInstanceId(), kTransformChangedPosition});
    ASSERT_NE(at, want.end());
    want.insert(at + 1, NoticeRecord{movedId, static_cast<int32_t>(kTransformChangedParent |
                                                                   kTransformChangedLocalValues)});
    EXPECT_EQ(recordFrame(), want);
}

TEST_P(AnimatorChangeNoticeTest, ALaterAnimatorDeactivatedByAListenerKeepsItsChangesForALaterFlush) {
    clip = makeClip(kNoticeNodes);
    addCharacter({1, 9});
    // The extra child hangs below written nodes that do not listen: only their flags bring it a notice.
    addCharacter({4, 9, kNoticeNodes});
    runFrame();
    Entity* second = characters[1][0]->getEntity();
    bool done = false;
    g_noticeAction = [&](Component& listener) {
        if (!done && listener.getEntity()->getTransform() == characters[0][1]) {
            done = true;
            second->deactivate(0);
        }
    };
    EXPECT_EQ(recordFrame(), expected({modelRoots[0]}));
    // The second hierarchy's changes were written but not sent: a flush of its root sends them now.
    characters[1][0]->flushPendingChanges();
    std::vector<NoticeRecord> got = g_notices;
    g_notices.clear();
    EXPECT_EQ(got, expected({modelRoots[1]}));
}

TEST_P(AnimatorChangeNoticeTest, AClipSampledByAListenerSendsALaterAnimatorsNoticesOnceAtThatMoment) {
    clip = makeClip(kNoticeNodes);
    addCharacter({1, 9});
    addCharacter({4, 9, kNoticeNodes});
    runFrame();
    Transform* sampler = characters[0][1];
    bool done = false;
    g_noticeAction = [&](Component& listener) {
        if (!done && listener.getEntity()->getTransform() == sampler) {
            done = true;
            EXPECT_TRUE(animators[1]->sampleClip(*clip, 0.1f));
        }
    };
    // The second hierarchy's frame writes and the sample's are sent together by the sample's flush, inside
    // the first hierarchy's notices; the second animator's own turn then finds nothing to send.
    std::vector<NoticeRecord> want = expected({modelRoots[0]});
    const std::vector<NoticeRecord> sampled = expected({modelRoots[1]});
    const auto at = std::find(want.begin(), want.end(),
                              NoticeRecord{sampler->getInstanceId(), kTransformChangedPosition});
    ASSERT_NE(at, want.end());
    want.insert(at + 1, sampled.begin(), sampled.end());
    EXPECT_EQ(recordFrame(), want);
}

TEST_P(AnimatorChangeNoticeTest, ALaterAnimatorUpdatedByHandFromAListenerSendsItsNoticesOnceThen) {
    clip = makeClip(kNoticeNodes);
    addCharacter({1, 9});
    addCharacter({4, 9, kNoticeNodes});
    runFrame();
    Transform* updater = characters[0][1];
    bool done = false;
    g_noticeAction = [&](Component& listener) {
        if (!done && listener.getEntity()->getTransform() == updater) {
            done = true;
            animators[1]->updateAlone(kNoticeDelta);
        }
    };
    std::vector<NoticeRecord> want = expected({modelRoots[0]});
    const std::vector<NoticeRecord> updated = expected({modelRoots[1]});
    const auto at = std::find(want.begin(), want.end(),
                              NoticeRecord{updater->getInstanceId(), kTransformChangedPosition});
    ASSERT_NE(at, want.end());
    want.insert(at + 1, updated.begin(), updated.end());
    EXPECT_EQ(recordFrame(), want);
}

TEST_P(AnimatorChangeNoticeTest, AHierarchyBelowAnotherAnimatorsIsWalkedOnceInTheListsOrder) {
    clip = makeClip(kNoticeNodes);
    const int outer = addCharacter({1, 6, 14});
    // The inner character hangs below the outer one's node 6: the outer walk covers it too.
    const int inner = addCharacter({0, 1, 4, kNoticeNodes}, characters[0][6], outer + 6);
    runFrame();
    // The outer animator first: its walk sends every notice, the inner flush finds nothing left.
    EXPECT_EQ(recordFrame(), expected({outer, inner}));
    // The inner one first: its own notices, then the outer walk's inherited ones over the same nodes.
    std::swap(animators[0], animators[1]);
    EXPECT_EQ(recordFrame(), expected({inner, outer}));
}

// The same once the inner character is moved below the outer one between frames, after frames where they
// were apart: the frame's look at which hierarchies are shared sees the move.
TEST_P(AnimatorChangeNoticeTest, AHierarchyMovedBelowAnotherAnimatorsBetweenFramesIsWalkedOnce) {
    clip = makeClip(kNoticeNodes);
    const int outer = addCharacter({1, 6, 14});
    const int inner = addCharacter({0, 1, 4, kNoticeNodes});
    runFrame();
    EXPECT_EQ(recordFrame(), expected({outer, inner}));
    EXPECT_EQ(recordFrame(), expected({outer, inner}));
    characters[1][0]->setParent(characters[0][6]);
    model.nodes[static_cast<size_t>(outer + 6)].children.push_back(inner);
    // The move's own notices go out with the next frame's; the frames after it are the walk's alone.
    runFrame();
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(recordFrame(), expected({outer, inner})) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, AnimatorChangeNoticeTest, testing::Values(0, 1, 8),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::to_string(info.param) + "Workers";
                         });

} // namespace
} // namespace vireo
