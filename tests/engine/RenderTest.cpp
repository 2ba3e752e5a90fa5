#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Harness.h"
#include "Pictures.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Images.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Surfaces.h"
#include "engine/render/WindowPlacement.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"

using namespace engine;
using testing_support::MatchesReference;

namespace {

// 640 x 360 keeps the reference pictures small: the interface is drawn at half size.
constexpr int W = 640, H = 360;

// The channels are ints rather than bytes, so Near can subtract them without wrapping and a failed
// check prints numbers instead of characters.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// It sits in the same namespace as Rgb, so GoogleTest finds it by argument-dependent lookup and
// prints both colours when an EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Steps by the image's own channel count, so one probe serves three- and four-channel images;
// alpha is dropped. Nothing is bounds-checked: x and y must lie inside the image, and it needs at
// least three channels.
Rgb At(const Image& img, int x, int y) {
    const std::uint8_t* p = img.Row(y) + x * img.Channels();
    return {p[0], p[1], p[2]};
}

// The tolerance is inclusive and applies to each channel on its own: with 3, an expected 191
// accepts 188 to 194. It is meant for blended or scaled colours, where rounding can move a value
// by a step or two.
bool Near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A 24 x 24 frame image: red corners, green edges, a blue middle, 8-pixel borders.
Image SliceImage() {
    Image img(24, 24, PixelFormat::Rgba8);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // ex marks the left or right border and ey the top or bottom one. Both make a corner,
            // exactly one an edge, neither the middle: (3, 20) is red, (12, 3) green and (12, 12)
            // blue.
            bool ex = x < 8 || x >= 16, ey = y < 8 || y >= 16;
            std::uint8_t* p = img.Row(y) + x * 4;
            p[0] = ex && ey ? 220 : 0;
            p[1] = ex != ey ? 200 : 0;
            p[2] = !ex && !ey ? 230 : 0;
            // Opaque throughout, so any transparency seen in a picture comes from a sprite's
            // colour or a panel's alpha, not from this image.
            p[3] = 255;
        }
    return img;
}

// Gives each test a fresh engine and a fresh offscreen renderer, plus helpers that build scene
// objects. The helpers return raw pointers into the scene: the objects belong to it, and a pointer
// is dead once its object is destroyed.
class RenderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        // The base set-up must come first, because the renderer is attached to the engine it
        // provides.
        EngineTest::SetUp();
        renderer = Renderer::CreateOffscreen(W, H);
        // A failed ASSERT leaves SetUp here, before a null renderer is dereferenced, and
        // GoogleTest then skips the test body.
        ASSERT_TRUE(renderer);
        renderer->AttachTo(Engine());
    }
    void TearDown() override {
        // Released in the reverse order of SetUp, while the engine it is attached to still exists.
        // A test may already have reset the renderer itself; a second reset of a null pointer does
        // nothing.
        renderer.reset();
        EngineTest::TearDown();
    }

    static Camera* MakeCamera(const std::string& name, Color background, float depth = 0) {
        auto* o = SceneObject::Create(name);
        auto* c = o->AddComponent<Camera>();
        c->Background = background;
        c->Depth = depth;
        return c;
    }
    // A null parent is allowed and leaves the sprite outside any panel, where it is still drawn.
    // The depth orders it among the widgets of its panel only.
    static Sprite* Box(SceneObject* parent, Rect r, Color c, int depth = 0,
                       const std::string& image = "") {
        auto* s = SceneObject::Create("Box", parent)->AddComponent<Sprite>(r, image);
        s->SetColor(c);
        s->SetDepth(depth);
        return s;
    }
    static Panel* MakePanel(const std::string& name, int depth, float alpha = 1) {
        auto* p = SceneObject::Create(name)->AddComponent<Panel>();
        p->SetDepth(depth);
        p->SetAlpha(alpha);
        return p;
    }
    // Each call advances the engine by one step before reading, so two calls give two different
    // frames. Keep the returned image when several pixels of the same frame are to be compared.
    Image Frame() {
        Step();
        return renderer->ReadFrame();
    }

    std::unique_ptr<Renderer> renderer;
};

// ---- the five reference pictures ----

// A picture registered as the code that makes it is made when first found, once; registering
// the name again, either way, replaces it.
TEST(ImagesTest, AMadePictureIsMadeWhenFirstFoundAndOnce) {
    int made = 0;
    auto maker = [&made](int w) {
        return [&made, w] {
            ++made;
            return Image(w, 2, PixelFormat::Rgba8);
        };
    };
    Images::RegisterMade("TestMade", maker(4), {1, 1, 1, 1});
    EXPECT_EQ(made, 0);
    auto first = Images::Find("TestMade");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image.width, 4);
    EXPECT_EQ(first->border, (SliceBorder{1, 1, 1, 1}));
    EXPECT_EQ(Images::Find("TestMade"), first);
    EXPECT_EQ(made, 1);

    Images::RegisterMade("TestMade", maker(8));
    ASSERT_TRUE(Images::Find("TestMade"));
    EXPECT_EQ(Images::Find("TestMade")->image.width, 8);
    EXPECT_GT(Images::Find("TestMade")->revision, first->revision);
    Images::RegisterMade("TestMade", maker(16));
    Images::Register("TestMade", Image(3, 3, PixelFormat::Rgba8));
    EXPECT_EQ(Images::Find("TestMade")->image.width, 3);
    EXPECT_EQ(made, 2) << "a maker replaced before use never runs";
}

TEST_F(RenderTest, TextPicture) {
    LoadScene([] {
        MakeCamera("Main Camera", {0.1f, 0.12f, 0.18f, 1});
        auto* panel = MakePanel("Panel", 0);
        // Puts a filled box of the same rectangle behind each text, at depth 0 against the label's
        // 1, so the picture shows where the text sits within its bounds.
        auto label = [&](Rect r, const std::string& text, int size, TextAlign a,
                         TextVerticalAlign v, Color c, bool wrap = true) {
            Box(&panel->Owner(), r, {0.2f, 0.24f, 0.32f, 1}, 0);
            auto* l = SceneObject::Create("Label", &panel->Owner())->AddComponent<Label>(r, text);
            l->SetFontSize(size);
            l->Align = a;
            l->VerticalAlign = v;
            l->Wrap = wrap;
            l->SetColor(c);
            l->SetDepth(1);
        };
        label({40, 40, 560, 80}, "Left, middle: Vantor", 40, TextAlign::Left,
              TextVerticalAlign::Middle, Color::White());
        label({680, 40, 560, 80}, "Right, bottom", 32, TextAlign::Right, TextVerticalAlign::Bottom,
              {1, 0.8f, 0.2f, 1});
        label({40, 160, 560, 240},
              "A long line of text wraps inside its rectangle and every line is centred.", 32,
              TextAlign::Center, TextVerticalAlign::Top, {0.5f, 1, 0.6f, 1});
        // One string mixes accented Latin, Greek, Cyrillic, a dash and a check mark, so a fault in
        // UTF-8 decoding or in glyph lookup changes the picture.
        label({680, 160, 560, 240}, "Grüße, ça va? Ελληνικά — Кириллица ✓ 1,234.5", 30,
              TextAlign::Left, TextVerticalAlign::Top, Color::White());
        label({40, 460, 1200, 100}, "Bold and large", 64, TextAlign::Center,
              TextVerticalAlign::Middle, {0.4f, 0.8f, 1, 1});
        // The helper creates the box first and the label second, so the panel's last child is the
        // label just made. This has to run before the next label() call, which appends two more
        // children.
        auto* bold = panel->Owner().Children().back()->GetComponent<Label>();
        bold->Font = "DejaVuSans-Bold.ttf";
        label({40, 600, 1200, 80}, "Half-transparent small text", 24, TextAlign::Left,
              TextVerticalAlign::Middle, {1, 1, 1, 0.5f});
    });
    EXPECT_TRUE(MatchesReference(Frame(), "engine/reference/text"));
}

