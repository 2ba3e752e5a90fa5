#pragma once
// The account scene talking to the real reference service, started in this process on a free
// loopback port in the test's temporary folder; the client trusts the authority it made.
#include "AccountFixture.h"
#include "LiveService.h"

namespace account_test {

class LiveServiceTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        live = std::make_unique<testing_support::LiveService>(DataDir() / "service");
    }

    void TearDown() override {
        AccountTest::TearDown();
        live.reset();
    }

    // The function and status of every request the service has answered, as "Function status".
    std::vector<std::string> Answered() { return live->Answered(); }
    void ForgetAnswered() { live->ForgetAnswered(); }
    int LoginElsewhere(const std::string& name, const std::string& password) {
        return live->LoginElsewhere(name, password);
    }
    std::string TemporaryPasswordFromOutbox() { return live->TemporaryPasswordFromOutbox(); }

    // Registers through the client in the login scene and waits for the service's record.
    void RegisterThroughTheClient(const std::string& email, const std::string& name,
                                  const std::string& password) {
        web->InsertPlayer(email, name, password, label);
        ASSERT_TRUE(RunUntilReal(
            [&] {
                return IOController::PlayerModel && IOController::PlayerModel->PlayerName == name;
            },
            20));
    }

    std::unique_ptr<testing_support::LiveService> live;
};

}  // namespace account_test
