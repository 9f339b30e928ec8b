#pragma once
// Radio stream addresses as the recording source takes them, and the same
// addresses made fit to show or log: a password in a URL's user-info part
// never leaves the settings file.

#include <string>

namespace tavisto {

// An http:// or https:// address (an HLS playlist is one too), letters in
// any case; anything else names a sound device.
bool isStreamUrl(const std::string& text);

// text with the user-info of every URL in it ("scheme://user:password@host")
// replaced by "***", so "http://me:secret@radio/x" reads "http://***@radio/x".
std::string maskUrlUserInfo(const std::string& text);

}  // namespace tavisto
