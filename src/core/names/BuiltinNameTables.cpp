/*
 * Maps fixed built-in names to small integers through five tables, and back through the constant
 * lists they are built from. BuiltinNameTables::create fills a process-wide record by position and
 * adds the extra names; the find functions search that record and fail while it does not exist.
 * The reverse functions index the constant lists directly, so they work without the record.
 * BuiltinParameterSlots uses tables 0 and 1 to choose which slot a program parameter fills, so it
 * needs create to have run.
 */
#include "core/names/BuiltinNameTables.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// List 0: matrix parameters of GPU programs; the value is the parameter slot.
const char* const kBuiltinNameList0[] = {
    "vr_MatrixMVP",      "vr_MatrixMV",          "vr_ObjectToWorld",
    "vr_WorldToObject",  "vr_MatrixTransposeMV", "vr_MatrixInverseTransposeMV",
    "vr_TextureMatrix0", "vr_TextureMatrix1",    "vr_TextureMatrix2",
    "vr_TextureMatrix3", "vr_TextureMatrix4",    "vr_TextureMatrix5",
    "vr_TextureMatrix6", "vr_TextureMatrix7",    "vr_NormalMatrix",
};

// List 1: the one vector parameter (parameter slot 15).
const char* const kBuiltinNameList1[] = {
    "vr_AuxiliaryVector",
};

// List 2: built-in vector properties; the value is the device's built-in vector index.
const char* const kBuiltinNameList2[] = {
    "vr_LightColor0",
    "vr_LightColor1",
    "vr_LightColor2",
    "vr_LightColor3",
    "vr_LightColor4",
    "vr_LightColor5",
    "vr_LightColor6",
    "vr_LightColor7",
    "vr_LightPosition0",
    "vr_LightPosition1",
    "vr_LightPosition2",
    "vr_LightPosition3",
    "vr_LightPosition4",
    "vr_LightPosition5",
    "vr_LightPosition6",
    "vr_LightPosition7",
    "vr_SpotDirection0",
    "vr_SpotDirection1",
    "vr_SpotDirection2",
    "vr_SpotDirection3",
    "vr_SpotDirection4",
    "vr_SpotDirection5",
    "vr_SpotDirection6",
    "vr_SpotDirection7",
    "vr_LightAttenuation0",
    "vr_LightAttenuation1",
    "vr_LightAttenuation2",
    "vr_LightAttenuation3",
    "vr_LightAttenuation4",
    "vr_LightAttenuation5",
    "vr_LightAttenuation6",
    "vr_LightAttenuation7",
    "vr_AmbientColor",
    "vr_Time",
    "vr_SinTime",
    "vr_CosTime",
    "vr_DeltaTime",
    "vr_CameraPosition",
    "vr_ProjectionParams",
    "vr_ScreenParams",
    "vr_DepthBufferParams",
    "vr_OrthoParams",
    "vr_CameraDirection",
    "vr_MainLightDirection",
    "vr_MainLightColor",
    "vr_ProbeCoefficient0",
    "vr_ProbeCoefficient1",
    "vr_ProbeCoefficient2",
    "vr_ProbeCoefficient3",
    "vr_ProbeCoefficient4",
    "vr_ProbeCoefficient5",
    "vr_ProbeCoefficient6",
    "vr_VertexLightPositionX",
    "vr_VertexLightPositionY",
    "vr_VertexLightPositionZ",
    "vr_VertexLightAttenuation",
    "vr_VertexLightColor0",
    "vr_VertexLightColor1",
    "vr_VertexLightColor2",
    "vr_VertexLightColor3",
    "vr_ShadowParams",
    "vr_ShadowFadeCenter",
    "vr_ShadowCascadeSphere0",
    "vr_ShadowCascadeSphere1",
    "vr_ShadowCascadeSphere2",
    "vr_ShadowCascadeSphere3",
    "vr_ShadowCascadeRadii",
    "vr_ShadowSampleOffset0",
    "vr_ShadowSampleOffset1",
    "vr_ShadowSampleOffset2",
    "vr_ShadowSampleOffset3",
    "vr_LightmapScaleOffset",
    "vr_DynamicLightmapScaleOffset",
    "vr_LightmapFade",
    "vr_LodFade",
    "vr_ObjectScale",
    "vr_WorldTransformParams",
    "vr_ColorSpaceGrey",
    "vr_ColorSpaceDielectricSpecular",
    "vr_ColorSpaceLuminance",
    "vr_BillboardNormal",
    "vr_BillboardTangent",
    "vr_BillboardCameraParams",
    "vr_TerrainWavingTint",
    "vr_TerrainWaveAndDistance",
    "vr_WhiteTextureParams",
    "vr_BlackTextureParams",
    "vr_MipTintTextureParams",
    "vr_GreyTextureParams",
    "vr_GreyVolumeTextureParams",
    "vr_RampTextureParams",
    "vr_AttenuationTextureParams",
    "vr_FlatNormalTextureParams",
    "vr_LightTextureParams",
    "vr_LightCookieTextureParams",
    "vr_ShadowMapTextureParams",
    "vr_LightmapTextureParams",
    "vr_DitherMaskTextureParams",
    "vr_RandomRotationTextureParams",
    "vr_DitherParams",
    "vr_NoiseParams",
    "vr_ConstantColor",
    "vr_StageColor0",
    "vr_StageColor1",
    "vr_StageColor2",
    "vr_StageColor3",
    "vr_StageColor4",
    "vr_StageColor5",
    "vr_StageColor6",
    "vr_StageColor7",
    "vr_MaterialEmission",
    "vr_MaterialAmbient",
    "vr_MaterialDiffuse",
    "vr_MaterialSpecular",
    "vr_MaterialShininess",
    "vr_AlphaReference",
    "vr_FogColor",
    "vr_FogParams",
};

