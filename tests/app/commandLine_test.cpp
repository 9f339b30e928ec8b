/*
 * Tests the command-line parser end to end. getOption strips a lower-cased option name off the
 * front of a string, and getOptionArgument takes one word or quoted string. parseCommandLine walks
 * a whole line, writing lasting choices such as export format, folder and MP3 options into a
 * Settings object, and returning per-run choices such as label, tape, debug mode and format in a
 * CommandLineRequest. Faults go to a RecordingMessagePort, whose shown list the tests compare text
 * for text. joinArguments and optionAfterTape cover the step from an argument vector to the single
 * line the parser reads.
 */
#include "app/commandLine.h"

#include "support/recordingMessagePort.h"

#include <gtest/gtest.h>

#include <utility>

namespace tavisto {
namespace {

// A dash starts an option for any word, but a slash only for a name the parser knows, so
// "/tmp/a.tap" and "/Loud x" come back whole with an empty name. A lone dash keeps the text as
// "-", while a dash followed by a blank yields an empty name and drops the dash, which ends the
// options.
TEST(GetOption, NamesAreLowerCasedAndSlashActsLikeDash)
{
    struct Case {
        const char* text;
        const char* name;
        const char* rest;
    } const cases[] = {
        {"-an x", "an", "x"},
        {"/AN x", "an", "x"},
        {"-ExportFolder   /tmp a.tap", "exportfolder", "/tmp a.tap"},
        {"-d", "d", ""},
        {"-", "", "-"},
        {"- a.tap", "", "a.tap"},  // an empty name ends the options
        {"/tmp/a.tap", "", "/tmp/a.tap"},  // a path, not an option
        {"/Loud x", "", "/Loud x"},
        {"a.tap", "", "a.tap"},
        {"", "", ""},
    };
    // getOption trims the string it is given in place, so the remainder is checked on the same
    // variable after the call; the row's input is streamed so a failure names its case.
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(getOption(text), c.name) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(GetOptionArgument, QuotedArgumentsKeepBlanksAndAnOpenQuoteIsReported)
{
    struct Case {
        const char* text;
        const char* argument;
        const char* rest;
        const char* message;
    } const cases[] = {
        {"word rest", "word", "rest", nullptr},
        {"word", "word", "", nullptr},
        {"\"two words\"   rest", "two words", "rest", nullptr},
        {"\"\" rest", "", "rest", nullptr},
        {"\"open quote a.tap", "", "open quote a.tap",
         "オプションの文字列がダブルクォートで始まっていますが、終わりのダブルクォートがありません。open quote a.tap"},
        {"", "", "", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh port per row keeps a message from one row from being counted against the next.
        test::RecordingMessagePort port;
        std::string text = c.text;
        EXPECT_EQ(getOptionArgument(text, port), c.argument) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        // An open quote makes the argument empty, hands back the remainder without the quote, and
        // shows exactly one non-system message that ends with that remainder.
        if (c.message) {
            ASSERT_EQ(port.shown.size(), 1u) << c.text;
            EXPECT_EQ(port.shown[0].text, c.message);
            EXPECT_FALSE(port.shown[0].system);
        } else {
            EXPECT_TRUE(port.shown.empty()) << c.text;
        }
    }
}

// Each test starts from general defaults built around a fixed documents folder, and parse resolves
// every tape against "/start/dir", so expected tape paths can be written out in full.
class CommandLineTest : public ::testing::Test {
protected:
    Settings s;
    test::RecordingMessagePort port;

    void SetUp() override { setGeneralDefaults(s, "/home/u/Documents"); }

    CommandLineRequest parse(const std::string& line) { return parseCommandLine(line, s, "/start/dir", port); }

    // Flattens the recorded messages to their texts so a test can compare the whole sequence,
    // including its order, in one check.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& m : port.shown) {
            texts.push_back(m.text);
        }
        return texts;
    }
};

TEST_F(CommandLineTest, CaseAndPrefixDoNotMatter)
{
    for (const char* line : {"-exportfolder /out", "/EXPORTFOLDER /out", "-ExportFolder /out"}) {
        // Cleared each round so that a pass cannot come from the value set by the previous
        // spelling.
        s.exportFolder = "";
        parse(line);
        EXPECT_EQ(s.exportFolder, "/out") << line;
    }
    EXPECT_TRUE(port.shown.empty());
}

// As --help says: the words given to options are no more case-sensitive
// than the option names.
TEST_F(CommandLineTest, OptionValuesIgnoreLetterCase)
{
    // Every word is in a case other than lower case, and none may draw a message; the expected
    // numbers are the values the parser stores for the lower-case words.
    const CommandLineRequest r = parse("-export WAV -ch Mono -codec PCM -bits 8 -om JOINT -pre CCITT a.tap");
    EXPECT_TRUE(port.shown.empty()) << (port.shown.empty() ? "" : port.shown[0].text);
    EXPECT_TRUE(r.exportRequested);
    EXPECT_EQ(s.exportFormat, 0);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.codec, WAVE_FORMAT_PCM);
    EXPECT_EQ(s.mp3OutputMode, 2);
    EXPECT_EQ(s.mp3PreEmphasis, 3);
    parse("-export Wma -ch STEREO -codec AdPcm b.tap");
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(s.exportFormat, 2);
    // "-export None" turns recStopExport off instead of choosing a format, and is still accepted
    // silently.
    parse("-export None");
    EXPECT_FALSE(s.recStopExport);
    EXPECT_TRUE(port.shown.empty());
}

// An option written after the tape would silently become part of its name.
TEST(OptionAfterTape, FindsTheFirstOptionThatFollowsTheTapeName)
{
    // Each row gives an argument vector and the first argument after the tape that the parser
    // would take as an option, or an empty string. An argument that belongs to an option, like
    // "/d" after -exportfolder, is not counted, and neither is a name the parser would reject.
    const struct {
        std::vector<std::string> args;
        std::string late;
    } cases[] = {
        {{"-f", "w.tap", "-exportFolder", "X", "-export", "wav"}, "-exportFolder"},
        {{"w.tap", "/EXPORT", "wav"}, "/EXPORT"},
        {{"w.tap", "-f"}, "-f"},
        {{"-f", "-exportFolder", "/tmp/out", "-export", "wav", "w.tap"}, ""},
        {{"-d", "-an", "two words", "/tapes/my tape.tap"}, ""},
        {{"-exportfolder", "/d", "w.tap"}, ""},  // "/d" is the folder, not the option
        {{"/tapes/w.tap"}, ""},
        {{"w.tap", "-nosuchoption"}, ""},  // not an option the parser would take
        {{}, ""},
    };
    for (const auto& c : cases) {
        // joinArguments only labels a failing row here.
        EXPECT_EQ(optionAfterTape(c.args), c.late) << joinArguments(c.args);
    }
}

TEST_F(CommandLineTest, TapeNamesResolveAgainstTheStartFolder)
{
    // Relative names join the start folder and absolute ones are kept. "/D" is read as the -d
    // option before the tape, and a lone "-" becomes a tape named "-". A quoted name keeps its
    // blank, and a line with no tape gives an empty name.
    struct Case {
        const char* line;
        const char* tape;
    } const cases[] = {
        {"a.tap", "/start/dir/a.tap"},
        {"sub/a.tap", "/start/dir/sub/a.tap"},
        {"/abs/a.tap", "/abs/a.tap"},
        {"/D /abs/a.tap", "/abs/a.tap"},
        {"-", "/start/dir/-"},
        {"-f \"/with blank/a.tap\"", "/with blank/a.tap"},
        {"-d", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.line).tapeName, c.tape) << c.line;
    }
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(CommandLineTest, QuotedLabelMayHoldBlanks)
{
    // The quoted label keeps its blank, and -f sets createWithoutAsking; the tape is then read as
    // usual.
    const CommandLineRequest r = parse("-an \"Morning news\" -f talk.tap");
    EXPECT_TRUE(r.labelGiven);
    EXPECT_EQ(r.label, "Morning news");
    EXPECT_TRUE(r.createWithoutAsking);
    EXPECT_EQ(r.tapeName, "/start/dir/talk.tap");
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(CommandLineTest, LabelWithoutClosingQuoteIsReportedAndTheRestBecomesTheTape)
{
    // Traced: getOptionArgument meets the open quote, shows its message and returns an empty
    // argument, so -an then reports its own missing parameter and labelGiven stays false. The
    // remainder, without the quote, becomes the tape name under "/start/dir".
    const CommandLineRequest r = parse("-an \"Morning news talk.tap");
    EXPECT_FALSE(r.labelGiven);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "オプションの文字列がダブルクォートで始まっていますが、終わりのダブルクォートがありません。"
                              "Morning news talk.tap",
                              "-anオプションのパラメータがありません。"}));
    EXPECT_EQ(r.tapeName, "/start/dir/Morning news talk.tap");
}

