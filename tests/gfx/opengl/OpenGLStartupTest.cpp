// The program on the OpenGL devices: the sample game's data folder, then the program run as a process with
// -gfx-opengl or -gfx-opengl-es2 for some frames, once without a display (the main window is the window
// system's own and the device draws off screen), once in an X11 window of an Xvfb of the test's own, and for
// every device also behind the threaded front end, the whole device on its render thread. Each run
// must start the device on Mesa, run its frames and shut down cleanly; a render-thread run draws the lit
// frame and logs the draw counts of a run without it. The sample's script asks for a screenshot on its third
// frame: the PNG file in the data folder holds the frame the scene draws: the sky above the far edge of the
// lit ground (at every pixel the mix of the sky gradient's colours that the height of the pixel's ray gives),
// whose rows the test projects from the camera's and the ground's places, and the lit ground below; over it
// the HUD of a screen-overlay canvas (the panel in the bottom-left corner with the score's rich text and
// its sprite, the button beside it) where the builder's layout constants place it, the script's GUI button
// and the debug window below it in the top-right corner. On the Direct3D 9 device the same screenshot has
// content in every quarter.
#include "SampleGameDataFolder.h"
#include "SampleHudLayout.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PngImage.h"
#include "host/HostTestSupport.h"
#include "render/Camera.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace vireo {

