/*
 * Turns one command-line string into changes to Settings and a CommandLineRequest.
 * parseCommandLine drops leading blanks, then keeps taking an option name with getOption and
 * passes it to Parser::option, which takes that option's argument with getOptionArgument. Both
 * functions shorten the same text in place, so whatever is left after the last option becomes the
 * tape name, which is made absolute against startDir. Bad or missing arguments are reported
 * through the MessagePort. The remaining helpers rebuild a line from separate arguments, find an
 * option written after the tape, spot a help request, and supply the usage text.
 */
#include "app/commandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tavisto {
namespace {

// Only the space character counts as a blank; tabs stay. A string of nothing but spaces gives an
// empty string.
std::string dropLeadingBlanks(const std::string& s)
{
    const std::size_t at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

// Only ASCII letters change; every other byte, such as one in a multibyte UTF-8 character, is left
// unchanged.
std::string lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// A number as a user would type it: optional sign, digits with a point and an
// exponent, or "&H" hexadecimal; blanks around it are allowed.
std::optional<double> readNumber(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    // Spaces are trimmed from both ends, so " 12 " is read as "12".
    const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // The "&H" form needs at least one character after the prefix: "&HFF" gives 255, and "&H1G" is
    // refused because strtoll stops before the G.
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
        char* end = nullptr;
        const long long v = std::strtoll(t.c_str() + 2, &end, 16);
        if (*end != '\0') {
            return std::nullopt;
        }
        return static_cast<double>(v);
    }
    // Only a digit, a sign or a point may come first.
    const char c = t[0];
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
        return std::nullopt;  // strtod would take "inf" and "nan"
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Trailing text is refused ("12ab" gives nothing), and so is an overflowing value such as
    // "1e999", which strtod turns into infinity.
    if (*end != '\0' || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Rounded like the settings (halves to even); nothing when out of range, so a
// huge value is refused instead of wrapping.
template <typename Int>
std::optional<Int> readInteger(const std::string& text)
{
    const std::optional<double> v = readNumber(text);
    if (!v) {
        return std::nullopt;
    }
    // In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(*v);
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined behaviour. For example, "40000" read as int16_t gives nothing.
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max())) {
        return std::nullopt;
    }
    return static_cast<Int>(r);
}

// The names are lowercase, so callers pass a lowered name; "-exportFolder" therefore matches
// "exportfolder". getOption uses this check to tell a "/" option from a path, and optionAfterTape
// uses it too.
bool isOptionName(const std::string& name)
{
    static const char* const names[] = {"d",   "an",  "export", "exportfolder", "br", "wbr", "om",
                                        "pre", "psy", "vbr",    "brmin",        "brmax", "bl", "rs",
                                        "sr",  "ch",  "bits",   "codec",        "f",  "r"};
    for (const char* n : names) {
        if (name == n) {
            return true;
        }
    }
    return false;
}

// Holds references to the settings, the request and the port. Each option() call writes to one of
// them and consumes the option's argument from the shared text.
class Parser {
public:
    Parser(Settings& s, CommandLineRequest& r, MessagePort& port) : s_(s), r_(r), port_(port) {}