// Large scaled pieces are drawn from copies prepared at their drawn size from the second frame
// at a size on (nine-slice centres of one colour as fills): the same picture as drawing them
// scaled, also after the frame changed size.
TEST_F(RenderTest, PreparedScaledPiecesLookAsScaledOnes) {
    Images::Register("TestFrame", SliceImage(), {8, 8, 8, 8});
    Image sky(40, 24, PixelFormat::Rgba8);
    for (int y = 0; y < sky.height; ++y)
        for (int x = 0; x < sky.width; ++x) {
            std::uint8_t* p = sky.Row(y) + x * 4;
            p[0] = std::uint8_t(x * 6), p[1] = std::uint8_t(y * 10), p[2] = 200, p[3] = 255;
        }
    Images::Register("TestSky", sky);
    LoadScene([] {
        MakeCamera("Main Camera", {0.3f, 0.3f, 0.3f, 1});
        auto* panel = MakePanel("Panel", 0);
        Box(&panel->Owner(), {0, 0, 1280, 720}, {0.9f, 1, 0.8f, 1}, 0, "TestSky");
        Box(&panel->Owner(), {40, 40, 400, 200}, Color::White(), 1, "TestFrame");
        Box(&panel->Owner(), {500, 300, 600, 300}, {1, 0.6f, 0.6f, 0.7f}, 1, "TestFrame");
        Box(&panel->Owner(), {100, 400, 300, 200}, {1, 1, 1, 0.5f}, 1, "TestSky");
    });
    for (int size : {0, 1}) {
        if (size) renderer->Resize(960, 540);
        Image scaled = Frame();
        Frame();
        Image prepared = Frame();
        EXPECT_LE(testing_support::MaxChannelDifference(scaled, prepared), 2)
            << "frame size " << size;
    }
}

// What stayed the same from the last frame comes from a kept picture: every frame looks as the
// same scene drawn afresh by a new renderer, through changes below, in the middle of and above
// what is kept (a colour, an image registered again, a text, a box that moves every frame).
TEST_F(RenderTest, AFrameFromTheKeptPictureLooksAsOneDrawnAfresh) {
    Images::Register("TestFrame", SliceImage(), {8, 8, 8, 8});
    auto skyImage = [](int blue) {
        Image sky(40, 24, PixelFormat::Rgba8);
        for (int y = 0; y < sky.height; ++y)
            for (int x = 0; x < sky.width; ++x) {
                std::uint8_t* p = sky.Row(y) + x * 4;
                p[0] = std::uint8_t(x * 6), p[1] = std::uint8_t(y * 10), p[2] = std::uint8_t(blue);
                p[3] = 255;
            }
        return sky;
    };
    Images::Register("TestSky", skyImage(200));
    Sprite* middle = nullptr;
    Sprite* moving = nullptr;
    Label* label = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", {0.3f, 0.3f, 0.3f, 1});
        auto* panel = MakePanel("Panel", 0);
        Box(&panel->Owner(), {0, 0, 1280, 720}, Color::White(), 0, "TestSky");
        Box(&panel->Owner(), {300, 60, 680, 600}, {1, 1, 1, 0.9f}, 1, "TestFrame");
        middle = Box(&panel->Owner(), {400, 200, 300, 120}, {0.2f, 0.8f, 0.3f, 0.6f}, 2);
        label = SceneObject::Create("Label", &panel->Owner())
                    ->AddComponent<Label>(Rect{400, 400, 480, 80}, "Kept");
        label->SetDepth(3);
        moving = Box(&panel->Owner(), {0, 600, 80, 80}, {1, 0.5f, 0, 0.8f}, 4);
    });
    auto fresh = [] {
        auto other = Renderer::CreateOffscreen(W, H);
        other->Render();
        return other->ReadFrame();
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"the middle box's colour",
         [&] {
             middle->SetColor({0.9f, 0.1f, 0.1f, 0.6f});
         }},
        {"the sky's image", [&] { Images::Register("TestSky", skyImage(40)); }},
        {"the label's text", [&] { label->SetText("Changed"); }},
    };
    for (const Change& change : changes) {
        change.make();
        for (int i = 0; i < 4; ++i) {
            moving->SetBounds({float(100 * i), 600, 80, 80});
            Image kept = Frame();
            EXPECT_LE(testing_support::MaxChannelDifference(kept, fresh()), 2)
                << "after " << change.what << ", frame " << i;
            // The box that moves every frame is drawn over the kept picture of the rest.
            if (i >= 2) {
                EXPECT_EQ(renderer->Stats().keptCalls, renderer->Stats().drawCalls - 1);
            }
        }
    }
}

TEST_F(RenderTest, NineSlicePicture) {
    // The borders match the 8-pixel bands painted by SliceImage. With other values, the stretched
    // parts would take in some of the corner colour.
    Images::Register("TestFrame", SliceImage(), {8, 8, 8, 8});
    LoadScene([] {
        MakeCamera("Main Camera", {0.3f, 0.3f, 0.3f, 1});
        auto* panel = MakePanel("Panel", 0);
        Box(&panel->Owner(), {40, 40, 400, 200}, Color::White(), 0, "TestFrame");
        Box(&panel->Owner(), {500, 40, 100, 400}, Color::White(), 0, "TestFrame");
        Box(&panel->Owner(), {680, 40, 48, 48}, Color::White(), 0, "TestFrame");
        // Smaller than its two borders: the corners shrink together.
        Box(&panel->Owner(), {780, 40, 20, 20}, Color::White(), 0, "TestFrame");
        // Tinted: the image's colours times the sprite's colour.
        Box(&panel->Owner(), {40, 320, 600, 120}, {1, 1, 0.5f, 1}, 0, "TestFrame");
    });
    Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "engine/reference/nine-slice"));
    // At half size an 8-pixel border is 4 frame pixels: corner, edge and middle are where
    // they belong on the 400 x 200 box (200 x 100 pixels at 20, 20).
    EXPECT_TRUE(Near(At(f, 21, 21), {220, 0, 0}, 8)) << At(f, 21, 21);
    // Row 21 is the second pixel row of the top border, and column 120 is the middle of the box,
    // so this is the stretched green edge.
    EXPECT_TRUE(Near(At(f, 120, 21), {0, 200, 0}, 8)) << At(f, 120, 21);
    EXPECT_TRUE(Near(At(f, 120, 70), {0, 0, 230}, 8)) << At(f, 120, 70);
    // The box ends before pixel (220, 120), so its last corner covers 216 to 219 across and 116 to
    // 119 down. Red here shows that the far corner keeps its size as well.
    EXPECT_TRUE(Near(At(f, 218, 118), {220, 0, 0}, 8)) << At(f, 218, 118);
}

