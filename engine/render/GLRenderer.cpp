#include "engine/render/GLRenderer.h"

#include <SDL2/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/Impostors.h"
#include "engine/render/Models.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UITextures.h"

namespace Engine {

namespace {

// ---- shaders ------------------------------------------------------------------------
// Written once for GLSL 3.30 core and GLSL ES 3.00; the version line is added.

// What every instanced mesh shader reads: the vertex, the instance's placement,
// colour and parameters (MeshInstance).
const char* kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 11) in vec4 iParams;
uniform mat4 uViewProj;
)";

// Flat-shaded low-poly faces: lighting per vertex looks the same as per pixel
// (a face's vertices share its normal) at a fraction of a software
// rasteriser's cost, and leaves one varying to interpolate.
const char* kMeshVertex = R"(
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aSmoothNormal;
layout(location = 9) in vec4 iAccent;
layout(location = 10) in vec4 iFresnel;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
#ifdef OUTLINE
    world.xyz += normalize(mat3(model) * aSmoothNormal) * iParams.x;
    vColor = vec4(iColor.rgb, 1.0);
#else
    vec3 n = normalize(mat3(model) * aNormal);
    vec3 albedo = mix(aColor.rgb, iAccent.rgb, aColor.a) * iColor.rgb;
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 lit = albedo * (ambient + uLightColor * diffuse);
    lit = mix(lit, albedo, clamp(iParams.z, 0.0, 1.0));
    vec3 toEye = normalize(uCameraPosition - world.xyz);
    float rim = clamp(iParams.x + iParams.y * (1.0 - max(dot(n, toEye), 0.0)), 0.0, 1.0);
    lit += iFresnel.rgb * iFresnel.a * rim;
    vColor = vec4(lit, iColor.a);
#endif
    gl_Position = uViewProj * world;
}
)";

// Shared by the lit and the outline program, whose vertex stages both leave a finished colour in
// vColor.
const char* kMeshFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Soft ground shadows: a dark disc fading out from its centre, nothing lit.
// Their corners are placed on the CPU (StreamedGeometry).
const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;  // world
layout(location = 1) in vec3 aDisc;      // xy: the corner on the unit disc, z: darkness
uniform mat4 uViewProj;
out vec3 vDisc;
void main() {
    vDisc = aDisc;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Full darkness out to 0.3 of the radius, then a smooth fade to nothing at the rim. At 0.65 of the
// radius smoothstep gives 0.5, so a darkness of 0.4 comes out as an alpha of 0.2.
const char* kShadowFragment = R"(
in vec3 vDisc;
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0, 0.0, 0.0, vDisc.z * (1.0 - smoothstep(0.3, 1.0, length(vDisc.xy))));
}
)";

// Spreads a quad around the particle's centre along the camera's right and up axes, so it faces
// the camera. Corners run from -1 to 1 and are scaled by half the size: a size of 2 reaches 1 unit
// to each side.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 p = iPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * iPositionSize.w);
    vCorner = aCorner;
    vColor = iColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Rounds the quad into a soft disc: solid to 0.45 of the radius, half as strong at 0.725, gone at
// 1. The quad's corners lie about 1.41 from the centre, and the discard saves blending them.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float a = 1.0 - smoothstep(0.45, 1.0, length(vCorner));
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Impostors: a picture from the atlas on a quad standing on the unit's
// origin, square to the line of sight to the unit and upright as the unit
// (so it leans with the perspective as the unit would); the whole quad takes
// the depth of one point in front of the unit. The corners and that depth
// are worked out on the CPU (DrawImpostors). The atlas holds premultiplied
// colour (painted over clear black).
const char* kImpostorVertex = R"(
layout(location = 0) in vec4 aPosition;  // xyz: world, w: the picture's depth (normalised device z)
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec3 aTint;
uniform mat4 uViewProj;
out vec2 vUv;
out vec3 vTint;
void main() {
    vec4 clip = uViewProj * vec4(aPosition.xyz, 1.0);
    clip.z = aPosition.w * clip.w;
    gl_Position = clip;
    vUv = aUv;
    vTint = aTint;
}
)";

// The nearest texel, read directly: a picture is drawn at about the size it
// was painted (a third smaller to half again as big), where filtering shows
// little, and a software rasteriser's filtered lookup is most of what a
// picture costs (measured: a tenth of a 500-unit frame). The atlas's alpha
// is one bit: painted or not.
const char* kImpostorFragment = R"(
in vec2 vUv;
in vec3 vTint;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    vec4 t = texelFetch(uAtlas, ivec2(vUv * vec2(textureSize(uAtlas, 0))), 0);
    if (t.a < 0.5) discard;
    fragColor = vec4(t.rgb * vTint, 1.0);
}
)";

// One shader serves both kinds of canvas: DrawUi passes the camera's matrix for world-space
// batches and a pixel projection for overlays.
const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// Colour multiplies the texel, so a quad drawn with the white texture shows its plain vertex
// colour.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// One corner of a UI quad as it lies in the vertex buffer. Attribute offsets come from offsetof,
// but DrawUi fills the struct by position, so reordering the fields means changing those
// initialisers.
struct UiVertex {
    Vector3 position;
    Vector2 uv;
    Vector4 color;
};

// GL objects of one model mesh. The vertex array keeps the vertex and index bindings, while its
// instance attributes are pointed anew before each draw.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    bool uploaded = false;
};

struct ImpostorVertex {
    Vector4 position;  // xyz world, w the picture's depth
    Vector2 uv;
    Vector3 tint;
};

struct ShadowVertex {
    Vector3 position;  // world
    Vector3 disc;      // xy on the unit disc, z darkness
};

// Quads and discs by the hundred, their corners placed on the CPU each frame
// and drawn in one plain call. A software rasteriser runs its whole vertex
// stage once per instance of an instanced draw, which for a shape of four
// corners costs more than the shape (measured: a quarter of the main
// thread's time of a 500-unit frame went to it).
struct StreamedGeometry {
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboCapacity = 0, iboCapacity = 0;  // bytes
    struct Attribute {
        GLuint location;
        GLint components;
        size_t offset;
    };
};

// GL copy of a UITexture, with the version it was uploaded from; TextureFor uploads again when the
// two versions differ.
struct GpuTexture {
    GLuint id = 0;
    uint32_t version = 0;
};

// Returns the shader's name, or 0 with `error` set and the shader deleted, so a caller has nothing
// to clean up after a failure. A log longer than the buffer is cut short.
GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    GLuint s = gl::CreateShader(type);
    const char* src = source.c_str();
    gl::ShaderSource(s, 1, &src, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader does not compile: " + log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two stages, returning 0 with `error` set on failure. The header goes in
// front of both sources because GLSL wants the version line before anything else but comments and
// blank space.
GLuint Link(const std::string& header, const std::string& vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, header + vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, error);
    if (!f) {
        gl::DeleteShader(v);
        return 0;
    }
    GLuint p = gl::CreateProgram();
    gl::AttachShader(p, v);
    gl::AttachShader(p, f);
    gl::LinkProgram(p);
    // Deleting an attached shader just marks it; GL frees it once the program goes. Doing so
    // before the status check covers success and failure alike.
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        gl::DeleteProgram(p);
        return 0;
    }
    return p;
}

// With a buffer bound, GL takes the pointer argument of attribute and index calls as a byte offset
// into that buffer.
void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Looks for known names anywhere in the device string, with case counting. An empty string matches
// none of them and so counts as hardware.
bool IsSoftwareRasteriser(std::string_view device) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (device.find(name) != std::string_view::npos) return true;
    return false;
}

}  // namespace

