/*
 * Gives the window its wording in Japanese or English, fills in values and shortens captions that
 * do not fit. The Japanese text doubles as the key: Say looks it up in kTable and returns the
 * English beside it. The language is one shared setting read at each call, so a change affects
 * only texts built afterwards. CaptionFitting compares a caption's measured width with CaptionRoom
 * and elides its middle when it is too wide.
 */
#include "window/texts.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/errors.h"
#include "window/components.h"
#include "window/elide.h"
#include "window/look.h"

namespace ponzo {
namespace {

// One row per text. The Japanese must match what callers pass byte for byte, or the English window
// shows the Japanese text.
struct Words {
    const char* japanese;
    const char* english;
};

// Captions first, in the component table's order, then the kind's items, then what a
// session and its boxes say.
constexpr std::array kTable = {
    Words{kCaption, "Vermola-Ponzo illusion (adjustment) ponzo project"},
    Words{"テスト刺激", "Test"},
    Words{"比較刺激", "Compare"},
    Words{"比較刺激図形描画", "Draw comparison"},
    Words{"棒の位置", "Bar rows"},
    Words{"棒の長さ", "Length"},
    Words{"パックマンの直径", "Disc diameter"},
    Words{"pixels", "pixels"},
    Words{"パックマンの明るさ", "Disc grey"},
    Words{"（0黒～255白）", "(0 black-255 white)"},
    Words{"背景の明るさ", "Background"},
    Words{"テスト刺激の種類", "Test figure"},
    Words{"比較刺激の上棒の長さ", "Upper bar"},
    Words{"比較刺激の下棒の長さ", "Lower bar"},
    Words{"次の試行", "Next trial"},
    Words{"結果を見る", "Show"},
    Words{"数値を隠す", "Hide"},
    Words{"テスト刺激を保存", "Save test"},
    Words{"保存先とファイル名", "Save to file"},
    Words{"データの保存機能はありません", "No data are recorded"},
    Words{"閉じる(&C)", "&Close"},
    Words{kKindItems[0], "Illusory"},
    Words{kKindItems[1], "Outline"},
    Words{words::kProgress, "{0} — {1} trial {2}"},
    Words{words::kWriteFailure,
          "Cannot write the data file: {0}\n{1} trials are kept in memory and written at the end of the next trial "
          "and when the window closes."},
    Words{words::kSessionEnd, "The session is over ({0} trials).\nData file: {1}"},
    Words{words::kNotYetWritten, "\nSome trials are not written yet. They are written again at the close."},
    Words{words::kClosingFailure, "Cannot write the data file: {0}\n"},
    Words{words::kRescuedToStderr, "The trials that could not be written went to the standard error stream."},
    Words{words::kRescuedToFile, "The whole record was saved to {0}."},
    Words{words::kChoiceCaption, "Vermola-Ponzo illusion (forced choice) ponzo project"},
    Words{words::kChoiceProgress, "{0} — {1} trial {2} — ↑ longer / ↓ shorter"},
    Words{words::kParticipant, "Participant ID"},
    Words{words::kSessionNumber, "Session"},
    Words{words::kOk, "OK"},
    Words{words::kCancel, "Cancel"},
    Words{words::kNotAnInteger, "'{0}' is not a valid integer value"},
    Words{words::kCannotCreate, "Cannot create file {0}"},
    Words{words::kWriteError, "Stream write error"},
};

Language g_language = Language::Japanese;

// "{0} — {1} trial {2}" with "A", "P7" and "3/40" gives "A — P7 trial 3/40". Inserted values are
// not scanned again, so a path that contains "{1}" stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string> args) {
    const std::vector<std::string> values(args);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // {N}: one digit is enough for every text here.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
            // A place whose number has no value is dropped from the text.
            if (n < values.size()) out += values[n];
            // Two here and one from the loop pass over all three characters of the place.
            i += 2;
            continue;
        }
        // Copying byte by byte keeps UTF-8 whole, as no byte of a multi-byte character can equal a
        // brace.
        out += pattern[i];
    }
    return out;
}

}  // namespace

