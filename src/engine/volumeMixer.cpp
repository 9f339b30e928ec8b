/*
 * Drives the sound server's mixer controls behind four rows. Row 0 is the recording level of the
 * selected input, row 1 is that input's monitoring loopback on the output device, row 2 is the
 * wave output source and row 3 is the output destination. openRecMixer and openPlayMixer open
 * handles through the native helpers, find the input selector and each row's volume and mute
 * controls, and read their values. Slider values convert to control ranges through readMonoLevel,
 * readStereoLevel and writtenLevel. pollChanges reopens a side whose device setting changed and
 * rereads the controls the server reports as changed. A server-lost result goes to failed, which
 * closes both sides once and tells the view.
 */
#include "engine/volumeMixer.h"

#include "native/mixerHelpers.h"

#include <pulse/def.h>
#include <pulse/error.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavisto {

namespace {

constexpr int messageBytes = 256;

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    // %X of a 32-bit value needs at most 8 digits, well within buf.
    return buf;
}

// The result of a helper where the log texts put the mixer's result code.
std::string mmr(std::int32_t result) { return std::to_string(result) + " " + pa_strerror(result); }

// Results that mean the server is gone or silent, not that one control failed.
bool isServerLost(std::int32_t result)
{
    // Any other nonzero result is treated as one control failing and is only logged.
    return result == PA_ERR_CONNECTIONTERMINATED || result == PA_ERR_TIMEOUT || result == PA_ERR_BADSTATE ||
           result == PA_ERR_CONNECTIONREFUSED || result == PA_ERR_KILLED;
}

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
long roundHalfAway(double v) { return std::lround(v); }

}  // namespace

StereoReading readStereoLevel(std::int32_t l, std::int32_t r, std::int32_t minimum, std::int32_t maximum)
{
    StereoReading out;
    // The level follows the louder channel, and the balance says how far the quieter one is scaled
    // down. With l 100 and r 50, the balance is minus half of balanceSliderMax, negative because
    // the right channel is quieter.
    out.level = readMonoLevel(std::max(l, r), minimum, maximum);
    // Both channels at zero read as centred, which also avoids dividing by zero.
    if (l == 0 && r == 0) {
        out.balance = 0;
    } else if (r < l) {
        out.balance = -static_cast<int>(roundHalfAway((1.0 - static_cast<double>(r) / l) * VolumeMixer::balanceSliderMax));
    } else {
        out.balance = static_cast<int>(roundHalfAway((1.0 - static_cast<double>(l) / r) * VolumeMixer::balanceSliderMax));
    }
    return out;
}

int readMonoLevel(std::int32_t value, std::int32_t minimum, std::int32_t maximum)
{
    // An empty or inverted range reads as 0 instead of dividing by zero.
    if (maximum <= minimum) {
        return 0;
    }
    // With a range of 0 to 65535, a value of 32768 lands just above half of levelSliderMax; the
    // result is clamped, so out-of-range values stay on the slider.
    const double x = static_cast<double>(value - minimum) / (maximum - minimum) * VolumeMixer::levelSliderMax;
    return std::clamp(static_cast<int>(roundHalfAway(x)), 0, VolumeMixer::levelSliderMax);
}

void writtenLevel(int level, int balance, bool stereo, std::int32_t minimum, std::int32_t maximum,
                  std::int32_t values[2])
{
    // This inverts readMonoLevel: slider 0 writes minimum and levelSliderMax writes maximum.
    const double v = static_cast<double>(level) / VolumeMixer::levelSliderMax * (maximum - minimum) + minimum;
    const auto full = static_cast<std::int32_t>(roundHalfAway(v));
    values[0] = values[1] = full;
    if (!stereo) {
        return;
    }
    const double b = static_cast<double>(balance) / VolumeMixer::balanceSliderMax;
    // A positive balance lowers the left channel and a negative one the right. Half of
    // balanceSliderMax with full at 1000 writes left 500 and right 1000, which readStereoLevel
    // reads back as the same balance.
    if (b > 0) {
        values[0] = static_cast<std::int32_t>(roundHalfAway((1 - b) * full));
    } else {
        values[1] = static_cast<std::int32_t>(roundHalfAway((1 + b) * full));
    }
}