// One faulty or valid option per row: its message (or none) and that parsing
// goes on to the tape name.
struct OptionCase {
    const char* options;
    const char* message;  // nullptr: accepted silently
};

class OptionMessages : public CommandLineTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionMessages, EachFaultShowsItsMessageAndParsingGoesOn)
{
    // Appending " -f x.tap" shows that after any fault the parser still reads the next option and
    // the tape.
    const CommandLineRequest r = parse(std::string(GetParam().options) + " -f x.tap");
    if (GetParam().message) {
        EXPECT_EQ(messages(), std::vector<std::string>{GetParam().message});
    } else {
        EXPECT_TRUE(port.shown.empty()) << (port.shown.empty() ? "" : port.shown[0].text);
    }
    EXPECT_TRUE(r.createWithoutAsking);
    EXPECT_EQ(r.tapeName, "/start/dir/x.tap");
}

// An empty quoted argument, a word where a number is wanted and a word outside the option's set
// each draw their own message text. Rows with nullptr show that a valid word, such as "-vbr -1" or
// either case of "Stereo", passes silently. -r checks its hour and minute parts separately, and an
// unknown "-Loud" is named in lower case.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionMessages,
    ::testing::Values(OptionCase{"-an \"\"", "-anオプションのパラメータがありません。"},
                      OptionCase{"-export ogg", "-exportオプションのパラメータが正しくありません。"},
                      OptionCase{"-export MP3", nullptr},
                      OptionCase{"-exportfolder \"\"", "-exportFolderオプションのパラメータがありません。"},
                      OptionCase{"-br \"\"", "-brオプションのパラメータがありません。"},
                      OptionCase{"-br fast", "-brオプションのパラメータが数字ではありません。"},
                      OptionCase{"-wbr x", "-wbrオプションのパラメータが数字ではありません。"},
                      OptionCase{"-brmin \"\"", "-brminオプションのパラメータがありません。"},
                      OptionCase{"-brmax 1x", "-brmaxオプションのパラメータが数字ではありません。"},
                      OptionCase{"-om Stereo", nullptr},
                      OptionCase{"-om quad", "-omオプションのパラメータが正しくありません。"},
                      OptionCase{"-pre CCITT", nullptr},
                      OptionCase{"-pre loud", "-preオプションのパラメータが正しくありません。"},
                      OptionCase{"-psy 2", "-psyオプションのパラメータが正しくありません。"},
                      OptionCase{"-vbr 10", "-vオプションのパラメータが正しくありません。"},
                      OptionCase{"-vbr -1", nullptr},
                      OptionCase{"-vbr x", "-vbrオプションのパラメータが数字ではありません。"},
                      OptionCase{"-bl \"\"", "-blオプションのパラメータが数字ではありません。"},
                      OptionCase{"-bl 99999", "-blオプションのパラメータが数字ではありません。"},
                      OptionCase{"-rs yes", "-rsオプションのパラメータが正しくありません。"},
                      OptionCase{"-sr 96", "-srオプションのパラメータが正しくありません。"},
                      OptionCase{"-ch Stereo", nullptr},
                      OptionCase{"-ch stereo", nullptr},
                      OptionCase{"-bits 24", "-bitsオプションのパラメータが正しくありません。"},
                      OptionCase{"-codec mp3", "-codecオプションのパラメータが正しくありません。"},
                      OptionCase{"-r \"\"", "-rオプションのパラメータがありません。"},
                      OptionCase{"-r soon", "-rオプションのパラメータが数字ではありません。"},
                      OptionCase{"-r 1:xx", "-rオプションのパラメータ(分）が数字ではありません。"},
                      OptionCase{"-r xx:30", "-rオプションのパラメータ(時間）が数字ではありません。"},
                      OptionCase{"-Loud", "知らないオプションです。\"loud\""}));

