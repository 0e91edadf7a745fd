// The clrmamepro text form: blocks of "key value" pairs in parentheses,
//
//   clrmamepro ( name "A DAT" description "..." )
//   game ( name "A game" rom ( name "a.d88" size 348848 crc 1a2b3c4d md5 ... sha1 ... ) )
//
// A value is a word or a double-quoted string, or a block of its own. The
// blocks at the top are clrmamepro (the header), game, machine and resource;
// in a game, rom blocks are entries and every other field is passed over.
#include <functional>

#include "DatParse.h"

namespace d88 {
namespace {

// Word and String stay apart because a block or field name must be a bare word, while a value may
// be either. End is a token and not a failure, so the caller decides whether the file may stop
// there.
enum class Kind { Open, Close, Word, String, End };

// The text is without its quotes for a String and empty for parentheses and the end; line is where
// the token starts.
struct Token {
    Kind kind;
    std::string text;
    int line;
};

// Splits the stream with one byte of lookahead and keeps the line count. A token cannot be put
// back, so the reader above takes each one exactly once.
class Tokens {
public:
    explicit Tokens(DatStream& in) : in_(in) {}

    // The next token; false with why when it is malformed.
    bool next(Token& token, std::string& why) {
        int ch = in_.get();
        for (;; ch = in_.get()) {
            if (ch == '\n') {
                ++line_;
            } else if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\f' && ch != '\v') {
                break;
            }
        }
        // Taken before the token's own bytes are read, so a quoted value that runs over several
        // lines is reported at its opening quote.
        token.line = line_;
        token.text.clear();
        // A failed read ends here too, since the stream gives -1 for both; its error() tells the
        // two apart.
        if (ch < 0) {
            token.kind = Kind::End;
            return true;
        }
        if (ch == '(' || ch == ')') {
            token.kind = ch == '(' ? Kind::Open : Kind::Close;
            return true;
        }
        if (ch == '"') {
            token.kind = Kind::String;
            // There is no escape: a backslash is kept as an ordinary byte and the next quote ends
            // the value. Parentheses and line breaks inside are kept as well.
            for (ch = in_.get(); ch != '"'; ch = in_.get()) {
                if (ch < 0) {
                    why = "line " + std::to_string(token.line) + ": a quoted value that does not end";
                    return false;
                }
                if (ch == '\n') ++line_;
                if (!append(token, ch, why)) return false;
            }
            return true;
        }
        token.kind = Kind::Word;
        // The byte that ends a word is only peeked at, so it is left for the next call: a.d88)
        // gives the word a.d88, then Close. A newline left this way is counted when the next call
        // skips blanks.
        for (;;) {
            if (!append(token, ch, why)) return false;
            const int following = in_.peek();
            if (following < 0 || following == '(' || following == ')' || following == '"' || following == ' ' ||
                following == '\t' || following == '\r' || following == '\n' || following == '\f' || following == '\v') {
                return true;
            }
            ch = in_.get();
        }
    }

private:
    bool append(Token& token, int ch, std::string& why) {
        // Tested before the byte is added, so a value of exactly kMaxDatValue bytes passes and one
        // more fails. This bounds the memory a quote left open can take.
        if (token.text.size() >= kMaxDatValue) {
            why = "line " + std::to_string(token.line) + ": a value of more than " + std::to_string(kMaxDatValue) +
                  " bytes";
            return false;
        }
        token.text += static_cast<char>(ch);
        return true;
    }

    DatStream& in_;
    int line_ = 1;
};

// For messages: a value of 70 bytes shows its first 64 and then three dots, so a long one cannot
// swamp the line.
std::string describe(const Token& token) {
    switch (token.kind) {
        case Kind::Open: return "(";
        case Kind::Close: return ")";
        case Kind::End: return "the end of the file";
        case Kind::Word:
        case Kind::String: break;
    }
    return '"' + token.text.substr(0, 64) + (token.text.size() > 64 ? "...\"" : "\"");
}

class TextReader {
public:
    TextReader(DatStream& in, DatBuilder& builder) : tokens_(in), builder_(builder) {}

    // Takes one top-level block per round; only here, between blocks, may the file end. Each game
    // reaches the builder as its block closes, so an error further on finds earlier games already
    // added.
    bool read(std::string& why) {
        for (;;) {
            Token name;
            if (!tokens_.next(name, why)) return false;
            if (name.kind == Kind::End) break;
            if (name.kind != Kind::Word) return fail(name, "expected a block such as game ( ... ), found " + describe(name), why);
            Token open;
            if (!tokens_.next(open, why)) return false;
            if (open.kind != Kind::Open) return fail(open, "expected ( after " + describe(name) + ", found " + describe(open), why);
            bool ok = false;
            if (name.text == "clrmamepro") {
                ok = header(name, why);
            } else if (name.text == "game" || name.text == "machine" || name.text == "resource") {
                ok = game(name, why);
                ++games_;
            } else {
                return fail(name, "unknown block " + describe(name) + "; expected clrmamepro, game, machine or resource", why);
            }
            if (!ok) return false;
        }
        // An empty file or one with only a header comes this far without an error and is refused
        // here.
        if (games_ == 0) {
            why = "no game in it";
            return false;
        }
        return true;
    }

private:
    using Pair = std::function<bool(const Token& key, const Token& value, std::string& why)>;
    using Block = std::function<bool(const Token& key, int depth, std::string& why)>;

