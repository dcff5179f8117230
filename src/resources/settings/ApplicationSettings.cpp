/*
 * Holds the application settings object: its field-by-field transfer, the checks on its values,
 * the test of a screen size against the allowed aspect ratios, and its class registration. One
 * templated transfer serves reading, writing and layout description, so the order of its calls is
 * the stored layout. Two values reach other layers through shared state: the constructor hands out
 * the address of colorSpace, and each reading transfer passes on the log switch. Two file-level
 * pointers remember which object published last, so that a destructor withdraws only its own
 * values. The default cursor goes out from awake() or from the after-graphics callback.
 */
#include "resources/settings/ApplicationSettings.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/settings/SettingsServices.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/Component.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

// These names are constants because they are needed twice: transfer() stores under them, and the
// old-name registration points at them. Both uses must agree, or data with the older names would
// no longer find its field.
constexpr char kAppSettingsSecondaryWidthName[] = "secondaryDefaultWidth";
constexpr char kAppSettingsSecondaryHeightName[] = "secondaryDefaultHeight";
constexpr char kAppSettingsAspectRatiosName[] = "allowedAspectRatios";
constexpr char kAppSettingsAspectRatiosTypeName[] = "AspectRatioFlags";

// The settings object whose colour-space address, and the one whose log-file switch, are published.
const ApplicationSettings* g_appSettingsColorSpacePublisher = nullptr;
// Set only by a reading transfer, so an object that was created but never read into does not own
// the log-file setting.
const ApplicationSettings* g_appSettingsLogPublisher = nullptr;

// The text is built into a static string so that it outlives the call; a local one would be
// destroyed on return.
const char* appSettingsCursorReferenceTypeName() {
    static String cache;
    return makeReferenceTypeName(kCursorTextureClassName, cache);
}

// The lower bound is tested first. Both bounds are inclusive: with 0 and 2, -3 gives 0, 2 stays
// and 7 gives 2.
int32_t appSettingsClamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// Shared by all branches of the function below, so the described layout and the transferred bytes
// keep the same five members in the same order.
template <typename Kind> void appSettingsTransferAspectMembers(Kind& kind, AspectRatioFlags& flags) {
    kind.transfer(flags.aspect4by3, "aspect4by3");
    kind.transfer(flags.aspect5by4, "aspect5by4");
    kind.transfer(flags.aspect16by10, "aspect16by10");
    kind.transfer(flags.aspect16by9, "aspect16by9");
    kind.transfer(flags.otherAspects, "otherAspects");
}

// The aspect-ratio record as one field of its own, aligned after it.
template <typename Kind> void appSettingsTransferAspectRatios(Kind& kind, AspectRatioFlags& flags) {
    // The type description needs an enclosing named node, and the converting reader must find that
    // node in the stored description before it can read the members. Other kinds move the five
    // bytes directly, since the node itself adds no data.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kAppSettingsAspectRatiosName, kAppSettingsAspectRatiosTypeName, &flags, 0);
        appSettingsTransferAspectMembers(kind, flags);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // endField() belongs inside the branch: it closes a field only when this call has opened
        // one for reading here.
        if (kind.beginFieldOrConvert(&flags, kAppSettingsAspectRatiosName,
                                     kAppSettingsAspectRatiosTypeName)) {
            appSettingsTransferAspectMembers(kind, flags);
            kind.endField();
        }
    } else {
        appSettingsTransferAspectMembers(kind, flags);
    }
    // Five single bytes follow an aligned integer, so three bytes of padding bring the stream to
    // the next multiple of 4 before textSetting.
    kind.align();
}

} // namespace

ApplicationSettings::ApplicationSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), textSetting(kDefaultTextSetting) {
    // An address is published, not a value, so later changes to colorSpace are visible to its
    // reader without another call. The object must therefore stay where it is until the destructor
    // withdraws the address.
    setColorSpaceSettingSource(&colorSpace);
    g_appSettingsColorSpacePublisher = this;
}

ApplicationSettings::~ApplicationSettings() {
    // With two objects alive the later one owns the publication. If A is built, then B, destroying
    // A leaves B's address in place, and destroying B clears it. Without the test, destroying A
    // would cut off B.
    if (g_appSettingsColorSpacePublisher == this) {
        setColorSpaceSettingSource(nullptr);
        g_appSettingsColorSpacePublisher = nullptr;
    }
    // Tracked apart from the colour space because ownership can differ: A may have been read last
    // while B was constructed last.
    if (g_appSettingsLogPublisher == this) {
        setLogFileSetting(LogFileSetting::NoSettings);
        g_appSettingsLogPublisher = nullptr;
    }
}

// Takes over ownership as well as setting the value, so the object read last is the one whose
// destruction returns the log to NoSettings.
void ApplicationSettings::publishLogFileSetting() {
    setLogFileSetting(switch15 != 0 ? LogFileSetting::Enabled : LogFileSetting::Disabled);
    g_appSettingsLogPublisher = this;
}

