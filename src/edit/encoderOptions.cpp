#include "edit/encoderOptions.h"

#include "base/settings.h"

namespace tavisto {

namespace {

// One list of the fields both ways go through, so neither forgets one.
template <typename Options, typename Stored, typename Copy>
void eachOption(Options& o, Stored& s, Copy copy)
{
    copy(o.mp3BitRate, s.mp3BitRate);
    copy(o.mp3BitRateVBRMin, s.mp3BitRateVBRMin);
    copy(o.mp3BitRateVBRMax, s.mp3BitRateVBRMax);
    copy(o.mp3OutputMode, s.mp3OutputMode);
    copy(o.mp3PreEmphasis, s.mp3PreEmphasis);
    copy(o.mp3UsePsy, s.mp3UsePsy);
    copy(o.mp3UseVBR, s.mp3UseVBR);
    copy(o.mp3VBR, s.mp3VBR);
    copy(o.wmaBitRate, s.wmaBitRate);
    copy(o.flacCompressionLevel, s.flacCompressionLevel);
    copy(o.opusBitRate, s.opusBitRate);
}

}  // namespace

EncoderOptions storedEncoderOptions(const Settings& s)
{
    EncoderOptions o;
    eachOption(o, s, [](auto& option, const auto& stored) { option = stored; });
    return o;
}

void storeEncoderOptions(const EncoderOptions& o, Settings& s)
{
    eachOption(o, s, [](const auto& option, auto& stored) { stored = option; });
}

}  // namespace tavisto
