// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Values written back into the player's settings file: only the changed
// line changes, the file is replaced whole or not at all (links followed,
// pipes and devices refused, read-only, immutable and full file systems
// leaving it as it was), command-line values are never written; and where
// screenshots go (user-dirs.dirs as xdg-user-dirs reads it).
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "support/RunProgram.h"
#include "support/ScopedEnv.h"
#include "support/ToolFiles.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// The text

TEST(SettingsRewrite, ChangesOnlyTheLineThatCounts) {
    // The table compares the whole text byte for byte, so a row also fails when a blank, a comment
    // or a line end elsewhere moves. Each row's changes go in as one call, and added lines come
    // out in the order given: the CRLF row adds mute to [sound], then a new [display] at the end.
    const struct {
        const char* name;
        std::string text;
        std::vector<SettingChange> changes;
        std::string want;
    } cases[] = {
        {"value, spacing, spelling and comment kept",
         "# mine\n\n[sound]\n  Volume =  40   # quiet\nfoo = bar\n",
         {{"sound", "volume", "70"}},
         "# mine\n\n[sound]\n  Volume =  70   # quiet\nfoo = bar\n"},
        {"no blanks around =", "[sound]\nvolume=40\n", {{"sound", "volume", "7"}}, "[sound]\nvolume=7\n"},
        {"unknown sections and lines untouched",
         "[weird]\nvolume = 1\nnonsense\n[sound]\nvolume = 40\nloudness = 3\n",
         {{"sound", "volume", "70"}},
         "[weird]\nvolume = 1\nnonsense\n[sound]\nvolume = 70\nloudness = 3\n"},
        {"CRLF kept on changed and added lines",
         "[sound]\r\nvolume = 40\r\n\r\n[game]\r\n",
         {{"sound", "volume", "70"}, {"sound", "mute", "true"}, {"display", "vsync", "false"}},
         "[sound]\r\nvolume = 70\r\nmute = true\r\n\r\n[game]\r\n\r\n[display]\r\nvsync = false\r\n"},
        {"the later of two sections",
         "[sound]\nvolume = 10\n[display]\nvsync = true\n[sound]\nvolume = 20\n",
         {{"sound", "volume", "70"}},
         "[sound]\nvolume = 10\n[display]\nvsync = true\n[sound]\nvolume = 70\n"},
        {"the later of two lines in one section",
         "[sound]\nvolume = 10\nvolume = 20\n",
         {{"sound", "volume", "70"}},
         "[sound]\nvolume = 10\nvolume = 70\n"},
        {"added at the end of the section, before the next section's comment",
         "[sound]\nvolume = 40\n# loud\n\n# the screen\n[display]\n",
         {{"sound", "mute", "true"}},
         "[sound]\nvolume = 40\n# loud\nmute = true\n\n# the screen\n[display]\n"},
        {"added to the last of two sections",
         "[sound]\nvolume = 40\n[game]\nrestart = false\n[sound]\n",
         {{"sound", "mute", "true"}},
         "[sound]\nvolume = 40\n[game]\nrestart = false\n[sound]\nmute = true\n"},
        {"added right under a section head", "[sound]\n\n[game]\n", {{"sound", "mute", "true"}},
         "[sound]\nmute = true\n\n[game]\n"},
        {"a commented-out line stays a comment", "[sound]\n# volume = 10\n", {{"sound", "volume", "70"}},
         "[sound]\n# volume = 10\nvolume = 70\n"},
        {"the same key of another section untouched",
         "[controller]\nenabled = true\n[sound]\n",
         {{"sound", "enabled", "false"}},
         "[controller]\nenabled = true\n[sound]\nenabled = false\n"},
        {"a section head in any case, with a comment", "[ Sound ] # mine\nVOLUME = 1\n", {{"sound", "volume", "70"}},
         "[ Sound ] # mine\nVOLUME = 70\n"},
        {"an empty value before a comment", "[sound]\nvolume = # later\n", {{"sound", "volume", "70"}},
         "[sound]\nvolume = 70 # later\n"},
        {"missing section appended", "# mine\n[game]\nrestart = true\n", {{"sound", "volume", "70"}},
         "# mine\n[game]\nrestart = true\n\n[sound]\nvolume = 70\n"},
        {"empty file", "", {{"sound", "volume", "70"}}, "[sound]\nvolume = 70\n"},
        {"last line without a line end, changed", "[sound]\nvolume = 40", {{"sound", "volume", "70"}},
         "[sound]\nvolume = 70"},
        {"last line without a line end, added after", "[sound]\nmute = false", {{"sound", "volume", "70"}},
         "[sound]\nmute = false\nvolume = 70\n"},
        {"section appended after a last line without a line end", "[game]\nrestart = true",
         {{"sound", "volume", "70"}}, "[game]\nrestart = true\n\n[sound]\nvolume = 70\n"},
        {"a colour value replaced, not kept as a comment",
         "[accessibility]\ncrosshair_outline_colour = #ff00ff # mine\n",
         {{"accessibility", "crosshair_outline_colour", "cyan"}},
         "[accessibility]\ncrosshair_outline_colour = cyan # mine\n"},
        {"a byte order mark kept, its section found", "\xEF\xBB\xBF[sound]\nvolume = 1\n",
         {{"sound", "volume", "70"}}, "\xEF\xBB\xBF[sound]\nvolume = 70\n"},
    };
    // ASSERT_TRUE further down returns from the whole test, so a row whose change is refused as an
    // override also keeps the rows after it from running; the trace names the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = RewriteSettingsText(c.text, c.changes);
        EXPECT_EQ(got, c.want);
        // And the file reads as the values say.
        PexaSettings read, want;
        // The expected settings come by another way than the rewrite: parse the original text,
        // then lay each change over it as an override. Equality then shows both that the new value
        // is read back and that no other setting shifted. What lands in ignored is not checked,
        // since rows hold unknown lines on purpose.
        std::vector<std::string> ignored;
        ParseSettingsText(got, "test", &read, &ignored);
        ParseSettingsText(c.text, "test", &want, &ignored);
        // The pieces are joined in command-line form, so {"sound", "volume", "70"} is applied as
        // "sound.volume=70".
        for (const SettingChange& change : c.changes)
            ASSERT_TRUE(ApplySettingOverride(change.section + "." + change.key + "=" + change.value, &want, nullptr));
        EXPECT_EQ(read, want);
    }
}