std::int32_t loweredLevel(std::int32_t x, std::int32_t minimum, std::int32_t maximum)
{
    // Steps down one twentieth of the range: with a range of 0 to 100, 30 becomes 25.
    const auto next = static_cast<std::int32_t>(roundHalfAway(x - (maximum - minimum) / 20.0));
    // Near the bottom it halves the distance to the minimum instead: 3 becomes 2 (1.5 rounded
    // away), then 1. Rounding then keeps it at 1, never below the minimum.
    if (next < minimum) {
        return static_cast<std::int32_t>(roundHalfAway((x - minimum) / 2.0 + minimum));
    }
    return next;
}

VolumeMixer::VolumeMixer(Settings& settings, const ErrorLog& log) : settings_(settings), log_(log)
{
    // Each row gets its default label and tag before any device is opened.
    for (int i = 0; i < mixerRowCount; ++i) {
        resetRow(i);
    }
}

VolumeMixer::~VolumeMixer()
{
    closeRec();
    closePlay();
}

void VolumeMixer::resetRow(int i)
{
    MixerRow& r = rows_[i];
    // The label and tag survive the reset, so rows 0 and 1 keep the current input's names. Rows 2
    // and 3 are always given their fixed names.
    const std::string label = r.label;
    const std::string tag = r.tag;
    r = MixerRow{};
    r.label = label;
    r.tag = tag;
    // Until a source is known, the input rows still say what they are.
    if (i == 0 && r.tag.empty()) {
        r.label = "録音ボリューム";
        r.tag = "録音";
    } else if (i == 1 && r.tag.empty()) {
        r.label = "録音モニターボリューム";
        r.tag = "録音モニター";
    } else if (i == 2) {
        r.label = "WAVEボリューム";
        r.tag = "WAVE";
    } else if (i == 3) {
        r.label = "全体ボリューム";
        r.tag = "全体";
    }
}

void VolumeMixer::closeRec()
{
    if (recHandle_) {
        mixerCloseDevice(recHandle_);
        recHandle_ = 0;
    }
    resetRow(0);
    resetRow(1);
    // Row 1 stays hidden until rebuildInputRows finds a loopback that carries the selected input.
    rows_[1].visible = false;
    // The selector and input list are cleared, so the next open starts from nothing.
    selector_ = noMixerControl;
    selectorItems_ = 0;
    inputs_.clear();
    selected_ = -1;
}

void VolumeMixer::closePlay()
{
    if (playHandle_) {
        mixerCloseDevice(playHandle_);
        playHandle_ = 0;
    }
    resetRow(3);
    resetRow(2);
}

void VolumeMixer::ensureOpen()
{
    // The first call opens both sides. Later calls reopen only a side whose device setting differs
    // from the name it was opened with.
    if (!opened_) {
        openPlayMixer();
        openRecMixer();
        return;
    }
    if (settings_.playDeviceName != playDeviceOpened_) {
        openPlayMixer();
    }
    if (settings_.recDeviceName != recDeviceOpened_) {
        openRecMixer();
    }
}

void VolumeMixer::logHelper(std::int32_t result, const char* message)
{
    // Server loss takes the failure path. Otherwise only a non-empty helper message is logged, so
    // success with no message writes nothing.
    if (isServerLost(result)) {
        failed(result, message);
    } else if (message[0]) {
        log_.writeErrorLog(message);
    }
}

