// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/GameSummary.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "pexaView.h"

namespace {

// What a pickup of each gun's item adds to its rounds.
constexpr std::array<int, 3> kRoundsPerItem{18, 8, 30};
// Item kinds 0 to 2 are also the indexes of the guns whose rounds they bring; Count relies on this
// when it looks up taken[w].
constexpr int kBombItem = 3;
constexpr int kItemFloor = 480;  // an item that falls to here leaves the screen
// Added to an item's last known height to tell whether it would have reached kItemFloor in the
// next tick.
constexpr int kItemFall = 2;

bool InPlay(const SummaryState& s) { return !s.title && !s.over; }

}  // namespace

// Flattens the view into plain values by slot, so that the counting needs no live objects and can
// compare two ticks.
SummaryState StateOfView(const CPexaView& v) {
    SummaryState s;
    const CPlayer& p = v.m_player;
    s.title = v.m_bTitle != 0;
    s.over = v.m_bGameOver != 0;
    s.lives = p.m_nLives;
    s.hit = p.m_bHit;
    // Spare rounds and magazine are added up so that a reload, which only moves rounds from one to
    // the other, does not look like a shot.
    s.rounds = {p.m_nAmmo0 + p.m_nMag0, p.m_nAmmo1 + p.m_bMag1, p.m_nAmmo2 + p.m_nMag2};
    s.bombs = p.m_nBombs;
    s.enemies.resize(kEnemySlots);
    // An empty slot must differ from every real frame, as Count looks for frame 1.
    s.blastFrame.assign(kEnemySlots, -1);
    for (int k = 0; k < kEnemySlots; ++k) {
        if (const CEnemy* e = v.m_enemy[k]) s.enemies[k] = {true, e->m_nType, e->m_nAge, e->m_nHP, e->m_nDrop};
        if (const CEnemyBlast* b = v.m_enemyBlast[k]) s.blastFrame[k] = b->m_nFrame;
    }
    s.items.resize(kItemSlots);
    for (int k = 0; k < kItemSlots; ++k)
        if (const CItem* i = v.m_item[k]) s.items[k] = {true, i->m_nKind, i->m_y};
    return s;
}

// One tick of play, from the state before it to the state after it.
void CSummaryCounter::Count(const SummaryState& prev, const SummaryState& cur) {
    GameSummary& g = *m_game;
    // The vectors may differ in length (a default SummaryState has empty ones), so only slots
    // present in both are compared.
    const size_t nEnemies = std::min(prev.enemies.size(), cur.blastFrame.size());
    // An enemy explosion in its first frame: the enemy of that slot was
    // destroyed in this tick (at the place it had before it).
    std::vector<bool> killed(nEnemies, false);
    for (size_t k = 0; k < nEnemies; ++k) {
        // Later frames of the same explosion are passed over, so each enemy counts once. Type and
        // drop are read from the state before, where the enemy was still in its slot.
        killed[k] = cur.blastFrame[k] == 1 && prev.enemies[k].present;
        if (!killed[k]) continue;
        g.destroyed[prev.enemies[k].type] += 1;
        if (prev.enemies[k].type == kBossType) g.bossDestroyed = true;
    }
    // Items taken: one that is gone from its slot without having fallen off
    // the screen; a destroyed enemy's item replaces what its slot held (and
    // may be taken in the same tick).
    std::map<int, int> taken;
    const size_t nItems = std::min(prev.items.size(), cur.items.size());
    for (size_t k = 0; k < nItems; ++k) {
        // Item slot k belongs to enemy slot k. If the enemy dropped something and the slot is
        // empty after the tick, the drop itself was taken at once. An enemy without a drop leaves
        // the slot's old item to the ordinary test below.
        if (k < nEnemies && killed[k] && prev.enemies[k].drop != kNoEnemy) {
            if (!cur.items[k].present) taken[prev.enemies[k].drop] += 1;
        } else if (prev.items[k].present && !cur.items[k].present && prev.items[k].y + kItemFall < kItemFloor) {
            taken[prev.items[k].kind] += 1;
        }
    }
    // This has to come before the lookups below: taken[w] inserts a zero for a kind that is not
    // there, and those zeros would otherwise end up in the game's items.
    for (const auto& [kind, n] : taken) g.items[kind] += n;
    // Shots: the rounds that went, beyond what the items brought.
    std::array<int, 4> fired{};
    for (int w = 0; w < 3; ++w) {
        // With 40 rounds before, 69 after and one item of gun 2 taken, this gives 30 - 29 = 1
        // shot. Without the item's part the gain would hide the shot.
        fired[w] = taken[w] * kRoundsPerItem[w] - (cur.rounds[w] - prev.rounds[w]);
    }
    fired[3] = taken[kBombItem] - (cur.bombs - prev.bombs);
    for (int w = 0; w < 4; ++w) {
        // Zero means the weapon was not used; a negative figure means that rounds arrived by some
        // way other than an item, and is not counted.
        if (fired[w] <= 0) continue;
        g.shots[w] += fired[w];
        // The enemies the shot damaged: destroyed, or the same enemy with
        // fewer hit points.
        int damaged = 0;
        for (size_t k = 0; k < nEnemies; ++k) {
            const SummaryState::Enemy& a = prev.enemies[k];
            if (!a.present) continue;
            // The type must match as well, so that an enemy of another type that has taken over
            // the slot is not compared by hit points with the old one.
            const bool same = k < cur.enemies.size() && cur.enemies[k].present && cur.enemies[k].type == a.type;
            if (killed[k] || (same && cur.enemies[k].hp < a.hp)) ++damaged;
        }
        g.hits[w] += damaged;
    }
    // Only the change from zero counts, so a hit that lasts several ticks costs one life in the
    // figures.
    if (!prev.hit && cur.hit) g.livesLost += 1;
}