TEST_F(RenderTest, DepthOrderPicture) {
    LoadScene([] {
        MakeCamera("Main Camera", {0, 0, 0.2f, 1});
        // Panel depth comes first: the top panel's lowest widget covers the bottom panel's
        // highest one.
        auto* low = MakePanel("Low", 0);
        auto* high = MakePanel("High", 5);
        Box(&low->Owner(), {100, 100, 400, 400}, Color::Red(), 100);
        Box(&high->Owner(), {300, 300, 400, 300}, Color::Green(), -3);
        // Within a panel, widget depth; creation order does not matter.
        Box(&high->Owner(), {800, 100, 300, 300}, {1, 1, 0, 1}, 2);
        Box(&high->Owner(), {700, 200, 300, 300}, {0, 0.6f, 1, 1}, 1);
        // A second camera above the first, on the right third, drawing only layer 3.
        auto* right = MakeCamera("Overlay", {0.3f, 0, 0.3f, 1}, 10);
        // Viewport y counts from the bottom, so 0.5 to 1 is the upper half. On this frame the
        // overlay covers pixels 448 to 639 across (0.7 * 640 = 448) and 0 to 179 down.
        right->Viewport = {0.7f, 0.5f, 0.3f, 0.5f};
        right->CullingMask = 1u << 3;
        auto* onLayer3 = Box(&high->Owner(), {0, 0, 1280, 100}, Color::White(), 0);
        onLayer3->Owner().SetLayer(3);
    });
    Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "engine/reference/depth-order"));
    // Pixel (200, 200) is point (400, 400), inside both the red box (100 to 500) and the green one
    // (300 to 700 across, 300 to 600 down).
    EXPECT_EQ(At(f, 200, 200), (Rgb{0, 255, 0}));     // green over red
    EXPECT_EQ(At(f, 420, 120), (Rgb{255, 255, 0}));   // yellow over blue
    EXPECT_EQ(At(f, 100, 20), (Rgb{255, 255, 255}));  // the main camera draws every layer
    // 0.3 * 255 = 76.5, rounded to 77. The yellow box reaches from pixel 400 to 549 across and 50
    // to 199 down, so this pixel would be yellow without the overlay.
    EXPECT_EQ(At(f, 500, 100), (Rgb{77, 0, 77}));     // the overlay covers the yellow box
    // The overlay is 180 pixels high, so its scale is 180 / 720 = 0.25 and the 100-point white bar
    // is 25 pixels tall there. Row 10 falls inside it.
    EXPECT_EQ(At(f, 600, 10), (Rgb{255, 255, 255}));  // and draws its layer at its own scale
}

TEST_F(RenderTest, AlphaPicture) {
    // Registered again here, so this test does not depend on the nine-slice test having run before
    // it.
    Images::Register("TestFrame", SliceImage(), {8, 8, 8, 8});
    LoadScene([] {
        MakeCamera("Main Camera", Color::Black());
        auto* panel = MakePanel("Panel", 0);
        // White covers only the left half and black stays on the right, so blending is seen over
        // both a light and a dark ground.
        Box(&panel->Owner(), {0, 0, 640, 720}, Color::White(), 0);
        Box(&panel->Owner(), {100, 100, 400, 200}, {1, 0, 0, 0.5f}, 1);
        Box(&panel->Owner(), {760, 100, 400, 200}, {0, 0, 1, 0.25f}, 1);
        Box(&panel->Owner(), {100, 400, 400, 200}, {1, 1, 1, 0.5f}, 1, "TestFrame");
        // A faded group: the panel's alpha multiplies its widgets' alpha.
        auto* faded = MakePanel("Faded", 1, 0.5f);
        Box(&faded->Owner(), {700, 400, 400, 200}, {0, 1, 0, 1}, 0);
        // A flare adds light: the built-in glow at 80 %, orange.
        auto* flare = SceneObject::Create("Flare", &panel->Owner())
                          ->AddComponent<LensFlare>(Rect{1000, 20, 240, 240});
        flare->SetColor({1, 0.7f, 0.3f, 1});
        flare->Brightness = 0.8f;
        flare->SetDepth(5);
        // The scene fader: black over everything at 25 %.
        auto* fader = MakePanel("Fader", 100, 0.25f);
        // The box itself is opaque; the 25 % comes from the panel. Panel depth 100 puts it above
        // the other two panels, so it darkens the flare too.
        Box(&fader->Owner(), {0, 0, 1280, 720}, Color::Black(), 0);
    });
    Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "engine/reference/alpha"));
    // Red at 50 % over white, then black at 25 %: (255, 128, 128) * 0.75.
    EXPECT_TRUE(Near(At(f, 100, 100), {191, 96, 96}, 3)) << At(f, 100, 100);
    // Green at 50 % (group alpha) over black, then the fader.
    EXPECT_TRUE(Near(At(f, 450, 250), {0, 96, 0}, 3)) << At(f, 450, 250);
}

TEST_F(RenderTest, ViewportBarsPicture) {
    // Done before the scene is loaded, so the first frame is already drawn at the wide size.
    renderer->Resize(800, 360);
    LoadScene([] {
        // A picture of 16:9 inside a wider frame: bars left and right drawn by a background
        // camera that clears to black below everything and draws nothing.
        auto* bg = MakeCamera("BackgroundCamera", Color::Black(), -2147483648.0f);
        bg->CullingMask = 0;
        auto* main = MakeCamera("Main Camera", {0.2f, 0.4f, 0.6f, 1});
        // 0.1 * 800 = 80 and 0.8 * 800 = 640, so the picture is 640 x 360 pixels starting at x =
        // 80, which is exactly 16:9.
        main->Viewport = {0.1f, 0, 0.8f, 1};
        auto* panel = MakePanel("Panel", 0);
        Box(&panel->Owner(), {0, 0, 1280, 40}, {1, 0.5f, 0, 1});
        Box(&panel->Owner(), {0, 680, 1280, 40}, {1, 0.5f, 0, 1});
        Box(&panel->Owner(), {600, 320, 80, 80}, Color::White());
        auto* l = SceneObject::Create("Label", &panel->Owner())
                      ->AddComponent<Label>(Rect{0, 200, 1280, 80}, "Inside the picture");
        l->SetFontSize(48);
        l->Align = TextAlign::Center;
    });
    Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "engine/reference/viewport-bars"));
    EXPECT_EQ(At(f, 10, 180), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(f, 790, 180), (Rgb{0, 0, 0}));
    // The interface is scaled by the picture's height (360 / 720) into the picture area.
    EXPECT_EQ(At(f, 400, 180), (Rgb{255, 255, 255}));
    // Pixel (100, 5) is point ((100 - 80) * 2, 5 * 2) = (40, 10), inside the upper orange bar. The
    // green channel is 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(At(f, 100, 5), (Rgb{255, 128, 0}));
}

}  // namespace