    // Every known name except d and f takes exactly one argument, so text loses that argument
    // here. An unknown name consumes nothing.
    void option(const std::string& name, std::string& text)
    {
        if (name == "d") {
            r_.debugMode = true;
        } else if (name == "f") {
            r_.createWithoutAsking = true;
        } else if (name == "an") {
            labelOption(getOptionArgument(text, port_));
        } else if (name == "export") {
            exportOption(lower(getOptionArgument(text, port_)));
        } else if (name == "exportfolder") {
            exportFolderOption(getOptionArgument(text, port_));
        } else if (name == "br" || name == "wbr" || name == "brmin" || name == "brmax") {
            // Chooses which of the four int32 settings receives the number; all four go through
            // the same checks in numeric.
            std::int32_t& target = name == "br"      ? s_.mp3BitRate
                                   : name == "wbr"   ? s_.wmaBitRate
                                   : name == "brmin" ? s_.mp3BitRateVBRMin
                                                     : s_.mp3BitRateVBRMax;
            numeric(name, getOptionArgument(text, port_), target);
        } else if (name == "om") {
            const std::string a = lower(getOptionArgument(text, port_));
            const char* const modes[] = {"mono", "stereo", "joint", "msstereo"};
            // Words map to values by position, so "joint" sets 2.
            choose(name, a, modes, 4, {0, 1, 2, 3}, s_.mp3OutputMode);
        } else if (name == "pre") {
            const std::string a = lower(getOptionArgument(text, port_));
            const char* const kinds[] = {"none", "cdda", "ccitt"};
            // The values skip 2, so "ccitt" sets 3.
            choose(name, a, kinds, 3, {0, 1, 3}, s_.mp3PreEmphasis);
        } else if (name == "psy") {
            zeroOrOne(name, getOptionArgument(text, port_), s_.mp3UsePsy);
        } else if (name == "rs") {
            zeroOrOne(name, getOptionArgument(text, port_), s_.recStopShutdown);
        } else if (name == "vbr") {
            vbrOption(getOptionArgument(text, port_));
        } else if (name == "bl") {
            blankLevelOption(getOptionArgument(text, port_));
        } else if (name == "sr") {
            const char* const rates[] = {"48", "44", "32", "22", "16", "11"};
            // The rate is not lowered, but digits have no case; "44" sets 44100.
            choose(name, getOptionArgument(text, port_), rates, 6, {48000, 44100, 32000, 22050, 16000, 11025},
                   r_.sampleRate);
        } else if (name == "ch") {
            const char* const channels[] = {"stereo", "mono"};
            choose(name, lower(getOptionArgument(text, port_)), channels, 2, {2, 1}, r_.channels);
        } else if (name == "bits") {
            const char* const bits[] = {"16", "8"};
            choose(name, getOptionArgument(text, port_), bits, 2, {16, 8}, r_.bits);
        } else if (name == "codec") {
            const char* const codecs[] = {"pcm", "adpcm"};
            // The codec words map to the wave format tags.
            choose(name, lower(getOptionArgument(text, port_)), codecs, 2, {WAVE_FORMAT_PCM, WAVE_FORMAT_IMA_ADPCM},
                   r_.codec);
        } else if (name == "r") {
            timedStartOption(getOptionArgument(text, port_));
        } else {
            // Takes no argument: a word after it is the next option or the tape.
            say("知らないオプションです。\"" + name + "\"");
        }
    }

private:
    // Every message goes through myMsgBox with vbOKOnly and an empty caption; the answer is
    // ignored.
    void say(const std::string& text) { port_.myMsgBox(text, vbOKOnly, ""); }

    void labelOption(const std::string& a)
    {
        // The label is stored even when it is empty; only a non-empty label sets labelGiven.
        r_.label = a;
        if (r_.label.empty()) {
            say("-anオプションのパラメータがありません。");
        } else {
            r_.labelGiven = true;
        }
    }

    void exportFolderOption(const std::string& a)
    {
        if (a.empty()) {
            say("-exportFolderオプションのパラメータがありません。");
        } else {
            s_.exportFolder = a;
        }
    }

    void blankLevelOption(const std::string& a)
    {
        const std::optional<std::int16_t> v = readInteger<std::int16_t>(a);
        if (v) {
            s_.blankLevelThreshold = *v;
        } else {
            say("-blオプションのパラメータが数字ではありません。");
        }
    }

    // The index of the matching word becomes exportFormat, from wav = 0 to opus = 4. A match also
    // sets exportType to 2, turns on export after recording stops, and marks the request as an
    // export. "none" only turns recStopExport off.
    void exportOption(const std::string& a)
    {
        const char* const formats[] = {"wav", "mp3", "wma", "flac", "opus"};
        for (int i = 0; i < 5; ++i) {
            if (a == formats[i]) {
                s_.exportFormat = static_cast<std::int16_t>(i);
                s_.exportType = 2;
                s_.recStopExport = true;
                r_.exportRequested = true;
                return;
            }
        }
        if (a == "none") {
            s_.recStopExport = false;
        } else {
            say("-exportオプションのパラメータが正しくありません。");
        }
    }

    // The value is rounded first. 9.4 sets VBR quality 9, -1 turns VBR off and leaves mp3VBR as it
    // was, and anything above 9 is reported with the settings left untouched.
    void vbrOption(const std::string& a)
    {
        const std::optional<double> v = readNumber(a);
        if (!v) {
            say("-vbrオプションのパラメータが数字ではありません。");
            return;
        }
        // -0.4 rounds to negative zero, which is not below 0, so it selects quality 0 with VBR on.
        const double r = std::nearbyint(*v);
        if (r > 9) {
            say("-vオプションのパラメータが正しくありません。");
        } else if (r < 0) {
            s_.mp3UseVBR = false;
        } else {
            s_.mp3VBR = static_cast<std::int32_t>(r);
            s_.mp3UseVBR = true;
        }
    }

