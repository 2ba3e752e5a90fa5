#pragma once
// Between the records' JSON form and the stored rows. Dates, events and object lists are kept as
// the JSON value text the records' writer gives them, so rows round-trip without loss. The
// player's fields are listed once here, with their JSON member and column: both storages build
// their statements and their row readers from that list.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "service/Json.h"
#include "service/Storage.h"

namespace Vantor {
struct PlayerModel;
}

namespace service {

// One stored player field: its member in the records' JSON (empty: kept by the service alone),
// its column in both databases and its place in PlayerRow, a text or a number.
struct PlayerField {
    enum Use : unsigned {
        Inserted = 1,  // written when the player is made
        Progress = 2,  // written by a progress update; kept as stored when a body leaves it out
        Fragment = 4,  // kept as the records' JSON value text
        FromBody = 8,  // taken from a request body
    };
    std::string_view member;
    std::string_view column;
    std::string PlayerRow::*text = nullptr;
    std::int64_t PlayerRow::*number = nullptr;
    unsigned use = 0;
    std::optional<PlayerColumn> ranked;  // the ranking this field orders, if any
    // Between the record read from a body and the row; the answer's side for fields that are
    // no fragment.
    void (*fromRecord)(const Vantor::PlayerModel&, PlayerRow&) = nullptr;
    void (*toRecord)(const PlayerRow&, Vantor::PlayerModel&) = nullptr;

    bool Has(Use u) const { return (use & u) != 0; }
};

// Every stored player field, in the order of the players table's columns.
std::span<const PlayerField> PlayerFields();
// The field a ranking orders by.
const PlayerField& RankedField(PlayerColumn column);
// The ranking a request names by its member ("Credits"...), if it is one.
std::optional<PlayerColumn> RankingNamed(std::string_view member);

// The columns of the fields with `use` (0: every field), joined by ", ".
std::string PlayerColumnList(unsigned use = 0);
// "<column> = <mark><n>, ..." for the fields with `use`, numbered from `first`.
std::string PlayerAssignments(unsigned use, char mark, int first);
// "<mark><first>, ..., <mark><first + count - 1>".
std::string Placeholders(char mark, int first, int count);
// How many fields have `use`.
int PlayerFieldCount(unsigned use);

// A player from a row whose columns are PlayerColumnList()'s, read through the row's own
// Text(i) and Int(i).
template <class Row>
PlayerRow PlayerFromRow(const Row& row) {
    PlayerRow p;
    int i = 0;
    for (const auto& f : PlayerFields()) {
        if (f.text)
            p.*f.text = row.Text(i);
        else
            p.*f.number = row.Int(i);
        ++i;
    }
    return p;
}

// Hands the value of each field with `use` to `bind` (a std::string or std::int64_t), in column
// order.
template <class Bind>
void ForEachPlayerValue(const PlayerRow& p, unsigned use, Bind&& bind) {
    for (const auto& f : PlayerFields()) {
        if (use && !(f.use & use)) continue;
        if (f.text)
            bind(p.*f.text);
        else
            bind(p.*f.number);
    }
}

// The mini-game, mail and ranking rows, read the same way from either storage's rows.
template <class Row>
MiniGameRow MiniGameFromRow(const Row& r) {
    return MiniGameRow{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Int(4), r.Int(5), r.Int(6)};
}
template <class Row>
MailRow MailFromRow(const Row& r) {
    return MailRow{r.Int(0),  r.Text(1),     r.Text(2),     r.Text(3),
                   r.Text(4), r.Int(5) != 0, int(r.Int(6)), r.Text(7)};
}
template <class Row>
ScoreEntry ScoreFromRow(const Row& r) {
    return ScoreEntry{r.Text(0), r.Text(1)};
}

// The player fields of a request body (name, version, e-mail, progress); never the id or the
// password. `body` is `text` already parsed. Throws ApiError 400 for a body that does not fit a
// player record.
struct PlayerBody {
    PlayerRow row;
    // Whether the body had each field's member, by the field's place in PlayerFields().
    std::uint32_t had = 0;

    bool Had(std::string_view member) const;
    // `stored` with the progress fields this body had.
    PlayerRow OverProgress(const PlayerRow& stored) const;
};
PlayerBody ReadPlayerBody(const JsonObject& body, std::string_view text);

// The answer form of a stored player: no password nor hash, the session token given.
std::string WritePlayer(const PlayerRow& row, const std::string& sessionToken);
std::string WriteMiniGame(const MiniGameRow& row, const std::string& playerName,
                          const std::string& sessionToken);
// The date-time text the records' writer gives "now" in universal time, as a JSON value.
std::string JsonNow(std::int64_t unixSeconds);
// A new random GUID in its 36-character form.
std::string NewGuid();

}  // namespace service