// The still parts of the scene (field, castles, gates) drawn once into an
// offscreen colour and depth pair and copied into each frame, until they, the
// camera, the light or the target size change. Only for a single-sampled
// target (a copy into a multisampled one is refused).
struct StillLayer {
    // Renderbuffers rather than textures: the colour is copied out with a blit and no shader
    // samples it. The depth serves while the layer itself is drawn.
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    bool usable = true;  // false once the target turned out not to allow it
    bool valid = false;  // holds what `key` and `instances` describe
    std::vector<float> key;       // camera, light, clear colour of the frame being drawn
    std::vector<float> keyDrawn;  // the same of the layer's contents
    // Copy of the still instances as they were staged when the layer was last drawn, compared byte
    // for byte with those of the new frame.
    std::vector<MeshInstance> instances;
    std::vector<size_t> counts;  // instances of each mesh, in mesh order

    // Frees the GL objects and marks the contents invalid, so a layer built afterwards is drawn
    // before it is copied. `usable` is left alone: a target that refused the layer stays refused.
    // Calling it again is harmless, as the names are zero by then.
    void Release() {
        if (framebuffer) gl::DeleteFramebuffers(1, &framebuffer);
        GLuint rb[] = {color, depth};
        if (color || depth) gl::DeleteRenderbuffers(2, rb);
        framebuffer = color = depth = 0;
        width = height = 0;
        valid = false;
    }
};

// The impostor atlas (Impostors.h): painted when the renderer starts, for
// the default faction colours and light, and again only when a frame's
// colours, light or camera heading differ from what it was painted for.
struct ImpostorAtlas {
    static constexpr float kPixelsPerUnit = 32;  // a warrior's picture about 58 pixels tall
    static constexpr int kBytesPerPixel = 2;     // RGB5_A1
    GLuint texture = 0;
    ImpostorLayout layout;
    bool usable = true;            // false once painting it failed; units keep their meshes
    std::vector<float> paintedFor;  // colours and light it holds
    float paintedYawDeg = 0;        // camera heading it was lit for
    bool painted = false;
    // Painting under way, a piece (a band and a kind) at a time: what it is
    // painted for, the target it is painted through, and the pieces done.
    std::vector<Color> paintColors;
    LightSettings paintLight;
    GLuint paintFramebuffer = 0, paintDepth = 0;
    int piecesDone = 0;
    [[nodiscard]] static int Pieces() {
        return static_cast<int>(ImpostorCatalog::ElevationsDeg().size() * ImpostorCatalog::Kinds().size());
    }
};

struct GLRenderer::Impl {
    GLuint meshProgram = 0, outlineProgram = 0, shadowProgram = 0, particleProgram = 0, uiProgram = 0;
    GLuint impostorProgram = 0;
    GLint impostorViewProj = -1, impostorAtlasUniform = -1;
    StreamedGeometry impostorGeometry, shadowGeometry;
    std::vector<ImpostorVertex> impostorStaging;
    std::vector<ShadowVertex> shadowStaging;
    std::vector<uint32_t> streamedIndices;
    ImpostorAtlas atlas;
    // Uniform locations of the lit program, filled in by Init and read by UseMeshProgram.
    struct {
        GLint viewProj, toLight, lightColor, ambientSky, ambientGround, cameraPosition;
    } mesh{};
    GLint outlineViewProj = -1, shadowViewProj = -1;
    StillLayer still;
    GLint particleViewProj = -1, particleRight = -1, particleUp = -1;
    GLint uiMatrix = -1, uiTexture = -1;

    std::vector<GpuMesh> meshes;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;  // bytes
    // Rebuilt by DrawMeshes for each frame and by PaintImpostors for each elevation band. Draw
    // therefore finishes any repaint before DrawMeshes starts staging.
    std::vector<MeshInstance> staging;
    std::vector<size_t> batchOffsets;  // first staged instance of each opaque and outline batch

    GLuint particleVao = 0, particleCorners = 0, particleBuffer = 0;
    size_t particleCapacity = 0;

    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiQuadCapacity = 0;
    size_t uiVboCapacity = 0;
    std::vector<UiVertex> uiStaging;
    std::map<int, GpuTexture> uiTextures;
    GLuint whiteTexture = 0;

    FrameStats* stats = nullptr;
    void* context = nullptr;  // the GL context the objects live in
    std::string header;       // the shaders' version line
    bool sceneReady = false;  // LinkScene has run
    bool sceneFailed = false; // … and failed
    // Start-up left for after the first frame: the mesh uploads, then the
    // impostor atlas a piece at a time (StartUpPieces in all).
    int startUpDone = 0;
    [[nodiscard]] static int StartUpPieces() { return 1 + ImpostorAtlas::Pieces(); }
    void ContinueStartUp() {
        if (startUpDone >= StartUpPieces()) return;
        const int piece = startUpDone++;
        if (piece == 0) {
            if (!SceneReady()) {
                startUpDone = StartUpPieces();
                return;
            }
            for (int id = 0; id < ModelLibrary::MeshCount(); ++id) (void)MeshFor(id);
            return;
        }
        if (piece == 1) {
            const RenderSettings defaults;
            std::vector<Color> colors;
            for (const auto& f : defaults.factionColors) colors.push_back(f.color);
            if (!BeginImpostorPaint(colors, defaults.light, 0)) {
                startUpDone = StartUpPieces();
                return;
            }
        }
        if (!atlas.paintFramebuffer) {  // painting failed or was started afresh by a frame
            startUpDone = StartUpPieces();
            return;
        }
        PaintImpostorPiece(piece - 1);
        if (piece - 1 == ImpostorAtlas::Pieces() - 1) EndImpostorPaint();
    }

    ~Impl() {
        // With the context gone its objects are gone too; calling GL now would
        // go through stale entry points.
        if (!gl::Loaded() || !context || SDL_GL_GetCurrentContext() != context) return;
        for (auto& m : meshes)
            if (m.uploaded) {
                gl::DeleteVertexArrays(1, &m.vao);
                gl::DeleteBuffers(1, &m.vbo);
                gl::DeleteBuffers(1, &m.ibo);
            }
        for (auto& [id, t] : uiTextures) gl::DeleteTextures(1, &t.id);
        still.Release();
        GLuint buffers[] = {instanceBuffer,         particleCorners,        particleBuffer,         uiVbo, uiIbo,
                            impostorGeometry.vbo, impostorGeometry.ibo, shadowGeometry.vbo, shadowGeometry.ibo};
        gl::DeleteBuffers(9, buffers);
        GLuint vaos[] = {particleVao, uiVao, impostorGeometry.vao, shadowGeometry.vao};
        gl::DeleteVertexArrays(4, vaos);
        gl::DeleteTextures(1, &whiteTexture);
        if (atlas.texture) gl::DeleteTextures(1, &atlas.texture);
        if (atlas.paintFramebuffer) gl::DeleteFramebuffers(1, &atlas.paintFramebuffer);
        if (atlas.paintDepth) gl::DeleteRenderbuffers(1, &atlas.paintDepth);
        for (GLuint p : {meshProgram, outlineProgram, shadowProgram, particleProgram, uiProgram, impostorProgram})
            gl::DeleteProgram(p);
    }

