// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/Trace.h"

#include "objects/Effects.h"
#include "objects/Enemy.h"
#include "objects/EnemyShot.h"
#include "pexaView.h"

namespace {

// Builds one trace line as JSON text, appended piece by piece to a single string. The writer keeps
// no nesting state and checks nothing, so brackets, commas and key order are right only because
// its caller makes the calls in the right sequence. The formatter writes the scalar values first,
// then one list for each object table, then the sounds. It only reads the view.
class Writer {
public:
    void Raw(const char* s) { m_out += s; }
    void Int(long v) { m_out += std::to_string(v); }
    // [a,b,c]
    void Ints(std::initializer_list<long> values) {
        m_out += '[';
        bool first = true;
        for (long v : values) {
            if (!first) m_out += ',';
            first = false;
            Int(v);
        }
        m_out += ']';
    }
    void String(const std::string& s) {
        static const char kHex[] = "0123456789abcdef";
        m_out += '"';
        // The unsigned type matters: a signed byte from 0x80 up would be negative, pass the test
        // for control characters and index kHex out of range. As it is, such bytes are copied
        // unchanged.
        for (unsigned char c : s) {
            if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += char(c);
            } else if (c < 0x20) {
                m_out += "\\u00";
                m_out += kHex[c >> 4];
                m_out += kHex[c & 15];
            } else {
                m_out += char(c);
            }
        }
        m_out += '"';
    }
    // "name":[[...],...] over the occupied slots of a table.
    template <typename T, size_t N, typename Fn>
    void Slots(const char* name, T* const (&table)[N], Fn fields) {
        m_out += ",\"";
        m_out += name;
        m_out += "\":[";
        bool first = true;
        for (size_t k = 0; k < N; ++k) {
            if (!table[k]) continue;
            // The slot number cannot decide the comma, as slot 0 may be empty: with slots 2 and 5
            // occupied, only 5 gets one.
            if (!first) m_out += ',';
            first = false;
            fields(long(k), *table[k]);
        }
        m_out += ']';
    }
    std::string m_out;
};

}  // namespace

std::string FormatTraceLine(long nTick, const CPexaView& v, const std::vector<std::string>& sounds) {
    Writer w;
    const CPlayer& p = v.m_player;
    w.Raw("{\"tick\":");
    w.Int(nTick);
    w.Raw(",\"title\":");
    w.Int(v.m_bTitle);
    w.Raw(",\"over\":");
    w.Int(v.m_bGameOver);
    w.Raw(",\"frame\":");
    w.Int(v.m_nFrame);
    w.Raw(",\"player\":");
    // Values are known by position alone, so one inserted here shifts the meaning of those after
    // it.
    w.Ints({p.m_x, p.m_y, p.m_nLives, p.m_nWeapon, p.m_tx, p.m_ty, p.m_nPose, p.m_nDamage, p.m_bHit,
            p.m_bTriggerUp, p.m_nAmmo0, p.m_nMag0, p.m_nAmmo1, p.m_bMag1, p.m_nAmmo2, p.m_nMag2,
            p.m_nBombs});
    w.Raw(",\"blink\":");
    w.Ints({v.m_bBlink, v.m_nBlinkCount});
    w.Raw(",\"back\":");
    w.Int(v.m_rcBack.top);
    w.Slots("enemies", v.m_enemy, [&](long k, const CEnemy& e) {
        w.Ints({k, e.m_nType, e.m_nAge, e.m_nHP, e.m_x, e.m_y, e.m_rcSprite.left, e.m_rcSprite.top,
                e.m_rcSprite.right, e.m_rcSprite.bottom, e.m_nDrop});
    });
    w.Slots("shots", v.m_shot, [&](long k, const CEnemyShot& s) {
        w.Ints({k, s.m_nKind, s.m_x, s.m_y, s.m_dx, s.m_dy});
    });
    w.Slots("items", v.m_item, [&](long k, const CItem& i) {
        w.Ints({k, i.m_nKind, i.m_x, i.m_y, i.m_rcSprite.top, i.m_rcSprite.bottom});
    });
    w.Slots("eblasts", v.m_enemyBlast,
            [&](long k, const CEnemyBlast& b) { w.Ints({k, b.m_x, b.m_y, b.m_nFrame}); });
    w.Slots("pblasts", v.m_playerBlast,
            [&](long k, const CPlayerBlast& b) { w.Ints({k, b.m_x, b.m_y, b.m_nFrame}); });
    w.Slots("splinters", v.m_splinter,
            [&](long k, const CSplinter& s) { w.Ints({k, s.m_nKind, s.m_x, s.m_y, s.m_nFrame}); });
    w.Slots("fires", v.m_fire, [&](long k, const CBombFire& f) { w.Ints({k, f.m_nFrame}); });
    w.Raw(",\"sounds\":[");
    // Names keep the order of the vector, repeats included.
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (i) w.Raw(",");
        w.String(sounds[i]);
    }
    w.Raw("]}");
    return w.m_out;
}