void VolumeMixer::failed(std::int32_t result, const std::string& what)
{
    log_.writeErrorLog(what);
    // Every failure is logged, but the closing and view notices happen only once, until openMixer
    // clears lost_.
    if (lost_) {
        return;
    }
    lost_ = true;
    // The rows can no longer be trusted; the software gains stay usable.
    closeRec();
    closePlay();
    if (view_) {
        for (int i = 0; i < mixerRowCount; ++i) {
            view_->rowChanged(i);
        }
        view_->inputsChanged();
        view_->mixerFailed(std::string("サウンドサーバーのミキサーが使えません。") + pa_strerror(result));
    }
}

static std::int32_t openDevice(const std::string& name, const std::string& serverName, bool waveIn,
                               std::int32_t& handle, char* message)
{
    // The server's name first: it stays when the description changes.
    std::int32_t rc = PA_ERR_NOENTITY;
    // The chain tries the server name, then the stored name, then an empty name. It moves on only
    // while the result is PA_ERR_NOENTITY, so any other error stops it. With no server name, rc
    // starts as PA_ERR_NOENTITY, so the stored name is tried directly.
    if (!serverName.empty()) {
        rc = mixerOpenDevice(serverName.c_str(), waveIn ? 1 : 0, &handle, message, messageBytes);
    }
    if (rc == PA_ERR_NOENTITY) {
        rc = mixerOpenDevice(name.c_str(), waveIn ? 1 : 0, &handle, message, messageBytes);
    }
    // With an empty name, the second call has already passed an empty name, so a third would only
    // repeat it.
    if (rc == PA_ERR_NOENTITY && !name.empty()) {
        // A setting that names no device of this server means the standard device.
        rc = mixerOpenDevice("", waveIn ? 1 : 0, &handle, message, messageBytes);
    }
    return rc;
}

bool VolumeMixer::openMixer(bool rec, std::int32_t& handle)
{
    // opened_ and the device name are recorded before the attempt. ensureOpen therefore does not
    // retry a failed open until the setting changes.
    opened_ = true;
    const std::string& name = rec ? settings_.recDeviceName : settings_.playDeviceName;
    (rec ? recDeviceOpened_ : playDeviceOpened_) = name;
    // Clearing lost_ lets a later failure close the mixer and notify the view again.
    lost_ = false;
    if (rec) {
        closeRec();
    } else {
        closePlay();
    }
    char message[messageBytes] = "";
    handle = 0;
    const std::int32_t rc =
        openDevice(name, rec ? settings_.recDeviceServerName : settings_.playDeviceServerName, rec, handle, message);
    // On failure, the side's handle stays 0 as closeRec or closePlay left it; only success stores
    // the handle.
    if (rc != 0) {
        log_.writeErrorLog("mixerOpen() failed on devId=" + name + " mmr=" + mmr(rc));
        return false;
    }
    (rec ? recHandle_ : playHandle_) = handle;
    return true;
}

