// The installed program: what `cmake --install` lays out under a DESTDIR runs
// from there on its own, its desktop files pass their validators, tapes are
// recognised by content, and every help topic the program names exists.

#include "support/commandRun.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavisto {
namespace {

using Outcome = test::CommandRun;
using test::runCommand;

// True whenever stat succeeds, for files and directories alike; any stat failure counts as
// missing.
bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The whole file as one string; a file that cannot be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One install per test suite into a temporary DESTDIR, shared by every test of the suite.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept on the heap until TearDownTestSuite, so the installed tree outlives each single
        // test.
        dir_ = new test::TempDir;
        root_ = dir_->file("root");
        // With DESTDIR and --prefix /usr the files land under root_/usr, which is where every test
        // below looks for them.
        const Outcome r = runCommand("DESTDIR=" + root_ + " " CMAKE_COMMAND " --install " TAVISTO_BUILD_DIR " --prefix /usr");
        // Only recorded here; SetUp fails each test on it and shows the install output.
        installed_ = r.status == 0;
        installLog_ = r.out;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

    // A command of the install, with nothing of the build tree to lean on.
    static Outcome installed(const std::string& command)
    {
        // Runs from the temp directory with LD_LIBRARY_PATH removed, a private config home, Qt's
        // offscreen platform and a 60 second limit, so only what the install holds can be found
        // and the user's own settings are not touched.
        return runCommand("cd " + dir_->path() + " && env -u LD_LIBRARY_PATH XDG_CONFIG_HOME=" + dir_->file("config") +
                   " QT_QPA_PLATFORM=offscreen timeout 60 " + root_ + "/usr/bin/" + command);
    }

    static test::TempDir* dir_;
    static std::string root_;
    static bool installed_;
    static std::string installLog_;
};

test::TempDir* Installed::dir_ = nullptr;
std::string Installed::root_;
bool Installed::installed_ = false;
std::string Installed::installLog_;

TEST_F(Installed, TheProgramsRunFromTheInstallWithoutTheBuildTree)
{
    // A new tape made by the installed tool must then be readable by its info command, whose
    // output names a version.
    const Outcome created = installed("tavisto-tool new " + dir_->file("t.tap"));
    ASSERT_EQ(created.status, 0) << created.out;
    const Outcome info = installed("tavisto-tool info " + dir_->file("t.tap"));
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("\"version\""), std::string::npos) << info.out;
    EXPECT_EQ(installed("tavisto-tool --help").status, 0);

    const Outcome help = installed("tavisto --help");
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_NE(help.out.find("-exportFolder"), std::string::npos) << help.out;

    // The private library is found through the programs' own run path.
    const Outcome ldd = runCommand("env -u LD_LIBRARY_PATH ldd " + root_ + "/usr/bin/tavisto-tool");
    // Every library must resolve without LD_LIBRARY_PATH, and at least one must come from under
    // root_.
    EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << ldd.out;
    EXPECT_NE(ldd.out.find(root_), std::string::npos) << "libtavisto comes from the install: " << ldd.out;
}

TEST_F(Installed, DesktopEntryMetadataAndIconsAreInPlaceAndValid)
{
    const std::string share = root_ + "/usr/share";
    for (const char* file : {"/applications/org.tavisto.Tavisto.desktop", "/metainfo/org.tavisto.Tavisto.metainfo.xml",
                             "/mime/packages/tavisto.xml", "/icons/hicolor/scalable/apps/tavisto.svg",
                             "/icons/hicolor/48x48/apps/tavisto.png", "/man/man1/tavisto.1.gz",
                             "/man/man1/tavisto-tool.1.gz", "/tavisto/help/Abstruct.htm"}) {
        EXPECT_TRUE(exists(share + file)) << file;
    }
    // Every page of the help, not only the contents it links from.
    const Outcome pages = runCommand("ls " TAVISTO_SOURCE_DIR "/help");
    // ls prints one help file name per line; each must be installed, not only the contents page
    // listed above.
    std::istringstream names(pages.out);
    for (std::string page; std::getline(names, page);) {
        EXPECT_TRUE(exists(share + "/tavisto/help/" + page)) << page;
    }
    const Outcome desktop = runCommand("desktop-file-validate " + share + "/applications/org.tavisto.Tavisto.desktop");
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    // Empty output is required as well as status zero, so warnings also fail the test.
    EXPECT_TRUE(desktop.out.empty()) << desktop.out;
    const Outcome appstream = runCommand("appstreamcli validate --no-net " + share + "/metainfo/org.tavisto.Tavisto.metainfo.xml");
    EXPECT_EQ(appstream.status, 0) << appstream.out;
    // The formatted page goes to /dev/null, so anything captured in out comes from the man
    // warnings.
    const Outcome man = runCommand("man --warnings -l " + share + "/man/man1/tavisto-tool.1.gz > /dev/null");
    EXPECT_TRUE(man.out.empty()) << man.out;
}

