#include "linktimings.h"

#include <cstdio>

// Prints the link's waits as the program starts with them: "<first answer
// ms> <collect window ms>".
int main()
{
    std::printf("%d %d\n", LinkTimings::firstAnswerMs(), LinkTimings::collectWindowMs());
    return 0;
}
