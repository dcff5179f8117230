#pragma once
// Scripts make clip override controllers, set the controller each is built on and replace its clips by
// name or by clip.

namespace vireo {

void registerControllerOverrideBindings();

} // namespace vireo