    // What a first frame of plain UI needs; the scene's programs and buffers
    // (LinkScene) and the rest of the start-up follow at once, or after it.
    bool Init(bool gles, bool deferred, std::string& error) {
        header = gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
        uiProgram = Link(header, kUiVertex, kUiFragment, error);
        if (!uiProgram) return false;
        uiMatrix = gl::GetUniformLocation(uiProgram, "uMatrix");
        uiTexture = gl::GetUniformLocation(uiProgram, "uTexture");

        // UI: streamed quads.
        gl::GenVertexArrays(1, &uiVao);
        gl::BindVertexArray(uiVao);
        gl::GenBuffers(1, &uiVbo);
        gl::GenBuffers(1, &uiIbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, uiVbo);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, uv)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(offsetof(UiVertex, color)));
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
        gl::BindVertexArray(0);

        // The sprite atlas, painted and uploaded now rather than on the first
        // frame showing one: the loading screen's bar is drawn with it.
        Sprites::Paint();
        (void)TextureFor(Sprites::AtlasTexture());

        gl::GenTextures(1, &whiteTexture);
        gl::BindTexture(GL_TEXTURE_2D, whiteTexture);
        const uint8_t white[4] = {255, 255, 255, 255};
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (deferred) return true;
        // The scene's programs, the meshes and the impostor atlas for the
        // default colours and light (so that a battle under them never paints
        // it during play): now, or a piece after each frame from the first on.
        if (!LinkScene(error)) return false;
        while (startUpDone < StartUpPieces()) ContinueStartUp();
        return true;
    }

    // The programs and buffers that draw the scene (everything but the UI).
    bool LinkScene(std::string& error) {
        if (sceneReady) return true;
        if (sceneFailed) {
            error = "the scene's shaders did not build";
            return false;
        }
        sceneFailed = true;  // until every step below has worked
        const std::string instanced = std::string(kInstanceInputs);
        meshProgram = Link(header, instanced + kMeshVertex, kMeshFragment, error);
        if (!meshProgram) return false;
        outlineProgram = Link(header + "#define OUTLINE 1\n", instanced + kMeshVertex, kMeshFragment, error);
        if (!outlineProgram) return false;
        shadowProgram = Link(header, kShadowVertex, kShadowFragment, error);
        if (!shadowProgram) return false;
        particleProgram = Link(header, kParticleVertex, kParticleFragment, error);
        if (!particleProgram) return false;
        impostorProgram = Link(header, kImpostorVertex, kImpostorFragment, error);
        if (!impostorProgram) return false;
        impostorViewProj = gl::GetUniformLocation(impostorProgram, "uViewProj");
        impostorAtlasUniform = gl::GetUniformLocation(impostorProgram, "uAtlas");

        mesh.viewProj = gl::GetUniformLocation(meshProgram, "uViewProj");
        mesh.toLight = gl::GetUniformLocation(meshProgram, "uToLight");
        mesh.lightColor = gl::GetUniformLocation(meshProgram, "uLightColor");
        mesh.ambientSky = gl::GetUniformLocation(meshProgram, "uAmbientSky");
        mesh.ambientGround = gl::GetUniformLocation(meshProgram, "uAmbientGround");
        mesh.cameraPosition = gl::GetUniformLocation(meshProgram, "uCameraPosition");
        outlineViewProj = gl::GetUniformLocation(outlineProgram, "uViewProj");
        shadowViewProj = gl::GetUniformLocation(shadowProgram, "uViewProj");
        particleViewProj = gl::GetUniformLocation(particleProgram, "uViewProj");
        particleRight = gl::GetUniformLocation(particleProgram, "uRight");
        particleUp = gl::GetUniformLocation(particleProgram, "uUp");

        // Every mesh is uploaded before play, so that no frame in play pays for one.
        meshes.resize(static_cast<size_t>(ModelLibrary::MeshCount()));
        gl::GenBuffers(1, &instanceBuffer);
        // A colour copy into a multisampled target is refused.
        GLint sampleBuffers = 0;
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        still.usable = sampleBuffers == 0;

        // Particles: one quad of corners (-1..1), instanced.
        const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        MakeInstancedQuad(corners, 2, sizeof(ParticleInstance), particleVao, particleCorners, particleBuffer);
        MakeStreamed(impostorGeometry, sizeof(ImpostorVertex),
                     {{0, 4, offsetof(ImpostorVertex, position)},
                      {1, 2, offsetof(ImpostorVertex, uv)},
                      {2, 3, offsetof(ImpostorVertex, tint)}});
        MakeStreamed(shadowGeometry, sizeof(ShadowVertex),
                     {{0, 3, offsetof(ShadowVertex, position)}, {1, 3, offsetof(ShadowVertex, disc)}});
        sceneFailed = false;
        sceneReady = true;
        return true;
    }

    // LinkScene for a renderer already drawing: a failure is said once, and the scene stays undrawn.
    bool SceneReady() {
        if (sceneReady || sceneFailed) return sceneReady;
        std::string error;
        if (!LinkScene(error)) Log::Error("render: the OpenGL context cannot draw the scene, only the interface: " + error);
        return sceneReady;
    }

    // A vertex array of two triangles' corners (attribute 0) and an instance
    // buffer of `vec4s` vec4 attributes (1…) `stride` bytes apart.
    static void MakeInstancedQuad(const float (&corners)[12], GLuint vec4s, size_t stride, GLuint& vao,
                                  GLuint& cornerBuffer, GLuint& instanceBuffer) {
        // The corners are shared by all instances and uploaded once; the instance buffer gets its
        // storage later from StreamInto. The attribute pointers stay valid then, because the
        // buffer keeps its name when its storage is replaced.
        gl::GenVertexArrays(1, &vao);
        gl::BindVertexArray(vao);
        gl::GenBuffers(1, &cornerBuffer);
        gl::BindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
        gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
        gl::GenBuffers(1, &instanceBuffer);
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Attribute 3, for example, starts two Vector4s into the instance, at byte 32. The divisor
        // of 1 moves it on once per instance instead of once per vertex.
        for (GLuint loc = 1; loc <= vec4s; ++loc) {
            gl::EnableVertexAttribArray(loc);
            gl::VertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                    Offset((loc - 1) * sizeof(Vector4)));
            gl::VertexAttribDivisor(loc, 1);
        }
        gl::BindVertexArray(0);
    }

    static void MakeStreamed(StreamedGeometry& g, size_t stride, std::initializer_list<StreamedGeometry::Attribute> attributes) {
        gl::GenVertexArrays(1, &g.vao);
        gl::BindVertexArray(g.vao);
        gl::GenBuffers(1, &g.vbo);
        gl::GenBuffers(1, &g.ibo);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
        for (const auto& a : attributes) {
            gl::EnableVertexAttribArray(a.location);
            gl::VertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                    Offset(a.offset));
        }
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        gl::BindVertexArray(0);
    }

    // Streams this frame's vertices and `streamedIndices` into `g` and draws them.
    void DrawStreamed(StreamedGeometry& g, const void* vertices, size_t bytes) {
        gl::BindVertexArray(g.vao);
        StreamInto(g.vbo, g.vboCapacity, vertices, bytes);
        const size_t indexBytes = streamedIndices.size() * sizeof(uint32_t);
        if (indexBytes > g.iboCapacity) g.iboCapacity = std::max(indexBytes, g.iboCapacity * 2);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.iboCapacity), nullptr, GL_STREAM_DRAW);
        gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), streamedIndices.data());
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(streamedIndices.size()), GL_UNSIGNED_INT, Offset(0));
        stats->drawCalls++;
        stats->triangles += static_cast<int64_t>(streamedIndices.size() / 3);
    }

    void DrawShadows(const RenderFrame& f, const Matrix4& viewProj);

    // Returns the mesh's GL objects, uploading them on the first request. The id must be below the
    // size of `meshes`; it is not checked. The reference stays good because Init sizes the vector
    // before the first call.
    GpuMesh& MeshFor(int id) {
        GpuMesh& m = meshes[static_cast<size_t>(id)];
        if (m.uploaded) return m;
        const MeshData& data = ModelLibrary::Mesh(id);
        gl::GenVertexArrays(1, &m.vao);
        gl::BindVertexArray(m.vao);
        gl::GenBuffers(1, &m.vbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, normal)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), Offset(offsetof(MeshVertex, color)));
        gl::EnableVertexAttribArray(3);
        gl::VertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                Offset(offsetof(MeshVertex, smoothNormal)));
        gl::GenBuffers(1, &m.ibo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                       data.indices.data(), GL_STATIC_DRAW);
        // The eight vec4s of a MeshInstance: model matrix in 4 to 7, then colour, accent, fresnel
        // and parameters. They are enabled here without a pointer; BindInstances supplies that
        // before each draw.
        for (GLuint loc = 4; loc <= 11; ++loc) {
            gl::EnableVertexAttribArray(loc);
            gl::VertexAttribDivisor(loc, 1);
        }
        gl::BindVertexArray(0);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        m.uploaded = true;
        return m;
    }

    // This frame's data into a streamed array buffer (left bound), grown as
    // needed and orphaned so the driver need not wait for the last frame's.
    static void StreamInto(GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
        // A capacity of 1000 bytes asked for 1200 grows to 2000, asked for 5000 to 5000, so slow
        // growth doesn't change the size on each frame. The capacity is never reduced, and
        // BufferData runs even without growth to give the buffer fresh storage.
        gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
        if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }

    // Points the bound VAO's instance attributes at `first` in the instance buffer.
    void BindInstances(size_t first) {
        // VertexAttribPointer records the buffer bound at this moment, so the bind has to come
        // first. The caller must have the mesh's vertex array bound.
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Moving the pointers stands in for a base instance, which neither OpenGL 3.3 nor ES 3.0
        // offers. The eighth attribute starts 112 bytes into the instance, so MeshInstance has to
        // keep the order the shader's locations give.
        const size_t base = first * sizeof(MeshInstance);
        for (GLuint i = 0; i < 8; ++i)
            gl::VertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                    Offset(base + i * sizeof(Vector4)));
    }

    // Draws `count` instances from `first` in the instance buffer, with whatever program and state
    // are current. UploadInstances must have run for the staging those numbers refer to. A count
    // of zero makes no GL call, so empty batches are free.
    void DrawInstances(int meshId, size_t first, size_t count) {
        if (count == 0) return;
        GpuMesh& m = MeshFor(meshId);
        gl::BindVertexArray(m.vao);
        BindInstances(first);
        gl::DrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, Offset(0), static_cast<GLsizei>(count));
        stats->drawCalls++;
        stats->instances += static_cast<int>(count);
        // A mesh of 36 indices drawn 10 times adds 120 triangles. The product is taken in 64 bits
        // so that large frames don't overflow an int.
        stats->triangles += static_cast<int64_t>(m.indexCount / 3) * static_cast<int64_t>(count);
    }

    // Sends the whole staging vector to the instance buffer, from offset zero. Both paths give the
    // buffer new storage, so draws already issued from the old contents are not disturbed;
    // PaintImpostors uploads several times in a row and counts on that.
    void UploadInstances() {
        const size_t bytes = staging.size() * sizeof(MeshInstance);
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan last frame's storage so the driver need not wait for it.
            gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes) gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), staging.data());
    }

    // Gives the GL texture for a UI texture id, uploading it when it is new or its version has
    // changed. An upload leaves the texture bound on the active unit, so callers bind the result
    // themselves.
    GLuint TextureFor(int id) {
        const UITexture* t = UITextures::Get(id);
        // The pixel count is checked because TexImage2D reads width * height * 4 bytes whatever
        // the vector holds; a 16 by 16 picture needs 1024. The cast makes the product size_t,
        // beyond the range of int.
        if (!t || t->width <= 0 || t->height <= 0 || t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
            return whiteTexture;
        GpuTexture& g = uiTextures[id];
        // The version test spares an upload on each use; a change to the pixels shows once the
        // version changes with it.
        if (g.id && g.version == t->version) return g.id;
        if (!g.id) gl::GenTextures(1, &g.id);
        gl::BindTexture(GL_TEXTURE_2D, g.id);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->pixels.data());
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g.version = t->version;
        return g.id;
    }

    void DrawMeshes(const RenderFrame& f, const Matrix4& viewProj);
    void PaintImpostors(const std::vector<Color>& colors, const LightSettings& light, float cameraYawDeg);
    // The same in pieces: begin (false when the atlas cannot be had), each
    // piece of ImpostorAtlas::Pieces() in turn, end.
    bool BeginImpostorPaint(const std::vector<Color>& colors, const LightSettings& light, float cameraYawDeg);
    void PaintImpostorPiece(int piece);
    void EndImpostorPaint();
    void DropImpostorPaintTarget();
    void RepaintImpostorsIfStale(const RenderFrame& f);
    void UseMeshProgram(const LightSettings& light, const Vector3& toLight, const Matrix4& viewProj, const Vector3& eye);
    void DrawImpostors(const RenderFrame& f, const Matrix4& viewProj);
    void UseMeshProgram(const RenderFrame& f, const Matrix4& viewProj);
    void DrawStill(const RenderFrame& f, const Matrix4& viewProj, size_t stillFirst, bool depthOnly);
    bool StillLayerCurrent(const RenderFrame& f, const Matrix4& viewProj, size_t stillFirst, size_t stillCount);
    bool PrepareStillLayer(int width, int height);
    void DrawParticles(const RenderFrame& f, const Matrix4& viewProj);
    void DrawUi(const RenderFrame& f, const Matrix4& viewProj);
};