namespace {

TEST_F(RenderTest, ControlsPicture) {
    TextInput* input = nullptr;
    TextInput* selectedAll = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", {0.1f, 0.12f, 0.18f, 1});
        auto* panel = MakePanel("Panel", 0);
        auto* on =
            SceneObject::Create("On", &panel->Owner())->AddComponent<Toggle>(Rect{80, 80, 60, 60});
        on->SetValue(true);
        SceneObject::Create("Off", &panel->Owner())->AddComponent<Toggle>(Rect{180, 80, 60, 60});
        SceneObject::Create("Slider", &panel->Owner())
            ->AddComponent<Slider>(Rect{80, 200, 500, 40})
            ->SetValue(0.3f);
        auto* name = SceneObject::Create("Name", &panel->Owner());
        // The background hangs below the input's own object at depth -1, so the field's text,
        // caret and selection are drawn over it.
        Box(name, {80, 300, 500, 70}, {0.2f, 0.24f, 0.32f, 1}, -1);
        input = name->AddComponent<TextInput>(Rect{80, 300, 500, 70});
        input->SetValue("Ada Lovelace");
        auto* pw = SceneObject::Create("Password", &panel->Owner());
        Box(pw, {80, 400, 500, 70}, {0.2f, 0.24f, 0.32f, 1}, -1);
        auto* masked = pw->AddComponent<TextInput>(Rect{80, 400, 500, 70});
        masked->Masked = true;
        masked->SetValue("secret");
        auto* all = SceneObject::Create("All", &panel->Owner());
        Box(all, {80, 500, 500, 70}, {0.2f, 0.24f, 0.32f, 1}, -1);
        selectedAll = all->AddComponent<TextInput>(Rect{80, 500, 500, 70});
        selectedAll->SetValue("Selected text");
    });
    // The loaded scene runs once before anything is selected; both pictures then come from the
    // same scene and differ in what is selected.
    Step();
    InputDispatcher::SetSelected(&selectedAll->Owner());
    selectedAll->SelectAll();
    // Read before the selection moves to the other input. The image is returned by value, so the
    // next frame does not change it.
    Image band = Frame();
    InputDispatcher::SetSelected(&input->Owner());
    // Real time 0 to 0.5 of each second shows the caret.
    Image f = Frame();
    EXPECT_TRUE(MatchesReference(f, "engine/reference/controls"));
    EXPECT_TRUE(MatchesReference(band, "engine/reference/controls-selection"));
}

// A name longer than its box scrolls with the caret and never runs out of the box; a part of
// it selected shows its band between the caret's two places.
TEST_F(RenderTest, ALongTextStaysInItsBoxAndShowsTheSelectionWhereItIs) {
    TextInput* input = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", Color::Black());
        input = SceneObject::Create("Name")->AddComponent<TextInput>(Rect{100, 100, 320, 44});
    });
    InputDispatcher::SetSelected(&input->Owner());
    input->SetValue("Maximiliana Augustina Wellington-York");
    // Brightest channel in the pixel columns [x0, x1) of the input's rows.
    auto brightest = [](const Image& f, int x0, int x1) {
        int most = 0;
        for (int y = 50; y < 72; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = At(f, x, y);
                most = std::max({most, c.r, c.g, c.b});
            }
        return most;
    };
    Image f = Frame();
    EXPECT_LT(brightest(f, 212, W), 8) << "nothing drawn right of the box";
    EXPECT_LT(brightest(f, 0, 50), 8) << "nor left of it";
    EXPECT_GT(input->ScrollOffset(), 0);
    EXPECT_GT(brightest(f, 190, 210), 200) << "the end of the name and the caret show";

    input->MoveHome();
    input->MoveRight();
    input->MoveRight(true);
    input->MoveRight(true);
    input->MoveRight(true);
    f = Frame();
    EXPECT_FLOAT_EQ(input->ScrollOffset(), 0);
    EXPECT_LT(brightest(f, 212, W), 8);
    // The band's top row lies above the glyphs: the selection's colour over black alone.
    float x0 = 53 + input->EdgeX(1) / 2, x1 = 53 + input->EdgeX(4) / 2;
    int y = int(std::round(50 + (22 - 20 * 0.5f * 1.25f) / 2)) + 1;
    EXPECT_TRUE(Near(At(f, int(x0 + x1) / 2, y), Rgb{29, 75, 109}, 6))
        << At(f, int(x0 + x1) / 2, y);
    EXPECT_TRUE(Near(At(f, int(x1) + 4, y), Rgb{0, 0, 0}, 6)) << "the band ends at the caret";
}

TEST_F(RenderTest, CamerasAreKeptInCreationOrderAndDrawnByDepth) {
    Camera *a = nullptr, *b = nullptr, *c = nullptr;
    LoadScene([&] {
        a = MakeCamera("A", Color::Red(), 5);
        b = MakeCamera("B", Color::Green(), -1);
        c = MakeCamera("C", Color{0, 0, 1, 1}, 2);
        c->Owner().SetActive(false);
    });
    // The full list keeps creation order whatever the depths are, and it includes C although its
    // object is inactive.
    EXPECT_EQ(Camera::All(), (std::vector<Camera*>{a, b, c}));
    // Only active cameras are drawn, lowest depth first: B at -1, then A at 5. C at depth 2 would
    // stand between them if it were active.
    EXPECT_EQ(Camera::DrawOrder(), (std::vector<Camera*>{b, a}));
    EXPECT_EQ(At(Frame(), 10, 10), (Rgb{255, 0, 0}));  // the deepest camera is on top
    // A camera that does not clear lets the one below show.
    a->Clear = CameraClear::Nothing;
    EXPECT_EQ(At(Frame(), 10, 10), (Rgb{0, 255, 0}));
    // C joins the drawing again and, at depth 10, now comes after A. It clears to its own colour,
    // so blue replaces everything below it.
    c->Owner().SetActive(true);
    c->Depth = 10;
    EXPECT_EQ(At(Frame(), 10, 10), (Rgb{0, 0, 255}));
    // Destroying the object must take its camera out of the list at once, without waiting for a
    // step; a leftover entry would be a dangling pointer.
    DestroyNow(&b->Owner());
    EXPECT_EQ(Camera::All(), (std::vector<Camera*>{a, c}));
    // No active camera at all: the frame is black.
    a->SetEnabled(false);
    c->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_EQ(At(Frame(), 10, 10), (Rgb{0, 0, 0}));
}

TEST_F(RenderTest, MainCameraIsTheTaggedOne) {
    Camera *first = nullptr, *tagged = nullptr;
    LoadScene([&] {
        first = MakeCamera("First", Color::Black());
        tagged = MakeCamera("Main", Color::Black());
        tagged->Owner().SetTag("MainCamera");
    });
    // The tag wins over creation order: the untagged camera was made first.
    EXPECT_EQ(Camera::Main(), tagged);
    tagged->Owner().SetActive(false);
    // With the tagged camera inactive, the lookup falls back to another active camera instead of
    // returning null.
    EXPECT_EQ(Camera::Main(), first);
}

TEST_F(RenderTest, CullingMaskSelectsLayers) {
    Sprite* s = nullptr;
    Camera* cam = nullptr;
    LoadScene([&] {
        cam = MakeCamera("Main Camera", Color::Black());
        s = Box(nullptr, {0, 0, 1280, 720}, Color::White());
        s->Owner().SetLayer(5);
    });
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{255, 255, 255}));
    // Clears the one bit of the sprite's layer and leaves the other 31 set, so the sprite
    // disappears and the black background shows.
    cam->CullingMask = ~(1u << 5);
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{0, 0, 0}));
    // The opposite case: only layer 5 is let through, and the sprite is visible again.
    cam->CullingMask = 1u << 5;
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{255, 255, 255}));
    // Disabled widgets and inactive objects are not drawn.
    s->SetEnabled(false);
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{0, 0, 0}));
    s->SetEnabled(true);
    s->Owner().SetActive(false);
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{0, 0, 0}));
}

// Reads its camera's pixels after each render, as a capture would.
class Reader : public Component {
public:
    bool WantsCameraRendered() const override { return true; }
    void OnCameraRendered() override {
        // Adds one image per callback, so the size of the list also tells how often the camera was
        // rendered. Without a camera on the same object nothing is collected.
        if (auto* cam = GetComponent<Camera>()) images.push_back(cam->ReadPixels());
    }
    std::vector<Image> images;
};