// Section and key are found in any case, a list comes back joined by a comma and a blank, and a
// key that does not exist gives an empty string. The keys row relies on the built-in default, as
// nothing here sets it.
TEST(SettingsRewrite, ValuesAreNamedAsTheFileWritesThem) {
    PexaSettings s;
    s.sound.nVolume = 30;
    s.sound.bMute = true;
    EXPECT_EQ(SettingValueText(s, "sound", "volume"), "30");
    EXPECT_EQ(SettingValueText(s, "Sound", "Mute"), "true");
    EXPECT_EQ(SettingValueText(s, "keys", "up"), "Up, W");
    EXPECT_EQ(SettingValueText(s, "sound", "loudness"), "");
}

// The name comes back lower-cased and without blanks, so " Sound . Volume = 40" gives
// "sound.volume". It is empty for an unknown key, for a missing section, and also for a known key
// with a refused value: 400 is out of range for volume, so the assignment has no name.
TEST(SettingsRewrite, CommandLineAssignmentsAreNamed) {
    const struct {
        const char* assignment;
        const char* want;
    } cases[] = {
        {"sound.volume=40", "sound.volume"},
        {" Sound . Volume = 40", "sound.volume"},
        {"keys.up=Up, W", "keys.up"},
        {"sound.volume=400", ""},
        {"sound.loudness=4", ""},
        {"volume=4", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingOverrideName(c.assignment), c.want) << c.assignment;
}

// ---------------------------------------------------------------------------
// The file

class SettingsSave : public ::testing::Test {
protected:
    // dir must be declared before path, because members are initialised in that order and path is
    // built from dir. Each test gets its own fixture object and so starts with its own strings.
    ScratchDir dir{"settings-save"};
    std::string path = dir.File("pexa.ini");
    std::string error;
};

// Three folder levels are missing at the start, and each must be made along with the file.
TEST_F(SettingsSave, MakesAMissingFileAndItsFolders) {
    const std::string target = dir.File("home/.config/pexa/pexa.ini");
    ASSERT_TRUE(SaveSettings(target, {{"sound", "volume", "40"}}, &error)) << error;
    EXPECT_EQ(ReadText(target), "[sound]\nvolume = 40\n");
    for (const char* folder : {"home", "home/.config", "home/.config/pexa"}) {
        struct stat st;
        ASSERT_EQ(::stat(dir.File(folder).c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries; what is left must let the
        // owner in and nobody else.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // Listing the folder, not just looking for the file, catches a temporary file left behind by
    // the save.
    EXPECT_EQ(FolderEntries(dir.File("home/.config/pexa")), std::vector<std::string>{"pexa.ini"});
}

TEST_F(SettingsSave, KeepsThePlayersLinesAndPermissions) {
    WriteText(path, "# my settings\n\n[sound]\nvolume = 90 # loud\nmy_own = 1\n");
    // chmod sets the mode exactly, whatever the umask is. 0640 is neither the owner-only 0600 nor
    // the common 0644, so a replacement file that merely took a usual creation mode would be
    // noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(SaveSettings(path, {{"sound", "volume", "40"}, {"sound", "mute", "true"}}, &error)) << error;
    EXPECT_EQ(ReadText(path), "# my settings\n\n[sound]\nvolume = 40 # loud\nmy_own = 1\nmute = true\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The wider mask takes in the set-user, set-group and sticky bits too, so a save that added
    // one of them would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"pexa.ini"});
}

// Each bad change is sent behind a good one, mute = true, so the unchanged file shows that a save
// applies all its changes or none. The list covers a value out of range, an unknown key, an
// unknown section, a line break that would add a second setting, and a # set off by blanks, which
// would read back as a comment.
TEST_F(SettingsSave, ABadValueIsRefusedAndTheFileKept) {
    WriteText(path, "[sound]\nvolume = 90\n");
    for (const SettingChange& bad : std::vector<SettingChange>{{"sound", "volume", "101"},
                                                               {"sound", "loudness", "1"},
                                                               {"noise", "volume", "1"},
                                                               {"sound", "volume", "1\nmute = true"},
                                                               {"keys", "up", "Up # W"}}) {
        EXPECT_FALSE(SaveSettings(path, {{"sound", "mute", "true"}, bad}, &error)) << bad.value;
        EXPECT_EQ(ReadText(path), "[sound]\nvolume = 90\n");
    }
}

// A link is followed: the file it names is replaced in its own folder and the
// link stays a link.
TEST_F(SettingsSave, WritesThroughALink) {
    fs::create_directory(dir.File("real"));
    fs::create_directory(dir.File("conf"));
    WriteText(dir.File("real/pexa.ini"), "# mine\n[sound]\nvolume = 90\n");
    // The link's target is relative, so it has to be resolved from conf, the link's own folder;
    // taken from the working directory it would name some other place.
    fs::create_symlink("../real/pexa.ini", dir.File("conf/pexa.ini"));
    ASSERT_TRUE(SaveSettings(dir.File("conf/pexa.ini"), {{"sound", "volume", "40"}}, &error)) << error;
    // read_symlink throws when the path is no longer a link, so a save that put a regular file
    // over the link fails at this line.
    EXPECT_EQ(fs::read_symlink(dir.File("conf/pexa.ini")).string(), "../real/pexa.ini");
    EXPECT_EQ(ReadText(dir.File("real/pexa.ini")), "# mine\n[sound]\nvolume = 40\n");
    // Both folders are listed because a temporary file could be left beside the real file or
    // beside the link.
    EXPECT_EQ(FolderEntries(dir.File("real")), std::vector<std::string>{"pexa.ini"});
    EXPECT_EQ(FolderEntries(dir.File("conf")), std::vector<std::string>{"pexa.ini"});
}

TEST_F(SettingsSave, RefusesWhatIsNoRegularFile) {
    // Opening a pipe in the usual blocking way waits for the other end, which nobody opens here.
    // The save has to recognise the pipe beforehand, or the test would hang instead of fail.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder"));
    // The folder named by this link does not exist either. Saving makes missing folders for a
    // plain path, so the check after the loop makes sure that none is made through a dangling
    // link.
    fs::create_symlink(dir.File("nowhere/pexa.ini"), dir.File("dangling"));
    fs::create_symlink("fifo", dir.File("to-fifo"));
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"fifo", "is a named pipe"},
        {"folder", "is a directory"},
        {"dangling", "is a symbolic link to nothing"},
        {"to-fifo", "is a symbolic link to a named pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(SaveSettings(dir.File(c.name), {{"sound", "volume", "40"}}, &error));
        // rfind with position 0 can only match at the very start, so this is a "begins with" test.
        // The message must name the path the caller gave: for to-fifo that is the link, not the
        // pipe behind it.
        EXPECT_EQ(error.rfind("Cannot save the settings: " + dir.File(c.name) + " " + c.why, 0), 0u) << error;
        EXPECT_EQ(error.back(), '.') << error;
    }
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"dangling", "fifo", "folder", "to-fifo"}));
}

// Root ignores mode bits: an immutable file is what a root test can be
// refused. The file stays whole and no temporary file is left.
TEST_F(SettingsSave, AnImmutableFileIsLeftWhole) {
    WriteText(path, "# mine\n[sound]\nvolume = 90\n");
    // Setting the flag needs both the privilege and a file system that supports it, so the test is
    // skipped where either is lacking.
    if (!RunQuiet("chattr +i " + ShellQuote(path)))
        GTEST_SKIP() << "chattr +i does not work on this file system";
    // An immutable file cannot be deleted, even by root. The flag is cleared in a destructor so
    // that this happens on each way out of the test, and before the fixture's scratch folder is
    // destroyed.
    struct Unlock {
        std::string path;
        ~Unlock() { RunQuiet("chattr -i " + ShellQuote(path)); }
    } unlock{path};
    EXPECT_FALSE(SaveSettings(path, {{"sound", "volume", "40"}}, &error));
    // The message is built from the error number, so the test fixes the cause as EPERM; another
    // failure on the way, such as EACCES, would give a different text.
    EXPECT_EQ(error, "Cannot save the settings to " + path + ": " + std::strerror(EPERM) + ".");
    EXPECT_EQ(ReadText(path), "# mine\n[sound]\nvolume = 90\n");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"pexa.ini"});
}

