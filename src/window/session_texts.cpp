/*
 * Puts a session's current state into the Japanese sentences the window shows, and maps what
 * started a next trial to how the one before it ended. The functions keep nothing between calls
 * and display nothing themselves. Counts, path and error text are read from the session and its
 * file at the moment of the call, so a caller asks again after each change.
 */
#include "window/session_texts.h"

#include <algorithm>

#include "window/components.h"

namespace ponzo {

std::optional<session::EndedBy> EndedByCause(NextTrialCause cause) {
    switch (cause) {
        case NextTrialCause::Start: return std::nullopt;
        case NextTrialCause::Background: return session::EndedBy::Background;
        case NextTrialCause::Kind: return session::EndedBy::Kind;
        default: return session::EndedBy::Button;
    }
}

std::string ProgressCaption(session::Session& session) {
    std::size_t trial = session.Recorded() + 1;
    // After the last planned trial the sum runs past the plan: with 12 planned and 12 recorded, 13
    // is cut back to 12.
    if (session.HasTable()) trial = std::min(trial, session.Planned());
    std::string progress = std::string(kCaption) + " — " + session.Info().participant + " 試行 " + std::to_string(trial);
    if (session.HasTable()) progress += "/" + std::to_string(session.Planned());
    return progress;
}

std::string WriteFailureText(session::Session& session) {
    return "データファイルに書き込めません: " + session.File().Error() + "\n" + std::to_string(session.File().Pending()) +
           " 試行の記録はメモリーに残してあり、次の試行の終わりと窓を閉じるときに書き込みます。";
}

std::string SessionEndText(session::Session& session, bool flushed) {
    std::string text = "セッションが終わりました（" + std::to_string(session.Recorded()) + " 試行）。\nデータファイル: " +
                       session.File().Path();
    if (!flushed) text += "\nまだ書き込めていない試行があります。閉じるときにもう一度書き込みます。";
    return text;
}

std::string ClosingFailureText(const session::Closing& closing) {
    return "データファイルに書き込めません: " + closing.error + "\n" +
           (closing.rescuePath.empty() ? std::string("書き込めなかった試行は標準エラー出力に書き出しました。")
                                       : "記録のすべてを " + closing.rescuePath + " に保存しました。");
}

}  // namespace ponzo
