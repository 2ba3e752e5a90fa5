/*
 * Calls component methods by name, with zero or one argument carried in a std::any. Each component
 * type keeps a static table of its operations that starts from a copy of its base's table, and a
 * virtual getter picks the table of the object's real type. Calls return a result that tests as
 * true or carries an error text, so a wrong name, a wrong argument or a throwing method comes back
 * as a message.
 */
#include <gtest/gtest.h>

#include "Harness.h"

using namespace engine;
using testing_support::EngineTest;

namespace {

struct Menu : Component {
    int opened = 0;
    std::string last;
    float value = 0;
    void Open() { opened++; }
    void Show(const std::string& s) { last = s; }
    void SetValue(float v) { value = v; }
    void Fail() { throw std::runtime_error("no"); }
    // Built once, on first use, from a copy of the base's table, so the names added here do not
    // show up in Component's own.
    static const Operations& OperationTable() {
        static const Operations ops = Operations(Component::OperationTable())
                                          .Add("Open", &Menu::Open)
                                          .Add("Show", &Menu::Show)
                                          .Add("SetValue", &Menu::SetValue)
                                          .Add("Fail", &Menu::Fail);
        return ops;
    }
    const Operations& GetOperations() const override { return OperationTable(); }
};

struct SubMenu : Menu {
    int extra = 0;
    void Extra() { extra++; }
    // Starting from Menu's table is what makes "Open" and "Show" callable on a SubMenu; starting
    // from Component's would lose them.
    static const Operations& OperationTable() {
        static const Operations ops =
            Operations(Menu::OperationTable()).Add("Extra", &SubMenu::Extra);
        return ops;
    }
    // Without this override a SubMenu would answer with Menu's table, and "Extra" would be
    // unknown.
    const Operations& GetOperations() const override { return OperationTable(); }
};

using OperationsTest = EngineTest;

TEST_F(OperationsTest, CallsByNameWithZeroOrOneArgument) {
    auto* m = SceneObject::Create("M")->AddComponent<SubMenu>();
    EXPECT_TRUE(CallOperation(*m, "Open"));
    EXPECT_TRUE(CallOperation(*m, "Show", std::any(std::string("hi"))));
    // The std::any holds a const char* here, not a std::string, so the call has to convert it.
    EXPECT_TRUE(CallOperation(*m, "Show", std::any("lit")));
    // A double is narrowed to the float parameter; 2.5 is exact in both.
    EXPECT_TRUE(CallOperation(*m, "SetValue", std::any(2.5)));
    EXPECT_TRUE(CallOperation(*m, "Extra"));
    EXPECT_EQ(m->opened, 1);
    EXPECT_EQ(m->last, "lit");
    EXPECT_FLOAT_EQ(m->value, 2.5f);
    EXPECT_EQ(m->extra, 1);
}

TEST_F(OperationsTest, BadCallsReportErrorsInsteadOfCrashing) {
    auto* m = SceneObject::Create("M")->AddComponent<Menu>();
    struct Case {
        const char* name;
        // Empty means that the call passes no argument at all, which differs from passing an empty
        // std::any.
        std::optional<std::any> arg;
        const char* expect;
    };
    std::vector<Case> cases = {
        {"Nope", std::nullopt, "no operation named 'Nope'"},
        {"Open", std::any(1), "takes 0 argument(s), 1 given"},
        {"Show", std::nullopt, "takes 1 argument(s), 0 given"},
        {"Show", std::any(3), "expects an argument of type"},
        {"Fail", std::nullopt, "failed: no"},
    };
    for (auto& c : cases) {
        auto r = c.arg ? CallOperation(*m, c.name, *c.arg) : CallOperation(*m, c.name);
        EXPECT_FALSE(r.ok) << c.name;
        // Searches for a fragment, so the rest of the message may change freely.
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
    }
    // Checks a name and an argument count without running the operation.
    EXPECT_FALSE(CheckOperation(*m, "Open", 1));
    EXPECT_TRUE(CheckOperation(*m, "Show", 1));
}

}  // namespace
