#pragma once
// What an edit command did, said once it ended: which songs, what was done
// and how many songs the tape holds now ("2曲目を削除しました。全3曲"), so a
// user need not walk the list again to learn it. The undo says what it took
// back.

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

class frmMain;
class Tape;

// The songs on the tape (marks are not songs).
int songCount(const Tape& tape);

// Songs by their numbers: one "2曲目", two "2曲目と3曲目", more "3曲".
std::string songsPhrase(const std::vector<int>& songNumbers);
// count + "曲".
std::string songCountPhrase(int count);
// done + "。全" + count + "曲".
std::string editResultText(const std::string& done, int songCount);
// What the undo took back: "2曲目の削除を元に戻しました。全4曲", or
// "元に戻しました。全4曲" when it is not known.
std::string undoResultText(const std::string& undone, int songCount);

class EditResult {
public:
    // Notes the window's selection and undo snapshot before the command.
    explicit EditResult(frmMain& window);

    // The songs selected before the command (songsPhrase).
    std::string selectedSongs() const { return songsPhrase(selected_); }
    int songsBefore() const { return songsBefore_; }
    int songsNow() const;
    // True when the command changed the tape (it took an undo snapshot that
    // is still there).
    bool changedTape() const;
    // Says editResultText(done) and keeps undone ("2曲目の削除") for the undo.
    void tell(const std::string& done, const std::string& undone);

    // Undoes the window's last edit and says what was taken back.
    static void undo(frmMain& window);

private:
    frmMain& window_;
    std::vector<int> selected_;
    int songsBefore_;
    std::uint64_t snapshotsBefore_;
};

}  // namespace tavisto