// Per-frame form: light and eye come from the frame. The light's direction is the way the light
// travels, so it is negated to point towards the light, and it must not have zero length.
void GLRenderer::Impl::UseMeshProgram(const RenderFrame& f, const Matrix4& viewProj) {
    UseMeshProgram(f.light, -glm::normalize(f.light.direction), viewProj, f.camera.position);
}

// Makes the lit program current and sets all its uniforms. Uniforms stay with the program, and
// atlas painting, the still layer and the frame use it with different values, so each pass calls
// this before it draws.
void GLRenderer::Impl::UseMeshProgram(const LightSettings& light, const Vector3& toLight, const Matrix4& viewProj,
                                      const Vector3& eye) {
    gl::UseProgram(meshProgram);
    gl::UniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    gl::Uniform3f(mesh.toLight, toLight.x, toLight.y, toLight.z);
    gl::Uniform3f(mesh.lightColor, light.color.x, light.color.y, light.color.z);
    gl::Uniform3f(mesh.ambientSky, light.ambientSky.x, light.ambientSky.y, light.ambientSky.z);
    gl::Uniform3f(mesh.ambientGround, light.ambientGround.x, light.ambientGround.y, light.ambientGround.z);
    gl::Uniform3f(mesh.cameraPosition, eye.x, eye.y, eye.z);
}

namespace {

// Flattens what the pictures depend on into floats that can be compared directly: four for each
// colour and twelve for the light, so three colours give 24. A different number of colours gives
// another length and thus a mismatch. The camera heading is kept apart because it has a tolerance.
std::vector<float> ImpostorKey(const std::vector<Color>& colors, const LightSettings& light) {
    std::vector<float> key;
    for (const Color& c : colors) key.insert(key.end(), {c.x, c.y, c.z, c.w});
    for (const Vector3* v : {&light.direction, &light.color, &light.ambientSky, &light.ambientGround})
        key.insert(key.end(), {v->x, v->y, v->z});
    return key;
}

// Degrees the camera looks away from +z, turning towards +x.
float CameraYawDeg(const Matrix4& view) { return glm::degrees(std::atan2(view[0][2], view[2][2])); }

}  // namespace