TEST_F(CommandLineTest, AnUnknownOptionTakesNoArgument)
{
    // The unknown name does not swallow the next word, so -d after it still sets debugMode and the
    // tape is found.
    const CommandLineRequest r = parse("-what -d tape.tap");
    EXPECT_EQ(messages(), std::vector<std::string>{"知らないオプションです。\"what\""});
    EXPECT_TRUE(r.debugMode);
    EXPECT_EQ(r.tapeName, "/start/dir/tape.tap");
}

TEST_F(CommandLineTest, OptionsSetTheirSettings)
{
    // Worked values: "&H100" is hexadecimal 256, and "96.5" rounds half to even, giving 96.
    const CommandLineRequest r = parse("-export mp3 -exportfolder /out -br 192 -wbr 96.5 -om MsStereo -pre cdda "
                                       "-psy 1 -vbr 4.5 -brmin 64 -brmax &H100 -bl -40 -rs 1");
    EXPECT_TRUE(port.shown.empty());
    EXPECT_TRUE(r.exportRequested);
    EXPECT_EQ(s.exportFormat, 1);
    EXPECT_EQ(s.exportType, 2);
    EXPECT_TRUE(s.recStopExport);
    EXPECT_EQ(s.exportFolder, "/out");
    EXPECT_EQ(s.mp3BitRate, 192);
    EXPECT_EQ(s.wmaBitRate, 96);  // halves go to the even neighbour
    EXPECT_EQ(s.mp3OutputMode, 3);
    EXPECT_EQ(s.mp3PreEmphasis, 1);
    EXPECT_TRUE(s.mp3UsePsy);
    EXPECT_TRUE(s.mp3UseVBR);
    EXPECT_EQ(s.mp3VBR, 4);
    EXPECT_EQ(s.mp3BitRateVBRMin, 64);
    EXPECT_EQ(s.mp3BitRateVBRMax, 256);
    EXPECT_EQ(s.blankLevelThreshold, -40);
    EXPECT_TRUE(s.recStopShutdown);

    // "-vbr -1" clears mp3UseVBR but leaves mp3VBR at 4 from the parse before.
    parse("-export none -vbr -1");
    EXPECT_FALSE(s.recStopExport);
    EXPECT_FALSE(s.mp3UseVBR);
    EXPECT_EQ(s.mp3VBR, 4);

    for (const auto& [word, format] : {std::pair<const char*, int>{"flac", 3}, {"opus", 4}, {"wav", 0}}) {
        // Reset first, so a pass shows that the -export word itself sets exportType to 2.
        s.exportType = 0;
        const CommandLineRequest e = parse(std::string("-export ") + word);
        EXPECT_TRUE(e.exportRequested) << word;
        EXPECT_EQ(s.exportFormat, format) << word;
        EXPECT_EQ(s.exportType, 2) << word;
        EXPECT_TRUE(s.recStopExport) << word;
    }
}