void VolumeMixer::openRecMixer()
{
    std::int32_t handle = 0;
    if (!openMixer(true, handle)) {
        // A failed open still tells the view, because the close has just reset rows 0 and 1 and
        // emptied the input list.
        if (view_) {
            view_->rowChanged(0);
            view_->rowChanged(1);
            view_->inputsChanged();
        }
        return;
    }
    char message[messageBytes] = "";
    TavistoMixerLine dest{};
    std::int32_t r = mixerGetDestinationLine(handle, &dest);
    if (r != 0) {
        log_.writeErrorLog("mixerGetLineInfo(failed on hmx=0x" + hex(static_cast<std::uint32_t>(handle)) +
                           " mmr=" + mmr(r));
        return;
    }
    // This loads the destination's controls into the helper's table; getControl then reads entries
    // from it by index.
    r = getAllControlsFromLineID(handle, dest.lineId, static_cast<std::int32_t>(dest.controls));
    if (r != 0) {
        log_.writeErrorLog("mixerGetLineControls(lineId=0x" + hex(dest.lineId) + " failed on hmx=0x" +
                           hex(static_cast<std::uint32_t>(handle)) + " mmr=" + mmr(r));
    }
    // The first multiplexer control becomes the input selector. The loop does not run when loading
    // the controls failed.
    for (std::uint32_t k = 0; r == 0 && k < dest.controls; ++k) {
        std::uint32_t id = 0, type = 0, flags = 0, items = 0;
        std::int32_t lo = 0, hi = 0;
        char name[TAVISTO_MIXER_NAME_BYTES];
        getControl(static_cast<std::int32_t>(k), &id, &type, &flags, &items, name, &lo, &hi);
        if (type == TAVISTO_MIXER_CONTROL_MUX) {
            selector_ = id;
            selectorItems_ = static_cast<int>(items);
            break;
        }
    }
    if (selector_ != noMixerControl) {
        const std::int32_t lr = getList(handle, selector_, selectorItems_, message, messageBytes);
        if (lr != 0 || message[0]) {
            logHelper(lr, message);
        }
        // Items past TAVISTO_MIXER_MAX_ITEMS are not listed, and a failed getList lists none.
        for (int k = 0; lr == 0 && k < std::min(selectorItems_, static_cast<int>(TAVISTO_MIXER_MAX_ITEMS)); ++k) {
            std::uint32_t p1 = 0, p2 = 0;
            char name[TAVISTO_MIXER_NAME_BYTES];
            getListItem(k, &p1, &p2, name);
            inputs_.push_back({name, p1});
        }
        // readSelection accepts only an index within inputs_, so selected_ stays -1 when the list
        // came back empty.
        readSelection();
    } else {
        log_.writeErrorLog("No MUX found");
        TavistoMixerLine src{};
        // Without a selector there is one fixed input: the destination's only source when it has
        // exactly one, otherwise the destination itself.
        if (dest.sources == 1) {
            const std::int32_t sr = mixerGetSourceLine(handle, 0, &src);
            if (sr != 0) {
                const std::string text =
                    "mixerGetLineInfo エラー hmx=0x" + hex(static_cast<std::uint32_t>(handle)) + " mmr=" + mmr(sr);
                log_.writeErrorLog(text);
                if (view_) {
                    view_->mixerFailed(text);
                }
                return;
            }
            inputs_.push_back({src.name, src.lineId});
        } else {
            inputs_.push_back({dest.name, dest.lineId});
        }
        selected_ = 0;
    }
    if (view_) {
        view_->inputsChanged();
    }
    // The rows are built only once the inputs are known. The early returns above leave rows 0 and
    // 1 as closeRec reset them.
    rebuildInputRows();
}

void VolumeMixer::readSelection()
{
    char message[messageBytes] = "";
    std::int32_t index = 0;
    const std::int32_t r = getMuxValueUniform(recHandle_, selector_, selectorItems_, &index, message, messageBytes);
    if (r != 0 || message[0]) {
        logHelper(r, message);
    }
    // An unchanged or out-of-range index leaves selected_ and the view alone.
    if (r == 0 && index != selected_ && index >= 0 && index < static_cast<int>(inputs_.size())) {
        selected_ = index;
        if (view_) {
            view_->inputsChanged();
        }
    }
}

void VolumeMixer::selectInput(int index)
{
    // There is nothing to switch with one input or none. Without a recording handle there is no
    // selector to set.
    if (inputs_.size() <= 1 || index < 0 || index >= static_cast<int>(inputs_.size()) || !recHandle_) {
        return;
    }
    char message[messageBytes] = "";
    const std::int32_t r = setMuxValueUniform(recHandle_, selector_, selectorItems_, index, message, messageBytes);
    if (r != 0 || message[0]) {
        logHelper(r, message);
        // Success with a message is only logged, and the switch goes ahead.
        if (r != 0) {
            // The list already shows the refused entry; it returns to the input in use.
            if (view_) {
                view_->inputsChanged();
            }
            return;
        }
    }
    selected_ = index;
    rebuildInputRows();
}

