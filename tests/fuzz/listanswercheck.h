#pragma once

#include "fuzzcheck.h"
#include "playlistresult.h"

#include <QList>
#include <QString>

namespace FuzzCheck {

// The list answers append one item per line of the text after their head
// to what the caller already holds (`held`, which stays first); an answer of
// six bytes or fewer appends nothing and returns `shortAnswerResult`. No
// field of an appended item is empty or holds the separator, a line feed or
// a zero.
template <typename Item, typename Fields>
void checkAppendedLines(const QByteArray &answer, int ret, int shortAnswerResult,
                        const QList<Item> &items, const Item &held, QLatin1Char separator,
                        Fields fieldsOf)
{
    if (answer.size() <= 6) {
        FUZZ_CHECK(ret == shortAnswerResult);
        FUZZ_CHECK(items.size() == 1 && items.first() == held);
        return;
    }
    FUZZ_CHECK(ret == PlayListResult::Ok);
    FUZZ_CHECK(!items.isEmpty() && items.first() == held);

    const QByteArray text = textBytes(answer, 7);
    FUZZ_CHECK(items.size() - 1 <= text.count('\n') + 1);
    for (int i = 1; i < items.size(); ++i) {
        for (const QString &field : fieldsOf(items.at(i))) {
            FUZZ_CHECK(!field.isEmpty());
            FUZZ_CHECK(!field.contains(separator));
            FUZZ_CHECK(!field.contains(QLatin1Char('\n')));
            FUZZ_CHECK(!field.contains(QChar(0)));
        }
    }
}

} // namespace FuzzCheck
