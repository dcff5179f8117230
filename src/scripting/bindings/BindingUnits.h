#pragma once
// The registration functions of the binding units, and the list that registerAllScriptBindings runs in
// order. Each unit lives in its own source of this folder.

namespace vireo {

void registerObjectBaseBindings();
void registerComponentOwnerBindings();
void registerEntityBindings();
void registerTransformBindings();
void registerInputBindings1();
void registerScriptUtilityBindings();
void registerWrappedRecordBindings();
void registerAssetBindings();

using BindingRegistrationFunction = void (*)();
inline constexpr BindingRegistrationFunction kBindingRegistrationFunctions[] = {
    registerScriptUtilityBindings,  registerInputBindings1, registerObjectBaseBindings,
    registerComponentOwnerBindings, registerEntityBindings, registerTransformBindings,
    registerWrappedRecordBindings,  registerAssetBindings,
};

} // namespace vireo