namespace {

std::string openGLStartupRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

struct OpenGLStartupCase {
    const char* name;
    bool inX11Window;
    // The renderer's option, then any other options.
    const char* renderer;
    const char* options;
    // The log lines that show the device asked for started on Mesa (and, for OpenGL ES 2, on the surface
    // the screen asks for), in the order they come before the frames.
    const char* requestedLine;
    const char* rendererLine;
    const char* surfaceLine;
    // Parts of the device's own failure lines.
    const char* failures[2];
};

// Test names carry the case's name rather than its bytes.
void PrintTo(const OpenGLStartupCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// The program's output and log of one run.
struct OpenGLStartupRun {
    int status = -1;
    std::string printed;
    std::string log;
    // The bytes of the sample's screenshot file.
    std::string screenshot;
};

// Where the sample's ground lies on the screen: the camera stands 3 units above it and 7 units before its
// centre, looking down by 20 degrees; the ground's far edge lies 8 units beyond its centre. Rows well above
// that edge show the sky; the rows of the lower part of the frame show the lit ground (the point light's and
// the sun's colours over the texture), never the sky.
constexpr float kSampleCameraHeight = 3.0f;
constexpr float kSampleFarEdgeDistance = 15.0f;
constexpr float kSampleCameraPitch = 20.0f;
constexpr float kSampleEdgeRows = 12.0f;

// The sky gradient's default colours and what a pixel of the sky may differ by (of 255).
constexpr float kSampleSkyTop[3] = {0.25f, 0.45f, 0.8f};
constexpr float kSampleSkyHorizon[3] = {0.75f, 0.85f, 0.95f};
constexpr float kSampleSkyBottom[3] = {0.35f, 0.33f, 0.3f};
constexpr int kSampleSkyTolerance = 3;

// Whether the pixel (x, y from the top) shows the sky where the ray through its centre points: the
// camera's pitch turns the ray.
bool openGLStartupIsSky(const uint8_t* p, int32_t x, int32_t y, int32_t width, int32_t height) {
    const float degrees = 3.14159265f / 180.0f;
    const float tangent = std::tan(kCameraDefaultFieldOfView * 0.5f * degrees);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float nx =
        (2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(width) - 1.0f) * tangent * aspect;
    const float ny = (1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(height)) * tangent;
    const float pitch = kSampleCameraPitch * degrees;
    // forward (0, -sin, cos), up (0, cos, sin), right (1, 0, 0).
    const float dy = -std::sin(pitch) + ny * std::cos(pitch);
    const float dz = std::cos(pitch) + ny * std::sin(pitch);
    const float h = dy / std::sqrt(nx * nx + dy * dy + dz * dz);
    const float* end = h >= 0.0f ? kSampleSkyTop : kSampleSkyBottom;
    for (int k = 0; k < 3; ++k) {
        const float want = (kSampleSkyHorizon[k] + (end[k] - kSampleSkyHorizon[k]) * std::fabs(h)) * 255.0f;
        if (std::fabs(static_cast<float>(p[k]) - want) > static_cast<float>(kSampleSkyTolerance) + 0.5f) {
            return false;
        }
    }
    return true;
}

// Whether the pixel (x, y from the top) lies where the sample's text may be drawn: its line of rich text
// at the top left and its world text above the player, each with a margin; such pixels are not compared.
bool openGLStartupIsText(int32_t x, int32_t y, int32_t width, int32_t height) {
    const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    const bool title = fy < 0.14f && fx < 0.7f;
    const bool sign = fy >= 0.22f && fy < 0.38f && fx >= 0.28f && fx < 0.72f;
    return title || sign;
}

// The sample script's GUI button (its fractions of the frame), with a pixel of margin for the rounding of
// its edges: 1 inside, 0 outside, -1 on the margin.
constexpr float kSampleButtonLeft = 0.8f, kSampleButtonTop = 0.03f, kSampleButtonWidth = 0.16f,
                kSampleButtonHeight = 0.08f;
int openGLStartupButtonPart(int32_t x, int32_t y, int32_t width, int32_t height) {
    const float left = kSampleButtonLeft * width, top = kSampleButtonTop * height;
    const float right = left + kSampleButtonWidth * width, bottom = top + kSampleButtonHeight * height;
    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
    if (px >= left + 1.0f && px < right - 1.0f && py >= top + 1.0f && py < bottom - 1.0f) {
        return 1;
    }
    if (px >= left - 1.0f && px < right + 1.0f && py >= top - 1.0f && py < bottom + 1.0f) {
        return -1;
    }
    return 0;
}

// The sample's HUD (a screen-overlay canvas over the frame): the panel in the bottom-left corner with the
// score's text and the sprite inside it, and the button right of the panel, each where its anchors place it
// (the builder's layout constants). The panel is dark blue and the sprite green; the score reads "Score" in
// bold white and the number in gold; the button is orange (lighter while hovered, darker while pressed)
// with its white label.
constexpr uint8_t kSamplePanelColor[3] = {20, 30, 70};
constexpr uint8_t kSamplePanelSpriteColor[3] = {40, 210, 90};
constexpr uint8_t kSampleButtonColors[3][3] = {{200, 90, 30}, {245, 150, 70}, {120, 45, 10}};
enum OpenGLStartupPanelPart {
    kPanelMargin = -1,
    kPanelOutside = 0,
    kPanelBackground,
    kPanelScore,
    kPanelSprite,
    kPanelButton,
    kPanelPartCount,
};

// A box of the layout in pixels of the frame (y from the bottom): box's fractions of the parent's box.
struct OpenGLStartupPixelBox {
    float left, bottom, right, top;
    float area() const { return (right - left) * (top - bottom); }
};
OpenGLStartupPixelBox openGLStartupPlace(const SampleHudBox& box, const OpenGLStartupPixelBox& parent) {
    const float w = parent.right - parent.left, h = parent.top - parent.bottom;
    return {parent.left + box.left * w, parent.bottom + box.bottom * h, parent.left + box.right * w,
            parent.bottom + box.top * h};
}

// The HUD's boxes in a frame of the size.
struct OpenGLStartupHud {
    OpenGLStartupPixelBox panel, score, sprite, button;
    OpenGLStartupHud(int32_t width, int32_t height) {
        const OpenGLStartupPixelBox frame{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
        panel = openGLStartupPlace(kSampleHudPanel, frame);
        score = openGLStartupPlace(kSampleHudScore, panel);
        sprite = openGLStartupPlace(kSampleHudSprite, panel);
        button = openGLStartupPlace(kSampleHudButton, frame);
    }
};

// 1 inside the box (pixels), 0 outside, -1 within a pixel and a half of its edges.
int openGLStartupBoxPart(float px, float py, const OpenGLStartupPixelBox& box) {
    const float outside =
        std::fmax(std::fmax(box.left - px, px - box.right), std::fmax(box.bottom - py, py - box.top));
    if (std::fabs(outside) < 1.5f) {
        return -1;
    }
    return outside < 0.0f ? 1 : 0;
}

// The part of the HUD the pixel (x, y from the top) shows.
OpenGLStartupPanelPart openGLStartupPanelPart(const OpenGLStartupHud& hud, int32_t x, int32_t y,
                                              int32_t height) {
    const float px = static_cast<float>(x) + 0.5f;
    const float py = static_cast<float>(height - y) - 0.5f;
    const int button = openGLStartupBoxPart(px, py, hud.button);
    if (button != 0) {
        return button == 1 ? kPanelButton : kPanelMargin;
    }
    const int panel = openGLStartupBoxPart(px, py, hud.panel);
    if (panel != 1) {
        return panel == 0 ? kPanelOutside : kPanelMargin;
    }
    const std::pair<const OpenGLStartupPixelBox*, OpenGLStartupPanelPart> children[] = {
        {&hud.score, kPanelScore}, {&hud.sprite, kPanelSprite}};
    for (const auto& [box, part] : children) {
        const int in = openGLStartupBoxPart(px, py, *box);
        if (in != 0) {
            return in == 1 ? part : kPanelMargin;
        }
    }
    return kPanelBackground;
}

// The sample's debug window (its fractions of the frame, y from the top, as its script places it), with a
// pixel of margin: 1 inside, 0 outside, -1 on the margin. It is dark, its title gold, its figures white.
constexpr float kSampleDebugLeft = 0.73f, kSampleDebugTop = 0.14f, kSampleDebugWidth = 0.25f,
                kSampleDebugHeight = 0.25f;
constexpr float kSampleDebugColor[3] = {0.12f, 0.12f, 0.18f};
constexpr float kSampleDebugTitleColor[3] = {1.0f, 0.85f, 0.45f};
int openGLStartupDebugWindowPart(int32_t x, int32_t y, int32_t width, int32_t height) {
    const float left = kSampleDebugLeft * width, top = kSampleDebugTop * height;
    const OpenGLStartupPixelBox box{left, top, left + kSampleDebugWidth * width,
                                    top + kSampleDebugHeight * height};
    // The box's bottom and top here count from the frame's top.
    return openGLStartupBoxPart(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, box);
}

bool openGLStartupNear(const uint8_t* p, const uint8_t* want) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(static_cast<int>(p[k]) - static_cast<int>(want[k])) > 2) {
            return false;
        }
    }
    return true;
}