void GLRenderer::Impl::PaintImpostors(const std::vector<Color>& colors, const LightSettings& light,
                                      float cameraYawDeg) {
    if (!BeginImpostorPaint(colors, light, cameraYawDeg)) return;
    for (int piece = 0; piece < ImpostorAtlas::Pieces() && atlas.paintFramebuffer; ++piece) PaintImpostorPiece(piece);
    EndImpostorPaint();
}

void GLRenderer::Impl::DropImpostorPaintTarget() {
    if (atlas.paintFramebuffer) gl::DeleteFramebuffers(1, &atlas.paintFramebuffer);
    if (atlas.paintDepth) gl::DeleteRenderbuffers(1, &atlas.paintDepth);
    atlas.paintFramebuffer = atlas.paintDepth = 0;
}

bool GLRenderer::Impl::BeginImpostorPaint(const std::vector<Color>& colors, const LightSettings& light,
                                          float cameraYawDeg) {
    DropImpostorPaintTarget();
    atlas.paintedFor = ImpostorKey(colors, light);
    atlas.paintedYawDeg = cameraYawDeg;
    atlas.painted = false;
    atlas.piecesDone = 0;
    if (colors.empty() || !atlas.usable) return false;
    atlas.paintColors = colors;
    atlas.paintLight = light;

    GLint maxSize = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int limit = std::min(4096, static_cast<int>(maxSize));
    if (atlas.layout.colors != static_cast<int>(colors.size()) || atlas.layout.cells.empty()) {
        atlas.layout = LayOutImpostors(static_cast<int>(colors.size()), ImpostorAtlas::kPixelsPerUnit, limit, limit);
        if (atlas.layout.cells.empty()) {
            atlas.usable = false;
            Log::Error("render: the impostor atlas does not fit a texture of " + std::to_string(limit) +
                       " pixels; far units are drawn with their meshes");
            return false;
        }
        if (!atlas.texture) gl::GenTextures(1, &atlas.texture);
        gl::BindTexture(GL_TEXTURE_2D, atlas.texture);
        // Five bits a channel and one of coverage: half the memory of RGBA8,
        // and flat-shaded faces shift by under 2% (filtering still gives
        // fractional coverage at the edges).
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, atlas.layout.width, atlas.layout.height, 0, GL_RGBA,
                       GL_UNSIGNED_SHORT_5_5_5_1, nullptr);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const ImpostorLayout& layout = atlas.layout;
    gl::GenFramebuffers(1, &atlas.paintFramebuffer);
    gl::GenRenderbuffers(1, &atlas.paintDepth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, atlas.paintDepth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, layout.width, layout.height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, atlas.paintFramebuffer);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas.texture, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, atlas.paintDepth);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        gl::Viewport(0, 0, layout.width, layout.height);
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        gl::ClearColor(0, 0, 0, 0);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete || gl::GetError() != GL_NO_ERROR) {
        DropImpostorPaintTarget();
        atlas.usable = false;
        Log::Error("render: the impostor atlas cannot be painted on this device; far units are drawn with their meshes");
        return false;
    }
    return true;
}

void GLRenderer::Impl::PaintImpostorPiece(int piece) {
    if (!atlas.paintFramebuffer) return;
    const FrameStats frameStats = *stats;  // painting is not part of the frame's counts
    const ImpostorLayout& layout = atlas.layout;
    const std::vector<Color>& colors = atlas.paintColors;
    const LightSettings& light = atlas.paintLight;
    const int kinds = static_cast<int>(ImpostorCatalog::Kinds().size());
    const int band = piece / kinds, onlyKind = piece % kinds;

    gl::BindFramebuffer(GL_FRAMEBUFFER, atlas.paintFramebuffer);
    gl::Viewport(0, 0, layout.width, layout.height);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_DITHER);  // exact colours, the same in every picture

    // Lit as a unit is lit seen from a camera with this heading.
    const Vector3 direction = Vector3(glm::rotate(Matrix4(1.0f), glm::radians(-atlas.paintedYawDeg), kUp) *
                                      Vector4(light.direction, 0));
    const float ppu = layout.pixelsPerUnit;
    std::vector<std::vector<MeshInstance>> byMesh(meshes.size());
    const Matrix4 view = ImpostorBandView(band);
    const Vector3 right(view[0][0], view[1][0], view[2][0]);
    const Vector3 up(view[0][1], view[1][1], view[2][1]);
    const Matrix4 viewProj = glm::orthoLH_NO(0.0f, static_cast<float>(layout.width), 0.0f,
                                             static_cast<float>(layout.height), -4096.0f, 4096.0f) *
                             glm::scale(Matrix4(1.0f), Vector3(ppu)) * view;
    ForEachImpostorPose([&](int kind, int pose, const Model& model, const Matrix4* parts) {
        if (kind != onlyKind) return;
        for (int facing = 0; facing < ImpostorCatalog::kFacings; ++facing)
            for (size_t c = 0; c < colors.size(); ++c) {
                const ImpostorCell& cell = layout.cells[static_cast<size_t>(
                    ImpostorCatalog::CellIndex(kind, pose, facing, band, static_cast<int>(c)))];
                // Moved within the view plane so that the origin lands on its pixel.
                const Vector3 at = right * ((static_cast<float>(cell.x) + cell.originX) / ppu) +
                                   up * ((static_cast<float>(cell.y) + cell.originY) / ppu);
                const Matrix4 place = glm::translate(Matrix4(1.0f), at) * ImpostorFacingRotation(facing);
                MeshInstance inst;
                inst.accent = colors[c];
                inst.params = {0, 0, 0, 0};
                for (size_t part = 0; part < model.parts.size(); ++part) {
                    inst.model = place * parts[part];
                    byMesh[static_cast<size_t>(model.parts[part].mesh)].push_back(inst);
                }
            }
    });
    staging.clear();
    std::vector<size_t> first(byMesh.size());
    for (size_t m = 0; m < byMesh.size(); ++m) {
        first[m] = staging.size();
        staging.insert(staging.end(), byMesh[m].begin(), byMesh[m].end());
    }
    UploadInstances();
    gl::FrontFace(glm::determinant(viewProj) < 0 ? GL_CCW : GL_CW);
    UseMeshProgram(light, -glm::normalize(direction), viewProj, Vector3(0, 0, -1e4f));
    for (size_t m = 0; m < byMesh.size(); ++m) DrawInstances(static_cast<int>(m), first[m], byMesh[m].size());
    gl::FrontFace(GL_CCW);
    gl::Enable(GL_DITHER);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    *stats = frameStats;
    ++atlas.piecesDone;
    if (gl::GetError() != GL_NO_ERROR) {
        DropImpostorPaintTarget();
        atlas.usable = false;
        Log::Error("render: the impostor atlas cannot be painted on this device; far units are drawn with their meshes");
    }
}

void GLRenderer::Impl::EndImpostorPaint() {
    const bool whole = atlas.paintFramebuffer && atlas.piecesDone == ImpostorAtlas::Pieces();
    DropImpostorPaintTarget();
    atlas.painted = whole;
}