void VolumeMixer::rebuildInputRows()
{
    resetRow(0);
    resetRow(1);
    rows_[1].visible = false;
    // Rows 0 and 1 stay reset without a handle or a valid selection, and the view is told either
    // way.
    if (recHandle_ && selected_ >= 0 && selected_ < static_cast<int>(inputs_.size())) {
        const MixerInput& in = inputs_[static_cast<std::size_t>(selected_)];
        TavistoMixerLine line{};
        const std::int32_t r = mixerGetLineById(recHandle_, in.lineId, &line);
        if (r != 0) {
            log_.writeErrorLog("mixerGetLineInfo エラー　lineid=0x" + hex(in.lineId) + " hmx=0x" +
                               hex(static_cast<std::uint32_t>(recHandle_)) + " mmr=" + mmr(r));
        } else if (line.controls == 0) {
            log_.writeErrorLog("There are no controls associated with the selected line.");
        } else if (setupMixerRow(0, recHandle_, line.lineId, line.channels)) {
            rows_[0].label = in.name + "録音ボリューム";
            rows_[0].tag = in.name + "録音";
            rows_[1].label = in.name + "ボリューム";
            rows_[1].tag = in.name;
            TavistoMixerLine dest{};
            // Monitoring is looked for on the output device. It needs playHandle_, which is why
            // openPlayMixer rebuilds these rows after opening.
            if (playHandle_ && mixerGetDestinationLine(playHandle_, &dest) == 0) {
                for (std::uint32_t s = 0; s < dest.sources; ++s) {
                    TavistoMixerLine src{};
                    if (mixerGetSourceLine(playHandle_, static_cast<std::int32_t>(s), &src) != 0) {
                        continue;
                    }
                    // A loopback is the monitoring of this input only when it carries this source.
                    if (src.componentType == line.componentType && std::string(src.device) == line.device) {
                        rows_[1].visible = true;
                        setupMixerRow(1, playHandle_, src.lineId, src.channels);
                        break;
                    }
                }
            }
        }
    }
    if (view_) {
        view_->rowChanged(0);
        view_->rowChanged(1);
    }
}

void VolumeMixer::openPlayMixer()
{
    std::int32_t handle = 0;
    if (openMixer(false, handle)) {
        TavistoMixerLine dest{};
        const std::int32_t r = mixerGetDestinationLine(handle, &dest);
        if (r != 0) {
            log_.writeErrorLog("mixerGetLineInfo failed on hmx=0x" + hex(static_cast<std::uint32_t>(handle)) +
                               " mmr=" + mmr(r));
        } else if (setupMixerRow(3, handle, dest.lineId, dest.channels)) {
            for (std::uint32_t s = 0; s < dest.sources; ++s) {
                TavistoMixerLine src{};
                const std::int32_t sr = mixerGetSourceLine(handle, static_cast<std::int32_t>(s), &src);
                if (sr != 0) {
                    log_.writeErrorLog("mixerGetLineInfo エラー src=" + std::to_string(s) + " hmx=0x" +
                                       hex(static_cast<std::uint32_t>(handle)) + " mmr=" + mmr(sr));
                    continue;
                }
                // Only the first wave-output source becomes row 2.
                if (src.componentType == TAVISTO_MIXER_SRC_WAVEOUT) {
                    setupMixerRow(2, handle, src.lineId, src.channels);
                    break;
                }
            }
        }
    }
    if (view_) {
        view_->rowChanged(2);
        view_->rowChanged(3);
    }
    // The monitoring row lives on the output device.
    if (recHandle_) {
        rebuildInputRows();
    }
}