// Other names of list-2 vectors (the first of a group of eight or four).
const BuiltinNamePair kBuiltinNameExtras2[] = {
    {"vr_LightColor", 0},
    {"vr_LightPosition", 8},
    {"vr_SpotDirection", 16},
    {"vr_LightAttenuation", 24},
    {"vr_GlobalAmbient", 32},
    {"vr_EyePosition", 37},
    {"vr_ScreenSize", 39},
    {"vr_MainLightPosition", 43},
    {"vr_ProbeCoefficients", 45},
    {"vr_VertexLightColor", 56},
    {"vr_ShadowCascadeSpheres", 62},
    {"vr_StageColor", 102},
    {"vr_Emission", 110},
    {"vr_Diffuse", 112},
    {"vr_Specular", 113},
    {"vr_FogParameters", 117},
};

// List 3: built-in matrix properties; the value is the device's built-in matrix index.
const char* const kBuiltinNameList3[] = {
    "vr_MatrixMVP",      "vr_MatrixMV",          "vr_ObjectToWorld",
    "vr_WorldToObject",  "vr_MatrixTransposeMV", "vr_MatrixInverseTransposeMV",
    "vr_TextureMatrix0", "vr_TextureMatrix1",    "vr_TextureMatrix2",
    "vr_TextureMatrix3", "vr_TextureMatrix4",    "vr_TextureMatrix5",
    "vr_TextureMatrix6", "vr_TextureMatrix7",    "vr_NormalMatrix",
};

// Other names of list-3 matrices.
const BuiltinNamePair kBuiltinNameExtras3[] = {
    {"vr_ModelViewProjection", 0}, {"vr_ModelView", 1},     {"vr_World", 2},
    {"vr_InverseWorld", 3},        {"vr_TextureMatrix", 6},
};

// List 4: built-in textures; the value is the device's built-in texture binding.
const char* const kBuiltinNameList4[] = {
    "vr_WhiteTexture",      "vr_BlackTexture",          "vr_MipTintTexture",     "vr_GreyTexture",
    "vr_GreyVolumeTexture", "vr_RampTexture",           "vr_AttenuationTexture", "vr_FlatNormalTexture",
    "vr_LightTexture",      "vr_LightCookieTexture",    "vr_ShadowMapTexture",   "vr_LightmapTexture",
    "vr_DitherMaskTexture", "vr_RandomRotationTexture",
};

