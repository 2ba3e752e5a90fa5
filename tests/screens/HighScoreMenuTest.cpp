// The high score menu against the reference service holding real players and scores: the pages,
// their wrap-around, the two requests each page sends and the order each list comes back in.
#include <ctime>
#include <mutex>

#include "DialogFixture.h"
#include "LiveService.h"
#include "engine/core/Guid.h"
#include "screens/HighScoreMenuController.h"
#include "service/WebService.h"
#include "webservice/WebserviceController.h"

using namespace engine;

namespace {

// Fixture that puts the menu's real controller and a WebserviceController in a scene and points
// them at a live service seeded with three players. The tests check both ends: the labels the menu
// fills and the service's log of answered functions, which Page empties after each page so that
// the next one starts from nothing.
class HighScoreTest : public DialogTest {
protected:
    // Not owned: Menu sets it to the component living in the scene.
    HighScoreMenuController* scores = nullptr;
    std::unique_ptr<testing_support::LiveService> live;

    void SetUp() override {
        DialogTest::SetUp();
        IOController::PlayerModel.reset();
        Settings::Set(Settings::Defaults());
        live = std::make_unique<testing_support::LiveService>(DataDir() / "service");
        Seed();
        Build([this](SceneObject* m) { Menu(m); });
        SceneObject::Find("Main Camera")->AddComponent<WebserviceController>();
    }
    // The base teardown runs while the service still exists; the service goes only afterwards.
    void TearDown() override {
        DialogTest::TearDown();
        live.reset();
    }

    // Three players whose columns and scores rank differently in every list.
    void Seed() {
        // Credits 300, 200, 100 give Ann, Bob, Cat, and 3D racer scores 700, 500, 900 give Cat,
        // Ann, Bob. The other six lists come out as Bob, Cat, Ann, so for those pages the titles
        // and the function names tell one list from another.
        auto& store = live->Web().Store();
        std::int64_t now = std::time(nullptr);
        struct P {
            const char* name;
            std::int64_t credits, reputation, rnd, difficulty;
            double debris, timed, racer2d, racer3d;
        };
        for (const P& p :
             {P{"Ann", 300, 10, 5, 1, 50, 40, 7, 700}, P{"Bob", 200, 30, 15, 3, 90, 25, 9, 500},
              P{"Cat", 100, 20, 10, 2, 70, 33, 8, 900}}) {
            service::PlayerRow row;
            row.Id = Guid::NewGuid().ToString();
            row.Name = p.name;
            row.Credits = p.credits;
            row.Reputation = p.reputation;
            row.RnD = p.rnd;
            row.LaunchDifficulty = p.difficulty;
            // The player is created before the scores, which refer to it by row.Id.
            ASSERT_EQ(store.CreatePlayer(row, now), service::CreatePlayerResult::Created);
            // The first pair spells out its type so that the list's element type can be deduced;
            // the bare braces after it convert to that type.
            for (auto [statistic, score] : {std::pair<const char*, double>{"SpaceDebris", p.debris},
                                            {"RnDTimedTest", p.timed},
                                            {"AsteroidRacer2D", p.racer2d},
                                            {"AsteroidRacer3D", p.racer3d}})
                store.InsertHighScore(row.Id, statistic, score, fmt::format("{}", score),
                                      "2026-01-01T00:00:00", now);
        }
    }

    // Stands in for the scene's own layout: every label and button the tests use is made here and
    // assigned to the controller by hand.
    void Menu(SceneObject* m) {
        auto* o = SceneObject::Create("HighscoreMenu", m);
        MenuPanel(o);
        scores = o->AddComponent<HighScoreMenuController>();
        auto label = [o](const char* name) {
            return SceneObject::Create(name, o)->AddComponent<Label>();
        };
        scores->HighScore1Label = label("Title1");
        scores->HighScore1Names = label("Names1");
        scores->HighScore1Scores = label("Scores1");
        scores->HighScore2Label = label("Title2");
        scores->HighScore2Names = label("Names2");
        scores->HighScore2Scores = label("Scores2");
        scores->HighScore1Note = label("Note1");
        scores->HighScore2Note = label("Note2");
        scores->LeftButton = Captioned("Left", {100, 600, 80, 50}, o);
        scores->RightButton = Captioned("Right", {1100, 600, 80, 50}, o);
        scores->CloseButton = Captioned("Close", {1100, 50, 80, 50}, o);
    }

