// Scores, ball-game points, mail and uploads over HTTPS; injection attempts and refused input.
#include <fstream>
#include <thread>

#include "ServiceFixture.h"
#include "engine/crypto/Crypto.h"
#include "service/Api.h"
#include "service/Mailer.h"

using namespace service_tests;

namespace {

// The score is a string so that a test can send text that is no usable number, such as "lots" or
// "1e999", through the same body as a good score. The time stamp is fixed, as no test here looks
// at it.
std::string HighScore(const std::string& name, const std::string& token,
                      const std::string& statistic, const std::string& score) {
    return "{\"$type\":\"Webservice.Models.HighScoreModel, Vantor\",\"Statistic\":" + Q(statistic) +
           ",\"Score\":" + Q(score) +
           ",\"TimeStamp\":\"3/4/2026 5:06:07 AM\",\"PlayerName\":" + Q(name) +
           ",\"SessionToken\":" + Q(token) + "}";
}

// A point names its player but carries no session token, so the service has only the name to judge
// it by. The tests below build on that when they expect 404 for a player without a session in use.
std::string Point(const std::string& name, const std::string& game) {
    return "{\"$type\":\"Webservice.Models.ZorbitPointModel, Vantor\",\"GameId\":" + Q(game) +
           ",\"PlayerName\":" + Q(name) + ",\"TimeStamp\":\"0001-01-01T00:00:00\"}";
}

// One body serves the high-score lists and the ball-game lists alike. For the latter the value is
// matched with the GameId that the points were sent under.
std::string Statistic(const std::string& s) {
    return "{\"Statistic\":" + Q(s) + "}";
}

}  // namespace

// Ann and Cat send two scores so that the two lists must pick different entries of the same
// player. Highest takes 300 for Ann and 90 for Cat, lowest takes 120 and 12, and Bob's single
// 250.5 stands in both. The order of the names changes as well, so a list that was merely reversed
// would fail.
TEST_F(ServiceTest, HighScoreListsRankEachPlayersBestEntry) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    std::string bob = Register("Bob", "pw", "bob@example.org");
    std::string cat = Register("Cat", "pw", "cat@example.org");
    // The first row spells out std::tuple because the element type of the list is deduced from it.
    // The braced rows after it have no type of their own and would not compile without it.
    for (auto [name, token, score] : {std::tuple{"Ann", ann, "120"},
                                      {"Ann", ann, "300"},
                                      {"Bob", bob, "250.5"},
                                      {"Cat", cat, "90"},
                                      {"Cat", cat, "12"}})
        EXPECT_EQ(Post("InsertHighscore", HighScore(name, token, "Asteroids", score)).status, 200);
    // This would lead the Asteroids list if the statistic were not filtered on. It is also the
    // sixth row counted at the end, after the five of the loop.
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, "Other", "99999")).status, 200);

    Reply high = Post("GetHighestScores", Statistic("Asteroids"));
    EXPECT_EQ(high.status, 200);
    // The whole score comes back as 300, not 300.0, while 250.5 keeps its fraction. The body is
    // one JSON string with name and score alternating between semicolons, so its quotes are part
    // of the comparison.
    EXPECT_EQ(high.body, "\"Ann;300;Bob;250.5;Cat;90\"");
    EXPECT_EQ(Post("GetLowestScores", Statistic("Asteroids")).body, "\"Cat;12;Ann;120;Bob;250.5\"");
    // A statistic without scores is an empty list with its quotes, not an error.
    EXPECT_EQ(Post("GetHighestScores", Statistic("Nothing yet")).body, "\"\"");
    // Every entry is kept, not just the best.
    EXPECT_EQ(Query("SELECT count(*) FROM high_scores")[0][0], "6");
}

// A wrong token gives 403, a score that is no finite number gives 400, and an empty statistic
// gives 406. The count at the end shows that none of the four refusals left a row behind.
TEST_F(ServiceTest, HighScoresNeedTheSessionAndANumber) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", "bad-token", "Asteroids", "1")).status, 403);
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, "Asteroids", "lots")).status, 400);
    // The text is well formed as a number but lies beyond the largest double, about 1.8e308. It
    // has to be refused as "lots" is, or an infinite score would head its list for good.
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, "Asteroids", "1e999")).status, 400);
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, "", "1")).status, 406);
    EXPECT_EQ(Query("SELECT count(*) FROM high_scores")[0][0], "0");
}

