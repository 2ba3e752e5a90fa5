// The hangar in the game's arena scene, on the real local store: a player folder written by an
// earlier run read back whole, the filters over it, the details panel, and adding and removing
// through the store.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "content/GameScenes.h"
#include "content/InterfaceArt.h"
#include "engine/core/Core.h"
#include "engine/render/Images.h"
#include "engine/widgets/Grid.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Sprite.h"
#include "screens/HangarKindPictures.h"
#include "screens/HangarMenuController.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "ui/MenuControl.h"
#include "ui/SuperIcon.h"
#include "ui/UiFixture.h"
#include "webservice/models/PlayerModel.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Runs the hangar screen of the Arena scene over player folders on disk and compares what the
// store reads back with what the widgets show. A test names the player with PlayAs, may put a
// saved folder in place with CopyFixture, and then calls OpenHangar, which loads the scene and
// clicks its way in. From there it works through the filter buttons and grid slots, and reads the
// result from the labels or again from the store. The player, path and object list are statics of
// IOController, so they are cleared on both sides of every test.
const char* const FIXTURE = VANTOR_TESTS_DIR "/screens/fixtures/hangar-player";

class HangarMenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Reset();
        Localization::SetLanguage("English");
        content::RegisterGameScenes();
    }
    void TearDown() override {
        UiTest::TearDown();
        Reset();
        Localization::Reset();
    }
    static void Reset() {
        IOController::PlayerModel.reset();
        IOController::_Path.clear();
        IOController::SpaceObjectList.reset();
    }
    void PlayAs(const std::string& name) {
        auto player = std::make_shared<Vantor::PlayerModel>();
        player->PlayerName = name;
        IOController::PlayerModel = player;
    }
    // The folder of the earlier run, copied where the player's folder is.
    void CopyFixture(const std::string& name) {
        fs::path to = IOController::PlayerFolder(name);
        fs::create_directories(to);
        for (auto& e : fs::directory_iterator(FIXTURE))
            if (e.path().filename() != ".gitattributes")
                fs::copy_file(e.path(), to / e.path().filename());
    }
    HangarMenuController& OpenHangar() {
        Scenes::Load("Arena");
        Step(10);
        auto* button = SceneObject::Find("HangarButton");
        EXPECT_TRUE(button);
        Click(button->GetComponent<UIEventTrigger>());
        Step(30);
        EXPECT_TRUE(HangarMenuController::HangarMenu &&
                    HangarMenuController::HangarMenu->IsMenuOpen);
        return *HangarMenuController::_Instance;
    }
    static UIEventTrigger* Slot(const Ref<Grid>& grid, int i) {
        return grid->Owner().FindChild("Slot" + std::to_string(i))->GetComponent<UIEventTrigger>();
    }
    // The names on the grid's shown icons, in their order.
    static std::vector<std::string> Shown(const Ref<Grid>& grid) {
        std::vector<std::string> names;
        for (auto* icon : grid->Owner().GetComponentsInChildren<SuperIcon>())
            if (icon->InternalSpaceObject) {
                names.push_back(icon->InternalSpaceObject->Name);
                // The caption the player reads is the kind's display name, under its picture.
                auto kind = icon->InternalSpaceObject->SpaceObjectType;
                EXPECT_EQ(icon->Owner().GetComponentInChildren<Label>()->Text(),
                          Localization::Get(hangar::DisplayKey(kind)));
                EXPECT_EQ(icon->Owner().FindChild("Picture")->GetComponent<Sprite>()->SpriteName(),
                          hangar::PictureOf(kind));
            }
        return names;
    }
    void Filter(HangarMenuController& h, int index) {
        Click(h.FilterButtons[index].Get());
        Step(2);
    }
};

