#pragma once

#include "linktimings.h"

// The link's waits shortened for as long as it lives, for suites that check
// what crosses the link and what the window shows, not how long the link
// waits: a silent device fails them in 1.5 s instead of 5, and an answer
// (the test devices write each in one piece, on loopback) ends after 50 ms
// of quiet instead of 200. Suites that test the waits themselves keep the
// real times and wait them out in binaries of their own.
class ShortLinkTimings
{
public:
    static constexpr int kFirstAnswerMs = 1500;
    static constexpr int kCollectWindowMs = 50;

    ShortLinkTimings() { LinkTimings::setForTests(kFirstAnswerMs, kCollectWindowMs); }
    ~ShortLinkTimings()
    {
        LinkTimings::setForTests(LinkTimings::kFirstAnswerMs, LinkTimings::kCollectWindowMs);
    }
    ShortLinkTimings(const ShortLinkTimings &) = delete;
    ShortLinkTimings &operator=(const ShortLinkTimings &) = delete;
};