void SetWindowLanguage(Language language) { g_language = language; }

Language WindowLanguage() { return g_language; }

// The match is exact: "EN" or "en-US" gives nothing.
std::optional<Language> LanguageNamed(std::string_view name) {
    if (name == "ja") return Language::Japanese;
    if (name == "en") return Language::English;
    return std::nullopt;
}

std::string Say(std::string_view japanese) {
    if (g_language == Language::Japanese) return std::string(japanese);
    for (const Words& w : kTable)
        if (japanese == w.japanese) return w.english;
    // A text without a row is returned unchanged rather than as an error.
    return std::string(japanese);
}

std::string Say(std::string_view japanese, std::initializer_list<std::string> args) {
    return Fill(Say(japanese), args);
}

namespace {

// A label's room: up to the first control to its right that shares any of its rows,
// or the client's edge.
int LabelRoom(const Component& label) {
    int right = kClientWidth;
    for (const Component& c : Components()) {
        // Both spans exclude their end: a label at top 10 and 20 high shares no row with a control
        // at top 30.
        const bool rows = c.top < label.top + label.height && label.top < c.top + c.height;
        // Hidden controls and those without width take no room, and one that starts at the label's
        // own left edge does not limit it.
        if (&c != &label && c.visible && c.width > 0 && rows && c.left > label.left) right = std::min(right, c.left);
    }
    return right - label.left;
}

}  // namespace

int CaptionRoom(const Component& c, bool radioItem) {
    constexpr int kFrame = 8;   // a button's edges and the space inside them
    constexpr int kMark = 20;   // a radio item's circle and the gap after it
    switch (c.kind) {
        case ComponentKind::Label: return LabelRoom(c);
        case ComponentKind::Button: return c.width - kFrame;
        // The close button also draws a glyph, so its caption loses the glyph's width and the gap
        // as well.
        case ComponentKind::CloseButton: return c.width - kFrame - kGlyphSize - kGlyphGap;
        // The first item's width stands for every item, since the caller does not say which one it
        // asks about.
        case ComponentKind::RadioGroup: return radioItem ? KindItemPlace(0, c.width).width - kMark : c.width - kFrame;
        default: return c.width;
    }
}

std::string CaptionFitting(std::string_view japanese, const Component& c,
                           const std::function<int(std::string_view)>& measure) {
    std::string text = Say(japanese);
    // A field's text is a value, never shortened.
    if (g_language == Language::Japanese || c.kind == ComponentKind::Edit || c.kind == ComponentKind::Spinner)
        return text;
    // The mnemonic's ampersand is not drawn.
    std::string shown = text;
    if (const auto amp = shown.find('&'); amp != std::string::npos) shown.erase(amp, 1);
    // In a radio group, a text other than the group's own caption must be one of its items, which
    // has less room.
    const bool radioItem = c.kind == ComponentKind::RadioGroup && japanese != c.text;
    // The width is measured without the ampersand, but a caption that fits is returned with it, so
    // its mnemonic still works.
    if (measure(shown) <= CaptionRoom(c, radioItem)) return text;
    // Built from the text without the ampersand, so a shortened caption carries no mnemonic.
    return ElideMiddle(shown, CaptionRoom(c, radioItem), measure);
}

std::string ErrorMessage(const Exception& error) {
    // The exception's own message serves as the Japanese text; the casts below matter only for
    // English.
    if (g_language == Language::Japanese) return error.Message();
    // The type picks the sentence and Subject fills its {0}. A pointer cast gives null on a
    // mismatch, so an error of another type falls through to its own message.
    if (dynamic_cast<const EConvertError*>(&error)) return Say(words::kNotAnInteger, {error.Subject()});
    if (dynamic_cast<const EFCreateError*>(&error)) return Say(words::kCannotCreate, {error.Subject()});
    if (dynamic_cast<const EWriteError*>(&error)) return Say(words::kWriteError);
    return error.Message();
}

}  // namespace ponzo
