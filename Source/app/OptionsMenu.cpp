// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "input/KeyBindings.h"
#include "input/KeyTable.h"
#include "input/PadInput.h"

namespace {

// Builds the options menu's pages as lists of items and turns keys, pad buttons and the pointer
// into moves and value changes. Input goes first to a pending capture, which binds the pressed key
// or button; otherwise it moves the selection or reaches Activate, which opens a page, steps a
// value or starts a capture. Accepted changes pass through Change, which updates m_settings and
// calls the apply and save hooks. Items hold a section and key, not a value, so Lines and
// ValueText read the settings afresh each time. The page, selection, first visible item and note
// are shared by all of this.
constexpr const char* kPageTitles[] = {"OPTIONS",       "DISPLAY", "SOUND", "CONTROLS", "GAME",
                                       "ACCESSIBILITY", "REPLAYS", "ABOUT", "REPLAY"};
// A page's number is its index here, so a page without a title stops the build instead of reading
// past the array. The order is not checked: titles must follow the order of the Page values.
static_assert(std::size(kPageTitles) == size_t(COptionsMenu::Page::kCount));

// Short labels for settings whose description is long; the others take
// their description's first words (up to a colon or a full stop).
struct Label {
    const char* section;
    const char* key;
    const char* label;
};
// Matched on section and key together, since "fire", "weapon1" and others stand in both [keys] and
// [controller] with different labels.
constexpr Label kLabels[] = {
    {"display", "fullscreen", "Full screen"},
    {"display", "scale", "Scale mode"},
    {"display", "window_scale", "Window scale"},
    {"display", "vsync", "Vsync"},
    {"sound", "volume", "Volume"},
    {"sound", "music_volume", "Music"},
    {"sound", "effects_volume", "Effects"},
    {"sound", "mute", "Mute"},
    {"mouse", "sensitivity", "Mouse sensitivity"},
    {"mouse", "swap_buttons", "Swap the buttons"},
    {"mouse", "wheel_weapons", "Wheel weapons"},
    {"controller", "dead_zone", "Dead zone"},
    {"controller", "crosshair_speed", "Crosshair speed"},
    {"controller", "crosshair_acceleration", "Response curve"},
    {"game", "pause_on_focus_loss", "Pause on focus loss"},
    {"accessibility", "crosshair_outline", "Crosshair ring"},
    {"accessibility", "crosshair_outline_colour", "Ring colour"},
    {"accessibility", "crosshair_outline_size", "Ring size"},
    {"accessibility", "enemy_shot_markers", "Enemy-shot markers"},
    {"accessibility", "text_size", "Overlay text size"},
    {"game", "respawn_keeps_lives", "Rule: respawn keeps lives"},
    {"game", "restart", "Rule: restart on game over"},
    {"keys", "up", "Walk up"},
    {"keys", "down", "Walk down"},
    {"keys", "left", "Walk left"},
    {"keys", "right", "Walk right"},
    {"keys", "weapon1", "Revolver"},
    {"keys", "weapon2", "Shotgun"},
    {"keys", "weapon3", "Automatic"},
    {"keys", "weapon4", "Bombs"},
    {"keys", "start", "Start"},
    {"keys", "quit", "Quit"},
    {"keys", "fire", "Fire"},
    {"keys", "load", "Load"},
    {"keys", "aim_up", "Aim up"},
    {"keys", "aim_down", "Aim down"},
    {"keys", "aim_left", "Aim left"},
    {"keys", "aim_right", "Aim right"},
    {"controller", "fire", "Pad: fire"},
    {"controller", "load", "Pad: load"},
    {"controller", "weapon_prev", "Pad: previous"},
    {"controller", "weapon_next", "Pad: next"},
    {"controller", "weapon1", "Pad: revolver"},
    {"controller", "weapon2", "Pad: shotgun"},
    {"controller", "weapon3", "Pad: automatic"},
    {"controller", "weapon4", "Pad: bombs"},
    {"controller", "start", "Pad: start"},
    {"controller", "quit", "Pad: quit"},
    {"controller", "walk_x", "Pad: walk across"},
    {"controller", "walk_y", "Pad: walk along"},
    {"controller", "aim_x", "Pad: aim across"},
    {"controller", "aim_y", "Pad: aim along"},
};

// The table wins; a setting without an entry there still gets a readable label, so a new one can
// appear on a page with no change here.
std::string LabelOf(const SettingInfo& info) {
    for (const Label& l : kLabels)
        if (info.section == l.section && info.key == l.key) return l.label;
    // The opening bracket ends the label too: "Beam width (pixels)" is cut to "Beam width " and
    // then loses its trailing space. With none of the three marks the whole description is used,
    // and an empty result falls back to the key.
    std::string label = info.comment.substr(0, info.comment.find_first_of(":.("));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label.empty() ? info.key : label;
}

// The step, not the value, sets the precision, so a value keeps its width while it is stepped: 1
// with step 0.1 is "1.0", 70 with step 10 is "70".
std::string NumberText(double value, double step) {
    char buf[32];
    // As many decimals as the step has (0.1: one).
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// The settings of one section, in file order.
std::vector<SettingInfo> SectionSettings(const char* section) {
    std::vector<SettingInfo> out;
    // The default settings serve only to list names in order; the details come from
    // FindSettingInfo, and a setting it does not know is left out.
    for (const SettingDescription& d : DescribeSettings(PexaSettings{})) {
        SettingInfo info;
        if (d.section == section && FindSettingInfo(d.section, d.key, &info)) out.push_back(std::move(info));
    }
    return out;
}

}  // namespace

// AddItems runs in the body because the About page copies its texts from m_info, which must be
// filled by then.
COptionsMenu::COptionsMenu(PexaSettings settings, MenuInfo info) : m_settings(std::move(settings)), m_info(std::move(info)) {
    AddItems();
}

// Runs once, from the constructor, and appends to the pages, so a second call would double their
// items. The list of replays is not filled here: Go refreshes it each time that page is entered.
void COptionsMenu::AddItems() {
    auto link = [](const char* label, Page target) {
        Item item;
        item.kind = Kind::kLink;
        item.label = label;
        item.target = target;
        return item;
    };
    auto heading = [](const char* label) {
        Item item;
        item.kind = Kind::kHeading;
        item.label = label;
        return item;
    };
    auto info = [](const char* label, std::string text) {
        Item item;
        item.kind = Kind::kInfo;
        item.label = label;
        item.text = std::move(text);
        return item;
    };
    // The setting's kind decides how the item behaves: keys and pad inputs can wait for a press,
    // the rest step through values. The step matters only for numbers, and a rule gets a warning
    // in Note while it is selected.
    auto setting = [](const SettingInfo& s, double step = 1, bool rule = false) {
        Item item;
        item.kind = s.kind == SettingKind::kKeys ? Kind::kKeys : s.kind == SettingKind::kPad ? Kind::kPad
                                                                                             : Kind::kSetting;
        item.label = LabelOf(s);
        item.section = s.section;
        item.key = s.key;
        item.step = step;
        item.rule = rule;
        return item;
    };
    // Looks a setting up by name for pages that choose their own order or step. An unknown name
    // becomes an information line showing the key, which Activate ignores, so the page still
    // works.
    auto named = [&](const char* section, const char* key, double step = 1, bool rule = false) {
        SettingInfo s;
        if (FindSettingInfo(section, key, &s)) return setting(s, step, rule);
        return info(key, "");
    };
    // One item copied to the end of each page below the first.
    Item back;
    back.kind = Kind::kBack;
    back.label = "Back";

    std::vector<Item>& main = m_items[int(Page::kMain)];
    main = {link("Display", Page::kDisplay), link("Sound", Page::kSound),         link("Controls", Page::kControls),
            link("Game", Page::kGame),       link("Accessibility", Page::kAccess), link("Replays", Page::kReplays),
            link("About", Page::kAbout)};
    // The same kind as "Back": on the first page Back has nowhere to go but out, so it closes the
    // menu.
    Item resume;
    resume.kind = Kind::kBack;
    resume.label = "Back to the game";
    main.push_back(resume);

    std::vector<Item>& display = m_items[int(Page::kDisplay)];
    for (const SettingInfo& s : SectionSettings("display")) display.push_back(setting(s));
    display.push_back(back);

    std::vector<Item>& sound = m_items[int(Page::kSound)];
    // Steps of 10 cross a volume range in few presses; the default of 1 would be slow.
    for (const char* key : {"volume", "music_volume", "effects_volume"}) sound.push_back(named("sound", key, 10));
    sound.push_back(named("sound", "mute"));
    sound.push_back(back);

    std::vector<Item>& controls = m_items[int(Page::kControls)];
    controls.push_back(heading("Keys (Enter: press a key)"));
    for (const SettingInfo& s : SectionSettings("keys")) controls.push_back(setting(s));
    controls.push_back(heading("Pad (Enter: press a button)"));
    // Only the bindings are taken here. The section's numbers follow under "Pad sticks", where
    // each is given a step to suit its range.
    for (const SettingInfo& s : SectionSettings("controller"))
        if (s.kind == SettingKind::kPad) controls.push_back(setting(s));
    controls.push_back(heading("Mouse"));
    controls.push_back(named("mouse", "sensitivity", 0.1));
    controls.push_back(named("mouse", "swap_buttons"));
    controls.push_back(named("mouse", "wheel_weapons"));
    controls.push_back(heading("Pad sticks"));
    // The steps differ with the size of the values: a press moves the dead zone by 1000 but the
    // response curve by 0.1, which also gives the curve one decimal on screen.
    controls.push_back(named("controller", "dead_zone", 1000));
    controls.push_back(named("controller", "crosshair_speed", 1));
    controls.push_back(named("controller", "crosshair_acceleration", 0.1));
    Item reset;
    reset.kind = Kind::kReset;
    reset.label = "Reset controls to defaults";
    controls.push_back(reset);
    controls.push_back(back);

    std::vector<Item>& game = m_items[int(Page::kGame)];
    game.push_back(named("game", "pause_on_focus_loss"));
    // The last argument marks these two as rules, to match Change, which saves them without
    // applying them.
    game.push_back(named("game", "respawn_keeps_lives", 1, true));
    game.push_back(named("game", "restart", 1, true));
    game.push_back(back);

    // Whatever the settings' [accessibility] section holds.
    std::vector<Item>& access = m_items[int(Page::kAccess)];
    for (const SettingInfo& s : SectionSettings("accessibility")) {
        // A whole number with a range wider than 20 moves by 4: one from 16 to 64 takes 12 presses
        // end to end instead of 48. A range of exactly 20 still moves by 1.
        const bool size = s.kind == SettingKind::kInt && s.max - s.min > 20;
        access.push_back(setting(s, size ? 4 : 1));
    }
    access.push_back(back);

    std::vector<Item>& about = m_items[int(Page::kAbout)];
    about.push_back(info("pexa", m_info.version));
    about.push_back(info("Licence", "GPL-3.0-or-later"));
    about.push_back(info("Settings file:", ""));
    // Paths are passed as labels with no value, so each gets a line of its own below its caption.
    // The item copies the characters, so the pointer need not stay valid.
    about.push_back(info(m_info.settingsFile.empty() ? "(none)" : m_info.settingsFile.c_str(), ""));
    about.push_back(info("Screenshots:", ""));
    about.push_back(info(m_info.screenshotDir.c_str(), ""));
    about.push_back(info("Replays:", ""));
    about.push_back(info(m_info.replaysDir.empty() ? "(none)" : m_info.replaysDir.c_str(), ""));
    about.push_back(back);
}

// ---------------------------------------------------------------------------
// Opening, moving

void COptionsMenu::Open() {
    // The page is set before MoveTo, which works on the current page's items; the menu then shows
    // its first page with the item last left there.
    m_bOpen = true;
    m_capture = Capture::kNone;
    m_strNote.clear();
    m_page = Page::kMain;
    m_nFirst = 0;
    MoveTo(m_nMainSelected);
}

void COptionsMenu::Close() {
    // m_nSelected counts items of the current page, so it is worth remembering only when that is
    // the first page.
    if (m_page == Page::kMain) m_nMainSelected = m_nSelected;
    m_bOpen = false;
    m_capture = Capture::kNone;
    m_strNote.clear();
}

// The Controls page starts with a heading, so it gives 1 there. The 0 for a page with nothing to
// select is harmless, as MoveTo checks the index again.
int COptionsMenu::FirstSelectable(Page page) const {
    const std::vector<Item>& items = m_items[int(page)];
    for (size_t i = 0; i < items.size(); ++i)
        if (Selectable(items[i])) return int(i);
    return 0;
}

void COptionsMenu::Go(Page page) {
    // Must come before m_page changes, or the new page's number would be stored with the old
    // page's selection.
    if (m_page == Page::kMain) m_nMainSelected = m_nSelected;
    m_page = page;
    m_nFirst = 0;
    m_strNote.clear();
    m_capture = Capture::kNone;
    // Leaving a page drops a delete that was waiting to be confirmed.
    m_nConfirmDelete = -1;
    // The list is refreshed before MoveTo, which limits the selection to the number of items there
    // are now.
    if (page == Page::kReplays) RefreshReplays();
    MoveTo(page == Page::kMain ? m_nMainSelected : FirstSelectable(page));
}

void COptionsMenu::Back() {
    // A replay action that was pending takes this press for itself; the page changes only on the
    // next one.
    if (CancelReplayAction()) return;
    if (m_page == Page::kMain) {
        Close();
    } else if (m_page == Page::kReplay) {
        // Go selects the list's first item, so the line the replay was opened from is restored
        // afterwards. If the list has become shorter, MoveTo brings the line back into range.
        Go(Page::kReplays);
        MoveTo(m_nReplayLine);
    } else {
        Go(Page::kMain);
    }
}

// Takes any index: out of range is clamped, and a heading gives way to a neighbour. Home on the
// Controls page asks for 0, a heading, and lands on 1. An empty page leaves the selection as it
// was.
void COptionsMenu::MoveTo(int index) {
    const auto count = int(Items().size());
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (!Selectable(Items()[size_t(index)])) {
        // The nearest selectable item after it, else before it.
        int i = index;
        while (i < count && !Selectable(Items()[size_t(i)])) ++i;
        if (i == count) {
            i = index;
            while (i > 0 && !Selectable(Items()[size_t(i)])) --i;
        }
        index = i;
    }
    m_nSelected = index;
    Scroll();
}

// Unlike MoveTo, this wraps round and counts only selectable items, so half a page down is that
// many real choices however many headings lie between.
void COptionsMenu::Move(int step) {
    const auto count = int(Items().size());
    if (count == 0 || step == 0) return;
    int i = m_nSelected;
    // One step at a time, over headings; wrapping round at the ends.
    for (int n = 0; n < std::abs(step); ++n) {
        int next = i;
        // Adding count keeps the remainder from going negative: up from 0 of 8 items gives (0 - 1
        // + 8) % 8 = 7. The limit on tries ends the search on a page with nothing to select, after
        // one full round back to the start.
        for (int tries = 0; tries < count; ++tries) {
            next = (next + (step > 0 ? 1 : -1) + count) % count;
            if (Selectable(Items()[size_t(next)])) break;
        }
        i = next;
    }
    m_nSelected = i;
    Scroll();
}

// Moves the window of visible items no further than needed to hold the selection. If ten items
// fitted and the window began at 0, selecting item 14 would make it begin at 5, showing 5 to 14.
void COptionsMenu::Scroll() {
    const auto count = int(Items().size());
    if (count <= kVisibleItems) {
        m_nFirst = 0;
        return;
    }
    // The heading above the selection shows with it.
    int top = m_nSelected;
    if (top > 0 && Items()[size_t(top - 1)].kind == Kind::kHeading) --top;
    if (top < m_nFirst) m_nFirst = top;
    // Tested after the heading, so the selection itself stays visible even if both could not be.
    if (m_nSelected >= m_nFirst + kVisibleItems) m_nFirst = m_nSelected - kVisibleItems + 1;
    // The early return above guarantees that count is greater than kVisibleItems, so the upper
    // limit is not below 0, as std::clamp requires.
    m_nFirst = std::clamp(m_nFirst, 0, count - kVisibleItems);
}

// Null when the page has no item at the selection. The pointer leads into the page's own list and
// must not be kept across a rebuild of that page's items.
const COptionsMenu::Item* COptionsMenu::Selected() const {
    if (m_nSelected < 0 || size_t(m_nSelected) >= Items().size()) return nullptr;
    return &Items()[size_t(m_nSelected)];
}

// ---------------------------------------------------------------------------
// Input

void COptionsMenu::OnKey(uint8_t code) {
    if (!m_bOpen) return;
    // Captures come before the menu's own keys, so that an arrow or Enter can be bound instead of
    // moving the selection.
    if (m_capture == Capture::kKey) {
        BindKey(code);
        return;
    }
    // While a pad button is awaited, keys other than Esc are swallowed, so the selection cannot
    // move away from the item being bound.
    if (m_capture == Capture::kPad) {
        if (code == DIK_ESCAPE) {
            m_capture = Capture::kNone;
            m_strNote = "Not changed";
        }
        return;
    }
    switch (code) {
    case DIK_UP:
    case DIK_W:
        Move(-1);
        break;
    case DIK_DOWN:
    case DIK_S:
        Move(1);
        break;
    case DIK_PRIOR:
        // Division drops the fraction towards zero, so both directions go equally far: -9 / 2 is
        // -4 and 9 / 2 is 4.
        Move(-kVisibleItems / 2);
        break;
    case DIK_NEXT:
        Move(kVisibleItems / 2);
        break;
    case DIK_HOME:
        MoveTo(0);
        break;
    case DIK_END:
        MoveTo(int(Items().size()) - 1);
        break;
    case DIK_LEFT:
    case DIK_A:
        Activate(-1);
        break;
    case DIK_RIGHT:
    case DIK_D:
        Activate(1);
        break;
    case DIK_RETURN:
    case DIK_NUMPADENTER:
    case DIK_SPACE:
        Activate(0);
        break;
    case DIK_ESCAPE:
    case DIK_BACK:
    case DIK_F10:
        // F10 leaves the menu from whichever page is open; Esc and Backspace go up one level at a
        // time.
        if (code == DIK_F10) {
            Close();
        } else {
            Back();
        }
        break;
    default:
        break;
    }
}

void COptionsMenu::OnPadButton(int button) {
    if (!m_bOpen) return;
    // As with keys, the capture comes first, so the directional pad and the Back button can be
    // bound.
    if (m_capture == Capture::kPad) {
        BindPadButton(button);
        return;
    }
    // A pad button neither answers nor cancels a wait for a key; that takes the keyboard.
    if (m_capture == Capture::kKey) return;
    switch (PadInput(button)) {
    case PadInput::kDpUp: Move(-1); break;
    case PadInput::kDpDown: Move(1); break;
    case PadInput::kDpLeft: Activate(-1); break;
    case PadInput::kDpRight: Activate(1); break;
    case PadInput::kA:
    case PadInput::kStart: Activate(0); break;
    case PadInput::kB:
    case PadInput::kBack: Back(); break;
    case PadInput::kGuide: Close(); break;
    default: break;
    }
}

void COptionsMenu::OnPointerMove(int line) {
    if (!m_bOpen || Capturing() || line < 1) return;
    const int index = m_nFirst + line - 1;
    if (index < int(Items().size()) && Selectable(Items()[size_t(index)])) m_nSelected = index;
}

void COptionsMenu::OnPointerClick(int line, bool right) {
    if (!m_bOpen || Capturing() || line < 0) return;
    // The title acts as the way back, as its "<" suggests; on the first page it closes the menu.
    if (line == 0) {
        Back();
        return;
    }
    const int index = m_nFirst + line - 1;
    if (index >= int(Items().size()) || !Selectable(Items()[size_t(index)])) return;
    m_nSelected = index;
    const Item& item = Items()[size_t(index)];
    // A number or a choice steps on; the right button steps back.
    if (item.kind == Kind::kSetting) {
        Activate(right ? -1 : 1);
    } else if (!right) {
        Activate(0);
    }
}

// Positive notches move the selection up, hence the sign; several notches at once move that many
// items.
void COptionsMenu::OnWheel(int notches) {
    if (!m_bOpen || Capturing()) return;
    Move(-notches);
}

// Enter (direction 0), Right (1) or Left (-1) on the selected item.
void COptionsMenu::Activate(int direction) {
    const Item* item = Selected();
    if (item == nullptr) return;
    // Left and Right suit values, so the items that go back, reset or open a replay answer only to
    // Enter. A link also opens with Right, but not with Left.
    switch (item->kind) {
    case Kind::kLink:
        if (direction >= 0) Go(item->target);
        break;
    case Kind::kBack:
        if (direction == 0) Back();
        break;
    case Kind::kReset:
        if (direction == 0) ResetControls();
        break;
    case Kind::kSetting:
        Step(*item, direction == 0 ? 1 : direction);
        break;
    case Kind::kKeys:
        if (direction == 0) {
            // Nothing changes yet: OnKey sends the next key to BindKey, which ends the capture
            // whatever the key is.
            m_capture = Capture::kKey;
            m_strNote.clear();
        }
        break;
    case Kind::kPad: {
        SettingInfo info;
        if (!FindSettingInfo(item->section, item->key, &info)) break;
        // A stick's axis is chosen from the list; a button can be pressed.
        const bool stick = !info.choices.empty() && PadInputIsStick(PadInputFromName(info.choices.front()));
        // Enter on a button waits for a press, while Left and Right walk through the list of
        // names. An axis has no press to wait for, so Enter steps it forward like Right.
        if (direction == 0 && !stick) {
            m_capture = Capture::kPad;
            m_strNote.clear();
            break;
        }
        const std::string now = SettingValueText(m_settings, item->section, item->key);
        const auto at = std::find(info.choices.begin(), info.choices.end(), now);
        const int count = int(info.choices.size());
        if (count == 0) break;
        int i = at == info.choices.end() ? 0 : int(at - info.choices.begin());
        // The second remainder handles a step back from the first choice: with 6 choices, (0 - 1)
        // % 6 is -1, and adding 6 makes it 5. A current value not in the list counts as the first.
        i = ((i + (direction == 0 ? 1 : direction)) % count + count) % count;
        // The guide button opens this menu.
        if (PadInputFromName(info.choices[size_t(i)]) == PadInput::kGuide)
            i = ((i + (direction < 0 ? -1 : 1)) % count + count) % count;
        Change(item->section, item->key, info.choices[size_t(i)]);
        break;
    }
    case Kind::kReplay:
        if (direction == 0) OpenReplay(item->entry);
        break;
    case Kind::kAction:
        // Keeping a replay is a switch, so Left and Right work it too; the other actions need
        // Enter.
        if (direction == 0 || item->action == Action::kKeep) DoReplayAction(item->action);
        break;
    case Kind::kHeading:
    case Kind::kInfo:
        break;
    }
}

// Works out the next value as text and leaves the storing to Change. Choices wrap round at the
// ends, numbers stop at their limits, and a switch flips in either direction.
void COptionsMenu::Step(const Item& item, int direction) {
    SettingInfo info;
    if (!FindSettingInfo(item.section, item.key, &info)) return;
    const std::string now = SettingValueText(m_settings, item.section, item.key);
    std::string next;
    switch (info.kind) {
    case SettingKind::kBool:
        next = now == "true" ? "false" : "true";
        break;
    case SettingKind::kChoice: {
        const int count = int(info.choices.size());
        if (count == 0) return;
        const auto at = std::find(info.choices.begin(), info.choices.end(), now);
        const int i = at == info.choices.end() ? 0 : int(at - info.choices.begin());
        next = info.choices[size_t(((i + direction) % count + count) % count)];
        break;
    }
    case SettingKind::kInt:
    case SettingKind::kFloat: {
        // With step 10, a value of 73 set by hand goes up to round(7.3 + 1) * 10 = 80 and then on
        // in tens. Clamping comes after the grid, so a limit that is not a multiple of the step
        // can still be reached.
        const double value = std::strtod(now.c_str(), nullptr);
        // On the step's grid, within the range.
        double stepped = std::round(value / item.step + direction) * item.step;
        stepped = std::clamp(stepped, info.min, info.max);
        if (info.kind == SettingKind::kInt) stepped = std::round(stepped);
        next = NumberText(stepped, info.kind == SettingKind::kInt ? 1 : item.step);
        // At a limit the clamped number equals the old one; stopping here avoids a needless save
        // and a sample for no change.
        if (std::strtod(next.c_str(), nullptr) == value) return;
        break;
    }
    case SettingKind::kKeys:
    case SettingKind::kPad:
    case SettingKind::kText:
        return;
    }
    if (!Change(item.section, item.key, next)) return;
    // Played after Change, so the new level is already applied when it is heard. The argument is
    // true for the music volume and false for the other sound settings.
    if (item.section == "sound" && sample) {
        // Turned off: nothing to hear.
        if (item.key != "mute" || next == "false") sample(item.key == "music_volume");
    }
}

// The one way for the player's changes into the settings. A refused value leaves its reason in the
// note and calls no hook. A failed save still returns true: the new value holds in memory, and the
// note tells why it was not written.
bool COptionsMenu::Change(const std::string& section, const std::string& key, const std::string& value) {
    std::string problem;
    if (!SetSettingValue(&m_settings, section, key, value, &problem)) {
        m_strNote = problem;
        return false;
    }
    m_strNote.clear();
    // In [game] only the pause setting can change during play; any other key there counts as a
    // rule and is not sent to apply.
    const bool rule = section == "game" && key != "pause_on_focus_loss";
    if (apply && !rule) apply(section, key, m_settings);
    if (save) {
        // The text is read back from the settings, so what is saved is the value as stored rather
        // than as it was passed in.
        const std::string why = save(section, key, SettingValueText(m_settings, section, key));
        if (!why.empty()) m_strNote = "Not saved: " + why;
    }
    if (rule && m_strNote.empty()) m_strNote = "Saved: takes effect at the next start of the program.";
    return true;
}

void COptionsMenu::BindKey(uint8_t code) {
    const Item* item = Selected();
    // Ended before any check, so a refused key also returns the menu to normal and Enter must be
    // pressed again for another try.
    m_capture = Capture::kNone;
    if (item == nullptr || item->kind != Kind::kKeys) return;
    if (code == DIK_ESCAPE) {
        m_strNote = "Not changed";
        return;
    }
    // Bindings are stored by name, so a key without one could not be written down.
    const char* name = input::KeyName(code);
    if (name == nullptr) {
        m_strNote = "That key has no name here; not bound";
        return;
    }
    if (const char* use = ReservedKeyUse(code)) {
        m_strNote = std::string(name) + " is kept for " + use + "; not bound";
        return;
    }
    // This one name is passed as the whole value, not added to the keys the action had.
    if (!Change(item->section, item->key, name)) return;
    // A key may drive several actions: say which others it drives.
    std::string others;
    // Sharing a key is allowed, so this only informs, after the binding is made. The key code is
    // compared with each key bound to the other actions, and their labels are joined with commas.
    for (const Item& other : m_items[int(Page::kControls)]) {
        if (other.kind != Kind::kKeys || other.key == item->key) continue;
        const int action = GameActionFromName(other.key);
        if (action < 0) continue;
        const CKeyBindings& keys = m_settings.keys;
        for (int i = 0; i < keys.m_nKeys[action]; ++i)
            if (keys.m_anKeys[action][i] == code) others += (others.empty() ? "" : ", ") + other.label;
    }
    if (!others.empty()) {
        // Change may have left a "Not saved" note; it is put on a second line so that the sharing
        // notice does not hide it.
        const std::string saved = m_strNote;
        m_strNote = std::string(name) + " is also used for " + others;
        if (!saved.empty()) m_strNote += "\n" + saved;
    }
}

void COptionsMenu::BindPadButton(int button) {
    const Item* item = Selected();
    m_capture = Capture::kNone;
    if (item == nullptr || item->kind != Kind::kPad) return;
    if (PadInput(button) == PadInput::kGuide) {
        m_strNote = "The guide button opens this menu; not bound";
        return;
    }
    // Only numbers from 0 up to the first axis are buttons; anything else is dropped without a
    // note, though the capture has already ended.
    const char* name = button >= 0 && button < kPadFirstAxis ? PadInputName(PadInput(button)) : nullptr;
    if (name == nullptr) return;
    Change(item->section, item->key, name);
}

// Goes through Change for each setting, so the hooks hear of them one by one. Values already at
// their default are skipped and cause no save.
void COptionsMenu::ResetControls() {
    const PexaSettings defaults;
    std::string failed;
    for (const char* section : {"keys", "mouse", "controller"}) {
        for (const SettingInfo& s : SectionSettings(section)) {
            const std::string value = SettingValueText(defaults, s.section, s.key);
            if (SettingValueText(m_settings, s.section, s.key) == value) continue;
            Change(s.section, s.key, value);
            // Change clears the note on success, so an earlier failure would be lost without this
            // copy. These sections hold no rules, so a note left here means trouble; with several
            // failures the last is shown.
            if (!m_strNote.empty()) failed = m_strNote;
        }
    }
    m_strNote = failed.empty() ? "The controls are at their defaults" : failed;
}

// Takes in a value changed outside the menu: it calls neither apply nor save, and leaves the note
// alone.
void COptionsMenu::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    SetSettingValue(&m_settings, section, key, value, nullptr);
}