bool VolumeMixer::setupMixerRow(int i, std::int32_t handle, std::uint32_t lineId, std::uint32_t channels)
{
    MixerRow& row = rows_[i];
    // The handle is stored even if setup fails; pollChanges matches changed controls to rows
    // through this handle.
    row.handle = handle;
    const std::int32_t r = getAllControlsFromLineID(handle, lineId, TAVISTO_MIXER_MAX_CONTROLS);
    if (r != 0) {
        log_.writeErrorLog("mixerGetLineControls(lineId=0x" + hex(lineId) + " failed on hmx=0x" +
                           hex(static_cast<std::uint32_t>(handle)) + " mmr=" + mmr(r));
        return false;
    }
    // The table is refilled by the reads below, so take what is needed first.
    for (int k = 0; k < 2; ++k) {
        std::uint32_t id = 0, type = 0, flags = 0, items = 0;
        std::int32_t lo = 0, hi = 0;
        char name[TAVISTO_MIXER_NAME_BYTES];
        getControl(k, &id, &type, &flags, &items, name, &lo, &hi);
        // Only the first two table entries are examined: the first volume becomes the level
        // control and the first mute the mute control. A line with two channels is treated as
        // stereo.
        if (type == TAVISTO_MIXER_CONTROL_VOLUME && row.levelControl == noMixerControl) {
            row.enabled = true;
            row.levelControl = id;
            row.minimum = lo;
            row.maximum = hi;
            row.stereo = channels == 2;
        } else if (type == TAVISTO_MIXER_CONTROL_MUTE && row.muteControl == noMixerControl) {
            row.hasMute = true;
            row.muteControl = id;
        }
    }
    if (row.enabled) {
        readLevel(i);
    }
    if (row.hasMute) {
        readMute(i);
    }
    // The result tells callers whether the row has a level control; a row with only a mute returns
    // false.
    return row.enabled;
}

void VolumeMixer::readLevel(int i)
{
    MixerRow& row = rows_[i];
    char message[messageBytes] = "";
    std::int32_t values[2] = {0, 0};
    // A stereo row reads two values, left then right; a mono row reads one.
    const std::int32_t r = getValue(row.handle, row.levelControl, row.stereo ? 2 : 1, values, message, messageBytes);
    // On failure the row keeps its previous level, and the view is not told.
    if (r != 0) {
        logHelper(r, message);
        return;
    }
    if (row.stereo) {
        const StereoReading s = readStereoLevel(values[0], values[1], row.minimum, row.maximum);
        row.level = s.level;
        row.balance = s.balance;
    } else {
        row.level = readMonoLevel(values[0], row.minimum, row.maximum);
    }
    if (view_) {
        view_->rowChanged(i);
    }
}

void VolumeMixer::readMute(int i)
{
    MixerRow& row = rows_[i];
    char message[messageBytes] = "";
    std::int32_t value = 0;
    const std::int32_t r = getValue(row.handle, row.muteControl, 1, &value, message, messageBytes);
    if (r != 0) {
        logHelper(r, message);
        return;
    }
    // Any nonzero value reads as muted.
    row.mute = value != 0;
    if (view_) {
        view_->rowChanged(i);
    }
}

void VolumeMixer::writeLevel(int i)
{
    MixerRow& row = rows_[i];
    std::int32_t values[2];
    writtenLevel(row.level, row.balance, row.stereo, row.minimum, row.maximum, values);
    char message[messageBytes] = "";
    const std::int32_t r = setValue(row.handle, row.levelControl, row.stereo ? 2 : 1, values, message, messageBytes);
    if (r != 0) {
        logHelper(r, message);
    }
}

void VolumeMixer::setLevel(int i, int level)
{
    if (i < 0 || i >= mixerRowCount || !rows_[i].enabled) {
        return;
    }
    // The level is clamped before it is stored, and rows without a level control ignore the call.
    rows_[i].level = std::clamp(level, 0, levelSliderMax);
    writeLevel(i);
}

void VolumeMixer::setBalance(int i, int balance)
{
    // Balance applies only to stereo rows with a level control.
    if (i < 0 || i >= mixerRowCount || !rows_[i].enabled || !rows_[i].stereo) {
        return;
    }
    rows_[i].balance = std::clamp(balance, -balanceSliderMax, balanceSliderMax);
    writeLevel(i);
}

