#pragma once
// Materials in tests: the object model with the shader and material classes, and shaders made from source
// texts, each shader object mapped to the parsed form of its compile (the materials find it through the
// parsed-form source this world installs). The compiles, their shader objects and every material made
// meanwhile go when the world stops.

#include "core/names/NameId.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "support/EntityTestWorld.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace vireo {

class MaterialTestWorld {
public:
    // extraClasses and handlers, when given, register further classes and message handlers (the render
    // tests' cameras and targets).
    void start(void (*extraClasses)() = nullptr, void (*handlers)() = nullptr) {
        extraClassRegistration() = extraClasses;
        startEntityTestWorld(&MaterialTestWorld::registerClasses, handlers);
        initializeShaderSystem();
        setShaderParsedFormSource(&MaterialTestWorld::parsedFormOf);
        getGlobalShaderKeywordMask() = 0;
    }
    void stop(void (*afterObjectsDeleted)() = nullptr) {
        stopEntityTestWorld(afterObjectsDeleted);
        setShaderParsedFormSource(nullptr);
        setMaterialTextureDescriber(nullptr);
        parsedForms().clear();
        compiles.clear();
        getGlobalShaderKeywordMask() = 0;
    }

    // A registered shader object whose parsed form is the compile of the source; null (with a failure)
    // when the source does not compile.
    Shader* shaderFromSource(std::string_view source, RendererType renderer = kRendererNull) {
        compiles.push_back(std::make_unique<ShaderSourceCompile>(source, renderer));
        ShaderSourceCompile& compile = *compiles.back();
        if (compile.parsed == nullptr) {
            ADD_FAILURE() << compile.describeMessages();
            return nullptr;
        }
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        parsedForms()[shader->getInstanceId()] = compile.parsed;
        return shader;
    }
    Material* materialFor(Shader* shader) { return Material::createForShader(shader, 0); }

    static int32_t name(const char* text) { return NameId(text).id; }

private:
    static void registerClasses() {
        registerShaderClass();
        registerMaterialClass();
        if (extraClassRegistration() != nullptr) {
            extraClassRegistration()();
        }
    }
    using ClassStep = void (*)();
    static ClassStep& extraClassRegistration() {
        static ClassStep extra = nullptr;
        return extra;
    }
    static std::map<int32_t, ParsedShader*>& parsedForms() {
        static std::map<int32_t, ParsedShader*> forms;
        return forms;
    }
    static ParsedShader* parsedFormOf(const Shader& shader) {
        const auto found = parsedForms().find(shader.getInstanceId());
        return found != parsedForms().end() ? found->second : nullptr;
    }

    std::vector<std::unique_ptr<ShaderSourceCompile>> compiles;
};

} // namespace vireo
