#include "support/TraceDump.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "pexaView.h"

namespace {

class Json {
public:
    Json& Key(const char* name) {
        Sep();
        out_ << '"' << name << "\":";
        first_ = true;
        return *this;
    }
    Json& Int(long long v) {
        Sep();
        out_ << v;
        return *this;
    }
    Json& Str(const std::string& s) {
        Sep();
        out_ << '"';
        for (char c : s) {
            if (c == '"' || c == '\\') out_ << '\\';
            out_ << c;
        }
        out_ << '"';
        return *this;
    }
    Json& Open(char c) {
        Sep();
        out_ << c;
        first_ = true;
        return *this;
    }
    Json& Close(char c) {
        out_ << c;
        first_ = false;
        return *this;
    }
    template <typename... T>
    Json& Ints(T... v) {
        Open('[');
        (Int(v), ...);
        return Close(']');
    }
    std::string Text() const { return out_.str(); }

private:
    void Sep() {
        if (!first_) out_ << ',';
        first_ = false;
    }
    std::ostringstream out_;
    bool first_ = true;
};

}  // namespace

std::string TraceLine(const CPexaView& v, int tick, const std::vector<std::string>& sounds) {
    const CPlayer& p = v.m_player;
    Json j;
    j.Open('{');
    j.Key("tick").Int(tick);
    j.Key("title").Int(v.m_bTitle);
    j.Key("over").Int(v.m_bGameOver);
    j.Key("frame").Int(v.m_nFrame);
    j.Key("player").Ints(p.m_x, p.m_y, p.m_nLives, p.m_nWeapon, p.m_tx, p.m_ty, p.m_nPose, p.m_nDamage, p.m_bHit,
                         p.m_bTriggerUp, p.m_nAmmo0, p.m_nMag0, p.m_nAmmo1, p.m_bMag1, p.m_nAmmo2, p.m_nMag2,
                         p.m_nBombs);
    j.Key("blink").Ints(v.m_bBlink, v.m_nBlinkCount);
    j.Key("back").Int(v.m_rcBack.top);
    j.Key("enemies").Open('[');
    for (int k = 0; k < kEnemySlots; ++k)
        if (const CEnemy* e = v.m_enemy[k])
            j.Ints(k, e->m_nType, e->m_nAge, e->m_nHP, e->m_x, e->m_y, e->m_rcSprite.left, e->m_rcSprite.top,
                   e->m_rcSprite.right, e->m_rcSprite.bottom, e->m_nDrop);
    j.Close(']');
    j.Key("shots").Open('[');
    for (int k = 0; k < kShotSlots; ++k)
        if (const CEnemyShot* s = v.m_shot[k]) j.Ints(k, s->m_nKind, s->m_x, s->m_y, s->m_dx, s->m_dy);
    j.Close(']');
    j.Key("items").Open('[');
    for (int k = 0; k < kItemSlots; ++k)
        if (const CItem* it = v.m_item[k]) j.Ints(k, it->m_nKind, it->m_x, it->m_y, it->m_rcSprite.top, it->m_rcSprite.bottom);
    j.Close(']');
    j.Key("eblasts").Open('[');
    for (int k = 0; k < kEnemySlots; ++k)
        if (const CEnemyBlast* b = v.m_enemyBlast[k]) j.Ints(k, b->m_x, b->m_y, b->m_nFrame);
    j.Close(']');
    j.Key("pblasts").Open('[');
    for (int i = 0; i < kPlayerBlastSlots; ++i)
        if (const CPlayerBlast* b = v.m_playerBlast[i]) j.Ints(i, b->m_x, b->m_y, b->m_nFrame);
    j.Close(']');
    j.Key("splinters").Open('[');
    for (int k = 0; k < kSplinterSlots; ++k)
        if (const CSplinter* s = v.m_splinter[k]) j.Ints(k, s->m_nKind, s->m_x, s->m_y, s->m_nFrame);
    j.Close(']');
    j.Key("fires").Open('[');
    for (int k = 0; k < kFireSlots; ++k)
        if (const CBombFire* f = v.m_fire[k]) j.Ints(k, f->m_nFrame);
    j.Close(']');
    j.Key("sounds").Open('[');
    for (const std::string& s : sounds) j.Str(s);
    j.Close(']');
    j.Close('}');
    return j.Text();
}

bool ReadDemo(const std::string& path, Demo* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != "pexa-demo 1") {
        *error = "no pexa-demo 1 header";
        return false;
    }
    if (!std::getline(in, line) || line.rfind("seed ", 0) != 0) {
        *error = "no seed line";
        return false;
    }
    out->seed = static_cast<uint32_t>(std::stoul(line.substr(5)));
    out->ticks.clear();
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        DemoTick t;
        if (!(fields >> t.dx >> t.dy >> t.buttons)) {
            *error = "bad tick line: " + line;
            return false;
        }
        std::string key;
        while (fields >> key) t.keys.push_back(std::stoi(key, nullptr, 16));
        out->ticks.push_back(std::move(t));
    }
    return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    if (!gz) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    const std::string cmd = "gzip -dc '" + path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return lines;
    std::string line;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) {
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += buf[i];
            }
        }
    }
    if (!line.empty()) lines.push_back(line);
    pclose(pipe);
    return lines;
}