void GLRenderer::Impl::DrawImpostors(const RenderFrame& f, const Matrix4& viewProj) {
    if (f.impostors.empty() || !atlas.painted) return;
    const ImpostorLayout& layout = atlas.layout;
    const float width = static_cast<float>(layout.width), height = static_cast<float>(layout.height);
    const Vector3 eye = f.camera.position;
    impostorStaging.clear();
    streamedIndices.clear();
    for (const ImpostorInstance& im : f.impostors) {
        if (im.cell < 0 || static_cast<size_t>(im.cell) >= layout.cells.size()) continue;
        const ImpostorCell& c = layout.cells[static_cast<size_t>(im.cell)];
        const float s = im.scale / layout.pixelsPerUnit;
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        // Square to the line of sight to the unit's middle, upright as the unit.
        const Vector3 sight = glm::normalize(im.origin + Vector3(0, im.middle, 0) - eye);
        const Vector3 right = glm::normalize(glm::cross(kUp, sight));
        const Vector3 up = glm::cross(sight, right);
        const Vector4 d = viewProj * Vector4(im.depthAt, 1);
        const float depth = d.z / d.w;
        const Vector2 rectAt(-c.originX * s, -c.originY * s), rectSize(w * s, h * s);
        const Vector2 uvAt(static_cast<float>(c.x) / width, static_cast<float>(c.y) / height), uvSize(w / width, h / height);
        const auto base = static_cast<uint32_t>(impostorStaging.size());
        for (const Vector2 corner : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
            const Vector2 at = rectAt + corner * rectSize;
            impostorStaging.push_back(
                {Vector4(im.origin + right * at.x + up * at.y, depth), uvAt + corner * uvSize, Vector3(im.tint)});
        }
        streamedIndices.insert(streamedIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (impostorStaging.empty()) return;
    gl::UseProgram(impostorProgram);
    gl::UniformMatrix4fv(impostorViewProj, 1, GL_FALSE, &viewProj[0][0]);
    gl::Uniform1i(impostorAtlasUniform, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, atlas.texture);
    gl::Disable(GL_CULL_FACE);
    DrawStreamed(impostorGeometry, impostorStaging.data(), impostorStaging.size() * sizeof(ImpostorVertex));
    gl::Enable(GL_CULL_FACE);
    const auto n = static_cast<int>(impostorStaging.size() / 4);
    stats->instances += n;
    stats->impostors = n;
}

void GLRenderer::Impl::DrawShadows(const RenderFrame& f, const Matrix4& viewProj) {
    if (f.shadows.empty()) return;
    const MeshData& blob = ModelLibrary::Mesh(ModelLibrary::ShadowBlobMesh());
    shadowStaging.clear();
    streamedIndices.clear();
    for (const MeshInstance& s : f.shadows) {
        const auto base = static_cast<uint32_t>(shadowStaging.size());
        const float radius = std::max(s.params.w, 1e-4f);  // of the disc in the blob's units
        for (const MeshVertex& v : blob.vertices)
            shadowStaging.push_back({Vector3(s.model * Vector4(v.position, 1)),
                                     Vector3(v.position.x / radius, v.position.z / radius, s.color.w)});
        for (const uint32_t i : blob.indices) streamedIndices.push_back(base + i);
    }
    gl::UseProgram(shadowProgram);
    gl::UniformMatrix4fv(shadowViewProj, 1, GL_FALSE, &viewProj[0][0]);
    DrawStreamed(shadowGeometry, shadowStaging.data(), shadowStaging.size() * sizeof(ShadowVertex));
    stats->instances += static_cast<int>(f.shadows.size());
}

// Repaints before the frame is drawn if its colours, light or heading no longer fit the atlas. A
// frame without impostors skips the test, so a change made meanwhile is picked up when the next
// one appears.
void GLRenderer::Impl::RepaintImpostorsIfStale(const RenderFrame& f) {
    if (f.impostors.empty() || !atlas.usable) return;
    const float yaw = CameraYawDeg(f.camera.view);
    float turned = std::abs(yaw - atlas.paintedYawDeg);
    // Headings wrap around: 178 and -179 degrees differ by 357 on paper but by 3 in fact, and the
    // smaller number is the one compared.
    turned = std::min(turned, 360.0f - turned);
    // A few degrees of heading change the light too little to repaint for (a camera shake).
    if (atlas.painted && turned <= 5.0f && ImpostorKey(f.impostorColors, f.light) == atlas.paintedFor) return;
    PaintImpostors(f.impostorColors, f.light, yaw);
    // Set after the painting, which puts back the statistics as they were when it began.
    stats->impostorAtlasPainted = true;
}

// Draws the still batches from the instances staged at `stillFirst`, in full or into the depth
// buffer alone. DrawMeshes uses the first form to fill the layer, or the frame when there is no
// copy, and the second after copying the layer's colour.
void GLRenderer::Impl::DrawStill(const RenderFrame& f, const Matrix4& viewProj, size_t stillFirst, bool depthOnly) {
    // The depth pass runs the very program that drew the layer: another
    // would land on slightly other depths where a flag meets its tower.
    UseMeshProgram(f, viewProj);
    if (depthOnly) gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Under a copied image only what can hide a unit needs its depth.
    size_t at = stillFirst;
    for (const auto& b : f.still) {
        if (!depthOnly || !ModelLibrary::Mesh(b.mesh).flat()) DrawInstances(b.mesh, at, b.instances.size());
        // The position moves on for skipped batches too. With batches of 3, 2 and 4 instances the
        // third starts at 5, whether or not the second was drawn.
        at += b.instances.size();
    }
    // Colour writes must be on again, or the models that follow would leave depth but no image.
    if (depthOnly) gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Tells whether the layer already shows this frame's still parts. On a mismatch it also records
// the new description, so a caller told false has to redraw the layer at once; otherwise the next
// call would report a match for an old picture. The staging vector must already hold the frame's
// still instances.
bool GLRenderer::Impl::StillLayerCurrent(const RenderFrame& f, const Matrix4& viewProj, size_t stillFirst,
                                         size_t stillCount) {
    std::vector<float>& key = still.key;
    key.clear();
    auto put = [&key](const float* v, size_t n) { key.insert(key.end(), v, v + n); };
    // The key comes to 35 floats: matrix 16, eye 3, clear colour 4 and four light vectors of 3. A
    // value that changes how still parts look and isn't among the instances has to be added here.
    put(&viewProj[0][0], 16);
    put(&f.camera.position.x, 3);
    put(&f.camera.clearColor.x, 4);
    put(&f.light.direction.x, 3);
    put(&f.light.color.x, 3);
    put(&f.light.ambientSky.x, 3);
    put(&f.light.ambientGround.x, 3);
    bool same = still.valid && key == still.keyDrawn;
    // Sizes are compared before contents, so memcmp below doesn't run past the recorded instances.
    same = same && still.counts.size() == f.still.size() && still.instances.size() == stillCount;
    // Totals alone aren't enough: 3 and 1 instances of two meshes hold as many as 2 and 2, and the
    // same matrices would then belong to other meshes.
    for (size_t m = 0; same && m < f.still.size(); ++m) same = still.counts[m] == f.still[m].instances.size();
    same = same && (stillCount == 0 ||
                    std::memcmp(still.instances.data(), staging.data() + stillFirst, stillCount * sizeof(MeshInstance)) == 0);
    if (same) return true;
    still.keyDrawn = key;
    still.counts.resize(f.still.size());
    for (size_t m = 0; m < f.still.size(); ++m) still.counts[m] = f.still[m].instances.size();
    still.instances.assign(staging.begin() + static_cast<std::ptrdiff_t>(stillFirst),
                           staging.begin() + static_cast<std::ptrdiff_t>(stillFirst + stillCount));
    return false;
}

// Makes sure a layer of this size exists, keeping the present one if it fits. A new one starts
// invalid through Release, so StillLayerCurrent reports it out of date. Building one leaves the
// window's framebuffer bound.
bool GLRenderer::Impl::PrepareStillLayer(int width, int height) {
    if (still.framebuffer && still.width == width && still.height == height) return true;
    still.Release();
    gl::GenFramebuffers(1, &still.framebuffer);
    GLuint rb[2] = {};
    gl::GenRenderbuffers(2, rb);
    still.color = rb[0];
    still.depth = rb[1];
    gl::BindRenderbuffer(GL_RENDERBUFFER, still.color);
    // Colour in RGBA8, with a single sample, so that it can be copied to the target with a plain
    // blit.
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, still.depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, still.framebuffer);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, still.color);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, still.depth);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        still.Release();
        // A device that can't complete this framebuffer isn't asked again; DrawMeshes then draws
        // the still parts directly.
        still.usable = false;
        return false;
    }
    still.width = width;
    still.height = height;
    return true;
}