// A small file system of its own, mounted over a folder of the scratch
// folder for the test's time; nullopt with the reason when mounting fails.
class Mount {
public:
    // The mount point has to exist before mount is called. The type is passed as the source as
    // well, since a tmpfs has no device behind it. A failed mount does not throw; it is kept as
    // text for the caller to show when skipping.
    Mount(const std::string& dir, const char* type, const char* options, unsigned long flags)
        : m_dir(dir) {
        fs::create_directories(dir);
        if (::mount(type, dir.c_str(), type, flags, options) == 0)
            m_bMounted = true;
        else
            m_strWhy = std::strerror(errno);
    }
    // MNT_DETACH takes the mount out of the tree even if something in it is still in use, so the
    // scratch folder underneath can be cleared afterwards. A mount that never succeeded is left
    // alone.
    ~Mount() {
        if (m_bMounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    // For a remount the kernel ignores source and type, hence the null pointers. On false, errno
    // still holds the reason and the caller prints it. Making the mount read-only is refused while
    // a file on it is open for writing.
    bool Remount(unsigned long flags) {
        return ::mount(nullptr, m_dir.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
    }

private:
    std::string m_dir;
    bool m_bMounted = false;
    std::string m_strWhy;
};

// mount is a local object, so it is unmounted before the fixture's scratch folder goes away.
TEST_F(SettingsSave, AFullOrReadOnlyFileSystemLeavesTheFileWhole) {
    const std::string folder = dir.File("small");
    Mount mount(folder, "tmpfs", "size=64k", 0);
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Why();
    const std::string target = folder + "/pexa.ini";
    // The text is 3028 bytes, 27 for the three lines and 3001 for the padding. It is large enough
    // to need room of its own when a new copy is written, yet fits easily into the 64k.
    const std::string text = "# mine\n[sound]\nvolume = 90\n" + std::string(3000, '#') + "\n";
    WriteText(target, text);

    // Full: a filler takes every block that is left.
    {
        FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'x');
        // The file system holds at most 16 blocks of 4096 bytes, so the loop soon ends with a
        // short write, which is the sign that it is full.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
    }
    EXPECT_FALSE(SaveSettings(target, {{"sound", "volume", "40"}}, &error));
    EXPECT_EQ(error, "Cannot save the settings to " + target + ": " + std::strerror(ENOSPC) + ".");
    EXPECT_EQ(ReadText(target), text);
    // Only the filler and the settings file may remain: a half-written temporary file would show
    // here.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"filler", "pexa.ini"}));
    // The filler goes before the remount, because nothing can be deleted afterwards, and so that
    // the next failure cannot come from lack of space.
    fs::remove(folder + "/filler");

    // Read-only.
    ASSERT_TRUE(mount.Remount(MS_RDONLY)) << std::strerror(errno);
    EXPECT_FALSE(SaveSettings(target, {{"sound", "volume", "40"}}, &error));
    EXPECT_EQ(error, "Cannot save the settings to " + target + ": " + std::strerror(EROFS) + ".");
    EXPECT_EQ(ReadText(target), text);
}

// The saver is given the lower-case "section.key" names that came from the command line and drops
// changes to them. If none are left, it reports kFromCommandLine and the file is not touched. In a
// mixed save the rest is written: volume stays 90 although 40 was passed, mute is added, and the
// result is plain kSaved.
TEST_F(SettingsSave, CommandLineValuesAreNeverWritten) {
    WriteText(path, "[sound]\nvolume = 90\n");
    const CSettingsSaver saver(path, {"sound.volume", "display.fullscreen"});
    EXPECT_TRUE(saver.FromCommandLine("Sound", "Volume"));
    EXPECT_FALSE(saver.FromCommandLine("sound", "mute"));
    EXPECT_EQ(saver.Save({{"sound", "volume", "40"}}, &error), CSettingsSaver::Result::kFromCommandLine);
    EXPECT_EQ(ReadText(path), "[sound]\nvolume = 90\n");
    EXPECT_EQ(saver.Save({{"sound", "volume", "40"}, {"sound", "mute", "true"}}, &error),
              CSettingsSaver::Result::kSaved)
        << error;
    EXPECT_EQ(ReadText(path), "[sound]\nvolume = 90\nmute = true\n");

    // The saver is built while nothing exists at its path; the pipe made afterwards is met only
    // when Save runs. With no command-line names the change is not filtered out, so the failure
    // comes from the file itself.
    const CSettingsSaver nowhere(dir.File("fifo"), {});
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(nowhere.Save({{"sound", "mute", "true"}}, &error), CSettingsSaver::Result::kFailed);
    EXPECT_NE(error.find("named pipe"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// Screenshots

TEST(ScreenshotFolder, UserDirsAreReadAsXdgUserDirsReadsThem) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/u/Bilder"},
        {"XDG_PICTURES_DIR=\"/data/photos\"\n", "/data/photos"},
        {"  XDG_PICTURES_DIR = \"$HOME/Fotos\"\n", "/home/u/Fotos"},
        {"XDG_PICTURES_DIR=\"$HOME/My\\\"Pics\\\\\"\n", "/home/u/My\"Pics\\"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u/"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", ""},            // only "$HOME/" or "/"
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},          // relative: ignored
        {"XDG_PICTURES_DIR=\"$HOMEPICS\"\n", ""},         // no variable but HOME
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},        // unquoted
        {"#XDG_PICTURES_DIR=\"/commented\"\n", ""},
        {"XDG_PICTURES_DIRS=\"/other\"\n", ""},
        {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second"},
        {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"relative\"\n", "/first"},
        {"XDG_PICTURES_DIR=\"/crlf\"\r\n", "/crlf"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PicturesDirFromUserDirs(c.text, "/home/u"), c.want) << c.text;
}

class ScreenshotFolderEnv : public ::testing::Test {
protected:
    void Set(const char* name, const std::string& value) { env.Set(name, value); }
    ScopedEnv env;
    ScratchDir dir{"screenshot-folder"};
};

TEST_F(ScreenshotFolderEnv, SettingThenPicturesFolderThenHome) {
    // home is only named here and not created until the end of the test, so the loop shows that
    // the screenshot folder is worked out without having to exist.
    const std::string home = dir.File("home");
    const std::string config = dir.File("config");
    fs::create_directories(config);
    Set("HOME", home);
    Set("XDG_CONFIG_HOME", config);
    const struct {
        const char* setting;
        const char* userDirs;  // nullptr: no such file
        std::string want;
    } cases[] = {
        {"", nullptr, home + "/Pictures/pexa"},
        {"", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder/pexa"},
        {"", "XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics/pexa"},
        {"", "XDG_PICTURES_DIR=\"relative\"\n", home + "/Pictures/pexa"},
        {"/shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/shots"},
        {"~/shots", nullptr, home + "/shots"},
        {"~", nullptr, home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + (c.userDirs ? c.userDirs : "(none)"));
        // The file of the previous row has to go, or a row with nullptr would read it. remove does
        // not complain when there is none, as on the first row.
        fs::remove(config + "/user-dirs.dirs");
        if (c.userDirs) WriteText(config + "/user-dirs.dirs", c.userDirs);
        PexaSettings settings;
        settings.paths.strScreenshots = c.setting;
        // A folder from the settings is used as it stands, with only a leading ~ replaced by the
        // home folder, while a pictures folder gets /pexa added. "/srv/pics/" gives
        // "/srv/pics/pexa" with a single slash. An unusable user-dirs line falls back to Pictures
        // under home, just like a missing file.
        EXPECT_EQ(ScreenshotFolder(settings, "/started/here"), c.want);
    }
    // Without XDG_CONFIG_HOME the file is looked for under ~/.config.
    env.Unset("XDG_CONFIG_HOME");
    fs::create_directories(home + "/.config");
    // Images appears in no earlier row, so this result can only come from the file under
    // ~/.config.
    WriteText(home + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Images\"\n");
    EXPECT_EQ(ScreenshotFolder(PexaSettings{}, "/started/here"), home + "/Images/pexa");
}

}  // namespace
