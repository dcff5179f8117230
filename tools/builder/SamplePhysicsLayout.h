#pragma once
// The sample game's physics yard: 3D rigid bodies on the ground in front of the player, between the camera
// and the cube, below the HUD's text and clear of the 2D scene, the fountain and the walker's path. A
// static ground collider under the whole ground plane; a pyramid of boxes; a tower of boxes with a ball
// dropped onto its top box at the start; a ramp down which a ball rolls through a trigger box (whose script
// adds points to the score) into a box that takes a hit colour when struck; a door that its hinge's motor
// opens; balls dropped into hollows of the terrain; a ramp of a mesh of its own with a ball dropped onto
// its top; a flag of free cloth on a pole; a rope of capsules hung from a fixed point; a target box that
// the yard's picking script pushes on the recording's right-click. The builder places everything from these
// constants; the whole-run test reads the same constants to find each part in the screenshots.

#include <cmath>
#include <cstdint>

namespace vireo {

// The physics settings the game stores: the largest angular speed of a body (radians per second), high
// enough that the yard's small balls roll at the speed their fall gives them.
inline constexpr float kSampleYardAngularSpeedLimit = 100.0f;

// The ground collider: a slab whose top is the ground plane (y = 0), as large as the drawn plane.
inline constexpr float kSampleYardGroundSize[3] = {16.0f, 1.0f, 16.0f};

// The boxes of the pyramid and the tower: cubes of this side.
inline constexpr float kSampleYardBoxSide = 0.2f;

// The pyramid: layers of boxes in the x-y plane, each layer one box fewer than the one below, standing
// kSampleYardPyramidGap apart; the bottom layer centred on (x, z).
inline constexpr int32_t kSampleYardPyramidLayers = 5;
inline constexpr float kSampleYardPyramidGap = 0.02f;
inline constexpr float kSampleYardPyramidCentre[2] = {-0.55f, -2.0f};

// The tower: boxes stacked on (x, z); a heavy ball dropped from the place given, its centre beyond the top
// box's +x edge by less than its radius, so that it strikes the edge and knocks the top box off.
inline constexpr int32_t kSampleYardTowerBoxes = 6;
inline constexpr float kSampleYardTowerCentre[2] = {1.2f, -1.5f};
inline constexpr float kSampleYardDropStart[3] = {1.37f, 1.8f, -1.5f};
inline constexpr float kSampleYardDropRadius = 0.1f;
inline constexpr float kSampleYardDropMass = 3.0f;

// The ramp: a plank of (length, thickness, width) tilted by the angle about z, its lower end on the
// ground at x = kSampleYardRampFoot, in the lane z = kSampleYardLane. The ball starts resting near its
// upper end and rolls down towards -x.
inline constexpr float kSampleYardLane = -2.85f;
inline constexpr float kSampleYardRampSize[3] = {1.0f, 0.04f, 0.3f};
inline constexpr float kSampleYardRampDegrees = 25.0f;
inline constexpr float kSampleYardRampFoot = 0.35f;
// Where the ball starts, as its distance up the ramp from the ramp's centre.
inline constexpr float kSampleYardRollStart = 0.4f;
inline constexpr float kSampleYardRollRadius = 0.08f;

// The rolling ball's physics material: a rubber that grips the plank (the ball rolls, it does not slide)
// and bounces back off the struck box, its restitution combined with the box's by the larger of the two.
inline constexpr char kSampleYardRubberName[] = "yard rolling ball rubber";
inline constexpr float kSampleYardRubberFriction = 0.9f;
inline constexpr float kSampleYardRubberRestitution = 0.6f;

// The trigger box at the ramp's foot (centre x, size), drawn as a flat pad on the ground, and the points
// its script adds when the ball enters it (tools/sample/YardTrigger.cs).
inline constexpr float kSampleYardTriggerX = 0.15f;
inline constexpr float kSampleYardTriggerSize[3] = {0.2f, 0.3f, 0.3f};
inline constexpr int32_t kSampleYardTriggerPoints = 15;

// The box the ball strikes after the trigger (centre x, size): static, its script gives it the hit
// colour when something first strikes it (tools/sample/StruckBox.cs).
inline constexpr float kSampleYardStruckX = -0.25f;
inline constexpr float kSampleYardStruckSize[3] = {0.15f, 0.25f, 0.3f};

// The door: a panel of (width, height, thickness) whose left edge hangs on a hinge to the world at the
// point given, about the vertical axis. The hinge's stored motor turns it at the speed given (degrees per
// second) until its upper limit, where it stays open.
inline constexpr float kSampleYardHinge[3] = {-1.0f, 0.36f, -2.9f};
inline constexpr float kSampleYardDoorSize[3] = {0.55f, 0.6f, 0.04f};
inline constexpr float kSampleYardDoorSpeed = 60.0f;
inline constexpr float kSampleYardDoorTorque = 2.0f;
inline constexpr float kSampleYardDoorOpenDegrees = 100.0f;

// The sample terrain (tools/sample/SampleTerrain.cs makes it when the game starts, with the same numbers, and
// gives it a heightfield collider of its data): its entity's position, its world size, the samples per side
// of its height grid, and the fraction of the height each sample holds.
inline constexpr float kSampleTerrainPosition[3] = {-7.5f, -0.05f, -3.0f};
inline constexpr float kSampleTerrainSize[3] = {5.0f, 0.7f, 6.0f};
inline constexpr int32_t kSampleTerrainResolution = 33;
inline float sampleTerrainHeightFraction(int32_t column, int32_t row) {
    return 0.7f + 0.3f *
                      static_cast<float>(std::sin(static_cast<double>(static_cast<float>(column) * 0.4f))) *
                      static_cast<float>(std::cos(static_cast<double>(static_cast<float>(row) * 0.35f)));
}
// A grid sample's world position: column along x, row along z, the height over the entity's.
inline void sampleTerrainSamplePosition(int32_t column, int32_t row, float out[3]) {
    const float cells = static_cast<float>(kSampleTerrainResolution - 1);
    out[0] = kSampleTerrainPosition[0] + kSampleTerrainSize[0] * static_cast<float>(column) / cells;
    out[1] = kSampleTerrainPosition[1] + kSampleTerrainSize[1] * sampleTerrainHeightFraction(column, row);
    out[2] = kSampleTerrainPosition[2] + kSampleTerrainSize[2] * static_cast<float>(row) / cells;
}

// The balls dropped onto the terrain: each above a grid sample (column, row) at the bottom of one of the
// terrain's hollows, lower than every sample round it, where it comes to rest; dropped from this height
// over its resting place, so that they still fall when the game has made the terrain and its collider, and
// high enough to be clear of that place in the first screenshot, yet low enough that the camera sees them
// below the ground's far edge even at the start (the sky holds nothing but the sky).
inline constexpr int32_t kSampleTerrainBallSamples[2][2] = {{20, 27}, {27, 18}};
inline constexpr float kSampleTerrainBallRadius = 0.2f;
inline constexpr float kSampleTerrainBallDrop = 0.45f;

// The mesh ramp: a mesh of its own (a slope rising along +x to a flat top, then a wall down to the ground)
// with a triangle-mesh collider; its foot on the ground at x = kSampleMeshRampFoot in the lane
// z = kSampleMeshRampLane, the slope's length along x and the top's, its height and its width along z. A
// ball dropped from above the middle of the top comes to rest on it.
inline constexpr float kSampleMeshRampFoot = 2.35f;
inline constexpr float kSampleMeshRampLane = -2.6f;
inline constexpr float kSampleMeshRampSlope = 0.5f;
inline constexpr float kSampleMeshRampTop = 0.4f;
inline constexpr float kSampleMeshRampHeight = 0.3f;
inline constexpr float kSampleMeshRampWidth = 0.5f;
inline constexpr float kSampleMeshRampBallRadius = 0.1f;
inline constexpr float kSampleMeshRampBallDrop = 0.8f;

// The cart: a body of (length along x, height, width along z) resting on four suspension wheels of the
// radius, mass and travel given (their springs' stiffness and damping), at x = kSampleCartStart in the lane
// z = kSampleCartLane, facing +x; its script (tools/sample/YardCart.cs) drives it with the arrow keys. The
// wheels stand at the body's corners, kSampleCartWheelInset in from its ends and sides, kSampleCartWheelDrop
// below its bottom.
inline constexpr float kSampleCartLane = -3.25f;
inline constexpr float kSampleCartStart = 0.55f;
inline constexpr float kSampleCartSize[3] = {0.4f, 0.08f, 0.26f};
inline constexpr float kSampleCartMass = 1.0f;
inline constexpr float kSampleCartWheelRadius = 0.05f;
inline constexpr float kSampleCartWheelMass = 0.05f;
inline constexpr float kSampleCartWheelTravel = 0.04f;
inline constexpr float kSampleCartWheelSpring[2] = {150.0f, 15.0f};
inline constexpr float kSampleCartWheelInset = 0.05f;
inline constexpr float kSampleCartWheelDrop = 0.02f;
// The gate the cart drives through: two posts kSampleCartGateWidth apart across the lane at x =
// kSampleCartGateX, the trigger box between them (its size), and the points its script adds when the cart
// enters it (tools/sample/CartGate.cs).
inline constexpr float kSampleCartGateX = 1.0f;
inline constexpr float kSampleCartGateWidth = 0.5f;
inline constexpr float kSampleCartGatePostSize[3] = {0.04f, 0.3f, 0.04f};
inline constexpr float kSampleCartGateTriggerSize[3] = {0.06f, 0.25f, 0.44f};
inline constexpr int32_t kSampleCartGatePoints = 20;

// The flag: a static pole of (width, height, depth) standing on the ground at (x, z), and a free cloth of
// (width, height) in the x-y plane facing the camera, its left column inside the pole (which pins it),
// its top row kSampleYardFlagDrop below the pole's top; a grid of the columns and rows of vertices given.
// A wind along +x and a random jitter make it flap; its renderer pauses it while no camera sees it.
inline constexpr float kSampleYardPole[2] = {-1.35f, -2.4f};
inline constexpr float kSampleYardPoleSize[3] = {0.04f, 1.2f, 0.04f};
inline constexpr float kSampleYardFlagSize[2] = {0.5f, 0.3f};
inline constexpr float kSampleYardFlagDrop = 0.04f;
inline constexpr int32_t kSampleYardFlagColumns = 11;
inline constexpr int32_t kSampleYardFlagRows = 7;
inline constexpr float kSampleYardFlagWind[3] = {8.0f, 0.0f, 1.5f};
inline constexpr float kSampleYardFlagJitter[3] = {6.0f, 3.0f, 10.0f};

// The rope: kSampleYardRopeLinks capsules of the radius and length given (end to end, along y) hanging
// down from the fixed point, the top one joined to the world there and each to the one above by a
// swing-twist joint at the point where they meet.
inline constexpr float kSampleYardRopeTop[3] = {0.65f, 1.4f, -0.9f};
inline constexpr int32_t kSampleYardRopeLinks = 5;
inline constexpr float kSampleYardRopeRadius = 0.025f;
inline constexpr float kSampleYardRopeLinkLength = 0.16f;

// The target box: a body of the side given resting on the ground at (x, z), in the camera's own column
// (x = 0), so that its place in the frame does not depend on the frame's width. The recording moves the
// pointer to kSampleYardPickPointer (fractions of the frame from its bottom-left corner), where the box's
// face shows, and right-clicks; the picking script (tools/sample/YardPicker.cs) casts the ray from the
// mouse, pushes the box it hits at the hit point with the impulse given (sideways and up, so that it
// slides clear of where it stood, away from the other parts), lists the colliders within
// kSampleYardPickReach of the hit point and adds kSampleYardPickPoints naming the collider hit.
inline constexpr float kSampleYardTarget[2] = {0.0f, -1.1f};
inline constexpr float kSampleYardTargetSide = 0.2f;
inline constexpr float kSampleYardPickPointer[2] = {0.5f, 0.4f};
inline constexpr float kSampleYardPickPush[3] = {-2.5f, 1.5f, 0.0f};
inline constexpr float kSampleYardPickReach = 0.4f;
inline constexpr int32_t kSampleYardPickPoints = 25;
// Where the picking script shows its lines on the HUD: the first line's left and top and the lines' width
// as fractions of the frame from its top-left corner, and each line's height in pixels.
inline constexpr float kSampleYardPickLines[3] = {0.02f, 0.12f, 0.6f};
inline constexpr float kSampleYardPickLineHeight = 18.0f;

// The colours the parts are drawn in (RGBA, 0..1; the lit shader's colour input).
inline constexpr float kSampleYardPyramidColour[4] = {0.2f, 0.35f, 0.95f, 1.0f};
inline constexpr float kSampleYardTowerColour[4] = {0.25f, 0.75f, 0.3f, 1.0f};
inline constexpr float kSampleYardTowerTopColour[4] = {0.95f, 0.25f, 0.15f, 1.0f};
inline constexpr float kSampleYardBallColour[4] = {0.3f, 0.3f, 0.35f, 1.0f};
inline constexpr float kSampleYardRampColour[4] = {0.6f, 0.45f, 0.3f, 1.0f};
inline constexpr float kSampleYardTriggerColour[4] = {0.95f, 0.85f, 0.2f, 1.0f};
inline constexpr float kSampleYardStruckColour[4] = {0.85f, 0.85f, 0.85f, 1.0f};
inline constexpr float kSampleYardDoorColour[4] = {0.55f, 0.3f, 0.75f, 1.0f};
inline constexpr float kSampleTerrainBallColour[4] = {0.1f, 0.8f, 0.9f, 1.0f};
inline constexpr float kSampleMeshRampColour[4] = {0.85f, 0.55f, 0.7f, 1.0f};
inline constexpr float kSampleMeshRampBallColour[4] = {0.1f, 0.8f, 0.9f, 1.0f};
inline constexpr float kSampleCartColour[4] = {0.95f, 0.5f, 0.05f, 1.0f};
inline constexpr float kSampleCartWheelColour[4] = {0.15f, 0.15f, 0.15f, 1.0f};
inline constexpr float kSampleCartGateColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};
inline constexpr float kSampleYardPoleColour[4] = {0.35f, 0.3f, 0.25f, 1.0f};
inline constexpr float kSampleYardFlagColour[4] = {0.9f, 0.15f, 0.1f, 1.0f};
inline constexpr float kSampleYardRopeColour[4] = {0.95f, 0.5f, 0.0f, 1.0f};
inline constexpr float kSampleYardTargetColour[4] = {0.95f, 0.0f, 0.55f, 1.0f};
// The hit colour (StruckBox.cs sets the same).
inline constexpr float kSampleYardHitColour[4] = {0.9f, 0.1f, 0.8f, 1.0f};

// The names the scripts find the parts by.
inline constexpr char kSampleYardRollingBallName[] = "Yard Rolling Ball";
inline constexpr char kSampleCartName[] = "Yard Cart";
inline constexpr char kSampleCartWheelPrefix[] = "Yard Cart Wheel ";
inline constexpr char kSampleYardTargetName[] = "Yard Target Box";

} // namespace vireo
