#pragma once
// ApplicationSettings: the build-wide project settings of the start-up data (class 129, a global manager
// in slot 0 of the manager table). The company and product names name the registry key, the data folders
// and the main window; the default screen size and full-screen state seed the per-user settings; the rest
// are the start-up dialog mode, the colour space, the default cursor, the aspect ratios the settings
// dialog offers and the switches that the platform layer, the log writer and the renderers read.
//
// The object publishes two of its values to the layers below it: the address of colorSpace (the active
// colour space reads it while the object lives) and, whenever stored values have been read, whether
// switch15 turns the log file on.
//
// Stored fields follow the member order below (transfer version 3); the stream kinds pad to 4 bytes after
// the rows that say so.

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// The aspect ratios the settings dialog offers: four fixed ratios, then every other ratio. A byte each,
// 1 allowed.
struct AspectRatioFlags {
    uint8_t aspect4by3 = 1;
    uint8_t aspect5by4 = 1;
    uint8_t aspect16by10 = 1;
    uint8_t aspect16by9 = 1;
    uint8_t otherAspects = 1;
};

// The four fixed ratios in the order they are tried, and how far width / height may lie from one.
inline constexpr int kFixedAspectRatioCount = 4;
inline constexpr float kFixedAspectRatios[kFixedAspectRatioCount] = {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 10.0f,
                                                                     16.0f / 9.0f};
inline constexpr float kAspectRatioTolerance = 0.05f;

// settingsDialogMode values: show the start-up dialog always, or only on request; other values never.
inline constexpr int32_t kSettingsDialogAlways = 1;
inline constexpr int32_t kSettingsDialogOnRequest = 2;

// The default of textSetting.
inline constexpr char kDefaultTextSetting[] = "1.0";

// The names under which older data stores secondaryDefaultWidth and secondaryDefaultHeight.
inline constexpr char kSecondaryDefaultWidthOldName[] = "secondaryScreenWidth";
inline constexpr char kSecondaryDefaultHeightOldName[] = "secondaryScreenHeight";

// The default cursor's texture: its reference is typed with the 2D texture class's name, and the object it
// names must derive from the texture base class.
inline constexpr char kCursorTextureClassName[] = "Texture2D";
inline constexpr int32_t kTextureBaseClassId = 27;

class ApplicationSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 129;
    static constexpr char kClassName[] = "ApplicationSettings";
    static constexpr int32_t kTransferVersion = 3;

    // Every member at its default; publishes the address of colorSpace.
    ApplicationSettings(MemoryLabel label, ObjectCreationMode mode);
    // Withdraws what this object published.
    ~ApplicationSettings() override;
    int32_t getClassId() const override { return kClassId; }

    // Clamps rangeSetting to 0..2 and colorSpace to 0..1.
    void validate() override;
    // Modes 1 and 2, while a graphics device exists: installs the default cursor. Other modes do nothing.
    void awake(int32_t mode) override;

    // The fixed ratios are tried in order; one matches when both sizes are non-zero and width / height lies
    // within kAspectRatioTolerance of it. True at the first matching ratio that is allowed; false when
    // ratios matched but none is allowed; otherAspects when none matched (always so for a zero size).
    bool isAspectRatioAllowed(int32_t width, int32_t height) const;

    // Hands defaultCursorTexture (when it names a texture) and cursorHotspot to the platform's default
    // cursor set-up, when one is installed.
    void installDefaultCursor();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored members, in stored order. Bytes are 0 or 1 where they are switches.
    uint8_t startupSwitch = 0;
    int32_t intSetting1 = 4;
    int32_t intSetting2 = 2;
    int32_t intSetting3 = 1;
    int32_t intSetting4 = -1; // a stored 9000 becomes 4
    int32_t intSetting5 = 0;  // a stored 1 becomes 6, a stored 2 becomes 0
    int32_t intSetting6 = 60;
    String companyName;
    String productName;
    ObjectReference defaultCursorTexture;
    Vector2 cursorHotspot{0.0f, 0.0f};
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t secondaryDefaultWidth = 960;
    int32_t secondaryDefaultHeight = 600;
    int32_t rangeSetting = 1; // 0..2
    int32_t intSetting7 = 1;
    int32_t colorSpace = 0; // 0 gamma, 1 linear
    uint8_t switch1 = 1;
    uint8_t switch2 = 0;
    uint8_t preferDirect3D11 = 1;
    uint8_t displayOptionSwitch = 0;
    int32_t intSetting8 = -1;
    int32_t intSetting9 = -1;
    int32_t settingsDialogMode = kSettingsDialogAlways;
    uint8_t switch3 = 1;
    uint8_t switch4 = 1;
    uint8_t switch5 = 1;
    uint8_t switch6 = 1;
    uint8_t switch7 = 1;
    uint8_t switch8 = 1;
    uint8_t switch9 = 1;
    uint8_t defaultFullScreen = 1;
    uint8_t switch10 = 1;
    uint8_t runInBackground = 0;
    uint8_t switch11 = 0;
    uint8_t switch12 = 0;
    uint8_t switch13 = 0;
    uint8_t switch14 = 1;
    uint8_t switch15 = 1; // the log file
    uint8_t switch16 = 0;
    uint8_t forceSingleInstance = 0;
    uint8_t resizableWindow = 0;
    uint8_t switch17 = 0;
    uint8_t switch18 = 0;
    uint8_t switch19 = 0;
    uint8_t switch20 = 0;
    uint8_t switch21 = 0;
    uint8_t switch22 = 0;
    uint8_t switch23 = 0;
    uint8_t windowSwitch = 0;
    int32_t intSetting10 = 2;
    int32_t intSetting11 = 1;
    uint8_t switch24 = 0;
    uint32_t uintSetting = 0;
    uint8_t switch25 = 0;
    uint8_t switch26 = 0;
    int32_t intSetting12 = 0;
    AspectRatioFlags allowedAspectRatios;
    String textSetting;
    uint8_t switch27 = 0;
    uint8_t switch28 = 0;

    // Not stored: filled at run time by their users.
    String diskCachePathSuffix; // appended to disk-cache paths
    String scriptQueryText;     // returned to scripts
    String runtimeText1;
    String runtimeText2;
    int32_t runtimeValue = 0;

private:
    // Tells the log writer whether switch15 turns the log file on.
    void publishLogFileSetting();
};

// The object in manager slot 0; null before the start-up data is read.
ApplicationSettings* getApplicationSettings();

Object* createApplicationSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Class 129 (class 6 first when it is missing).
void registerApplicationSettingsClass();
// The initialise callback: registers the older names of secondaryDefaultWidth and secondaryDefaultHeight.
void registerApplicationSettingsOldFieldNames();
// The after-graphics callback: installs the default cursor of the settings in manager slot 0, if any.
void installApplicationSettingsCursorAfterGraphics();
// Installs the register, initialise and after-graphics callbacks of class 129.
void registerApplicationSettingsClassCallbacks();

} // namespace vireo