// The column and the direction are names the client sends, and SQL can't bind a column name as a
// parameter, so just the listed names may pass. Case counts: "Credits" is accepted and "credits"
// is refused.
TEST_F(ServiceTest, PlayerScoresRankByAWhitelistedColumn) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    std::string bob = Register("Bob", "pw", "bob@example.org");
    // Credits and experience rank the two players in opposite order, so ranking by the wrong
    // column shows. The replies aren't checked here; a failed update would show in the lists
    // below.
    Post("UpdatePlayer", PlayerBody("Ann", "", "", ann, ",\"Credits\":500,\"Experience\":1"));
    Post("UpdatePlayer", PlayerBody("Bob", "", "", bob, ",\"Credits\":70,\"Experience\":9"));
    auto ranked = [&](const std::string& column, const std::string& value) {
        return Post("GetPlayerScores", "{\"Column\":" + Q(column) + ",\"Value\":" + Q(value) + "}");
    };
    EXPECT_EQ(ranked("Credits", "Highest").body, "\"Ann;500;Bob;70\"");
    EXPECT_EQ(ranked("Credits", "Lowest").body, "\"Bob;70;Ann;500\"");
    EXPECT_EQ(ranked("Experience", "Highest").body, "\"Bob;9;Ann;1\"");
    EXPECT_EQ(ranked("LaunchDifficulty", "Highest").status, 200);
    for (std::string bad :
         {"credits", "password_hash", "Credits; DROP TABLE players", "name) --", "1", ""})
        EXPECT_EQ(ranked(bad, "Highest").status, 406) << bad;
    // The direction is checked in the same way as the column. Both players are still there
    // afterwards.
    EXPECT_EQ(ranked("Credits", "Highest; DELETE FROM players").status, 406);
    EXPECT_EQ(Query("SELECT count(*) FROM players")[0][0], "2");
}

// The statistic is stored and compared as plain text, quotes and semicolons included. Placed into
// the SQL itself, it would end the quoted value and go on as code.
TEST_F(ServiceTest, InjectionInStatisticIsOnlyData) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    const std::string evil = "x' OR '1'='1'; DROP TABLE best_scores; --";
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, "Real", "5")).status, 200);
    EXPECT_EQ(Post("InsertHighscore", HighScore("Ann", ann, evil, "7")).status, 200);
    // No row has this exact text, so the list is empty. Spliced between quotes it would read 'x'
    // OR '1'='1', which is true for each row, and Ann would appear.
    EXPECT_EQ(Post("GetHighestScores", Statistic("x' OR '1'='1")).body, "\"\"");
    // The full text was stored unchanged, so asking for it finds the 7 sent under it. The query
    // for "Real" at the end shows that the scores are still there and still apart.
    EXPECT_EQ(Post("GetHighestScores", Statistic(evil)).body, "\"Ann;7\"");
    EXPECT_EQ(Post("GetZorbitScores", Statistic(evil)).body, "\"\"");
    EXPECT_EQ(Post("GetHighestScores", Statistic("Real")).body, "\"Ann;5\"");
}

// The limit is counted for each player on its own: once Ann has used hers up, Bob's next point is
// still taken. A ball-game list ranks by the number of points, so three calls for Ann and one for
// Bob give 3 and 1.
TEST_F(ServiceTest, ZorbitPointsOnlyForALiveSessionAndRateLimited) {
    Register("Ann", "pw", "ann@example.org");
    Register("Bob", "pw", "bob@example.org");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status, 200);
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Bob", "Zorbit")).status, 200);
    // Refused, but never with 403: the record has no token, and a 403 would end the sender's
    // session.
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Nobody", "Zorbit")).status, 404);
    // Without a player name the record is incomplete, which is 406, while a name that nobody has
    // is the 404 above.
    EXPECT_EQ(Post("InsertZorbitPoint", "{\"GameId\":\"Zorbit\"}").status, 406);
    EXPECT_EQ(Post("GetZorbitScores", Statistic("Zorbit")).body, "\"Ann;3;Bob;1\"");
    EXPECT_EQ(Post("GetTenZorbitScores", Statistic("Zorbit")).body, "\"Ann;3;Bob;1\"");

    // Starts at 3 for the points Ann sent at the top. The loop ends at the first answer other than
    // 200, so it counts on the service having a limit and would not end without one.
    int accepted = 3;
    while (Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status == 200) ++accepted;
    EXPECT_EQ(accepted, config.ZorbitPointLimit);
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status, 429);
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Bob", "Zorbit")).status, 200);
    // Exactly one window is enough for Ann to be accepted again; no extra second is needed.
    now += config.ZorbitPointWindowSeconds;
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status, 200);
}

