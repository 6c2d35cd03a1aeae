#include "linktimings.h"

namespace {

int gFirstAnswerMs = LinkTimings::kFirstAnswerMs;
int gCollectWindowMs = LinkTimings::kCollectWindowMs;
int gStoreWaitMs = LinkTimings::kStoreWaitMs;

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

const int &storeWaitMs()
{
    return gStoreWaitMs;
}

void setForTests(int firstAnswerMs, int collectWindowMs)
{
    gFirstAnswerMs = firstAnswerMs;
    gCollectWindowMs = collectWindowMs;
    gStoreWaitMs = kStoreWaitMs * firstAnswerMs / kFirstAnswerMs;
}

} // namespace LinkTimings
