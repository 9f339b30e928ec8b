/*
 * Hands out one shared ProgressPort whose base methods show nothing.
 */
#include "edit/progressPort.h"

namespace tavisto {

ProgressPort& quietProgress()
{
    static ProgressPort quiet;
    return quiet;
}

}  // namespace tavisto