// The fill and the reverse lookups trust these counts as array bounds. Adding a name without
// raising its count stops the build here instead of dropping the name, and too large a count
// cannot cause reads past the end.
static_assert(sizeof(kBuiltinNameList0) / sizeof(kBuiltinNameList0[0]) == kBuiltinMatrixNameCount);
static_assert(sizeof(kBuiltinNameList1) / sizeof(kBuiltinNameList1[0]) == kBuiltinVectorNameCount);
static_assert(sizeof(kBuiltinNameList2) / sizeof(kBuiltinNameList2[0]) == kBuiltinPropertyNameCount);
static_assert(sizeof(kBuiltinNameExtras2) / sizeof(kBuiltinNameExtras2[0]) == 16);
static_assert(sizeof(kBuiltinNameList3) / sizeof(kBuiltinNameList3[0]) == kBuiltinTableThreeNameCount);
static_assert(sizeof(kBuiltinNameExtras3) / sizeof(kBuiltinNameExtras3[0]) == 5);
static_assert(sizeof(kBuiltinNameList4) / sizeof(kBuiltinNameList4[0]) == kBuiltinTableFourNameCount);

// A plain pointer with no lock around it: create and destroy must not run while another thread
// looks names up.
BuiltinNameTables* gBuiltinNameTables = nullptr;