TEST_F(RenderTest, CameraPixelsAreReadBackAfterRendering) {
    Camera* cam = nullptr;
    Reader* reader = nullptr;
    LoadScene([&] {
        cam = MakeCamera("Main Camera", {0, 0, 1, 1});
        cam->Viewport = {0.5f, 0, 0.5f, 0.5f};  // the lower right quarter
        // The reader has to sit on the camera's own object, since it looks for the camera among
        // that object's components.
        reader = cam->Owner().AddComponent<Reader>();
        Box(nullptr, {0, 0, 640, 720}, Color::Red());
    });
    Step();
    // One step must give exactly one callback. ASSERT is used because the next line indexes the
    // list.
    ASSERT_EQ(reader->images.size(), 1u);
    const Image& img = reader->images[0];
    // The viewport's y starts at the bottom but the pixel area's y starts at the top: the lower
    // half of a 360-pixel frame begins at row 180.
    EXPECT_EQ(cam->PixelArea(), (PixelRect{320, 180, 320, 180}));
    ASSERT_EQ(img.width, 320);
    ASSERT_EQ(img.height, 180);
    EXPECT_EQ(img.format, PixelFormat::Rgb8);
    // The interface's left half is red; its right half shows the camera's blue.
    EXPECT_EQ(At(img, 10, 10), (Rgb{255, 0, 0}));
    // Image coordinates start at the camera's own corner, not the frame's. The interface is scaled
    // by 180 / 720 = 0.25 here, so the 640-point red box ends at column 160 and column 300 shows
    // the background.
    EXPECT_EQ(At(img, 300, 170), (Rgb{0, 0, 255}));
    // This pixel of the whole frame lies outside the camera's viewport, so it stays black.
    EXPECT_EQ(At(renderer->ReadFrame(), 10, 10), (Rgb{0, 0, 0}));
}

TEST_F(RenderTest, UnchangedTextIsNotLaidOutAgain) {
    Label* l = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", Color::Black());
        // After the loop l points to the last label only, so the later changes touch one text out
        // of three.
        for (int i = 0; i < 3; ++i)
            l = SceneObject::Create("L")->AddComponent<Label>(Rect{0, i * 100.0f, 600, 80},
                                                              "Same text " + std::to_string(i));
    });
    Step();
    EXPECT_EQ(renderer->Stats().textRenders, 3);
    Step();
    // The count belongs to the last frame and is not a running total: it falls back to 0 when all
    // three texts are reused.
    EXPECT_EQ(renderer->Stats().textRenders, 0);
    l->SetColor(Color::Red());  // a colour is a tint, not a new layout
    Step();
    EXPECT_EQ(renderer->Stats().textRenders, 0);
    l->SetText("Changed");
    Step();
    // Only the changed label is laid out again; the other two keep their earlier result.
    EXPECT_EQ(renderer->Stats().textRenders, 1);
}

TEST_F(RenderTest, TextCacheKeepsToItsBytesDroppingTheTextsDrawnLongestAgo) {
    std::vector<Label*> steady;
    Label* churn = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", Color::Black());
        for (int i = 0; i < 3; ++i)
            steady.push_back(SceneObject::Create("L")->AddComponent<Label>(
                Rect{0, i * 100.0f, 600, 80}, "Steady " + std::to_string(i)));
        churn = SceneObject::Create("C")->AddComponent<Label>(Rect{0, 400, 600, 80}, "0");
    });
    Step();
    const std::size_t four = renderer->Stats().cachedTextBytes;
    ASSERT_GT(four, 0u);
    // Room for about eight such texts: the changing one pushes out its own old texts, never the
    // steady ones drawn every frame.
    renderer->SetTextCacheBytes(four * 2);
    for (int i = 1; i <= 60; ++i) {
        churn->SetText(std::to_string(i * 7919));
        Step();
        EXPECT_EQ(renderer->Stats().textRenders, 1) << "frame " << i;
        EXPECT_LE(renderer->Stats().cachedTextBytes, four * 2);
    }
    EXPECT_LT(renderer->Stats().cachedTexts, 12);
    Step();
    EXPECT_EQ(renderer->Stats().textRenders, 0);
    // A text gone for long is laid out again when it returns.
    churn->SetText(std::to_string(7919));
    Step();
    EXPECT_EQ(renderer->Stats().textRenders, 1);
    // A frame that needs more than the bound keeps all it draws, and gives the excess back later.
    renderer->SetTextCacheBytes(1);
    Step();
    EXPECT_EQ(renderer->Stats().textRenders, 0);
    EXPECT_EQ(renderer->Stats().cachedTexts, 4);
}

TEST_F(RenderTest, ScreenSizeFollowsTheFrame) {
    EXPECT_EQ(Screen::Width(), W);
    EXPECT_EQ(Screen::Height(), H);
    renderer->Resize(1024, 768);
    EXPECT_EQ(Screen::Width(), 1024);
    EXPECT_EQ(Screen::Height(), 768);
    Camera* cam = nullptr;
    LoadScene([&] { cam = MakeCamera("Main Camera", Color::Green()); });
    Image f = Frame();
    EXPECT_EQ(f.width, 1024);
    EXPECT_EQ(f.height, 768);
    EXPECT_EQ(At(f, 1023, 767), (Rgb{0, 255, 0}));
    // Interface points map into the picture area and back.
    Vector2 p = cam->InterfaceToScreen({640, 360});
    EXPECT_FLOAT_EQ(p.x, 512);
    EXPECT_FLOAT_EQ(p.y, 384);
    Vector2 q = cam->ScreenToInterface(p);
    EXPECT_FLOAT_EQ(q.x, 640);
    EXPECT_FLOAT_EQ(q.y, 360);
    // With no renderer left, the screen falls back to the interface's default width. TearDown
    // copes with the pointer already being null.
    renderer.reset();
    EXPECT_EQ(Screen::Width(), 1280);
}

TEST_F(RenderTest, OffscreenNeedsNoDisplay) {
    const char* display = std::getenv("DISPLAY");
    // The value is copied before unsetenv, which may invalidate the pointer getenv returned.
    // Afterwards the pointer only tells whether the variable was set.
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto other = Renderer::CreateOffscreen(64, 32);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->IsWindow());
    EXPECT_FALSE(other->Accelerated());
    EXPECT_FALSE(Renderer::VideoDriverStarted());
    LoadScene([] {
        MakeCamera("Main Camera", {0, 0, 1, 1});
        SceneObject::Create("T")
            ->AddComponent<Label>(Rect{0, 0, 1280, 720}, "Hi")
            ->SetFontSize(400);
    });
    // This renderer is not attached to an engine, so no step draws with it and Render() has to be
    // called directly.
    other->Render();
    Image f = other->ReadFrame();
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(At(f, 0, 0), (Rgb{0, 0, 255}));
    // The exact place of the glyphs does not matter, only that some pixel is fully white. At 32 /
    // 720 the 400-point text is about 18 pixels high, large enough for strokes with solid pixels.
    bool white = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) white = white || At(f, x, y) == Rgb{255, 255, 255};
    EXPECT_TRUE(white) << "the text was drawn";
    if (display) setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(RenderTest, ALabelWithoutWidthStaysOnOneLine) {
    LoadScene([] {
        MakeCamera("Main Camera", Color::Black());
        // Width and height are both 0. If the width were taken as a wrapping limit, the four words
        // would stack up into several lines.
        SceneObject::Create("T")->AddComponent<Label>(Rect{100, 300, 0, 0}, "One line of text");
    });
    Image f = Frame();
    // Start values are reversed on purpose: if no bright pixel is found, bottom (-1) stays below
    // top (360) and the first check fails instead of passing on an empty picture.
    int top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (At(f, x, y).r > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom, top);
    EXPECT_LT(bottom - top, 20) << "one line of 10-pixel text";
}

