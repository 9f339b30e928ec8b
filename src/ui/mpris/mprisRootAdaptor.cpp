/*
 * Answers the org.mpris.MediaPlayer2 root interface with a fixed identity, desktop entry, file URI
 * scheme and tape MIME type, while CanQuit, Raise and Quit are passed on to the MprisPlayer.
 */
#include "ui/mpris/mprisRootAdaptor.h"

#include "ui/mpris/mprisPlayer.h"

namespace tavisto {

// The player is the adaptor's Qt parent, so the adaptor goes when it does and player_ stays valid.
MprisRootAdaptor::MprisRootAdaptor(MprisPlayer& player) : QDBusAbstractAdaptor(&player), player_(player) {}

bool MprisRootAdaptor::canQuit() const
{
    return player_.canQuit();
}

QString MprisRootAdaptor::identity() const
{
    return QStringLiteral("Tavisto");
}

QString MprisRootAdaptor::desktopEntry() const
{
    return QStringLiteral("org.tavisto.Tavisto");
}

QStringList MprisRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const
{
    return {QStringLiteral("application/x-tavisto-tape")};
}

void MprisRootAdaptor::Raise()
{
    player_.raise();
}

void MprisRootAdaptor::Quit()
{
    player_.quit();
}

}  // namespace tavisto
