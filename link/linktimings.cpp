#include "linktimings.h"

#include <QByteArray>
#include <QList>

namespace {

// A program started by a test may be handed shorter waits in
// ORVANE_TEST_LINK_TIMINGS ("<first answer ms>,<collect window ms>"). Only
// shorter ones are taken, so that the variable can never make the program
// wait longer than it would.
int fromEnvironment(int index, int real)
{
    const QList<QByteArray> parts = qgetenv("ORVANE_TEST_LINK_TIMINGS").split(',');
    if (parts.size() != 2)
        return real;
    bool ok = false;
    const int ms = parts.at(index).trimmed().toInt(&ok);
    return ok && ms > 0 && ms < real ? ms : real;
}

int gFirstAnswerMs = fromEnvironment(0, LinkTimings::kFirstAnswerMs);
int gCollectWindowMs = fromEnvironment(1, LinkTimings::kCollectWindowMs);
// Shrinks with the first-answer wait, as setForTests has it.
int gStoreWaitMs = LinkTimings::kStoreWaitMs * gFirstAnswerMs / LinkTimings::kFirstAnswerMs;
int gAnswerBoundMs = LinkTimings::kAnswerBoundMs;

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

const int &answerBoundMs()
{
    return gAnswerBoundMs;
}

void setAnswerBoundForTests(int answerBoundMs)
{
    gAnswerBoundMs = answerBoundMs;
}

void setForTests(int firstAnswerMs, int collectWindowMs)
{
    gFirstAnswerMs = firstAnswerMs;
    gCollectWindowMs = collectWindowMs;
    gStoreWaitMs = kStoreWaitMs * firstAnswerMs / kFirstAnswerMs;
}

} // namespace LinkTimings
