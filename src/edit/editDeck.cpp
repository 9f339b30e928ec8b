#include "edit/editDeck.h"

#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "engine/deck.h"


namespace tavisto {

bool EditDeck::refuseReadOnly() const
{
    if (tape.tapeFileReadOnly) {
        port.myMsgBox("このテープファイルは読み取り専用です", vbOKOnly, "");
        return true;
    }
    return false;
}

bool EditDeck::refuseFragmented(int splits) const
{
    if (tape.maxBlocks < tape.posList.count + splits) {
        port.myMsgBox("テープファイルが分断されすぎています。これ以上作業できません。", vbOKOnly, "");
        return true;
    }
    return false;
}

bool EditDeck::refuseSampleEdit(const char* adpcmMessage) const
{
    if (tape.format.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        port.myMsgBox(adpcmMessage, vbOKOnly, "");
        return true;
    }
    if (refuseReadOnly()) {
        return true;
    }
    if (deck.isRecording()) {
        port.myMsgBox("録音中は実行できません", vbOKOnly, "");
        return true;
    }
    return false;
}

EditDeck editDeckOf(Deck& deck, SpeechPort* speech)
{
    return EditDeck(deck.tape, deck.markers, deck.undo, deck, deck.view, deck.port, speech);
}

void installEditOperations(ProgramState& program)
{
    program.dropOldestForEndless = [](Deck& deck) {
        EditDeck w = editDeckOf(deck);
        return dropOldestForEndless(w);
    };
    program.songsToPaste = [] {
        const SongClipboard& clip = songClipboard();
        return clip.pasteSource != nullptr && clip.count() > 0;
    };
}

}  // namespace tavisto
