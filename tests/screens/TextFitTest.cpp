// Every screen and dialog of the game laid out in English and in Spanish and read as a player
// reads it: each drawn text measured against its box at the window sizes players use, no two
// texts of a screen touching, every text one of the localization tables' (or a number, or the
// player's own data), and a dialog owning the screen it opens over.
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "AccountScreensFixture.h"
#include "content/GameScenes.h"
#include "engine/core/Paths.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/TextMetrics.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Panel.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/HangarMenuController.h"
#include "screens/HighScoreMenuController.h"
#include "screens/InstructionMenuController.h"
#include "screens/NavigationMenuController.h"
#include "ui/SuperIcon.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

struct WindowSize {
    int width, height;
};
// The picture keeps the interface's shape with bars (FixResolution), so a window's scale is
// the smaller of its two ratios to 1280 x 720.
const WindowSize SIZES[] = {{1280, 720}, {1920, 1080}, {2560, 1080}, {1440, 1080}};
float ScaleOf(WindowSize s) {
    return std::min(s.width / 1280.0f, s.height / 720.0f);
}

// Room kept free between a text and the edges of its box (interface units): a button's caption
// keeps clear of its frame; a plain label's box is not drawn, so it only has to hold the text.
constexpr float MARGIN = 0, BUTTON_MARGIN = 8;
// Room kept free between two texts of one screen.
constexpr float GAP = 2;

// Labels that show the player's own data or the service's (names, scores, typed values).
const std::set<std::string> DATA_LABELS = {"HighScore1Names", "HighScore1Scores", "HighScore2Names",
                                           "HighScore2Scores"};

constexpr const char* PLAYER = "Maximiliano";

// Words rather than numbers and signs: a letter, or any character past ASCII but the
// multiplication sign.
bool HasLetters(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c == 0xC3 && i + 1 < text.size() && (unsigned char)text[i + 1] == 0x97) {
            ++i;
            continue;
        }
        if (std::isalpha(c) || c >= 0x80) return true;
    }
    return false;
}

// Every text of every localization table, by language.
std::map<std::string, std::set<std::string>> TableTexts() {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& file :
         std::filesystem::directory_iterator(Paths::ContentDir() / "localization")) {
        if (file.path().extension() != ".csv") continue;
        auto text = Paths::ReadFile(file.path());
        auto rows = text ? Localization::ParseCsv(*text) : std::nullopt;
        if (!rows || rows->empty()) continue;
        const auto& header = rows->front();
        for (std::size_t r = 1; r < rows->size(); ++r)
            for (std::size_t c = 1; c < (*rows)[r].size() && c < header.size(); ++c)
                out[header[c]].insert((*rows)[r][c]);
    }
    return out;
}