// Gives each listed name its position as value, then appends the extras with the values they
// carry. Table 2 ends up with 118 + 16 = 134 pairs; "vr_CameraPosition" gets 37 from its position
// and "vr_EyePosition" brings the same 37 along. Inserting a name in the middle of a list shifts
// all later values, so the extras' numbers must then be adjusted too.
void builtinNameTablesFill(BuiltinNameTable& table, const char* const* names, int32_t count,
                           const BuiltinNamePair* extras, int32_t extraCount) {
    table.resize(static_cast<size_t>(count));
    for (int32_t v = 0; v < count; ++v) {
        // Only the pointer is stored, so the names must outlive the table; the string literals
        // used here do.
        table[static_cast<size_t>(v)] = BuiltinNamePair{names[v], v};
    }
    for (int32_t i = 0; i < extraCount; ++i) {
        table.pushBack(extras[i]);
    }
    // Sorted by name, byte-wise ascending; lookups still scan from the first pair.
    std::sort(table.begin(), table.end(), [](const BuiltinNamePair& a, const BuiltinNamePair& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
}

// The table index is not range-checked and must be 0 to 4. On false, outValue is left untouched.
bool builtinNameTablesFind(int table, const char* name, int32_t* outValue) {
    if (gBuiltinNameTables == nullptr || name == nullptr) {
        return false;
    }
    return BuiltinNameTables::lookup(gBuiltinNameTables->tables[table], name, outValue);
}

// Yields only names from the main list, never an extra one: 37 in list 2 gives
// "vr_CameraPosition", although "vr_EyePosition" also maps to 37. Position 118 there is one past
// the end and gives the empty text, as does -1. The result points to constant text and must not be
// freed.
const char* builtinNameTablesAt(const char* const* names, int32_t count, int32_t value) {
    return value >= 0 && value < count ? names[value] : "";
}

} // namespace

// Calling it again while the record exists does nothing. If the record cannot be allocated the
// global stays null, lookups keep returning false, and a later call tries again.
void BuiltinNameTables::create() {
    if (gBuiltinNameTables != nullptr) {
        return;
    }
    BuiltinNameTables* record = VIREO_NEW(BuiltinNameTables, kMemLabelNewDelete);
    if (record == nullptr) {
        return; // reported by the memory manager
    }
    for (BuiltinNameTable& table : record->tables) {
        // The label is set while the tables are still empty, ahead of the resize in the fill.
        table.setLabel(kMemLabelNewDelete);
    }
    builtinNameTablesFill(record->tables[0], kBuiltinNameList0, kBuiltinMatrixNameCount, nullptr, 0);
    builtinNameTablesFill(record->tables[1], kBuiltinNameList1, kBuiltinVectorNameCount, nullptr, 0);
    builtinNameTablesFill(record->tables[2], kBuiltinNameList2, kBuiltinPropertyNameCount,
                          kBuiltinNameExtras2,
                          static_cast<int32_t>(sizeof(kBuiltinNameExtras2) / sizeof(kBuiltinNameExtras2[0])));
    builtinNameTablesFill(record->tables[3], kBuiltinNameList3, kBuiltinTableThreeNameCount,
                          kBuiltinNameExtras3,
                          static_cast<int32_t>(sizeof(kBuiltinNameExtras3) / sizeof(kBuiltinNameExtras3[0])));
    builtinNameTablesFill(record->tables[4], kBuiltinNameList4, kBuiltinTableFourNameCount, nullptr, 0);
    // Published last, so the pointer is not set before all five tables are filled and sorted.
    gBuiltinNameTables = record;
}

// Clears the global before deleting, so lookups made afterwards return false instead of reading
// freed tables. A later create builds a new record.
void BuiltinNameTables::destroy() {
    BuiltinNameTables* record = gBuiltinNameTables;
    gBuiltinNameTables = nullptr;
    VIREO_DELETE(record, kMemLabelNewDelete);
}

const BuiltinNameTables* BuiltinNameTables::get() {
    return gBuiltinNameTables;
}

// A linear, case-sensitive scan that costs up to 134 comparisons in table 2. name must not be null
// here, since strcmp reads it at once; the find functions check that before calling.
bool BuiltinNameTables::lookup(const BuiltinNameTable& table, const char* name, int32_t* outValue) {
    for (const BuiltinNamePair& pair : table) {
        if (std::strcmp(pair.name, name) == 0) {
            // With a null outValue the call is a plain membership test.
            if (outValue != nullptr) {
                *outValue = pair.value;
            }
            return true;
        }
    }
    return false;
}

// The same 15 main names give the same values here and in table 3, but the extra names exist only
// there: "vr_World" is not found here, while findBuiltinTableThreeName gives 2.
bool findBuiltinMatrixName(const char* name, int32_t* outValue) {
    return builtinNameTablesFind(0, name, outValue);
}
// The table has a single name, so a successful lookup always gives 0.
bool findBuiltinVectorName(const char* name, int32_t* outValue) {
    return builtinNameTablesFind(1, name, outValue);
}
// A group name stands for its first member: "vr_StageColor" and "vr_StageColor0" both give 102.
bool findBuiltinPropertyName(const char* name, int32_t* outValue) {
    return builtinNameTablesFind(2, name, outValue);
}
bool findBuiltinTableThreeName(const char* name, int32_t* outValue) {
    return builtinNameTablesFind(3, name, outValue);
}
bool findBuiltinTableFourName(const char* name, int32_t* outValue) {
    return builtinNameTablesFind(4, name, outValue);
}

const char* builtinMatrixNameAt(int32_t value) {
    return builtinNameTablesAt(kBuiltinNameList0, kBuiltinMatrixNameCount, value);
}
// Going from name to value and back may change the name: "vr_MainLightPosition" gives 43, and 43
// gives "vr_MainLightDirection".
const char* builtinPropertyNameAt(int32_t value) {
    return builtinNameTablesAt(kBuiltinNameList2, kBuiltinPropertyNameCount, value);
}
const char* builtinTableThreeNameAt(int32_t value) {
    return builtinNameTablesAt(kBuiltinNameList3, kBuiltinTableThreeNameCount, value);
}
// Valid positions are 0 to 13; 13 gives "vr_RandomRotationTexture".
const char* builtinTableFourNameAt(int32_t value) {
    return builtinNameTablesAt(kBuiltinNameList4, kBuiltinTableFourNameCount, value);
}

bool BuiltinParameterSlots::setMatrix(const char* name, int32_t location, int32_t rowCount,
                                      int32_t columnCount, int32_t arrayIndex) {
    int32_t value = 0;
    if (!findBuiltinMatrixName(name, &value)) {
        return false;
    }
    // Table 0 has no extra names, so value is 0 to 14 and stays within the matrix slots:
    // "vr_NormalMatrix" fills slot 14. Setting the same name again overwrites the slot.
    BuiltinParameterSlot& slot = slots[value];
    slot.location = location;
    slot.rowCount = static_cast<int16_t>(rowCount);
    slot.columnCount = static_cast<int16_t>(columnCount);
    slot.arrayIndex = arrayIndex;
    return true;
}

bool BuiltinParameterSlots::setVector(const char* name, int32_t location, int32_t rowCount,
                                      int32_t arrayIndex) {
    int32_t value = 0;
    if (!findBuiltinVectorName(name, &value)) {
        return false;
    }
    // The vector follows the 15 matrices: 15 + 0 = 15, the last of the 16 slots. A second name in
    // table 1 would need a larger kSlotCount.
    BuiltinParameterSlot& slot = slots[kBuiltinMatrixNameCount + value];
    slot.location = location;
    slot.rowCount = static_cast<int16_t>(rowCount);
    slot.arrayIndex = arrayIndex;
    return true;
}

} // namespace vireo