TEST_F(HangarMenuTest, APlayerFolderOfAnEarlierRunIsReadBackWhole) {
    PlayAs("Hal");
    CopyFixture("Hal");
    IOController::OpenCurrentPlayerFolder();
    auto objects = IOController::LoadSpaceObjectsLocal();
    ASSERT_EQ(objects.size(), 3u);
    const struct {
        const char* id;
        Enumerations::SpaceObjectType kind;
        Enumerations::InventoryType group;
    } expected[] = {
        {"c3c91673-51b7-48c8-b446-3ec602ddc59f", Enumerations::SpaceObjectType::BA330,
         Enumerations::InventoryType::Facility},
        {"66c4ecf5-221a-42f1-90c5-b7817f24f31d", Enumerations::SpaceObjectType::ACMERocket,
         Enumerations::InventoryType::RocketShip},
        {"d9b6733d-9653-434d-a07e-f7b17c3fc59b", Enumerations::SpaceObjectType::AirLander,
         Enumerations::InventoryType::Robot},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(objects[i].ObjectId, expected[i].id);
        EXPECT_EQ(objects[i].SpaceObjectType, expected[i].kind);
        EXPECT_EQ(objects[i].InventoryType, expected[i].group);
        // Everything else is the kind's template as it was when the object was made.
        SpaceObject fresh(expected[i].kind);
        EXPECT_EQ(objects[i].Name, fresh.Name);
        EXPECT_EQ(objects[i].Cost, fresh.Cost);
        EXPECT_EQ(objects[i].Mass, fresh.Mass);
        EXPECT_EQ(objects[i].Coordinates, fresh.Coordinates);
        EXPECT_EQ(objects[i].QuickAction1, fresh.QuickAction1);
        EXPECT_EQ(objects[i].LastAction, Enumerations::Action::Build);
    }

    // The hangar shows the same three, filtered by group, and the details of the chosen one.
    auto& h = OpenHangar();
    EXPECT_EQ(h.HangarCount->Text(), "Your hangar: 3");
    EXPECT_EQ(Shown(h.HangarGrid), (std::vector<std::string>{"BA330", "ACMERocket", "AirLander"}));
    const std::vector<std::vector<std::string>> byFilter = {
        {"BA330", "ACMERocket", "AirLander"}, {"BA330"}, {"ACMERocket"}, {"AirLander"}, {}};
    for (int f = 0; f < 5; ++f) {
        Filter(h, f);
        std::vector<std::string> active;
        for (auto& child : h.HangarGrid->Owner().Children())
            if (child->ActiveSelf())
                active.push_back(child->GetComponent<SuperIcon>()->InternalSpaceObject->Name);
        EXPECT_EQ(active, byFilter[f]) << h.FilterButtons[f]->Owner().Name();
        // The catalogue under the same filter offers only kinds of that group.
        for (auto* icon : h.CatalogueGrid->Owner().GetComponentsInChildren<SuperIcon>())
            if (f > 0)
                EXPECT_EQ(Enumerations::ToString(icon->InternalSpaceObject->InventoryType),
                          h.FilterButtons[f]->Owner().Name());
    }
    Filter(h, 2);
    Click(Slot(h.HangarGrid, 0));
    EXPECT_EQ(h.SelectedId(), "66c4ecf5-221a-42f1-90c5-b7817f24f31d");
    EXPECT_EQ(h.DetailsName->Text(), "ACME Rocket");
    EXPECT_EQ(h.DetailsType->Text(), "Type: Rocket ship");
    EXPECT_EQ(h.DetailsCost->Text(), "Cost: 500");
    EXPECT_EQ(h.DetailsMass->Text(), "Mass: 2t");
    EXPECT_EQ(h.DetailsSize->Text(), "Size: 1m x 1m x 10m");
    EXPECT_EQ(h.DetailsCoordinates->Text(), "Place: 32.9903°N, 106.975°W");
    EXPECT_EQ(h.DetailsQuickAction1->Text(), "Launch");
    EXPECT_EQ(h.DetailsQuickAction2->Text(), "Assemble");
    EXPECT_EQ(h.DetailsInfo->Text(),
              "ACME Rocket (Rocket ship) at latitude 32.9903°, longitude -106.975°");
    EXPECT_EQ(h.DetailsPicture->SpriteName(), hangar::PictureOf(objects[1].SpaceObjectType));
    // The filter in force keeps a frame of its own; the others show the plain one.
    for (int f = 0; f < 5; ++f) {
        auto* sprite = h.FilterButtons[f]->GetComponent<Sprite>();
        EXPECT_TRUE(sprite->Enabled());
        EXPECT_EQ(sprite->SpriteName(), f == 2 ? "ButtonChosen" : "Button") << f;
    }

    // In Spanish the same details read in Spanish, the kind's own name included.
    Localization::SetLanguage("Spanish");
    Click(Slot(h.HangarGrid, 0));
    EXPECT_EQ(h.DetailsName->Text(), "Cohete ACME");
    EXPECT_EQ(h.DetailsType->Text(), "Tipo: Cohete");
    EXPECT_EQ(h.DetailsQuickAction1->Text(), "Lanzar");
    EXPECT_EQ(Slot(h.HangarGrid, 0)->Owner().GetComponentInChildren<Label>()->Text(),
              "Cohete ACME");
}