// Whether `text` is `format` with its {...} pieces filled by anything.
bool FilledFrom(const std::string& format, const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    bool any = false;
    while (true) {
        auto open = format.find('{', i);
        auto close = open == std::string::npos ? open : format.find('}', open);
        if (close == std::string::npos) {
            pieces.push_back(format.substr(i));
            break;
        }
        pieces.push_back(format.substr(i, open - i));
        any = true;
        i = close + 1;
    }
    if (!any) return false;
    if (text.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
    std::size_t at = pieces.front().size();
    for (std::size_t p = 1; p + 1 < pieces.size(); ++p) {
        auto found = text.find(pieces[p], at);
        if (found == std::string::npos) return false;
        at = found + pieces[p].size();
    }
    const std::string& last = pieces.back();
    return text.size() >= at + last.size() &&
           text.compare(text.size() - last.size(), last.size(), last) == 0;
}

bool IsButtonCaption(const Label& l) {
    auto* parent = l.Owner().Parent();
    return parent && parent->GetComponent<engine::Button>();
}

int DepthOf(const SceneObject& o) {
    auto* p = o.GetComponentInParent<Panel>(true);
    return p ? p->Depth() : 0;
}

bool Shown(const Label& l) {
    if (l.Text().empty() || !l.Enabled() || !l.Owner().ActiveInHierarchy()) return false;
    const Rect b = l.Bounds();
    return b.x < 1280 && b.x + b.width > 0;  // closed menus wait off screen
}

class TextFitTest : public AccountScreensTest {
protected:
    void SetUp() override {
        AccountScreensTest::SetUp();
        content::RegisterGameScenes();
        tables = TableTexts();
        // A service that answers, so that no scene is left for want of one.
        StartService();
        RegisterElsewhere(PLAYER, "pass-" + std::string(PLAYER), "maximilian@example.org");
    }

    // Where the renderer puts the text in its box (interface units at `scale`).
    static Rect Placed(const Label& l, const TextExtent& e, float scale) {
        const Rect b = l.Bounds();
        const float w = e.width / scale, h = e.height / scale;
        float x = l.Align == TextAlign::Left     ? b.x
                  : l.Align == TextAlign::Center ? b.x + (b.width - w) / 2
                                                 : b.x + b.width - w;
        float y = l.VerticalAlign == TextVerticalAlign::Top      ? b.y
                  : l.VerticalAlign == TextVerticalAlign::Middle ? b.y + (b.height - h) / 2
                                                                 : b.y + b.height - h;
        return {x, y, w, h};
    }
    static std::optional<TextExtent> Measure(const Label& l, float scale) {
        const Rect b = l.Bounds();
        int px = std::max(1, int(std::lround(l.FontSize() * scale)));
        int wrapPx = l.Wrap && b.width >= 1 ? int(std::floor(b.width * scale)) : 0;
        return MeasureText(l.Text(), l.Font, px, wrapPx);
    }

    // The label's text fits its box at every size, with room to spare.
    void ExpectFits(const Label& l, const std::string& where) {
        const Rect b = l.Bounds();
        const bool button = IsButtonCaption(l);
        const float margin = button ? BUTTON_MARGIN : MARGIN;
        for (auto size : SIZES) {
            const float scale = ScaleOf(size);
            auto e = Measure(l, scale);
            ASSERT_TRUE(e) << "no font for " << l.Name();
            std::ostringstream at;
            at << where << " " << Localization::Language() << " " << size.width << "x"
               << size.height << ": " << l.Name() << " \"" << l.Text() << "\" ";
            EXPECT_LE(e->width, (b.width - 2 * margin) * scale) << at.str() << "is too wide";
            EXPECT_LE(e->height, b.height * scale)
                << at.str() << "is too tall (" << e->lines << " lines)";
            if (button) {
                EXPECT_EQ(e->lines, 1) << at.str() << "wraps in its button";
            }
        }
    }

    // The text is one of the current language's table texts, filled where it is a format; or no
    // words at all; or the player's data.
    void ExpectTranslated(const Label& l, const std::string& where) {
        const std::string& text = l.Text();
        if (!HasLetters(text) || DATA_LABELS.count(l.Name())) return;
        const auto& texts = tables[Localization::Language()];
        bool ok = texts.count(text) > 0;
        for (auto it = texts.begin(); !ok && it != texts.end(); ++it)
            ok = FilledFrom(*it, text) ||
                 // a table text followed by a number, as the version line is
                 (text.size() > it->size() && text.compare(0, it->size(), *it) == 0 &&
                  !HasLetters(text.substr(it->size()))) ||
                 // a captioned figure, "Mass: 3Kt": a table text, then a measurement or another
                 // table text
                 (text.size() > it->size() + 2 && text.compare(0, it->size(), *it) == 0 &&
                  text.compare(it->size(), 2, ": ") == 0 &&
                  (texts.count(text.substr(it->size() + 2)) > 0 ||
                   text.find_first_of("0123456789", it->size()) != std::string::npos));
        EXPECT_TRUE(ok) << where << " " << Localization::Language() << ": " << l.Name() << " \""
                        << text << "\" is not in the localization tables";
    }

    // Every text shown now fits and is translated, and no two texts drawn at one depth touch.
    void CheckScreen(const std::string& where) {
        ++screens;
        std::vector<const Label*> shown;
        for (auto* l : SceneObject::FindComponents<Label>())
            if (Shown(*l)) shown.push_back(l);
        for (auto* l : shown) {
            ExpectFits(*l, where);
            ExpectTranslated(*l, where);
            ++texts;
        }
        for (auto size : SIZES) {
            const float scale = ScaleOf(size);
            std::vector<std::pair<const Label*, Rect>> placed;
            for (auto* l : shown)
                if (auto e = Measure(*l, scale)) placed.push_back({l, Placed(*l, *e, scale)});
            for (std::size_t i = 0; i < placed.size(); ++i)
                for (std::size_t j = i + 1; j < placed.size(); ++j) {
                    const auto& [a, ra] = placed[i];
                    const auto& [b, rb] = placed[j];
                    if (DepthOf(a->Owner()) != DepthOf(b->Owner())) continue;
                    bool apart = ra.x + ra.width + GAP <= rb.x || rb.x + rb.width + GAP <= ra.x ||
                                 ra.y + ra.height + GAP <= rb.y || rb.y + rb.height + GAP <= ra.y;
                    EXPECT_TRUE(apart) << where << " " << Localization::Language() << " "
                                       << size.width << "x" << size.height << ": \"" << a->Text()
                                       << "\" and \"" << b->Text() << "\" touch";
                }
        }
    }

    // A label that shows one text after another: each one in turn.
    void CheckEach(const Ref<Label>& label, const std::vector<std::string>& keys,
                   const std::string& where) {
        ASSERT_TRUE(label) << where;
        const bool active = label->Owner().ActiveSelf();
        label->Owner().SetActive(true);
        for (const auto& key : keys) {
            EXPECT_TRUE(Localization::Has(key)) << key;
            label->SetKey(key);
            CheckScreen(where + " (" + key + ")");
        }
        label->Owner().SetActive(active);
    }

    void Open(SuperMenu* menu, const std::string& name) {
        ASSERT_TRUE(menu) << "no " << name << " in " << Scenes::ActiveName();
        MenuControl::Instance()->OpenMenu(menu);
        Step(15);
    }
    void Close(SuperMenu* menu) {
        MenuControl::Instance()->CloseMenu(menu);
        Step(15);
    }

    void LoginScreen() {
        IOController::JustLoggedIn = false;
        Scenes::Load("LoginScreen");
        Step(150);
        CheckScreen("login");
        std::vector<std::string> messages;
        for (const char* k :
             {"Meridane Server Error", "No Connection", "Incorrect username or password",
              "Password reset email", "Could not find email address", "There is no Internet",
              "Email already exists", "Player already exists", "Too many reset mails"})
            messages.push_back(std::string("DatabaseController/") + k);
        auto warnings = messages;
        for (const char* k : {"LoginMenu/WarningSessionToken", "LoginMenu/WarningConnecting",
                              "LoginMenu/WarningTooManyAttempts", "LoginMenu/WarningVersion"})
            warnings.push_back(k);
        CheckEach(Login().Warning, warnings, "login warning");

        Open(MenuControl::NewPlayerMenuController.Get(), "NewPlayerMenu");
        auto registration = messages;
        for (const char* k :
             {"NewPlayerMenu/UserRegistrationLabel", "NewPlayerMenu/Validating new player",
              "NewPlayerMenu/Email is not valid", "NewPlayerMenu/Name is not valid",
              "NewPlayerMenu/Password is too short"})
            registration.push_back(k);
        CheckEach(NewPlayer().PlayerRegistrationLabel, registration, "new player");
        Close(MenuControl::NewPlayerMenuController.Get());

        Open(MenuControl::PasswordResetMenuController.Get(), "PasswordResetMenu");
        auto reset = messages;
        reset.push_back("PasswordResetMenu/Email/EmailLabel");
        reset.push_back("PasswordResetMenu/Not a valid email address");
        CheckEach(Reset().PasswordResetLabel, reset, "password reset");
        Close(MenuControl::PasswordResetMenuController.Get());

        Open(MenuControl::AudioSettingsMenuController.Get(), "AudioSettingsMenu");
        CheckScreen("audio settings");
        Close(MenuControl::AudioSettingsMenuController.Get());

        for (bool quit : {true, false}) {
            if (quit)
                MenuControl::YesNoMenuController->InitQuitMenu();
            else
                MenuControl::YesNoMenuController->InitAccountChangeMenu();
            Open(MenuControl::YesNoMenuController.Get(), "YesNoMenu");
            CheckScreen("yes/no");
            Close(MenuControl::YesNoMenuController.Get());
        }

        AlertMenuController::ForceClickAlert();
        Open(MenuControl::AlertMenuController.Get(), "AlertMenu");
        CheckScreen("forced update");
        for (const auto& key : messages) {
            AlertMenuController::ShowAlert(Localization::Get(key));
            Step(15);
            CheckScreen("alert (" + key + ")");
        }
        Close(MenuControl::AlertMenuController.Get());

        // The flags' names, hovered.
        for (const char* flag : {"EnglishButton", "SpanishButton"}) {
            auto* o = SceneObject::Find(flag);
            ASSERT_TRUE(o);
            MoveTo(CenterOfObject(*o));
            Step(5);
            CheckScreen(std::string("hovering ") + flag);
        }
        MoveTo({640, 700});
    }

    void PasswordSelect() {
        Scenes::Load("PasswordSelect");
        Step(150);
        CheckScreen("password select");
        CheckEach(MenuControl::PasswordSelectMenuController->StatusLabel,
                  {"PasswordSelectMenu/TooShort", "PasswordSelectMenu/NotSame",
                   "PasswordSelectMenu/Saving", "PasswordSelectMenu/Refused",
                   "DatabaseController/No Connection"},
                  "password select status");
    }

    void Arena() {
        // Logged in with a long name, which the arena's line shows.
        StartAtLogin();
        ASSERT_TRUE(Online());
        Step(150);
        LogIn(PLAYER, "pass-" + std::string(PLAYER));
        ASSERT_TRUE(ArriveIn("Arena"));
        Step(150);
        CheckScreen("arena");
        auto& h = MenuControl::HighScoreMenuController;
        Open(h.Get(), "high scores");
        for (int page = 0; page <= 3; ++page) {
            h->ShowHighScores(page);
            Step(2);
            CheckScreen("high scores page " + std::to_string(page));
        }
        // The widest a list shows: names of 16 characters (the lists keep no more), beside the
        // widest scores of each kind of list.
        for (const char* score : {"999.9K", "123456", "1234.56 sec"}) {
            std::string names, scores;
            for (const char* name : {"WWWWWWWWWWWWWWWW", "mmmmmmmmmmmmmmmm", "ÑÁÉÍÓÚÑÁÉÍÓÚÑÁÉÍ"}) {
                names += std::string(names.empty() ? "" : "\n") + name;
                scores += std::string(scores.empty() ? "" : "\n") + score;
            }
            for (auto* l : {&h->HighScore1Names, &h->HighScore2Names}) (*l)->SetText(names);
            for (auto* l : {&h->HighScore1Scores, &h->HighScore2Scores}) (*l)->SetText(scores);
            CheckScreen(std::string("high scores with the widest names and ") + score);
        }
        Close(h.Get());
        auto& hangar = HangarMenuController::_Instance;
        Open(hangar.Get(), "HangarMenu");
        CheckScreen("hangar");
        // Every kind's name, page by page through the catalogue, and each kind added, so that
        // the details panel shows its figures.
        for (int page = 0; page * HangarMenuController::ICONS_PER_PAGE <
                           int(EnumInfo<Enumerations::SpaceObjectType>::Count);
             ++page) {
            if (page > 0) hangar->ChangeCataloguePage(1);
            Step(2);
            CheckScreen("hangar catalogue page " + std::to_string(page));
            for (auto* icon : hangar->CatalogueGrid->Owner().GetComponentsInChildren<SuperIcon>()) {
                if (!icon->InternalSpaceObject) continue;
                const std::string kind = icon->Owner().Name();
                hangar->AddFromCatalogue(icon->GetComponent<UIEventTrigger>());
                Step(2);
                CheckScreen("hangar details of page " + std::to_string(page) + " " + kind);
            }
        }
        Close(HangarMenuController::_Instance.Get());
        Open(MenuControl::AudioSettingsMenuController.Get(), "AudioSettingsMenu");
        CheckScreen("arena audio settings");
        Close(MenuControl::AudioSettingsMenuController.Get());
        MenuControl::YesNoMenuController->InitAccountChangeMenu();
        Open(MenuControl::YesNoMenuController.Get(), "YesNoMenu");
        CheckScreen("change account");
        Close(MenuControl::YesNoMenuController.Get());
    }

    // The mini-game played through: one wrong answer, the rest right, to the result card.
    void MiniGame() {
        Scenes::Load(Enumerations::Scenes::RNDTIMEDTEST);
        Step(30);
        CheckScreen("instructions");
        auto* machine = SceneObject::Find("Game")->GetComponent<fsm::StateMachine>();
        SceneObject::Find("InstructionMenu")
            ->GetComponent<InstructionMenuController>()
            ->SkipInstructions();
        ASSERT_TRUE(RunUntil([&] { return machine->CurrentState() == "Ask"; }, 2));
        Step(30);
        CheckScreen("first question");
        for (int q = 1; q <= 10; ++q) {
            long right = std::stol(fsm::ToText(machine->GetVariable("answer").value()));
            if (q == 1) {
                Input::TypeText(std::to_string(right + 1));
                Step();
                Input::TapKey(Key::Return);
                Step(2);
                CheckScreen("a wrong answer");
            }
            Input::TypeText(std::to_string(right));
            Step();
            Input::TapKey(Key::Return);
            Step(2);
            if (q == 1) CheckScreen("a right answer");
        }
        ASSERT_EQ(machine->CurrentState(), "Finish");
        Step(2);
        CheckScreen("result");
    }

    void ExpectDialogsOwnTheScreen(const std::vector<SuperMenu*>& dialogs, UIEventTrigger* below,
                                   const std::function<bool()>& belowClicked);

    std::map<std::string, std::set<std::string>> tables;
    int screens = 0, texts = 0;
};

TEST_F(TextFitTest, EveryTextOfEveryScreenFitsAndIsTranslatedInBothLanguages) {
    for (const char* language : {"English", "Spanish"}) {
        FreshRun();  // each language from a fresh start of the game
        Preferences::SetString("Language", language);
        Localization::SetLanguage(language);
        LoginScreen();
        ASSERT_EQ(Localization::Language(), language) << "the login screen kept the language";
        PasswordSelect();
        Arena();
        MiniGame();
    }
    // The walk reached every screen: a broken one would check nothing and pass.
    EXPECT_GT(screens, 100);
    EXPECT_GT(texts, 1000);
}

// A dialog owns the screen: what lies below is dimmed, takes no hover or click, and none of its
// texts, inputs or buttons shows half under the dialog's card.
void TextFitTest::ExpectDialogsOwnTheScreen(const std::vector<SuperMenu*>& dialogs,
                                            UIEventTrigger* below,
                                            const std::function<bool()>& belowClicked) {
    auto* look = below->GetComponent<Sprite>();
    const Vector2 at = CenterOfObject(below->Owner());
    for (auto* dialog : dialogs) {
        ASSERT_TRUE(dialog);
        Open(dialog, dialog->Name());
        const std::string name = Scenes::ActiveName() + " " + dialog->Owner().Name();
        // The cover: the whole screen, dark, drawn above the screen.
        auto* dim = dialog->Owner().FindChild("Dim");
        ASSERT_TRUE(dim) << name;
        auto* cover = dim->GetComponent<Sprite>();
        EXPECT_EQ(cover->Bounds(), (Rect{0, 0, 1280, 720})) << name;
        EXPECT_GE(cover->GetColor().a, 0.5f) << name;
        EXPECT_GT(DepthOf(dialog->Owner()), DepthOf(below->Owner())) << name;

        // Pointing at a button of the screen through the cover does nothing.
        MoveTo(at);
        Step(2);
        EXPECT_EQ(look->SpriteName(), "Button") << name << ": the button below took the hover";
        Click(at);
        Step(15);
        EXPECT_FALSE(belowClicked()) << name << ": the button below took the click";
        EXPECT_TRUE(dialog->IsMenuOpen) << name;

        // The card either covers a part of the screen below whole or leaves it whole.
        Rect card{};
        for (auto* sprite : dialog->Owner().GetComponentsInChildren<Sprite>(true))
            if (sprite->SpriteName() == "MenuPanel" || sprite->SpriteName() == "Panel")
                card = sprite->Bounds();
        ASSERT_GT(card.width, 0) << name;
        for (auto* e : SceneObject::FindComponents<Element>()) {
            if (DepthOf(e->Owner()) != 0 || !e->Owner().ActiveInHierarchy()) continue;
            const bool seen = dynamic_cast<Label*>(e) ? !static_cast<Label*>(e)->Text().empty()
                              : dynamic_cast<TextInput*>(e)
                                  ? true
                                  : dynamic_cast<Sprite*>(e) && e->GetComponent<BoxCollider>() &&
                                        e->Bounds().width < 1280;
            if (!seen) continue;
            const Rect r = e->Bounds();
            const bool inside = r.x >= card.x && r.y >= card.y &&
                                r.x + r.width <= card.x + card.width &&
                                r.y + r.height <= card.y + card.height;
            const bool outside = r.x >= card.x + card.width || r.x + r.width <= card.x ||
                                 r.y >= card.y + card.height || r.y + r.height <= card.y;
            EXPECT_TRUE(inside || outside) << name << " cuts " << e->Owner().Name();
        }
        Close(dialog);
        EXPECT_FALSE(dialog->IsMenuOpen);
    }
    // Closed, the dialogs leave the screen to the pointer again.
    MoveTo({640, 700});
    MoveTo(at);
    Step(2);
    EXPECT_EQ(look->SpriteName(), "ButtonHover");
}

TEST_F(TextFitTest, ADialogDimsTheScreenBelowAndTakesItsPointer) {
    IOController::JustLoggedIn = false;
    Scenes::Load("LoginScreen");
    Step(150);
    ExpectDialogsOwnTheScreen(
        {MenuControl::NewPlayerMenuController.Get(), MenuControl::PasswordResetMenuController.Get(),
         MenuControl::YesNoMenuController.Get(), MenuControl::AlertMenuController.Get()},
        Login().AudioSettingsButton.Get(),
        [] { return MenuControl::AudioSettingsMenuController->IsMenuOpen; });

    // A long name on the arena's line of who is logged in: no dialog's card cuts it either.
    RegisterElsewhere("Maximiliana-Augustina", "pass-maximiliana", "augustina@example.org");
    StartAtLogin();
    ASSERT_TRUE(Online());
    Step(150);
    LogIn("Maximiliana-Augustina", "pass-maximiliana");
    ASSERT_TRUE(ArriveIn("Arena"));
    Step(150);
    ASSERT_NE(SceneObject::Find("LoggedIn")->GetComponent<Label>()->Text(), "");
    auto* scores = SceneObject::Find("HighScoresButton")->GetComponent<UIEventTrigger>();
    ExpectDialogsOwnTheScreen(
        {MenuControl::AudioSettingsMenuController.Get(), HangarMenuController::_Instance.Get(),
         MenuControl::YesNoMenuController.Get(), MenuControl::AlertMenuController.Get()},
        scores, [] { return MenuControl::HighScoreMenuController->IsMenuOpen; });
}

}  // namespace