TEST_F(CommandLineTest, FormatOptionsStayZeroWhenNotGiven)
{
    // Zero means "not given", so a later stage can keep its own choice; "-sr 22" becomes 22050
    // once given.
    CommandLineRequest r = parse("a.tap");
    EXPECT_EQ(r.sampleRate, 0);
    EXPECT_EQ(r.channels, 0);
    EXPECT_EQ(r.bits, 0);
    EXPECT_EQ(r.codec, 0);
    r = parse("-sr 22 -ch mono -bits 8 -codec adpcm a.tap");
    EXPECT_EQ(r.sampleRate, 22050);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(r.codec, WAVE_FORMAT_IMA_ADPCM);
}

TEST_F(CommandLineTest, TimedStartMinutesOrHoursAndMinutesGiveTheSamePeriod)
{
    // A bare number and an h:mm pair reach the same period: "-r 90" and "-r 1:30" both yield 91
    // from timedStartPeriodMinutes.
    CommandLineRequest r = parse("-r 90 a.tap");
    EXPECT_TRUE(r.timedStart);
    ASSERT_TRUE(r.periodHour && r.periodMinute);
    EXPECT_EQ(timedStartPeriodMinutes(*r.periodHour, *r.periodMinute), 91);

    r = parse("-r 1:30 a.tap");
    ASSERT_TRUE(r.periodHour && r.periodMinute);
    EXPECT_EQ(*r.periodHour, 1);
    EXPECT_EQ(*r.periodMinute, 30);
    EXPECT_EQ(timedStartPeriodMinutes(*r.periodHour, *r.periodMinute), 91);

    // The request stands even when a part was not a number; the good part is set.
    r = parse("-r xx:30 a.tap");
    EXPECT_TRUE(r.timedStart);
    // The hour that was not a number stays an empty optional, while the minute holds 30.
    EXPECT_FALSE(r.periodHour.has_value());
    EXPECT_EQ(r.periodMinute, std::optional<std::int16_t>(30));
}

TEST(JoinArguments, ArgumentsWithBlanksSurviveTheTokenizer)
{
    Settings s;
    test::RecordingMessagePort port;
    // An empty argument is written as a pair of quotes and a blank-holding one is quoted whole.
    // The parser therefore still sees the empty folder and reports it under the "-exportFolder"
    // spelling, and the tape path keeps its blank.
    const std::string line = joinArguments({"-an", "two words", "-exportfolder", "", "/tapes/my tape.tap"});
    EXPECT_EQ(line, "-an \"two words\" -exportfolder \"\" \"/tapes/my tape.tap\"");
    const CommandLineRequest r = parseCommandLine(line, s, "/x", port);
    EXPECT_EQ(r.label, "two words");
    EXPECT_EQ(r.tapeName, "/tapes/my tape.tap");
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "-exportFolderオプションのパラメータがありません。");
}

}  // namespace
}  // namespace tavisto