void GLRenderer::Impl::DrawMeshes(const RenderFrame& f, const Matrix4& viewProj) {
    // One upload for every instance of the frame, then draws at offsets.
    staging.clear();
    auto append = [&](const std::vector<MeshInstance>& v) {
        const size_t first = staging.size();
        staging.insert(staging.end(), v.begin(), v.end());
        return first;
    };
    const size_t stillFirst = staging.size();
    for (const auto& b : f.still) append(b.instances);
    const size_t stillCount = staging.size() - stillFirst;
    std::vector<size_t>& offsets = batchOffsets;
    offsets.assign(f.opaque.size() + f.outlines.size(), 0);
    for (size_t i = 0; i < f.opaque.size(); ++i) offsets[i] = append(f.opaque[i].instances);
    for (size_t i = 0; i < f.outlines.size(); ++i) offsets[f.opaque.size() + i] = append(f.outlines[i].instances);
    const size_t transparentFirst = staging.size();
    for (const auto& t : f.transparent) staging.push_back(t.instance);
    UploadInstances();

    // The still layer's colour, copied in (drawn again first when it is out
    // of date), under the depth of what stands on the ground: copying depth
    // costs a software rasteriser more than drawing it, and nothing is drawn
    // below the ground. Else a plain clear and draw.
    const auto clear = [&f](GLbitfield what) {
        gl::ClearColor(f.camera.clearColor.x, f.camera.clearColor.y, f.camera.clearColor.z, 1.0f);
        gl::Clear(what);
    };
    bool copied = false;
    if (f.cacheStill && still.usable && PrepareStillLayer(f.width, f.height)) {
        if (!StillLayerCurrent(f, viewProj, stillFirst, stillCount)) {
            gl::BindFramebuffer(GL_FRAMEBUFFER, still.framebuffer);
            clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawStill(f, viewProj, stillFirst, false);
            stats->stillLayerRedrawn = true;
            still.valid = true;
        }
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, still.framebuffer);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl::BlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        copied = gl::GetError() == GL_NO_ERROR;
        if (copied) {
            stats->drawCalls++;  // the copy
            clear(GL_DEPTH_BUFFER_BIT);
            DrawStill(f, viewProj, stillFirst, true);
        } else {
            // The target refuses the copy: draw the still parts every frame.
            still.usable = false;
            still.Release();
        }
    }
    if (!copied) {
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawStill(f, viewProj, stillFirst, false);
    }

    // Opaque models, then far units as pictures.
    UseMeshProgram(f, viewProj);
    for (size_t i = 0; i < f.opaque.size(); ++i)
        DrawInstances(f.opaque[i].mesh, offsets[i], f.opaque[i].instances.size());
    DrawImpostors(f, viewProj);

    // Outlines: the back faces of a hull grown along the smoothed normals,
    // so only the rim around the unit shows in front of what lies behind.
    bool anyOutline = false;
    for (const auto& b : f.outlines) anyOutline |= !b.instances.empty();
    if (anyOutline) {
        gl::UseProgram(outlineProgram);
        gl::UniformMatrix4fv(outlineViewProj, 1, GL_FALSE, &viewProj[0][0]);
        gl::CullFace(GL_FRONT);
        for (size_t i = 0; i < f.outlines.size(); ++i)
            DrawInstances(f.outlines[i].mesh, offsets[f.opaque.size() + i], f.outlines[i].instances.size());
        gl::CullFace(GL_BACK);
    }

    // Blended: soft shadows first (they lie on the ground), then far to near.
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DepthMask(GL_FALSE);
    DrawShadows(f, viewProj);
    UseMeshProgram(f, viewProj);
    size_t i = 0;
    while (i < f.transparent.size()) {
        size_t j = i + 1;
        while (j < f.transparent.size() && f.transparent[j].mesh == f.transparent[i].mesh) ++j;
        DrawInstances(f.transparent[i].mesh, transparentFirst + i, j - i);
        i = j;
    }
}

// Draws the particles as camera-facing quads in one instanced call, in the order the frame gives
// them. Blending on and depth writes off are inherited from DrawMeshes, so it has to run after
// that and before Draw restores the depth mask.
void GLRenderer::Impl::DrawParticles(const RenderFrame& f, const Matrix4& viewProj) {
    if (f.particles.empty()) return;
    StreamInto(particleBuffer, particleCapacity, f.particles.data(), f.particles.size() * sizeof(ParticleInstance));
    const Matrix4& v = f.camera.view;
    // Camera axes in world space, read from the rows of the view matrix.
    const Vector3 right(v[0][0], v[1][0], v[2][0]);
    const Vector3 up(v[0][1], v[1][1], v[2][1]);
    gl::UseProgram(particleProgram);
    gl::UniformMatrix4fv(particleViewProj, 1, GL_FALSE, &viewProj[0][0]);
    gl::Uniform3f(particleRight, right.x, right.y, right.z);
    gl::Uniform3f(particleUp, up.x, up.y, up.z);
    gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(particleVao);
    gl::DrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(f.particles.size()));
    gl::Enable(GL_CULL_FACE);
    stats->drawCalls++;
    stats->particles = static_cast<int>(f.particles.size());
}