// Has two conditions: with a game open it compares the new state with the last one, without one it
// waits for a state in play. Must be called for each tick in order, as Count reads the difference
// between two calls as one tick's events.
std::optional<GameSummary> CSummaryCounter::Observe(long nTick, const SummaryState& state) {
    std::optional<GameSummary> ended;
    if (m_game) {
        m_game->ticks += 1;
        // The tick that ends the game is counted first, so its last kills and the last life lost
        // are included. A game in play on ticks 10 and 11 and over on 12 has firstTick 10 and
        // ticks 3.
        Count(m_prev, state);
        if (!InPlay(state)) {
            // False if the title came instead of GAME OVER; it must be set before Finish takes the
            // game away.
            m_game->over = state.over;
            ended = Finish();
        }
    } else if (InPlay(state)) {
        // The state before belongs to the title or the game before: nothing
        // is counted across the start.
        m_game.emplace();
        m_game->firstTick = nTick;
        m_game->ticks = 1;
    }
    // Kept on ticks outside a game too, so that it is the state just before the next call.
    m_prev = state;
    m_bHavePrev = true;
    return ended;
}

// Closes the open game, adds it to the list and returns it. Observe calls this when a game ends;
// at the end of the run it closes one still in play, whose over flag stays false. With no open
// game it adds nothing, so calling it again is harmless.
std::optional<GameSummary> CSummaryCounter::Finish() {
    if (!m_game) return std::nullopt;
    std::optional<GameSummary> ended = std::move(m_game);
    // Moving from an optional leaves it holding a moved-from value, so without the reset a game
    // would still seem to be open.
    m_game.reset();
    m_games.push_back(*ended);
    return ended;
}

// --- JSON and text ---------------------------------------------------------

