// The error box text, outside text in messages and the application title.
#include "core/error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace ponzo {
namespace {

// Checks three kinds of text shown to the user: error box messages that may gain a full stop,
// application titles made from a program path, and outside text with its control characters
// masked. The first two share one case type, printer and naming function but have a fixture each,
// so a row runs only against its own function. The masking is checked directly, without a table.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

// GoogleTest builds the test's name from this, so names must be unique within a suite and made of
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; }

class ErrorBoxTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, AddsFullStopByLastCharacter) {
    EXPECT_EQ(ErrorBoxText(GetParam().input), GetParam().expected);
}

// The rows follow the last byte's value: up to '.' (0x2E), which takes in control characters, the
// blank, quotes and the comma, the text stays as it is; from '/' (0x2F) on it gains a stop. Bytes
// of multi-byte characters count as high, so "。" gains one too. Compared as signed characters they
// would be negative and gain none.
INSTANTIATE_TEST_SUITE_P(
    ErrorText, ErrorBoxTextTest,
    ::testing::Values(
        TextCase{"Empty", "", ""}, TextCase{"PlainWord", "abc", "abc."}, TextCase{"EndsInStop", "abc.", "abc."},
        TextCase{"StopAlone", ".", "."}, TextCase{"EndsInMinus", "a-", "a-"}, TextCase{"EndsInComma", "a,", "a,"},
        TextCase{"EndsInBang", "a!", "a!"}, TextCase{"EndsInQuote", "a\"", "a\""},
        TextCase{"EndsInHash", "a#", "a#"}, TextCase{"EndsInApostrophe", "a'", "a'"},
        TextCase{"EndsInParen", "abc)", "abc)"}, TextCase{"EndsInPlus", "a+", "a+"},
        TextCase{"EndsInBlank", "a ", "a "}, TextCase{"EndsInNewline", "a\n", "a\n"},
        TextCase{"EndsInTab", "a\t", "a\t"}, TextCase{"EndsInControl", "a\x01", "a\x01"},
        TextCase{"EndsInSlash", "a/", "a/."}, TextCase{"EndsInDigit", "a0", "a0."},
        TextCase{"EndsInColon", "a:", "a:."}, TextCase{"EndsInQuestion", "a?", "a?."},
        TextCase{"EndsInTilde", "a~", "a~."}, TextCase{"EndsInDel", "a\x7f", "a\x7f."},
        TextCase{"EndsInClosingQuote", "'abc'", "'abc'"},
        TextCase{"CreateError", "ファイル  を作成できません", "ファイル  を作成できません."},
        TextCase{"CreateErrorWithPath", "ファイル /tmp/x.bmp を作成できません",
                 "ファイル /tmp/x.bmp を作成できません."},
        TextCase{"WriteError", "ストリームへの書き込みエラー", "ストリームへの書き込みエラー."},
        TextCase{"ConvertError", "' 12 ' は整数ではありません", "' 12 ' は整数ではありません."},
        TextCase{"JapaneseFullStop", "終わり。", "終わり。."}, TextCase{"FullWidthDigit", "１", "１."},
        TextCase{"TwoByteCharacter", "caf\xC3\xA9", "caf\xC3\xA9."}),
    CaseName);

class ApplicationTitleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ApplicationTitleTest, FileNameBeforeFirstDotCapitalised) {
    EXPECT_EQ(ApplicationTitle(GetParam().input), GetParam().expected);
}

// The folders go first, up to the last '/' or '\', and only then is the name cut at its first dot;
// otherwise the dot in /opt/app.d/PONZO would end it early. The first character is kept and the
// rest lowered: TRIAL gives Trial, while trial stays trial.
INSTANTIATE_TEST_SUITE_P(
    ErrorText, ApplicationTitleTest,
    ::testing::Values(TextCase{"WindowsPath", "C:\\APPS\\TRIAL.EXE", "Trial"},
                      TextCase{"TwoDots", "RUN.NEW.EXE", "Run"}, TextCase{"UnixPath", "/usr/bin/ponzo", "ponzo"},
                      TextCase{"Hyphen", "Ponzo-Render", "Ponzo-render"}, TextCase{"LowerFirst", "trial.exe", "trial"},
                      TextCase{"DotInFolder", "/opt/app.d/PONZO", "Ponzo"},
                      TextCase{"DotInWindowsFolder", "C:\\dir.old\\ABC.EXE", "Abc"},
                      TextCase{"MixedSeparators", "a/b\\CD.x", "Cd"}, TextCase{"Empty", "", ""},
                      TextCase{"RelativePath", "./PONZO", "Ponzo"}),
    CaseName);

// Nothing read from a file may drive the terminal: every control character, DEL
// included, becomes '?'; other bytes, Japanese text among them, stay as they are.
TEST(Quoted, MasksControlCharactersOnly) {
    // Five characters follow "end": BEL, DEL, tab, line feed and carriage return, one '?' for
    // each.
    EXPECT_EQ(Quoted("\x1b[2Jend\x07\x7f\t\n\r"), "'?[2Jend" + std::string(5, '?') + "'");
    // The explicit length keeps the zero byte, at which a plain literal would end.
    EXPECT_EQ(Quoted(std::string("a\0b", 3)), "'a?b'");
    EXPECT_EQ(Quoted("実線 ~"), "'実線 ~'");
    EXPECT_EQ(Masked("\x1b[5m"), "?[5m");
}

}  // namespace
}  // namespace ponzo
