#include "engine/player.h"

#include "engine/deck.h"

namespace tavisto {

Player::Player(Deck& deck) : deck_(deck) {}

double Player::getPlayPosition() const
{
    return deck_.tape.playPosition;
}

void Player::processOutputBuffer()
{
    WaveIo& w = deck_.waveIo;
    const int i = w.outHead;
    w.unprepareWaveOutHeader(i);
    --w.outQueued;
    w.outHead = static_cast<std::int16_t>((i + 1) % static_cast<int>(w.outHeaders.size()));
}

void Player::restartPlaying() {}

void Player::stopPlaying()
{
    playing = false;
}

void Player::stopMonitoring()
{
    monitoring = false;
}

double Player::unheardRecordedBytes() const
{
    return 0;
}

void Player::repairForEdit(const EditRecord& /*edit*/, double /*oldPlayPosition*/) {}

}  // namespace tavisto