namespace {

// The map runs in ascending key order, so equal maps give equal text: two of type 1 and one of
// type 3 become {"1":2,"3":1}.
std::string IntMap(const std::map<int, int>& m) {
    std::string s = "{";
    for (const auto& [k, n] : m) {
        // A size above 1 means that a member already follows the opening brace.
        if (s.size() > 1) s += ',';
        s += "\"" + std::to_string(k) + "\":" + std::to_string(n);
    }
    return s + "}";
}

std::string Ints(const std::array<int, 4>& a) {
    std::string s = "[";
    for (size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + std::to_string(a[i]);
    return s + "]";
}

std::string Seconds(long ticks) {
    char buf[32];
    // Uses 20 ticks to the second, so one tick is 5 hundredths: 47 ticks give 2 and 7 * 5 = 35,
    // written 2.35. Whole-number arithmetic keeps the text exact.
    std::snprintf(buf, sizeof buf, "%ld.%02ld", ticks / 20, ticks % 20 * 5);
    return buf;
}

// A small JSON reader: objects, arrays, integers, decimals, true/false.
struct Value {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    std::string text;
    bool b = false;
    long number = 0;
    // Turns false when the number has a decimal point; number then holds only the part before it,
    // as for 2.35, which gives 2.
    bool integer = true;
    std::vector<Value> items;
    // An object's members in order: keys[i] names values[i] (two vectors, as
    // a vector of pairs would need Value complete here).
    std::vector<std::string> keys;
    std::vector<Value> values;
    // Returns the first member of that name, or null. The pointer leads into this Value and lasts
    // only as long as its members stay unchanged.
    const Value* Find(const std::string& key) const {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
};

// Recursive descent over one string, with m_pos as the next unread character. It keeps a reference
// to the text, which must outlive the reader. A failed parse may leave the Value partly filled.
class Reader {
public:
    explicit Reader(const std::string& s) : m_s(s) {}
    bool Parse(Value* v, std::string* why) {
        // The whole text must be used up: after the value only white space may follow, so "[] x"
        // is refused. The position in the message counts from 1.
        if (!ParseValue(v, 0) || (Skip(), m_pos != m_s.size())) {
            *why = "not JSON at character " + std::to_string(m_pos + 1);
            return false;
        }
        return true;
    }

private:
    void Skip() {
        while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos]))) ++m_pos;
    }
    // Skips white space before it looks, which is what lets the callers accept any spacing around
    // punctuation. If the character does not match, only the white space is consumed.
    bool Eat(char c) {
        Skip();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Matches a prefix only. In "truex" it takes "true", and the x then fails in whoever expects a
    // comma, a bracket or the end.
    bool Word(const char* w) {
        const std::string word(w);
        if (m_s.compare(m_pos, word.size(), word) != 0) return false;
        m_pos += word.size();
        return true;
    }
    bool ParseString(std::string* out) {
        if (!Eat('"')) return false;
        while (m_pos < m_s.size() && m_s[m_pos] != '"') {
            if (m_s[m_pos] == '\\') return false;  // not needed by the summary
            *out += m_s[m_pos++];
        }
        // Fails if the text ended before the closing quote.
        return Eat('"');
    }
    bool ParseValue(Value* v, int depth) {
        // Bounds the recursion, so deeply nested input fails instead of using up the stack. The
        // outermost value has depth 0.
        if (depth > 16) return false;
        Skip();
        if (m_pos >= m_s.size()) return false;
        const char c = m_s[m_pos];
        if (c == '{') {
            ++m_pos;
            v->kind = Value::kObject;
            // The empty object is handled here because the loop below demands at least one member.
            // For the same reason a comma before the closing brace is refused.
            if (Eat('}')) return true;
            do {
                std::string key;
                Value item;
                if (!ParseString(&key) || !Eat(':') || !ParseValue(&item, depth + 1)) return false;
                v->keys.push_back(key);
                v->values.push_back(std::move(item));
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++m_pos;
            v->kind = Value::kArray;
            if (Eat(']')) return true;
            do {
                Value item;
                if (!ParseValue(&item, depth + 1)) return false;
                v->items.push_back(std::move(item));
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '"') {
            v->kind = Value::kString;
            return ParseString(&v->text);
        }
        if (Word("true") || Word("false")) {
            v->kind = Value::kBool;
            // Both words end in e; the letter before it is u in "true" and s in "false".
            v->b = m_s[m_pos - 1] == 'e' && m_s[m_pos - 2] == 'u';
            return true;
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            const size_t start = m_pos;
            if (c == '-') ++m_pos;
            while (m_pos < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_pos])) || m_s[m_pos] == '.')) {
                if (m_s[m_pos] == '.') v->integer = false;
                ++m_pos;
            }
            v->kind = Value::kNumber;
            // Reads the digits from start again; strtol stops by itself at the decimal point or
            // the next punctuation.
            v->number = std::strtol(m_s.c_str() + start, nullptr, 10);
            // A minus sign alone is not a number: something must have been read after it.
            return m_pos > start + (c == '-' ? 1 : 0);
        }
        return false;
    }
    const std::string& m_s;
    size_t m_pos = 0;
};