// Every kind has a display name in both languages and a picture; no two families share one.
TEST_F(HangarMenuTest, EveryKindHasANameAndAPicture) {
    content::RegisterInterfaceArt();
    std::map<std::string, hangar::KindFamily> familyOf;
    for (std::size_t i = 0; i < EnumInfo<Enumerations::SpaceObjectType>::Count; ++i) {
        auto kind = Enumerations::SpaceObjectType(i);
        for (const char* language : {"English", "Spanish"}) {
            Localization::SetLanguage(language);
            EXPECT_TRUE(Localization::Has(hangar::DisplayKey(kind)))
                << language << ": " << hangar::DisplayKey(kind);
        }
        auto image = Images::Find(hangar::PictureOf(kind));
        ASSERT_TRUE(image) << i;
        std::size_t covered = 0;
        for (int y = 0; y < image->image.height; ++y)
            for (int x = 0; x < image->image.width; ++x)
                covered += image->image.Row(y)[x * 4 + 3] > 128;
        // Something is drawn, and it is a silhouette rather than a filled box.
        std::size_t all = std::size_t(image->image.width) * image->image.height;
        EXPECT_GT(covered, all / 12) << hangar::DisplayKey(kind);
        EXPECT_LT(covered, all * 3 / 4) << hangar::DisplayKey(kind);
        std::string pixels(reinterpret_cast<const char*>(image->image.Row(0)),
                           std::size_t(image->image.height) * image->image.width * 4);
        auto [at, added] = familyOf.emplace(pixels, hangar::FamilyOf(kind));
        EXPECT_TRUE(added || at->second == hangar::FamilyOf(kind)) << hangar::DisplayKey(kind);
    }
}

// After each click the list is loaded again through IOController, so a change that reached only
// the menu would fail.
TEST_F(HangarMenuTest, AddingAndRemovingAreInTheStoreAtOnce) {
    PlayAs("Nova");
    auto& h = OpenHangar();
    EXPECT_EQ(h.HangarCount->Text(), "Your hangar: 0");
    EXPECT_EQ(h.DetailsName->Text(), Localization::Get("HangarMenu/NoneSelected"));
    Filter(h, 4);  // Thing
    Click(Slot(h.CatalogueGrid, 0));
    Click(Slot(h.CatalogueGrid, 1));
    ASSERT_EQ(IOController::LoadSpaceObjectsLocal().size(), 2u);
    // Adding an object also selects it, so after two additions the selected id is that of the
    // second, which the store lists at index 1.
    std::string second = h.SelectedId();
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal()[1].ObjectId, second);
    EXPECT_EQ(h.HangarCount->Text(), "Your hangar: 2");

    // The newest is shown in the details panel; removing it leaves the first one on disk only.
    Click(h.RemoveButton.Get());
    auto left = IOController::LoadSpaceObjectsLocal();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].ObjectId, second);
    // An object is stored under its id directly below _Path. The two are joined as plain strings,
    // so _Path has to end with a separator.
    EXPECT_FALSE(fs::exists(IOController::_Path + second));
    EXPECT_EQ(h.HangarCount->Text(), "Your hangar: 1");
    // Removing the selected object leaves nothing selected, and the remove button is hidden while
    // that is so.
    EXPECT_TRUE(h.SelectedId().empty());
    EXPECT_FALSE(h.RemoveButton->Owner().ActiveSelf());

    // Another player's hangar in the same run is their own.
    PlayAs("Orion");
    auto& other = OpenHangar();
    EXPECT_EQ(other.HangarCount->Text(), "Your hangar: 0");
}

