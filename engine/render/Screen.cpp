/*
 * Answers questions about the screen, cursor, shadow settings and platform from static functions,
 * so callers need no object. Sizes are asked of the current renderer on each call, while the
 * cursor and the shadow settings live in two process-wide states reached through C() and
 * Quality(). Cursor changes raise a revision that a reader can compare with the last one it
 * applied; shadow settings are stored as given, with no range check and no such count.
 */
#include "engine/render/Screen.h"

#include "engine/render/Renderer.h"

namespace engine {

int Screen::Width() {
    Renderer* r = Renderer::Current();
    return r ? r->Width() : 1280;
}

int Screen::Height() {
    Renderer* r = Renderer::Current();
    return r ? r->Height() : 720;
}

namespace {
struct CursorState {
    std::string image;
    Vector2 hotSpot{};
    bool visible = true;
    std::uint64_t revision = 0;
};
// Built on the first call, so it is ready even for code running during static initialisation.
// Nothing here locks it.
CursorState& C() {
    static CursorState s;
    return s;
}
struct QualityState {
    ShadowQuality shadows = ShadowQuality::All;
    ShadowResolution resolution = ShadowResolution::Medium;
    float distance = 150.0f;
};
QualityState& Quality() {
    static QualityState s;
    return s;
}
}  // namespace

void Cursor::Set(const std::string& imageName, Vector2 hotSpot) {
    auto& c = C();
    // Setting the same cursor again (some callers do it every frame) is no change.
    if (c.image == imageName && c.hotSpot == hotSpot) return;
    c.image = imageName;
    c.hotSpot = hotSpot;
    ++c.revision;
}
// The reference points into the shared state, so a later Set or Reset changes what it reads.
const std::string& Cursor::ImageName() {
    return C().image;
}
Vector2 Cursor::HotSpot() {
    return C().hotSpot;
}
bool Cursor::Visible() {
    return C().visible;
}
void Cursor::SetVisible(bool visible) {
    if (C().visible == visible) return;
    C().visible = visible;
    ++C().revision;
}
std::uint64_t Cursor::Revision() {
    return C().revision;
}
void Cursor::Reset() {
    // The count is saved before the state is overwritten and then goes on: from 5 it becomes 6,
    // not 0, so a reader that applied 5 notices the reset.
    auto rev = C().revision;
    C() = CursorState{};
    C().revision = rev + 1;
}

ShadowQuality QualitySettings::Shadows() {
    return Quality().shadows;
}
void QualitySettings::SetShadows(ShadowQuality q) {
    Quality().shadows = q;
}
ShadowResolution QualitySettings::ShadowMapResolution() {
    return Quality().resolution;
}
void QualitySettings::SetShadowMapResolution(ShadowResolution r) {
    Quality().resolution = r;
}
float QualitySettings::ShadowDistance() {
    return Quality().distance;
}
void QualitySettings::SetShadowDistance(float d) {
    Quality().distance = d;
}
void QualitySettings::Reset() {
    Quality() = QualityState{};
}

PlatformKind Platform::Current() {
#if defined(__EMSCRIPTEN__)
    return PlatformKind::Web;
#elif defined(__ANDROID__)
    return PlatformKind::Android;
#elif defined(__APPLE__)
#if defined(VANTOR_IOS)
    return PlatformKind::IOS;
#else
    return PlatformKind::MacOS;
#endif
#elif defined(_WIN32)
    return PlatformKind::Windows;
#else
    // Any system not matched above also counts as Linux.
    return PlatformKind::Linux;
#endif
}

std::string Platform::NameOf(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Linux:
            return "Linux";
        case PlatformKind::Windows:
            return "Windows";
        case PlatformKind::MacOS:
            return "MacOS";
        case PlatformKind::Android:
            return "Android";
        case PlatformKind::IOS:
            return "IOS";
        case PlatformKind::Web:
            return "Web";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Linux";
}

std::string Platform::Name() {
    return NameOf(Current());
}

}  // namespace engine
