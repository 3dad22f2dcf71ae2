/*
 * Hands the whole start of the program and its exit code to runHalcrest.
 */
#include "app/HalcrestMain.h"

int main(int argc, char *argv[])
{
    return runHalcrest(argc, argv);
}
