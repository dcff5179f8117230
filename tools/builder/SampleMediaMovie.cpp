// The sample scene's movie screen: a short Ogg Theora movie of a moving pattern, made by ffmpeg when
// the data folder is written, stored in a movie texture and drawn unlit on a quad standing on the ground
// right of the player, in front of the walker's lane and low enough to stay under the horizon. The
// screen's script plays it in a loop.

#include "SampleBuilder.h"

#include "audio/MovieTextureAsset.h"
#include "core/names/NameId.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr char kMovieSize[] = "64x48";
constexpr char kMovieRate[] = "15";
constexpr char kMovieSeconds[] = "2";

// ffmpeg's exit status for the arguments (run without a shell, so that no path is read as a command);
// -1 when it cannot be started.
int runMovieEncoder(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The movie's bytes: two seconds of a plaid of red and green stripes sliding right and down a pixel or two
// a frame over a blue that swells and fades, drawn by ffmpeg's expression filter and encoded as Theora
// in Ogg; empty when ffmpeg fails.
std::vector<uint8_t> encodeSampleMovie(const std::string& folder) {
    const std::string path = folder + "/sample-movie.ogv";
    const std::string pattern = std::string("color=c=black:s=") + kMovieSize + ":r=" + kMovieRate +
                                ":d=" + kMovieSeconds +
                                ",format=rgb24,geq=r='255*lt(mod(X+2*N\\,32)\\,16)'"
                                ":g='200*lt(mod(Y+N\\,24)\\,12)':b='128+127*sin(PI*T)'";
    // Bit-exact output (fixed stream serial numbers, no encoder tags): the same movie on every build.
    const std::vector<std::string> arguments = {
        "ffmpeg", "-hide_banner", "-loglevel", "error",    "-y",        "-f",
        "lavfi",  "-i",           pattern,     "-c:v",     "libtheora", "-q:v",
        "7",      "-fflags",      "+bitexact", "-flags:v", "+bitexact", path};
    std::vector<uint8_t> bytes;
    if (runMovieEncoder(arguments) == 0) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    return bytes;
}

} // namespace

bool sampleBuilderMovieScreen(const std::string& folder, SampleBuilderPackage& package,
                              SampleScripts& scripts, int32_t& nextLocalId) {
    const std::vector<uint8_t> movieBytes = encodeSampleMovie(folder);
    if (movieBytes.empty()) {
        std::fprintf(stderr, "vireo_sample_builder: ffmpeg could not make the screen's movie\n");
        return false;
    }
    static constexpr char kScreenShaderSource[] = R"(shader "Vireo/Sample Screen" {
    properties {
        _MainTex ("Movie", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "texcoord0" = texcoord0 }
            cull off lighting off
            stage _MainTex { combine texture }
        }
    }
})";
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sample Screen");
    shader->setSource(String(kScreenShaderSource));
    auto* movie = static_cast<MovieTextureAsset*>(sampleBuilderMake(MovieTextureAsset::kClassId));
    movie->setName("Screen Movie");
    movie->player.setLoop(true);
    movie->movieData.resizeUninitialized(movieBytes.size());
    std::copy(movieBytes.begin(), movieBytes.end(), movie->movieData.begin());
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("screen");
    material->setShader(shader);
    material->setTexture(NameId("_MainTex").id, movie);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, movie);
    package.add(nextLocalId++, material);
    Entity* screen = sampleBuilderEntity("Screen", Vector3{2.8f, 0.8f, 0.3f}, nullptr, package, nextLocalId);
    // The movie's 4:3 shape.
    static_cast<Transform*>(screen->getTransform())->setLocalScale(Vector3{1.6f, 1.2f, 1.0f});
    sampleBuilderMeshOn(screen, PrimitiveMeshShape::kQuad, material, package, nextLocalId);
    scripts.director("Screen Player", "MovieScreen", nextLocalId);
    return true;
}

} // namespace vireo