TEST_F(RenderTest, DrawingIgnoresTheTimeScale) {
    LoadScene([] {
        MakeCamera("Main Camera", Color::Black());
        Box(nullptr, {100, 100, 300, 300}, {0.5f, 0.7f, 0.9f, 0.8f});
        SceneObject::Create("T")->AddComponent<Label>(Rect{0, 400, 1280, 100}, "Paused?");
    });
    // The three frames come from the same scene and differ only in the time scale. The stopped
    // scale 0 is the critical one, since drawing must go on while game time stands still.
    Time::SetScale(1);
    Image normal = Frame();
    Time::SetScale(0);
    Image paused = Frame();
    Time::SetScale(3);
    Image fast = Frame();
    // The scale is static state, so it is put back before the checks.
    Time::SetScale(1);
    // The largest difference over all channels must be 0, so a single pixel off by one step would
    // fail.
    EXPECT_EQ(testing_support::MaxChannelDifference(normal, paused), 0);
    EXPECT_EQ(testing_support::MaxChannelDifference(normal, fast), 0);
}

TEST_F(RenderTest, MissingImagesAndFontsAreReportedOnce) {
    LoadScene([] {
        MakeCamera("Main Camera", Color::Black());
        Box(nullptr, {0, 0, 100, 100}, Color::Green(), 0, "NoSuchImage");
        Box(nullptr, {200, 0, 100, 100}, Color::Green(), 0, "../../etc/passwd");
        auto* l = SceneObject::Create("T")->AddComponent<Label>(Rect{0, 200, 600, 100}, "x");
        l->Font = "NoSuchFont.ttf";
    });
    Image f = Frame();
    // A second frame meets the same missing names again; the counts below stay at 1 only if the
    // first failure is remembered.
    Frame();
    EXPECT_EQ(logs.Count("Interface image 'NoSuchImage' not found."), 1);
    EXPECT_EQ(logs.Count("Interface image '../../etc/passwd' not found."), 1);
    // Matched from the file name onwards, which leaves open what path stands before it in the
    // message.
    EXPECT_TRUE(logs.HasSubstring("NoSuchFont.ttf' couldn't be opened"));
    // A missing image still shows the sprite's rectangle in its colour.
    EXPECT_EQ(At(f, 10, 10), (Rgb{0, 255, 0}));
}

TEST_F(RenderTest, MoviePicturesAreDrawnAndUpdatedByVersion) {
    // What a movie player hands over: its latest frame and a version.
    struct {
        // Two pixels in one row, red on the left and blue on the right, as four bytes each.
        std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 0, 255, 255};
        std::uint64_t version = 1;
        // The pointer is taken anew on each call, so new contents assigned to rgba are picked up
        // even if the vector has moved its storage.
        PictureFrame Frame() const { return {rgba.data(), 2, 1, version}; }
    } pic;
    Camera* cam = nullptr;
    PictureSurface* surface = nullptr;
    LoadScene([&] {
        cam = MakeCamera("Video Camera", Color::Black());
        cam->Picture = [&] { return pic.Frame(); };
        surface =
            SceneObject::Create("Screen")->AddComponent<PictureSurface>(Rect{0, 0, 1280, 720});
        surface->Source = [&] { return pic.Frame(); };
        // Off for now, so the first checks see only the picture drawn by the camera; the surface
        // gets its turn at the end.
        surface->SetEnabled(false);
    });
    Image f = Frame();
    // Fitted: 2:1 inside 16:9 leaves bars above and below.
    EXPECT_EQ(At(f, 5, 5), (Rgb{0, 0, 0}));
    // The 2:1 picture fills the 640-pixel width and is 320 high, which leaves bars of 20 pixels.
    // Columns 10 and 630 lie near the outer ends of the red and the blue pixel.
    EXPECT_EQ(At(f, 10, 180), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(f, 630, 180), (Rgb{0, 0, 255}));
    // The pixels change but the version does not, so the next frame must still show the old
    // picture. A source that changes its pixels has to raise the version as well.
    pic.rgba = {0, 255, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(At(Frame(), 10, 180), (Rgb{255, 0, 0})) << "same version, not uploaded again";
    pic.version = 2;
    EXPECT_EQ(At(Frame(), 10, 180), (Rgb{0, 255, 0}));
    // The camera's picture is removed so that what follows can only come from the surface.
    cam->Picture = nullptr;
    surface->KeepAspect = false;
    surface->SetEnabled(true);
    // With KeepAspect off the picture is stretched over the whole rectangle, so this pixel is
    // green where the fitted picture left a black bar.
    EXPECT_EQ(At(Frame(), 5, 5), (Rgb{0, 255, 0}));
}

TEST_F(RenderTest, FlaresAddLightByBrightness) {
    LensFlare* flare = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", Color::Black());
        Box(nullptr, {0, 0, 1280, 720}, {0.2f, 0.2f, 0.2f, 1});
        flare = SceneObject::Create("Flare")->AddComponent<LensFlare>(Rect{0, 0, 1280, 720});
        flare->ImageName = "Solid";
    });
    Image solid(4, 4, PixelFormat::Rgba8);
    // Fills colour and alpha alike, giving opaque white, so the flare's light depends only on its
    // colour and brightness.
    std::fill(solid.pixels.begin(), solid.pixels.end(), 255);
    // The flare named this image before it was registered. That works because the registration
    // still comes before the first frame is drawn.
    Images::Register("Solid", solid);
    flare->SetColor({1, 0.5f, 0, 1});
    flare->Brightness = 0.5f;
    // Added to what is below: 51 + 255 * 0.5, 51 + 255 * 0.25, 51.
    EXPECT_TRUE(Near(At(Frame(), 100, 100), {179, 115, 51}, 2)) << At(Frame(), 100, 100);
    flare->Brightness = -0.3f;
    // A negative brightness adds nothing and takes nothing away: the box stays at 0.2 * 255 = 51.
    EXPECT_EQ(At(Frame(), 100, 100), (Rgb{51, 51, 51}));
}

}  // namespace