// Registering starts a session that counts as in use for LiveSessionSeconds. One second more and
// the point is refused with the same 404 as for an unknown player, though Ann's token itself still
// works for the call that follows.
TEST_F(ServiceTest, ZorbitPointsNeedASessionInUse) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    now += config.LiveSessionSeconds + 1;
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status, 404);
    // Any call with the token (the client's upkeep) shows the session is in use again.
    EXPECT_EQ(Post("UpdatePlayer", PlayerBody("Ann", "", "", ann)).status, 200);
    EXPECT_EQ(Post("InsertZorbitPoint", Point("Ann", "Zorbit")).status, 200);
}

// The caller's address is just the Reply-To; the recipient comes from the configuration. A line
// break in the subject is accepted and made harmless when the mail is composed, but one in the
// address is refused at once, as is a list of two addresses.
TEST_F(ServiceTest, SendMailGoesOnlyToTheFeedbackAddress) {
    auto send = [&](const std::string& email, const std::string& subject = "Hi") {
        return Post("SendMail", "{\"email\":" + Q(email) + ",\"subject\":" + Q(subject) +
                                    ",\"body\":\"Nice game\"}")
            .status;
    };
    // The line break is answered with 200, so the row in the outbox is the one that Compose has to
    // deal with below.
    EXPECT_EQ(send("player@example.org", "Hello\r\nBcc: victim@example.org"), 200);
    EXPECT_EQ(send("victim@example.org\r\nBcc: other@example.org"), 400);
    EXPECT_EQ(send("a@b.c, victim@example.org"), 400);
    EXPECT_EQ(send("nobody"), 400);
    auto mail = Query("SELECT to_address, reply_to, subject FROM outbox");
    // One row after four calls: the three refused addresses queued nothing. It is an ASSERT
    // because the next lines index into the first row.
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0][0], config.FeedbackAddress);
    EXPECT_EQ(mail[0][1], "player@example.org");

    // As sent, the subject's line break can't start a header of its own.
    service::MailRow row{1, mail[0][0], mail[0][1], mail[0][2], "line\nbody", false, 0};
    // The row takes its address, Reply-To and subject from the outbox, so this checks what was
    // really stored. A mail header starts after CR LF, hence the search for "Bcc:" right behind
    // one; the word may still occur inside the subject line.
    std::string text = service::Mailer::Compose(row, "service@example.org", "id@example.org", 0);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("\r\nReply-To: player@example.org\r\n"), std::string::npos);
    // The empty line ends the headers. The bare line feed in the body becomes CR LF, and the last
    // line gets one too.
    EXPECT_NE(text.find("\r\n\r\nline\r\nbody\r\n"), std::string::npos);

    // Starts at 1 for the mail accepted above. The three refused calls don't use up the allowance:
    // if they did, the count would stop three short of the limit.
    int accepted = 1;
    while (send("player@example.org") == 200) ++accepted;
    EXPECT_EQ(accepted, config.SendMailLimit);
    now += config.SendMailWindowSeconds;
    EXPECT_EQ(send("player@example.org"), 200);
}

