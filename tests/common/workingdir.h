#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary directory the current one while alive, and goes
// back to the previous directory afterwards, also when a test fails early.
// Files the code under test writes to "." land here.
class WorkingDir
{
public:
    WorkingDir() : mPrevious(QDir::currentPath())
    {
        mEntered = mDir.isValid() && QDir::setCurrent(mDir.path());
    }
    ~WorkingDir() { QDir::setCurrent(mPrevious); }
    WorkingDir(const WorkingDir &) = delete;
    WorkingDir &operator=(const WorkingDir &) = delete;

    bool isValid() const { return mEntered; }
    QString path() const { return mDir.path(); }
    QString filePath(const QString &name) const { return mDir.filePath(name); }

private:
    QString mPrevious;
    QTemporaryDir mDir;
    bool mEntered = false;
};