bool openGLStartupIsWhite(const uint8_t* p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// 0 where the pixel shows the gold of the screen text's coloured word (#ffcc33), 1 where it shows the cyan
// of the world text (120, 230, 255), -1 otherwise: neither colour is one of the sky's.
int openGLStartupTextKind(const uint8_t* p) {
    if (p[0] > 220 && p[1] > 170 && p[1] < 230 && p[2] < 120) {
        return 0;
    }
    if (p[0] < 170 && p[1] > 210 && p[2] > 230) {
        return 1;
    }
    return -1;
}

// 1 for a row of sky, 0 for a row of ground, -1 for a row near the edge or the ground's sides; y
// counts from the top of the frame.
int openGLStartupRowKind(int32_t y, int32_t height) {
    const float degrees = 3.14159265f / 180.0f;
    const float tangent = std::tan(kCameraDefaultFieldOfView * 0.5f * degrees);
    const float edgeAngle =
        kSampleCameraPitch - std::atan(kSampleCameraHeight / kSampleFarEdgeDistance) / degrees;
    const float edgeRow = height * 0.5f - std::tan(edgeAngle * degrees) / tangent * height * 0.5f;
    const float row = static_cast<float>(y) + 0.5f;
    if (row < edgeRow - kSampleEdgeRows) {
        return 1;
    }
    if (row > height * 0.6f) {
        return 0;
    }
    return -1;
}

// The "Frame draws:" lines of a log, in order: the program logs the counts of its first frame and of every
// frame whose counts differ from the frame before.
std::vector<std::string> openGLStartupDrawCountLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("Frame draws:");
        if (at != std::string::npos) {
            lines.push_back(line.substr(at));
        }
    }
    return lines;
}

class OpenGLStartupRunner : public testing::Test {
protected:
    // The sample game's data folder and the program beside it, in a scratch folder of its own.
    OpenGLStartupRun runSampleGame(const std::string& renderer, const std::string& options) {
        auto folder = std::make_unique<HostTestScratch>();
        const std::string data = *folder / "vireo_content";
        OpenGLStartupRun run;
        EXPECT_EQ(sampleGameCopyDataFolder(data), 0);
        // The program finds its data folder beside itself.
        const std::string program = *folder / "vireo";
        EXPECT_EQ(std::system(("cp " + std::string(VIREO_PROGRAM_PATH) + " " + program).c_str()), 0);
        const std::string output = *folder / "output.txt";
        const std::string command = program + " -batch-run -batch-mode -frames 20 " + renderer + " " +
                                    options + " > " + output + " 2>&1";
        run.status = std::system(command.c_str());
        run.printed = openGLStartupRead(output);
        run.log = openGLStartupRead(data + "/vireo.log");
        run.screenshot = openGLStartupRead(data + "/sample-frame-3.png");
        folders.push_back(std::move(folder));
        return run;
    }

