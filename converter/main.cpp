/*
 * Hands the command line to run and returns its result as the exit status.
 */
#include "converter/run.h"

int main(int argc, char** argv) {
    return run(argc, argv);
}