// ---------------------------------------------------------------------------
// What is shown

std::string COptionsMenu::ValueText(const Item& item) const {
    switch (item.kind) {
    case Kind::kLink:
        return ">";
    case Kind::kInfo:
    case Kind::kReplay:
        return item.text;
    case Kind::kAction:
        if (item.action == Action::kKeep && m_nReplay >= 0)
            return m_replayEntries[size_t(m_nReplay)].kept ? "on" : "off";
        return "";
    case Kind::kKeys:
    case Kind::kPad: {
        // Compares addresses, so item must be the element in the page's list; a copy would not
        // show the dots that mark the binding being waited for.
        if (&item == Selected() && Capturing()) return "...";
        const std::string value = SettingValueText(m_settings, item.section, item.key);
        return value.empty() ? "none" : value;
    }
    case Kind::kSetting: {
        SettingInfo info;
        FindSettingInfo(item.section, item.key, &info);
        const std::string value = SettingValueText(m_settings, item.section, item.key);
        if (info.kind == SettingKind::kBool) return value == "true" ? "on" : "off";
        // Shown as a word because 0 here is not a size; the stored value stays "0".
        if (item.section == "display" && item.key == "window_scale" && value == "0") return "largest";
        if (info.kind == SettingKind::kFloat) return NumberText(std::strtod(value.c_str(), nullptr), item.step);
        return value;
    }
    case Kind::kHeading:
    case Kind::kReset:
    case Kind::kBack:
        break;
    }
    return "";
}