    // The same run, made once a process for every case that reads it; a run in a window goes on the Xvfb of
    // the case that makes it, as any other.
    const OpenGLStartupRun& sharedRun(const std::string& renderer, const std::string& options,
                                      bool inX11Window) {
        static std::map<std::string, OpenGLStartupRun> runs;
        const std::string key = renderer + " " + options + (inX11Window ? " in an X11 window" : "");
        const auto found = runs.find(key);
        if (found != runs.end()) {
            return found->second;
        }
        return runs.emplace(key, runSampleGame(renderer, options)).first->second;
    }

    std::vector<std::unique_ptr<HostTestScratch>> folders;
};

class OpenGLStartupTest : public OpenGLStartupRunner,
                          public testing::WithParamInterface<OpenGLStartupCase> {};

TEST_P(OpenGLStartupTest, TheSampleGameRunsItsFramesOnTheDeviceAndShutsDown) {
    const OpenGLStartupCase& testCase = GetParam();
    HostTestScratch scratch;
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HostTestEnvironment logFile("VIREO_LOG_FILE", nullptr);
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<HostTestEnvironment> display;
    if (testCase.inX11Window) {
        server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server->start()) << "Xvfb could not be started";
        display = std::make_unique<HostTestEnvironment>("DISPLAY", server->name().c_str());
    } else {
        display = std::make_unique<HostTestEnvironment>("DISPLAY", nullptr);
    }

    const OpenGLStartupRun& run = sharedRun(testCase.renderer, testCase.options, testCase.inX11Window);
    const std::string& printed = run.printed;
    const std::string& log = run.log;
    ASSERT_TRUE(WIFEXITED(run.status)) << printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << printed;
    EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;

    const char* expectedInOrder[] = {testCase.requestedLine,
                                     testCase.surfaceLine,
                                     testCase.rendererLine,
                                     "Installed the start-up data and its first scene",
                                     "The frame limit of 20 frames is reached",
                                     "Vireo: shut down"};
    size_t at = 0;
    for (const char* line : expectedInOrder) {
        if (line == nullptr) {
            continue;
        }
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        if (found != std::string::npos) {
            at = found;
        }
    }
    EXPECT_EQ(log.find("Start-up error"), std::string::npos) << log;
    // Every operation the frames use is the device's own: no base default reports that it is missing.
    EXPECT_EQ(log.find("Graphics device operation not supported"), std::string::npos) << log;
    EXPECT_EQ(printed.find("Graphics device operation not supported"), std::string::npos) << printed;
    // The context is current on the one thread that draws: no switch of it fails.
    EXPECT_EQ(log.find("cannot make the context"), std::string::npos) << log;
    for (const char* failure : testCase.failures) {
        if (failure != nullptr) {
            EXPECT_EQ(log.find(failure), std::string::npos) << log;
            EXPECT_EQ(printed.find(failure), std::string::npos) << printed;
        }
    }

    // The screenshot is the read-back frame: the sky above the ground's far edge, the lit ground in
    // the lower part of the frame (on the render thread too: the front end passes the passes' programs on).
    const bool onRenderThread = std::string(testCase.options).find("-gfx-threaded") != std::string::npos;
    ImageView shot;
    ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(run.screenshot.data()), run.screenshot.size(),
                             true, shot))
        << log;
    EXPECT_GT(shot.width, 0);
    EXPECT_GT(shot.height, 0);
    int32_t wrongPixels = 0;
    int32_t groundPixels = 0;
    // The script's GUI button is drawn over the frame: magenta, with its black label blended over it.
    int32_t buttonPixels = 0;
    int32_t wrongButtonPixels = 0;
    int32_t labelPixels = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        const uint8_t* row = shot.data + static_cast<size_t>(y) * shot.pitch;
        for (int32_t x = 0; x < shot.width; ++x) {
            const int part = openGLStartupButtonPart(x, shot.height - 1 - y, shot.width, shot.height);
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            if (part == 1) {
                ++buttonPixels;
                const bool magentaShade = p[1] <= 5 && std::abs(int(p[0]) - int(p[2])) <= 3;
                wrongButtonPixels += magentaShade ? 0 : 1;
                labelPixels += magentaShade && p[0] < 128 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(buttonPixels, 0) << shot.width << " x " << shot.height;
    EXPECT_EQ(wrongButtonPixels, 0) << shot.width << " x " << shot.height;
    EXPECT_GT(labelPixels, 20) << "the button's label is drawn in the built-in GUI font";
    EXPECT_EQ(log.find("The resource fonts/gui could not be loaded"), std::string::npos) << log;
    // The HUD: the panel's background and sprite in their colours, the score's white word and gold number
    // over the panel, and the button in one of its looks with its white label blended over it.
    const OpenGLStartupHud hud(shot.width, shot.height);
    int32_t panelPixels[kPanelPartCount] = {};
    int32_t wrongPanelPixels = 0;
    int32_t scorePixels[2] = {};
    int32_t buttonLookPixels[3] = {};
    int32_t buttonLabelPixels = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        const uint8_t* row = shot.data + static_cast<size_t>(y) * shot.pitch;
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            const OpenGLStartupPanelPart part =
                openGLStartupPanelPart(hud, x, shot.height - 1 - y, shot.height);
            if (part > kPanelOutside) {
                ++panelPixels[part];
            }
            switch (part) {
            case kPanelBackground:
                wrongPanelPixels += openGLStartupNear(p, kSamplePanelColor) ? 0 : 1;
                break;
            case kPanelSprite:
                wrongPanelPixels += openGLStartupNear(p, kSamplePanelSpriteColor) ? 0 : 1;
                break;
            case kPanelScore:
                scorePixels[0] += openGLStartupIsWhite(p) ? 1 : 0;
                scorePixels[1] += openGLStartupTextKind(p) == 0 ? 1 : 0;
                break;
            case kPanelButton:
                for (int look = 0; look < 3; ++look) {
                    buttonLookPixels[look] += openGLStartupNear(p, kSampleButtonColors[look]) ? 1 : 0;
                }
                buttonLabelPixels += openGLStartupIsWhite(p) ? 1 : 0;
                break;
            default:
                break;
            }
        }
    }
    const float sceneShare = 0.5f;
    EXPECT_GT(panelPixels[kPanelBackground],
              sceneShare * (hud.panel.area() - hud.score.area() - hud.sprite.area()))
        << shot.width << " x " << shot.height;
    EXPECT_GT(panelPixels[kPanelSprite], sceneShare * hud.sprite.area())
        << shot.width << " x " << shot.height;
    EXPECT_EQ(wrongPanelPixels, 0) << shot.width << " x " << shot.height;
    // The score's line: the bold word and the digits of the number in their colours.
    EXPECT_GT(scorePixels[0], 100) << "the score's bold white word";
    EXPECT_GT(scorePixels[1], 20) << "the score's gold number";
    // The whole button shows one look (whichever the pointer gives it at the screenshot's frame), all but
    // its label.
    const int32_t* shownLook = std::max_element(buttonLookPixels, buttonLookPixels + 3);
    for (const int32_t& pixels : buttonLookPixels) {
        EXPECT_TRUE(&pixels == shownLook || pixels == 0) << "the button shows one look";
    }
    EXPECT_GT(*shownLook, sceneShare * hud.button.area()) << shot.width << " x " << shot.height;
    EXPECT_GT(buttonLabelPixels, 20) << "the button's label";
    // The debug window in its place: its dark background, its gold title and its white figures.
    uint8_t debugColors[2][3];
    for (int k = 0; k < 3; ++k) {
        debugColors[0][k] = static_cast<uint8_t>(std::lround(kSampleDebugColor[k] * 255.0f));
        debugColors[1][k] = static_cast<uint8_t>(std::lround(kSampleDebugTitleColor[k] * 255.0f));
    }
    int32_t debugPixels = 0;
    int32_t debugBackground = 0;
    int32_t debugTitle = 0;
    int32_t debugFigures = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        const uint8_t* row = shot.data + static_cast<size_t>(y) * shot.pitch;
        for (int32_t x = 0; x < shot.width; ++x) {
            if (openGLStartupDebugWindowPart(x, shot.height - 1 - y, shot.width, shot.height) != 1) {
                continue;
            }
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            ++debugPixels;
            debugBackground += openGLStartupNear(p, debugColors[0]) ? 1 : 0;
            debugTitle += openGLStartupNear(p, debugColors[1]) ? 1 : 0;
            debugFigures += openGLStartupIsWhite(p) ? 1 : 0;
        }
    }
    EXPECT_GT(debugBackground, sceneShare * static_cast<float>(debugPixels))
        << "the debug window's background";
    EXPECT_GT(debugTitle, 20) << "the debug window's title";
    EXPECT_GT(debugFigures, 100) << "the debug window's figures";
    int32_t textPixels[2] = {};
    for (int32_t y = 0; y < shot.height; ++y) {
        const uint8_t* row = shot.data + static_cast<size_t>(y) * shot.pitch;
        // The read-back image holds the frame's bottom row first.
        const int kind = openGLStartupRowKind(shot.height - 1 - y, shot.height);
        if (kind < 0) {
            continue;
        }
        for (int32_t x = 0; x < shot.width; ++x) {
            const bool inText = openGLStartupIsText(x, shot.height - 1 - y, shot.width, shot.height);
            if (inText) {
                const int textKind = openGLStartupTextKind(row + static_cast<size_t>(x) * 4);
                textPixels[0] += textKind == 0 ? 1 : 0;
                textPixels[1] += textKind == 1 ? 1 : 0;
            }
            if (inText || openGLStartupButtonPart(x, shot.height - 1 - y, shot.width, shot.height) != 0 ||
                openGLStartupPanelPart(hud, x, shot.height - 1 - y, shot.height) != kPanelOutside ||
                openGLStartupDebugWindowPart(x, shot.height - 1 - y, shot.width, shot.height) != 0) {
                continue;
            }
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            const bool sky = openGLStartupIsSky(p, x, shot.height - 1 - y, shot.width, shot.height);
            groundPixels += kind == 0 ? 1 : 0;
            if (sky != (kind == 1)) {
                ++wrongPixels;
            }
        }
    }
    EXPECT_EQ(wrongPixels, 0) << shot.width << " x " << shot.height;
    EXPECT_GT(groundPixels, 0) << shot.width << " x " << shot.height;
    // Both texts are drawn: the screen text's gold word and the world text's cyan letters.
    EXPECT_GT(textPixels[0], 50) << shot.width << " x " << shot.height;
    EXPECT_GT(textPixels[1], 50) << shot.width << " x " << shot.height;
    shot.releaseStorage();

    const std::vector<std::string> drawCounts = openGLStartupDrawCountLines(log);
    EXPECT_FALSE(drawCounts.empty()) << log;
    if (onRenderThread) {
        EXPECT_NE(log.find("Graphics device: rendering on its own thread"), std::string::npos) << log;
        // The render thread draws what the device draws when the main thread drives it (the run of the
        // case without the render thread, where that case ran first).
        const OpenGLStartupRun& direct = sharedRun(testCase.renderer, "", testCase.inX11Window);
        ASSERT_TRUE(WIFEXITED(direct.status)) << direct.printed;
        EXPECT_EQ(openGLStartupDrawCountLines(direct.log), drawCounts) << direct.log << "\n" << log;
    }
}

