// Plain value types shared by every layer of the engine: geometry in 32-bit floats,
// colours, blend factor pairs and the packed vertex the renderer uploads as is.
// All are trivially copyable values; none owns memory.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vn {

// Coordinates closer than this compare equal (single-precision machine epsilon).
constexpr float pointEpsilon = 1.1920929e-7f;

// Equality here is approximate, so it isn't transitive: x values of 0, 0.8e-7 and 1.6e-7 match
// their neighbours, yet the first and last differ. Don't pair it with a hash or a strict ordering
// of the raw floats.
struct Point {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Point() = default;
    constexpr Point(float px, float py) : x(px), y(py) {}

    bool operator==(const Point& o) const
    {
        // The tolerance is absolute, not relative. Between values of 1.0 and above, neighbouring
        // floats are already at least pointEpsilon apart, so there the strict < amounts to an
        // exact comparison. A NaN coordinate makes a point unequal even to itself.
        return std::fabs(x - o.x) < pointEpsilon && std::fabs(y - o.y) < pointEpsilon;
    }
    bool operator!=(const Point& o) const { return !(*this == o); }
    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(float s) const { return {x * s, y * s}; }
    constexpr Point operator-() const { return {-x, -y}; }
    float length() const { return std::sqrt(x * x + y * y); }

    static const Point zero;
};
// Defined after the struct because a constexpr object needs its complete type; inline lets many
// source files include the definition without clashing.
inline constexpr Point Point::zero{};

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    bool operator==(const Size& o) const
    {
        return std::fabs(width - o.width) < pointEpsilon && std::fabs(height - o.height) < pointEpsilon;
    }
    bool operator!=(const Size& o) const { return !(*this == o); }

    static const Size zero;
};
inline constexpr Size Size::zero{};

// The origin is the corner with the smallest x and y, which holds only while width and height are
// not negative. With a negative width maxX() lies below minX() and containsPoint() is false for
// every point.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    float minX() const { return origin.x; }
    float maxX() const { return origin.x + size.width; }
    float minY() const { return origin.y; }
    float maxY() const { return origin.y + size.height; }
    float midX() const { return origin.x + size.width * 0.5f; }
    float midY() const { return origin.y + size.height * 0.5f; }

    // Inclusive on all four edges.
    bool containsPoint(const Point& p) const
    {
        // A rect of zero size still contains its own origin, since both bounds are inclusive.
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    bool intersectsRect(const Rect& r) const
    {
        // Two rects miss each other when one ends before the other begins on either axis. The
        // comparisons are strict, so touching counts: x ranges 0..10 and 10..15 give 10 < 10,
        // which is false, and the rects intersect if their y ranges meet too.
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    static const Rect zero;
};
inline constexpr Rect Rect::zero{};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct ColorRGB {
    uint8_t r = 0, g = 0, b = 0;

    bool operator==(const ColorRGB& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const ColorRGB& o) const { return !(*this == o); }

    static const ColorRGB white, yellow, blue, green, red, magenta, black, orange, gray;
};
inline constexpr ColorRGB ColorRGB::white{255, 255, 255};
inline constexpr ColorRGB ColorRGB::yellow{255, 255, 0};
inline constexpr ColorRGB ColorRGB::blue{0, 0, 255};
inline constexpr ColorRGB ColorRGB::green{0, 255, 0};
inline constexpr ColorRGB ColorRGB::red{255, 0, 0};
inline constexpr ColorRGB ColorRGB::magenta{255, 0, 255};
inline constexpr ColorRGB ColorRGB::black{0, 0, 0};
inline constexpr ColorRGB ColorRGB::orange{255, 127, 0};
inline constexpr ColorRGB ColorRGB::gray{166, 166, 166};

struct ColorRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) : r(pr), g(pg), b(pb), a(pa) {}
    // Not explicit, so a ColorRGB passes wherever a ColorRGBA is expected and becomes opaque: red
    // turns into {255, 0, 0, 255}.
    constexpr ColorRGBA(ColorRGB c, uint8_t pa = 255) : r(c.r), g(c.g), b(c.b), a(pa) {}

    bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBA& o) const { return !(*this == o); }

    static const ColorRGBA white, yellow, blue, green, red, magenta, black, orange, gray;
};
inline constexpr ColorRGBA ColorRGBA::white{255, 255, 255, 255};
inline constexpr ColorRGBA ColorRGBA::yellow{255, 255, 0, 255};
inline constexpr ColorRGBA ColorRGBA::blue{0, 0, 255, 255};
inline constexpr ColorRGBA ColorRGBA::green{0, 255, 0, 255};
inline constexpr ColorRGBA ColorRGBA::red{255, 0, 0, 255};
inline constexpr ColorRGBA ColorRGBA::magenta{255, 0, 255, 255};
inline constexpr ColorRGBA ColorRGBA::black{0, 0, 0, 255};
inline constexpr ColorRGBA ColorRGBA::orange{255, 127, 0, 255};
inline constexpr ColorRGBA ColorRGBA::gray{166, 166, 166, 255};