namespace {

TEST(DisplayTest, CursorQualityAndPlatformAreKept) {
    // The cursor is static state that other tests change too, so the test starts from a known
    // point and resets it again afterwards.
    Cursor::Reset();
    EXPECT_EQ(Cursor::ImageName(), "");
    EXPECT_TRUE(Cursor::Visible());
    // The revision is compared as greater, not as plus one: a change must raise it, by whatever
    // amount, so that a reader can notice the change by comparing numbers.
    auto rev = Cursor::Revision();
    Cursor::Set("VantorCursor", {3, 4});
    EXPECT_EQ(Cursor::ImageName(), "VantorCursor");
    EXPECT_EQ(Cursor::HotSpot(), (Vector2{3, 4}));
    EXPECT_GT(Cursor::Revision(), rev);
    rev = Cursor::Revision();
    Cursor::SetVisible(false);
    EXPECT_FALSE(Cursor::Visible());
    EXPECT_GT(Cursor::Revision(), rev);
    Cursor::Reset();

    QualitySettings::SetShadowDistance(42.5f);
    QualitySettings::SetShadows(ShadowQuality::HardOnly);
    QualitySettings::SetShadowMapResolution(ShadowResolution::VeryHigh);
    EXPECT_FLOAT_EQ(QualitySettings::ShadowDistance(), 42.5f);
    EXPECT_EQ(QualitySettings::Shadows(), ShadowQuality::HardOnly);
    EXPECT_EQ(QualitySettings::ShadowMapResolution(), ShadowResolution::VeryHigh);
    // Reset must undo the values set above; shadows go from HardOnly back to All.
    QualitySettings::Reset();
    EXPECT_EQ(QualitySettings::Shadows(), ShadowQuality::All);

    EXPECT_EQ(Platform::Current(), PlatformKind::Linux);
    EXPECT_EQ(Platform::Name(), "Linux");
    EXPECT_EQ(Platform::NameOf(PlatformKind::Web), "Web");
}

// The window target on SDL's dummy video driver: the same drawing, a window's size, resizing.
TEST_F(RenderTest, AWindowTargetDrawsTheSameAndFollowsItsSize) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // A copy is kept because the setenv call below may invalidate the pointer. The pointer itself
    // still tells whether the variable has to be restored or removed.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto window = Renderer::CreateWindow("Vantor test", 320, 180, true);
    // The variable is needed only while the window is created. It is restored before the skip
    // below, so that way out does not leave it set for other tests.
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    if (!window) GTEST_SKIP() << "no dummy video driver in this SDL";
    EXPECT_TRUE(window->IsWindow());
    // The newest renderer becomes the current one, and the screen size follows it: 320 x 180
    // instead of the fixture's 640 x 360.
    EXPECT_EQ(Renderer::Current(), window.get());
    EXPECT_EQ(Screen::Width(), 320);
    EXPECT_EQ(Screen::Height(), 180);
    LoadScene([] {
        MakeCamera("Main Camera", {0, 1, 0, 1});
        Box(nullptr, {0, 0, 640, 720}, Color::Red());
    });
    // The window is not attached to the engine here, so it is told directly to draw.
    window->Render();
    Image f = window->ReadFrame();
    ASSERT_EQ(f.width, 320);
    EXPECT_EQ(At(f, 10, 10), (Rgb{255, 0, 0}));
    // The scale is 180 / 720 = 0.25, so the red box ends at column 160 and column 300 shows the
    // camera's green.
    EXPECT_EQ(At(f, 300, 10), (Rgb{0, 255, 0}));
    // A cursor image that does not exist must not stop the window from presenting.
    Cursor::Set("NoSuchCursor");
    window->Present();
    Images::Register("TestCursor", SliceImage());
    for (int i = 0; i < 3; ++i) {
        Cursor::Set("TestCursor", {float(i), 2});  // made once per hot spot, then reused
        window->Present();
    }
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_TRUE(window->RunFrame(Engine(), DT));
    EXPECT_EQ(Renderer::Current(), window.get());
    window->Resize(400, 300);
    // The events are pumped after the resize and before the size is read, so a size change
    // reported as an event has been handled by then.
    window->PumpEvents();
    EXPECT_EQ(Screen::Width(), 400);
    EXPECT_EQ(Screen::Height(), 300);
    Cursor::Reset();
    window.reset();
    // The window was what needed the video driver; the fixture's offscreen renderer, still alive,
    // does not keep it running.
    EXPECT_FALSE(Renderer::VideoDriverStarted());
    // Destroying the current renderer hands the role back to the one that had it before, rather
    // than leaving none.
    EXPECT_EQ(Renderer::Current(), renderer.get());
}

// Full screen on a real display (the Xvfb test runs it on a 1600 x 1000 screen with no window
// manager): the frame covers the screen from its top, leaving gives the window its size back, and
// a resized window is drawn whole.
TEST_F(RenderTest, FullScreenOnARealDisplayCoversItAndLeavingRestoresTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto window = Renderer::CreateWindow("Vantor test", 640, 360, true);
    if (!window) GTEST_SKIP() << "no window on this display";
    LoadScene([] { MakeCamera("Main Camera", {1, 0, 0, 1}); });
    auto frames = [&] {
        // Several frames instead of one, because a display may answer a size or mode change only
        // after some delay, through events.
        for (int i = 0; i < 5; ++i) window->RunFrame(Engine(), DT);
        return window->ReadFrame();
    };
    // Looks just inside all four corners, 2 pixels in from each side (width - 3 mirrors 2). A
    // picture that is shifted, too small or cut off leaves at least one of them without red.
    auto covered = [](const Image& f) {
        return At(f, 2, 2) == (Rgb{255, 0, 0}) && At(f, f.width - 3, 2) == (Rgb{255, 0, 0}) &&
               At(f, 2, f.height - 3) == (Rgb{255, 0, 0}) &&
               At(f, f.width - 3, f.height - 3) == (Rgb{255, 0, 0});
    };
    ASSERT_TRUE(covered(frames()));
    window->SetFullscreen(true);
    Image full = frames();
    EXPECT_TRUE(window->Fullscreen());
    // The display's size is not known beforehand, so the test asks only for more than the window's
    // 640 and needs a wider screen to pass.
    EXPECT_GT(full.width, 640);
    EXPECT_EQ(full.width, Screen::Width());
    EXPECT_TRUE(covered(full)) << full.width << " x " << full.height;
    window->SetFullscreen(false);
    Image back = frames();
    EXPECT_FALSE(window->Fullscreen());
    // Leaving full screen must bring back the exact size the window was created with, not the size
    // of the screen.
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 360);
    EXPECT_TRUE(covered(back));
    window->Resize(800, 500);
    Image resized = frames();
    EXPECT_EQ(resized.width, 800);
    EXPECT_EQ(resized.height, 500);
    EXPECT_TRUE(covered(resized));
    Cursor::Reset();
    window.reset();
    EXPECT_EQ(Renderer::Current(), renderer.get());
}

// A window asked bigger than the display (the Xvfb test gives it a 1440 x 1080 screen) opens
// fitted to it, in the shape asked, so nothing of the game is cut off.
TEST_F(RenderTest, AWindowAskedBiggerThanTheDisplayIsFittedToIt) {
    struct Case {
        int w, h, maxW, maxH, fitW, fitH;
    };
    for (const Case& c :
         {Case{1920, 1080, 1440, 1080, 1440, 810}, Case{1280, 720, 1440, 1080, 1280, 720},
          Case{1000, 2000, 1440, 1080, 540, 1080}, Case{800, 600, 0, 0, 800, 600}}) {
        auto fit = FitWithin(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(fit, std::make_pair(c.fitW, c.fitH)) << c.w << "x" << c.h;
    }
    // The screen's size, from the test that made it.
    const char* screen = std::getenv("VANTOR_TEST_SCREEN");
    if (!std::getenv("DISPLAY") || !screen) GTEST_SKIP() << "no display of a known size";
    int roomW = 0, roomH = 0;
    ASSERT_EQ(std::sscanf(screen, "%dx%d", &roomW, &roomH), 2) << screen;
    auto window = Renderer::CreateWindow("Vantor test", 1920, 1080, true);
    if (!window) GTEST_SKIP() << "no window on this display";
    LoadScene([] { MakeCamera("Main Camera", {1, 0, 0, 1}); });
    for (int i = 0; i < 5; ++i) window->RunFrame(Engine(), DT);
    Image f = window->ReadFrame();
    auto fit = FitWithin(1920, 1080, roomW, roomH);
    EXPECT_EQ(f.width, fit.first);
    EXPECT_EQ(f.height, fit.second);
    EXPECT_LT(f.width, 1920);
    Cursor::Reset();
    window.reset();
    EXPECT_EQ(Renderer::Current(), renderer.get());
}

}  // namespace