// One quarter of a screenshot (0 and 1 the first half of the rows, 0 and 2 the left half of the columns)
// against the same quarter of another: the mean difference of a colour channel (of 255), and how far the
// quarter's own colours spread around their mean (the root of the mean squared deviation, of 255).
struct OpenGLStartupQuarter {
    double meanDifference = 0.0;
    double spread = 0.0;
};

OpenGLStartupQuarter openGLStartupCompareQuarter(const ImageView& shot, const ImageView& reference,
                                                 int32_t quarter) {
    const int32_t halfWidth = shot.width / 2;
    const int32_t halfHeight = shot.height / 2;
    const int32_t x0 = (quarter & 2) != 0 ? halfWidth : 0;
    const int32_t y0 = (quarter & 1) != 0 ? halfHeight : 0;
    double difference = 0.0;
    double sum[3] = {};
    double squares[3] = {};
    for (int32_t y = y0; y < y0 + halfHeight; ++y) {
        const uint8_t* row = shot.data + static_cast<size_t>(y) * shot.pitch;
        const uint8_t* referenceRow = reference.data + static_cast<size_t>(y) * reference.pitch;
        for (int32_t x = x0; x < x0 + halfWidth; ++x) {
            for (int k = 0; k < 3; ++k) {
                const double value = row[x * 4 + k];
                difference += std::fabs(value - referenceRow[x * 4 + k]);
                sum[k] += value;
                squares[k] += value * value;
            }
        }
    }
    const double count = static_cast<double>(halfWidth) * halfHeight;
    OpenGLStartupQuarter result;
    result.meanDifference = difference / (count * 3.0);
    double variance = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double mean = sum[k] / count;
        variance += squares[k] / count - mean * mean;
    }
    result.spread = std::sqrt(std::max(variance / 3.0, 0.0));
    return result;
}

