#pragma once
// The SDK's process-wide table of 103 numbered float parameters: current values, defaults and the range
// each value is kept in, plus a change counter that scenes compare with their own stamp to see that a
// value moved. The SDK root fills it once when it is created and is its only writer afterwards; the scene
// core reads current values straight from it.

#include <cstdint>

namespace vireo::physicssdk {

inline constexpr uint32_t kSdkParameterCount = 103;

// Parameters read by name elsewhere in the SDK.
inline constexpr uint32_t kSdkParameterFirstContextValue = 4; // handed to a scene's first task context
// The same parameter as the contacts and joint limits read it: the relative normal velocity (not above 0)
// below which a contact or limit with restitution bounces.
inline constexpr uint32_t kSdkParameterBounceThreshold = kSdkParameterFirstContextValue;
inline constexpr uint32_t kSdkParameterDrivenMode = 8;           // switch of the parameter-driven step mode
inline constexpr uint32_t kSdkParameterVisualizationScale = 9;   // 0 turns visualisation off
inline constexpr uint32_t kSdkParameterVisualizeWorldAxes = 10;  // length of a scene's drawn world axes
inline constexpr uint32_t kSdkParameterBodyDebugLines = 22;      // bodies draw their island links
inline constexpr uint32_t kSdkParameterSweepDrawing = 50;        // swept collision draws its sweeps
inline constexpr uint32_t kSdkParameterSkeletonDrawing = 51;     // shapes draw their swept skeletons
inline constexpr uint32_t kSdkParameterSweepSkin = 73;           // swept collision stops this far short
inline constexpr uint32_t kSdkParameterShapeBounds = 38;         // visualised shapes draw their bounds
inline constexpr uint32_t kSdkParameterActorBounds = 41;         // actors draw their shapes' united bounds
inline constexpr uint32_t kSdkParameterJointCollision = 69;      // jointed bodies' shapes collide
inline constexpr uint32_t kSdkParameterTriggerTriggerPairs = 70; // two triggers make a pair
inline constexpr uint32_t kSdkParameterSkipGeometryLock = 96;    // not 0: shared geometry locks no scene
inline constexpr uint32_t kSdkParameterFixedFirst = 78;          // its range is its one value, 1
inline constexpr uint32_t kSdkParameterFixedSecond = 79;         // range 0 to 0: unrestricted

// The defaults and fixed values the table fills. Their names are the parameters' numbers; each comment
// says what the parameter tunes.
inline constexpr float kParameterDefault0 = 0.025f; // 0: contact skin width
inline constexpr float kParameterDefault1 = 0.14f;  // 1: squared linear sleep speed
inline constexpr float kParameterDefault2 = 0.2f;   // 2: bounce threshold (speed)
inline constexpr float kParameterDefault3 = 0.2f;   // 3: penetration correction speed
inline constexpr float kParameterDefault4 = -1.0f;  // 4: the bounce threshold (a velocity, not above 0)
inline constexpr float kParameterDefault7 = 50.0f;  // 7: default angular speed limit of new bodies (rad/s)
inline constexpr float kParameterDefault73 = 0.5f;  // 73: swept-collision motion fraction
inline constexpr float kParameterDefault75 = 0.01f; // 75 and 97: small distance of the contact tests
inline constexpr float kParameterDefault76 = 0.1f;  // 76: bounds inflation of moving shapes
inline constexpr float kParameterDefault77 = 4.0f;  // 77: solver iteration default
inline constexpr float kParameterMin97 = 0.0001f;   // 97: the smallest small distance
inline constexpr float kParameterFixed78 = 1.0f;    // 78: a version marker that cannot move
inline constexpr float kParameterFixed79 = 0.0f;    // 79: a reserved value (0 to 0 restricts nothing)

struct SdkParameterTable {
    float values[kSdkParameterCount];
    float defaults[kSdkParameterCount];
    float minimums[kSdkParameterCount];
    float maximums[kSdkParameterCount];
    // 0 before the defaults are filled, 1 after, then one more for each setter call.
    uint32_t changeCount;
};

// The process-wide table (zero until the SDK root fills it).
SdkParameterTable& getSdkParameterTable();

// Writes the listed parameters' defaults and ranges into the three descriptive arrays (ids the table does
// not list keep what the arrays held), then copies the 103 defaults into the current values.
void initSdkParameterTable(float* current, float* minimum, float* maximum, float* defaults);

// Fills the process-wide table: its change counter to 0, the defaults and ranges, then the counter to 1.
void resetSdkParameterTable();

// The current value of a parameter; 0 with a code-1 report for an id past the table.
float getSdkParameter(uint32_t id);
// Raises the change counter, then stores the value: any finite value for a parameter whose minimum and
// maximum are both 0, else only one within [minimum, maximum]. Code 1, the value unchanged, for an id past
// the table, a value outside the range or a NaN or infinity where the table gives no range.
bool setSdkParameter(uint32_t id, float value);

} // namespace vireo::physicssdk
