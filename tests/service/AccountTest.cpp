// Accounts over HTTPS: version check, registration, login and sessions, lock-out, reset, updates.
#include "Files.h"
#include "ServiceFixture.h"
#include "webservice/models/Json.h"

using namespace service_tests;
using Webservice::Models::FromJson;

TEST_F(ServiceTest, VersionCheckAcceptsTheListedVersionAndRecordsEveryCheck) {
    // The second argument is the version and the third the platform, as the stored row below
    // shows.
    EXPECT_EQ(Get("InsertIpPlatformVersionCheck", "0.9.42", "Android").status, 200);
    EXPECT_EQ(Get("InsertIpPlatformVersionCheck", "0.9.41").status, 400);
    // An empty version is refused with 400 just as an unlisted one is, and it still leaves a row:
    // three calls, three rows.
    EXPECT_EQ(Get("InsertIpPlatformVersionCheck", "").status, 400);
    auto rows =
        Query("SELECT address, platform, version, accepted FROM version_checks ORDER BY id");
    // A fatal assertion, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 3u);
    // Ordering by id makes the row index follow the order of the calls: rows[0] is the accepted
    // Android check, rows[1] the refused 0.9.41. Values come back as text, so the accepted flag
    // reads "1" or "0".
    EXPECT_EQ(rows[0], (std::vector<std::string>{"127.0.0.1", "Android", "0.9.42", "1"}));
    EXPECT_EQ(rows[1][3], "0");
}

TEST_F(ServiceTest, RegistrationReturnsTheRecordWithASessionAndNoPassword) {
    // A fragment to be added inside the body's object, hence the leading comma. The list is
    // wrapped in "$type" and "$values"; the type is a dummy "x", so registration has to read the
    // list without relying on that text.
    std::string events =
        ",\"PreviousEvents\":{\"$type\":\"x\",\"$values\":[\"PlayerNameSelect\",\"PasswordSelect\"]"
        "}";
    Reply r = Post("InsertDidiredi", PlayerBody("Ann", "secret-1", "ann@example.org", "", events));
    ASSERT_EQ(r.status, 200) << r.body;
    // rfind with position 0 can match only at the start, so this is a starts-with check: "$type"
    // has to be the first member of the answer.
    EXPECT_EQ(r.body.rfind("{\"$type\":\"Vantor.PlayerModel, ", 0), 0u) << r.body;
    auto player = FromJson<Vantor::PlayerModel>(r.body);
    EXPECT_EQ(player.PlayerName, "Ann");
    EXPECT_EQ(player.RegisteredTo, "ann@example.org");
    // Both password members must be blank in the parsed record. The raw body is searched as well
    // further down, which would catch the password under another member that the model doesn't
    // read.
    EXPECT_EQ(player.Password, "");
    EXPECT_EQ(player.TempPassword, "");
    EXPECT_EQ(player.SessionToken.size(), 64u);
    ASSERT_EQ(player.PreviousEvents.size(), 2u);
    EXPECT_EQ(player.PreviousEvents[1], Enumerations::Event::PasswordSelect);
    EXPECT_EQ(r.body.find("secret-1"), std::string::npos);
    // The registration's token is a live session.
    EXPECT_EQ(Post("GetMiniGame", SessionBody("Ann", player.SessionToken)).status, 200);
    // Stored as an argon2id hash, never as given.
    auto rows = Query("SELECT password_hash FROM players");
    ASSERT_EQ(rows.size(), 1u);
    // Only the prefix is compared, since it names the algorithm.
    EXPECT_EQ(rows[0][0].rfind("$argon2id$", 0), 0u);
}