// What one quarter of an OpenGL ES device's frame may differ from desktop OpenGL's, on average per channel
// (of 255): the ES devices light and fog through generated programs where desktop OpenGL runs its
// fixed-function pipeline, so their results may round apart (on Mesa's llvmpipe they differ by about 0.01).
// A quarter left one colour differs from the sky's gradient and the lit ground by far more; and a quarter
// must spread at least this part of the reference's spread.
constexpr double kGlesFrameMeanDifference = 2.0;
constexpr double kGlesFrameSpreadShare = 0.5;

TEST_F(OpenGLStartupRunner, TheOpenGLESDevicesDrawEveryQuarterOfTheFrameDesktopOpenGLDraws) {
    HostTestScratch scratch;
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HostTestEnvironment logFile("VIREO_LOG_FILE", nullptr);
    HostTestEnvironment display("DISPLAY", nullptr);

    const OpenGLStartupRun& desktop = sharedRun("-gfx-opengl", "", false);
    ImageView reference;
    ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(desktop.screenshot.data()),
                             desktop.screenshot.size(), true, reference))
        << desktop.log;
    for (const char* renderer : {"-gfx-opengl-es2", "-gfx-opengl-es3"}) {
        SCOPED_TRACE(renderer);
        const OpenGLStartupRun& run = sharedRun(renderer, "", false);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.printed;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
        ImageView shot;
        ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(run.screenshot.data()),
                                 run.screenshot.size(), true, shot))
            << run.log;
        EXPECT_EQ(shot.width, reference.width);
        EXPECT_EQ(shot.height, reference.height);
        if (shot.width == reference.width && shot.height == reference.height) {
            for (int32_t quarter = 0; quarter < 4; ++quarter) {
                const OpenGLStartupQuarter got = openGLStartupCompareQuarter(shot, reference, quarter);
                const OpenGLStartupQuarter wanted =
                    openGLStartupCompareQuarter(reference, reference, quarter);
                EXPECT_GT(wanted.spread, 1.0) << "quarter " << quarter;
                EXPECT_LE(got.meanDifference, kGlesFrameMeanDifference) << "quarter " << quarter;
                EXPECT_GE(got.spread, wanted.spread * kGlesFrameSpreadShare)
                    << "quarter " << quarter << ": " << got.spread << " against " << wanted.spread;
            }
        }
        shot.releaseStorage();
    }
    reference.releaseStorage();
}