struct ColorRGBAF {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr ColorRGBAF() = default;
    constexpr ColorRGBAF(float pr, float pg, float pb, float pa) : r(pr), g(pg), b(pb), a(pa) {}
    // Maps bytes 0..255 onto 0.0..1.0, so 255 gives exactly 1.0 and 127 about 0.498. Being
    // explicit, it keeps byte colours from turning into float ones unnoticed.
    constexpr explicit ColorRGBAF(ColorRGBA c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f)
    {
    }

    // Exact, unlike Point's comparison: colours that reach nearly the same value by different
    // arithmetic compare unequal.
    bool operator==(const ColorRGBAF& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ColorRGBAF& o) const { return !(*this == o); }

    static const ColorRGBAF white, yellow, blue, green, red, magenta, black, orange, gray;
};
inline constexpr ColorRGBAF ColorRGBAF::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::black{0.0f, 0.0f, 0.0f, 1.0f};
// Uses the same division as the constructor above, to match the byte colour's 127.
inline constexpr ColorRGBAF ColorRGBAF::orange{1.0f, 127.0f / 255.0f, 0.0f, 1.0f};
inline constexpr ColorRGBAF ColorRGBAF::gray{166.0f / 255.0f, 166.0f / 255.0f, 166.0f / 255.0f, 1.0f};

// OpenGL blend factor values, spelled out so that this header needs no GL header.
namespace glblend {
constexpr uint32_t zero = 0;                  // GL_ZERO
constexpr uint32_t one = 1;                   // GL_ONE
constexpr uint32_t srcAlpha = 0x0302;         // GL_SRC_ALPHA
constexpr uint32_t oneMinusSrcAlpha = 0x0303; // GL_ONE_MINUS_SRC_ALPHA
} // namespace glblend

// With GL's default add equation the pixel becomes source * src + destination * dst. The default
// pair, one and zero, is the same as disabled.
struct BlendFactors {
    uint32_t src = glblend::one;
    uint32_t dst = glblend::zero;

    bool operator==(const BlendFactors& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFactors& o) const { return !(*this == o); }

    static const BlendFactors disabled, alphaPremultiplied, alphaNonPremultiplied, additive;
};
// Source * 1 + destination * 0: the source simply replaces what was there.
inline constexpr BlendFactors BlendFactors::disabled{glblend::one, glblend::zero};
// For colours already multiplied by their alpha. White at half alpha is stored as 0.5, and over
// black gives 0.5 * 1 + 0 * 0.5 = 0.5; srcAlpha here would apply the alpha twice and give 0.25.
inline constexpr BlendFactors BlendFactors::alphaPremultiplied{glblend::one, glblend::oneMinusSrcAlpha};
// For colours stored without their alpha applied: white at half alpha stays 1.0 and over black
// gives 1.0 * 0.5 + 0 * 0.5 = 0.5.
inline constexpr BlendFactors BlendFactors::alphaNonPremultiplied{glblend::srcAlpha,
                                                                  glblend::oneMinusSrcAlpha};
// The destination is kept whole and the source, weighted by its alpha, is added, so overlapping
// draws brighten and their order matters little.
inline constexpr BlendFactors BlendFactors::additive{glblend::srcAlpha, glblend::one};

struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

// The vertex layout the GL attribute pointers rely on: 24 bytes, no padding.
struct TexturedVertex {
    Vec3 vertices;    // position
    ColorRGBA colors; // byte 12
    Tex2F texCoords;  // byte 16
};
// 12 bytes of position, 4 of colour and 8 of texture coordinates. A changed or reordered field
// stops the build here instead of feeding the GPU wrong offsets.
static_assert(sizeof(TexturedVertex) == 24, "TexturedVertex must be 24 bytes");
static_assert(offsetof(TexturedVertex, colors) == 12, "TexturedVertex colour at byte 12");
static_assert(offsetof(TexturedVertex, texCoords) == 16, "TexturedVertex coordinates at byte 16");
static_assert(std::is_trivially_copyable_v<TexturedVertex>);

// Vertices in the order top-left, bottom-left, top-right, bottom-right; its two triangles
// use the indices 0, 1, 2 and 3, 2, 1.
struct TexturedQuad {
    // Member order is the index order: tl 0, bl 1, tr 2, br 3. The triangles are then tl, bl, tr
    // and br, tr, bl; they share the bl-tr diagonal and wind the same way, so swapping two members
    // would break the quad's shape.
    TexturedVertex tl;
    TexturedVertex bl;
    TexturedVertex tr;
    TexturedVertex br;
};
// 4 * 24 bytes, so in an array of quads, quad n begins at vertex 4 * n with no gap.
static_assert(sizeof(TexturedQuad) == 96, "TexturedQuad must be four packed vertices");

} // namespace vn
