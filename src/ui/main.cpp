/*
 * Entry point: passes the command line to tavisto::Main and returns its exit code.
 */
#include "ui/basMain.h"

int main(int argc, char* argv[])
{
    return tavisto::Main(argc, argv);
}
