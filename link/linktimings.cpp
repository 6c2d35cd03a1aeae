#include "linktimings.h"

namespace {

int gFirstAnswerMs = 5000;
int gCollectWindowMs = 200;

} // namespace

namespace LinkTimings {

const int &firstAnswerMs()
{
    return gFirstAnswerMs;
}

const int &collectWindowMs()
{
    return gCollectWindowMs;
}

void setForTests(int firstAnswerMs, int collectWindowMs)
{
    gFirstAnswerMs = firstAnswerMs;
    gCollectWindowMs = collectWindowMs;
}

} // namespace LinkTimings
