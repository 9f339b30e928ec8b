/*
 * Process entry point: passes the arguments to tavisto::Main and returns its status.
 */
#include "ui/program/basMain.h"

int main(int argc, char* argv[])
{
    return tavisto::Main(argc, argv);
}
