#include "linktimings.h"

namespace {

int gFirstAnswerMs = LinkTimings::kFirstAnswerMs;
int gCollectWindowMs = LinkTimings::kCollectWindowMs;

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