// The client's file name is kept in the database as a note, while the name on disk is made by the
// service. So the "../" parts have no say in where the bytes go.
TEST_F(ServiceTest, UploadsAreStoredUnderGeneratedNames) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    auto upload = [&](const std::string& token, const std::string& file, const std::string& name) {
        return Post("UploadFile", "{\"PlayerId\":\"Ann\",\"SessionToken\":" + Q(token) +
                                      ",\"File\":" + Q(file) + ",\"Filename\":" + Q(name) + "}");
    };
    // The length 8 covers the PNG signature, and with the 1000 bytes after it the upload has 1008,
    // the size expected below. That is the decoded size, not the length of the Base64 text.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, '\x01');
    Reply r = upload(ann, engine::crypto::Base64Encode(png), "../../../../tmp/evil.png");
    ASSERT_EQ(r.status, 200);
    auto rows = Query("SELECT stored_name, client_filename, size FROM uploads");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "../../../../tmp/evil.png");
    EXPECT_EQ(rows[0][2], "1008");
    EXPECT_EQ(rows[0][0].find('/'), std::string::npos);
    EXPECT_EQ(rows[0][0].size(), 36u);  // 32 hex digits and ".png"
    std::ifstream in(config.DataDir / "uploads" / rows[0][0], std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named stored.
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, png);

    EXPECT_EQ(upload("bad", engine::crypto::Base64Encode(png), "a.png").status, 403);
    EXPECT_EQ(upload(ann, "not base64!", "a.png").status, 400);
    // The limit is on the decoded bytes: 8388609 are refused and 8388608 are taken. Padded Base64
    // makes 11184812 characters of either, so the length of the text can't tell them apart.
    std::string big = engine::crypto::Base64Encode(std::string((8 << 20) + 1, 'x'));
    EXPECT_EQ(upload(ann, big, "big.png").status, 413);
    std::string justFits = engine::crypto::Base64Encode(std::string(8 << 20, 'x'));
    EXPECT_EQ(upload(ann, justFits, "fits.bin").status, 200);
}

// Broken JSON or a value of the wrong kind is 400, a missing field is 406, a function or player
// that isn't found is 404, and a body over its limit is 413.
TEST_F(ServiceTest, BadInputGetsAStatusNeverAFailure) {
    // No player is registered in this test, so the point with the time stamp "yesterday" meets the
    // 404 of an unknown player. The body of blanks is no JSON either, yet it gets 413 and not 400:
    // size is judged before content.
    struct Case {
        std::string function, body;
        int status;
    } cases[] = {
        {"GetHighestScores", "{not json", 400},
        {"GetHighestScores", "[1,2]", 400},
        {"GetHighestScores", "\"text\"", 400},
        {"GetHighestScores", "null", 400},
        {"GetHighestScores", "{\"Statistic\":5}", 400},
        {"GetHighestScores", "{}", 406},
        {"GetPlayerScores", "{\"Column\":\"Credits\"}", 406},
        {"ValidatePlayer", "{\"PlayerName\":\"Ann\"}", 406},
        {"ValidatePlayer", "{\"PlayerName\":[],\"Password\":\"x\"}", 400},
        {"InsertDidiredi", "{\"PlayerName\":\"Ann\",\"Password\":\"x\"}", 406},
        {"InsertDidiredi",
         "{\"PlayerName\":\"Ann\",\"Password\":\"x\",\"RegisteredTo\":\"a@b.cd\",\"Credits\":"
         "\"many\"}",
         400},
        {"InsertDidiredi",
         "{\"PlayerName\":\"Ann\",\"Password\":\"x\",\"RegisteredTo\":\"a@b.cd\",\"CurrentEvent\":"
         "\"NoSuchEvent\"}",
         400},
        {"UpdatePlayer", "null", 400},
        {"GetPlayer", "{\"PlayerName\":\"Ann\"}", 406},
        {"SendMail", "{\"email\":\"a@b.cd\"}", 406},
        {"UploadFile", "{}", 406},
        {"InsertZorbitPoint",
         "{\"GameId\":\"Z\",\"PlayerName\":\"Ann\",\"TimeStamp\":\"yesterday\"}", 404},
        {"GetHighestScores", "", 400},
        {"NoSuchFunction", "{}", 404},
        {"getplayer", "{}", 404},
        {"3", "{}", 404},  // a function's number in the shared list is no name
        {"GetHighestScores", "{\"Statistic\":\"" + std::string(1 << 20, 'a') + "\"}", 413},
        {"SendMail", std::string((1 << 20) + 1, ' '), 413},
    };
    // The message shows the first 80 characters of a body, since two of them are longer than a
    // MiB.
    for (const auto& c : cases)
        EXPECT_EQ(Post(c.function, c.body).status, c.status)
            << c.function << " " << c.body.substr(0, 80);
    // A request beyond the largest body of any function is refused before it is read.
    EXPECT_EQ(Post("UploadFile", std::string(service::Api::MAX_UPLOAD_BODY + 1, ' ')).status, 413);
    // Paths outside the web functions are not found.
    auto res = client->Get("/etc/passwd");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // The service still answers normally.
    EXPECT_EQ(Get("InsertIpPlatformVersionCheck", "0.9.42").status, 200);
}