TEST_F(Installed, TapesAreRecognisedByTheirSignaturesNotByTheirExtension)
{
    const std::string share = root_ + "/usr/share";
    // Builds the MIME cache under share/mime from the installed tavisto.xml, before any type is
    // queried.
    ASSERT_EQ(runCommand("update-mime-database " + share + "/mime").status, 0);
    ASSERT_EQ(installed("tavisto-tool new " + dir_->file("real.tap")).status, 0);
    ASSERT_EQ(runCommand("cp " + dir_->file("real.tap") + " " + dir_->file("renamed.dat")).status, 0);
    // renamed.dat keeps a real tape's bytes under another extension, and other.tap has the tape
    // extension over other content, so only content can tell them apart.
    std::ofstream(dir_->file("other.tap"), std::ios::binary) << std::string("\x13\0\0\x03ZXSPECTRUM", 14)
                                                              << std::string(200, '\x01');
    const auto typeOf = [&](const std::string& name) {
        // XDG_DATA_HOME names a directory that is never created and XDG_DATA_DIRS puts the install
        // first, so the answer rests on the installed MIME data.
        const Outcome r = runCommand("XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME=" + dir_->file("nohome") + " XDG_DATA_DIRS=" + share +
                          ":/usr/share xdg-mime query filetype " + dir_->file(name));
        return r.out;
    };
    EXPECT_EQ(typeOf("real.tap"), "application/x-tavisto-tape\n");
    EXPECT_EQ(typeOf("renamed.dat"), "application/x-tavisto-tape\n");
    EXPECT_NE(typeOf("other.tap"), "application/x-tavisto-tape\n");
}

// Every topic the program opens (a "name.htm" string in src/ui) and every
// link between pages leads to a page of help/.
TEST(HelpPages, EveryTopicAndEveryLinkHasItsPage)
{
    const std::string help = std::string(TAVISTO_SOURCE_DIR) + "/help/";
    std::set<std::string> wanted;
    // grep -o prints each quoted name.htm found under src/ui on its own line, quotes included.
    const Outcome sources = runCommand("grep -rhoE '\"[A-Za-z0-9_]+\\.htm\"' " TAVISTO_SOURCE_DIR "/src/ui");
    std::istringstream lines(sources.out);
    for (std::string line; std::getline(lines, line);) {
        // Drops the two quotes: a line of 7 characters holding a.htm in quotes gives a.htm.
        wanted.insert(line.substr(1, line.size() - 2));
    }
    // Without any topic found, the check below would pass with nothing tested.
    EXPECT_FALSE(wanted.empty());
    const Outcome pages = runCommand("ls " + help);
    std::istringstream names(pages.out);
    // Captures a relative link target up to .htm; neither # nor : may occur before it, so
    // "page.htm#part" gives page.htm and a link with a scheme never matches.
    const std::regex link(R"(href\s*=\s*"([^"#:]+\.htm))");
    for (std::string page; std::getline(names, page);) {
        const std::string text = readText(help + page);
        for (std::sregex_iterator i(text.begin(), text.end(), link), end; i != end; ++i) {
            wanted.insert((*i)[1]);
        }
    }
    for (const std::string& topic : wanted) {
        EXPECT_TRUE(exists(help + topic)) << topic;
    }
}

}  // namespace
}  // namespace tavisto