// Fills a summary from a parsed object. Members it does not ask for are ignored, among them
// "seconds" and "bombs_used", which Json() derives from ticks and shots[3].
bool FromValue(const Value& v, GameSummary* g, std::string* why) {
    if (v.kind != Value::kObject) {
        *why = "a summary is not an object";
        return false;
    }
    auto number = [&](const char* key, long* out) {
        const Value* f = v.Find(key);
        if (!f || f->kind != Value::kNumber || !f->integer) {
            *why = std::string("\"") + key + "\" is missing or not an integer";
            return false;
        }
        *out = f->number;
        return true;
    };
    auto boolean = [&](const char* key, bool* out) {
        const Value* f = v.Find(key);
        if (!f || f->kind != Value::kBool) {
            *why = std::string("\"") + key + "\" is missing or not true or false";
            return false;
        }
        *out = f->b;
        return true;
    };
    auto quad = [&](const char* key, std::array<int, 4>* out) {
        const Value* f = v.Find(key);
        if (!f || f->kind != Value::kArray || f->items.size() != 4) {
            *why = std::string("\"") + key + "\" is not a list of four integers";
            return false;
        }
        for (size_t i = 0; i < 4; ++i) (*out)[i] = int(f->items[i].number);
        return true;
    };
    auto table = [&](const char* key, std::map<int, int>* out) {
        const Value* f = v.Find(key);
        if (!f || f->kind != Value::kObject) {
            *why = std::string("\"") + key + "\" is not an object";
            return false;
        }
        // JSON keys are strings, so the type or kind is turned back into a number: {"3":2} sets
        // entry 3 to 2.
        for (size_t i = 0; i < f->keys.size(); ++i) (*out)[std::atoi(f->keys[i].c_str())] = int(f->values[i].number);
        return true;
    };
    long lives = 0;
    // The chain stops at the first member that fails, so why names that one, and the members
    // before it are already stored. The comma expression at the end stores the lives only after
    // they were read.
    return number("first_tick", &g->firstTick) && number("ticks", &g->ticks) && boolean("over", &g->over) &&
           boolean("boss_destroyed", &g->bossDestroyed) && table("destroyed", &g->destroyed) &&
           quad("shots", &g->shots) && quad("hits", &g->hits) && table("items", &g->items) &&
           number("lives_lost", &lives) && ((g->livesLost = int(lives)), true);
}

}  // namespace

std::string GameSummary::Json() const {
    return "{\"first_tick\":" + std::to_string(firstTick) + ",\"ticks\":" + std::to_string(ticks) +
           ",\"seconds\":" + Seconds(ticks) + ",\"over\":" + (over ? "true" : "false") +
           ",\"boss_destroyed\":" + (bossDestroyed ? "true" : "false") + ",\"destroyed\":" + IntMap(destroyed) +
           ",\"shots\":" + Ints(shots) + ",\"hits\":" + Ints(hits) + ",\"items\":" + IntMap(items) +
           ",\"bombs_used\":" + std::to_string(BombsUsed()) + ",\"lives_lost\":" + std::to_string(livesLost) +
           "}";
}

