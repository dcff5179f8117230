/*
 * Drives the script-side component calls against native entities and compares the text each probe
 * returns with the ids, tags, active flags and message log on the native side. One helper makes
 * the same sequence of owner-reaching calls for whichever component it is given, so an attached
 * and a detached component are measured by the same calls. The other tests switch the owner on and
 * off, use a wrapper whose component was destroyed, and set a quality value that is kept per
 * level. Probe arguments travel as untyped pointers: managed objects go in directly, plain values
 * by the address of a local that must live until the call returns.
 */
#include "EntityBindingsTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

class ComponentBindingsTest : public EntityBindingsTestWorld {
protected:
    // The cast only lets a string stand in the same argument lists as the wrappers; the probes
    // receive untyped pointers either way.
    static ManagedObject* str(const char* value) {
        return reinterpret_cast<ManagedObject*>(newManagedString(value));
    }

    // Every owner-reaching call of the component probes, one result text per call.
    std::vector<std::pair<std::string, std::string>> ownerCalls(Component* component) {
        // Order matters from here on, because later calls see what earlier ones changed: the tag
        // is read and compared before SetTag changes it, and the owner is switched off last, after
        // the messages went out.
        ManagedObject* self = wrap(component);
        std::vector<std::pair<std::string, std::string>> results;
        // The list's length is passed on as the argument count, so each list needs one entry per
        // parameter of its probe.
        auto run = [&](const char* label, const char* method, std::vector<void*> arguments) {
            results.emplace_back(label,
                                 text(method, arguments.data(), static_cast<int32_t>(arguments.size())));
        };
        run("transform", "Transform", {self});
        run("camera", "Getter", {self, str("Camera")});
        run("renderer", "Getter", {self, str("Renderer")});
        run("GetComponent", "GetComponent", {self, typeOf("ProbeRenderer")});
        run("arrays", "ComponentArrays", {self});
        bool children = true;
        int32_t filler = 0;
        run("list", "FillList", {self, &filler, &children});
        run("tag", "GetTag", {self});
        run("HasTag", "HasTag", {self, str("Player")});
        run("SetTag", "SetTag", {self, str("Player")});
        run("send", "Send", {self, str("to"), str("Ping"), nullptr});
        run("upwards", "Send", {self, str("upwards"), str("Ping"), nullptr});
        run("broadcast", "Send", {self, str("broadcast"), str("Ping"), nullptr});
        bool off = false;
        run("set active", "SetOwnerActive", {self, &off});
        return results;
    }
};

TEST_F(ComponentBindingsTest, ComponentCallsAreTheEntityCallsOfTheOwner) {
    Entity* root = makeEntity("Root");
    // The owner sits between a parent and a child so that the three message directions can be told
    // apart in the log.
    Entity* owner = makeEntity("Owner", root);
    Entity* child = makeEntity("Child", owner);
    // The calls start from the camera, so finding the renderer shows that the look-up goes through
    // the owner and not through the component itself.
    Component* camera = addComponent(owner, kEntityBindingsCameraId);
    Component* renderer = addComponent(owner, kEntityBindingsMeshRendererId);
    Component* childRenderer = addComponent(child, kEntityBindingsRendererId);
    addScript(root, "root");
    addScript(owner, "owner");
    addScript(child, "child");
    // The list probe asks for children too, so the owner's renderer is expected first and the
    // child's after it.
    const std::string renderers = id(renderer) + "," + id(childRenderer);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"transform", id(owner->getTransform())},
        {"camera", id(camera)},
        {"renderer", id(renderer)},
        {"GetComponent", id(renderer)},
        {"arrays", "Component[" + id(renderer) + "] ProbeRenderer[" + id(renderer) + "]"},
        {"list", "2 1 ProbeRenderer[" + renderers + "]"},
        {"tag", "Untagged"},
        {"HasTag", "False"},
        {"SetTag", "set"},
        {"send", "sent"},
        {"upwards", "sent"},
        {"broadcast", "sent"},
        {"set active", "False"},
    };
    EXPECT_EQ(ownerCalls(camera), expected);
    EXPECT_EQ(owner->getTag(), kEntityBindingsPlayerTag);
    // Three sends leave five entries: the plain one reaches the owner alone, the upwards one the
    // owner and then the root, the broadcast the owner and then the child.
    EXPECT_EQ(log(), "owner:Ping;owner:Ping;root:Ping;owner:Ping;child:Ping;");
    EXPECT_FALSE(owner->isActive());
    void* arguments[1] = {wrap(camera)};
    // Switching the owner off does not cut the component from it: the entity is still reported,
    // now with a false active state.
    EXPECT_EQ(text("Owner", arguments, 1), id(owner) + " False");
}

