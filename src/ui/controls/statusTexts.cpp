/*
 * Maps each deck state to the fixed text the status bar shows. Idle and none give an empty string.
 * The fast-play texts are the only ones built from an argument.
 */
#include "ui/controls/statusTexts.h"

namespace tavisto {

std::string recStatusText(RecordingState state)
{
    switch (state) {
    case RecordingState::idle: return "";
    case RecordingState::intermittentRecording: return "間欠録音：録音中";
    case RecordingState::intermittentWaiting: return "間欠録音：録音開始待機中";
    case RecordingState::stopArmed: return "録音停止待機中";
    case RecordingState::levelCheck: return "録音レベルチェック";
    case RecordingState::startArmed: return "録音開始待機中";
    case RecordingState::stopping: return "録音停止処理中";
    case RecordingState::pingPongRecording: return "ピンポン録音中";
    case RecordingState::recording: return "録音中";
    }
    // Reached only by a value outside the listed enumerators, which then reads as idle.
    return "";
}

std::string playStatusText(PlayStatus status, int fastRate)
{
    switch (status) {
    case PlayStatus::none: return "";
    case PlayStatus::playing: return "再生中";
    case PlayStatus::pingPongPlaying: return "ピンポン再生中";
    // fastRate goes in as a plain decimal, so a rate of 4 puts the digit 4 inside the parentheses.
    // The other cases ignore it.
    case PlayStatus::forwarding: return "早送り(" + std::to_string(fastRate) + "倍速)";
    case PlayStatus::rewinding: return "巻き戻し(" + std::to_string(fastRate) + "倍速)";
    case PlayStatus::monitoring: return "モニタ中";
    case PlayStatus::noTape: return "テープファイルが開かれていません。";
    case PlayStatus::tapeEmpty: return "テープが空です";
    case PlayStatus::playListEmpty: return "プレイリストが空です";
    case PlayStatus::playListHead: return "プレイリストの先頭まで来ました";
    case PlayStatus::playListEnd: return "プレイリストの終わりまで来ました";
    case PlayStatus::tapeHead: return "テープの先頭まで来ました";
    case PlayStatus::tapeEnd: return "テープの終わりまで来ました";
    }
    return "";
}

}  // namespace tavisto