void ApplicationSettings::validate() {
    rangeSetting = appSettingsClamp(rangeSetting, 0, 2);
    colorSpace = appSettingsClamp(colorSpace, 0, 1);
}

void ApplicationSettings::awake(int32_t mode) {
    // Settings that awake before a graphics device exists are skipped here; the after-graphics
    // callback installs their cursor instead.
    if ((mode == 1 || mode == 2) && hasGraphicsDeviceForSettings()) {
        installDefaultCursor();
    }
}

bool ApplicationSettings::isAspectRatioAllowed(int32_t width, int32_t height) const {
    // The order must match kFixedAspectRatios, because one index i selects both the ratio and its
    // switch.
    const uint8_t allowed[kFixedAspectRatioCount] = {
        allowedAspectRatios.aspect4by3, allowedAspectRatios.aspect5by4, allowedAspectRatios.aspect16by10,
        allowedAspectRatios.aspect16by9};
    bool matched = false;
    // Guards the division. A zero size leaves matched false and falls through to otherAspects.
    if (width != 0 && height != 0) {
        const float ratio = static_cast<float>(width) / static_cast<float>(height);
        for (int i = 0; i < kFixedAspectRatioCount; ++i) {
            // The bands around 4:3 and 5:4 overlap, as their centres are only about 0.083 apart.
            // 1290 x 1000 gives 1.29, which lies within 0.05 of both. 1366 x 768 gives about 1.779
            // and matches 16:9 alone, while 2560 x 1080 gives about 2.37 and matches none.
            if (std::fabs(ratio - kFixedAspectRatios[i]) < kAspectRatioTolerance) {
                if (allowed[i] != 0) {
                    return true;
                }
                // A forbidden match must not end the loop, since a later overlapping ratio may
                // still be allowed. At 1.29, with 4:3 off and 5:4 on, the result is true.
                matched = true;
            }
        }
    }
    // A size that matched a forbidden fixed ratio must not be let in through otherAspects.
    if (matched) {
        return false;
    }
    return allowedAspectRatios.otherAspects != 0;
}

void ApplicationSettings::installDefaultCursor() {
    const DefaultCursorSetter setter = getDefaultCursorSetter();
    if (setter == nullptr) {
        return;
    }
    // Resolved only once a setter is known to exist. A null result is still passed on below,
    // together with the hotspot.
    Object* texture = defaultCursorTexture.resolve();
    if (texture != nullptr && !isDerivedFrom(texture->getClassId(), kTextureBaseClassId)) {
        // Damaged data: a cursor made from another kind of object would misread it. The arrow stands in.
        VIREO_REPORT("The default cursor of the application settings does not name a texture",
                     kDiagnosticError, getInstanceId());
        texture = nullptr;
    }
    setter(texture, cursorHotspot.x, cursorHotspot.y);
}