    // timedStart is set for any non-empty argument, even when the numbers fail. periodMinute and
    // periodHour are optionals that stay empty when their part cannot be read. "1:30" gives hour 1
    // and minute 30; "45" gives hour 0 and minute 45.
    void timedStartOption(const std::string& a)
    {
        if (a.empty()) {
            say("-rオプションのパラメータがありません。");
            return;
        }
        r_.timedStart = true;
        const std::size_t colon = a.find(':');
        if (colon == std::string::npos) {
            // Minutes alone mean no hours: an hour left in the timer settings
            // would lengthen the recording unasked.
            r_.periodHour = 0;
            r_.periodMinute = readInteger<std::int16_t>(a);
            if (!r_.periodMinute) {
                say("-rオプションのパラメータが数字ではありません。");
            }
            return;
        }
        // "1:" leaves an empty minute part, which readNumber refuses, so the minute is reported as
        // not a number.
        r_.periodMinute = readInteger<std::int16_t>(a.substr(colon + 1));
        if (!r_.periodMinute) {
            say("-rオプションのパラメータ(分）が数字ではありません。");
        }
        r_.periodHour = readInteger<std::int16_t>(a.substr(0, colon));
        if (!r_.periodHour) {
            say("-rオプションのパラメータ(時間）が数字ではありません。");
        }
    }

    // Reports a missing argument separately from one that is not a number; the target changes only
    // on success.
    template <typename Int>
    void numeric(const std::string& name, const std::string& a, Int& target)
    {
        if (a.empty()) {
            say("-" + name + "オプションのパラメータがありません。");
        } else if (const std::optional<Int> v = readInteger<Int>(a)) {
            target = *v;
        } else {
            say("-" + name + "オプションのパラメータが数字ではありません。");
        }
    }

    void zeroOrOne(const std::string& name, const std::string& a, bool& target)
    {
        // Only exactly "0" or "1" is accepted; "01" or "true" is reported.
        if (a == "0" || a == "1") {
            target = a == "1";
        } else {
            bad(name);
        }
    }

    template <typename Int>
    void choose(const std::string& name, const std::string& a, const char* const* words, int n,
                std::initializer_list<int> values, Int& target)
    {
        for (int i = 0; i < n; ++i) {
            if (a == words[i]) {
                // values is indexed in step with words, so callers must pass n equal to the length
                // of both lists.
                target = static_cast<Int>(values.begin()[i]);
                return;
            }
        }
        bad(name);
    }

    void bad(const std::string& name) { say("-" + name + "オプションのパラメータが正しくありません。"); }

    Settings& s_;
    CommandLineRequest& r_;
    MessagePort& port_;
};

}  // namespace

// A name needs at least two characters, starting with '-' or '/', and runs to the first space,
// lowered. On success text becomes the rest with leading blanks dropped; on refusal text is
// unchanged. "-Sr 44 x.tap" gives "sr" and leaves "44 x.tap".
std::string getOption(std::string& text)
{
    if (text.size() <= 1 || (text[0] != '-' && text[0] != '/')) {
        return {};
    }
    const std::size_t blank = text.find(' ');
    const std::string name = lower(text.substr(1, blank == std::string::npos ? std::string::npos : blank - 1));
    // Here "/" also starts every absolute path, so it marks an option only
    // when a known option name follows.
    if (text[0] == '/' && !isOptionName(name)) {
        return {};
    }
    text = blank == std::string::npos ? std::string() : dropLeadingBlanks(text.substr(blank + 1));
    return name;
}

// A quoted argument loses its opening quote and runs to the next quote, blanks included. If there
// is no closing quote, the error is reported and nothing is returned, and text keeps only the
// opening quote's removal. An unquoted argument ends at the next space. "\"My Song\" x.tap" gives
// "My Song" and leaves "x.tap".
std::string getOptionArgument(std::string& text, MessagePort& port)
{
    if (text.empty()) {
        return {};
    }
    std::size_t end = 0;
    std::string argument;
    if (text[0] == '"') {
        text.erase(0, 1);
        end = text.find('"');
        if (end == std::string::npos) {
            port.myMsgBox("オプションの文字列がダブルクォートで始まっていますが、終わりのダブルクォートがありません。" + text,
                          vbOKOnly, "");
            return {};
        }
    } else {
        end = text.find(' ');
        if (end == std::string::npos) {
            end = text.size();
        }
    }
    argument = text.substr(0, end);
    // For a quoted argument, end + 1 steps past the closing quote; for an unquoted one, it steps
    // past the space.
    text = end < text.size() ? dropLeadingBlanks(text.substr(end + 1)) : std::string();
    return argument;
}