TEST_F(ServiceTest, RegistrationRefusals) {
    // The one existing player that the clashing rows run against.
    Register("Ann", "pw", "ann@example.org");
    // 409 is the answer when the name is at fault (taken, reserved, empty, with a semicolon, or 65
    // characters long), 406 when the password or address is. The bad-name rows use fresh
    // addresses, so their refusal can't come from a duplicate address.
    struct Case {
        std::string name, password, email;
        int status;
    } cases[] = {
        {"ANN", "pw", "other@example.org", 409},  // names compare without case
        {"Bob", "pw", "ANN@Example.org", 406},    // so do addresses
        {"guest", "pw", "g1@example.org", 409},
        {"GuEsT", "pw", "g2@example.org", 409},
        {"a;b", "pw", "g3@example.org", 409},  // would break the score lists
        {"", "pw", "g4@example.org", 409},
        {std::string(65, 'x'), "pw", "g5@example.org", 409},
        {"Carl", "", "carl@example.org", 406},
        {"Carl", "pw", "not an address", 406},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Post("InsertDidiredi", PlayerBody(c.name, c.password, c.email)).status, c.status)
            << c.name;
    // Still only Ann: no refused registration left a player behind.
    EXPECT_EQ(Query("SELECT count(*) FROM players")[0][0], "1");
}

TEST_F(ServiceTest, ConcurrentRegistrationsOfOneNameMakeOnePlayer) {
    std::vector<std::thread> threads;
    // Atomic, because six threads add to them at once.
    std::atomic<int> ok{0}, taken{0};
    // The index is captured by value, since the loop goes on changing it while the threads run. It
    // gives each request its own address, zed0 to zed5, so the name is the only thing that can
    // clash.
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            // A client per thread, so the requests don't share one connection and can overlap in
            // the service.
            auto c = NewClient();
            auto res = c->Post(Path("InsertDidiredi"),
                               PlayerBody("Zed", "pw", "zed" + std::to_string(i) + "@example.org"),
                               "application/json");
            // A request that failed in transport gives an empty result and is counted in neither
            // total, so the 1 and 5 below also prove that all six were answered.
            if (res && res->status == 200) ++ok;
            if (res && res->status == 409) ++taken;
        });
    // The totals are final only after every thread has been joined.
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(taken.load(), 5);
}

TEST_F(ServiceTest, LoginGivesATokenAndANewLoginEndsTheOldSession) {
    Register("Ann", "pw", "ann@example.org");
    // Registered as "Ann" and logged in as "ann": the letter case of the name doesn't matter.
    Reply r = Post("ValidatePlayer", PlayerBody("ann", "pw"));
    ASSERT_EQ(r.status, 200);
    // The body is a bare JSON string: 64 characters of token plus two quotes make 66. Unquote
    // takes the quotes off.
    ASSERT_EQ(r.body.size(), 66u);
    EXPECT_EQ(r.body.front(), '"');
    std::string first = Unquote(r.body);

    Reply player = Post("GetPlayer", SessionBody("Ann", first));
    ASSERT_EQ(player.status, 200);
    auto record = FromJson<Vantor::PlayerModel>(player.body);
    EXPECT_EQ(record.PlayerName, "Ann");
    // GetPlayer hands back the token it was called with; it doesn't start a new session.
    EXPECT_EQ(record.SessionToken, first);
    EXPECT_EQ(record.Password, "");

    // From here on "first" is a stale token, and the reads and writes below must all refuse it
    // with 403.
    std::string second = Login("Ann", "pw");
    EXPECT_NE(first, second);
    for (const char* fn : {"GetPlayer", "GetMiniGame"})
        EXPECT_EQ(Post(fn, SessionBody("Ann", first)).status, 403) << fn;
    EXPECT_EQ(Post("UpdatePlayer", PlayerBody("Ann", "", "", first)).status, 403);
    EXPECT_EQ(
        Post("UpdatePreviousEvent", PlayerBody("Ann", "", "", first, ",\"PreviousEvents\":[]"))
            .status,
        403);
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", second)).status, 200);
    // A token is only good with its own player.
    std::string bobs = Register("Bob", "pw", "bob@example.org");
    // Bob's token is live, so this 403 can come only from the mismatch with the name. An unknown
    // name gets the same 403 rather than a 404.
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", bobs)).status, 403);
    EXPECT_EQ(Post("GetPlayer", SessionBody("Nobody", bobs)).status, 403);
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", "")).status, 403);
    // Only hashes of tokens are kept.
    for (const auto& row : Query("SELECT token_hash FROM sessions")) {
        // The two live tokens, as the clients hold them, must not appear in the table.
        EXPECT_NE(row[0], second);
        EXPECT_NE(row[0], bobs);
    }
}