void VolumeMixer::setMute(int i, bool on)
{
    if (i < 0 || i >= mixerRowCount || !rows_[i].hasMute) {
        return;
    }
    // row.mute changes only after the server accepts the value, so it follows the control.
    MixerRow& row = rows_[i];
    char message[messageBytes] = "";
    const std::int32_t value = on ? 1 : 0;
    const std::int32_t r = setValue(row.handle, row.muteControl, 1, &value, message, messageBytes);
    if (r != 0) {
        logHelper(r, message);
        return;
    }
    row.mute = on;
    if (view_) {
        view_->rowChanged(i);
    }
}

void VolumeMixer::pollChanges()
{
    // After a loss both handles are 0, so the loop below does nothing until a side is reopened.
    if (opened_ && !lost_) {
        ensureOpen();
    }
    for (const std::int32_t handle : {recHandle_, playHandle_}) {
        if (!handle) {
            continue;
        }
        // At most 64 changed control ids are taken per handle on each poll.
        std::uint32_t ids[64];
        std::int32_t n = 0;
        const std::int32_t r = mixerTakeChanges(handle, ids, 64, &n);
        if (r != 0) {
            // Any failure to take changes is treated as server loss. failed closes both handles,
            // so polling stops here.
            failed(r, "mixerTakeChanges hmx=0x" + hex(static_cast<std::uint32_t>(handle)) + " mmr=" + mmr(r));
            return;
        }
        for (std::int32_t k = 0; k < n; ++k) {
            const std::uint32_t c = ids[k];
            // A selector change rereads the selection and rebuilds the input rows only if the
            // selection moved.
            if (handle == recHandle_ && c == selector_) {
                const int was = selected_;
                readSelection();
                if (selected_ != was) {
                    rebuildInputRows();
                }
                continue;
            }
            for (int i = 0; i < mixerRowCount; ++i) {
                // One handle can serve several rows, because row 1 shares the output handle with
                // rows 2 and 3, so every row is checked.
                if (rows_[i].handle != handle) {
                    continue;
                }
                if (c == rows_[i].levelControl) {
                    readLevel(i);
                } else if (c == rows_[i].muteControl) {
                    readMute(i);
                }
            }
            // A read in this pass may have hit server loss and closed the handles; the remaining
            // ids belong to them.
            if (lost_) {
                return;
            }
        }
    }
}

void VolumeMixer::waveOutputStarted()
{
    ++outputCount_;
    // Overlapping outputs are counted: only the first mutes the monitoring row, and only the last
    // to stop unmutes it.
    if (outputCount_ == 1 && settings_.useAutoMute) {
        ensureOpen();
        setMute(1, true);
    }
}

void VolumeMixer::waveOutputStopped()
{
    if (outputCount_ > 0) {
        --outputCount_;
        // The count never goes below zero. setMute does nothing if row 1 has no mute control.
        if (outputCount_ == 0 && settings_.useAutoMute) {
            setMute(1, false);
        }
    }
}

void VolumeMixer::applyAutoMute()
{
    if (settings_.useAutoMute) {
        ensureOpen();
        // This brings the mute in line with the current output count, for example when auto-mute
        // is switched on during playback.
        setMute(1, outputCount_ > 0);
    }
}

void VolumeMixer::overLevelOccured()
{
    ensureOpen();
    MixerRow& row = rows_[0];
    if (!row.enabled) {
        return;
    }
    // The slider level is converted back to a control value, lowered one step by loweredLevel, and
    // read back as a slider level. A range of 0 to 100 at control value 30 goes to 25, and the row
    // and the control then agree.
    const double x =
        static_cast<double>(row.level) / levelSliderMax * (row.maximum - row.minimum) + row.minimum;
    const std::int32_t next = loweredLevel(static_cast<std::int32_t>(roundHalfAway(x)), row.minimum, row.maximum);
    row.level = readMonoLevel(next, row.minimum, row.maximum);
    writeLevel(0);
    if (view_) {
        view_->rowChanged(0);
    }
}

}  // namespace tavisto