namespace {

TEST_F(RenderTest, AScrollViewPanelClipsItsContent) {
    Panel* panel = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", Color::Black());
        panel = MakePanel("List", 0);
        panel->SetBounds({100, 100, 400, 200});
        panel->Owner().AddComponent<ScrollView>();
        // The box covers the whole interface, so any black pixel in the frame is the work of the
        // clipping.
        Box(&panel->Owner(), {0, 0, 1280, 720}, Color::White());
    });
    Image f = Frame();
    EXPECT_EQ(At(f, 60, 60), (Rgb{255, 255, 255}));  // inside the panel (half size)
    // The last pixel inside the clip: 100 + 400 = 500 points is column 250 and 100 + 200 = 300
    // points is row 150, both already outside.
    EXPECT_EQ(At(f, 249, 149), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(f, 40, 40), (Rgb{0, 0, 0}));  // outside it
    EXPECT_EQ(At(f, 260, 160), (Rgb{0, 0, 0}));
    // Without a scroll view a panel clips nothing.
    DestroyNow(panel->Owner().GetComponent<ScrollView>());
    EXPECT_EQ(At(Frame(), 40, 40), (Rgb{255, 255, 255}));
}

}  // namespace

namespace {

// A rounded frame: a light rim, a darker fill, transparent outside the corners.
Image RoundedImage(int n, int radius, std::array<std::uint8_t, 3> fill) {
    Image img(n, n, PixelFormat::Rgba8);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Clamps the pixel's centre to the square that lies radius pixels inside the image,
            // which gives the nearest centre of curvature. std::clamp needs its limits in order,
            // so radius must not exceed n / 2.
            float cx = std::clamp(float(x) + 0.5f, float(radius), float(n - radius));
            float cy = std::clamp(float(y) + 0.5f, float(radius), float(n - radius));
            // In a corner this is the distance to the arc's centre; along a straight side one term
            // is 0 and only the distance across the side remains. With n = 48 and radius 16, pixel
            // (0, 24) gives 15.5 and pixel (0, 0) about 21.9.
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            std::uint8_t* p = img.Row(y) + x * 4;
            // On a straight side the distances from the outside in are 15.5, 14.5 and 13.5 for
            // radius 16. The limit is 13.5 and the test is strict, so the rim is two pixels wide.
            bool rim = d > radius - 2.5f;
            p[0] = rim ? 200 : fill[0];
            p[1] = rim ? 220 : fill[1];
            p[2] = rim ? 255 : fill[2];
            // Alpha falls from 1 to 0 over one pixel around the radius, which smooths the arc:
            // 15.5 gives 1, 16 gives 0.5, and 21.9 is clamped to 0.
            p[3] = std::uint8_t(std::clamp(radius - d + 0.5f, 0.0f, 1.0f) * 255);
        }
    return img;
}

// Everything together, as a login-like screen: a framed window, a title, captions, inputs, a
// toggle, a slider and two buttons with centred texts.
TEST_F(RenderTest, MenuPicture) {
    // The slice borders equal the radius, so each rounded corner lies wholly in a corner slice and
    // is not distorted when the frame is stretched.
    Images::Register("TestWindow", RoundedImage(48, 16, {30, 40, 62}), {16, 16, 16, 16});
    Images::Register("TestButton", RoundedImage(32, 10, {40, 110, 200}), {10, 10, 10, 10});
    TextInput* name = nullptr;
    LoadScene([&] {
        MakeCamera("Main Camera", {0.04f, 0.05f, 0.09f, 1});
        auto* menu = MakePanel("Menu", 1);
        auto* root = &menu->Owner();
        Box(root, {340, 80, 600, 560}, Color::White(), 0, "TestWindow");
        // Depth 2 by default puts texts above the window frame at 0 and the buttons at 1. The
        // label is returned so that the caller can still change it, as the title does with its
        // font.
        auto text = [&](Rect r, const std::string& t, int size, TextAlign a, int depth = 2) {
            auto* l = SceneObject::Create("Text", root)->AddComponent<Label>(r, t);
            l->SetFontSize(size);
            l->Align = a;
            l->SetDepth(depth);
            return l;
        };
        text({340, 110, 600, 60}, "Vantor", 48, TextAlign::Center)->Font = "DejaVuSans-Bold.ttf";
        text({400, 190, 480, 30}, "Player name", 22, TextAlign::Left);
        // The inputs come before their backgrounds on their objects: they are drawn over them.
        auto* n = SceneObject::Create("Name", root);
        name = n->AddComponent<TextInput>(Rect{400, 225, 480, 56});
        n->AddComponent<Sprite>(Rect{400, 225, 480, 56})->SetColor({0.1f, 0.12f, 0.2f, 1});
        name->SetValue("Ada");
        text({400, 300, 480, 30}, "Password", 22, TextAlign::Left);
        auto* p = SceneObject::Create("Password", root);
        auto* pw = p->AddComponent<TextInput>(Rect{400, 335, 480, 56});
        p->AddComponent<Sprite>(Rect{400, 335, 480, 56})->SetColor({0.1f, 0.12f, 0.2f, 1});
        pw->Masked = true;
        pw->SetValue("hunter22");
        SceneObject::Create("Save", root)
            ->AddComponent<Toggle>(Rect{400, 415, 32, 32})
            ->SetValue(true);
        text({445, 415, 400, 32}, "Save login", 22, TextAlign::Left);
        SceneObject::Create("Volume", root)
            ->AddComponent<Slider>(Rect{400, 470, 480, 24})
            ->SetValue(0.65f);
        for (int i = 0; i < 2; ++i) {
            // The buttons start at 400 and 650 with a width of 230, so there are 20 points between
            // them and the second ends at 880, level with the inputs above.
            Rect r{400.0f + i * 250, 530, 230, 70};
            Box(root, r, Color::White(), 1, "TestButton");
            text(r, i == 0 ? "Log in" : "Guest", 28, TextAlign::Center);
        }
    });
    Step();
    InputDispatcher::SetSelected(&name->Owner());
    EXPECT_TRUE(MatchesReference(Frame(), "engine/reference/menu"));
}

}  // namespace

namespace {

TEST(RendererLifetime, AnEngineThatGoesFirstIsNoRisk) {
    auto renderer = Renderer::CreateOffscreen(8, 8);
    ASSERT_TRUE(renderer);
    {
        // The inner scope destroys this engine while the renderer still believes itself attached
        // to it.
        engine::Engine first;
        renderer->AttachTo(first);
        first.Step(0.01f);
    }
    // Likely at the same address, with hook numbers starting over.
    engine::Engine second;
    int runs = 0;
    Subscription counting = second.AddHook(FramePhase::Render, [&] { ++runs; });
    // The renderer lets go of its hook here, after its engine is gone. If it went by address and
    // hook number alone, it could remove the counting hook of the second engine, and runs would
    // stay at 0.
    renderer.reset();
    second.Step(0.01f);
    second.Step(0.01f);
    EXPECT_EQ(runs, 2);

    // Detached, the hook is gone at once.
    auto other = Renderer::CreateOffscreen(8, 8);
    other->AttachTo(second);
    second.Step(0.01f);
    // The engine has no cameras, so the attached renderer draws a frame without any. That step
    // also raises runs to 3.
    EXPECT_EQ(other->Stats().cameras, 0);
    other->Detach();
    second.Step(0.01f);
    // The fourth step still counts, so Detach removed the renderer's own hook and left the other
    // one in place.
    EXPECT_EQ(runs, 4);
}

}  // namespace
