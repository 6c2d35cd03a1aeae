/*
 * Keeps a row of tag buttons in step with a tag list and a DisplaysFilter. setTags adds and
 * removes buttons, and each button stores its tag in a "tag" property. A click steps that tag's
 * filter state and repaints the button's text and colour. Without a filter, clicks do nothing and
 * new chips show as off.
 */
#include "tagchips.h"

#include <QHBoxLayout>
#include <QToolButton>

TagChips::TagChips(QWidget *parent) : QWidget(parent), mLayout(new QHBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(4);
    // The stretch stays last, so chips pack to the left.
    mLayout->addStretch(1);
}

QString TagChips::chipText(const QString &tag, DisplaysFilter::Chip state)
{
    switch (state) {
    case DisplaysFilter::Chip::Include:
        return QStringLiteral("+ ") + tag;
    case DisplaysFilter::Chip::Exclude:
        return QStringLiteral("\u2212 ") + tag;
    case DisplaysFilter::Chip::Off:
        break;
    }
    return tag;
}

QToolButton *TagChips::chip(const QString &tag) const
{
    // Searches all QToolButton children recursively and matches on the stored tag, so the lookup
    // is linear in the number of chips.
    for (QToolButton *b : findChildren<QToolButton *>()) {
        if (b->property("tag").toString() == tag)
            return b;
    }
    return nullptr;
}

void TagChips::setTags(const QStringList &tags)
{
    for (const QString &old : qAsConst(mTags)) {
        if (tags.contains(old))
            continue;
        // A dropped tag's chip is switched off in the filter first, so the filter no longer
        // requires or excludes a tag that is not shown.
        if (mFilter)
            mFilter->setChip(old, DisplaysFilter::Chip::Off);
        delete chip(old);
    }
    for (int i = 0; i < tags.size(); ++i) {
        const QString &tag = tags.at(i);
        if (chip(tag))
            continue;
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("chip_tag"));
        button->setProperty("tag", tag);
        button->setToolTip(
            tr("Click: only displays with %1; again: all but those; again: off").arg(tag));
        connect(button, &QToolButton::clicked, this, [this, tag] { clicked(tag); });
        paintChip(button, mFilter ? mFilter->chip(tag) : DisplaysFilter::Chip::Off);
        // Clamping to count() - 1 keeps the stretch last: with two chips and the stretch, i = 5
        // inserts at 2. Chips that already exist keep their place.
        mLayout->insertWidget(qMin(i, mLayout->count() - 1), button);
    }
    mTags = tags;
}

void TagChips::clicked(const QString &tag)
{
    if (!mFilter)
        return;
    const DisplaysFilter::Chip state = DisplaysFilter::next(mFilter->chip(tag));
    mFilter->setChip(tag, state);
    paintChip(chip(tag), state);
}

void TagChips::paintChip(QToolButton *button, DisplaysFilter::Chip state)
{
    if (!button)
        return;
    button->setText(chipText(button->property("tag").toString(), state));
    QString colour = QStringLiteral("rgb(59,61,76)");
    if (state == DisplaysFilter::Chip::Include)
        colour = QStringLiteral("rgb(0,129,253)");
    else if (state == DisplaysFilter::Chip::Exclude)
        colour = QStringLiteral("rgb(150,60,70)");
    button->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; color: white; "
                                         "border-radius: 10px; padding: 3px 10px; "
                                         "font: 10pt \"Ubuntu\"; }")
                              .arg(colour));
}