// Adding, moving or retyping a row changes the stored layout. The row names identify fields for
// the converting reader, so they are part of the format too.
template <typename Kind> void ApplicationSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.setVersion(kTransferVersion);

    kind.transfer(startupSwitch, "startupSwitch");
    kind.align();
    kind.transfer(intSetting1, "intSetting1");
    kind.transfer(intSetting2, "intSetting2");
    kind.transfer(intSetting3, "intSetting3");
    kind.transfer(intSetting4, "intSetting4");
    // Replaced after the row has been transferred, so an old stored value never stays in the
    // member.
    if (intSetting4 == 9000) {
        intSetting4 = 4;
    }
    kind.transfer(intSetting5, "intSetting5");
    // The else matters for a chain of replacements like this: each stored value is mapped once.
    // Neither 6 nor 0 is mapped again, so repeating the transfer changes nothing more.
    if (intSetting5 == 1) {
        intSetting5 = 6;
    } else if (intSetting5 == 2) {
        intSetting5 = 0;
    }
    kind.transfer(intSetting6, "intSetting6");
    kind.align();

    transferStringField(kind, companyName, "companyName");
    transferStringField(kind, productName, "productName");
    transferObjectReferenceField(kind, defaultCursorTexture, "defaultCursorTexture",
                                 appSettingsCursorReferenceTypeName());
    transferValueField(kind, cursorHotspot, "cursorHotspot");

    kind.transfer(defaultScreenWidth, "defaultScreenWidth");
    kind.transfer(defaultScreenHeight, "defaultScreenHeight");
    kind.transfer(secondaryDefaultWidth, kAppSettingsSecondaryWidthName);
    kind.transfer(secondaryDefaultHeight, kAppSettingsSecondaryHeightName);
    kind.transfer(rangeSetting, "rangeSetting");
    kind.transfer(intSetting7, "intSetting7");
    kind.transfer(colorSpace, "colorSpace");

    kind.transfer(switch1, "switch1");
    kind.transfer(switch2, "switch2");
    kind.transfer(preferDirect3D11, "preferDirect3D11");
    kind.transfer(displayOptionSwitch, "displayOptionSwitch");
    kind.align();

    kind.transfer(intSetting8, "intSetting8");
    kind.transfer(intSetting9, "intSetting9");
    kind.transfer(settingsDialogMode, "settingsDialogMode");

    kind.transfer(switch3, "switch3");
    kind.transfer(switch4, "switch4");
    kind.transfer(switch5, "switch5");
    kind.transfer(switch6, "switch6");
    kind.transfer(switch7, "switch7");
    kind.transfer(switch8, "switch8");
    kind.transfer(switch9, "switch9");
    // Seven switches since the last integer, so one byte of padding follows. A switch added to
    // this group would use it up, and a second would push the later fields on by 4 bytes.
    kind.align();

    kind.transfer(defaultFullScreen, "defaultFullScreen");
    kind.transfer(switch10, "switch10");
    kind.transfer(runInBackground, "runInBackground");
    kind.transfer(switch11, "switch11");
    kind.transfer(switch12, "switch12");
    kind.transfer(switch13, "switch13");
    kind.transfer(switch14, "switch14");
    kind.transfer(switch15, "switch15");
    kind.transfer(switch16, "switch16");
    kind.transfer(forceSingleInstance, "forceSingleInstance");
    kind.transfer(resizableWindow, "resizableWindow");
    kind.transfer(switch17, "switch17");
    kind.transfer(switch18, "switch18");
    kind.transfer(switch19, "switch19");
    kind.transfer(switch20, "switch20");
    kind.transfer(switch21, "switch21");
    kind.transfer(switch22, "switch22");
    kind.transfer(switch23, "switch23");
    kind.transfer(windowSwitch, "windowSwitch");
    // Nineteen switches since the previous align, padded to 20 bytes.
    kind.align();

    kind.transfer(intSetting10, "intSetting10");
    kind.transfer(intSetting11, "intSetting11");
    kind.transfer(switch24, "switch24");
    kind.align();
    kind.transfer(uintSetting, "uintSetting");
    kind.transfer(switch25, "switch25");
    kind.transfer(switch26, "switch26");
    kind.align();
    kind.transfer(intSetting12, "intSetting12");
    appSettingsTransferAspectRatios(kind, allowedAspectRatios);
    transferStringField(kind, textSetting, "textSetting");
    kind.transfer(switch27, "switch27");
    kind.transfer(switch28, "switch28");
    kind.align();

    // Left out for the other kinds: writing or describing an object must not make it the owner of
    // the log-file setting.
    if constexpr (Kind::kIsReading) {
        publishLogFileSetting();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ApplicationSettings, ApplicationSettings::kClassName);

// ---- access and class registration ----------------------------------------------------------------------

ApplicationSettings* getApplicationSettings() {
    Object* manager = getManagerFromTable(kManagerSlotApplicationSettings);
    // The class id is checked before the cast, because the table hands back a plain Object and
    // static_cast tests nothing at run time.
    if (manager == nullptr || manager->getClassId() != ApplicationSettings::kClassId) {
        return nullptr;
    }
    return static_cast<ApplicationSettings*>(manager);
}

Object* createApplicationSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ApplicationSettings, label, label, mode);
}

void registerApplicationSettingsClass() {
    // The base class record must exist before a class that names it as parent; the lookup avoids
    // registering it twice.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(ApplicationSettings::kClassId, GlobalManager::kClassId, ApplicationSettings::kClassName,
                   static_cast<int32_t>(sizeof(ApplicationSettings)), createApplicationSettingsObject, false);
}

void registerApplicationSettingsOldFieldNames() {
    // Lets data stored as secondaryScreenWidth and secondaryScreenHeight fill the members under
    // their present names.
    registerRenamedField(ApplicationSettings::kClassName, kSecondaryDefaultWidthOldName,
                         kAppSettingsSecondaryWidthName);
    registerRenamedField(ApplicationSettings::kClassName, kSecondaryDefaultHeightOldName,
                         kAppSettingsSecondaryHeightName);
}

void installApplicationSettingsCursorAfterGraphics() {
    // Without a settings object in the slot there is nothing to install, and the callback returns
    // quietly.
    if (ApplicationSettings* settings = getApplicationSettings()) {
        settings->installDefaultCursor();
    }
}

void registerApplicationSettingsClassCallbacks() {
    registerClassCallbacks(ApplicationSettings::kClassId, registerApplicationSettingsClass,
                           registerApplicationSettingsOldFieldNames,
                           installApplicationSettingsCursorAfterGraphics, nullptr);
}

} // namespace vireo