CommandLineRequest parseCommandLine(const std::string& commandLine, Settings& settings,
                                    const std::string& startDir, MessagePort& port)
{
    CommandLineRequest request;
    Parser parser(settings, request, port);
    std::string text = dropLeadingBlanks(commandLine);
    // The loop stops at the first word that is not an option, so everything after it, including
    // later option-like words, becomes the tape name.
    for (;;) {
        const std::string name = getOption(text);
        if (name.empty()) {
            break;
        }
        parser.option(name, text);
    }

    // A name with blanks arrives quoted; the quotes are not part of the path.
    std::string name = text;
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    // Trailing blanks are removed first, so a quoted name followed by spaces still loses its
    // quotes; quotes are removed only when they are at both ends.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    // Relative names are joined to startDir with exactly one slash: "/home/u" and "a.tap" give
    // "/home/u/a.tap". Absolute and empty names are left as they are.
    if (!name.empty() && name[0] != '/' && !startDir.empty()) {
        name = startDir + (startDir.back() == '/' ? "" : "/") + name;
    }
    request.tapeName = name;
    return request;
}

// One minute is added: 1 h 30 min gives 91. Widening to 64 bits first keeps hour × 60 from
// overflowing int32.
std::int64_t timedStartPeriodMinutes(std::int32_t periodHour, std::int32_t periodMinute)
{
    return static_cast<std::int64_t>(periodHour) * 60 + periodMinute + 1;
}

// Empty arguments and arguments containing a space are wrapped in quotes, so getOptionArgument and
// the tape-name step read each one back as a single word.
std::string joinArguments(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) {
            line += ' ';
        }
        if (a.empty() || a.find(' ') != std::string::npos) {
            line += '"' + a + '"';
        } else {
            line += a;
        }
    }
    return line;
}

// Walks the arguments the way parseCommandLine reads them. A known option skips the next element
// as its argument unless it is d or f, and the first other word counts as the tape. Returns the
// first known option after the tape, or an empty string. {"x.tap", "-sr", "44"} gives "-sr".
std::string optionAfterTape(const std::vector<std::string>& args)
{
    bool tapeSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool option = a.size() > 1 && (a[0] == '-' || a[0] == '/') && isOptionName(lower(a.substr(1)));
        if (option && tapeSeen) {
            return a;
        }
        if (option) {
            const std::string name = lower(a.substr(1));
            if (name != "d" && name != "f") {
                ++i;  // its argument
            }
        } else {
            tapeSeen = true;
        }
    }
    return {};
}

bool asksForHelp(const std::vector<std::string>& args)
{
    // Only the exact strings "-h" and "--help" count; "-H" and "/h" do not.
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "-h" || a == "--help"; });
}

const char* usageText()
{
    return "使い方: tavisto [オプション...] [テープファイル]\n"
           "オプションはテープファイル名の前に書きます (あとに書くと起動しません)。\n"
           "\n"
           "  -h, --help            この説明を表示して終了します\n"
           "  -d                    デバッグ表示を有効にします\n"
           "  -f                    テープファイルが無いときは問い合わせずに作成します\n"
           "  -an ラベル            自動で付ける曲名のラベル\n"
           "  -r 分 | -r 時:分      起動と同時に録音を始め、指定の時間で止めます\n"
           "  -rs 0|1               録音が自動停止したら電源を切るか\n"
           "  -export wav|mp3|wma|flac|opus|none\n"
           "                        テープの全曲を書き出して終了します (none: 録音終了後に書き出さない)\n"
           "  -exportFolder フォルダ 書き出し先のフォルダ\n"
           "  -sr 48|44|32|22|16|11 サンプリング周波数 (kHz)\n"
           "  -ch stereo|mono       チャンネル数\n"
           "  -bits 16|8            量子化ビット数\n"
           "  -codec pcm|adpcm      録音形式\n"
           "  -bl 数値              無音とみなすレベル (dB)\n"
           "  -br 数値              MP3のビットレート (kbps)\n"
           "  -wbr 数値             WMAのビットレート (kbps)\n"
           "  -om mono|stereo|joint|msstereo\n"
           "                        MP3の出力モード\n"
           "  -pre none|cdda|ccitt  MP3のエンファシス\n"
           "  -psy 0|1              MP3の聴覚心理モデルを使うか\n"
           "  -vbr 数値             MP3の可変ビットレートの品質 (0-9、負の数で固定ビットレート)\n"
           "  -brmin 数値, -brmax 数値\n"
           "                        MP3の可変ビットレートの下限と上限 (kbps)\n"
           "\n"
           "  --key 0-9 [--release] 動いているTavistoにテンキーのキーを渡します (デスクトップのショートカット用)\n"
           "\n"
           "オプションは \"/\" で始めてもかまいません。オプションとその値の大文字と小文字は区別しません。\n"
           "-d、-f、-an 以外のオプションは設定に保存され、次からの起動にも残ります。\n"
           "たとえば -rs 1 で起動すると、それからは録音が自動停止するたびに電源が切れます (-rs 0 で戻ります)。\n"
           "既に起動しているときは、そちらにコマンドラインを渡して終了します。\n";
}

}  // namespace tavisto