std::string GameSummary::Text() const {
    std::string s;
    s += "game from tick " + std::to_string(firstTick) + ": " + std::to_string(ticks) + " ticks (" +
         Seconds(ticks) + " s)" + (bossDestroyed ? ", boss destroyed" : "") +
         (over ? ", game over" : ", still in play") + "\n";
    // The total is known only after the loop, so the list by type is gathered in its own string
    // and put behind it, as in 3 (2 of type 1, 1 of type 3).
    int total = 0;
    std::string byType;
    for (const auto& [type, n] : destroyed) {
        total += n;
        byType += (byType.empty() ? "" : ", ") + std::to_string(n) + " of type " + std::to_string(type);
    }
    s += "enemies destroyed: " + std::to_string(total) + (byType.empty() ? "" : " (" + byType + ")") + "\n";
    static const char* const kNames[4] = {"revolver", "shotgun", "automatic", "bombs"};
    for (int w = 0; w < 4; ++w)
        s += std::string(kNames[w]) + ": " + std::to_string(shots[w]) + (w == 3 ? " thrown" : " shots") + ", " +
             std::to_string(hits[w]) + " enemies hit\n";
    std::string taken;
    for (const auto& [kind, n] : items)
        taken += (taken.empty() ? "" : ", ") + std::to_string(n) + " of kind " + std::to_string(kind);
    s += "items taken: " + (taken.empty() ? std::string("none") : taken) + "\n";
    s += "bombs used: " + std::to_string(BombsUsed()) + "; lives lost: " + std::to_string(livesLost) + "\n";
    return s;
}

bool ParseSummaryJson(const std::string& text, GameSummary* summary, std::string* why) {
    Value v;
    *summary = GameSummary{};
    // The summary was reset above, so no figures of an earlier use survive a failure, though those
    // read before the fault may be set.
    return Reader(text).Parse(&v, why) && FromValue(v, summary, why);
}

bool ParseSummaryListJson(const std::string& text, std::vector<GameSummary>* summaries, std::string* why) {
    Value v;
    summaries->clear();
    if (!Reader(text).Parse(&v, why)) return false;
    // A list of games, an --info object (its "games"), or one game.
    const Value* list = &v;
    // Any object without "games" is taken for a single summary, and FromValue then reports what it
    // lacks.
    if (v.kind == Value::kObject && v.Find("games")) list = v.Find("games");
    if (list->kind != Value::kArray) {
        GameSummary g;
        if (!FromValue(*list, &g, why)) return false;
        summaries->push_back(g);
        return true;
    }
    // An empty list succeeds with no summaries. If one entry fails, those before it stay in the
    // output.
    for (const Value& item : list->items) {
        GameSummary g;
        if (!FromValue(item, &g, why)) return false;
        summaries->push_back(g);
    }
    return true;
}

std::string SummaryListJson(const std::vector<GameSummary>& summaries) {
    std::string s = "[";
    for (size_t i = 0; i < summaries.size(); ++i) s += (i ? "," : "") + summaries[i].Json();
    return s + "]";
}

std::string FirstSummaryDifference(const std::vector<GameSummary>& want, const std::vector<GameSummary>& got) {
    // Checked first because the loop uses one index for both lists.
    if (want.size() != got.size())
        return "games: want " + std::to_string(want.size()) + ", got " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const GameSummary& a = want[i];
        const GameSummary& b = got[i];
        const std::string game = "game " + std::to_string(i + 1) + ": ";
        auto diff = [&](const std::string& name, const std::string& x, const std::string& y) {
            return game + name + ": want " + x + ", got " + y;
        };
        // The figures are compared in the order in which Json() writes them. Bombs have no test of
        // their own, since BombsUsed() is shots[3]; a new field of GameSummary needs a line here
        // too.
        if (a.firstTick != b.firstTick) return diff("first_tick", std::to_string(a.firstTick), std::to_string(b.firstTick));
        if (a.ticks != b.ticks) return diff("ticks", std::to_string(a.ticks), std::to_string(b.ticks));
        if (a.over != b.over) return diff("over", a.over ? "true" : "false", b.over ? "true" : "false");
        if (a.bossDestroyed != b.bossDestroyed)
            return diff("boss_destroyed", a.bossDestroyed ? "true" : "false", b.bossDestroyed ? "true" : "false");
        if (a.destroyed != b.destroyed) return diff("destroyed", IntMap(a.destroyed), IntMap(b.destroyed));
        if (a.shots != b.shots) return diff("shots", Ints(a.shots), Ints(b.shots));
        if (a.hits != b.hits) return diff("hits", Ints(a.hits), Ints(b.hits));
        if (a.items != b.items) return diff("items", IntMap(a.items), IntMap(b.items));
        if (a.livesLost != b.livesLost) return diff("lives_lost", std::to_string(a.livesLost), std::to_string(b.livesLost));
    }
    return "";
}
