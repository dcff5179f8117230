// The scene core's wheel registries and the wheel points of its step: every wheel shape on wheelShapes
// (each knows its index there), the wheels with a contact this step on contactWheels.

#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/WheelShape.h"

#include <initializer_list>

namespace vireo::physicssdk {

void SceneCore::addWheelShape(WheelShape* wheel) {
    wheel->wheelIndex = wheelShapes.size();
    wheelShapes.pushBack(wheel);
}

void SceneCore::removeWheelShape(WheelShape* wheel) {
    const uint32_t index = wheel->wheelIndex;
    if (index >= wheelShapes.size() || wheelShapes.at(index) != wheel) {
        return;
    }
    const uint32_t last = wheelShapes.size() - 1;
    if (index != last) {
        auto* moved = static_cast<WheelShape*>(wheelShapes.at(last));
        wheelShapes.begin()[index] = moved;
        moved->wheelIndex = index;
    }
    wheelShapes.popBack();
    // A wheel gone in the middle of a step must not be visited by the row passes.
    for (uint32_t i = contactWheels.size(); i > 0; --i) {
        if (contactWheels.at(i - 1) == wheel) {
            contactWheels.eraseRange(i - 1, i);
        }
    }
}

void SceneCore::forgetWheelContactsWith(const ShapeCore* shape) {
    for (uint32_t i = 0; i < wheelShapes.size(); ++i) {
        auto* wheel = static_cast<WheelShape*>(wheelShapes.at(i));
        for (WheelContactState* contact : {&wheel->current, &wheel->published}) {
            if (contact->otherShape == shape) {
                contact->otherShape = nullptr;
                contact->contactPosition = kUnlimitedValue;
            }
        }
    }
}

void SceneCore::addContactWheel(WheelShape* wheel) {
    contactWheels.pushBack(wheel);
}

void SceneCore::updateWheelConstraints() {
    for (uint32_t pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < contactWheels.size(); ++i) {
            static_cast<WheelShape*>(contactWheels.at(i))->updateConstraints(pass);
        }
    }
    contactWheels.clear();
}

void SceneCore::finishWheelStep() {
    for (uint32_t i = 0; i < wheelShapes.size(); ++i) {
        static_cast<WheelShape*>(wheelShapes.at(i))->finishStep(timeStep, inverseTimeStep);
    }
}

void SceneCore::publishWheelContacts() {
    for (uint32_t i = 0; i < wheelShapes.size(); ++i) {
        static_cast<WheelShape*>(wheelShapes.at(i))->publishContact();
    }
}

} // namespace vireo::physicssdk