// The whole page without title or scrolling, and with headings unadorned, unlike Lines.
std::vector<std::string> COptionsMenu::PageItems(Page page) const {
    std::vector<std::string> out;
    for (const Item& item : m_items[int(page)]) {
        const std::string value = ValueText(item);
        out.push_back(value.empty() ? item.label : item.label + "\t" + value);
    }
    return out;
}

std::vector<std::string> COptionsMenu::Lines() const {
    std::vector<std::string> lines;
    std::string title = kPageTitles[int(m_page)];
    if (m_page != Page::kMain) title = "< " + title;
    const auto count = int(Items().size());
    // Shown only when the page does not fit, and counted from 1: if ten of 30 items fitted, a
    // window starting at 5 would read "6-15 of 30".
    if (count > kVisibleItems)
        title += "\t" + std::to_string(m_nFirst + 1) + "-" + std::to_string(std::min(count, m_nFirst + kVisibleItems)) +
                 " of " + std::to_string(count);
    lines.push_back(title);
    for (int i = m_nFirst; i < count && i < m_nFirst + kVisibleItems; ++i) {
        const Item& item = Items()[size_t(i)];
        const std::string value = ValueText(item);
        std::string line = item.kind == Kind::kHeading ? "- " + item.label + " -" : item.label;
        if (!value.empty()) line += "\t" + value;
        lines.push_back(line);
    }
    return lines;
}

