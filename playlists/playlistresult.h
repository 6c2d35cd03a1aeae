#pragma once

#include "linkresult.h"

// Results of PlayListManager: its commands forward their exchange's result
// (Ok, NoAnswer, Busy) and add their own below.
namespace PlayListResult {
enum Code : int
{
    Ok = ExchangeResult::Ok,
    NoAnswer = ExchangeResult::NoAnswer,
    Busy = ExchangeResult::Busy,
    // writePlayListToFile: the playlist file was not written (name refused,
    // open or write failed).
    NotWritten = 1,
    // updatePlayList: the playlist answer could not be read; the interface
    // shares its 1 with NotWritten.
    ListUnreadable = 1,
    // The interface has one 2 for three refusals, each from its own method:
    // writePlayListToFile without a file name, deletePlayItem with an index
    // that does not fit one byte (nothing sent), and parsePlayListData with
    // an answer too short to hold a list.
    NoFileName = 2,
    IndexOutOfRange = 2,
    ShortPlayList = 2,
    // The answer is missing or cannot be used: the playing index
    // (getPlayingItemIndex) or the video list (parseVideoListData).
    BadAnswer = 5,
    // The playlist in use has no items to step to; nothing was sent.
    EmptyList = 11,
};
} // namespace PlayListResult