TEST_F(ServiceTest, WrongNameOrPasswordIs404) {
    Register("Ann", "pw", "ann@example.org");
    // Unlike names, passwords are compared with case. A wrong password and an unknown name both
    // give 404, so the answer doesn't tell which of the two was wrong.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "PW")).status, 404);
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Nobody", "pw")).status, 404);
    // If these quotes reached the SQL as syntax, the condition would hold for every row; as plain
    // values they match no player.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann' OR '1'='1", "x' OR '1'='1")).status, 404);
    // Three failed attempts, two of them under other names, don't lock Ann out.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
}

TEST_F(ServiceTest, TenFailedLoginsLockTheNameForFifteenMinutes) {
    Register("Ann", "pw", "ann@example.org");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "wrong")).status, 404);
    // Locked: even the right password is refused, whatever the letter case of the name.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 404);
    // Failures are counted per name without regard to case, so another spelling gives no fresh set
    // of tries.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("aNN", "pw")).status, 404);
    // Other names are not affected.
    Register("Bob", "pw", "bob@example.org");
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Bob", "pw")).status, 200);
    // Moves the test's clock by 901 seconds, one past the 900 of the lock, so no real waiting is
    // needed.
    now += 15 * 60 + 1;
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
    // A success clears the count.
    for (int i = 0; i < 9; ++i) Post("ValidatePlayer", PlayerBody("Ann", "wrong"));
    // Nine failures stay one short of the limit of ten. Without the reset by this success, the
    // next nine would bring the count to 18 and the last login would be refused.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
    for (int i = 0; i < 9; ++i) Post("ValidatePlayer", PlayerBody("Ann", "wrong"));
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
}

