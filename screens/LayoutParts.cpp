/*
 * Menu and the widget builders create a named object under the given parent, add the components
 * for its rectangle and return the piece the caller goes on to configure. A dialog comes together
 * in steps: Menu makes the panel, Modal reads that panel's bounds for its cover, and PlaceClosed
 * shifts the finished tree by the distance the slide tween starts from. The captions of inputs,
 * buttons and check boxes all come from Text.
 */
#include "screens/LayoutParts.h"

#include "engine/audio/AudioSource.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/Tween.h"
#include "ui/SuperMenu.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace layout {

namespace {

// Takes the pointer only while its dialog is open, so a dialog sliding out no longer holds
// back a click on the screen it leaves.
class ModalBlocker : public Component {
public:
    // Polls the menu above the cover, so the collider follows IsMenuOpen from frame to frame;
    // without a collider or a menu nothing changes.
    void OnFrame() override {
        auto* menu = Owner().GetComponentInParent<SuperMenu>(true);
        if (auto* c = Owner().GetComponent<BoxCollider>(); c && menu)
            c->SetEnabled(menu->IsMenuOpen);
    }
};

void Clickable(SceneObject* o) {
    o->AddComponent<BoxCollider>();
    o->AddComponent<UIEventTrigger>();
}

}  // namespace

SceneObject* Menu(const std::string& name, SceneObject* parent, bool startsOpen) {
    auto* o = SceneObject::Create(name, parent);
    o->AddComponent<Panel>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT});
    o->AddComponent<AudioSource>();
    if (!startsOpen) {
        // The slide starts at x = 1300, 20 units past the right edge of the 1280-wide space, and
        // takes 0.2 seconds to reach 0. A menu that starts open gets no tween.
        auto* slide = o->AddComponent<TweenPosition>();
        slide->From = {CLOSED_OFFSET, 0};
        slide->To = {0, 0};
        slide->Duration = 0.2f;
    }
    return o;
}

void Modal(SceneObject* menu, int depth) {
    auto* panel = menu->GetComponent<Panel>();
    if (panel) panel->SetDepth(depth);
    // The cover is a child of the menu and moves with it; without a panel its area falls back to
    // the whole interface.
    Rect whole = panel ? panel->Bounds() : Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT};
    auto* cover = SceneObject::Create("Dim", menu);
    auto* dim = cover->AddComponent<Sprite>(whole);
    dim->SetColor({0, 0, 0, DIM_ALPHA});
    dim->SetDepth(-1000);                // under the dialog's card and parts
    cover->AddComponent<BoxCollider>();  // as large as the cover
    cover->AddComponent<ModalBlocker>();
}

void PlaceClosed(SceneObject* menu) {
    Element::MoveTree(*menu, {CLOSED_OFFSET, 0});
}

Label* Text(const std::string& name, SceneObject* parent, Rect r, const std::string& key,
            int fontSize) {
    auto* label = SceneObject::Create(name, parent)->AddComponent<Label>(r);
    label->SetFontSize(fontSize);
    // With an empty key the label gets no text here, so the caller has to set it.
    if (!key.empty()) label->SetKey(key);
    return label;
}

Label* CenteredText(const std::string& name, SceneObject* parent, Rect r, const std::string& key,
                    int fontSize) {
    auto* label = Text(name, parent, r, key, fontSize);
    label->Align = TextAlign::Center;
    return label;
}

TextInput* Input(const std::string& name, SceneObject* parent, Rect r,
                 const std::string& captionKey, bool masked) {
    auto* o = SceneObject::Create(name, parent);
    o->AddComponent<Sprite>(r, "InputField");
    auto* input = o->AddComponent<TextInput>(r);
    input->Masked = masked;
    // The caption ends 4 units above the field: for r.y = 100 it runs from 72 to 96.
    input->Caption = Text(name + "Caption", o, {r.x, r.y - 28, r.width, 24}, captionKey, 18);
    Clickable(o);
    return input;
}

UIEventTrigger* Button(const std::string& name, SceneObject* parent, Rect r,
                       const std::string& captionKey) {
    auto* o = SceneObject::Create(name, parent);
    o->AddComponent<Sprite>(r, "Button");
    // Unqualified, Button would name this function and not the widget class.
    o->AddComponent<engine::Button>(r)->NormalSprite = "Button";
    o->AddComponent<AudioSource>();
    o->AddComponent<BoxCollider>();
    auto* trigger = o->AddComponent<UIEventTrigger>();
    auto* caption = Text(name + "Caption", o, r, captionKey);
    caption->Align = TextAlign::Center;
    return trigger;
}

Toggle* Checkbox(const std::string& name, SceneObject* parent, Rect r,
                 const std::string& captionKey) {
    auto* o = SceneObject::Create(name, parent);
    o->AddComponent<Sprite>(r, "Checkbox");
    auto* box = o->AddComponent<Toggle>(r);
    // For a box at x = 100 that is 30 wide, the caption starts at 140.
    Text(name + "Caption", o, {r.x + r.width + 10, r.y, 300, r.height}, captionKey, 18);
    Clickable(o);
    return box;
}

}  // namespace layout