    std::vector<std::string> Answered() { return live->Answered(); }
    void Forget() { live->ForgetAnswered(); }
    // Waits for both lists of a page; returns the functions answered for it.
    std::vector<std::string> Page() {
        // Two answers in the log only show that the service has replied; the empty query list
        // shows that the client has no request outstanding either. After 20 seconds the
        // expectation fails, but whatever was answered is still returned.
        EXPECT_TRUE(RunUntilReal(
            [&] {
                return Answered().size() >= 2 &&
                       WebserviceController::Instance()->GetQueriesRunning().empty();
            },
            20));
        auto out = Answered();
        Forget();
        return out;
    }
    // Copies of the texts, so a snapshot taken earlier can be compared with the labels later.
    struct Shown {
        std::string title1, names1, title2, names2;
    };
    Shown Now() const {
        return {scores->HighScore1Label->Text(), scores->HighScore1Names->Text(),
                scores->HighScore2Label->Text(), scores->HighScore2Names->Text()};
    }
};

using V = std::vector<std::string>;

TEST_F(HighScoreTest, OpeningShowsPageZeroAndTheButtonsWrapAroundFourPages) {
    EXPECT_EQ(MenuControl::HighScoreMenuController, scores);
    Step(3, FRAME);
    EXPECT_TRUE(Answered().empty());  // nothing before the menu opens

    control->OpenMenu(MenuControl::HighscoreMenu);
    Step(1, FRAME);
    EXPECT_EQ(Page(), (V{"GetPlayerScores 200", "GetPlayerScores 200"}));
    Shown s = Now();
    EXPECT_EQ(s.title1, "Credits");
    EXPECT_EQ(s.names1, "Ann\nBob\nCat");  // by credits, highest first
    EXPECT_EQ(s.title2, "Reputation");
    EXPECT_EQ(s.names2, "Bob\nCat\nAnn");

    // Left from page 0 is page 3.
    Click(scores->LeftButton.Get());
    // The index moves with the click itself, before any reply has come in.
    EXPECT_EQ(scores->_CurrentScores, 3);
    EXPECT_EQ(Page(), (V{"GetPlayerScores 200", "GetPlayerScores 200"}));
    s = Now();
    EXPECT_EQ(s.title1, "R&D");
    EXPECT_EQ(s.names1, "Bob\nCat\nAnn");
    EXPECT_EQ(s.title2, "Launch Difficulty");
    EXPECT_EQ(s.names2, "Bob\nCat\nAnn");

    // Right from page 3 is page 0, then page 1: the timed test alone ranks lowest first. Of its
    // two games only the timed test is in this client: the other list says so.
    Scenes::Register("RnDTimedTest", [] {});
    Click(scores->RightButton.Get());
    EXPECT_EQ(scores->_CurrentScores, 0);
    // Takes page 0's two answers out of the log; left there, they would satisfy the next wait at
    // once and be mistaken for page 1's.
    Page();
    Click(scores->RightButton.Get());
    auto functions = Page();
    // The two requests differ here and may be answered in either order, so they are sorted before
    // comparing. The other pages send the same function twice and need no sorting.
    std::sort(functions.begin(), functions.end());
    EXPECT_EQ(functions, (V{"GetHighestScores 200", "GetLowestScores 200"}));
    s = Now();
    EXPECT_EQ(s.title1, "Space Debris");
    EXPECT_EQ(s.names1, "Bob\nCat\nAnn");
    EXPECT_EQ(s.title2, "Math Timed Test");
    EXPECT_EQ(s.names2, "Bob\nCat\nAnn");  // 25, 33, 40 seconds
    EXPECT_EQ(scores->HighScore1Note->Key(), "HighscoreMenu/NotInThisGame");
    EXPECT_EQ(scores->HighScore2Note->Text(), "");

    Click(scores->RightButton.Get());
    EXPECT_EQ(Page(), (V{"GetHighestScores 200", "GetHighestScores 200"}));
    s = Now();
    EXPECT_EQ(s.title1, "Asteroid Racer 2D");
    EXPECT_EQ(s.names1, "Bob\nCat\nAnn");
    EXPECT_EQ(s.title2, "Asteroid Racer 3D");
    // 900, 700, 500, highest first.
    EXPECT_EQ(s.names2, "Cat\nAnn\nBob");
    EXPECT_EQ(scores->HighScore2Note->Key(), "HighscoreMenu/NotInThisGame");
    // On page 3 no list is of a game: no note.
    Click(scores->RightButton.Get());
    Page();
    EXPECT_EQ(scores->HighScore1Note->Text(), "");
    EXPECT_EQ(scores->HighScore2Note->Key(), "");
}

TEST_F(HighScoreTest, AnUnknownPageChangesNothingAndCloseClosesWithItsSound) {
    control->OpenMenu(MenuControl::HighscoreMenu);
    Step(1, FRAME);
    Page();
    Shown before = Now();
    // 4 and -1 lie just outside pages 0 to 3. Asked for directly, they are ignored, whereas the
    // buttons wrap around.
    scores->ShowHighScores(4);
    scores->ShowHighScores(-1);
    // The condition is never true, so this runs for the full 0.3 seconds, time for an unwanted
    // request to reach the log.
    RunUntilReal([] { return false; }, 0.3);
    EXPECT_TRUE(Answered().empty());
    Shown after = Now();
    EXPECT_EQ(after.title1, before.title1);
    EXPECT_EQ(after.names2, before.names2);

    Click(scores->CloseButton.Get());
    EXPECT_FALSE(scores->IsMenuOpen);
    EXPECT_EQ(Sounds(scores->CloseButton), 1);
    // Reopened, it shows the page it was left on.
    scores->ChangeScores(1);
    // The page changes from 0 to 1 and its lists are requested even while the menu is closed.
    // Emptying the log here means the two answers counted below come from the reopening alone.
    Page();
    control->OpenMenu(MenuControl::HighscoreMenu);
    Step(1, FRAME);
    EXPECT_EQ(Page().size(), 2u);
    EXPECT_EQ(Now().title1, "Space Debris");
}

}  // namespace