void GLRenderer::Impl::DrawUi(const RenderFrame& f, const Matrix4& viewProj) {
    const UIDrawList* list = f.ui;
    if (!list || list->quads.empty()) return;
    const Matrix4& v = f.camera.view;
    const Vector3 right(v[0][0], v[1][0], v[2][0]);
    const Vector3 up(v[0][1], v[1][1], v[2][1]);
    const Vector3 forward(v[0][2], v[1][2], v[2][2]);  // away from the eye

    // Stage every quad; world-space canvases are turned to face the camera.
    // Each top-level widget of a world canvas turns about its own centre so
    // a bar lifted above its unit stays above it.
    uiStaging.clear();
    uiStaging.reserve(list->quads.size() * 4);
    for (const auto& batch : list->batches) {
        const size_t end = std::min(batch.firstQuad + batch.quadCount, list->quads.size());
        if (!batch.worldSpace || !batch.canvas) {
            for (size_t q = batch.firstQuad; q < end; ++q)
                for (int c = 0; c < 4; ++c) {
                    const UIQuad& quad = list->quads[q];
                    uiStaging.push_back({quad.corners[c], quad.uv[c], quad.color});
                }
            continue;
        }
        const SceneObject* canvasObject = batch.canvas->gameObject();
        const Quaternion inverse =
            canvasObject ? glm::inverse(canvasObject->transform().rotation()) : Quaternion(1, 0, 0, 0);
        size_t q = batch.firstQuad;
        while (q < end) {
            // A run of quads under the same child of the canvas.
            auto widgetOf = [&](const UIQuad& quad) -> const SceneObject* {
                const SceneObject* o = quad.source ? quad.source->gameObject() : nullptr;
                while (o && o->parentObject() && o->parentObject() != canvasObject) o = o->parentObject();
                return o;
            };
            const SceneObject* widget = widgetOf(list->quads[q]);
            size_t r = q + 1;
            while (r < end && widgetOf(list->quads[r]) == widget) ++r;
            Vector3 centre(0);
            for (size_t k = q; k < r; ++k)
                for (int c = 0; c < 4; ++c) centre += list->quads[k].corners[c];
            centre /= static_cast<float>((r - q) * 4);
            for (size_t k = q; k < r; ++k)
                for (int c = 0; c < 4; ++c) {
                    const UIQuad& quad = list->quads[k];
                    const Vector3 local = inverse * (quad.corners[c] - centre);
                    uiStaging.push_back(
                        {centre + right * local.x + up * local.y + forward * local.z, quad.uv[c], quad.color});
                }
            q = r;
        }
    }

    // Indices for as many quads as staged.
    const size_t quads = uiStaging.size() / 4;
    gl::BindVertexArray(uiVao);
    if (quads > uiQuadCapacity) {
        uiQuadCapacity = std::max(quads, uiQuadCapacity * 2);
        std::vector<uint32_t> idx(uiQuadCapacity * 6);
        for (size_t k = 0; k < uiQuadCapacity; ++k) {
            const uint32_t b = static_cast<uint32_t>(k * 4);
            const uint32_t tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::memcpy(&idx[k * 6], tri, sizeof tri);
        }
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                       GL_STATIC_DRAW);
    }
    StreamInto(uiVbo, uiVboCapacity, uiStaging.data(), uiStaging.size() * sizeof(UiVertex));

    gl::UseProgram(uiProgram);
    gl::Uniform1i(uiTexture, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const Matrix4 overlay =
        glm::ortho(0.0f, static_cast<float>(f.width), 0.0f, static_cast<float>(f.height), -1.0f, 1.0f);
    // The staged quads follow the batch order; world-space batches draw
    // first (they belong to the scene), overlays after in their order.
    auto drawBatches = [&](bool world) {
        gl::UniformMatrix4fv(uiMatrix, 1, GL_FALSE, world ? &viewProj[0][0] : &overlay[0][0]);
        size_t base = 0;
        for (const auto& batch : list->batches) {
            const size_t count =
                std::min(batch.quadCount, list->quads.size() - std::min(batch.firstQuad, list->quads.size()));
            if (batch.worldSpace == world) {
                size_t q = 0;
                while (q < count) {
                    const int tex = list->quads[batch.firstQuad + q].texture;
                    size_t r = q + 1;
                    while (r < count && list->quads[batch.firstQuad + r].texture == tex) ++r;
                    gl::BindTexture(GL_TEXTURE_2D, TextureFor(tex));
                    gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>((r - q) * 6), GL_UNSIGNED_INT,
                                     Offset((base + q) * 6 * sizeof(uint32_t)));
                    stats->drawCalls++;
                    q = r;
                }
            }
            base += count;
        }
    };
    drawBatches(true);
    drawBatches(false);
    stats->uiQuads = static_cast<int>(quads);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
}

std::unique_ptr<GLRenderer> GLRenderer::Create(std::string& error, StartUp startUp) {
    if (!gl::Load(error)) return nullptr;
    std::unique_ptr<GLRenderer> r(new GLRenderer());
    const char* version = reinterpret_cast<const char*>(gl::GetString(GL_VERSION));
    const char* device = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    if (!version) {
        error = "no OpenGL context is current";
        return nullptr;
    }
    r->_gles = std::strstr(version, "OpenGL ES") != nullptr;
    r->_description = std::string(version) + " / " + (device ? device : "unknown device");
    r->_software = IsSoftwareRasteriser(device ? device : "");
    GLint sampleBuffers = 0;
    gl::GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    r->_multisampled = sampleBuffers > 0;
    r->_impl = std::make_unique<Impl>();
    r->_impl->stats = &r->_stats;
    r->_impl->context = SDL_GL_GetCurrentContext();
    if (!r->_impl->Init(r->_gles, startUp == StartUp::Deferred, error)) return nullptr;
    return r;
}

bool GLRenderer::IsSoftwareDevice(const std::string& device) { return IsSoftwareRasteriser(device); }

bool GLRenderer::HasScene(const RenderFrame& f) {
    auto any = [](const std::vector<MeshBatch>& batches) {
        for (const auto& b : batches)
            if (!b.instances.empty()) return true;
        return false;
    };
    return any(f.opaque) || any(f.still) || any(f.outlines) || !f.shadows.empty() || !f.transparent.empty() ||
           !f.particles.empty() || !f.impostors.empty();
}

// Defined here because unique_ptr needs the complete Impl to delete it.
GLRenderer::~GLRenderer() = default;

bool GLRenderer::StartingUp() const { return _impl && _impl->startUpDone < Impl::StartUpPieces(); }

void GLRenderer::ContinueStartUp() {
    if (_impl) _impl->ContinueStartUp();
}

void GLRenderer::FinishStartUp() {
    while (StartingUp()) ContinueStartUp();
}

// Size of the painted atlas texture, or 0 without one. A layout of 2048 by 1024 at 2 bytes a pixel
// takes 4194304 bytes.
size_t GLRenderer::ImpostorAtlasBytes() const noexcept {
    if (!_impl || !_impl->atlas.painted) return 0;
    const ImpostorLayout& l = _impl->atlas.layout;
    return static_cast<size_t>(l.width) * static_cast<size_t>(l.height) * ImpostorAtlas::kBytesPerPixel;
}

// Both flags count: an atlas may be usable yet unpainted, as after a call with no colours.
bool GLRenderer::DrawsImpostors() const { return _impl && _impl->atlas.usable && _impl->atlas.painted; }

void GLRenderer::Draw(const RenderFrame& f) {
    _stats = {};
    _lastWidth = f.width;
    _lastHeight = f.height;
    if (f.width <= 0 || f.height <= 0) return;
    const Matrix4 viewProj = f.camera.projection * f.camera.view;
    // A frame of plain UI (the loading screen) draws before the scene's
    // programs exist; the first frame with anything else builds them.
    const bool scene = _impl->sceneReady || (HasScene(f) && _impl->SceneReady());
    if (scene) _impl->RepaintImpostorsIfStale(f);

    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, f.width, f.height);
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    // A camera whose matrices mirror the world turns the winding around.
    gl::FrontFace(glm::determinant(viewProj) < 0 ? GL_CCW : GL_CW);
    gl::Disable(GL_BLEND);

    if (scene) {
        _impl->DrawMeshes(f, viewProj);
        _impl->DrawParticles(f, viewProj);
    } else {
        gl::ClearColor(f.camera.clearColor.x, f.camera.clearColor.y, f.camera.clearColor.z, 1.0f);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    gl::DepthMask(GL_TRUE);
    gl::FrontFace(GL_CCW);
    _impl->DrawUi(f, viewProj);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
}

// Copies the last frame into `rgba`, four bytes a pixel with the top row first. Call it after Draw
// and before the buffers are swapped, since the back buffer's contents are undefined after a swap.
// It reads from the bound framebuffer, which Draw leaves as the window's.
bool GLRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
    if (_lastWidth <= 0 || _lastHeight <= 0) {
        error = "no frame has been drawn yet";
        return false;
    }
    width = _lastWidth;
    height = _lastHeight;
    // Sized before the read, as GL writes straight into it: 320 by 180 pixels take 230400 bytes.
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::Finish();
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (GLenum e = gl::GetError(); e != GL_NO_ERROR) {
        error = "reading the frame failed (OpenGL error " + std::to_string(e) + ")";
        return false;
    }
    // GL's rows run bottom to top; images run top to bottom.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle. With 5 rows, 0 trades with 4 and 1 with 3,
    // while row 2 stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // Frames are opaque: drop whatever alpha the blending left behind.
    for (size_t p = 3; p < rgba.size(); p += 4) rgba[p] = 255;
    return true;
}

}  // namespace Engine