int COptionsMenu::SelectedLine() const { return m_nSelected - m_nFirst + 1; }

std::string COptionsMenu::SelectedLabel() const {
    const Item* item = Selected();
    return item ? item->label : std::string();
}

std::string COptionsMenu::SelectedValue() const {
    const Item* item = Selected();
    return item ? ValueText(*item) : std::string();
}

// The most urgent text wins: the prompt of a capture, then the result of the last action, then the
// warning for a selected rule, and last the page's general hint. A result therefore hides the hint
// until the note is cleared.
std::string COptionsMenu::Note() const {
    if (m_capture == Capture::kKey)
        return "Press a key for " + SelectedLabel() + " (Esc: cancel)";
    if (m_capture == Capture::kPad)
        return "Press a button on the pad for " + SelectedLabel() + " (Esc: cancel)";
    if (!m_strNote.empty()) return m_strNote;
    const Item* item = Selected();
    if (item != nullptr && item->rule)
        return "A rule change: named in every recording, it takes effect at the next start of the program.";
    switch (m_page) {
    case Page::kMain:
        return "Arrows: choose   Enter: open   Esc: back to the game";
    case Page::kAccess:
        return "Drawn over the picture only: the game is the same.";
    case Page::kAbout:
        return "A game of our own, free software under the GNU GPL, version 3 or later.";
    case Page::kReplays:
        return "Enter: watch, keep or delete   Esc: back";
    case Page::kReplay:
        return "Kept replays stay however many newer ones come.";
    default:
        return "Left, Right: change   Esc: back";
    }
}
