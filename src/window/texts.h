#pragma once
// Every text the window shows, in one table of two languages: Japanese, exactly as
// the window has always said it, and English, asked for with --language en. A text
// is looked up by its Japanese words, so the component table keeps the window's own
// captions and anything not in the table (a field's number, a path) stays as it is.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ponzo {

class Exception;

enum class Language { Japanese, English };

// The window's language, set once before the window is built; Japanese by default.
void SetWindowLanguage(Language language);
Language WindowLanguage();
// "ja" or "en" (what --language takes); nothing for any other text.
std::optional<Language> LanguageNamed(std::string_view name);

// The Japanese text in the window's language; a text the table lacks as it is.
std::string Say(std::string_view japanese);
// The same with {0}, {1}, ... filled in from args.
std::string Say(std::string_view japanese, std::initializer_list<std::string> args);

// The words of the texts that are not captions of the component table.
namespace words {
inline constexpr const char* kProgress = "{0} — {1} 試行 {2}";
inline constexpr const char* kWriteFailure =
    "データファイルに書き込めません: {0}\n{1} 試行の記録はメモリーに残してあり、次の試行の終わりと窓を閉じるときに書き込みます。";
inline constexpr const char* kSessionEnd = "セッションが終わりました（{0} 試行）。\nデータファイル: {1}";
inline constexpr const char* kNotYetWritten = "\nまだ書き込めていない試行があります。閉じるときにもう一度書き込みます。";
inline constexpr const char* kClosingFailure = "データファイルに書き込めません: {0}\n";
inline constexpr const char* kRescuedToStderr = "書き込めなかった試行は標準エラー出力に書き出しました。";
inline constexpr const char* kRescuedToFile = "記録のすべてを {0} に保存しました。";
// A forced-choice session's caption, with its progress and the answer keys.
inline constexpr const char* kChoiceCaption = "ヴェルモラ・ポンゾ錯視（強制選択法） ponzo project";
inline constexpr const char* kChoiceProgress = "{0} — {1} 試行 {2} — ↑ 長い ／ ↓ 短い";
inline constexpr const char* kParticipant = "参加者 ID";
inline constexpr const char* kSessionNumber = "セッション番号";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "キャンセル";
inline constexpr const char* kNotAnInteger = "'{0}' は整数ではありません";
inline constexpr const char* kCannotCreate = "ファイル {0} を作成できません";
inline constexpr const char* kWriteError = "ストリームへの書き込みエラー";
}  // namespace words

// A component's caption in the window's language, fitted into its box: a text that
// does not fit (an English one: the Japanese texts are what the boxes were made
// for) is shortened in the middle, as the data file's label is, so that it never
// runs into the control beside it. measure: a text's width in the caption's font.
struct Component;
std::string CaptionFitting(std::string_view japanese, const Component& c,
                           const std::function<int(std::string_view)>& measure);
// The room a caption has in its component's box: a label its width, a button its
// width less its frame (and the close button its glyph), a radio group's frame or
// item their width less the frame and the item's mark.
int CaptionRoom(const Component& c, bool radioItem = false);

// What the error box says of an error raised in the window, in its language.
std::string ErrorMessage(const Exception& error);

}  // namespace ponzo