TEST_F(ServiceTest, LoginsSentInParallelGetNoMoreGuessesThanTheLimit) {
    Register("Ann", "pw", "ann@example.org");
    std::vector<std::thread> threads;
    // Counts the 404 answers. A wrong password and a locked name look alike from outside, so this
    // can't show how many passwords were really checked; the table below does.
    std::atomic<int> refused{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            auto c = NewClient();
            // Six threads with five tries give 30 attempts, well above the limit, so many arrive
            // while others are still being checked.
            for (int i = 0; i < 5; ++i) {
                auto res =
                    c->Post(Path("ValidatePlayer"), PlayerBody("Ann", "wrong"), "application/json");
                if (res && res->status == 404) ++refused;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 30);
    // One row per password checked: the limit, however the attempts overlapped.
    EXPECT_EQ(Query("SELECT count(*) FROM rate_events WHERE kind = 'login'")[0][0],
              std::to_string(config.FailedLoginLimit));
    // The right password is refused as well, so the parallel failures did lock the name.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 404);
}

TEST_F(ServiceTest, AResetKeepsNoReadableSecretAtRest) {
    Register("Ann", "old-pw", "ann@example.org");
    ASSERT_EQ(Post("ResetDidirediPassword",
                   "{\"RegisteredTo\":\"ann@example.org\",\"Version\":\"0.9.42\"}")
                  .status,
              200);
    // Queued for a relay that is not there: sealed, never the text.
    auto mail = Query("SELECT to_address, body, sensitive FROM outbox");
    // The mail stays in the outbox because it can't be delivered, which lets the test read it at
    // rest.
    ASSERT_EQ(mail.size(), 1u);
    // The address stays readable; only the body is sealed.
    EXPECT_EQ(mail[0][0], "ann@example.org");
    EXPECT_EQ(mail[0][2], "1");
    EXPECT_EQ(mail[0][1].rfind("sealed:", 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(config.DataDir)) {
        // Matching by prefix takes in the database and any file kept beside it under the same
        // leading name, where copies of its pages could otherwise be missed.
        if (entry.path().filename().string().rfind("vantor.db", 0) != 0) continue;
        std::string bytes = testing_support::ReadBytes(entry.path());
        // The search is for a phrase of the mail's text, as the test is not given the secret
        // itself.
        EXPECT_EQ(bytes.find("temporary password"), std::string::npos) << entry.path();
    }
}

TEST_F(ServiceTest, UpdatePlayerPasswordNeedsTheSession) {
    std::string token = Register("Ann", "pw", "ann@example.org");
    // A wrong token is refused with 403 even though the new password is usable.
    EXPECT_EQ(Post("UpdatePlayerPassword", PlayerBody("Ann", "hijack", "", "0000")).status, 403);
    // With a valid session, the empty password is what fails, hence 406 rather than 403.
    EXPECT_EQ(Post("UpdatePlayerPassword", PlayerBody("Ann", "", "", token)).status, 406);
    // The old password still works, so neither refused call changed it.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "pw")).status, 200);
}

TEST_F(ServiceTest, UpdatePlayerStoresProgressButNeverIdentity) {
    std::string token = Register("Ann", "pw", "ann@example.org");
    // Taken before the update, to have the real PlayerId to compare with.
    auto before = FromJson<Vantor::PlayerModel>(Post("GetPlayer", SessionBody("Ann", token)).body);
    // Mixes a foreign PlayerId with real progress, and covers a negative number, an explicit null,
    // an enum given by name, a plain list and an empty list in its "$values" wrapper.
    std::string progress =
        ",\"PlayerId\":\"11111111-2222-4333-8444-555555555555\",\"Credits\":1500,\"RnD\":7,"
        "\"Reputation\":-3,"
        "\"Experience\":42,\"CurrentEvent\":\"PasswordSelect\",\"DialogLocation\":3,"
        "\"LastActionTime\":\"2026-03-04T05:06:07Z\",\"GameStartTime\":null,\"LaunchDifficulty\":4,"
        "\"PreviousEvents\":[\"PlayerNameSelect\",\"PasswordSelect\"],\"UnlockedObjects\":{\"$"
        "values\":[]}";
    // The body also carries another password and address. The update succeeds and leaves them out,
    // rather than refusing the whole request.
    EXPECT_EQ(Post("UpdatePlayer",
                   PlayerBody("Ann", "changed-pw", "mallory@example.org", token, progress))
                  .status,
              200);
    auto after = FromJson<Vantor::PlayerModel>(Post("GetPlayer", SessionBody("Ann", token)).body);
    EXPECT_EQ(after.PlayerId, before.PlayerId);
    EXPECT_EQ(after.RegisteredTo, "ann@example.org");
    EXPECT_EQ(after.Credits, 1500);
    EXPECT_EQ(after.Reputation, -3);
    EXPECT_EQ(after.Experience, 42);
    EXPECT_EQ(after.DialogLocation, 3);
    EXPECT_EQ(after.CurrentEvent, Enumerations::Event::PasswordSelect);
    EXPECT_EQ(after.LastActionTime.ToIsoString(), "2026-03-04T05:06:07Z");
    // The explicit null was read as no value, not as some default time.
    EXPECT_FALSE(after.GameStartTime.has_value());
    EXPECT_EQ(after.PreviousEvents.size(), 2u);
    // The password in the update was not stored. This failed login also leaves the current session
    // alone: the same token is used again below.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("Ann", "changed-pw")).status, 404);
    EXPECT_EQ(Query("SELECT launch_difficulty FROM players")[0][0], "4");

    // Members left out keep their stored values.
    std::string bare = "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(token) + ",\"RnD\":8}";
    // Written by hand so that members are absent rather than empty. Only RnD changes, from 7 to 8;
    // Credits, for one, must stay at 1500.
    EXPECT_EQ(Post("UpdatePlayer", bare).status, 200);
    auto partial = FromJson<Vantor::PlayerModel>(Post("GetPlayer", SessionBody("Ann", token)).body);
    EXPECT_EQ(partial.RnD, 8);
    EXPECT_EQ(partial.Credits, 1500);
    EXPECT_EQ(partial.CurrentEvent, Enumerations::Event::PasswordSelect);
    EXPECT_FALSE(partial.GameStartTime.has_value());
    EXPECT_EQ(partial.PreviousEvents.size(), 2u);
    EXPECT_EQ(Query("SELECT launch_difficulty FROM players")[0][0], "4");

    // "UpdatePreviousEvent" stores the events only.
    EXPECT_EQ(
        Post("UpdatePreviousEvent", PlayerBody("Ann", "", "", Login("Ann", "pw"),
                                               ",\"Credits\":1,\"PreviousEvents\":[\"Launch\"]"))
            .status,
        200);
    // The login made for the call above ended the session of the old token, so a new one is needed
    // to read the record.
    token = Login("Ann", "pw");
    after = FromJson<Vantor::PlayerModel>(Post("GetPlayer", SessionBody("Ann", token)).body);
    // The Credits of 1 sent along with the events was ignored.
    EXPECT_EQ(after.Credits, 1500);
    // The list is replaced, not extended: the two stored events give way to the one sent.
    ASSERT_EQ(after.PreviousEvents.size(), 1u);
    EXPECT_EQ(after.PreviousEvents[0], Enumerations::Event::Launch);
}

TEST_F(ServiceTest, MiniGameIsMadeOnceThen409) {
    std::string token = Register("Ann", "pw", "ann@example.org");
    Reply first = Post("GetMiniGame", SessionBody("Ann", token));
    EXPECT_EQ(first.status, 200);
    auto game = FromJson<Webservice::Models::MiniGameModel>(first.body);
    EXPECT_FALSE(game.MiniGameId.IsEmpty());
    EXPECT_EQ(game.Lives, 5);
    // The refusal still carries the existing game, so a client that gets 409 can go on with it.
    Reply again = Post("GetMiniGame", SessionBody("Ann", token));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(FromJson<Webservice::Models::MiniGameModel>(again.body).MiniGameId, game.MiniGameId);
}

TEST_F(ServiceTest, GuestLoginsAreRecorded) {
    // Needs neither a registration nor a token; the name sent is stored as the machine's name.
    EXPECT_EQ(Post("InsertGuestLogin", PlayerBody("my-laptop", "")).status, 200);
    auto rows = Query("SELECT machine_name, version FROM guest_logins");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"my-laptop", "0.9.42"}));
}

