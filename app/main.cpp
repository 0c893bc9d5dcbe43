/*
 * Runs ClientMain without an extend callback; its event loop's result becomes the exit status.
 */
#include "ClientMain.h"

int main(int argc, char **argv)
{
    return ClientMain(argc, argv);
}
