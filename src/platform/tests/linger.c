/* A program for the process tests: it stays until it is asked to end. */
#include <unistd.h>

int main(void) {
    for (;;) pause();
}