TEST_F(OpenGLStartupRunner, TheDirect3D9DeviceDrawsContentInEveryQuarterOfTheScreenshot) {
    HostTestScratch scratch;
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    HostTestEnvironment config("XDG_CONFIG_HOME", scratch.path().c_str());
    HostTestEnvironment logFile("VIREO_LOG_FILE", nullptr);
    HostTestEnvironment display("DISPLAY", nullptr);

    const OpenGLStartupRun& desktop = sharedRun("-gfx-opengl", "", false);
    ImageView reference;
    ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(desktop.screenshot.data()),
                             desktop.screenshot.size(), true, reference))
        << desktop.log;
    const OpenGLStartupRun& run = sharedRun("-gfx-direct3d9", "", false);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.printed;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.printed;
    EXPECT_NE(run.log.find("Graphics device: Direct3D 9"), std::string::npos) << run.log;
    ImageView shot;
    ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(run.screenshot.data()), run.screenshot.size(),
                             true, shot))
        << run.log;
    ASSERT_EQ(shot.width, reference.width);
    ASSERT_EQ(shot.height, reference.height);
    // Every quarter spreads its colours as the desktop frame's does (sky, ground and HUD drawn, not one
    // cleared colour).
    for (int32_t quarter = 0; quarter < 4; ++quarter) {
        const OpenGLStartupQuarter got = openGLStartupCompareQuarter(shot, reference, quarter);
        const OpenGLStartupQuarter wanted = openGLStartupCompareQuarter(reference, reference, quarter);
        EXPECT_GT(wanted.spread, 1.0) << "quarter " << quarter;
        EXPECT_GE(got.spread, wanted.spread * kGlesFrameSpreadShare)
            << "quarter " << quarter << ": " << got.spread << " against " << wanted.spread
            << ", mean difference " << got.meanDifference;
    }
    shot.releaseStorage();
    reference.releaseStorage();
}