TEST_F(ServiceTest, OnlyHttpsIsSpoken) {
    httplib::Client plain("127.0.0.1", port);
    // Bounds the wait in case the TLS side stays silent, expecting a handshake that a plain client
    // never sends.
    plain.set_read_timeout(5);
    auto res = plain.Get(Path("InsertIpPlatformVersionCheck"));
    // Holds when there is no answer and when the answer is an error: what counts is that the
    // function doesn't succeed over plain HTTP.
    EXPECT_FALSE(res && res->status == 200);
}

// Sends each body to each function, 18 by 14 requests, whether or not the fields belong there. The
// exact status is left open, as it differs from function to function; just 500 and 0 are ruled
// out.
TEST_F(ServiceTest, OddBodiesNeverGetA500) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    const std::vector<std::string> functions = {"ValidatePlayer",
                                                "InsertGuestLogin",
                                                "GetPlayer",
                                                "GetMiniGame",
                                                "ResetDidirediPassword",
                                                "InsertDidiredi",
                                                "UpdatePlayerPassword",
                                                "UpdatePreviousEvent",
                                                "UpdatePlayer",
                                                "InsertZorbitPoint",
                                                "InsertHighscore",
                                                "GetPlayerScores",
                                                "GetTenZorbitScores",
                                                "GetHighestScores",
                                                "GetLowestScores",
                                                "GetZorbitScores",
                                                "SendMail",
                                                "UploadFile"};
    // Thousands of open brackets test the depth of nesting: a parser that calls itself for each
    // level could run out of stack.
    std::string deep(5000, '[');
    // Several bodies carry Ann's real token, so that the odd value beside it isn't hidden behind a
    // refusal of the session.
    const std::vector<std::string> bodies = {
        deep,
        "{\"a\":" + std::string(3000, '[') + std::string(3000, ']') + "}",
        std::string("{\"PlayerName\":\"Ann\0x\",\"SessionToken\":\"t\"}", 40),
        "{\"PlayerName\":\"\xff\xfe\",\"Password\":\"x\"}",
        "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"Credits\":1e400,\"DialogLocation\":99999999999}",
        "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"PreviousEvents\":{\"$values\":[\"Nope\",7,null]}}",
        "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"LastActionTime\":\"9999-99-99T99:99:99\"}",
        "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"PlayerId\":\"not-a-guid\",\"UnlockedObjects\":5}",
        "{\"PlayerName\":null,\"SessionToken\":null,\"Statistic\":null,\"Column\":null,\"email\":"
        "null}",
        "{\"Statistic\":\"\\u0000\\ud800\"}",
        "{\"PlayerId\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"File\":\"====\",\"Filename\":\"\"}",
        "{\"PlayerName\":\"Ann\",\"SessionToken\":" + Q(ann) +
            ",\"Statistic\":\"S\",\"Score\":\"-0\"}",
        "1e999999",
        "{\"x\":1}garbage",
    };
    for (const auto& f : functions)
        for (const auto& b : bodies) {
            Reply r = Post(f, b);
            EXPECT_NE(r.status, 500) << f << " " << b.substr(0, 60);
            EXPECT_NE(r.status, 0) << f;
        }
    // After all of it the service still answers and Ann's token is still good.
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", ann)).status, 200);
}

// With a plain file in the way the upload can't be stored, though the request itself is in order.
// The client learns just the status; the cause goes to the log under the function's name, without
// the token or the file's content.
TEST_F(ServiceTest, AFailureInsideIsA500WithoutDetailsAndIsLogged) {
    std::string ann = Register("Ann", "pw", "ann@example.org");
    // A plain file where the uploads folder should be.
    std::ofstream(config.DataDir / "uploads") << "in the way";
    Reply r = Post("UploadFile", "{\"PlayerId\":\"Ann\",\"SessionToken\":" + Q(ann) +
                                     ",\"File\":\"aGVsbG8=\",\"Filename\":\"secret-name.png\"}");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "");
    auto lines = LogLines();
    bool logged = false;
    for (const auto& l : lines) {
        // rfind with position 0 tests whether the line starts with the text. One such line is
        // enough, while the two checks after it hold for each line of the log.
        logged |= l.rfind("error in UploadFile: ", 0) == 0;
        EXPECT_EQ(l.find(ann), std::string::npos);
        EXPECT_EQ(l.find("aGVsbG8"), std::string::npos);
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(Post("GetPlayer", SessionBody("Ann", ann)).status, 200);
}