// Gathers the names from the catalogue's pages and compares their number with the number of kinds
// that can be constructed. This needs every kind's template to have its own name, since two equal
// names would count once in the set.
TEST_F(HangarMenuTest, TheCataloguePagesThroughEveryKindWithATemplate) {
    PlayAs("Vega");
    auto& h = OpenHangar();
    std::set<std::string> seen;
    // The page is read before Next is clicked, so the first one counts too. Twenty is an upper
    // bound on the pages; names met again add nothing to the set, but a catalogue that outgrows
    // twenty pages needs a higher bound.
    for (int page = 0; page < 20; ++page) {
        for (auto& n : Shown(h.CatalogueGrid)) seen.insert(n);
        Click(h.CatalogueNext.Get());
    }
    std::size_t withTemplate = 0;
    for (std::size_t i = 0; i < EnumInfo<Enumerations::SpaceObjectType>::Count; ++i) {
        // The constructor throws for a kind that has no template, so reaching the increment means
        // that the kind has one.
        try {
            SpaceObject o{Enumerations::SpaceObjectType(i)};
            ++withTemplate;
        } catch (const SpaceObjectTemplateError&) {
        }
    }
    EXPECT_EQ(seen.size(), withTemplate);
    // Keeps the comparison above from passing with two equally small or empty counts.
    EXPECT_GT(withTemplate, 100u);
}

// The hangar lists the folder by the index and the kinds file, reading an object's file only
// for an icon it shows: a folder of an earlier run gets its kinds file at the first listing, and
// later listings need no object's file.
TEST_F(HangarMenuTest, ListingTheFolderNeedsNoObjectFileOnceItsKindsAreKept) {
    PlayAs("Hal");
    CopyFixture("Hal");
    IOController::OpenCurrentPlayerFolder();
    const std::string kinds = IOController::_Path + "SpaceObjectKinds.dat";
    ASSERT_FALSE(fs::exists(kinds));
    auto first = Vantor::LocalPlayController::ListLocal();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].kind, Enumerations::SpaceObjectType::ACMERocket);
    EXPECT_EQ(first[1].group, Enumerations::InventoryType::RocketShip);
    EXPECT_TRUE(fs::exists(kinds));

    // With an object's file gone the listing still names it: it read the kinds file only.
    fs::rename(IOController::_Path + first[0].id, IOController::_Path + "aside");
    auto again = Vantor::LocalPlayController::ListLocal();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].kind, Enumerations::SpaceObjectType::BA330);
    fs::rename(IOController::_Path + "aside", IOController::_Path + first[0].id);

    // A removal takes the object out of both lists; a damaged kinds file is made again.
    Vantor::LocalPlayController::RemoveLocal(first[2].id);
    EXPECT_EQ(Vantor::LocalPlayController::ListLocal().size(), 2u);
    { std::ofstream(kinds) << "garbage;" << first[0].id << ":NoSuchKind;"; }
    auto mended = Vantor::LocalPlayController::ListLocal();
    ASSERT_EQ(mended.size(), 2u);
    EXPECT_EQ(mended[0].kind, Enumerations::SpaceObjectType::BA330);
    EXPECT_EQ(mended[1].kind, Enumerations::SpaceObjectType::ACMERocket);

    // The hangar lists when it is first opened and shows the same.
    auto& h = OpenHangar();
    EXPECT_EQ(h.HangarCount->Text(), "Your hangar: 2");
}

}  // namespace