    static bool fail(const Token& at, const std::string& what, std::string& why) {
        why = "line " + std::to_string(at.line) + ": " + what;
        return false;
    }

    // The fields of a block up to its closing parenthesis: each pair to
    // pair, each inner block to block (null: passed over).
    bool fields(const Token& opened, int depth, const Pair& pair, const Block& block, std::string& why) {
        for (;;) {
            Token key;
            if (!tokens_.next(key, why)) return false;
            if (key.kind == Kind::Close) return true;
            if (key.kind == Kind::End) {
                return fail(key, "the file ends inside " + describe(opened) + " of line " + std::to_string(opened.line), why);
            }
            if (key.kind != Kind::Word) return fail(key, "expected a field name, found " + describe(key), why);
            Token value;
            if (!tokens_.next(value, why)) return false;
            if (value.kind == Kind::Open) {
                // Checked before going down, which bounds the recursion: if the limit were 3,
                // depths 0, 1 and 2 would be read and a fourth level refused.
                if (depth + 1 >= kMaxDatDepth) return fail(value, "blocks nested more than " + std::to_string(kMaxDatDepth) + " deep", why);
                // A block passed over is still read token by token, so a malformed one fails the
                // file even though its fields are dropped.
                const bool ok = block ? block(key, depth + 1, why) : fields(key, depth + 1, nullptr, nullptr, why);
                if (!ok) return false;
            } else if (value.kind == Kind::Word || value.kind == Kind::String) {
                if (pair && !pair(key, value, why)) return false;
            } else {
                return fail(value, describe(key) + " has no value", why);
            }
        }
    }

    bool header(const Token& opened, std::string& why) {
        return fields(opened, 0,
                      [&](const Token& key, const Token& value, std::string&) {
                          if (key.text == "name") builder_.setName(value.text);
                          return true;
                      },
                      nullptr, why);
    }

    bool game(const Token& opened, std::string& why) {
        std::string name;
        bool named = false;
        // Entries wait here until the game's block has closed: addRom needs the index addGame
        // gives, and the name may come after the rom blocks.
        std::vector<std::pair<RomFields, int>> roms;
        const bool ok = fields(
            opened, 0,
            [&](const Token& key, const Token& value, std::string&) {
                if (key.text == "name") {
                    name = value.text;
                    named = true;
                }
                return true;
            },
            [&](const Token& key, int depth, std::string& inner) {
                if (key.text != "rom") return fields(key, depth, nullptr, nullptr, inner);
                RomFields rom;
                // Keeps the line of the word rom, because the builder checks the values only after
                // the whole game has been read.
                roms.emplace_back(RomFields{}, key.line);
                const bool read = fields(
                    key, depth,
                    [&](const Token& field, const Token& value, std::string&) {
                        // Fields may come in any order, a repeated one replaces the earlier, and
                        // unknown ones are ignored. Values stay text here; addRom judges them.
                        if (field.text == "name") {
                            rom.name = value.text;
                            rom.hasName = true;
                        } else if (field.text == "size") {
                            rom.size = value.text;
                        } else if (field.text == "crc") {
                            rom.crc = value.text;
                        } else if (field.text == "md5") {
                            rom.md5 = value.text;
                        } else if (field.text == "sha1") {
                            rom.sha1 = value.text;
                        }
                        return true;
                    },
                    nullptr, inner);
                roms.back().first = rom;
                return read;
            },
            why);
        if (!ok) return false;
        if (!named) return fail(opened, describe(opened) + " without a name", why);
        std::uint32_t index = 0;
        std::string what;
        // The builder's reasons carry no line number, so it is put in front here: the game's line
        // for a refused game, the entry's own line below. Nothing added earlier is undone here.
        if (!builder_.addGame(name, index, what)) return fail(opened, what, why);
        for (const auto& [rom, line] : roms) {
            if (!builder_.addRom(index, rom, what)) {
                why = "line " + std::to_string(line) + ": " + what;
                return false;
            }
        }
        return true;
    }

    Tokens tokens_;
    DatBuilder& builder_;
    int games_ = 0;
};

}  // namespace

bool readTextDat(DatStream& in, DatBuilder& builder, std::string& why) { return TextReader(in, builder).read(why); }

}  // namespace d88
