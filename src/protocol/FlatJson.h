#pragma once
// A strict reader for the flat JSON objects of the online game (room records,
// game server replies): the top level must be one object; its texts, numbers,
// true/false/null are kept, nested objects and arrays are checked and skipped.
// Built for untrusted input: bounded nesting, no exceptions.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkoda::online {

class FlatJson {
  public:
    enum class Kind { String, Number, Bool, Null, Nested };

    static std::optional<FlatJson> Parse(std::string_view text);

    bool Has(std::string_view key) const;

    // The key's text value; empty for a missing key or a value of another kind.
    std::optional<std::string> GetString(std::string_view key) const;

    // The key as a whole number: a JSON number, or a text holding one; a
    // fraction is cut off. A missing key, another kind or a number outside int
    // reads as 0, the way an absent value becomes 0 for the game.
    int GetInt(std::string_view key) const;

  private:
    struct Member {
        std::string key;
        Kind kind;
        std::string value; // decoded text, or the number's literal
    };
    const Member* Find(std::string_view key) const;

    std::vector<Member> members_;
};

} // namespace velkoda::online