TEST_F(ServiceTest, LogHasOneLinePerRequestWithoutBodiesOrSecrets) {
    std::string token = Register("Ann", "hunter2-secret", "ann@example.org");
    Post("ValidatePlayer", PlayerBody("Ann", "hunter2-secret"));
    Post("NoSuchFunction", "{}");
    auto lines = LogLines();
    // One line each for the registration, the login and the unknown function. Fatal, since
    // lines[2] is read below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("request InsertDidiredi 200 ", 0), 0u) << lines[0];
    // A function the service doesn't have is logged too, with its 404.
    EXPECT_EQ(lines[2].rfind("request NoSuchFunction 404 ", 0), 0u) << lines[2];
    for (const auto& l : lines) {
        // Fragments are searched for rather than whole values, so a shortened password or address
        // would be found as well.
        EXPECT_EQ(l.find("hunter2"), std::string::npos);
        EXPECT_EQ(l.find(token), std::string::npos);
        EXPECT_EQ(l.find("ann@"), std::string::npos);
        EXPECT_NE(l.find(" ms"), std::string::npos);
    }
}

TEST_F(ServiceTest, QuotesInNamesAndAddressesAreOnlyData) {
    // Holds both kinds of quote and an SQL comment mark. The double quote also tests that the name
    // is escaped in JSON on the way in.
    const std::string name = "O'Brien\" OR 1=1 --";
    const std::string email = "o'brien--@example.org";
    std::string token = Register(name, "pw", email);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody(name, "pw")).status, 200);
    // The part before the double quote is not a match, so the name was not cut there.
    EXPECT_EQ(Post("ValidatePlayer", PlayerBody("O'Brien", "pw")).status, 404);
    EXPECT_EQ(Post("ResetDidirediPassword", "{\"RegisteredTo\":" + Q(email) + "}").status, 200);
    // Likewise for the address: the form without the quote and what follows it finds no player.
    EXPECT_EQ(Post("ResetDidirediPassword", "{\"RegisteredTo\":\"o@example.org\"}").status, 404);
    EXPECT_EQ(Query("SELECT count(*) FROM players")[0][0], "1");
}
