#pragma once

// How long a control exchange waits: for the device's first answer byte,
// and for a window without bytes that ends the answer. Tests that do not
// check these times shorten them, so that a device that stays silent fails
// them quickly: in their own process with setForTests, in a program they
// start (orvane-cli) through ORVANE_TEST_LINK_TIMINGS; the program itself
// never changes them.
namespace LinkTimings {

constexpr int kFirstAnswerMs = 5000;
constexpr int kCollectWindowMs = 200;
// How long a device may take to store a file it has received before it
// lists it (a playlist is read back for this long).
constexpr int kStoreWaitMs = 3000;

// How long one answer may keep coming from a device that never falls
// silent before the request counts as failed.
constexpr int kAnswerBoundMs = 60000;

const int &firstAnswerMs();
const int &collectWindowMs();
const int &storeWaitMs();
const int &answerBoundMs();

// For tests only. The store wait shrinks with the first-answer wait, so a
// suite that shortens the link never waits out a device's full store time.
void setForTests(int firstAnswerMs, int collectWindowMs);
// For tests only: the suite that checks where an endless answer stops waits
// out a shorter bound.
void setAnswerBoundForTests(int answerBoundMs);

} // namespace LinkTimings