// The desktop device's rows and the OpenGL ES devices'.
constexpr const char* kOpenGLRequested = "Requested graphics renderer: OpenGL (0)";
constexpr const char* kOpenGLRenderer = "OpenGL renderer: llvmpipe";
constexpr const char* kGles2Requested = "Requested graphics renderer: OpenGL ES 2 (8)";
constexpr const char* kGles2Renderer = "OpenGL ES renderer: llvmpipe";
constexpr const char* kGles3Requested = "Requested graphics renderer: OpenGL ES 3 (11)";

INSTANTIATE_TEST_SUITE_P(Screens, OpenGLStartupTest,
                         testing::Values(OpenGLStartupCase{"WithoutADisplay",
                                                           false,
                                                           "-gfx-opengl",
                                                           "",
                                                           kOpenGLRequested,
                                                           kOpenGLRenderer,
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"InAnX11Window",
                                                           true,
                                                           "-gfx-opengl",
                                                           "",
                                                           kOpenGLRequested,
                                                           kOpenGLRenderer,
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"WithoutADisplayOnTheRenderThread",
                                                           false,
                                                           "-gfx-opengl",
                                                           "-gfx-threaded",
                                                           kOpenGLRequested,
                                                           kOpenGLRenderer,
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"InAnX11WindowOnTheRenderThread",
                                                           true,
                                                           "-gfx-opengl",
                                                           "-gfx-threaded",
                                                           kOpenGLRequested,
                                                           kOpenGLRenderer,
                                                           nullptr,
                                                           {"OpenGL: cannot", nullptr}},
                                         OpenGLStartupCase{"OpenGLES2WithoutADisplay",
                                                           false,
                                                           "-gfx-opengl-es2",
                                                           "",
                                                           kGles2Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 2: rendering into a pbuffer surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES2InAnX11Window",
                                                           true,
                                                           "-gfx-opengl-es2",
                                                           "",
                                                           kGles2Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 2: rendering into the window's surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES3WithoutADisplay",
                                                           false,
                                                           "-gfx-opengl-es3",
                                                           "",
                                                           kGles3Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 3: rendering into a pbuffer surface",
                                                           {"OpenGL ES 3: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES3InAnX11Window",
                                                           true,
                                                           "-gfx-opengl-es3",
                                                           "",
                                                           kGles3Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 3: rendering into the window's surface",
                                                           {"OpenGL ES 3: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES2WithoutADisplayOnTheRenderThread",
                                                           false,
                                                           "-gfx-opengl-es2",
                                                           "-gfx-threaded",
                                                           kGles2Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 2: rendering into a pbuffer surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES2InAnX11WindowOnTheRenderThread",
                                                           true,
                                                           "-gfx-opengl-es2",
                                                           "-gfx-threaded",
                                                           kGles2Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 2: rendering into the window's surface",
                                                           {"OpenGL ES 2: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES3WithoutADisplayOnTheRenderThread",
                                                           false,
                                                           "-gfx-opengl-es3",
                                                           "-gfx-threaded",
                                                           kGles3Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 3: rendering into a pbuffer surface",
                                                           {"OpenGL ES 3: no ", "failed (0x"}},
                                         OpenGLStartupCase{"OpenGLES3InAnX11WindowOnTheRenderThread",
                                                           true,
                                                           "-gfx-opengl-es3",
                                                           "-gfx-threaded",
                                                           kGles3Requested,
                                                           kGles2Renderer,
                                                           "OpenGL ES 3: rendering into the window's surface",
                                                           {"OpenGL ES 3: no ", "failed (0x"}}),
                         [](const testing::TestParamInfo<OpenGLStartupCase>& info) {
                             return info.param.name;
                         });

} // namespace vireo