TEST_F(ComponentBindingsTest, ADetachedComponentHasNoEntityIsInactiveAndRaisesForEveryOtherCall) {
    Entity* owner = makeEntity("Owner");
    Component* detached = addComponent(owner, kEntityBindingsRendererId);
    // Removal leaves the component object alive, so its wrapper still works and only the way to an
    // owner is gone.
    owner->removeComponentAt(owner->indexOfComponent(detached));
    ASSERT_EQ(detached->getEntity(), nullptr);
    void* arguments[1] = {wrap(detached)};
    EXPECT_EQ(text("Owner", arguments, 1), "null False");
    // All thirteen calls need an owner, so each has to raise; the trace names the one that did
    // not.
    for (const auto& [label, result] : ownerCalls(detached)) {
        SCOPED_TRACE(label);
        EXPECT_EQ(result, "EngineException");
    }
}

TEST_F(ComponentBindingsTest, SwitchingTheOwnerOnWhenActiveChangesNothingAndOffThenOnRestoresIt) {
    Entity* parent = makeEntity("Parent");
    Entity* owner = makeEntity("Owner", parent);
    Component* component = addComponent(owner, kEntityBindingsRendererId);
    // The text returned is the active state read after the set, which need not be the value passed
    // in.
    auto setActive = [&](bool value) {
        void* arguments[2] = {wrap(component), &value};
        return text("SetOwnerActive", arguments, 2);
    };
    EXPECT_EQ(setActive(true), "True");
    EXPECT_TRUE(owner->isActive());
    EXPECT_EQ(setActive(false), "False");
    EXPECT_FALSE(owner->isActive());
    EXPECT_EQ(setActive(true), "True");
    // Off in the hierarchy through its parent: switching on sets its own flag, the hierarchy stays off.
    parent->setActive(false);
    EXPECT_EQ(setActive(true), "False");
    // The native flag is the entity's own, so it can be true while the script was just told False.
    EXPECT_TRUE(owner->isActive());
}

TEST_F(ComponentBindingsTest, DeadComponentReceiversRaiseNullReference) {
    Entity* owner = makeEntity("Owner");
    Component* component = addComponent(owner, kEntityBindingsRendererId);
    // Taken while the component is alive, because the calls below need a wrapper that has outlived
    // its object.
    ManagedObject* wrapper = wrap(component);
    // Detached before it is destroyed, so that the entity no longer lists a dead component.
    owner->removeComponentAt(owner->indexOfComponent(component));
    destroyObjectImmediately(component, true);
    void* arguments[1] = {wrapper};
    // The probe makes two queries and each raises by itself. A component that is merely detached
    // answers the same probe with "null False".
    EXPECT_EQ(text("Owner", arguments, 1), "NullReferenceException NullReferenceException");
    EXPECT_EQ(text("GetTag", arguments, 1), "NullReferenceException");
}

TEST_F(ComponentBindingsTest, TheQualityLightLimitIsStoredInTheCurrentLevelOnly) {
    ASSERT_NE(quality->currentLevel(), nullptr);
    // Picks a level that is not the current one: 1 when the current index is 0, otherwise 0. The
    // settings need at least two levels for this.
    const int32_t otherIndex = quality->currentIndex == 0 ? 1 : 0;
    const int32_t otherBefore = quality->levels[static_cast<size_t>(otherIndex)].renderLightLimit;
    int32_t value = 9;
    void* arguments[1] = {&value};
    EXPECT_EQ(text("SetLightLimit", arguments, 1), "set");
    EXPECT_EQ(quality->currentLevel()->renderLightLimit, 9);
    EXPECT_EQ(quality->levels[static_cast<size_t>(otherIndex)].renderLightLimit, otherBefore);
}

} // namespace vireo
